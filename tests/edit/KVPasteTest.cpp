// Pasting clipboard images measure by measure: where the music lands, what
// undo gives back, transposition between staves, measures that take
// nothing, and copies that must leave their source alone.

#include "support/CanonicalDump.h"
#include "support/ClipboardSupport.h"
#include "support/UndoSupport.h"
#include "support/ScoreIntegrity.h"
#include "support/Spelling.h"
#include "support/VoiceMusic.h"

#include "AllocHook.h"
#include "edit/PasteState.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>

namespace {

using kvtest::ImageBuffer;

class PasteTest : public kvtest::ClipboardTest {
protected:
    std::vector<short> StartTimes(CKVMeas* m)
    {
        std::vector<short> times;
        for (CKVMsg* msg : Timed(m))
            times.push_back(msg->m_nStartTime);
        return times;
    }

    CKVMsg* OtherOf(CKVMeas* m, BYTE kind)
    {
        for (short i = 0; i < m->GetMsgNum(); ++i) {
            if (m->GetMsg(i)->m_byKind == kind)
                return m->GetMsg(i);
        }
        return nullptr;
    }
};

TEST_F(PasteTest, MeasurePasteLandsAtTheCursorAndIsOneUndoStep)
{
    FillMeasure(Meas(0, 1));
    ImageBuffer image;
    CopyMeasure(image, 0, 1);
    CursorAt(1, 3);
    const std::string before = kvtest::CanonicalDump(Doc());

    ASSERT_EQ(Paste(image), 1);
    CKVMeas* target = Meas(1, 3);
    EXPECT_EQ(StartTimes(target), (std::vector<short> {0, 240, 480}));
    const auto notes = Timed(target);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0]->m_nPosX, 0);
    CKVMsg* text = OtherOf(target, MSG_TEXT2);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->m_nPosX - notes[0]->m_nPosX, 10);
    EXPECT_EQ(nPasteEndMeas, 3);
    EXPECT_EQ(nPasteEndPos, 192);
    EXPECT_TRUE(Doc().m_bModified);

    const std::string pasted = kvtest::CanonicalDump(Doc());
    Doc().MultiUndoStart();
    EXPECT_EQ(kvtest::CanonicalDump(Doc()), before);
    Doc().MultiRedoStart();
    EXPECT_EQ(kvtest::CanonicalDump(Doc()), pasted);
}

TEST_F(PasteTest, KeysFollowTheStavesTranspositionWithinMidiRange)
{
    score->Staff(0)->m_wStaffWord = 5;
    score->Staff(1)->m_wStaffWord = 0;
    Note(Meas(0, 1), {.x = 0}, 126);
    ImageBuffer image;
    CopyMeasure(image, 0, 1);
    CursorAt(1, 1);
    ASSERT_EQ(Paste(image), 1);
    const auto pasted = Timed(Meas(1, 1));
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0]->GetMidiKey(), 127);
    // The image keeps its own key.
    EXPECT_EQ(Timed(Meas(0, 1))[0]->GetMidiKey(), 126);
}

TEST_F(PasteTest, MeasuresThatCannotTakeMusicAreLeftAlone)
{
    FillMeasure(Meas(0, 1));
    ImageBuffer image;
    CopyMeasure(image, 0, 1);

    // No length: nothing to divide the widths or the paste end by.
    Meas(1, 2)->m_nLength = 0;
    CursorAt(1, 2);
    const std::string before = kvtest::CanonicalDump(Doc());
    ASSERT_EQ(Paste(image), 1);
    EXPECT_EQ(kvtest::CanonicalDump(Doc()), before);

    // Too little free memory: the staff paste refuses before any change,
    // and the paste says it failed.
    host.freeBytes = 999999;
    CursorAt(1, 3);
    const std::string roomless = kvtest::CanonicalDump(Doc());
    ASSERT_EQ(Paste(image), -1);
    EXPECT_EQ(kvtest::CanonicalDump(Doc()), roomless);
    host.freeBytes.reset();

    // A compressed multi-measure rest stands for whole measures.
    CKVMsg* rest = score->Symbol(Meas(1, 4), MSG_MULTIREST, 0);
    rest->m_wObjWord = 4;
    ASSERT_NE(Meas(1, 4)->IsRestCompMeas(nullptr), 0);
    CursorAt(1, 4);
    const short count = Meas(1, 4)->GetMsgNum();
    const std::string resting = kvtest::CanonicalDump(Doc());
    ASSERT_EQ(Paste(image), 1);
    EXPECT_EQ(Meas(1, 4)->GetMsgNum(), count);
    EXPECT_EQ(kvtest::CanonicalDump(Doc()), resting);
}

TEST_F(PasteTest, OverwriteDropsWhatRunsPastTheMeasure)
{
    FillMeasure(Meas(0, 1));
    ImageBuffer image;
    CopyMeasure(image, 0, 1);
    auto temp = std::unique_ptr<CKVSystem>(kvclip::NewTempSystem(Doc()));
    DWORD pos = 0;
    ASSERT_EQ(temp->Construct(image.data, pos, image.size), 1);
    CKVMeas* source = temp->GetStaff(0)->GetMeas(0);

    // Two quarters stand; of three more pasted from the middle, one fits.
    CKVMeas* target = Meas(1, 5);
    Note(target, {.x = 0});
    Note(target, {.x = 64});
    EXPECT_EQ(target->CopyMsg(128, 0, source, 1, 0), nullptr);
    EXPECT_EQ(Timed(target).size(), 4u);
    EXPECT_EQ(nPasteEndMeas, 5);
    EXPECT_EQ(nPasteEndPos, 256);
    for (short i = 0; i < target->GetMsgNum(); ++i)
        EXPECT_LE(target->GetMsg(i)->m_nPosX, CKVMeas::SCALE);
}

TEST_F(PasteTest, APlainCopyLeavesItsSourceAsItWas)
{
    CKVMeas* m = Meas(0, 1);
    CKVMsg* group = score->Beam(m, {.x = 0, .code = DUR_EIGHTH});
    score->Rest(group, {.x = 0, .code = DUR_EIGHTH});
    CKVMsg* a = score->Note(group, {.x = 32, .code = DUR_EIGHTH});
    CKVMsg* b = score->Note(group, {.x = 64, .code = DUR_EIGHTH});
    score->Rest(group, {.x = 96, .code = DUR_EIGHTH});
    for (CKVMsg* note : {a, b})
        kvtest::ScoreBuilder::SetMidiHead(note, MidiNoteHead {.byKey = 60});
    m->ResetGetNextMsg(kChordsWhole, kWalkTimeOrder, kWalkOwnStaff, kWalkTimedOnly);
    const std::string before = kvtest::CanonicalDump(Doc());

    for (short kind : {SelRect::kMeas, SelRect::kStaff}) {
        Doc().RemoveAllSelRect(kResetDrag, kClearSelRects);
        if (kind == SelRect::kMeas)
            SelectMeas(0, 1);
        else
            SelectStaff(0);
        ImageBuffer image;
        ASSERT_GT(Copy(image), 8u);
        Doc().RemoveAllSelRect(kResetDrag, kClearSelRects);
        EXPECT_EQ(kvtest::CanonicalDump(Doc()), before) << kind;
    }
}

TEST_F(PasteTest, AFailedAllocationKeepsBufferAndScoreAndCutsNothing)
{
    FillMeasure(Meas(0, 1));
    SelectMeas(0, 1);
    ImageBuffer image;
    const std::string before = kvtest::CanonicalDump(Doc());
    // Every counted allocation of a cut in turn, up to the last one, the
    // image buffer's.
    for (int n = 1;; ++n) {
        ASSERT_LT(n, 10000);
        unsigned char* kept = image.data;
        KvFailAllocationAfter(n);
        host.ScriptAnswer(IDNO);
        const DWORD size = Doc().CopyDataToMem(image.data, 0, 1);
        KvFailAllocationAfter(0);
        if (size != 0xFFFFFFFFu)
            break;
        EXPECT_EQ(image.data, kept) << n;
        EXPECT_EQ(kvtest::CanonicalDump(Doc()), before) << n;
    }
    // Too little memory to back the selected measures up: a cut keeps the
    // buffer, and a drag move makes no image, or a paste or drop would
    // double the music that stays.
    FillMeasure(Meas(0, 2));
    Doc().RemoveAllSelRect(kResetDrag, kClearSelRects);
    SelectMeas(0, 2);
    Doc().ResetBackup();
    const std::string copied = kvtest::CanonicalDump(Doc());
    unsigned char* kept = image.data;
    host.freeBytes = 999999;
    host.ScriptAnswer(IDNO);
    EXPECT_EQ(Doc().CopyDataToMem(image.data, 0, 1), 0xFFFFFFFFu);
    host.ScriptAnswer(IDNO);
    EXPECT_EQ(Doc().SelRectMouseDrag(0, 1), 0);
    host.freeBytes.reset();
    EXPECT_EQ(image.data, kept);
    EXPECT_EQ(Doc().m_pDragImage, nullptr);
    EXPECT_EQ(kvtest::CanonicalDump(Doc()), copied);
}

TEST_F(PasteTest, MeasureHelpers)
{
    CKVMeas* m = Meas(0, 2);
    // Five quarters in a 4/4 measure: the last ends past the length.
    for (int i = 0; i < 5; ++i)
        Note(m, {.x = static_cast<short>(40 * i)});
    m->UpdateStartTime(1, 0, 0, 0);
    m->DeleteMsgByTime(1);
    EXPECT_EQ(Timed(m).size(), 4u);

    // A voice moves from an x on; a group that starts before it stays.
    CKVMsg* group = score->Beam(m, {.x = 10, .code = DUR_EIGHTH, .voice = 2});
    score->Note(group, {.x = 10, .code = DUR_EIGHTH, .voice = 2});
    score->Note(group, {.x = 60, .code = DUR_EIGHTH, .voice = 2});
    m->OffsetX(1, 80, 5);
    m->OffsetX(2, 50, 5);
    std::vector<short> xs;
    for (CKVMsg* msg : Timed(m))
        xs.push_back(msg->m_nPosX);
    EXPECT_EQ(xs, (std::vector<short> {0, 10, 40, 60, 85, 125}));

    // A group starting at the x moves with its members.
    CKVMeas* later = Meas(0, 5);
    for (short x : {0, 64})
        Note(later, {.x = x});
    CKVMsg* moved = score->Beam(later, {.x = 128, .code = DUR_EIGHTH});
    score->Note(moved, {.x = 128, .code = DUR_EIGHTH});
    score->Note(moved, {.x = 160, .code = DUR_EIGHTH});
    later->OffsetX(1, 64, 10);
    xs.clear();
    for (CKVMsg* msg : Timed(later))
        xs.push_back(msg->m_nPosX);
    EXPECT_EQ(xs, (std::vector<short> {0, 74, 138, 170}));
    EXPECT_EQ(moved->m_nPosX, 138);

    CKVMsg model;
    model.m_byKind = MSG_TEXT2;
    model.m_nPosX = 77;
    model.m_dwMsgId = 4711;
    CKVMsg* added = m->InsertNewMsg(model);
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added->m_dwMsgId, 4711u);
    EXPECT_EQ(added->m_pParent, m);
    EXPECT_EQ(added->m_nPosX, 77);

    CKVMsg* rest = score->Symbol(Meas(0, 3), MSG_MULTIREST, 0);
    rest->m_wObjWord = 2;
    EXPECT_EQ(Meas(0, 3)->InsertNewMsg(model), nullptr);
    EXPECT_EQ(Meas(0, 3)->InsertMsgByLeftShift(model.m_nPosX, added, 0), nullptr);
}

// Heights of C4 to E5 on the treble staves of the paged score.
constexpr short kScale[] = {5, 2, 0, -4, -7, -10, -13, -16, -19, -22};
constexpr short kC4 = kScale[0];
constexpr short kD4 = kScale[1];
constexpr short kE4 = kScale[2];
constexpr short kF4 = kScale[3];
constexpr short kG4 = kScale[4];
constexpr short kA4 = kScale[5];
constexpr short kB4 = kScale[6];
constexpr short kC5 = kScale[7];
constexpr short kD5 = kScale[8];
constexpr short kE5 = kScale[9];

// How a user brings music from one place to another.
enum class Carried { kPasted, kDragCopied, kDragMoved };

class PasteOrderTest : public kvtest::ClipboardTest {
protected:
    // A fresh score for each row.
    void Fresh()
    {
        score = std::make_unique<kvtest::ScoreBuilder>(Shape());
        kvtest::StartUndoRecording(Doc());
        Doc().JumpToPage(0);
    }

    CKVMsg* Eighth(CKVObject* m, short x, short y, BYTE voice = 1)
    {
        return score->Note(m, {.x = x, .y = y, .code = DUR_EIGHTH, .voice = voice});
    }
    CKVMsg* Quarter(CKVObject* m, short x, short y, BYTE voice = 1)
    {
        return score->Note(m, {.x = x, .y = y, .voice = voice});
    }

    // A C5 quarter to carry in measure 0; in measure 2 a group of eighths
    // C4 D4 closed by grace F4 just left of the caret at 128, a lone grace E4
    // left of that F4, and the G4 quarter the E4 leads into past the caret.
    void GracesAcrossAGroupsEnd()
    {
        Quarter(Meas(0, 0), 0, kC5);
        CKVMsg* group = score->Beam(Meas(0, 2), {.x = 64, .code = DUR_EIGHTH});
        Eighth(group, 64, kC4);
        Eighth(group, 96, kD4);
        score->Grace(group, {.x = 125, .y = kF4, .code = DUR_EIGHTH});
        score->Grace(Meas(0, 2), {.x = 118, .y = kE4, .code = DUR_EIGHTH});
        Quarter(Meas(0, 2), 152, kG4);
    }

    // Deletes a note as a user does: a rectangle around it, then delete.
    void DeleteNote(CKVMsg* note)
    {
        Doc().RemoveAllSelRect(kResetDrag, kClearSelRects);
        Doc().UpdateMeasXY(-1);
        SelectRect(Around(HitOf(note)));
        Doc().ResetBackup();
        ASSERT_NE(Doc().DeleteMsgOnSelRect(note->m_byVoice), 0);
        Doc().RemoveAllSelRect(kResetDrag, kClearSelRects);
    }

    // Measures [first, last] of staff 0 brought to the caret at `caret` of
    // measure `target`, as the row's user does; the drop with `overwrite`.
    void Carry(Carried how, int first, int last, int target, short caret, int overwrite = 0, BYTE voice = 0)
    {
        Doc().RemoveAllSelRect(kResetDrag, kClearSelRects);
        // More than one measure goes by the staff of their block (three
        // measures a block); empty measures after the music go along empty.
        if (last > first)
            SelectBlockStaff(0, first / 3);
        else
            SelectMeas(0, first);
        if (how == Carried::kPasted) {
            ImageBuffer image;
            ASSERT_GT(Copy(image), 8u);
            CursorAt(0, target);
            Doc().m_nCaretPos = caret;
            ASSERT_EQ(Paste(image, voice), 1);
            return;
        }
        Doc().ResetBackup();
        ASSERT_EQ(Doc().SelRectMouseDrag(0, how == Carried::kDragMoved ? 1 : 0), 1);
        CursorAt(0, target);
        Doc().m_nCaretPos = caret;
        ASSERT_EQ(Doc().SelRectMouseDrop(voice, overwrite, 0), 1);
    }

    // A voice of a measure as its notes sound, in order: "C4~ C4-E4-G4 rest
    // grace:E5", a tie on marked "~".
    std::string Heard(int meas, BYTE voice = 1)
    {
        std::string text;
        for (const kvtest::Sounded& s : kvtest::MusicOfVoice(*Meas(0, meas), voice)) {
            std::string one = s.grace ? "grace:" : "";
            if (s.rest)
                one += "rest";
            for (size_t k = 0; k < s.keys.size(); ++k)
                one += (k ? "-" : "") + kvtest::KeyName(s.keys[k].first) + (s.keys[k].second ? "~" : "");
            text += (text.empty() ? "" : " ") + one;
        }
        return text;
    }

    // Whether the notes, rests and chords of a voice stand left to right in
    // the order they start.
    bool PlacesFollowStarts(int meas, BYTE voice = 1)
    {
        short last = SHRT_MIN;
        for (const kvtest::Sounded& s : kvtest::MusicOfVoice(*Meas(0, meas), voice)) {
            if (s.grace)
                continue;
            if (s.x < last)
                return false;
            last = s.x;
        }
        return true;
    }

    // Two symbols of a voice at one place, but for the notes of a chord.
    std::vector<short> SharedPlaces(int meas, BYTE voice = 1)
    {
        std::set<short> seen;
        std::vector<short> shared;
        for (const kvtest::Sounded& s : kvtest::MusicOfVoice(*Meas(0, meas), voice))
            if (!seen.insert(s.x).second)
                shared.push_back(s.x);
        return shared;
    }
};

// A paste or a drop at the caret puts the pasted music between the old
// music before the caret and the old music from it on, each in its order,
// whatever spacing the source has: an evenly spaced source of full measures
// is not the only one. Before, the old music made room only for the pasted
// music's length in time, so a pasted symbol standing further right than
// its time landed on or past the old music.
TEST_F(PasteOrderTest, PastedMusicStandsBetweenTheOldMusicAroundTheCaret)
{
    // What a target measure's voice must sound: the measure's offset from
    // the target, the voice, its notes.
    using Sounds = std::tuple<int, BYTE, std::string>;
    struct Row {
        std::string name;
        // Fills the source measures from measure 0 of staff 0 and the
        // target; gives the source's last measure.
        std::function<int()> fill;
        int target;
        short caret;
        std::vector<Sounds> heard;
        // The voice the music is brought into; 0 keeps each in its own.
        BYTE voice = 0;
        // Grace notes too many for the room they get may share places.
        bool piled = false;
    };
    // Eighths C4, D4 and a chord C4-E4-G4, D4 deleted: the chord keeps its
    // place but starts an eighth earlier.
    const auto deletedBeforeAChord = [&] {
        CKVMeas* m = Meas(0, 0);
        Eighth(m, 0, kC4);
        CKVMsg* d = Eighth(m, 32, kD4);
        score->Chord(m, {.x = 64, .code = DUR_EIGHTH}, {kC4, kE4, kG4});
        score->Settle();
        DeleteNote(d);
    };
    std::vector<Row> rows {
        {"eighths C4 D4 and a chord, D4 deleted",
         [&] {
             Eighth(Meas(0, 2), 0, kC4);
             deletedBeforeAChord();
             return 0;
         },
         2, 0, {{0, 1, "C4 C4-E4-G4 C4"}}},
        {"the same at the caret in the middle of a measure",
         [&] {
             for (short i = 0; i < 4; ++i)
                 Quarter(Meas(0, 2), static_cast<short>(64 * i), kScale[4 + i]);
             deletedBeforeAChord();
             return 0;
         },
         2, 128, {{0, 1, "G4 A4 C4 C4-E4-G4 B4 C5"}}},
        {"quarters entered at x 0, 100 and 200",
         [&] {
             Quarter(Meas(0, 0), 0, kC4);
             Quarter(Meas(0, 0), 100, kD4);
             Quarter(Meas(0, 0), 200, kE4);
             Quarter(Meas(0, 2), 0, kF4);
             score->Settle();
             return 0;
         },
         2, 0, {{0, 1, "C4 D4 E4 F4"}}},
        {"sixteenths spaced wider than their time",
         [&] {
             for (short i = 0; i < 4; ++i)
                 score->Note(Meas(0, 0), {.x = static_cast<short>(24 * i), .y = kScale[i],
                                          .code = DUR_16TH});
             Quarter(Meas(0, 2), 0, kG4);
             score->Settle();
             return 0;
         },
         2, 0, {{0, 1, "C4 D4 E4 F4 G4"}}},
        {"a half shortened to an eighth before a quarter",
         [&] {
             Eighth(Meas(0, 0), 0, kC4);
             Quarter(Meas(0, 0), 128, kD4);
             Quarter(Meas(0, 2), 0, kE4);
             score->Settle();
             return 0;
         },
         2, 0, {{0, 1, "C4 D4 E4"}}},
        {"a rest after the deleted note",
         [&] {
             CKVMeas* m = Meas(0, 0);
             Eighth(m, 0, kC4);
             CKVMsg* d = Eighth(m, 32, kD4);
             kvtest::ScoreBuilder::Rest(m, {.x = 64, .code = DUR_EIGHTH});
             Eighth(m, 96, kE4);
             Eighth(Meas(0, 2), 0, kF4);
             score->Settle();
             DeleteNote(d);
             return 0;
         },
         2, 0, {{0, 1, "C4 rest E4 F4"}}},
        {"a grace note after the deleted note",
         [&] {
             CKVMeas* m = Meas(0, 0);
             Eighth(m, 0, kC4);
             CKVMsg* d = Eighth(m, 32, kD4);
             score->Grace(m, {.x = 56, .y = kG4, .code = DUR_EIGHTH});
             Eighth(m, 64, kE4);
             Eighth(Meas(0, 2), 0, kF4);
             score->Settle();
             DeleteNote(d);
             return 0;
         },
         2, 0, {{0, 1, "C4 grace:G4 E4 F4"}}},
        {"a grace note standing far left of its note, at the caret after an old note",
         [&] {
             score->Grace(Meas(0, 0), {.x = 10, .y = kG4, .code = DUR_EIGHTH});
             Quarter(Meas(0, 0), 208, kC4);
             Quarter(Meas(0, 2), 0, kD4);
             score->Settle();
             return 0;
         },
         2, 192, {{0, 1, "D4 grace:G4 C4"}}},
        {"a grace note and a group of two before a quarter, the caret after them",
         [&] {
             Quarter(Meas(0, 0), 0, kE4);
             Quarter(Meas(0, 2), 0, kC4);
             score->Grace(Meas(0, 2), {.x = 91, .y = kG4, .code = DUR_EIGHTH});
             // A group of grace notes as a file gives it: the group itself
             // carries no grace flag.
             CKVMsg* group = score->Beam(Meas(0, 2), {.x = 111, .code = DUR_EIGHTH});
             score->Grace(group, {.x = 111, .y = kA4, .code = DUR_EIGHTH});
             score->Grace(group, {.x = 120, .y = kB4, .code = DUR_EIGHTH});
             Quarter(Meas(0, 2), 212, kD4);
             score->Settle();
             return 0;
         },
         2, 128, {{0, 1, "C4 E4 grace:G4 grace:A4 grace:B4 D4"}}},
        {"a grace note that closes a group before the caret, and a lone one left of it, both before an old quarter",
         [&] {
             GracesAcrossAGroupsEnd();
             score->Settle();
             return 0;
         },
         2, 128, {{0, 1, "C4 D4 grace:E4 grace:F4 C5 G4"}}},
        {"three grace notes before the pasted quarter, the first two landing left of an old quarter",
         [&] {
             for (short i = 0; i < 3; ++i)
                 score->Grace(Meas(0, 0), {.x = static_cast<short>(-16 + 4 * i), .y = kScale[4 + i],
                                           .code = DUR_EIGHTH});
             Quarter(Meas(0, 0), 0, kE4);
             Quarter(Meas(0, 2), 0, kC4);
             Quarter(Meas(0, 2), 118, kD4);
             score->Settle();
             return 0;
         },
         2, 128, {{0, 1, "C4 D4 grace:G4 grace:A4 grace:B4 E4"}}},
        {"twelve grace notes before the pasted quarter, too many to stand apart after an old quarter",
         [&] {
             // Each pair rising, the pairs falling: drawn together, a pair
             // may share a place, never two notes of different pairs.
             for (short i = 0; i < 12; ++i)
                 score->Grace(Meas(0, 0), {.x = static_cast<short>(-60 + 5 * i),
                                           .y = kScale[(i / 2) % 4 + (i % 2) * 3], .code = DUR_EIGHTH});
             Quarter(Meas(0, 0), 0, kE4);
             Quarter(Meas(0, 2), 0, kC4);
             Quarter(Meas(0, 2), 118, kD4);
             score->Settle();
             return 0;
         },
         2, 128,
         {{0, 1,
           "C4 D4 grace:C4 grace:F4 grace:D4 grace:G4 grace:E4 grace:A4 grace:F4 grace:B4 grace:C4 grace:F4 "
           "grace:D4 grace:G4 E4"}},
         0, true},
        {"ten grace notes falling before the pasted quarter, more of them than places after an old quarter",
         [&] {
             for (short i = 0; i < 10; ++i)
                 score->Grace(Meas(0, 0), {.x = static_cast<short>(-50 + 5 * i), .y = kScale[9 - i],
                                           .code = DUR_EIGHTH});
             Quarter(Meas(0, 0), 0, kE4);
             Quarter(Meas(0, 2), 0, kC4);
             Quarter(Meas(0, 2), 118, kD4);
             score->Settle();
             return 0;
         },
         2, 128,
         {{0, 1,
           "C4 D4 grace:E5 grace:D5 grace:C5 grace:B4 grace:A4 grace:G4 grace:F4 grace:E4 grace:D4 grace:C4 E4"}},
         0, true},
        {"two voices, a note deleted from the upper one",
         [&] {
             CKVMeas* m = Meas(0, 0);
             Eighth(m, 0, kC5);
             CKVMsg* d = Eighth(m, 32, kD5);
             Eighth(m, 64, kE5);
             score->Note(m, {.x = 0, .y = kC4, .code = DUR_HALF, .voice = 2});
             Eighth(Meas(0, 2), 0, kA4);
             Quarter(Meas(0, 2), 0, kD4, 2);
             score->Settle();
             DeleteNote(d);
             return 0;
         },
         2, 0, {{0, 1, "C5 E5 A4"}, {0, 2, "C4 D4"}}},
        {"two measures with a tie across the bar line",
         [&] {
             Quarter(Meas(0, 0), 0, kC4);
             Quarter(Meas(0, 0), 150, kE4);
             CKVMsg* f = Quarter(Meas(0, 0), 200, kF4);
             score->Tie(f, Quarter(Meas(0, 1), 0, kF4));
             Quarter(Meas(0, 1), 64, kG4);
             Quarter(Meas(0, 3), 0, kD5);
             Quarter(Meas(0, 4), 0, kB4);
             score->Settle();
             return 1;
         },
         3, 0, {{0, 1, "C4 E4 F4~ D5"}, {1, 1, "F4 G4 B4"}}},
        {"an old note tied over the bar line that reads a flat, a B4 pasted before it",
         [&] {
             Quarter(Meas(0, 0), 0, kB4);
             // Bb4 written, Bb4 reading its flat, tied into an A#4 that
             // shows its own sharp.
             CKVMsg* flat = score->Note(Meas(0, 2), {.x = 0, .y = kB4, .accidental = ACCI_FLAT});
             CKVMsg* held = Quarter(Meas(0, 2), 128, kB4);
             CKVMsg* end = score->Note(Meas(0, 3), {.x = 0, .y = kA4, .accidental = ACCI_SHARP});
             for (CKVMsg* note : {flat, held, end})
                 kvtest::ScoreBuilder::SetMidiHead(note, MidiNoteHead {.byKey = 70});
             score->Tie(held, end);
             score->Settle();
             return 0;
         },
         2, 64, {{0, 1, "A#4 B4 A#4~"}, {1, 1, "A#4"}}},
        {"a pasted rest that lands on an old B4",
         [&] {
             CKVMeas* m = Meas(0, 0);
             Eighth(m, 0, kC4);
             CKVMsg* d = Eighth(m, 32, kD4);
             kvtest::ScoreBuilder::Rest(m, {.x = 64, .code = DUR_EIGHTH});
             Eighth(Meas(0, 2), 0, kB4);
             score->Settle();
             DeleteNote(d);
             return 0;
         },
         2, 0, {{0, 1, "C4 rest B4"}}},
        {"a rest and a group of another voice at one place, brought into one voice",
         [&] {
             CKVMeas* m = Meas(0, 0);
             kvtest::ScoreBuilder::Rest(m, {.x = 0});
             CKVMsg* group = score->Beam(m, {.x = 0, .code = DUR_EIGHTH, .voice = 2});
             score->Note(group, {.x = 0, .y = kC5, .code = DUR_EIGHTH, .voice = 2});
             score->Note(group, {.x = 32, .y = kD5, .code = DUR_EIGHTH, .voice = 2});
             Quarter(Meas(0, 2), 0, kF4);
             score->Settle();
             return 0;
         },
         2, 128, {{0, 1, "F4 rest C5 D5"}}, 1},
        {"an old G4 just before a clef change an octave up, which the pasted C4 pushes past it",
         [&] {
             Quarter(Meas(0, 0), 0, kC4);
             constexpr BYTE kTrebleOctaveUp = 5;
             score->ClefChange(Meas(0, 2), 1, kTrebleOctaveUp);
             Quarter(Meas(0, 2), 0, kG4);
             score->Settle();
             return 0;
         },
         2, 0, {{0, 1, "C4 G4"}}},
        {"an old note under a drum clef without a kit just before a change to the treble clef, which the "
         "pasted C4 pushes past it",
         [&] {
             Quarter(Meas(0, 0), 0, kC4);
             score->Setup(Meas(0, 2), {.clef = CKVStaff::CLEF_DRUM});
             score->ClefChange(Meas(0, 2), 1, 1);
             // Without a kit the drum row reads the lowest key.
             Quarter(Meas(0, 2), 0, kG4);
             score->Settle();
             return 0;
         },
         2, 0, {{0, 1, "C4 C-1"}}},
        {"old notes far right of the measure's width, pasted after the first of them from a source spaced as wide",
         [&] {
             Quarter(Meas(0, 0), 0, kD4);
             Quarter(Meas(0, 0), 26464, kE4);
             Quarter(Meas(0, 2), 26368, kC5);
             Quarter(Meas(0, 2), 30000, kG4);
             score->Settle();
             return 0;
         },
         2, 26400, {{0, 1, "C5 D4 E4 G4"}}},
        {"old notes as far apart as the pasted ones, all of them moved on past the paste",
         [&] {
             Eighth(Meas(0, 0), 0, kD4);
             Eighth(Meas(0, 0), 26368, kE4);
             Eighth(Meas(0, 2), 0, kC5);
             Eighth(Meas(0, 2), 26368, kG4);
             score->Settle();
             return 0;
         },
         2, 0, {{0, 1, "D4 E4 C5 G4"}}},
        {"old notes from the caret on to the largest place, pasted before them",
         [&] {
             Quarter(Meas(0, 0), 0, kD4);
             Quarter(Meas(0, 0), 64, kE4);
             Quarter(Meas(0, 2), 0, kC5);
             Quarter(Meas(0, 2), 32700, kA4);
             Quarter(Meas(0, 2), SHRT_MAX, kG4);
             score->Settle();
             return 0;
         },
         2, 0, {{0, 1, "D4 E4 C5 A4 G4"}}},
    };
    for (const Row& row : rows) {
        for (const Carried how : {Carried::kPasted, Carried::kDragCopied, Carried::kDragMoved}) {
            SCOPED_TRACE(row.name + (how == Carried::kPasted       ? ", pasted"
                                     : how == Carried::kDragCopied ? ", dropped as a copy"
                                                                   : ", dropped as a move"));
            Fresh();
            const int last = row.fill();
            Carry(how, 0, last, row.target, row.caret, 0, row.voice);
            for (const auto& [offset, voice, heard] : row.heard) {
                const int meas = row.target + offset;
                EXPECT_EQ(Heard(meas, voice), heard) << "measure " << meas << " voice " << int(voice);
                if (!row.piled) {
                    EXPECT_TRUE(SharedPlaces(meas, voice).empty()) << "measure " << meas << " voice " << int(voice);
                }
            }
            // Old music moved on keeps its sound where it passes a clef
            // change.
            EXPECT_EQ(kvtest::Joined(kvtest::SpellingProblems(Doc())), "");
        }
    }
}

// Where a drop ends, a second paste goes after it: two eighths, the second
// spaced wider than its time, dropped into an empty measure and pasted
// again where the caret was left.
TEST_F(PasteOrderTest, ASecondPasteGoesWhereTheFirstEnded)
{
    for (const Carried how : {Carried::kDragCopied, Carried::kDragMoved}) {
        SCOPED_TRACE(how == Carried::kDragCopied ? "dropped as a copy" : "dropped as a move");
        Fresh();
        Eighth(Meas(0, 0), 0, kC4);
        Eighth(Meas(0, 0), 64, kE4);
        score->Settle();
        SelectMeas(0, 0);
        ImageBuffer image;
        ASSERT_GT(Copy(image), 8u);
        Carry(how, 0, 0, 2, 0);
        EXPECT_EQ(nPasteEndMeas, 2);
        EXPECT_GT(Doc().m_nCaretPos, 64);
        ASSERT_EQ(Paste(image), 1);
        EXPECT_EQ(Heard(2), "C4 E4 C4 E4");
        EXPECT_TRUE(SharedPlaces(2).empty());
    }
}

// A drop with overwrite puts the pasted music in its order from the caret
// and takes only the old music within the time it covers, with the grace
// notes that lead into it; pasted music that does not fit the measure
// takes nothing, and a measure that holds more than its time signature
// keeps the rest. Before, the first pasted note at x 0 was refused
// (the time before x - 1 read as the whole voice), the old music was pushed
// on and cut at the bar line, which lost pasted notes and kept old ones, and
// the grace notes of what went stayed behind.
TEST_F(PasteOrderTest, AnOverwritingDropTakesOnlyWhatItsMusicCovers)
{
    const auto gabc = [&](int meas) {
        for (short i = 0; i < 4; ++i)
            Quarter(Meas(0, meas), static_cast<short>(64 * i), kScale[4 + i]);
    };
    struct Row {
        std::string name;
        std::function<void()> fill;
        int first;
        int last;
        int target;
        short caret;
        std::vector<std::string> heard;
    };
    std::vector<Row> rows {
        {"four quarters onto a whole rest at x 0",
         [&] {
             gabc(0);
             kvtest::ScoreBuilder::Rest(Meas(0, 2), {.x = 0, .code = DUR_WHOLE});
         },
         0, 0, 2, 0, {"G4 A4 B4 C5"}},
        {"four quarters over themselves at x 0", [&] { gabc(0); }, 0, 0, 0, 0, {"G4 A4 B4 C5"}},
        {"two measures of quarters over two others at x 0",
         [&] {
             gabc(0);
             gabc(1);
             for (int m : {3, 4})
                 for (short i = 0; i < 4; ++i)
                     Quarter(Meas(0, m), static_cast<short>(64 * i), kC4);
         },
         0, 1, 3, 0, {"G4 A4 B4 C5", "G4 A4 B4 C5"}},
        {"a quarter and one spaced wider than its time over eighths from x 128",
         [&] {
             Quarter(Meas(0, 0), 0, kC4);
             Quarter(Meas(0, 0), 192, kF4);
             for (short i = 0; i < 8; ++i)
                 Eighth(Meas(0, 2), static_cast<short>(32 * i), kScale[i]);
         },
         0, 0, 2, 128, {"C4 D4 E4 F4 C4 F4"}},
        {"two quarters over the second half, a grace note before the last old one",
         [&] {
             Quarter(Meas(0, 0), 0, kD5);
             Quarter(Meas(0, 0), 64, kE5);
             for (short i = 0; i < 4; ++i)
                 Quarter(Meas(0, 2), static_cast<short>(64 * i), kScale[2 + i]);
             score->Grace(Meas(0, 2), {.x = 176, .y = kE5, .code = DUR_EIGHTH});
         },
         0, 0, 2, 128, {"E4 F4 D5 E5"}},
        {"a quarter over the first of five quarters in a measure of four",
         [&] {
             Quarter(Meas(0, 0), 0, kD5);
             for (short i = 0; i < 5; ++i)
                 Quarter(Meas(0, 2), static_cast<short>(48 * i), kScale[i]);
         },
         0, 0, 2, 0, {"D5 D4 E4 F4 G4"}},
        {"a half that does not fit over the last quarter",
         [&] {
             score->Note(Meas(0, 0), {.x = 0, .y = kD5, .code = DUR_HALF});
             gabc(2);
         },
         0, 0, 2, 192, {"G4 A4 B4 C5"}},
        {"grace notes after the last old note stay before a quarter amid grace notes",
         [&] {
             for (int m : {0, 2}) {
                 score->Grace(Meas(0, m), {.x = 4, .y = kG4, .code = DUR_EIGHTH});
                 score->Grace(Meas(0, m), {.x = 10, .y = kD4, .code = DUR_EIGHTH});
                 Quarter(Meas(0, m), 16, kF4);
                 score->Grace(Meas(0, m), {.x = 64, .y = kG4, .code = DUR_EIGHTH});
                 score->Grace(Meas(0, m), {.x = 96, .y = kD4, .code = DUR_EIGHTH});
             }
         },
         0, 0, 2, 128, {"grace:G4 grace:D4 F4 grace:G4 grace:D4 grace:G4 grace:D4 F4 grace:G4 grace:D4"}},
        {"grace notes after the last pasted note, pushed past the bar line",
         [&] {
             Quarter(Meas(0, 0), 0, kE4);
             score->Grace(Meas(0, 0), {.x = 100, .y = kC5, .code = DUR_EIGHTH});
             score->Grace(Meas(0, 0), {.x = 110, .y = kG4, .code = DUR_EIGHTH});
             score->Note(Meas(0, 2), {.x = 0, .y = kD4, .code = DUR_HALF});
         },
         0, 0, 2, 192, {"D4 E4 grace:C5 grace:G4"}},
        {"a grace note before a half that does not fit over the last quarter",
         [&] {
             score->Grace(Meas(0, 0), {.x = 0, .y = kE5, .code = DUR_EIGHTH});
             score->Note(Meas(0, 0), {.x = 8, .y = kD5, .code = DUR_HALF});
             gabc(2);
         },
         0, 0, 2, 192, {"G4 A4 B4 grace:E5 C5"}},
        {"a whole rest over a whole rest that grace notes past the bar line follow, a group of two among them",
         [&] {
             kvtest::ScoreBuilder::Rest(Meas(0, 0), {.x = 0, .code = DUR_WHOLE});
             kvtest::ScoreBuilder::Rest(Meas(0, 2), {.x = 0, .code = DUR_WHOLE});
             score->Grace(Meas(0, 2), {.x = 253, .y = kE5, .code = DUR_EIGHTH});
             score->Grace(Meas(0, 2), {.x = 267, .y = kD5, .code = DUR_EIGHTH});
             CKVMsg* group = score->Beam(Meas(0, 2), {.x = 311, .code = DUR_EIGHTH});
             score->Grace(group, {.x = 311, .y = kC5, .code = DUR_EIGHTH});
             score->Grace(group, {.x = 324, .y = kB4, .code = DUR_EIGHTH});
             score->Grace(Meas(0, 2), {.x = 389, .y = kA4, .code = DUR_EIGHTH});
         },
         0, 0, 2, 0, {"rest grace:E5 grace:D5 grace:C5 grace:B4 grace:A4"}},
        {"an eighth at the second note of a group whose span, as a file holds it, ends short of that note",
         [&] {
             Eighth(Meas(0, 0), 0, kE5);
             Quarter(Meas(0, 2), 0, kG4);
             Quarter(Meas(0, 2), 64, kA4);
             CKVMsg* group = score->Beam(Meas(0, 2), {.x = 126, .code = DUR_EIGHTH});
             Eighth(group, 128, kB4);
             Eighth(group, 160, kC5);
             group->m_nPosX2 = 158;
             Quarter(Meas(0, 2), 192, kD5);
         },
         0, 0, 2, 160, {"G4 A4 B4 E5 D5"}},
        {"a quarter after a group whose last note, just left of the caret, a grace note at its place leads into",
         [&] {
             Quarter(Meas(0, 0), 0, kE5);
             Quarter(Meas(0, 2), 0, kC4);
             CKVMsg* group = score->Beam(Meas(0, 2), {.x = 64, .code = DUR_EIGHTH});
             Eighth(group, 64, kD4);
             Eighth(group, 127, kF4);
             group->m_nPosX2 = 127;
             score->Grace(Meas(0, 2), {.x = 127, .y = kG4, .code = DUR_EIGHTH});
         },
         0, 0, 2, 128, {"C4 D4 grace:G4 F4 E5"}},
        {"a quarter over the note a lone grace note leads into, left of the last grace note of a group before the caret",
         [&] {
             GracesAcrossAGroupsEnd();
             Quarter(Meas(0, 2), 216, kA4);
             score->Settle();
         },
         0, 0, 2, 128, {"C4 D4 grace:E4 grace:F4 C5 A4"}},
        {"a half over a quarter and the first in time of two notes at one place, which a file lists second",
         [&] {
             score->Note(Meas(0, 0), {.x = 0, .y = kD5, .code = DUR_HALF});
             Quarter(Meas(0, 2), 0, kG4);
             CKVMsg* later = score->Note(Meas(0, 2), {.x = 64, .y = kF4, .code = DUR_HALF});
             CKVMsg* sooner = Quarter(Meas(0, 2), 64, kA4);
             later->m_nPerformStart = 480;
             sooner->m_nPerformStart = 240;
         },
         0, 0, 2, 0, {"D5 F4"}},
        {"a quarter over the first quarter of music that runs past the measure, whose groups past the bar line "
         "are flagged as grace notes: the lone rest between them stays between them",
         [&] {
             Quarter(Meas(0, 0), 0, kD5);
             Quarter(Meas(0, 2), 0, kE4);
             kvtest::ScoreBuilder::Rest(Meas(0, 2), {.x = 40, .code = DUR_WHOLE});
             for (const short at : {270, 320}) {
                 CKVMsg* group = score->Beam(Meas(0, 2), {.x = at, .code = DUR_EIGHTH});
                 Eighth(group, at, kG4);
                 Eighth(group, static_cast<short>(at + 20), kA4);
                 group->m_wFlag |= MSGFLAG_GRACE;
             }
             kvtest::ScoreBuilder::Rest(Meas(0, 2), {.x = 300});
         },
         0, 0, 2, 0, {"D5 rest G4 A4 rest G4 A4"}},
        {"a quarter over the only note of a measure that also holds a multi-measure rest symbol, which the "
         "measure reads as compressed once that note is gone",
         [&] {
             Quarter(Meas(0, 0), 0, kD5);
             score->Note(Meas(0, 2), {.x = 0, .y = kG4, .code = DUR_HALF});
             score->Symbol(Meas(0, 2), MSG_MULTIREST, 64)->m_wObjWord = 2;
         },
         0, 0, 2, 0, {"D5"}},
        {"half a measure over a full one at x 0",
         [&] {
             Quarter(Meas(0, 0), 0, kD5);
             Quarter(Meas(0, 0), 64, kE5);
             gabc(2);
         },
         0, 0, 2, 0, {"D5 E5 B4 C5"}},
    };
    for (const Row& row : rows) {
        for (const Carried how : {Carried::kDragCopied, Carried::kDragMoved}) {
            SCOPED_TRACE(row.name + (how == Carried::kDragCopied ? ", dropped as a copy" : ", dropped as a move"));
            Fresh();
            row.fill();
            score->Settle();
            // A move over itself takes its music away before the drop.
            if (how == Carried::kDragMoved && row.target == row.first)
                continue;
            Carry(how, row.first, row.last, row.target, row.caret, 1);
            for (size_t j = 0; j < row.heard.size(); ++j) {
                EXPECT_EQ(Heard(row.target + static_cast<int>(j)), row.heard[j]);
                EXPECT_TRUE(SharedPlaces(row.target + static_cast<int>(j)).empty());
                EXPECT_TRUE(PlacesFollowStarts(row.target + static_cast<int>(j)));
            }
        }
    }
}

// A copy joins the notes of a voice that stand at one place into a chord,
// but only those that sound together: a note of another length, or a grace
// note beside a main note, would take the chord's length and flags, so it
// stays a note of its own. Before, the copy of a grace C4 and a G4 quarter
// at one place was a grace chord, and the copy of a quarter and an eighth
// two quarters.
TEST_F(PasteOrderTest, ACopyJoinsIntoAChordOnlyNotesThatSoundTogether)
{
    struct Row {
        std::string name;
        std::function<void(CKVMeas*)> fill;
        std::string heard;
    };
    std::vector<Row> rows {
        {"a grace note at the place of a quarter",
         [&](CKVMeas* m) {
             score->Grace(m, {.x = 0, .y = kC4, .code = DUR_EIGHTH});
             Quarter(m, 0, kG4);
             Quarter(m, 64, kF4);
         },
         "grace:C4 G4 F4"},
        {"a quarter and an eighth at one place, and a chord of two quarters",
         [&](CKVMeas* m) {
             Quarter(m, 0, kC4);
             Eighth(m, 0, kE4);
             Quarter(m, 0, kG4);
         },
         "C4-G4 E4"},
        {"a dotted quarter beside a quarter",
         [&](CKVMeas* m) {
             score->Note(m, {.x = 0, .y = kC4, .dots = 1});
             Quarter(m, 0, kE4);
         },
         "C4 E4"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fresh();
        row.fill(Meas(0, 0));
        score->Settle();
        Carry(Carried::kPasted, 0, 0, 2, 0);
        EXPECT_EQ(Heard(2), row.heard);
    }
}

// Music pasted onto a staff of another clef stands where its keys put it
// there, grace notes too: before, a measure that brought nothing but grace
// notes left them at the heights of the source's clef.
TEST_F(PasteOrderTest, PastedNotesStandAtTheirKeysUnderTheTargetsClef)
{
    for (const bool graceOnly : {false, true}) {
        SCOPED_TRACE(graceOnly ? "grace notes alone" : "a grace note and its quarter");
        Fresh();
        score->Grace(Meas(0, 0), {.x = 0, .y = kE4, .code = DUR_EIGHTH});
        if (!graceOnly)
            Quarter(Meas(0, 0), 16, kG4);
        score->Settle();
        ASSERT_EQ(Meas(1, 1)->m_byInitClef, 2);
        SelectMeas(0, 0);
        ImageBuffer image;
        ASSERT_GT(Copy(image), 8u);
        CursorAt(1, 1);
        ASSERT_EQ(Paste(image), 1);
        EXPECT_TRUE(kvtest::SpellingProblems(Doc()).empty()) << kvtest::Joined(kvtest::SpellingProblems(Doc()));
        ASSERT_FALSE(kvtest::MusicOfVoice(*score->Meas(1, 1), 1).empty());
    }
}

} // namespace
