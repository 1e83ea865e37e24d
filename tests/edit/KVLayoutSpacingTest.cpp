// Spacing by time, measure widths, staff and block distances and the page
// layout commands, each undone and redone in one step; grace notes that stay
// before their notes through every command that places notes again.

#include "KvcFile.h"
#include "document/KVFileInfo.h"
#include "document/SelHit.h"
#include "import/EncDoc.h"
#include "import/EncImport.h"
#include "model/PitchMath.h"
#include "model/TickMath.h"
#include "support/Drawing.h"
#include "support/EncoreWriter.h"
#include "support/NodeSupport.h"
#include "support/NoteEntry.h"
#include "support/ScoreIntegrity.h"
#include "support/SelectionSupport.h"
#include "support/Spelling.h"
#include "support/VoiceMusic.h"
#include "timing/SpacingState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace kvtest {
namespace {

class LayoutSpacingTest : public SelectionTest {
protected:
    ScoreShape Shape() override { return {.staves = 2, .measures = 8, .pageGeometry = true}; }

    void SetUp() override
    {
        SelectionTest::SetUp();
        LayOut();
    }

    // A new score for one row of a table, laid out as the fixture's.
    void NewScore()
    {
        FreshScore(1);
        LayOut();
    }

    void LayOut()
    {
        // Staff space 8, four measures a block, laid out afresh.
        Doc().m_bBackupRecord = 0;
        score->SetLineSpacing(8);
        Doc().m_pFileInfo->m_nMeasPerBlock = 4;
        Doc().m_pFileInfo->m_nStaffDistance = 6;
        Doc().UpdatePage(1);
        Doc().m_bBackupRecord = 1;
        Doc().JumpToPage(0);
    }

    std::vector<int> Boundaries(CKVBlock* block)
    {
        std::vector<int> x;
        for (int i = 0; i < block->m_arrMeasX.GetSize(); ++i)
            x.push_back(static_cast<short>(block->m_arrMeasX.GetAt(i)));
        return x;
    }
    std::vector<int> StaffYs(CKVBlock* block)
    {
        std::vector<int> y;
        for (int i = 0; i < block->m_arrStaffY.GetSize(); ++i)
            y.push_back(static_cast<short>(block->m_arrStaffY.GetAt(i)));
        return y;
    }
    // The block's place on the page: the top, and staff y 32 and 112.
    void PlaceBlock(int b, int top)
    {
        CKVBlock* block = Block(b);
        block->StaffSpaceOrder(48);
        block->m_rcBlock.OffsetRect(0, top - block->m_rcBlock.top);
        block->UpdateMeasXY(1, kSkipCrossStaff, kWithoutBackup);
    }
    void WholeDocumentStep()
    {
        Doc().ResetBackup();
        Doc().ObjectBackup(1);
    }
};

TEST_F(LayoutSpacingTest, SelectedMeasureIsRetimedAndSpacedInOneUndoStep)
{
    CKVMsg* a = score->Note(Meas(0, 1), {.x = 10});
    CKVMsg* b = score->Note(Meas(0, 1), {.x = 20});
    ASSERT_TRUE(a && b);
    SelectMeas(0, 1);
    ExpectRoundTrip(Doc(), [&] {
        Doc().ResetBackup();
        Doc().NoteSpaceOrder(1);
    });
    CKVMeas* live = Meas(0, 1);
    ASSERT_EQ(live->GetMsgNum(), 2);
    EXPECT_EQ(live->GetMsg(0)->m_nStartTime, 0);
    EXPECT_EQ(live->GetMsg(1)->m_nStartTime, 240);
    EXPECT_EQ(live->GetMsg(0)->m_nPosX, 0);
    EXPECT_EQ(live->GetMsg(1)->m_nPosX, 64);
    EXPECT_EQ(Doc().m_bModified, 1);
}

TEST_F(LayoutSpacingTest, WithoutSelectionTheCursorColumnIsSpaced)
{
    for (int staff = 0; staff < 2; ++staff) {
        score->Note(Meas(staff, 3), {.x = 30});
        score->Note(Meas(staff, 3), {.x = 40});
    }
    score->Note(Meas(0, 2), {.x = 30});
    score->Note(Meas(0, 2), {.x = 40});
    ASSERT_GE(Doc().JumpToMeas(4), 1);
    ASSERT_EQ(Doc().m_pCurBlock->m_byKind, CKVBlock::KIND_NORMAL);
    Doc().ResetBackup();
    Doc().NoteSpaceOrder(0);
    for (int staff = 0; staff < 2; ++staff) {
        EXPECT_EQ(Meas(staff, 3)->GetMsg(0)->m_nPosX, 0) << staff;
        EXPECT_EQ(Meas(staff, 3)->GetMsg(1)->m_nPosX, 64) << staff;
    }
    EXPECT_EQ(Meas(0, 2)->GetMsg(1)->m_nPosX, 40);
}

// A note reads the accidentals written before it at its step, by any voice;
// a note tied on from a note of its key shows that note's key. Spacing and
// entry write an accidental only where spacing changed which note comes
// first at a step, or an entered note stands where it reads other
// accidentals than where it was spelled, and there only on a note that
// would show another key than it sounds: every other accidental stays as
// the user wrote it (a written one that repeats the one in force, a tied
// note's none).
TEST_F(LayoutSpacingTest, SpacingAndEntryRespellOnlyNotesTheyMovePastAnother)
{
    constexpr short kF4 = -4;
    constexpr short kG4 = -8;
    constexpr short kB4 = -16;
    constexpr short kE5 = -28;
    const auto note = [&](int staff, int meas, NoteShape shape, int key) {
        CKVMsg* made = score->Note(Meas(staff, meas), shape);
        made->MakeMidiMsgFromY(1);
        made->SetMidiKey(static_cast<BYTE>(key));
        return made;
    };
    // Voice 1's F sharp reads the sharp of voice 2's F sharp left of it;
    // spaced by time it stands before that note and must write its own
    // sharp, while voice 2's keeps the one it wrote.
    const auto readsAnotherVoice = [&] {
        score->Note(Meas(0, 1), {.x = 0, .y = 8});
        score->Note(Meas(0, 1), {.x = 5, .y = -8, .code = DUR_HALF, .voice = 2});
        note(0, 1, {.x = 10, .y = kF4, .voice = 2, .accidental = ACCI_SHARP}, 66);
        note(0, 1, {.x = 40, .y = kF4}, 66);
    };
    // Two treble staves. Staff 1: a B flat half that writes its flat, tied
    // to a B flat half, tied over the bar line into a B flat half, then a B
    // flat half that writes its flat again.
    const auto heldOverTheBar = [&] {
        score->Setup(Meas(1, 0), {.clef = 1});
        score->Setup(Meas(1, 1), {.clef = 1});
        CKVMsg* a = note(1, 0, {.x = 0, .y = kB4, .code = DUR_HALF, .accidental = ACCI_FLAT}, 70);
        CKVMsg* b = note(1, 0, {.x = 128, .y = kB4, .code = DUR_HALF}, 70);
        CKVMsg* c = note(1, 1, {.x = 0, .y = kB4, .code = DUR_HALF}, 70);
        note(1, 1, {.x = 128, .y = kB4, .code = DUR_HALF, .accidental = ACCI_FLAT}, 70);
        score->Tie(a, b);
        score->Tie(b, c);
    };
    const auto spaceSelected = [&](int staff, int meas) {
        SelectMeas(staff, meas);
        Doc().ResetBackup();
        Doc().NoteSpaceOrder(0);
    };
    const auto spaceColumn = [&](int math, int meas) {
        ASSERT_GE(Doc().JumpToMeas(meas + 1), 1);
        Doc().m_pCurMeas = Meas(0, meas);
        Doc().ResetBackup();
        Doc().SetNoteSpace(math, meas, meas, 0, 0, 1);
    };
    // Voices 3 to 5 begin the measure on one place and step: an A sharp,
    // an A that writes nothing, an A natural. Nothing orders them, so the
    // bare A may read the natural as well as the sharp.
    const auto pileAndAnotherVoice = [&] {
        readsAnotherVoice();
        constexpr short kA4 = -12;
        note(0, 1, {.x = 0, .y = kA4, .voice = 3, .accidental = ACCI_SHARP}, 70);
        note(0, 1, {.x = 0, .y = kA4, .voice = 4}, 69);
        note(0, 1, {.x = 0, .y = kA4, .voice = 5, .accidental = ACCI_NATURAL}, 69);
    };
    // A treble clef an octave up just after the measure's start, then a G5
    // quarter on the second line that starts the measure but stands
    // further right: spaced by time it stands before the clef change.
    const auto afterAnOctaveClef = [&] {
        constexpr BYTE kTrebleOctaveUp = 5;
        score->ClefChange(Meas(0, 1), 1, kTrebleOctaveUp);
        note(0, 1, {.x = 40, .y = kG4}, 79);
    };
    // A grace note of a voice entered with the mouse just left of staff 0's
    // note on G4's step at x in measure 1, at that note's height.
    const auto graceLeftOf = [&](short x, int voice) {
        CKVMsg* main = LiveNote(1, x, kG4);
        CRect handle;
        ASSERT_TRUE(main && selhit::HandleOnPage(*Block(0), 1, 0, *Meas(0, 1), *main, handle));
        const POINT left {handle.left - 3, (handle.top + handle.bottom) / 2};
        ASSERT_NE(Doc().InsertNewNoteMsg(left, MSG_NOTE, 1, DUR_EIGHTH, static_cast<unsigned char>(voice), 0, 0, 0,
                                         0, 0, 0, 1, 0, 0, 0, 1),
                  nullptr);
    };
    CKVMsg* lateGrace = nullptr;
    struct Row {
        const char* name;
        std::function<void()> layout;
        std::function<void()> command;
        int staff;
        int meas;
        // The accidental codes of the measure's notes left to right.
        std::vector<int> accidentals;
        // Timing a crowded measure may leave out of date, set once the
        // score is settled.
        std::function<void()> stale = [] {};
    };
    const std::vector<Row> rows {
        {"a note read another voice's sharp, selection spaced by time", readsAnotherVoice,
         [&] { spaceSelected(0, 1); }, 0, 1, {0, 0, ACCI_SHARP, ACCI_SHARP}},
        {"a note read another voice's sharp, column spaced by time", readsAnotherVoice,
         [&] { spaceColumn(1, 1); }, 0, 1, {0, 0, ACCI_SHARP, ACCI_SHARP}},
        {"a note read another voice's sharp, column spaced naturally", readsAnotherVoice,
         [&] { spaceColumn(0, 1); }, 0, 1, {0, 0, ACCI_SHARP, ACCI_SHARP}},
        {"a note read another voice's sharp beside notes that stand together, an A that writes nothing among "
         "an A sharp and an A natural: spaced by time, the bare A keeps writing nothing",
         pileAndAnotherVoice, [&] { spaceSelected(0, 1); }, 0, 1,
         {0, ACCI_SHARP, 0, ACCI_NATURAL, 0, ACCI_SHARP, ACCI_SHARP}},
        {"a quarter entered at the caret above a B flat held over the bar line", heldOverTheBar,
         [&] {
             ASSERT_GE(Doc().JumpToMeas(2), 1);
             Doc().m_nCaretPos = 0;
             CKVMsg entered(Doc().m_pCurMeas, POINT {0, -8}, MSG_NOTE, 1, DUR_QUARTER, 1, 0, 0, 0, 0, 0);
             ASSERT_NE(Doc().InsertNoteMsgInCurrentMeas(&entered, 0, 1, 0, 0, 1, nullptr), nullptr);
         },
         1, 1, {0, ACCI_FLAT}},
        {"a G grace note of voice 2 entered with the mouse before the B flat after a B flat held over the bar "
         "line: the held B flat keeps drawing no flat, the later one its own",
         heldOverTheBar,
         [&] {
             CKVMsg* later = nullptr;
             tickmath::ForEachChild(*Meas(1, 1), [&](CKVMsg* child, short) {
                 if (child->m_byKind == MSG_NOTE && child->m_nPosX == 128)
                     later = child;
                 return false;
             });
             CRect handle;
             ASSERT_TRUE(later && selhit::HandleOnPage(*Block(0), 1, 1, *Meas(1, 1), *later, handle));
             const POINT left {handle.left - 3, (handle.top + handle.bottom) / 2 + (kG4 - kB4)};
             ASSERT_NE(Doc().InsertNewNoteMsg(left, MSG_NOTE, 1, DUR_EIGHTH, 2, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1),
                       nullptr);
         },
         1, 1, {0, ACCI_FLAT, 0}},
        {"a note at the place of a clef change an octave up that voice 2 holds, nudged left before it, keeps "
         "its sound",
         [&] {
             constexpr BYTE kTrebleOctaveUp = 5;
             score->ClefChange(Meas(0, 1), 1, kTrebleOctaveUp, 2);
             note(0, 1, {.x = 1, .y = kG4}, 79);
         },
         [&] {
             SelectMeas(0, 1);
             Doc().ResetBackup();
             ASSERT_EQ(Doc().DetailMsgMove(1, 1), 1);
         },
         0, 1, {0}},
        {"a G5 after a clef change an octave up made a chord with the B4 before it keeps its sound",
         [&] {
             afterAnOctaveClef();
             note(0, 1, {.x = 0, .y = kB4}, 71);
         },
         [&] {
             SelectMeas(0, 1);
             Doc().ResetBackup();
             Doc().MakeChord(1);
         },
         0, 1, {0, 0}},
        {"a note spaced by time before the clef change it stood after keeps its sound", afterAnOctaveClef,
         [&] { spaceSelected(0, 1); }, 0, 1, {0}},
        {"a quarter entered at the caret sets the note before it on the other side of a clef change: that note "
         "keeps its sound",
         afterAnOctaveClef,
         [&] {
             ASSERT_GE(Doc().JumpToMeas(2), 1);
             Doc().m_nCaretPos = 64;
             CKVMsg entered(Doc().m_pCurMeas, POINT {64, -8}, MSG_NOTE, 1, DUR_QUARTER, 1, 0, 0, 0, 0, 0);
             ASSERT_NE(Doc().InsertNoteMsgInCurrentMeas(&entered, 0, 1, 0, 0, 1, nullptr), nullptr);
         },
         0, 1, {0, 0}},
        {"a grace note of an empty voice entered with the mouse after a clef change an octave up, left of a G5 "
         "there: read where its time puts it, before the clef change, and spaced after it, it keeps its sound",
         [&] {
             afterAnOctaveClef();
             note(0, 1, {.x = 0, .y = kG4}, 67);
         },
         [&] { graceLeftOf(40, 2); },
         0, 1, {0, 0, 0}},
        {"a grace note of an empty voice entered with the mouse left of a G5 after a clef change an octave up, "
         "that G5 after an eighth: read before the clef change, set at the G5 and spaced back before the clef "
         "change, it keeps its sound",
         [&] {
             afterAnOctaveClef();
             note(0, 1, {.x = 0, .y = kG4, .code = DUR_EIGHTH}, 67);
         },
         [&] { graceLeftOf(40, 2); },
         0, 1, {0, 0, 0}},
        {"a grace note of an empty voice entered at the caret before a clef change an octave up, leading into "
         "the G5 after it: set at the G5 and spaced back before the clef change, it keeps its sound",
         [&] {
             afterAnOctaveClef();
             note(0, 1, {.x = 0, .y = kG4, .code = DUR_EIGHTH}, 67);
         },
         [&] {
             ASSERT_GE(Doc().JumpToMeas(2), 1);
             Doc().m_nCaretPos = 0;
             CKVMsg entered(Doc().m_pCurMeas, POINT {0, kG4}, MSG_NOTE, 1, DUR_EIGHTH, 2, 0, 0, 0, 0, 1);
             ASSERT_NE(Doc().InsertNoteMsgInCurrentMeas(&entered, 0, 0, 1, 0, 1, nullptr), nullptr);
         },
         0, 1, {0, 0, 0}},
        {"the G4 before a clef change an octave up deleted at the caret: the G5 after it, placed by time, comes "
         "before the clef change and keeps its sound",
         [&] {
             afterAnOctaveClef();
             note(0, 1, {.x = 0, .y = kG4}, 67);
         },
         [&] {
             ASSERT_GE(Doc().JumpToMeas(2), 1);
             Doc().m_nCaretPos = 0;
             ASSERT_EQ(Doc().DeleteMsgOnCaret(1, 0, 0, 0), 1);
         },
         0, 1, {0}},
        {"a B flat held over the bar line spaced by time", heldOverTheBar, [&] { spaceSelected(1, 1); }, 1, 1,
         {0, ACCI_FLAT}},
        {"a B flat held over the bar line, column spaced naturally", heldOverTheBar, [&] { spaceColumn(0, 1); },
         1, 1, {0, ACCI_FLAT}},
        {"a G grace note entered with the mouse before a G sharp of voice 2, placed after that note's G sharp "
         "grace note: it writes its natural, and the G sharp its sharp",
         [&] {
             note(0, 1, {.x = 0, .y = 4, .voice = 2}, 62);
             CKVMsg* grace = score->Grace(
                 Meas(0, 1), {.x = 40, .y = kG4, .code = DUR_EIGHTH, .voice = 2, .accidental = ACCI_SHARP});
             grace->MakeMidiMsgFromY(1);
             grace->SetMidiKey(68);
             note(0, 1, {.x = 64, .y = kG4, .voice = 2}, 68);
         },
         [&] { graceLeftOf(64, 1); },
         0, 1, {0, ACCI_SHARP, ACCI_NATURAL, ACCI_SHARP}},
        {"a note of staff 1 drawn on staff 0 read an F sharp there; its measure spaced by time puts it before "
         "that note",
         [&] {
             score->Setup(Meas(1, 1), {.clef = 1});
             score->Note(Meas(0, 1), {.x = 0, .y = 8, .code = DUR_HALF});
             note(0, 1, {.x = 128, .y = kF4, .accidental = ACCI_SHARP}, 66);
             score->Note(Meas(1, 1), {.x = 0, .y = 8});
             CKVMsg* drawn = note(1, 1, {.x = 140, .y = 8, .flags = MSGFLAG_STAFF_UP}, 66);
             drawn->m_nPosY2 = kF4;
             Meas(1, 1)->AddUpDownMsgArray(drawn);
         },
         [&] { spaceSelected(1, 1); }, 1, 1, {0, ACCI_SHARP}},
        {"two E flats that write their flats spaced by time",
         [&] {
             note(0, 1, {.x = 20, .y = kE5, .accidental = ACCI_FLAT}, 75);
             note(0, 1, {.x = 90, .y = kE5, .accidental = ACCI_FLAT}, 75);
         },
         [&] { spaceSelected(0, 1); }, 0, 1, {ACCI_FLAT, ACCI_FLAT}},
        {"a C sharp grace note of voice 2 at the place of voice 1's C, which spacing naturally sets after it: the "
         "C writes its natural",
         [&] {
             CKVMsg* grace = score->Grace(
                 Meas(0, 1), {.x = 0, .y = 8, .code = DUR_EIGHTH, .voice = 2, .accidental = ACCI_SHARP});
             grace->MakeMidiMsgFromY(1);
             grace->SetMidiKey(61);
             note(0, 1, {.x = 0, .y = 8}, 60);
             note(0, 1, {.x = 64, .y = 0}, 64);
             // The column's first notes make room for the sharp on staff 1.
             note(1, 1, {.x = 0, .y = kF4, .accidental = ACCI_SHARP}, 46);
         },
         [&] { spaceColumn(0, 1); }, 0, 1, {ACCI_SHARP, ACCI_NATURAL, 0}},
        {"an F natural grace note at the place of the F sharp it leads into, timed after it as a crowded "
         "measure may hold it: spaced by time it stands before the F sharp, which writes its sharp",
         [&] {
             note(0, 1, {.x = 0, .y = kF4, .accidental = ACCI_SHARP}, 66);
             note(0, 1, {.x = 40, .y = kF4}, 66);
             lateGrace =
                 score->Grace(Meas(0, 1), {.x = 40, .y = kF4, .code = DUR_EIGHTH, .accidental = ACCI_NATURAL});
             lateGrace->MakeMidiMsgFromY(1);
             lateGrace->SetMidiKey(65);
         },
         [&] { spaceSelected(0, 1); }, 0, 1, {ACCI_SHARP, ACCI_NATURAL, ACCI_SHARP},
         [&] {
             constexpr short kAfterTheFSharp = 480;
             lateGrace->m_nPerformStart = kAfterTheFSharp;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NewScore();
        row.layout();
        score->Settle();
        row.stale();
        ASSERT_EQ(Joined(SpellingProblems(Doc())), "");
        row.command();
        EXPECT_EQ(Joined(SpellingProblems(Doc())), "");
        std::vector<CKVMsg*> notes;
        AppendNotesUnder(*Meas(row.staff, row.meas), notes);
        std::stable_sort(notes.begin(), notes.end(), [](CKVMsg* a, CKVMsg* b) { return a->m_nPosX < b->m_nPosX; });
        std::vector<int> accidentals;
        for (CKVMsg* n : notes)
            accidentals.push_back(kvpitch::AccidentalCodeOf(n->m_byAccidental));
        EXPECT_EQ(accidentals, row.accidentals);
    }
}

TEST_F(LayoutSpacingTest, CommandsRefusedForShortMemoryChangeNothing)
{
    score->Note(Meas(0, 1), {.x = 10});
    SelectMeas(0, 1);
    const std::string before = CanonicalDump(Doc());
    host.freeBytes = 999999;
    host.ScriptAnswer(IDNO);
    Doc().NoteSpaceOrder(1);
    host.ScriptAnswer(IDNO);
    Doc().SetMeasWidth(120, 0, 7);
    EXPECT_EQ(host.messageBoxes.size(), 2u);
    EXPECT_EQ(CanonicalDump(Doc()), before);
}

TEST_F(LayoutSpacingTest, MeasureWidthMovesTheLaterBoundaries)
{
    CKVBlock* block = Block(1);
    ASSERT_EQ(block->m_nFirstMeas, 4);
    block->m_arrMeasX.RemoveAll();
    for (int x : {0, 100, 200, 300, 400})
        block->m_arrMeasX.Add(static_cast<WORD>(x));
    block->UpdateMeasXY(1, kSkipCrossStaff, kWithoutBackup);

    // An index past the block's measures would read a boundary past the list.
    block->SetMeasWidth(4, 50);
    block->SetMeasWidth(-1, 50);
    EXPECT_EQ(Boundaries(block), (std::vector<int> {0, 100, 200, 300, 400}));

    ExpectRoundTrip(Doc(), [&] {
        Doc().ResetBackup();
        Doc().SetMeasWidth(120, 5, 5);
    });
    EXPECT_EQ(Boundaries(Block(1)), (std::vector<int> {0, 100, 220, 320, 420}));
    EXPECT_EQ(Doc().GetMeasWidth(5), 120);
    EXPECT_EQ(Doc().GetMeasWidth(8), 0);
    EXPECT_EQ(Doc().GetMeasWidth(-1), 0);
}

TEST_F(LayoutSpacingTest, StaffAndBlockDistances)
{
    // Three five-line staves six spaces apart.
    Doc().m_bBackupRecord = 0;
    Doc().AddStaff(1, -1);
    Doc().m_bBackupRecord = 1;
    Block(0)->OrderSpace();
    EXPECT_EQ(StaffYs(Block(0)), (std::vector<int> {32, 112, 192}));
}

TEST_F(LayoutSpacingTest, DistanceCommandsRestackEveryBlock)
{
    PlaceBlock(0, 100);
    PlaceBlock(1, 292);
    ExpectRoundTrip(
        Doc(),
        [&] {
            WholeDocumentStep();
            Doc().UpdateStaffSpace(4);
        },
        HostStep::None, Compare::WithFileInfo);
    for (int b = 0; b < 2; ++b)
        EXPECT_EQ(StaffYs(Block(b)), (std::vector<int> {32, 96})) << b;
    EXPECT_EQ(Block(0)->m_rcBlock.top, 100);
    EXPECT_EQ(Block(1)->m_rcBlock.top, 276);
    EXPECT_EQ(Doc().m_pFileInfo->m_nStaffDistance, 4);

    ExpectRoundTrip(
        Doc(),
        [&] {
            WholeDocumentStep();
            Doc().UpdateBlockSpace(5);
        },
        HostStep::None, Compare::WithFileInfo);
    EXPECT_EQ(Block(1)->m_rcBlock.top, 236);
    EXPECT_EQ(Doc().m_pFileInfo->m_nBlockDistance, 5);

    ExpectRoundTrip(
        Doc(),
        [&] {
            WholeDocumentStep();
            Doc().UpdateScoreSpace(6, 3);
        },
        HostStep::None, Compare::WithFileInfo);
    EXPECT_EQ(StaffYs(Block(0)), (std::vector<int> {32, 112}));
    EXPECT_EQ(Block(1)->m_rcBlock.top, 100 + 112 + 24);

    const std::string tree = CanonicalDump(Doc());
    Doc().UpdateIndent(30, 12);
    EXPECT_EQ(Doc().m_pFileInfo->m_nFirstBlockY, 30);
    EXPECT_EQ(Doc().m_pFileInfo->m_nFirstBlockX, 12);
    EXPECT_EQ(CanonicalDump(Doc()), tree);
}

TEST_F(LayoutSpacingTest, BlockCenterFitIsOneStepInEveryMode)
{
    CKVBlock* ossia = AddOssiaBlock(2);
    ossia->m_rcBlock.OffsetRect(37 - ossia->m_rcBlock.left, 0);
    Block(0)->m_rcBlock.OffsetRect(20, 0);
    Block(1)->m_rcBlock.OffsetRect(-1 - Block(1)->m_rcBlock.left, 0);
    for (short mode = 0; mode < 4; ++mode)
        ExpectRoundTrip(Doc(), [&] { Page(0)->BlockCenterFit(mode); });
    Page(0)->BlockCenterFit(0);
    for (int b = 0; b < Page(0)->GetBlockNum(); ++b)
        EXPECT_EQ(Block(b)->m_rcBlock.left, 1) << b;
    EXPECT_EQ(Page(0)->m_arrOssiaBlock.GetAt(0)->m_rcBlock.left, 37);
}

TEST_F(LayoutSpacingTest, BlockPositionsAreRestackedUnderThePageStep)
{
    Block(1)->m_rcBlock.OffsetRect(0, 90);
    ExpectRoundTrip(Doc(), [&] {
        Doc().ResetBackup();
        Page(0)->ObjectBackup(1);
        Page(0)->UpdateBlockPos();
    });
    const CKVFileInfo& info = *Doc().m_pFileInfo;
    EXPECT_EQ(Block(0)->m_rcBlock.top, info.m_nFirstBlockY);
    EXPECT_EQ(Block(1)->m_rcBlock.top,
              Block(0)->m_rcBlock.top + StaffYs(Block(0)).back() + 1 + info.m_nBlockDistance * 8);
    EXPECT_EQ(Block(1)->m_nFirstMeas, 4);
    EXPECT_EQ(Block(1)->m_nMeasCount, 4);
}

TEST_F(LayoutSpacingTest, RightEdgeDragLinesUpTheLaterBlocks)
{
    Doc().m_bBackupRecord = 0;
    Doc().m_pFileInfo->m_nMeasPerBlock = 2;
    Doc().UpdatePage(1);
    Doc().m_bBackupRecord = 1;
    Doc().JumpToPage(0);
    ASSERT_GE(Page(0)->GetBlockNum(), 3);
    const int lefts[3] = {10, 30, 20};
    for (int b = 0; b < 3; ++b)
        Block(b)->m_rcBlock.OffsetRect(lefts[b] - Block(b)->m_rcBlock.left, 0);
    // The blocks are backed up as the flag asks, each before its change.
    ExpectRoundTrip(Doc(), [&] {
        Doc().ResetBackup();
        EXPECT_EQ(Doc().SetMeasPosByDelta(POINT {480, 0}, Block(0), kWithBackup), 1);
    });
    for (int b = 0; b < 3; ++b) {
        CKVBlock* block = Block(b);
        EXPECT_EQ(block->m_rcBlock.left + Boundaries(block).back(), 490) << b;
    }
}

TEST_F(LayoutSpacingTest, StaffDragCarriesOverToLaterBlocks)
{
    std::vector<std::vector<int>> before;
    for (int b = 0; b < Page(0)->GetBlockNum(); ++b) {
        Block(b)->m_rcBlock.OffsetRect(1 - Block(b)->m_rcBlock.left, 0);
        before.push_back(StaffYs(Block(b)));
    }
    const int topLine = before[0][1] - 4 * 8;
    ExpectRoundTrip(Doc(), [&] {
        Doc().ResetBackup();
        EXPECT_EQ(Doc().SetStaffPosByDelta(1, POINT {0, topLine + 8}, Block(0), kWithBackup), 1);
    });
    for (int b = 0; b < Page(0)->GetBlockNum(); ++b) {
        EXPECT_EQ(StaffYs(Block(b))[0], before[b][0]) << b;
        EXPECT_EQ(StaffYs(Block(b))[1], before[b][1] + 8) << b;
    }
}

// --- Grace notes keep the notes they lead into -------------------------------

class GraceLeadTest;
using GraceCommand = void (*)(GraceLeadTest&);

// Measure 1 of staff 0 as notes placed with the mouse stand: "q0 g100 e110"
// is a quarter at 0, a grace note at 100 and an eighth at 110, "r120" an
// eighth rest at 120, "[ ]" a beam group, "~q0" a quarter joined to the
// next note by a tremolo; each symbol stands a step above the one before,
// from B4, two octaves up and then from B4 again. `first`
// runs before the music is read, and the command must then leave that music
// as it is but for its places.
struct GraceRow {
    const char* name;
    const char* figure;
    GraceCommand command;
    bool fromKvcFile = false;
    GraceCommand first = nullptr;
};

// The key of the note each grace note leads into (0: none, -1: a rest), by
// its key.
std::map<int, int> LeadsOf(const VoiceLine& line)
{
    constexpr int kRest = -1;
    std::map<int, int> leads;
    for (size_t i = 0; i < line.size(); ++i) {
        size_t next = i;
        while (next < line.size() && line[next].grace)
            ++next;
        if (!line[i].grace)
            continue;
        if (next == line.size())
            leads[line[i].keys.front().first] = 0;
        else
            leads[line[i].keys.front().first] = line[next].rest ? kRest : line[next].keys.front().first;
    }
    return leads;
}

// The keys of the grace notes after the voice's last note, in the order
// they are played.
std::vector<int> WaitingGraceKeys(const VoiceLine& line)
{
    std::vector<int> keys;
    for (size_t i = line.size(); i-- > 0 && line[i].grace;)
        keys.insert(keys.begin(), line[i].keys.front().first);
    return keys;
}

// The tremolo marks of the voice's notes, by key.
std::map<int, WORD> TremoloMarksOf(const VoiceLine& line)
{
    std::map<int, WORD> marks;
    for (const Sounded& entry : line)
        if (entry.tremolo)
            marks[entry.keys.front().first] = entry.tremolo;
    return marks;
}

// A full measure of four quarters, 165 grace notes after them up to the
// bar line and two waiting past it.
const char* GraceNotesUpToTheBarAndPast()
{
    static const std::string figure = [] {
        std::string text = "q0 q30 q60 q90";
        for (int x = 91; x <= 255; ++x)
            text += " g" + std::to_string(x);
        return text + " g257 g258";
    }();
    return figure.c_str();
}

// An eighth, 190 grace notes leading into a second, then eighths and eighth
// rests in turn past the bar, each rest led into by a grace note: the room
// of the grace notes asks for far more dots than the measure has places, so
// that a place is wider than the gap between an eighth and its rest.
const char* RestsAfterEighthsOfManyGraceNotes()
{
    static const std::string figure = [] {
        std::string text = "e0";
        for (int x = 1; x < 191; ++x)
            text += " g" + std::to_string(x);
        for (int x = 200; x < 218; x += 3)
            text += " e" + std::to_string(x) + " g" + std::to_string(x + 1) + " r" + std::to_string(x + 2);
        return text + " e218";
    }();
    return figure.c_str();
}

class GraceLeadTest : public LayoutSpacingTest, public ::testing::WithParamInterface<GraceRow> {
protected:
    CKVMeas* Live() { return Meas(0, 1); }

    void Build(const std::string& figure)
    {
        CKVObject* parent = Live();
        CKVMsg* group = nullptr;
        std::vector<CKVMsg*> tremolos;
        short y = -16;
        std::istringstream items(figure);
        for (std::string item; items >> item; y = static_cast<short>(y > -68 ? y - 4 : -16)) {
            const bool tremolo = item[0] == '~';
            if (tremolo)
                item.erase(0, 1);
            if (item == "[" || item == "]") {
                group = item == "[" ? score->Beam(Live(), {.code = DUR_EIGHTH}) : group;
                parent = item == "[" ? static_cast<CKVObject*>(group) : Live();
                continue;
            }
            const NoteShape shape {.x = static_cast<short>(std::stoi(item.substr(1))),
                                   .y = y,
                                   .code = static_cast<BYTE>(item[0] == 'q' ? DUR_QUARTER : DUR_EIGHTH)};
            if (item[0] == 'r')
                ScoreBuilder::Rest(parent, shape);
            else if (item[0] == 'g')
                score->Grace(parent, shape);
            else if (CKVMsg* note = score->Note(parent, shape); tremolo)
                tremolos.push_back(note);
        }
        if (group)
            spacing::OrderGroupByPosition(*group);
        score->Settle();
        for (CKVMsg* note : tremolos) {
            note->BindByTremolo(1);
            ASSERT_TRUE(note->GetTremolo());
        }
    }

    // The score written and read back as the host does: no grace note of a
    // file knows its note.
    void ReadBack()
    {
        CMemFile file;
        ASSERT_EQ(kvorel::WriteKvcFile(&file, Doc()), 1);
        std::vector<unsigned char> bytes(file.GetLength());
        file.SeekToBegin();
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        score = std::make_unique<ScoreBuilder>(ScoreBuilder::Read::kWholeFile, bytes);
        StartUndoRecording(Doc());
        Doc().JumpToPage(0);
    }

    void Cursor(short caret)
    {
        ASSERT_GE(Doc().JumpToMeas(2), 1);
        Doc().m_pCurMeas = Live();
        Doc().m_nCaretPos = caret;
        Doc().ResetBackup();
    }
    CKVMeas* BackedUp()
    {
        Cursor(0);
        Live()->ObjectBackup(kBackupRecorded, kBackupCrossStaff);
        return Live();
    }

public:
    static void SpaceByTime(GraceLeadTest& t)
    {
        t.SelectMeas(0, 1);
        t.Doc().ResetBackup();
        t.Doc().NoteSpaceOrder(1);
    }
    static void Natural(GraceLeadTest& t)
    {
        t.Cursor(0);
        t.Doc().SetNoteSpace(0, 1, 1, 0, 0, 1);
    }
    // The cursor on the other staff: the column's spacing arranges the
    // grace notes of this one first, and gives its notes their room.
    static void NaturalFromTheStaffBelow(GraceLeadTest& t)
    {
        t.Cursor(0);
        t.Doc().m_pCurMeas = t.Meas(1, 1);
        t.Doc().SetNoteSpace(0, 1, 1, 0, 0, 1);
    }
    static void ByValues(GraceLeadTest& t)
    {
        t.Cursor(0);
        t.Doc().SetNoteSpace(1, 1, 1, 0, 0, 1);
    }
    static void DeleteFirst(GraceLeadTest& t)
    {
        t.Cursor(0);
        EXPECT_EQ(t.Doc().DeleteMsgOnCaret(1, 0, 0, 0), 1);
    }
    static void EnterHalfInVoice2(GraceLeadTest& t)
    {
        t.Cursor(0);
        CKVMsg tmpl(t.Live(), POINT {0, -8}, MSG_NOTE, 1, DUR_HALF, 2, 0, 0, 0, 0, 0);
        EXPECT_NE(t.Doc().InsertNoteMsgInCurrentMeas(&tmpl, 0, 1, 0, 0, 1, nullptr), nullptr);
    }
    static void EnterPlacedByTime(GraceLeadTest& t)
    {
        CKVMsg tmpl(t.BackedUp(), POINT {200, -8}, MSG_NOTE, 1, DUR_QUARTER, 1, 0, 0, 0, 0, 0);
        EXPECT_NE(t.Live()->InsertNewNoteMsg(tmpl, kStemOfVoice, kPlaceByTime, kKeepBeams, 0, 0, 0), nullptr);
    }
    // Entered before the last note, its template among that note's grace
    // notes: it takes none of them.
    static void EnterByTimeAmongGraceNotes(GraceLeadTest& t)
    {
        EXPECT_NE(EnterNote(t.BackedUp(), {.start = 480, .y = 8}), nullptr);
    }
    // Left of the last note, at its height.
    static void EnterGraceWithTheMouse(GraceLeadTest& t)
    {
        t.Cursor(0);
        std::vector<CKVMsg*> notes = tickmath::LiveChildren(*t.Live());
        const POINT at = t.HitOf(notes.back());
        EXPECT_NE(t.Doc().InsertNewNoteMsg({at.x - 12, at.y}, MSG_NOTE, 1, DUR_EIGHTH, 1, 0, 0, 0, 0, 0, 0, 1, 0,
                                           0, 0, 1),
                  nullptr);
    }
    // A quarter entered at the caret at x 128, which stands between the
    // first grace note and the note it leads into.
    static void EnterAtTheCaretAmongGraceNotes(GraceLeadTest& t)
    {
        t.Cursor(128);
        CKVMsg tmpl(t.Live(), POINT {128, 8}, MSG_NOTE, 1, DUR_QUARTER, 1, 0, 0, 0, 0, 0);
        EXPECT_NE(t.Doc().InsertNoteMsgInCurrentMeas(&tmpl, 0, 1, 0, 0, 1, nullptr), nullptr);
    }
    // A quarter entered at the caret on the rest at x 120, which a beam
    // group holds: the note stands beside the rest, at its place, and comes
    // first.
    static void EnterAtTheCaretOnTheBeamedRest(GraceLeadTest& t)
    {
        t.Cursor(120);
        CKVMsg tmpl(t.Live(), POINT {120, 8}, MSG_NOTE, 1, DUR_QUARTER, 1, 0, 0, 0, 0, 0);
        EXPECT_NE(t.Doc().InsertNoteMsgInCurrentMeas(&tmpl, 0, 1, 0, 0, 1, nullptr), nullptr);
    }
    // A quarter entered with the mouse just left of the last note, right of
    // its grace note.
    static void EnterWithTheMouseAfterAGraceNote(GraceLeadTest& t)
    {
        t.Cursor(0);
        std::vector<CKVMsg*> notes = tickmath::LiveChildren(*t.Live());
        const POINT at = t.HitOf(notes.back());
        EXPECT_NE(t.Doc().InsertNewNoteMsg({at.x - 4, at.y + 16}, MSG_NOTE, 1, DUR_QUARTER, 1, 0, 0, 0, 0, 0, 0, 0,
                                           0, 0, 0, 0),
                  nullptr);
    }
    // An eighth entered with the mouse on a rest at x 100, at the point over
    // x 104: right of the grace notes of the note after it, which a crowded
    // measure sets so close that the rest's width covers them.
    static void EnterWithTheMouseOnACrowdedRest(GraceLeadTest& t)
    {
        constexpr short kRightOfTheGraceNotes = 104;
        constexpr int kSearchWidth = 64;
        t.Cursor(0);
        std::vector<CKVMsg*> symbols = tickmath::LiveChildren(*t.Live());
        POINT at = t.HitOf(*std::find_if(symbols.begin(), symbols.end(),
                                         [](const CKVMsg* m) { return m->m_byKind == MSG_REST; }));
        for (const int from = at.x; at.x < from + kSearchWidth; ++at.x) {
            POINT local {0, 0};
            int staff = 0;
            int meas = 0;
            CKVMeas* under = t.Doc().m_pCurBlock->GetNearMeasFromPoint(at, &local, &staff, &meas);
            if (!under || under->AbsXToMeasX(static_cast<short>(local.x)) >= kRightOfTheGraceNotes)
                break;
        }
        EXPECT_NE(t.Doc().InsertNewNoteMsg(at, MSG_NOTE, 1, DUR_EIGHTH, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), nullptr);
    }
    // A quarter entered with the mouse on a rest that a crowded measure set
    // on the place of the note played before it, the rest listed first
    // there, as a lower symbol at a place is.
    static void EnterWithTheMouseOnARestAtTheNotesPlace(GraceLeadTest& t)
    {
        t.Cursor(0);
        std::vector<CKVMsg*> symbols = tickmath::LiveChildren(*t.Live());
        const auto rest =
            std::find_if(symbols.begin(), symbols.end(), [](const CKVMsg* m) { return m->m_byKind == MSG_REST; });
        auto& refs = t.Live()->m_arrMsgRef;
        const int at = static_cast<int>(rest - symbols.begin());
        MsgRef* ref = refs.GetAt(at);
        refs.SetAt(at, refs.GetAt(at - 1));
        refs.SetAt(at - 1, ref);
        const POINT hit = t.HitOf(*rest);
        EXPECT_NE(t.Doc().InsertNewNoteMsg({hit.x, hit.y + 16}, MSG_NOTE, 1, DUR_QUARTER, 1, 0, 0, 0, 0, 0, 0, 0,
                                           0, 0, 0, 0),
                  nullptr);
    }
    static void PlaceByTimeAsADropDoes(GraceLeadTest& t)
    {
        t.BackedUp()->UpdatePos(1, kStemOfVoice, kPlaceByTime, 0);
    }
    static void BeamByTime(GraceLeadTest& t) { t.BackedUp()->AutoBindByBeam(1, kPlaceByTime); }
    // With no undo kept (a backup then clones nothing), the measure spaced
    // by time, which links its grace notes to their notes, then every note
    // of voice 1 made a grace note and every grace note ordinary.
    static void ToggleGraceUnrecorded(GraceLeadTest& t)
    {
        t.Doc().m_bBackupRecord = 0;
        SpaceByTime(t);
        t.Doc().ChangeToGrace(1);
        t.Doc().RemoveAllSelRect(0, kClearSelRects);
    }
};

TEST_P(GraceLeadTest, EveryGraceNoteStaysBeforeTheNoteItLeadsInto)
{
    Build(GetParam().figure);
    if (GetParam().fromKvcFile)
        ReadBack();
    if (GetParam().first)
        GetParam().first(*this);
    const VoiceLine before = MusicOfVoice(*Live(), 1);
    const auto tremolos = [&] {
        const std::vector<CKVMsg*> children = tickmath::LiveChildren(*Live());
        return std::count_if(children.begin(), children.end(),
                             [](const CKVMsg* msg) { return msg->m_byKind == MSG_TREMOLO; });
    };
    const auto tremolosBefore = tremolos();
    GetParam().command(*this);
    const VoiceLine after = MusicOfVoice(*Live(), 1);
    // A grace note left where its note stood for a while parts no tremolo
    // its place came to stand within.
    EXPECT_EQ(tremolos(), tremolosBefore);
    EXPECT_EQ(TremoloMarksOf(after), TremoloMarksOf(before)) << Described(before) << "\nbecame " << Described(after);
    if (GetParam().first) {
        EXPECT_TRUE(before == after) << Described(before) << "\nbecame " << Described(after);
        for (size_t i = 0; i < std::min(before.size(), after.size()); ++i)
            EXPECT_EQ(before[i].start, after[i].start) << Described(before) << "\nbecame " << Described(after);
    }
    EXPECT_EQ(WaitingGraceKeys(after), WaitingGraceKeys(before))
        << Described(before) << "\nbecame " << Described(after);
    std::map<int, int> leads = LeadsOf(after);
    for (const auto& [grace, note] : LeadsOf(before))
        EXPECT_EQ(leads[grace], note) << Described(before) << "\nbecame " << Described(after);
    // A grace note starts where it stands, as a save and a load time it.
    EXPECT_EQ(Joined(ReloadProblems(Doc())), "");
    // A beam group's ends follow its members.
    for (CKVMsg* group : tickmath::LiveChildren(*Live())) {
        for (CKVMsg* member : group->m_byKind == MSG_BEAM ? tickmath::Members(*group) : std::vector<CKVMsg*>())
            EXPECT_TRUE(group->m_nPosX <= member->m_nPosX && member->m_nPosX <= group->m_nPosX2);
    }
}

using T = GraceLeadTest;
INSTANTIATE_TEST_SUITE_P(
    Rows, GraceLeadTest,
    ::testing::Values(GraceRow {"SpacedByTime", "q0 g100 q110 q160 q210", T::SpaceByTime},
                      GraceRow {"ColumnSpacedNaturally", "q0 g100 q110 q160 q210", T::Natural},
                      GraceRow {"ColumnSpacedByValues", "q0 g100 q110 q160 q210", T::ByValues},
                      GraceRow {"FirstQuarterDeletedAtTheCaret", "q0 g100 q110 q160 q210", T::DeleteFirst},
                      GraceRow {"HalfNoteOfVoiceTwoEntered", "q0 g100 q110 q160 q210", T::EnterHalfInVoice2},
                      GraceRow {"QuarterEnteredAndPlacedByTime", "q0 g100 q110", T::EnterPlacedByTime},
                      GraceRow {"GraceNoteEnteredWithTheMouse", "q0 g100 q110", T::EnterGraceWithTheMouse},
                      GraceRow {"NoteEnteredByTimeAmongGraceNotes", "g100 g110 g120 g130 q140",
                                T::EnterByTimeAmongGraceNotes},
                      GraceRow {"NoteEnteredAtTheCaretBetweenGraceNotesAndTheirNote", "g10 g20 q200",
                                T::EnterAtTheCaretAmongGraceNotes},
                      GraceRow {"NoteEnteredAtTheCaretOnABeamedRestWithGraceNotes", "q0 g100 [ g110 r120 ] q200",
                                T::EnterAtTheCaretOnTheBeamedRest},
                      GraceRow {"NoteEnteredWithTheMouseBetweenAGraceNoteAndItsNote", "q0 g100 q140",
                                T::EnterWithTheMouseAfterAGraceNote},
                      GraceRow {"NoteEnteredWithTheMouseOnARestCrowdedByGraceNotes", "q0 r100 g101 g102 q110",
                                T::EnterWithTheMouseOnACrowdedRest},
                      GraceRow {"NoteEnteredWithTheMouseOnARestAtThePlaceOfTheNoteBefore", "q0 g90 q100 r100 q200",
                                T::EnterWithTheMouseOnARestAtTheNotesPlace},
                      GraceRow {"VoicePlacedByTimeAsADropDoes", "q0 g100 q110 q160 q210",
                                T::PlaceByTimeAsADropDoes},
                      GraceRow {"TwoGraceNotesSpacedByTime", "q0 g90 g100 q110 q160 q210", T::SpaceByTime},
                      GraceRow {"GraceNoteInABeamGroupSpacedByTime", "q0 [ g100 e110 e160 e210 ]", T::SpaceByTime},
                      GraceRow {"GraceNoteAmongEighthsSpacedByValues", "e0 g35 e40 e80 e120", T::ByValues},
                      GraceRow {"EighthsBeamedAndPlacedByTime", "e0 g35 e40 e80 e120", T::BeamByTime},
                      GraceRow {"GraceNoteAfterTheLastNoteSpacedByTime", "q0 q30 g50", T::SpaceByTime},
                      GraceRow {"GraceNotePastTheBarOfAnOverfullVoiceSpacedByTime", "q0 q30 q60 q90 q120 q150 g280",
                                T::SpaceByTime},
                      GraceRow {"GraceNotesRunningOnToThoseWaitingPastTheBarSpacedByTime",
                                GraceNotesUpToTheBarAndPast(), T::SpaceByTime},
                      GraceRow {"GraceNotesOfRestsAmongEighthsOfManyGraceNotesSpacedNaturally",
                                RestsAfterEighthsOfManyGraceNotes(), T::NaturalFromTheStaffBelow},
                      GraceRow {"ReadFromAKvcFileSpacedByTime", "q0 g100 q110 q160 q210", T::SpaceByTime, true},
                      GraceRow {"GraceNotesOfARestMadeOrdinarySpacedByTime", "q0 g100 g105 r110 q160 g200 q210",
                                T::SpaceByTime, false, T::ToggleGraceUnrecorded},
                      // Placed by time, the two notes of a tremolo stand on
                      // either side of where a later note's grace note stood.
                      GraceRow {"GraceNoteAfterATremoloSpacedByTime", "~q0 q20 g30 q40 q50", T::SpaceByTime},
                      GraceRow {"GraceNoteAfterATremoloDeletedAtTheCaret", "q0 ~q5 q25 g30 q40", T::DeleteFirst},
                      GraceRow {"GraceNoteAfterATremoloEnteredAndPlacedByTime", "~q0 q10 g20 q30",
                                T::EnterPlacedByTime},
                      GraceRow {"GraceNoteAfterATremoloPlacedByTimeAsADropDoes", "~q0 q20 g30 q40 q50",
                                T::PlaceByTimeAsADropDoes}),
    [](const ::testing::TestParamInfo<GraceRow>& info) { return std::string(info.param.name); });

// The same for a grace note read from an Encore file.
// atraing.enc as the import leaves it: a quarter entered at the caret of
// the first staff in each column changes no accidental on the other staves,
// and spacing each column then by time (the cursor's column), naturally and
// by note values changes none at all.
TEST_F(LayoutSpacingTest, SpacingAndEntryKeepTheAccidentalsOfAReadScore)
{
    const auto path = SharedEncoreFile("atraing.enc");
    if (!path)
        GTEST_SKIP() << "atraing.enc is not there";
    std::ifstream in(*path, std::ios::binary);
    std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The accidental byte of every note from the staff `first` on.
    const auto accidentals = [](CKVSystem& master, short first) {
        std::map<DWORD, BYTE> bytes;
        for (short s = first; s < master.GetStaffNum(); ++s)
            for (LONG m = 0; m < master.GetMeasNum(); ++m) {
                std::vector<CKVMsg*> notes;
                AppendNotesUnder(*master.GetStaff(s)->GetMeas(m), notes);
                for (CKVMsg* note : notes)
                    bytes[note->m_dwMsgId] = note->m_byAccidental;
            }
        return bytes;
    };
    // Runs `edit` on each column of the score as read, and counts the notes
    // from the staff `first` on whose accidental it changed.
    const auto changed = [&](short first, const std::function<void(CKVDoc&, int)>& edit) {
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        CKVDoc doc;
        CEncDoc enc;
        EXPECT_EQ(ImportEncore(file, enc, doc, MakeRecordingDC(800, 600, 72).get(), doc.m_ScoreView, nullptr), 1);
        doc.m_bBackupRecord = 0;
        CKVSystem& master = *doc.m_arrSystem.GetAt(0);
        const std::map<DWORD, BYTE> before = accidentals(master, first);
        for (int m = 0; m < master.GetMeasNum(); ++m) {
            EXPECT_GE(doc.JumpToMeas(m + 1), 1);
            edit(doc, m);
        }
        int count = 0;
        for (const auto& [id, accidental] : accidentals(master, first)) {
            const auto was = before.find(id);
            count += was != before.end() && was->second != accidental;
        }
        return count;
    };
    EXPECT_EQ(changed(0,
                      [](CKVDoc& doc, int m) {
                          doc.NoteSpaceOrder(0);
                          doc.SetNoteSpace(0, m, m, 0, 0, 1);
                          doc.SetNoteSpace(1, m, m, 0, 0, 1);
                      }),
              0);
    EXPECT_EQ(changed(1,
                      [](CKVDoc& doc, int) {
                          ASSERT_EQ(doc.m_nCurStaff, 0);
                          CKVMsg quarter(doc.m_pCurMeas, POINT {0, -8}, MSG_NOTE, 1, DUR_QUARTER, 1, 0, 0, 0, 0, 0);
                          doc.InsertNoteMsgInCurrentMeas(&quarter, 0, 1, 0, 0, 1, nullptr);
                      }),
              0);
}

TEST_F(LayoutSpacingTest, GraceNoteOfAnEncoreFileStaysBeforeItsNote)
{
    // Eighths at 0, 75, 120 and 160, a grace note at 65.
    EncoreFile f = MinimalEncore(2);
    const WORD xs[] = {0, 65, 75, 120, 160};
    for (int i = 0; i < 5; ++i) {
        f.measures[0].symbols.push_back(EncNote(0, 0, xs[i], static_cast<signed char>(i), 71, 120));
        f.measures[0].symbols.back().param1 = i == 1 ? 32 : 0;
    }
    std::vector<BYTE> bytes = WriteEncore(f, EncoreOrder::Scow);
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CKVDoc doc;
    CEncDoc enc;
    ASSERT_EQ(ImportEncore(file, enc, doc, MakeRecordingDC(800, 600, 72).get(), doc.m_ScoreView, nullptr), 1);
    const Music before = MusicOf(doc);
    ASSERT_TRUE(before.begin()->second[1].grace);
    // The cursor on the measure, as an edit puts it there.
    ASSERT_GE(doc.JumpToMeas(1), 1);
    for (int math : {-1, 0, 1}) {
        math < 0 ? doc.NoteSpaceOrder(0) : doc.SetNoteSpace(math, 0, 0, 0, 0, 1);
        EXPECT_EQ(Joined(MusicChanges(before, MusicOf(doc))), "") << math;
    }
}

} // namespace
} // namespace kvtest


