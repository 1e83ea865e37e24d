#pragma once
// Moving symbols between a measure and the beam groups and chords that the
// beaming code makes and takes apart. Shared by the beaming routines of
// measures and groups; not part of the library's interface.

#include "document/KVDoc.h"
#include "model/KVMeas.h"
#include "model/KVMsg.h"
#include "model/KVSystem.h"
#include "model/MeasPlace.h"
#include "model/NodeDoc.h"
#include "model/TickMath.h"

#include <vector>

namespace beamgroups {

// The index of the reference to id among a node's children; -1 when the
// node does not hold it.
inline short IndexOfChild(const CKVObject& node, DWORD id)
{
    if (id == 0)
        return -1;
    for (int i = 0; i < node.m_arrMsgRef.GetSize(); ++i) {
        const MsgRef* ref = node.m_arrMsgRef.GetAt(i);
        if (ref && ref->dwMsgId == id)
            return static_cast<short>(i);
    }
    return -1;
}

inline bool IsDirectChild(const CKVObject& node, const CKVMsg* msg)
{
    return msg && IndexOfChild(node, msg->m_dwMsgId) >= 0;
}

// Unlinks msg from the node without deleting it and without putting it on
// the document's delete list: it is about to be linked somewhere else.
inline void Unlink(CKVObject& node, CKVMsg* msg)
{
    const short index = msg ? IndexOfChild(node, msg->m_dwMsgId) : -1;
    if (index < 0)
        return;
    if (node.m_byObjKind == OBJ_MEAS)
        static_cast<CKVMeas&>(node).RemoveAt(index);
    else
        static_cast<CKVMsg&>(node).RemoveAt(index);
}

// Takes off a symbol that now stands in its measure the marks a walk gives
// members: a group member's, and on a note a chord member's too. The marks
// are stored, so they go at once rather than at the next walk, and the
// score a command leaves is the one its redo gives back.
inline void ClearMemberMarks(CKVMsg& msg)
{
    const WORD marks = msg.m_byKind == MSG_NOTE ? MSGFLAG_BEAM_MEMBER | MSGFLAG_CHORD_MEMBER : MSGFLAG_BEAM_MEMBER;
    msg.m_wFlag = static_cast<WORD>(msg.m_wFlag & ~marks);
}

// Puts a symbol that the beaming code took out of the measure back into it,
// as a symbol of its own (ClearMemberMarks). A measure that takes no new
// symbol (one compressed into a multi-measure rest) still takes back what
// it held, at its sorted place. Only a symbol that no measure can hold (no
// system, no memory for its reference) is freed.
inline void PlaceInMeasure(CKVMeas& meas, CKVMsg* msg)
{
    ClearMemberMarks(*msg);
    if (meas.AddMsg(msg, kHolderOwns) != 0)
        return;
    if (meas.InsertMsg(meas.GetSortedIndex(msg), msg, kHolderOwns, kParentHere) >= 0)
        return;
    delete msg;
}

// Moves the container's own reference at index into the measure, at its
// member's sorted place, as a symbol of its own. The reference moves rather
// than being made again, so this cannot fail: a group that memory leaves
// unmade gives its members back this way.
inline CKVMsg* HandBackAt(CKVObject& container, short index, CKVMeas& meas)
{
    CKVMsg* member = measplace::ChildAt(container, index);
    if (!member)
        return nullptr;
    MsgRef* ref = container.m_arrMsgRef.GetAt(index);
    container.m_arrMsgRef.RemoveAt(index);
    ClearMemberMarks(*member);
    tickmath::StandAsChord(container, *member);
    member->m_pSystem = meas.m_pSystem;
    member->m_pParent = &meas;
    member->m_byParentKind = OBJ_MEAS;
    ref->dwMsgId = member->m_dwMsgId;
    ref->byOwner = kHolderOwns;
    meas.m_arrMsgRef.InsertAt(meas.GetSortedIndex(member), ref);
    return member;
}

// The same for the container's reference to member; false when it holds
// none.
inline bool HandBack(CKVObject& container, CKVMsg* member, CKVMeas& meas)
{
    const short index = IndexOfChild(container, member->m_dwMsgId);
    return index >= 0 && HandBackAt(container, index, meas) != nullptr;
}

// Moves a member of a container back into the measure as a symbol of its
// own. It leaves the container only once the measure holds it: a measure
// that takes no new symbol, or no memory for a new reference, gets the
// container's reference itself.
inline void ReturnToMeasure(CKVObject& container, CKVMsg* member, CKVMeas& meas)
{
    ClearMemberMarks(*member);
    tickmath::StandAsChord(container, *member);
    if (meas.AddMsg(member, kHolderOwns) != 0)
        Unlink(container, member);
    else if (!HandBack(container, member, meas))
        PlaceInMeasure(meas, member);
}

// Deletes a container whose members have all moved elsewhere: its remaining
// references are dropped first (they would delete the members with it), it
// leaves the measure, and the document forgets it as the last group or
// member joined.
inline void DeleteContainer(CKVMeas& meas, CKVMsg* container)
{
    if (!container)
        return;
    while (container->GetMsgNum() > 0)
        container->RemoveAt(static_cast<short>(container->GetMsgNum() - 1));
    Unlink(meas, container);
    if (CKVDoc* doc = DocOf(meas)) {
        if (doc->m_pLastGroup == container)
            doc->m_pLastGroup = nullptr;
        if (doc->m_pLastMember == container)
            doc->m_pLastMember = nullptr;
    }
    // The destructor frees the map slot when the container holds one.
    delete container;
}

} // namespace beamgroups
