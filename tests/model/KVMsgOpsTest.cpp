// Operations on one symbol and its members: accessors, durations, gate
// ratios, tied lengths, stems, chord queries, note marks, tremolo pairs,
// beam ends, tie twins and the older text forms.

#include "support/KvTest.h"
#include "support/ScoreBuilder.h"
#include "support/ScoreTest.h"

#include "document/KVDoc.h"
#include "model/KVMeas.h"
#include "model/KVMsg.h"
#include "model/KVStaff.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using kvtest::ScoreBuilder;

class MsgOpsTest : public kvtest::ScoreTest {
protected:
    kvtest::ScoreShape Shape() override { return {.lineSpacing = 16, .staves = 1, .measures = 1}; }

    void SetUp() override
    {
        ScoreTest::SetUp();
        // Both font heights are fixed before any symbol exists, so expected positions do not rest
        // on the document's own defaults.
        score->Doc().m_nFontHeight = 64;
        score->Doc().m_nFontHeight78 = 56;
        // Staff 0, measure 0 is the only measure and the parent of every symbol not placed in a
        // chord or beam group.
        meas = score->Meas(0, 0);
    }

    // A note with a MIDI head of the given key and gate.
    CKVMsg* Sounding(CKVObject* parent, const kvtest::NoteShape& shape, BYTE key, DWORD gate)
    {
        // The note is built first and then given a head with this key and gate; the other head
        // fields keep their default-constructed values.
        CKVMsg* note = score->Note(parent, shape);
        MidiNoteHead head;
        head.byKey = key;
        head.dwGateTime = gate;
        ScoreBuilder::SetMidiHead(note, head);
        return note;
    }

    // The gate as stored in the note's MIDI head, the value the timing operations below rescale.
    static DWORD Gate(CKVMsg* note) { return ScoreBuilder::GetMidiHead(note).dwGateTime; }

    // Children are read by index, with GetMsgNum checked again on each pass; this is used only on
    // groups whose members are all live.
    std::vector<CKVMsg*> Members(CKVMsg* group)
    {
        std::vector<CKVMsg*> members;
        for (short i = 0; i < group->GetMsgNum(); ++i)
            members.push_back(group->GetMsg(i));
        return members;
    }

    CKVMeas* meas = nullptr;
};

// --- Accessors --------------------------------------------------------------

TEST_F(MsgOpsTest, AccidentalGapCountsInQuartersOfTheStaffSpace)
{
    score->SetLineSpacing(18);
    CKVMsg* note = score->Note(meas, {});
    // The spacing was changed to 18 before the note was made; at that spacing a gap set as 3 reads
    // back as 12, while a rest answers -1.
    note->SetTemporarySymbolGap(3);
    EXPECT_EQ(note->GetTemporarySymbolGap(), 12);
    CKVMsg* rest = score->Rest(meas, {.x = 64});
    EXPECT_EQ(rest->GetTemporarySymbolGap(), -1);
}

TEST_F(MsgOpsTest, HeadSevenIsStoredAsTwentySixOnNotesAndChordMembers)
{
    CKVMsg* note = score->Note(meas, {});
    // 7 is translated on the way in, so the getter returns 26 rather than the 7 passed.
    note->SetNoteHeadType(7);
    EXPECT_EQ(note->GetNoteHeadType(), 26);

    CKVMsg* chord = score->Chord(meas, {.x = 64}, {0, -16});
    // On a chord the setter writes each member's own head type.
    chord->SetNoteHeadType(7);
    for (CKVMsg* member : Members(chord))
        EXPECT_EQ(member->m_wHeadType, 26);
    // The chord's own getter answers -1 even though all its members now hold 26.
    EXPECT_EQ(chord->GetNoteHeadType(), -1);
}

TEST_F(MsgOpsTest, StaleMembersArePassedOver)
{
    CKVMsg* chord = score->Chord(meas, {}, {0, -16, -32});
    CKVMsg* middle = chord->GetMsg(1);
    // After MakeStale the middle member's reference no longer resolves, so each of the three calls
    // below must step over it.
    score->MakeStale(middle);
    chord->SetNoteHeadType(3);
    // Flattening overrides the 3 just set: members end with head type 1, the value ChangeToRaw
    // gives (see ChangeToRawFlattensChordMembers).
    chord->ChangeToRaw(1);
    chord->SetTail(1);
    int live = 0;
    // i moves on only past a member that came back, so a dropped entry is neither counted nor
    // checked.
    for (short i = 0; i < chord->GetMsgNum();) {
        CKVMsg* member = chord->GetMsg(i);
        if (!member)
            continue; // the lookup dropped the stale reference
        ++i;
        EXPECT_EQ(member->m_wHeadType, 1);
        EXPECT_EQ(member->m_wFlag & MSGFLAG_TAIL, MSGFLAG_TAIL);
        ++live;
    }
    // Two of the three members remain live.
    EXPECT_EQ(live, 2);
}

TEST_F(MsgOpsTest, AttributeMaskKeepsTheStoredDirection)
{
    CKVMsg* note = score->Note(meas, {});
    // The stored height carries the stem direction in its sign.
    note->m_lHeight = -56;
    // With kAttrHeight the size comes from the argument and the sign from the stored height:
    // stored -56 and argument 40 give -40.
    note->ChangeNoteAttr(kAttrHeight | kAttrHeadType | kAttrSetTail, 40, 0, 5, 0, 0);
    EXPECT_EQ(note->GetNoteHeight(), -40);
    EXPECT_EQ(note->m_wHeadType, 5);
    EXPECT_EQ(note->m_wFlag & MSGFLAG_TAIL, MSGFLAG_TAIL);

    note->m_lHeight = 30;
    // Likewise stored 30 and argument -12 give 12, and kAttrClearTail removes the tail flag the
    // first call set.
    note->ChangeNoteAttr(kAttrHeight | kAttrClearTail, -12, 0, 0, 0, 0);
    EXPECT_EQ(note->m_lHeight, 12);
    EXPECT_EQ(note->m_wFlag & MSGFLAG_TAIL, 0);
}

TEST_F(MsgOpsTest, AttributeMaskReachesOnlyTheKindsItServes)
{
    CKVMsg* rest = score->Rest(meas, {.code = DUR_QUARTER});
    // Of all the requested changes a rest takes only the rest type; its head type and tail flag
    // stay clear.
    rest->ChangeNoteAttr(kAttrHeight | kAttrHeadType | kAttrThickness | kAttrRestType | kAttrSetTail, 40, 0, 5, 9,
                         DUR_HALF);
    EXPECT_EQ(rest->GetRestType(), DUR_HALF);
    EXPECT_EQ(rest->m_wHeadType, 0);
    EXPECT_EQ(rest->m_wFlag & MSGFLAG_TAIL, 0);

    CKVMsg* group = score->Beam(meas, {.x = 64});
    CKVMsg* member = score->Note(group, {.x = 64, .code = DUR_EIGHTH});
    // On a beam group the mask sets the thickness, but kAttrSetTail reaches neither the group nor
    // its member.
    group->ChangeNoteAttr(kAttrThickness | kAttrSetTail, 0, 0, 0, 3, 0);
    EXPECT_EQ(group->GetToilThick(), 3);
    EXPECT_EQ(group->m_wFlag & MSGFLAG_TAIL, 0);
    EXPECT_EQ(member->m_wFlag & MSGFLAG_TAIL, 0); // the mask sets tails on notes and chords only
    // SetTail, unlike the mask, passes down to the member while leaving the group's own flag
    // clear.
    group->SetTail(1);
    EXPECT_EQ(group->m_wFlag & MSGFLAG_TAIL, 0);
    EXPECT_EQ(member->m_wFlag & MSGFLAG_TAIL, MSGFLAG_TAIL);
}

TEST_F(MsgOpsTest, ChangeToRawFlattensChordMembers)
{
    CKVMsg* chord = score->Chord(meas, {}, {0, -16});
    for (CKVMsg* member : Members(chord))
        member->m_wHeadType = 4;
    // Every member is flattened to height 0 and head type 1, whatever the stored 4.
    chord->ChangeToRaw(1);
    for (CKVMsg* member : Members(chord)) {
        EXPECT_EQ(member->m_lHeight, 0);
        EXPECT_EQ(member->m_wHeadType, 1);
    }
}

TEST_F(MsgOpsTest, TupletTypeTakesTheHighHalfOfTheWord)
{
    CKVMsg* note = score->Note(meas, {});
    // The low half is filled first so the test can show it survives.
    note->m_dwWord = 0x00001234;
    // The type goes into the high 16 bits: 0x0203 << 16 | 0x1234 = 0x02031234.
    note->SetTupletType(0x0203);
    EXPECT_EQ(note->m_dwWord, 0x02031234u);
}

TEST_F(MsgOpsTest, MemorySizeCountsFixedBytesReferencesAndHeads)
{
    CKVMsg* note = score->Note(meas, {});
    CKVMsg* next = score->Note(meas, {.x = 64});
    ScoreBuilder::SetMidiHead(note, MidiNoteHead());
    score->Tie(note, next);
    DWORD total = 0;
    // total is zeroed before the call; the expected 368 is the note's figure for its fixed bytes,
    // its tie reference and its MIDI head together.
    note->GetMemorySize(total);
    EXPECT_EQ(total, 368u);
}

TEST_F(MsgOpsTest, TremoloNoteByItsFlags)
{
    // The end flag alone is enough for IsTremoloNote to answer 1; once every flag is cleared it
    // answers 0.
    CKVMsg* note = score->Note(meas, {.flags = MSGFLAG_TREMOLO_END});
    EXPECT_EQ(note->IsTremoloNote(), 1);
    note->m_wFlag = 0;
    EXPECT_EQ(note->IsTremoloNote(), 0);
}

// --- Durations ----------------------------------------------------------------

TEST_F(MsgOpsTest, DurationChangeRetimesTheVoice)
{
    // Both quarters start with a full gate of 240.
    CKVMsg* first = Sounding(meas, {.x = 0}, 64, 240);
    CKVMsg* second = Sounding(meas, {.x = 64}, 64, 240);
    // The third argument is the dot count and the last a gate percentage: a dotted quarter plays
    // 240 × 1.5 = 360, and its gate is 360 × 50 / 100 = 180.
    EXPECT_EQ(first->ChangeDurationSelNote(DUR_QUARTER, 1, 1, 50), 1);
    EXPECT_EQ(first->m_nPlayTime, 360);
    EXPECT_EQ(Gate(first), 180u);
    // The next note of the voice is retimed to start at 360, the end of the lengthened first note.
    EXPECT_EQ(second->m_nStartTime, 360);
}

TEST_F(MsgOpsTest, NegativeCodeOnlyRecomputes)
{
    CKVMsg* note = Sounding(meas, {.code = DUR_QUARTER, .dots = 0}, 64, 17);
    // The play time is zeroed so that the call must rebuild it.
    note->m_nPlayTime = 0;
    // A code of -1 keeps the stored quarter and no dots and only recomputes: play time 240, and
    // with a gate argument of -1 the gate becomes that 240, not the stored 17.
    EXPECT_EQ(note->ChangeDurationSelNote(-1, 0, 0, -1), 1);
    EXPECT_EQ(note->m_wDuration, DUR_QUARTER);
    EXPECT_EQ(note->m_byDots, 0);
    EXPECT_EQ(note->m_nPlayTime, 240);
    EXPECT_EQ(Gate(note), 240u);
}

TEST_F(MsgOpsTest, DurationChangeOfRestsAndChords)
{
    CKVMsg* rest = score->Rest(meas, {.code = DUR_QUARTER});
    // With no dots a half rest plays 480, and the call returns 1 for the rest.
    EXPECT_EQ(rest->ChangeDurationSelNote(DUR_HALF, 1, 0, -1), 1);
    EXPECT_EQ(rest->m_nPlayTime, 480);

    CKVMsg* chord = score->Chord(meas, {.x = 128}, {0, -16});
    // The chord call returns 0 yet still changes every member: a dotted eighth plays 120 × 1.5 =
    // 180.
    EXPECT_EQ(chord->ChangeDurationSelNote(DUR_EIGHTH, 1, 1, -1), 0);
    for (CKVMsg* member : Members(chord)) {
        EXPECT_EQ(member->m_wDuration, DUR_EIGHTH);
        EXPECT_EQ(member->m_byDots, 1);
        EXPECT_EQ(member->m_nPlayTime, 180);
    }
}

// --- Gate ratio -----------------------------------------------------------------

TEST_F(MsgOpsTest, PlayTimeChangeKeepsTheGateRatio)
{
    // A gate of 216 is 90% of the 240 play time.
    CKVMsg* note = Sounding(meas, {}, 64, 216);
    ASSERT_EQ(note->m_nPlayTime, 240);
    // With this tuplet word the play time falls from 240 to 160, and the gate keeps its share: 160
    // × 216 / 240 = 144.
    note->m_wObjWord = 0x0203;
    note->SetPlayTime();
    EXPECT_EQ(note->m_nPlayTime, 160);
    EXPECT_EQ(Gate(note), 144u);
}

TEST_F(MsgOpsTest, PlayTimeChangeWithoutAnOldPlayTimeKeepsTheGate)
{
    CKVMsg* note = Sounding(meas, {}, 64, 216);
    // With no old play time there is no ratio to keep, so the gate stays at 216 while the play
    // time is rebuilt to 240.
    note->m_nPlayTime = 0;
    note->SetPlayTime();
    EXPECT_EQ(note->m_nPlayTime, 240);
    EXPECT_EQ(Gate(note), 216u);
}

TEST_F(MsgOpsTest, ChordPassesItsTupletAndDotsOn)
{
    CKVMsg* chord = score->Chord(meas, {}, {0, -16});
    for (CKVMsg* member : Members(chord)) {
        MidiNoteHead head;
        head.dwGateTime = 240;
        ScoreBuilder::SetMidiHead(member, head);
    }
    // Only the chord's own tuplet word and dots are set; SetPlayTime copies both to each member.
    chord->m_wObjWord = 0x0203;
    chord->m_byDots = 0;
    chord->SetPlayTime();
    for (CKVMsg* member : Members(chord)) {
        EXPECT_EQ(member->m_wObjWord, 0x0203);
        EXPECT_EQ(member->m_nPlayTime, 160);
        // Each member's gate, the full 240 before, ends equal to its new play time of 160.
        EXPECT_EQ(Gate(member), 160u);
    }
}

// --- Real duration ----------------------------------------------------------------

TEST_F(MsgOpsTest, TiedNotesAddTheirGates)
{
    CKVMsg* a = Sounding(meas, {.x = 0, .flags = MSGFLAG_TIE_START}, 64, 240);
    CKVMsg* b = Sounding(meas, {.x = 64}, 64, 240);
    // Only a tie-start note looks ahead; the next note of key 64 adds its gate: 240 + 240 = 480.
    EXPECT_EQ(a->GetRealNoteDur(), 480u);
    // Flagging b extends the chain to the note added next: 240 × 3 = 720.
    b->m_wFlag = MSGFLAG_TIE_START;
    Sounding(meas, {.x = 128}, 64, 240);
    EXPECT_EQ(a->GetRealNoteDur(), 720u);
    // An untied note of another key answers with its own gate.
    EXPECT_EQ(Sounding(meas, {.x = 200}, 60, 100)->GetRealNoteDur(), 100u);
}

TEST_F(MsgOpsTest, MissingContinuationLastsToTheMeasureEnd)
{
    CKVMsg* a = Sounding(meas, {.x = 192, .flags = MSGFLAG_TIE_START}, 64, 240);
    // The perform start places the note late in the measure; with no key-64 note after it, the
    // length runs from 720 to the measure end, 240 here.
    a->m_nPerformStart = 720;
    Sounding(meas, {.x = 220}, 65, 240); // another key does not continue it
    EXPECT_EQ(a->GetRealNoteDur(), 240u);
}

TEST_F(MsgOpsTest, ContinuationInsideABeamGroupIsFound)
{
    CKVMsg* a = Sounding(meas, {.x = 0, .flags = MSGFLAG_TIE_START}, 64, 240);
    CKVMsg* group = score->Beam(meas, {.x = 64});
    // The walk enters the beam group: the key-64 member continues the tie for 240 + 240 = 480, and
    // the key-67 member adds nothing.
    Sounding(group, {.x = 64, .code = DUR_EIGHTH}, 64, 240);
    Sounding(group, {.x = 96, .code = DUR_EIGHTH}, 67, 120);
    EXPECT_EQ(a->GetRealNoteDur(), 480u);
}

// --- Stems ------------------------------------------------------------------------

TEST_F(MsgOpsTest, AutomaticStemByPosition)
{
    // Taking the middle line at y -32, notes below it (0, 32) get up stems and notes above it
    // (-64, -112) down stems; the farther two get stems ending on that line: 32 - 64 = -32 and
    // -112 + 80 = -32.
    const short ys[] = {0, -64, 32, -112};
    const LONG heights[] = {-56, 56, -64, 80};
    for (int i = 0; i < 4; ++i) {
        CKVMsg* note = score->Note(meas, {.x = static_cast<short>(i * 64), .y = ys[i]});
        note->ChangeNoteDirection(kStemDefault, kKeepGraceStems);
        EXPECT_EQ(note->m_lHeight, heights[i]) << "y " << ys[i];
    }
}

TEST_F(MsgOpsTest, ForcedStemDirections)
{
    CKVMsg* up = score->Note(meas, {.x = 0, .y = -64});
    // Forcing overrides position: y -64 would otherwise get a down stem.
    up->ChangeNoteDirection(kStemUp, kKeepGraceStems);
    EXPECT_EQ(up->m_lHeight, -56);
    CKVMsg* down = score->Note(meas, {.x = 64, .y = 32});
    // In the same way, y 32 would otherwise get an up stem.
    down->ChangeNoteDirection(kStemDown, kKeepGraceStems);
    EXPECT_EQ(down->m_lHeight, 56);
}

TEST_F(MsgOpsTest, StavesOfOnePlaceDecideByPositionOrGoUp)
{
    // On this staff kind the choice still goes by position: y -16 gets a down stem and y -48 an up
    // stem.
    score->Staff(0)->m_byStaffKind = CKVStaff::KIND_DRUM_SECOND;
    CKVMsg* low = score->Note(meas, {.x = 0, .y = -16});
    CKVMsg* high = score->Note(meas, {.x = 64, .y = -48});
    low->ChangeNoteDirection(kStemDefault, kKeepGraceStems);
    high->ChangeNoteDirection(kStemDefault, kKeepGraceStems);
    EXPECT_GT(low->m_lHeight, 0);
    EXPECT_LT(high->m_lHeight, 0);

    // A one-line staff ignores position: the same y -16 note now gets an up stem.
    score->Staff(0)->m_byStaffKind = CKVStaff::KIND_ONE_LINE;
    low->ChangeNoteDirection(kStemDefault, kKeepGraceStems);
    EXPECT_LT(low->m_lHeight, 0);
}

TEST_F(MsgOpsTest, GraceNotesNeedForce)
{
    CKVMsg* grace = score->Grace(meas, {.y = -64});
    grace->m_lHeight = -28;
    // Without the turning option a grace note's stem is left as stored.
    grace->ChangeNoteDirection(kStemDefault, kKeepGraceStems);
    EXPECT_EQ(grace->m_lHeight, -28);
    // kTurnGraceStems lets the position decide, giving the down stem of 56 that an ordinary note
    // at y -64 gets.
    grace->ChangeNoteDirection(kStemDefault, kTurnGraceStems);
    EXPECT_EQ(grace->m_lHeight, 56);
}

TEST_F(MsgOpsTest, LayoutWordFollowsAChangedDirection)
{
    CKVMsg* note = score->Note(meas, {.y = -64});
    note->m_lHeight = -56;
    // The layout word mirrors the stem height.
    note->m_nLayout1 = -56;
    CKVMsg* mark = score->Symbol(note, MSG_NOTEMARK, 0, 10);
    // At y -64 the default stem is down, so the height and the layout word turn positive, and the
    // mark at y 10 is mirrored to -10.
    note->ChangeNoteDirection(kStemDefault, kKeepGraceStems);
    EXPECT_EQ(note->m_lHeight, 56);
    EXPECT_EQ(note->m_nLayout1, 56);
    EXPECT_EQ(mark->m_nPosY, -10);

    // The layout word is set away from the stem value to show that, with no change of sign, it is
    // left alone.
    note->m_nLayout1 = 7;
    note->ChangeNoteDirection(kStemDown, kKeepGraceStems); // same sign: nothing else moves
    EXPECT_EQ(note->m_nLayout1, 7);
    EXPECT_EQ(mark->m_nPosY, -10);
}

TEST_F(MsgOpsTest, ChordFollowsTheMemberFarthestFromTheMiddle)
{
    // With the middle at -32, the member at -72 is 40 away and the one at -16 only 16 away, so -72
    // decides: it lies above the middle, the stem goes down, and the chord's y moves to -72.
    CKVMsg* g = score->Chord(meas, {.x = 0}, {-16, -72});
    g->ChangeNoteDirection(kStemDefault, kKeepGraceStems);
    EXPECT_EQ(g->m_lHeight, 56);
    EXPECT_EQ(g->m_nPosY, -72);
    for (CKVMsg* member : Members(g))
        EXPECT_GT(member->m_lHeight, 0);

    // Here 0 is 32 from the middle and -56 only 24, so the member at 0 decides, the stem goes up,
    // and the chord's y stays at 0.
    CKVMsg* e = score->Chord(meas, {.x = 128}, {0, -56});
    e->ChangeNoteDirection(kStemDefault, kKeepGraceStems);
    EXPECT_EQ(e->m_lHeight, -56);
    EXPECT_EQ(e->m_nPosY, 0);
    for (CKVMsg* member : Members(e))
        EXPECT_LT(member->m_lHeight, 0);
}

// --- Neighbours -----------------------------------------------------------------

TEST_F(MsgOpsTest, NeighbourPositionsOfNotesAndGroups)
{
    CKVMsg* note = score->Note(meas, {.x = 40});
    // The search to the right includes the given x itself, so the note at 40 answers 40.
    EXPECT_EQ(note->GetMsgOfRightPos(40), 40);
    // The search to the left needs an x below the given one, so the same query finds nothing.
    EXPECT_EQ(note->GetMsgOfLeftPos(40), -1);

    CKVMsg* group = score->Beam(meas, {.x = 64});
    score->Note(group, {.x = 64, .code = DUR_EIGHTH});
    score->Note(group, {.x = 96, .code = DUR_EIGHTH});
    // In a group the members are searched: right of 70 is 96, left of 96 is 64, and nothing lies
    // at or past 97.
    EXPECT_EQ(group->GetMsgOfRightPos(70), 96);
    EXPECT_EQ(group->GetMsgOfLeftPos(96), 64);
    EXPECT_EQ(group->GetMsgOfRightPos(97), -1);
}

// --- Chord queries --------------------------------------------------------------

TEST_F(MsgOpsTest, ReverseNoteWithinHalfASpace)
{
    // Heads 8 apart, half the spacing of 16, count as a reverse note; heads 16 apart do not.
    EXPECT_EQ(score->Chord(meas, {.x = 0}, {16, 8})->ChordHasReverseNote(), 1);   // C4 + D4
    EXPECT_EQ(score->Chord(meas, {.x = 64}, {16, 0})->ChordHasReverseNote(), 0);  // C4 + E4
}

TEST_F(MsgOpsTest, ChordIsFoundInTheMeasureAndInABeamGroup)
{
    CKVMsg* chord = score->Chord(meas, {.x = 0}, {0, -16});
    // A member leads back to its chord both at measure level and inside a beam group; a plain note
    // has no chord.
    EXPECT_EQ(chord->GetMsg(1)->GetChord(), chord);
    CKVMsg* group = score->Beam(meas, {.x = 64});
    CKVMsg* inner = score->Chord(group, {.x = 64, .code = DUR_EIGHTH}, {0, -32});
    EXPECT_EQ(inner->GetMsg(0)->GetChord(), inner);
    EXPECT_EQ(score->Note(meas, {.x = 200})->GetChord(), nullptr);
}

TEST_F(MsgOpsTest, LyricLinesOfAChord)
{
    CKVMsg* chord = score->Chord(meas, {}, {0, -16});
    CKVMsg* lyric = score->Symbol(chord->GetMsg(0), MSG_LYRIC, 0, 2);
    // Byte 12 of the lyric's record is what the line query reads.
    unsigned char record[16] = {};
    record[12] = 1;
    lyric->SetHead(16, record);
    EXPECT_EQ(chord->IsNoneLyricChord(2), 0);
    EXPECT_EQ(chord->IsNoneLyricChord(1), 1);
    // A short record has no byte 12.
    lyric->SetHead(10, record);
    EXPECT_EQ(chord->IsNoneLyricChord(2), 1);
}

TEST_F(MsgOpsTest, ValidNoteIsReachedByTheWalk)
{
    CKVMsg* chord = score->Chord(meas, {}, {0, -16});
    // A member reached through its chord and measure is valid.
    EXPECT_EQ(chord->GetMsg(1)->IsValidNote(), 1);
    // A note built outside any measure cannot be reached by the walk; having no owner, it is
    // deleted here by hand.
    CKVMsg* loose = new CKVMsg;
    loose->m_byKind = MSG_NOTE;
    EXPECT_EQ(loose->IsValidNote(), 0);
    delete loose;
}

TEST_F(MsgOpsTest, ChordOfRestsBecomesARest)
{
    // The chord is created with no notes; only rests are put into it.
    CKVMsg* chord = score->Chord(meas, {.x = 64, .y = -16}, {});
    score->Rest(chord, {.x = 64, .y = -16, .code = DUR_HALF});
    score->Rest(chord, {.x = 64, .y = -40, .code = DUR_QUARTER});
    chord->m_nPosY = -16;
    // A chord holding only rests turns into a rest with the half's code and keeps no members.
    chord->UpdateChord();
    EXPECT_EQ(chord->m_byKind, MSG_REST);
    EXPECT_EQ(chord->m_wDuration, DUR_HALF);
    // Placed from the bottom line: a half rest inside the staff hangs at the
    // middle line.
    EXPECT_EQ(chord->m_nPosY, -32);
    EXPECT_EQ(chord->GetMsgNum(), 0);
}

TEST_F(MsgOpsTest, LeadingRestOfABeamGroupGoesBackToTheMeasure)
{
    CKVMsg* group = score->Beam(meas, {.x = 0});
    CKVMsg* rest = score->Rest(group, {.x = 0, .code = DUR_EIGHTH});
    CKVMsg* note = score->Note(group, {.x = 32, .code = DUR_EIGHTH});
    // The rest that starts the group is taken out and handed back to the measure, which lists it
    // and becomes its parent; the group keeps only the note.
    group->UpdateChord();
    ASSERT_EQ(group->GetMsgNum(), 1);
    EXPECT_EQ(group->GetMsg(0), note);
    EXPECT_EQ(rest->m_pParent, meas);
    bool listed = false;
    for (short i = 0; i < meas->GetMsgNum(); ++i)
        listed = listed || meas->GetMsg(i) == rest;
    EXPECT_TRUE(listed);
}

// --- Note marks ---------------------------------------------------------------------

class NoteMarkTest : public MsgOpsTest {
protected:
    void SetUp() override
    {
        MsgOpsTest::SetUp();
        // Giving every size entry the same 10 x 8 leaves the mark number as the only thing that
        // varies between the marks tested.
        for (SIZE& size : score->Doc().m_sizeMark)
            size = {10, 8};
        // The note sits at y 0 with an up stem, and its layout word matches the stem.
        note = score->Note(meas, {.y = 0});
        note->m_lHeight = -56;
        note->m_nLayout1 = -56;
    }

    CKVMsg* Mark(CKVMsg* owner, WORD number, short y)
    {
        CKVMsg* mark = score->Symbol(owner, MSG_NOTEMARK, 0, y);
        // The mark number is held in m_wHeadType.
        mark->m_wHeadType = number;
        return mark;
    }

    CKVMsg* note = nullptr;
};

TEST_F(NoteMarkTest, MarkBelowIsCentredByItsRowWidth)
{
    const WORD numbers[] = {5, 7, 13, 14, 40, 11};
    const short xs[] = {3, 4, 4, 7, 2, 3};
    for (int i = 0; i < 6; ++i) {
        // Each owner has an up stem (layout -56), and its mark sits below it at y 10.
        CKVMsg* owner = score->Note(meas, {.x = static_cast<short>(20 * i + 20), .y = 0});
        owner->m_nLayout1 = -56;
        CKVMsg* mark = Mark(owner, numbers[i], 10);
        // Although every size entry is 10 x 8, the expected x differs with the mark number.
        owner->ReArrangeNoteMarkPos(mark);
        EXPECT_EQ(mark->m_nPosX, xs[i]) << "mark " << numbers[i];
    }
}

TEST_F(NoteMarkTest, MarkAboveAStemUpNote)
{
    // A mark above the up-stemmed note lands at x 11, farther right than any of the marks below.
    CKVMsg* mark = Mark(note, 5, -10);
    note->ReArrangeNoteMarkPos(mark);
    EXPECT_EQ(mark->m_nPosX, 11);
}

TEST_F(NoteMarkTest, MarkOnAWholeNoteIsCentredOverTheHead)
{
    note->m_wDuration = DUR_WHOLE;
    CKVMsg* mark = Mark(note, 5, 10);
    // A whole note has no stem, and the mark lands at x 8, the same x as a mark with no glyph.
    note->ReArrangeNoteMarkPos(mark);
    EXPECT_EQ(mark->m_nPosX, 8);
}

TEST_F(NoteMarkTest, MarksBelowStack)
{
    CKVMsg* first = Mark(note, 14, 10);
    CKVMsg* second = Mark(note, 16, 12);
    // Arranging the first mark also places the second below it, at 62 against the first's 28.
    note->ReArrangeNoteMarkPos(first);
    EXPECT_EQ(first->m_nPosY, 28);
    EXPECT_EQ(second->m_nPosY, 62);
}

TEST_F(NoteMarkTest, MarkNumberOutsideTheTableHasNoGlyph)
{
    // Mark number 60 lies outside the mark table.
    CKVMsg* mark = Mark(note, 60, 10);
    note->ReArrangeNoteMarkPos(mark);
    EXPECT_EQ(mark->m_nPosX, 8); // (16 - 0) / 2
    EXPECT_EQ(mark->m_nPosY, 28); // 16 + 2, then off the line by S/2 + 2
}

TEST_F(NoteMarkTest, FlipAndNudge)
{
    CKVMsg* mark = Mark(note, 5, 10);
    // On the up-stemmed note the mark at y 10 is moved to -10.
    note->UpdateNoteMarkPos();
    EXPECT_EQ(mark->m_nPosY, -10);

    CKVMsg* other = Mark(note, 5, -4);
    // Each step moves by 2 and takes the other mark on the same side with it: -10 to -12 and -4 to
    // -6.
    note->NoteMarkUpDown(1, mark);
    EXPECT_EQ(mark->m_nPosY, -12);
    EXPECT_EQ(other->m_nPosY, -6);

    mark->m_nPosY = 4;
    other->m_nPosY = 0;
    // Below the note the same call moves downward: 4 to 6 and 0 to 2.
    note->NoteMarkUpDown(1, mark);
    EXPECT_EQ(mark->m_nPosY, 6);
    EXPECT_EQ(other->m_nPosY, 2);
    // An argument of 0 also moves this mark from 6 to 8.
    note->NoteMarkUpDown(0, mark);
    EXPECT_EQ(mark->m_nPosY, 8);
}

TEST_F(NoteMarkTest, SlidesFollowTheStem)
{
    // Only entry 3 of the single-glyph sizes is set, 12 x 20; its 20 shows up in the slide's
    // expected y.
    score->Doc().m_sizeSingle[3] = {12, 20};
    CKVMsg* slide = score->Symbol(note, MSG_SLIDE2, 5, 5);
    // With a stem the slide sits at x 8, halfway between the stem end and the glyph height: (-56 +
    // 20) / 2 = -18.
    note->UpdateNoteMarkPos();
    EXPECT_EQ(slide->m_nPosX, 8);
    EXPECT_EQ(slide->m_nPosY, (-56 + 20) / 2);
    note->m_wDuration = DUR_WHOLE;
    // Without a stem the slide moves to x 0 and reaches the same -18 as -(10 + 8), so only x tells
    // the two cases apart.
    note->UpdateNoteMarkPos();
    EXPECT_EQ(slide->m_nPosX, 0);
    EXPECT_EQ(slide->m_nPosY, -(10 + 8));
}

// --- Tremolos ----------------------------------------------------------------------

TEST_F(MsgOpsTest, TremoloNeedsAShortEnoughPair)
{
    CKVMsg* half = score->Note(meas, {.x = 0, .code = DUR_HALF});
    CKVMsg* quarter = score->Note(meas, {.x = 128, .code = DUR_QUARTER});
    // A half and a quarter are too long a pair for a tremolo of 2: no flags are set and no tremolo
    // symbol joins the measure.
    half->BindByTremolo(2);
    EXPECT_EQ(half->m_wFlag, 0);
    EXPECT_EQ(quarter->m_wFlag, 0);
    EXPECT_EQ(meas->GetMsgNum(), 2);
}

// A grace note has no time of its own to divide, at either end of a pair.
TEST_F(MsgOpsTest, ATremoloBindsNoGraceNote)
{
    CKVMsg* grace = score->Grace(meas, {.x = 0});
    CKVMsg* quarter = score->Note(meas, {.x = 64});
    CKVMsg* last = score->Grace(meas, {.x = 128});
    // Neither call binds, since the first starts from a grace note and the second would end on
    // one; the count of 3 shows no symbol was added.
    grace->BindByTremolo(1);
    quarter->BindByTremolo(1);
    for (const CKVMsg* note : {grace, quarter, last})
        EXPECT_EQ(note->m_wFlag & 0x3000, 0);
    EXPECT_EQ(meas->GetMsgNum(), 3);
}

TEST_F(MsgOpsTest, TremoloBindsTwoQuarters)
{
    CKVMsg* a = score->Note(meas, {.x = 0});
    CKVMsg* b = score->Note(meas, {.x = 64});
    // 0x3000 covers both pairing bits: the first note takes 0x1000 and the second 0x2000.
    a->BindByTremolo(1);
    EXPECT_EQ(a->m_wFlag & 0x3000, 0x1000);
    EXPECT_EQ(b->m_wFlag & 0x3000, 0x2000);
    // A MSG_TREMOLO symbol spans the two x positions and takes the argument 1 as its head type;
    // both notes find the same symbol.
    CKVMsg* tremolo = a->GetTremolo();
    ASSERT_NE(tremolo, nullptr);
    EXPECT_EQ(tremolo->m_byKind, MSG_TREMOLO);
    EXPECT_EQ(tremolo->m_wHeadType, 1);
    EXPECT_EQ(tremolo->m_nPosX, 0);
    EXPECT_EQ(tremolo->m_nPosX2, 64);
    EXPECT_EQ(b->GetTremolo(), tremolo);
}

TEST_F(MsgOpsTest, TremoloEndsFollowTheStems)
{
    CKVMsg* a = score->Note(meas, {.x = 0, .y = 0});
    CKVMsg* b = score->Note(meas, {.x = 64, .y = -16});
    CKVMsg* tremolo = score->Symbol(meas, MSG_TREMOLO, 0);
    a->m_lHeight = b->m_lHeight = -56;
    // Each end sits at its note's stem tip: 0 - 56 and -16 - 56 with up stems, then 0 + 56 and -16
    // + 56 with down stems.
    tremolo->SetTremoloPosY2Default(a, b);
    EXPECT_EQ(tremolo->m_nPosY, -56);
    EXPECT_EQ(tremolo->m_nPosY2, -72);
    a->m_lHeight = b->m_lHeight = 56;
    tremolo->SetTremoloPosY2Default(a, b);
    EXPECT_EQ(tremolo->m_nPosY, 56);
    EXPECT_EQ(tremolo->m_nPosY2, 40);
    // Halves and longer have no stems to reach.
    a->m_wDuration = b->m_wDuration = DUR_HALF;
    // With no stems the ends fall back to the note positions, 0 and -16.
    tremolo->SetTremoloPosY2Default(a, b);
    EXPECT_EQ(tremolo->m_nPosY, 0);
    EXPECT_EQ(tremolo->m_nPosY2, -16);
}

TEST_F(MsgOpsTest, RemovingATremoloClearsBothNotes)
{
    CKVMsg* a = score->Note(meas, {.x = 0, .flags = MSGFLAG_TREMOLO_START});
    CKVMsg* b = score->Note(meas, {.x = 64, .flags = MSGFLAG_TREMOLO_END});
    CKVMsg* tremolo = score->Symbol(meas, MSG_TREMOLO, 0);
    // GetTremolo is only asserted once the symbol's x2 is set to the second note's x, 64.
    tremolo->m_nPosX2 = 64;
    ASSERT_EQ(a->GetTremolo(), tremolo);
    // Removing from one note clears the pairing bits on both, and the symbol is no longer found.
    a->RemoveTremolo();
    EXPECT_EQ(a->m_wFlag & 0x3000, 0);
    EXPECT_EQ(b->m_wFlag & 0x3000, 0);
    EXPECT_EQ(a->GetTremolo(), nullptr);
}

TEST_F(MsgOpsTest, TremoloNoteWithoutItsSymbolLosesItsFlags)
{
    CKVMsg* a = score->Note(meas, {.x = 0, .flags = MSGFLAG_TREMOLO_START | MSGFLAG_TREMOLO_END});
    // Even with no symbol to remove, the note's tremolo flags are cleared, down to 0.
    a->RemoveTremolo();
    EXPECT_EQ(a->m_wFlag, 0);
}

// --- Beam ends -----------------------------------------------------------------------

class BeamEndTest : public MsgOpsTest {
protected:
    void SetUp() override
    {
        MsgOpsTest::SetUp();
        // The measure gets no header and a width of 256.
        meas->m_nHeaderWidth = 0;
        meas->m_nRealWidth = 256;
        group = score->Beam(meas, {.x = 0});
        score->Note(group, {.x = 0, .code = DUR_EIGHTH});
        score->Note(group, {.x = 100, .code = DUR_EIGHTH});
        group->m_nPosX2 = 100;
        group->m_nPosY = 0;
        group->m_nPosY2 = -20;
        // The group runs from (0, 0) to (100, -20), with a left extension of 4 in the low byte of
        // m_dwWord.
        group->m_dwWord = 4;
    }

    CKVMsg* group = nullptr;
};

TEST_F(BeamEndTest, ExtensionsRiseAlongTheSlope)
{
    // Extending 4 to the left along a slope of -20 over 100 moves that end by 4 × 20 / 100 = 0.8,
    // returned as 1; the right end has no extension.
    EXPECT_EQ(group->GetBeamOffsetXLeft(), 4);
    EXPECT_EQ(group->GetBeamOffsetXRight(), 0);
    EXPECT_EQ(group->GetBeamOffsetYLeft(), 1);
    EXPECT_EQ(group->GetBeamOffsetYRight(), 0);
}

TEST_F(BeamEndTest, LeftExtensionStopsAtZero)
{
    // A negative extension is held at 0; the stored left y becomes 1 while the right end stays at
    // -20.
    group->SetBeamOffsetLeft(-10, 0);
    EXPECT_EQ(group->GetBeamOffsetXLeft(), 0);
    EXPECT_EQ(group->m_nPosY, 1);
    EXPECT_EQ(group->m_nPosY2, -20);
}

TEST_F(BeamEndTest, ExtensionsStayInOneByte)
{
    // Extensions stop at 255, the most one byte holds, and setting one end leaves the other as it
    // was.
    group->SetBeamOffsetRight(300, 0);
    EXPECT_EQ(group->GetBeamOffsetXRight(), 255);
    EXPECT_EQ(group->GetBeamOffsetXLeft(), 4);
    group->SetBeamOffsetLeft(400, 0);
    EXPECT_EQ(group->GetBeamOffsetXLeft(), 255);
    // Reset clears the whole word.
    group->ResetBeamOffset();
    EXPECT_EQ(group->m_dwWord, 0u);
}

TEST_F(BeamEndTest, OtherKindsHaveNoEnds)
{
    CKVMsg* note = score->Note(meas, {.x = 200});
    // On a note the same word is not read as beam ends, and setting them leaves it untouched.
    note->m_dwWord = 0x0304;
    EXPECT_EQ(note->GetBeamOffsetXLeft(), 0);
    EXPECT_EQ(note->GetBeamOffsetYLeft(), 0);
    note->SetBeamOffsetLeft(5, 5);
    EXPECT_EQ(note->m_dwWord, 0x0304u);
}

// --- Ties -------------------------------------------------------------------------------

TEST_F(MsgOpsTest, TieTwinIsHeldByTheOtherNote)
{
    CKVMsg* a = score->Note(meas, {.x = 0});
    CKVMsg* b = score->Note(meas, {.x = 64});
    CKVMsg* tie = score->Tie(a, b);
    // Asked from either end, the twin lookup comes back to the same tie, held by b.
    EXPECT_EQ(tie->GetAnotherTieMsg(1), tie);
    EXPECT_EQ(tie->GetAnotherTieMsg(0), tie);
    // Once b is stale the twin is lost; a note, which is no tie, also answers null.
    score->MakeStale(b);
    EXPECT_EQ(tie->GetAnotherTieMsg(1), nullptr);
    EXPECT_EQ(a->GetAnotherTieMsg(1), nullptr);
}

// --- Text forms ---------------------------------------------------------------------------

std::string HeadOf(CKVMsg* msg)
{
    // The head bytes come back as a string of the length GetHead reports, or as an empty string
    // when the symbol has no head.
    unsigned char* bytes = nullptr;
    const short length = msg->GetHead(&bytes);
    return bytes ? std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(length)) : std::string();
}

TEST_F(MsgOpsTest, ChordNameWithBass)
{
    CKVMsg* msg = score->Note(meas, {});
    // The note is rewritten in place as a chord-name symbol; a bass letter after the slash fills
    // m_nPosX2, and the head keeps the text between the root and the slash.
    EXPECT_EQ(msg->TextToKVMsg("Bb7/F"), 1);
    EXPECT_EQ(msg->m_byKind, MSG_OLDCHORDNAME);
    EXPECT_EQ(msg->m_wDuration, 6);
    EXPECT_EQ(msg->m_wObjWord, 2);
    EXPECT_EQ(msg->m_dwWord, 1u);
    EXPECT_EQ(msg->m_nPosY2, 0);
    EXPECT_EQ(msg->m_nPosX2, 0);
    EXPECT_EQ(HeadOf(msg), std::string("7\x03", 2));
}

TEST_F(MsgOpsTest, ChordNameWithTensionsGetsAHeadOfItsOwnLength)
{
    CKVMsg* msg = score->Note(meas, {});
    // The note's longer MIDI head gives way to the name's.
    ASSERT_EQ(msg->GetHead(nullptr), MidiNoteHead::Size);
    EXPECT_EQ(msg->TextToKVMsg("C7(b9,#11)/E"), 1);
    // m_nPosY2 is 2 here, where the name has two tensions, and 0 for Bb7/F, which has none.
    EXPECT_EQ(msg->m_nPosY2, 2);
    EXPECT_EQ(HeadOf(msg), std::string("7\x02" "b9\x03#11\x02", 9));
}

TEST_F(MsgOpsTest, ChordNameRootsAndMissingBass)
{
    CKVMsg* msg = score->Note(meas, {});
    // A lower-case root is accepted.
    EXPECT_EQ(msg->TextToKVMsg("am7"), 1);
    EXPECT_EQ(msg->m_wDuration, 5);
    EXPECT_EQ(HeadOf(msg).substr(0, 2), "m7");

    EXPECT_EQ(msg->TextToKVMsg("C"), 1);
    // Without a bass the field reads 65535 as a WORD, and the head is a single zero byte.
    EXPECT_EQ(static_cast<WORD>(msg->m_nPosX2), 65535);
    EXPECT_EQ(HeadOf(msg), std::string("\0", 1));

    EXPECT_EQ(msg->TextToKVMsg("F#/x"), 1); // not a bass letter: all is the chord
    EXPECT_EQ(msg->m_wObjWord, 1);
    EXPECT_EQ(static_cast<WORD>(msg->m_nPosX2), 65535);
    EXPECT_EQ(HeadOf(msg), std::string("/x\0", 3));

    // An empty text is refused with 0.
    EXPECT_EQ(msg->TextToKVMsg(""), 0);
}

TEST_F(MsgOpsTest, FretTextNameIsAtMostFortyTwoBytes)
{
    CKVMsg* msg = score->Note(meas, {});
    tagFRETDATA fret;
    // The low word of dwInfo goes to m_wDuration (3) and the high word to m_wObjWord (5).
    fret.dwInfo = 0x00050003;
    for (int i = 0; i < 8; ++i)
        fret.byFret[i] = static_cast<BYTE>(i + 1);
    std::memset(fret.szName, 'n', sizeof(fret.szName));
    fret.byNameLen = 60;
    // A name length of 60 is cut to 42: m_dwWord holds the length kept, and the head is the 42
    // name bytes followed by the 8 fret bytes, 50 in all.
    msg->FretDataToMsg(fret);
    EXPECT_EQ(msg->m_byKind, MSG_OLDFRET);
    EXPECT_EQ(msg->m_wDuration, 3);
    EXPECT_EQ(msg->m_wObjWord, 5);
    EXPECT_EQ(msg->m_dwWord, 42u);
    EXPECT_EQ(msg->GetHead(nullptr), 50);
    EXPECT_EQ(HeadOf(msg).substr(42), std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));

    // With no name the head is the fret bytes alone.
    fret.byNameLen = 0;
    msg->FretDataToMsg(fret);
    EXPECT_EQ(msg->m_dwWord, 0u);
    EXPECT_EQ(HeadOf(msg), std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
}

TEST_F(MsgOpsTest, TextInfoWalksTheTags)
{
    CKVMsg* text = score->Symbol(meas, MSG_FREETEXT, 0);
    // Each tag-6 run gives a two-byte length and then that many characters; the runs are joined
    // and replace the old text, and the 12 of the first tag 4 is returned rather than the later
    // 10.
    const unsigned char tags[] = {6, 3, 0, 'a', 'b', 'c', 4, 12, 0, 6, 2, 0, 'd', 'e', 4, 10, 0};
    text->SetHead(sizeof(tags), const_cast<unsigned char*>(tags));
    CString out = "old";
    EXPECT_EQ(text->GetTextInfo(out), 12);
    EXPECT_STREQ(static_cast<const char*>(out), "abcde");

    // A text run claiming more bytes than the head holds ends the walk.
    const unsigned char cut[] = {6, 2, 0, 'x', 'y', 4, 3, 0, 6, 40, 0, 'z'};
    text->SetHead(sizeof(cut), const_cast<unsigned char*>(cut));
    // The walk stops at the run of 40, so only "xy" and the 3 before it count.
    EXPECT_EQ(text->GetTextInfo(out), 3);
    EXPECT_STREQ(static_cast<const char*>(out), "xy");

    CKVMsg* note = score->Note(meas, {});
    // A note has no text info and answers -1.
    EXPECT_EQ(note->GetTextInfo(out), -1);
}

} // namespace
