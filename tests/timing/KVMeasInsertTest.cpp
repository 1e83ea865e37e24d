// Note insertion end to end: times and positions of what is entered, beams
// by the meter, pitch and accidentals, joining chords, groups and rests, the
// room a voice has, free-line and drum staves, tuplets, grace links, the
// import's variant, chords made from a range, and refusals of damaged
// measures.

#include "support/TimingFixture.h"

#include "model/DrumTable.h"
#include "model/ImportState.h"
#include "support/CanonicalDump.h"
#include "support/DrumKit.h"
#include "timing/InsertState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

using kvtest::NoteShape;

// One symbol to enter: where (as a start time, or a position word), what,
// and how.
struct Entry {
    short start = 0;        // the expected start; the caret's x follows from it
    short y = 0;
    BYTE code = DUR_QUARTER;
    WORD tuplet = 0;
    BYTE kind = MSG_NOTE;
    int grace = 0;
    BYTE voice = 1;
    // A value of 0 or more is used as the x as it stands, and the start then plays no part in
    // placing the template.
    short x = -1;           // a position word instead of the start
    // placement, autoBeam and midiRead pass straight to the insert call. placement 0 accepts a
    // rest that would overflow the voice, as the capacity tests show.
    int placement = 1;
    int autoBeam = 1;
    int midiRead = 0;
};

// Fixture with one staff of two measures at line spacing 16. Each test sets a measure's meter and
// key with Setup, enters symbols through the call that note entry uses, then reads the resulting
// tree.
class InsertTest : public kvtest::TimingTest {
protected:
    kvtest::ScoreShape Shape() override { return {.lineSpacing = 16, .staves = 1, .measures = 2}; }

    void SetUp() override
    {
        TimingTest::SetUp();
        // The music font that goes with L = 16, and its stem length.
        Doc().m_nFontHeight = 64;
        Doc().m_nFontHeight78 = 56;
    }

    CKVSystem* System() { return score->System(); }

    // meas picks measure 0 or 1, so one test can set up a second meter or key in the other
    // measure.
    CKVMeas* Setup(short beats, short beatUnit, BYTE keyType = 0, BYTE keyCount = 0, int meas = 0)
    {
        return score->Setup(Meas(0, meas), {.beats = beats, .beatUnit = beatUnit, .keyType = keyType,
                                            .keyCount = keyCount});
    }

    // The template that note entry builds at a point of the measure.
    static std::unique_ptr<CKVMsg> Template(CKVMeas* m, const Entry& e)
    {
        // The x is the start's share of 256 over the measure's length, rounded by MulDiv. In 4/4
        // the length is 960, so starts 80, 160 and 240 give x 21, 43 and 64.
        const short x = e.x >= 0 ? e.x : static_cast<short>(MulDiv(e.start, 256, m->m_nLength));
        // The template is owned by the returned pointer and is never linked; the measure inserts a
        // copy of it.
        return std::make_unique<CKVMsg>(m, POINT {x, e.y}, e.kind, 1, e.code, e.voice, 0, 0, e.tuplet, 0, e.grace);
    }

    static CKVMsg* Insert(CKVMeas* m, const Entry& e)
    {
        std::unique_ptr<CKVMsg> tmpl = Template(m, e);
        // Returns the note the measure now holds, or nullptr on a refusal. The template is freed
        // either way when the function returns.
        return m->InsertNewNoteMsg(*tmpl, kStemDefault, e.placement, e.autoBeam, 0, e.midiRead, 0);
    }

    // Notes of one duration entered one after another from the start.
    static std::vector<CKVMsg*> InsertRun(CKVMeas* m, int count, BYTE code, short step, WORD tuplet = 0)
    {
        std::vector<CKVMsg*> notes;
        for (int i = 0; i < count; ++i)
            notes.push_back(Insert(m, {.start = static_cast<short>(i * step), .code = code, .tuplet = tuplet}));
        return notes;
    }

    static std::vector<CKVMsg*> Children(CKVObject* node, BYTE kind)
    {
        std::vector<CKVMsg*> out;
        for (short i = 0; i < node->GetMsgNum(); ++i) {
            CKVMsg* msg = node->GetMsg(i);
            if (msg && msg->m_byKind == kind)
                out.push_back(msg);
        }
        return out;
    }

    // Member counts of the measure's top-level groups in child order, so {4, 4} means two groups
    // of four.
    static std::vector<int> GroupSizes(CKVMeas* m)
    {
        std::vector<int> sizes;
        for (CKVMsg* group : Children(m, MSG_BEAM))
            sizes.push_back(group->GetMsgNum());
        return sizes;
    }

    static std::vector<short> Ys(CKVObject* node)
    {
        std::vector<short> ys;
        for (short i = 0; i < node->GetMsgNum(); ++i)
            ys.push_back(node->GetMsg(i)->m_nPosY);
        return ys;
    }

    static std::vector<short> Xs(CKVObject* node)
    {
        std::vector<short> xs;
        for (short i = 0; i < node->GetMsgNum(); ++i)
            xs.push_back(node->GetMsg(i)->m_nPosX);
        return xs;
    }

    static bool Holds(CKVObject* node, CKVMsg* msg)
    {
        for (short i = 0; i < node->GetMsgNum(); ++i) {
            if (node->GetMsg(i) == msg)
                return true;
        }
        return false;
    }

    // The tuplet symbols a note holds, with the ownership of each reference.
    static std::vector<std::pair<CKVMsg*, BYTE>> Tuplets(CKVMsg* note)
    {
        std::vector<std::pair<CKVMsg*, BYTE>> out;
        for (short i = 0; i < note->GetMsgNum(); ++i) {
            CKVMsg* child = note->GetMsg(i);
            if (child && child->m_byKind == MSG_TUPLET)
                out.emplace_back(child, note->m_arrMsgRef.GetAt(i)->byOwner);
        }
        return out;
    }

    // The ids attached to a message, in stored order. ArrangeGraceNote fills this list with the
    // grace notes and clef changes that lead into the message.
    static std::vector<DWORD> Attached(CKVMsg* msg)
    {
        std::vector<DWORD> ids;
        for (int i = 0; i < msg->m_arrAttachedId.GetSize(); ++i)
            ids.push_back(msg->m_arrAttachedId.GetAt(i));
        return ids;
    }
};

// --- Times and positions ------------------------------------------------------

TEST_F(InsertTest, TripletsGetTheirShareOfTheBeatAndTheirPlace)
{
    CKVMeas* m = Setup(4, 4);
    std::vector<CKVMsg*> notes = InsertRun(m, 3, DUR_EIGHTH, 80, 0x0203);
    notes.push_back(Insert(m, {.start = 240}));
    for (CKVMsg* note : notes)
        ASSERT_NE(note, nullptr);
    EXPECT_EQ(Starts(notes), (std::vector<short> {0, 80, 160, 240}));
    std::vector<short> plays;
    std::vector<short> xs;
    for (CKVMsg* note : notes) {
        plays.push_back(note->m_nPlayTime);
        xs.push_back(note->m_nPosX);
    }
    // Each triplet eighth plays 120 × 2 / 3 = 80 ticks, and the quarter after them starts on the
    // beat at 240. The xs follow from the starts: 80 × 256 / 960 rounds to 21 and 160 to 43.
    EXPECT_EQ(plays, (std::vector<short> {80, 80, 80, 240}));
    EXPECT_EQ(xs, (std::vector<short> {0, 21, 43, 64}));
}

TEST_F(InsertTest, TheNewNoteIsACopyThatKeepsTheHostsWord)
{
    CKVMeas* m = Setup(4, 4);
    std::unique_ptr<CKVMsg> tmpl = Template(m, {.start = 0});
    // The template carries a host word and a stale id. The inserted note must be another object
    // that keeps the host word and holds an id of its own, which the system map resolves to it.
    tmpl->m_dwHostWord = 0x12345678;
    tmpl->m_dwMsgId = 7;
    CKVMsg* note = m->InsertNewNoteMsg(*tmpl, kStemDefault, kPlaceByTime, kAutoBeam, 0, kFromNotation, 0);
    ASSERT_NE(note, nullptr);
    EXPECT_NE(note, tmpl.get());
    EXPECT_EQ(note->m_dwHostWord, 0x12345678u);
    EXPECT_NE(note->m_dwMsgId, 0u);
    EXPECT_EQ(System()->GetMsgFromMap(note->m_dwMsgId), note);
    // The stem word keeps the stem's length and direction.
    EXPECT_EQ(note->m_nLayout1, static_cast<short>(note->m_lHeight));
    EXPECT_NE(note->m_lHeight, 0);
}

TEST_F(InsertTest, UnevenTupletsAddUpToTheExactBeat)
{
    CKVMeas* m = Setup(4, 4);
    // Seven 16ths in the time of four share one quarter of 240 ticks. Each expected start is i ×
    // 240 / 7 rounded up, so 34.3 becomes 35 and 68.6 becomes 69, and the quarter after them
    // starts exactly at 240.
    const std::vector<short> expected = {0, 35, 69, 103, 138, 172, 206};
    std::vector<CKVMsg*> notes;
    for (short start : expected)
        notes.push_back(Insert(m, {.start = start, .code = DUR_16TH, .tuplet = 0x0407}));
    notes.push_back(Insert(m, {.start = 240}));
    for (CKVMsg* note : notes)
        ASSERT_NE(note, nullptr);
    std::vector<short> want = expected;
    want.push_back(240);
    EXPECT_EQ(Starts(notes), want);

    // Seven eighths in the time of six: the quarter after them starts at
    // 720, not at the sum of seven rounded shares.
    CKVMeas* second = Setup(4, 4, 0, 0, 1);
    std::vector<CKVMsg*> eighths;
    for (int i = 0; i < 7; ++i)
        eighths.push_back(Insert(second, {.start = static_cast<short>(i * 720 / 7), .code = DUR_EIGHTH,
                                          .tuplet = 0x0607}));
    CKVMsg* quarter = Insert(second, {.start = 720});
    ASSERT_NE(quarter, nullptr);
    EXPECT_EQ(quarter->m_nStartTime, 720);
}

// --- Beams by the meter -------------------------------------------------------

TEST_F(InsertTest, EighthsInFourFourAreBeamedByHalfMeasures)
{
    CKVMeas* m = Setup(4, 4);
    // Three eighths at 0, 120 and 240 already share one group. Eight of them split at the half
    // measure, 480, into two groups of four, and each note carries the member flag.
    std::vector<CKVMsg*> notes = InsertRun(m, 3, DUR_EIGHTH, 120);
    EXPECT_EQ(GroupSizes(m), (std::vector<int> {3}));
    for (int i = 3; i < 8; ++i)
        notes.push_back(Insert(m, {.start = static_cast<short>(i * 120), .code = DUR_EIGHTH}));
    ASSERT_EQ(GroupSizes(m), (std::vector<int> {4, 4}));
    EXPECT_EQ(Children(m, MSG_BEAM)[0]->GetStartTime(), 0);
    EXPECT_EQ(Children(m, MSG_BEAM)[1]->GetStartTime(), 480);
    for (CKVMsg* note : notes) {
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->m_wFlag & MSGFLAG_BEAM_MEMBER) << note->m_nStartTime;
    }
}

TEST_F(InsertTest, OtherMetersBeamByTheirBeats)
{
    CKVMeas* m = Setup(3, 4);
    // In 3/4 each quarter beat of 240 takes a pair of eighths, giving three groups. In 6/8, twelve
    // sixteenths of 60 ticks make two groups of six, 360 ticks each.
    InsertRun(m, 6, DUR_EIGHTH, 120);
    EXPECT_EQ(GroupSizes(m), (std::vector<int> {2, 2, 2}));

    CKVMeas* sixEight = Setup(6, 8, 0, 0, 1);
    InsertRun(sixEight, 12, DUR_16TH, 60);
    EXPECT_EQ(GroupSizes(sixEight), (std::vector<int> {6, 6}));
}

TEST_F(InsertTest, ACompositeMeterBeamsEachOfItsParts)
{
    CKVMeas* m = Setup(7, 8);
    // Each part of the written meter starts a three-byte slot of the numerator and denominator
    // texts, 3+2+2 over 8 here. The seven eighths are beamed by those parts: 3, 2 and 2.
    const char num[9] = {'3', 0, 0, '2', 0, 0, '2', 0, 0};
    const char den[9] = {'8', 0, 0, '8', 0, 0, '8', 0, 0};
    std::memcpy(m->m_szTimeNumText, num, sizeof num);
    std::memcpy(m->m_szTimeDenText, den, sizeof den);
    InsertRun(m, 7, DUR_EIGHTH, 120);
    EXPECT_EQ(GroupSizes(m), (std::vector<int> {3, 2, 2}));
}

// --- Pitch --------------------------------------------------------------------

TEST_F(InsertTest, KeysFollowThePositionAndTheKeySignature)
{
    CKVMeas* flats = Setup(4, 4, 2, 3);
    // Key type 2 with count 3 flattens E, A and B. With y 0 read as E4 and each staff step 8
    // units, y -24 is A and y -32 is B, so the keys are 63, 68 and 70.
    CKVMsg* e = Insert(flats, {.start = 0, .y = 0});
    CKVMsg* a = Insert(flats, {.start = 240, .y = -24});
    CKVMsg* b = Insert(flats, {.start = 480, .y = -32});
    ASSERT_TRUE(e && a && b);
    EXPECT_EQ(e->GetMidiKey(), 63);
    EXPECT_EQ(a->GetMidiKey(), 68);
    EXPECT_EQ(b->GetMidiKey(), 70);

    // One sharp: F sharp, then a natural that stays in force for the rest
    // of the measure.
    CKVMeas* sharp = Setup(4, 4, 1, 1, 1);
    CKVMsg* f1 = Insert(sharp, {.start = 0, .y = -8});
    std::unique_ptr<CKVMsg> natural = Template(sharp, {.start = 240, .y = -8});
    natural->m_byAccidental = ACCI_NATURAL;
    CKVMsg* f2 = sharp->InsertNewNoteMsg(*natural, kStemDefault, kPlaceByTime, kAutoBeam, 0, kFromNotation, 0);
    CKVMsg* f3 = Insert(sharp, {.start = 480, .y = -8});
    ASSERT_TRUE(f1 && f2 && f3);
    EXPECT_EQ(f1->GetMidiKey(), 66);
    EXPECT_EQ(f2->GetMidiKey(), 65);
    EXPECT_EQ(f3->GetMidiKey(), 65);

    // Far off the staff a position reads the key at the end of the range,
    // and the note is drawn at that key's step, C-1 or G9: left where it
    // was clicked, it would show another key once moved by steps.
    CKVMeas* plain = Setup(4, 4, 0, 0, 1);
    // From E4 at y 0, C-1 lies five octaves and two steps lower, 37 steps of 8, hence y 296. G9
    // lies 37 steps higher, hence y -296.
    CKVMsg* below = Insert(plain, {.start = 0, .y = 600});
    CKVMsg* above = Insert(plain, {.start = 480, .y = -700});
    ASSERT_TRUE(below && above);
    EXPECT_EQ(below->GetMidiKey(), 0);
    EXPECT_EQ(below->m_nPosY, 296);
    EXPECT_EQ(above->GetMidiKey(), 127);
    EXPECT_EQ(above->m_nPosY, -296);
}

TEST_F(InsertTest, AKeyFromAPerformanceIsKept)
{
    CKVMeas* m = Setup(4, 4);
    std::unique_ptr<CKVMsg> tmpl = Template(m, {.start = 0, .y = 0});
    // The MIDI head carries key 61 though y 0 reads E4; with kFromMidiRead the played key is kept.
    MidiNoteHead head;
    head.byKey = 61;
    kvtest::ScoreBuilder::SetMidiHead(tmpl.get(), head);
    CKVMsg* note = m->InsertNewNoteMsg(*tmpl, kStemDefault, kPlaceByTime, kAutoBeam, 0, kFromMidiRead, 0);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetMidiKey(), 61);

    // Without the performance flag the key follows the position (E4).
    std::unique_ptr<CKVMsg> again = Template(m, {.start = 240, .y = 0});
    kvtest::ScoreBuilder::SetMidiHead(again.get(), head);
    CKVMsg* stepped = m->InsertNewNoteMsg(*again, kStemDefault, kPlaceByTime, kAutoBeam, 0, kFromNotation, 0);
    ASSERT_NE(stepped, nullptr);
    EXPECT_EQ(stepped->GetMidiKey(), 64);
}

// --- Chords and joins ---------------------------------------------------------

TEST_F(InsertTest, ANoteOnANoteMakesAChordOrIsRefused)
{
    CKVMeas* m = Setup(4, 4);
    CKVMsg* n1 = Insert(m, {.start = 0, .y = 0});
    ASSERT_NE(n1, nullptr);
    // A second pitch at the same start joins the first note as a chord. The note at y 0 stays
    // first and the one at -16 follows.
    CKVMsg* n2 = Insert(m, {.start = 0, .y = -16});
    ASSERT_NE(n2, nullptr);
    ASSERT_EQ(m->GetMsgNum(), 1);
    CKVMsg* chord = m->GetMsg(0);
    EXPECT_EQ(chord->m_byKind, MSG_CHORD);
    ASSERT_EQ(chord->GetMsgNum(), 2);
    EXPECT_EQ(chord->GetMsg(0), n1);
    EXPECT_EQ(chord->GetMsg(1), n2);

    // The same place and pitch again: nothing is added.
    CKVMsg* extra = Insert(m, {.start = 240, .y = 0});
    ASSERT_NE(extra, nullptr);
    const short before = m->GetMsgNum();
    // A second note at 240 with the first's pitch is refused with nullptr, and the child count
    // stays the same.
    EXPECT_EQ(Insert(m, {.start = 240, .y = 0}), nullptr);
    EXPECT_EQ(m->GetMsgNum(), before);
}

TEST_F(InsertTest, ANoteOnABeamedNoteMakesAChordInsideTheGroup)
{
    CKVMeas* m = Setup(4, 4);
    CKVMsg* first = Insert(m, {.start = 0, .code = DUR_EIGHTH});
    Insert(m, {.start = 120, .code = DUR_EIGHTH});
    ASSERT_EQ(GroupSizes(m), (std::vector<int> {2}));
    // The eighth at start 0 lands on the group's first member, which becomes a chord inside the
    // group; the group keeps two members.
    CKVMsg* added = Insert(m, {.start = 0, .y = -16, .code = DUR_EIGHTH});
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(GroupSizes(m), (std::vector<int> {2}));
    CKVMsg* lead = Children(m, MSG_BEAM)[0]->GetMsg(0);
    ASSERT_EQ(lead->m_byKind, MSG_CHORD);
    EXPECT_EQ(lead->GetMsgNum(), 2);
    EXPECT_TRUE(Holds(lead, first));
    EXPECT_TRUE(Holds(lead, added));
}

TEST_F(InsertTest, ANoteTakesTheRestsPlace)
{
    CKVMeas* m = Setup(4, 4);
    CKVMsg* rest = Insert(m, {.start = 0, .kind = MSG_REST});
    ASSERT_NE(rest, nullptr);
    Insert(m, {.start = 240, .kind = MSG_REST});
    // The note at start 0 takes the place of the quarter rest there, while the rest at 240 stays.
    CKVMsg* note = Insert(m, {.start = 0, .y = -8});
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(Holds(m, rest));
    EXPECT_TRUE(Holds(m, note));
    EXPECT_EQ(Children(m, MSG_REST).size(), 1u);

    // A drop can leave a multi-measure rest symbol among a measure's rests:
    // with the first rest taken, the symbol comes first, yet the measure was
    // open to the entry when it began, and the note goes in.
    CKVMeas* dropped = Setup(4, 4, 0, 0, 1);
    CKVMsg* first = Insert(dropped, {.start = 0, .kind = MSG_REST});
    score->Symbol(dropped, MSG_MULTIREST, 3)->m_wObjWord = 2;
    Insert(dropped, {.start = 240, .kind = MSG_REST});
    ASSERT_EQ(dropped->IsRestCompMeas(nullptr), 0);
    CKVMsg* entered = Insert(dropped, {.start = 0, .y = -8});
    ASSERT_NE(entered, nullptr);
    EXPECT_FALSE(Holds(dropped, first));
    EXPECT_TRUE(Holds(dropped, entered));
}

TEST_F(InsertTest, NoChordsOnAOneLineStaffAndGraceNotesStandApart)
{
    CKVMeas* m = Setup(4, 4);
    ASSERT_NE(Insert(m, {.start = 0}), nullptr);
    // A grace note at the same start stands as its own child, so no chord is made.
    CKVMsg* grace = Insert(m, {.start = 0, .y = -16, .code = DUR_EIGHTH, .grace = 1});
    ASSERT_NE(grace, nullptr);
    EXPECT_TRUE(Holds(m, grace));
    EXPECT_TRUE(Children(m, MSG_CHORD).empty());

    score->Staff(0)->m_byStaffKind = CKVStaff::KIND_ONE_LINE;
    const short before = m->GetMsgNum();
    // On a one-line staff a second pitch at that start is refused outright, and the measure keeps
    // its children.
    EXPECT_EQ(Insert(m, {.start = 0, .y = -16}), nullptr);
    EXPECT_EQ(m->GetMsgNum(), before);
}

// --- Capacity and rests -------------------------------------------------------

TEST_F(InsertTest, RestsThatOverflowTheVoiceAreRefusedWithPlacement)
{
    CKVMeas* m = Setup(4, 4);
    ASSERT_NE(Insert(m, {.start = 0, .code = DUR_WHOLE}), nullptr);
    // The whole note fills voice 1, so a half rest at 480 is refused under placement by time and
    // the measure keeps one child. With placement 0 the same rest is accepted.
    EXPECT_EQ(Insert(m, {.start = 480, .code = DUR_HALF, .kind = MSG_REST}), nullptr);
    EXPECT_EQ(m->GetMsgNum(), 1);
    CKVMsg* rest = Insert(m, {.start = 480, .code = DUR_HALF, .kind = MSG_REST, .placement = 0});
    ASSERT_NE(rest, nullptr);
    EXPECT_TRUE(Holds(m, rest));

    // A whole rest fills an empty 3/4 measure, but no measure that holds
    // anything.
    CKVMeas* threeFour = Setup(3, 4, 0, 0, 1);
    // A whole rest is taken though it is longer than 3/4's 720 ticks, because the measure is
    // empty. After a quarter at 0, the same rest is refused.
    CKVMsg* whole = Insert(threeFour, {.start = 0, .code = DUR_WHOLE, .kind = MSG_REST});
    ASSERT_NE(whole, nullptr);
    threeFour->DeleteMsg(whole, kUnlinkAndFree);
    ASSERT_NE(Insert(threeFour, {.start = 0}), nullptr);
    EXPECT_EQ(Insert(threeFour, {.start = 240, .code = DUR_WHOLE, .kind = MSG_REST}), nullptr);
}

// The note entered at a rest takes the rest's time as well as its place:
// in a full voice it fits when it lasts no longer than the rest, and is
// otherwise refused before the rest goes, so that the voice stays whole.
TEST_F(InsertTest, ANoteOnTheRestOfAFullVoiceHasTheRestsTimeOrIsRefusedWithoutAChange)
{
    CKVMeas* m = Setup(4, 4);
    CKVMsg* rest = Insert(m, {.start = 0, .kind = MSG_REST});
    for (short start : {240, 480, 720})
        ASSERT_NE(Insert(m, {.start = start}), nullptr);
    // The dump taken before the half note lets the test show that the refusal left everything as
    // it was, the rest included.
    const std::string before = kvtest::CanonicalDump(Doc());
    EXPECT_EQ(Insert(m, {.start = 0, .y = -8, .code = DUR_HALF}), nullptr);
    EXPECT_EQ(kvtest::CanonicalDump(Doc()), before);
    CKVMsg* note = Insert(m, {.start = 0, .y = -8});
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(Holds(m, rest));
    EXPECT_TRUE(Children(m, MSG_REST).empty());
    // The quarter has the rest's 240 ticks, so voice 1 still adds up to the 960 of a 4/4 measure.
    EXPECT_EQ(m->GetCurWholeCount(1, -1), 960);
}

TEST_F(InsertTest, TheFirstNoteReplacesAFullBarOfRests)
{
    CKVMeas* m = Setup(4, 4);
    // The whole rest stands in the middle of the bar at x 128, and the first note entered anywhere
    // in the bar removes it.
    CKVMsg* whole = score->Rest(m, {.x = 128, .code = DUR_WHOLE});
    ASSERT_NE(whole, nullptr);
    CKVMsg* note = Insert(m, {.start = 240});
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(Children(m, MSG_REST).empty());

    // Four quarter rests fill voice 1; a rest of voice 2 goes with them.
    CKVMeas* rests = Setup(4, 4, 0, 0, 1);
    for (short x : {0, 64, 128, 192})
        score->Rest(rests, {.x = x});
    score->Rest(rests, {.x = 64, .voice = 2});
    rests->UpdateStartTime(0, 1, 1, kPerformedStartStays);
    CKVMsg* first = Insert(rests, {.start = 240});
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(Children(rests, MSG_REST).empty());
    // The note entered at 240 moves to the bar's start, time 0 and x 0, once every rest of the bar
    // has gone, voice 2's included.
    EXPECT_EQ(first->m_nStartTime, 0);
    EXPECT_EQ(first->m_nPosX, 0);
}

// --- Staves of other kinds ----------------------------------------------------

TEST_F(InsertTest, NotesOnAFreeLineStaffSitOnItsLines)
{
    // Line spacing 8 with font heights 32 and 28 halves the fixture's defaults.
    score->SetLineSpacing(8);
    Doc().m_nFontHeight = 32;
    Doc().m_nFontHeight78 = 28;
    CKVStaff* staff = score->Staff(0);
    staff->m_byStaffKind = CKVStaff::KIND_FREE_LINE;
    staff->m_byLineCount = 5;
    CKVMeas* m = Setup(4, 4);
    CKVMsg* high = Insert(m, {.start = 0, .y = -10});
    CKVMsg* low = Insert(m, {.start = 240, .y = 6});
    ASSERT_TRUE(high && low);
    // On the five-line free-line staff, y -10 goes to the line at -8, and y 6, below the lowest
    // line, goes to 0. Both notes get head type 100.
    EXPECT_EQ(high->m_nPosY, -8);
    EXPECT_EQ(low->m_nPosY, 0);
    EXPECT_EQ(high->m_wHeadType, 100);
    EXPECT_EQ(low->m_wHeadType, 100);
}

// --- Tuplets ------------------------------------------------------------------

TEST_F(InsertTest, TripletEighthsGetOneTupletSymbolPerThree)
{
    CKVMeas* m = Setup(4, 4);
    // Four triplet eighths of 80 ticks each: the first three complete one triplet and the fourth
    // starts a new one.
    std::vector<CKVMsg*> n = InsertRun(m, 4, DUR_EIGHTH, 80, 0x0203);
    for (CKVMsg* note : n)
        ASSERT_NE(note, nullptr);
    auto t1 = Tuplets(n[0]);
    ASSERT_EQ(t1.size(), 1u);
    CKVMsg* first = t1[0].first;
    // The first note owns the triplet symbol, whose word holds the first note's id and whose
    // height holds the third's. The second and third notes only refer to it.
    EXPECT_EQ(t1[0].second, 1);
    EXPECT_EQ(first->m_dwWord, n[0]->m_dwMsgId);
    EXPECT_EQ(static_cast<DWORD>(first->m_lHeight), n[2]->m_dwMsgId);
    for (int i : {1, 2}) {
        auto held = Tuplets(n[static_cast<size_t>(i)]);
        ASSERT_EQ(held.size(), 1u) << i;
        EXPECT_EQ(held[0].first, first);
        EXPECT_EQ(held[0].second, 0);
    }
    auto t4 = Tuplets(n[3]);
    ASSERT_EQ(t4.size(), 1u);
    EXPECT_NE(t4[0].first, first);
    EXPECT_EQ(t4[0].second, 1);

    // Only the three notes of the completed triplet are beamed; the fourth stands alone in the
    // measure.
    std::vector<CKVMsg*> groups = Children(m, MSG_BEAM);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->GetMsgNum(), 3);
    for (int i : {0, 1, 2})
        EXPECT_TRUE(Holds(groups[0], n[static_cast<size_t>(i)]));
    EXPECT_TRUE(Holds(m, n[3]));
}

TEST_F(InsertTest, AGraceNoteNeverSharesATupletWithMainNotes)
{
    CKVMeas* m = Setup(4, 4);
    std::vector<CKVMsg*> n;
    n.push_back(Insert(m, {.start = 0, .code = DUR_EIGHTH, .tuplet = 0x0203}));
    // The grace note is placed at x 12, between the first and second triplet eighths. No tuplet it
    // holds may be held by a main note; if it holds none, the loop checks nothing.
    CKVMsg* grace = Insert(m, {.code = DUR_EIGHTH, .tuplet = 0x0203, .grace = 1, .x = 12});
    n.push_back(Insert(m, {.start = 80, .code = DUR_EIGHTH, .tuplet = 0x0203}));
    n.push_back(Insert(m, {.start = 160, .code = DUR_EIGHTH, .tuplet = 0x0203}));
    ASSERT_NE(grace, nullptr);
    for (auto& [tuplet, owned] : Tuplets(grace)) {
        static_cast<void>(owned);
        for (CKVMsg* note : n) {
            ASSERT_NE(note, nullptr);
            for (auto& held : Tuplets(note))
                EXPECT_NE(held.first, tuplet);
        }
    }
}

// --- Grace links --------------------------------------------------------------

TEST_F(InsertTest, GraceNotesAndClefChangesLinkToTheNoteAfterThem)
{
    CKVMeas* m = Setup(4, 4);
    ASSERT_NE(Insert(m, {.start = 0}), nullptr);
    // The grace notes are placed at x 40 and 50, before the quarter whose start 240 puts it at x
    // 64.
    CKVMsg* g1 = Insert(m, {.code = DUR_EIGHTH, .grace = 1, .x = 40});
    CKVMsg* g2 = Insert(m, {.code = DUR_EIGHTH, .grace = 1, .x = 50});
    CKVMsg* q2 = Insert(m, {.start = 240});
    ASSERT_TRUE(g1 && g2 && q2);
    ASSERT_EQ(g1->m_nPosX, 40);
    ASSERT_EQ(g2->m_nPosX, 50);
    ASSERT_EQ(q2->m_nPosX, 64);

    m->ArrangeGraceNote(nullptr);
    // Each grace note before the next main note is attached to that note in x order and points
    // back at it.
    EXPECT_EQ(Attached(q2), (std::vector<DWORD> {g1->m_dwMsgId, g2->m_dwMsgId}));
    EXPECT_EQ(g1->m_pMainNote, q2);
    EXPECT_EQ(g2->m_pMainNote, q2);

    // The clef change at 55 lies after both grace notes and before the quarter, so it is appended
    // to the same list.
    CKVMsg* clef = score->ClefChange(m, 55, 2);
    m->ArrangeGraceNote(nullptr);
    EXPECT_EQ(Attached(q2), (std::vector<DWORD> {g1->m_dwMsgId, g2->m_dwMsgId, clef->m_dwMsgId}));
    EXPECT_EQ(clef->m_pMainNote, q2);

    // A note about to be placed between the grace notes and the clef change
    // takes the grace notes.
    std::unique_ptr<CKVMsg> pending = Template(m, {.x = 52});
    m->ArrangeGraceNote(pending.get());
    EXPECT_EQ(Attached(pending.get()), (std::vector<DWORD> {g1->m_dwMsgId, g2->m_dwMsgId}));
    EXPECT_EQ(g1->m_pMainNote, pending.get());
    // The pending note at 52 takes only what lies before it; the clef change at 55 stays with the
    // quarter.
    EXPECT_EQ(Attached(q2), (std::vector<DWORD> {clef->m_dwMsgId}));
    EXPECT_EQ(clef->m_pMainNote, q2);
    // Asked again, the pending note gets the same list, not a second copy.
    m->ArrangeGraceNote(pending.get());
    EXPECT_EQ(Attached(pending.get()).size(), 2u);
    // A last call without a pending note links everything to the measure's own quarter again, as
    // the first call did, before the template is freed.
    m->ArrangeGraceNote(nullptr);
}

// --- The import's insertion ---------------------------------------------------

class ImportInsertTest : public InsertTest {
protected:
    // The import's entry point, with placement and auto-beaming off unless asked for; the x is
    // given directly.
    CKVMsg* Import(CKVMeas* m, short x, short y, BYTE code, int placement = 0, int autoBeam = 0)
    {
        std::unique_ptr<CKVMsg> tmpl = Template(m, {.y = y, .code = code, .x = x});
        return m->InsertNoteMsg(*tmpl, placement, autoBeam);
    }

    // A beam group of eighths at 0 and 32 with its start times.
    CKVMsg* PairGroup(CKVMeas* m)
    {
        CKVMsg* group = score->Beam(m, {.x = 0});
        score->Note(group, {.x = 0, .code = DUR_EIGHTH});
        score->Note(group, {.x = 32, .code = DUR_EIGHTH});
        m->UpdateStartTime(1, 1, 1, kPerformedStartStays);
        return group;
    }
};

TEST_F(ImportInsertTest, WhileConvertingOnlyTheExactPositionJoins)
{
    CKVMeas* m = Setup(4, 4);
    // bImportConverting is a global switch, which the test clears at its end so that later tests
    // run without it.
    bImportConverting = 1;
    CKVMsg* a = Import(m, 64, 0, DUR_QUARTER);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetImportLastChord(), nullptr);
    // At x 65, one unit off, the note stays a separate child rather than joining the note at 64,
    // and no chord is reported.
    CKVMsg* beside = Import(m, 65, 0, DUR_QUARTER);
    ASSERT_NE(beside, nullptr);
    EXPECT_TRUE(Holds(m, beside));
    EXPECT_EQ(GetImportLastChord(), nullptr);

    // At exactly 64 with another pitch, the note joins a in a chord, which the import then reports
    // as its last chord.
    CKVMsg* upper = Import(m, 64, -16, DUR_QUARTER);
    ASSERT_NE(upper, nullptr);
    CKVMsg* chord = GetImportLastChord();
    ASSERT_NE(chord, nullptr);
    EXPECT_EQ(chord->m_byKind, MSG_CHORD);
    EXPECT_TRUE(Holds(chord, a));
    EXPECT_TRUE(Holds(chord, upper));
    bImportConverting = 0;
}

TEST_F(ImportInsertTest, OnlyShortValuesRebeamTheVoice)
{
    CKVMeas* m = Setup(4, 4);
    CKVMsg* group = PairGroup(m);
    // A quarter imported with auto-beaming leaves the pair's group as it was. The eighths at 128
    // and 160 end up together in one group rather than standing alone.
    CKVMsg* quarter = Import(m, 64, 0, DUR_QUARTER, 0, 1);
    ASSERT_NE(quarter, nullptr);
    EXPECT_TRUE(Holds(m, group));
    EXPECT_EQ(group->GetMsgNum(), 2);
    EXPECT_TRUE(Holds(m, quarter));

    CKVMsg* e1 = Import(m, 128, 0, DUR_EIGHTH, 0, 1);
    CKVMsg* e2 = Import(m, 160, 0, DUR_EIGHTH, 0, 1);
    ASSERT_TRUE(e1 && e2);
    EXPECT_FALSE(Holds(m, e1));
    EXPECT_FALSE(Holds(m, e2));
    bool together = false;
    for (CKVMsg* g : Children(m, MSG_BEAM))
        together = together || (Holds(g, e1) && Holds(g, e2));
    EXPECT_TRUE(together);
}

TEST_F(ImportInsertTest, AnOpenGroupTakesTheNextNote)
{
    CKVMeas* m = Setup(4, 4);
    CKVMsg* group = PairGroup(m);
    Doc().m_pLastGroup = group;
    // With the group marked open, an eighth at 64 is appended as its third member and the group
    // stays open.
    CKVMsg* note = Import(m, 64, 0, DUR_EIGHTH);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(Xs(group), (std::vector<short> {0, 32, 64}));
    EXPECT_TRUE(Holds(group, note));
    EXPECT_EQ(Doc().m_pLastGroup, group);

    // A refused note leaves the open group open too.
    EXPECT_EQ(Import(m, 32, 0, DUR_EIGHTH), nullptr);
    EXPECT_EQ(Doc().m_pLastGroup, group);
    EXPECT_EQ(group->GetMsgNum(), 3);
}

TEST_F(ImportInsertTest, AnOverflowingWholeRestIsRefusedEvenInAnEmptyMeasure)
{
    CKVMeas* m = Setup(3, 4);
    std::unique_ptr<CKVMsg> rest = Template(m, {.code = DUR_WHOLE, .kind = MSG_REST, .x = 0});
    // Placed by time, the whole rest's 960 ticks overflow 3/4's 720, so it is refused even with
    // nothing else in the measure. Placed as given, it goes in.
    EXPECT_EQ(m->InsertNoteMsg(*rest, kPlaceByTime, kKeepBeams), nullptr);
    EXPECT_NE(m->InsertNoteMsg(*rest, kPlaceAsGiven, kKeepBeams), nullptr);
}

// An insertion that gives no note names why, so that the import can count
// what it leaves out by the reason; one that gives a note names none.
TEST_F(ImportInsertTest, EveryRefusalNamesItsReason)
{
    CKVMeas* m = Setup(4, 4);
    CKVMeas* compressed = Setup(4, 4, 0, 0, 1);
    score->Symbol(compressed, MSG_MULTIREST, 0)->m_wObjWord = 2;
    ASSERT_EQ(compressed->IsRestCompMeas(nullptr), 2);
    // Inserts a quarter at (64, y) of the measure, with a stale reason set
    // first, and expects the reason it leaves.
    auto expect = [&](CKVMeas* meas, short y, InsertRefusal why) {
        // The reason is seeded with a value other than the one expected, so each check shows that
        // the call wrote it.
        SetInsertRefusal(why == InsertRefusal::Other ? InsertRefusal::None : InsertRefusal::Other);
        CKVMsg* note = Import(meas, 64, y, DUR_QUARTER);
        EXPECT_EQ(note == nullptr, why != InsertRefusal::None) << y;
        EXPECT_EQ(GetInsertRefusal(), why) << y;
    };
    expect(m, 0, InsertRefusal::None);
    // The second quarter at 64 and y 0 meets the first at its pitch, hence AtHeight. Later, on the
    // one-line staff, a new pitch at 64 is refused for the staff's kind, and a measure of length 0
    // is refused as Other.
    expect(m, 0, InsertRefusal::AtHeight);
    expect(compressed, 0, InsertRefusal::UnderMultiRest);
    score->Staff(0)->m_byStaffKind = CKVStaff::KIND_ONE_LINE;
    expect(m, -16, InsertRefusal::OneLineStaff);
    score->Staff(0)->m_byStaffKind = CKVStaff::KIND_NORMAL;
    m->m_nLength = 0;
    expect(m, -16, InsertRefusal::Other);
}

TEST_F(ImportInsertTest, ADeletedOpenGroupIsNotPutBack)
{
    CKVMeas* m = Setup(4, 4);
    CKVMsg* group = PairGroup(m);
    const DWORD id = group->m_dwMsgId;
    Doc().m_pLastGroup = group;
    // The eighth joins the group, and re-beaming from its place breaks it.
    CKVMsg* note = Import(m, 64, 0, DUR_EIGHTH, 0, 1);
    ASSERT_NE(note, nullptr);
    // The group's id has left the system map, and the document's open group is cleared with it.
    // The next eighth is therefore placed without reaching for that group.
    EXPECT_EQ(System()->GetMsgFromMap(id), nullptr);
    EXPECT_EQ(Doc().m_pLastGroup, nullptr);
    // The next import call starts clean.
    EXPECT_NE(Import(m, 128, 0, DUR_EIGHTH, 0, 1), nullptr);
}

// --- Chords from a range ------------------------------------------------------

TEST_F(InsertTest, MakeChordGathersTheVoicesNotesInTheRange)
{
    CKVMeas* m = Setup(4, 4);
    score->Note(m, {.x = 0});
    CKVMsg* a = score->Note(m, {.x = 64, .y = 0});
    CKVMsg* b = score->Note(m, {.x = 70, .y = -16});
    CKVMsg* c = score->Note(m, {.x = 76, .y = 16});
    CKVMsg* other = score->Note(m, {.x = 70, .y = 8, .voice = 2});
    CKVMsg* after = score->Note(m, {.x = 128});
    m->UpdateStartTime(0, 1, 1, kPerformedStartStays);
    // Five voice-1 quarters put the last one at 960; the voice-2 note plays no part in that count.
    ASSERT_EQ(after->m_nStartTime, 960);

    // The voice-1 notes from 60 to 80, at 64, 70 and 76, become one chord at the first note's x,
    // ordered from the largest y down. With three quarters merged into one, the last note moves up
    // to 480.
    m->MakeChord(1, 60, 80);
    std::vector<CKVMsg*> chords = Children(m, MSG_CHORD);
    ASSERT_EQ(chords.size(), 1u);
    CKVMsg* chord = chords[0];
    EXPECT_EQ(chord->m_nPosX, 64);
    EXPECT_EQ(Ys(chord), (std::vector<short> {16, 0, -16}));
    EXPECT_TRUE(Holds(chord, a) && Holds(chord, b) && Holds(chord, c));
    EXPECT_EQ(chord->m_nStartTime, 240);
    EXPECT_EQ(after->m_nStartTime, 480);
    EXPECT_TRUE(Holds(m, other));
    EXPECT_EQ(Doc().m_pLastMember, nullptr);
}

TEST_F(InsertTest, MakeChordDropsANoteTheChordRefuses)
{
    CKVMeas* m = Setup(4, 4);
    score->Note(m, {.x = 64, .y = 0});
    score->Note(m, {.x = 70, .y = -16});
    CKVMsg* twin = score->Note(m, {.x = 72, .y = 0});
    const DWORD twinId = twin->m_dwMsgId;
    // The twin at 72 has the pitch of the note at 64, so the chord refuses it. It is dropped from
    // the measure with its id recorded as deleted, leaving a single chord of two notes.
    m->MakeChord(1, 60, 80);
    ASSERT_EQ(m->GetMsgNum(), 1);
    EXPECT_EQ(m->GetMsg(0)->GetMsgNum(), 2);
    EXPECT_FALSE(Holds(m->GetMsg(0), twin));
    bool listed = false;
    for (int i = 0; i < Doc().m_arrDeleteMsgId.GetSize(); ++i)
        listed = listed || Doc().m_arrDeleteMsgId.GetAt(i) == twinId;
    EXPECT_TRUE(listed);
}

TEST_F(InsertTest, MakeChordWithAnEmptyRangeOrOneNoteChangesNothing)
{
    CKVMeas* m = Setup(4, 4);
    score->Note(m, {.x = 64, .y = 0});
    score->Note(m, {.x = 70, .y = -16});
    const std::string before = kvtest::CanonicalDump(Doc());
    // An inverted range, 80 to 60, and a range holding only the note at 64 both leave the dump
    // unchanged and make no chord.
    m->MakeChord(1, 80, 60);
    EXPECT_EQ(kvtest::CanonicalDump(Doc()), before);
    m->MakeChord(1, 60, 66);
    EXPECT_EQ(kvtest::CanonicalDump(Doc()), before);
    EXPECT_TRUE(Children(m, MSG_CHORD).empty());
}

TEST_F(InsertTest, ChordYOrderSortsOnlyChordsAndLeavesNoCurrentChord)
{
    CKVMeas* m = Setup(4, 4);
    CKVMsg* chord = score->Chord(m, {.x = 0}, {-16, 0, 8});
    // Sorting puts the largest y first, giving 8, 0, -16, and leaves the document with no last
    // member.
    chord->ChordYOrder();
    EXPECT_EQ(Ys(chord), (std::vector<short> {8, 0, -16}));
    EXPECT_EQ(Doc().m_pLastMember, nullptr);

    CKVMsg* note = score->Note(m, {.x = 64});
    Doc().m_pLastMember = chord;
    // On a plain note the call leaves the document's last member as it was.
    note->ChordYOrder();
    EXPECT_EQ(Doc().m_pLastMember, chord);
}

// --- Guards -------------------------------------------------------------------

TEST_F(InsertTest, AMeasureWithoutAStaffRefusesWithoutLeaking)
{
    CKVMeas loose;
    // Initialized on its own, the measure has a length but belongs to no staff. Both insert paths
    // refuse, the measure stays empty, and the template is freed by its owner.
    loose.Initialize(System(), OBJ_MEAS);
    ASSERT_GT(loose.m_nLength, 0);
    std::unique_ptr<CKVMsg> tmpl = Template(&loose, {.start = 0});
    EXPECT_EQ(loose.InsertNewNoteMsg(*tmpl, kStemDefault, kPlaceByTime, kAutoBeam, 0, kFromNotation, 0), nullptr);
    EXPECT_EQ(loose.InsertNoteMsg(*tmpl, kPlaceByTime, kAutoBeam), nullptr);
    EXPECT_EQ(loose.GetMsgNum(), 0);
}

TEST_F(InsertTest, ADamagedTimeSignatureRefuses)
{
    CKVMeas* m = Setup(4, 4);
    score->Rest(m, {.x = 128, .code = DUR_WHOLE});
    // A zero time denominator makes both insert paths refuse before anything changes, so the whole
    // rest stays.
    m->m_nTimeDen = 0;
    EXPECT_EQ(Insert(m, {.start = 0}), nullptr);
    std::unique_ptr<CKVMsg> tmpl = Template(m, {.x = 0});
    EXPECT_EQ(m->InsertNoteMsg(*tmpl, kPlaceByTime, kAutoBeam), nullptr);
    // Refused before anything changed: the whole rest is still there.
    EXPECT_EQ(Children(m, MSG_REST).size(), 1u);

    CKVMeas* empty = Setup(4, 4, 0, 0, 1);
    // A zero numerator is refused too, and so is a zero length, even with placement as given.
    empty->m_nTimeNum = 0;
    EXPECT_EQ(Insert(empty, {.start = 0}), nullptr);
    empty->m_nTimeNum = 4;
    empty->m_nLength = 0;
    EXPECT_EQ(empty->InsertNoteMsg(*tmpl, kPlaceAsGiven, kKeepBeams), nullptr);
}

TEST_F(InsertTest, ZeroLineSpacingOnDrumAndFreeLineStavesRaisesNoFault)
{
    kvtest::DrumKitFields fields;
    fields.defaultHeads[13] = 2;
    fields.keyWords[64] = (1 << 8) | 13;
    std::vector<BYTE> kit = kvtest::MakeDrumKitEntry("Standard", fields);
    CPtrArray table;
    table.Add(kit.data());
    // The table is a local array handed to the global drum table for this test and withdrawn at
    // its end, so no later test sees it.
    SetDrumTable(&table);
    unsigned char head[kDrumKitRecordSize] = {};
    std::memcpy(head + kDrumKitRecordNameOffset, "Standard", 8);
    CKVStaff* staff = score->Staff(0);
    staff->SetHead(kDrumKitRecordSize, head);
    staff->m_byClefType = 8;

    // With spacing and both font heights at 0, entry on the drum clef and on the drum and
    // free-line staves must still complete; the first drum note gets head 1.
    score->SetLineSpacing(0);
    Doc().m_nFontHeight = 0;
    Doc().m_nFontHeight78 = 0;
    CKVMeas* m = Setup(4, 4);
    m->m_byInitClef = 8;
    CKVMsg* drum = Insert(m, {.start = 0, .y = -8});
    ASSERT_NE(drum, nullptr);
    EXPECT_EQ(drum->m_wHeadType, 1);
    staff->m_byStaffKind = CKVStaff::KIND_DRUM;
    Insert(m, {.start = 240, .y = -8});

    staff->m_byStaffKind = CKVStaff::KIND_FREE_LINE;
    CKVMeas* free = Setup(4, 4, 0, 0, 1);
    free->m_byInitClef = 1;
    CKVMsg* note = Insert(free, {.start = 0, .y = -10});
    ASSERT_NE(note, nullptr);
    EXPECT_LE(note->m_nPosY, 0);
    SetDrumTable(nullptr);
}

TEST_F(InsertTest, TheDrumClefTakesTheKitsHeadForTheRow)
{
    kvtest::DrumKitFields fields;
    fields.defaultHeads[12] = 4; // y -8 at L = 16
    std::vector<BYTE> kit = kvtest::MakeDrumKitEntry("Standard", fields);
    CPtrArray table;
    table.Add(kit.data());
    SetDrumTable(&table);
    unsigned char head[kDrumKitRecordSize] = {};
    std::memcpy(head + kDrumKitRecordNameOffset, "Standard", 8);
    score->Staff(0)->SetHead(kDrumKitRecordSize, head);

    CKVMeas* m = Setup(4, 4);
    m->m_byInitClef = 8;
    // The kit's default head for the row at y -8 is 4, and the note there takes it. A note far off
    // every row, at -400, gets the plain head 1.
    CKVMsg* onRow = Insert(m, {.start = 0, .y = -8});
    ASSERT_NE(onRow, nullptr);
    EXPECT_EQ(onRow->m_wHeadType, 4);
    // Far off the kit's rows the plain head is used.
    CKVMsg* far = Insert(m, {.start = 240, .y = -400});
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->m_wHeadType, 1);
    SetDrumTable(nullptr);
}

} // namespace
