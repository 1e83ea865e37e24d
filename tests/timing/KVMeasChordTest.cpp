// Joining a new note to what stands at its spot in the measure, making
// chords and beam groups, and taking them apart again.

#include "support/TimingFixture.h"

#include "timing/InsertState.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using kvtest::NoteShape;

// Fixture over one staff with one measure at line spacing 16, so a y step of 8 is half a spacing
// and a negative y lies higher. Its helpers read a node's direct children in order, so that each
// test can compare the tree the measure holds after a call.
class MeasChordTest : public kvtest::TimingTest {
protected:
    kvtest::ScoreShape Shape() override { return {.lineSpacing = 16, .staves = 1, .measures = 1}; }

    CKVSystem* System() { return score->System(); }

    // A note made as note entry makes it, not yet in the measure.
    CKVMsg* NewNote(short x, short y, BYTE code = DUR_QUARTER, int grace = 0)
    {
        // The note starts unlinked and owned by the test. When a call refuses it, the test deletes
        // it; when the measure or a chord takes it, the test leaves it alone. Voice 1 and a stem
        // height of -28 are fixed, and only position, duration code and the grace argument vary.
        return new CKVMsg(Meas(), POINT {x, y}, MSG_NOTE, 0, code, 1, 0, -28, 0, 0, grace);
    }

    // Kinds, Xs and Ys each list one field of every direct child, in child order. They never look
    // inside nested chords or groups, so a group shows up as one entry at its own x.
    static std::vector<BYTE> Kinds(CKVObject* node)
    {
        std::vector<BYTE> kinds;
        for (short i = 0; i < node->GetMsgNum(); ++i)
            kinds.push_back(node->GetMsg(i)->m_byKind);
        return kinds;
    }

    static std::vector<short> Xs(CKVObject* node)
    {
        std::vector<short> xs;
        for (short i = 0; i < node->GetMsgNum(); ++i)
            xs.push_back(node->GetMsg(i)->m_nPosX);
        return xs;
    }

    static std::vector<short> Ys(CKVObject* node)
    {
        std::vector<short> ys;
        for (short i = 0; i < node->GetMsgNum(); ++i)
            ys.push_back(node->GetMsg(i)->m_nPosY);
        return ys;
    }

    // Only beam groups that are direct children of the measure are collected.
    std::vector<CKVMsg*> Groups()
    {
        std::vector<CKVMsg*> groups;
        for (short i = 0; i < Meas()->GetMsgNum(); ++i) {
            if (Meas()->GetMsg(i)->m_byKind == MSG_BEAM)
                groups.push_back(Meas()->GetMsg(i));
        }
        return groups;
    }

    // Direct membership only: a note inside a chord that the measure holds does not count as held
    // by the measure.
    static bool Holds(CKVObject* node, CKVMsg* msg)
    {
        for (short i = 0; i < node->GetMsgNum(); ++i) {
            if (node->GetMsg(i) == msg)
                return true;
        }
        return false;
    }

    // A beam group of eighths at the positions, with its ends set.
    CKVMsg* Group(const std::vector<short>& xs, BYTE voice = 1, WORD flags = 0)
    {
        // The group starts at the first position and takes each eighth as a member. Its end is
        // then set to the last member's x and its play time recomputed, so two eighths give 240
        // and a third one joined later brings it to 360.
        CKVMsg* group = score->Beam(Meas(), {.x = xs.front(), .voice = voice, .flags = flags});
        for (short x : xs)
            score->Note(group, {.x = x, .code = DUR_EIGHTH, .voice = voice, .flags = flags});
        group->m_nPosX2 = xs.back();
        group->CalcPlayTime();
        return group;
    }

    // Returns the measure-level child index, or -1 when the message sits inside a container or is
    // not in the measure at all.
    short IndexOf(CKVMsg* msg)
    {
        for (short i = 0; i < Meas()->GetMsgNum(); ++i) {
            if (Meas()->GetMsg(i) == msg)
                return i;
        }
        return -1;
    }
};

using Bytes = std::vector<BYTE>;
using Shorts = std::vector<short>;

// --- Constructors and containers ---------------------------------------------

TEST_F(MeasChordTest, PointConstructorFillsANoteOrRest)
{
    // The code word's high byte gives the dot count and its low byte the duration, as the first
    // checks show. The trailing 1 is the grace argument, which sets the grace flag, the size 12
    // and mark 79.
    CKVMsg note(Meas(), POINT {40, -8}, MSG_NOTE, 2, static_cast<WORD>(0x0100 | DUR_32ND), 3, 0x123, -28, 0x0302, 7,
                1);
    EXPECT_EQ(note.m_pParent, Meas());
    EXPECT_EQ(note.m_pSystem, System());
    EXPECT_EQ(note.m_wDuration, DUR_32ND);
    EXPECT_EQ(note.m_byDots, 1);
    // A 32nd's stem is longer by 4.
    EXPECT_EQ(note.m_lHeight, -24);
    EXPECT_EQ((Shorts {note.m_nLayout1, note.m_nLayout2, note.m_nLayout3, note.m_nLayout4}), (Shorts {0, 3, 4, 0}));
    // A grace note with a slash.
    EXPECT_EQ(note.m_wSize, 12);
    EXPECT_EQ(note.m_wFlag, MSGFLAG_GRACE);
    EXPECT_EQ(note.m_byMark1, 79);

    // The rest ignores the stem height passed in and gets 0. Its tuplet word 0x0203 turns a
    // quarter's 240 ticks into 240 × 2 / 3 = 160.
    CKVMsg rest(Meas(), POINT {0, 0}, MSG_REST, 0, DUR_QUARTER, 1, 0, -28, 0x0203, 0, 0);
    EXPECT_EQ(rest.m_lHeight, 0);
    EXPECT_EQ(rest.m_nPlayTime, 160); // a triplet quarter
}

TEST_F(MeasChordTest, ContainersAreMadeOnlyFromNotesAndChords)
{
    CKVMsg* note = score->Note(Meas(), {.x = 0, .y = -8, .code = DUR_EIGHTH, .tuplet = 0x0203,
                                        .flags = MSGFLAG_SUBBEAM_BREAK});
    // Making a chord copies the note's tuplet word to the chord and makes the note its first
    // member. Asking the chord again returns that same chord rather than nesting a new one.
    CKVMsg* chord = note->CreateChord();
    ASSERT_NE(chord, nullptr);
    EXPECT_EQ(chord->m_byKind, MSG_CHORD);
    EXPECT_EQ(chord->m_wObjWord, 0x0203);
    EXPECT_EQ(chord->GetMsg(0), note);
    EXPECT_EQ(chord->CreateChord(), chord);

    // Likewise the group made from the chord holds the chord, and a second CreateBeam returns the
    // group itself. A rest can become neither, so both calls on it give nullptr.
    CKVMsg* group = chord->CreateBeam();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->m_byKind, MSG_BEAM);
    EXPECT_EQ(group->GetMsg(0), chord);
    EXPECT_EQ(group->CreateBeam(), group);

    CKVMsg* rest = score->Rest(Meas(), {.x = 128});
    EXPECT_EQ(rest->CreateChord(), nullptr);
    EXPECT_EQ(rest->CreateBeam(), nullptr);

    // Put the note back into the measure before the containers go.
    group->RemoveAt(0);
    chord->RemoveAt(0);
    delete group;
    delete chord;
    EXPECT_EQ(System()->GetMsgFromMap(note->m_dwMsgId), note);
}

TEST_F(MeasChordTest, ChordRefusesASecondNoteAtOnePitchAndSharesItsTremolo)
{
    // The chord stands at x 64 as a half note starting at 480. Its first note carries the tremolo
    // start flag that a joining note is expected to take on.
    CKVMsg* chord = score->Chord(Meas(), {.x = 64, .code = DUR_HALF}, {0, -16});
    chord->GetMsg(0)->m_wFlag = MSGFLAG_TREMOLO_START;
    chord->m_nStartTime = 480;

    CKVMsg* same = NewNote(70, -16);
    // A note at an existing pitch is refused with -2 and stays with the test, which deletes it.
    EXPECT_EQ(chord->AddMsgToChord(same), -2);
    delete same;

    CKVMsg* added = NewNote(70, -32, DUR_EIGHTH);
    added->m_wFlag = MSGFLAG_TREMOLO_END;
    // The return value is the slot the note takes: at y -32, above both existing notes, it goes
    // last, at index 2. The note is snapped to the chord's x, duration, play time and start, and
    // its own tremolo end flag gives way to the chord's start flag.
    EXPECT_EQ(chord->AddMsgToChord(added), 2);
    EXPECT_EQ(added->m_nPosX, 64);
    EXPECT_EQ(added->m_wDuration, DUR_HALF);
    EXPECT_EQ(added->m_nPlayTime, 480);
    EXPECT_EQ(added->m_nStartTime, 480);
    EXPECT_EQ(added->m_wFlag & (MSGFLAG_TREMOLO_START | MSGFLAG_TREMOLO_END), MSGFLAG_TREMOLO_START);
    EXPECT_EQ(Ys(chord), (Shorts {0, -16, -32}));
}

TEST_F(MeasChordTest, VerticalExtentOfGroupsAndChords)
{
    CKVMsg* group = Group({0, 64});
    group->GetMsg(0)->m_nPosY = -8;
    score->Chord(group, {.x = 128, .code = DUR_EIGHTH}, {24, -40});
    short top = 0;
    short bottom = 0;
    group->GetUpDownPos(&top, &bottom);
    // Top is the smallest y over every member, reaching the nested chord's -40; bottom is the
    // largest, its 24. A lone note reports its own y for both.
    EXPECT_EQ(top, -40);
    EXPECT_EQ(bottom, 24);

    CKVMsg* note = score->Note(Meas(), {.x = 200, .y = -12});
    note->GetUpDownPos(&top, &bottom);
    EXPECT_EQ(top, -12);
    EXPECT_EQ(bottom, -12);
}

// --- Joining at the spot ---------------------------------------------------

TEST_F(MeasChordTest, NoteOnANoteOfThatPitchIsRefused)
{
    score->Note(Meas(), {.x = 64, .y = -8});
    CKVMsg* msg = NewNote(70, -8);
    // The index starts at 5 so that each expectation shows the call wrote it.
    short index = 5;
    // The call returns 1, meaning the spot was handled, while index -1 tells that nothing was
    // inserted. A note at x 70 counts as standing at the spot of the note at 64.
    EXPECT_EQ(Meas()->ProcInRect(msg, index, 1), 1);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(Meas()->GetMsgNum(), 1);
    delete msg;
}

TEST_F(MeasChordTest, NoteOnANoteOfAnotherPitchMakesAChord)
{
    CKVMsg* note = score->Note(Meas(), {.x = 64, .y = -8});
    CKVMsg* msg = NewNote(64, 0);
    short index = 5;
    EXPECT_EQ(Meas()->ProcInRect(msg, index, 1), 1);
    // Index 0 is the measure child that now holds both notes: a chord that has replaced the note
    // at 64.
    EXPECT_EQ(index, 0);
    ASSERT_EQ(Kinds(Meas()), Bytes {MSG_CHORD});
    CKVMsg* chord = Meas()->GetMsg(0);
    EXPECT_EQ(chord->GetMsg(0), msg); // the lower note first
    EXPECT_EQ(chord->GetMsg(1), note);
    // The document records the chord just made as its last member, and no group, since nothing
    // here is beamed.
    EXPECT_EQ(Doc().m_pLastMember, chord);
    EXPECT_EQ(Doc().m_pLastGroup, nullptr);

    // A third note joins the chord that now stands there.
    CKVMsg* third = NewNote(64, -24);
    EXPECT_EQ(Meas()->ProcInRect(third, index, 1), 1);
    EXPECT_EQ(index, 0);
    // The third note, at -24, goes above the other two, so the chord stays ordered from the
    // largest y to the smallest.
    EXPECT_EQ(Ys(chord), (Shorts {0, -8, -24}));
    EXPECT_EQ(Doc().m_pLastMember, chord);
}

TEST_F(MeasChordTest, NoteReplacesARestAndARestStandsBeside)
{
    score->Rest(Meas(), {.x = 64});
    CKVMsg* msg = NewNote(64, -8);
    short index = 5;
    // A return of 0 with an empty measure shows that the rest was removed to make way. The note
    // itself is not inserted by this call, so the test deletes it.
    EXPECT_EQ(Meas()->ProcInRect(msg, index, 1), 0);
    EXPECT_EQ(Meas()->GetMsgNum(), 0);
    delete msg;

    score->Note(Meas(), {.x = 128});
    CKVMsg rest(Meas(), POINT {128, 0}, MSG_REST, 0, DUR_QUARTER, 1, 0, 0, 0, 0, 0);
    // A rest offered where a note stands is refused: the call returns 0 with index -1, and the
    // measure keeps only the note.
    EXPECT_EQ(Meas()->ProcInRect(&rest, index, 1), 0);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(Meas()->GetMsgNum(), 1);
}

TEST_F(MeasChordTest, OneLineStaffMakesNoChords)
{
    score->Staff(0)->m_byStaffKind = CKVStaff::KIND_ONE_LINE;
    score->Note(Meas(), {.x = 64, .y = -16});
    CKVMsg* msg = NewNote(64, 0);
    short index = 5;
    // On a one-line staff a second pitch at the spot is turned away as a duplicate is: 1 with
    // index -1, and the note stays a plain note.
    EXPECT_EQ(Meas()->ProcInRect(msg, index, 1), 1);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(Kinds(Meas()), Bytes {MSG_NOTE});
    delete msg;
}

TEST_F(MeasChordTest, GraceNotesJoinOnlyGraceNotes)
{
    score->Note(Meas(), {.x = 64, .y = -8});
    CKVMsg* grace = NewNote(64, 0, DUR_EIGHTH, 2);
    short index = 5;
    // A grace note at a main note's spot does not join it: the call returns 0 and the measure is
    // unchanged.
    EXPECT_EQ(Meas()->ProcInRect(grace, index, 1), 0);
    EXPECT_EQ(Kinds(Meas()), Bytes {MSG_NOTE});

    score->Grace(Meas(), {.x = 128, .y = -8, .code = DUR_EIGHTH});
    CKVMsg* main = NewNote(128, 0);
    // In turn, a main note does not join the grace note at 128, and the grace note at 64 finds
    // nothing there. Moved to 128, it joins the other grace note as a chord, which takes ownership
    // of it, so only the main note is deleted.
    EXPECT_EQ(Meas()->ProcInRect(main, index, 1), 0);
    EXPECT_EQ(Meas()->ProcInRect(grace, index, 1), 0);
    grace->m_nPosX = 128;
    EXPECT_EQ(Meas()->ProcInRect(grace, index, 1), 1);
    EXPECT_EQ(Kinds(Meas()), (Bytes {MSG_NOTE, MSG_CHORD}));
    delete main;
}

TEST_F(MeasChordTest, NoteInsideAGroupJoinsOnlyWithPermission)
{
    CKVMsg* group = Group({0, 64});
    short index = 5;

    SetJoinPermission(0);
    CKVMsg* refused = NewNote(32, -8, DUR_EIGHTH);
    // With permission 0, the note between the members at 0 and 64 is turned away and never gets an
    // id, since it was never registered.
    EXPECT_EQ(Meas()->ProcInRect(refused, index, 1), 0);
    EXPECT_EQ(group->GetMsgNum(), 2);
    EXPECT_EQ(refused->m_dwMsgId, 0u);
    delete refused;

    SetJoinPermission(1);
    CKVMsg* joined = NewNote(32, -8, DUR_EIGHTH);
    EXPECT_EQ(Meas()->ProcInRect(joined, index, 0), 0) << "groups may be passed over";
    // With permission 1 the note becomes the middle member. The group's play time rises to three
    // eighths, 360, and the document now records the group.
    EXPECT_EQ(Meas()->ProcInRect(joined, index, 1), 1);
    EXPECT_EQ(Xs(group), (Shorts {0, 32, 64}));
    EXPECT_EQ(Doc().m_pLastGroup, group);
    EXPECT_EQ(group->m_nPlayTime, 360);
}

TEST_F(MeasChordTest, NoteOnAGroupMemberMakesAChordInTheGroup)
{
    CKVMsg* group = Group({0, 64});
    CKVMsg* msg = NewNote(64, -24, DUR_EIGHTH);
    short index = 5;
    // The note lands on the member at 64, so the group's second slot becomes a chord holding the
    // old note at y 0 first and the new one after it.
    EXPECT_EQ(Meas()->ProcInRect(msg, index, 1), 1);
    EXPECT_EQ(Kinds(group), (Bytes {MSG_NOTE, MSG_CHORD}));
    CKVMsg* chord = group->GetMsg(1);
    EXPECT_EQ(Ys(chord), (Shorts {0, -24}));
    EXPECT_EQ(Doc().m_pLastGroup, group);
    EXPECT_EQ(Doc().m_pLastMember, chord);

    // The same pitch again is a duplicate; a rest in the group takes nothing.
    CKVMsg* again = NewNote(64, -24, DUR_EIGHTH);
    EXPECT_EQ(Meas()->ProcInRect(again, index, 1), 1);
    EXPECT_EQ(index, -1);
    delete again;
    // A rest is added as the group's last member, with the group's end moved to it; a note placed
    // on that rest is turned away with -1.
    score->Rest(group, {.x = 128, .code = DUR_EIGHTH});
    group->m_nPosX2 = 128;
    CKVMsg* onRest = NewNote(128, -8, DUR_EIGHTH);
    EXPECT_EQ(group->AddMsgToBeam(onRest), -1);
    delete onRest;
}

TEST_F(MeasChordTest, SecondDrumStaffKeepsLoneNotesOffTheMiddle)
{
    score->Staff(0)->m_byStaffKind = CKVStaff::KIND_DRUM_SECOND;
    short index = 5;
    CKVMsg* high = NewNote(64, -48);
    // Each note stands alone, so the call returns 0, yet the staff kind still moves its y: -48 is
    // pulled to -40 and 0 to -24.
    EXPECT_EQ(Meas()->ProcInRect(high, index, 1), 0);
    EXPECT_EQ(high->m_nPosY, -40);
    CKVMsg* low = NewNote(64, 0);
    EXPECT_EQ(Meas()->ProcInRect(low, index, 1), 0);
    EXPECT_EQ(low->m_nPosY, -24);
    delete high;
    delete low;
}

// --- Dissolving and splitting --------------------------------------------------

TEST_F(MeasChordTest, BreakingARangeInsideAGroupBeamsBothSides)
{
    // Re-beaming the parts goes through the measure's beaming.
    Group({0, 32, 64, 96, 128, 160, 192, 224});
    // The range 96 to 160 covers the fourth to sixth eighths, which become loose notes. The
    // members left on each side are beamed again as a group of three and a group of two.
    EXPECT_EQ(Meas()->DisAssembleBeam(1, 96, 160, kBreakGraceBeams), 1);
    EXPECT_EQ(Kinds(Meas()), (Bytes {MSG_BEAM, MSG_NOTE, MSG_NOTE, MSG_NOTE, MSG_BEAM}));
    const std::vector<CKVMsg*> groups = Groups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(Xs(groups[0]), (Shorts {0, 32, 64}));
    EXPECT_EQ(Xs(groups[1]), (Shorts {192, 224}));
    EXPECT_EQ(Xs(Meas()), (Shorts {0, 96, 128, 160, 192}));
}

TEST_F(MeasChordTest, BreakingARangeThatCoversAGroupDissolvesIt)
{
    Group({0, 64});
    CKVMsg* other = Group({128, 192}, 2);
    CKVMsg* grace = Group({200, 210}, 1, MSGFLAG_GRACE);

    EXPECT_EQ(Meas()->DisAssembleBeam(1, 250, 100, kKeepGraceBeams), 0) << "nothing of voice 1 in range";
    // A range over the whole measure dissolves the voice-1 group at 0 and 64 into two notes. The
    // voice-2 group stays, and with kKeepGraceBeams so does the voice-1 grace group.
    EXPECT_EQ(Meas()->DisAssembleBeam(1, 255, 0, kKeepGraceBeams), 1);
    EXPECT_EQ(Kinds(Meas()), (Bytes {MSG_NOTE, MSG_NOTE, MSG_BEAM, MSG_BEAM}));
    EXPECT_TRUE(Holds(Meas(), other));
    EXPECT_TRUE(Holds(Meas(), grace));

    // Only the grace call takes the grace group apart, and it also leaves the voice-2 group alone.
    EXPECT_EQ(Meas()->DisAssembleGraceNoteBeam(1, 0, 255), 1);
    EXPECT_FALSE(Holds(Meas(), grace));
    EXPECT_TRUE(Holds(Meas(), other));
}

TEST_F(MeasChordTest, DissolvingAChordLeavesItsNotesLowerFirst)
{
    score->Note(Meas(), {.x = 0});
    CKVMsg* chord = score->Chord(Meas(), {.x = 64}, {16, 0, -16});
    score->Note(Meas(), {.x = 128});
    const DWORD id = chord->m_dwMsgId;
    // With a short argument the call takes a child index. Index 1 is the chord, whose three notes
    // replace it at x 64, lower first and now parented to the measure, while the chord's id leaves
    // the map.
    Meas()->DisAssembleBeam(static_cast<short>(1));
    EXPECT_EQ(Xs(Meas()), (Shorts {0, 64, 64, 64, 128}));
    EXPECT_EQ(Ys(Meas()), (Shorts {0, 16, 0, -16, 0}));
    EXPECT_EQ(System()->GetMsgFromMap(id), nullptr);
    for (short i = 0; i < Meas()->GetMsgNum(); ++i)
        EXPECT_EQ(Meas()->GetMsg(i)->m_pParent, Meas());

    // Only the chord says whether its notes sound as grace notes; notes
    // whose own flags disagree (a chord toggled, a stored file) leave it, by
    // a dissolve or as its lone copy, sounding as the chord did.
    for (const WORD chordFlag : {WORD {MSGFLAG_GRACE}, WORD {0}}) {
        SCOPED_TRACE(chordFlag ? "a grace chord" : "a timed chord");
        CKVMsg* odd = score->Chord(Meas(), {.x = 192}, {16, 0});
        odd->m_wFlag = chordFlag;
        // MSGFLAG_GRACE minus the chord's flag gives the second note the opposite setting: no
        // grace flag in a grace chord, the grace flag in a timed one.
        odd->GetMsg(1)->m_wFlag = static_cast<WORD>(MSGFLAG_GRACE - chordFlag);
        // The lone note comes back owned by the caller, unlinked, and carrying the chord's grace
        // setting.
        std::unique_ptr<CKVMsg> alone(Meas()->UpdateChordToNote(odd));
        ASSERT_NE(alone, nullptr);
        EXPECT_EQ(alone->m_wFlag & MSGFLAG_GRACE, chordFlag);
        // The range 192 to 192 dissolves just this chord, and every note left at 192 must sound as
        // the chord did.
        Meas()->DisAssembleChord(1, 192, 192);
        for (short i = 0; i < Meas()->GetMsgNum(); ++i) {
            if (Meas()->GetMsg(i)->m_nPosX == 192) {
                EXPECT_EQ(Meas()->GetMsg(i)->m_wFlag & MSGFLAG_GRACE, chordFlag) << i;
            }
        }
        // Children are kept in x order, so everything at 192 sits at the end. Removing it restores
        // the measure for the next round.
        while (Meas()->GetMsgNum() > 0 && Meas()->GetMsg(Meas()->GetMsgNum() - 1)->m_nPosX == 192)
            Meas()->DeleteMsg(Meas()->GetMsg(Meas()->GetMsgNum() - 1), kUnlinkAndFree);
    }
}

TEST_F(MeasChordTest, DissolvingByVoiceAndByRange)
{
    score->Chord(Meas(), {.x = 0}, {0, -16});
    score->Chord(Meas(), {.x = 128}, {0, -16});
    score->Chord(Meas(), {.x = 192, .voice = 2}, {0, -16});
    Group({64, 96}, 2);

    // Only voice 1 between 100 and 200 is touched: the chord at 128 splits and the voice-2 chord
    // at 192 stays. A second call finds nothing and returns 0.
    EXPECT_EQ(Meas()->DisAssembleChord(1, 100, 200), 1);
    EXPECT_EQ(Kinds(Meas()), (Bytes {MSG_CHORD, MSG_BEAM, MSG_NOTE, MSG_NOTE, MSG_CHORD}));
    EXPECT_EQ(Meas()->DisAssembleChord(1, 100, 200), 0);

    // Passed as a byte, the argument is a voice: voice 2 loses its chord and its group, which
    // leaves seven children.
    Meas()->DisAssembleChord(static_cast<BYTE>(2));
    Meas()->DisAssembleBeam(static_cast<BYTE>(2));
    EXPECT_EQ(Kinds(Meas()), (Bytes {MSG_CHORD, MSG_NOTE, MSG_NOTE, MSG_NOTE, MSG_NOTE, MSG_NOTE, MSG_NOTE}));
    // Voice 0 also reaches the voice-1 chord at 0, which splits into two notes and brings the
    // count to eight.
    Meas()->DisAssembleChord(static_cast<BYTE>(0));
    EXPECT_EQ(Meas()->GetMsgNum(), 8);
}

TEST_F(MeasChordTest, SplittingLeftGivesAnUnlinkedGroup)
{
    CKVMsg* old = Group({0, 64, 128, 192});
    const DWORD oldId = old->m_dwMsgId;
    // The document's deleted ids are counted first, so the test can check that exactly the old
    // group's id is added.
    const int deletedBefore = Doc().m_arrDeleteMsgId.GetSize();
    // The cut lies one line spacing left of the pointer: 128.
    CKVMsg* left = Meas()->DisAssembleBeamLeft(0, 144);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->m_byKind, MSG_BEAM);
    // The members at 0, 64 and 128, left of the cut, come back as a new group outside the measure.
    // The lone 192 stays as a plain note, and the old group is gone with its id recorded as
    // deleted.
    EXPECT_EQ(Xs(left), (Shorts {0, 64, 128}));
    EXPECT_FALSE(Holds(Meas(), left));
    EXPECT_EQ(Kinds(Meas()), Bytes {MSG_NOTE});
    EXPECT_EQ(Xs(Meas()), Shorts {192});
    EXPECT_FALSE(Holds(Meas(), old));
    ASSERT_EQ(Doc().m_arrDeleteMsgId.GetSize(), deletedBefore + 1);
    EXPECT_EQ(Doc().m_arrDeleteMsgId.GetAt(deletedBefore), oldId);

    // The caller links it, and the measure is whole again.
    EXPECT_EQ(Meas()->AddMsg(left, kHolderOwns), 1);
    EXPECT_EQ(Kinds(Meas()), (Bytes {MSG_BEAM, MSG_NOTE}));
    EXPECT_EQ(Xs(Meas()->GetMsg(0)), (Shorts {0, 64, 128}));
}

TEST_F(MeasChordTest, SplittingOffOneMemberGivesTheNoteAlone)
{
    Group({0, 64, 128, 192});
    // Pointer 72 puts the cut at 56, so only the eighth at 0 lies left of it. A single member
    // comes back as a plain note, not a group, and the other three stay in the measure.
    CKVMsg* first = Meas()->DisAssembleBeamLeft(0, 72);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_byKind, MSG_NOTE);
    EXPECT_EQ(first->m_nPosX, 0);
    EXPECT_FALSE(Holds(Meas(), first));
    EXPECT_EQ(Xs(Meas()), (Shorts {64, 128, 192}));
    delete first;

    Meas()->DisAssembleBeam(static_cast<BYTE>(1));
    ASSERT_TRUE(Groups().empty());
    CKVMsg* group = Group({0, 64, 128, 192});
    // Split from the right at 128, the group hands back only its last eighth, the one at 192, as a
    // plain note.
    CKVMsg* last = Meas()->DisAssembleBeamRight(IndexOf(group), 128);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->m_byKind, MSG_NOTE);
    EXPECT_EQ(last->m_nPosX, 192);
    EXPECT_FALSE(Holds(Meas(), last));
    // Six children remain in x order: the earlier loose notes at 64, 128 and 192, and what the
    // split leaves at 0, 64 and 128.
    EXPECT_EQ(Xs(Meas()), (Shorts {0, 64, 64, 128, 128, 192}));
    EXPECT_EQ(Meas()->AddMsg(last, kHolderOwns), 1);

    // Only a beam group splits.
    EXPECT_EQ(Meas()->DisAssembleBeamLeft(0, 200), nullptr);
    EXPECT_EQ(Meas()->DisAssembleBeamRight(99, 200), nullptr);
}

// --- The document's last group and member ------------------------------------

TEST_F(MeasChordTest, DeletingTheLastGroupOrChordClearsTheDocumentsFields)
{
    Group({0, 64});
    short index = 0;
    // The eighth at 32 joins the group, so the document records that group as the last group.
    // Dissolving the voice's groups then clears the pointer.
    ASSERT_EQ(Meas()->ProcInRect(NewNote(32, -8, DUR_EIGHTH), index, 1), 1);
    ASSERT_NE(Doc().m_pLastGroup, nullptr);
    Meas()->DisAssembleBeam(static_cast<BYTE>(1));
    EXPECT_EQ(Doc().m_pLastGroup, nullptr);

    score->Note(Meas(), {.x = 200});
    // Likewise, a second pitch at 200 makes a chord that becomes the last member, and dissolving
    // voice 1's chords clears it.
    ASSERT_EQ(Meas()->ProcInRect(NewNote(200, -16), index, 1), 1);
    ASSERT_NE(Doc().m_pLastMember, nullptr);
    Meas()->DisAssembleChord(static_cast<BYTE>(1));
    EXPECT_EQ(Doc().m_pLastMember, nullptr);
}

TEST_F(MeasChordTest, DissolvingTheGroupKeepsTheChordItHolds)
{
    Group({0, 64});
    short index = 0;
    ASSERT_EQ(Meas()->ProcInRect(NewNote(64, -16, DUR_EIGHTH), index, 1), 1);
    CKVMsg* chord = Doc().m_pLastMember;
    ASSERT_NE(chord, nullptr);
    // Only the group goes: the chord it held becomes a child of the measure and stays the
    // document's last member.
    Meas()->DisAssembleBeam(static_cast<BYTE>(1));
    EXPECT_EQ(Doc().m_pLastGroup, nullptr);
    EXPECT_EQ(Doc().m_pLastMember, chord);
    EXPECT_TRUE(Holds(Meas(), chord));
}

// --- Queries ---------------------------------------------------------------------

TEST_F(MeasChordTest, SortedIndexAndLeftNeighbour)
{
    score->Note(Meas(), {.x = 0});
    score->Rest(Meas(), {.x = 64});
    score->Note(Meas(), {.x = 128, .y = -8});
    score->Note(Meas(), {.x = 192, .voice = 2});
    CKVMsg probe(Meas(), POINT {128, 0}, MSG_NOTE, 0, DUR_QUARTER, 1, 0, -28, 0, 0, 0);
    // The probe at x 128 and y 0 sorts before the note there at -8, at index 2. Moved to -16 it
    // sorts after that note, at 3, so at one x the larger y comes first. Past every child it goes
    // at the end, 4.
    EXPECT_EQ(Meas()->GetSortedIndex(&probe), 2);
    probe.m_nPosY = -16;
    EXPECT_EQ(Meas()->GetSortedIndex(&probe), 3);
    probe.m_nPosX = 300;
    EXPECT_EQ(Meas()->GetSortedIndex(&probe), 4);

    // Walking left: the note at 128 lies right of a probe at 100; the rest
    // at 64 stops the walk.
    probe.m_nPosX = 100;
    EXPECT_EQ(Meas()->GetLeftNoteIndex(4, &probe), 2);
    EXPECT_EQ(Meas()->GetLeftNoteIndex(2, &probe), -1);
    EXPECT_EQ(Meas()->GetLeftNoteIndex(0, &probe), -1);
}

} // namespace
