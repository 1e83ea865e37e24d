// Symbols entering and leaving the score through the document: step entry
// at the caret, mouse entry, entry by number, adding and deleting.

#include "model/KVBackupPtrArray.h"
#include "harmony/ChordSymbol.h"
#include "model/KVBlock.h"
#include "model/KVPage.h"
#include "support/UndoSupport.h"
#include "model/MidiFileRead.h"
#include "timing/TieLinks.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixture over the paged score fixture: its helpers fetch live measures, build quarter-note
// templates and step-enter one note at the caret, so each test reads as a sequence of document
// calls.
class KVDocInsertTest : public kvtest::PagedScoreTest {
protected:
    // Looks the measure up through the score on every call rather than keeping a pointer, so a
    // test that undoes or redoes reads whatever measure the score holds at that moment.
    CKVMeas* Live(int staff, int meas) { return score->Meas(staff, meas); }
    std::unique_ptr<CKVMsg> Quarter(short x)
    {
        // A quarter-note template in the document's current measure at the given x and at y -12;
        // the unique_ptr frees the template once the insert call, which only receives the raw
        // pointer, has returned.
        return std::make_unique<CKVMsg>(Doc().m_pCurMeas, POINT {x, -12}, MSG_NOTE, 1, DUR_QUARTER, 1, 0, 0, 0, 0, 0);
    }
    CKVMsg* Step(int* moved)
    {
        // Uses the caret position as x, so each step lands where the previous step left the caret.
        auto tmpl = Quarter(Doc().m_nCaretPos);
        // The document writes its report into moved; tests start it at -7 so that a call which
        // leaves it untouched is visible.
        return Doc().InsertNoteMsgInCurrentMeas(tmpl.get(), 0, 1, 0, 0, 1, moved);
    }
    static int Count(CKVObject& node, BYTE kind)
    {
        int n = 0;
        // Null children are skipped; each match adds the bool as 1, so the result is the number of
        // direct children of that kind, not of their descendants.
        for (short i = 0; i < node.GetMsgNum(); ++i)
            n += node.GetMsg(i) && node.GetMsg(i)->m_byKind == kind;
        return n;
    }
};

TEST_F(KVDocInsertTest, StepEntryAdvancesTheCaretAndUndoes)
{
    CKVDoc& doc = Doc();
    // The caret offsets expected below hold with spacing mode 1 on the first measure.
    Live(0, 0)->m_dwSpacingMode = 1;
    int moved = -7;
    // Each quarter moves the caret 64 units: notes placed at 0, 64 and 128 leave the caret at 64,
    // 128 and 192.
    for (short caret : {64, 128, 192}) {
        ASSERT_NE(Step(&moved), nullptr);
        EXPECT_EQ(doc.m_nCaretPos, caret);
    }
    // The fourth quarter, at 192, fills the measure, so the caret leaves it: moved becomes 1 and
    // the caret sits at position 0 of measure number 2.
    ASSERT_NE(Step(&moved), nullptr);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(doc.m_nCaretMeasNum, 2);
    EXPECT_EQ(doc.m_nCaretPos, 0);
    EXPECT_EQ(doc.m_ptCaret, CPoint(282, 174));
    CKVMeas* meas = Live(0, 0);
    ASSERT_EQ(Count(*meas, MSG_NOTE), 4);
    for (short i = 0; i < 4; ++i) {
        // Notes sit at 0, 64, 128 and 192, i.e. 64 times their index, in entry order.
        EXPECT_EQ(meas->GetMsg(i)->m_nPosX, 64 * i);
        // Every template has y -12, so under the measure's initial clef each note reads back as
        // key 71.
        EXPECT_EQ(meas->GetMsg(i)->GetDoReMiFromPosY(meas->m_byInitClef, 0, 1), 71);
    }
    // One undo per insertion: four undos empty the measure, and four redos bring all four notes
    // back.
    for (int i = 0; i < 4; ++i)
        doc.MultiUndoStart();
    EXPECT_EQ(Count(*Live(0, 0), MSG_NOTE), 0);
    for (int i = 0; i < 4; ++i)
        doc.MultiRedoStart();
    EXPECT_EQ(Count(*Live(0, 0), MSG_NOTE), 4);
}

TEST_F(KVDocInsertTest, StepEntryAtTheEndOfAPage)
{
    CKVDoc& doc = Doc();
    // Eight more measures and a page are added, so that measure 15 exists for the test to jump to.
    doc.AddMeas(8, 0);
    doc.MakeAddPage(8, 1);
    // Two passes over the same four steps: automatic page jumping off (0) and on (1).
    for (int jump : {0, 1}) {
        // The flag is static and so shared by every test; it is set back to 1 once both passes are
        // done.
        CKVCtrlTool::m_fAutoPageJump = jump;
        doc.JumpToMeas(15);
        doc.m_pCurMeas->m_dwSpacingMode = 1;
        int moved = -7;
        for (int i = 0; i < 4; ++i)
            Step(&moved);
        // With jumping on, moved reports 2 and the view is on page 1; with it off, the caret stays
        // in measure 15, four quarters in at 256.
        if (jump) {
            EXPECT_EQ(moved, 2);
            EXPECT_EQ(doc.m_nCurPage, 1);
        } else {
            EXPECT_EQ(doc.m_nCaretMeasNum, 15);
            EXPECT_EQ(doc.m_nCaretPos, 256);
        }
        // Returning to page 0 and undoing the four inserts restores the score, so the second pass
        // starts where the first one did.
        doc.JumpToPage(0);
        for (int i = 0; i < 4; ++i)
            doc.MultiUndoStart();
    }
    CKVCtrlTool::m_fAutoPageJump = 1;
}

TEST_F(KVDocInsertTest, StepEntryLinksGraceNotesAndChecksMemory)
{
    CKVDoc& doc = Doc();
    doc.m_pCurMeas->m_dwSpacingMode = 1;
    // The grace note is made first, and its id is listed in the template's attached ids before the
    // main note exists.
    CKVMsg* grace = score->Grace(doc.m_pCurMeas, {.x = 0, .y = -12});
    auto tmpl = Quarter(0);
    tmpl->m_arrAttachedId.Add(grace->m_dwMsgId);
    CKVMsg* note = doc.InsertNoteMsgInCurrentMeas(tmpl.get(), 0, 1, 0, 0, 1, nullptr);
    ASSERT_NE(note, nullptr);
    // The grace note is looked up again by id through the system's map, and the inserted note is
    // checked as its main note.
    CKVMsg* liveGrace = score->System()->GetMsgFromMap(grace->m_dwMsgId);
    ASSERT_NE(liveGrace, nullptr);
    EXPECT_EQ(liveGrace->m_pMainNote, note);
    ASSERT_EQ(note->m_arrAttachedId.GetSize(), 1);

    // With the host reporting this many free bytes, the insert is refused: it returns null and
    // puts up a message box.
    host.freeBytes = 999999;
    auto again = Quarter(64);
    EXPECT_EQ(doc.InsertNoteMsgInCurrentMeas(again.get(), 0, 1, 0, 0, 1, nullptr), nullptr);
    EXPECT_FALSE(host.messageBoxes.empty());
    // Resetting the host value lets the remaining inserts run normally.
    host.freeBytes.reset();

    // A staff space below 4 gives no zero divisor.
    doc.m_nStaffSpace = 2;
    auto small = Quarter(128);
    // The template's layout value of 5 is what the global nNoteMarkRightPos holds after the
    // insert.
    small->m_nLayout4 = 5;
    EXPECT_NE(doc.InsertNoteMsgInCurrentMeas(small.get(), 0, 1, 0, 0, 1, nullptr), nullptr);
    EXPECT_EQ(nNoteMarkRightPos, 5);
}

TEST_F(KVDocInsertTest, MouseEntry)
{
    CKVDoc& doc = Doc();
    // A click at (279, 87) lands in the second measure at x 127, y -12 and start 0. The current
    // measure becomes index 1, and the caret moves one quarter on, to 127 + 64 = 191, in measure
    // number 2.
    CKVMsg* note = doc.InsertNewNoteMsg({279, 87}, 1, 1, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->m_pParent, Live(0, 1));
    EXPECT_EQ(note->m_nPosX, 127);
    EXPECT_EQ(note->m_nPosY, -12);
    EXPECT_EQ(note->m_nStartTime, 0);
    EXPECT_EQ(doc.m_nCurMeas, 1);
    EXPECT_EQ(doc.m_nCaretMeasNum, 2);
    EXPECT_EQ(doc.m_nCaretPos, 191);
    // A single undo removes the mouse-entered note.
    doc.MultiUndoStart();
    EXPECT_EQ(Count(*Live(0, 1), MSG_NOTE), 0);

    // The click at (541, 87) is refused and leaves the modified flag as it was, so a failed entry
    // does not mark the document changed.
    const BOOL modified = doc.m_bModified;
    EXPECT_EQ(doc.InsertNewNoteMsg({541, 87}, 1, 1, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(doc.m_bModified, modified);

    // Without half spaces y is taken as found.
    doc.JumpToPage(0);
    doc.m_nStaffSpace = 1;
    // With a staff space of 1, a click at y 86 is still accepted.
    EXPECT_NE(doc.InsertNewNoteMsg({279, 86}, 1, 1, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), nullptr);
}

TEST_F(KVDocInsertTest, EntryByNumber)
{
    CKVDoc& doc = Doc();
    int moved = -7;
    auto tmpl = Quarter(0);
    // Entry by staff and measure number; a quarter placed at 0 leaves the caret at 64.
    ASSERT_NE(doc.InsertNewNoteMsg(0, 2, tmpl.get(), 0, 0, 0, 0, &moved, 0), nullptr);
    EXPECT_EQ(doc.m_nCaretPos, 64);

    // A multirest in measure 3 whose object word is 4 makes the following ordinary entry return
    // null.
    CKVMsg* rest = score->Symbol(Live(0, 3), MSG_MULTIREST, 0);
    rest->m_wObjWord = 4;
    auto again = Quarter(0);
    EXPECT_EQ(doc.InsertNewNoteMsg(0, 3, again.get(), 0, 0, 0, 0, &moved, 0), nullptr);
    // A MIDI file's notes pass the test; the measure decides.
    doc.InsertNewNoteMsg(0, 3, again.get(), 0, 0, 0, 0, &moved, 1);
    // The call with the last argument 1 sets the process-wide MIDI-file-read flag; it is cleared
    // so later code starts with the flag off.
    EXPECT_EQ(GetMidiFileRead(), 1);
    SetMidiFileRead(0);

    // No length: the caret stays. No pointer for the result: still entered.
    Live(0, 4)->m_nLength = 0;
    doc.m_nCaretPos = 33;
    auto third = Quarter(0);
    doc.InsertNewNoteMsg(0, 4, third.get(), 0, 0, 0, 0, &moved, 0);
    EXPECT_EQ(doc.m_nCaretPos, 33);
    // Four quarters at 0, 64, 128 and 192 fill measure 5 with moved passed as null, and each
    // insert still returns a note.
    for (short x : {0, 64, 128, 192}) {
        auto t = Quarter(x);
        EXPECT_NE(doc.InsertNewNoteMsg(0, 5, t.get(), 0, 0, 0, 0, nullptr, 0), nullptr);
    }
}

TEST_F(KVDocInsertTest, AddingSymbols)
{
    CKVDoc& doc = Doc();
    // Both staves get a tempo in measure 1 before the backup is reset, so the undo below returns
    // to this state.
    score->Symbol(Live(0, 1), MSG_TEMPO, 0);
    score->Symbol(Live(1, 1), MSG_TEMPO, 0);
    doc.ResetBackup();
    CKVMsg tempo;
    tempo.m_byKind = MSG_TEMPO;
    tempo.m_nPosX = 10;
    // Adding a tempo to staff 1 removes the tempo from staff 0, leaves one in staff 1 (the new
    // one, at index 0), and writes the new id back into the template.
    CKVMsg* added = doc.AddMsg(Live(1, 1), &tempo, 1, 0);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(tempo.m_dwMsgId, added->m_dwMsgId);
    EXPECT_EQ(Count(*Live(0, 1), MSG_TEMPO), 0);
    ASSERT_EQ(Count(*Live(1, 1), MSG_TEMPO), 1);
    EXPECT_EQ(Live(1, 1)->GetMsg(0), added);
    // The undo brings back one tempo in each staff; the object now at staff 1's index 0 is not the
    // added pointer.
    doc.MultiUndoStart();
    EXPECT_EQ(Count(*Live(0, 1), MSG_TEMPO), 1);
    EXPECT_EQ(Count(*Live(1, 1), MSG_TEMPO), 1);
    EXPECT_NE(Live(1, 1)->GetMsg(0), added);

    CKVMsg midi;
    midi.m_byKind = MSG_MIDI;
    midi.m_nPosX = 64;
    // A MIDI symbol at x 64, one quarter in by the step spacing above, gets start time 240.
    EXPECT_EQ(doc.AddMsg(Live(0, 2), &midi, 1, 0)->m_nStartTime, 240);

    CKVMsg repeat;
    repeat.m_byKind = MSG_MEASREPEAT;
    repeat.m_wDuration = 3;
    // A measure repeat with duration 3 is placed at x 256, y -6, and the chosen x is also written
    // back into the template.
    CKVMsg* first = doc.AddMsg(Live(0, 3), &repeat, 1, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_nPosX, 256);
    EXPECT_EQ(first->m_nPosY, -6);
    EXPECT_EQ(repeat.m_nPosX, 256);
    // Adding the same repeat again to the same measure still leaves only one measure repeat there.
    doc.AddMsg(Live(0, 3), &repeat, 1, 1);
    EXPECT_EQ(Count(*Live(0, 3), MSG_MEASREPEAT), 1);
    repeat.m_wDuration = 1;
    // With duration 1 the repeat is placed at x 127 instead.
    EXPECT_EQ(doc.AddMsg(Live(0, 3), &repeat, 1, 1)->m_nPosX, 127);

    CKVMsg chordName;
    chordName.m_byKind = MSG_CHORDSYMBOL;
    // Even from a plain CKVMsg template, the chord-symbol kind yields a CChordSymbol object.
    EXPECT_NE(dynamic_cast<CChordSymbol*>(doc.AddMsg(Live(0, 4), &chordName, 1, 0)), nullptr);
}

TEST_F(KVDocInsertTest, ChordSymbolKeepsItsOwnChordPart)
{
    CChordSymbol chord;
    chord.m_byKind = MSG_CHORDSYMBOL;
    chord.m_nRoot = 5;
    chord.m_nBass = 3;
    chord.m_Surfix.SetRealName("m7");
    chord.m_FretBoard.m_FretInfo.m_nBaseFret = 4;
    chord.m_bShowFret = TRUE;
    chord.m_pRhythm = new CRhythm;
    chord.m_pRhythm->m_RtmInfo.m_strPatName = "8 beat";
    // The template is a full CChordSymbol; root, bass, suffix, fret board, fret display and rhythm
    // must all reach the added symbol.
    auto* added = dynamic_cast<CChordSymbol*>(Doc().AddMsg(Live(0, 1), &chord, 1, 0));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->m_nRoot, 5);
    EXPECT_EQ(added->m_nBass, 3);
    EXPECT_EQ(added->m_Surfix.GetRealName(), CString("m7"));
    EXPECT_EQ(added->m_FretBoard.m_FretInfo.m_nBaseFret, 4);
    EXPECT_EQ(added->m_bShowFret, TRUE);
    // Its own rhythm: the template's goes with the template.
    ASSERT_NE(added->m_pRhythm, nullptr);
    EXPECT_NE(added->m_pRhythm, chord.m_pRhythm);
    EXPECT_EQ(added->m_pRhythm->m_RtmInfo.m_strPatName, CString("8 beat"));
}

class KVDocDeleteTest : public KVDocInsertTest {
protected:
    void SetUp() override
    {
        KVDocInsertTest::SetUp();
        // Clears the document's backup-record flag before each delete test; none of these tests
        // undoes.
        Doc().m_bBackupRecord = 0;
    }
};

TEST_F(KVDocDeleteTest, ChordsAndGroupsGiveUpTheirMembers)
{
    CKVDoc& doc = Doc();
    CKVMeas* meas = Live(0, 0);
    // A chord with notes at y -12 and -18; b4 and d5 are its first and second members.
    CKVMsg* chord = score->Chord(meas, {.x = 0}, {-12, -18});
    CKVMsg* b4 = chord->GetMsg(0);
    CKVMsg* d5 = chord->GetMsg(1);
    score->Symbol(b4, MSG_LYRIC, 0);
    // Deletion reads the chord from m_pLastMember, so the pointer is set before each delete of a
    // chord note.
    doc.m_pLastMember = chord;
    // Removing one of the two notes dissolves the chord: d5 becomes a child of the measure and
    // takes over b4's lyric.
    doc.DeleteMsg(b4, 1);
    EXPECT_EQ(tielink::IndexOfChild(*meas, chord), -1);
    EXPECT_GE(tielink::IndexOfChild(*meas, d5), 0);
    EXPECT_EQ(Count(*d5, MSG_LYRIC), 1);

    // The note a chord leaves sounds and stands as the chord did, whatever
    // its own grace flag and place say: a grace chord made of a grace note
    // and a timed one keeps the timed one's flag, and the reverse; a note
    // left elsewhere comes to the chord's place and start.
    for (const WORD chordFlag : {WORD {MSGFLAG_GRACE}, WORD {0}}) {
        SCOPED_TRACE(chordFlag ? "a grace chord" : "a timed chord");
        CKVMsg* odd = score->Chord(meas, {.x = 128}, {-12, -18});
        // The chord gets the grace flag or not, then its voice's start times are recomputed so
        // that start reflects the chord's place.
        odd->m_wFlag = static_cast<WORD>(odd->m_wFlag | chordFlag);
        meas->UpdateStartTime(odd->m_byVoice, 1, 1, kPerformedStartStays);
        const short start = odd->m_nStartTime;
        CKVMsg* left = odd->GetMsg(1);
        // The remaining note gets the opposite grace flag: MSGFLAG_GRACE - chordFlag is the grace
        // flag when the chord is timed and 0 when it is grace.
        left->m_wFlag = static_cast<WORD>((left->m_wFlag & ~MSGFLAG_GRACE) | (MSGFLAG_GRACE - chordFlag));
        // The note is moved to x 192 and given a start 240 later, so the checks can see both being
        // reset to the chord's.
        left->m_nPosX = 192;
        left->m_nStartTime = static_cast<short>(start + 240);
        doc.m_pLastMember = odd;
        doc.DeleteMsg(odd->GetMsg(0), 1);
        ASSERT_GE(tielink::IndexOfChild(*meas, left), 0);
        EXPECT_EQ(left->m_wFlag & MSGFLAG_GRACE, chordFlag);
        EXPECT_EQ(left->m_nPosX, 128);
        EXPECT_EQ(left->m_nStartTime, start);
        // m_pLastMember is cleared, so the leftover note is deleted on its own and not as a chord
        // member.
        doc.m_pLastMember = nullptr;
        doc.DeleteMsg(left, 1);
    }

    // Deleting the only note of a chord deletes the chord.
    CKVMsg* single = score->Chord(Live(0, 1), {.x = 0}, {-12});
    doc.m_pLastMember = single;
    doc.DeleteMsg(single->GetMsg(0), 1);
    EXPECT_EQ(Count(*Live(0, 1), MSG_CHORD), 0);

    // A chord left with one note in a beam group the measure's beaming made
    // plays where the chord did: the note after it in the group stays after.
    CKVMeas* m3 = Live(0, 3);
    // Two eighths at x 0 and 32, then a two-note eighth chord at 64; the measure's beaming groups
    // them, and the group is handed to the delete through m_pLastGroup.
    CKVMsg* f4 = score->Note(m3, {.x = 0, .y = -3, .code = DUR_EIGHTH});
    CKVMsg* d4 = score->Note(m3, {.x = 32, .y = 3, .code = DUR_EIGHTH});
    CKVMsg* second = score->Chord(m3, {.x = 64, .code = DUR_EIGHTH}, {6, 3});
    CKVMsg* beamed = m3->BindGroupByBeam(1, 0, 64, 0);
    ASSERT_NE(beamed, nullptr);
    doc.m_pLastGroup = beamed;
    doc.m_pLastMember = second;
    CKVMsg* c4 = second->GetMsg(0);
    // Deleting the chord's second note leaves c4. d4 must start where f4 stops playing, and c4
    // must still start after d4.
    doc.DeleteMsg(second->GetMsg(1), 1);
    EXPECT_EQ(d4->m_nStartTime, f4->GetPlayTime());
    EXPECT_GT(c4->m_nStartTime, d4->m_nStartTime);
    doc.m_pLastGroup = nullptr;
    doc.m_pLastMember = nullptr;

    CKVMeas* m2 = Live(0, 2);
    // A beam group holding an eighth rest and three eighth notes at 32, 64 and 96.
    CKVMsg* group = score->Beam(m2, {.x = 0});
    score->Rest(group, {.x = 0, .code = DUR_EIGHTH});
    CKVMsg* e1 = score->Note(group, {.x = 32, .y = -12, .code = DUR_EIGHTH});
    CKVMsg* e2 = score->Note(group, {.x = 64, .y = -12, .code = DUR_EIGHTH});
    CKVMsg* e3 = score->Note(group, {.x = 96, .y = -12, .code = DUR_EIGHTH});
    doc.m_pLastGroup = group;
    doc.m_pLastMember = nullptr;
    // Deleting e2 leaves the group with two members, and the measure with one rest among its
    // direct children: the rest no longer counts as a group member.
    doc.DeleteMsg(e2, 1);
    EXPECT_EQ(Count(*m2, MSG_REST), 1);
    EXPECT_EQ(group->GetMsgNum(), 2);
    // Deleting e3 leaves a single member, so the beam group is removed and e1 becomes a direct
    // child of the measure.
    doc.DeleteMsg(e3, 1);
    EXPECT_EQ(Count(*m2, MSG_BEAM), 0);
    EXPECT_GE(tielink::IndexOfChild(*m2, e1), 0);
}

TEST_F(KVDocDeleteTest, TiesTupletsTremolosAndPageTexts)
{
    CKVDoc& doc = Doc();
    CKVMsg* a = score->Note(Live(0, 0), {.x = 192, .y = -12});
    CKVMsg* b = score->Note(Live(0, 1), {.x = 0, .y = -12});
    // The tie spans from the last beat of measure 0 to the start of measure 1.
    CKVMsg* tie = score->Tie(a, b);
    // Deleting the tie clears the start flag on a and the end flag on b, and removes the tie from
    // the children of both notes.
    doc.DeleteMsg(tie, 1);
    EXPECT_EQ(a->m_wFlag & MSGFLAG_TIE_START, 0);
    EXPECT_EQ(b->m_wFlag & MSGFLAG_TIE_END, 0);
    EXPECT_EQ(tielink::IndexOfChild(*a, tie), -1);
    EXPECT_EQ(tielink::IndexOfChild(*b, tie), -1);

    // The end note is gone: the tie still leaves the start note.
    tie = score->Tie(a, b);
    score->MakeStale(b);
    doc.DeleteMsg(tie, 1);
    EXPECT_EQ(tielink::IndexOfChild(*a, tie), -1);
    EXPECT_EQ(a->m_wFlag & MSGFLAG_TIE_START, 0);

    CKVMsg* text = score->Symbol(Live(0, 2), MSG_FREETEXT, 10);
    doc.DeleteMsg(text, 1);
    EXPECT_EQ(Count(*Live(0, 2), MSG_FREETEXT), 0);

    CKVMsg page;
    page.m_byKind = MSG_FREETEXT;
    // The page text is added directly to page 0, and deleting it takes exactly one entry off that
    // page.
    CKVMsg* onPage = doc.AddMsg(doc.GetPage(0), &page, 0, 0);
    const short before = doc.GetPage(0)->GetMsgNum();
    doc.DeleteMsg(onPage, 1);
    EXPECT_EQ(doc.GetPage(0)->GetMsgNum(), before - 1);
}

TEST_F(KVDocDeleteTest, SwitchTieSlurFollowsThePitch)
{
    CKVMsg* a = score->Note(Live(0, 0), {.x = 192, .y = -12});
    CKVMsg* b = score->Note(Live(0, 1), {.x = 0, .y = -12});
    CKVMsg* tie = score->Tie(a, b);
    // Rewrites the key in a note's MIDI head and leaves the other head fields as they were.
    auto setKey = [](CKVMsg* note, BYTE key) {
        MidiNoteHead head = kvtest::ScoreBuilder::GetMidiHead(note);
        head.byKey = key;
        kvtest::ScoreBuilder::SetMidiHead(note, head);
    };
    setKey(a, 71);
    setKey(b, 72);
    // Keys 71 and 72 differ, so the measure of the end note turns the tie into a slur and clears
    // both tie flags.
    Live(0, 1)->SwitchTieSlur();
    EXPECT_EQ(tie->m_byKind, MSG_SLUR);
    EXPECT_EQ(a->m_wFlag & MSGFLAG_TIE_START, 0);
    EXPECT_EQ(b->m_wFlag & MSGFLAG_TIE_END, 0);
    setKey(b, 71);
    // With equal keys the same call turns it back into a tie and sets both flags again.
    Live(0, 1)->SwitchTieSlur();
    EXPECT_EQ(tie->m_byKind, MSG_TIE);
    EXPECT_NE(a->m_wFlag & MSGFLAG_TIE_START, 0);
    EXPECT_NE(b->m_wFlag & MSGFLAG_TIE_END, 0);
}

// A note that starts a tie and a slur to a later measure: a deletion in the
// slur's measure judges the slur again, and the note's tie keeps its flag.
TEST_F(KVDocDeleteTest, ASlurJudgedAgainLeavesTheFlagOfTheNotesOtherTie)
{
    CKVMsg* a = score->Note(Live(0, 0), {.x = 0, .y = -12});
    CKVMsg* b = score->Note(Live(0, 0), {.x = 96, .y = -12});
    // c lies at a different height (y -20) from a, so the link to it is a slur; d is a note in
    // that measure given only so it can be deleted.
    CKVMsg* c = score->Note(Live(0, 2), {.x = 0, .y = -20});
    CKVMsg* d = score->Note(Live(0, 2), {.x = 96, .y = -12});
    CKVMsg* tie = score->Tie(a, b);
    CKVMsg* slur = score->Tie(a, c);
    slur->m_byKind = MSG_SLUR;
    // A slur end carries no tie-end flag, so c's flag is cleared.
    c->m_wFlag = static_cast<WORD>(c->m_wFlag & ~MSGFLAG_TIE_END);
    ASSERT_NE(a->m_wFlag & MSGFLAG_TIE_START, 0);

    // Deleting d makes measure 2 judge its slur again.
    Doc().DeleteMsg(d, 1);
    EXPECT_EQ(slur->m_byKind, MSG_SLUR);
    EXPECT_EQ(tie->m_byKind, MSG_TIE);
    EXPECT_NE(a->m_wFlag & MSGFLAG_TIE_START, 0);
    EXPECT_NE(b->m_wFlag & MSGFLAG_TIE_END, 0);
    EXPECT_EQ(c->m_wFlag & MSGFLAG_TIE_END, 0);
}

} // namespace
