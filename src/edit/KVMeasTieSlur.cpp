// Every tie or slur of a measure judged again as a tie or a slur.

#include "model/KVMeas.h"

#include "document/KVDoc.h"
#include "model/KVMsg.h"
#include "model/NodeDoc.h"
#include "model/TickMath.h"
#include "timing/TieLinks.h"

#include <vector>

void CKVMeas::SwitchTieSlur()
{
    CKVDoc* doc = DocOf(*this);
    if (!doc)
        return;
    // A link judged again changes the tie flag of its far note, and the kind
    // of a link the far note owns: where the open step holds this measure,
    // it holds those measures too before anything changes.
    if (doc->IsMeasInOpenStep(this))
        tielink::HoldFarEnds(*this);
    ResetGetNextMsg(kChordNotesSingly, kWalkTimeOrder, kWalkOwnStaff, kWalkKeepAll);
    std::vector<CKVMsg*> untied;
    std::vector<CKVMsg*> tied;
    short cursor = 0;
    while (CKVMsg* note = GetNextMsg(cursor)) {
        if (note->m_byKind != MSG_NOTE)
            continue;
        for (short i = 0; i < note->GetMsgNum(); ++i) {
            CKVMsg* link = note->GetMsg(i);
            if (!link || !tickmath::IsTieOrSlur(*link))
                continue;
            CKVMsg* start = tielink::StartOf(*link);
            CKVMsg* end = tielink::EndOf(*link);
            if (!start || !end || start == end || (note != start && note != end))
                continue;
            const bool tie = tielink::JudgedTie(*link, *start, doc->IsEnableBindByTie(start, end, 0) != 0);
            link->m_byKind = tie ? MSG_TIE : MSG_SLUR;
            // A far note keeps a flag that another of its ties still needs.
            const bool ended = (end->m_wFlag & MSGFLAG_TIE_END) != 0;
            tielink::MarkJudgedLink(*start, *end, tie);
            if (ended && !(end->m_wFlag & MSGFLAG_TIE_END))
                untied.push_back(end);
            else if (!ended && (end->m_wFlag & MSGFLAG_TIE_END))
                tied.push_back(end);
        }
    }
    // A note that a tie no longer reaches shows its own accidentals now, and
    // one that a tie now hides no longer writes an accidental for the notes
    // after it, in this measure as in a later one: a note entered or deleted
    // here has its measure spelled before its ties are judged again.
    for (CKVMsg* end : untied)
        tielink::SpellUntied(*end);
    for (CKVMsg* end : tied)
        tielink::SpellTiedAgain(*end);
}
