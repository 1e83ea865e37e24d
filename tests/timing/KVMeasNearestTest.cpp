// Taking symbols out of a measure and its containers, the nearest note to
// either side of a position, flags put on the notes at a position, and the
// lists of notes drawn on a neighbouring staff.

#include "support/TimingFixture.h"

#include <vector>

using kvtest::TimingTest;

namespace {

// Base fixture for the measure tests: a score of one staff with two measures, plus two helpers
// that inspect a container by pointer and a list of ids by count.
class MeasEditTest : public TimingTest {
protected:
    kvtest::ScoreShape Shape() override { return {.lineSpacing = 16, .staves = 1, .measures = 2}; }

    // Looks only at the direct members of node, so a note inside a chord inside the measure is not
    // found by Holds on the measure.
    static bool Holds(CKVObject& node, CKVMsg* msg)
    {
        for (short i = 0; i < node.GetMsgNum(); ++i) {
            if (node.GetMsg(i) == msg)
                return true;
        }
        return false;
    }

    // Counts how often id occurs, so 1 proves a symbol is listed exactly once, 0 that it is absent
    // and 2 that it was added twice.
    static int Count(const CDWordArray& list, DWORD id)
    {
        int n = 0;
        for (int i = 0; i < list.GetSize(); ++i)
            n += list.GetAt(i) == id ? 1 : 0;
        return n;
    }
};

TEST_F(MeasEditTest, DeletingTheLastNoteTakesItsContainersWithIt)
{
    // The note sits in a chord inside a beam group, so it is three levels deep and the only member
    // at each level.
    CKVMeas* m = Meas();
    CKVMsg* kept = score->Note(m, {.x = 0});
    CKVMsg* group = score->Beam(m, {.x = 64, .code = DUR_EIGHTH});
    CKVMsg* chord = score->Chord(group, {.x = 64, .code = DUR_EIGHTH}, {0});
    CKVMsg* note = chord->GetMsg(0);
    const DWORD noteId = note->m_dwMsgId;

    // A note of another measure is not found.
    CKVMsg* elsewhere = score->Note(Meas(0, 1), {.x = 64});
    EXPECT_EQ(m->DeleteMsg(elsewhere, kUnlinkAndFree), 0);
    // Two members remain in m, kept and group; the chord is inside group and the other measure's
    // note was never here.
    EXPECT_EQ(m->GetMsgNum(), 2);

    // Removing the only note empties the chord, which empties the group, so both containers leave
    // m as well.
    EXPECT_EQ(m->DeleteMsg(note, kUnlinkAndFree), 1);
    EXPECT_EQ(m->GetMsgNum(), 1);
    EXPECT_TRUE(Holds(*m, kept));
    EXPECT_EQ(chord->GetMsgNum(), 0);
    EXPECT_EQ(group->GetMsgNum(), 0);
    // The owned symbols are recorded for deletion, the note first.
    const CDWordArray& deleted = score->Doc().m_arrDeleteMsgId;
    // The ids run from the innermost symbol outward: the note, then its chord, then the group.
    ASSERT_EQ(deleted.GetSize(), 3);
    EXPECT_EQ(deleted.GetAt(0), noteId);
    EXPECT_EQ(deleted.GetAt(1), chord->m_dwMsgId);
    EXPECT_EQ(deleted.GetAt(2), group->m_dwMsgId);

    // Once gone it is not found again.
    EXPECT_EQ(m->DeleteMsg(note, kUnlinkAndFree), 0);
    // A null symbol is reported like one that is not found, with 0.
    EXPECT_EQ(m->DeleteMsg(nullptr, kUnlinkAndFree), 0);
}

// kUnlinkOnly takes a symbol out of its parent but leaves it registered in the system map and off
// the deletion list.
TEST_F(MeasEditTest, UnlinkingKeepsTheSymbolAndTheOtherMembers)
{
    CKVMeas* m = Meas();
    CKVMsg* chord = score->Chord(m, {.x = 64}, {0, -16});
    CKVMsg* low = chord->GetMsg(0);
    CKVMsg* high = chord->GetMsg(1);
    CKVMsg* direct = score->Note(m, {.x = 128});

    EXPECT_EQ(m->DeleteMsg(low, kUnlinkOnly), 1);
    EXPECT_FALSE(Holds(*chord, low));
    EXPECT_TRUE(Holds(*chord, high));
    EXPECT_TRUE(Holds(*m, chord));
    EXPECT_EQ(score->System()->GetMsgFromMap(low->m_dwMsgId), low);

    EXPECT_EQ(m->DeleteMsg(direct, kUnlinkOnly), 1);
    EXPECT_FALSE(Holds(*m, direct));
    EXPECT_EQ(score->System()->GetMsgFromMap(direct->m_dwMsgId), direct);
    // Neither unlink so far has put anything on the deletion list.
    EXPECT_EQ(score->Doc().m_arrDeleteMsgId.GetSize(), 0);

    // A chord emptied by an unlink still leaves, and is recorded for
    // deletion, while the unlinked note is not.
    EXPECT_EQ(m->DeleteMsg(high, kUnlinkOnly), 1);
    EXPECT_FALSE(Holds(*m, chord));
    ASSERT_EQ(score->Doc().m_arrDeleteMsgId.GetSize(), 1);
    EXPECT_EQ(score->Doc().m_arrDeleteMsgId.GetAt(0), chord->m_dwMsgId);

}

// MakeStale leaves references in place that no longer count as live members, and deletion must
// step over them.
TEST_F(MeasEditTest, DeletingPassesOverStaleReferences)
{
    CKVMeas* m = Meas();
    CKVMsg* gone = score->Note(m, {.x = 0});
    CKVMsg* chord = score->Chord(m, {.x = 64}, {0, -16});
    CKVMsg* high = chord->GetMsg(1);
    score->MakeStale(gone);
    score->MakeStale(chord->GetMsg(0));

    // The chord keeps no live member once its high note is out: it goes too.
    EXPECT_EQ(m->DeleteMsg(high, kUnlinkAndFree), 1);
    // The chord is checked by pointer here because Holds stops at the first match, and the test
    // needs to know that no entry is the chord.
    for (short i = 0; i < m->GetMsgNum(); ++i)
        EXPECT_NE(m->GetMsg(i), chord);
}

TEST_F(MeasEditTest, RemoveAtOutsideTheListDoesNothing)
{
    CKVMeas* m = Meas();
    CKVMsg* chord = score->Chord(m, {.x = 64}, {0});
    // Index -1 and index 1 both lie outside a list of one member.
    m->RemoveAt(-1);
    m->RemoveAt(1);
    chord->RemoveAt(1);
    EXPECT_EQ(m->GetMsgNum(), 1);
    EXPECT_EQ(chord->GetMsgNum(), 1);
}

// Fixture layout in measure 0: a note at x 0, a rest at 32, a note at 64 and a two-note chord at
// 128.
class NearestTest : public MeasEditTest {
protected:
    void SetUp() override
    {
        MeasEditTest::SetUp();
        m = Meas();
        first = score->Note(m, {.x = 0});
        rest = score->Rest(m, {.x = 32});
        second = score->Note(m, {.x = 64});
        chord = score->Chord(m, {.x = 128}, {0, -16});
    }

    CKVMeas* m = nullptr;
    CKVMsg* first = nullptr;
    CKVMsg* rest = nullptr;
    CKVMsg* second = nullptr;
    CKVMsg* chord = nullptr;
};

TEST_F(NearestTest, NearestNotesEitherSide)
{
    // With kChordsWhole a chord is answered by its last member, here the one at y -16.
    CKVMsg* last = chord->GetMsg(static_cast<short>(chord->GetMsgNum() - 1));
    EXPECT_EQ(m->GetNearestRightOfX(1, 65, kNotesAndRests, kChordsWhole), last);
    // With kNotesOnly the rest at 32 is skipped, so the search goes on to the note at 0.
    EXPECT_EQ(m->GetNearestLeftOfX(1, 64, kNotesOnly, kChordsWhole), first);
    EXPECT_EQ(m->GetNearestLeftOfX(1, 64, kNotesAndRests, kChordsWhole), rest);

    // At x counts as right of it, never as left.
    EXPECT_EQ(m->GetNearestRightOfX(1, 64, kNotesAndRests, kChordsWhole), second);
    // From x 1 the rest at 32 is nearest; leaving rests out moves the answer to the note at 64.
    EXPECT_EQ(m->GetNearestRightOfX(1, 1, kNotesAndRests, kChordsWhole), rest);
    EXPECT_EQ(m->GetNearestRightOfX(1, 1, kNotesOnly, kChordsWhole), second);
    EXPECT_EQ(m->GetNearestLeftOfX(1, 0, kNotesAndRests, kChordsWhole), nullptr);
    // The chord at 128 is the last symbol, so nothing lies at or right of 129.
    EXPECT_EQ(m->GetNearestRightOfX(1, 129, kNotesAndRests, kChordsWhole), nullptr);
    EXPECT_EQ(m->GetNearestLeftOfX(1, 256, kNotesAndRests, kChordsWhole), last);

    // With chords taken apart the members themselves are candidates.
    CKVMsg* member = m->GetNearestRightOfX(1, 65, kNotesAndRests, kChordNotesSingly);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->m_pParent, chord);
}

TEST_F(NearestTest, OtherVoicesAndGroupsCount)
{
    // The voice-2 note at 100 lies between the note at 64 and the chord at 128.
    CKVMsg* other = score->Note(m, {.x = 100, .voice = 2});
    CKVMsg* group = score->Beam(m, {.x = 192, .code = DUR_EIGHTH});
    CKVMsg* member = score->Note(group, {.x = 192, .code = DUR_EIGHTH});
    score->Note(group, {.x = 224, .code = DUR_EIGHTH});

    // Searching voice 1 skips the voice-2 note, so the chord is still the answer.
    EXPECT_EQ(m->GetNearestRightOfX(1, 65, kNotesAndRests, kChordsWhole), chord->GetMsg(1));
    // Voice 0 matches any voice, so the note at 100 wins because it is nearer than the chord.
    EXPECT_EQ(m->GetNearestRightOfX(0, 65, kNotesAndRests, kChordsWhole), other);
    // Voice 2 has nothing right of 101, so the beam group's notes do not count for voice 2.
    EXPECT_EQ(m->GetNearestRightOfX(2, 101, kNotesAndRests, kChordsWhole), nullptr);
    // Symbols inside a beam group are searched too: the first note past the chord is the group
    // member at 192.
    EXPECT_EQ(m->GetNearestRightOfX(1, 129, kNotesOnly, kChordsWhole), member);
}

TEST_F(NearestTest, TheWalkInProgressIsKept)
{
    // Builds the walk list m_arrWalk in time order; the nearest searches below must leave it
    // untouched.
    m->ResetGetNextMsg(kChordsWhole, kWalkTimeOrder, kWalkOwnStaff, kWalkTimedOnly);
    std::vector<DWORD> before;
    for (int i = 0; i < m->m_arrWalk.GetSize(); ++i)
        before.push_back(m->m_arrWalk.GetAt(i));
    // Cursor 1 yields the walk's second entry, the rest, and GetNextMsg advances it, so the next
    // call yields the note at 64.
    short cursor = 1;
    EXPECT_EQ(m->GetNextMsg(cursor), rest);

    m->GetNearestRightOfX(1, 65, kNotesAndRests, kChordNotesSingly);
    m->GetNearestLeftOfX(0, 200, kNotesOnly, kChordNotesSingly);
    std::vector<DWORD> after;
    for (int i = 0; i < m->m_arrWalk.GetSize(); ++i)
        after.push_back(m->m_arrWalk.GetAt(i));
    // Comparing full copies of the walk shows that both searches kept its order and length.
    EXPECT_EQ(after, before);
    EXPECT_EQ(m->GetNextMsg(cursor), second);
}

// SetFlag2Note ORs the flag into the notes of one voice at one x, including chord members inside a
// beam group, but leaves containers and rests alone.
TEST_F(MeasEditTest, FlagsGoOnTheNotesOfTheVoiceAtX)
{
    CKVMeas* m = Meas();
    CKVMsg* direct = score->Note(m, {.x = 64, .y = -40});
    CKVMsg* group = score->Beam(m, {.x = 64, .code = DUR_EIGHTH});
    CKVMsg* chord = score->Chord(group, {.x = 64, .code = DUR_EIGHTH}, {0, -16});
    CKVMsg* beside = score->Note(m, {.x = 128});
    CKVMsg* otherVoice = score->Note(m, {.x = 64, .y = -8, .voice = 2});
    CKVMsg* rest = score->Rest(m, {.x = 64, .voice = 1});

    m->SetFlag2Note(64, 1, MSGFLAG_TREMOLO_START);
    EXPECT_EQ(direct->m_wFlag, MSGFLAG_TREMOLO_START);
    // Chord members keep their MSGFLAG_CHORD_MEMBER bit, which shows the flag is added rather than
    // assigned.
    EXPECT_EQ(chord->GetMsg(0)->m_wFlag, MSGFLAG_TREMOLO_START | MSGFLAG_CHORD_MEMBER);
    EXPECT_EQ(chord->GetMsg(1)->m_wFlag, MSGFLAG_TREMOLO_START | MSGFLAG_CHORD_MEMBER);
    EXPECT_EQ(chord->m_wFlag, 0);
    EXPECT_EQ(group->m_wFlag, 0);
    EXPECT_EQ(beside->m_wFlag, 0);
    EXPECT_EQ(otherVoice->m_wFlag, 0);
    EXPECT_EQ(rest->m_wFlag, 0);

    // Voice 0 reaches every voice at x 64, so the voice-2 note is marked and the direct note ends
    // up with both tremolo bits.
    m->SetFlag2Note(64, 0, MSGFLAG_TREMOLO_END);
    EXPECT_EQ(direct->m_wFlag, MSGFLAG_TREMOLO_START | MSGFLAG_TREMOLO_END);
    EXPECT_EQ(otherVoice->m_wFlag, MSGFLAG_TREMOLO_END);
    EXPECT_EQ(beside->m_wFlag, 0);
}

TEST_F(MeasEditTest, CrossStaffNotesAreListedOnce)
{
    CKVMeas* m = Meas();
    // Notes flagged MSGFLAG_STAFF_UP go to m_arrUpMsg and notes flagged MSGFLAG_STAFF_DOWN go to
    // m_arrDownMsg, each listed by its id.
    CKVMsg* up = score->Note(m, {.x = 0, .flags = MSGFLAG_STAFF_UP});
    CKVMsg* down = score->Note(m, {.x = 64, .flags = MSGFLAG_STAFF_DOWN});
    CKVMsg* plain = score->Note(m, {.x = 128});
    CKVMsg* chord = score->Chord(m, {.x = 192, .flags = MSGFLAG_STAFF_UP}, {0, -16});
    // Assignment replaces each member's flags outright, so the members hold only the up flag.
    chord->GetMsg(0)->m_wFlag = MSGFLAG_STAFF_UP;
    chord->GetMsg(1)->m_wFlag = MSGFLAG_STAFF_UP;

    m->AddUpDownMsgArray(up);
    m->AddUpDownMsgArray(up);
    m->AddUpDownMsgArray(down);
    m->AddUpDownMsgArray(plain);
    m->AddUpDownMsgArray(chord);
    // A repeated symbol, an unflagged note and a null are passed in to show that each one adds
    // nothing.
    m->AddUpDownMsgArray(nullptr);

    EXPECT_EQ(Count(m->m_arrUpMsg, up->m_dwMsgId), 1);
    EXPECT_EQ(Count(m->m_arrDownMsg, down->m_dwMsgId), 1);
    EXPECT_EQ(Count(m->m_arrUpMsg, plain->m_dwMsgId) + Count(m->m_arrDownMsg, plain->m_dwMsgId), 0);
    // A chord is listed by its notes.
    EXPECT_EQ(Count(m->m_arrUpMsg, chord->m_dwMsgId), 0);
    EXPECT_EQ(Count(m->m_arrUpMsg, chord->GetMsg(0)->m_dwMsgId), 1);
    EXPECT_EQ(Count(m->m_arrUpMsg, chord->GetMsg(1)->m_dwMsgId), 1);
    // The three entries are the up note and the chord's two members.
    EXPECT_EQ(m->m_arrUpMsg.GetSize(), 3);
    EXPECT_EQ(m->m_arrDownMsg.GetSize(), 1);

    // Listed in one list, it is not added to the other.
    down->m_wFlag = MSGFLAG_STAFF_UP;
    m->AddUpDownMsgArray(down);
    EXPECT_EQ(m->m_arrUpMsg.GetSize(), 3);
}

} // namespace
