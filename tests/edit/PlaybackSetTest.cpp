// What the playback and dynamics dialogs set (velocities, tempi, programs,
// stem directions per voice) and multi-measure rests expanded again.

#include "model/MeasPlace.h"
#include "support/SelectionSupport.h"
#include "support/UndoSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kvtest::CanonicalDump;
using kvtest::ExpectRoundTrip;
using kvtest::ScoreBuilder;

// Checks what the playback and dynamics dialog calls and the multi-measure rest expansion do to
// the document. Each test builds notes or symbols into a small score through the shared builder,
// selects measures or rectangles, calls one document method, and reads fields of the live measures
// back. Several edits are wrapped in ExpectRoundTrip, and many are preceded by ResetBackup, or by
// ResetBackup then ObjectBackup(1). RestExpandTest swaps in a two-staff, six-measure score with
// page geometry, and RestExpandKeepsTest runs one body over four ColumnRow cases.
class PlaybackSetTest : public kvtest::SelectionTest {
protected:
    // Four quarters of voice 1 in measure 0 of staff 0.
    void FourQuarters()
    {
        // Gives x of 0, 64, 128 and 192 and y of 0, -8, -16 and -24, so each note has its own
        // position; the overlap test picks one out by its hit box.
        for (short i = 0; i < 4; ++i)
            score->Note(Meas(0, 0), {.x = static_cast<short>(64 * i), .y = static_cast<short>(-8 * i)});
    }

    // Byte 1 of each note's head; -1 for a head too short to hold it.
    std::vector<int> Velocities(int staff, int meas)
    {
        std::vector<int> out;
        // GetMeasure takes the measure before the staff, the reverse of this helper's parameters.
        CKVMeas* live = Doc().GetMeasure(meas, staff, 0);
        for (short i = 0; i < live->GetMsgNum(); ++i) {
            const CKVMsg* note = live->GetMsg(i);
            // Only notes are collected, so rests and other symbols do not shift the positions in
            // the returned list.
            if (note->m_byKind == MSG_NOTE)
                out.push_back(note->m_wHeadLen >= 2 ? note->m_pHead[1] : -1);
        }
        return out;
    }

    // The cast to short turns an unset marker of 0xFFFF into -1, which is what the measure-4 check
    // expects.
    int Tempo(int staff, int meas) { return static_cast<short>(Doc().GetMeasure(meas, staff, 0)->m_wMarker); }
};

TEST_F(PlaybackSetTest, RampNumbersTheNotesOfEachStaff)
{
    FourQuarters();
    score->Note(Meas(1, 0), {.x = 0});
    SelectMeas(0, 0);
    SelectMeas(1, 0);
    ExpectRoundTrip(Doc(), [&] { Doc().SetVelocitySelNote(1, 40, 100, 2); });
    // The expected values rise by 15 per note, a quarter of the 60 between 40 and 100, so the
    // fourth note stops at 85 rather than 100.
    EXPECT_EQ(Velocities(0, 0), (std::vector<int> {40, 55, 70, 85}));
    // The other staff counts from its own first note.
    EXPECT_EQ(Velocities(1, 0), (std::vector<int> {40}));
    EXPECT_EQ(Doc().m_bModified, 1);
}

TEST_F(PlaybackSetTest, VelocityModesClampToTheMidiRange)
{
    score->Note(Meas(0, 0), {.x = 0});
    SelectMeas(0, 0);
    struct Case {
        short a;
        short mode;
        int from;
        int expected;
    };
    // The first call of each round sets the note to from with mode 1, so every case starts from a
    // known velocity. In the mode 4 case, 10 plus -30 is -20, which clamps to 0. The mode 5 case
    // expects the previous 60 to stay.
    const Case cases[] = {{200, 3, 100, 127}, {-30, 4, 10, 0}, {300, 1, 50, 127}, {-5, 1, 50, 0}, {50, 5, 60, 60}};
    for (const Case& c : cases) {
        Doc().SetVelocitySelNote(1, static_cast<short>(c.from), 0, 1);
        Doc().SetVelocitySelNote(1, c.a, 0, c.mode);
        EXPECT_EQ(Velocities(0, 0), (std::vector<int> {c.expected})) << "mode " << c.mode << " a " << c.a;
    }
}

TEST_F(PlaybackSetTest, OverlappingRecordsReachEachNoteOnce)
{
    FourQuarters();
    std::vector<CKVMsg*> notes;
    for (short i = 0; i < 4; ++i)
        notes.push_back(Meas(0, 0)->GetMsg(i));
    // The rectangle around note 1 and the whole-measure selection both cover note 1, which makes
    // two records.
    SelectRect(Around(HitOf(notes[1])));
    SelectMeas(0, 0);
    ASSERT_EQ(Records(), 2);
    Doc().SetVelocitySelNote(1, 40, 100, 2);
    // Note 1 comes first in the ramp, as the rectangle record does, and no note is numbered twice.
    EXPECT_EQ(Velocities(0, 0), (std::vector<int> {55, 40, 70, 85}));
    Doc().SetVelocitySelNote(1, 10, 0, 4);
    // Mode 4 adds 10 to each note exactly once, even though note 1 sits in both records.
    EXPECT_EQ(Velocities(0, 0), (std::vector<int> {65, 50, 80, 95}));
}

TEST_F(PlaybackSetTest, ShortHeadsAreSkippedAndResetGivesEveryVoice100)
{
    CKVMsg* a = score->Note(Meas(0, 0), {.x = 0});
    CKVMsg* b = score->Note(Meas(0, 0), {.x = 64, .voice = 2});
    CKVMsg* bare = score->Note(Meas(0, 0), {.x = 128, .voice = 3});
    unsigned char one = 7;
    // Cuts the head to one byte, 7, so Velocities reports -1 for this note.
    bare->SetHead(1, &one);
    for (CKVMsg* note : {a, b}) {
        MidiNoteHead head = ScoreBuilder::GetMidiHead(note);
        head.byVelocity = 20;
        ScoreBuilder::SetMidiHead(note, head);
    }
    SelectMeas(0, 0);
    Doc().SetVelocitySelNote(0, 90, 0, 1);
    // With 0 as the first argument, the notes of voices 1 and 2 both get 90, and the one-byte head
    // is left alone.
    EXPECT_EQ(Velocities(0, 0), (std::vector<int> {90, 90, -1}));
    ExpectRoundTrip(Doc(), [&] { Doc().ResetVelocity(0); });
    EXPECT_EQ(Velocities(0, 0), (std::vector<int> {100, 100, -1}));
    // The short head's only byte keeps its value through the reset.
    EXPECT_EQ(Doc().GetMeasure(0, 0, 0)->GetMsg(2)->m_pHead[0], 7);
}

TEST_F(PlaybackSetTest, TempoRampsScalesAddsAndClears)
{
    ExpectRoundTrip(Doc(), [&] {
        Doc().ResetBackup();
        Doc().SetTempo(0, 3, 60, 120, 1);
    });
    for (int staff = 0; staff < 2; ++staff) {
        EXPECT_EQ((std::vector<int> {Tempo(staff, 0), Tempo(staff, 1), Tempo(staff, 2), Tempo(staff, 3)}),
                  (std::vector<int> {60, 80, 100, 120}));
        EXPECT_EQ(Tempo(staff, 4), -1);
    }
    Doc().ResetBackup();
    Doc().SetTempo(3, 0, 10, 20, 0);
    Doc().ResetBackup();
    // The same range given backwards still puts 80 at measure 1, as the forward ramp did, and it
    // overwrites the mode 0 values from the call before.
    Doc().SetTempo(3, 0, 60, 120, 1);
    EXPECT_EQ(Tempo(1, 1), 80);

    Doc().GetMeasure(5, 0, 0)->m_wMarker = 380;
    Doc().ResetBackup();
    Doc().SetTempo(5, 6, 50, 0, 3);
    // 380 plus 50 is 430, which clamps to 400. The 170 at measure 6 fits an unmarked measure being
    // taken as 120 before 50 is added.
    EXPECT_EQ(Tempo(0, 5), 400);
    EXPECT_EQ(Tempo(0, 6), 170);
    Doc().ResetBackup();
    Doc().SetTempo(7, 7, 50, 0, 2);
    // Fits mode 2 scaling the unmarked 120 by 50 percent.
    EXPECT_EQ(Tempo(1, 7), 60);
    Doc().ResetBackup();
    Doc().SetTempo(7, 7, 900, 0, 0);
    // 900 is clamped down to 400.
    EXPECT_EQ(Tempo(1, 7), 400);
    Doc().ResetBackup();
    Doc().SetTempo(7, 7, 0, 0, 4);
    // Mode 4 returns the marker to the unset value 0xFFFF.
    EXPECT_EQ(Doc().GetMeasure(7, 1, 0)->m_wMarker, 0xFFFF);
    // The tempi are stored and read back.
    EXPECT_NE(kvtest::StoredDump(Doc()).find("marker"), std::string::npos);
    // Measures past the score are skipped.
    Doc().ResetBackup();
    Doc().SetTempo(8, 20, 90, 0, 0);
    EXPECT_EQ(Tempo(0, 8), 90);
}

TEST_F(PlaybackSetTest, TimbreTakesVoicesOneToEightOfAStaff)
{
    const std::string before = CanonicalDump(Doc());
    for (int voice : {0, 9})
        Doc().SetTimbre(0, static_cast<unsigned char>(voice), 5);
    Doc().SetTimbre(5, 2, 5);
    Doc().SetTimbre(-1, 2, 5);
    EXPECT_EQ(CanonicalDump(Doc()), before);
    ExpectRoundTrip(Doc(), [&] {
        Doc().ResetBackup();
        Doc().ObjectBackup(1);
        Doc().SetTimbre(0, 2, 5);
    });
    // Voice 2 is stored at index 1, so voices one to eight map to indexes zero to seven.
    EXPECT_EQ(score->Staff(0)->m_byVoiceSecond[1], 5);
}

TEST_F(PlaybackSetTest, StemDirectionsPerVoice)
{
    CKVMsg* one = score->Note(Meas(0, 0), {.x = 0, .y = -8});
    CKVMsg* two = score->Note(Meas(0, 0), {.x = 64, .y = -8, .voice = 2});
    // Heights of opposite signs let each later check see which notes changed.
    one->m_lHeight = -20;
    two->m_lHeight = 20;
    unsigned char table[8] = {0x12, 0x01, 0, 0, 0, 0, 0, 0};
    const std::string before = CanonicalDump(Doc());
    Doc().UpdateNoteDirection(1, nullptr);
    Doc().UpdateNoteDirection(9, table);
    // Neither a null table nor voice 9 changes anything.
    EXPECT_EQ(CanonicalDump(Doc()), before);

    ExpectRoundTrip(Doc(), [&] {
        Doc().ResetBackup();
        Doc().ObjectBackup(1);
        Doc().UpdateNoteDirection(1, table);
    });
    EXPECT_GT(Doc().GetMeasure(0, 0, 0)->GetMsg(0)->m_lHeight, 0);
    // With voice 1 given, the voice-2 note also ends with a positive height.
    EXPECT_GT(Doc().GetMeasure(0, 0, 0)->GetMsg(1)->m_lHeight, 0);

    // Voice 0: each symbol by its own voice's entry.
    Doc().ResetBackup();
    Doc().ObjectBackup(1);
    Doc().UpdateNoteDirection(0, table);
    EXPECT_GT(Doc().GetMeasure(0, 0, 0)->GetMsg(0)->m_lHeight, 0);
    // Unlike the voice-1 call, this leaves the voice-2 note with a negative height.
    EXPECT_LT(Doc().GetMeasure(0, 0, 0)->GetMsg(1)->m_lHeight, 0);
}

class RestExpandTest : public kvtest::SelectionTest {
protected:
    kvtest::ScoreShape Shape() override { return {.staves = 2, .measures = 6, .pageGeometry = true}; }
};

TEST_F(RestExpandTest, AFourMeasureRestAtTheEndBecomesFourMeasures)
{
    for (int staff = 0; staff < 2; ++staff) {
        score->Setup(Meas(staff, 5), {.beats = 3, .beatUnit = 4});
        // m_wObjWord holds how many measures the compressed rest stands for.
        score->Symbol(Meas(staff, 5), MSG_MULTIREST, 0)->m_wObjWord = 4;
    }
    // A first argument of 0 asks about the whole score; TheSelectedRangeOnly shows that 1 limits
    // it to the selection.
    EXPECT_EQ(Doc().IsRestComp(1, 0), 1);
    ExpectRoundTrip(Doc(), [&] {
        Doc().ResetBackup();
        Doc().ObjectBackup(1);
        Doc().UnCompressRestMeas(0);
    });
    EXPECT_EQ(Doc().IsRestComp(1, 0), 0);
    // Six measures, less the compressed one, plus the four it stands for, make nine.
    ASSERT_EQ(score->System()->GetMeasNum(), 9);
    for (int staff = 0; staff < 2; ++staff) {
        // The measure before the rest keeps its four beats; only the expanded measures take the
        // 3/4 setup.
        EXPECT_EQ(Meas(staff, 4)->m_nTimeNum, 4);
        for (int m = 5; m < 9; ++m) {
            SCOPED_TRACE("staff " + std::to_string(staff) + " measure " + std::to_string(m));
            CKVMeas* meas = Meas(staff, m);
            EXPECT_EQ(meas->m_nTimeNum, 3);
            EXPECT_EQ(meas->m_nTimeDen, 4);
            EXPECT_EQ(meas->IsRestCompMeas(nullptr), 0);
            // Only the last expanded measure gets the final bar. The others, from 6 on, also get
            // single start bars.
            EXPECT_EQ(meas->m_byEndBar, m == 8 ? CKVMeas::BAR_FINAL : CKVMeas::BAR_SINGLE);
            if (m > 5) {
                EXPECT_EQ(meas->m_byStartBar, CKVMeas::BAR_SINGLE);
            }
        }
    }
    EXPECT_EQ(Doc().m_bModified, 1);
}

// A staff added after the rests were compressed holds a plain measure in
// their column, where music may then be put: it stays at the column's
// start, whatever it holds.
struct ColumnRow {
    const char* name;
    bool note; // a note there, else a rest alone
    bool beside; // put beside a compressed rest of the staff's own, as a drop does
};

class RestExpandKeepsTest : public RestExpandTest, public ::testing::WithParamInterface<ColumnRow> {};

TEST_P(RestExpandKeepsTest, AStaffWhoseMeasureInTheColumnHoldsMusicKeepsItAtTheColumnsStart)
{
    // Only staff 0 holds the rest, which stands for three measures, so the score grows from six
    // measures to eight.
    score->Symbol(Meas(0, 2), MSG_MULTIREST, 0)->m_wObjWord = 3;
    CKVMsg* put = GetParam().note ? score->Note(Meas(1, 2), {.x = 0, .y = -8})
                                  : ScoreBuilder::Rest(Meas(1, 2), {.x = 0, .y = -8});
    if (GetParam().beside) {
        // Ahead of the music, where a drop leaves it: the measure still
        // reads as a compressed rest.
        CKVMsg* compressed = score->Symbol(Meas(1, 2), MSG_MULTIREST, 0);
        compressed->m_wObjWord = 3;
        auto& refs = Meas(1, 2)->m_arrMsgRef;
        // The measure holds two symbols, so the compressed rest's reference is at index 0 or 1.
        // Moving it to index 0 is what makes IsRestCompMeas report 3.
        const int at = refs.GetAt(0)->dwMsgId == compressed->m_dwMsgId ? 0 : 1;
        MsgRef* ref = refs.GetAt(at);
        refs.RemoveAt(at);
        refs.InsertAt(0, ref);
        ASSERT_EQ(Meas(1, 2)->IsRestCompMeas(nullptr), 3);
    }
    const BYTE held = put->GetMidiKey();
    const BYTE kind = put->m_byKind;
    // A note in the measure after the column, used to check that it moves to measure 5.
    const BYTE after = score->Note(Meas(1, 3), {.x = 0})->GetMidiKey();
    ExpectRoundTrip(Doc(), [&] {
        Doc().ResetBackup();
        Doc().ObjectBackup(1);
        Doc().UnCompressRestMeas(0);
    });
    ASSERT_EQ(score->System()->GetMeasNum(), 8);
    EXPECT_EQ(Doc().IsRestComp(1, 0), 0);
    const auto holds = [&](int meas, BYTE key, BYTE what) {
        CKVMeas* at = Meas(1, meas);
        // Requires exactly one symbol, so in the beside cases staff 1's own compressed rest must
        // be gone.
        return at->GetMsgNum() == 1 && at->GetMsg(0)->GetMidiKey() == key && at->GetMsg(0)->m_byKind == what;
    };
    EXPECT_TRUE(holds(2, held, kind));
    EXPECT_EQ(Meas(1, 3)->GetMsgNum(), 0);
    // Measures 3 and 4 are the new, empty measures of staff 1's column.
    EXPECT_EQ(Meas(1, 4)->GetMsgNum(), 0);
    EXPECT_TRUE(holds(5, after, MSG_NOTE));
}

INSTANTIATE_TEST_SUITE_P(Rows, RestExpandKeepsTest,
                         ::testing::Values(ColumnRow {"Notes", true, false}, ColumnRow {"RestAlone", false, false},
                                           ColumnRow {"NotesBesideACompressedRest", true, true},
                                           ColumnRow {"RestBesideACompressedRest", false, true}),
                         [](const ::testing::TestParamInfo<ColumnRow>& info) { return info.param.name; });

TEST_F(RestExpandTest, TheSelectedRangeOnly)
{
    score->Symbol(Meas(0, 1), MSG_MULTIREST, 0)->m_wObjWord = 2;
    score->Symbol(Meas(0, 4), MSG_MULTIREST, 0)->m_wObjWord = 3;
    EXPECT_EQ(Doc().IsRestComp(0, 0), 0);
    SelectMeas(0, 1);
    // Selecting measure 1 makes the selection-only query see its compressed rest.
    EXPECT_EQ(Doc().IsRestComp(0, 0), 1);
    Doc().ResetBackup();
    Doc().ObjectBackup(1);
    Doc().UnCompressRestMeas(1);
    // Only the two-measure rest expands: six less one plus two gives seven.
    EXPECT_EQ(score->System()->GetMeasNum(), 7);
    // The three-measure rest was at measure 4. It shifts to 5 and still reads as compressed.
    EXPECT_EQ(Meas(0, 5)->IsRestCompMeas(nullptr), 3);
    EXPECT_EQ(Meas(0, 2)->m_byEndBar, CKVMeas::BAR_SINGLE);
    EXPECT_EQ(Meas(0, 2)->m_byStartBar, CKVMeas::BAR_SINGLE);
}

} // namespace
