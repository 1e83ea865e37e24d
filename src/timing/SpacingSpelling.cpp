// The order of a measure's notes at each step before and after spacing, and
// the spelling of only the notes that spacing left showing another key.

#include "timing/SpacingSpelling.h"

#include "model/KVMeas.h"
#include "model/KVMsg.h"
#include "model/KVStaff.h"
#include "model/MeasPlace.h"
#include "model/PitchMath.h"
#include "model/TickMath.h"
#include "timing/MsgTimeOrder.h"
#include "timing/TieLinks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

using namespace kvpitch;

namespace {

bool IsPitchedClef(int clef)
{
    return clef >= 1 && clef <= 9 && clef != CKVStaff::CLEF_DRUM;
}

// Whether the measure's notes take their keys from the drum kit, or the
// staff's units are damaged: nothing is spelled there.
bool Unspelled(CKVMeas& meas, const StaffUnits& units)
{
    return IsDrumKind(measplace::StaffKindOf(&meas)) || !units.Valid();
}

// A note or clef change with the key of the measure walk's order.
using spacing::ClefSideMap;
using Keyed = std::vector<std::pair<std::uint64_t, CKVMsg*>>;

void Add(CKVMsg& msg, Keyed& out)
{
    out.emplace_back(MsgTimeKey(msg), &msg);
}

// The notes and clef changes under a symbol of the measure as its walk
// lists them: chords and groups give their members, and a note drawn on
// another staff is listed there. The walk itself lists ties, marks and the
// rest too, and marks the members of chords and groups: gathering only what
// spells, spacing costs little more than the placing.
void Gather(CKVMsg& msg, Keyed& out)
{
    if (msg.m_byKind == MSG_NOTE) {
        if (!IsCrossStaff(msg))
            Add(msg, out);
        return;
    }
    if (msg.m_byKind == MSG_CLEF) {
        Add(msg, out);
        return;
    }
    const bool chord = msg.m_byKind == MSG_CHORD;
    if (!chord && msg.m_byKind != MSG_BEAM)
        return;
    tickmath::ForEachChild(msg, [&](CKVMsg* member, short) {
        // The walk takes out a group inside a group or chord, and a chord
        // inside a chord.
        if (member != &msg && member->m_byKind != MSG_BEAM && !(chord && member->m_byKind == MSG_CHORD))
            Gather(*member, out);
        return false;
    });
}

void GatherListed(CKVMeas& meas, const CDWordArray& ids, Keyed& out)
{
    for (int i = 0; i < ids.GetSize(); ++i)
        if (CKVMsg* msg = meas.m_pSystem->GetMsgFromMap(ids.GetAt(i)))
            Add(*msg, out);
}

// The measure's notes and clef changes in the order of its walk, the notes
// its neighbours above and below draw into it included.
Keyed SpelledInOrder(CKVMeas& meas, CKVMeas* up, CKVMeas* down)
{
    Keyed order;
    if (!meas.m_pSystem)
        return order;
    // About one note a child; chords and groups hold more.
    order.reserve(static_cast<size_t>(meas.GetMsgNum()));
    tickmath::ForEachChild(meas, [&](CKVMsg* child, short) {
        Gather(*child, order);
        return false;
    });
    if (up)
        GatherListed(meas, up->m_arrDownMsg, order);
    if (down)
        GatherListed(meas, down->m_arrUpMsg, order);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return order;
}

// Calls visit(note, clef) for each note of the measure, in walk order, that
// reads and writes accidentals under a pitched clef.
template <class Visit>
void ForEachSpelledNote(CKVMeas& meas, CKVMeas* up, CKVMeas* down, Visit visit)
{
    int clef = meas.m_byInitClef;
    for (const auto& [key, msg] : SpelledInOrder(meas, up, down)) {
        if (msg->m_byKind == MSG_CLEF)
            clef = ClefOf(*msg);
        else if (IsPitchedClef(clef) && !tielink::TieHidesAccidental(*msg))
            visit(*msg, clef);
    }
}

// Whether a note is a grace note or a member of a grace chord or group.
bool LeadsIn(const CKVMsg& note)
{
    if (note.m_wFlag & MSGFLAG_GRACE)
        return true;
    const CKVObject* parent = note.m_pParent;
    return parent && parent->m_byObjKind == OBJ_MSG && (static_cast<const CKVMsg*>(parent)->m_wFlag & MSGFLAG_GRACE);
}

// The natural keys, ids and voices of the measure's notes, sorted by key
// and, at one key, in walk order; a note drawn in from a neighbouring staff
// counts as a voice of its own. `reorderable` tells whether spacing can
// change that order: notes of different voices at one step change places
// there, and notes pass clef changes. A voice keeps its order in time, so
// two of its notes keep theirs only where the walk already met them in time
// order and neither is a grace note: a grace note's start is taken anew
// from the note it leads into, and a crowded measure may hold it at the
// place of a note of another time.
spacing::StepOrder::Order OrderAtSteps(CKVMeas& meas, CKVMeas* up, CKVMeas* down, bool& reorderable)
{
    spacing::StepOrder::Order order;
    reorderable = false;
    const StaffUnits units = UnitsOf(meas);
    if (Unspelled(meas, units))
        return order;
    struct Entry {
        int key;
        DWORD id;
        int voice;
        std::uint64_t place;
        short start;
        bool grace;
    };
    std::vector<Entry> entries;
    int clef = meas.m_byInitClef;
    for (const auto& [place, msg] : SpelledInOrder(meas, up, down)) {
        if (msg->m_byKind == MSG_CLEF) {
            clef = ClefOf(*msg);
            reorderable = true;
        } else if (IsPitchedClef(clef) && !tielink::TieHidesAccidental(*msg)) {
            constexpr int kDrawnIn = 0x100;
            const int voice = msg->m_byVoice | (tickmath::MeasureOf(msg) != &meas ? kDrawnIn : 0);
            entries.push_back({NaturalOf(*msg, clef, units).key, msg->m_dwMsgId, voice, place, msg->m_nPerformStart,
                               LeadsIn(*msg)});
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    // Whether spacing may set the later of two notes of one step before the
    // earlier.
    const auto mayPass = [](const Entry& earlier, const Entry& later) {
        return earlier.voice != later.voice || earlier.grace || later.grace || later.start <= earlier.start;
    };
    // Notes at one step that the walk cannot tell apart (one place, one
    // start, one height) read each other's accidentals in either order:
    // spacing that sets them apart changes what the later one reads as
    // surely as spacing that swaps two. Only that they stand together
    // counts, not where: spacing moves every note.
    order.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const bool sameStep = i > 0 && entries[i].key == entries[i - 1].key;
        reorderable = reorderable || (sameStep && mayPass(entries[i - 1], entries[i]));
        order.emplace_back(entries[i].key, entries[i].id, entries[i].voice,
                           sameStep && entries[i].place == entries[i - 1].place);
    }
    return order;
}

// The clef each note of the measure is read under, by id.
ClefSideMap ClefsOfNotes(CKVMeas& meas, CKVMeas* up, CKVMeas* down)
{
    ClefSideMap clefs;
    int clef = meas.m_byInitClef;
    for (const auto& [key, msg] : SpelledInOrder(meas, up, down)) {
        if (msg->m_byKind == MSG_CLEF)
            clef = ClefOf(*msg);
        else
            clefs[msg->m_dwMsgId] = {clef, msg->m_nPosY};
    }
    return clefs;
}

// A note that passed from a drum clef to a pitched one, or back: a row of
// the kit and a step of a scale share no letter, so the note takes the
// place its key has under the clef now in force, as a measure re-derived
// from its keys places it, and the accidental the notes before it there
// leave its step asking.
void PlaceAtKeyPastDrumClef(CKVMsg& note, int clef, CKVMeas& meas)
{
    if (IsCrossStaff(note))
        note.SetPosByUpDownStaff(1, 0);
    else
        note.SetParamFromMidiKey(static_cast<short>(clef), note.GetMidiKey(), StaffOfMeas(&meas));
    if (IsPitchedClef(clef))
        note.UpdateNoteKeySignature(kKeepSpelling, kKeepStep);
}

// Each note read under another clef than `before` gives moves to the step
// that reads under the new clef what it read under the old: its key,
// letter and accidental stay, as a clef change moves the notes it reaches.
// Spacing places notes by their time and a clef change by the note it
// leads into, so a note may pass one. A note that passes onto the clef of
// a staff of its own number of lines writes no accidental there, as one
// placed there from its key does, and one that passes off it shows a step
// again: either changes what the notes after it at its step read, so the
// answer tells that the measure is to be spelled.
bool KeepStepsPastClefs(CKVMeas& meas, CKVMeas* up, CKVMeas* down, const ClefSideMap& before)
{
    const StaffUnits units = UnitsOf(meas);
    if (Unspelled(meas, units))
        return false;
    bool spell = false;
    int clef = meas.m_byInitClef;
    for (const auto& [key, msg] : SpelledInOrder(meas, up, down)) {
        if (msg->m_byKind == MSG_CLEF) {
            clef = ClefOf(*msg);
            continue;
        }
        const auto was = before.find(msg->m_dwMsgId);
        if (was == before.end() || was->second.y != msg->m_nPosY || was->second.clef == clef)
            continue;
        if ((clef == CKVStaff::CLEF_FREE_LINE) != (was->second.clef == CKVStaff::CLEF_FREE_LINE)) {
            spell = true;
            if (clef == CKVStaff::CLEF_FREE_LINE)
                SetAccidentalCode(*msg, ACCI_NONE);
        }
        int dy = 0;
        if (ClefShift(was->second.clef, clef, units, dy)) {
            MoveSteps(*msg, -dy / units.h, units);
        } else if ((was->second.clef == CKVStaff::CLEF_DRUM && IsPitchedClef(clef)) ||
                   (clef == CKVStaff::CLEF_DRUM && IsPitchedClef(was->second.clef))) {
            PlaceAtKeyPastDrumClef(*msg, clef, meas);
        } else {
            continue;
        }
        msg->MakeNoteMarkCtrl();
    }
    return spell;
}

// spacing::SpellOffKeyNotes, the neighbours above and below found, over
// one measure: the notes tied on whose accidental came or went
// (spacing::SpellPastBarLines takes them on).
std::vector<CKVMsg*> SpellOffKeyWith(CKVMeas& meas, CKVMeas* up, CKVMeas* down)
{
    std::vector<CKVMsg*> turned;
    const StaffUnits units = UnitsOf(meas);
    if (Unspelled(meas, units))
        return turned;
    int keySig[kDegrees];
    KeySignatureOf(&meas, keySig);
    // Notes of one step that the walk cannot tell apart (one place, one
    // start, one height) stand in no order of their own: each may read an
    // accidental another of them writes, and shows its key where one does.
    std::map<std::pair<std::uint64_t, int>, unsigned> piles;
    ForEachSpelledNote(meas, up, down, [&](CKVMsg& note, int clef) {
        if (const int code = AccidentalCodeOf(note.m_byAccidental); code != ACCI_NONE)
            piles[{MsgTimeKey(note), NaturalOf(note, clef, units).key}] |= 1u << code;
    });
    StepAccidentals accidentals;
    spacing::PlaceReaders readers(kKeepSpelling, kKeepStep, &turned, [&](CKVMsg& note, int clef) {
        if (const int own = AccidentalCodeOf(note.m_byAccidental); own != ACCI_NONE)
            accidentals.Write(NaturalOf(note, clef, units).key, own);
    });
    ForEachSpelledNote(meas, up, down, [&](CKVMsg& note, int clef) {
        int own = AccidentalCodeOf(note.m_byAccidental);
        // A held note continues the key of the note it is tied from.
        const bool held = own == ACCI_NONE && tielink::SpelledWithTieStart(note);
        // A line of a staff of its own number of lines is no step of a
        // scale: a note keeps the place it is given there, and placing it
        // from its key gives it no accidental. Spelling it would only give
        // back one that the notes after it then read.
        const bool asPlaced = clef == CKVStaff::CLEF_FREE_LINE;
        readers.Take(note, clef, !held && !asPlaced);
        const spacing::TurnWatch watch(note, turned);
        const std::uint64_t place = MsgTimeKey(note);
        accidentals.Meet(place);
        if (held)
            return;
        if (asPlaced) {
            if (own != ACCI_NONE)
                accidentals.Write(NaturalOf(note, clef, units).key, own);
            return;
        }
        PosPitch natural = NaturalOf(note, clef, units);
        const int stored = note.GetMidiKey();
        int read = own;
        if (read == ACCI_NONE) {
            const auto pile = piles.find({place, natural.key});
            read = accidentals.Read(natural.key, keySig[natural.degree], stored,
                                    pile != piles.end() ? pile->second : 0u);
        }
        const int shown = ClampKey(natural.key + AccidentalShift(read));
        constexpr int kMostOneAccidental = 2;
        const int alteration = stored - natural.key;
        if (shown != stored && std::abs(alteration) <= kMostOneAccidental) {
            SetAccidentalCode(note, AccidentalFor(alteration));
            note.MakeNoteMarkCtrl();
            own = AccidentalCodeOf(note.m_byAccidental);
        } else if (shown != stored && own == ACCI_NONE && std::abs(shown - stored) <= kMostOneAccidental) {
            // No accidental reaches the key from this step: the note moves
            // to one, as a measure spelled whole moves a note that writes
            // none. Further off, or with an accidental of its own, it would
            // stay as it is.
            note.UpdateNoteKeySignature(kKeepSpelling, kKeepStep);
            natural = NaturalOf(note, clef, units);
            own = AccidentalCodeOf(note.m_byAccidental);
        }
        if (own != ACCI_NONE)
            accidentals.Write(natural.key, own);
    });
    readers.Leave();
    return turned;
}

} // namespace

namespace spacing {

StepOrder::StepOrder(CKVMeas& meas)
{
    // The neighbours are found once: finding one looks the staff up.
    CKVMeas* up = meas.GetUpMeas();
    CKVMeas* down = meas.GetDownMeas();
    m_contexts.push_back({&meas, up, down, {}, &meas, {}, {}});
    // The measure's notes drawn on a neighbouring staff are read in that
    // staff's measure: spacing moves them among its notes too.
    if (up && meas.m_arrUpMsg.GetSize() > 0)
        m_contexts.push_back({up, up->GetUpMeas(), &meas, {}, up, {}, {}});
    if (down && meas.m_arrDownMsg.GetSize() > 0)
        m_contexts.push_back({down, &meas, down->GetDownMeas(), {}, down, {}, {}});
    for (Context& context : m_contexts) {
        context.tiedFromLater = tielink::NotesTiedFromLater(*context.own);
        bool reorderable = false;
        context.order = OrderAtSteps(*context.meas, context.up, context.down, reorderable);
        context.clefs = ClefsOfNotes(*context.meas, context.up, context.down);
        // An order spacing cannot change is not looked at again.
        if (!reorderable)
            context.meas = nullptr;
    }
}

void StepOrder::SpellWhereChanged() const
{
    // The spaced measure changes with its spacing; a neighbour only where
    // the command may change it (undo gives back only what its step holds).
    for (const Context& context : m_contexts) {
        const bool spaced = &context == &m_contexts.front();
        if (!spaced && !tielink::MayChangeNow(*context.own))
            continue;
        const bool passed = context.meas && KeepStepsPastClefs(*context.own, context.up, context.down, context.clefs);
        // A note no longer tied enters the order of its step.
        const bool untied = !tielink::SlurTiesTurnedRound(*context.own, context.tiedFromLater).empty();
        bool reorderable = false;
        if (passed || ((context.meas || untied) &&
                       OrderAtSteps(*context.own, context.up, context.down, reorderable) != context.order))
            SpellPastBarLines(SpellOffKeyWith(*context.own, context.up, context.down));
    }
}

ClefSides::ClefSides(CKVMeas& meas) : m_meas(meas), m_clefs(ClefsOfNotes(meas, meas.GetUpMeas(), meas.GetDownMeas()))
{
}

void ClefSides::Take(const CKVMsg& note)
{
    const ClefSideMap now = ClefsOfNotes(m_meas, m_meas.GetUpMeas(), m_meas.GetDownMeas());
    if (const auto found = now.find(note.m_dwMsgId); found != now.end())
        m_clefs[note.m_dwMsgId] = found->second;
}

void ClefSides::KeepSteps() const
{
    if (KeepStepsPastClefs(m_meas, m_meas.GetUpMeas(), m_meas.GetDownMeas(), m_clefs))
        SpellOffKeyNotes(m_meas);
}

void SpellOffKeyNotes(CKVMeas& meas)
{
    SpellPastBarLines(SpellOffKeyWith(meas, meas.GetUpMeas(), meas.GetDownMeas()));
}

bool WritesAccidental(const CKVMsg& note)
{
    // Codes 6 and 7 name no accidental.
    const int code = note.m_byAccidental & ACCI_CODE_MASK;
    return code >= ACCI_SHARP && code <= ACCI_DOUBLE_FLAT;
}

TurnWatch::TurnWatch(CKVMsg& note, std::vector<CKVMsg*>& turned)
    : m_note(note), m_turned(turned), m_wrote(WritesAccidental(note))
{
}

TurnWatch::~TurnWatch()
{
    if ((m_note.m_wFlag & MSGFLAG_TIE_START) && WritesAccidental(m_note) != m_wrote)
        m_turned.push_back(&m_note);
}

PlaceReaders::PlaceReaders(int simplify, int allowMove, std::vector<CKVMsg*>* turned, Spelled spelled)
    : m_simplify(simplify), m_allowMove(allowMove), m_turned(turned), m_spelled(std::move(spelled))
{
}

void PlaceReaders::Take(CKVMsg& note, int clef, bool spells)
{
    const std::uint64_t key = MsgTimeKey(note);
    if (key != m_key)
        Leave();
    m_key = key;
    if (spells)
        m_notes.emplace_back(&note, clef);
}

void PlaceReaders::Leave()
{
    // A note alone at its place reads nothing that the pass changed after it.
    if (m_notes.size() > 1) {
        for (const auto& [note, clef] : m_notes) {
            if (AccidentalCodeOf(note->m_byAccidental) != ACCI_NONE ||
                note->GetMidiKeyFromPosY(nullptr, nullptr) == note->GetMidiKey())
                continue;
            std::vector<CKVMsg*> unwatched;
            const TurnWatch watch(*note, m_turned ? *m_turned : unwatched);
            note->UpdateNoteKeySignature(m_simplify, m_allowMove);
            note->MakeNoteMarkCtrl();
            if (m_spelled)
                m_spelled(*note, clef);
        }
    }
    m_notes.clear();
}

void SpellPastBarLines(std::vector<CKVMsg*> turned)
{
    // Each measure is spelled once: a chain of ties goes on over one bar
    // line after another, and a damaged one may turn back.
    std::set<CKVMeas*> spelled;
    while (!turned.empty()) {
        std::vector<CKVMsg*> further;
        for (CKVMsg* note : turned) {
            CKVMsg* end = tielink::TiedInto(*note);
            CKVMeas* own = tickmath::MeasureOf(note);
            CKVMeas* far = end ? kvpitch::ContextMeasure(*end) : nullptr;
            if (!own || !far || tickmath::MeasureOf(end) == own)
                continue;
            CKVMeas* meas = tielink::MayChangeNow(*far) ? far : nullptr;
            if (!meas || !spelled.insert(meas).second)
                continue;
            const std::vector<CKVMsg*> more = SpellOffKeyWith(*meas, meas->GetUpMeas(), meas->GetDownMeas());
            further.insert(further.end(), more.begin(), more.end());
        }
        turned = std::move(further);
    }
}

} // namespace spacing
