// A recorded staff split in two by key or by voice, staves inserted into
// blocks that hide some, and time signatures set on a measure column.

#include "support/SelectionSupport.h"

#include "KvcFile.h"
#include "import/EncImport.h"
#include "model/KVStaff.h"
#include "model/MidiNoteHead.h"
#include "support/CanonicalDump.h"
#include "support/Drawing.h"
#include "support/EncoreWriter.h"
#include "support/NodeSupport.h"
#include "support/ScoreIntegrity.h"
#include "support/Spelling.h"
#include "support/VoiceMusic.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Tests a staff split by key or by voice, staff insertion into blocks that hide staves, and time
// signatures set on a measure column. SplitTest builds a one-staff score of recorded notes whose
// start times follow their positions. It splits the staff with SplitStaff and reads each measure
// back as note and rest strings. For rows read from a file, a note list of how each staff sounds
// is taken before and after the split and compared as sorted multisets, and save and load are
// checked to reach a fixed point. StaffInsertTest and TimeSignatureTest drive InsertStaves and
// SetPakToMeas directly and check the staves, blocks and measure fields they leave behind.
class SplitTest : public kvtest::SelectionTest {
protected:
    kvtest::ScoreShape Shape() override { return {.staves = 1, .measures = 9, .pageGeometry = true}; }

    void SetUp() override
    {
        SelectionTest::SetUp();
        // Every y used below assumes this spacing: a line step of 8, so E4 sits on the bottom line
        // at 0, C4 one ledger below at 16, G3 at 40 and D5 at -48.
        score->SetLineSpacing(16);
    }

    CKVMsg* Keyed(CKVObject* parent, short x, short y, BYTE key, BYTE voice = 1)
    {
        CKVMsg* note = score->Note(parent, {.x = x, .y = y, .voice = voice});
        kvtest::ScoreBuilder::SetMidiHead(note, MidiNoteHead {.byKey = key});
        // The start time maps a position to ticks at 960 per 256 position units, so x = 64 gives
        // 240 (a quarter in 4/4) and x = 128 gives 480. The cast is safe because positions stay
        // within a measure's width.
        note->m_nStartTime = static_cast<short>(x * 960 / 256);
        return note;
    }

    // The notes (with y) and rests of a measure, chord members included, in
    // position order: "n<y>@x" and "r@x".
    std::vector<std::string> Content(CKVMeas* meas)
    {
        std::vector<std::string> out;
        // The walk visits chord members one by one, in time order, on the measure's own staff
        // only, and skips untimed symbols, so ties, slurs and the like never reach the loop.
        meas->ResetGetNextMsg(kChordNotesSingly, kWalkTimeOrder, kWalkOwnStaff, kWalkTimedOnly);
        short cursor = 0;
        // GetNextMsg advances the cursor itself and returns null at the end. Kinds other than
        // notes and rests are dropped from the output.
        while (CKVMsg* msg = meas->GetNextMsg(cursor)) {
            if (msg->m_byKind == MSG_NOTE)
                out.push_back("n" + std::to_string(msg->m_nPosY) + "@" + std::to_string(msg->m_nPosX));
            else if (msg->m_byKind == MSG_REST)
                out.push_back("r@" + std::to_string(msg->m_nPosX));
        }
        return out;
    }

    // A note of a given key, written with an accidental or none.
    CKVMsg* Written(CKVObject* parent, short x, short y, BYTE key, BYTE accidental = ACCI_NONE,
                    BYTE code = DUR_QUARTER, BYTE voice = 1)
    {
        CKVMsg* note = score->Note(parent, {.x = x, .y = y, .code = code, .voice = voice, .accidental = accidental});
        kvtest::ScoreBuilder::SetMidiHead(note, MidiNoteHead {.byKey = key});
        return note;
    }

    // The score written as the host writes a file, and read back.
    static std::vector<unsigned char> WholeFile(CKVDoc& doc)
    {
        CMemFile file;
        // WriteKvcFile returns 1 when it succeeds. A failure is recorded but not fatal, so the
        // read that follows still sees whatever bytes were written.
        EXPECT_EQ(kvorel::WriteKvcFile(&file, doc), 1);
        std::vector<unsigned char> bytes(file.GetLength());
        // Writing leaves the file position at the end, so it has to be rewound before the bytes
        // are read out.
        file.SeekToBegin();
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        return bytes;
    }
    void ReadBack(CKVDoc& doc)
    {
        // This replaces the builder, so every later Doc(), Meas() and Staff() refers to the
        // document decoded from the written bytes, not the one that was built.
        score = std::make_unique<kvtest::ScoreBuilder>(kvtest::ScoreBuilder::Read::kWholeFile, WholeFile(doc));
        // Undo recording restarts on the new document so the split that follows is recorded and
        // can be undone.
        kvtest::StartUndoRecording(Doc());
        Doc().JumpToPage(0);
    }

    // The bytes a save gives once `saved` is loaded.
    static std::vector<unsigned char> SavedAgain(std::vector<unsigned char> saved)
    {
        CMemFile file(saved.data(), static_cast<UINT>(saved.size()));
        CKVDoc loaded;
        // A Load result of 0 is what these tests take as success.
        EXPECT_EQ(loaded.Load(&file, 3), 0);
        return kvtest::SavedBytes(loaded);
    }

    // Every note of a staff as it sounds: "m<measure> v<voice> @<start>
    // <key>[~] <length>[ grace][ tuplet]", a chord's notes one by one, each
    // marked when a note of its chord holds a tuplet (a grace note not: one
    // left alone holds none).
    static std::vector<std::string> Heard(CKVDoc& doc, int staff)
    {
        std::vector<std::string> heard;
        // Note ids from every staff are looked up through the first system, the one MusicOf
        // describes.
        CKVSystem* system = doc.m_arrSystem.GetAt(0);
        for (const auto& [where, line] : kvtest::MusicOf(doc)) {
            const auto& [ossia, at, meas, voice] = where;
            for (const kvtest::Sounded& s : line) {
                // A grace entry is never marked as a tuplet, even when its own note holds one. Any
                // other entry is marked when at least one of the notes it sounds holds a tuplet.
                const bool tupleted = !s.grace && std::any_of(s.notes.begin(), s.notes.end(), [&](DWORD id) {
                    CKVMsg* note = system->GetMsgFromMap(id);
                    return note && !kvtest::TupletsHeld(*note).empty();
                });
                for (const auto& [key, tied] : s.keys) {
                    // Ossia lines and other staves are skipped, but the tuplet test above has
                    // already run for them. Each key of a chord gives its own string, so a
                    // two-note chord adds two entries with the same start.
                    if (!ossia && at == staff)
                        heard.push_back("m" + std::to_string(meas) + " v" + std::to_string(voice) + " @" +
                                        std::to_string(s.start) + " " + kvtest::KeyName(key) + (tied ? "~ " : " ") +
                                        std::to_string(s.lengthNum) + "/" + std::to_string(s.lengthDen) +
                                        (s.grace ? " grace" : "") + (tupleted ? " tuplet" : ""));
                }
            }
        }
        return heard;
    }

    // The spelling faults that name a staff.
    static std::vector<std::string> MisspelledOn(CKVDoc& doc, int staff)
    {
        std::vector<std::string> faults = kvtest::SpellingProblems(doc);
        const std::string on = "staff " + std::to_string(staff) + " ";
        // Faults that do not start with the prefix are erased. The trailing space in the prefix
        // keeps "staff 1 " from matching a fault on staff 10.
        std::erase_if(faults, [&](const std::string& f) { return f.rfind(on, 0) != 0; });
        return faults;
    }

    // Splits a staff by key at C4 or by voice, undo recorded, and expects
    // every note of it heard on one of the two staves as before (its key,
    // start, length, grace flag and tie), no note of either drawn otherwise
    // than it sounds that was not before, undo and redo to give back the
    // saved bytes, and a save and a load to change nothing, the second
    // time byte for byte (the first gives the new staff its name symbol,
    // and changes nothing else).
    void ExpectSplitKeepsTheMusic(int staff, int byVoice, DWORD mask)
    {
        std::vector<std::string> before = Heard(Doc(), staff);
        // Only the count is kept: the split may change the wording of faults, as long as their
        // number does not grow.
        const size_t misspelled = MisspelledOn(Doc(), staff).size();
        // CheckedStep runs the step and returns the integrity problems it finds. The backup reset
        // inside it makes the split the only change recorded.
        const std::vector<std::string> problems = kvtest::CheckedStep(Doc(), [&] {
            Doc().ResetBackup();
            // 60 is the split key, C4. A note of key 60 goes to the lower staff, as the first test
            // shows.
            Doc().SplitStaff(staff, byVoice, 60, 1, mask, 1, 0, nullptr);
        });
        EXPECT_TRUE(problems.empty()) << kvtest::Joined(problems);
        // The split document is saved and loaded into a separate document, so the comparison below
        // checks the file form against the document still in memory.
        std::vector<unsigned char> saved = kvtest::SavedBytes(Doc());
        CMemFile file(saved.data(), static_cast<UINT>(saved.size()));
        CKVDoc loaded;
        EXPECT_EQ(loaded.Load(&file, 3), 0);
        const std::string was = kvtest::CanonicalDump(Doc(), false);
        const std::string is = kvtest::CanonicalDump(loaded, false);
        // std::mismatch finds the first differing character, and the message shows up to 200
        // characters of the original from that point.
        const auto differ = std::mismatch(was.begin(), was.end(), is.begin(), is.end());
        EXPECT_TRUE(was == is) << "a save and a load change the score from: "
                               << was.substr(static_cast<size_t>(differ.first - was.begin()), 200);
        // `second` is the result of one load and one save. Saving it once more must give the same
        // bytes, a fixed point; the first round trip alone may still add the new staff's name
        // symbol.
        const std::vector<unsigned char> second = SavedAgain(saved);
        EXPECT_TRUE(SavedAgain(second) == second) << "a second save and load change the bytes";

        // Notes heard on the split staff and on the new staff below it are pooled. Sorting both
        // lists and taking the symmetric difference compares them as multisets, so a duplicated or
        // lost copy of an identical note is still reported.
        std::vector<std::string> after = Heard(Doc(), staff);
        const std::vector<std::string> below = Heard(Doc(), staff + 1);
        after.insert(after.end(), below.begin(), below.end());
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        std::vector<std::string> changed;
        std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                      std::back_inserter(changed));
        EXPECT_TRUE(changed.empty()) << "notes lost or gained:" << kvtest::Joined(changed);
        std::vector<std::string> now = MisspelledOn(Doc(), staff);
        const std::vector<std::string> lower = MisspelledOn(Doc(), staff + 1);
        now.insert(now.end(), lower.begin(), lower.end());
        // The pooled faults of both staves may be fewer than before the split but never more.
        EXPECT_LE(now.size(), misspelled) << kvtest::Joined(now);
    }

    // C4 + E4 at 0, G3 at 64, D5 at 128, all quarters.
    void Recorded()
    {
        CKVMeas* m = Meas(0, 0);
        // The chord's first member is at y 16 (C4) and the second at y 0 (E4), so the keys below
        // are given in that order.
        CKVMsg* chord = score->Chord(m, {.x = 0}, {16, 0});
        kvtest::ScoreBuilder::SetMidiHead(chord->GetMsg(0), MidiNoteHead {.byKey = 60});
        kvtest::ScoreBuilder::SetMidiHead(chord->GetMsg(1), MidiNoteHead {.byKey = 64});
        Keyed(m, 64, 40, 55);
        Keyed(m, 128, -48, 74);
        // Start times are recomputed after the notes are added by hand, so the chord and the later
        // notes have consistent timing before the split.
        m->UpdateStartTime(1, 0, 0, 0);
    }
};

TEST_F(SplitTest, AChordIsSplitByKeyWithoutARestUnderIt)
{
    Recorded();
    // The modified flag is cleared first so the last check proves the split itself set it.
    Doc().m_bModified = 0;
    // Split by key (byVoice 0) with the original not kept. C4 goes down, and E4 stays as the upper
    // chord's only note, so no rest fills the upper staff at 0.
    Doc().SplitStaff(0, 0, 60, 1, 0, 1, 0, nullptr);
    ASSERT_EQ(score->System()->GetStaffNum(), 2);
    CKVStaff* upper = score->Staff(0);
    CKVStaff* lower = score->Staff(1);
    EXPECT_EQ(lower->m_byClefType, 2);
    // Both staves carry the 0x5 bits of their bracket bytes, the upper in its first byte and the
    // lower in its second.
    EXPECT_EQ(upper->m_byGroupBracket[0] & 0x5, 0x5);
    EXPECT_EQ(lower->m_byGroupBracket[1] & 0x5, 0x5);
    // The lower measure has C4 and G3 at their new positions and a rest at 128 where only D5
    // sounds above. The upper measure has a rest at 64 where G3 left.
    EXPECT_EQ(Content(Meas(1, 0)), (std::vector<std::string> {"n-80@0", "n-56@64", "r@128"}));
    EXPECT_EQ(Content(Meas(0, 0)), (std::vector<std::string> {"n0@0", "r@64", "n-48@128"}));
    EXPECT_EQ(Doc().m_bModified, 1);
}

// Rows of one treble staff of 4/4 measures read from a file: positions
// with L = 16, E4 on the bottom line (0), B3 at 24, A3 at 32, G3 at 40.
class SplitKeepsTest;
// A row pairs a named case with the split arguments and a builder that fills the one-staff score
// before it is written to a file and read back.
struct KeptRow {
    const char* fault;
    int byVoice;
    // Voice bits choose the voices that go down when byVoice is set: 0x1 selects voice 1 and 0x2
    // selects voice 2, as VoicesInTheMaskGoDownAndLeaveRests shows.
    DWORD mask;
    void (*build)(SplitKeepsTest&);
    // The tremolos the split leaves in the first measure of the upper staff
    // and of the lower, where a row counts them.
    int tremolos[2] = {-1, -1};
};

// Gives each row's fault name as its printed value, so failure output names the case rather than
// dumping raw bytes.
void PrintTo(const KeptRow& row, std::ostream* out)
{
    *out << row.fault;
}

// The using declarations make inherited protected members public. The row builders are lambdas
// outside the class and reach the score only through these members.
class SplitKeepsTest : public SplitTest, public ::testing::WithParamInterface<KeptRow> {
public:
    using SplitTest::Meas;
    using SplitTest::Written;
    CKVMsg* Rest(CKVObject* parent, short x, BYTE code, BYTE voice = 1)
    {
        return score->Rest(parent, {.x = x, .code = code, .voice = voice});
    }
    CKVMsg* Tie(CKVMsg* a, CKVMsg* b) { return score->Tie(a, b); }
    // A slur built as the builder builds a tie, without the tie flags.
    void Slur(CKVMsg* a, CKVMsg* b)
    {
        // Only the kind of the tie symbol changes here. The note flags the builder set for a tie
        // are cleared on the next two lines, so nothing still marks the notes as tied.
        score->Tie(a, b)->m_byKind = MSG_SLUR;
        a->m_wFlag = static_cast<WORD>(a->m_wFlag & ~MSGFLAG_TIE_START);
        b->m_wFlag = static_cast<WORD>(b->m_wFlag & ~MSGFLAG_TIE_END);
    }
    void Grace(CKVObject* parent, short x, short y, BYTE key)
    {
        CKVMsg* grace = score->Grace(parent, {.x = x, .y = y, .code = DUR_EIGHTH});
        kvtest::ScoreBuilder::SetMidiHead(grace, MidiNoteHead {.byKey = key});
    }
    // A chord of G3 and D5 at x whose grace flag, as a file may hold it,
    // is the chord's alone or its low note's alone.
    CKVMsg* ChordOfGAndD(CKVObject* parent, short x, BYTE code, WORD chordFlags, WORD lowNoteFlags, BYTE voice = 1)
    {
        CKVMsg* chord = score->Chord(parent, {.x = x, .code = code, .voice = voice, .flags = chordFlags}, {40, -48});
        CKVMsg* low = chord->GetMsg(0);
        CKVMsg* high = chord->GetMsg(1);
        // The low note's grace bit is replaced by whatever lowNoteFlags carries, and the high
        // note's bit is always cleared. The chord's own flags come only from chordFlags.
        low->m_wFlag = static_cast<WORD>((low->m_wFlag & ~MSGFLAG_GRACE) | lowNoteFlags);
        high->m_wFlag = static_cast<WORD>(high->m_wFlag & ~MSGFLAG_GRACE);
        kvtest::ScoreBuilder::SetMidiHead(low, MidiNoteHead {.byKey = 55});
        kvtest::ScoreBuilder::SetMidiHead(high, MidiNoteHead {.byKey = 74});
        return chord;
    }
    // Grace eighths of one key, one at each position word from `from` on,
    // crowding a measure towards what its record counts.
    void Graces(CKVObject* parent, int count, short from, short y, BYTE key, BYTE voice)
    {
        // Graces are placed one position unit apart, so a count of 248 from 0 fills x 0 through
        // 247.
        for (int i = 0; i < count; ++i) {
            CKVMsg* grace =
                score->Grace(parent, {.x = static_cast<short>(from + i), .y = y, .code = DUR_EIGHTH, .voice = voice});
            kvtest::ScoreBuilder::SetMidiHead(grace, MidiNoteHead {.byKey = key});
        }
    }
    // A group of eighths of voice 1 at x: two notes at y, then rests.
    CKVMsg* EighthsThenRests(CKVObject* parent, short x, short y, BYTE key)
    {
        CKVMsg* group = score->Beam(parent, {.x = x, .code = DUR_EIGHTH});
        for (short i = 0; i < 8; ++i) {
            // Members are 8 units apart. The first two are notes of the given key and the other
            // six are eighth rests.
            const short at = static_cast<short>(x + 8 * i);
            if (i < 2)
                Written(group, at, y, key, ACCI_NONE, DUR_EIGHTH);
            else
                Rest(group, at, DUR_EIGHTH);
        }
        return group;
    }
    // The symbols of a voice between two places made triplets, as the
    // menu makes them.
    static void Triplets(CKVMeas* meas, short from, short to, BYTE voice = 1)
    {
        meas->SetTuplet(from, to, voice, 0x0203, 0, 0);
    }
    // Two eighth chords of G3 and D5 beamed together, at x and 32 after it.
    void BeamedChordsOfGAndD(CKVObject* parent, short x)
    {
        CKVMsg* group = score->Beam(parent, {.x = x, .code = DUR_EIGHTH});
        ChordOfGAndD(group, x, DUR_EIGHTH, 0, 0);
        ChordOfGAndD(group, static_cast<short>(x + 32), DUR_EIGHTH, 0, 0);
    }
    // A chord of G3 and A3 at x, both below the split.
    CKVMsg* ChordOfGAndA(CKVObject* parent, short x, WORD flags, BYTE code = DUR_QUARTER)
    {
        CKVMsg* chord = score->Chord(parent, {.x = x, .code = code, .flags = flags}, {40, 32});
        kvtest::ScoreBuilder::SetMidiHead(chord->GetMsg(0), MidiNoteHead {.byKey = 55});
        kvtest::ScoreBuilder::SetMidiHead(chord->GetMsg(1), MidiNoteHead {.byKey = 57});
        return chord;
    }
    // Two quarters (or two quarter chords, by a note of each) joined by a
    // tremolo of one stroke.
    static void Tremolo(CKVMsg* first, CKVMsg* second)
    {
        // Binding starts at the first note. The check confirms that the binding reached the second
        // note as its end, so a row never counts a tremolo that did not form.
        first->BindByTremolo(1);
        EXPECT_NE(second->m_wFlag & MSGFLAG_TREMOLO_END, 0);
    }
    static int Tremolos(CKVMeas* meas)
    {
        // Only live children are counted, so a tremolo left behind as a deleted symbol does not
        // add to the count.
        const std::vector<CKVMsg*> children = tickmath::LiveChildren(*meas);
        return static_cast<int>(std::count_if(children.begin(), children.end(),
                                              [](const CKVMsg* c) { return c->m_byKind == MSG_TREMOLO; }));
    }
};

TEST_P(SplitKeepsTest, EveryNoteKeepsItsKeyTimeAndTie)
{
    GetParam().build(*this);
    // The score is settled and then written and read back, so the split sees the score as a file
    // holds it rather than as the builder left it.
    score->Settle();
    ReadBack(Doc());
    ExpectSplitKeepsTheMusic(0, GetParam().byVoice, GetParam().mask);
    for (int staff : {0, 1}) {
        // Each staff is checked only where the row gives a count, so most rows skip this loop
        // body.
        if (GetParam().tremolos[staff] >= 0) {
            EXPECT_EQ(Tremolos(Meas(staff, 0)), GetParam().tremolos[staff]) << "on staff " << staff;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SplitKeepsTest,
    ::testing::Values(
        KeptRow {"AFlatWrittenWentDownAsTheFlatOfTheStepBelow", 0, 0,
                 [](SplitKeepsTest& k) {
                     CKVMeas* m = k.Meas(0, 0);
                     // Bb3 (key 58) is written on the B3 step with a flat. The same key at 128 has
                     // no accidental and relies on the flag carried from 0, while the D5 between
                     // stays above.
                     k.Written(m, 0, 24, 58, ACCI_FLAT);
                     k.Written(m, 64, -40, 74);
                     k.Written(m, 128, 24, 58);
                     k.Rest(m, 192, DUR_QUARTER);
                 }},
        KeptRow {"EighthsPlayedOneAfterTheOtherWentDownAsAChord", 0, 0,
                 [](SplitKeepsTest& k) {
                     CKVMeas* m = k.Meas(0, 0);
                     k.Written(m, 0, -16, 67, ACCI_NONE, DUR_HALF);
                     // Two eighths at 128 and 134 sound one after the other (B3 then A3), but
                     // their positions are only 6 units apart.
                     k.Written(m, 128, 24, 59, ACCI_NONE, DUR_EIGHTH);
                     k.Written(m, 134, 32, 57, ACCI_NONE, DUR_EIGHTH);
                     k.Rest(m, 192, DUR_QUARTER);
                 }},
        KeptRow {"ANoteHeldByATieStayedAboveAndLostItsTie", 0, 0,
                 [](SplitKeepsTest& k) {
                     CKVMeas* m = k.Meas(0, 0);
                     // Two G3 quarters 6 units apart are tied, and both are below the split key.
                     k.Tie(k.Written(m, 0, 40, 55), k.Written(m, 6, 40, 55));
                     k.Written(m, 128, 32, 57);
                     k.Rest(m, 192, DUR_QUARTER);
                 }},
        KeptRow {"ATieOverTheBarLineLostItAndTheFlatItCarries", 0, 0,
                 [](SplitKeepsTest& k) {
                     k.Rest(k.Meas(0, 0), 0, DUR_HALF);
                     // The Bb3 half in measure 0 is tied to an unmarked Bb3 in measure 1. A B
                     // natural half follows it there.
                     CKVMsg* held = k.Written(k.Meas(0, 0), 128, 24, 58, ACCI_FLAT, DUR_HALF);
                     k.Tie(held, k.Written(k.Meas(0, 1), 0, 24, 58, ACCI_NONE, DUR_HALF));
                     k.Written(k.Meas(0, 1), 128, 24, 59, ACCI_NATURAL, DUR_HALF);
                 }},
        KeptRow {"AVoiceThatWentDownTookTheFlatAnotherVoiceReads", 1, 0x1,
                 [](SplitKeepsTest& k) {
                     CKVMeas* m = k.Meas(0, 0);
                     // Voice 1, which goes down, starts with a flagged Bb3. Voice 2 writes the
                     // same key at 64 with no accidental, after a rest at 0.
                     k.Written(m, 0, 24, 58, ACCI_FLAT);
                     k.Written(m, 64, 16, 60);
                     k.Rest(m, 128, DUR_HALF);
                     k.Rest(m, 0, DUR_QUARTER, 2);
                     k.Written(m, 64, 24, 58, ACCI_NONE, DUR_QUARTER, 2);
                     k.Rest(m, 128, DUR_HALF, 2);
                 }},
        KeptRow {"ANoteTiedFromAVoiceThatWentDownStayedAbove", 1, 0x1,
                 [](SplitKeepsTest& k) {
                     CKVMeas* m = k.Meas(0, 0);
                     // A G3 half in voice 1 is tied to a G3 half in voice 2 at 128. Only voice 1
                     // goes down.
                     CKVMsg* held = k.Written(m, 0, 40, 55, ACCI_NONE, DUR_HALF);
                     k.Rest(m, 128, DUR_HALF);
                     k.Rest(m, 0, DUR_HALF, 2);
                     k.Tie(held, k.Written(m, 128, 40, 55, ACCI_NONE, DUR_HALF, 2));
                 }},
        KeptRow {"AGraceNoteThatWentDownByKeyLeftARestTimedInItsVoice", 0, 0,
                 [](SplitKeepsTest& k) {
                     CKVMeas* m = k.Meas(0, 0);
                     // A B3 grace eighth at 0 is below the split key, and the whole note D5 at 8
                     // stays above.
                     k.Grace(m, 0, 24, 59);
                     k.Written(m, 8, -48, 74, ACCI_NONE, DUR_WHOLE);
                 }},
        KeptRow {"AGraceNoteThatWentDownByVoiceLeftARestTimedInItsVoice", 1, 0x1,
                 [](SplitKeepsTest& k) {
                     CKVMeas* m = k.Meas(0, 0);
                     // The grace note is voice 1's D5 and goes down with voice 1. Voice 2's G3
                     // whole note stays above.
                     k.Grace(m, 0, -48, 74);
                     k.Written(m, 8, -40, 72, ACCI_NONE, DUR_WHOLE);
                     k.Written(m, 0, 40, 55, ACCI_NONE, DUR_WHOLE, 2);
                 }},
        KeptRow {"AGraceChordsNoteThatWentDownByKeyLostItsGrace", 0, 0,
                 [](SplitKeepsTest& k) {
                     CKVMeas* m = k.Meas(0, 0);
                     // The grace flag is on the chord alone. Its G3 is below the split and its D5
                     // above.
                     k.ChordOfGAndD(m, 0, DUR_EIGHTH, MSGFLAG_GRACE, 0);
                     k.Written(m, 8, -40, 72, ACCI_NONE, DUR_WHOLE);
                 }},
        KeptRow {"AGraceChordThatWentDownByVoiceLostItsGrace", 1, 0x1,
                 [](SplitKeepsTest& k) {
                     CKVMeas* m = k.Meas(0, 0);
                     k.ChordOfGAndD(m, 0, DUR_EIGHTH, MSGFLAG_GRACE, 0);
                     k.Written(m, 8, -40, 72, ACCI_NONE, DUR_WHOLE);
                     k.Written(m, 0, 16, 60, ACCI_NONE, DUR_WHOLE, 2);
                 }},
        KeptRow {"AChordsNoteWithAGraceFlagOfItsOwnWentDownAsAGraceNote", 0, 0,
                 [](SplitKeepsTest& k) { k.ChordOfGAndD(k.Meas(0, 0), 0, DUR_WHOLE, 0, MSGFLAG_GRACE); }},
        KeptRow {"ASlurToANoteThatWentDownFromAMeasureLeftEmptyNamedAGoneNote", 0, 0,
                 [](SplitKeepsTest& k) {
                     CKVMsg* kept = k.Written(k.Meas(0, 0), 0, -48, 74, ACCI_NONE, DUR_WHOLE);
                     // A slur runs from D5, which stays above, to measure 1's only note, a G3 that
                     // goes down and leaves that measure with no note.
                     k.Slur(kept, k.Written(k.Meas(0, 1), 0, 40, 55, ACCI_NONE, DUR_WHOLE));
                 }},
        KeptRow {"ASlurToOrFromAChordsNoteThatWentDownNamedAGoneNote", 0, 0,
                 [](SplitKeepsTest& k) {
                     CKVMeas* m = k.Meas(0, 0);
                     CKVMsg* kept = k.Written(m, 0, 0, 64);
                     // The slur ends on the chord's A3. In measure 1 a slur starts on a chord's G3
                     // and ends on an E5 half.
                     k.Slur(kept, k.ChordOfGAndA(m, 64, 0)->GetMsg(1));
                     k.Rest(m, 128, DUR_HALF);
                     CKVMsg* low = k.ChordOfGAndD(k.Meas(0, 1), 0, DUR_HALF, 0, 0)->GetMsg(0);
                     k.Slur(low, k.Written(k.Meas(0, 1), 128, -56, 76, ACCI_NONE, DUR_HALF));
                 }},
        KeptRow {"AGraceChordsNoteWithAPlaceOfItsOwnWentDownWhereItStood", 0, 0,
                 [](SplitKeepsTest& k) {
                     CKVMeas* m = k.Meas(0, 0);
                     // A grace chord whose high note is moved to x 32, with a start time of 120,
                     // so its place differs from the chord's.
                     CKVMsg* high = k.ChordOfGAndA(m, 0, MSGFLAG_GRACE)->GetMsg(1);
                     high->m_nPosX = 32;
                     high->m_nStartTime = 120;
                     k.Written(m, 8, 24, 59);
                     k.Written(m, 64, -48, 74);
                     k.Rest(m, 128, DUR_HALF);
                 }},
        KeptRow {"AGroupWhoseNotesWentDownHandedItsRestsToAFullMeasure", 1, 0x1,
                 [](SplitKeepsTest& k) {
                     CKVMeas* m = k.Meas(0, 0);
                     k.EighthsThenRests(m, 0, 40, 55);
                     // Voice 2 is crowded with 248 grace D5s and a whole D5 at 250, past the
                     // beamed group of voice 1 that goes down.
                     k.Graces(m, 248, 0, -48, 74, 2);
                     k.Written(m, 250, -48, 74, ACCI_NONE, DUR_WHOLE, 2);
                 }},
        KeptRow {"ANoteThatWentDownFirstTookTheStartOfTheRestBeforeItAtItsPlace", 0, 0,
                 [](SplitKeepsTest& k) {
                     CKVMeas* m = k.Meas(0, 0);
                     k.Written(m, 0, -48, 74);
                     // A G2 (key 43) shares position 0 with D5 but starts a quarter later, at 240
                     // ticks, in both its written and performed times.
                     CKVMsg* after = k.Written(m, 0, 96, 43);
                     after->m_nStartTime = after->m_nPerformStart = 240;
                     k.Rest(m, 128, DUR_HALF);
                 }},
        KeptRow {"AGraceNotePastTheBarOfAnOverfullVoiceWentDownLeadingIntoAnEarlierRest", 0, 0,
                 [](SplitKeepsTest& k) {
                     CKVMeas* m = k.Meas(0, 0);
                     // A quarter rest followed by a whole rest overfills the 4/4 voice. The grace
                     // at 300 and the note at 340 lie past the measure's 256 units.
                     k.Rest(m, 0, DUR_QUARTER);
                     k.Rest(m, 64, DUR_WHOLE);
                     k.Grace(m, 300, 24, 59);
                     k.Written(m, 340, -48, 74);
                 }},
        KeptRow {"AWholeRestLeftFirstInItsVoiceStoodCentredPastTheNotesAfterIt", 0, 0,
                 [](SplitKeepsTest& k) {
                     CKVMeas* m = k.Meas(0, 0);
                     // B3 goes down and leaves voice 1 with a whole measure of rest. Voice 2 has a
                     // G4 whole note and a C4 quarter at 64, and the C4 also goes down.
                     k.Written(m, 0, 24, 59, ACCI_NONE, DUR_WHOLE);
                     k.Written(m, 0, -16, 67, ACCI_NONE, DUR_WHOLE, 2);
                     k.Written(m, 64, 16, 60, ACCI_NONE, DUR_QUARTER, 2);
                 }},
        KeptRow {"AWholeRestCentredBelowStoodPastTheGraceNotesWaitingAfterIt", 0, 0,
                 [](SplitKeepsTest& k) {
                     CKVMeas* m = k.Meas(0, 0);
                     k.Rest(m, 0, DUR_WHOLE);
                     k.Grace(m, 60, 24, 59);
                 }},
        KeptRow {"AWholeNoteLeftAsARestAboveStoodCentredPastTheGraceNotesWaitingAfterIt", 0, 0,
                 [](SplitKeepsTest& k) {
                     CKVMeas* m = k.Meas(0, 0);
                     k.Written(m, 0, 24, 59, ACCI_NONE, DUR_WHOLE);
                     k.Grace(m, 60, -48, 74);
                 }},
        KeptRow {"AGraceNoteThatWentDownTookTheTupletOfTheGraceNoteThatStayed", 0, 0,
                 [](SplitKeepsTest& k) {
                     CKVMeas* m = k.Meas(0, 0);
                     k.Grace(m, 0, 24, 59);
                     k.Grace(m, 4, -48, 74);
                     k.Written(m, 8, -48, 74, ACCI_NONE, DUR_WHOLE);
                     // The tuplet covers only the two grace notes at 0 and 4. The first grace, B3,
                     // goes down and the second, D5, stays.
                     k.Triplets(m, 0, 4);
                 }},
        KeptRow {"AChordsNoteThatWentDownTookTheTupletOfTheChord", 0, 0,
                 [](SplitKeepsTest& k) {
                     CKVMeas* m = k.Meas(0, 0);
                     k.ChordOfGAndD(m, 0, DUR_QUARTER, 0, 0);
                     k.Written(m, 40, -48, 74);
                     k.Written(m, 80, 40, 55);
                     k.Rest(m, 128, DUR_HALF);
                     // The triplet covers the chord at 0, D5 at 40 and G3 at 80. Only the chord's
                     // G3 and the G3 at 80 go down.
                     k.Triplets(m, 0, 80);
                 }},
        KeptRow {"AChordWhoseNotesAllWentDownByVoiceLeftItsTupletToARestDropped", 1, 0x1,
                 [](SplitKeepsTest& k) {
                     CKVMeas* m = k.Meas(0, 0);
                     k.ChordOfGAndA(m, 0, 0);
                     k.Written(m, 40, -48, 74);
                     k.Written(m, 80, -48, 74);
                     k.Rest(m, 128, DUR_HALF);
                     // By voice, all of voice 1 including the chord and its triplet goes down.
                     // Voice 2's whole D5 stays above.
                     k.Triplets(m, 0, 80);
                     k.Written(m, 0, -48, 74, ACCI_NONE, DUR_WHOLE, 2);
                 }},
        KeptRow {"EighthChordsThatWentDownLeftRestsBeamedInAGroupALoadDrops", 0, 0,
                 [](SplitKeepsTest& k) {
                     CKVMeas* m = k.Meas(0, 0);
                     k.Written(m, 0, -48, 74);
                     k.ChordOfGAndA(m, 64, 0, DUR_EIGHTH);
                     // An eighth chord and two sixteenth chords, all of G3 and A3, go down whole
                     // and leave the upper staff with rests in their place.
                     k.ChordOfGAndA(m, 96, 0, DUR_16TH);
                     k.ChordOfGAndA(m, 112, 0, DUR_16TH);
                     k.Rest(m, 128, DUR_HALF);
                 }},
        KeptRow {"BeamedChordsLeftOneNoteEachStoodAsNotesThatALoadMadeMembersOfTheGroup", 0, 0,
                 [](SplitKeepsTest& k) {
                     CKVMeas* m = k.Meas(0, 0);
                     k.Written(m, 0, -48, 74);
                     // Each beamed chord keeps its D5 above and sends its G3 down.
                     k.BeamedChordsOfGAndD(m, 64);
                     k.Rest(m, 128, DUR_HALF);
                 }},
        KeptRow {"TremolosWhoseNotesWentDownOrPartedStayedAboveWithoutTheirNotes", 0, 0,
                 [](SplitKeepsTest& k) {
                     CKVMeas* m = k.Meas(0, 0);
                     // The first tremolo's two notes, G3 and A3, both go down. The second is
                     // split, B3 down and D5 above, so the expected counts are none above and one
                     // below.
                     k.Tremolo(k.Written(m, 0, 40, 55), k.Written(m, 64, 32, 57));
                     k.Tremolo(k.Written(m, 128, 24, 59), k.Written(m, 192, -48, 74));
                 },
                 {0, 1}},
        KeptRow {"ATremoloOfChordsSplitByKeyJoinedItsNotesAboveOnly", 0, 0,
                 [](SplitKeepsTest& k) {
                     CKVMeas* m = k.Meas(0, 0);
                     // The tremolo joins the first chord's G3 to the second chord's D5, and one
                     // tremolo is expected on each staff.
                     k.Tremolo(k.ChordOfGAndD(m, 0, DUR_QUARTER, 0, 0)->GetMsg(0),
                               k.ChordOfGAndD(m, 64, DUR_QUARTER, 0, 0)->GetMsg(1));
                     k.Rest(m, 128, DUR_HALF);
                 },
                 {1, 1}},
        KeptRow {"ATremoloOfAVoiceThatWentDownStayedAbove", 1, 0x2,
                 [](SplitKeepsTest& k) {
                     CKVMeas* m = k.Meas(0, 0);
                     k.Written(m, 0, -48, 74, ACCI_NONE, DUR_WHOLE);
                     // With mask 0x2, voice 2 and its tremolo go down, while voice 1's whole D5
                     // stays. The counts expect the tremolo only below.
                     k.Tremolo(k.Written(m, 0, 0, 64, ACCI_NONE, DUR_QUARTER, 2),
                               k.Written(m, 64, -16, 67, ACCI_NONE, DUR_QUARTER, 2));
                     k.Rest(m, 128, DUR_HALF, 2);
                 },
                 {0, 1}}),
    [](const ::testing::TestParamInfo<KeptRow>& info) { return std::string(info.param.fault); });

// atraing.enc as the host imports and saves it, its staff 14 (whose 742 E
// flats went down as D flats) split by key with the staves beside it.
TEST_F(SplitTest, ASplitOfARealScoreKeepsItsMusic)
{
    // The path is empty when the shared file is absent, and the test is then skipped rather than
    // failed.
    const auto path = kvtest::SharedEncoreFile("atraing.enc");
    if (!path)
        GTEST_SKIP() << "atraing.enc is not there";
    std::ifstream in(*path, std::ios::binary);
    std::vector<BYTE> encore((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CMemFile file(encore.data(), static_cast<UINT>(encore.size()));
    CKVDoc imported;
    CEncDoc enc;
    // The import draws through a recording device context of 800 by 600 at 72, and 1 is its
    // success value.
    ASSERT_EQ(ImportEncore(file, enc, imported, kvtest::MakeRecordingDC(800, 600, 72).get(), imported.m_ScoreView,
                           nullptr),
              1);
    // With backup recording off, the staff deletions below are not recorded, and the split is the
    // first recorded change once the score is read back.
    imported.m_bBackupRecord = 0;
    const int staves = imported.m_arrSystem.GetAt(0)->GetStaffNum();
    ASSERT_GT(staves, 15);
    // Deleting from the end first keeps the lower indexes valid. Removing staves 16 onward and
    // then 0 to 12 leaves the old staves 13, 14 and 15 as 0, 1 and 2, so staff 14 is now 1.
    imported.DeleteStaves(16, staves - 1, 0);
    imported.DeleteStaves(0, 12, 0);
    ReadBack(imported);
    ExpectSplitKeepsTheMusic(1, 0, 0);
}

TEST_F(SplitTest, KeepingTheOriginalLeavesTheUpperStaffWhole)
{
    Recorded();
    // The next-to-last argument set to 1 keeps the original: the upper measure still holds all
    // four notes, chord members included, while the copy goes below.
    Doc().SplitStaff(0, 0, 60, 1, 0, 1, 1, nullptr);
    EXPECT_EQ(Content(Meas(0, 0)), (std::vector<std::string> {"n16@0", "n0@0", "n40@64", "n-48@128"}));
}

TEST_F(SplitTest, VoicesInTheMaskGoDownAndLeaveRests)
{
    CKVMeas* m = Meas(0, 0);
    Keyed(m, 0, 0, 64, 1);
    Keyed(m, 0, 40, 55, 2);
    score->Rest(m, {.x = 128, .voice = 2});
    score->Rest(m, {.x = 192, .voice = 1});
    // Voice 1 holds E4 at 0 and a rest at 192. Voice 2 holds G3 at 0 and a rest at 128.
    m->UpdateStartTime(0, 0, 0, 0);
    // Split by voice with mask 0x02: voice 2 goes down, and its G3 is left as a rest at 0 above.
    Doc().SplitStaff(0, 1, 60, 1, 0x02, 1, 0, nullptr);
    std::vector<std::string> below = Content(Meas(1, 0));
    EXPECT_EQ(below, (std::vector<std::string> {"n-56@0", "r@128"}));
    std::vector<std::string> above = Content(Meas(0, 0));
    EXPECT_EQ(above, (std::vector<std::string> {"n0@0", "r@0", "r@128", "r@192"}));
}

TEST_F(SplitTest, ASplitThatCannotInsertItsStaffChangesNothing)
{
    Recorded();
    // Staff 3 does not exist in a one-staff score, so no staff is inserted and the four entries
    // (two chord members and two notes) remain.
    Doc().SplitStaff(3, 0, 60, 1, 0, 1, 0, nullptr);
    EXPECT_EQ(score->System()->GetStaffNum(), 1);
    EXPECT_EQ(Content(Meas(0, 0)).size(), 4u);
}

TEST_F(SplitTest, ANoteTheLowerMeasureRefusesStaysAbove)
{
    // A recorded measure whose time signature was damaged: the lower staff
    // copies it and has no room for any copy.
    Recorded();
    // A numerator of 0 is copied to the lower staff's measure, which then has no length to take
    // any note, so the split keeps every note above and the new staff's measure stays empty.
    Meas(0, 0)->m_nTimeNum = 0;
    Doc().SplitStaff(0, 0, 60, 1, 0, 1, 0, nullptr);
    ASSERT_EQ(score->System()->GetStaffNum(), 2);
    EXPECT_EQ(Content(Meas(0, 0)), (std::vector<std::string> {"n16@0", "n0@0", "n40@64", "n-48@128"}));
    EXPECT_TRUE(Content(Meas(1, 0)).empty());
}

class StaffInsertTest : public kvtest::SelectionTest {
protected:
    kvtest::ScoreShape Shape() override { return {.staves = 3, .measures = 9, .pageGeometry = true}; }
};

TEST_F(StaffInsertTest, ANewStaffKeepsTheSystemOrderInABlockThatHidesStaves)
{
    CKVBlock* block = Block(0);
    ASSERT_EQ(block->GetStaffNum(), 3);
    // The first block hides system staff 1, leaving it two staves. The lower block's top edge is
    // recorded so the test can show that the insert pushes it down.
    block->DeleteStaff(1, 1);
    const int lowerTop = Block(1)->m_rcBlock.top;
    // The new staff lands at system index 2. The hiding block shows it between staff 0 and the old
    // staff 2, now 3, which keeps the system's order and gives that block three staves again.
    ASSERT_EQ(Doc().InsertStaves(1, 1, 0, 1, CKVSystem::MODE_NORMAL, 5, 100), 1);
    CKVSystem* system = score->System();
    ASSERT_EQ(system->GetStaffNum(), 4);
    block = Block(0);
    ASSERT_EQ(block->GetStaffNum(), 3);
    EXPECT_EQ(block->GetStaff(0), system->GetStaff(0));
    EXPECT_EQ(block->GetStaff(1), system->GetStaff(2));
    EXPECT_EQ(block->GetStaff(2), system->GetStaff(3));
    // A block that shows every staff shows the new one in its place.
    EXPECT_EQ(Block(1)->GetStaff(2), system->GetStaff(2));
    // The new staff takes height in the block that shows every staff, so the block below starts
    // lower.
    EXPECT_GT(Block(1)->m_rcBlock.top, lowerTop);
}

TEST_F(StaffInsertTest, BadIndexesAndUnrecordedDocumentsAreRefused)
{
    // The first two calls use out-of-range values in the first and third arguments. The third is
    // refused only because recording is off, and the count of 3 shows none of them changed the
    // system.
    EXPECT_EQ(Doc().InsertStaves(3, 1, 0, 1, CKVSystem::MODE_NORMAL, 5, 100), 0);
    EXPECT_EQ(Doc().InsertStaves(0, 1, 5, 1, CKVSystem::MODE_NORMAL, 5, 100), 0);
    Doc().m_bBackupRecord = 0;
    EXPECT_EQ(Doc().InsertStaves(0, 1, 0, 1, CKVSystem::MODE_NORMAL, 5, 100), 0);
    EXPECT_EQ(score->System()->GetStaffNum(), 3);
}

class TimeSignatureTest : public kvtest::SelectionTest {
protected:
    int Set(const char* num, const char* den, BYTE n, BYTE d, int display = 1, int pickup = 0, int all = 1)
    {
        // The API takes writable strings, so the literals are cast. The second argument stays 3
        // for every call through this helper.
        return Doc().SetPakToMeas(0, 3, n, d, const_cast<char*>(num), const_cast<char*>(den), display, pickup, 1,
                                  all);
    }
};

TEST_F(TimeSignatureTest, ACompositeMeterIsSetOnTheWholeColumn)
{
    score->Note(Meas(0, 0), {.x = 0});
    score->Note(Meas(0, 0), {.x = 64});
    // The measure starts with its time signature hidden, so the checks below show that a displayed
    // change clears the hidden bit and sets the shown bit.
    Meas(0, 0)->m_byOptions = CKVMeas::OPT_TIME_HIDDEN;
    EXPECT_EQ(Set("3+2", "8", 5, 8), 1);
    for (int staff = 0; staff < 2; ++staff) {
        CKVMeas* m = Meas(staff, 0);
        EXPECT_EQ(m->m_nTimeNum, 5);
        EXPECT_EQ(m->m_nTimeDen, 8);
        // A 5/8 measure is 600 ticks: 960 per whole note times 5/8.
        EXPECT_EQ(m->m_nLength, 600);
        EXPECT_EQ(m->m_byTimeStyle, 3);
        EXPECT_STREQ(m->m_szTimeNumText, "3+2");
        EXPECT_STREQ(m->m_szTimeDenText, "8");
        EXPECT_TRUE(m->m_byOptions & CKVMeas::OPT_TIME_SHOWN);
        EXPECT_FALSE(m->m_byOptions & CKVMeas::OPT_TIME_HIDDEN);
    }
    // The second note at x 64 keeps its start of 240 ticks under the new meter.
    EXPECT_EQ(Meas(0, 0)->GetMsg(1)->m_nStartTime, 240);
    // Only the measure the call names is changed. The next measure keeps its 4/4.
    EXPECT_EQ(Meas(1, 1)->m_nTimeNum, 4);
}

TEST_F(TimeSignatureTest, PlainMetersPickupsAndTheCurrentStaff)
{
    // Hidden, with a pickup, and plain texts: the six leading bytes of both text fields are zero,
    // so no composite text is stored for a plain meter.
    EXPECT_EQ(Set("4", "4", 4, 4, 0, 1), 1);
    CKVMeas* m = Meas(0, 0);
    EXPECT_EQ(std::string(m->m_szTimeNumText, 6), std::string(6, '\0'));
    EXPECT_EQ(std::string(m->m_szTimeDenText, 6), std::string(6, '\0'));
    EXPECT_TRUE(m->m_wObjWord & CKVMeas::PICKUP);
    EXPECT_TRUE(m->m_byOptions & CKVMeas::OPT_TIME_HIDDEN);
    EXPECT_FALSE(m->m_byOptions & CKVMeas::OPT_TIME_SHOWN);

    Doc().m_pCurStaff = score->Staff(1);
    // With the last argument 0, only the current staff's measure changes, and without a pickup its
    // pickup bit is cleared.
    EXPECT_EQ(Set("3", "4", 3, 4, 1, 0, 0), 1);
    EXPECT_EQ(Meas(0, 0)->m_nTimeNum, 4);
    EXPECT_EQ(Meas(1, 0)->m_nTimeNum, 3);
    EXPECT_FALSE(Meas(1, 0)->m_wObjWord & CKVMeas::PICKUP);
}

TEST_F(TimeSignatureTest, ASelectedOssiaBlockLimitsTheChange)
{
    CKVBlock* ossia = AddOssiaBlock(3);
    RECT none {0, 0, 0, 0};
    // An empty rectangle selects the ossia block's staff, which is enough for the page to report
    // that block as selected.
    Doc().AddSelRect(SelRect::kBlockStaff, &none, nullptr, ossia->GetStaff(0), ossia);
    ASSERT_EQ(Page(0)->GetSelOssiaBlock(), ossia);
    EXPECT_EQ(Set("2", "4", 2, 4), 1);
    EXPECT_EQ(ossia->GetStaff(0)->GetMeas(0)->m_nTimeNum, 2);
    // Only the ossia staff's measure takes 2/4. The same column on both main staves keeps 4/4.
    EXPECT_EQ(Meas(0, 0)->m_nTimeNum, 4);
    EXPECT_EQ(Meas(1, 0)->m_nTimeNum, 4);
}

TEST_F(TimeSignatureTest, TheSelectedOssiaBlockIsFoundBySelectionOrCursor)
{
    CKVBlock* ossia = AddOssiaBlock(3);
    EXPECT_EQ(Page(0)->GetSelOssiaBlock(), nullptr);
    // A whole-score staff record selects the staff in every block.
    SelectStaff(1);
    EXPECT_EQ(Block(0)->IsStaffSelected(score->Staff(1)), 1);
    EXPECT_EQ(Block(0)->IsStaffSelected(score->Staff(0)), 0);
    // A null staff asks whether any staff of the block is selected. It is true for the main block
    // but not for the ossia block, and the page then reports no selected ossia block.
    EXPECT_EQ(Block(0)->IsStaffSelected(nullptr), 1);
    EXPECT_EQ(ossia->IsStaffSelected(nullptr), 0);
    EXPECT_EQ(Page(0)->GetSelOssiaBlock(), nullptr);
    // A block-staff record names its block only.
    Doc().RemoveAllSelRect(kResetDrag, kClearSelRects);
    SelectBlockStaff(0, 1);
    EXPECT_EQ(Block(1)->IsStaffSelected(score->Staff(0)), 1);
    EXPECT_EQ(Block(0)->IsStaffSelected(score->Staff(0)), 0);
    // Without a selection the cursor's ossia block is the one.
    Doc().RemoveAllSelRect(kResetDrag, kClearSelRects);
    // With the selection cleared, setting the cursor's block to the ossia block is enough for the
    // page to return it.
    Doc().m_pCurBlock = ossia;
    EXPECT_EQ(Page(0)->GetSelOssiaBlock(), ossia);
}

TEST_F(TimeSignatureTest, BadMetersAreRefusedWithNothingChanged)
{
    // Refused meters return -1: a null or empty numerator text, a zero denominator or numerator,
    // and 64 over 1. The length check then shows the measure kept its 960 ticks.
    EXPECT_EQ(Doc().SetPakToMeas(0, 0, 3, 4, nullptr, nullptr, 1, 0, 1, 1), -1);
    EXPECT_EQ(Set("", "4", 3, 4), -1);
    EXPECT_EQ(Set("4", "0", 4, 0), -1);
    EXPECT_EQ(Set("0", "4", 0, 4), -1);
    EXPECT_EQ(Set("64", "1", 64, 1), -1);
    EXPECT_EQ(Meas(0, 0)->m_nTimeNum, 4);
    EXPECT_EQ(Meas(0, 0)->m_nLength, 960);
    // A measure index past the end gives 0 rather than -1, a different return from the refused
    // meters.
    EXPECT_EQ(Doc().SetPakToMeas(99, 0, 3, 4, const_cast<char*>("3"), nullptr, 1, 0, 1, 1), 0);
}

TEST_F(TimeSignatureTest, LongTextsAreCutToTheirFields)
{
    std::vector<char> text(41, '7');
    // Forty 7s and a terminator, far longer than the numerator field.
    text[40] = '\0';
    EXPECT_EQ(Doc().SetPakToMeas(0, 0, 7, 8, text.data(), nullptr, 1, 0, 0, 1), 1);
    CKVMeas* m = Meas(0, 0);
    // Read from the field's start, the first 16 bytes are six zero bytes, nine 7s and a zero byte,
    // so the long text is cut to fit with its terminator.
    EXPECT_EQ(std::string(m->m_szTimeNumText, 16), std::string(6, '\0') + std::string(9, '7') + '\0');
}

TEST_F(TimeSignatureTest, TheStoredFormTakesItsValuesAsGiven)
{
    // This overload takes the length and style directly: 720 and 2 are stored unchanged and not
    // derived from 3/4, as 3/4 would give 720 anyway but style 2 is taken as passed.
    EXPECT_EQ(Doc().SetPakToMeas(0, -1, 720, 2, 3, 4, const_cast<char*>("3"), const_cast<char*>("4")), 1);
    CKVMeas* m = Meas(1, 0);
    EXPECT_EQ(m->m_nLength, 720);
    // The marker reads 0xFFFF, all sixteen bits set.
    EXPECT_EQ(m->m_wMarker, 0xFFFF);
    EXPECT_EQ(m->m_byTimeStyle, 2);
    EXPECT_STREQ(m->m_szTimeNumText, "3");
    // A length of 0 is refused with 0, and the measure keeps the 720 set before.
    EXPECT_EQ(Doc().SetPakToMeas(0, -1, 0, 2, 3, 4, nullptr, nullptr), 0);
    EXPECT_EQ(m->m_nLength, 720);
}

} // namespace
