#pragma once
// The accidentals spacing leaves a measure: a note reads the accidentals
// written before it at its step, so only spacing that changes which note
// comes first at a step can change what a note shows, and only such a note
// writes an accidental again. Spelling that gives a note tied over the bar
// line an accidental, or takes it away, reaches past the bar line the same
// way. Not part of the library's interface.

#include "Platform.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

class CKVMeas;
class CKVMsg;

namespace spacing {

// The clef a note was read under, and the height it stood at then: a note
// that still stands there, now under another clef, is moved once to keep
// its key; one another record has moved already is left.
struct ClefSide {
    int clef;
    short y;
};
using ClefSideMap = std::map<DWORD, ClefSide>;

// The order in which the notes of a measure meet at each step, taken
// before the measure is spaced: of the measure itself and of the measures
// above and below where its notes are drawn on a neighbouring staff.
class StepOrder {
public:
    explicit StepOrder(CKVMeas& meas);

    // After the spacing: a note the spacing set on the other side of a
    // clef change moves to the step that reads its key, letter and
    // accidental under the clef now in force, as a clef change moves the
    // notes it reaches. Then, in each of those measures where the order at some
    // step changed (a neighbour only where it may change at this point of a
    // command), the notes that now show another key than they sound write
    // the accidental of their key (SpellOffKeyNotes). Every other spelling
    // stays the user's: a measure whose order held keeps every accidental.
    // A voice keeps its order in time, so a measure whose steps each hold
    // notes of one voice met in time order, no grace note among them, and
    // no clef change, is not looked at again. First, a tie the spacing
    // turned round (its first note set after the note it ends) becomes a
    // slur (tielink::SlurTiesTurnedRound), and the note it ended is spelled
    // as the order then changed.
    void SpellWhereChanged() const;

    // A note's natural key, id and voice, and whether it stands together
    // with the note before it at its key (one place, start and height),
    // sorted by key and, at one key, in walk order.
    using Order = std::vector<std::tuple<int, DWORD, int, bool>>;

private:
    // A measure (null where spacing cannot change its order), the measures
    // above and below whose notes drawn on its staff it reads, and its
    // order before the spacing; the measure whichever, its notes tied
    // from a note the walk meets after them before the spacing, and the
    // clef each of its notes was read under before the spacing.
    struct Context {
        CKVMeas* meas;
        CKVMeas* up;
        CKVMeas* down;
        Order order;
        CKVMeas* own;
        std::set<DWORD> tiedFromLater;
        ClefSideMap clefs;
    };
    std::vector<Context> m_contexts;
};

// The clef each note of a measure is read under, taken before a command
// places its notes anew (and a new note among them): after, a note set on
// the other side of a clef change moves to the step that reads its key,
// letter and accidental under the clef now in force (KeepSteps), as a clef
// change moves the notes it reaches. A note that passed onto or off the
// clef of a staff of its own number of lines changes what the notes after
// it read: the measure's notes that then show another key are spelled
// (SpellOffKeyNotes).
class ClefSides {
public:
    explicit ClefSides(CKVMeas& meas);
    // Records the clef a note made after the record is read under now, once
    // its key is set: a note entered by hand may yet be placed by time past
    // a clef change.
    void Take(const CKVMsg& note);
    void KeepSteps() const;

private:
    CKVMeas& m_meas;
    ClefSideMap m_clefs;
};

// Whether a note writes an accidental of its own: one that counts for the
// notes after it at its step, and that hides the accidental of the note its
// tie runs into in a later measure (TieHidesAccidental).
bool WritesAccidental(const CKVMsg& note);

// Watches a note that is being spelled, from its making to its end: a note
// tied on that then writes an accidental where it wrote none, or none where
// it wrote one, goes to `turned` (for SpellPastBarLines).
class TurnWatch {
public:
    TurnWatch(CKVMsg& note, std::vector<CKVMsg*>& turned);
    ~TurnWatch();
    TurnWatch(const TurnWatch&) = delete;
    TurnWatch& operator=(const TurnWatch&) = delete;

private:
    CKVMsg& m_note;
    std::vector<CKVMsg*>& m_turned;
    bool m_wrote;
};

// A spelling pass meets the notes of a measure in walk order, and notes that
// the walk cannot tell apart by their place (one place, one start, one
// height) in the order the measure lists them. A note of them that writes
// no accidental may read one that a note listed after it writes there
// (kvpitch::StepAccidentals): when the pass then spells that note again,
// the first no longer sounds its key. So the pass hands each note it takes
// to Take, and once it has left their place, each of those notes that
// writes none and no longer sounds its key is spelled again on its own
// (CKVMsg::UpdateNoteKeySignature with the pass's simplify and allowMove),
// and `spelled` is told of it (with the clef the pass read it under), to
// keep the pass's accidentals in force.
class PlaceReaders {
public:
    using Spelled = std::function<void(CKVMsg& note, int clef)>;

    // `turned` as TurnWatch takes it.
    PlaceReaders(int simplify, int allowMove, std::vector<CKVMsg*>* turned, Spelled spelled);
    // Before the pass meets `note` under `clef`; `spells` tells whether it
    // spells the note (one it passes over, a held note, only marks its
    // place).
    void Take(CKVMsg& note, int clef, bool spells);
    // When the pass is over.
    void Leave();

private:
    int m_simplify;
    int m_allowMove;
    std::vector<CKVMsg*>* m_turned;
    Spelled m_spelled;
    std::uint64_t m_key = 0;
    std::vector<std::pair<CKVMsg*, int>> m_notes;
};

// After notes were spelled: of those tied on whose accidental came or went
// (`turned`), the ones whose tie runs over the bar line now show or hide
// the accidental of the note it runs into, and the notes after that one at
// its step read another accidental. Each such measure has its notes that
// now show another key than they sound spelled (SpellOffKeyNotes), and so
// on over the bar lines after it; only a measure that may change at this
// point of a command (undo gives back only what its step holds: a command
// holds the far ends of its measures' ties before it changes them).
void SpellPastBarLines(std::vector<CKVMsg*> turned);

// Spells only the notes of a measure that show another key than they sound
// under the accidentals written before them: each writes the accidental
// that turns its step into its key, and the notes after it read that. A
// note tied on from a note of its key at its step shows that note's key,
// written or not, and keeps drawing none; notes that already show their
// key keep their accidentals, written in force or not. Past the bar line
// as SpellPastBarLines goes on.
void SpellOffKeyNotes(CKVMeas& meas);

} // namespace spacing
