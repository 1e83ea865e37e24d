// Placement of a voice's symbols in the measure.

#include "model/KVMeas.h"

#include "model/KVMsg.h"
#include "model/MeasPlace.h"
#include "model/PitchMath.h"
#include "model/TickMath.h"
#include "timing/SpacingSpelling.h"

#include <optional>

namespace {

bool HoldsId(CKVObject& node, DWORD id)
{
    for (int i = 0; i < node.m_arrMsgRef.GetSize(); ++i) {
        const MsgRef* ref = node.m_arrMsgRef.GetAt(i);
        if (ref && ref->dwMsgId == id)
            return true;
    }
    return false;
}

} // namespace

void CKVMeas::UpdatePos(BYTE voice, short direction, int fromTime, short from)
{
    // Placed by time, a note may pass a clef change of the measure.
    std::optional<spacing::ClefSides> sides;
    if (fromTime)
        sides.emplace(*this);
    if (fromTime)
        LinkGraceNotesByPlace();
    // Walks a copy of the ids: placing a rest rebuilds the walk list, and
    // that unlinks empty beam groups, which stay in the map.
    for (DWORD id : tickmath::ChildIds(*this)) {
        CKVMsg* msg = tickmath::Resolve(*this, id);
        if (!msg || !HoldsId(*this, id) || (voice != 0 && msg->m_byVoice != voice))
            continue;
        const BYTE kind = msg->m_byKind;
        if (kind == MSG_BEAM) {
            if (msg->m_nPosX < from && msg->m_nPosX2 < from)
                continue;
        } else if (tickmath::IsNoteRestChord(*msg)) {
            if (msg->m_nPosX < from)
                continue;
        } else {
            continue;
        }
        // Grace notes take no place from their time, which is their note's:
        // each stands before the note it leads into, and grace notes after
        // the last note keep their order (KeepGraceNotesByTheirNotes), which
        // a pile at one place would lose.
        const int byTime = fromTime && !tickmath::IsGraceFigure(*msg);
        msg->UpdatePos(byTime);
        msg->ChangeNoteDirection(direction, kKeepGraceStems);
        if (byTime)
            msg->NoteSpaceOrder();
    }
    if (fromTime) {
        KeepGraceNotesByTheirNotes(voice);
        measplace::SettleTremolosPlaced(*this, voice);
        sides->KeepSteps();
    }
}
