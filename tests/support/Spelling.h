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
// none; the document's automatic accidentals, which the settings never
// store.

#include <string>
#include <vector>

class CKVDoc;

namespace kvtest {

// One line per note whose stored key differs from the key it shows, naming
// where it stands; empty when every note shows what it sounds.
std::vector<std::string> SpellingProblems(CKVDoc& doc);

} // namespace kvtest
