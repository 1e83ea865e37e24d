// Key changes that transpose or re-spell, diatonic transposition of a
// measure, chord-name transposition and the transposition of one note by
// interval.

#include "harmony/ChordSymbol.h"
#include "support/KvTest.h"
#include "support/ScoreBuilder.h"
#include "support/ScoreTest.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixture for key and transposition edits on the first measure of a one-staff, two-measure score
// with line spacing 16; the tests read a staff step as 8 units of y, negative upwards, so E4 sits
// at 0, C4 at 16 and B4 at -32.
class KVMeasKeyTest : public kvtest::ScoreTest {
protected:
    kvtest::ScoreShape Shape() override { return {.lineSpacing = 16, .staves = 1, .measures = 2}; }

    void SetUp() override
    {
        ScoreTest::SetUp();
        meas = score->Meas(0, 0);
    }

    // A quarter of voice 1 with a MIDI head holding `key`.
    CKVMsg* Note(CKVObject* parent, short x, short y, BYTE key, BYTE accidental = 0)
    {
        CKVMsg* note = score->Note(parent, {.x = x, .y = y, .accidental = accidental});
        // The sounding key goes in through a MIDI head of voice 1, apart from y, so a test can
        // read it back with GetMidiKey after a move.
        MidiNoteHead head;
        head.byKey = key;
        head.byVoice = 1;
        kvtest::ScoreBuilder::SetMidiHead(note, head);
        return note;
    }

    CChordSymbol* ChordSymbol(CKVObject* parent, short x, short root, short bass)
    {
        auto* symbol = new CChordSymbol;
        symbol->m_nPosX = x;
        symbol->m_nRoot = root;
        symbol->m_nBass = bass;
        if (parent->m_byObjKind == OBJ_MEAS)
            EXPECT_EQ(static_cast<CKVMeas*>(parent)->AddMsg(symbol, kHolderOwns), 1);
        else
            parent->AddMsg(symbol, kHolderOwns, kParentHere);
        return symbol;
    }

    static int Key(CKVMsg* note) { return note->GetMidiKey(); }

    CKVMeas* meas = nullptr;
};

TEST_F(KVMeasKeyTest, KeyChangeTransposesNotesAndChordNamesUp)
{
    CKVMsg* e4 = Note(meas, 0, 0, 64);
    CChordSymbol* symbol = ChordSymbol(meas, 64, 0, 8); // C/F

    // No accidentals to one sharp, read upward, is C to G, a fifth: E4 rises four steps (y 0 to
    // -32) and seven semitones (64 to 71); the last argument 1 carries chord names along, root 0
    // becoming 10 and bass 8 becoming 1.
    meas->ChangeKeySignature(CKVMeas::KEY_SHARPS, 1, CKVMeas::KEYCHG_TRANSPOSE | CKVMeas::KEYCHG_UP, 1);
    EXPECT_EQ(meas->m_byKeyType, CKVMeas::KEY_SHARPS);
    EXPECT_EQ(meas->m_byKeyCount, 1);
    EXPECT_EQ(e4->m_nPosY, -32);
    EXPECT_EQ(Key(e4), 71);
    EXPECT_EQ(symbol->m_nRoot, 10); // G
    EXPECT_EQ(symbol->m_nBass, 1);  // over C
}

TEST_F(KVMeasKeyTest, KeyChangeTransposesDownWithoutTheUpBit)
{
    CKVMsg* e4 = Note(meas, 0, 0, 64);
    CChordSymbol* symbol = ChordSymbol(meas, 64, 0, 0);

    // Without withChords the chord names stay.
    meas->ChangeKeySignature(CKVMeas::KEY_SHARPS, 1, CKVMeas::KEYCHG_TRANSPOSE, 0);
    // Without KEYCHG_UP the same change reads C down to G, a fourth: three steps down (y 24) and
    // five semitones (64 to 59).
    EXPECT_EQ(e4->m_nPosY, 24);
    EXPECT_EQ(Key(e4), 59);
    EXPECT_EQ(symbol->m_nRoot, 0);
    EXPECT_EQ(symbol->m_nBass, 0);
}

TEST_F(KVMeasKeyTest, KeyChangeFromFlatsToSharpsDown)
{
    score->Setup(meas, {.keyType = CKVMeas::KEY_FLATS, .keyCount = 2});
    CKVMsg* eFlat = Note(meas, 0, 0, 63);
    // Two flats to one sharp, downward, is B flat to G, three semitones and two steps: E flat 63
    // becomes C 60 at y 16.
    meas->ChangeKeySignature(CKVMeas::KEY_SHARPS, 1, CKVMeas::KEYCHG_TRANSPOSE, 0);
    EXPECT_EQ(Key(eFlat), 60);
    EXPECT_EQ(eFlat->m_nPosY, 16);
}

TEST_F(KVMeasKeyTest, KeyChangeWithTheSameTonicMovesNothing)
{
    CKVMsg* e4 = Note(meas, 0, 0, 64);
    meas->ChangeKeySignature(CKVMeas::KEY_SHARPS, 0, CKVMeas::KEYCHG_TRANSPOSE, 0);
    EXPECT_EQ(e4->m_nPosY, 0);
    EXPECT_EQ(Key(e4), 64);

    score->Setup(meas, {.keyType = CKVMeas::KEY_FLATS, .keyCount = 0});
    meas->ChangeKeySignature(CKVMeas::KEY_SHARPS, 0, CKVMeas::KEYCHG_TRANSPOSE, 0);
    EXPECT_EQ(e4->m_nPosY, 0);
    EXPECT_EQ(Key(e4), 64);
}

TEST_F(KVMeasKeyTest, KeyCountAboveSevenIsStoredAsSeven)
{
    CKVMsg* e4 = Note(meas, 0, 0, 64);
    meas->ChangeKeySignature(CKVMeas::KEY_SHARPS, 9, 0, 0);
    EXPECT_EQ(meas->m_byKeyCount, 7);

    // Seven sharps to "twelve" flats reads as C sharp down to C flat: two
    // semitones on the same step.
    const int before = Key(e4);
    const short y = e4->m_nPosY;
    meas->ChangeKeySignature(CKVMeas::KEY_FLATS, 12, CKVMeas::KEYCHG_TRANSPOSE, 0);
    EXPECT_EQ(meas->m_byKeyCount, 7);
    EXPECT_EQ(Key(e4), before - 2);
    EXPECT_EQ(e4->m_nPosY, y);
}

TEST_F(KVMeasKeyTest, KeyChangeWithoutTranspositionRespellsForTheNewKey)
{
    CKVMsg* a = Note(meas, 0, -16, 66, ACCI_FLAT);
    CKVMsg* b = Note(meas, 64, -16, 66, ACCI_FLAT);
    // The G flat at y -16 becomes F sharp in one sharp: a step lower at y -8, its accidental
    // dropped as the signature carries the sharp, and key 66 unchanged.
    meas->ChangeKeySignature(CKVMeas::KEY_SHARPS, 1, 0, 0);
    for (CKVMsg* note : {a, b}) {
        EXPECT_EQ(note->m_nPosY, -8);
        EXPECT_EQ(note->m_byAccidental & ACCI_CODE_MASK, ACCI_NONE);
        EXPECT_EQ(Key(note), 66);
    }
}

TEST_F(KVMeasKeyTest, DiatonicTranspositionMovesNotesKeysAndHungSymbols)
{
    CKVMsg* note = Note(meas, 0, 0, 64);
    CKVMsg* high = Note(meas, 64, -40, 125);
    CChordSymbol* hung = ChordSymbol(note, 0, 0, 0);
    // The hung symbol's y goes with its note: before the move 0 + -40 = -40, and after the note
    // rises to -32, -32 + -8 gives the same -40.
    hung->m_nPosY = -40;

    meas->TransposeInDiatonicScale(kTransposeUp, 4, 7);
    EXPECT_EQ(note->m_nPosY, -32);
    EXPECT_EQ(Key(note), 71);
    // The symbol under the note keeps its place on the staff.
    EXPECT_EQ(hung->m_nPosY, -8);
    // The key stops at the top of the range.
    EXPECT_EQ(Key(high), 127);

    CKVMsg* low = Note(meas, 128, 0, 3);
    meas->TransposeInDiatonicScale(kTransposeDown, 3, 5);
    EXPECT_EQ(Key(low), 0);

    // A note the key stops under stays at the step of that key, C-1: moved
    // below it, where every step reads C-1, it would part from its key
    // when transposed back.
    constexpr short kCMinus1 = 296;
    CKVMsg* lowest = Note(meas, 192, kCMinus1, 0);
    meas->TransposeInDiatonicScale(kTransposeDown, 3, 5);
    EXPECT_EQ(lowest->m_nPosY, kCMinus1);
    meas->TransposeInDiatonicScale(kTransposeUp, 4, 7);
    // Up from key 0 by seven semitones gives 7, and four steps lift y by 32 from where it stayed.
    EXPECT_EQ(Key(lowest), 7);
    EXPECT_EQ(lowest->m_nPosY, kCMinus1 - 4 * 8);
}

TEST_F(KVMeasKeyTest, DiatonicTranspositionMovesCrossStaffNotesInTheirStaff)
{
    CKVMsg* note = Note(meas, 0, 100, 64);
    note->m_wFlag = MSGFLAG_STAFF_DOWN;
    note->m_nPosY2 = 0;
    meas->TransposeInDiatonicScale(kTransposeDown, 2, 3);
    EXPECT_EQ(note->m_nPosY2, 16);
    EXPECT_EQ(note->m_nPosY, 116);
}

TEST_F(KVMeasKeyTest, ChordNamesMoveBySemitones)
{
    CChordSymbol* f = ChordSymbol(meas, 0, 5, 0);
    CChordSymbol* c = ChordSymbol(meas, 64, 0, 0);
    CChordSymbol* odd = ChordSymbol(meas, 128, 30, 30);

    // Root codes are table entries, not semitone counts: five semitones down takes root 5 to 14
    // and root 0 to 10, while bass 0 stays 0.
    meas->TransposeChordName(kTransposeDown, 5);
    EXPECT_EQ(f->m_nRoot, 14);
    EXPECT_EQ(f->m_nBass, 0);
    EXPECT_EQ(c->m_nRoot, 10);

    // More than an octave down still lands inside the octave.
    c->m_nRoot = 0;
    meas->TransposeChordName(kTransposeDown, 13);
    EXPECT_EQ(c->m_nRoot, 16);
    // Codes outside the tables are left as they are.
    EXPECT_EQ(odd->m_nRoot, 30);
    EXPECT_EQ(odd->m_nBass, 30);

    c->m_nRoot = 0;
    c->m_nBass = 8;
    // 19 semitones is an octave and a fifth; the octave drops out, so root 0 over bass 8 becomes
    // 10 over 1, as in the key change to one sharp.
    meas->TransposeChordName(kTransposeUp, 19);
    EXPECT_EQ(c->m_nRoot, 10);
    EXPECT_EQ(c->m_nBass, 1);
}

TEST_F(KVMeasKeyTest, ChordBassesTakeTheirPitchFromTheSpellingTable)
{
    // F flat as a bass moves like E does; no bass stays none.
    CChordSymbol* overFFlat = ChordSymbol(meas, 0, 0, 22);
    CChordSymbol* plain = ChordSymbol(meas, 64, 0, 0);
    meas->TransposeChordName(kTransposeUp, 2);
    EXPECT_EQ(overFFlat->m_nRoot, 3);
    EXPECT_EQ(overFFlat->m_nBass, 9);
    EXPECT_EQ(plain->m_nRoot, 3);
    EXPECT_EQ(plain->m_nBass, 0);
}

TEST_F(KVMeasKeyTest, ChordNamesOnNotesAreTransposedToo)
{
    CKVMsg* note = Note(meas, 0, 0, 64);
    CChordSymbol* hung = ChordSymbol(note, 0, 0, 0);
    meas->TransposeChordName(kTransposeUp, 2);
    EXPECT_EQ(hung->m_nRoot, 3);
}

// One row per Transpose call on an E4: direction (1 up), quality, steps, the semitones it must
// return, and the key and y it must leave; in every row y moves 8 per step, even where the return
// is 0, as for 2/3, 4/7 and 3/9.
struct IntervalCase {
    int up;
    short quality;
    short steps;
    short result;
    int key;
    short y;
};

TEST_F(KVMeasKeyTest, IntervalTableGivesSemitones)
{
    const IntervalCase cases[] = {
        {1, 3, 2, 4, 68, -16}, {1, 3, 4, 7, 71, -32}, {1, 4, 3, 6, 70, -24},  {1, 1, 4, 6, 70, -32},
        {1, 3, 7, 12, 76, -56}, {1, 3, 0, 0, 64, 0},  {1, 4, 0, 1, 65, 0},    {0, 2, 1, -1, 63, 8},
        {1, 2, 3, 0, 64, -24},  {1, 4, 7, 0, 64, -56}, {1, 3, 9, 0, 64, -72},
    };
    for (const IntervalCase& c : cases) {
        CKVMsg* e4 = Note(meas, 0, 0, 64);
        EXPECT_EQ(e4->Transpose(c.up, c.quality, c.steps, 0, kTransposeApply), c.result)
            << c.quality << "/" << c.steps;
        EXPECT_EQ(Key(e4), c.key) << c.quality << "/" << c.steps;
        EXPECT_EQ(e4->m_nPosY, c.y) << c.quality << "/" << c.steps;
        score->MakeStale(e4);
    }
}

TEST_F(KVMeasKeyTest, DiatonicStepsFollowTheMajorScale)
{
    CKVMsg* e4 = Note(meas, 0, 0, 64);
    // Quality 0 counts steps along the scale: E4 up two steps is G4, three semitones, key 67 at y
    // -16.
    EXPECT_EQ(e4->Transpose(kTransposeUp, 0, 2, 0, kTransposeApply), 3);
    EXPECT_EQ(Key(e4), 67);
    EXPECT_EQ(e4->m_nPosY, -16);
    score->MakeStale(e4);

    e4 = Note(meas, 0, 0, 64);
    EXPECT_EQ(e4->Transpose(kTransposeUp, 0, 5, 0, kTransposeApply), 8);
    EXPECT_EQ(Key(e4), 72);
    EXPECT_EQ(e4->m_nPosY, -40);
    score->MakeStale(e4);

    CKVMsg* c4 = Note(meas, 0, 16, 60);
    EXPECT_EQ(c4->Transpose(kTransposeDown, 0, 1, 0, kTransposeApply), -1);
    EXPECT_EQ(Key(c4), 59);
    EXPECT_EQ(c4->m_nPosY, 24);
    score->MakeStale(c4);

    // A whole octave of steps is twelve semitones.
    e4 = Note(meas, 0, 0, 64);
    EXPECT_EQ(e4->Transpose(kTransposeDown, 0, 7, 0, kTransposeApply), -12);
    EXPECT_EQ(Key(e4), 52);
    score->MakeStale(e4);
}

TEST_F(KVMeasKeyTest, TransposeAddsOctavesAndClampsTheKey)
{
    CKVMsg* e4 = Note(meas, 0, 0, 64);
    // The fourth argument adds an octave: three semitones plus 12 give 15, and two steps plus
    // seven give y -16 - 56.
    EXPECT_EQ(e4->Transpose(kTransposeUp, 0, 2, 1, kTransposeApply), 15);
    EXPECT_EQ(Key(e4), 79);
    EXPECT_EQ(e4->m_nPosY, -16 - 56);

    CKVMsg* high = Note(meas, 64, -80, 120);
    EXPECT_EQ(high->Transpose(kTransposeUp, 0, 0, 1, kTransposeApply), 12);
    EXPECT_EQ(Key(high), 127);

    CKVMsg* low = Note(meas, 128, 40, 5);
    EXPECT_EQ(low->Transpose(kTransposeDown, 3, 7, 0, kTransposeApply), -12);
    EXPECT_EQ(Key(low), 0);
}

TEST_F(KVMeasKeyTest, TransposeWithoutApplyOnlyMeasures)
{
    CKVMsg* e4 = Note(meas, 0, 0, 64);
    // kTransposeCountOnly returns the semitones without moving the note: 8 here, and 4 + 12 = 16
    // with an octave added in the next call.
    EXPECT_EQ(e4->Transpose(kTransposeUp, 0, 5, 0, kTransposeCountOnly), 8);
    EXPECT_EQ(e4->Transpose(kTransposeUp, 3, 2, 1, kTransposeCountOnly), 16);
    EXPECT_EQ(Key(e4), 64);
    EXPECT_EQ(e4->m_nPosY, 0);

    // Only notes are transposed.
    CKVMsg* rest = score->Rest(meas, {.x = 64});
    EXPECT_EQ(rest->Transpose(kTransposeUp, 3, 2, 0, kTransposeApply), 0);
    EXPECT_EQ(rest->m_nPosY, 0);
}

TEST_F(KVMeasKeyTest, TransposeMovesACrossStaffNoteInBothPlaces)
{
    CKVMsg* note = Note(meas, 0, 100, 64);
    note->m_wFlag = MSGFLAG_STAFF_DOWN;
    note->m_nPosY2 = 0;
    // Up two steps and four semitones: both y values rise by 16, m_nPosY 100 to 84 and m_nPosY2 0
    // to -16.
    EXPECT_EQ(note->Transpose(kTransposeUp, 3, 2, 0, kTransposeApply), 4);
    EXPECT_EQ(note->m_nPosY, 84);
    EXPECT_EQ(note->m_nPosY2, -16);
}

} // namespace
