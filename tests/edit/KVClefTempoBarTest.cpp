// Clef changes made and removed, tempo marks and measure tempi, key
// symbols, bar lines, repeat endings and multi-measure rests.

#include "document/SelRect.h"
#include "model/KVMeas.h"
#include "model/KVMsg.h"
#include "model/KVStaff.h"
#include "model/KVSystem.h"
#include "model/PitchMath.h"
#include "support/ScoreIntegrity.h"
#include "support/Spelling.h"
#include "support/StructureSupport.h"
#include "timing/TieLinks.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// Tests the document's commands for clef changes, tempo marks, measure tempi, key symbols, bar
// lines, repeat endings, multi-measure rests and block order, on a score of three staves of twelve
// measures that SetUp builds. Most tests run a command inside WithBackup or StepOnly, which check
// that undo and redo give the score back, and then read the measures' fields through score->Meas.
// The long tie test rebuilds the score for each row, lays out tied notes, runs a command, and
// checks the tie end's key and drawn step. It then checks that the tie survives SwitchTieSlur and
// that BindNoteByTie can take it off and put it back. FindKind, InitClefs and Clefs turn measures
// into plain values to compare against.
class ClefTempoBarTest : public kvtest::StructureTest {
protected:
    void SetUp() override
    {
        StructureTest::SetUp();
        // Three staves of twelve measures each; InitClefs and Clefs assume twelve measures, so
        // tests that call Make(2, 4) must not use them.
        Make(3, 12);
    }

    // Round trips under the host's step: with its whole-document backup, or
    // for commands that back up what they change, the step alone.
    void WithBackup(const std::function<void()>& command) { ExpectRoundTrip(command, kvtest::kCallerBacksUp); }
    void StepOnly(const std::function<void()>& command) { ExpectRoundTrip(command, kvtest::kCommandBacksUp); }

    // Scans only the measure's own message list by index and skips null entries. Returns the first
    // message of that kind, or nullptr when there is none.
    static CKVMsg* FindKind(CKVMeas* meas, BYTE kind)
    {
        for (short i = 0; i < meas->GetMsgNum(); ++i)
            if (CKVMsg* msg = meas->GetMsg(i); msg && msg->m_byKind == kind)
                return msg;
        return nullptr;
    }
    // Reads m_byInitClef, the clef at the start of the measure, for all twelve measures of one
    // staff.
    std::vector<int> InitClefs(int staff)
    {
        std::vector<int> clefs;
        for (int i = 0; i < 12; ++i)
            clefs.push_back(score->Meas(staff, i)->m_byInitClef);
        return clefs;
    }
    // Builds the expected clefs: 1 everywhere and 2 from bassFrom through bassTo inclusive.
    // Clefs(2, 11) gives two 1s, then ten 2s; Clefs(1, 0) is an empty range, so all twelve are 1.
    static std::vector<int> Clefs(int bassFrom, int bassTo)
    {
        std::vector<int> clefs(12, 1);
        for (int i = bassFrom; i <= bassTo; ++i)
            clefs[i] = 2;
        return clefs;
    }
    // Zero-filled apart from its height and face name, so the rest tests can compare all of its
    // bytes against the copy stored in a multi-measure rest.
    static LOGFONTA Font()
    {
        LOGFONTA font {};
        font.lfHeight = 12;
        std::strcpy(font.lfFaceName, "Numbers");
        return font;
    }
};

TEST_F(ClefTempoBarTest, AClefChangeInsideAMeasureRulesTheMeasuresAfterIt)
{
    // Works out the measure-relative x for absolute x 40 before the insert, so the expected value
    // does not depend on what the command does.
    const short word = score->Meas(0, 1)->AbsXToMeasX(40);
    WithBackup([&] { EXPECT_EQ(Doc().InsertNewClefMsg(score->Meas(0, 1), 2, 40), 1); });
    CKVMsg* change = FindKind(score->Meas(0, 1), MSG_CLEF);
    ASSERT_NE(change, nullptr);
    // The clef type of a clef change is held in m_wDuration.
    EXPECT_EQ(change->m_wDuration, 2);
    // The stored x is the measure x clamped to 0..255.
    EXPECT_EQ(change->m_nPosX, std::clamp<short>(word, 0, 255));
    EXPECT_EQ(change->m_nPosY, 0);
    // Measure 1 holds the change and keeps treble at its start; measures 2 through 11 now start in
    // bass.
    EXPECT_EQ(InitClefs(0), Clefs(2, 11));
    EXPECT_TRUE(host.beeps.empty());

    // Removing it gives the measures after it back the clef before it.
    kvtest::ExpectRoundTrip(Doc(), [&] { EXPECT_EQ(Doc().UpdateDelClefType(change), 1); });
    // Undo has already been checked inside the round trip; this is the state after redo: no
    // symbol, and all twelve measures treble.
    EXPECT_EQ(FindKind(score->Meas(0, 1), MSG_CLEF), nullptr);
    EXPECT_EQ(InitClefs(0), Clefs(1, 0));
}

// The drum staff refuses without changing a byte and without a beep. The KIND_FREE_LINE staff
// takes the change and carries bass on through its later measures.
TEST_F(ClefTempoBarTest, DrumStavesRefuseClefChangesQuietlyAndTablatureTakesThem)
{
    score->Staff(1)->m_byStaffKind = CKVStaff::KIND_DRUM;
    score->Staff(2)->m_byStaffKind = CKVStaff::KIND_FREE_LINE;
    const std::string before = kvtest::CanonicalDump(Doc());
    EXPECT_EQ(Doc().InsertNewClefMsg(score->Meas(1, 1), 2, 40), 0);
    EXPECT_EQ(kvtest::CanonicalDump(Doc()), before);
    EXPECT_TRUE(host.beeps.empty());
    EXPECT_EQ(Doc().InsertNewClefMsg(score->Meas(2, 1), 2, 40), 1);
    EXPECT_EQ(InitClefs(2), Clefs(2, 11));
    // A null measure is refused with 0.
    EXPECT_EQ(Doc().InsertNewClefMsg(nullptr, 2, 40), 0);
}

// DeleteMsg on a clef change also gives the following measures their old clef back. One undo
// returns the state right after the insert: the symbol and the bass measures both come back.
TEST_F(ClefTempoBarTest, DeletingAClefChangeThroughTheDocumentUndoesInOneStep)
{
    Doc().ResetBackup();
    Doc().ObjectBackup(1);
    ASSERT_EQ(Doc().InsertNewClefMsg(score->Meas(0, 1), 2, 40), 1);
    const std::string before = kvtest::CanonicalDump(Doc());
    CKVMsg* change = FindKind(score->Meas(0, 1), MSG_CLEF);
    ASSERT_NE(change, nullptr);
    Doc().DeleteMsg(change, 1);
    EXPECT_EQ(FindKind(score->Meas(0, 1), MSG_CLEF), nullptr);
    EXPECT_EQ(InitClefs(0), Clefs(1, 0));
    Doc().MultiUndoStart();
    EXPECT_EQ(kvtest::CanonicalDump(Doc()), before);
    EXPECT_NE(FindKind(score->Meas(0, 1), MSG_CLEF), nullptr);
    EXPECT_EQ(InitClefs(0), Clefs(2, 11));
}

// score->ClefChange places the symbol without touching later measures. UpdateClefType then carries
// bass from measure 2 to the end, recording its own undo step.
TEST_F(ClefTempoBarTest, TheClefInForceIsCarriedFromAMeasureToTheEnd)
{
    score->ClefChange(score->Meas(0, 1), 100, 2);
    StepOnly([&] { Doc().UpdateClefType(score->Meas(0, 1)); });
    EXPECT_EQ(InitClefs(0), Clefs(2, 11));
}

// A clef change before the note a tie runs into, on each path a clef change
// takes: that note is drawn at its key under the clef in force where it
// stands, at its first note's step (a note that carried its key over the bar
// line writing nothing still does), the two stay tied, and undo gives the
// score back. So too where the tie tool gives a chain of ties that joined
// two steps another key.
TEST_F(ClefTempoBarTest, ATieEndStandsAtItsKeyUnderTheClefInForceAtIt)
{
    // Clef codes match the 1 and 2 that Clefs uses. The keys are MIDI numbers: kASharp4 and
    // kBFlat4 are both 70, and kGSharp4 and kAFlat4 are both 68, so only the spelling tells each
    // pair apart.
    constexpr BYTE kTreble = 1;
    constexpr BYTE kBass = 2;
    constexpr BYTE kTrebleOctaveDown = 6;
    constexpr BYTE kC5 = 72;
    constexpr BYTE kGSharp4 = 68;
    constexpr BYTE kASharp4 = 70;
    constexpr BYTE kBFlat4 = 70;
    constexpr BYTE kAFlat4 = 68;
    // Plain ints, because rows use them both as a key and as the natural step that PitchOfPosition
    // returns.
    constexpr int kG4 = 67;
    constexpr int kA4 = 69;
    constexpr int kB4 = 71;
    // Line spacing 8: a step is 4 units up from E4 on the bottom line.
    constexpr short kC5Y = -20;
    // Traced from E4 at 0: F4 is -4, G4 -8, A4 -12, B4 -16, C5 -20.
    constexpr short kG4Y = -8;
    constexpr short kA4Y = -12;
    constexpr short kB4Y = -16;
    // Puts a note in staff 0 and sets its key apart from its y. This lets the key and the drawn
    // line disagree, as a G#4 drawn on the G line does.
    const auto note = [&](int m, short x, short y, BYTE code, BYTE key, BYTE voice = 1, BYTE accidental = 0) {
        CKVMsg* made =
            score->Note(score->Meas(0, m), {.x = x, .y = y, .code = code, .voice = voice, .accidental = accidental});
        made->SetMidiKey(key);
        return made;
    };
    // Two tied half notes at x 0 and 128 of measure 1; the second may be in another voice.
    const auto halves = [&](short y, BYTE key, BYTE secondVoice) {
        score->Tie(note(1, 0, y, DUR_HALF, key), note(1, 128, y, DUR_HALF, key, secondVoice));
    };
    // A whole G#4 that writes its sharp in measure m - 1, tied to a whole G#4 in measure m that
    // writes none.
    const auto overTheBar = [&](int m) {
        score->Tie(note(m - 1, 0, kG4Y, DUR_WHOLE, kGSharp4, 1, ACCI_SHARP), note(m, 0, kG4Y, DUR_WHOLE, kGSharp4));
    };
    // A B flat that writes its flat, then one the flat in force gives,
    // tied over the bar line to one that carries the flat and writes none.
    const auto carriedFlat = [&] {
        note(0, 0, kB4Y, DUR_QUARTER, kBFlat4, 1, ACCI_FLAT);
        score->Tie(note(0, 128, kB4Y, DUR_HALF, kBFlat4), note(1, 0, kB4Y, DUR_HALF, kBFlat4));
    };
    // Inserts a bass clef at measure x 100. With the widths set below, that place lies between
    // notes at 0 and 128.
    const auto middle = [&](int m) {
        EXPECT_EQ(Doc().InsertNewClefMsg(score->Meas(0, m), kBass, score->Meas(0, m)->MeasXToAbsX(100, MSG_CLEF)), 1);
    };
    // Only the row that deletes a clef change sets this, in its layout, just before its own
    // command reads it.
    CKVMsg* change = nullptr;
    // Chooses the round trip: HostBacksUp runs WithBackup, CommandBacksUp runs StepOnly, and
    // CommandOpensIt runs kvtest::ExpectRoundTrip directly.
    enum class Step { HostBacksUp, CommandBacksUp, CommandOpensIt };
    struct Row {
        const char* name;
        std::function<void()> layout;
        std::function<void()> command;
        // Row fields: the tied-into note's measure, its expected key, and the natural key of the
        // line it must be drawn on under the given clef. drawnRightBefore turns off the spelling
        // check before the command.
        int measure; // of the note the tie runs into
        BYTE key;
        int step;    // the natural key of its line or space
        BYTE clef = kBass;
        Step undo = Step::HostBacksUp;
        bool drawnRightBefore = true;
    };
    // A G#4 that writes its sharp before the bar line, tied over it to the
    // A flat four flats give (a tie between two steps), after a G4 or not.
    constexpr bool kWithoutG = false;
    // Four flats from measure 2 on. The G#4 at x 128 of measure 1 is tied to a note drawn on the A
    // line with key 68, so this tie joins two lines.
    const auto overTheBarAsAFlat = [&](bool withG) {
        score->Setup(score->Meas(0, 2), {.keyType = CKVMeas::KEY_FLATS, .keyCount = 4});
        if (withG)
            note(1, 0, kG4Y, DUR_HALF, kG4);
        score->Tie(note(1, 128, kG4Y, DUR_HALF, kGSharp4, 1, ACCI_SHARP), note(2, 0, kA4Y, DUR_HALF, kGSharp4));
    };
    const std::vector<Row> rows {
        {"the G4 before a G#4 tied over the bar line to an A flat tied onto the G#4",
         [&] { overTheBarAsAFlat(!kWithoutG); },
         [&] {
             CKVMeas* meas = score->Meas(0, 1);
             // Messages 0 and 1 of measure 1 are the G4 and the G#4. The expectation is that the
             // chain's end in measure 2 then carries G4's key at G4's step.
             EXPECT_EQ(Doc().BindNoteByTie(meas->GetMsg(0), meas->GetMsg(1), 10, 4, 14, kSetGivenShape, kTieAlways,
                                           kTieSideByNote),
                       1);
         },
         2, kG4, kG4, kTreble},
        {"an A4 after an A flat tied from a G#4 over the bar line tied onto the A flat, the chain standing at the "
         "step of the G#4",
         [&] {
             overTheBarAsAFlat(kWithoutG);
             note(2, 128, kA4Y, DUR_HALF, kA4, 1, ACCI_NATURAL);
         },
         [&] {
             CKVMeas* meas = score->Meas(0, 2);
             // Ties message 1, the A4 natural, onto message 0, the A flat. The chain ends at the
             // A4's key but stands at the G#4's step.
             EXPECT_EQ(Doc().BindNoteByTie(meas->GetMsg(1), meas->GetMsg(0), 10, 4, 14, kSetGivenShape, kTieAlways,
                                           kTieSideByNote),
                       1);
         },
         2, kA4, kG4, kTreble},
        {"a bass clef between a C5 and the C5 it is tied to", [&] { halves(kC5Y, kC5, 1); }, [&] { middle(1); }, 1,
         kC5, kC5},
        {"a bass clef between a C5 of voice 1 and the C5 of voice 2 it is tied to", [&] { halves(kC5Y, kC5, 2); },
         [&] { middle(1); }, 1, kC5, kC5},
        {"in six sharps, a bass clef between an A#4 the key gives and the A#4 it is tied to",
         [&] {
             score->Setup(score->Meas(0, 1), {.keyType = CKVMeas::KEY_SHARPS, .keyCount = 6});
             halves(kA4Y, kASharp4, 1);
         },
         [&] { middle(1); }, 1, kASharp4, kA4},
        {"a bass clef after a G#4 that writes its sharp and is tied over the bar line", [&] { overTheBar(2); },
         [&] { middle(1); }, 2, kGSharp4, kG4},
        {"a bass clef at the start of the measure a G#4 that writes its sharp is tied into", [&] { overTheBar(2); },
         [&] { EXPECT_EQ(Doc().InsertNewClefMsg(score->Meas(0, 2), kBass, 0), 1); }, 2, kGSharp4, kG4},
        {"the clef of the measure a G#4 that writes its sharp is tied into made bass", [&] { overTheBar(2); },
         [&] { EXPECT_EQ(Doc().UpdateClefType(score->Meas(0, 2), kBass, 0), 1); }, 2, kGSharp4, kG4},
        {"the clef in force carried on over a bass clef put between a C5 and the C5 it is tied to",
         [&] {
             halves(kC5Y, kC5, 1);
             score->ClefChange(score->Meas(0, 1), 100, kBass);
         },
         [&] { Doc().UpdateClefType(score->Meas(0, 1)); }, 1, kC5, kC5, kBass, Step::CommandBacksUp, false},
        {"a bass clef between a B flat that writes its flat and the B flat it is tied to, which ties on over the "
         "bar line",
         [&] {
             CKVMsg* held = note(1, 128, kB4Y, DUR_HALF, kBFlat4);
             score->Tie(note(1, 0, kB4Y, DUR_HALF, kBFlat4, 1, ACCI_FLAT), held);
             score->Tie(held, note(2, 0, kB4Y, DUR_WHOLE, kBFlat4));
         },
         [&] { middle(1); }, 2, kBFlat4, kB4},
        {"the clef of the measures after a measure made bass up to one of another clef, a C flat that the flat "
         "in force gives tied on within its measure and over the bar line to a C flat there",
         [&] {
             // Same key as B4: the C flat sounds B4.
             constexpr BYTE kCFlat5 = 71;
             note(1, 0, kC5Y, DUR_EIGHTH, kC5);
             note(1, 32, kC5Y, DUR_EIGHTH, kCFlat5, 1, ACCI_FLAT);
             CKVMsg* held = note(1, 128, kC5Y, DUR_QUARTER, kCFlat5);
             score->Tie(note(1, 64, kC5Y, DUR_QUARTER, kCFlat5), held);
             int dy = 0;
             // ClefShift gives the y offset between treble and bass at line spacing 8. Adding it
             // keeps the bass-clef note at the same pitch as kC5Y gives under treble.
             ASSERT_TRUE(kvpitch::ClefShift(kTreble, kBass, kvpitch::UnitsOf(8), dy));
             score->Setup(score->Meas(0, 2), {.clef = kBass});
             score->Tie(held, note(2, 0, static_cast<short>(kC5Y + dy), DUR_WHOLE, kCFlat5, 1, ACCI_FLAT));
         },
         [&] {
             CKVMeas* meas = score->Meas(0, 0);
             EXPECT_EQ(Doc().UpdateClefType(meas, kBass, meas->MeasXToAbsX(100, MSG_CLEF)), 1);
         },
         1, kB4, kB4},
        {"a bass clef after a B flat that carries its flat over the bar line", carriedFlat, [&] { middle(1); }, 1,
         kBFlat4, kB4, kTreble},
        {"a bass clef put before a G#4 that writes its sharp where a key symbol's sharp stands at G under the bass "
         "clef, tied to the G#4 after it",
         [&] {
             // A key symbol's accidental is held in m_wDuration, as a clef change's type is.
             score->Symbol(score->Meas(0, 2), MSG_KEYSIGN, 0, 0)->m_wDuration = ACCI_SHARP;
             score->Tie(note(2, 32, kG4Y, DUR_QUARTER, kGSharp4, 1, ACCI_SHARP), note(2, 128, kG4Y, DUR_HALF, kGSharp4));
         },
         [&] { middle(1); }, 2, kGSharp4, kG4},
        {"a bass clef put before a G#4 that writes its sharp and a G4 that writes its natural, tied to the G4 "
         "after it, where a key symbol's natural stands at G under the bass clef",
         [&] {
             score->Symbol(score->Meas(0, 2), MSG_KEYSIGN, 0, 0)->m_wDuration = ACCI_NATURAL;
             note(2, 32, kG4Y, DUR_QUARTER, kGSharp4, 1, ACCI_SHARP);
             score->Tie(note(2, 96, kG4Y, DUR_QUARTER, kG4, 1, ACCI_NATURAL), note(2, 160, kG4Y, DUR_QUARTER, kG4));
         },
         [&] { middle(1); }, 2, kG4, kG4},
        {"a bass clef taken away after a B flat that carries its flat over the bar line",
         [&] {
             carriedFlat();
             change = score->ClefChange(score->Meas(0, 1), 200, kBass);
         },
         [&] { EXPECT_EQ(Doc().UpdateDelClefType(change), 1); }, 1, kBFlat4, kB4, kTreble, Step::CommandOpensIt},
        {"a staff retyped as one line of drum sounds and back, an A flat that writes its flat tied over the bar "
         "line into a measure of its own clef",
         [&] {
             score->Tie(note(1, 0, kA4Y, DUR_WHOLE, kAFlat4, 1, ACCI_FLAT), note(2, 0, kA4Y, DUR_WHOLE, kAFlat4));
             EXPECT_EQ(Doc().UpdateClefType(score->Meas(0, 2), kBass, 0), 1);
         },
         [&] {
             Doc().ChangeStaffType(0, CKVSystem::MODE_ONE_LINE_DRUM, kTreble, 5, 100);
             Doc().ChangeStaffType(0, CKVSystem::MODE_NORMAL, kTreble, 5, 100);
         },
         2, kAFlat4, kA4},
        {"a staff retyped as one line of drum sounds and back, in five flats with a key symbol's natural at G, a G4 "
         "that writes its natural tied to the G4 after it",
         [&] {
             score->Setup(score->Meas(0, 2), {.keyType = CKVMeas::KEY_FLATS, .keyCount = 5});
             score->Symbol(score->Meas(0, 2), MSG_KEYSIGN, 0, kG4Y)->m_wDuration = ACCI_NATURAL;
             score->Tie(note(2, 32, kG4Y, DUR_QUARTER, kG4, 1, ACCI_NATURAL), note(2, 128, kG4Y, DUR_QUARTER, kG4));
         },
         [&] {
             Doc().ChangeStaffType(0, CKVSystem::MODE_ONE_LINE_DRUM, kTreble, 5, 100);
             Doc().ChangeStaffType(0, CKVSystem::MODE_NORMAL, kTreble, 5, 100);
         },
         2, kG4, kG4, kTreble},
        {"a staff retyped as a staff of six lines, a G#4 that writes its sharp tied over the bar line into a "
         "measure of its own clef",
         [&] {
             score->Tie(note(1, 0, kG4Y, DUR_WHOLE, kGSharp4, 1, ACCI_SHARP),
                        note(2, 0, kG4Y, DUR_WHOLE, kGSharp4, 1, ACCI_SHARP));
             EXPECT_EQ(Doc().UpdateClefType(score->Meas(0, 2), kBass, 0), 1);
         },
         [&] { Doc().ChangeStaffType(0, CKVSystem::MODE_FREE_LINE, kTreble, 6, 100); }, 2, kGSharp4, kG4},
        {"a staff retyped as a drum staff of the second kind and back with the cursor in a later block, a G#4 that "
         "writes its sharp in its first measure tied over a bass clef there to the G#4 after it",
         [&] {
             int dy = 0;
             ASSERT_TRUE(kvpitch::ClefShift(kTreble, kBass, kvpitch::UnitsOf(8), dy));
             score->ClefChange(score->Meas(0, 0), 100, kBass);
             score->Tie(note(0, 0, kG4Y, DUR_QUARTER, kGSharp4, 1, ACCI_SHARP),
                        note(0, 128, static_cast<short>(kG4Y + dy), DUR_HALF, kGSharp4, 2, ACCI_SHARP));
         },
         [&] {
             // Puts the cursor in block 1 of page 0 before the staff is retyped, while the tied
             // notes sit in measure 0.
             Doc().m_pCurBlock = Block(0, 1);
             Doc().ChangeStaffType(0, CKVSystem::MODE_DRUM_SECOND, kTreble, 5, 100);
             Doc().ChangeStaffType(0, CKVSystem::MODE_NORMAL, kTreble, 5, 100);
         },
         0, kGSharp4, kG4},
        {"a staff retyped as one line of drum sounds and back, in three sharps, a G#4 that writes its sharp tied "
         "over the bar line into a measure of another clef, where the tie hides the natural it holds",
         [&] {
             score->Setup(score->Meas(0, 1), {.keyType = CKVMeas::KEY_SHARPS, .keyCount = 3});
             CKVMsg* end = note(2, 0, kG4Y, DUR_WHOLE, kGSharp4);
             score->Tie(note(1, 0, kG4Y, DUR_WHOLE, kGSharp4, 1, ACCI_SHARP), end);
             EXPECT_EQ(Doc().UpdateClefType(score->Meas(0, 2), kBass, 0), 1);
             // Writes a natural onto the tie end after the clef update, so the tie hides an
             // accidental that the note holds.
             kvpitch::SetAccidentalCode(*end, ACCI_NATURAL);
         },
         [&] {
             Doc().ChangeStaffType(0, CKVSystem::MODE_ONE_LINE_DRUM, kTreble, 5, 100);
             Doc().ChangeStaffType(0, CKVSystem::MODE_NORMAL, kTreble, 5, 100);
         },
         2, kGSharp4, kG4},
        {"the clef of the measure an A flat that writes its flat begins a chain of ties in made treble an octave "
         "down, the chain running on over the bar line into a bass clef that stays",
         [&] {
             constexpr short kBassA4Y = -60;
             score->ClefChange(score->Meas(0, 2), 200, kBass);
             score->Setup(score->Meas(0, 3), {.clef = kBass});
             CKVMsg* middleNote = note(2, 0, kA4Y, DUR_HALF, kAFlat4, 1, ACCI_FLAT);
             score->Tie(note(1, 128, kA4Y, DUR_HALF, kAFlat4, 1, ACCI_FLAT), middleNote);
             score->Tie(middleNote, note(3, 0, kBassA4Y, DUR_HALF, kAFlat4, 1, ACCI_FLAT));
         },
         [&] { EXPECT_EQ(Doc().UpdateClefType(score->Meas(0, 1), kTrebleOctaveDown, 0), 1); }, 2, kAFlat4, kG4,
         kTrebleOctaveDown},
    };
    // Matches the line spacing of 8 that the y constants assume.
    const kvpitch::StaffUnits units = kvpitch::UnitsOf(8);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh score per row, so no layout or undo history leaks from one row into the next.
        Make(3, 12);
        // Measures as wide as their scale, so that a place inside one is
        // a place between its notes.
        for (int m = 0; m < 4; ++m) {
            // Only measures 0 to 3 are resized, because no row places notes beyond measure 3.
            score->Meas(0, m)->m_rcMeas = CRect(0, 0, CKVMeas::SCALE, 64);
            score->Meas(0, m)->m_nRealWidth = 0;
        }
        row.layout();
        score->Settle();
        // The row that carries a clef change on skips this check, because its layout places a clef
        // symbol whose later measures have not been updated yet.
        if (row.drawnRightBefore) {
            ASSERT_EQ(kvtest::Joined(kvtest::SpellingProblems(Doc())), "");
        }
        if (row.undo == Step::HostBacksUp)
            WithBackup(row.command);
        else if (row.undo == Step::CommandBacksUp)
            StepOnly(row.command);
        else
            kvtest::ExpectRoundTrip(Doc(), row.command);
        EXPECT_EQ(kvtest::Joined(kvtest::SpellingProblems(Doc())), "");
        // Scans by index and keeps the last message flagged as a tie end, so a measure with
        // several tie ends is judged by its last one.
        CKVMsg* end = nullptr;
        for (short i = 0; i < score->Meas(0, row.measure)->GetMsgNum(); ++i)
            if (CKVMsg* msg = score->Meas(0, row.measure)->GetMsg(i); msg && (msg->m_wFlag & MSGFLAG_TIE_END))
                end = msg;
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end->GetMidiKey(), row.key);
        // Converts the note's y back to a natural key under the row's clef. A mismatch means the
        // note moved to another line.
        EXPECT_EQ(kvpitch::PitchOfPosition(end->m_nPosY, row.clef, units).key, row.step) << "drawn at another step";

        // The two notes stand at one step: the measure's ties judged again
        // keep the tie, and the tie command takes it off and binds it anew.
        CKVMsg* start = tielink::TiedFrom(*end);
        ASSERT_NE(start, nullptr);
        // Judging the measure's ties again must keep a tie between notes on one line, not turn it
        // into a slur.
        score->Meas(0, row.measure)->SwitchTieSlur();
        EXPECT_EQ(tielink::TiedFrom(*end), start) << "the tie became a slur";
        // With kTieToggles, the first call removes the existing tie and the second binds the same
        // pair again; both return 1.
        EXPECT_EQ(Doc().BindNoteByTie(start, end, 0, 0, 0, kKeepPlacedShape, kTieToggles, 0), 1);
        EXPECT_EQ(tielink::TiedFrom(*end), nullptr);
        EXPECT_EQ(Doc().BindNoteByTie(start, end, 0, 0, 0, kKeepPlacedShape, kTieToggles, 0), 1);
        EXPECT_EQ(tielink::TiedFrom(*end), start) << "the tie command refused the pair";
        EXPECT_EQ(kvtest::Joined(kvtest::SpellingProblems(Doc())), "");
    }
}

// SetTempoSign is run on a loose message outside the score, so only the fields it writes are
// checked.
TEST_F(ClefTempoBarTest, TempoMarks)
{
    CKVMsg mark;
    mark.m_byKind = MSG_TEMPO;
    unsigned char text[] = {'=', '8', '0'};
    // The numbers check only that the given tempo, type and flags lead to these fields; the second
    // call shows that other arguments give other heights and head types.
    EXPECT_EQ(Doc().SetTempoSign(&mark, 6, 80, 0, text, 3, 0), 1);
    EXPECT_EQ(mark.m_lHeight, 500000);
    EXPECT_EQ(mark.m_wHeadType, 10);
    EXPECT_EQ(mark.m_wDuration, 10);
    EXPECT_EQ(mark.m_wHeadLen, 3);
    EXPECT_EQ(mark.m_byVoice, 2);
    EXPECT_EQ(Doc().SetTempoSign(&mark, 7, 120, 2, text, 3, 2), 1);
    EXPECT_EQ(mark.m_lHeight, 666666);
    EXPECT_EQ(mark.m_wHeadType, 4);
    EXPECT_EQ(mark.m_byAccidental, 1);
    EXPECT_EQ(mark.m_wDuration, 3);
    // No tempo of 0 beats a minute.
    Doc().m_bModified = 0;
    // A tempo of 0 or below returns 0 and leaves the mark and the modified flag as they were.
    EXPECT_EQ(Doc().SetTempoSign(&mark, 2, 0, 0, text, 3, 2), 0);
    EXPECT_EQ(Doc().SetTempoSign(&mark, 2, -5, 0, text, 3, 2), 0);
    EXPECT_EQ(mark.m_lHeight, 666666);
    EXPECT_EQ(mark.m_wHeadType, 4);
    EXPECT_EQ(Doc().m_bModified, 0);

    tagLYRICSUNIT unit;
    unit.dwWord[0] = 0x04030201;
    unit.dwWord[2] = 0x00FF00;
    // The unit's first 16 bytes are copied into m_pHead. dwWord[0] = 0x04030201 gives bytes 1 to
    // 4, and dwWord[2] = 0x00FF00 supplies both m_crColor and byte 9, 0xFF, in little-endian
    // order.
    EXPECT_EQ(Doc().SetBaseTempo(&mark, 2, 90, 5, unit, 7), 1);
    EXPECT_EQ(mark.m_crColor, 0x00FF00u);
    ASSERT_EQ(mark.m_wHeadLen, 16);
    EXPECT_EQ(mark.m_pHead[0], 1);
    EXPECT_EQ(mark.m_pHead[3], 4);
    EXPECT_EQ(mark.m_pHead[9], 0xFF);
    EXPECT_EQ(mark.m_wHeadType, 3);
    EXPECT_EQ(mark.m_byAccidental, 0);
    EXPECT_EQ(mark.m_wDuration, 2);
    EXPECT_EQ(mark.m_byDots, 1);
    EXPECT_EQ(mark.m_dwWord, 90u);
    EXPECT_EQ(mark.m_lHeight, 1);
    EXPECT_EQ(mark.m_byReplace, 1);
    EXPECT_EQ(mark.m_byVoice, 2);
    // Passing 0 as the last argument stores 0xFFFF in m_wDuration instead of a duration code.
    EXPECT_EQ(Doc().SetBaseTempo(&mark, 2, 90, 5, unit, 0), 1);
    EXPECT_EQ(mark.m_wDuration, 0xFFFF);
}

TEST_F(ClefTempoBarTest, TempoMarksInTheScoreUndoAndRedo)
{
    // The whole-document backup leaves copies in the score: the mark is
    // looked up after it, as the host picks it.
    score->Symbol(score->Meas(0, 2), MSG_TEMPO, 40);
    // Looks the mark up again after each step, because the undo and redo of the round trip put
    // copies in the score.
    auto mark = [&] { return FindKind(score->Meas(0, 2), MSG_TEMPO); };
    unsigned char text[] = {'=', '8', '0'};
    WithBackup([&] { EXPECT_EQ(Doc().SetTempoSign(mark(), 6, 80, 0, text, 3, 2), 1); });
    ASSERT_NE(mark(), nullptr);
    EXPECT_EQ(mark()->m_lHeight, 500000);
    tagLYRICSUNIT unit;
    unit.dwWord[2] = 0x0000FF;
    WithBackup([&] { EXPECT_EQ(Doc().SetBaseTempo(mark(), 2, 90, 5, unit, 7), 1); });
    EXPECT_EQ(mark()->m_crColor, 0x0000FFu);
}

TEST_F(ClefTempoBarTest, MeasureTempoOfTheCurrentColumn)
{
    ASSERT_EQ(Block(0, 1)->m_nFirstMeas, 3);
    WithBackup([&] {
        // The whole-document backup puts the cursor back on the page's start.
        Doc().m_nCurBlock = 1;
        Doc().m_pCurBlock = Block(0, 1);
        Doc().m_nCurMeas = 0;
        // Measure 0 of block 1 is score measure 3, because block 1 starts there.
        Doc().ChangeTempo(96, 0);
    });
    for (int s = 0; s < 3; ++s) {
        // The tempo lands on that column in every staff, and the next measure is left alone.
        EXPECT_EQ(score->Meas(s, 3)->m_wMarker, 96);
        EXPECT_NE(score->Meas(s, 4)->m_wMarker, 96);
    }
}

TEST_F(ClefTempoBarTest, KeySymbolsAreRemovedAndFreed)
{
    Doc().JumpToPage(0);
    Doc().m_pCurSystem = Master();
    score->Symbol(score->Meas(0, 1), MSG_KEYSIGN, 0);
    score->Symbol(score->Meas(0, 1), MSG_KEYSIGN, 8);
    score->Symbol(score->Meas(0, 2), MSG_KEYSIGN, 0);
    score->Symbol(score->Meas(0, 3), MSG_KEYSIGN, 0);
    const std::string start = kvtest::CanonicalDump(Doc());
    Doc().ResetBackup();
    Doc().ObjectBackup(1);
    // Clears the key symbols of measures 1 and 2 of staff 0, both symbols in measure 1 included;
    // measure 3 keeps its own.
    Doc().ResetKeySign(0, 1, 2, 0);
    EXPECT_EQ(FindKind(score->Meas(0, 1), MSG_KEYSIGN), nullptr);
    EXPECT_EQ(FindKind(score->Meas(0, 2), MSG_KEYSIGN), nullptr);
    EXPECT_NE(FindKind(score->Meas(0, 3), MSG_KEYSIGN), nullptr);
    Doc().MultiUndoStart();
    EXPECT_EQ(kvtest::CanonicalDump(Doc()), start);
    // Redoes the clear, so the checks below start from the cleared score.
    Doc().MultiRedoStart();

    // An unselected staff with flags & 8, and a system out of range.
    const std::string before = kvtest::CanonicalDump(Doc());
    Doc().ChangeKeySignature(0, 11, 1, 1, 2, 8, 0, 0);
    EXPECT_EQ(kvtest::CanonicalDump(Doc()), before);
    CKVMsg key;
    key.m_byKind = MSG_KEYSIGN;
    // Out-of-range arguments are refused with 0, and nothing changes.
    EXPECT_EQ(Doc().ChangeCustomKeySign(0, 11, 0, key, 0, 5), 0);
    EXPECT_EQ(Doc().ChangeCustomKeySign(0, 11, 1, key, 8, 0), 0);
}

TEST_F(ClefTempoBarTest, KeysGoToTheSelectedOssiaAndUndo)
{
    // A new ossia leaves the cursor in its block: the key goes to its staff.
    Doc().JumpToPage(0);
    ASSERT_EQ(Doc().InsertOssia(POINT {50, 60}, 0, 0, 2, 4, 15, 0, 80), 1);
    CKVPage* page = Doc().GetCurrentPage();
    ASSERT_EQ(page->GetSelOssiaBlock(), Doc().m_pCurBlock);
    // Packs type * 100 + count into one int, so one comparison covers both fields of every master
    // measure.
    const std::vector<int> masterKeys = [&] {
        std::vector<int> keys;
        for (int i = 0; i < 12; ++i)
            keys.push_back(score->Meas(0, i)->m_byKeyType * 100 + score->Meas(0, i)->m_byKeyCount);
        return keys;
    }();
    // The key goes only to the ossia's three measures; the master staff is checked unchanged
    // below.
    WithBackup([&] { Doc().ChangeKeySignature(0, 2, 0, 1, 2, 0, 0, 0); });
    // Undo and redo of the round trip put back the page's ossia block.
    ASSERT_EQ(Doc().GetPage(0)->m_arrOssiaBlock.GetSize(), 1);
    CKVStaff* ossia = Doc().GetPage(0)->m_arrOssiaBlock.GetAt(0)->GetStaff(0);
    ASSERT_EQ(ossia->GetMeasNum(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ossia->GetMeas(i)->m_byKeyType, 1) << i;
        EXPECT_EQ(ossia->GetMeas(i)->m_byKeyCount, 2) << i;
    }
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(score->Meas(0, i)->m_byKeyType * 100 + score->Meas(0, i)->m_byKeyCount, masterKeys[i]) << i;

    // On the master staff, with the cursor back in a normal block.
    Doc().JumpToPage(0);
    // JumpToPage leaves the cursor outside the ossia, so the next key change goes to the master
    // staff.
    ASSERT_EQ(Doc().GetCurrentPage()->GetSelOssiaBlock(), nullptr);
    WithBackup([&] { Doc().ChangeKeySignature(3, 5, 0, 2, 3, 0, 0, 0); });
    for (int i = 3; i <= 5; ++i)
        EXPECT_EQ(score->Meas(0, i)->m_byKeyCount, 3) << i;
}

TEST_F(ClefTempoBarTest, BarLinesOfARun)
{
    // Sets the start bar of measure 1 and the end bar of measure 2 on all three staves.
    StepOnly([&] { EXPECT_EQ(Doc().SetMeasBarType(2, 1, 4, 3, 0), 1); });
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(score->Meas(s, 1)->m_byStartBar, 4);
        EXPECT_EQ(score->Meas(s, 2)->m_byEndBar, 3);
    }
    // The ends of the run are given the other way round here, and a start bar of -1 leaves the
    // start bar of measure 1 as it was.
    EXPECT_EQ(Doc().SetMeasBarType(1, 2, -1, 6, 0), 1);
    EXPECT_EQ(score->Meas(0, 1)->m_byStartBar, 4);
    EXPECT_EQ(score->Meas(0, 2)->m_byEndBar, 6);

    // The test checks measures 0 to 2 of staff 1 and that measure 3 keeps its own end bar.
    StepOnly([&] { EXPECT_EQ(Doc().SetMeasBarTypeEx(0, 2, 4, 0, 0), 1); });
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(score->Meas(1, i)->m_byEndBar, 4);
    EXPECT_NE(score->Meas(1, 3)->m_byEndBar, 4);

    // With the host reporting this many free bytes, all three commands return 0.
    host.freeBytes = 999999;
    EXPECT_EQ(Doc().SetMeasBarType(0, 0, 1, 1, 0), 0);
    EXPECT_EQ(Doc().SetMeasBarTypeEx(0, 0, 1, 1, 0), 0);
    EXPECT_EQ(Doc().SetEndingRepeat(0, 0, 1, "1.", 0), 0);
}

TEST_F(ClefTempoBarTest, RepeatEndings)
{
    Doc().JumpToPage(0);
    ASSERT_EQ(Doc().m_pCurStaff, score->Staff(0));
    auto parts = [&](int from, int to) {
        std::vector<int> out;
        for (int i = from; i <= to; ++i)
            out.push_back(score->Meas(0, i)->m_byEndingPos);
        return out;
    };
    StepOnly([&] { EXPECT_EQ(Doc().SetEndingRepeat(2, 4, 3, "1.", 0), 1); });
    // A three-measure ending is marked 1, 3, 2 from its first measure to its last; its number and
    // text are stored on the middle measure, as checked below.
    EXPECT_EQ(parts(2, 4), (std::vector<int> {1, 3, 2}));
    EXPECT_EQ(score->Meas(0, 3)->m_byEndingNum, 3);
    EXPECT_STREQ(score->Meas(0, 3)->m_szEndingText, "1.");
    // A one-measure ending is marked 4 and takes the last argument as m_byEndingByte. The long
    // text is cut to 15 characters.
    EXPECT_EQ(Doc().SetEndingRepeat(7, 7, 1, "a very long ending text", 5), 1);
    EXPECT_EQ(score->Meas(0, 7)->m_byEndingPos, 4);
    EXPECT_EQ(score->Meas(0, 7)->m_byEndingByte, 5);
    EXPECT_EQ(std::strlen(score->Meas(0, 7)->m_szEndingText), 15u);

    // A new ending that starts inside one cuts it; undo restores the part
    // before it too.
    StepOnly([&] { EXPECT_EQ(Doc().SetEndingRepeat(4, 5, 2, "2.", 0), 1); });
    // The old ending over 2..4 now covers 2..3, and the new one covers 4..5, each marked 1 then 2.
    EXPECT_EQ(parts(2, 5), (std::vector<int> {1, 2, 1, 2}));

    // 0x4000 clears the endings over 2..5, including their number, text and control points.
    StepOnly([&] { EXPECT_EQ(Doc().SetEndingRepeat(2, 5, 0x4000, "", 0), 1); });
    EXPECT_EQ(parts(2, 5), (std::vector<int> {0, 0, 0, 0}));
    EXPECT_EQ(score->Meas(0, 2)->m_byEndingNum, 0);
    EXPECT_STREQ(score->Meas(0, 2)->m_szEndingText, "");
    EXPECT_EQ(score->Meas(0, 2)->m_arrCtrlPoint.GetSize(), 0);
}

TEST_F(ClefTempoBarTest, EmptyRunsBecomeMultiMeasureRests)
{
    Make(2, 4);
    for (int s = 0; s < 2; ++s)
        score->Setup(score->Meas(s, 3), {.beats = 3});
    LOGFONTA font = Font();
    // Measures 0 to 2 are empty and share a meter, and measure 3's meter differs. They fold into
    // one measure, which leaves two, and the old measure 3 becomes measure 1.
    WithBackup([&] { Doc().CompressRestMeas(0, 3, 50, font); });
    EXPECT_EQ(Master()->GetMeasNum(), 2);
    for (int s = 0; s < 2; ++s) {
        CKVMsg* rest = FindKind(score->Meas(s, 0), MSG_MULTIREST);
        ASSERT_NE(rest, nullptr);
        EXPECT_EQ(rest->m_wObjWord, 3);
        // At 50 percent of a 256-wide span the rest runs from 64 to 192, centred on 128.
        EXPECT_EQ(rest->m_nPosX, 64);
        EXPECT_EQ(rest->m_nPosX2, 192);
        EXPECT_EQ(rest->m_nPosY, 16);
        EXPECT_EQ(rest->m_nPosY2, 16);
        ASSERT_EQ(rest->m_wHeadLen, 60);
        // The font is stored as a byte copy in the rest's head, all 60 bytes of LOGFONTA.
        EXPECT_EQ(std::memcmp(rest->m_pHead, &font, 60), 0);
        EXPECT_EQ(score->Meas(s, 1)->m_nTimeNum, 3);
    }
}

TEST_F(ClefTempoBarTest, ExistingRestsAddWhatTheyStandFor)
{
    Make(2, 4);
    for (int s = 0; s < 2; ++s)
        for (int m = 0; m < 2; ++m)
            score->Symbol(score->Meas(s, m), MSG_MULTIREST, 64)->m_wObjWord = 3;
    score->Note(score->Meas(0, 2), {.x = 0});
    LOGFONTA font = Font();
    // On staff 1, measures 0 and 1 hold rests of 3 each and fold into one rest of 6. The note in
    // measure 2 of staff 0 ends the run, so three measures remain.
    Doc().CompressRestMeas(0, 3, 120, font);
    CKVMsg* rest = FindKind(score->Meas(1, 0), MSG_MULTIREST);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->m_wObjWord, 6);
    // The percent is capped at 100.
    EXPECT_EQ(rest->m_nPosX, 0);
    EXPECT_EQ(rest->m_nPosX2, 256);
    EXPECT_EQ(Master()->GetMeasNum(), 3);
}

TEST_F(ClefTempoBarTest, RestCompressionByModeRefusesWhatItCannotDo)
{
    LOGFONTA font = Font();
    RECT none {0, 0, 0, 0};
    CKVMeas* meas = score->Meas(0, 0);
    // Selects measure 0 of staff 0 with an empty rectangle, for the modes that work from the
    // selection.
    Doc().AddSelRect(SelRect::kMeas, &none, meas, nullptr, Doc().GetBlockByMeas(meas));
    EXPECT_EQ(Doc().CompressRestMeas(50, font, 1), 0);
    EXPECT_EQ(Doc().CompressRestMeas(50, font, 3), 0);
    EXPECT_EQ(Master()->GetMeasNum(), 12);
    // Mode 2 folds all twelve empty measures into one, giving every staff a rest of 12.
    WithBackup([&] { EXPECT_EQ(Doc().CompressRestMeas(50, font, 2), 1); });
    EXPECT_EQ(Master()->GetMeasNum(), 1);
    EXPECT_EQ(FindKind(score->Meas(2, 0), MSG_MULTIREST)->m_wObjWord, 12);
}

TEST_F(ClefTempoBarTest, BlockOrderPutsBlocksAtTheLeftEdgeAndUndoesInOneStep)
{
    CKVPage* page = Doc().GetCurrentPage();
    ASSERT_NE(page, nullptr);
    ASSERT_GE(page->m_arrBlock.GetSize(), 2);
    std::vector<LONG> lefts;
    for (int b = 0; b < page->m_arrBlock.GetSize(); ++b) {
        // Offsets each block by a different amount, so undo must restore each left edge
        // separately.
        page->m_arrBlock.GetAt(b)->m_rcBlock.OffsetRect(20 + 10 * b, 0);
        lefts.push_back(page->m_arrBlock.GetAt(b)->m_rcBlock.left);
    }
    kvtest::ExpectRoundTrip(Doc(), [&] { EXPECT_EQ(Doc().ScoreOrder(0), 1); });
    // The page is fetched again after each step instead of reusing the earlier pointer.
    page = Doc().GetCurrentPage();
    for (int b = 0; b < page->m_arrBlock.GetSize(); ++b)
        EXPECT_EQ(page->m_arrBlock.GetAt(b)->m_rcBlock.left, 1) << b;
    Doc().MultiUndoStart();
    page = Doc().GetCurrentPage();
    for (int b = 0; b < page->m_arrBlock.GetSize(); ++b)
        EXPECT_EQ(page->m_arrBlock.GetAt(b)->m_rcBlock.left, lefts[b]) << b;

    // With this little free memory reported, ScoreOrder refuses with 0.
    host.freeBytes = 10;
    EXPECT_EQ(Doc().ScoreOrder(0), 0);
}

} // namespace
