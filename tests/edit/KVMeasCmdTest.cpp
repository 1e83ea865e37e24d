// Inserting and deleting measures, setting a measure's time signature, clef
// and content, the measure queries and moving a measure column.

#include "document/SelRect.h"
#include "document/UndoEntry.h"
#include "model/KVMeas.h"
#include "model/KVMsg.h"
#include "model/KVStaff.h"
#include "model/KVSystem.h"
#include "model/TickMath.h"
#include "support/ScoreIntegrity.h"
#include "support/Spelling.h"
#include "support/StructureSupport.h"
#include "support/VoiceMusic.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Blocks = std::vector<std::pair<int, int>>;

// Tests the measure commands of the document against scores built by the StructureTest fixture.
// The commands covered insert and delete measure columns, delete measures on one staff, answer
// measure and selection queries, set time signatures, clefs and content, and move a column of
// notes sideways. Each test builds a score with Make or uses the default one, calls a Doc()
// command and then checks measure counts, marked fields, block layout, selection records or note
// positions. The undo tests hand the command to ExpectRoundTrip, with a flag that says whether the
// command or the caller records the backup. The helpers count measures, count backup entries of
// one kind and list a measure's notes and rests with their x positions.
class MeasCmdTest : public kvtest::StructureTest {
protected:
    LONG Count(int staff) { return score->Staff(staff)->GetMeasNum(); }
    // Adds one for each backup entry whose kind matches, since the comparison gives 0 or 1; the
    // column-move tests use it to count per-staff measure backups.
    int Entries(short kind)
    {
        int n = 0;
        for (int i = 0; i < Doc().m_arrBackup.GetSize(); ++i)
            n += Doc().m_arrBackup.GetAt(i)->nKind == kind;
        return n;
    }
    // The notes and rests of a measure by x.
    std::vector<CKVMsg*> Notes(int staff, int meas)
    {
        std::vector<CKVMsg*> notes;
        // Only notes and rests are kept, in the order the walk visits them; beams, ties and text
        // are passed over.
        tickmath::ForEachChild(*score->Meas(staff, meas), [&](CKVMsg* msg, short) {
            if (msg->m_byKind == MSG_NOTE || msg->m_byKind == MSG_REST)
                notes.push_back(msg);
            return false;
        });
        return notes;
    }
    // X positions of the same notes and rests, in the same order, so a test can compare a whole
    // measure's layout against one expected vector.
    std::vector<int> Xs(int staff, int meas)
    {
        std::vector<int> x;
        for (CKVMsg* n : Notes(staff, meas))
            x.push_back(n->m_nPosX);
        return x;
    }
};

// --- Inserting ------------------------------------------------------------------

TEST_F(MeasCmdTest, InsertOnAMarkedStaffAppendsOnTheOthers)
{
    // Three staves of six measures, so that every staff starts with the same time signature and
    // the marks set below are the only differences.
    Make(3, 6);
    // The whole-document backup replaces the measures by copies: they are
    // told apart by a mark.
    score->Meas(1, 2)->m_nTimeNum = 7;
    // Measure 5 is marked on the two unmarked staves as well, to show where their new measures go.
    score->Meas(0, 5)->m_nTimeNum = 5;
    score->Meas(2, 5)->m_nTimeNum = 5;
    unsigned char flags[] = {0, 1, 0};
    // The flags mark only staff 1. Staff 1 gets two measures inserted at index 2, so its mark
    // moves from 2 to 4 and index 2 holds a fresh 4. Staves 0 and 2 keep measure 5 where it was
    // and gain two measures at the end instead; the first of these, measure 6, carries the 5 of
    // the last measure.
    EXPECT_EQ(Doc().InsertMeasures(2, 2, 0, 3, flags, 1), 1);
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(Count(s), 8);
    EXPECT_EQ(score->Meas(1, 4)->m_nTimeNum, 7);
    EXPECT_EQ(score->Meas(1, 2)->m_nTimeNum, 4);
    EXPECT_EQ(score->Meas(0, 5)->m_nTimeNum, 5);
    EXPECT_EQ(score->Meas(2, 5)->m_nTimeNum, 5);
    EXPECT_EQ(score->Meas(0, 6)->m_nTimeNum, 5);
    EXPECT_EQ(Doc().m_nCaretMeasNum, 1);
    EXPECT_EQ(Doc().GetMeasCount(0, 0), 8);
}

TEST_F(MeasCmdTest, InsertAfterTheLastMeasureAppends)
{
    Make(3, 6);
    CKVMeas* last = score->Meas(1, 5);
    unsigned char flags[] = {0, 1, 0};
    // With the third argument 1 at index 5, the new measure goes after the last one, so the
    // measure at index 5 is still the same object and staff 1 grows to seven.
    EXPECT_EQ(Doc().InsertMeasures(5, 1, 1, 3, flags, 0), 1);
    EXPECT_EQ(score->Meas(1, 5), last);
    EXPECT_EQ(Count(1), 7);
}

TEST_F(MeasCmdTest, InsertRefusesBadArgumentsAndChangesNothing)
{
    // Two flags for the fixture's two staves; the first call gives a staff count of 1, which does
    // not match.
    unsigned char flags[] = {1, 1};
    // The canonical dump taken before all the refused calls proves that none of them left a
    // partial change behind.
    const std::string before = kvtest::CanonicalDump(Doc());
    EXPECT_EQ(Doc().InsertMeasures(0, 1, 0, 1, flags, 0), 0);
    EXPECT_EQ(Doc().InsertMeasures(0, 1, 0, 2, nullptr, 0), 0);
    EXPECT_EQ(Doc().InsertMeasures(0, 0, 0, 2, flags, 0), 0);
    // A count this large is refused outright.
    EXPECT_EQ(Doc().InsertMeasures(0, 31991, 0, 2, flags, 0), 0);
    Doc().m_bBackupRecord = 0;
    // Backup recording is off while the last argument asks the command to back itself up, so the
    // call is refused.
    EXPECT_EQ(Doc().InsertMeasures(0, 1, 0, 2, flags, 1), 0);
    EXPECT_EQ(kvtest::CanonicalDump(Doc()), before);
}

TEST_F(MeasCmdTest, InsertUndoesInOneStep)
{
    unsigned char flags[] = {1, 1};
    // The last argument 1 makes the command record its own backup, so one undo must restore the
    // score.
    ExpectRoundTrip([&] { EXPECT_EQ(Doc().InsertMeasures(2, 2, 0, 2, flags, 1), 1); }, kvtest::kCommandBacksUp);
}

// --- Deleting -------------------------------------------------------------------

TEST_F(MeasCmdTest, DeleteTakesTiesOffKeptNotesAndFitsTheBlocks)
{
    // Measure 2 stays and measure 3 is in the deleted range 3..5, so the tie crosses the cut.
    CKVMsg* kept = score->Note(score->Meas(0, 2), {.x = 200});
    CKVMsg* gone = score->Note(score->Meas(0, 3), {.x = 0});
    score->Tie(kept, gone);
    ASSERT_EQ(kept->GetMsgNum(), 1);

    // Deleting 3..5 returns the three measures removed and leaves seven on each staff. The new
    // last measure, 6, takes the final bar, and the blocks reflow as three, three and one.
    EXPECT_EQ(Doc().DeleteMeasure(3, 5, 0), 3);
    EXPECT_EQ(Count(0), 7);
    EXPECT_EQ(Count(1), 7);
    EXPECT_EQ(score->Meas(1, 6)->m_byEndBar, CKVMeas::BAR_FINAL);
    EXPECT_EQ(Layout(), (std::vector<Blocks> {{{0, 3}, {3, 3}, {6, 1}}}));
    // The tie object was the kept note's only child, so both its start flag and the child go with
    // the cut.
    EXPECT_EQ(kept->m_wFlag & MSGFLAG_TIE_START, 0);
    EXPECT_EQ(kept->GetMsgNum(), 0);
}

TEST_F(MeasCmdTest, DeletingTheLastBlockRemovesItsPageUnlessItHoldsText)
{
    // Sixteen measures on two staves fill two pages; the last block holds only measure 15.
    Make(2, 16);
    ASSERT_EQ(Doc().GetPageNum(), 2);
    EXPECT_EQ(Doc().DeleteMeasure(15, 15, 0), 1);
    EXPECT_EQ(Doc().GetPageNum(), 1);

    Make(2, 16);
    // Free text on the second page keeps the page alive once its only block is gone.
    auto* text = new CKVMsg;
    text->m_byKind = MSG_FREETEXT;
    Page(1)->AddMsg(text);
    Doc().DeleteMeasure(15, 15, 0);
    ASSERT_EQ(Doc().GetPageNum(), 2);
    EXPECT_EQ(Page(1)->GetBlockNum(), 0);
}

TEST_F(MeasCmdTest, DeleteUndoesInOneStep)
{
    score->Note(score->Meas(0, 2), {.x = 200});
    score->Note(score->Meas(1, 4), {.x = 0});
    // The last argument 0 leaves the backup to the caller, which ExpectRoundTrip makes with
    // kCallerBacksUp.
    ExpectRoundTrip([&] { EXPECT_EQ(Doc().DeleteMeasure(3, 5, 0), 3); }, kvtest::kCallerBacksUp);
}

TEST_F(MeasCmdTest, DeleteAcrossATieUndoesAndSavesBack)
{
    CKVMsg* kept = score->Note(score->Meas(0, 2), {.x = 200});
    CKVMsg* gone = score->Note(score->Meas(0, 3), {.x = 0});
    ASSERT_TRUE(score->Tie(kept, gone));
    // The kept note also ties to a note of its own measure, a tie that keeps
    // the note's flag.
    ASSERT_TRUE(score->Tie(kept, score->Note(score->Meas(0, 2), {.x = 232})));
    // A note past the deleted range, on the other staff, that has to shift back by three measures
    // and return on undo.
    score->Note(score->Meas(1, 7), {.x = 64});
    score->Settle();
    ExpectRoundTrip([&] { EXPECT_EQ(Doc().DeleteMeasure(3, 5, 0), 3); }, kvtest::kCallerBacksUp);
    // The tie within measure 2 is still there after the round trip, so the start flag must not
    // have been cleared with the cut tie.
    EXPECT_EQ(score->Meas(0, 2)->GetMsg(0)->m_wFlag & MSGFLAG_TIE_START, MSGFLAG_TIE_START);

    // Undone once more, the tie is whole again and the score saves and
    // loads back equal.
    Doc().MultiUndoStart();
    ASSERT_EQ(Count(0), 10);
    CKVMsg* first = score->Meas(0, 2)->GetMsg(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->m_wFlag & MSGFLAG_TIE_START, MSGFLAG_TIE_START);
    CMemFile file;
    ASSERT_EQ(Doc().Save(&file), 1);
    file.SeekToBegin();
    CKVDoc loaded;
    // The loaded document is compared by canonical dump, so the save must write the restored ties
    // exactly as they are held.
    ASSERT_EQ(loaded.Load(&file, 3), 0);
    EXPECT_EQ(kvtest::CanonicalDump(loaded), kvtest::CanonicalDump(Doc()));
}

TEST_F(MeasCmdTest, DeleteOnOneStaffKeepsTheLengthAndTheModelsBars)
{
    Make(3, 6);
    score->Meas(1, 1)->m_byInitClef = 2;
    score->Meas(0, 3)->m_byEndBar = CKVMeas::BAR_DOUBLE;
    // Measures 1..2 come off staff 1 only. The staff is refilled at the end to keep six measures,
    // and the refilled measures 4 and 5 take clef 2.
    EXPECT_EQ(Doc().DeleteMeasOnStaff(1, 2, 1, 0), 1);
    EXPECT_EQ(Count(1), 6);
    EXPECT_EQ(score->Meas(1, 4)->m_byInitClef, 2);
    EXPECT_EQ(score->Meas(1, 5)->m_byInitClef, 2);
    // Every measure of staff 1 ends up with staff 0's bars, the double bar at 3 included.
    for (int m = 0; m < 6; ++m) {
        EXPECT_EQ(score->Meas(1, m)->m_byStartBar, score->Meas(0, m)->m_byStartBar) << m;
        EXPECT_EQ(score->Meas(1, m)->m_byEndBar, score->Meas(0, m)->m_byEndBar) << m;
    }
}

TEST_F(MeasCmdTest, DeleteOnStaffZeroCopiesTheLastStaff)
{
    Make(3, 6);
    score->Meas(2, 0)->m_nTimeNum = 3;
    // Deleting measure 0 on staff 0 refills index 5, which takes the 3 set on the last staff's
    // measure 0.
    EXPECT_EQ(Doc().DeleteMeasOnStaff(0, 0, 0, 0), 1);
    EXPECT_EQ(score->Meas(0, 5)->m_nTimeNum, 3);
    EXPECT_EQ(Count(0), 6);
}

TEST_F(MeasCmdTest, DeleteOnTheOnlyStaffDeletesTheColumnAndBadIndexesRefuse)
{
    Make(1, 6);
    // With a single staff there is nothing to keep aligned with, so the two measures simply go and
    // the count drops from six to four.
    EXPECT_EQ(Doc().DeleteMeasOnStaff(1, 2, 0, 0), 1);
    EXPECT_EQ(Count(0), 4);
    Make(3, 6);
    // A nonzero last argument and staff 9 are both refused, and staff 1 keeps its six measures.
    EXPECT_EQ(Doc().DeleteMeasOnStaff(1, 2, 1, 5), 0);
    EXPECT_EQ(Doc().DeleteMeasOnStaff(1, 2, 9, 0), 0);
    EXPECT_EQ(Count(1), 6);
}

// --- Queries --------------------------------------------------------------------

TEST_F(MeasCmdTest, CountsAndTheCurrentMeasure)
{
    // Indexes out of range give null: measure -1, measure 10 of ten, staff 2 of two, and a third
    // argument of 1.
    EXPECT_EQ(Doc().GetMeasure(-1, 0, 0), nullptr);
    EXPECT_EQ(Doc().GetMeasure(10, 0, 0), nullptr);
    EXPECT_EQ(Doc().GetMeasure(0, 2, 0), nullptr);
    EXPECT_EQ(Doc().GetMeasure(0, 0, 1), nullptr);
    EXPECT_EQ(Doc().GetMeasure(9, 1, 0), score->Meas(1, 9));

    // A multirest in measure 3 that stands for eight measures.
    CKVMsg* rest = score->Symbol(score->Meas(0, 3), MSG_MULTIREST, 0);
    rest->m_wObjWord = 8;
    // With the second argument 1 the multirest counts as its eight measures: 10 - 1 + 8 = 17. With
    // 0 it counts as one measure, and an index of -1 counts like 0.
    EXPECT_EQ(Doc().GetMeasCount(0, 1), 17);
    EXPECT_EQ(Doc().GetMeasCount(0, 0), 10);
    EXPECT_EQ(Doc().GetMeasCount(-1, 0), 10);
    EXPECT_EQ(Doc().GetMeasCount(5, 0), -1);

    // Block 1 starts at measure 3, since blocks hold three measures each, so measure 1 of that
    // block is 3 + 1 = 4.
    Doc().m_pCurBlock = Block(0, 1);
    Doc().m_nCurMeas = 1;
    EXPECT_EQ(Doc().GetCurrentMeasNum(), 4);
    Doc().m_pCurBlock = nullptr;
    EXPECT_EQ(Doc().GetCurrentMeasNum(), -1);
    // The score has no ossia and no deletable undo state, so both queries give their empty
    // answers.
    EXPECT_EQ(Doc().GetMeasCountInOssia(), -1);
    EXPECT_EQ(Doc().IsUndoEnableMeasDel(0, 0, 0), 0);
}

class SelMeasTest : public MeasCmdTest {
protected:
    void SetUp() override
    {
        MeasCmdTest::SetUp();
        // Ten measures on two staves, laid out three to a block.
        Make(2, 10, true);
    }
    // A page rectangle over measures [first, last] of staff 0 in block 0.
    RECT Over(int first, int last)
    {
        CKVBlock* block = Block(0, 0);
        CRect a = score->Meas(0, first)->m_rcMeas;
        CRect b = score->Meas(0, last)->m_rcMeas;
        // The rectangle is inset a little from the measures' edges, so it covers exactly measures
        // first..last and touches no neighbour.
        RECT r {a.left + 2, a.top + 1, b.right - 2, a.bottom - 1};
        // Measure rectangles are relative to their block, so the block's origin is added to give
        // page coordinates.
        OffsetRect(&r, block->m_rcBlock.left, block->m_rcBlock.top);
        return r;
    }
    void Select(short kind, RECT r, CKVStaff* staff, CKVBlock* block)
    {
        Doc().AddSelRect(kind, &r, nullptr, staff, block);
    }
};

TEST_F(SelMeasTest, SelectedMeasureCountByRecordKind)
{
    // With no selection records the count is -1.
    EXPECT_EQ(Doc().GetSelMeasCount(), -1);
    ASSERT_LT(Over(0, 1).left, Over(0, 1).right);
    Select(SelRect::kRect, Over(0, 1), nullptr, nullptr);
    Select(SelRect::kRect, Over(0, 0), nullptr, nullptr);
    // The two rectangles overlap on measure 0, and it is counted once: measures 0 and 1 give 2.
    EXPECT_EQ(Doc().GetSelMeasCount(), 2);

    Doc().RemoveAllSelRect(kResetDrag, kClearSelRects);
    Select(SelRect::kBlockStaff, RECT {0, 0, 0, 0}, score->Staff(0), Block(0, 0));
    // A block-and-staff record counts the block's three measures.
    EXPECT_EQ(Doc().GetSelMeasCount(), 3);

    Doc().RemoveAllSelRect(kResetDrag, kClearSelRects);
    Select(SelRect::kStaff, RECT {0, 0, 0, 0}, score->Staff(1), nullptr);
    // A staff record counts every measure of the staff.
    EXPECT_EQ(Doc().GetSelMeasCount(), 10);
}

// Records that name a freed page, block or measure leave the selection, the
// others stay; undo recording is off, so nothing is kept alive for undo.
TEST_F(SelMeasTest, DeletingMeasuresDropsTheRecordsOfWhatWent)
{
    // Two pages again, so that deleting measure 15 frees the second page and its block.
    Make(2, 16, true);
    Doc().m_bBackupRecord = 0;
    ASSERT_EQ(Doc().GetPageNum(), 2);
    RECT none {0, 0, 0, 0};
    CKVMeas* kept = score->Meas(1, 2);
    Doc().AddSelRect(SelRect::kMeas, &none, kept, nullptr, Doc().GetBlockByMeas(kept));
    CKVMeas* gone = score->Meas(0, 15);
    Doc().AddSelRect(SelRect::kMeas, &none, gone, nullptr, Doc().GetBlockByMeas(gone));
    Doc().JumpToPage(1);
    // A page rectangle on page 1, the page the deletion frees.
    Select(SelRect::kRect, RECT {0, 0, 4000, 4000}, nullptr, nullptr);
    ASSERT_EQ(Doc().m_pSelRectArray->GetSize(), 3);

    EXPECT_EQ(Doc().DeleteMeasure(15, 15, 0), 1);
    ASSERT_EQ(Doc().GetPageNum(), 1);
    // Of the three records only the one for measure 2 of staff 1 survives; the gone measure's
    // record and the freed page's rectangle are dropped.
    ASSERT_EQ(Doc().m_pSelRectArray->GetSize(), 1);
    EXPECT_EQ(static_cast<SelRect*>(Doc().m_pSelRectArray->GetAt(0))->pMeas, kept);
    // The page's rectangle would have been read here.
    EXPECT_EQ(Doc().IsStaffSelected(0), 0);

    // Measures taken off one staff are made anew.
    EXPECT_EQ(Doc().DeleteMeasOnStaff(2, 3, 1, 0), 1);
    EXPECT_EQ(Doc().m_pSelRectArray->GetSize(), 0);
    EXPECT_FALSE(Doc().m_bSelected);
}

TEST_F(SelMeasTest, ReflowDropsTheRecordsOfTheBlocksItReplaces)
{
    Doc().m_bBackupRecord = 0;
    Select(SelRect::kBlockStaff, RECT {0, 0, 0, 0}, score->Staff(0), Block(0, 0));
    Select(SelRect::kStaff, RECT {0, 0, 0, 0}, score->Staff(1), nullptr);
    ASSERT_EQ(Doc().m_pSelRectArray->GetSize(), 2);

    // Reflowing the page replaces block 0, so its block record goes, while the staff record names
    // no block and stays.
    Doc().UpdatePage(1);
    ASSERT_EQ(Doc().m_pSelRectArray->GetSize(), 1);
    EXPECT_EQ(static_cast<SelRect*>(Doc().m_pSelRectArray->GetAt(0))->pStaff, score->Staff(1));
    EXPECT_EQ(Doc().IsStaffSelected(1), 1);
}

TEST_F(SelMeasTest, SelectedRangeByRecordKind)
{
    int first = 5;
    int last = 5;
    // With no selection the call fails and still writes -1 to both bounds, overwriting the 5s.
    EXPECT_EQ(Doc().GetSelMeasNumRange(first, last), -1);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);

    Select(SelRect::kStaff, RECT {0, 0, 0, 0}, score->Staff(1), nullptr);
    EXPECT_EQ(Doc().GetSelMeasNumRange(first, last), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 9);

    Doc().RemoveAllSelRect(kResetDrag, kClearSelRects);
    Select(SelRect::kRect, Over(1, 2), nullptr, nullptr);
    EXPECT_EQ(Doc().GetSelMeasNumRange(first, last), 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);
    // The rectangle is not in an ossia, so the ossia range query fails.
    EXPECT_EQ(Doc().GetSelMeasNumRangeInOssia(first, last), -1);

    // A block record takes the block's run; a later one raises the end.
    Doc().RemoveAllSelRect(kResetDrag, kClearSelRects);
    // Block 1 runs over measures 3..5, and block 2 raises the end to its last measure, 8.
    Select(SelRect::kBlockStaff, RECT {0, 0, 0, 0}, score->Staff(1), Block(0, 1));
    Select(SelRect::kBlockStaff, RECT {0, 0, 0, 0}, score->Staff(1), Block(0, 2));
    EXPECT_EQ(Doc().GetSelMeasNumRange(first, last), 0);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 8);
}

// --- Setters --------------------------------------------------------------------

TEST_F(MeasCmdTest, TimeSignatureHiddenOrShown)
{
    // 3/4 at measure 5 on both staves. The length is 720 ticks, three quarters at the 240 the
    // column tests use per quarter; the signature is hidden, and the measure is marked as a
    // pickup.
    EXPECT_EQ(Doc().SetPakToMeas(5, 3, 4, 0, 1, 1), 1);
    for (int s = 0; s < 2; ++s) {
        CKVMeas* m = score->Meas(s, 5);
        EXPECT_EQ(m->m_nTimeNum, 3);
        EXPECT_EQ(m->m_nTimeDen, 4);
        EXPECT_EQ(m->m_nLength, 720);
        EXPECT_EQ(m->m_byOptions & CKVMeas::OPT_TIME_HIDDEN, CKVMeas::OPT_TIME_HIDDEN);
        EXPECT_EQ(m->m_byOptions & CKVMeas::OPT_TIME_SHOWN, 0);
        EXPECT_EQ(m->m_byTimeStyle, 0);
        EXPECT_EQ(m->m_wObjWord & CKVMeas::PICKUP, CKVMeas::PICKUP);
    }
    // Set again with the other arguments, the signature is shown on measures 5 and 6 of staff 1
    // and the pickup mark is cleared.
    EXPECT_EQ(Doc().SetPakToMeas(5, 3, 4, 1, 0, 0), 1);
    for (int m = 5; m <= 6; ++m) {
        EXPECT_EQ(score->Meas(1, m)->m_byOptions & CKVMeas::OPT_TIME_SHOWN, CKVMeas::OPT_TIME_SHOWN);
        EXPECT_EQ(score->Meas(1, m)->m_byOptions & CKVMeas::OPT_TIME_HIDDEN, 0);
    }
    EXPECT_EQ(score->Meas(0, 5)->m_wObjWord & CKVMeas::PICKUP, 0);
}

TEST_F(MeasCmdTest, TimeSignatureRefusesAMissingMeasureOrShortMemory)
{
    EXPECT_EQ(Doc().SetPakToMeas(99, 3, 4, 0, 0, 0), 0);
    // With the host reporting this free-memory figure and the box answered No, the command gives
    // up after one message and leaves measure 5 at 4/4.
    host.freeBytes = 999999;
    host.ScriptAnswer(IDNO);
    EXPECT_EQ(Doc().SetPakToMeas(5, 3, 4, 0, 0, 0), 0);
    EXPECT_EQ(host.messageBoxes.size(), 1u);
    EXPECT_EQ(score->Meas(0, 5)->m_nTimeNum, 4);
}

TEST_F(MeasCmdTest, ShortMemoryIsReportedBeforeTheMeasureIsLookedUp)
{
    host.freeBytes = 999999;
    host.ScriptAnswer(IDNO);
    // Measure 99 does not exist, yet the box still appears, so the memory check runs before the
    // lookup.
    EXPECT_EQ(Doc().SetPakToMeas(99, 3, 4, 0, 0, 0), 0);
    EXPECT_EQ(host.messageBoxes.size(), 1u);
}

TEST_F(MeasCmdTest, ClefContentAndWholeMeasure)
{
    // A clef change inside measure 4 of staff 1, which setting the measure's starting clef must
    // leave in place.
    CKVMsg* change = score->ClefChange(score->Meas(1, 4), 100, 3);
    const int entries = Doc().m_arrBackup.GetSize();
    EXPECT_EQ(Doc().SetClefToMeas(1, 4, 2), 1);
    EXPECT_EQ(score->Meas(1, 4)->m_byInitClef, 2);
    EXPECT_EQ(score->Meas(1, 4)->GetMsg(0), change);
    // Setting the clef adds no backup entry of its own.
    EXPECT_EQ(Doc().m_arrBackup.GetSize(), entries);
    EXPECT_EQ(Doc().SetClefToMeas(9, 4, 2), 0);
    EXPECT_EQ(Doc().SetClefToMeas(1, 99, 2), 0);

    CKVMsg text;
    text.m_byKind = MSG_FREETEXT;
    text.m_nPosX = 40;
    // AddMsg stores a copy, so the stack object can go out of scope; staff 7 does not exist and is
    // refused.
    EXPECT_EQ(Doc().AddMsg(0, 2, &text), 1);
    ASSERT_EQ(score->Meas(0, 2)->GetMsgNum(), 1);
    EXPECT_NE(score->Meas(0, 2)->GetMsg(0), &text);
    EXPECT_EQ(score->Meas(0, 2)->GetMsg(0)->m_byKind, MSG_FREETEXT);
    EXPECT_EQ(Doc().AddMsg(7, 2, &text), 0);

    CKVMeas model;
    model.m_nTimeNum = 6;
    model.m_nTimeDen = 8;
    // Only the model's time signature is checked; measure 30 does not exist and is refused.
    EXPECT_EQ(Doc().SetMeasure(3, model, 0, 0), 1);
    EXPECT_EQ(score->Meas(0, 3)->m_nTimeNum, 6);
    EXPECT_EQ(score->Meas(0, 3)->m_nTimeDen, 8);
    EXPECT_EQ(Doc().SetMeasure(30, model, 0, 0), 0);
}

// --- Column moves -----------------------------------------------------------------

class ColumnTest : public MeasCmdTest {
protected:
    void SetUp() override
    {
        MeasCmdTest::SetUp();
        for (int s = 0; s < 2; ++s) {
            // Each staff's measure 0 gets a column at ticks 0, 240 and 480, at x 50, 100 and 178,
            // so the middle note moves with its partner on the other staff.
            score->Note(score->Meas(s, 0), {.x = 50})->m_nStartTime = 0;
            score->Note(score->Meas(s, 0), {.x = 100})->m_nStartTime = 240;
            score->Note(score->Meas(s, 0), {.x = 178})->m_nStartTime = 480;
        }
    }
    // The middle note of staff 0, at x 100 and tick 240.
    CKVMsg* Moved() { return Notes(0, 0)[1]; }
};

TEST_F(ColumnTest, ByPositionTheRightSideKeepsItsShare)
{
    // Moved by position to 150. The left note stays at 50, and 178 keeps its share of the space
    // right of the column: the numbers fit a right edge at 256, where 78 of 156 units becomes 78 *
    // 106 / 156 = 53, and 150 + 53 = 203.
    Doc().ChangeXByTime(Moved(), 150, 0);
    // One measure backup for each staff, since the column spans both.
    EXPECT_EQ(Entries(UndoEntry::kMeas), 2);
    EXPECT_EQ(Xs(0, 0), (std::vector<int> {50, 150, 203}));
    EXPECT_EQ(Xs(1, 0), (std::vector<int> {50, 150, 203}));
}

TEST_F(ColumnTest, ByTimeBothSidesScaleAndGroupsFollowTheirMembers)
{
    CKVMsg* group = score->Beam(score->Meas(1, 0), {.x = 20, .code = DUR_EIGHTH});
    score->Note(group, {.x = 20, .code = DUR_EIGHTH});
    score->Note(group, {.x = 220, .code = DUR_EIGHTH})->m_nStartTime = 600;
    // By time the left side scales as well: 50 * 150 / 100 = 75. The beam on staff 1 moves from 20
    // to 30 the same way, and its note at 220 scales right of the column to 150 + 120 * 106 / 156.
    Doc().ChangeXByTime(Moved(), 150, 1);
    EXPECT_EQ(Xs(0, 0), (std::vector<int> {75, 150, 203}));
    CKVMsg* live = nullptr;
    tickmath::ForEachChild(*score->Meas(1, 0), [&](CKVMsg* msg, short) {
        if (msg->m_byKind == MSG_BEAM)
            live = msg;
        return false;
    });
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->m_nPosX, 30);
    // The group's right end follows its last member rather than being scaled on its own.
    EXPECT_EQ(live->m_nPosX2, live->GetMsg(1)->m_nPosX);
    EXPECT_EQ(live->GetMsg(1)->m_nPosX, 150 + MulDiv(106, 120, 156));
}

TEST_F(ColumnTest, FarRightIsRefusedAndAnUnshownColumnMovesItself)
{
    const std::string before = kvtest::CanonicalDump(Doc());
    // A target of 300 lies past the measure, so the move is refused and the dump is unchanged.
    Doc().ChangeXByTime(Moved(), 300, 0);
    EXPECT_EQ(kvtest::CanonicalDump(Doc()), before);

    CKVMsg* far = score->Note(score->Meas(0, 5), {.x = 100});
    score->Note(score->Meas(0, 5), {.x = 178});
    Doc().JumpToPage(0);
    ASSERT_NE(Doc().m_pCurBlock, Block(0, 1));
    // Measure 5 is in a block other than the current one, and its column still moves: 100 goes to
    // 150 and 178 to 203, while measure 0 stays as it was.
    Doc().ChangeXByTime(far, 150, 0);
    EXPECT_EQ(Xs(0, 5), (std::vector<int> {150, 203}));
    EXPECT_EQ(Xs(0, 0), (std::vector<int> {50, 100, 178}));
}

TEST_F(ColumnTest, ColumnMoveUndoesInOneStep)
{
    ExpectRoundTrip([&] { Doc().ChangeXByTime(Moved(), 150, 0); }, kvtest::kCommandBacksUp);
}

// What a column move must keep, where the places it gives a voice would
// cross: each voice plays what it played in the same order (grace notes
// before the notes they lead into), every note shows its key, a tremolo
// stays with its notes and a beam group ends at its members; the move
// undoes to the bytes before it, and a save and a load keep it. Measure 2
// of the fixture's two staves (treble over bass, line spacing 8), whose
// columns are not aligned.
TEST_F(ColumnTest, AColumnMoveKeepsWhatEachVoicePlays)
{
    CKVMeas* upper = score->Meas(0, 2);
    CKVMeas* lower = score->Meas(1, 2);
    // Heights a number of steps above the bottom line (E4 in treble, G2 in
    // bass), at the step the page lays the staves out with.
    const auto above = [&](int steps) { return static_cast<short>(-steps * (Doc().m_nStaffSpace / 2)); };
    // The lower staff's C3 halves at 0 and 180; the second is moved.
    const auto lowerHalves = [&] {
        score->Note(lower, {.x = 0, .y = above(3), .code = DUR_HALF});
        return score->Note(lower, {.x = 180, .y = above(3), .code = DUR_HALF});
    };
    // The tremolos of the upper measure, and the notes marked as their ends.
    const auto tremolos = [&] {
        int count = 0;
        CKVMeas* live = score->Meas(0, 2);
        tickmath::ForEachChild(*live, [&](CKVMsg* msg, short) {
            // Ten per tremolo plus one per tremolo note, so a change in either count changes the
            // sum.
            count += msg->m_byKind == MSG_TREMOLO ? 10 : msg->IsTremoloNote() ? 1 : 0;
            return false;
        });
        return count;
    };
    // Beam groups that do not end at their first and last members.
    const auto groupsOffTheirMembers = [&] {
        std::vector<std::string> off;
        for (int staff : {0, 1}) {
            tickmath::ForEachChild(*score->Meas(staff, 2), [&](CKVMsg* group, short) {
                // Only beams have members; any other message gives an empty list and is skipped.
                const std::vector<CKVMsg*> members = group->m_byKind == MSG_BEAM ? tickmath::Members(*group) : std::vector<CKVMsg*>();
                if (!members.empty() &&
                    (group->m_nPosX != members.front()->m_nPosX || group->m_nPosX2 != members.back()->m_nPosX))
                    off.push_back("a group at " + std::to_string(group->m_nPosX) + " of staff " + std::to_string(staff));
                return false;
            });
        }
        return off;
    };
    struct Row {
        const char* name;
        // Lays the measures out and gives the note or rest the move is asked of.
        std::function<CKVMsg*()> layout;
        // Target x of the move, and 1 to move by time or 0 by position, as passed to
        // ChangeXByTime.
        short newX;
        int byTime;
    };
    const std::vector<Row> rows {
        {"by time, a D5 after a C5 that the move puts in the column, which stood left of it",
         [&] {
             score->Note(upper, {.x = 0, .y = above(2), .code = DUR_HALF});
             score->Note(upper, {.x = 100, .y = above(5)});
             score->Note(upper, {.x = 150, .y = above(6)});
             return lowerHalves();
         },
         200, 1},
        {"by time, an E4 of voice 1 in the column tied to an E4 of voice 2 that stood right of it, not in "
         "the column",
         [&] {
             score->Note(upper, {.x = 0, .y = -8, .code = DUR_HALF});
             CKVMsg* first = score->Note(upper, {.x = 100});
             score->Note(upper, {.x = 0, .y = 8, .code = DUR_HALF, .dots = 1, .voice = 2});
             score->Tie(first, score->Note(upper, {.x = 150, .voice = 2}));
             return lowerHalves();
         },
         200, 1},
        {"by position, quarters left of the moved one that it passes",
         [&] {
             CKVMsg* moved = nullptr;
             // Heights 0, -8, -12 and -16 rise with x; the last note, at 128, is moved to 40, past
             // 64 and 96.
             for (short x : {0, 64, 96, 128})
                 moved = score->Note(upper, {.x = x, .y = static_cast<short>(-4 * (x / 32))});
             lowerHalves();
             return moved;
         },
         40, 0},
        {"by position, a grace note of voice 2 moved left past the E4 that voice 1's E4 ties into",
         [&] {
             score->Note(upper, {.x = 0, .y = above(2), .code = DUR_HALF});
             // Voice 1's quarter at 118 ties into voice 2's quarter at 131; the grace at 173 is
             // moved to 94, left of both.
             CKVMsg* first = score->Note(upper, {.x = 118});
             score->Note(upper, {.x = 176, .y = above(3)});
             score->Note(upper, {.x = 0, .y = above(-1), .code = DUR_HALF, .voice = 2});
             score->Tie(first, score->Note(upper, {.x = 131, .voice = 2}));
             CKVMsg* moved = score->Grace(upper, {.x = 173, .y = above(1), .code = DUR_EIGHTH, .voice = 2});
             score->Note(upper, {.x = 177, .y = above(-2), .voice = 2});
             lowerHalves();
             return moved;
         },
         94, 0},
        {"by position, grace notes two places right of an eighth, squeezed against the bar line",
         [&] {
             score->Note(upper, {.x = 0, .code = DUR_HALF});
             CKVMsg* moved = score->Note(upper, {.x = 100});
             score->Note(upper, {.x = 150, .y = -4, .code = DUR_EIGHTH});
             // Two grace notes at 152 and 154, squeezed between the eighths at 150 and 200.
             for (short i = 1; i <= 2; ++i)
                 score->Grace(upper, {.x = static_cast<short>(150 + 2 * i), .y = static_cast<short>(-8 * i),
                                      .code = DUR_EIGHTH});
             score->Note(upper, {.x = 200, .y = -12, .code = DUR_EIGHTH});
             lowerHalves();
             return moved;
         },
         240, 0},
        {"by time, a group of triplet eighths and a chord of two voices whose notes the move would turn round",
         [&] {
             score->Note(upper, {.x = 0, .y = -8, .code = DUR_HALF});
             CKVMsg* group = score->Beam(upper, {.x = 100, .code = DUR_EIGHTH});
             for (short i = 0; i < 3; ++i)
                 score->Note(group, {.x = static_cast<short>(100 + 20 * i), .y = static_cast<short>(-4 * i),
                                     .code = DUR_EIGHTH, .tuplet = 0x0203});
             group->m_nPosX2 = 140;
             score->Chord(upper, {.x = 160}, {-8, -20});
             score->Note(upper, {.x = 0, .y = 8, .code = DUR_HALF, .voice = 2});
             score->Note(upper, {.x = 100, .y = 8, .code = DUR_HALF, .voice = 2});
             return lowerHalves();
         },
         60, 1},
        {"by time, eighths joined by a tremolo after the quarter the move puts in the column",
         [&] {
             score->Note(upper, {.x = 0, .y = -8, .code = DUR_HALF});
             score->Note(upper, {.x = 110});
             CKVMsg* first = score->Note(upper, {.x = 130, .y = -12, .code = DUR_EIGHTH});
             score->Note(upper, {.x = 150, .y = -16, .code = DUR_EIGHTH});
             // The eighths at 130 and 150 are bound by one tremolo; the move puts the quarter at
             // 110 in the column.
             first->BindByTremolo(1);
             return lowerHalves();
         },
         230, 1},
        {"by position, quarters joined by a tremolo right of the moved column",
         [&] {
             CKVMsg* moved = score->Note(upper, {.x = 0, .y = -8, .code = DUR_HALF});
             CKVMsg* first = score->Note(upper, {.x = 128, .y = -12});
             score->Note(upper, {.x = 192, .y = -16});
             first->BindByTremolo(1);
             lowerHalves();
             return moved;
         },
         40, 0},
        {"by time, the last of voice 2's eighths tied into a quarter of voice 1 that starts before the column "
         "but stands right of them",
         [&] {
             score->Note(upper, {.x = 0, .y = -8});
             CKVMsg* partner = score->Note(upper, {.x = 230, .y = 8});
             CKVMsg* moved = nullptr;
             CKVMsg* last = nullptr;
             for (short i = 0; i < 8; ++i) {
                 // Eight eighths of voice 2, 28 apart from 0 to 196. The fifth, at 112, is the one
                 // moved, and the last ties into voice 1's quarter at 230.
                 last = score->Note(upper, {.x = static_cast<short>(28 * i), .y = 8, .code = DUR_EIGHTH, .voice = 2});
                 if (i == 4)
                     moved = last;
             }
             score->Tie(last, partner);
             lowerHalves();
             return moved;
         },
         20, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a freshly made score, and upper and lower are looked up again
        // because Make replaces the measures.
        Make(2, 10, true);
        upper = score->Meas(0, 2);
        lower = score->Meas(1, 2);
        CKVMsg* moved = row.layout();
        score->Settle();
        const kvtest::Music before = kvtest::MusicOf(Doc());
        const int tremolosBefore = tremolos();
        const std::vector<std::string> problems =
            kvtest::CheckedStep(Doc(), [&] { Doc().ChangeXByTime(moved, row.newX, row.byTime); });
        EXPECT_EQ(kvtest::Joined(problems), "");
        // The music taken before and after must show no changes, so each voice still plays the
        // same notes in the same order.
        EXPECT_EQ(kvtest::Joined(kvtest::MusicChanges(before, kvtest::MusicOf(Doc()))), "");
        EXPECT_EQ(kvtest::Joined(kvtest::SpellingProblems(Doc())), "");
        EXPECT_EQ(tremolos(), tremolosBefore);
        EXPECT_EQ(kvtest::Joined(groupsOffTheirMembers()), "");
    }
}

} // namespace
