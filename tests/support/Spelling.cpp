// The spelling judge: each note's stored key against the key its place,
// clef, key signature, accidentals in force and ties show.

#include "support/Spelling.h"

#include "document/KVDoc.h"
#include "model/KVBackupPtrArray.h"
#include "model/KVStaff.h"
#include "model/KVSystem.h"
#include "model/MeasPlace.h"
#include "model/PitchMath.h"
#include "model/TickMath.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>

namespace kvtest {

namespace {

using namespace kvpitch;

constexpr int kMaxDepth = 4;

// The clefs notes are placed under by their keys. A drum clef takes a
// note's place from the kit, and under the clef of a staff of its own
// number of lines a note keeps the place it is given (a line of such a
// staff is no step of a scale): its key is never spelled there.
bool IsPitchedClef(int clef)
{
    return clef >= 1 && clef < CKVStaff::CLEF_DRUM;
}

// The order the library's measure walk sorts its entries in: the place's
// position word, clef changes first there, the symbol's performed start,
// then the place's height, lower first. A chord or group member takes its
// container as its place.
std::uint64_t WalkKey(const CKVMsg& msg)
{
    const CKVObject* parent = msg.m_pParent;
    const CKVMsg* place = nullptr;
    if (parent && parent->m_byObjKind == OBJ_MEAS)
        place = &msg;
    else if (parent && parent->m_byObjKind == OBJ_MSG)
        place = static_cast<const CKVMsg*>(parent);
    if (!place)
        return UINT64_MAX;
    const std::uint64_t notClef = msg.m_byKind == MSG_CLEF ? 0 : 1;
    return (static_cast<std::uint64_t>(place->m_nPosX + 0x8000) << 34) | (notClef << 33) |
           (static_cast<std::uint64_t>(msg.m_nPerformStart + 0x8000) << 17) | (1ull << 16) |
           static_cast<std::uint64_t>(0x7FFF - place->m_nPosY);
}

// The notes and clef changes under a symbol as the walk lists them: chords
// and groups give their members, a note drawn on another staff is listed
// there, and children a walk would take out as misplaced are passed over.
void Collect(CKVMsg& msg, std::vector<CKVMsg*>& out, int depth)
{
    if (depth > kMaxDepth)
        return;
    if (msg.m_byKind == MSG_NOTE) {
        if (!IsCrossStaff(msg))
            out.push_back(&msg);
        return;
    }
    if (msg.m_byKind == MSG_CLEF) {
        out.push_back(&msg);
        return;
    }
    if (msg.m_byKind != MSG_BEAM && msg.m_byKind != MSG_CHORD)
        return;
    for (CKVMsg* member : tickmath::LiveChildren(msg)) {
        if (member->m_byKind == MSG_BEAM || (msg.m_byKind == MSG_CHORD && member->m_byKind == MSG_CHORD))
            continue;
        Collect(*member, out, depth + 1);
    }
}

void CollectListed(CKVMeas& meas, const CDWordArray& ids, std::vector<CKVMsg*>& out)
{
    for (int i = 0; i < ids.GetSize(); ++i)
        if (CKVMsg* msg = tickmath::Resolve(meas, ids.GetAt(i)))
            out.push_back(msg);
}

// A measure's notes and clef changes in the order its pitch routines meet
// them.
std::vector<CKVMsg*> WalkOrder(CKVMeas& meas)
{
    std::vector<CKVMsg*> entries;
    for (CKVMsg* child : tickmath::LiveChildren(meas))
        Collect(*child, entries, 0);
    if (CKVMeas* up = meas.GetUpMeas())
        CollectListed(meas, up->m_arrDownMsg, entries);
    if (CKVMeas* down = meas.GetDownMeas())
        CollectListed(meas, down->m_arrUpMsg, entries);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CKVMsg* a, const CKVMsg* b) { return WalkKey(*a) < WalkKey(*b); });
    return entries;
}

// The tie a note ends, with its first note; null when there is none.
CKVMsg* TieStartOf(CKVMsg& note)
{
    for (CKVMsg* child : tickmath::LiveChildren(note)) {
        if (child->m_byKind != MSG_TIE || static_cast<DWORD>(child->m_lHeight) != note.m_dwMsgId)
            continue;
        if (CKVMsg* start = tickmath::Resolve(note, child->m_dwWord); start && start != &note)
            return start;
    }
    return nullptr;
}

std::string KeyName(int key)
{
    static const char* const kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return std::string(kNames[((key % 12) + 12) % 12]) + std::to_string(key / 12 - 1) + " (" + std::to_string(key) +
           ")";
}

class Judge {
public:
    explicit Judge(CKVDoc& doc) : m_units(UnitsOf(doc.m_nStaffSpace)) {}

    // Every measure is named before any is judged: a tie's first note may
    // send the judge to a staff it has not reached yet.
    void Name(CKVStaff& staff, const std::string& name)
    {
        for (LONG m = 0; m < staff.GetMeasNum(); ++m) {
            if (CKVMeas* meas = staff.GetMeas(m)) {
                m_names[meas] = name + " measure " + std::to_string(m);
                m_order.push_back(meas);
            }
        }
    }

    void Run()
    {
        for (CKVMeas* meas : m_order)
            Measure(*meas);
    }

    std::vector<std::string> problems;

private:
    struct Reading {
        int natural = 0;
        int shown = 0;
    };

    // Judges every note the measure spells, once; a tie's first note in an
    // earlier measure is judged first.
    void Measure(CKVMeas& meas)
    {
        if (!m_judged.insert(&meas).second)
            return;
        if (IsDrumKind(measplace::StaffKindOf(&meas)) || !m_units.Valid())
            return;
        Context context;
        KeySignatureOf(&meas, context.keySig);
        context.clef = meas.m_byInitClef;
        const std::vector<CKVMsg*> walk = WalkOrder(meas);
        for (size_t i = 0; i < walk.size();) {
            if (walk[i]->m_byKind == MSG_CLEF) {
                context.clef = ClefOf(*walk[i]);
                ++i;
                continue;
            }
            size_t end = i + 1;
            while (end < walk.size() && walk[end]->m_byKind == MSG_NOTE && WalkKey(*walk[end]) == WalkKey(*walk[i]))
                ++end;
            if (IsPitchedClef(context.clef))
                Together(meas, std::vector<CKVMsg*>(walk.begin() + i, walk.begin() + end), context);
            i = end;
        }
    }

    struct Context {
        int keySig[kDegrees] = {};
        // The accidentals that may be in force at each natural key: the
        // last one written, or each of those that notes the order cannot
        // tell apart wrote together.
        std::map<int, std::set<int>> inForce;
        int clef = 1;
    };

    // What one note may show, read with the accidentals in force before it:
    // the keys it may show, the likeliest first.
    struct Judged {
        int natural = 0;
        std::vector<int> keys;
        int own = ACCI_NONE;
        bool drawsOwn = false;
        bool carried = false;
    };

    Judged Read(CKVMsg& note, const Context& context)
    {
        Judged judged;
        const PosPitch natural = PitchOfPosition(PitchY(note), context.clef, m_units);
        judged.natural = natural.key;
        judged.own = AccidentalCodeOf(note.m_byAccidental);
        // A tied note that draws no accidental of its own continues the key
        // of the note it is tied from, at the same step; one whose accidental
        // the tie hides leaves the accidentals in force as they were.
        const bool hidden = (note.m_wFlag & MSGFLAG_TIE_END) && !note.IsTieEndNoteInDiffMeas();
        judged.drawsOwn = !hidden && judged.own != ACCI_NONE;
        CKVMsg* start = (note.m_wFlag & MSGFLAG_TIE_END) && !judged.drawsOwn ? TieStartOf(note) : nullptr;
        const Reading* carried = start ? ReadingOf(*start) : nullptr;
        if (carried && carried->natural == natural.key) {
            judged.keys.push_back(carried->shown);
            judged.carried = true;
        } else if (judged.drawsOwn) {
            judged.keys.push_back(ClampKey(natural.key + AccidentalShift(judged.own)));
        } else if (const auto found = context.inForce.find(natural.key); found != context.inForce.end()) {
            for (int code : found->second)
                judged.keys.push_back(ClampKey(natural.key + AccidentalShift(code)));
        } else {
            judged.keys.push_back(ClampKey(natural.key + AccidentalShift(context.keySig[natural.degree])));
        }
        return judged;
    }

    // Notes the measure's order cannot tell apart (one place, one time, one
    // height) are taken in whichever order the tree holds them: each may
    // read the accidental another of them writes at its step, and any of
    // the accidentals they write may be in force after them.
    void Together(CKVMeas& meas, const std::vector<CKVMsg*>& notes, Context& context)
    {
        std::vector<Judged> judged;
        for (CKVMsg* note : notes)
            judged.push_back(Read(*note, context));
        for (size_t k = 0; k < notes.size(); ++k) {
            Judged& one = judged[k];
            for (size_t m = 0; m < notes.size() && !one.drawsOwn && !one.carried; ++m) {
                if (m != k && judged[m].drawsOwn && judged[m].natural == one.natural)
                    one.keys.push_back(ClampKey(one.natural + AccidentalShift(judged[m].own)));
            }
            const int stored = notes[k]->GetMidiKey();
            const bool shown = std::find(one.keys.begin(), one.keys.end(), stored) != one.keys.end();
            m_readings[notes[k]] = {one.natural, shown ? stored : one.keys.front()};
            if (!shown)
                problems.push_back(m_names[&meas] + " voice " + std::to_string(notes[k]->m_byVoice) + " x " +
                                   std::to_string(notes[k]->m_nPosX) + ": stores " + KeyName(stored) + ", shows " +
                                   KeyName(one.keys.front()));
        }
        std::map<int, std::set<int>> written;
        for (const Judged& one : judged)
            if (one.drawsOwn)
                written[one.natural].insert(one.own);
        for (auto& [natural, codes] : written)
            context.inForce[natural] = codes;
    }

    const Reading* ReadingOf(CKVMsg& note)
    {
        if (!m_readings.count(&note)) {
            if (CKVMeas* context = ContextMeasure(note))
                Measure(*context);
        }
        auto found = m_readings.find(&note);
        return found == m_readings.end() ? nullptr : &found->second;
    }

    StaffUnits m_units;
    std::vector<CKVMeas*> m_order;
    std::set<const CKVMeas*> m_judged;
    std::map<const CKVMeas*, std::string> m_names;
    std::map<const CKVMsg*, Reading> m_readings;
};

// Calls name(staff, "staff 2") for each staff and ossia staff of the score.
template <class Name>
void ForEachStaff(CKVDoc& doc, Name name)
{
    if (doc.m_arrSystem.GetSize() == 0)
        return;
    CKVSystem* master = doc.m_arrSystem.GetAt(0);
    for (short s = 0; s < master->GetStaffNum(); ++s)
        if (CKVStaff* staff = master->GetStaff(s))
            name(*staff, "staff " + std::to_string(s));
    const int ossia = master->m_pOssiaStaffArray ? master->m_pOssiaStaffArray->GetSize() : 0;
    for (short s = 0; s < ossia; ++s)
        if (CKVStaff* staff = master->GetOssiaStaff(s))
            name(*staff, "ossia staff " + std::to_string(s));
}

// The step places of the notes of one measure, as the judge orders them.
void AddStepPlaces(CKVMeas& meas, const std::string& name, const StaffUnits& units,
                   std::map<DWORD, StepPlace>& places)
{
    if (IsDrumKind(measplace::StaffKindOf(&meas)) || !units.Valid())
        return;
    std::map<int, std::vector<DWORD>> atStep;
    int clef = meas.m_byInitClef;
    for (CKVMsg* msg : WalkOrder(meas)) {
        if (msg->m_byKind == MSG_CLEF) {
            clef = ClefOf(*msg);
            continue;
        }
        if (!IsPitchedClef(clef))
            continue;
        const int natural = PitchOfPosition(PitchY(*msg), clef, units).key;
        std::vector<DWORD>& before = atStep[natural];
        places[msg->m_dwMsgId] = {name, msg->m_nPosX, natural, before, msg->m_byAccidental, msg->m_nPerformStart};
        before.push_back(msg->m_dwMsgId);
    }
}

} // namespace

std::vector<std::string> SpellingProblems(CKVDoc& doc)
{
    Judge judge(doc);
    ForEachStaff(doc, [&](CKVStaff& staff, const std::string& name) { judge.Name(staff, name); });
    judge.Run();
    return judge.problems;
}

std::map<DWORD, StepPlace> StepPlaces(CKVDoc& doc)
{
    std::map<DWORD, StepPlace> places;
    const StaffUnits units = UnitsOf(doc.m_nStaffSpace);
    ForEachStaff(doc, [&](CKVStaff& staff, const std::string& name) {
        for (LONG m = 0; m < staff.GetMeasNum(); ++m)
            if (CKVMeas* meas = staff.GetMeas(m))
                AddStepPlaces(*meas, name + " measure " + std::to_string(m), units, places);
    });
    return places;
}

} // namespace kvtest
