// The note commands on the selection: stem direction, display attributes,
// plain form, pitch, duration, spelling, the note/rest toggle, staff
// positions and nudges, and the queries the host asks before them.

#include "edit/EditFrame.h"
#include "edit/PasteState.h"
#include "model/DrumTable.h"
#include "model/KVBlock.h"
#include "support/ClipboardSupport.h"
#include "support/DrumKit.h"
#include "support/NoteEntry.h"
#include "support/ScoreIntegrity.h"
#include "support/SelectionSupport.h"
#include "support/Spelling.h"
#include "support/UndoSupport.h"
#include "support/VoiceMusic.h"
#include "timing/TieLinks.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace {

using kvtest::CanonicalDump;
using kvtest::ExpectRoundTrip;
using kvtest::HostStep;

// Tests the note commands that act on a selection or the caret: stem direction, voice, display
// attributes, plain form, pitch, duration, spelling, the note/rest toggle, staff positions and
// nudges, and the queries asked before them. Each test builds notes with the fixture's score
// builder, selects measures, staves or rectangles, runs a command, and reads results from the live
// measures, because commands work on clones and the objects built beforehand may be replaced.
// ExpectRoundTrip checks undo and redo against dumps, and SpellingProblems checks that each note
// shows the key it sounds. Table tests run each row recorded and unrecorded, each on a fresh score
// from FreshScore.
class NoteAttrTest : public kvtest::SelectionTest {
protected:
    // The live symbol at `index` of a measure (commands work on clones).
    CKVMsg* Live(int staff, int meas, int index) { return Doc().GetMeasure(meas, staff, 0)->GetMsg(static_cast<short>(index)); }

    // Places a note at (x, y) in the given voice, builds its control point and derives its MIDI
    // key from its height, so key and step agree.
    CKVMsg* KeyedNote(int staff, int meas, short x, short y, BYTE voice = 1)
    {
        CKVMsg* note = score->Note(Meas(staff, meas), {.x = x, .y = y, .voice = voice});
        note->MakeMsgCtrlPoint();
        note->MakeMidiMsgFromY(1);
        return note;
    }

    // One staff step, half a staff space; in these tests a smaller y is higher on the staff, so C5
    // lies at -5 * Step() and C4 at 2 * Step().
    short Step() { return static_cast<short>(Doc().m_nStaffSpace / 2); }

    // A note that no tie ends in any more.
    static void ExpectNoTieEnd(const CKVMsg* held)
    {
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->m_wFlag & MSGFLAG_TIE_END, 0);
    }

    // The membership flags a measure walk gives chord and group members,
    // which the commands' own walks would otherwise add on the way.
    void Settle()
    {
        // The bounds assume the two staves of nine measures this fixture's score has; a measure
        // added to the shape would be left out.
        for (int staff = 0; staff < 2; ++staff) {
            for (int m = 0; m < 9; ++m)
                Meas(staff, m)->ResetGetNextMsg(kChordNotesSingly, kWalkTimeOrder, kWalkOwnStaff, kWalkTimedOnly);
        }
    }
};

TEST_F(NoteAttrTest, DirectionZeroIsTheVoiceDefault)
{
    // Direction 3 for voice 1, then undone and replaced by 0: a dump matching the one after 3
    // shows that 0 gives voice 1 the same result.
    KeyedNote(0, 0, 0, 0);
    SelectMeas(0, 0);
    Doc().ChangeNoteDirection(1, 3);
    const std::string three = CanonicalDump(Doc());
    Doc().MultiUndoStart();
    Doc().ChangeNoteDirection(1, 0);
    EXPECT_EQ(CanonicalDump(Doc()), three);
    ExpectRoundTrip(Doc(), [&] { Doc().ChangeNoteDirection(1, 1); });
}

TEST_F(NoteAttrTest, WholeScoreVoiceChangeReachesMembersOnEveryStaff)
{
    // An ossia block is added so the whole-score change must also reach measure 0 of the ossia
    // staff.
    AddOssiaBlock(3);
    CKVMeas* ossia = score->System()->GetOssiaStaff(0)->GetMeas(0);
    std::vector<CKVMeas*> measures {Meas(0, 0), Meas(1, 4), ossia};
    // Each of three measures gets five voice-2 kinds: a note, a rest, a beam group of two eighths,
    // two notes flagged as tremolo start and end with a tremolo spanning them, and a two-note
    // chord.
    for (CKVMeas* m : measures) {
        score->Note(m, {.x = 0, .y = -8, .voice = 2});
        score->Rest(m, {.x = 32, .voice = 2});
        CKVMsg* group = score->Beam(m, {.x = 64, .code = DUR_EIGHTH, .voice = 2});
        score->Note(group, {.x = 64, .y = -8, .code = DUR_EIGHTH, .voice = 2});
        score->Note(group, {.x = 96, .y = -8, .code = DUR_EIGHTH, .voice = 2});
        score->Note(m, {.x = 128, .voice = 2, .flags = MSGFLAG_TREMOLO_START});
        score->Note(m, {.x = 160, .voice = 2, .flags = MSGFLAG_TREMOLO_END});
        score->Symbol(m, MSG_TREMOLO, 128, 0, 2)->m_nPosX2 = 160;
        score->Chord(m, {.x = 192, .voice = 2}, {0, -16});
    }
    // A voice-1 note in measure 1 of staff 0, the measure checked apart below, must keep voice 1;
    // voice 3's colour is set so moved symbols can be seen to take it.
    score->Note(Meas(0, 1), {.x = 0, .voice = 1});
    Doc().m_CtrlTool.m_crVoice[3] = 0x0000FF;

    // Without recording the whole-score backup fails and nothing changes.
    Doc().SelectAllPages();
    Doc().m_bBackupRecord = 0;
    Doc().m_bModified = 0;
    const std::string before = CanonicalDump(Doc());
    Doc().ChangeVoice(2, 3);
    EXPECT_EQ(CanonicalDump(Doc()), before);
    EXPECT_EQ(Doc().m_bModified, 0);
    Doc().m_bBackupRecord = 1;

    // The redraw rectangle is set before the change and must be the same afterwards.
    Doc().m_rcRedraw.SetRect(10, 20, 30, 40);
    ExpectRoundTrip(Doc(), [&] { Doc().ChangeVoice(2, 3); });
    EXPECT_EQ(CRect(Doc().m_rcRedraw), CRect(10, 20, 30, 40));
    int changed = 0;
    CKVMeas* other = Doc().GetMeasure(1, 0, 0);
    // The walk includes members of groups, tremolos and chords; outside the voice-1 measure each
    // symbol of the five kinds must be in voice 3 with voice 3's colour.
    CEditFrame::ForEachLiveMsg(Doc(), CEditFrame::Members::Included, [&](CKVMeas& meas, CKVMsg& msg) {
        if (msg.m_byKind != MSG_NOTE && msg.m_byKind != MSG_REST && msg.m_byKind != MSG_BEAM &&
            msg.m_byKind != MSG_TREMOLO && msg.m_byKind != MSG_CHORD)
            return;
        if (&meas == other) {
            EXPECT_EQ(msg.m_byVoice, 1);
            return;
        }
        EXPECT_EQ(msg.m_byVoice, 3) << int(msg.m_byKind);
        EXPECT_EQ(msg.m_crColor, 0x0000FFu) << int(msg.m_byKind);
        ++changed;
    });
    // Per measure: note, rest, group with two notes, tremolo with its two
    // notes, chord with two notes.
    EXPECT_EQ(changed, 3 * 11);
    EXPECT_EQ(Doc().m_bModified, 1);
}

TEST_F(NoteAttrTest, SelectedVoiceChangeLeavesOtherVoicesAndMeasures)
{
    // Voice 1 has a beam group in measure 0 and a note in measure 1, voice 2 a note in measure 0;
    // only measure 0 is selected, so only its voice-1 group and members move to voice 4 and take
    // voice 4's colour.
    CKVMsg* group = score->Beam(Meas(0, 0), {.x = 0, .code = DUR_EIGHTH});
    score->Note(group, {.x = 0, .y = -8, .code = DUR_EIGHTH});
    score->Note(group, {.x = 32, .y = -8, .code = DUR_EIGHTH});
    KeyedNote(0, 0, 64, 0, 2);
    KeyedNote(0, 1, 0, 0, 1);
    Doc().m_CtrlTool.m_crVoice[4] = 0x00FF00;
    SelectMeas(0, 0);
    ExpectRoundTrip(Doc(), [&] { Doc().ChangeVoice(1, 4); });
    CKVMsg* liveGroup = Live(0, 0, 0);
    ASSERT_EQ(liveGroup->m_byKind, MSG_BEAM);
    EXPECT_EQ(liveGroup->m_byVoice, 4);
    for (short i = 0; i < liveGroup->GetMsgNum(); ++i) {
        EXPECT_EQ(liveGroup->GetMsg(i)->m_byVoice, 4);
        EXPECT_EQ(liveGroup->GetMsg(i)->m_crColor, 0x00FF00u);
    }
    EXPECT_EQ(Live(0, 0, 1)->m_byVoice, 2);
    EXPECT_EQ(Live(0, 1, 0)->m_byVoice, 1);
}

// A voice change moves notes to another voice, never to another pitch. The
// C sharp a tie carries over the bar line into a note that shows no sharp
// stays, there and back, whether the note it is tied from writes the sharp
// or has it from an accidental earlier in its measure; recorded or not.
TEST_F(NoteAttrTest, AVoiceChangeKeepsTheKeyATieCarries)
{
    constexpr BYTE kCSharp5 = 73;
    // C5 is five steps above the E4 line at y 0.
    const short c5 = static_cast<short>(-5 * Step());
    // Makes a C5 of the given duration and accidental in a measure of staff 0, keyed from its
    // height.
    const auto note = [&](int meas, short x, BYTE code, BYTE accidental) {
        CKVMsg* made = score->Note(Meas(0, meas), {.x = x, .y = c5, .code = code, .accidental = accidental});
        made->MakeMidiMsgFromY(1);
        return made;
    };
    struct Row {
        const char* name;
        // Measure 0 up to the half note tied over the bar line.
        std::function<CKVMsg*()> tiedFrom;
    };
    // Either the tied-from half writes the sharp, or an earlier half in measure 0 writes it and
    // the tied-from half reads it.
    const std::vector<Row> rows {
        {"a written sharp", [&] { return note(0, 128, DUR_HALF, ACCI_SHARP); }},
        {"a sharp earlier in the measure",
         [&] {
             note(0, 0, DUR_HALF, ACCI_SHARP);
             return note(0, 128, DUR_HALF, 0);
         }},
    };
    for (const Row& row : rows) {
        for (const BOOL recording : {1, 0}) {
            SCOPED_TRACE(std::string(row.name) + (recording ? ", recording" : ", not recording"));
            // FreshScore rebuilds the score and sets whether backups are recorded, so each pass
            // starts from the same empty score.
            FreshScore(recording);
            CKVMsg* first = row.tiedFrom();
            CKVMsg* held = note(1, 0, DUR_WHOLE, 0);
            ASSERT_EQ(first->GetMidiKey(), kCSharp5);
            // The whole note shows no accidental, so its key from height is C5; it is set to C
            // sharp by hand to agree with the tie.
            held->SetMidiKey(kCSharp5);
            score->Tie(first, held);
            ASSERT_EQ(kvtest::Joined(kvtest::SpellingProblems(Doc())), "");
            // Only measure 1 of staff 0 is selected, so only the held note changes voice while its
            // partner in measure 0 stays in voice 1.
            SelectMeas(0, 1);
            // Voice 1 to 2 and back; after each way the held note must be in the new voice, still
            // sound C sharp, and every note must spell what it sounds.
            for (const auto& [from, to] : {std::pair {1, 2}, std::pair {2, 1}}) {
                if (recording)
                    ExpectRoundTrip(Doc(), [&] { Doc().ChangeVoice(from, to); });
                else
                    Doc().ChangeVoice(from, to);
                CKVMsg* live = LiveNote(1, 0, c5);
                ASSERT_NE(live, nullptr);
                EXPECT_EQ(live->m_byVoice, to);
                EXPECT_EQ(live->GetMidiKey(), kCSharp5);
                EXPECT_EQ(kvtest::Joined(kvtest::SpellingProblems(Doc())), "");
            }
        }
    }
}

// Symbols of a voice moved to another voice and back, the user selecting the
// same symbol for the way back, sound as they did. A note and a rest of a
// voice at one place (a crowded measure has no room to set them apart), one
// of them moved: the times each had in its voice meanwhile tell nothing of
// which plays first, so the voice must come back in the order it played,
// also where the measure lists the later one first. A beamed group holding
// a triplet, selected at its last note, moves whole with automatic beams on:
// its beam stays, and the way back takes the whole group again.
TEST_F(NoteAttrTest, AVoiceChangedThereAndBackKeepsItsMusic)
{
    struct Row {
        const char* name;
        bool ossia;
        // Voice 1 of the measure made; the symbol the user selects.
        std::function<CKVMsg*(CKVMeas&)> build;
        // The symbols that move.
        size_t moved;
    };
    // Builds voice 1 of a measure: a note at 0, then a rest and a note both at 128 with the rest
    // listed first, and returns the note or the rest as the symbol to select.
    const auto atOnePlace = [&](short noteY, bool noteMoves) {
        return [=, this](CKVMeas& meas) {
            score->Note(&meas, {.x = 0, .y = 0});
            // Listed rest first, whichever plays first.
            CKVMsg* rest = score->Rest(&meas, {.x = 128});
            CKVMsg* note = score->Note(&meas, {.x = 128, .y = noteY});
            score->Settle();
            rest->MakeMsgCtrlPoint();
            note->MakeMsgCtrlPoint();
            // At one place the listed order does not decide which plays first: the note at y 8
            // starts before the rest, the note at -8 after it.
            EXPECT_EQ(note->m_nStartTime < rest->m_nStartTime, noteY > 0);
            return noteMoves ? note : rest;
        };
    };
    // A beam group spanning 0 to 128: an eighth, three eighths carrying one tuplet code, and a
    // last eighth, which is returned so the selection touches only the group's last note.
    const auto groupWithATriplet = [this](CKVMeas& meas) {
        CKVMsg* group = score->Beam(&meas, {.x = 0, .code = DUR_EIGHTH});
        group->m_nPosX2 = 128;
        score->Note(group, {.x = 0, .y = -8, .code = DUR_EIGHTH});
        for (short x : {32, 64, 96})
            score->Note(group, {.x = x, .y = -16, .code = DUR_EIGHTH, .tuplet = 0x0203});
        CKVMsg* last = score->Note(group, {.x = 128, .y = -8, .code = DUR_EIGHTH});
        score->Settle();
        // Voice 1's start times are computed and every member gets a control point before the
        // selection rectangle is taken.
        meas.UpdateStartTime(1, 0, 0, 0);
        for (CKVMsg* member : tickmath::LiveChildren(*group))
            member->MakeMsgCtrlPoint();
        return last;
    };
    const Row rows[] = {
        {"the note plays first, the rest moves", false, atOnePlace(8, false), 1},
        {"the rest plays first, the note moves", false, atOnePlace(-8, true), 1},
        {"a group holding a triplet", false, groupWithATriplet, 5},
        {"a group holding a triplet on an ossia staff", true, groupWithATriplet, 5},
    };
    // The automatic-beam switch is a static, shared beyond this document, so its value is saved
    // and restored at the end.
    const BOOL autoBeam = CKVCtrlTool::m_fIsAutoBeam;
    CKVCtrlTool::m_fIsAutoBeam = 1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreshScore(1);
        if (row.ossia)
            AddOssiaBlock(1);
        // Commands work on clones: the live measure is looked up each time.
        const auto live = [&] {
            return row.ossia ? score->System()->GetOssiaStaff(0)->GetMeas(0) : Doc().GetMeasure(0, 0, 0);
        };
        // The rectangle around the row's symbol is kept, so the way back selects the same place
        // even after the symbols are replaced.
        const RECT around = Around(HitOf(row.build(*live())));
        const std::string before = kvtest::Described(kvtest::MusicOfVoice(*live(), 1));
        for (const auto& [from, to] : {std::pair {1, 3}, std::pair {3, 1}}) {
            Doc().RemoveAllSelRect(kResetDrag, kClearSelRects);
            SelectRect(around);
            // Each direction is its own step, with the selection remade first.
            Doc().ResetBackup();
            Doc().ChangeVoice(from, to);
            // After 1 to 3, voice 3 holds exactly the row's moved count; after 3 to 1 it holds
            // none.
            ASSERT_EQ(kvtest::MusicOfVoice(*live(), 3).size(), to == 3 ? row.moved : 0u);
        }
        // Voice 1, described in order, must match its description from before the two moves.
        EXPECT_EQ(kvtest::Described(kvtest::MusicOfVoice(*live(), 1)), before);
    }
    CKVCtrlTool::m_fIsAutoBeam = autoBeam;
}

TEST_F(NoteAttrTest, AttributesOfNotesAndRests)
{
    CKVMsg* note = KeyedNote(0, 0, 0, 0);
    // The high word of m_dwWord is set so the last call can be checked to replace only the low
    // word.
    note->m_dwWord = 0xABCD0000u;
    score->Rest(Meas(0, 0), {.x = 64});
    SelectMeas(0, 0);

    // The call with 0x10 gives the rest, listed second, head type 2 from the seventh argument.
    Doc().ChangeNoteAttr(0, 0x10, 0, 0, 0, 0, 2, 0);
    EXPECT_EQ(Live(0, 0, 1)->m_wHeadType, 2);

    // The call with 0x100 sets the size of both the note and the rest to 0.
    Doc().ChangeNoteAttr(0, 0x100, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(Live(0, 0, 0)->m_wSize, 0);
    EXPECT_EQ(Live(0, 0, 1)->m_wSize, 0);

    // The call with 0x04 writes its last argument into the low word and keeps the high word,
    // through undo and redo as well.
    ExpectRoundTrip(Doc(), [&] { Doc().ChangeNoteAttr(0, 0x04, 0, 0, 1, 0, 0, 0x1234); });
    EXPECT_EQ(Live(0, 0, 0)->m_dwWord, 0xABCD1234u);
}

TEST_F(NoteAttrTest, PlainFormDissolvesTheGroup)
{
    // A two-eighth beam group whose members carry a stem height of -20; plain form must leave two
    // plain notes with height 0, and undo must restore the exact dump.
    CKVMsg* group = score->Beam(Meas(0, 0), {.x = 0, .code = DUR_EIGHTH});
    group->m_nPosX2 = 32;
    score->Note(group, {.x = 0, .y = -8, .code = DUR_EIGHTH})->m_lHeight = -20;
    score->Note(group, {.x = 32, .y = -8, .code = DUR_EIGHTH})->m_lHeight = -20;
    SelectMeas(0, 0);
    Settle();
    const std::string before = CanonicalDump(Doc());
    Doc().ChangeToRaw(0);
    CKVMeas* live = Doc().GetMeasure(0, 0, 0);
    ASSERT_EQ(live->GetMsgNum(), 2);
    for (short i = 0; i < 2; ++i) {
        EXPECT_EQ(live->GetMsg(i)->m_byKind, MSG_NOTE);
        EXPECT_EQ(live->GetMsg(i)->m_lHeight, 0);
    }
    Doc().MultiUndoStart();
    EXPECT_EQ(CanonicalDump(Doc()), before);
}

TEST_F(NoteAttrTest, TransposesEachNoteOnceInItsMeasure)
{
    // A note at y 0 in measure 0 and one two steps higher in measure 1; measure 0 is selected both
    // as a measure and by a rectangle around its note, yet each note must move up 2 keys only
    // once.
    KeyedNote(0, 0, 0, 0);
    KeyedNote(0, 1, 0, static_cast<short>(-2 * Step()));
    const int first = Live(0, 0, 0)->GetMidiKey();
    const int second = Live(0, 1, 0)->GetMidiKey();
    SelectMeas(0, 0);
    SelectMeas(0, 1);
    SelectRect(Around(HitOf(Live(0, 0, 0))));
    ExpectRoundTrip(Doc(), [&] { Doc().ChangePitchSelNote(0, 1, 3, 1, 0); });
    EXPECT_EQ(Live(0, 0, 0)->GetMidiKey(), first + 2);
    EXPECT_EQ(Live(0, 1, 0)->GetMidiKey(), second + 2);

    // With the whole score selected and no step opened the notes stay where they are, though the
    // modified flag is set.
    Doc().SelectAllPages();
    Doc().m_bModified = 0;
    const std::string before = CanonicalDump(Doc());
    Doc().ChangePitchSelNote(0, 1, 3, 1, 0);
    EXPECT_EQ(CanonicalDump(Doc()), before);
    EXPECT_EQ(Doc().m_bModified, 1);
}

TEST_F(NoteAttrTest, OctaveRoom)
{
    short up = 0;
    short down = 0;
    // With nothing selected the answer is -1 and both outputs are set to 9.
    EXPECT_EQ(Doc().GetEnableOctaveOnSelNote(0, &up, &down), -1);
    EXPECT_EQ(up, 9);
    EXPECT_EQ(down, 9);
    // Keys 40 and 100 bound the selection within the MIDI range 0 to 127: 100 + 2 * 12 = 124 fits
    // but a third octave would not, and 40 - 3 * 12 = 4 fits but a fourth would not, matching the
    // 2 up and 3 down expected.
    KeyedNote(0, 0, 0, 0)->SetMidiKey(40);
    KeyedNote(0, 0, 64, 0)->SetMidiKey(100);
    SelectMeas(0, 0);
    EXPECT_EQ(Doc().GetEnableOctaveOnSelNote(0, &up, &down), 1);
    EXPECT_EQ(up, 2);
    EXPECT_EQ(down, 3);
}

TEST_F(NoteAttrTest, DurationDissolvesTheBeamFirst)
{
    // Two beamed eighths are made quarters: the group dissolves first, leaving two plain quarter
    // notes with a play time of 240 each.
    CKVMsg* group = score->Beam(Meas(0, 0), {.x = 0, .code = DUR_EIGHTH});
    group->m_nPosX2 = 32;
    score->Note(group, {.x = 0, .y = -8, .code = DUR_EIGHTH});
    score->Note(group, {.x = 32, .y = -8, .code = DUR_EIGHTH});
    SelectMeas(0, 0);
    Settle();
    int result = 0;
    ExpectRoundTrip(Doc(), [&] { result = Doc().ChangeDurationSelNote(0, 3, 1, 0, 50, 0); });
    EXPECT_EQ(result, 1);
    CKVMeas* live = Doc().GetMeasure(0, 0, 0);
    ASSERT_EQ(live->GetMsgNum(), 2);
    for (short i = 0; i < 2; ++i) {
        EXPECT_EQ(live->GetMsg(i)->m_byKind, MSG_NOTE);
        EXPECT_EQ(live->GetMsg(i)->m_wDuration & 0xFF, DUR_QUARTER);
        EXPECT_EQ(live->GetMsg(i)->m_nPlayTime, 240);
    }
}

TEST_F(NoteAttrTest, MemoryShortNudgeAndDurationReturnZero)
{
    KeyedNote(0, 0, 0, 0);
    SelectMeas(0, 0);
    Doc().m_bModified = 0;
    const std::string before = CanonicalDump(Doc());
    // The host's free-memory figure and a scripted No answer make both the duration change and the
    // nudge ask once and give up: two message boxes, 0 returned, an unchanged dump and no modified
    // flag.
    host.freeBytes = 999999;
    host.ScriptAnswer(IDNO);
    EXPECT_EQ(Doc().ChangeDurationSelNote(0, 2, 1, 0, -1, 0), 0);
    host.ScriptAnswer(IDNO);
    EXPECT_EQ(Doc().DetailMsgMove(0, 2), 0);
    EXPECT_EQ(host.messageBoxes.size(), 2u);
    EXPECT_EQ(CanonicalDump(Doc()), before);
    EXPECT_EQ(Doc().m_bModified, 0);
}

TEST_F(NoteAttrTest, NoteRestToggleOfATiedChord)
{
    // A three-note chord in measure 0 with each member tied to its own note in measure 1.
    CKVMsg* chord = score->Chord(Meas(0, 0), {.x = 0}, {0, -16, -32});
    std::vector<CKVMsg*> partners;
    for (short i = 0; i < chord->GetMsgNum(); ++i) {
        CKVMsg* partner = KeyedNote(0, 1, static_cast<short>(64 * i), chord->GetMsg(i)->m_nPosY);
        score->Tie(chord->GetMsg(i), partner);
        partners.push_back(partner);
    }
    const DWORD chordId = chord->m_dwMsgId;
    SelectMeas(0, 0);
    Settle();
    // Made a rest, the chord frees its three partners: none keeps a tie end or a tie symbol, and
    // the rest's m_nPosY2 is 0.
    ExpectRoundTrip(Doc(), [&] { Doc().ChangeSelNoteToRest(0); });
    CKVMsg* rest = Live(0, 0, 0);
    ASSERT_EQ(rest->m_byKind, MSG_REST);
    EXPECT_EQ(rest->m_nPosY2, 0);
    for (short i = 0; i < 3; ++i) {
        CKVMsg* partner = Live(0, 1, i);
        EXPECT_EQ(partner->m_wFlag & MSGFLAG_TIE_END, 0);
        EXPECT_EQ(partner->GetMsgNum(), 0);
    }
    (void)chordId;

    // Toggling again gives a plain note at y 0, not the chord.
    Doc().ChangeSelNoteToRest(0);
    CKVMsg* back = Live(0, 0, 0);
    ASSERT_EQ(back->m_byKind, MSG_NOTE);
    EXPECT_EQ(back->m_nPosY, 0);

    // Back to the tied chord: the ties that undo re-links save and load as
    // they were.
    Doc().MultiUndoStart();
    Doc().MultiUndoStart();
    ASSERT_EQ(Live(0, 0, 0)->m_byKind, MSG_CHORD);
    ExpectRoundTrip(Doc(), [&] { Doc().ChangeSelNoteToRest(0); }, HostStep::None, kvtest::Compare::Stored);
}

TEST_F(NoteAttrTest, StaffPositionOfTheLeftmostSymbol)
{
    // Nothing is selected, so there is no symbol to move and null comes back.
    EXPECT_EQ(Doc().ChangeSelNoteOfY(1, -8, 0), nullptr);
    // A rest at 32 and a note at 64; the leftmost selected symbol is the rest, which becomes a
    // note two steps up.
    score->Rest(Meas(0, 0), {.x = 32});
    KeyedNote(0, 0, 64, 0);
    SelectMeas(0, 0);
    const DWORD restId = Live(0, 0, 0)->m_dwMsgId;
    CKVMsg* made = nullptr;
    ExpectRoundTrip(
        Doc(), [&] { made = Doc().ChangeSelNoteOfY(1, static_cast<short>(-2 * Step()), 0); },
        HostStep::OpenAndBackUp);
    ASSERT_NE(made, nullptr);
    // An undo and a redo after the round trip; the live symbol must be a note of head type 1,
    // normal size, with a nonzero id.
    Doc().MultiUndoStart();
    Doc().MultiRedoStart();
    CKVMsg* live = Live(0, 0, 0);
    EXPECT_EQ(live->m_byKind, MSG_NOTE);
    EXPECT_EQ(live->m_nPosY, -2 * Step());
    EXPECT_EQ(live->m_wHeadType, 1);
    EXPECT_EQ(live->m_wSize, MSG_SIZE_NORMAL);
    EXPECT_NE(live->m_dwMsgId, 0u);
    (void)restId;
}

TEST_F(NoteAttrTest, ReplacingATiedChordFreesItsPartners)
{
    // A two-note chord whose first member is tied into measure 1; replaced by a note at -8, it
    // must leave the partner without tie end or tie symbol.
    CKVMsg* chord = score->Chord(Meas(0, 0), {.x = 0}, {0, -16});
    CKVMsg* partner = KeyedNote(0, 1, 0, 0);
    score->Tie(chord->GetMsg(0), partner);
    ASSERT_NE(partner->m_wFlag & MSGFLAG_TIE_END, 0);
    SelectMeas(0, 0);
    Settle();
    CKVMsg* made = nullptr;
    // Undo gives the partner in the next measure its tie back.
    ExpectRoundTrip(Doc(), [&] { made = Doc().ChangeSelNoteOfY(1, -8, 0); }, HostStep::OpenAndBackUp);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Live(0, 1, 0)->m_wFlag & MSGFLAG_TIE_END, 0);
    EXPECT_EQ(Live(0, 1, 0)->GetMsgNum(), 0);
}

TEST_F(NoteAttrTest, SideNudgeMovesOnceUnderOverlappingRecords)
{
    // A note at 64 and a beam group at 128; the note is under both the measure record and a
    // rectangle, yet must move one unit, to 65, while the group stays at 128.
    KeyedNote(0, 0, 64, 0);
    CKVMsg* group = score->Beam(Meas(0, 0), {.x = 128, .code = DUR_EIGHTH});
    score->Note(group, {.x = 128, .y = -8, .code = DUR_EIGHTH});
    SelectMeas(0, 0);
    SelectRect(Around(HitOf(Live(0, 0, 0))));
    Settle();
    int result = 0;
    ExpectRoundTrip(Doc(), [&] { result = Doc().DetailMsgMove(0, 2); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Live(0, 0, 0)->m_nPosX, 65);
    EXPECT_EQ(Live(0, 0, 1)->m_nPosX, 128);
}

// A grace note starts where it stands, so a nudge moves its start with it,
// as a reader timing the saved score gives it.
TEST_F(NoteAttrTest, ANudgedGraceNoteStartsWhereItNowStands)
{
    score->Grace(Meas(0, 0), {.x = 64, .y = -8, .code = DUR_EIGHTH});
    SelectMeas(0, 0);
    score->Settle();
    // CheckedStep runs the nudge and returns the problems it finds afterwards; a grace note whose
    // start did not follow its place would be listed.
    const std::vector<std::string> problems = kvtest::CheckedStep(Doc(), [&] { Doc().DetailMsgMove(0, 2); });
    EXPECT_TRUE(problems.empty()) << kvtest::Joined(problems);
}

TEST_F(NoteAttrTest, UpDownNudgeOnANormalStaff)
{
    // Voice 1 at key 60 and voice 2 at key 127; the stem table gives its second byte, voice 2's
    // entry, the value 2.
    KeyedNote(0, 0, 0, 0)->SetMidiKey(60);
    KeyedNote(0, 0, 64, 0, 2)->SetMidiKey(127);
    BYTE stems[8] = {0, 2, 0, 0, 0, 0, 0, 0};
    void* table = SetNoteTailTieUpDown(stems);
    // A null argument changes nothing here and hands back the same pointer the first call gave.
    EXPECT_EQ(SetNoteTailTieUpDown(nullptr), table);
    EXPECT_EQ(PasteStemDirection(2), 2);
    SelectMeas(0, 0);
    // One step up: 60 becomes 61, while 127 has no room above and stays.
    ExpectRoundTrip(Doc(), [&] { Doc().DetailMsgMoveUpDown(0, 3); }, HostStep::OpenAndBackUp);
    EXPECT_EQ(Live(0, 0, 0)->GetMidiKey(), 61);
    EXPECT_EQ(Live(0, 0, 1)->GetMidiKey(), 127);

    // Two nudges down, each after its own measure backup: 61, 60, 59, leaving no accidental on the
    // note.
    Doc().ResetBackup();
    Doc().SelMeasBackup(1);
    Doc().DetailMsgMoveUpDown(1, 4);
    Doc().ResetBackup();
    Doc().SelMeasBackup(1);
    Doc().DetailMsgMoveUpDown(1, 4);
    EXPECT_EQ(Live(0, 0, 0)->GetMidiKey(), 59);
    EXPECT_EQ(Live(0, 0, 0)->m_byAccidental, 0);
}

TEST_F(NoteAttrTest, UpDownNudgeOnADrumStaffTakesTheRowsHead)
{
    // A kit whose default head is 3 in row 11 and 0 in row 12 is installed and written into staff
    // 0's head, and the staff is made a drum staff.
    kvtest::DrumKitFields fields;
    fields.defaultHeads[11] = 3;
    fields.defaultHeads[12] = 0;
    std::vector<BYTE> kit = kvtest::MakeDrumKitEntry("Standard", fields);
    CPtrArray table;
    table.Add(kit.data());
    SetDrumTable(&table);
    CKVStaff* staff = score->Staff(0);
    WriteDrumKitHead(*staff, 0, DrumKitAt(0));
    staff->m_byStaffKind = CKVStaff::KIND_DRUM;
    // One row is half a staff space: row 12 is one row above the bottom line.
    const short row = Step();
    // The note starts one row up with head type 1; a nudge up moves it a row, to -2 * row, and its
    // head type must become 4 with the new row.
    CKVMsg* note = score->Note(Meas(0, 0), {.x = 0, .y = static_cast<short>(-row)});
    note->m_wHeadType = 1;
    note->MakeMsgCtrlPoint();
    SelectMeas(0, 0);
    ExpectRoundTrip(Doc(), [&] { Doc().DetailMsgMoveUpDown(0, 3); }, HostStep::OpenAndBackUp);
    EXPECT_EQ(Live(0, 0, 0)->m_nPosY, -2 * row);
    EXPECT_EQ(Live(0, 0, 0)->m_wHeadType, 4);
    // The drum table is cleared so the kit does not reach later tests.
    SetDrumTable(nullptr);
}

TEST_F(NoteAttrTest, UpNudgeOfATiedNoteMakesTheTieASlur)
{
    // Two E4 notes at y 0, key 64, tied; the second alone nudged up becomes 65 at another height,
    // so both tie flags go and each note carries a slur instead.
    CKVMsg* first = KeyedNote(0, 0, 0, 0);
    CKVMsg* second = KeyedNote(0, 0, 128, 0);
    ASSERT_EQ(first->GetMidiKey(), 64);
    score->Tie(first, second);
    SelectRect(Around(HitOf(second)));
    ExpectRoundTrip(
        Doc(), [&] { Doc().DetailMsgMoveUpDown(0, 3); }, HostStep::OpenAndBackUp, kvtest::Compare::Stored);
    CKVMsg* a = Live(0, 0, 0);
    CKVMsg* b = Live(0, 0, 1);
    EXPECT_EQ(a->GetMidiKey(), 64);
    EXPECT_EQ(b->GetMidiKey(), 65);
    EXPECT_NE(b->m_nPosY, a->m_nPosY);
    EXPECT_EQ(a->m_wFlag & MSGFLAG_TIE_START, 0);
    EXPECT_EQ(b->m_wFlag & MSGFLAG_TIE_END, 0);
    ASSERT_EQ(a->GetMsgNum(), 1);
    EXPECT_EQ(a->GetMsg(0)->m_byKind, MSG_SLUR);
    ASSERT_EQ(b->GetMsgNum(), 1);
    EXPECT_EQ(b->GetMsg(0)->m_byKind, MSG_SLUR);
}

// The tie's first note lies in a measure the selection does not reach; the
// nudge turns the tie into a slur there too, and undo must bring it back.
TEST_F(NoteAttrTest, UpNudgeOfATieEndUndoesItsPartnerInTheMeasureBefore)
{
    // The tie runs from measure 0 into measure 1 and only measure 1 is selected; the nudge must
    // still clear the first note's tie start, and undo must restore it.
    CKVMsg* first = KeyedNote(0, 0, 0, 0);
    CKVMsg* second = KeyedNote(0, 1, 0, 0);
    score->Tie(first, second);
    ASSERT_NE(first->m_wFlag & MSGFLAG_TIE_START, 0);
    SelectMeas(0, 1);
    ExpectRoundTrip(Doc(), [&] { Doc().DetailMsgMoveUpDown(0, 3); }, HostStep::OpenAndBackUp);
    EXPECT_EQ(Live(0, 1, 0)->GetMidiKey(), 65);
    EXPECT_EQ(Live(0, 0, 0)->m_wFlag & MSGFLAG_TIE_START, 0);
    // The same through the nudge command, which opens its own step.
    Doc().MultiUndoStart();
    ASSERT_NE(Live(0, 0, 0)->m_wFlag & MSGFLAG_TIE_START, 0);
    ExpectRoundTrip(Doc(), [&] { Doc().DetailMsgMove(0, 3); });
    EXPECT_EQ(Live(0, 0, 0)->m_wFlag & MSGFLAG_TIE_START, 0);
}

TEST_F(NoteAttrTest, UpDownNudgeTakesTheStemOfEachNotesOwnVoice)
{
    // Both notes key 60, in voices 1 and 2, with stem entries 1 and 2; after a nudge both stem
    // heights must be nonzero and of opposite signs.
    KeyedNote(0, 0, 0, 0, 1)->SetMidiKey(60);
    KeyedNote(0, 0, 64, 0, 2)->SetMidiKey(60);
    BYTE stems[8] = {1, 2, 0, 0, 0, 0, 0, 0};
    SetNoteTailTieUpDown(stems);
    SelectMeas(0, 0);
    Doc().ResetBackup();
    Doc().SelMeasBackup(1);
    EXPECT_EQ(Doc().DetailMsgMoveUpDown(0, 3), 1);
    const LONG first = Live(0, 0, 0)->m_lHeight;
    const LONG second = Live(0, 0, 1)->m_lHeight;
    EXPECT_NE(first, 0);
    EXPECT_NE(second, 0);
    EXPECT_NE(first < 0, second < 0);
}

TEST_F(NoteAttrTest, TablatureStepStaysOnTheStaff)
{
    // A five-line free-line staff; the notes at 0 and -4 spaces sit on the outer lines and a third
    // lies between them.
    CKVStaff* staff = score->Staff(0);
    staff->m_byStaffKind = CKVStaff::KIND_FREE_LINE;
    staff->m_byLineCount = 5;
    const short space = Doc().m_nStaffSpace;
    CKVMsg* bottom = score->Note(Meas(0, 0), {.x = 0, .y = 0});
    CKVMsg* top = score->Note(Meas(0, 0), {.x = 64, .y = static_cast<short>(-4 * space)});
    CKVMsg* between = score->Note(Meas(0, 0), {.x = 128, .y = static_cast<short>(-space * 3 / 4)});
    // Stepping the bottom note down and the top note up leaves each on its line; the middle note
    // moves up half a space, for example with a space of 8 from -6 to -10.
    Doc().SetTabNoteParamsAfterMove(bottom, 0);
    Doc().SetTabNoteParamsAfterMove(top, 1);
    Doc().SetTabNoteParamsAfterMove(between, 1);
    EXPECT_EQ(bottom->m_nPosY, 0);
    EXPECT_EQ(top->m_nPosY, -4 * space);
    EXPECT_EQ(between->m_nPosY, -space * 3 / 4 - space / 2);

    // With a space of 1 the top line is at -4, so the note, already above it, must not move
    // further.
    Doc().m_nStaffSpace = 1;
    Doc().SetTabNoteParamsAfterMove(between, 1);
    EXPECT_EQ(between->m_nPosY, -space * 3 / 4 - space / 2);
    Doc().m_nStaffSpace = space;
}

// a tied to b, and b to c by a link made a slur, with its twin and the two tie flags it had set
// cleared by hand.
TEST_F(NoteAttrTest, TieOrderChangesOnlyThePairItself)
{
    CKVMsg* a = KeyedNote(0, 0, 0, 0);
    CKVMsg* b = KeyedNote(0, 0, 64, 0);
    CKVMsg* c = KeyedNote(0, 0, 128, static_cast<short>(-4 * Step()));
    score->Tie(a, b);
    CKVMsg* slur = score->Tie(b, c);
    slur->m_byKind = MSG_SLUR;
    CKVMsg* twin = slur->GetAnotherTieMsg(1);
    ASSERT_NE(twin, nullptr);
    twin->m_byKind = MSG_SLUR;
    b->m_wFlag = static_cast<WORD>(b->m_wFlag & ~MSGFLAG_TIE_START);
    c->m_wFlag = static_cast<WORD>(c->m_wFlag & ~MSGFLAG_TIE_END);
    // Reordering a's ties must leave both slur parts as slurs and c without a tie end, while b
    // keeps the tie end from a.
    a->TieMsgOrder(1, nullptr);
    EXPECT_EQ(slur->m_byKind, MSG_SLUR);
    EXPECT_EQ(twin->m_byKind, MSG_SLUR);
    EXPECT_EQ(c->m_wFlag & MSGFLAG_TIE_END, 0);
    EXPECT_EQ(b->m_wFlag & MSGFLAG_TIE_END, MSGFLAG_TIE_END);
}

TEST_F(NoteAttrTest, AccidentalRespelling)
{
    // Key 61 spelled by OtherSetParamFromMidiKey(0) gives the starting height; the sharp
    // respelling keeps that height, and the flat respelling then puts the note one step lower at
    // the same key.
    CKVMsg* note = KeyedNote(0, 0, 0, 0);
    note->SetMidiKey(61);
    note->OtherSetParamFromMidiKey(0);
    const short flatY = note->m_nPosY;
    SelectMeas(0, 0);
    Doc().ChangeAccidentalSharp(0);
    EXPECT_EQ(Live(0, 0, 0)->m_nPosY, flatY);
    ExpectRoundTrip(Doc(), [&] { Doc().ChangeAccidentalFlat(0); });
    EXPECT_EQ(Live(0, 0, 0)->GetMidiKey(), 61);
    EXPECT_EQ(Live(0, 0, 0)->m_nPosY, flatY + Step());
}

// A G sharp tied over the bar line in D major, the sharp written on the
// first note only, stays one held note through every command that spells
// notes again: the tie stays, both notes keep key 68 and stand at one step,
// and each shows what it sounds. A key change respells the second note
// with the first, and so does the respelling of the first; the second
// alone keeps the spelling of the first. Recorded or not.
TEST_F(NoteAttrTest, ATieOverTheBarLineStaysOneHeldNoteThroughEveryRespelling)
{
    constexpr BYTE kGSharp4 = 68;
    const short g4 = static_cast<short>(-2 * Step());
    CKVMsg* first = nullptr;
    CKVMsg* held = nullptr;
    // Builds a command that changes the key signature of measures 0 to 3 under a whole-document
    // step.
    const auto key = [&](BYTE type, int count, DWORD flags) {
        return [this, type, count, flags] {
            Doc().ResetBackup();
            Doc().ObjectBackup(1);
            Doc().ChangeKeySignature(0, 3, 0, type, count, flags, -1, 0);
        };
    };
    // Builds a command that selects the note by a rectangle around it and respells it; the note is
    // captured by reference so the pointer the layout fills in later is used.
    const auto respell = [&](CKVMsg*& note, short direction) {
        return [this, &note, direction] {
            SelectRect(Around(HitOf(note)));
            Doc().ChangeAccidental(1, direction);
        };
    };
    struct Row {
        const char* name;
        std::function<void()> command;
    };
    const std::vector<Row> rows {
        {"a key change to B flat major", key(CKVMeas::KEY_FLATS, 2, 0)},
        {"a key change to E major", key(CKVMeas::KEY_SHARPS, 4, 0)},
        {"a key change to B flat major, transposing down", key(CKVMeas::KEY_FLATS, 2, CKVMeas::KEYCHG_TRANSPOSE)},
        {"a key change to E major, transposing up",
         key(CKVMeas::KEY_SHARPS, 4, CKVMeas::KEYCHG_TRANSPOSE | CKVMeas::KEYCHG_UP)},
        {"the first note respelled as a flat", respell(first, 2)},
        {"the first note given its third name", respell(first, 3)},
        {"the second note alone given its third name", respell(held, 3)},
    };
    for (const Row& row : rows) {
        for (const BOOL recording : {1, 0}) {
            SCOPED_TRACE(std::string(row.name) + (recording ? ", recording" : ", not recording"));
            FreshScore(recording);
            // Measures 0 to 3 are set to two sharps before the notes go in.
            for (int m = 0; m < 4; ++m)
                score->Setup(Meas(0, m), {.keyType = CKVMeas::KEY_SHARPS, .keyCount = 2});
            first = score->Note(Meas(0, 0), {.x = 192, .y = g4, .accidental = ACCI_SHARP});
            held = score->Note(Meas(0, 1), {.x = 0, .y = g4});
            // Both notes are keyed from height and then set to 68, since the held note's height
            // alone reads G under two sharps.
            for (CKVMsg* note : {first, held}) {
                note->MakeMsgCtrlPoint();
                note->MakeMidiMsgFromY(1);
                note->SetMidiKey(kGSharp4);
            }
            score->Tie(first, held);
            ASSERT_EQ(kvtest::Joined(kvtest::SpellingProblems(Doc())), "");

            if (recording)
                ExpectRoundTrip(Doc(), row.command);
            else
                row.command();
            EXPECT_EQ(kvtest::Joined(kvtest::SpellingProblems(Doc())), "");
            CKVMsg* a = Live(0, 0, 0);
            CKVMsg* b = Live(0, 1, 0);
            ASSERT_TRUE(a && b);
            // After the command the first note must still start the tie and the second end it,
            // with one key and one height.
            EXPECT_EQ(a->m_wFlag & MSGFLAG_TIE_START, MSGFLAG_TIE_START);
            EXPECT_EQ(b->m_wFlag & MSGFLAG_TIE_END, MSGFLAG_TIE_END);
            EXPECT_EQ(a->GetMidiKey(), b->GetMidiKey());
            EXPECT_EQ(a->m_nPosY, b->m_nPosY);
        }
    }
}

// A note that shows no accidental of its own reads the one written before
// it in its measure, by any voice, and a note a tie carries a key into
// reads the note it continues. A command that moves or takes away the note
// that wrote an accidental, or moves a reader past another, leaves every
// note showing the key it sounds: the measure writes the accidentals again.
// A transposition writes every accidental its measures need in the new key,
// whatever breaks a tie leaves the note it ran into writing what the tie
// carried, a nudge there and back gives the tie back, and a respelling
// spells the whole held note, however many bar lines its ties cross.
// Treble clef, no key signature; each row lays out staff 0 and names what
// its command does. Recorded or not.
TEST_F(NoteAttrTest, EveryNoteShowsItsKeyOnceACommandMovesAnAccidental)
{
    constexpr BYTE kB3 = 59;
    constexpr BYTE kC4 = 60;
    constexpr BYTE kCSharp4 = 61;
    constexpr BYTE kEFlat4 = 63;
    constexpr BYTE kF4 = 65;
    constexpr BYTE kG4 = 67;
    constexpr BYTE kA4 = 69;
    constexpr BYTE kBFlat4 = 70;
    constexpr BYTE kC5 = 72;
    constexpr BYTE kEFlat5 = 75;
    // Heights under the treble clef: the E4 line is 0, each step is Step() and higher notes have
    // smaller y; with a step of 4, C4 is at 8, B3 at 12, and the off-step height 11 lies between
    // them nearer B3.
    const short c4 = static_cast<short>(2 * Step());
    // Between C4 and B3: a height that reads as the lower step.
    const short offStepB3 = static_cast<short>(3 * Step() - 1);
    const short e4 = 0;
    const short f4 = static_cast<short>(-Step());
    const short g4 = static_cast<short>(-2 * Step());
    const short a4 = static_cast<short>(-3 * Step());
    const short b4 = static_cast<short>(-4 * Step());
    const short c5 = static_cast<short>(-5 * Step());
    const short e5 = static_cast<short>(-7 * Step());
    // Makes a note on staff 0 with the given voice and written accidental and sets its key
    // directly, so the written sign and the sounding key are chosen apart.
    const auto noteIn = [&](int meas, short x, short y, BYTE voice, BYTE accidental, BYTE key) {
        CKVMsg* made = score->Note(Meas(0, meas), {.x = x, .y = y, .voice = voice, .accidental = accidental});
        made->MakeMsgCtrlPoint();
        made->SetMidiKey(key);
        return made;
    };
    const auto note = [&](short x, short y, BYTE voice, BYTE accidental, BYTE key) {
        return noteIn(0, x, y, voice, accidental, key);
    };
    // An eighth of voice 1 in a beam group of measure 0.
    const auto beamed = [&](CKVMsg* group, short x, short y, BYTE accidental, BYTE key) {
        CKVMsg* made = score->Note(group, {.x = x, .y = y, .code = DUR_EIGHTH, .accidental = accidental});
        made->MakeMsgCtrlPoint();
        made->SetMidiKey(key);
        return made;
    };
    // A note at the end of measure 0 that writes its accidental, tied over
    // the bar line into the note at its step that starts measure 1.
    const auto tiedOverTheBar = [&](short y, BYTE key) {
        CKVMsg* first = noteIn(0, 192, y, 1, ACCI_SHARP, key);
        CKVMsg* held = noteIn(1, 0, y, 1, 0, key);
        // Both measures' start times are brought up to date before the tie is made.
        for (int m : {0, 1})
            Meas(0, m)->UpdateStartTime(1, 0, 0, 0);
        score->Tie(first, held);
    };
    // The height of the first note of a measure of staff 0 that sounds a key.
    const auto heightOf = [&](int meas, BYTE key) {
        std::optional<short> y;
        // Walks the live measure's symbols in order and keeps the height of the first note with
        // that key; no value means none sounds it.
        tickmath::ForEachChild(*Doc().GetMeasure(meas, 0, 0), [&](CKVMsg* child, short) {
            if (!y && child->m_byKind == MSG_NOTE && child->GetMidiKey() == key)
                y = child->m_nPosY;
            return false;
        });
        return y;
    };
    // A whole E flat at that height that writes its flat in measure 0, tied
    // on through measures 1 to 3.
    const auto eFlatHeldOverFourMeasures = [&](short y, BYTE key) {
        CKVMsg* previous = nullptr;
        for (int m = 0; m < 4; ++m) {
            // Only measure 0's note writes the flat; each later note is tied to the one before.
            CKVMsg* made = score->Note(
                Meas(0, m), {.x = 0, .y = y, .code = DUR_WHOLE, .accidental = static_cast<BYTE>(m ? 0 : ACCI_FLAT)});
            made->MakeMsgCtrlPoint();
            made->SetMidiKey(key);
            if (previous)
                score->Tie(previous, made);
            previous = made;
        }
    };
    const auto heldOverFourMeasures = [&] { eFlatHeldOverFourMeasures(e5, kEFlat5); };
    // The notes of the chain of measures 0 to 3 still one held note at one
    // step, with their ties.
    const auto stillHeld = [&] {
        std::vector<CKVMsg*> held;
        for (int m = 0; m < 4; ++m)
            held.push_back(Live(0, m, 0));
        for (int m = 0; m < 4; ++m) {
            ASSERT_NE(held[m], nullptr);
            EXPECT_EQ(held[m]->GetMidiKey(), held[0]->GetMidiKey()) << "measure " << m;
            EXPECT_EQ(held[m]->m_nPosY, held[0]->m_nPosY) << "measure " << m;
            // The first note ends no tie; each later one ends the tie from the note before.
            EXPECT_EQ(held[m]->m_wFlag & MSGFLAG_TIE_END, m ? MSGFLAG_TIE_END : 0) << "measure " << m;
        }
    };
    // The host's step over a selection the command's row makes first.
    const auto hostStepOver = [&](const std::function<void()>& select) {
        select();
        Doc().ResetBackup();
        Doc().SelMeasBackup(1);
    };
    // An F sharp tied over the bar line into measure 1, which then holds a
    // G, an F sharp that writes its sharp and a C.
    const auto fSharpTiedIntoAWrittenFSharp = [&] {
        // The F at the end of measure 0 writes a sharp, which the held F reads through the tie;
        // measure 1's later F sharp writes its own.
        tiedOverTheBar(f4, kF4 + 1);
        noteIn(1, 64, g4, 1, 0, kG4);
        noteIn(1, 128, f4, 1, ACCI_SHARP, kF4 + 1);
        noteIn(1, 192, c4, 1, 0, kC4);
        Meas(0, 1)->UpdateStartTime(1, 0, 0, 0);
    };
    // A C5, then a G sharp tied over the bar line into measure 1, then an A.
    const auto gSharpTiedOverTheBar = [&] {
        note(0, c5, 1, 0, kC5);
        tiedOverTheBar(g4, kG4 + 1);
        noteIn(1, 64, a4, 1, 0, kA4);
        Meas(0, 1)->UpdateStartTime(1, 0, 0, 0);
    };
    // A C sharp tied over the bar line whose note in measure `nudged` is
    // nudged up, which makes the tie a slur; and the nudge back down, which
    // must give the tie back with both notes C sharps at one step.
    const auto nudgedUp = [&](int nudged) {
        return [&, nudged] {
            tiedOverTheBar(c4, kCSharp4);
            hostStepOver([&] { SelectMeas(0, nudged); });
            // The nudge must break the tie both ways: no tie start in measure 0 and no tie end in
            // measure 1.
            ASSERT_EQ(Doc().DetailMsgMoveUpDown(1, 3), 1);
            ASSERT_EQ(Live(0, 0, 0)->m_wFlag & MSGFLAG_TIE_START, 0);
            ASSERT_EQ(Live(0, 1, 0)->m_wFlag & MSGFLAG_TIE_END, 0);
        };
    };
    const auto nudgedBackDown = [&](int nudged) {
        return [&, nudged] {
            // The step covers the selection the nudge up left, so the same note goes back down.
            hostStepOver([] {});
            ASSERT_EQ(Doc().DetailMsgMoveUpDown(1, 4), 1);
            CKVMsg* first = Live(0, 0, 0);
            CKVMsg* held = Live(0, 1, 0);
            ASSERT_TRUE(first && held);
            // The nudged note sounds C sharp again, both notes share one height, and both tie
            // flags are back.
            EXPECT_EQ(Live(0, nudged, 0)->GetMidiKey(), kCSharp4);
            EXPECT_EQ(first->m_nPosY, held->m_nPosY);
            EXPECT_EQ(first->m_wFlag & MSGFLAG_TIE_START, MSGFLAG_TIE_START);
            EXPECT_EQ(held->m_wFlag & MSGFLAG_TIE_END, MSGFLAG_TIE_END);
        };
    };
    // A G sharp tied over the bar line whose note in measure `dragged` is
    // dragged up a step to the A line, writing `accidental`, which makes the
    // tie a slur; and the drag back to the G line, which must give the tie
    // back with both notes G sharps at one step.
    const auto draggedUp = [&](int dragged, BYTE accidental) {
        return [&, dragged, accidental] {
            tiedOverTheBar(g4, kG4 + 1);
            hostStepOver([&] { SelectMeas(0, dragged); });
            // Dragging to the A line turns the tie into a slur, so the note starting measure 1
            // ends no tie.
            ASSERT_NE(Doc().ChangeSelNoteOfY(1, a4, accidental), nullptr);
            ExpectNoTieEnd(Live(0, 1, 0));
        };
    };
    const auto draggedBack = [&](int dragged, BYTE accidental) {
        return [&, dragged, accidental] {
            hostStepOver([&] { SelectMeas(0, dragged); });
            ASSERT_NE(Doc().ChangeSelNoteOfY(1, g4, accidental), nullptr);
            CKVMsg* first = Live(0, 0, 0);
            CKVMsg* held = Live(0, 1, 0);
            ASSERT_TRUE(first && held);
            EXPECT_EQ(held->GetMidiKey(), kG4 + 1);
            EXPECT_EQ(first->m_nPosY, held->m_nPosY);
            EXPECT_EQ(held->m_wFlag & MSGFLAG_TIE_END, MSGFLAG_TIE_END);
        };
    };
    // An F, then a G sharp half that writes its sharp, tied over the bar
    // line into a G sharp whose own sharp the tie hides, then an F and a G;
    // a G sharp quarter in measure 2 to paste before them.
    const auto gSharpHalfTiedBeforeAG = [&] {
        note(0, f4, 1, 0, kF4);
        CKVMsg* first = score->Note(Meas(0, 0), {.x = 64, .y = g4, .code = DUR_HALF, .accidental = ACCI_SHARP});
        first->MakeMsgCtrlPoint();
        first->SetMidiKey(kG4 + 1);
        // The held G sharp in measure 1 writes a sharp the tie makes redundant; the G at 128 there
        // is a natural.
        CKVMsg* held = noteIn(1, 0, g4, 1, ACCI_SHARP, kG4 + 1);
        noteIn(1, 64, f4, 1, 0, kF4);
        noteIn(1, 128, g4, 1, 0, kG4);
        for (int m : {0, 1})
            Meas(0, m)->UpdateStartTime(1, 0, 0, 0);
        score->Tie(first, held);
        noteIn(2, 0, g4, 1, ACCI_SHARP, kG4 + 1);
    };
    // A G sharp, then a G sharp half in measure 0 that leans on its sharp,
    // tied over the bar line into a G sharp, an F and a G sharp half that
    // leans on that one's sharp, tied on into a G sharp and a G sharp in
    // measure 2; each note the tie runs into keeps a sharp the tie hides.
    // With an F `between` the first two.
    const auto halvesLeaningOverTwoBarLines = [&](bool between) {
        // Makes a G sharp of staff 0 on the G step, with its key set to G sharp.
        const auto gSharp = [&](int meas, short x, BYTE code, BYTE accidental) {
            CKVMsg* made = score->Note(Meas(0, meas), {.x = x, .y = g4, .code = code, .accidental = accidental});
            made->MakeMsgCtrlPoint();
            made->SetMidiKey(kG4 + 1);
            return made;
        };
        gSharp(0, 0, DUR_QUARTER, ACCI_SHARP);
        if (between)
            noteIn(0, 64, f4, 1, 0, kF4);
        CKVMsg* first = gSharp(0, 128, DUR_HALF, 0);
        CKVMsg* middle = gSharp(1, 0, DUR_QUARTER, ACCI_SHARP);
        noteIn(1, 64, f4, 1, 0, kF4);
        CKVMsg* next = gSharp(1, 128, DUR_HALF, 0);
        CKVMsg* last = gSharp(2, 0, DUR_QUARTER, ACCI_SHARP);
        gSharp(2, 64, DUR_QUARTER, 0);
        // Two chains over two bar lines: measure 0's half into measure 1's first quarter, and
        // measure 1's half into measure 2's first quarter.
        for (int m : {0, 1, 2})
            Meas(0, m)->UpdateStartTime(1, 0, 0, 0);
        score->Tie(first, middle);
        score->Tie(next, last);
    };
    // The cursor in a measure of staff 0 on page 0, 3 measures a block.
    const auto cursorAt = [&](int meas, short caret) {
        Doc().RemoveAllSelRect(kResetDrag, kClearSelRects);
        // With three measures a block, measure 4 is the second measure of block 1: 4 / 3 = 1 and 4
        // % 3 = 1.
        Doc().m_nCurBlock = static_cast<short>(meas / 3);
        Doc().m_pCurBlock = Block(meas / 3);
        Doc().m_nCurMeas = static_cast<short>(meas % 3);
        Doc().m_nCurStaff = 0;
        Doc().m_nCaretPos = caret;
    };
    // The note at the start of measure 1 sounds `key` at height `y` and is
    // still a tie's end.
    const auto expectTiedOnAt = [&](int key, short y) {
        CKVMsg* held = Live(0, 1, 0);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->GetMidiKey(), key);
        EXPECT_EQ(held->m_nPosY, y);
        EXPECT_EQ(held->m_wFlag & MSGFLAG_TIE_END, MSGFLAG_TIE_END);
    };
    // An F sharp that writes its sharp, then an F sharp that leans on it,
    // tied over the bar line into a G flat whose flat the tie hides once
    // that F writes the sharp itself.
    const auto leaningFSharpTiedIntoAGFlat = [&] {
        CKVMsg* first = note(192, f4, 1, 0, kF4 + 1);
        // The held note stands on the G line with a flat yet sounds F sharp.
        CKVMsg* held = noteIn(1, 0, g4, 1, ACCI_FLAT, kF4 + 1);
        for (int m : {0, 1})
            Meas(0, m)->UpdateStartTime(1, 0, 0, 0);
        score->Tie(first, held);
    };
    const auto fSharpLeanedOnTiedIntoAGFlat = [&] {
        note(0, f4, 1, ACCI_SHARP, kF4 + 1);
        leaningFSharpTiedIntoAGFlat();
    };
    // The same with the first F sharp in a chord with an A.
    const auto fSharpOfAChordLeanedOnTiedIntoAGFlat = [&] {
        CKVMsg* chord = score->Chord(Meas(0, 0), {.x = 0}, {f4, a4});
        ASSERT_NE(chord, nullptr);
        const std::vector<CKVMsg*> members = tickmath::LiveChildren(*chord);
        ASSERT_EQ(members.size(), 2u);
        for (CKVMsg* member : members)
            member->MakeMsgCtrlPoint();
        // The chord's F member writes the sharp and the A is keyed as A.
        members[0]->m_byAccidental = ACCI_SHARP;
        members[0]->SetMidiKey(kF4 + 1);
        members[1]->SetMidiKey(kA4);
        leaningFSharpTiedIntoAGFlat();
    };
    // The command on the F sharp at the start of measure 0 alone, after
    // which the G flat stands on the F step, still tied.
    const auto onTheLeanedOnFSharp = [&](const std::function<void()>& command) {
        // The command acts on the F sharp selected at the start of measure 0; afterwards the held
        // note must sit on the F line, still F sharp and tied.
        return [&, command] {
            CKVMsg* leaned = LiveNote(0, 0, f4);
            ASSERT_NE(leaned, nullptr);
            SelectRect(Around(HitOf(leaned)));
            command();
            expectTiedOnAt(kF4 + 1, f4);
        };
    };
    // The selection copied and pasted there.
    const auto pasteAt = [&](int meas, short caret) {
        kvtest::ImageBuffer image;
        image.size = Doc().CopyDataToMem(image.data, 0, 0);
        ASSERT_GT(image.size, 8u);
        cursorAt(meas, caret);
        ASSERT_EQ(Doc().PastMemoryTo(image.data, image.size, 0, 0, 0), 1);
    };

    // A C sharp of voice 1 and a C natural of voice 2 at one place, the
    // natural starting later, after a dotted half; a C of voice 1 after them.
    const auto voice2StartsLater = [&] {
        score->Note(Meas(0, 0), {.x = 0, .y = a4, .code = DUR_HALF})->SetMidiKey(kA4);
        note(64, c4, 1, ACCI_SHARP, kCSharp4);
        note(128, c4, 1, 0, kCSharp4 - 1);
        score->Note(Meas(0, 0), {.x = 0, .y = a4, .code = DUR_HALF, .dots = 1, .voice = 2})->SetMidiKey(kA4);
        note(64, c4, 2, ACCI_NATURAL, kCSharp4 - 1);
        for (BYTE voice : {1, 2})
            Meas(0, 0)->UpdateStartTime(voice, 0, 0, 0);
    };
    // An F flat of voice 2, then an F natural of voice 1 tied to an F of
    // voice 2.
    const auto tiedIntoVoice2 = [&] {
        // Voice 2's F flat at 0, then voice 1's F natural at 64 tied into voice 2's F at 128.
        note(0, f4, 2, ACCI_FLAT, kF4 - 1);
        CKVMsg* first = note(64, f4, 1, ACCI_NATURAL, kF4);
        CKVMsg* held = note(128, f4, 2, 0, kF4);
        for (BYTE voice : {1, 2})
            Meas(0, 0)->UpdateStartTime(voice, 0, 0, 0);
        score->Tie(first, held);
    };
    // The same, and a half in measure 2 to go before the F natural.
    const auto fNaturalTiedIntoVoice2 = [&] {
        tiedIntoVoice2();
        score->Note(Meas(0, 2), {.x = 0, .y = a4, .code = DUR_HALF})->SetMidiKey(kA4);
    };
    const auto untiedFromTheLaterNote = [&] {
        ExpectNoTieEnd(LiveNote(0, 128, f4));
    };
    // D4 is one step below the E4 line.
    const short d4 = static_cast<short>(Step());
    // A half of measure 0.
    const auto half = [&](short x, short y, BYTE voice, BYTE key) {
        // Makes a half note of measure 0 in a voice at a height, with its key set directly.
        CKVMsg* made = score->Note(Meas(0, 0), {.x = x, .y = y, .code = DUR_HALF, .voice = voice});
        made->MakeMsgCtrlPoint();
        made->SetMidiKey(key);
        return made;
    };
    // Voice 1 a half on `tied`, then one on `after`; voice 2 a half on
    // `below`, then one on `tied`, into which voice 1's first half is tied.
    // Keys in that order.
    const auto tiedAcrossVoices = [&](short tied, short after, short below, std::array<BYTE, 3> keys) {
        CKVMsg* first = half(0, tied, 1, keys[0]);
        half(128, after, 1, keys[1]);
        half(0, below, 2, keys[2]);
        CKVMsg* held = half(128, tied, 2, keys[0]);
        for (BYTE voice : {1, 2})
            Meas(0, 0)->UpdateStartTime(voice, 0, 0, 0);
        score->Tie(first, held);
    };
    // Voice 1's C5 tied into voice 2's C5, beside voice 1's E5 and after
    // voice 2's A4.
    const auto c5TiedIntoVoice2 = [&] { tiedAcrossVoices(c5, e5, a4, {kC5, kC5 + 4, kA4}); };
    // The notes of measure 0 moved by a major third.
    const auto movedAThird = [&](int up) {
        SelectMeas(0, 0);
        Doc().ChangePitchSelNote(0, up, 3, 2, 0);
    };
    // The note of a voice at a place of measure 0.
    const auto noteOfVoice = [&](short x, BYTE voice) {
        // Returns the first note of that voice at that x in live measure 0 of staff 0, or null.
        CKVMsg* found = nullptr;
        tickmath::ForEachChild(*Doc().GetMeasure(0, 0, 0), [&](CKVMsg* child, short) {
            if (!found && child->m_byKind == MSG_NOTE && child->m_nPosX == x && child->m_byVoice == voice)
                found = child;
            return false;
        });
        return found;
    };
    // The note of voice 2 at 128 at that height still ends the tie from
    // voice 1 and sounds the key.
    const auto stillTiedIntoVoice2 = [&](short y, BYTE key) {
        CKVMsg* held = LiveNote(0, 128, y);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->m_byVoice, 2);
        EXPECT_EQ(held->GetMidiKey(), key);
        EXPECT_EQ(held->m_wFlag & MSGFLAG_TIE_END, MSGFLAG_TIE_END);
        CKVMsg* first = noteOfVoice(0, 1);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->m_wFlag & MSGFLAG_TIE_START, MSGFLAG_TIE_START);
    };
    // In four sharps, on D4's step at the start: voice 2's D flat, listed
    // first, and voice 1's D that the key makes a D sharp.
    const auto dFlatBesideTheKeysDSharp = [&] {
        score->Setup(Meas(0, 0), {.keyType = CKVMeas::KEY_SHARPS, .keyCount = 4});
        // Voice 2's flat on the D step sounds key 61; voice 1's D, under four sharps, sounds 63.
        note(0, d4, 2, ACCI_FLAT, kCSharp4);
        note(0, d4, 1, 0, kEFlat4);
        for (BYTE voice : {1, 2})
            Meas(0, 0)->UpdateStartTime(voice, 0, 0, 0);
    };
    // Voice 1's D sharp, respelled, still sounds its key on the step given.
    const auto dSharpOfVoice1At = [&](short y) {
        CKVMsg* dSharp = noteOfVoice(0, 1);
        ASSERT_NE(dSharp, nullptr);
        EXPECT_EQ(dSharp->GetMidiKey(), kEFlat4);
        EXPECT_EQ(dSharp->m_nPosY, y);
    };
    // Each row gives a layout for staff 0, a command, and whether the host opens a measure step
    // before it.
    struct Row {
        const char* name;
        std::function<void()> layout;
        std::function<void()> command;
        HostStep host = HostStep::None;
    };
    const std::vector<Row> rows {
        {"a chord of voice 2 takes its F natural to its A, before the F sharp of voice 1 that an F of voice 1 "
         "follows",
         [&] {
             // Voice 2 holds an A at 0 and an F natural at 128; voice 1 an F sharp at 64 and an F
             // at 192 reading it.
             note(0, a4, 2, 0, kA4);
             note(64, f4, 1, ACCI_SHARP, kF4 + 1);
             note(128, f4, 2, ACCI_NATURAL, kF4);
             note(192, f4, 1, 0, kF4);
         },
         [&] {
             SelectMeas(0, 0);
             // MakeChord(2) works on voice 2 of the selected measure; the loop below opens the
             // host's step for this row.
             Doc().MakeChord(2);
         },
         HostStep::OpenAndBackUp},
        {"a chord of measure 0 leaves out its second C sharp, which was tied over the bar line: the C sharp "
         "there, no longer tied, writes its sharp",
         [&] {
             note(0, c4, 1, ACCI_SHARP, kCSharp4);
             CKVMsg* tied = note(192, c4, 1, 0, kCSharp4);
             CKVMsg* held = noteIn(1, 0, c4, 1, 0, kCSharp4);
             for (int m : {0, 1})
                 Meas(0, m)->UpdateStartTime(1, 0, 0, 0);
             score->Tie(tied, held);
         },
         [&] {
             hostStepOver([&] { SelectMeas(0, 0); });
             Doc().MakeChord(1);
             ExpectNoTieEnd(Live(0, 1, 0));
         }},
        {"an F sharp of measure 2 dropped with overwrite into the empty voice 2 after the F sharp of voice 1 "
         "stands at the start, before it",
         [&] {
             // Voice 1 fills measure 0 at 0, 64, 128 and 192, with the F sharp at 64; the F sharp
             // to drop waits in measure 2.
             for (short x : {0, 128, 192})
                 note(x, a4, 1, 0, kA4);
             note(64, f4, 1, ACCI_SHARP, kF4 + 1);
             score->Note(Meas(0, 2), {.x = 0, .y = f4, .accidental = ACCI_SHARP})->SetMidiKey(kF4 + 1);
         },
         [&] {
             SelectMeas(0, 2);
             // Dragged from the measure-2 selection and dropped at caret 192 of measure 0, the F
             // sharp must arrive in voice 2 at the measure's start.
             ASSERT_EQ(Doc().SelRectMouseDrag(0, 0), 1);
             cursorAt(0, 192);
             ASSERT_EQ(Doc().SelRectMouseDrop(2, 1, 0), 1);
             CKVMsg* dropped = LiveNote(0, 0, f4);
             ASSERT_NE(dropped, nullptr);
             EXPECT_EQ(dropped->m_byVoice, 2);
         }},
        {"a C sharp of voice 2 nudged left to the place of a C of voice 1 that starts later comes before it",
         [&] {
             note(0, a4, 1, 0, kA4);
             note(64, c4, 1, 0, kCSharp4 - 1);
             // Voice 2's C sharp at 65 is one unit right of voice 1's C at 64; the nudge must
             // bring it to 64.
             note(65, c4, 2, ACCI_SHARP, kCSharp4);
             for (BYTE voice : {1, 2})
                 Meas(0, 0)->UpdateStartTime(voice, 0, 0, 0);
         },
         [&] {
             SelectMeas(0, 0);
             ASSERT_EQ(Doc().DetailMsgMove(2, 1), 1);
             ASSERT_NE(LiveNote(0, 64, c4), nullptr);
         }},
        {"the notes of voice 2 made grace notes start before the C sharp of voice 1 at the place of their C "
         "natural, which a C of voice 1 after them read",
         voice2StartsLater,
         [&] {
             SelectMeas(0, 0);
             // Both voice-2 notes become grace notes, as the count of two shows.
             Doc().ChangeToGrace(2);
             int graces = 0;
             tickmath::ForEachChild(*Doc().GetMeasure(0, 0, 0), [&](CKVMsg* msg, short) {
                 graces += msg->m_byVoice == 2 && tickmath::IsGrace(*msg) ? 1 : 0;
                 return false;
             });
             EXPECT_EQ(graces, 2);
         }},
        {"a beam group made grace notes, whose C sharp stands just before the C sharp it is tied to: each grace "
         "note stays before that note, which the tie still carries",
         [&] {
             // The group starts at 56 with an A and a C sharp at 60; the held C sharp stands just
             // after, at 62, outside the group.
             CKVMsg* group = score->Beam(Meas(0, 0), {.x = 56, .code = DUR_EIGHTH});
             score->Note(group, {.x = 56, .y = a4, .code = DUR_EIGHTH})->SetMidiKey(kA4);
             CKVMsg* first =
                 score->Note(group, {.x = 60, .y = c4, .code = DUR_EIGHTH, .accidental = ACCI_SHARP});
             first->MakeMsgCtrlPoint();
             first->SetMidiKey(kCSharp4);
             CKVMsg* held = note(62, c4, 1, 0, kCSharp4);
             Meas(0, 0)->UpdateStartTime(1, 0, 0, 0);
             score->Tie(first, held);
         },
         [&] {
             SelectMeas(0, 0);
             Doc().ChangeToGrace(1);
             CKVMsg* held = LiveNote(0, 62, c4);
             ASSERT_NE(held, nullptr);
             EXPECT_TRUE(tickmath::IsGrace(*held));
         }},
        {"a beam group standing past the end of its measure's scale made grace notes, whose C sharp is tied to "
         "the C sharp after it in the group: the spread keeps the two apart, and the tie carries the sharp",
         [&] {
             // The measure's scale is made 256 wide and the group placed at 270 to 300, past it.
             Meas(0, 0)->m_nRealWidth = 256;
             CKVMsg* group = score->Beam(Meas(0, 0), {.x = 270, .code = DUR_EIGHTH});
             CKVMsg* first =
                 score->Note(group, {.x = 270, .y = c4, .code = DUR_EIGHTH, .accidental = ACCI_SHARP});
             first->MakeMsgCtrlPoint();
             first->SetMidiKey(kCSharp4);
             CKVMsg* held = score->Note(group, {.x = 300, .y = c4, .code = DUR_EIGHTH});
             held->MakeMsgCtrlPoint();
             held->SetMidiKey(kCSharp4);
             group->m_nPosX2 = 300;
             Meas(0, 0)->UpdateStartTime(1, 0, 0, 0);
             score->Tie(first, held);
         },
         [&] {
             SelectMeas(0, 0);
             Doc().ChangeToGrace(1);
             std::vector<short> places;
             for (CKVMsg* note : tielink::NotesOf(*Doc().GetMeasure(0, 0, 0)))
                 places.push_back(note->m_nPosX);
             ASSERT_EQ(places.size(), 2u);
             // The two notes keep their order through the spread: the tied-from C sharp stays left
             // of the held one.
             EXPECT_LT(places[0], places[1]);
         }},
        {"a beam group made grace notes, whose C sharp is tied to a C sharp of the voice standing between the "
         "group's notes: a spread that sets the C sharp past that note makes the tie a slur, and the note "
         "writes its sharp",
         [&] {
             CKVMsg* group = score->Beam(Meas(0, 0), {.x = 0, .code = DUR_EIGHTH});
             score->Note(group, {.x = 0, .y = a4, .code = DUR_EIGHTH})->SetMidiKey(kA4);
             CKVMsg* first =
                 score->Note(group, {.x = 2, .y = c4, .code = DUR_EIGHTH, .accidental = ACCI_SHARP});
             first->MakeMsgCtrlPoint();
             first->SetMidiKey(kCSharp4);
             score->Note(group, {.x = 8, .y = a4, .code = DUR_EIGHTH})->SetMidiKey(kA4);
             // The held C sharp at 4 stands between group members at 2 and 8, so spreading the
             // grace notes can carry the tied-from note past it.
             CKVMsg* held = note(4, c4, 1, 0, kCSharp4);
             Meas(0, 0)->UpdateStartTime(1, 0, 0, 0);
             score->Tie(first, held);
         },
         [&] {
             SelectMeas(0, 0);
             Doc().ChangeToGrace(1);
             CKVMsg* held = LiveNote(0, 4, c4);
             ASSERT_NE(held, nullptr);
             // Either the tie has become a slur, or its start still comes before its end.
             EXPECT_TRUE(!(held->m_wFlag & MSGFLAG_TIE_END) || tielink::TieStartComesFirst(*held));
         }},
        {"a slur from a C sharp back to the C sharp of its voice before it, after a C natural: moved up a half "
         "step, the notes keep it a slur, which as a tie would run back in time",
         [&] {
             // The slur runs from the C sharp at 128 back to the one at 64, and lone tie flags are
             // cleared so only the slur links them.
             note(0, c4, 1, 0, kC4);
             CKVMsg* held = note(64, c4, 1, ACCI_SHARP, kCSharp4);
             CKVMsg* first = note(128, c4, 1, 0, kCSharp4);
             Meas(0, 0)->UpdateStartTime(1, 0, 0, 0);
             CKVMsg* slur = score->Tie(first, held);
             slur->m_byKind = MSG_SLUR;
             tielink::ClearLonelyTieFlags(*first);
             tielink::ClearLonelyTieFlags(*held);
         },
         [&] {
             SelectMeas(0, 0);
             Doc().DetailMsgMoveUpDown(1, 3);
             for (CKVMsg* held : tielink::NotesOf(*Doc().GetMeasure(0, 0, 0)))
                 EXPECT_TRUE(!(held->m_wFlag & MSGFLAG_TIE_END) || tielink::TieStartComesFirst(*held));
         }},
        {"the notes of voice 2 made quarters start their C natural before the C sharp of voice 1 at its place, "
         "which a C of voice 1 after them read",
         voice2StartsLater,
         [&] {
             SelectMeas(0, 0);
             // Voice 2's notes made quarters; the call must succeed, returning 1.
             ASSERT_EQ(Doc().ChangeDurationSelNote(2, DUR_QUARTER, 1, 0, 100, 0), 1);
         }},
        {"voice 1 of staff 0 deleted, whose C sharp a C sharp of voice 2 after it read",
         [&] {
             note(0, c4, 1, ACCI_SHARP, kCSharp4);
             note(64, c4, 2, 0, kCSharp4);
         },
         [&] {
             SelectStaff(0);
             // Deleting voice 1 of the selected staff takes away the C sharp that voice 2's C
             // sharp read.
             ASSERT_EQ(Doc().DeleteMsgOnSelRect(1), 1);
             ASSERT_EQ(LiveNote(0, 0, c4), nullptr);
         }},
        {"voice 1 of staff 0 deleted, whose F double sharp a G of voice 2 on the F line read after an F flat of "
         "voice 2: the G writes its double sharp",
         [&] {
             note(0, f4, 2, ACCI_FLAT, kF4 - 1);
             // Voice 1's F double sharp at 64, key 67, is read by voice 2's F at 128 after voice
             // 2's own F flat at 0.
             note(64, f4, 1, ACCI_DOUBLE_SHARP, kF4 + 2);
             note(128, f4, 2, 0, kF4 + 2);
             for (BYTE voice : {1, 2})
                 Meas(0, 0)->UpdateStartTime(voice, 0, 0, 0);
         },
         [&] {
             SelectStaff(0);
             ASSERT_EQ(Doc().DeleteMsgOnSelRect(1), 1);
             ASSERT_EQ(LiveNote(0, 64, f4), nullptr);
         }},
        {"the F sharp of voice 2 that an F tied over the bar line read made a rest: the F writes the sharp, which "
         "then hides the one of the F it is tied into, and the F after that one writes its own",
         [&] {
             // Voice 2's F sharp at 64 is what voice 1's F at 192 reads; the held F in measure 1
             // writes a sharp and the F at 128 there reads it.
             note(64, f4, 2, ACCI_SHARP, kF4 + 1);
             CKVMsg* first = noteIn(0, 192, f4, 1, 0, kF4 + 1);
             CKVMsg* held = noteIn(1, 0, f4, 1, ACCI_SHARP, kF4 + 1);
             noteIn(1, 128, f4, 1, 0, kF4 + 1);
             Meas(0, 0)->UpdateStartTime(2, 0, 0, 0);
             for (int m : {0, 1})
                 Meas(0, m)->UpdateStartTime(1, 0, 0, 0);
             score->Tie(first, held);
         },
         [&] {
             SelectMeas(0, 0);
             // Voice 2's F sharp becomes a rest, so the F at 192 must write the sharp itself.
             Doc().ChangeSelNoteToRest(2);
             ASSERT_EQ(LiveNote(0, 64, f4), nullptr);
         }},
        {"a B natural pasted between a B flat and the B flat it is tied to, which the tie still carries",
         [&] {
             // A B flat tied to a B flat in measure 0; the natural is pasted at 96, between them.
             CKVMsg* first = note(64, b4, 1, ACCI_FLAT, kBFlat4);
             CKVMsg* held = note(128, b4, 1, 0, kBFlat4);
             Meas(0, 0)->UpdateStartTime(1, 0, 0, 0);
             score->Tie(first, held);
             score->Note(Meas(0, 2), {.x = 0, .y = b4, .accidental = ACCI_NATURAL})->SetMidiKey(kBFlat4 + 1);
         },
         [&] {
             SelectMeas(0, 2);
             pasteAt(0, 96);
         }},
        {"measures 0 and 1 pasted into 3 and 4: a C sharp tied over the bar line from a C sharp that writes "
         "its sharp hides its own, and the C sharp after it writes one",
         [&] {
             tiedOverTheBar(c4, kCSharp4);
             noteIn(1, 128, c4, 1, ACCI_SHARP, kCSharp4);
         },
         [&] {
             // The staff-0 record of block 0 is copied and pasted at measure 3; the pasted held
             // note must still end its tie in measure 4.
             SelectBlockStaff(0, 0);
             pasteAt(3, 0);
             CKVMsg* held = Live(0, 4, 0);
             ASSERT_NE(held, nullptr);
             EXPECT_EQ(held->m_wFlag & MSGFLAG_TIE_END, MSGFLAG_TIE_END);
         }},
        {"a G flat that its key of five flats gives, tied to a G flat that writes its flat, pasted into C major: "
         "the first becomes an F sharp, and the second stands on its step with it",
         [&] {
             // Measure 2 is in five flats: its first G needs no sign for G flat, and the tied G
             // flat writes one.
             score->Setup(Meas(0, 2), {.keyType = CKVMeas::KEY_FLATS, .keyCount = 5});
             CKVMsg* first = noteIn(2, 64, g4, 1, 0, kG4 - 1);
             CKVMsg* held = noteIn(2, 128, g4, 1, ACCI_FLAT, kG4 - 1);
             Meas(0, 2)->UpdateStartTime(1, 0, 0, 0);
             score->Tie(first, held);
         },
         [&] {
             SelectMeas(0, 2);
             pasteAt(0, 0);
             // In C major the first note must stand on the F line as an F sharp.
             EXPECT_EQ(heightOf(0, kG4 - 1), std::optional<short>(f4));
         }},
        {"a half pasted at the start of voice 1 moves its F natural past the F of voice 2 it is tied to, after "
         "an F flat of voice 2: the tie, now from the later note, becomes a slur, and that F writes its natural",
         fNaturalTiedIntoVoice2,
         [&] {
             SelectMeas(0, 2);
             pasteAt(0, 0);
             untiedFromTheLaterNote();
         }},
        {"the same half dropped there without overwrite",
         fNaturalTiedIntoVoice2,
         [&] {
             SelectMeas(0, 2);
             ASSERT_EQ(Doc().SelRectMouseDrag(0, 0), 1);
             cursorAt(0, 0);
             ASSERT_EQ(Doc().SelRectMouseDrop(0, 0, 0), 1);
             untiedFromTheLaterNote();
         }},
        {"measure 0 spaced by time sets an F natural of voice 1, after a half, past the F of voice 2 it is tied to, "
         "after an F flat of voice 2: the tie becomes a slur, and that F writes its natural",
         [&] {
             // A half A starts voice 1, so spacing by time sets the F natural at 64 later than
             // voice 2's F at 128.
             score->Note(Meas(0, 0), {.x = 0, .y = a4, .code = DUR_HALF})->SetMidiKey(kA4);
             tiedIntoVoice2();
         },
         [&] {
             hostStepOver([&] { SelectMeas(0, 0); });
             Doc().NoteSpaceOrder(0);
             ExpectNoTieEnd(LiveNote(0, 64, f4));
         }},
        {"voice 1 spaced by time sets an F sharp, after a clef change that ends the unpitched clef the measure "
         "starts under, before the clef change: it writes no sharp there, and the F after it writes its own",
         [&] {
             // Measure 0 starts under the free-line clef, ended by a clef change at 8.
             Meas(0, 0)->m_byInitClef = CKVStaff::CLEF_FREE_LINE;
             score->ClefChange(Meas(0, 0), 8, 1);
             note(64, f4, 1, ACCI_SHARP, kF4 + 1);
             note(128, f4, 1, 0, kF4 + 1);
             note(192, a4, 1, 0, kA4);
             Meas(0, 0)->UpdateStartTime(1, 0, 0, 0);
         },
         [&] {
             hostStepOver([&] { SelectMeas(0, 0); });
             Doc().NoteSpaceOrder(1);
             CKVMsg* passed = LiveNote(0, 0, f4);
             ASSERT_NE(passed, nullptr);
             // The F sharp spaced before the clef change writes no sharp.
             EXPECT_EQ(passed->m_byAccidental & ACCI_CODE_MASK, ACCI_NONE);
         }},
        {"a tie that already ran from a C of voice 1 back to an earlier C of voice 2 stays a tie when a quarter "
         "is pasted after both",
         [&] {
             // The tie runs from voice 1's C at 128 back to voice 2's C at 64 before anything is
             // pasted.
             CKVMsg* held = note(64, c4, 2, 0, kC4);
             CKVMsg* first = note(128, c4, 1, 0, kC4);
             for (BYTE voice : {1, 2})
                 Meas(0, 0)->UpdateStartTime(voice, 0, 0, 0);
             score->Tie(first, held);
             score->Note(Meas(0, 2), {.x = 0, .y = a4})->SetMidiKey(kA4);
         },
         [&] {
             SelectMeas(0, 2);
             pasteAt(0, 192);
             CKVMsg* held = LiveNote(0, 64, c4);
             ASSERT_NE(held, nullptr);
             EXPECT_EQ(held->m_wFlag & MSGFLAG_TIE_END, MSGFLAG_TIE_END);
         }},
        {"an F sharp and an F natural under one beam joined by the automatic ties: the F the natural was tied "
         "into takes the sharp's key with it",
         [&] {
             CKVMsg* group = score->Beam(Meas(0, 0), {.x = 0, .code = DUR_EIGHTH});
             beamed(group, 0, f4, ACCI_SHARP, kF4 + 1);
             CKVMsg* natural = beamed(group, 64, f4, ACCI_NATURAL, kF4);
             // The F natural is tied into an F at 128 outside the group.
             score->Tie(natural, note(128, f4, 1, 0, kF4));
         },
         [&] {
             Doc().AutoTieSlur(8, 0, 0, 0);
             CKVMsg* held = LiveNote(0, 128, f4);
             ASSERT_NE(held, nullptr);
             EXPECT_EQ(held->m_wFlag & MSGFLAG_TIE_END, MSGFLAG_TIE_END);
         }},
        {"a C sharp and a C natural that ends measure 0 under one beam joined by the automatic ties: the C of "
         "measure 1 the natural was tied on to takes the sharp's key with it",
         [&] {
             CKVMsg* group = score->Beam(Meas(0, 0), {.x = 128, .code = DUR_EIGHTH});
             beamed(group, 128, c5, ACCI_SHARP, kC5 + 1);
             CKVMsg* natural = beamed(group, 192, c5, ACCI_NATURAL, kC5);
             CKVMsg* held = noteIn(1, 0, c5, 1, 0, kC5);
             for (int m : {0, 1})
                 Meas(0, m)->UpdateStartTime(1, 0, 0, 0);
             score->Tie(natural, held);
         },
         [&] {
             Doc().AutoTieSlur(8, 0, 0, 0);
             CKVMsg* held = Live(0, 1, 0);
             ASSERT_NE(held, nullptr);
             EXPECT_EQ(held->GetMidiKey(), kC5 + 1);
         }},
        {"the tie tool, aligning, on a C that ends measure 0 tied into a C sharp of measure 1 that writes its "
         "sharp and is tied on into measure 2: both C sharps take the C's key, which undo gives back to both",
         [&] {
             // A C at the end of measure 0 tied into a written C sharp in measure 1, tied on into
             // measure 2.
             CKVMsg* first = noteIn(0, 192, c5, 1, 0, kC5);
             CKVMsg* sharp = noteIn(1, 0, c5, 1, ACCI_SHARP, kC5 + 1);
             CKVMsg* held = noteIn(2, 0, c5, 1, 0, kC5 + 1);
             for (int m : {0, 1, 2})
                 Meas(0, m)->UpdateStartTime(1, 0, 0, 0);
             score->Tie(first, sharp);
             score->Tie(sharp, held);
         },
         [&] {
             // The tie tool on the C aligns the chain to the C's key, so measure 2's note sounds
             // C.
             ASSERT_EQ(Doc().BindByTieInTool(LiveNote(0, 192, c5), 8, 0, 0, 0, 1), 1);
             CKVMsg* held = Live(0, 2, 0);
             ASSERT_NE(held, nullptr);
             EXPECT_EQ(held->GetMidiKey(), kC5);
         }},
        {"the tie from an F sharp over the bar line into an F taken away by tying the two again: the F writes "
         "the sharp the tie carried",
         [&] { tiedOverTheBar(f4, kF4 + 1); },
         [&] {
             hostStepOver([&] { SelectBlockStaff(0, 0); });
             // BindByTie over block 0's staff-0 record ties the two again, which here takes the
             // tie away.
             Doc().BindByTie(1, 8, 0, 14, 0);
             ExpectNoTieEnd(Live(0, 1, 0));
         }},
        {"an F sharp entered at the caret after an F sharp, into the empty voice 2, goes to the start before the "
         "sharp",
         [&] {
             note(0, f4, 1, 0, kF4);
             note(64, f4, 1, ACCI_SHARP, kF4 + 1);
             Meas(0, 0)->UpdateStartTime(1, 0, 0, 0);
         },
         [&] {
             Doc().JumpToMeas(1);
             Doc().m_nCaretPos = 192;
             // The quarter entered at caret 192 lands at x 0, the start of the empty voice.
             CKVMsg entered(Doc().m_pCurMeas, POINT {192, f4}, MSG_NOTE, 1, DUR_QUARTER, 2, 0, 0, 0, 0, 0);
             CKVMsg* placed = Doc().InsertNoteMsgInCurrentMeas(&entered, 0, 1, 0, 0, 1, nullptr);
             ASSERT_NE(placed, nullptr);
             EXPECT_EQ(placed->m_nPosX, 0);
         }},
        {"measures 0 and 1 dropped with overwrite into 3 and 4, where the E flat that ends an overfull "
         "measure 0 finds no room: the E flat it was tied to comes without the tie and counts its flat, so "
         "the E after it writes a natural",
         [&] {
             // Two halves fill measure 0 and the E flat at 240 overfills it, so the overwrite drop
             // has no room for it.
             for (short x : {0, 128})
                 score->Note(Meas(0, 0), {.x = x, .y = c4, .code = DUR_HALF})->SetMidiKey(kCSharp4 - 1);
             CKVMsg* first = noteIn(0, 240, e4, 1, ACCI_FLAT, kEFlat4);
             CKVMsg* held = noteIn(1, 0, e4, 1, ACCI_FLAT, kEFlat4);
             noteIn(1, 64, e4, 1, 0, kEFlat4 + 1);
             for (int m : {0, 1})
                 Meas(0, m)->UpdateStartTime(1, 0, 0, 0);
             score->Tie(first, held);
         },
         [&] {
             SelectBlockStaff(0, 0);
             ASSERT_EQ(Doc().SelRectMouseDrag(0, 0), 1);
             cursorAt(3, 0);
             ASSERT_EQ(Doc().SelRectMouseDrop(0, 1, 0), 1);
             CKVMsg* dropped = Live(0, 4, 0);
             ASSERT_NE(dropped, nullptr);
             // The E flat arriving at the start of measure 4 keeps its key but no tie end.
             EXPECT_EQ(dropped->GetMidiKey(), kEFlat4);
             EXPECT_EQ(dropped->m_wFlag & MSGFLAG_TIE_END, 0);
         }},
        {"a D dropped with overwrite over the C sharp that writes its sharp in measure 0: the C sharp tied "
         "over the bar line now writes one, its tied note hides its own, and the C sharp after that writes one",
         [&] {
             note(0, c4, 1, ACCI_SHARP, kCSharp4);
             CKVMsg* tied = note(192, c4, 1, 0, kCSharp4);
             CKVMsg* held = noteIn(1, 0, c4, 1, ACCI_SHARP, kCSharp4);
             noteIn(1, 128, c4, 1, 0, kCSharp4);
             for (int m : {0, 1})
                 Meas(0, m)->UpdateStartTime(1, 0, 0, 0);
             score->Tie(tied, held);
             // The D to drop stands one step above C4.
             score->Note(Meas(0, 2), {.x = 0, .y = static_cast<short>(c4 - Step())})->SetMidiKey(kCSharp4 + 1);
         },
         [&] {
             SelectMeas(0, 2);
             ASSERT_EQ(Doc().SelRectMouseDrag(0, 0), 1);
             cursorAt(0, 0);
             ASSERT_EQ(Doc().SelRectMouseDrop(1, 1, 0), 1);
             // The D overwrites the C sharp at 0 and must stand one step above C4.
             EXPECT_EQ(heightOf(0, kCSharp4 + 1), std::optional<short>(c4 - Step()));
         }},
        {"a G dropped with overwrite over the B flat that writes its flat: the B flat after it keeps its step "
         "and writes the flat",
         [&] {
             note(0, b4, 1, ACCI_FLAT, kBFlat4);
             note(64, b4, 1, 0, kBFlat4);
             Meas(0, 0)->UpdateStartTime(1, 0, 0, 0);
             // The G to drop in measure 2 stands two steps above the E4 line.
             score->Note(Meas(0, 2), {.x = 0, .y = static_cast<short>(-2 * Step())})->SetMidiKey(kG4);
         },
         [&] {
             SelectMeas(0, 2);
             ASSERT_EQ(Doc().SelRectMouseDrag(0, 0), 1);
             cursorAt(0, 0);
             ASSERT_EQ(Doc().SelRectMouseDrop(1, 1, 0), 1);
             EXPECT_EQ(heightOf(0, kBFlat4), std::optional<short>(b4));
         }},
        {"a C sharp moved up a semitone from the end of measure 0, whose tie into the C sharp of measure 1 "
         "becomes a slur: that C sharp writes its sharp",
         [&] { tiedOverTheBar(c4, kCSharp4); },
         [&] {
             hostStepOver([&] { SelectMeas(0, 0); });
             ASSERT_EQ(Doc().DetailMsgMoveUpDown(1, 3), 1);
             ExpectNoTieEnd(Live(0, 1, 0));
         }},
        {"the same, with a later C sharp in measure 1 that writes its own sharp: it keeps the sharp the user saw",
         [&] {
             tiedOverTheBar(c4, kCSharp4);
             // The C sharp at 128 of measure 1 writes a sharp the user saw; it must keep it once
             // the tie breaks.
             noteIn(1, 128, c4, 1, ACCI_SHARP, kCSharp4);
         },
         [&] {
             hostStepOver([&] { SelectMeas(0, 0); });
             ASSERT_EQ(Doc().DetailMsgMoveUpDown(1, 3), 1);
             ExpectNoTieEnd(Live(0, 1, 0));
             ASSERT_NE(Live(0, 1, 1), nullptr);
             EXPECT_EQ(Live(0, 1, 1)->m_byAccidental & ACCI_CODE_MASK, ACCI_SHARP);
         }},
        {"a key change to G major transposing up takes an F sharp tied over the bar line to a C sharp that "
         "shows its sharp for itself alone: the F sharp after it in its measure becomes a C sharp that writes one",
         fSharpTiedIntoAWrittenFSharp,
         [&] {
             Doc().ResetBackup();
             Doc().ObjectBackup(1);
             Doc().ChangeKeySignature(0, 1, 0, CKVMeas::KEY_SHARPS, 1,
                                      CKVMeas::KEYCHG_TRANSPOSE | CKVMeas::KEYCHG_UP, 0, 0);
         }},
        {"a key change to F major transposing down takes the same measures a fifth down",
         fSharpTiedIntoAWrittenFSharp,
         [&] {
             Doc().ResetBackup();
             Doc().ObjectBackup(1);
             Doc().ChangeKeySignature(0, 1, 0, CKVMeas::KEY_FLATS, 1, CKVMeas::KEYCHG_TRANSPOSE, 0, 0);
         }},
        {"measure 0 moved up a minor second takes its G sharp off the G sharp of measure 1 it was tied to: that "
         "G sharp writes the sharp the tie carried",
         gSharpTiedOverTheBar,
         [&] {
             SelectMeas(0, 0);
             // Measure 0 alone moved up a minor second takes its G sharp off its partner's key, so
             // the tie breaks.
             Doc().ChangePitchSelNote(0, 1, 2, 1, 0);
             ExpectNoTieEnd(Live(0, 1, 0));
         }},
        {"measure 1 moved down a step takes its G sharp off the G sharp of measure 0 it was tied from",
         gSharpTiedOverTheBar,
         [&] {
             SelectMeas(0, 1);
             // Measure 1 alone moved down a step; measure 0's G sharp must lose its tie start.
             Doc().ChangePitchSelNote(0, 0, 0, 1, 0);
             CKVMsg* first = Live(0, 0, 1);
             ASSERT_NE(first, nullptr);
             EXPECT_EQ(first->m_wFlag & MSGFLAG_TIE_START, 0);
         }},
        {"an E flat held over four measures respelled flat to sharp in measure 0: the whole chain becomes D sharp",
         heldOverFourMeasures,
         [&] {
             SelectMeas(0, 0);
             Doc().ChangeAccidental(0, 1);
             stillHeld();
             // Respelling E flat as D sharp moves every note of the chain one step down, to e5 +
             // Step().
             EXPECT_EQ(Live(0, 3, 0)->m_nPosY, e5 + Step());
         }},
        {"an E flat held over four measures given its third name in measure 0: the whole chain becomes D sharp",
         heldOverFourMeasures,
         [&] {
             SelectMeas(0, 0);
             Doc().ChangeAccidental(0, 3);
             stillHeld();
             EXPECT_EQ(Live(0, 3, 0)->m_nPosY, e5 + Step());
         }},
        {"an E flat held over four measures, its first note alone moved down a diminished second: the whole "
         "chain becomes D sharp, still tied",
         [&] { eFlatHeldOverFourMeasures(e4, kEFlat4); },
         [&] {
             SelectRect(Around(HitOf(Live(0, 0, 0))));
             // Only the first note is selected, yet the whole chain must be respelled: still key
             // 63, the last note one step down.
             Doc().ChangePitchSelNote(1, 0, 1, 1, 0);
             stillHeld();
             EXPECT_EQ(Live(0, 0, 0)->GetMidiKey(), kEFlat4);
             EXPECT_EQ(Live(0, 3, 0)->m_nPosY, e4 + Step());
         }},
        {"the same first note dragged to the D step with a sharp", [&] { eFlatHeldOverFourMeasures(e4, kEFlat4); },
         [&] {
             hostStepOver([&] { SelectMeas(0, 0); });
             // Dragging to the D step with a sharp respells the chain, which ends on D4.
             ASSERT_NE(Doc().ChangeSelNoteOfY(1, d4, ACCI_SHARP), nullptr);
             stillHeld();
             EXPECT_EQ(Live(0, 3, 0)->m_nPosY, d4);
         }},
        {"an A held over the bar line after an A of its measure given its third name: the held note writes its "
         "double sharp in measure 1, and the G after it its natural",
         [&] {
             note(128, a4, 1, 0, kA4);
             CKVMsg* first = note(192, a4, 1, 0, kA4);
             CKVMsg* held = noteIn(1, 0, a4, 1, 0, kA4);
             noteIn(1, 64, g4, 1, 0, kG4);
             for (int m : {0, 1})
                 Meas(0, m)->UpdateStartTime(1, 0, 0, 0);
             score->Tie(first, held);
         },
         [&] {
             // The held note in measure 1 must stand on the G line after the third name is given.
             SelectMeas(0, 0);
             Doc().ChangeAccidental(0, 3);
             EXPECT_EQ(Live(0, 1, 0)->m_nPosY, g4);
         }},
        {"a key change to F sharp major transposing up takes a C double sharp to a G sharp: no accidental writes "
         "an F triple sharp",
         [&] {
             // A C double sharp, key 62, under the transposing change to six sharps must become G
             // sharp, key 68.
             note(0, c4, 1, ACCI_DOUBLE_SHARP, kC4 + 2);
             Meas(0, 0)->UpdateStartTime(1, 0, 0, 0);
         },
         [&] {
             Doc().ResetBackup();
             Doc().ObjectBackup(1);
             Doc().ChangeKeySignature(0, 1, 0, CKVMeas::KEY_SHARPS, 6,
                                      CKVMeas::KEYCHG_TRANSPOSE | CKVMeas::KEYCHG_UP, 0, 0);
             EXPECT_EQ(Live(0, 0, 0)->GetMidiKey(), kG4 + 1);
         }},
        {"in G major, voice 2's B moved down a step after an F double sharp, an F double sharp that reads it "
         "and an F sharp that writes its sharp: the F sharp keeps it",
         [&] {
             score->Setup(Meas(0, 0), {.keyType = CKVMeas::KEY_SHARPS, .keyCount = 1});
             // Under one sharp, voice 1's F double sharp at 0 is read by the F at 64, the F at 128
             // writes a single sharp, and voice 2's B at 192 moves down a step to A.
             note(0, f4, 1, ACCI_DOUBLE_SHARP, kG4);
             note(64, f4, 1, 0, kG4);
             note(128, f4, 1, ACCI_SHARP, kF4 + 1);
             note(192, b4, 2, 0, kBFlat4 + 1);
             for (BYTE voice : {1, 2})
                 Meas(0, 0)->UpdateStartTime(voice, 0, 0, 0);
         },
         [&] {
             SelectMeas(0, 0);
             Doc().ChangePitchSelNote(2, 0, 0, 1, 0);
             ASSERT_NE(LiveNote(0, 192, a4), nullptr);
         }},
        {"an F double sharp tied to an F double sharp moved up an augmented unison: both become G sharps, "
         "still tied",
         [&] {
             // Tied F double sharps moved up an augmented unison must stay tied as G sharps.
             CKVMsg* first = note(128, f4, 1, ACCI_DOUBLE_SHARP, kG4);
             CKVMsg* held = note(192, f4, 1, 0, kG4);
             Meas(0, 0)->UpdateStartTime(1, 0, 0, 0);
             score->Tie(first, held);
         },
         [&] {
             SelectMeas(0, 0);
             Doc().ChangePitchSelNote(0, 1, 4, 0, 0);
             CKVMsg* first = LiveNote(0, 128, g4);
             CKVMsg* held = LiveNote(0, 192, g4);
             ASSERT_TRUE(first && held);
             EXPECT_EQ(held->m_wFlag & MSGFLAG_TIE_END, MSGFLAG_TIE_END);
         }},
        {"an F double sharp tied over a G sharp, a tie the tie rule refuses, to an F double sharp, moved up an "
         "augmented unison: the tie is a slur, and the second note moves to G sharp",
         [&] {
             CKVMsg* first = note(0, f4, 1, ACCI_DOUBLE_SHARP, kG4);
             note(64, g4, 1, ACCI_SHARP, kG4 + 1);
             CKVMsg* held = note(128, f4, 1, ACCI_DOUBLE_SHARP, kG4);
             Meas(0, 0)->UpdateStartTime(1, 0, 0, 0);
             score->Tie(first, held);
         },
         [&] {
             // Before the command the third note still ends the tie from the first.
             ASSERT_EQ(Live(0, 0, 2)->m_wFlag & MSGFLAG_TIE_END, MSGFLAG_TIE_END);
             SelectMeas(0, 0);
             Doc().ChangePitchSelNote(0, 1, 4, 0, 0);
             CKVMsg* held = LiveNote(0, 128, g4);
             ASSERT_NE(held, nullptr);
             EXPECT_EQ(held->GetMidiKey(), kG4 + 1);
         }},
        {"a key change of measure 0 alone spells its held E flat alike, which hides the flat of the E flat it "
         "runs into in measure 1: the E flat after it there writes its own",
         [&] {
             // An E flat at 128 tied to the E at 192, which is tied on into measure 1's written E
             // flat.
             CKVMsg* start = note(128, e5, 1, ACCI_FLAT, kEFlat5);
             CKVMsg* first = note(192, e5, 1, 0, kEFlat5);
             score->Tie(start, first);
             CKVMsg* held = noteIn(1, 0, e5, 1, ACCI_FLAT, kEFlat5);
             noteIn(1, 64, e5, 1, 0, kEFlat5);
             for (int m : {0, 1})
                 Meas(0, m)->UpdateStartTime(1, 0, 0, 0);
             score->Tie(first, held);
         },
         [&] {
             Doc().ResetBackup();
             Doc().ObjectBackup(1);
             Doc().ChangeKeySignature(0, 0, 0, CKVMeas::KEY_FLATS, 0, 0, 0, 0);
         }},
        {"a B moved up a step to a C natural between a C sharp and the C sharp it is tied to: the tie is a "
         "slur, and the second C sharp writes its sharp",
         [&] {
             CKVMsg* first = note(0, c4, 1, ACCI_SHARP, kCSharp4);
             // The B at 64, one step below C4, moves up a step between the tied C sharps.
             note(64, static_cast<short>(c4 + Step()), 1, 0, kC4 - 1);
             CKVMsg* held = note(128, c4, 1, 0, kCSharp4);
             Meas(0, 0)->UpdateStartTime(1, 0, 0, 0);
             score->Tie(first, held);
         },
         [&] {
             CKVMsg* b = LiveNote(0, 64, static_cast<short>(c4 + Step()));
             ASSERT_NE(b, nullptr);
             SelectRect(Around(HitOf(b)));
             Doc().ChangePitchSelNote(1, 1, 0, 1, 0);
             ExpectNoTieEnd(LiveNote(0, 128, c4));
         }},
        {"measure 1 moved down a minor second takes the G sharp a G of measure 0 is slurred into to F double "
         "sharp, a G again: the G stays on the step of the G it is tied from, beside a tie of measure 1",
         [&] {
             // Measure 0 holds C, E, then a G tied to a G; measure 1 starts with a G sharp slurred
             // from the second G, then a tied G sharp pair.
             note(0, c4, 1, 0, kC4);
             note(64, e4, 1, 0, kC4 + 4);
             CKVMsg* start = note(128, g4, 1, 0, kG4);
             CKVMsg* held = note(192, g4, 1, 0, kG4);
             CKVMsg* next = noteIn(1, 0, g4, 1, ACCI_SHARP, kG4 + 1);
             score->Tie(noteIn(1, 64, g4, 1, 0, kG4 + 1), noteIn(1, 128, g4, 1, 0, kG4 + 1));
             for (int m : {0, 1})
                 Meas(0, m)->UpdateStartTime(1, 0, 0, 0);
             score->Tie(start, held);
             CKVMsg* slur = score->Tie(held, next);
             for (CKVMsg* link : {slur, slur->GetAnotherTieMsg(1)})
                 link->m_byKind = MSG_SLUR;
             // The link into measure 1 is made a slur and its tie flags cleared by hand.
             held->m_wFlag = static_cast<WORD>(held->m_wFlag & ~MSGFLAG_TIE_START);
             next->m_wFlag = static_cast<WORD>(next->m_wFlag & ~MSGFLAG_TIE_END);
         },
         [&] {
             SelectMeas(0, 1);
             Doc().ChangePitchSelNote(0, 0, 2, 1, 0);
             CKVMsg* start = Live(0, 0, 2);
             CKVMsg* held = Live(0, 0, 3);
             ASSERT_TRUE(start && held);
             // Both Gs of measure 0 must stay on one step and still tied.
             EXPECT_EQ(held->m_nPosY, start->m_nPosY);
             EXPECT_EQ(held->m_wFlag & MSGFLAG_TIE_END, MSGFLAG_TIE_END);
         }},
        {"voice 1's C5 tied into voice 2's C5, voice 1's E5 beside it, moved up a major third: the tie holds",
         c5TiedIntoVoice2,
         [&] {
             movedAThird(1);
             stillTiedIntoVoice2(e5, kC5 + 4);
         }},
        {"the same moved up a major third and back down: the tie holds",
         [&] {
             c5TiedIntoVoice2();
             movedAThird(1);
         },
         [&] {
             movedAThird(0);
             stillTiedIntoVoice2(c5, kC5);
         }},
        {"in six sharps, voice 1's A sharp tied into voice 2's A sharp moved up a major third: both become C "
         "double sharps, still tied",
         [&] {
             // Six sharps: voice 1's A sharp, key 70, tied into voice 2's, with voice 1's C sharp
             // 5, key 73, and voice 2's F sharp.
             score->Setup(Meas(0, 0), {.keyType = CKVMeas::KEY_SHARPS, .keyCount = 6});
             tiedAcrossVoices(a4, c5, f4, {kBFlat4, kCSharp4 + 12, kF4 + 1});
         },
         [&] {
             movedAThird(1);
             // Up a major third from A sharp is C double sharp, key 72 + 2 = 74, on the C5 step.
             stillTiedIntoVoice2(c5, kC5 + 2);
         }},
        {"voice 1's C5 tied into voice 2's C5 kept through a key change to two flats without transposition",
         c5TiedIntoVoice2,
         [&] {
             Doc().ResetBackup();
             Doc().ObjectBackup(1);
             Doc().ChangeKeySignature(0, 0, 0, CKVMeas::KEY_FLATS, 2, 0, 0, 0);
             stillTiedIntoVoice2(c5, kC5);
         }},
        {"in four sharps, voice 1's D sharp beside voice 2's D flat on its step respelled flat to sharp: it reads "
         "its own sharp and stays",
         dFlatBesideTheKeysDSharp,
         [&] {
             // All of staff 0 is selected; respelled flat to sharp, voice 1's note stays on the D
             // step.
             SelectStaff(0);
             Doc().ChangeAccidental(1, 1);
             dSharpOfVoice1At(d4);
         }},
        {"the same given its third name: it becomes an E flat",
         dFlatBesideTheKeysDSharp,
         [&] {
             SelectStaff(0);
             Doc().ChangeAccidental(1, 3);
             dSharpOfVoice1At(e4);
         }},
        {"voice 1's D beside voice 2's D flat, listed after it, moved up a minor second: the E flat, which first "
         "reads the flat the other keeps, writes its own once that one becomes an E double flat",
         [&] {
             // Voice 1's D, key 62, and voice 2's D flat at one place; up a minor second makes
             // voice 1's note key 63 on the E step.
             note(0, d4, 1, 0, kEFlat4 - 1);
             note(0, d4, 2, ACCI_FLAT, kCSharp4);
             for (BYTE voice : {1, 2})
                 Meas(0, 0)->UpdateStartTime(voice, 0, 0, 0);
         },
         [&] {
             SelectMeas(0, 0);
             Doc().ChangePitchSelNote(0, 1, 2, 1, 0);
             dSharpOfVoice1At(e4);
         }},
        {"voice 1's C sharp eighth joined into voice 2 over the whole score, beside a quarter of voice 2 that "
         "shares its sharp: the quarter, now first, writes one",
         [&] {
             // Voice 2's quarter C at 0 reads voice 1's eighth C sharp at the same place.
             note(0, c4, 2, 0, kCSharp4);
             CKVMsg* eighth =
                 score->Note(Meas(0, 0), {.x = 0, .y = c4, .code = DUR_EIGHTH, .accidental = ACCI_SHARP});
             eighth->MakeMsgCtrlPoint();
             eighth->SetMidiKey(kCSharp4);
             for (BYTE voice : {1, 2})
                 Meas(0, 0)->UpdateStartTime(voice, 0, 0, 0);
         },
         [&] {
             Doc().SelectAllPages();
             Doc().ChangeVoice(1, 2);
             // Without recording the whole-score step cannot open, and
             // nothing changes.
             if (Doc().IsReqBackup()) {
                 EXPECT_EQ(noteOfVoice(0, 1), nullptr);
             }
         }},
        {"voice 1 made triplets starts its C, which shares the sharp of voice 2's C sharp at its place, before "
         "it: the C writes its sharp",
         [&] {
             note(0, a4, 1, 0, kA4);
             note(64, c4, 1, 0, kCSharp4);
             note(0, g4, 2, 0, kG4);
             note(64, c4, 2, ACCI_SHARP, kCSharp4);
             for (BYTE voice : {1, 2})
                 Meas(0, 0)->UpdateStartTime(voice, 0, 0, 0);
         },
         [&] {
             hostStepOver([&] { SelectMeas(0, 0); });
             // SetTuplet makes voice 1 triplets; its C at 64 must then start before 240.
             Doc().SetTuplet(1, 0x0203, 0, 1);
             CKVMsg* c = noteOfVoice(64, 1);
             ASSERT_NE(c, nullptr);
             EXPECT_LT(c->m_nStartTime, 240);
         }},
        {"voice 1's triplets undone by deleting their tuplet start its C sharp after voice 2's C of triplets at its "
         "place, which shared the sharp: that C writes one",
         [&] {
             note(0, a4, 1, 0, kA4);
             note(64, c4, 1, ACCI_SHARP, kCSharp4);
             note(0, g4, 2, 0, kG4);
             note(64, c4, 2, 0, kCSharp4);
             // Both voices are made triplets over 0 to 64 before the command.
             for (BYTE voice : {1, 2})
                 Meas(0, 0)->SetTuplet(0, 64, voice, 0x0203, 0, 1);
         },
         [&] {
             hostStepOver([&] { SelectMeas(0, 0); });
             CKVMsg* tuplet = nullptr;
             tickmath::ForEachChild(*noteOfVoice(0, 1), [&](CKVMsg* child, short) {
                 if (child->m_byKind == MSG_TUPLET)
                     tuplet = child;
                 return false;
             });
             ASSERT_NE(tuplet, nullptr);
             // Deleting voice 1's tuplet restores its plain timing: the C sharp starts at 240
             // again.
             Doc().DeleteMsg(tuplet, 0);
             CKVMsg* sharp = noteOfVoice(64, 1);
             ASSERT_NE(sharp, nullptr);
             EXPECT_EQ(sharp->m_nStartTime, 240);
         }},
        {"a rest put into voice 1 moves its C sharp after voice 2's C at its place, which shared the sharp: that C "
         "writes one",
         [&] {
             note(0, a4, 1, 0, kA4);
             note(64, a4, 1, 0, kA4);
             note(128, c4, 1, ACCI_SHARP, kCSharp4);
             score->Note(Meas(0, 0), {.x = 0, .y = e4, .code = DUR_HALF, .voice = 2})->SetMidiKey(kEFlat4 + 1);
             note(128, c4, 2, 0, kCSharp4);
             for (BYTE voice : {1, 2})
                 Meas(0, 0)->UpdateStartTime(voice, 0, 0, 0);
         },
         [&] {
             Doc().ResetBackup();
             Doc().ObjectBackup(1);
             // A rest inserted into voice 1 of measure 0 pushes its C sharp past 480.
             Doc().InsertRestToMeas(0, 1, 4);
             CKVMsg* sharp = noteOfVoice(128, 1);
             ASSERT_NE(sharp, nullptr);
             EXPECT_GT(sharp->m_nStartTime, 480);
         }},
        {"a note between two steps below the staff, which reads as the lower one, goes there when a key change "
         "without transposition lays its measure out",
         [&] { note(0, offStepB3, 1, 0, kB3); },
         [&] {
             hostStepOver([&] { SelectMeas(0, 0); });
             // The key change lays measure 0 out again and must put the off-step note on the B3
             // step.
             Doc().ChangeKeySignature(0, 0, 0, CKVMeas::KEY_FLATS, 2, 0, -1, 0);
         }},
        {"a group of two eighths between two steps below the staff, six rests between them, beamed by beats: "
         "the eighths go to the lower step, which they read as",
         [&] {
             CKVMsg* group = score->Beam(Meas(0, 0), {.x = 0, .code = DUR_EIGHTH});
             // Eight slots 24 apart, eighths at both ends and rests between, the group's end
             // following each slot.
             for (short i = 0; i < 8; ++i) {
                 const kvtest::NoteShape eighth {.x = static_cast<short>(24 * i), .y = offStepB3, .code = DUR_EIGHTH};
                 if (i == 0 || i == 7)
                     score->Note(group, eighth)->SetMidiKey(kB3);
                 else
                     kvtest::ScoreBuilder::Rest(group, eighth);
                 group->m_nPosX2 = eighth.x;
             }
         },
         [&] {
             hostStepOver([&] { SelectMeas(0, 0); });
             // Beaming by beats lays the group out again; the spelling check needs the eighths on
             // the B3 step.
             Doc().BindByBeamBeat(1, 2, 0);
         }},
        {"a C sharp tied over the bar line nudged up and back down: the tie comes back", nudgedUp(0),
         nudgedBackDown(0)},
        {"the C sharp a tie carries over the bar line nudged up and back down: the tie comes back", nudgedUp(1),
         nudgedBackDown(1)},
        {"the G sharp a tie carries over the bar line dragged up a step and back: it sounds G sharp again, tied",
         draggedUp(1, 0), draggedBack(1, 0)},
        {"a G sharp tied over the bar line dragged up a step with its sharp and back: the tie comes back",
         draggedUp(0, ACCI_SHARP), draggedBack(0, ACCI_SHARP)},
        {"a G sharp dragged up a step off the G sharp it is tied into over the bar line: that G sharp writes "
         "its sharp",
         [&] { tiedOverTheBar(g4, kG4 + 1); },
         [&] {
             hostStepOver([&] { SelectMeas(0, 0); });
             ASSERT_NE(Doc().ChangeSelNoteOfY(1, a4, 0), nullptr);
             ExpectNoTieEnd(Live(0, 1, 0));
         }},
        {"an F sharp that leans on the sharp before it, tied over the bar line into a G flat, whose flat the tie "
         "hides once a drag off the F line makes the F sharp write its sharp: the G flat joins its F step",
         fSharpLeanedOnTiedIntoAGFlat,
         [&] {
             hostStepOver([&] { SelectMeas(0, 0); });
             ASSERT_NE(Doc().ChangeSelNoteOfY(1, g4, 0), nullptr);
             expectTiedOnAt(kF4 + 1, f4);
         }},
        {"the F sharp that an F sharp tied over the bar line into a G flat leans on respelled as a G flat: the G "
         "flat joins the F step", fSharpLeanedOnTiedIntoAGFlat,
         onTheLeanedOnFSharp([&] { Doc().ChangeAccidental(1, 2); })},
        {"the same F sharp made a rest", fSharpLeanedOnTiedIntoAGFlat,
         onTheLeanedOnFSharp([&] { Doc().ChangeSelNoteToRest(1); })},
        {"the same F sharp deleted", fSharpLeanedOnTiedIntoAGFlat,
         onTheLeanedOnFSharp([&] { ASSERT_EQ(Doc().DeleteMsgOnSelRect(1), 1); })},
        {"the same F sharp cut", fSharpLeanedOnTiedIntoAGFlat, onTheLeanedOnFSharp([&] {
             kvtest::ImageBuffer image;
             image.size = Doc().CopyDataToMem(image.data, 1, 1);
             ASSERT_GT(image.size, 8u);
         })},
        {"the same F sharp deleted at the caret", fSharpLeanedOnTiedIntoAGFlat,
         [&] {
             cursorAt(0, 0);
             // The caret at the start of measure 0 deletes the F sharp there.
             ASSERT_EQ(Doc().DeleteMsgOnCaret(1, 0, 0, 0), 1);
             expectTiedOnAt(kF4 + 1, f4);
         }},
        {"the same F sharp deleted as one symbol", fSharpLeanedOnTiedIntoAGFlat,
         [&] {
             hostStepOver([&] { SelectMeas(0, 0); });
             CKVMsg* leaned = LiveNote(0, 0, f4);
             ASSERT_NE(leaned, nullptr);
             // DeleteMsg on the live F sharp deletes it as a single symbol.
             Doc().DeleteMsg(leaned, 1);
             expectTiedOnAt(kF4 + 1, f4);
         }},
        {"the same F sharp, in a chord with an A, deleted from it", fSharpOfAChordLeanedOnTiedIntoAGFlat,
         [&] {
             CKVMsg* chord = Live(0, 0, 0);
             ASSERT_TRUE(chord && chord->m_byKind == MSG_CHORD);
             // Only the chord's F member is selected and deleted.
             SelectRect(Around(HitOf(chord->GetMsg(0))));
             ASSERT_EQ(Doc().DeleteMsgOnSelRect(1), 1);
             expectTiedOnAt(kF4 + 1, f4);
         }},
        {"a G sharp tied over the bar line moved alone up a diminished second: the G sharp it runs into, which "
         "the step held only as a far end, becomes an A flat with it",
         [&] { tiedOverTheBar(g4, kG4 + 1); },
         [&] {
             SelectRect(Around(HitOf(Live(0, 0, 0))));
             // Up a diminished second, G sharp becomes A flat; the held note follows to the A
             // line, still tied.
             Doc().ChangePitchSelNote(1, 1, 1, 1, 0);
             expectTiedOnAt(kG4 + 1, a4);
         }},
        {"a G sharp tied over the bar line dragged to the A line with a flat: the tie holds, and the note it runs "
         "into stands on that step with it",
         [&] { tiedOverTheBar(g4, kG4 + 1); },
         [&] {
             hostStepOver([&] { SelectMeas(0, 0); });
             // Dragging to the A line with a flat respells the G sharp as A flat; the held note
             // follows to a4 and stays tied.
             ASSERT_NE(Doc().ChangeSelNoteOfY(1, a4, ACCI_FLAT), nullptr);
             CKVMsg* held = Live(0, 1, 0);
             ASSERT_NE(held, nullptr);
             EXPECT_EQ(held->m_nPosY, a4);
             EXPECT_EQ(held->m_wFlag & MSGFLAG_TIE_END, MSGFLAG_TIE_END);
         }},
        {"a G sharp pasted at the start of measure 0, on which the G sharp tied over the bar line then leans: "
         "the G sharp it runs into shows the sharp, and the G after it writes its natural",
         gSharpHalfTiedBeforeAG,
         [&] {
             SelectMeas(0, 2);
             pasteAt(0, 0);
         }},
        {"the same G sharp moved there by a drag and dropped into voice 1", gSharpHalfTiedBeforeAG,
         [&] {
             SelectMeas(0, 2);
             ASSERT_EQ(Doc().SelRectMouseDrag(0, 1), 1);
             cursorAt(0, 0);
             ASSERT_EQ(Doc().SelRectMouseDrop(1, 0, 0), 1);
         }},
        {"a G natural pasted between a G sharp and the G sharp half that leans on it, tied over two bar lines, "
         "each half leaning on the sharp of the note it is tied from, into a G sharp and a G sharp in measure 2: "
         "each half writes its sharp now, and the G sharp after the last tie writes one",
         [&] {
             halvesLeaningOverTwoBarLines(false);
             // The natural waits in measure 3 and is pasted at 64, between the first G sharp and
             // the half.
             noteIn(3, 0, g4, 1, ACCI_NATURAL, kG4);
         },
         [&] {
             SelectMeas(0, 3);
             pasteAt(0, 64);
         }},
        {"the F between them dragged to the G line with a natural instead",
         [&] { halvesLeaningOverTwoBarLines(true); },
         [&] {
             CKVMsg* f = LiveNote(0, 64, f4);
             ASSERT_NE(f, nullptr);
             hostStepOver([&] { SelectRect(Around(HitOf(f))); });
             ASSERT_NE(Doc().ChangeSelNoteOfY(1, g4, ACCI_NATURAL), nullptr);
         }},
        {"the F between them moved up a step instead", [&] { halvesLeaningOverTwoBarLines(true); },
         [&] {
             CKVMsg* f = LiveNote(0, 64, f4);
             ASSERT_NE(f, nullptr);
             SelectRect(Around(HitOf(f)));
             // Moving the F up a step puts a G natural at 64.
             Doc().ChangePitchSelNote(1, 1, 0, 1, 0);
             ASSERT_NE(LiveNote(0, 64, g4), nullptr);
         }},
        {"an A entered with the mouse between a C sharp and the C sharp it is tied to over the bar line, whose "
         "tie becomes a slur: the later C sharp writes its sharp",
         [&] {
             CKVMsg* first = noteIn(0, 192, c4, 1, ACCI_SHARP, kCSharp4);
             CKVMsg* held = noteIn(1, 128, c4, 1, 0, kCSharp4);
             for (int m : {0, 1})
                 Meas(0, m)->UpdateStartTime(1, 0, 0, 0);
             score->Tie(first, held);
         },
         [&] {
             Doc().JumpToMeas(2);
             const CKVBlock* block = Doc().m_pCurBlock;
             // The click point: block left plus measure 1's offset in the block and x 16 of that
             // measure, and block top plus staff 0's offset and the A4 height.
             const int at = 1 - block->m_nFirstMeas;
             const POINT p {block->m_rcBlock.left + static_cast<short>(block->m_arrMeasX[at]) +
                                Meas(0, 1)->MeasXToAbsX(16, 0),
                            block->m_rcBlock.top + static_cast<short>(block->m_arrStaffY[0]) + a4};
             ASSERT_NE(Doc().InsertNewNoteMsg(p, MSG_NOTE, 1, DUR_QUARTER, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
                       nullptr);
             // The later C sharp at 128 of measure 1 must end no tie once the A goes in.
             ExpectNoTieEnd(LiveNote(1, 128, c4));
         }},
        {"a C of voice 2 entered by time, which places the F sharp of voice 2 tied from a later F sharp of voice 1 "
         "before it: the tie becomes a slur and the earlier F sharp writes its sharp",
         [&] {
             CKVMsg* first = note(128, f4, 1, ACCI_SHARP, kF4 + 1);
             CKVMsg* held = note(192, f4, 2, 0, kF4 + 1);
             for (BYTE voice : {1, 2})
                 Meas(0, 0)->UpdateStartTime(voice, 0, 0, 0);
             score->Tie(first, held);
         },
         [&] {
             Doc().ResetBackup();
             Meas(0, 0)->ObjectBackup(kBackupRecorded, kBackupAlone);
             // The note goes into the measure's current backup object when backups are required,
             // otherwise into the measure itself.
             CKVMeas* live = Doc().IsReqBackup() ? Meas(0, 0)->GetCurBackupObj() : Meas(0, 0);
             // A voice-2 eighth C entered at time 240.
             ASSERT_NE(kvtest::EnterNote(live, {.start = 240, .y = c4, .code = DUR_EIGHTH, .voice = 2}), nullptr);
         }},
        {"measure 0 deleted under a D flat tied into measure 1 and on into a C sharp that writes its sharp: the "
         "D flat left writes its flat, which hides that sharp, so the C sharp joins its step",
         [&] {
             const short d4 = static_cast<short>(c4 - Step());
             // A D flat at the end of measure 0 sounds C sharp's key and is tied into measure 1
             // and on into measure 2's written C sharp.
             CKVMsg* first = noteIn(0, 192, d4, 1, ACCI_FLAT, kCSharp4);
             CKVMsg* held = noteIn(1, 0, d4, 1, 0, kCSharp4);
             CKVMsg* sharp = noteIn(2, 0, c4, 1, ACCI_SHARP, kCSharp4);
             for (int m : {0, 1, 2})
                 Meas(0, m)->UpdateStartTime(1, 0, 0, 0);
             score->Tie(first, held);
             score->Tie(held, sharp);
         },
         [&] {
             Doc().ResetBackup();
             Doc().ObjectBackup(1);
             // Deleting measure 0 removes the note whose flat was written, leaving the held chain
             // to spell itself.
             ASSERT_GT(Doc().DeleteMeasure(0, 0, 0), 0);
         }},
    };
    for (const Row& row : rows) {
        for (const BOOL recording : {1, 0}) {
            SCOPED_TRACE(std::string(row.name) + (recording ? ", recording" : ", not recording"));
            // Each row is laid out on a fresh score and settled, and the spelling check must pass
            // before the command runs.
            FreshScore(recording);
            row.layout();
            Settle();
            ASSERT_EQ(kvtest::Joined(kvtest::SpellingProblems(Doc())), "");

            if (recording) {
                ExpectRoundTrip(Doc(), row.command, row.host);
            } else {
                // Unrecorded, the measure backup a row asks of the host is still called before the
                // command.
                if (row.host == HostStep::OpenAndBackUp)
                    Doc().SelMeasBackup(1);
                row.command();
            }
            EXPECT_EQ(kvtest::Joined(kvtest::SpellingProblems(Doc())), "");
        }
    }
}

TEST_F(NoteAttrTest, OctaveLineReachAndChordSymbolHeight)
{
    CKVBlock* block = Block(0);
    // Block 0 needs at least three measures for the line's end to fall in its third.
    ASSERT_GE(block->m_nMeasCount, 3);
    CKVMsg* line = score->Symbol(Meas(0, 0), MSG_OCTAVE, 0);
    // s is the line's start in block coordinates; inThird is halfway between the starts of the
    // third and fourth measures.
    const int s = block->m_arrMeasX.GetAt(0) + Meas(0, 0)->MeasXToAbsX(0, MSG_OCTAVE);
    const int inThird = (block->m_arrMeasX.GetAt(2) + block->m_arrMeasX.GetAt(3)) / 2;
    line->m_nPosX2 = static_cast<short>(inThird - s);
    short endX = 0;
    // The line ends in the block's third measure, first measure plus 2, and endX is that end in
    // the measure's own coordinates.
    EXPECT_EQ(Doc().GetMeasActedBy8va(line, endX), block->m_nFirstMeas + 2);
    EXPECT_EQ(endX, Meas(0, 2)->AbsXToMeasX(static_cast<short>(inThird - block->m_arrMeasX.GetAt(2))));

    // A line reaching past the block gives the block's measure count and an endX of 255; a symbol
    // that is not an octave line gives -1.
    line->m_nPosX2 = 30000;
    EXPECT_EQ(Doc().GetMeasActedBy8va(line, endX), block->m_nMeasCount);
    EXPECT_EQ(endX, 255);
    line->m_byKind = MSG_LINE;
    EXPECT_EQ(Doc().GetMeasActedBy8va(line, endX), -1);

    // A null block gives -1.
    EXPECT_EQ(Doc().GetChordPos(nullptr, Meas(0, 0)), -1);
    ASSERT_GT(block->m_arrStaffEntry.GetSize(), 0);
    BlockStaffEntry* entry = block->m_arrStaffEntry.GetAt(0);
    // A staff entry value of 20, an object word of 75 and a space of 8 must give -44 for the
    // block's first measure.
    entry->wValue = 20;
    entry->pStaff->m_wObjWord = 75;
    Doc().m_nStaffSpace = 8;
    EXPECT_EQ(Doc().GetChordPos(block, entry->pStaff->GetMeas(block->m_nFirstMeas)), -44);
}

} // namespace
