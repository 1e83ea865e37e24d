/*
 * Converts between a note's vertical position on a staff and a MIDI key for each pitched clef,
 * using step sizes taken from the document's line spacing; drum staves map positions through the
 * staff's kit table instead. The clef a note is read under comes from ClefInForce, which looks at
 * the measure the note sounds in (the staff above or below for a cross-staff note) and follows the
 * measure's time-ordered walk. Key signatures give each degree its alteration. StepAccidentals
 * remembers accidentals per natural key: Meet opens a group for each walk key, Write records into
 * it, Close moves the group into the step's sets, and Read chooses a spelling from what was
 * written.
 */
#include "model/PitchMath.h"

#include "document/KVDoc.h"
#include "model/DrumTable.h"
#include "model/KVMeas.h"
#include "model/KVStaff.h"
#include "model/KVSystem.h"
#include "model/MeasPlace.h"
#include "model/TickMath.h"

namespace kvpitch {

// Semitones of degrees 0 to 6 above key 0. FlatOrderTable lists the degrees in the order flats are
// added; read from its back, it gives the order of sharps.
const int MajorScaleTable[kDegrees] = {0, 2, 4, 5, 7, 9, 11};
const int FlatOrderTable[kDegrees] = {6, 2, 5, 1, 4, 0, 3};
// These map a pitch class to the degree it is written on. Pitch class 1 is degree 0 (raised) with
// sharp spelling and degree 1 (lowered) with flat spelling.
const int SharpSpellingTable[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
const int FlatSpellingTable[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};

namespace {

// Multiplier k (octaves of steps) and offset c of a pitched clef.
bool ClefParams(int clef, const StaffUnits& u, int& k, int& c)
{
    switch (clef) {
    case 1:
    case 9: k = 5; c = -u.l; return true;
    case 2: k = 4; c = u.l + u.h; return true;
    case 3: k = 5; c = 2 * u.l; return true;
    case 4: k = 5; c = 3 * u.l; return true;
    case 5: k = 6; c = -u.l; return true;
    case 6: k = 4; c = -u.l; return true;
    case 7: k = 3; c = u.l + u.h; return true;
    default: return false;
    }
}

} // namespace

// h is one step, l one line spacing and octave seven steps (4l - h). Spacing 10 gives h 5, l 10
// and octave 35; an odd spacing of 11 also gives h 5. A negative spacing becomes 0.
StaffUnits UnitsOf(int lineSpacing)
{
    StaffUnits u;
    u.h = lineSpacing >> 1;
    if (u.h < 0)
        u.h = 0;
    u.l = 2 * u.h;
    u.octave = 4 * u.l - u.h;
    return u;
}

StaffUnits UnitsOf(const CKVObject& node)
{
    // A node with no document gets spacing 0.
    const CKVDoc* doc = DocOf(node);
    return UnitsOf(doc ? doc->m_nStaffSpace : 0);
}

// y grows downward. With clef 1 and spacing 10, p = 175 - (y - 10). At y 10, p is 175: step 35,
// degree 0, key 5 x 12 = 60. At y 15, p is 170: degree 6, key 4 x 12 + 11 = 59. Positions below
// key 0 read as key 0, degree 0.
PosPitch PitchOfPosition(int y, int clef, const StaffUnits& u)
{
    PosPitch result;
    int k = 0;
    int c = 0;
    if (!u.Valid() || !ClefParams(clef, u, k, c))
        return result;
    int p = k * u.octave - (y + c);
    if (p < 0)
        p = 0;
    const int steps = p / u.h;
    result.degree = steps % kDegrees;
    result.key = (p / u.octave) * 12 + MajorScaleTable[result.degree];
    return result;
}

// True exactly where PitchOfPosition would clamp p to 0.
bool BelowLowestKey(int y, int clef, const StaffUnits& u)
{
    int k = 0;
    int c = 0;
    return u.Valid() && ClefParams(clef, u, k, c) && k * u.octave - (y + c) < 0;
}

// The inverse of PitchOfPosition. With clef 1 and spacing 10, key 60 gives v = -10, so y = 10. Key
// 61 lands on the same y with sharp spelling, but on y 5 with flat spelling.
bool PositionOfKey(int key, int clef, const int* spelling, const StaffUnits& u, int& y)
{
    if (!u.Valid() || key < 0)
        return false;
    const int q = key / 12;
    const int d = spelling[key % 12];
    const int o = u.octave;
    const int step = d * u.h;
    int v = 0;
    switch (clef) {
    case 1: v = (q - 5) * o + step - u.l; break;
    case 2: v = (q - 4) * o + step + u.h + u.l; break;
    case 3: v = (q - 5) * o + step + 2 * u.l; break;
    case 4: v = (q - 5) * o + step + 3 * u.l; break;
    case 5: v = (q - 6) * o + step - u.l; break;
    case 6: v = (q - 4) * o + step - u.l; break;
    case 7: v = (q - 3) * o + step + u.l + u.h; break;
    default: return false;
    }
    y = -v;
    return true;
}

// Pitched means clefs 1 to 9 except the drum clef 8, which are the clefs ClefParams knows.
bool IsPitchedClef(int clef)
{
    return clef >= 1 && clef <= 9 && clef != CKVStaff::CLEF_DRUM;
}

// dy keeps the sounding key when added to y. Going from clef 1 to clef 2 at spacing 10 gives -35 -
// (15 + 10) = -60, so y 10 becomes -50, and both read key 60.
bool ClefShift(int from, int to, const StaffUnits& u, int& dy)
{
    dy = 0;
    if (from == to)
        return true;
    int kFrom = 0;
    int cFrom = 0;
    int kTo = 0;
    int cTo = 0;
    if (!u.Valid() || !ClefParams(from, u, kFrom, cFrom) || !ClefParams(to, u, kTo, cTo))
        return false;
    // A position reads k x octave - (y + c) steps above the lowest key.
    dy = (kTo - kFrom) * u.octave - (cTo - cFrom);
    return true;
}

int AccidentalCodeOf(BYTE accidentalByte)
{
    // A masked code above double flat reads as none.
    const int code = accidentalByte & ACCI_CODE_MASK;
    return code <= ACCI_DOUBLE_FLAT ? code : ACCI_NONE;
}

int AccidentalShift(int code)
{
    switch (code) {
    case ACCI_SHARP: return 1;
    case ACCI_FLAT: return -1;
    case ACCI_DOUBLE_SHARP: return 2;
    case ACCI_DOUBLE_FLAT: return -2;
    default: return 0;
    }
}

int AccidentalFor(int semitones)
{
    switch (semitones) {
    case 1: return ACCI_SHARP;
    case -1: return ACCI_FLAT;
    case 2: return ACCI_DOUBLE_SHARP;
    case -2: return ACCI_DOUBLE_FLAT;
    // Zero and shifts larger than two both give natural.
    default: return ACCI_NATURAL;
    }
}

void SetAccidentalCode(CKVMsg& msg, int code)
{
    // Only the code bits change; the byte's other bits are kept.
    msg.m_byAccidental = static_cast<BYTE>((msg.m_byAccidental & ~ACCI_CODE_MASK) | (code & ACCI_CODE_MASK));
}

bool IsBlackKey(int key)
{
    // A negative key gives a negative remainder and so reads as white.
    switch (key % 12) {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10: return true;
    default: return false;
    }
}

// Sets each degree the signature alters to the key type, taking flats from the front of
// FlatOrderTable and sharps from its back. Two sharps mark degrees 3 and 0. Counts above 7 are
// capped, and any other key type leaves every degree at 0.
void KeySignatureOf(const CKVMeas* meas, int out[kDegrees])
{
    for (int i = 0; i < kDegrees; ++i)
        out[i] = 0;
    if (!meas)
        return;
    const int kind = meas->m_byKeyType;
    int count = meas->m_byKeyCount;
    if (count > kDegrees)
        count = kDegrees;
    if (kind == CKVMeas::KEY_FLATS) {
        for (int i = 0; i < count; ++i)
            out[FlatOrderTable[i]] = kind;
    } else if (kind == CKVMeas::KEY_SHARPS) {
        for (int i = kDegrees - 1; i >= kDegrees - count; --i)
            out[FlatOrderTable[i]] = kind;
    }
}

void StepAccidentals::Meet(std::uint64_t walkKey)
{
    // A repeated walk key continues the open group; a new key first closes the previous one.
    if (m_open && walkKey == m_key)
        return;
    Close();
    m_key = walkKey;
    m_open = true;
}

void StepAccidentals::Write(int natural, int code)
{
    if (natural < 0 || natural >= kKeys || code <= ACCI_NONE || code > ACCI_DOUBLE_FLAT)
        return;
    m_last.Set(natural, code);
    // Only naturals written in this group are listed, so Close visits just those.
    if (m_group[natural] == 0)
        m_touched.push_back(natural);
    m_group[natural] = static_cast<unsigned char>(m_group[natural] | (1u << code));
}

// Each written natural's group replaces its earlier set, and the group is emptied for the next
// step.
void StepAccidentals::Close()
{
    for (int natural : m_touched) {
        m_sets[natural] = m_group[natural];
        m_group[natural] = 0;
    }
    m_touched.clear();
}

unsigned StepAccidentals::WrittenInGroup(int natural) const
{
    return natural >= 0 && natural < kKeys ? m_group[natural] : 0;
}

// The last written accidental, or the key signature when none has been written, wins if it sounds
// the stored key. Otherwise the codes from the last closed group (or the key signature when there
// was none), together with beside, are tried from the lowest code up. If none fits, the last one
// is given.
int StepAccidentals::Read(int natural, int keySig, int stored, unsigned beside) const
{
    const auto sounds = [&](int code) { return ClampKey(natural + AccidentalShift(code)) == stored; };
    int last = m_last.Get(natural);
    if (last == ACCI_NONE)
        last = keySig;
    if (sounds(last))
        return last;
    const unsigned before = natural >= 0 && natural < kKeys ? m_sets[natural] : 0;
    // Where no group wrote at the step, the key signature is in force.
    const unsigned candidates = (before ? before : 1u << keySig) | beside;
    for (int code = ACCI_NONE; code <= ACCI_DOUBLE_FLAT; ++code) {
        if (((candidates >> code) & 1u) && sounds(code))
            return code;
    }
    return last;
}

// Keeps a key within the MIDI range 0 to 127.
int ClampKey(int key)
{
    return key < 0 ? 0 : (key > 127 ? 127 : key);
}

CKVStaff* StaffOfMeas(CKVMeas* meas)
{
    if (!meas || !meas->m_pParent)
        return nullptr;
    const BYTE kind = meas->m_pParent->m_byObjKind;
    if (kind != OBJ_STAFF && kind != OBJ_OSSIA_STAFF)
        return nullptr;
    return static_cast<CKVStaff*>(meas->m_pParent);
}

bool IsDrumKind(BYTE staffKind)
{
    // A one-line staff counts as drum here but not in IsDrumStaffKind.
    return staffKind == CKVStaff::KIND_DRUM || staffKind == CKVStaff::KIND_DRUM_SECOND ||
           staffKind == CKVStaff::KIND_ONE_LINE;
}

bool IsDrumStaffKind(BYTE staffKind)
{
    return staffKind == CKVStaff::KIND_DRUM || staffKind == CKVStaff::KIND_DRUM_SECOND;
}

bool IsCrossStaff(const CKVMsg& msg)
{
    return (msg.m_wFlag & (MSGFLAG_STAFF_UP | MSGFLAG_STAFF_DOWN)) != 0;
}

// A note flagged as crossing up or down takes its pitch context from the measure above or below,
// falling back to its own when there is none.
CKVMeas* ContextMeasure(CKVMsg& note)
{
    CKVMeas* own = tickmath::MeasureOf(&note);
    if (!own)
        return nullptr;
    CKVMeas* other = nullptr;
    if (note.m_wFlag & MSGFLAG_STAFF_UP)
        other = own->GetUpMeas();
    else if (note.m_wFlag & MSGFLAG_STAFF_DOWN)
        other = own->GetDownMeas();
    return other ? other : own;
}

int PitchY(const CKVMsg& note)
{
    return IsCrossStaff(note) ? note.m_nPosY2 : note.m_nPosY;
}

// Snaps y to a whole step. Clefs round toward the larger y; drum rows truncate toward zero. With h
// 5 and y 12 that gives 15 for a clef and 10 for drums.
int StepHeightOf(CKVMsg& note, int y, const StaffUnits& u)
{
    if (!u.Valid())
        return y;
    CKVMeas* meas = tickmath::MeasureOf(&note);
    const bool drumRows = meas && (IsDrumKind(measplace::StaffKindOf(meas)) ||
                                   ClefAtPosition(*meas, note.m_nPosX) == CKVStaff::CLEF_DRUM);
    // The kit's rows truncate; every clef counts its steps from a height on
    // a step, so that the lower step, the larger height, is read.
    int steps = y / u.h;
    if (!drumRows && y % u.h > 0)
        ++steps;
    return steps * u.h;
}

void MoveSteps(CKVMsg& note, int steps, const StaffUnits& u)
{
    // Positive steps move the note up, toward smaller y, and a cross-staff note's second position
    // moves by the same amount.
    const int dy = -steps * u.h;
    note.m_nPosY = static_cast<short>(note.m_nPosY + dy);
    if (IsCrossStaff(note))
        note.m_nPosY2 = static_cast<short>(note.m_nPosY2 + dy);
}

int ClefOf(const CKVMsg& clefChange)
{
    return clefChange.m_wDuration & 0xFF;
}

// Takes the last clef change in child order whose x is at or left of x, not necessarily the
// rightmost one.
int ClefAtPosition(CKVMeas& meas, int x)
{
    int clef = meas.m_byInitClef;
    for (DWORD id : tickmath::ChildIds(meas)) {
        CKVMsg* msg = tickmath::Resolve(meas, id);
        if (msg && msg->m_byKind == MSG_CLEF && msg->m_nPosX <= x)
            clef = ClefOf(*msg);
    }
    return clef;
}

int DrumKeyOfPosition(CKVMsg& note, int y, const StaffUnits& u)
{
    CKVMeas* meas = tickmath::MeasureOf(&note);
    DrumKitEntry* entry = meas ? GetDrumTable(StaffOfMeas(meas)) : nullptr;
    if (!entry)
        return 0;
    int key = kDrumKitNoKey;
    if (u.Valid()) {
        // The row is counted from 13 steps above y 0: with h 5, y -20 is row 9. The head type is
        // 1-based. A row or head outside the table, or an empty cell, falls back to the note's own
        // key.
        const int row = y / u.h + 13;
        const int head = note.m_wHeadType - 1;
        if (row >= 0 && row < kDrumKitRows && head >= 0 && head < kDrumKitHeads)
            key = DrumKitKey(entry, head, row);
    }
    if (key == kDrumKitNoKey)
        key = note.GetMidiKey();
    return key;
}

PosPitch NaturalOf(CKVMsg& note, int clef, const StaffUnits& u)
{
    if (clef == CKVStaff::CLEF_DRUM) {
        PosPitch drum;
        // Drum notes use their own y even when crossing staves, and read as degree 0.
        drum.key = DrumKeyOfPosition(note, note.m_nPosY, u);
        drum.degree = 0;
        return drum;
    }
    return PitchOfPosition(PitchY(note), clef, u);
}

int ClefInForce(CKVMsg& note)
{
    // A first pass records the clef by position and whether the measure has any clef change at
    // all. With changes, the time-ordered walk, cross-staff entries included, gives the clef in
    // force before the note. A note missing from the walk falls back to the position result.
    CKVMeas* meas = ContextMeasure(note);
    if (!meas)
        return 0;
    bool changes = false;
    int byPosition = meas->m_byInitClef;
    for (DWORD id : tickmath::ChildIds(*meas)) {
        const CKVMsg* msg = tickmath::Resolve(*meas, id);
        if (msg && msg->m_byKind == MSG_CLEF) {
            changes = true;
            if (msg->m_nPosX <= note.m_nPosX)
                byPosition = ClefOf(*msg);
        }
    }
    // Without a clef change the walk has nothing to tell.
    if (!changes)
        return meas->m_byInitClef;
    int clef = meas->m_byInitClef;
    for (DWORD id : WalkCopy(*meas, kWalkCrossStaff)) {
        const CKVMsg* msg = tickmath::Resolve(*meas, id);
        if (msg == &note)
            return clef;
        if (msg && msg->m_byKind == MSG_CLEF)
            clef = ClefOf(*msg);
    }
    return byPosition;
}

std::vector<DWORD> WalkCopy(CKVMeas& meas, int withCrossStaff)
{
    // This resets the measure's walk, so the measure's walk state changes as a side effect of
    // taking the copy.
    meas.ResetGetNextMsg(kChordNotesSingly, kWalkTimeOrder, withCrossStaff, kWalkTimedOnly);
    return measplace::WalkIds(meas);
}

} // namespace kvpitch
