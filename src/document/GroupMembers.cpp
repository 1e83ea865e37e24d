// Containers that lose members: replacing a chord or group by a member, and
// the rests at a beam group's ends going back to the measure.

#include "document/GroupMembers.h"

#include "document/RecordIO.h"

#include "model/KVMeas.h"
#include "model/KVMsg.h"
#include "model/TickMath.h"
#include "timing/TieLinks.h"

namespace groupmembers {

void ReplaceByMember(CKVObject& holder, CKVMsg& container, short memberIndex)
{
    const short at = tielink::IndexOfChild(holder, &container);
    CKVMsg* member = container.GetMsg(memberIndex);
    if (at < 0 || !member)
        return;
    const BYTE owner = container.m_arrMsgRef.GetAt(memberIndex)->byOwner;
    container.RemoveAt(memberIndex);
    // The member takes the container's place, and with it its membership of
    // a beam group that holds it.
    member->m_wFlag = static_cast<WORD>((member->m_wFlag & ~(MSGFLAG_CHORD_MEMBER | MSGFLAG_BEAM_MEMBER)) |
                                        (container.m_wFlag & MSGFLAG_BEAM_MEMBER));
    tickmath::StandAsChord(container, *member);
    // The member takes the parent the container had among the holder's
    // members: the measure's walk keys a symbol whose parent is a chord or
    // group by that container's place, so a chord dissolved in a beam group
    // whose members take the measure as parent would otherwise be timed at
    // the group's start.
    const bool heldHere = holder.m_byObjKind == OBJ_MEAS || container.m_pParent == &holder;
    holder.InsertMsg(static_cast<short>(at + 1), member, owner, heldHere ? kParentHere : kParentAbove);
    holder.RemoveMsgAt(at);
}

void MoveLyrics(CKVMsg& from, CKVMsg& to)
{
    for (short i = static_cast<short>(from.GetMsgNum() - 1); i >= 0; --i) {
        CKVMsg* child = from.GetMsg(i);
        if (!child || child->m_byKind != MSG_LYRIC)
            continue;
        const BYTE owner = from.m_arrMsgRef.GetAt(i)->byOwner;
        from.RemoveAt(i);
        to.InsertMsg(to.GetMsgNum(), child, owner, kParentHere);
    }
}

CKVMsg* ReplaceChordOfOne(CKVObject& holder, CKVMsg& chord)
{
    if (chord.m_byKind != MSG_CHORD)
        return nullptr;
    CKVMsg* note = nullptr;
    int lyrics = 0;
    for (CKVMsg* child : tickmath::LiveChildren(chord)) {
        if (child->m_byKind == MSG_LYRIC) {
            ++lyrics;
        } else if (child->m_byKind == MSG_NOTE) {
            if (note)
                return nullptr;
            note = child;
        }
    }
    if (!note || !kvrec::HasRoomFor(*note, lyrics))
        return nullptr;
    MoveLyrics(chord, *note);
    const short at = tielink::IndexOfChild(chord, note);
    if (at < 0)
        return nullptr;
    ReplaceByMember(holder, chord, at);
    return note;
}

void GiveBackEndRests(CKVMeas& meas, CKVMsg& group)
{
    auto giveBack = [&](short index) {
        CKVMsg* rest = group.GetMsg(index);
        if (!rest || rest->m_byKind != MSG_REST)
            return false;
        const BYTE owner = group.m_arrMsgRef.GetAt(index)->byOwner;
        group.RemoveAt(index);
        rest->m_wFlag = static_cast<WORD>(rest->m_wFlag & ~MSGFLAG_BEAM_MEMBER);
        meas.AddMsg(rest, kHolderLinks);
        // Linked first so that the rest keeps its id; then owned again.
        const short at = tielink::IndexOfChild(meas, rest);
        if (owner && at >= 0)
            meas.m_arrMsgRef.GetAt(at)->byOwner = 1;
        return true;
    };
    while (group.GetMsgNum() > 0 && giveBack(static_cast<short>(group.GetMsgNum() - 1))) {
    }
    while (group.GetMsgNum() > 0 && giveBack(0)) {
    }
}

} // namespace groupmembers
