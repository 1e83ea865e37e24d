#include "timing/TieLinks.h"

#include "document/KVDoc.h"
#include "document/RecordIO.h"
#include "document/UndoEntry.h"
#include "model/KVMultiBackup.h"
#include "model/KVStaff.h"
#include "model/KVSystem.h"
#include "model/MeasPlace.h"
#include "model/NewObject.h"
#include "model/NodeDoc.h"
#include "model/PitchMath.h"
#include "model/TickMath.h"
#include "timing/MsgTimeOrder.h"
#include "timing/SpacingSpelling.h"

#include <algorithm>

namespace tielink {

namespace {

// A chain of ties is as long as the notes of a staff at most; a walk along
// a damaged one that turns back on itself stops at this bound.
constexpr int kTieChainBound = tickmath::kMaxChildWalkDepth * 1024;

// Adds the measure that spells `note` to `changed`, once.
void ListContextOnce(CKVMsg& note, std::vector<CKVMeas*>& changed)
{
    CKVMeas* context = kvpitch::ContextMeasure(note);
    if (context && std::find(changed.begin(), changed.end(), context) == changed.end())
        changed.push_back(context);
}

// Calls visit(note) for every note of a measure: direct children, chord
// members and the members of beam groups, however they nest.
template <class Visit>
void ForEachNote(CKVObject& node, Visit& visit, int depth)
{
    if (depth > tickmath::kMaxChildWalkDepth)
        return;
    for (int i = 0; i < node.m_arrMsgRef.GetSize(); ++i) {
        CKVMsg* child = measplace::ChildAt(node, i);
        if (!child || child == &node)
            continue;
        if (child->m_byKind == MSG_NOTE)
            visit(*child);
        else if (child->m_byKind == MSG_CHORD || child->m_byKind == MSG_BEAM)
            ForEachNote(*child, visit, depth + 1);
    }
}

// Widens the range by one note: its head, and the end of its stem as the
// stem word gives it (a word below 1 is a stem pointing up).
void Take(SlurRange& range, const CKVMsg& note)
{
    const int y = note.m_nPosY;
    const int stemEnd = y + note.m_nLayout1;
    if (note.m_nLayout1 < 1) {
        range.lowest = std::max(range.lowest, y);
        range.highest = std::min(range.highest, stemEnd);
    } else {
        range.lowest = std::max(range.lowest, stemEnd);
        range.highest = std::min(range.highest, y);
    }
}

SlurRange RangeOf(CKVMsg* a, CKVMsg* b, bool ownVoiceOnly)
{
    SlurRange range;
    range.lowest = a->m_nPosY;
    range.highest = a->m_nPosY;
    CKVMeas* first = tickmath::MeasureOf(a);
    CKVMeas* last = tickmath::MeasureOf(b);
    CKVStaff* staff = first ? measplace::StaffOf(*first) : nullptr;
    const int from = measplace::IndexOnStaff(staff, first);
    int to = measplace::IndexOnStaff(staff, last);
    if (from < 0)
        return range;
    // A b that is not on a's staff (or lies before a) limits nothing: only
    // a's measure is looked at, to its end.
    const bool bReached = to >= from;
    if (!bReached)
        to = from;
    for (int index = from; index <= to; ++index) {
        CKVMeas* meas = measplace::MeasAt(staff, index);
        if (!meas)
            continue;
        const int low = index == from ? a->m_nPosX : 0;
        const int high = (bReached && index == to) ? b->m_nPosX : CKVMeas::SCALE;
        const bool lastMeas = bReached && index == to;
        auto visit = [&](CKVMsg& note) {
            if (ownVoiceOnly && note.m_byVoice != a->m_byVoice)
                return;
            if (note.m_nPosX < low || note.m_nPosX > high)
                return;
            if (!ownVoiceOnly && lastMeas && note.m_nPosX == high)
                return;
            Take(range, note);
        };
        ForEachNote(*meas, visit, 0);
    }

    const int half = LineSpacingOf(*a) / 2;
    if (a->m_nPosY > b->m_nPosY) {
        if (range.lowest == a->m_nPosY)
            range.lowest += half;
        if (range.highest == b->m_nPosY)
            range.highest -= half;
    } else if (a->m_nPosY < b->m_nPosY) {
        if (range.highest == a->m_nPosY)
            range.highest -= half;
        if (range.lowest == b->m_nPosY)
            range.lowest += half;
    }
    return range;
}

} // namespace

CKVMsg* StartOf(const CKVMsg& link)
{
    return link.m_pSystem ? link.m_pSystem->GetMsgFromMap(link.m_dwWord) : nullptr;
}

CKVMsg* EndOf(const CKVMsg& link)
{
    return link.m_pSystem ? link.m_pSystem->GetMsgFromMap(static_cast<DWORD>(link.m_lHeight)) : nullptr;
}

short IndexOfChild(CKVObject& node, const CKVMsg* child)
{
    for (int i = 0; i < node.m_arrMsgRef.GetSize(); ++i) {
        if (measplace::ChildAt(node, i) == child)
            return static_cast<short>(i);
    }
    return -1;
}

namespace {

// The newest record of the open slur list that left a link joining
// start -> end (relinks only with `relinkOnly`); null when none did.
const SlurRelinkRecord* NewestTo(const CKVDoc& doc, DWORD start, DWORD end, bool relinkOnly)
{
    for (int i = doc.m_arrSlurBackup.GetSize() - 1; i >= 0; --i) {
        const auto* record = static_cast<const SlurRelinkRecord*>(doc.m_arrSlurBackup.GetAt(i));
        if (record && record->dwNewStart == start && record->dwNewEnd == end &&
            (!relinkOnly || record->dwNewEnd != 0))
            return record;
    }
    return nullptr;
}

} // namespace

bool RecordRemoval(CKVDoc& doc, const CKVMsg& link, const MsgRef& partnerRef, CKVMsg& partner, short index)
{
    auto* record = KvNewReported<SlurRelinkRecord>();
    if (!record)
        return false;
    const DWORD start = link.m_dwWord;
    const DWORD end = static_cast<DWORD>(link.m_lHeight);
    const SlurRelinkRecord* earlier = NewestTo(doc, start, end, false);
    record->dwFlag = partnerRef.byOwner;
    record->dwFirstStart = earlier ? earlier->dwFirstStart : start;
    record->dwFirstEnd = earlier ? earlier->dwFirstEnd : end;
    record->dwOldRef = partnerRef.dwMsgId;
    record->pMeas = tickmath::MeasureOf(&partner);
    record->nPartnerIndex = index;
    doc.m_arrSlurBackup.Add(record);
    return true;
}

namespace {

// Records that the link leaves `end` when the open step does not hold the
// measure of `end` and re-linked the link: that measure comes back from no
// copy, and the relink alone cannot give the note its reference back.
void RecordLeavingUnheld(CKVMsg& link, CKVMsg* end)
{
    CKVDoc* doc = end ? DocOf(link) : nullptr;
    CKVMeas* meas = doc ? tickmath::MeasureOf(end) : nullptr;
    if (!meas || !doc->IsReqBackup() || !meas->IsCurrentObj() || doc->IsMeasInOpenStep(meas) ||
        !NewestTo(*doc, link.m_dwWord, static_cast<DWORD>(link.m_lHeight), true))
        return;
    const short index = IndexOfChild(*end, &link);
    if (index >= 0)
        RecordRemoval(*doc, link, *end->m_arrMsgRef.GetAt(index), *end, index);
}

} // namespace

void Detach(CKVMsg* link, CKVMsg* first, CKVMsg* second)
{
    if (!link)
        return;
    if (second != first)
        RecordLeavingUnheld(*link, second);
    RecordLeavingUnheld(*link, first);
    DetachUnrecorded(link, first, second);
}

void DetachUnrecorded(CKVMsg* link, CKVMsg* first, CKVMsg* second)
{
    if (!link)
        return;
    const bool tie = link->m_byKind == MSG_TIE;
    // A flag goes only once no other tie the note holds still needs it.
    if (second && second != first) {
        const short index = IndexOfChild(*second, link);
        if (index >= 0)
            second->RemoveAt(index);
        if (tie)
            DropTieFlag(*second, false);
    }
    if (first) {
        const short index = IndexOfChild(*first, link);
        if (index >= 0)
            first->RemoveMsgAt(index);
        if (tie)
            DropTieFlag(*first, true);
    }
}

bool TakesLink(CKVMsg& first, CKVMsg& second, const std::vector<Taken>& taken)
{
    auto freed = [&](CKVMsg& note) {
        int count = 0;
        for (auto t = taken.begin(); t != taken.end(); ++t) {
            const bool once = std::none_of(taken.begin(), t, [&](const Taken& e) { return e.link == t->link; });
            if (t->link && once && (t->from == &note || t->to == &note) && IndexOfChild(note, t->link) >= 0)
                ++count;
        }
        return count;
    };
    return kvrec::HasRoomFor(first, 1 - freed(first)) && kvrec::HasRoomFor(second, 1 - freed(second));
}

bool HoldsTie(CKVMsg& note, bool starting)
{
    for (int i = 0; i < note.m_arrMsgRef.GetSize(); ++i) {
        const CKVMsg* link = measplace::ChildAt(note, i);
        if (!link || link == &note || link->m_byKind != MSG_TIE)
            continue;
        const DWORD at = starting ? link->m_dwWord : static_cast<DWORD>(link->m_lHeight);
        if (at == note.m_dwMsgId)
            return true;
    }
    return false;
}

void DropTieFlag(CKVMsg& note, bool starting)
{
    if (!HoldsTie(note, starting))
        note.m_wFlag = static_cast<WORD>(note.m_wFlag & ~(starting ? MSGFLAG_TIE_START : MSGFLAG_TIE_END));
}

bool MayChangeNow(CKVMeas& meas)
{
    CKVDoc* doc = DocOf(meas);
    return doc && (!doc->IsReqBackup() || doc->IsMeasInOpenStep(&meas));
}

CKVMsg* TiedInto(CKVMsg& note)
{
    for (int i = 0; i < note.m_arrMsgRef.GetSize(); ++i) {
        const CKVMsg* link = measplace::ChildAt(note, i);
        if (link && link != &note && link->m_byKind == MSG_TIE && link->m_dwWord == note.m_dwMsgId)
            return EndOf(*link);
    }
    return nullptr;
}

CKVMsg* TiedFrom(CKVMsg& note)
{
    for (int i = 0; i < note.m_arrMsgRef.GetSize(); ++i) {
        const CKVMsg* link = measplace::ChildAt(note, i);
        if (link && link != &note && link->m_byKind == MSG_TIE && static_cast<DWORD>(link->m_lHeight) == note.m_dwMsgId)
            return StartOf(*link);
    }
    return nullptr;
}

namespace {

constexpr WORD kStaffSides = MSGFLAG_STAFF_UP | MSGFLAG_STAFF_DOWN;

// Whether a note's place reads a step of a scale: on a staff that sounds
// through no drum kit, under a clef that reads one. The clef of a staff of
// its own number of lines places notes from their keys, yet its lines are
// no steps: nothing held across a tie is read there.
bool ReadsPitch(CKVMsg& note)
{
    CKVMeas* meas = kvpitch::ContextMeasure(note);
    const int clef = kvpitch::ClefInForce(note);
    return meas && !kvpitch::IsDrumKind(measplace::StaffKindOf(meas)) && kvpitch::IsPitchedClef(clef) &&
           clef != CKVStaff::CLEF_FREE_LINE;
}

// Whether `next` stands as `note` stood: its key, the step of the position
// `note` was read at (a clef change between them puts that step at another
// height), and drawn on the same staff.
bool StoodWith(CKVMsg& note, CKVMsg& next, int y)
{
    return next.m_byKind == MSG_NOTE && next.GetMidiKey() == note.GetMidiKey() &&
           (next.m_wFlag & kStaffSides) == (note.m_wFlag & kStaffSides) &&
           kvpitch::PitchY(next) + StepShift(next, note) == y;
}

} // namespace

int StepShift(CKVMsg& from, CKVMsg& to)
{
    int dy = 0;
    const kvpitch::StaffUnits units = kvpitch::UnitsOf(from);
    if (!kvpitch::ClefShift(kvpitch::ClefInForce(from), kvpitch::ClefInForce(to), units, dy))
        return 0;
    return dy;
}

bool AtOneStep(CKVMsg& a, CKVMsg& b)
{
    if (kvpitch::IsCrossStaff(a) || kvpitch::IsCrossStaff(b))
        return a.m_nPosY == b.m_nPosY;
    return a.m_nPosY + StepShift(a, b) == b.m_nPosY;
}

bool SpelledWithTieStart(CKVMsg& note)
{
    if (note.m_byKind != MSG_NOTE || !(note.m_wFlag & MSGFLAG_TIE_END))
        return false;
    // A note under a clef that reads no step (a staff of its own number of
    // lines) gives no step to a note it is tied into under one that does.
    CKVMsg* start = TiedFrom(note);
    return start && start != &note && ReadsPitch(*start) == ReadsPitch(note) &&
           StoodWith(note, *start, kvpitch::PitchY(note));
}

bool TieHidesAccidental(CKVMsg& note)
{
    return (note.m_wFlag & MSGFLAG_TIE_END) && !note.IsTieEndNoteInDiffMeas();
}

bool TieCarriesKey(CKVMsg& note)
{
    return (note.m_wFlag & MSGFLAG_TIE_END) && !TieHidesAccidental(note) &&
           kvpitch::AccidentalCodeOf(note.m_byAccidental) == ACCI_NONE && SpelledWithTieStart(note);
}

void SpellTiedOnAlike(CKVMsg& note, int fromY, int steps, std::vector<CKVMeas*>& changed)
{
    const int code = kvpitch::AccidentalCodeOf(note.m_byAccidental);
    if (steps == 0 && code == ACCI_NONE)
        return;
    const kvpitch::StaffUnits units = kvpitch::UnitsOf(note);
    CKVMsg* at = &note;
    for (int n = 0; n < kTieChainBound; ++n) {
        if (!(at->m_wFlag & MSGFLAG_TIE_START))
            return;
        CKVMsg* next = TiedInto(*at);
        CKVMeas* meas = next ? tickmath::MeasureOf(next) : nullptr;
        if (!next || next == &note || !meas || !StoodWith(note, *next, fromY) || !MayChangeNow(*meas))
            return;
        kvpitch::MoveSteps(*next, steps, units);
        kvpitch::SetAccidentalCode(*next, code);
        next->MakeNoteMarkCtrl();
        ListContextOnce(*next, changed);
        at = next;
    }
}

namespace {

// The notes `next` steps to from `note`, one after the other, take its key;
// the measures of those that changed go to `changed`.
template <class Next>
void CarryKey(CKVMsg& note, Next next, std::vector<CKVMeas*>& changed)
{
    const BYTE key = note.GetMidiKey();
    CKVMsg* at = &note;
    for (int n = 0; n < kTieChainBound; ++n) {
        CKVMsg* other = next(*at);
        CKVMeas* meas = other ? tickmath::MeasureOf(other) : nullptr;
        if (!other || other == &note || other->m_byKind != MSG_NOTE || !meas || !MayChangeNow(*meas))
            return;
        if (other->GetMidiKey() != key) {
            other->SetMidiKey(key);
            CKVMeas* context = kvpitch::ContextMeasure(*other);
            if (context && MayChangeNow(*context) &&
                std::find(changed.begin(), changed.end(), context) == changed.end())
                changed.push_back(context);
        }
        at = other;
    }
}

} // namespace

void CarryKeyAlongTies(CKVMsg& note, std::vector<CKVMeas*>& changed)
{
    CarryKey(note, [](CKVMsg& at) { return TiedInto(at); }, changed);
    CarryKey(note, [](CKVMsg& at) { return TiedFrom(at); }, changed);
}

bool UntiedShowsOtherwise(CKVMsg& note)
{
    if (note.m_byKind != MSG_NOTE || (note.m_wFlag & MSGFLAG_TIE_END))
        return false;
    return kvpitch::AccidentalCodeOf(note.m_byAccidental) != ACCI_NONE ||
           note.GetMidiKeyFromPosY(nullptr, nullptr) != note.GetMidiKey();
}

bool SpellUntied(CKVMsg& note)
{
    CKVMeas* meas = kvpitch::ContextMeasure(note);
    if (!meas || !MayChangeNow(*meas) || !UntiedShowsOtherwise(note))
        return false;
    // Only what no longer sounds its key is spelled: the note writes the
    // accidental the tie carried, and every other note keeps the accidental
    // the user saw, though the one now written makes it redundant.
    spacing::SpellOffKeyNotes(*meas);
    if (note.GetMidiKeyFromPosY(nullptr, nullptr) != note.GetMidiKey()) {
        // The note kept the step of the note it continued, from which no
        // single accidental may reach its key now: it moves to a step that
        // one reaches.
        note.UpdateNoteKeySignature(kKeepSpelling, kAllowStepMove);
        note.MakeNoteMarkCtrl();
        spacing::SpellOffKeyNotes(*meas);
    }
    // An accidental now written on a note tied on over the bar line hides
    // the one the note it is tied into drew there: that note joins its step.
    JoinTiedOnSteps({meas});
    return true;
}

bool SpellTiedAgain(CKVMsg& note)
{
    CKVMeas* meas = kvpitch::ContextMeasure(note);
    if (!meas || !MayChangeNow(*meas) || !(note.m_wFlag & MSGFLAG_TIE_END) ||
        kvpitch::AccidentalCodeOf(note.m_byAccidental) == ACCI_NONE)
        return false;
    meas->UpdateNoteKeySignature(kKeepSpelling, kKeepStep, kReorderChords, 0);
    return true;
}

namespace {

// The notes at the far ends of a note's ties and slurs.
std::vector<CKVMsg*> LinkedNotes(CKVMsg& note)
{
    std::vector<CKVMsg*> linked;
    for (int i = 0; i < note.m_arrMsgRef.GetSize(); ++i) {
        const CKVMsg* link = measplace::ChildAt(note, i);
        if (!link || link == &note || !tickmath::IsTieOrSlur(*link))
            continue;
        CKVMsg* start = StartOf(*link);
        CKVMsg* other = start == &note ? EndOf(*link) : start;
        if (other && other != &note && other->m_byKind == MSG_NOTE)
            linked.push_back(other);
    }
    return linked;
}

} // namespace

void PitchTies::Reach(CKVMsg& note)
{
    if (std::none_of(m_reached.begin(), m_reached.end(), [&note](const auto& r) { return r.first == &note; }))
        m_reached.emplace_back(&note, (note.m_wFlag & MSGFLAG_TIE_END) != 0);
}

void PitchTies::Add(CKVMsg& note)
{
    if (std::find(m_notes.begin(), m_notes.end(), &note) != m_notes.end())
        return;
    m_notes.push_back(&note);
    Reach(note);
    for (CKVMsg* other : LinkedNotes(note))
        Reach(*other);
}

void PitchTies::Judge(Standing standing)
{
    // A note that holds the key of a note it is linked to again stands at
    // that note's step. A note that ended a tie always may: the spelling of
    // its measure passed it over as part of the held note, though the note
    // it continues may have moved to another step to sound its new key.
    std::vector<std::pair<CKVMsg*, bool>> standers;
    for (const auto& [note, ended] : m_reached) {
        const bool added = std::find(m_notes.begin(), m_notes.end(), note) != m_notes.end();
        if (ended || (standing == Standing::EveryNote && added))
            standers.emplace_back(note, added);
    }
    // Along a chain of ties the step passes from the note that stayed to
    // its neighbour, one link a round. A note the command left alone that
    // stands with the note it is tied from stays there: taking the step of
    // a moved note it leads into would part the held note.
    std::vector<CKVMeas*> moved;
    for (size_t round = 0; round <= standers.size(); ++round) {
        bool any = false;
        for (const auto& [note, added] : standers) {
            if ((!added && SpelledWithTieStart(*note)) || !StandWithLinkedNote(*note))
                continue;
            any = true;
            CKVMeas* meas = kvpitch::ContextMeasure(*note);
            if (meas && MayChangeNow(*meas) && std::find(moved.begin(), moved.end(), meas) == moved.end())
                moved.push_back(meas);
        }
        if (!any)
            break;
    }
    // The accidental a moved note writes now counts for the notes after it.
    for (CKVMeas* meas : moved)
        meas->UpdateNoteKeySignature(kKeepSpelling, kKeepStep, kReorderChords, 0);
    for (CKVMsg* note : m_notes)
        note->TieMsgOrder(1, nullptr);
    for (const auto& [note, ended] : m_reached) {
        if (ended == ((note->m_wFlag & MSGFLAG_TIE_END) != 0))
            continue;
        if (ended)
            SpellUntied(*note);
        else
            SpellTiedAgain(*note);
    }
    // A note of a measure the command spelled again (the moved note, or one
    // that leaned on an accidental the move took away) may now write an
    // accidental and so hide the one its tie over the bar line showed on a
    // note at another step: that note joins its step, where the tie carries
    // the key it sounds.
    std::vector<CKVMeas*> spelled;
    for (CKVMsg* note : m_notes)
        ListContextOnce(*note, spelled);
    JoinTiedOnSteps(spelled);
}

void HoldTiedOn(CKVMsg& note)
{
    CKVDoc* doc = DocOf(note);
    if (!doc || !doc->IsReqBackup())
        return;
    CKVMsg* at = &note;
    for (int n = 0; n < kTieChainBound; ++n) {
        CKVMsg* next = TiedInto(*at);
        CKVMeas* meas = next ? tickmath::MeasureOf(next) : nullptr;
        if (!next || next == &note || !meas)
            return;
        if (!doc->IsMeasInOpenStep(meas)) {
            if (!meas->IsCurrentObj())
                return;
            // The copy the backup puts in place holds the note under a new
            // id, which the tie of `at` now names.
            meas->ObjectBackup(kBackupRecorded, kBackupCrossStaff);
            next = TiedInto(*at);
            meas = next ? tickmath::MeasureOf(next) : nullptr;
            if (!next || next == &note || !meas || !doc->IsMeasInOpenStep(meas))
                return;
        }
        at = next;
    }
}

namespace {

// The first note of the chain of ties `note` belongs to; `note` itself
// when the chain runs round.
CKVMsg* FirstOfChain(CKVMsg& note)
{
    CKVMsg* first = &note;
    for (int n = 0; n < kTieChainBound; ++n) {
        CKVMsg* before = TiedFrom(*first);
        if (!before || before == &note)
            break;
        first = before;
    }
    return first;
}

// The measures that hold or spell the notes of the chain of ties `note`
// belongs to, each once.
void ChainMeasures(CKVMsg& note, std::vector<CKVMeas*>& measures)
{
    const auto listOnce = [&](CKVMeas* meas) {
        if (meas && std::find(measures.begin(), measures.end(), meas) == measures.end())
            measures.push_back(meas);
    };
    CKVMsg* first = FirstOfChain(note);
    CKVMsg* at = first;
    for (int n = 0; n < kTieChainBound && at; ++n) {
        listOnce(tickmath::MeasureOf(at));
        listOnce(kvpitch::ContextMeasure(*at));
        CKVMsg* next = TiedInto(*at);
        at = next == first ? nullptr : next;
    }
}

} // namespace

bool HoldTieChains(const std::vector<CKVMsg*>& notes, const std::vector<CKVMeas*>& kept)
{
    CKVDoc* doc = nullptr;
    std::vector<CKVMeas*> measures;
    for (CKVMsg* note : notes) {
        if (note) {
            doc = doc ? doc : DocOf(*note);
            ChainMeasures(*note, measures);
        }
    }
    if (!doc || !doc->IsReqBackup())
        return false;
    std::vector<int> keptIndexes;
    for (CKVMeas* meas : kept)
        if (meas)
            keptIndexes.push_back(MeasIndexOf(meas));
    bool held = false;
    for (CKVMeas* meas : measures) {
        // A backup of a column of cross-staff notes before may have taken
        // this one along.
        if (!meas->IsCurrentObj() || doc->IsMeasInOpenStep(meas) ||
            std::find(keptIndexes.begin(), keptIndexes.end(), MeasIndexOf(meas)) != keptIndexes.end())
            continue;
        meas->ObjectBackup(kBackupRecorded, kBackupCrossStaff);
        held = true;
    }
    return held;
}

namespace {

// The measures other than `meas` that the ties its notes start run into,
// where each end is read (its own, and the one it is drawn on).
std::vector<CKVMeas*> MeasuresTiedInto(CKVMeas& meas)
{
    std::vector<CKVMeas*> reached;
    for (CKVMsg* note : NotesOf(meas)) {
        CKVMsg* end = (note->m_wFlag & MSGFLAG_TIE_START) ? TiedInto(*note) : nullptr;
        if (!end)
            continue;
        for (CKVMeas* other : {tickmath::MeasureOf(end), kvpitch::ContextMeasure(*end)}) {
            if (other && other != &meas && std::find(reached.begin(), reached.end(), other) == reached.end())
                reached.push_back(other);
        }
    }
    return reached;
}

} // namespace

void HoldTiesOnward(CKVMeas& meas)
{
    CKVDoc* doc = DocOf(meas);
    if (!doc || !doc->IsReqBackup())
        return;
    std::vector<CKVMeas*> reached {&meas};
    // Each measure is walked once: a damaged chain may turn back.
    for (size_t next = 0; next < reached.size(); ++next) {
        for (CKVMeas* other : MeasuresTiedInto(*reached[next])) {
            if (other->IsCurrentObj() && !doc->IsMeasInOpenStep(other))
                other->ObjectBackup(kBackupRecorded, kBackupCrossStaff);
            CKVMeas* live = other->GetCurBackupObj();
            if (live && std::find(reached.begin(), reached.end(), live) == reached.end())
                reached.push_back(live);
        }
    }
}

namespace {

constexpr bool kJudgeTieRule = true;

// The note moves to the step of the note `other` at the other end of the
// link from `first` to `second`, where that one holds its key, and writes
// what it needs there; it stays as it was where no accidental reaches its
// key from that step or, when `ruled`, the tie rule would refuse the pair.
// True when it moved.
bool StandWith(CKVMsg& note, CKVMsg* first, CKVMsg* second, bool ruled)
{
    CKVMsg* other = first == &note ? second : first;
    if (!first || !second || !other || other == &note || other->m_byKind != MSG_NOTE ||
        kvpitch::IsCrossStaff(*other) || other->GetMidiKey() != note.GetMidiKey() ||
        ReadsPitch(*other) != ReadsPitch(note))
        return false;
    // The other note's step where this one stands: across a clef change at
    // another height.
    const short target = static_cast<short>(other->m_nPosY + StepShift(*other, note));
    if (target == note.m_nPosY)
        return false;
    const short y = note.m_nPosY;
    const BYTE accidental = note.m_byAccidental;
    note.m_nPosY = target;
    kvpitch::SetAccidentalCode(note, ACCI_NONE);
    note.UpdateNoteKeySignature(kKeepSpelling, kKeepStep);
    if (note.m_nPosY == target && note.GetMidiKeyFromPosY(nullptr, nullptr) == note.GetMidiKey() &&
        !(ruled && TieRuleRefuses(first, second, false))) {
        note.MakeNoteMarkCtrl();
        return true;
    }
    note.m_nPosY = y;
    note.m_byAccidental = accidental;
    note.MakeNoteMarkCtrl();
    return false;
}

} // namespace

bool StandWithLinkedNote(CKVMsg& note)
{
    if (note.m_byKind != MSG_NOTE || kvpitch::IsCrossStaff(note))
        return false;
    for (int i = 0; i < note.m_arrMsgRef.GetSize(); ++i) {
        const CKVMsg* link = measplace::ChildAt(note, i);
        if (link && link != &note && tickmath::IsTieOrSlur(*link) &&
            StandWith(note, StartOf(*link), EndOf(*link), kJudgeTieRule))
            return true;
    }
    return false;
}

bool StandWithTieStart(CKVMsg& note)
{
    // Only a note whose accidental the tie hides draws another key than it
    // sounds there; one that shows its own keeps the user's spelling.
    if (note.m_byKind != MSG_NOTE || !TieHidesAccidental(note) || kvpitch::IsCrossStaff(note))
        return false;
    // The tie is there already: only the step is judged, not whether the
    // tie rule would make it now.
    CKVMsg* first = TiedFrom(note);
    return first && TieStartComesFirst(note) && StandWith(note, first, &note, !kJudgeTieRule);
}

namespace {

// A note tied on over the bar line that writes nothing and carried the key
// of the note it continues from that note's step, left behind when that
// note took another: it reads another key where it stands, and joins that
// step again, where the tie carries the key once more. A note that shows
// its key where it stands keeps the user's spelling.
bool CarryAgainFromTieStart(CKVMsg& note)
{
    if (note.m_byKind != MSG_NOTE || !(note.m_wFlag & MSGFLAG_TIE_END) || TieHidesAccidental(note) ||
        kvpitch::IsCrossStaff(note) || !ReadsPitch(note) ||
        kvpitch::AccidentalCodeOf(note.m_byAccidental) != ACCI_NONE ||
        note.GetMidiKeyFromPosY(nullptr, nullptr) == note.GetMidiKey())
        return false;
    CKVMsg* first = TiedFrom(note);
    return first && TieStartComesFirst(note) && !AtOneStep(*first, note) &&
           StandWith(note, first, &note, !kJudgeTieRule);
}

} // namespace

void JoinTiedOnSteps(const std::vector<CKVMeas*>& measures)
{
    std::vector<CKVMeas*> joined;
    for (CKVMeas* meas : measures)
        for (CKVMsg* note : NotesOf(*meas))
            if (note->m_wFlag & MSGFLAG_TIE_START)
                StandAlongTies(*note, joined);
    for (CKVMeas* meas : joined)
        meas->UpdateNoteKeySignature(kKeepSpelling, kKeepStep, kReorderChords, 0);
}

void StandAlongTies(CKVMsg& note, std::vector<CKVMeas*>& changed)
{
    CKVMsg* first = FirstOfChain(note);
    CKVMsg* at = first;
    for (int n = 0; n < kTieChainBound; ++n) {
        CKVMsg* next = TiedInto(*at);
        CKVMeas* meas = next ? tickmath::MeasureOf(next) : nullptr;
        if (!next || next == first || !meas)
            return;
        if (MayChangeNow(*meas) && (StandWithTieStart(*next) || CarryAgainFromTieStart(*next)))
            ListContextOnce(*next, changed);
        at = next;
    }
}

bool TakeKeyOfLinkStart(CKVMsg& note)
{
    if (note.m_byKind != MSG_NOTE || kvpitch::IsCrossStaff(note) ||
        kvpitch::AccidentalCodeOf(note.m_byAccidental) != ACCI_NONE)
        return false;
    const BYTE own = note.GetMidiKey();
    for (int i = 0; i < note.m_arrMsgRef.GetSize(); ++i) {
        const CKVMsg* link = measplace::ChildAt(note, i);
        if (!link || link == &note || !tickmath::IsTieOrSlur(*link) ||
            static_cast<DWORD>(link->m_lHeight) != note.m_dwMsgId)
            continue;
        CKVMsg* first = StartOf(*link);
        if (!first || first == &note || first->m_byKind != MSG_NOTE || kvpitch::IsCrossStaff(*first) ||
            first->GetMidiKey() == own || kvpitch::PitchY(*first) != kvpitch::PitchY(note))
            continue;
        note.SetMidiKey(first->GetMidiKey());
        if (!TieRuleRefuses(first, &note, false)) {
            note.TieMsgOrder(1, nullptr);
            return true;
        }
        note.SetMidiKey(own);
    }
    return false;
}

bool TieStartComesFirst(CKVMsg& note)
{
    CKVMsg* first = TiedFrom(note);
    if (!first || first == &note)
        return false;
    if (tickmath::MeasureOf(first) != tickmath::MeasureOf(&note))
        return true;
    return MsgTimeKey(*first) < MsgTimeKey(note);
}

namespace {

// Puts a note tied on from `start` at its step writing nothing, where it then
// carries that note's key (TieCarriesKey), as it did before a command moved
// it; leaves it as it was otherwise. True when it moved.
bool CarryFrom(CKVMsg& end, CKVMsg& start)
{
    const short y = end.m_nPosY;
    const BYTE accidental = end.m_byAccidental;
    end.m_nPosY = static_cast<short>(start.m_nPosY + StepShift(start, end));
    kvpitch::SetAccidentalCode(end, ACCI_NONE);
    if (!TieCarriesKey(end)) {
        end.m_nPosY = y;
        end.m_byAccidental = accidental;
        return false;
    }
    end.MakeNoteMarkCtrl();
    return true;
}

// Whether a note ends a tie from a note of its key that it stands with at
// one step.
bool GoesOnAtOneStep(CKVMsg& note)
{
    CKVMsg* from = (note.m_wFlag & MSGFLAG_TIE_END) ? TiedFrom(note) : nullptr;
    return from && from != &note && from->m_byKind == MSG_NOTE && !kvpitch::IsCrossStaff(*from) &&
           from->GetMidiKey() == note.GetMidiKey() && ReadsPitch(*from) && AtOneStep(*from, note);
}

} // namespace

HeldTies::HeldTies(CKVStaff& staff, int first)
{
    for (LONG m = std::max(first, 0); m < staff.GetMeasNum(); ++m) {
        CKVMeas* meas = staff.GetMeas(m);
        for (CKVMsg* end : meas ? NotesOf(*meas) : std::vector<CKVMsg*>()) {
            if (end->m_wFlag & MSGFLAG_TIE_START)
                m_starts.push_back(end);
            CKVMsg* start = (end->m_wFlag & MSGFLAG_TIE_END) ? TiedFrom(*end) : nullptr;
            // A note that reads no pitch yet (on a drum or one-line staff,
            // under the tablature clef) has no step to keep: once the
            // command gives it one, it stands with the note it is tied to.
            if (start && start != end && start->m_byKind == MSG_NOTE && !kvpitch::IsCrossStaff(*start) &&
                !kvpitch::IsCrossStaff(*end) && start->GetMidiKey() == end->GetMidiKey() &&
                (!ReadsPitch(*start) || !ReadsPitch(*end) || AtOneStep(*start, *end)))
                m_ties.push_back({start, end, end->m_nPosY, kvpitch::ClefInForce(*end), TieCarriesKey(*end)});
        }
    }
}

std::vector<CKVMeas*> HeldTies::Rejoin()
{
    std::vector<CKVMeas*> moved;
    // Met in the order of the staff, a chain of ties follows its first note.
    for (const Held& held : m_ties) {
        if (TiedFrom(*held.end) != held.start || held.start->GetMidiKey() != held.end->GetMidiKey() ||
            !ReadsPitch(*held.start) || !ReadsPitch(*held.end) || AtOneStep(*held.start, *held.end))
            continue;
        const bool endMoved = held.end->m_nPosY != held.endY || kvpitch::ClefInForce(*held.end) != held.endClef;
        // A first note that goes on from a note it stands with keeps that
        // step: the note it is tied into follows, as a chain follows its
        // first note.
        CKVMeas* endMeas = tickmath::MeasureOf(held.end);
        const bool chained = !endMoved && GoesOnAtOneStep(*held.start) && endMeas && MayChangeNow(*endMeas);
        CKVMsg* follower = endMoved || chained ? held.end : held.start;
        // A first note held with the note it is tied from stays at that
        // step: drawn at the step of the note it ties on into, it would
        // write an accidental its tie hides, or read the one the tie carries.
        if (follower == held.start && SpelledWithTieStart(*held.start))
            continue;
        // A note that carried its key from the note it is tied from carries
        // it again, as the user wrote it, where it can.
        const bool carries = (endMoved || chained) && held.carried && CarryFrom(*held.end, *held.start);
        if (!carries && !StandWith(*follower, held.start, held.end, !kJudgeTieRule))
            continue;
        CKVMeas* meas = tickmath::MeasureOf(follower);
        if (meas && std::find(moved.begin(), moved.end(), meas) == moved.end())
            moved.push_back(meas);
    }
    // The accidental a moved note writes now counts for the notes after it.
    for (CKVMeas* meas : moved)
        meas->UpdateNoteKeySignature(kKeepSpelling, kKeepStep, kReorderChords, 0);
    // A first note placed anew may write an accidental it did not, or none
    // where it wrote one (a key signature's, or after a staff that read no
    // pitch), on this command or on one before it that left the note it is
    // tied into over the bar line alone. That note then shows or hides its
    // own, and is spelled where it no longer sounds its key.
    spacing::SpellPastBarLines(m_starts);
    return moved;
}

namespace {

// The notes under a measure's symbol: chords and beam groups give their
// members.
void NotesUnder(CKVMsg& msg, std::vector<CKVMsg*>& notes)
{
    if (msg.m_byKind == MSG_NOTE) {
        notes.push_back(&msg);
        return;
    }
    if (msg.m_byKind != MSG_CHORD && msg.m_byKind != MSG_BEAM)
        return;
    tickmath::ForEachChild(msg, [&](CKVMsg* member, short) {
        if (member != &msg)
            NotesUnder(*member, notes);
        return false;
    });
}

// Whether the walk meets a tie's first note only after the note it ends:
// in another voice, or with it. Within a voice the two may share one place
// (grace notes a spacing sets there share their time key) and stay tied;
// only a note set strictly after the one it is tied into runs backwards.
bool TurnedRound(const CKVMsg& first, const CKVMsg& note)
{
    const std::uint64_t from = MsgTimeKey(first);
    const std::uint64_t to = MsgTimeKey(note);
    return first.m_byVoice == note.m_byVoice ? from > to : from >= to;
}

// Each tie in the note's measure that the note ends from a note the walk
// meets after it (TurnedRound) becomes a slur. True when one did.
bool SlurTiesFromLaterNotes(CKVMsg& note)
{
    if (note.m_byKind != MSG_NOTE || !(note.m_wFlag & MSGFLAG_TIE_END))
        return false;
    bool slurred = false;
    for (int i = 0; i < note.m_arrMsgRef.GetSize(); ++i) {
        CKVMsg* link = measplace::ChildAt(note, i);
        if (!link || link == &note || link->m_byKind != MSG_TIE || static_cast<DWORD>(link->m_lHeight) != note.m_dwMsgId)
            continue;
        CKVMsg* first = StartOf(*link);
        if (!first || first == &note || tickmath::MeasureOf(first) != tickmath::MeasureOf(&note) ||
            !TurnedRound(*first, note))
            continue;
        // The first note's hold on the link: the link itself, or its twin.
        constexpr int kHeldByFirst = 0;
        CKVMsg* twin = link->GetAnotherTieMsg(kHeldByFirst);
        link->m_byKind = MSG_SLUR;
        if (twin)
            twin->m_byKind = MSG_SLUR;
        MarkJudgedLink(*first, note, false);
        slurred = true;
    }
    return slurred;
}

} // namespace

std::vector<CKVMsg*> NotesOf(CKVMeas& meas)
{
    std::vector<CKVMsg*> notes;
    tickmath::ForEachChild(meas, [&](CKVMsg* child, short) {
        NotesUnder(*child, notes);
        return false;
    });
    return notes;
}

std::set<DWORD> NotesTiedFromLater(CKVMeas& meas)
{
    std::set<DWORD> found;
    for (CKVMsg* note : NotesOf(meas)) {
        if ((note->m_wFlag & MSGFLAG_TIE_END) && !TieStartComesFirst(*note))
            found.insert(note->m_dwMsgId);
    }
    return found;
}

std::vector<CKVMsg*> SlurTiesTurnedRound(CKVMeas& meas, const std::set<DWORD>& before)
{
    std::vector<CKVMsg*> untied;
    for (CKVMsg* note : NotesOf(meas)) {
        if (!before.count(note->m_dwMsgId) && SlurTiesFromLaterNotes(*note))
            untied.push_back(note);
    }
    return untied;
}

CKVMsg* CopyLinkOnto(const CKVMsg& link, CKVMsg& first, CKVMsg& second)
{
    if (!TakesLink(first, second, {}))
        return nullptr;
    CKVMsg* copy = KvNewReported<CKVMsg>();
    if (!copy)
        return nullptr;
    *copy = link;
    copy->m_dwMsgId = 0;
    copy->m_dwWord = first.m_dwMsgId;
    copy->m_lHeight = static_cast<LONG>(second.m_dwMsgId);
    if (first.AddMsg(copy, kHolderOwns, kParentHere) < 0) {
        delete copy;
        return nullptr;
    }
    if (second.AddMsg(copy, kHolderLinks, kParentHere) < 0)
        second.TemporaryMsg(copy);
    // The first note stays its parent.
    copy->m_pParent = &first;
    copy->m_byParentKind = first.m_byObjKind;
    if (copy->m_byKind == MSG_TIE)
        MarkJudgedLink(first, second, true);
    return copy;
}

void ClearLonelyTieFlags(CKVMsg& note)
{
    DropTieFlag(note, true);
    DropTieFlag(note, false);
}

void MarkJudgedLink(CKVMsg& first, CKVMsg& second, bool tie)
{
    if (tie) {
        first.m_wFlag = static_cast<WORD>(first.m_wFlag | MSGFLAG_TIE_START);
        second.m_wFlag = static_cast<WORD>(second.m_wFlag | MSGFLAG_TIE_END);
        return;
    }
    DropTieFlag(first, true);
    DropTieFlag(second, false);
}

bool JudgedTie(const CKVMsg& link, CKVMsg& first, bool tieable)
{
    if (!tieable || link.m_byKind == MSG_TIE)
        return tieable;
    // A slur from a note the walk meets after the one it ends would, as a
    // tie, hide that note's accidental behind a key read later.
    const CKVMsg* second = EndOf(link);
    if (second && tickmath::MeasureOf(&first) == tickmath::MeasureOf(second) && TurnedRound(first, *second))
        return false;
    for (int i = 0; i < first.m_arrMsgRef.GetSize(); ++i) {
        const CKVMsg* other = measplace::ChildAt(first, i);
        if (other && other != &link && other->m_byKind == MSG_TIE && other->m_dwWord == link.m_dwWord &&
            other->m_lHeight == link.m_lHeight)
            return false;
    }
    return true;
}

void CollectFarEnds(CKVObject& node, const std::function<bool(const CKVMeas*)>& inside, std::vector<CKVMeas*>& far)
{
    tickmath::ForEachChild(node, [&](CKVMsg* child, short) {
        if (!tickmath::IsTieOrSlur(*child)) {
            CollectFarEnds(*child, inside, far);
            return false;
        }
        for (CKVMsg* end : {StartOf(*child), EndOf(*child)}) {
            CKVMeas* meas = end ? tickmath::MeasureOf(end) : nullptr;
            if (meas && !inside(meas) && std::find(far.begin(), far.end(), meas) == far.end())
                far.push_back(meas);
        }
        return false;
    });
}

void HoldFarEnds(CKVMeas& meas)
{
    CKVDoc* doc = DocOf(meas);
    if (!doc || !doc->IsReqBackup())
        return;
    std::vector<CKVMeas*> far;
    CollectFarEnds(meas, [&meas](const CKVMeas* m) { return m == &meas; }, far);
    for (CKVMeas* other : far) {
        // A column backup of an earlier far end may have taken this one.
        if (other->IsCurrentObj() && !doc->IsMeasInOpenStep(other))
            other->ObjectBackup(kBackupRecorded, kBackupCrossStaff);
    }
}

CKVObject* StaffOfNote(CKVMsg* note)
{
    CKVMeas* meas = tickmath::MeasureOf(note);
    return meas ? measplace::StaffOf(*meas) : nullptr;
}

int MeasIndexOf(CKVMeas* meas)
{
    return meas ? measplace::IndexOnStaff(measplace::StaffOf(*meas), meas) : -1;
}

SlurRange VoiceRange(CKVMsg* a, CKVMsg* b)
{
    return RangeOf(a, b, true);
}

SlurRange BetweenRange(CKVMsg* a, CKVMsg* b)
{
    return RangeOf(a, b, false);
}

void AdjustAutomaticSlur(CKVMsg& slur, CKVMsg& first, CKVMsg& second, int minHeight, int spacing)
{
    auto clamp16 = [](int value) { return static_cast<short>(std::clamp(value, -32768, 32767)); };
    // A staff distance in sixteenths of the line spacing, at full size.
    auto units = [&](int v) { return MulDiv(slur.InvertYbyZoom(clamp16(v)), 16, spacing); };
    // Moves the end point by x and takes half of it off the curve.
    auto shift = [&](int x) {
        slur.m_nPosY2 = clamp16(slur.m_nPosY2 + x);
        slur.m_nLayout1 = clamp16(slur.m_nLayout1 - x / 2);
    };
    const int a = first.m_lHeight;
    const int b = second.m_lHeight;
    const int stemA = first.m_nLayout1;
    const int stemB = second.m_nLayout1;
    const WORD firstCross = first.m_wFlag & (MSGFLAG_STAFF_UP | MSGFLAG_STAFF_DOWN);
    const WORD secondCross = second.m_wFlag & (MSGFLAG_STAFF_UP | MSGFLAG_STAFF_DOWN);
    const bool differ = ((firstCross & MSGFLAG_STAFF_UP) && !(secondCross & MSGFLAG_STAFF_UP)) ||
                        ((firstCross & MSGFLAG_STAFF_DOWN) && !(secondCross & MSGFLAG_STAFF_DOWN)) ||
                        (firstCross == 0 && secondCross != 0);
    if (differ) {
        if (a >= 0) {
            if (b < 0)
                shift(units(stemB));
            return;
        }
        const int rise = units(stemA);
        slur.m_nPosY = clamp16(slur.m_nPosY + rise);
        slur.m_nPosY2 = clamp16(slur.m_nPosY2 + rise);
        slur.m_wFlag = static_cast<WORD>(slur.m_wFlag + rise);
        shift(b < 0 ? units(stemB - stemA) : units(-stemA));
        return;
    }
    if (firstCross != 0) {
        if ((a < 0) != (b < 0))
            shift(units(stemB));
        return;
    }
    if ((a < 0) == (b < 0))
        return;
    const int firstY = first.m_nPosY;
    const int secondY = second.m_nPosY;
    const int secondStemEnd = secondY + stemB;
    const bool headsClose = std::abs(firstY - secondY) < std::abs(firstY - secondStemEnd);
    const SlurRange between = BetweenRange(&first, &second);
    if (a >= 0) {
        if (between.lowest > secondStemEnd && headsClose)
            slur.m_nLayout1 = clamp16(-units(std::abs(firstY - secondY)) - minHeight);
        else
            shift(units(stemB));
        return;
    }
    if (between.highest < secondStemEnd && headsClose) {
        slur.m_nLayout1 = clamp16(units(std::abs(firstY - secondY)) + minHeight);
        return;
    }
    shift(units(stemB));
    // The curve must still dip the minimum height below the lower end.
    const int e1 = MulDiv(firstY, 16, spacing) + slur.m_nPosY;
    const int e2 = MulDiv(secondY, 16, spacing) + slur.m_nPosY2;
    const int wanted = std::max(e1, e2) + minHeight;
    const int reached = (e1 + e2) / 2 + slur.m_nLayout1;
    if (reached < wanted)
        slur.m_nLayout1 = clamp16(slur.m_nLayout1 + wanted - reached);
}

} // namespace tielink
