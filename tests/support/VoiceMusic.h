#pragma once
// The music of a score as a listener checks it: for each staff, measure and
// voice, its notes, chords and rests in the order they are played, with their
// keys, lengths, ties and grace flags. A command that only changes how the
// music is written (beams, stems, colours, tuplets made again, a save and a
// load) must leave it as it was; a paste must put the pasted music between
// the old music before and after the caret, in its own order.
//
// The order is read from the tree without walking it (a walk marks chord and
// group members): the symbols a voice times, in start-time order, each grace
// note counted just before the first symbol of its voice that stands at or
// after its place, so that it leads into the note it ornaments.

#include "model/KVMeas.h"
#include "model/KVMsg.h"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

class CKVDoc;
class CKVStaff;

namespace kvtest {

// One note, chord or rest as it sounds.
struct Sounded {
    // MIDI keys, lowest first, each with whether the note is tied on; empty
    // for a rest.
    std::vector<std::pair<int, bool>> keys;
    // Play time in ticks, exact (tuplets make fractions); 0 for a grace
    // note.
    std::int64_t lengthNum = 0;
    std::int64_t lengthDen = 1;
    bool grace = false;
    bool rest = false;
    // Where it stands, when it starts, the play time its voice adds up, the
    // symbol's id (a chord's for a chord) and its holder's; not compared. A grace note
    // starts with the symbol it leads into.
    short x = 0;
    int start = 0;
    int play = 0;
    DWORD id = 0;
    // The id of the measure's child that holds it: its own, or its beam
    // group's; and the ids of its notes.
    DWORD entry = 0;
    std::vector<DWORD> notes;
    // The tremolo start and end flags its notes carry; not compared.
    WORD tremolo = 0;

    bool operator==(const Sounded& other) const
    {
        return keys == other.keys && lengthNum == other.lengthNum && lengthDen == other.lengthDen && grace == other.grace && rest == other.rest;
    }
    // The same notes regardless of ties: a paste unties what it took
    // without its partner.
    bool SameNotes(const Sounded& other) const;
};

using VoiceLine = std::vector<Sounded>;

// One voice of one measure: ossia staff or not, the staff's index among its
// kind, the measure's index in the staff, the voice.
using VoiceOf = std::tuple<bool, int, LONG, int>;
using Music = std::map<VoiceOf, VoiceLine>;

// The voice of a measure in playing order.
VoiceLine MusicOfVoice(CKVMeas& meas, int voice);

// Every voice of every measure of the score's staves and ossia staves that
// holds a note or rest.
Music MusicOf(CKVDoc& doc);

// Every voice that holds a note or rest of the measures of one staff.
Music MusicOfStaff(CKVStaff& staff, bool ossia, int index);

// A MIDI key's name: "C4", "F#5".
std::string KeyName(int key);

// "C4~ E4 q" and the like: a symbol, or a voice's line, for reports.
std::string Described(const Sounded& sounded);
std::string Described(const VoiceLine& line);
std::string Described(const VoiceOf& voice);

// The notes a grace note leads into: those of the first symbol of its
// voice at or after its place (a chord's notes all); none after the last.
// Where that symbol shares the grace note's place with later symbols of the
// voice (a measure with no room to set them apart), the notes of all of
// them, `shared` then telling that it may lead into any.
struct GraceLead {
    std::vector<DWORD> notes;
    bool shared = false;
};

// The leads of every grace note of the score, by id.
std::map<DWORD, GraceLead> GraceLeads(CKVDoc& doc);

// Whether a symbol of a line only doubles the one before it at its place:
// a note or chord of the same length and grace flag every key of which that
// one already holds. Beaming may drop such a double; nothing audible goes.
bool IsExactDouble(const VoiceLine& line, size_t index);

// Grace notes that a measure with no room to place them apart puts on one
// place stand there in the order of their heights, whatever order they were
// played in: each such pile, in either line, is put in one order in both,
// so that two readings compare the notes they hold. Where the measure had
// no room to set the notes of a voice apart either, and spacing put grace
// notes on the place of the notes before theirs, no reading tells which of
// the notes there each grace note leads into: such a place, in either line,
// holds its grace notes first in both.
void OrderPiledGraceNotes(VoiceLine& a, VoiceLine& b);

// What differs between two readings of the music, one line per voice that
// changed. With `doublesMayGo`, a symbol of `before` that is an exact
// double may be missing after.
std::vector<std::string> MusicChanges(const Music& before, const Music& after, bool doublesMayGo = false);

} // namespace kvtest
