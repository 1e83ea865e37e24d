// Pasting a clipboard staff into a staff, measure by measure.

#include "model/KVStaff.h"

#include "MemoryGuard.h"
#include "document/CopyPtrMap.h"
#include "document/KVDoc.h"
#include "edit/PasteState.h"
#include "model/KVMeas.h"
#include "model/KVMsg.h"
#include "model/KVSystem.h"
#include "model/NodeDoc.h"
#include "model/TickMath.h"
#include "timing/TieLinks.h"

#include <set>
#include <vector>

namespace {

// The ties and slurs this paste copied (the map names them) whose end
// note was not pasted, as when it no longer fit the measure: such a copy
// names no end. It goes from the note that owns it, and so does that note's
// tie flag when no other tie supports it.
void DropUnendedCopies(CKVSystem& system)
{
    for (const auto& [source, id] : SaveCopyPtrMap()) {
        CKVMsg* link = system.GetMsgFromMap(id);
        if (!link || !tickmath::IsTieOrSlur(*link))
            continue;
        CKVMsg* owner = tielink::StartOf(*link);
        CKVMsg* end = tielink::EndOf(*link);
        if (!owner || (end && end != owner && tielink::IndexOfChild(*end, link) >= 0))
            continue;
        const short at = tielink::IndexOfChild(*owner, link);
        if (at < 0)
            continue;
        owner->RemoveMsgAt(at);
        tielink::ClearLonelyTieFlags(*owner);
    }
}

// Once every measure took its share and the ties found both their notes: a
// pasted note a tie ends on, which its measure spelled apart from the note it
// continues (that one came later, or took another step for its key under
// this key signature), joins that note's step, and its measure is spelled
// again. Left on its step, the tie would join two steps and hide the
// accidental that gives the note its key. A tie the paste turned round (its
// first note moved past the note it ends, in another voice) becomes a slur
// first, and that note shows its key on its own; one that ran so before
// (`tiedFromLater`) stays as the user left it.
void JoinTiedSteps(const std::vector<CKVMeas*>& pasted, const std::set<DWORD>& tiedFromLater)
{
    for (CKVMeas* meas : pasted) {
        for (CKVMsg* untied : tielink::SlurTiesTurnedRound(*meas, tiedFromLater))
            tielink::SpellUntied(*untied);
        bool moved = false;
        for (CKVMsg* note : tielink::NotesOf(*meas))
            moved = tielink::StandWithTieStart(*note) || moved;
        if (moved)
            meas->UpdateNoteKeySignature(kKeepSpelling, kKeepStep, kReorderChords, 0);
    }
    // A measure spelled anew may give a note tied over its bar line another
    // step or an accidental it did not write, which the tie then hides on the
    // note it runs into in a measure the paste left: that note, and those
    // the chain goes on into, join the step of the note they continue.
    tielink::JoinTiedOnSteps(pasted);
}

} // namespace

short CKVStaff::Paste(CKVStaff* source, BYTE voice, short x, LONG meas, int overwrite, int autoBeam, int backup)
{
    if (!source || !m_pSystem || meas < 0 || meas >= GetMeasNum())
        return -1;
    if (!CheckAvailableMemory(kPasteFreeBytes))
        return -1;
    ClearCopyPtrMap();
    m_pSystem->ReleaseKey();
    CKVDoc* doc = DocOf(*this);
    std::vector<CKVMeas*> pasted;
    std::set<DWORD> tiedFromLater;
    for (LONG j = 0; j < source->GetMeasNum() && meas + j < GetMeasNum(); ++j) {
        CKVMeas* from = source->GetMeas(j);
        CKVMeas* target = GetMeas(meas + j);
        if (!from || !target || from->GetMsgNum() == 0)
            continue;
        if (backup) {
            // The backup copies through the same map; the paste's own
            // entries come back once the clone exists.
            const CopyPtrMapEntries saved = SaveCopyPtrMap();
            // A measure at the far end of a tie of the measure before may
            // have been backed up in this step already.
            if (!doc || !doc->IsMeasInOpenStep(target))
                target->ObjectBackup(kBackupRecorded, 1);
            if (CKVMeas* live = target->GetCurBackupObj())
                target = live;
            // The measures the ties and slurs of this one reach change with
            // it, in the same step: overwriting deletes notes whose links
            // lose their ends there, and any paste may change what a note
            // tied over the bar line writes, and so what the note it runs
            // into shows, one bar line after another.
            tielink::HoldFarEnds(*target);
            tielink::HoldTiesOnward(*target);
            RestoreCopyPtrMap(saved);
        }
        tiedFromLater.merge(tielink::NotesTiedFromLater(*target));
        target->CopyMsg(x, voice, from, overwrite, autoBeam);
        pasted.push_back(target);
    }
    DropUnendedCopies(*m_pSystem);
    JoinTiedSteps(pasted, tiedFromLater);
    return 1;
}
