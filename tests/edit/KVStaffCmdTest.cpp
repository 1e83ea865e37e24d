// Staff commands and queries: deleting, swapping and retyping staves, the
// selected-staff list, staff names and their anchors on the blocks.

#include "document/KVFileInfo.h"
#include "document/UndoEntry.h"
#include "model/DrumTable.h"
#include "support/CanonicalDump.h"
#include "support/DrumKit.h"
#include "support/SelectionSupport.h"
#include "support/Spelling.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Exercises the document's staff commands (deleting, moving, retyping and inserting staves) and
// its staff queries on scores built by the SelectionTest fixture, reaching pages, blocks, staves
// and measures through the fixture's accessors. Each test edits or asks through the document, then
// checks staff counts, block tops, the selected-staff list, selection records, staff-name anchors
// or the undo list. Structure commands run after ResetBackup and ObjectBackup(1), the
// whole-document backup they take from their caller, and RoundTrip or ExpectRoundTrip compares
// canonical dumps across undo and redo. Tests that clear m_bBackupRecord run unrecorded, so
// deleted staves, measures and blocks are freed at once, which shows whether lists still point at
// them. A second fixture with two staves checks insertion.
class StaffCmdTest : public kvtest::SelectionTest {
protected:
    // Three staves, nine measures and page geometry; the tests rely on page 0 holding three
    // blocks, which several of them assert before using it.
    kvtest::ScoreShape Shape() override { return {.staves = 3, .measures = 9, .pageGeometry = true}; }

    CKVStaff* Staff(int i) { return score->Staff(i); }
    // Space is the document's staff space in drawing units; Distance is the file's gap between
    // staves counted in spaces, which is why the tests multiply it by Space().
    int Space() { return Doc().m_nStaffSpace; }
    int Distance() { return Doc().m_pFileInfo->m_nStaffDistance; }

    // Scans every entry of the document's backup list for one of the given kind, so a test can
    // tell that a command recorded, for instance, a block insertion or deletion.
    bool HasEntry(short kind)
    {
        for (int i = 0; i < Doc().m_arrBackup.GetSize(); ++i) {
            if (Doc().m_arrBackup.GetAt(i)->nKind == kind)
                return true;
        }
        return false;
    }

    // Opens a step with the whole-document backup the structure commands
    // leave to their caller, runs the command, and checks that undo and redo
    // give the dumps before and after.
    void RoundTrip(const std::function<void()>& command)
    {
        kvtest::ExpectRoundTrip(Doc(), [&] {
            Doc().ResetBackup();
            Doc().ObjectBackup(1);
            command();
        });
    }
};

TEST_F(StaffCmdTest, DeletingTheOnlyStaffOfABlockRemovesItAndLiftsTheBlocksBelow)
{
    // Removing staves 0 and 1 from block 1 below leaves staff 2 as that block's only staff, so
    // deleting staff 2 must remove block 1 entirely.
    ASSERT_EQ(Page(0)->GetBlockNum(), 3);
    Block(1)->DeleteStaff(Staff(0));
    Block(1)->DeleteStaff(Staff(1));
    ASSERT_EQ(Block(1)->GetStaffNum(), 1);
    // The backup leaves the document working on new live blocks.
    Doc().ResetBackup();
    Doc().ObjectBackup(1);
    CKVBlock* last = Block(2);
    // The last block's pointer and top are taken before the delete: the block must survive as
    // block 1 and rise by the height block 0 loses. With, for example, a space of 8 and a distance
    // of 6, a five-line staff and its gap come to 4 * 8 + 6 * 8 = 80, so the top must go from top
    // to top - 80.
    const int top = last->m_rcBlock.top;

    // The return is the number of staves deleted; removing the block must also leave a
    // kBlockInsDel entry for undo.
    EXPECT_EQ(Doc().DeleteStaves(2, 2, 0), 1);
    EXPECT_TRUE(HasEntry(UndoEntry::kBlockInsDel));
    ASSERT_EQ(Page(0)->GetBlockNum(), 2);
    EXPECT_EQ(Block(1), last);
    // Block 0 lost its last staff: the gap and the staff's height.
    EXPECT_EQ(last->m_rcBlock.top, top - (4 * Space() + Distance() * Space()));
    // Staff 2 is gone from the system, leaving two, and the surviving last block still shows both.
    EXPECT_EQ(Doc().GetStavesCount(0), 2);
    EXPECT_EQ(last->GetStaffNum(), 2);
}

TEST_F(StaffCmdTest, DeleteStavesClampsItsRangeAndRefusesABadSystem)
{
    // System index 1 does not exist in this score, so the call returns -1 and nothing is deleted.
    EXPECT_EQ(Doc().DeleteStaves(0, 0, 1), -1);
    EXPECT_EQ(Doc().GetStavesCount(0), 3);

    // The current position is put on staff 2 of block 0 so that deleting staff 2 has to move it.
    Doc().m_pCurBlock = Block(0);
    Doc().m_nCurBlock = 0;
    Doc().m_nCurStaff = 2;
    // Deleting the current staff steps the current index back to the staff above and points
    // m_pCurStaff at that live staff.
    EXPECT_EQ(Doc().DeleteStaves(2, 2, 0), 1);
    EXPECT_EQ(Doc().m_nCurStaff, 1);
    EXPECT_EQ(Doc().m_pCurStaff, Staff(1));

    // An out-of-range span is clamped to the staves left, here 0 and 1, so 2 comes back; with no
    // staves every block of page 0 is gone and no current block remains.
    EXPECT_EQ(Doc().DeleteStaves(-5, 99, 0), 2);
    // Page index 7 is past the pages, yet the count still reads the system, as in the
    // missing-staves test.
    EXPECT_EQ(Doc().GetStavesCount(7), 0);
    EXPECT_EQ(Page(0)->GetBlockNum(), 0);
    EXPECT_EQ(Doc().m_pCurBlock, nullptr);
    // With no staves left even staff 0 is out of range, so the call fails with -1.
    EXPECT_EQ(Doc().DeleteStaves(0, 0, 0), -1);
}

TEST_F(StaffCmdTest, DeletingStavesUndoesAndRedoes)
{
    // Same layout as the first test, so the delete inside RoundTrip also removes block 1 and undo
    // must bring that block back.
    Block(1)->DeleteStaff(Staff(0));
    Block(1)->DeleteStaff(Staff(1));
    RoundTrip([&] { EXPECT_EQ(Doc().DeleteStaves(2, 2, 0), 1); });
}

TEST_F(StaffCmdTest, TheSelectedStaffListNeverHandsOutADeletedStaff)
{
    Doc().m_bBackupRecord = 0; // the staff is freed at once, not kept for undo
    // One staff selected on page 0: index 0 of the selected list gives staff number 2, and indexes
    // past the list or below zero give -1.
    SelectStaff(2);
    ASSERT_EQ(Doc().GetSelStavesCount(0), 1);
    EXPECT_EQ(Doc().GetSelStaffNum(0), 2);
    EXPECT_EQ(Doc().GetSelStaffNum(1), -1);
    EXPECT_EQ(Doc().GetSelStaffNum(-1), -1);
    Doc().RemoveAllSelRect(kResetDrag, kClearSelRects);
    // Staff 2 is deleted unrecorded and freed; index 0 of the list must then answer -1 instead of
    // reporting the freed staff.
    EXPECT_EQ(Doc().DeleteStaves(2, 2, 0), 1);
    EXPECT_EQ(Doc().GetSelStaffNum(0), -1);
}

TEST_F(StaffCmdTest, DeletingStavesDropsTheSelectionRecordsThatNameThem)
{
    Doc().m_bBackupRecord = 0; // staves, measures and blocks are freed at once
    // Block 1 is left showing only staff 2, so the delete removes it, and some of the records made
    // next name staff 2.
    Block(1)->DeleteStaff(Staff(0));
    Block(1)->DeleteStaff(Staff(1));
    SelectStaff(0);
    SelectMeas(1, 7);
    SelectMeas(2, 0);
    SelectBlockStaff(2, 1);
    // The count must drop from four to two: only the staff-0 record and the record on measure 7 of
    // staff 1 are expected to remain, the latter still on the last block's unchanged object.
    ASSERT_EQ(Records(), 4);
    CKVStaff* staff = Staff(0);
    CKVMeas* meas = Meas(1, 7);
    CKVBlock* last = Block(2);

    EXPECT_EQ(Doc().DeleteStaves(2, 2, 0), 1);
    ASSERT_EQ(Page(0)->GetBlockNum(), 2);
    ASSERT_EQ(Records(), 2);
    EXPECT_EQ(Record(0)->pStaff, staff);
    EXPECT_EQ(Record(1)->pMeas, meas);
    EXPECT_EQ(Record(1)->pBlock, last);
    EXPECT_TRUE(Doc().m_bSelected);
    // The queries and a new staff record read only live objects.
    EXPECT_EQ(Doc().IsStaffSelected(0), 1);
    EXPECT_EQ(Doc().IsStaffSelected(1), 0);
    SelectStaff(1);
    EXPECT_EQ(Records(), 2);
    EXPECT_EQ(Doc().IsStaffSelected(1), 1);

    Doc().RemoveAllSelRect(kResetDrag, kClearSelRects);
    SelectStaff(1);
    // Deleting the two remaining staves leaves nothing to select, so every record goes and
    // m_bSelected drops.
    EXPECT_EQ(Doc().DeleteStaves(0, 1, 0), 2);
    EXPECT_EQ(Records(), 0);
    EXPECT_FALSE(Doc().m_bSelected);
}

TEST_F(StaffCmdTest, SelectedStavesAreCountedPerPageAndRangedByBlockPosition)
{
    // Both outputs start at 7 so the test sees them overwritten with -1 when nothing is selected;
    // the page count is -1 too, not 0.
    int first = 7;
    int last = 7;
    EXPECT_EQ(Doc().GetSelStavesCount(0), -1);
    EXPECT_EQ(Doc().GetSelStaffNumRange(first, last), -1);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);

    // One block-staff record: page 0 counts one selected staff, number 1, ranged from 1 to 1; page
    // 5 does not exist, so its count is -1.
    SelectBlockStaff(1, 0);
    EXPECT_EQ(Doc().GetSelStavesCount(0), 1);
    EXPECT_EQ(Doc().GetSelStaffNum(0), 1);
    EXPECT_EQ(Doc().GetSelStaffNumRange(first, last), 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(Doc().GetSelStavesCount(5), -1);
}

TEST_F(StaffCmdTest, StaffQueriesAnswerForMissingStaves)
{
    // Page 7 does not exist, yet the three staves are counted; out-of-range staves give status 0,
    // a null staff, an empty name and no undo for deletion, and a second argument of 1 gives a
    // null staff.
    EXPECT_EQ(Doc().GetStavesCount(7), 3);
    EXPECT_EQ(Doc().GetStaffSelStatus(3, 0), 0);
    EXPECT_EQ(Doc().GetStaffSelStatus(-1, 0), 0);
    EXPECT_EQ(Doc().GetStaff(3, 0), nullptr);
    EXPECT_EQ(Doc().GetStaff(0, 1), nullptr);
    EXPECT_EQ(Doc().GetStaffName(9, 0), CString(""));
    EXPECT_EQ(Doc().IsUndoEnableStaffDel(0, 0, 0), 0);

    // A staff built on the stack belongs to no block, so it has no index among the block's staves
    // or its ossia staves.
    CKVStaff other;
    EXPECT_EQ(Block(0)->GetStaffIndex(&other), -1);
    EXPECT_EQ(Block(0)->GetOssiaStaffIndex(&other), -1);
    EXPECT_EQ(Block(0)->GetStaffIndex(Staff(2)), 2);

    // The current staff is found by pointer in the current block: index 2 in a normal block, but 0
    // once the block is marked ossia; the kind is then put back.
    Doc().m_pCurBlock = Block(0);
    Doc().m_pCurStaff = Staff(2);
    EXPECT_EQ(Doc().GetCurrentStaffNum(), 2);
    Block(0)->m_byKind = CKVBlock::KIND_OSSIA;
    EXPECT_EQ(Doc().GetCurrentStaffNum(), 0);
    Block(0)->m_byKind = CKVBlock::KIND_NORMAL;
}

TEST_F(StaffCmdTest, AFullLengthNameReadsBackWithoutRunningOver)
{
    // All NAME_SIZE bytes are filled with no terminating zero; the name read back must be exactly
    // NAME_SIZE characters and not run into what follows the array.
    std::memset(Staff(1)->m_szName, 'A', CKVStaff::NAME_SIZE);
    EXPECT_EQ(Doc().GetStaffName(1, 0), CString(std::string(CKVStaff::NAME_SIZE, 'A').c_str()));

    // SetStaff copies the model's name and line count into staff 0 and returns 1; staff 5 does not
    // exist, so it returns 0.
    CKVStaff model;
    std::strcpy(model.m_szName, "Viola");
    model.m_byLineCount = 4;
    EXPECT_EQ(Doc().SetStaff(0, model, 0), 1);
    EXPECT_EQ(Doc().GetStaffName(0, 0), CString("Viola"));
    EXPECT_EQ(Staff(0)->m_byLineCount, 4);
    EXPECT_EQ(Doc().SetStaff(5, model, 0), 0);
}

TEST_F(StaffCmdTest, MovingStavesSwapsTheSystemBlocksAnchorsAndRectangles)
{
    CKVStaff* a = Staff(0);
    CKVStaff* b = Staff(1);
    // Only staff 1 is named, so block 0 gets a single anchor, in slot 1; block 1 then drops staff
    // 1 and shows staff 0 without it.
    std::strcpy(b->m_szName, "Cello");
    Block(0)->SetStaffNamePoint();
    ASSERT_EQ(Block(0)->m_arrStaffNamePoint.GetSize(), 3);
    POINT* anchor = Block(0)->m_arrStaffNamePoint.GetAt(1);
    ASSERT_NE(anchor, nullptr);
    Block(1)->DeleteStaff(b);
    // Rectangles of measure 4, which lies in block 1, and block 0's staff Y offsets are recorded
    // before the move.
    const CRect upper = a->GetMeas(4)->m_rcMeas;
    const CRect lower = b->GetMeas(4)->m_rcMeas;
    std::vector<WORD> ys;
    for (int i = 0; i < Block(0)->m_arrStaffY.GetSize(); ++i)
        ys.push_back(Block(0)->m_arrStaffY.GetAt(i));

    // Swapping staves 0 and 1 reorders the system and block 0 and moves the anchor and its control
    // with staff 1 into slot 0, leaving slot 1 empty; the Y offsets stay per slot, so the staves
    // trade places.
    EXPECT_EQ(Doc().MoveStaff(0, 1, 0), 1);
    EXPECT_EQ(Doc().GetStaff(0, 0), b);
    EXPECT_EQ(Doc().GetStaff(1, 0), a);
    EXPECT_EQ(Block(0)->GetStaff(0), b);
    EXPECT_EQ(Block(0)->m_arrStaffNamePoint.GetAt(0), anchor);
    EXPECT_EQ(Block(0)->m_arrStaffNamePoint.GetAt(1), nullptr);
    EXPECT_NE(Block(0)->m_arrStaffNameCtrl.GetAt(0), nullptr);
    for (int i = 0; i < Block(0)->m_arrStaffY.GetSize(); ++i)
        EXPECT_EQ(Block(0)->m_arrStaffY.GetAt(i), ys[static_cast<size_t>(i)]);
    // A block that shows only one of the two keeps its list.
    EXPECT_EQ(Block(1)->GetStaff(0), a);
    // The staves also trade measure rectangles in measure 4, although block 1 shows only staff 0.
    EXPECT_EQ(a->GetMeas(4)->m_rcMeas, lower);
    EXPECT_EQ(b->GetMeas(4)->m_rcMeas, upper);

    // Index 5 and index -1 are out of range, so nothing moves and 0 comes back.
    EXPECT_EQ(Doc().MoveStaff(0, 5, 0), 0);
    EXPECT_EQ(Doc().MoveStaff(-1, 0, 0), 0);
}

TEST_F(StaffCmdTest, RetypingAStaffSetsItsKindClefAndMeasures)
{
    CKVStaff* staff = Staff(1);
    // A free-line staff of three lines made normal takes its line count and m_wObjWord from the
    // last two arguments, 5 and 100.
    staff->m_byStaffKind = CKVStaff::KIND_FREE_LINE;
    staff->m_byLineCount = 3;
    staff->m_wObjWord = 80;
    Doc().ChangeStaffType(1, CKVSystem::MODE_NORMAL, 1, 5, 100);
    EXPECT_EQ(staff->m_byStaffKind, CKVStaff::KIND_NORMAL);
    EXPECT_EQ(staff->m_byLineCount, 5);
    EXPECT_EQ(staff->m_wObjWord, 100);

    // A one-entry drum table named "Std" is installed and chosen, and a clef change is put in
    // measure 3 so the drum retype can be seen removing it.
    std::vector<BYTE> kit = kvtest::MakeDrumKitEntry("Std");
    CPtrArray table;
    table.Add(kit.data());
    SetDrumTable(&table);
    SetDrumIndex(0);
    score->ClefChange(staff->GetMeas(3), 100, 1);
    Doc().ChangeStaffType(1, CKVSystem::MODE_DRUM, 1, 5, 100);
    unsigned char* head = nullptr;
    // The staff's head holds one kit record: two zero bytes, then the kit name from offset 2.
    ASSERT_EQ(staff->GetHead(&head), CKVStaff::DRUM_KIT_RECORD_SIZE);
    EXPECT_EQ(head[0], 0);
    EXPECT_EQ(head[1], 0);
    EXPECT_STREQ(reinterpret_cast<char*>(head + 2), "Std");
    EXPECT_EQ(staff->m_byClefType, CKVStaff::CLEF_DRUM);
    EXPECT_EQ(staff->m_byStaffKind, CKVStaff::KIND_DRUM);
    // Every channel of the staff and the starting clef of every measure take the drum values, and
    // measure 3 keeps no symbols.
    for (BYTE channel : staff->m_byChannel)
        EXPECT_EQ(channel, CKVStaff::DRUM_CHANNEL);
    for (LONG m = 0; m < staff->GetMeasNum(); ++m)
        EXPECT_EQ(staff->GetMeas(m)->m_byInitClef, CKVStaff::CLEF_DRUM);
    EXPECT_EQ(staff->GetMeas(3)->GetMsgNum(), 0);

    // The second drum kind gets the same drum clef, measure 5 included.
    Doc().ChangeStaffType(2, CKVSystem::MODE_DRUM_SECOND, 1, 5, 100);
    EXPECT_EQ(Staff(2)->m_byStaffKind, CKVStaff::KIND_DRUM_SECOND);
    EXPECT_EQ(Staff(2)->m_byClefType, CKVStaff::CLEF_DRUM);
    EXPECT_EQ(Staff(2)->GetMeas(5)->m_byInitClef, CKVStaff::CLEF_DRUM);

    // A note keeps its key and its line on a staff of free lines, and is
    // drawn at its key again under the clef the staff gets back.
    score->Setup(Staff(0)->GetMeas(0), {.clef = 2});
    // The key of a note at y 0 under clef 2 is kept to compare after each retype.
    const BYTE key = score->Note(Staff(0)->GetMeas(0), {.x = 0, .y = 0})->GetMidiKey();
    Doc().ChangeStaffType(0, CKVSystem::MODE_FREE_LINE, 1, 3, 80);
    EXPECT_EQ(Staff(0)->m_byStaffKind, CKVStaff::KIND_FREE_LINE);
    EXPECT_EQ(Staff(0)->m_byClefType, CKVStaff::CLEF_FREE_LINE);
    EXPECT_EQ(Staff(0)->m_byLineCount, 3);
    EXPECT_EQ(Staff(0)->m_wObjWord, 80);
    EXPECT_EQ(Staff(0)->GetMeas(0)->GetMsg(0)->m_nPosY, 0);
    EXPECT_EQ(Staff(0)->GetMeas(0)->GetMsg(0)->GetMidiKey(), key);
    EXPECT_EQ(kvtest::SpellingProblems(Doc()), std::vector<std::string> {});
    Doc().ChangeStaffType(0, CKVSystem::MODE_NORMAL, 2, 5, 100);
    EXPECT_EQ(Staff(0)->GetMeas(0)->GetMsg(0)->GetMidiKey(), key);
    EXPECT_EQ(kvtest::SpellingProblems(Doc()), std::vector<std::string> {});

    // Made a drum staff of the second kind and a normal staff again, a staff
    // with a clef change in a measure begins each measure under the clef it
    // began under before.
    Doc().ChangeStaffType(0, CKVSystem::MODE_NORMAL, 1, 5, 100);
    // A clef change to 2 in measure 1 makes later measures begin under clef 2, as the last one
    // shows; the per-measure clefs recorded here must survive the two retypes.
    CKVMeas* changed = Staff(0)->GetMeas(1);
    ASSERT_EQ(Doc().InsertNewClefMsg(changed, 2, changed->MeasXToAbsX(100, MSG_CLEF)), 1);
    std::vector<int> clefs;
    for (LONG m = 0; m < Staff(0)->GetMeasNum(); ++m)
        clefs.push_back(Staff(0)->GetMeas(m)->m_byInitClef);
    ASSERT_EQ(clefs.back(), 2);
    Doc().ChangeStaffType(0, CKVSystem::MODE_DRUM_SECOND, 1, 5, 100);
    Doc().ChangeStaffType(0, CKVSystem::MODE_NORMAL, 1, 5, 100);
    for (LONG m = 0; m < Staff(0)->GetMeasNum(); ++m)
        EXPECT_EQ(Staff(0)->GetMeas(m)->m_byInitClef, clefs[m]) << "measure " << m;
    EXPECT_EQ(kvtest::SpellingProblems(Doc()), std::vector<std::string> {});

    // A C#4 that writes its sharp before the bass clef of its measure gives
    // it to the C4 after the clef. Put under the clef of a staff of six
    // lines it writes none, and the later note writes its own.
    const short step = static_cast<short>(Space() / 2);
    constexpr BYTE kCSharp4 = 61;
    score->Note(changed, {.x = 20, .y = static_cast<short>(2 * step), .accidental = ACCI_SHARP})->SetMidiKey(kCSharp4);
    CKVMsg* later = score->Note(changed, {.x = 200, .y = static_cast<short>(-10 * step), .voice = 2});
    ASSERT_EQ(later->GetMidiKey(), kCSharp4);
    ASSERT_EQ(kvtest::SpellingProblems(Doc()), std::vector<std::string> {});
    // Six free lines: the earlier note writes no sharp there, so the later one must write its own
    // while still sounding C#4.
    Doc().ChangeStaffType(0, CKVSystem::MODE_FREE_LINE, 1, 6, 100);
    EXPECT_EQ(later->GetMidiKey(), kCSharp4);
    EXPECT_EQ(kvtest::SpellingProblems(Doc()), std::vector<std::string> {});

    // Under the clef of a staff of six lines up to a bass clef in measure 4,
    // a D#3 tied on past that clef, from a note before it or over the bar
    // line, shows its sharp at D3: the note it continues shows no step, so
    // neither a step nor an accidental for it to carry on.
    Doc().ChangeStaffType(2, CKVSystem::MODE_NORMAL, 2, 5, 100);
    // Staff 2 becomes normal under clef 2 with a clef change in measure 4; five D#3 notes follow,
    // one pair tied within measure 4 and one across the bar line from measure 3.
    CKVMeas* bass = Staff(2)->GetMeas(4);
    score->ClefChange(bass, 10, 2);
    constexpr BYTE kDSharp3 = 51;
    const short d3 = static_cast<short>(-4 * step);
    CKVMsg* lead = score->Note(Staff(2)->GetMeas(3), {.x = 100, .y = d3, .accidental = ACCI_SHARP});
    CKVMsg* held = score->Note(Staff(2)->GetMeas(3), {.x = 300, .y = d3});
    CKVMsg* before = score->Note(bass, {.x = 0, .y = d3, .accidental = ACCI_SHARP});
    CKVMsg* after = score->Note(bass, {.x = 100, .y = d3});
    CKVMsg* over = score->Note(bass, {.x = 200, .y = d3, .voice = 2});
    for (CKVMsg* note : {lead, held, before, after, over})
        note->SetMidiKey(kDSharp3);
    score->Tie(before, after);
    score->Tie(held, over);
    ASSERT_EQ(kvtest::SpellingProblems(Doc()), std::vector<std::string> {});
    // After the six-line retype the three notes a tie continues keep key 51 and the D3 height.
    Doc().ChangeStaffType(2, CKVSystem::MODE_FREE_LINE, 1, 6, 100);
    for (CKVMsg* note : {held, after, over}) {
        EXPECT_EQ(note->GetMidiKey(), kDSharp3);
        EXPECT_EQ(note->m_nPosY, d3) << "x " << note->m_nPosX;
    }
    EXPECT_EQ(kvtest::SpellingProblems(Doc()), std::vector<std::string> {});
}

TEST_F(StaffCmdTest, RetypingUndoesAndRedoes)
{
    RoundTrip([&] { Doc().ChangeStaffType(1, CKVSystem::MODE_DRUM_SECOND, 1, 5, 100); });
}

// --- Staff-name anchors ----------------------------------------------------

TEST_F(StaffCmdTest, OnlyNamedStavesGetAnAnchorAndLoseItWithTheirName)
{
    // Only staff 1 gets a name, so both arrays have one slot per staff of block 0 but only slot 1
    // is filled.
    std::strcpy(Staff(1)->m_szName, "Alto");
    CKVBlock* block = Block(0);
    block->SetStaffNamePoint();
    ASSERT_EQ(block->m_arrStaffNamePoint.GetSize(), 3);
    ASSERT_EQ(block->m_arrStaffNameCtrl.GetSize(), 3);
    EXPECT_EQ(block->m_arrStaffNamePoint.GetAt(0), nullptr);
    EXPECT_EQ(block->m_arrStaffNamePoint.GetAt(2), nullptr);
    const POINT* point = block->m_arrStaffNamePoint.GetAt(1);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->x, -Space());
    EXPECT_EQ(point->y, -2 * Space());
    ASSERT_NE(block->m_arrStaffNameCtrl.GetAt(1), nullptr);
    EXPECT_EQ(block->m_arrStaffNameCtrl.GetAt(1)->m_rect, CRect(-3, -3, 3, 3));

    // Half-open: the left and top edges hit, the right and bottom do not.
    EXPECT_EQ(block->GetStaffNameIndex(POINT {-3, -3}), 1);
    EXPECT_EQ(block->GetStaffNameIndex(POINT {2, 2}), 1);
    EXPECT_EQ(block->GetStaffNameIndex(POINT {3, 0}), -1);
    EXPECT_EQ(block->GetStaffNameIndex(POINT {0, 3}), -1);

    // Only the first block of a page is asked.
    short index = 9;
    EXPECT_EQ(Page(0)->GetCtrlStaffName(POINT {0, 0}, &index), block);
    EXPECT_EQ(index, 1);
    // Block 1 now holds an anchor for staff 1 while block 0 holds none, so the null answer shows
    // the page did not look past its first block; a miss writes -1.
    Block(1)->SetStaffNamePoint();
    block->RemoveStaffNamePoint();
    EXPECT_EQ(Page(0)->GetCtrlStaffName(POINT {0, 0}, &index), nullptr);
    EXPECT_EQ(index, -1);

    // Rebuilding after the name is cleared empties slot 1 of both arrays, so the point that hit
    // before now misses.
    block->SetStaffNamePoint();
    Staff(1)->m_szName[0] = '\0';
    block->SetStaffNamePoint();
    EXPECT_EQ(block->m_arrStaffNamePoint.GetAt(1), nullptr);
    EXPECT_EQ(block->m_arrStaffNameCtrl.GetAt(1), nullptr);
    EXPECT_EQ(block->GetStaffNameIndex(POINT {0, 0}), -1);
}

TEST_F(StaffCmdTest, TheDocumentAsksTheCurrentPageClampedToTheLastOne)
{
    std::strcpy(Staff(0)->m_szName, "Flute");
    Doc().m_bModified = 0;
    // Building names for every page marks the document modified; only block 0 of the page gets
    // anchors, block 1 none.
    Doc().MakeAllPageStaffName();
    EXPECT_EQ(Doc().m_bModified, 1);
    EXPECT_NE(Block(0)->m_arrStaffNamePoint.GetAt(0), nullptr);
    EXPECT_EQ(Block(1)->m_arrStaffNamePoint.GetSize(), 0);

    short index = 9;
    // Page 40 does not exist; the document asks its last page, page 0, whose block 0 has the
    // anchor for staff 0.
    Doc().m_nCurPage = 40;
    EXPECT_EQ(Doc().GetCtrlStaffName(POINT {0, 0}, &index), Block(0));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(Doc().GetCtrlStaffName(POINT {50, 50}, &index), nullptr);
    EXPECT_EQ(index, -1);
}

TEST_F(StaffCmdTest, ADocumentWithoutPagesLeavesTheIndexAlone)
{
    // With no pages nothing is asked and the index keeps its seed of 9, unlike a miss on a page,
    // which writes -1.
    DropAllPages();
    short index = 9;
    EXPECT_EQ(Doc().GetCtrlStaffName(POINT {0, 0}, &index), nullptr);
    EXPECT_EQ(index, 9);
}

} // namespace

namespace {

// Two staves and nine measures; Master is the score's system, and Tops lists the top of each block
// on page 0 in block order.
class StaffInsertCmdTest : public kvtest::SelectionTest {
protected:
    kvtest::ScoreShape Shape() override { return {.staves = 2, .measures = 9, .pageGeometry = true}; }

    CKVSystem* Master() { return score->System(); }
    std::vector<int> Tops()
    {
        std::vector<int> tops;
        for (short b = 0; b < Page(0)->GetBlockNum(); ++b)
            tops.push_back(Block(b)->m_rcBlock.top);
        return tops;
    }
};

TEST_F(StaffInsertCmdTest, APairAtTheTopGrowsEveryBlockAndPushesTheLowerOnesDown)
{
    ASSERT_EQ(Page(0)->GetBlockNum(), 3);
    const int s = Doc().m_nStaffSpace;
    // A pair of five-line staves adds, per block, two staff heights of (5 - 1) spaces and two file
    // gaps; with a space of 8 and a distance of 6 that is 2 * (32 + 48) = 160.
    const int g = 2 * ((5 - 1) * s + Doc().m_pFileInfo->m_nStaffDistance * s);
    const std::vector<int> tops = Tops();

    // Two staves go in at the top with clefs 1 and 2; every block then shows all four system
    // staves in order, with four Y offsets.
    EXPECT_EQ(Doc().InsertStaves(0, 1, 0, 0, CKVSystem::MODE_PAIR, 5, 100), 1);
    ASSERT_EQ(Master()->GetStaffNum(), 4);
    EXPECT_EQ(Master()->GetStaff(0)->m_byClefType, 1);
    EXPECT_EQ(Master()->GetStaff(1)->m_byClefType, 2);
    for (short b = 0; b < 3; ++b) {
        ASSERT_EQ(Block(b)->GetStaffNum(), 4) << b;
        for (short i = 0; i < 4; ++i)
            EXPECT_EQ(Block(b)->GetStaff(i), Master()->GetStaff(i)) << b << ' ' << i;
        EXPECT_EQ(Block(b)->m_arrStaffY.GetSize(), 4) << b;
    }
    // Block 0's top stays; each lower block moves down by g for every block above it that grew, so
    // block 1 by g and block 2 by 2g.
    EXPECT_EQ(Tops(), (std::vector<int> {tops[0], tops[1] + g, tops[2] + 2 * g}));
}

TEST_F(StaffInsertCmdTest, AfterTheLastStaffAppendsAndBadPlacesAreRefused)
{
    // Inserting after staff 1 appends a third staff that every block shows last.
    EXPECT_EQ(Doc().InsertStaves(1, 1, 0, 1, CKVSystem::MODE_NORMAL, 5, 100), 1);
    ASSERT_EQ(Master()->GetStaffNum(), 3);
    for (short b = 0; b < Page(0)->GetBlockNum(); ++b) {
        ASSERT_EQ(Block(b)->GetStaffNum(), 3);
        EXPECT_EQ(Block(b)->GetStaff(2), Master()->GetStaff(2));
    }

    // A place past the staves is refused, and so is an unrecorded insertion at 0; the dump must be
    // unchanged by both.
    const std::string before = kvtest::CanonicalDump(Doc());
    EXPECT_EQ(Doc().InsertStaves(3, 1, 0, 0, CKVSystem::MODE_NORMAL, 5, 100), 0);
    Doc().m_bBackupRecord = 0;
    EXPECT_EQ(Doc().InsertStaves(0, 1, 0, 0, CKVSystem::MODE_NORMAL, 5, 100), 0);
    EXPECT_EQ(kvtest::CanonicalDump(Doc()), before);
}

TEST_F(StaffInsertCmdTest, InsertingStavesUndoesAndRedoes)
{
    // A note in measure 4 of staff 1 gives the round trip content that the new staves push down.
    score->Note(Meas(1, 4), {.x = 64});
    kvtest::ExpectRoundTrip(Doc(), [&] {
        Doc().ResetBackup();
        EXPECT_EQ(Doc().InsertStaves(0, 1, 0, 0, CKVSystem::MODE_PAIR, 5, 100), 1);
    });
}

TEST_F(StaffCmdTest, MovingStavesUndoesAndRedoes)
{
    // A named staff with an anchor in block 0 makes undo and redo carry the anchor along with the
    // move.
    std::strcpy(Staff(1)->m_szName, "Cello");
    Block(0)->SetStaffNamePoint();
    RoundTrip([&] { EXPECT_EQ(Doc().MoveStaff(0, 1, 0), 1); });
}

TEST_F(StaffCmdTest, AnOpenRangeDeletesEveryStaff)
{
    // A range of -5 to 99 clamps to all three staves, so all are deleted and the system is left
    // with none.
    EXPECT_EQ(Doc().DeleteStaves(-5, 99, 0), 3);
    EXPECT_EQ(Doc().GetStavesCount(0), 0);
}

} // namespace
