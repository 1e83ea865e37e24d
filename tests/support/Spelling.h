#pragma once
// A judge of spelling: whether each note's stored MIDI key is the key its
// place shows, under the clef, key signature and accidentals in force where
// it stands, or, for a note whose accidental a tie hides, the key the tie
// carries from the note it continues.
//
// It reads the tree and never walks it: a measure walk marks chord and group
// members and drops misplaced children, and the judge must leave the score
// exactly as it found it. The notes of a measure are taken in the order the
// library's pitch routines take them (notes singly, by place and time, the
// notes the neighbouring staves draw into the measure after its own).
//
// A tied note that draws no accidental of its own (the tie hides it, or it
// has none) shows the key of the note it is tied from, at the same step.
// Notes that the order cannot tell apart (one place, one time, one height)
// come in whichever order the tree holds them, so each may read an
// accidental that another of them writes, and any accidental they write at
// one step may be in force after them.
//
// Left out, by design: notes of drum and one-line staves and notes under a
// drum or unpitched clef, which take their key from the drum kit or have
// none, or under the clef of a staff of its own number of lines, where a
// note keeps the place it is given; the document's automatic accidentals,
// which the settings never store.

#include "Platform.h"

#include <map>
#include <string>
#include <vector>

class CKVDoc;

namespace kvtest {

// One line per note whose stored key differs from the key it shows, naming
// where it stands; empty when every note shows what it sounds.
std::vector<std::string> SpellingProblems(CKVDoc& doc);

// Where a note stands among the notes of its step in the measure it is
// drawn in, as the judge reads that measure: what a note shows depends on
// nothing else but its own place and accidental. A command that keeps a
// note's step place moved no note past it.
struct StepPlace {
    std::string measure;       // "staff 1 measure 4"
    short x = 0;
    int natural = 0;           // the natural key of its step
    std::vector<DWORD> before; // the notes the order takes before it there
    BYTE accidental = 0;       // its accidental byte
    short start = 0;           // when it plays: notes at one place and start
                               // read each other's accidentals

    bool SamePlace(const StepPlace& other) const
    {
        return measure == other.measure && natural == other.natural && before == other.before;
    }
};

// The step place of every note the judge reads, by id.
std::map<DWORD, StepPlace> StepPlaces(CKVDoc& doc);

} // namespace kvtest
