// Time slots of a measure column, the room each onset needs, the natural and
// mathematical widths, and grace notes placed before their main notes.

#include "model/KVMeas.h"
#include "model/KVMsg.h"
#include "model/KVSystem.h"
#include "support/TimingFixture.h"
#include "timing/SpacingState.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Tests how a measure column is spaced: the duration kind of a tick count, the room each symbol
// needs around its onset, the natural width built from shared time slots, the mathematical width,
// tremolo pairs and grace notes. Each test builds notes in a two-staff, two-measure score with a
// line spacing of 8, then retimes the voices. GetGoodMeasWidthInNatural fills the shared
// spacing::spacingSlotList and spacing::spacingBeatWeights, and SetNotePosByStartTime places notes
// from those slots. So the width call has to run before positions are checked, and
// ResetSpacingState clears any state left from an earlier call.
class SpacingTest : public kvtest::TimingTest {
protected:
    kvtest::ScoreShape Shape() override { return {.lineSpacing = 8, .staves = 2, .measures = 2}; }

    CKVSystem& System() { return *score->System(); }

    // Start times from the order of the symbols, as editing leaves them.
    static void Retime(CKVMeas* meas)
    {
        // Voices are numbered from 1 through VOICES inclusive, so every voice of the measure is
        // retimed.
        for (BYTE v = 1; v <= CKVMeas::VOICES; ++v)
            meas->UpdateStartTime(v, 1, 0, 0);
    }

    // Keeps the order of msgs, so the result lines up with the order in which the test created the
    // notes.
    static std::vector<int> Positions(const std::vector<CKVMsg*>& msgs)
    {
        std::vector<int> xs;
        for (CKVMsg* msg : msgs)
            xs.push_back(msg->m_nPosX);
        return xs;
    }

    // Reads the shared slot list left by the last spacing call; it is stale or empty if no call
    // has run.
    static std::vector<int> SlotPlaces()
    {
        std::vector<int> xs;
        for (const SpacingSlot& slot : spacing::spacingSlotList)
            xs.push_back(slot.x);
        return xs;
    }

    // The two WORD outputs become ints so they compare directly with std::make_pair literals.
    static std::pair<int, int> Room(CKVMsg* msg)
    {
        WORD left = 0;
        WORD right = 0;
        msg->GetNoteLeftWidth(left, right);
        return {left, right};
    }
};

TEST_F(SpacingTest, DurationKindsFollowTheQuarter)
{
    struct Case {
        int ticks;
        int kind;
    };
    // Quarter is 240 ticks and gets kind 3; each halving adds one (120 gives 4) and each doubling
    // takes one (480 gives 2, 960 gives 1). Too long (1920), too short (6) or negative counts give
    // 0, while 7 still maps to 8.
    for (Case c : {Case {240, 3}, {7, 8}, {6, 0}, {1920, 0}, {960, 1}, {480, 2}, {120, 4}, {-5, 0}})
        EXPECT_EQ(System().GetNoteKind(c.ticks), c.kind) << c.ticks;
}

TEST_F(SpacingTest, RoomAroundAnOnset)
{
    CKVMeas* m = Meas();
    // A rest needs 8 to its right, one line spacing; a plain quarter needs 12, and a flagged
    // eighth needs 8 more (20).
    EXPECT_EQ(Room(score->Rest(m, {.x = 0})), std::make_pair(0, 8));
    EXPECT_EQ(Room(score->Note(m, {.x = 10})), std::make_pair(0, 12));
    EXPECT_EQ(Room(score->Note(m, {.x = 20, .code = DUR_EIGHTH})), std::make_pair(0, 20));
    CKVMsg* group = score->Beam(m, {.x = 30});
    // Inside a beam the eighth has no flag, so it falls back to the quarter's 12.
    EXPECT_EQ(Room(score->Note(group, {.x = 30, .code = DUR_EIGHTH})), std::make_pair(0, 12));
    CKVMsg* sharp = score->Note(m, {.x = 40, .accidental = ACCI_SHARP});
    // The sharp's layout value is checked first, so a wrong left room of 11 points at the
    // accidental rather than at the note.
    ASSERT_EQ(sharp->m_nLayout4, 3);
    EXPECT_EQ(Room(sharp), std::make_pair(11, 12));
    // With dots the right side stops at the dot.
    EXPECT_EQ(Room(score->Note(m, {.x = 50, .code = DUR_EIGHTH, .dots = 1})), std::make_pair(0, 4));

    CKVMsg* main = score->Note(m, {.x = 60});
    CKVMsg* grace = score->Grace(m, {.x = 55, .code = DUR_EIGHTH});
    main->m_arrAttachedId.Add(grace->m_dwMsgId);
    main->m_arrAttachedId.Add(score->MakeStale(score->Grace(m, {.x = 56})));
    // One live grace eighth and one stale grace are attached; the left room comes out at 32.
    EXPECT_EQ(Room(main), std::make_pair(32, 12));

    CKVMsg* chord = score->Chord(m, {.x = 70, .code = DUR_EIGHTH}, {0, -8});
    CKVMsg* member = chord->GetMsg(1);
    member->m_byAccidental = ACCI_FLAT;
    // The left room of 11 comes from the flat on the chord's second member, and the right room of
    // 20 from the flagged eighth.
    EXPECT_EQ(Room(chord), std::make_pair(11, 20));
    EXPECT_EQ(Room(score->ClefChange(m, 80, 2)), std::make_pair(0, 0));
}

TEST_F(SpacingTest, NaturalWidthOfOneStaff)
{
    System().m_pDoc->m_pCurMeas = Meas(0, 1);
    CKVMeas* m = Meas(0, 0);
    // Empty columns get four beats of room.
    EXPECT_EQ(System().GetGoodMeasWidthInNatural(0, 1), 160);
    EXPECT_EQ(System().GetGoodMeasWidthInNatural(2, 1), 0);
    EXPECT_EQ(System().GetGoodMeasWidthInNatural(-1, 1), 0);

    const std::vector<CKVMsg*> quarters = Row(m, 4, DUR_QUARTER, 0, 0, 64);
    Retime(m);
    // The column's width and header come from its last staff, empty here.
    m->m_nRealWidth = Meas(1, 0)->m_nRealWidth = 200;
    EXPECT_EQ(System().GetGoodMeasWidthInNatural(0, 1), 200);
    // Four quarters give one slot per beat, 64 apart, inside the real width of 200.
    EXPECT_EQ(SlotPlaces(), (std::vector<int> {0, 64, 128, 192}));
    for (CKVMsg* q : quarters)
        q->m_nPosX = 5;
    m->SetNotePosByStartTime();
    EXPECT_EQ(Positions(quarters), (std::vector<int> {0, 64, 128, 192}));
    Meas(1, 0)->m_nHeaderWidth = 30;
    // The header width of the last staff is added to the real width: 200 + 30 = 230.
    EXPECT_EQ(System().GetGoodMeasWidthInNatural(0, 1), 230);
}

TEST_F(SpacingTest, TheBusierStaffSuppliesTheSlots)
{
    System().m_pDoc->m_pCurMeas = Meas(0, 1);
    const std::vector<CKVMsg*> quarters = Row(Meas(0, 0), 4, DUR_QUARTER, 0, 0, 64);
    const std::vector<CKVMsg*> eighths = Row(Meas(1, 0), 8, DUR_EIGHTH, 0, 0, 32);
    Retime(Meas(0, 0));
    Retime(Meas(1, 0));
    Meas(0, 0)->m_nRealWidth = 200;
    Meas(1, 0)->m_nRealWidth = 200;
    // The eighths on staff 1 give two onsets in each beat, so all four weights are 2.
    EXPECT_EQ(System().GetGoodMeasWidthInNatural(0, 1), 344);
    EXPECT_EQ(spacing::spacingBeatWeights, (std::vector<WORD> {2, 2, 2, 2}));
    EXPECT_EQ(SlotPlaces(), (std::vector<int> {0, 31, 62, 92, 123, 154, 185, 215}));
    Meas(0, 0)->SetNotePosByStartTime();
    Meas(1, 0)->SetNotePosByStartTime();
    EXPECT_EQ(Positions(eighths), (std::vector<int> {0, 31, 62, 92, 123, 154, 185, 215}));
    // Each quarter shares its start with every second eighth, so it takes that eighth's slot.
    EXPECT_EQ(Positions(quarters), (std::vector<int> {0, 62, 123, 185}));
}

TEST_F(SpacingTest, ATupletSpreadsTheWeightOfItsFirstBeat)
{
    System().m_pDoc->m_pCurMeas = Meas(0, 1);
    Row(Meas(0, 0), 3, DUR_HALF, 0x0203, 0, 80);
    Retime(Meas(0, 0));
    Meas(0, 0)->m_nRealWidth = 200;
    // The tuplet word makes three halves share the measure: 960 / 3 = 320 for the second.
    ASSERT_EQ(Meas(0, 0)->GetMsg(1)->m_nStartTime, 320);
    System().GetGoodMeasWidthInNatural(0, 1);
    EXPECT_EQ(spacing::spacingBeatWeights, (std::vector<WORD> {1, 1, 1, 1}));

    // The same lengths without the tuplet word carry into beats 1 and 2.
    for (short i = 0; i < 3; ++i)
        Meas(0, 0)->GetMsg(i)->m_wObjWord = 0;
    // Clears the slots and weights left by the width call, so the weights below come only from
    // GetNotePosByStartTime.
    spacing::ResetSpacingState();
    Meas(0, 0)->GetNotePosByStartTime();
    EXPECT_EQ(spacing::spacingBeatWeights, (std::vector<WORD> {1, 2, 2, 1}));
}

TEST_F(SpacingTest, AnOnsetBetweenSlotsIsInterpolated)
{
    System().m_pDoc->m_pCurMeas = Meas(0, 1);
    CKVMeas* top = Meas(0, 0);
    CKVMeas* bottom = Meas(1, 0);
    Row(top, 2, DUR_EIGHTH, 0, 0, 32);
    Row(top, 3, DUR_QUARTER, 0, 64, 64);
    score->Note(bottom, {.x = 0, .code = DUR_EIGHTH, .dots = 1});
    CKVMsg* sixteenth = score->Note(bottom, {.x = 48, .code = DUR_16TH});
    Retime(top);
    Retime(bottom);
    // A dotted eighth of 180 ticks puts the sixteenth between the top staff's onsets at 120 and
    // 240.
    ASSERT_EQ(sixteenth->m_nStartTime, 180);
    top->m_nRealWidth = bottom->m_nRealWidth = 200;
    System().GetGoodMeasWidthInNatural(0, 1);
    EXPECT_EQ(spacing::spacingBeatWeights[0], 2);
    std::vector<DWORD> starts;
    for (const SpacingSlot& slot : spacing::spacingSlotList)
        starts.push_back(slot.start);
    ASSERT_EQ(starts, (std::vector<DWORD> {0, 120, 240, 480, 720}));
    const int x120 = spacing::spacingSlotList[1].x;
    const int x240 = spacing::spacingSlotList[2].x;
    bottom->SetNotePosByStartTime();
    // Linear interpolation: 180 lies 60 of the 120 ticks past slot 120, so x = x120 + 60·(x240 −
    // x120)/120, rounded by MulDiv.
    const int expected = x120 + MulDiv(60, x240 - x120, 120);
    ASSERT_EQ(spacing::spacingSlotList.size(), 6u);
    EXPECT_EQ(spacing::spacingSlotList[2].start, 180u);
    // Placing the sixteenth inserts a slot at 180, so the list grows from 5 to 6 with the new slot
    // at index 2.
    EXPECT_EQ(spacing::spacingSlotList[2].x, expected);
    EXPECT_EQ(sixteenth->m_nPosX, expected);
}

TEST_F(SpacingTest, MathematicalWidthGivesTheShortestGapThreeLines)
{
    System().m_pDoc->m_pCurMeas = Meas(0, 1);
    struct Case {
        int count;
        BYTE code;
        int width;
    };
    // The shortest gap gets three line spacings, 24. Four quarters give 4·24 = 96, eight eighths
    // 192 and sixteen sixteenths 384.
    for (Case c : {Case {4, DUR_QUARTER, 96}, {8, DUR_EIGHTH, 192}, {16, DUR_16TH, 384}}) {
        CKVMeas* m = Meas(0, 0);
        // The measure is emptied before each case, so the rows of earlier cases do not add onsets.
        while (m->GetMsgNum() > 0)
            m->DeleteMsg(m->GetMsg(0), kUnlinkAndFree);
        Row(m, c.count, c.code, 0, 0, static_cast<short>(256 / c.count));
        Retime(m);
        EXPECT_EQ(System().GetGoodMeasWidthInMath(0, 1), c.width) << c.count;
    }
    // Column 1 holds no notes and column 5 is out of range; both give 0.
    EXPECT_EQ(System().GetGoodMeasWidthInMath(1, 1), 0);
    EXPECT_EQ(System().GetGoodMeasWidthInMath(5, 1), 0);
}

TEST_F(SpacingTest, OnsetsAtOneTimeStillGiveAWidth)
{
    // Notes without play time stand at one start: the shortest gap is 0.
    System().m_pDoc->m_pCurMeas = Meas(0, 1);
    CKVMeas* m = Meas(0, 0);
    score->Note(m, {.x = 0, .code = 12});
    score->Note(m, {.x = 10, .code = 12});
    Retime(m);
    const short width = System().GetGoodMeasWidthInMath(0, 1);
    EXPECT_GT(width, 0);
    // The width is returned as a short, so it must also stay within 32767.
    EXPECT_LE(width, 32767);
}

// Spaced by time, two 128ths of a measure of 32 beats are less than a
// place apart; joined by a tremolo they still get a place each, which the
// next timing of the measure finds the tremolo by.
TEST_F(SpacingTest, TremoloNotesSpacedByTimeKeepAPlaceEach)
{
    CKVMeas* m = Meas(0, 0);
    m->m_nTimeNum = 32;
    // The whole count is recomputed after the numerator changes, so the 128ths are timed against
    // 32 beats.
    m->CalcWholeCount();
    CKVMsg* first = score->Note(m, {.x = 0, .code = DUR_128TH});
    CKVMsg* second = score->Note(m, {.x = 8, .y = -8, .code = DUR_128TH});
    Retime(m);
    first->BindByTremolo(6);
    // The end flag on the second note proves the tremolo binding took effect before spacing runs.
    ASSERT_EQ(second->m_wFlag & MSGFLAG_TREMOLO_END, MSGFLAG_TREMOLO_END);
    m->NoteSpaceOrder(0, 1, 0, 1);
    m->UpdateTremolo();
    EXPECT_LT(first->m_nPosX, second->m_nPosX);
    EXPECT_EQ(first->m_wFlag & MSGFLAG_TREMOLO_START, MSGFLAG_TREMOLO_START);
    EXPECT_EQ(second->m_wFlag & MSGFLAG_TREMOLO_END, MSGFLAG_TREMOLO_END);
}

TEST_F(SpacingTest, DegenerateColumnsDoNotDivideByZero)
{
    System().m_pDoc->m_pCurMeas = Meas(0, 1);
    CKVMeas* m = Meas(0, 0);
    Row(m, 4, DUR_QUARTER, 0, 0, 64);
    Retime(m);
    m->m_nRealWidth = 200;
    m->m_nTimeNum = 0;
    // A numerator of 0 must still give a positive width in both modes.
    EXPECT_GT(System().GetGoodMeasWidthInNatural(0, 1), 0);
    EXPECT_GT(System().GetGoodMeasWidthInMath(0, 1), 0);
    m->m_nTimeNum = 4;
    m->m_nLength = 3;
    EXPECT_GT(System().GetGoodMeasWidthInNatural(0, 1), 0);
    // A measure with no real width and none in its column to stand in.
    m->m_nLength = 960;
    m->m_nRealWidth = -4;
    Meas(1, 0)->m_nRealWidth = -4;
    // With no positive real width on either staff, the natural width reports -1.
    EXPECT_EQ(System().GetGoodMeasWidthInNatural(0, 1), -1);
}

TEST_F(SpacingTest, SingleStaffColumnsFollowTheCurrentMeasure)
{
    Row(Meas(1, 0), 2, DUR_HALF, 0, 0, 128);
    Retime(Meas(1, 0));
    Meas(1, 0)->m_nRealWidth = 200;
    System().m_pDoc->m_pCurMeas = nullptr;
    // Without a current measure a single-staff column has nothing to follow, so both modes give 0.
    EXPECT_EQ(System().GetGoodMeasWidthInNatural(0, 0), 0);
    EXPECT_EQ(System().GetGoodMeasWidthInMath(0, 0), 0);
    System().m_pDoc->m_pCurMeas = Meas(1, 1);
    EXPECT_EQ(System().GetGoodMeasWidthInNatural(0, 0), 160);
    // With the current measure on staff 1, the two halves on that staff give two slots.
    EXPECT_EQ(spacing::spacingSlotList.size(), 2u);
    System().m_pDoc->m_pCurMeas = Meas(0, 1);
    EXPECT_EQ(System().GetGoodMeasWidthInNatural(0, 0), 160);
    // With the current measure on staff 0, the empty measure there yields no slots and the empty
    // default of 160.
    EXPECT_TRUE(spacing::spacingSlotList.empty());
}

TEST_F(SpacingTest, GraceNotesStandBeforeTheirMainNote)
{
    struct Case {
        short main;
        short previousEnd;
        std::vector<int> places;
    };
    // A main note at 64 leaves the two graces 32 apart at 0 and 32. At 24 they are squeezed to -8
    // and 4, 12 apart.
    for (const Case& c : {Case {64, 0, {0, 32}}, Case {24, 0, {-8, 4}}}) {
        CKVMeas* m = Meas(0, 0);
        CKVMsg* main = score->Note(m, {.x = c.main});
        std::vector<CKVMsg*> graces {score->Grace(m, {.x = 1}), score->Grace(m, {.x = 2})};
        for (CKVMsg* g : graces)
            main->m_arrAttachedId.Add(g->m_dwMsgId);
        m->SetGraceNotePosByStartTime(main, c.previousEnd);
        EXPECT_EQ(Positions(graces), c.places) << c.main;
        // The graces and the main note are made stale, so the next case's measure starts without
        // them.
        for (CKVMsg* g : graces)
            score->MakeStale(g);
        score->MakeStale(main);
    }
    // A clef change among them stands halfway between the start and the
    // main note.
    CKVMeas* m = Meas(0, 1);
    CKVMsg* main = score->Note(m, {.x = 128});
    CKVMsg* clef = score->ClefChange(m, 5, 2);
    main->m_arrAttachedId.Add(clef->m_dwMsgId);
    m->SetGraceNotePosByStartTime(main, 0);
    // The expected place is built from the same terms the spacing uses and comes to 44.
    EXPECT_EQ(clef->m_nPosX, (-8 - 32 + 128) / 2);
}

} // namespace
