// The order of a measure's notes at each step before and after spacing, and
// the spelling of only the notes that spacing left showing another key.

#include "timing/SpacingSpelling.h"

#include "model/KVMeas.h"
#include "model/KVMsg.h"
#include "model/KVStaff.h"
#include "model/MeasPlace.h"
#include "model/PitchMath.h"
#include "model/TickMath.h"
#include "timing/TieLinks.h"

#include <algorithm>
#include <cstdlib>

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

// Calls visit(note, clef) for each note of the measure's walk (the notes
// its neighbours draw into it included) that reads and writes accidentals,
// in walk order, under a pitched clef.
template <class Visit>
void ForEachSpelledNote(CKVMeas& meas, Visit visit)
{
    int clef = meas.m_byInitClef;
    for (DWORD id : WalkCopy(meas, kWalkCrossStaff)) {
        CKVMsg* msg = tickmath::Resolve(meas, id);
        if (!msg)
            continue;
        if (msg->m_byKind == MSG_CLEF)
            clef = ClefOf(*msg);
        else if (msg->m_byKind == MSG_NOTE && IsPitchedClef(clef) && !tielink::TieHidesAccidental(*msg))
            visit(*msg, clef);
    }
}

} // namespace

namespace spacing {

namespace {

std::vector<std::pair<int, DWORD>> OrderAtSteps(CKVMeas& meas)
{
    std::vector<std::pair<int, DWORD>> order;
    const StaffUnits units = UnitsOf(meas);
    if (Unspelled(meas, units))
        return order;
    ForEachSpelledNote(meas, [&](CKVMsg& note, int clef) {
        order.emplace_back(NaturalOf(note, clef, units).key, note.m_dwMsgId);
    });
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return order;
}

} // namespace

StepOrder::StepOrder(CKVMeas& meas)
{
    // The measure's notes drawn on a neighbouring staff are read in that
    // staff's measure: spacing moves them among its notes too.
    m_contexts.push_back({&meas, {}});
    if (meas.m_arrUpMsg.GetSize() > 0)
        if (CKVMeas* up = meas.GetUpMeas())
            m_contexts.push_back({up, {}});
    if (meas.m_arrDownMsg.GetSize() > 0)
        if (CKVMeas* down = meas.GetDownMeas())
            m_contexts.push_back({down, {}});
    for (Context& context : m_contexts)
        context.order = OrderAtSteps(*context.meas);
}

void StepOrder::SpellWhereChanged() const
{
    // The spaced measure changes with its spacing; a neighbour only where
    // the command may change it (undo gives back only what its step holds).
    for (const Context& context : m_contexts) {
        const bool spaced = &context == &m_contexts.front();
        if ((spaced || tielink::MayChangeNow(*context.meas)) && OrderAtSteps(*context.meas) != context.order)
            SpellOffKeyNotes(*context.meas);
    }
}

void SpellOffKeyNotes(CKVMeas& meas)
{
    const StaffUnits units = UnitsOf(meas);
    if (Unspelled(meas, units))
        return;
    int keySig[kDegrees];
    KeySignatureOf(&meas, keySig);
    InForce inForce;
    ForEachSpelledNote(meas, [&](CKVMsg& note, int clef) {
        PosPitch natural = NaturalOf(note, clef, units);
        int own = AccidentalCodeOf(note.m_byAccidental);
        // A held note continues the key of the note it is tied from.
        if (own == ACCI_NONE && tielink::SpelledWithTieStart(note))
            return;
        int read = own;
        if (read == ACCI_NONE)
            read = inForce.Get(natural.key);
        if (read == ACCI_NONE)
            read = keySig[natural.degree];
        const int stored = note.GetMidiKey();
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
            inForce.Set(natural.key, own);
    });
}

} // namespace spacing
