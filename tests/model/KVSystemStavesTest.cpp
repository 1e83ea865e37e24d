// The staff set: a new score's staves, the staff-making modes of appended
// and inserted staves and ossia staves, drum kits, removal, measure changes
// across the staves, the merge of another system and the system's stream
// form with staves.

#include "model/DrumTable.h"
#include "model/KVBackupPtrArray.h"
#include "model/KVMeas.h"
#include "model/KVMsg.h"
#include "model/KVStaff.h"
#include "model/KVSystem.h"
#include "support/DrumKit.h"
#include "support/KvTest.h"
#include "support/NodeSupport.h"
#include "support/RecordBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvtest::FileBytes;
using kvtest::HeadOf;

// A bare symbol of the given kind is built in voice 1 at an x and handed to the parent as owner;
// the qualified call runs CKVObject's own AddMsg, so no override in the parent's class is used.
CKVMsg* AddChildSymbol(CKVObject* parent, BYTE kind, short x)
{
    CKVMsg* msg = new CKVMsg;
    msg->m_byKind = kind;
    msg->m_byVoice = 1;
    msg->m_nPosX = x;
    parent->CKVObject::AddMsg(msg, kHolderOwns, kParentHere);
    return msg;
}

// The 66-byte drum-kit record of a kit index and name.
std::vector<BYTE> KitRecord(WORD index, const std::string& name)
{
    std::vector<BYTE> record(kDrumKitRecordSize, 0);
    // The index goes into the first two bytes in little-endian order and the name from byte 2 on;
    // every other byte stays zero, so a name of 63 characters is still followed by a zero.
    record[0] = LOBYTE(index);
    record[1] = HIBYTE(index);
    for (size_t i = 0; i < name.size(); ++i)
        record[i + 2] = static_cast<BYTE>(name[i]);
    return record;
}

// Fixture holding a fresh system and, when a test asks for one, a drum-kit table built from kit
// entries.
class KVSystemStavesTest : public kvtest::KvTest {
protected:
    void SetUp() override
    {
        KvTest::SetUp();
        // The system is passed as its own system pointer; the staves it makes carry it in
        // m_pSystem, as the first test checks.
        sys.Initialize(&sys, OBJ_SYSTEM);
    }

    // Sets every measure of a staff to a time signature.
    static void SetTime(CKVStaff* staff, short num, short den)
    {
        for (LONG i = 0; i < staff->GetMeasNum(); ++i) {
            staff->GetMeas(i)->m_nTimeNum = num;
            staff->GetMeas(i)->m_nTimeDen = den;
            // CalcWholeCount is rerun after the change so the measure's derived values follow the
            // new signature; staves added later copy these measures.
            staff->GetMeas(i)->CalcWholeCount();
        }
    }

    void UseDrumKits(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            kits.push_back(kvtest::MakeDrumKitEntry(name));
        // Pointers are taken only after every entry has been pushed, since adding to kits
        // afterwards could move the buffers the table points into.
        for (auto& kit : kits)
            table.Add(kit.data());
        // The table is a fixture member, so it outlasts the staves each test makes from it.
        SetDrumTable(&table);
    }

    std::vector<std::vector<BYTE>> kits;
    CPtrArray table;
    CKVSystem sys;
};

TEST_F(KVSystemStavesTest, CreateMakesTheStavesOfANewScore)
{
    // The arguments are the staff count, measure count, clef and time signature; 3/4 gives each
    // measure a length of 720.
    ASSERT_EQ(sys.Create(2, 1, 1, 3, 4), 1);
    ASSERT_EQ(sys.GetStaffNum(), 2);
    for (short s = 0; s < 2; ++s) {
        CKVStaff* staff = sys.GetStaff(s);
        EXPECT_EQ(staff->m_byObjKind, OBJ_STAFF);
        EXPECT_EQ(staff->m_pParent, &sys);
        EXPECT_EQ(staff->m_pSystem, &sys);
        EXPECT_EQ(staff->m_byParentKind, OBJ_SYSTEM);
        ASSERT_EQ(staff->GetMeasNum(), 1);
        EXPECT_EQ(staff->GetMeas(0)->m_nLength, 720);
        EXPECT_EQ(staff->GetMeas(0)->m_byEndBar, CKVMeas::BAR_FINAL);
    }
    // Staff 0's only measure starts with no bar, while staff 1's starts with a single bar.
    EXPECT_EQ(sys.GetMeas(0, 0)->m_byStartBar, 0);
    EXPECT_EQ(sys.GetMeas(1, 0)->m_byStartBar, CKVMeas::BAR_SINGLE);

    CKVSystem longer;
    longer.Initialize(&longer, OBJ_SYSTEM);
    ASSERT_EQ(longer.Create(1, 3, 2, 4, 4), 1);
    // With one staff of three measures the first measure does get a single start bar, and the
    // third argument, 2, becomes its starting clef.
    EXPECT_EQ(longer.GetMeas(0, 0)->m_byStartBar, CKVMeas::BAR_SINGLE);
    EXPECT_EQ(longer.GetMeas(0, 0)->m_byInitClef, 2);
}

TEST_F(KVSystemStavesTest, AddStaffPairFollowsTheLastStaff)
{
    // Before Create there is no staff to follow, so the call returns -1.
    EXPECT_EQ(sys.AddStaff(1, CKVSystem::MODE_PAIR), -1);
    ASSERT_EQ(sys.Create(1, 2, 1, 4, 4), 1);
    // Staff 0 is set to 6/8 so the new staves can show that they copy the last staff's measures;
    // 6/8 also gives a length of 720.
    SetTime(sys.GetStaff(0), 6, 8);
    // A pair adds two staves and returns the new count, 3: a clef-1 staff over a clef-2 staff,
    // joined by bracket 4 at the top of one and the bottom of the other.
    ASSERT_EQ(sys.AddStaff(1, CKVSystem::MODE_PAIR), 3);
    CKVStaff* upper = sys.GetStaff(1);
    CKVStaff* lower = sys.GetStaff(2);
    EXPECT_EQ(upper->m_byClefType, 1);
    EXPECT_EQ(lower->m_byClefType, 2);
    EXPECT_EQ(upper->m_byGroupBracket[0], 4);
    EXPECT_EQ(upper->m_byGroupBracket[1], 0);
    EXPECT_EQ(lower->m_byGroupBracket[0], 0);
    EXPECT_EQ(lower->m_byGroupBracket[1], 4);
    for (CKVStaff* staff : {upper, lower}) {
        EXPECT_EQ(staff->m_pParent, &sys);
        ASSERT_EQ(staff->GetMeasNum(), 2);
        for (LONG i = 0; i < 2; ++i) {
            CKVMeas* meas = staff->GetMeas(i);
            EXPECT_EQ(meas->m_nTimeNum, 6);
            EXPECT_EQ(meas->m_nTimeDen, 8);
            EXPECT_EQ(meas->m_nLength, 720);
            EXPECT_EQ(meas->m_byInitClef, staff->m_byClefType);
        }
        EXPECT_EQ(staff->GetMeas(1)->m_byEndBar, CKVMeas::BAR_FINAL);
    }
}

TEST_F(KVSystemStavesTest, AppendedStaffTakesTheNeighboursBarsAndClef)
{
    ASSERT_EQ(sys.Create(1, 3, 3, 4, 4), 1);
    CKVMeas* model = sys.GetMeas(0, 1);
    // The model measure is the second measure of staff 0, the staff the new ones are appended
    // after.
    model->m_byEndBar = CKVMeas::BAR_REPEAT;
    model->m_byOptions = 0x41;
    // Both plain staves copy its end bar, its options and clef 3 into their measures.
    ASSERT_EQ(sys.AddStaff(2, CKVSystem::MODE_NORMAL), 3);
    for (short s = 1; s < 3; ++s) {
        CKVStaff* staff = sys.GetStaff(s);
        EXPECT_EQ(staff->m_byClefType, 3); // appending keeps the model's clef
        EXPECT_EQ(staff->m_byStaffKind, CKVStaff::KIND_NORMAL);
        EXPECT_EQ(staff->GetMeas(1)->m_byEndBar, CKVMeas::BAR_REPEAT);
        EXPECT_EQ(staff->GetMeas(1)->m_byOptions, 0x41);
        EXPECT_EQ(staff->GetMeas(0)->m_byInitClef, 3);
    }

    // In one-line drum mode, appending still keeps clef 3 and sets neither a kit head nor a
    // channel.
    ASSERT_EQ(sys.AddStaff(1, CKVSystem::MODE_ONE_LINE_DRUM), 4);
    CKVStaff* oneLine = sys.GetStaff(3);
    EXPECT_EQ(oneLine->m_byStaffKind, CKVStaff::KIND_ONE_LINE);
    EXPECT_EQ(oneLine->m_byClefType, 3);
    EXPECT_EQ(oneLine->GetHead(nullptr), 0);
    EXPECT_EQ(oneLine->m_byChannel[0], 0);

    // Appending treats the free-line mode like a plain staff.
    ASSERT_EQ(sys.AddStaff(1, CKVSystem::MODE_FREE_LINE), 5);
    EXPECT_EQ(sys.GetStaff(4)->m_byStaffKind, CKVStaff::KIND_NORMAL);
    EXPECT_EQ(sys.GetStaff(4)->m_byLineCount, 5);
}

TEST_F(KVSystemStavesTest, InsertStaffFreeLineCopiesTheFirstStaffsMeasures)
{
    ASSERT_EQ(sys.Create(2, 3, 1, 4, 4), 1);
    CKVStaff* former = sys.GetStaff(0);
    former->GetMeas(0)->m_nTimeNum = 3;
    former->GetMeas(0)->m_nTimeDen = 4;
    former->GetMeas(2)->m_nTimeNum = 5;
    former->GetMeas(2)->m_nTimeDen = 8;
    // The arguments are index, count, mode, line count and the value stored in m_wObjWord;
    // free-line mode gives clef 9 and zero channels.
    ASSERT_EQ(sys.InsertStaff(0, 1, CKVSystem::MODE_FREE_LINE, 6, 80), 3);
    CKVStaff* staff = sys.GetStaff(0);
    EXPECT_EQ(sys.GetStaff(1), former);
    EXPECT_EQ(staff->m_byClefType, 9);
    EXPECT_EQ(staff->m_byStaffKind, CKVStaff::KIND_FREE_LINE);
    EXPECT_EQ(staff->m_byLineCount, 6);
    EXPECT_EQ(staff->m_wObjWord, 80);
    for (int v = 0; v < CKVStaff::VOICES; ++v)
        EXPECT_EQ(staff->m_byChannel[v], 0);
    // The measures are fresh copies of staff 0's, parented to the new staff and keeping its time
    // signatures; 720 matches 3/4 as in the first test, although the old measure's length was not
    // recomputed.
    ASSERT_EQ(staff->GetMeasNum(), 3);
    EXPECT_EQ(staff->GetMeas(0)->m_nTimeNum, 3);
    EXPECT_EQ(staff->GetMeas(0)->m_nLength, 720);
    EXPECT_EQ(staff->GetMeas(2)->m_nTimeNum, 5);
    EXPECT_EQ(staff->GetMeas(2)->m_nTimeDen, 8);
    for (LONG i = 0; i < 3; ++i) {
        EXPECT_EQ(staff->GetMeas(i)->m_byInitClef, 9);
        EXPECT_EQ(staff->GetMeas(i)->m_pParent, staff);
        EXPECT_NE(staff->GetMeas(i), former->GetMeas(i));
    }
    EXPECT_EQ(staff->GetMeas(2)->m_byEndBar, CKVMeas::BAR_FINAL);
}

TEST_F(KVSystemStavesTest, InsertedPairsStackAboveEarlierOnes)
{
    ASSERT_EQ(sys.Create(2, 1, 1, 4, 4), 1);
    CKVStaff* first = sys.GetStaff(0);
    CKVStaff* second = sys.GetStaff(1);

    // Past the end: the first lower staff is appended, the rest above it.
    ASSERT_EQ(sys.InsertStaff(9, 2, CKVSystem::MODE_PAIR, 5, 100), 6);
    EXPECT_EQ(sys.GetStaff(0), first);
    EXPECT_EQ(sys.GetStaff(1), second);
    // From the top the four new staves read clef 1, 2, 1, 2, with bracket 4 opening at index 2 and
    // closing at index 5.
    const BYTE clefs[4] = {1, 2, 1, 2};
    for (short s = 2; s < 6; ++s)
        EXPECT_EQ(sys.GetStaff(s)->m_byClefType, clefs[s - 2]) << s;
    EXPECT_EQ(sys.GetStaff(2)->m_byGroupBracket[0], 4);
    EXPECT_EQ(sys.GetStaff(5)->m_byGroupBracket[1], 4);

    // A negative index inserts at the top.
    ASSERT_EQ(sys.InsertStaff(-3, 1, CKVSystem::MODE_NORMAL, 5, 100), 7);
    // The staff count goes from 6 to 7, and every slot holds a staff.
    EXPECT_EQ(sys.GetStaff(1), first);
    for (short s = 0; s < sys.GetStaffNum(); ++s)
        EXPECT_NE(sys.GetStaff(s), nullptr);

    // Single staves past the end are appended in order.
    CKVSystem other;
    other.Initialize(&other, OBJ_SYSTEM);
    ASSERT_EQ(other.Create(1, 1, 1, 4, 4), 1);
    // Each call past the end appends, so line counts 3 and then 4 follow in order; each call
    // returns the new staff count.
    ASSERT_EQ(other.InsertStaff(5, 1, CKVSystem::MODE_FREE_LINE, 3, 100), 2);
    ASSERT_EQ(other.InsertStaff(5, 1, CKVSystem::MODE_FREE_LINE, 4, 100), 3);
    EXPECT_EQ(other.GetStaff(1)->m_byLineCount, 3);
    EXPECT_EQ(other.GetStaff(2)->m_byLineCount, 4);
    EXPECT_EQ(other.InsertStaff(0, 1, CKVSystem::MODE_NORMAL, 5, 100), 4);

    CKVSystem empty;
    empty.Initialize(&empty, OBJ_SYSTEM);
    // A system that was never created refuses the insert with -1.
    EXPECT_EQ(empty.InsertStaff(0, 1, CKVSystem::MODE_NORMAL, 5, 100), -1);
}

TEST_F(KVSystemStavesTest, DrumStavesGetTheCurrentKit)
{
    UseDrumKits({"Standard", "Jazz"});
    // Index 1 selects the second kit, "Jazz"; each drum staff's head is its 66-byte record.
    SetDrumIndex(1);
    ASSERT_EQ(sys.Create(1, 2, 1, 4, 4), 1);

    ASSERT_EQ(sys.AddStaff(1, CKVSystem::MODE_DRUM), 2);
    CKVStaff* drums = sys.GetStaff(1);
    // Drum mode gives clef 8, which is copied into the measures' starting clef.
    EXPECT_EQ(drums->m_byClefType, 8);
    EXPECT_EQ(drums->m_byStaffKind, CKVStaff::KIND_DRUM);
    EXPECT_EQ(HeadOf(*drums), KitRecord(1, "Jazz"));
    EXPECT_EQ(drums->GetMeas(0)->m_byInitClef, 8);
    // Appending sets no channels: the model staff was not a drum staff.
    EXPECT_EQ(drums->m_byChannel[0], 0);

    // This time the model is the drum staff just added, so every voice gets channel 9.
    ASSERT_EQ(sys.AddStaff(1, CKVSystem::MODE_DRUM_SECOND), 3);
    CKVStaff* second = sys.GetStaff(2);
    EXPECT_EQ(second->m_byStaffKind, CKVStaff::KIND_DRUM_SECOND);
    for (int v = 0; v < CKVStaff::VOICES; ++v)
        EXPECT_EQ(second->m_byChannel[v], 9);

    // Inserting always gives drum channels.
    ASSERT_EQ(sys.InsertStaff(0, 1, CKVSystem::MODE_DRUM, 5, 100), 4);
    CKVStaff* inserted = sys.GetStaff(0);
    EXPECT_EQ(inserted->m_byStaffKind, CKVStaff::KIND_DRUM);
    EXPECT_EQ(inserted->m_byClefType, 8);
    for (int v = 0; v < CKVStaff::VOICES; ++v)
        EXPECT_EQ(inserted->m_byChannel[v], 9);
    EXPECT_EQ(HeadOf(*inserted), KitRecord(1, "Jazz"));

    // An inserted one-line drum staff also takes the kit record and channel 9 (checked for voice
    // 3).
    ASSERT_EQ(sys.InsertStaff(0, 1, CKVSystem::MODE_ONE_LINE_DRUM, 5, 100), 5);
    CKVStaff* oneLine = sys.GetStaff(0);
    EXPECT_EQ(oneLine->m_byStaffKind, CKVStaff::KIND_ONE_LINE);
    EXPECT_EQ(oneLine->m_byClefType, 8); // the model's: the drum staff below
    EXPECT_EQ(oneLine->m_byChannel[3], 9);
    EXPECT_EQ(HeadOf(*oneLine), KitRecord(1, "Jazz"));
}

TEST_F(KVSystemStavesTest, DrumKitNamesAreCutAndMissingKitsLeaveTheNameEmpty)
{
    const std::string longName(70, 'k');
    UseDrumKits({longName});
    ASSERT_EQ(sys.Create(1, 1, 1, 4, 4), 1);
    ASSERT_EQ(sys.AddStaff(1, CKVSystem::MODE_DRUM), 2);
    // With no SetDrumIndex call the record carries index 0, and the 70-character name is cut to
    // 63.
    EXPECT_EQ(HeadOf(*sys.GetStaff(1)), KitRecord(0, longName.substr(0, 63)));

    // An index past the table.
    SetDrumIndex(3);
    ASSERT_EQ(sys.AddStaff(1, CKVSystem::MODE_DRUM), 3);
    // Past the end of the table the index is still written, but the name stays empty.
    EXPECT_EQ(HeadOf(*sys.GetStaff(2)), KitRecord(3, ""));

    // No table at all.
    SetDrumTable(nullptr);
    SetDrumIndex(2);
    ASSERT_EQ(sys.InsertStaff(0, 1, CKVSystem::MODE_DRUM_SECOND, 5, 100), 4);
    // Without a table the record likewise carries index 2 and an empty name.
    EXPECT_EQ(HeadOf(*sys.GetStaff(0)), KitRecord(2, ""));
}

TEST_F(KVSystemStavesTest, MultiMeasureRestIsRepeatedWithItsOwnSymbol)
{
    ASSERT_EQ(sys.Create(1, 2, 1, 4, 4), 1);
    // The m_wObjWord of 4 is what IsRestCompMeas reports for a multi-measure rest.
    CKVMsg* rest = AddChildSymbol(sys.GetMeas(0, 0), MSG_MULTIREST, 10);
    rest->m_wObjWord = 4;
    // In measure 1 a note comes before the rest: it is no multi-measure rest.
    AddChildSymbol(sys.GetMeas(0, 1), MSG_NOTE, 5);
    AddChildSymbol(sys.GetMeas(0, 1), MSG_MULTIREST, 10)->m_wObjWord = 4;
    // Measure 1 answers 0 even though it holds a MULTIREST.
    EXPECT_EQ(sys.GetMeas(0, 1)->IsRestCompMeas(nullptr), 0);

    // Both an appended and an inserted staff get their own copy in measure 0: a new object with a
    // new id, owned by its measure (byOwner 1), and nothing in measure 1.
    ASSERT_EQ(sys.AddStaff(1, CKVSystem::MODE_NORMAL), 2);
    ASSERT_EQ(sys.InsertStaff(0, 1, CKVSystem::MODE_NORMAL, 5, 100), 3);
    // Staff 0 is the inserted staff and staff 2 the appended one; the original staff has moved to
    // index 1.
    for (short s : {0, 2}) {
        CKVMeas* meas = sys.GetMeas(s, 0);
        ASSERT_EQ(meas->GetMsgNum(), 1) << s;
        CKVMsg* copy = meas->GetMsg(0);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, rest);
        EXPECT_NE(copy->m_dwMsgId, rest->m_dwMsgId);
        EXPECT_EQ(copy->m_byKind, MSG_MULTIREST);
        EXPECT_EQ(copy->m_wObjWord, 4);
        EXPECT_EQ(meas->m_arrMsgRef.GetAt(0)->byOwner, 1);
        EXPECT_EQ(meas->IsRestCompMeas(nullptr), 4);
        EXPECT_EQ(sys.GetMeas(s, 1)->GetMsgNum(), 0) << s;
    }
}

TEST_F(KVSystemStavesTest, RemoveStaffRefusesBadRangesAndDeletesTheStaves)
{
    ASSERT_EQ(sys.Create(4, 2, 1, 4, 4), 1);
    // Each staff gets one note, so the removal below has symbols to delete.
    for (short s = 0; s < 4; ++s)
        AddChildSymbol(sys.GetMeas(s, 0), MSG_NOTE, 10 * s);
    CKVStaff* last = sys.GetStaff(3);
    // Refused: 2 + 3 runs past the 4 staves; the other two calls have a negative start and a count
    // of 0.
    EXPECT_EQ(sys.RemoveStaff(2, 3), -1);
    EXPECT_EQ(sys.RemoveStaff(-1, 1), -1);
    EXPECT_EQ(sys.RemoveStaff(1, 0), -1);
    EXPECT_EQ(sys.GetStaffNum(), 4);

    // Measures and symbols of the removed staves go with them (leak-checked).
    EXPECT_EQ(sys.RemoveStaff(1, 2), 2);
    ASSERT_EQ(sys.GetStaffNum(), 2);
    EXPECT_EQ(sys.GetStaff(1), last);
}

TEST_F(KVSystemStavesTest, OssiaStavesFollowTheirModel)
{
    ASSERT_EQ(sys.Create(2, 3, 1, 4, 4), 1);
    // With no ossia staff yet and no model given, both forms refuse with -1, and so does a null
    // model.
    EXPECT_EQ(sys.AddOssiaStaff(1, CKVSystem::MODE_NORMAL), -1);
    EXPECT_EQ(sys.InsertOssiaStaff(0, 1, CKVSystem::MODE_NORMAL, 5, 100), -1);
    EXPECT_EQ(sys.InsertOssiaStaff(nullptr, 0, 1, CKVSystem::MODE_NORMAL, 5, 100), -1);

    CKVStaff* model = sys.GetStaff(1);
    model->m_wObjWord = 70;
    // Free-line mode sets the 2 lines, but the 150 passed is not used: m_wObjWord comes from the
    // model. The call returns the ossia count, 1.
    ASSERT_EQ(sys.InsertOssiaStaff(model, 0, 1, CKVSystem::MODE_FREE_LINE, 2, 150), 1);
    CKVStaff* ossia = sys.GetOssiaStaff(0);
    EXPECT_EQ(ossia->m_byObjKind, OBJ_OSSIA_STAFF);
    EXPECT_EQ(ossia->m_byLineCount, 2);
    EXPECT_EQ(ossia->m_wObjWord, 70); // the size stays the model's
    EXPECT_EQ(ossia->GetMeasNum(), 3);
    // Ossia staves are kept apart from the regular staves, whose count stays 2.
    EXPECT_EQ(sys.GetStaffNum(), 2);

    // Adding without a model follows the existing ossia staff, with size 70 and 3 measures.
    ASSERT_EQ(sys.AddOssiaStaff(1, CKVSystem::MODE_NORMAL), 2);
    CKVStaff* added = sys.GetOssiaStaff(1);
    EXPECT_EQ(added->m_byObjKind, OBJ_OSSIA_STAFF);
    EXPECT_EQ(added->m_wObjWord, 70);
    ASSERT_EQ(added->GetMeasNum(), 3);

    // An index past the end appends.
    ASSERT_EQ(sys.InsertOssiaStaff(7, 1, CKVSystem::MODE_NORMAL, 5, 100), 3);
    EXPECT_EQ(sys.GetOssiaStaff(2)->m_byClefType, 1);
    EXPECT_EQ(sys.RemoveOssiaStaff(-1, 1), -1);
    EXPECT_EQ(sys.RemoveOssiaStaff(2, 2), -1);
    // Refused: a negative start, and 2 + 2 past 3 staves; removing two from index 0 returns 1, the
    // count of ossia staves left.
    EXPECT_EQ(sys.RemoveOssiaStaff(0, 2), 1);
    EXPECT_EQ(sys.GetStaffNum(), 2);
}

TEST_F(KVSystemStavesTest, MeasureChangesReachEveryStaff)
{
    ASSERT_EQ(sys.Create(3, 4, 1, 4, 4), 1);
    // Each call returns the count passed; every staff grows from 4 to 4 + 2 + 3 = 9 measures.
    EXPECT_EQ(sys.AddMeas(2), 2);
    EXPECT_EQ(sys.InsertMeas(1, 3), 3);
    for (short s = 0; s < 3; ++s) {
        ASSERT_EQ(sys.GetStaff(s)->GetMeasNum(), 9);
        EXPECT_EQ(sys.GetMeas(s, 8)->m_byEndBar, CKVMeas::BAR_FINAL);
        // Only the last measure has the final bar; an inserted measure has a single one.
        EXPECT_EQ(sys.GetMeas(s, 3)->m_byEndBar, CKVMeas::BAR_SINGLE);
    }
    // The count of 10 runs past the 9 measures and is cut at the end, leaving 6, yet the call
    // returns the 10 asked for.
    EXPECT_EQ(sys.RemoveMeas(6, 10), 10);
    // A negative start or a start past the end is refused.
    EXPECT_EQ(sys.RemoveMeas(-1, 1), -1);
    EXPECT_EQ(sys.RemoveMeas(20, 1), -1);
    for (short s = 0; s < 3; ++s) {
        ASSERT_EQ(sys.GetStaff(s)->GetMeasNum(), 6);
        EXPECT_EQ(sys.GetMeas(s, 5)->m_byEndBar, CKVMeas::BAR_FINAL);
    }
    EXPECT_EQ(sys.GetMeasNum(), 6);
}

class KVSystemImportTest : public KVSystemStavesTest {
protected:
    // This system: 2 staves x 4 measures and a 10-slot map. The other: 2
    // staves x 3 measures holding a note (1), a tie joining 1 and 3 (2), a
    // note (3), a text whose font is 2 (4) and a lyric with font 3 (5).
    void SetUp() override
    {
        KVSystemStavesTest::SetUp();
        other.Initialize(&other, OBJ_SYSTEM);
        ASSERT_EQ(sys.Create(2, 4, 1, 4, 4), 1);
        // The map size of 10 is the amount by which every imported id is shifted.
        sys.m_arrMsgMap.SetSize(10);
        ASSERT_EQ(other.Create(2, 3, 1, 4, 4), 1);

        CKVMeas* meas = other.GetMeas(0, 0);
        note1 = AddChildSymbol(meas, MSG_NOTE, 10);
        tie = AddChildSymbol(note1, MSG_TIE, 10);
        tie->m_dwWord = 1;
        tie->m_lHeight = 3;
        note3 = AddChildSymbol(other.GetMeas(0, 1), MSG_NOTE, 0);
        text = AddChildSymbol(other.GetMeas(1, 2), MSG_FREETEXT, 50);
        // A tag-3 item, then the tag-2 font, then a tag-6 string.
        unsigned char textHead[] = {3, 0x7F, 2, 2, 0, 6, 2, 0, 'h', 'i'};
        text->SetHead(sizeof(textHead), textHead);
        lyric = AddChildSymbol(other.GetMeas(1, 0), MSG_LYRIC, 10);
        unsigned char lyricHead[16] = {3, 0};
        lyric->SetHead(sizeof(lyricHead), lyricHead);
        // The lyric is the fifth symbol made in other, so it holds id 5.
        ASSERT_EQ(lyric->m_dwMsgId, 5u);
    }

    // The WORD is read little-endian at the offset, so the head must reach at least offset + 1.
    static WORD Font(CKVMsg* msg, int offset)
    {
        unsigned char* head = nullptr;
        msg->GetHead(&head);
        return static_cast<WORD>(head[offset] | (head[offset + 1] << 8));
    }

    CKVSystem other; // declared after sys: goes first
    CKVMsg* note1 = nullptr;
    CKVMsg* tie = nullptr;
    CKVMsg* note3 = nullptr;
    CKVMsg* text = nullptr;
    CKVMsg* lyric = nullptr;
    // One font pair, passed to Import with count 1: font 2 becomes 5.
    BYTE fontMap[2] = {2, 5};
};

TEST_F(KVSystemImportTest, MergedSymbolsMoveByTheMapSize)
{
    CKVMeas* otherFirst = other.GetMeas(0, 0);
    sys.Import(&other, fontMap, 1);

    // Each id grows by the map size, so 1 to 5 become 11 to 15, and the map finds each symbol
    // under its new id.
    EXPECT_EQ(note1->m_dwMsgId, 11u);
    EXPECT_EQ(tie->m_dwMsgId, 12u);
    EXPECT_EQ(note3->m_dwMsgId, 13u);
    EXPECT_EQ(text->m_dwMsgId, 14u);
    EXPECT_EQ(lyric->m_dwMsgId, 15u);
    for (CKVMsg* msg : {note1, tie, note3, text, lyric}) {
        EXPECT_EQ(sys.GetMsgFromMap(msg->m_dwMsgId), msg);
        EXPECT_EQ(msg->m_pSystem, &sys);
    }
    // The tie's two ends, held in m_dwWord and m_lHeight, move with the ids (1 to 11 and 3 to 13),
    // and so does note1's reference to the tie.
    EXPECT_EQ(tie->m_dwWord, 11u);
    EXPECT_EQ(tie->m_lHeight, 13);
    EXPECT_EQ(note1->m_arrMsgRef.GetAt(0)->dwMsgId, 12u);
    // The text's font 2, after its tag, is mapped to 5; the lyric's font 3, absent from the map,
    // comes back as 0.
    EXPECT_EQ(Font(text, 3), 5);
    EXPECT_EQ(Font(lyric, 0), 0);

    for (short s = 0; s < 2; ++s) {
        // The other system's measures follow this one's 4 for 7 in all, with a single bar at the
        // joint and the final bar at the end; the measure objects themselves move and are
        // reparented.
        ASSERT_EQ(sys.GetStaff(s)->GetMeasNum(), 7);
        EXPECT_EQ(sys.GetMeas(s, 3)->m_byEndBar, CKVMeas::BAR_SINGLE);
        EXPECT_EQ(sys.GetMeas(s, 6)->m_byEndBar, CKVMeas::BAR_FINAL);
        EXPECT_EQ(other.GetStaff(s)->GetMeasNum(), 0);
    }
    EXPECT_EQ(sys.GetMeas(0, 4), otherFirst);
    EXPECT_EQ(otherFirst->m_pSystem, &sys);
    EXPECT_EQ(otherFirst->m_pParent, sys.GetStaff(0));
    EXPECT_EQ(sys.GetMeas(0, 4)->GetMsg(0), note1);
    EXPECT_EQ(sys.GetMeas(0, 5)->GetMsg(0), note3);
    EXPECT_EQ(sys.GetMeas(1, 6)->GetMsg(0), text);
    EXPECT_EQ(sys.GetMeas(1, 4)->GetMsg(0), lyric);
    // The emptied system's map no longer points at any moved symbol.
    for (int j = 0; j < other.m_arrMsgMap.GetSize(); ++j)
        EXPECT_EQ(other.m_arrMsgMap.GetAt(j), nullptr);
}

TEST_F(KVSystemImportTest, EmptyEndsAndShortHeadsStayAsTheyAre)
{
    // A slur whose two ends are both 0.
    CKVMsg* looseTie = AddChildSymbol(other.GetMeas(0, 2), MSG_SLUR, 30);
    CKVMsg* shortLyric = AddChildSymbol(other.GetMeas(0, 2), MSG_LYRIC, 40);
    unsigned char one[] = {2};
    shortLyric->SetHead(sizeof(one), one);
    // A string running past the end, and a font cut off by the end.
    CKVMsg* cutText = AddChildSymbol(other.GetMeas(0, 2), MSG_FREETEXT, 50);
    unsigned char cut[] = {6, 0x40, 0, 2, 2, 0};
    cutText->SetHead(sizeof(cut), cut);
    CKVMsg* cutFont = AddChildSymbol(other.GetMeas(0, 2), MSG_FREETEXT, 60);
    unsigned char half[] = {1, 0, 0, 2, 2};
    cutFont->SetHead(sizeof(half), half);

    // Zero ends are not shifted, and heads too short to hold a font, or cut off before it, are
    // left as they were, byte for byte.
    sys.Import(&other, fontMap, 1);
    EXPECT_EQ(looseTie->m_dwWord, 0u);
    EXPECT_EQ(looseTie->m_lHeight, 0);
    EXPECT_EQ(HeadOf(*shortLyric), std::vector<BYTE>({2}));
    EXPECT_EQ(HeadOf(*cutText), std::vector<BYTE>(cut, cut + sizeof(cut)));
    EXPECT_EQ(HeadOf(*cutFont), std::vector<BYTE>(half, half + sizeof(half)));
}

TEST_F(KVSystemImportTest, OssiaStavesMoveOver)
{
    ASSERT_EQ(other.InsertOssiaStaff(other.GetStaff(0), 0, 1, CKVSystem::MODE_NORMAL, 5, 100), 1);
    CKVStaff* ossia = other.GetOssiaStaff(0);
    CKVMsg* mark = AddChildSymbol(ossia->GetMeas(1), MSG_NOTE, 20);
    const DWORD oldId = mark->m_dwMsgId;

    // The ossia staff and its symbols move with the import, and the ossia's note id shifts by 10
    // like any other.
    sys.Import(&other, fontMap, 1);
    EXPECT_EQ(other.m_pOssiaStaffArray->GetSize(), 0);
    ASSERT_EQ(sys.GetOssiaStaff(0), ossia);
    EXPECT_EQ(ossia->m_pSystem, &sys);
    EXPECT_EQ(ossia->GetMeas(1)->m_pSystem, &sys);
    EXPECT_EQ(mark->m_dwMsgId, oldId + 10);
    EXPECT_EQ(ossia->GetMeas(1)->GetMsg(0), mark);
}

TEST_F(KVSystemImportTest, UnequalStaffCountsThatCannotBeMatchedMergeNothing)
{
    // With 1 staff against 2 the import does nothing: both sides keep their measures, and note1
    // still belongs to other.
    ASSERT_EQ(other.RemoveStaff(1, 1), 1);
    sys.Import(&other, fontMap, 1);
    EXPECT_EQ(sys.GetStaff(0)->GetMeasNum(), 4);
    EXPECT_EQ(other.GetStaff(0)->GetMeasNum(), 3);
    EXPECT_EQ(note1->m_pSystem, &other);
}

TEST_F(KVSystemStavesTest, SystemStreamKeepsStavesAndLinks)
{
    ASSERT_EQ(sys.Create(2, 2, 1, 4, 4), 1);
    sys.GetStaff(1)->m_byClefType = 2;
    // The name is stored as a symbol of the staff, the one GetMsgNum counts after loading.
    sys.GetStaff(1)->SetStaffNameToMsg("Left hand", "", "", "", 0, 0);
    CKVMsg* first = AddChildSymbol(sys.GetMeas(0, 0), MSG_NOTE, 10);
    CKVMsg* second = AddChildSymbol(sys.GetMeas(0, 1), MSG_NOTE, 0);
    CKVMsg* tie = AddChildSymbol(first, MSG_TIE, 10);
    // The tie's ends are written as ids, which is the form the stream keeps.
    tie->m_dwWord = first->m_dwMsgId;
    tie->m_lHeight = static_cast<LONG>(second->m_dwMsgId);

    CMemFile out;
    ASSERT_GT(sys.Save(&out), 0);
    const std::vector<BYTE> bytes = FileBytes(out);

    // The stream is loaded into a separate system, so ids resolve through back's own map.
    CKVSystem back;
    back.Initialize(&back, OBJ_SYSTEM);
    CMemFile in(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    ASSERT_GT(back.Load(&in), 0);
    ASSERT_EQ(back.GetStaffNum(), 2);
    EXPECT_EQ(back.GetStaff(1)->m_byClefType, 2);
    EXPECT_STREQ(back.GetStaff(1)->m_szName, "Left hand");
    for (short s = 0; s < 2; ++s) {
        ASSERT_EQ(back.GetStaff(s)->GetMeasNum(), 2);
        EXPECT_EQ(back.GetMeas(s, 1)->m_byEndBar, CKVMeas::BAR_FINAL);
        EXPECT_EQ(back.GetMeas(s, 0)->m_pParent, back.GetStaff(s));
    }
    // The staff kept its own name symbol rather than making another.
    EXPECT_EQ(back.GetStaff(1)->GetMsgNum(), 1);
    CKVMsg* note = back.GetMeas(0, 0)->GetMsg(0);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->m_byKind, MSG_NOTE);
    CKVMsg* loadedTie = note->GetMsg(0);
    ASSERT_NE(loadedTie, nullptr);
    EXPECT_EQ(loadedTie->m_byKind, MSG_TIE);
    // Both stored ids lead back to the notes in the loaded measures.
    EXPECT_EQ(back.GetMsgFromMap(loadedTie->m_dwWord), note);
    EXPECT_EQ(back.GetMsgFromMap(static_cast<DWORD>(loadedTie->m_lHeight)), back.GetMeas(0, 1)->GetMsg(0));
}

} // namespace
