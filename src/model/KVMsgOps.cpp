// Operations on one symbol and the symbols grouped under it: attributes,
// durations and stems, attached marks, chords, tremolo pairs, beam ends, tie
// twins and older text forms.

#include "model/KVMsg.h"

#include "MemoryGuard.h"
#include "document/KVDoc.h"
#include "model/KVBlock.h"
#include "model/KVCtrlPoint.h"
#include "model/KVMeas.h"
#include "model/KVStaff.h"
#include "model/KVSystem.h"
#include "model/MeasPlace.h"
#include "model/NewObject.h"
#include "model/PitchMath.h"
#include "model/TextRuns.h"
#include "model/TickMath.h"
#include "platform/CodePage.h"
#include "platform/LittleEndian.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

using tickmath::ChildIds;
using tickmath::Resolve;

// Returns the document's staff space, or the global current staff space when the symbol belongs to
// no document. Callers therefore always get a spacing to work from.
int StaffSpaceOf(const CKVObject& node)
{
    CKVDoc* doc = DocOf(node);
    return doc ? doc->m_nStaffSpace : nCurStaffSpace;
}

// The document's stem length: seven eighths of the music-font height.
int StemLengthOf(const CKVObject& node)
{
    // Without a document the stem length is 0. CalcNoteHeight then takes its length from the
    // note's distance to the staff alone.
    CKVDoc* doc = DocOf(node);
    return doc ? doc->m_nFontHeight78 : 0;
}

// Gate time and key in the MIDI head of a note; a head too short to hold
// the field counts as none.
bool HasGate(const CKVMsg& note)
{
    // The gate is a four-byte field at GateTimeOffset, so the head must reach that offset plus 4.
    // ReadGate and WriteGate both check this before touching the head.
    return note.m_pHead && note.m_wHeadLen >= MidiNoteHead::GateTimeOffset + 4;
}

// Gives 0 when the head holds no gate, so a gateless note adds nothing to the sums in
// GetRealNoteDur.
DWORD ReadGate(const CKVMsg& note)
{
    if (!HasGate(note))
        return 0;
    return GetDword(note.m_pHead + MidiNoteHead::GateTimeOffset);
}

// Does nothing when the head is too short, so the write never lands past the head's end.
void WriteGate(CKVMsg& note, DWORD gate)
{
    if (!HasGate(note))
        return;
    PutDword(note.m_pHead + MidiNoteHead::GateTimeOffset, gate);
}

// The key byte, or -1 when there is no head or it ends before KeyOffset. GetRealNoteDur compares
// keys with this, and no stored byte equals -1.
int HeadKey(const CKVMsg& note)
{
    return note.m_pHead && note.m_wHeadLen > MidiNoteHead::KeyOffset ? note.m_pHead[MidiNoteHead::KeyOffset] : -1;
}

// The middle line of a five-line staff: -4 x (S / 2).
int MiddleLine(int space)
{
    // Example: a space of 16 gives -4 x 8 = -32. The half is taken first with integer division, so
    // a space of 15 gives -4 x 7 = -28.
    return -4 * (space / 2);
}

} // namespace

// Only a note reports its stem, as the signed height cut to a short. Chords and every other kind
// give -1, even though SetNoteHeight also accepts chords.
short CKVMsg::GetNoteHeight()
{
    return m_byKind == MSG_NOTE ? static_cast<short>(m_lHeight) : -1;
}

void CKVMsg::SetNoteHeight(short height)
{
    if (m_byKind != MSG_NOTE && m_byKind != MSG_CHORD)
        return;
    // The value gives the length; the stored sign keeps the direction.
    const LONG length = std::abs(static_cast<LONG>(height));
    // Example: stored -40 and height 30 give -30; stored 40 and height -30 give 30. A stored 0
    // counts as negative (below 1), so a note reset by ChangeToRaw takes the negative side.
    m_lHeight = m_lHeight < 1 ? -length : length;
}

short CKVMsg::GetTemporarySymbolGap()
{
    return m_byKind == MSG_NOTE ? m_nLayout4 : -1;
}

void CKVMsg::SetTemporarySymbolGap(short quarters)
{
    if (m_byKind != MSG_NOTE)
        return;
    // quarters is counted in quarter staff spaces, and the division comes first. Example: space 16
    // and quarters 3 give 16/4 x 3 = 12, while a space of 15 gives 3 x 3 = 9. The mark handles are
    // rebuilt after the new gap is stored.
    m_nLayout4 = ClampToShort(StaffSpaceOf(*this) / 4 * quarters);
    MakeNoteMarkCtrl();
}

short CKVMsg::GetNoteHeadType()
{
    return m_byKind == MSG_NOTE ? static_cast<short>(m_wHeadType) : -1;
}

void CKVMsg::SetNoteHeadType(short type)
{
    // A container takes no head type itself; it hands the value to each live member. Those members
    // are then filtered by their own kind check.
    if (tickmath::IsContainer(*this)) {
        for (CKVMsg* member : tickmath::LiveChildren(*this))
            member->SetNoteHeadType(type);
        return;
    }
    if (m_byKind != MSG_NOTE)
        return;
    // Head 7 is kept under its newer number.
    m_wHeadType = static_cast<WORD>(type == 7 ? 26 : type);
}

// A rest keeps its rest type in the duration field. Reading or setting it therefore shares
// m_wDuration with the duration code used for notes.
short CKVMsg::GetRestType()
{
    return m_byKind == MSG_REST ? static_cast<short>(m_wDuration) : -1;
}

void CKVMsg::SetRestType(short type)
{
    if (m_byKind == MSG_REST)
        m_wDuration = static_cast<WORD>(type);
}

// A beam's thickness lives in m_wObjWord. Other kinds answer -1 and the setter ignores them.
short CKVMsg::GetToilThick()
{
    return m_byKind == MSG_BEAM ? static_cast<short>(m_wObjWord) : -1;
}

void CKVMsg::SetToilThick(short thick)
{
    if (m_byKind == MSG_BEAM)
        m_wObjWord = static_cast<WORD>(thick);
}

void CKVMsg::SetTail(int on)
{
    // Notes and chords set or clear their own tail flag. When IsContainer holds, the same call
    // also reaches every live member, so a group's flag and its members' flags change together.
    if (m_byKind == MSG_NOTE || m_byKind == MSG_CHORD) {
        if (on)
            m_wFlag = static_cast<WORD>(m_wFlag | MSGFLAG_TAIL);
        else
            m_wFlag = static_cast<WORD>(m_wFlag & ~MSGFLAG_TAIL);
    }
    if (tickmath::IsContainer(*this)) {
        for (CKVMsg* member : tickmath::LiveChildren(*this))
            member->SetTail(on);
    }
}

void CKVMsg::ChangeToRaw(int voice)
{
    // A beam group passes it on; notes and chords take it themselves.
    if (m_byKind == MSG_NOTE || m_byKind == MSG_CHORD) {
        m_lHeight = 0;
        m_wHeadType = 1;
    }
    if (tickmath::IsContainer(*this)) {
        for (CKVMsg* member : tickmath::LiveChildren(*this))
            member->ChangeToRaw(voice);
    }
}

void CKVMsg::SetTupletType(WORD type)
{
    // A container hands the type down and returns before touching its own word.
    if (tickmath::IsContainer(*this)) {
        for (CKVMsg* member : tickmath::LiveChildren(*this))
            member->SetTupletType(type);
        return;
    }
    if (m_byKind == MSG_NOTE || m_byKind == MSG_REST)
        m_dwWord = (static_cast<DWORD>(type) << 16) | (m_dwWord & 0xFFFFu);
}

short CKVMsg::GetMeasIndex()
{
    // Finds the symbol's measure, then the staff holding that measure, and asks the staff for the
    // measure's position. Kinds other than note, beam or chord, or a measure with no staff, give
    // -1.
    if (m_byKind != MSG_NOTE && m_byKind != MSG_BEAM && m_byKind != MSG_CHORD)
        return -1;
    CKVMeas* meas = tickmath::MeasureOf(this);
    CKVStaff* staff = kvpitch::StaffOfMeas(meas);
    return staff ? staff->GetMeasIndex(meas) : -1;
}

int CKVMsg::IsTremoloNote()
{
    // A note at either end of a tremolo pair carries one of the two flags that BindByTremolo asks
    // the measure to set.
    return m_byKind == MSG_NOTE && (m_wFlag & (MSGFLAG_TREMOLO_START | MSGFLAG_TREMOLO_END)) ? 1 : 0;
}

// Adds to total rather than returning a value, so a caller can sum a whole tree. Each symbol
// counts a fixed 172 bytes, 12 per child reference and its head's length. Example: two references
// and a 10-byte head add 172 + 24 + 10 = 206, before the children add their own shares.
void CKVMsg::GetMemorySize(DWORD& total)
{
    constexpr DWORD kMsgBytes = 172;
    constexpr DWORD kRefBytes = 12;
    const DWORD headLen = m_pHead ? m_wHeadLen : 0;
    total += kMsgBytes + kRefBytes * static_cast<DWORD>(m_arrMsgRef.GetSize()) + headLen;
    // Without a system the child ids cannot be resolved to symbols. In that case only this
    // symbol's own share is counted.
    if (!m_pSystem)
        return;
    for (int i = 0; i < m_arrMsgRef.GetSize(); ++i) {
        const MsgRef* ref = m_arrMsgRef.GetAt(i);
        CKVMsg* child = ref ? m_pSystem->GetMsgFromMap(ref->dwMsgId) : nullptr;
        // A damaged list naming the symbol itself must not recurse forever.
        if (child && child != this)
            child->GetMemorySize(total);
    }
}

void CKVMsg::SetMidiKeyAndHeadByY()
{
    if (m_byKind == MSG_NOTE) {
        CKVMeas* meas = tickmath::MeasureOf(this);
        const BYTE staffKind = measplace::StaffKindOf(meas);
        // A drum row decides the head before the key is read from it.
        if (meas && (staffKind == CKVStaff::KIND_DRUM || staffKind == CKVStaff::KIND_DRUM_SECOND))
            m_wHeadType = meas->GetDrumHeadType(m_nPosY);
    }
    // Runs for every kind. Only a note on either drum staff kind first has its head type taken
    // from its vertical position.
    MakeMidiMsgFromY(1);
}

void CKVMsg::ChangeNoteAttr(DWORD mask, int height, int gap, int headType, int thick, int restType)
{
    if (mask & kAttrHeight)
        SetNoteHeight(static_cast<short>(height));
    if ((mask & kAttrSymbolGap) && m_byKind == MSG_NOTE)
        SetTemporarySymbolGap(static_cast<short>(gap));
    if (mask & kAttrThickness)
        SetToilThick(static_cast<short>(thick));
    if (mask & kAttrRestType)
        SetRestType(static_cast<short>(restType));
    if ((mask & kAttrHeadType) && m_byKind == MSG_NOTE)
        SetNoteHeadType(static_cast<short>(headType));
    const bool noteOrChord = m_byKind == MSG_NOTE || m_byKind == MSG_CHORD;
    if ((mask & kAttrSetTail) && noteOrChord)
        SetTail(1);
    if ((mask & kAttrClearTail) && noteOrChord)
        SetTail(0);
}

int CKVMsg::ChangeDurationSelNote(int code, int setCode, DWORD dots, int gatePercent)
{
    if (!tickmath::IsNoteRestChord(*this))
        return 0;
    // A negative code leaves duration and dots alone but still recomputes the play time and gate.
    // With setCode 0 only the dots change.
    if (code >= 0) {
        m_byDots = static_cast<BYTE>(dots);
        if (setCode)
            m_wDuration = static_cast<WORD>(code);
    }
    // A chord stores the code on itself, then repeats the whole call on each member and returns 0.
    // The members do the timing work.
    if (m_byKind == MSG_CHORD) {
        for (CKVMsg* member : tickmath::LiveChildren(*this))
            member->ChangeDurationSelNote(code, setCode, dots, gatePercent);
        return 0;
    }
    // The order matters here. The play time is computed first, then the measure's start times for
    // this voice are refreshed, and only then is the gate derived from the new play time.
    CalcPlayTime();
    if (CKVMeas* meas = tickmath::MeasureOf(this))
        meas->UpdateStartTime(m_byVoice, 1, 1, kPerformedStartStays);
    if (m_byKind == MSG_REST) {
        UpdateRestPosY(0);
    } else if (HasGate(*this)) {
        // Example: a play time of 480 and gatePercent 90 give a gate of 432. A negative percent
        // writes the full play time.
        int gate = m_nPlayTime;
        if (gatePercent >= 0)
            gate = MulDiv(gate, gatePercent, 100);
        WriteGate(*this, static_cast<DWORD>(gate));
    }
    MakeNoteMarkCtrl();
    return 1;
}

void CKVMsg::SetPlayTime()
{
    // A chord copies its m_wObjWord and dots into each member before that member recomputes, so
    // the members follow the chord's values.
    if (m_byKind == MSG_CHORD) {
        for (CKVMsg* member : tickmath::LiveChildren(*this)) {
            member->m_wObjWord = m_wObjWord;
            member->m_byDots = m_byDots;
            member->SetPlayTime();
        }
        return;
    }
    if ((m_byKind != MSG_NOTE && m_byKind != MSG_REST) || !HasGate(*this))
        return;
    // Keeps the gate's ratio to the play time. Both values are read before CalcPlayTime replaces
    // the play time.
    const int oldPlay = m_nPlayTime;
    const int gate = static_cast<int>(ReadGate(*this));
    CalcPlayTime();
    // Without a play time to compare with there is no ratio to keep, and
    // the gate stays as it was rather than silencing the note.
    if (oldPlay <= 0)
        return;
    // Example: a gate of 360 against a play time of 480 is 75 percent. A new play time of 240 then
    // gets a gate of 180.
    const int percent = MulDiv(gate, 100, oldPlay);
    WriteGate(*this, static_cast<DWORD>(MulDiv(m_nPlayTime, percent, 100)));
}

void CKVMsg::TupletReset()
{
    // Marks every live tuplet child for replacement and recurses into every child, so tuplets at
    // any depth are marked. The self check stops a child list that names this symbol from
    // recursing on itself.
    for (CKVMsg* child : tickmath::LiveChildren(*this)) {
        if (child->m_byKind == MSG_TUPLET)
            child->m_byReplace = 1;
        if (child != this)
            child->TupletReset();
    }
}

DWORD CKVMsg::GetRealNoteDur()
{
    // Sums the gate times of the tied chain that starts at this note. An untied note, or one
    // outside a measure, gives its own gate.
    if (m_byKind != MSG_NOTE)
        return 0;
    const DWORD gate = ReadGate(*this);
    if (!(m_wFlag & MSGFLAG_TIE_START))
        return gate;
    CKVMeas* meas = tickmath::MeasureOf(this);
    if (!meas)
        return gate;
    // The tied continuation may sit in a beam group or chord: walk the notes
    // one by one in time order.
    const int key = HeadKey(*this);
    DWORD total = gate;
    const CKVMsg* current = this;
    // Each later note in the walk joins the chain if it lies right of the last note taken and has
    // the same head key. The chain ends at the first such note without a tie-start flag.
    for (DWORD id : kvpitch::WalkCopy(*meas, 0)) {
        CKVMsg* note = Resolve(*meas, id);
        if (!note || note == this || note->m_byKind != MSG_NOTE)
            continue;
        if (note->m_nPosX <= current->m_nPosX || HeadKey(*note) != key)
            continue;
        total += ReadGate(*note);
        if (!(note->m_wFlag & MSGFLAG_TIE_START))
            return total;
        current = note;
    }
    // If the walk runs out while the chain is still tied, the result is not the summed gates. It
    // is the time left in the measure after this note's performed start, never below 0. Example:
    // length 1920 and start 1440 give 480.
    const int rest = meas->m_nLength - m_nPerformStart;
    return static_cast<DWORD>(std::max(rest, 0));
}

void CKVMsg::ChangeNoteDirection(int direction, int force)
{
    if (m_byKind != MSG_NOTE && m_byKind != MSG_CHORD && m_byKind != MSG_BEAM)
        return;
    // Grace notes and grace chords keep their stem unless force is set. Beam groups are handled
    // regardless of the grace flag.
    if ((m_wFlag & MSGFLAG_GRACE) && m_byKind != MSG_BEAM && !force)
        return;
    // kStemOfVoice takes the direction from the document's control tool for this voice. Without a
    // document it falls back to the default.
    if (direction == kStemOfVoice) {
        CKVDoc* doc = DocOf(*this);
        direction = doc ? doc->m_CtrlTool.GetNoteDirection(m_byVoice) : kStemDefault;
    }
    CKVMeas* meas = tickmath::MeasureOf(this);
    const BYTE staffKind = measplace::StaffKindOf(meas);
    const int middle = MiddleLine(StaffSpaceOf(*this));

    // An explicit up or down is passed to BeamDirection as given. For the default, the second drum
    // staff looks at the first member's position, other staves except one-line staves let
    // BeamDirection choose, and a one-line staff stays with the up value.
    if (m_byKind == MSG_BEAM) {
        int down = direction == kStemDown ? kBeamDown : kBeamUp;
        int automatic = kBeamGivenDirection;
        if (direction == kStemDefault) {
            if (staffKind == CKVStaff::KIND_DRUM_SECOND) {
                CKVMsg* first = GetMsg(0);
                down = first && first->m_nPosY > middle ? kBeamDown : kBeamUp;
            } else if (staffKind != CKVStaff::KIND_ONE_LINE) {
                automatic = kBeamAutoDirection;
                down = kBeamDown;
            }
        }
        BeamDirection(kBeamKeepSpacing, kBeamSetHeights, automatic, down);
        return;
    }

    // Staves whose notes all sit at one place decide by position alone.
    if (direction == kStemDefault && staffKind == CKVStaff::KIND_DRUM_SECOND)
        direction = m_nPosY > middle ? kStemDown : kStemUp;
    else if (direction == kStemDefault && staffKind == CKVStaff::KIND_ONE_LINE)
        direction = kStemUp;

    // For a note, mode 1 or 2 of CalcNoteHeight gives the length and the sign is then forced to
    // the asked side. The default lets mode 0 choose the sign by position.
    if (m_byKind == MSG_NOTE) {
        const LONG before = m_lHeight;
        if (direction == kStemUp) {
            CalcNoteHeight(1);
            m_lHeight = -std::abs(m_lHeight);
        } else if (direction == kStemDown) {
            CalcNoteHeight(2);
            m_lHeight = std::abs(m_lHeight);
        } else {
            CalcNoteHeight(0);
        }
        // Only a change of side rewrites the stem-end value and re-places the marks. A length
        // change on the same side leaves them as they were.
        if ((before < 0) != (m_lHeight < 0)) {
            // The stem end that marks and slides are placed against.
            m_nLayout1 = ClampToShort(static_cast<int>(m_lHeight));
            UpdateNoteMarkPos();
        }
    } else {
        // A chord passes an explicit direction to every member and forces its own sign. For the
        // default, the first and last members' distances from the middle line decide the result.
        std::vector<CKVMsg*> members = tickmath::LiveChildren(*this);
        if (direction == kStemUp || direction == kStemDown) {
            for (CKVMsg* member : members)
                member->ChangeNoteDirection(direction, force);
            m_lHeight = direction == kStemUp ? -std::abs(m_lHeight) : std::abs(m_lHeight);
        } else if (!members.empty()) {
            CKVMsg* first = members.front();
            CKVMsg* last = members.back();
            const LONG stem = StemLengthOf(*this);
            // Example with middle -32: a first member at -40 is 8 away and a last member at -10 is
            // 22 away. The chord therefore takes the positive document stem, at y -10, and every
            // member is sent the down direction.
            if (std::abs(first->m_nPosY - middle) <= std::abs(last->m_nPosY - middle)) {
                if (first->m_nPosY == last->m_nPosY) {
                    first->ChangeNoteDirection(kStemDefault, force);
                    m_lHeight = first->m_lHeight;
                    m_nPosY = last->m_nPosY;
                } else {
                    m_lHeight = stem;
                    m_nPosY = last->m_nPosY;
                    for (CKVMsg* member : members)
                        member->ChangeNoteDirection(kStemDown, force);
                }
            } else {
                m_lHeight = -stem;
                m_nPosY = first->m_nPosY;
                for (CKVMsg* member : members)
                    member->ChangeNoteDirection(kStemUp, force);
            }
        }
        // Both orderings run after every chord change, including when the chord has no live
        // members.
        ChordKeyOrder();
        ChordDotOrder();
    }

    // After a tremolo note changes direction, the pair's notes are found again around the
    // tremolo's two x positions. The tremolo's heights are then recomputed from them.
    if (IsTremoloNote() && meas) {
        if (CKVMsg* tremolo = GetTremolo()) {
            CKVMsg* first = meas->GetNearestLeftOfX(m_byVoice, static_cast<short>(tremolo->m_nPosX + 1),
                                                    kNotesAndRests, kChordsWhole);
            CKVMsg* second = meas->GetNearestRightOfX(m_byVoice, tremolo->m_nPosX2, kNotesAndRests, kChordsWhole);
            if (first && second)
                tremolo->SetTremoloPosY2Default(first, second);
        }
    }
}

void CKVMsg::CalcNoteHeight(short mode)
{
    if (m_byKind != MSG_NOTE)
        return;
    // The length reaches two spaces past the note and is never shorter than the document's stem.
    // Example with space 16 and stem 56: y -100 gives max(56, 68) = 68, and y 40 gives 40 + 32 =
    // 72.
    const int space = StaffSpaceOf(*this);
    const int stem = StemLengthOf(*this);
    // A note moved to a neighbouring staff measures from its second Y instead of its first.
    const int y = (m_wFlag & (MSGFLAG_STAFF_UP | MSGFLAG_STAFF_DOWN)) ? m_nPosY2 : m_nPosY;
    int length = 0;
    if (y < 0)
        length = std::max(std::abs(stem), std::abs(y) - 2 * space);
    else
        length = std::abs(stem) <= y + 2 * space ? y + 2 * space : std::abs(stem);
    // Mode 0 makes the length positive at or above the middle line value and negative below it.
    // Modes 1 and 2 use the plain document stem on one side of the staff and the computed length
    // on the other, leaving the caller to fix the sign.
    if (mode == 0)
        m_lHeight = y <= MiddleLine(space) ? length : -length;
    else if (mode == 1)
        m_lHeight = y < 1 ? stem : -length;
    else if (mode == 2)
        m_lHeight = y < 0 ? length : stem;
}

short CKVMsg::GetMsgOfRightPos(short x)
{
    // A note or rest answers its own x when it lies at or right of x, and -1 otherwise.
    if (m_byKind == MSG_NOTE || m_byKind == MSG_REST)
        return m_nPosX >= x ? m_nPosX : -1;
    short best = -1;
    // A container recurses through its children and keeps the smallest answer that is not
    // negative. The result is the nearest position at or right of x, or -1 when there is none.
    for (CKVMsg* child : tickmath::LiveChildren(*this)) {
        if (child == this)
            continue;
        const short pos = child->GetMsgOfRightPos(x);
        if (pos >= 0 && (best < 0 || pos < best))
            best = pos;
    }
    return best;
}

short CKVMsg::GetMsgOfLeftPos(short x)
{
    // This mirrors GetMsgOfRightPos: the largest x strictly left of the given x. std::max keeps -1
    // until some child answers.
    if (m_byKind == MSG_NOTE || m_byKind == MSG_REST)
        return m_nPosX < x ? m_nPosX : -1;
    short best = -1;
    for (CKVMsg* child : tickmath::LiveChildren(*this)) {
        if (child == this)
            continue;
        best = std::max(best, child->GetMsgOfLeftPos(x));
    }
    return best;
}

void CKVMsg::SetStartTimeByXPos()
{
    auto passOn = [](CKVMsg* member, short) {
        member->SetStartTimeByXPos();
        return false;
    };
    // A beam group times only its members. A chord times itself and then each member.
    if (m_byKind == MSG_BEAM) {
        tickmath::ForEachChild(*this, passOn);
        return;
    }
    if (!tickmath::IsNoteRestChord(*this))
        return;
    CKVMeas* meas = tickmath::MeasureOf(this);
    if (!meas)
        return;
    // Maps x linearly onto the measure's length, clamped to 0 through length. The product uses 64
    // bits so it cannot overflow an int. Example: x at half of SCALE with length 1920 gives 960.
    const std::int64_t length = meas->m_nLength;
    std::int64_t start = length * m_nPosX / CKVMeas::SCALE;
    if (start > length)
        start = length;
    if (start < 0)
        start = 0;
    m_nStartTime = static_cast<short>(start);
    m_nPerformStart = static_cast<short>(start);
    if (m_byKind == MSG_CHORD)
        tickmath::ForEachChild(*this, passOn);
}

void CKVMsg::TupletSlurPosOrder(short dx, short dy, short minHeight)
{
    // Only a note or rest re-lays the ties, slurs and tuplets attached to it. Other children are
    // left alone.
    if (m_byKind != MSG_NOTE && m_byKind != MSG_REST)
        return;
    for (CKVMsg* child : tickmath::LiveChildren(*this)) {
        if (child->m_byKind == MSG_TIE || child->m_byKind == MSG_SLUR)
            child->SlurPosOrder(dx, dy, minHeight, kSlurSetEndX, 1, 1, kSlurResetMiddle, kTieSideByNote);
        else if (child->m_byKind == MSG_TUPLET)
            child->TupletPosOrder();
    }
}

// Counts the staves an arpeggio reaches in its block. It walks the staves in order and stops at
// the first measure, at the same index, whose top minus one space lies below the arpeggio's lowest
// point. Returns 1 plus the staves counted after its own, or 0 when any lookup fails.
short CKVMsg::GetAlpegioInfo()
{
    if (m_byKind != MSG_ARPEGGIO || !m_pParent || m_pParent->m_byObjKind != OBJ_MEAS)
        return 0;
    CKVMeas* meas = static_cast<CKVMeas*>(m_pParent);
    CKVStaff* ownStaff = kvpitch::StaffOfMeas(meas);
    CKVDoc* doc = DocOf(*this);
    if (!ownStaff || !doc)
        return 0;
    CKVBlock* block = doc->GetBlockByMeas(meas);
    if (!block)
        return 0;
    LONG index = -1;
    // The measure's index within its own staff picks out the matching measure on every other
    // staff.
    for (LONG i = 0; i < ownStaff->GetMeasNum(); ++i) {
        if (ownStaff->GetMeas(i) == meas) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return 0;
    const int space = StaffSpaceOf(*this);
    const int lowest = meas->m_rcMeas.top + std::max(m_nPosY, m_nPosY2);
    int ownIndex = -1;
    int count = 0;
    for (short i = 0; i < block->GetStaffNum(); ++i) {
        CKVStaff* staff = block->GetStaff(i);
        CKVMeas* other = staff ? staff->GetMeas(index) : nullptr;
        if (!other)
            continue;
        // Example: lowest point 300 and space 16. A next staff with top 310 gives 294 and counts,
        // while one with top 400 gives 384 and ends the walk, so the result is 2.
        if (other->m_rcMeas.top - space > lowest)
            break;
        if (staff == ownStaff)
            ownIndex = i;
        else if (ownIndex >= 0)
            ++count;
    }
    return static_cast<short>(1 + count);
}

void CKVMsg::UpdateNoteMarkPos()
{
    CKVDoc* doc = DocOf(*this);
    const int space = StaffSpaceOf(*this);
    // ChangeNoteDirection calls this after the stem changes side. Note marks are mirrored by
    // negating their Y, and slides are placed again from the stem end in m_nLayout1.
    for (CKVMsg* child : tickmath::LiveChildren(*this)) {
        if (child->m_byKind == MSG_NOTEMARK) {
            child->m_nPosY = ClampToShort(-child->m_nPosY);
            continue;
        }
        if (child->m_byKind < MSG_SLIDE1 || child->m_byKind > MSG_SLIDE4)
            continue;
        // Slide glyph sizes sit at entries 2 to 5 of m_sizeSingle, one for each slide kind from
        // MSG_SLIDE1 on.
        const int glyph = doc ? doc->m_sizeSingle[2 + (child->m_byKind - MSG_SLIDE1)].cy : 0;
        // A duration code below a half centres the slide on the head. Longer notes put it half a
        // space beside the stem, halfway along the stem plus glyph. Example: space 16 and glyph 12
        // give a short-note slide y of -(6 + 8) = -14.
        if ((m_wDuration & 0xFF) < DUR_HALF) {
            child->m_nPosX = 0;
            child->m_nPosY = ClampToShort(-(glyph / 2 + space / 2));
        } else {
            child->m_nPosX = ClampToShort(m_nLayout1 >= 0 ? -space / 2 : space / 2);
            child->m_nPosY = ClampToShort((m_nLayout1 + glyph) / 2);
        }
    }
}

void CKVMsg::NoteMarkUpDown(int mode, CKVMsg* model)
{
    if (m_byKind != MSG_NOTE || !model)
        return;
    // Gathers the marks whose kind and head type match model, skipping ties, slurs, tuplets,
    // lyrics and chord symbols.
    std::vector<CKVMsg*> marks;
    for (CKVMsg* child : tickmath::LiveChildren(*this)) {
        switch (child->m_byKind) {
        case MSG_TIE:
        case MSG_SLUR:
        case MSG_TUPLET:
        case MSG_LYRIC:
        case MSG_CHORDSYMBOL:
            continue;
        default:
            break;
        }
        if (child->m_byKind == model->m_byKind && child->m_wHeadType == model->m_wHeadType)
            marks.push_back(child);
    }
    // In mode 1, if any gathered mark sits at negative Y, every mark moves 2 toward negative.
    // Otherwise the marks at 0 or more move 2 further positive. Other modes move only the positive
    // marks, 2 further out.
    if (mode == 1) {
        const bool anyAbove = std::any_of(marks.begin(), marks.end(), [](CKVMsg* m) { return m->m_nPosY < 0; });
        for (CKVMsg* mark : marks) {
            if (anyAbove)
                mark->m_nPosY = ClampToShort(mark->m_nPosY - 2);
            else if (mark->m_nPosY >= 0)
                mark->m_nPosY = ClampToShort(mark->m_nPosY + 2);
        }
        return;
    }
    for (CKVMsg* mark : marks) {
        if (mark->m_nPosY > 0)
            mark->m_nPosY = ClampToShort(mark->m_nPosY + 2);
    }
}

namespace {

// The drawn width and the gap to the note of a note mark, by mark number,
// from its glyph's width w and height h.
void MarkWidthAndGap(int m, int w, int h, int& width, int& gap)
{
    // Defaults are the glyph width and a gap two more than the glyph height. The branches below
    // override these for particular marks, and unlisted marks keep the defaults. Example: mark 5
    // with a glyph 10 high gets a gap of 14.
    width = w;
    gap = h + 2;
    if (m == 5 || m == 6) {
        gap = h + 4;
    } else if (m >= 7 && m <= 10) {
        width = w - 2;
        gap = h - 2;
    } else if (m == 13) {
        width = w - 2;
        gap = h - 5;
    } else if (m == 14 || m == 47) {
        width = 2;
        gap = 2;
    } else if (m == 15) {
        gap = h;
    } else if (m == 16 || m == 31 || m == 32) {
        gap = 2;
    } else if (m == 17 || m == 18) {
        width = w - 2;
        gap = 6;
    } else if (m == 19 || m == 20) {
        gap = 4;
    } else if (m >= 21 && m <= 24) {
        width = w - 2;
        gap = 4;
    } else if (m == 25) {
        gap = 8;
    } else if (m >= 26 && m <= 28) {
        gap = 12;
    } else if (m == 29 || m == 30) {
        width = w - 2;
        gap = h;
    } else if (m >= 33 && m <= 35) {
        gap = 6;
    } else if (m >= 37 && m <= 39) {
        width = w - 2;
        gap = 3;
    } else if (m == 40) {
        width = w + 2;
        gap = 3;
    } else if (m >= 41 && m <= 46) {
        gap = 3;
    } else if (m == 48) {
        width = w - 2;
        gap = 2;
    }
}

bool IsOrnamentMark(int m)
{
    // Marks 41 to 46 share extra spacing in ReArrangeNoteMarkPos: half a space further out on one
    // side, 4 units on the other.
    return m >= 41 && m <= 46;
}

} // namespace

void CKVMsg::ReArrangeNoteMarkPos(CKVMsg*)
{
    // Lays out every note mark of this note or rest in two passes. First each mark gets a side and
    // base position from the stem end and the head. Then marks on each side are stacked outward
    // and stepped away by their remainder against the staff space.
    if (m_byKind != MSG_NOTE && m_byKind != MSG_REST)
        return;
    CKVDoc* doc = DocOf(*this);
    const int space = StaffSpaceOf(*this);
    // The chord whose notes are being marked: marks clear its outer notes.
    CKVMsg* chord = doc && doc->m_pLastMember && doc->m_pLastMember->m_byKind == MSG_CHORD ? doc->m_pLastMember
                                                                                           : nullptr;
    int toTop = 0;    // from this note up to the chord's highest note
    int toBottom = 0; // from this note down to the chord's lowest note
    if (chord) {
        // A chord with no live members is treated as no chord.
        std::vector<CKVMsg*> members = tickmath::LiveChildren(*chord);
        if (!members.empty()) {
            toBottom = std::abs(members.front()->m_nPosY - m_nPosY);
            toTop = std::abs(m_nPosY - members.back()->m_nPosY);
        } else {
            chord = nullptr;
        }
    }
    const int layout1 = m_nLayout1;
    std::vector<CKVMsg*> marks;
    for (CKVMsg* child : tickmath::LiveChildren(*this)) {
        if (child->m_byKind == MSG_NOTEMARK)
            marks.push_back(child);
    }

    for (CKVMsg* mark : marks) {
        const int m = mark->m_wHeadType;
        int w = 0;
        int h = 0;
        // Mark numbers come from files; one outside the table has no glyph.
        if (doc && m >= 1 && m <= CKVDoc::kMarkSizes) {
            w = doc->m_sizeMark[m - 1].cx;
            h = doc->m_sizeMark[m - 1].cy;
        }
        int width = 0;
        int gap = 0;
        MarkWidthAndGap(m, w, h, width, gap);
        int x = mark->m_nPosX;
        int y = mark->m_nPosY;
        // Duration codes below a half centre each mark over the head. Example: space 16, gap 12
        // and no chord put a mark on the side opposite layout1's sign at -16, and any other mark
        // at 28.
        if (m_byKind == MSG_NOTE && (m_wDuration & 0xFF) < DUR_HALF) {
            x = ((doc ? doc->GetHeadWidth(this) : 0) - width) / 2;
            const bool opposite = (layout1 < 0 && y > 0) || (layout1 > 0 && y < 0);
            if (opposite)
                y = -space - (chord ? toTop : 0);
            else
                y = space + gap + (chord ? toBottom : 0);
        } else if (layout1 >= 0) {
            if (y < 1) {
                x = (space - width) / 2;
                y = -space;
                if (chord)
                    y -= toTop;
                else if (IsOrnamentMark(m))
                    y -= space / 2;
            } else {
                const int half = -width - 1;
                // half is negative for any width of 0 or more, and this halves it away from zero.
                // Example: width 9 gives half -10 and x -5; width 8 gives half -9 and x -5.
                x = half >= 0 ? half / 2 : -((-half + 1) / 2);
                y = gap / 2 + layout1;
            }
        } else {
            if (y < 1) {
                x = space - width / 2;
                y = layout1 - 2 - (IsOrnamentMark(m) ? 4 : 0);
            } else {
                x = (space - width) / 2;
                y = space + gap + (chord ? toBottom : 0);
            }
        }
        mark->m_nPosX = ClampToShort(x);
        mark->m_nPosY = ClampToShort(y);
    }

    // below and above hold how far the marks already placed on each side reach. Each further mark
    // on that side therefore starts beyond the previous ones, 13 units per mark plus any push.
    int below = 0;
    int above = 0;
    const int pos = m_nPosY;
    for (CKVMsg* mark : marks) {
        int y = mark->m_nPosY;
        if (y >= 0) {
            y += below;
            // A positive-side mark must reach one space from the note. If it falls short, it moves
            // to space plus 2 and the shift carries over to later marks. Example: space 16, note 0
            // and mark y 5 are pushed to 18, and below becomes 13 + 13 = 26.
            if (pos + y < space) {
                const int pushed = space + 2 - pos;
                below += pushed - y;
                y = pushed;
            }
            below += 13;
        } else {
            y += above;
            // A negative-side mark must get past four spaces above the note's reference. Any push
            // again carries over to later marks.
            if (pos + y > -4 * space) {
                const int pushed = -4 * space - 2 - pos;
                above += pushed - y;
                y = pushed;
            }
            above -= 13;
        }
        // Unless the absolute position's remainder modulo a space is already half a space, the
        // mark moves out by half a space plus that remainder. Example: space 16 and position 18
        // give remainder 2 and a step of 10. A zero space leaves the mark unmoved.
        const int r = space > 0 ? std::abs(pos + y) % space : 0;
        if (r != space / 2) {
            const int step = space / 2 + r;
            y += y >= 1 ? step : -step;
        }
        const int m = mark->m_wHeadType;
        if (m == 15 || m == 16)
            y += y >= 1 ? space / 2 : -space / 2;
        mark->m_nPosY = ClampToShort(y);
    }
}

void CKVMsg::UpdateChord()
{
    // A beam group first updates its member chords, then drops the rests that come before its
    // first note or chord.
    if (m_byKind == MSG_BEAM) {
        for (CKVMsg* member : tickmath::LiveChildren(*this)) {
            if (member->m_byKind == MSG_CHORD)
                member->UpdateChord();
        }
        CKVMeas* meas = tickmath::MeasureOf(this);
        // Rests before the first note no longer belong under the beam.
        for (short i = 0; i < GetMsgNum();) {
            const short before = GetMsgNum();
            CKVMsg* member = GetMsg(i);
            if (!member) {
                if (GetMsgNum() == before)
                    ++i;
                continue;
            }
            if (member->m_byKind == MSG_NOTE || member->m_byKind == MSG_CHORD)
                break;
            if (member->m_byKind != MSG_REST || !meas) {
                ++i;
                continue;
            }
            // The measure takes over the ownership the group had, so that
            // the rest is still written with the measure.
            const MsgRef* ref = m_arrMsgRef.GetAt(i);
            const BYTE owner = ref ? ref->byOwner : 0;
            RemoveAt(i);
            if (GetMsgNum() == before)
                break; // nothing was unlinked; do not hand it over twice
            meas->AddMsg(member, owner);
        }
        return;
    }
    if (m_byKind != MSG_CHORD)
        return;
    // The duration is read before any removal, since the first member may be a rest that is about
    // to go.
    CKVMsg* first = GetMsg(0);
    const WORD duration = first ? first->m_wDuration : m_wDuration;
    // A chord drops its rest members, using the same re-reading loop as the beam case above.
    for (short i = 0; i < GetMsgNum();) {
        const short before = GetMsgNum();
        CKVMsg* member = GetMsg(i);
        if (member && member->m_byKind == MSG_REST) {
            RemoveAt(i);
            if (GetMsgNum() == before)
                ++i;
            continue;
        }
        if (member || GetMsgNum() == before)
            ++i;
    }
    if (GetMsgNum() > 0)
        return;
    // A chord left without members becomes a rest with the first member's duration. Its Y is
    // reset, then its position and handles are rebuilt for the new kind.
    m_byKind = MSG_REST;
    m_wDuration = duration;
    m_nPosY = 0;
    UpdatePos(0);
    MakeMsgCtrlPoint();
}

CKVMsg* CKVMsg::GetChord()
{
    // Searches the measure's direct chords, and chords one level down inside beam groups, for a
    // chord whose child ids include this symbol's id. The first match is returned.
    if (m_byKind != MSG_NOTE && m_byKind != MSG_REST)
        return nullptr;
    CKVMeas* meas = tickmath::MeasureOf(this);
    if (!meas)
        return nullptr;
    auto holdsThis = [this](CKVMsg* chord) {
        for (DWORD id : ChildIds(*chord)) {
            if (id == m_dwMsgId)
                return true;
        }
        return false;
    };
    for (CKVMsg* child : tickmath::LiveChildren(*meas)) {
        if (child->m_byKind == MSG_CHORD && holdsThis(child))
            return child;
        if (child->m_byKind != MSG_BEAM)
            continue;
        for (CKVMsg* member : tickmath::LiveChildren(*child)) {
            if (member->m_byKind == MSG_CHORD && holdsThis(member))
                return member;
        }
    }
    return nullptr;
}

int CKVMsg::ChordHasReverseNote()
{
    if (m_byKind != MSG_CHORD)
        return 0;
    std::vector<CKVMsg*> notes;
    for (CKVMsg* member : tickmath::LiveChildren(*this)) {
        if (member->m_byKind == MSG_NOTE)
            notes.push_back(member);
    }
    // Gives 1 when two neighbouring notes, in the chord's own order, are at most half a space
    // apart in Y. Rests are skipped. Example with space 16: Y -40 and -32 differ by 8, which is at
    // most 8, so the result is 1.
    const int half = StaffSpaceOf(*this) / 2;
    for (size_t i = 1; i < notes.size(); ++i) {
        if (std::abs(notes[i]->m_nPosY - notes[i - 1]->m_nPosY) <= half)
            return 1;
    }
    return 0;
}

int CKVMsg::IsNoneLyricChord(int line)
{
    // Non-chords always give 1. A chord gives 0 as soon as any note or rest in it has a lyric on
    // the given line whose sung byte is positive.
    if (m_byKind != MSG_CHORD)
        return 1;
    // Byte 12 of the lyric record says whether the syllable is sung.
    constexpr int kSungByte = 12;
    for (CKVMsg* member : tickmath::LiveChildren(*this)) {
        if (member->m_byKind != MSG_NOTE && member->m_byKind != MSG_REST)
            continue;
        for (CKVMsg* lyric : tickmath::LiveChildren(*member)) {
            if (lyric->m_byKind != MSG_LYRIC || lyric->m_nPosY != line)
                continue;
            if (lyric->m_pHead && lyric->m_wHeadLen > kSungByte && lyric->m_pHead[kSungByte] > 0)
                return 0;
        }
    }
    return 1;
}

int CKVMsg::IsValidNote()
{
    // Checks that the measure's time-ordered walk still reaches this note. Non-notes count as
    // valid; a note outside any measure does not.
    if (m_byKind != MSG_NOTE)
        return 1;
    CKVMeas* meas = tickmath::MeasureOf(this);
    if (!meas)
        return 0;
    meas->ResetGetNextMsg(kChordNotesSingly, kWalkTimeOrder, kWalkOwnStaff, kWalkTimedOnly);
    short cursor = 0;
    // The loop has no step of its own. cursor is passed to GetNextMsg, which is relied on to move
    // it forward.
    while (cursor < meas->m_arrWalk.GetSize()) {
        if (meas->GetNextMsg(cursor) == this)
            return 1;
    }
    return 0;
}

// Pairs this note with the nearest note to its right in the same voice to form a tremolo of the
// given strokes. The low byte of the duration code must be below strokes + 3, so strokes 2 allows
// codes 0 to 4. The partner must share that code and be neither a rest nor a grace note.
void CKVMsg::BindByTremolo(int strokes)
{
    // A grace note has no time of its own to divide.
    if (m_byKind != MSG_NOTE || (m_wDuration & 0xFF) >= strokes + 3 || tickmath::IsGrace(*this))
        return;
    CKVMeas* meas = tickmath::MeasureOf(this);
    if (!meas)
        return;
    CKVMsg* other =
        meas->GetNearestRightOfX(m_byVoice, static_cast<short>(m_nPosX + 1), kNotesAndRests, kChordsWhole);
    if (!other || other->m_byKind == MSG_REST || (other->m_wDuration & 0xFF) != (m_wDuration & 0xFF) ||
        tickmath::IsGrace(*other))
        return;
    // A note that already starts or ends a tremolo is no second note for
    // another: its flag would part the tremolo it has from its own notes.
    if (measplace::AnyTremoloNoteIn(*other, [](CKVMsg&) { return true; }))
        return;
    // A measure whose record holds no more symbols passes the pair over as
    // it stands.
    if (!kvrec::WithinRecord(meas->GetMsgNum() + 1))
        return;
    // Made before any flag is set, so that a failed allocation leaves both
    // notes as they were.
    CKVMsg* tremolo = KvNewReported<CKVMsg>();
    if (!tremolo)
        return;
    tremolo->m_byKind = MSG_TREMOLO;
    tremolo->m_wHeadType = static_cast<WORD>(strokes);
    tremolo->m_nPosX = m_nPosX;
    tremolo->m_nPosX2 = other->m_nPosX;
    tremolo->m_byVoice = m_byVoice;
    // If the measure refuses the tremolo, it is freed here and neither note is flagged.
    if (meas->AddMsg(tremolo, kHolderOwns) <= 0) {
        delete tremolo;
        return;
    }
    // The measure flags both notes by x and voice. The tremolo's heights then follow the two
    // notes, and last of all the measure records the pair.
    meas->SetFlag2Note(m_nPosX, m_byVoice, MSGFLAG_TREMOLO_START);
    meas->SetFlag2Note(other->m_nPosX, m_byVoice, MSGFLAG_TREMOLO_END);
    tremolo->SetTremoloPosY2Default(this, other);
    meas->SetTremolo(m_byVoice, m_nPosX, other->m_nPosX);
}

CKVMsg* CKVMsg::GetTremolo()
{
    // A start note matches a tremolo's first x and an end note its second x, within the same
    // voice. The first match in the measure's children wins.
    if (m_byKind != MSG_NOTE || !IsTremoloNote())
        return nullptr;
    CKVMeas* meas = tickmath::MeasureOf(this);
    if (!meas)
        return nullptr;
    const bool first = (m_wFlag & MSGFLAG_TREMOLO_START) != 0;
    for (CKVMsg* child : tickmath::LiveChildren(*meas)) {
        if (child->m_byKind != MSG_TREMOLO || child->m_byVoice != m_byVoice)
            continue;
        if ((first && child->m_nPosX == m_nPosX) || (!first && child->m_nPosX2 == m_nPosX))
            return child;
    }
    return nullptr;
}

void CKVMsg::RemoveTremolo()
{
    if (!IsTremoloNote())
        return;
    CKVMeas* meas = tickmath::MeasureOf(this);
    CKVMsg* tremolo = GetTremolo();
    // When the tremolo is found, the measure clears the pair and deletes the symbol. Only when it
    // cannot be found are this note's own flags cleared directly.
    if (meas && tremolo) {
        meas->RemoveTremolo(m_byVoice, tremolo->m_nPosX, tremolo->m_nPosX2);
        meas->DeleteMsg(tremolo, kUnlinkAndFree);
        return;
    }
    m_wFlag = static_cast<WORD>(m_wFlag & ~(MSGFLAG_TREMOLO_START | MSGFLAG_TREMOLO_END));
}

void CKVMsg::SetTremoloPosY2Default(CKVMsg* first, CKVMsg* second)
{
    if (!first || !second)
        return;
    if ((first->m_lHeight < 0) != (second->m_lHeight < 0)) {
        // The second note turns to the first one's direction.
        if (CKVMeas* meas = tickmath::MeasureOf(second))
            meas->SetNoteDir(second->m_byVoice, second->m_nPosX, first->m_lHeight < 0 ? 1 : 0);
    }
    // c is the duration code less one. Codes 0 to 2 give c below 2, so the tremolo is measured
    // from the heads rather than the stem ends.
    const int c = std::max(static_cast<int>(first->m_wDuration & 0xFF) - 1, 0);
    const int s1 = c < 2 ? 0 : static_cast<int>(first->m_lHeight);
    const int s2 = c < 2 ? 0 : static_cast<int>(second->m_lHeight);
    const int y1 = first->m_nPosY;
    const int y2 = second->m_nPosY;
    // d is the vertical gap between the heads, capped at one space. Example: space 16, first at y
    // 0 with stem 50, second at y 8 with stem 50. The first branch applies, giving end 58 and top
    // 50.
    const int d = std::min(std::abs(y1 - y2), StaffSpaceOf(*first));
    int top = 0;
    int end = 0;
    if (s1 >= 0) {
        if (y1 >= y2) {
            top = y1 + s1;
            end = top - d;
        } else {
            end = y2 + s2;
            top = end - d;
        }
    } else if (y1 <= y2) {
        top = y1 + s1;
        end = top + d;
    } else {
        end = y2 + s2;
        top = end + d;
    }
    m_nPosY = ClampToShort(top);
    m_nPosY2 = ClampToShort(end);
}

// Keeps three reshape handles, each a square half a space wide: one centred between the ends and
// one at each end. Existing handles are reused and missing ones created. A failed allocation stops
// with the handles made so far and leaves the count unchanged.
void CKVMsg::SetTremoloCtrlPoint(int x1, int y1, int x2, int y2, int above)
{
    const int q = StaffSpaceOf(*this) / 2;
    const int xs[3][2] = {{(x1 + x2) / 2 - q / 2, (x1 + x2) / 2 - q / 2 + q}, {x1, x1 + q}, {x2 - q, x2}};
    const int ys[3] = {(y1 + y2) / 2, y1, y2};
    for (int i = 0; i < 3; ++i) {
        CKVCtrlPoint* handle = nullptr;
        if (i < m_arrCtrlPoint.GetSize()) {
            handle = m_arrCtrlPoint.GetAt(i);
        } else {
            handle = KvNewReported<CKVCtrlPoint>();
            if (!handle)
                return;
            m_arrCtrlPoint.Add(handle);
        }
        if (!handle)
            continue;
        handle->m_wKind = CKVCtrlPoint::kReshapeAlt;
        // When above is set, each square's top sits at its Y; otherwise the square ends at its Y.
        const int top = above ? ys[i] : ys[i] - q;
        handle->m_rect = CRect(xs[i][0], top, xs[i][1], top + q);
    }
    // The count is raised to at least 3 and never lowered.
    m_byCtrlCount = static_cast<BYTE>(std::max<int>(m_byCtrlCount, 3));
}

namespace {

// The geometry of a beam group's adjustable ends.
struct BeamEnds {
    int d = 0;  // horizontal distance of the first and last member
    // The left and right extensions, taken from the low byte and the next byte of the group's
    // m_dwWord.
    int left = 0;
    int right = 0;
};

// Fails for a non-beam or for a beam outside a measure. d comes from the two ends' absolute x, so
// it can be 0.
bool BeamEndsOf(CKVMsg& group, BeamEnds& ends)
{
    if (group.m_byKind != MSG_BEAM)
        return false;
    CKVMeas* meas = tickmath::MeasureOf(&group);
    if (!meas)
        return false;
    const int x1 = meas->MeasXToAbsX(group.m_nPosX, MSG_BEAM);
    const int x2 = meas->MeasXToAbsX(group.m_nPosX2, MSG_BEAM);
    ends.d = x2 - x1;
    ends.left = static_cast<int>(group.m_dwWord & 0xFF);
    ends.right = static_cast<int>((group.m_dwWord >> 8) & 0xFF);
    return true;
}

// The rise of an extension of `extra` units along the slope from a to b.
int SlopeRise(int a, int b, int d, int extra)
{
    // Extending the line through a and b by extra units over d scales the rise by (d + extra) / d.
    // Only the added part is returned. Example: a 40, b 20, d 100, extra 10 give 20 x 110 / 100 -
    // 20 = 2.
    if (d == 0)
        return 0;
    return MulDiv(a - b, d + extra, d) - (a - b);
}

// One end of a beam group. Each end keeps its extension in its own byte of
// the group's word (the left end in the low byte) and its height in its own
// position field.
enum class BeamSide { Left, Right };

int ExtensionShift(BeamSide side)
{
    return side == BeamSide::Left ? 0 : 8;
}

int BeamExtension(const CKVMsg& group, BeamSide side)
{
    if (group.m_byKind != MSG_BEAM)
        return 0;
    return static_cast<int>((group.m_dwWord >> ExtensionShift(side)) & 0xFF);
}

// Each end uses its own Y as a and the other end's Y as b. The two ends' rises therefore run in
// opposite senses along the slope.
int BeamRise(CKVMsg& group, BeamSide side)
{
    BeamEnds ends;
    if (!BeamEndsOf(group, ends))
        return 0;
    if (side == BeamSide::Left)
        return SlopeRise(group.m_nPosY, group.m_nPosY2, ends.d, ends.left);
    return SlopeRise(group.m_nPosY2, group.m_nPosY, ends.d, ends.right);
}

// Moves one end of a beam group: its extension grows by dx and its height
// by dy, and both ends' heights are spread again over the whole length.
void MoveBeamEnd(CKVMsg& group, BeamSide side, int dx, int dy)
{
    BeamEnds ends;
    if (!BeamEndsOf(group, ends))
        return;
    const bool left = side == BeamSide::Left;
    const int d = ends.d;
    // W is the full drawn length, the distance between the members plus both extensions.
    const int W = d + ends.left + ends.right;
    const int ext = left ? ends.left : ends.right;    // the moved end's extension
    const int farExt = left ? ends.right : ends.left; // the other end's
    const int yl = BeamRise(group, BeamSide::Left);
    const int yr = BeamRise(group, BeamSide::Right);
    const int rise = left ? yl : yr;
    const int farRise = left ? yr : yl;
    const int y0 = left ? group.m_nPosY : group.m_nPosY2;
    const int farY0 = left ? group.m_nPosY2 : group.m_nPosY;
    // s is the height difference between the moved end, after dy and its rise, and the far end
    // with its rise. Subtracting k sets y to the far end's extended height plus s spread over
    // (farExt + d) / W. Example: flat beam, d 100, no extensions, dy 10 on the left: s 10 and k 0,
    // so y becomes 10 and the far end stays 0.
    const int s = (y0 + dy + rise) - (farY0 + farRise);
    const int k = y0 - farY0 - farRise;
    int y = y0;
    int farY = farY0;
    if (dy != 0 && W != 0) {
        y += MulDiv(s, farExt + d, W) - k;
        farY += MulDiv(s, farExt, W) + farRise;
    }
    if (dx != 0) {
        // The extension is one byte: it stays within 0 to 255, and the
        // beam follows the extension actually stored.
        const int newExt = std::clamp(ext + dx, 0, 255);
        const int newW = W + (newExt - ext);
        // The heights are spread again over the new length. A zero length skips that step, but the
        // new extension is still stored.
        if (newW != 0) {
            y += MulDiv(s, farExt + d, newW) - k;
            farY += MulDiv(s, farExt, newW) + farRise;
        }
        const int shift = ExtensionShift(side);
        group.m_dwWord = (group.m_dwWord & ~(0xFFu << shift)) | (static_cast<DWORD>(newExt) << shift);
    }
    group.m_nPosY = ClampToShort(left ? y : farY);
    group.m_nPosY2 = ClampToShort(left ? farY : y);
}

} // namespace

void CKVMsg::ResetBeamOffset()
{
    // A beam group keeps its two end extensions in the 32-bit word.
    if (m_byKind == MSG_BEAM)
        m_dwWord = 0;
}

int CKVMsg::GetBeamOffsetXLeft()
{
    // The left end's extension, the low byte of m_dwWord; 0 for anything but a beam group.
    return BeamExtension(*this, BeamSide::Left);
}

int CKVMsg::GetBeamOffsetXRight()
{
    return BeamExtension(*this, BeamSide::Right);
}

int CKVMsg::GetBeamOffsetYLeft()
{
    // How far the left end rises along the beam's slope over its extension; 0 when BeamEndsOf
    // fails.
    return BeamRise(*this, BeamSide::Left);
}

int CKVMsg::GetBeamOffsetYRight()
{
    return BeamRise(*this, BeamSide::Right);
}

void CKVMsg::SetBeamOffsetLeft(int dx, int dy)
{
    MoveBeamEnd(*this, BeamSide::Left, dx, dy);
}

void CKVMsg::SetBeamOffsetRight(int dx, int dy)
{
    MoveBeamEnd(*this, BeamSide::Right, dx, dy);
}

CKVMsg* CKVMsg::GetAnotherTieMsg(int second)
{
    if ((m_byKind != MSG_TIE && m_byKind != MSG_SLUR) || !m_pSystem)
        return nullptr;
    // A tie or slur names its two notes by id: m_dwWord the first and m_lHeight the second. second
    // picks which note to search.
    const DWORD noteId = second ? static_cast<DWORD>(m_lHeight) : m_dwWord;
    CKVMsg* note = m_pSystem->GetMsgFromMap(noteId);
    if (!note)
        return nullptr;
    // A tie and a slur may join the same two notes, so the first link
    // between them is not always the twin: the note's hold on this very
    // link comes first, then a link of this kind, then any.
    CKVMsg* sameKind = nullptr;
    CKVMsg* any = nullptr;
    for (CKVMsg* child : tickmath::LiveChildren(*note)) {
        // A twin must be a tie or slur naming the same two notes.
        if ((child->m_byKind != MSG_TIE && child->m_byKind != MSG_SLUR) || child->m_dwWord != m_dwWord ||
            child->m_lHeight != m_lHeight)
            continue;
        if (child == this)
            return child;
        if (!sameKind && child->m_byKind == m_byKind)
            sameKind = child;
        if (!any)
            any = child;
    }
    return sameKind ? sameKind : any;
}

namespace {

// A run's text in the ANSI code page: a UTF-16 run is converted, any other
// run is taken byte for byte.
void AppendRunText(const unsigned char* run, int n, std::string& out)
{
    if (!IsWideTextRun(run, n)) {
        out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(n));
        return;
    }
    // The marker bytes are not counted as text, and the rest is read as 16-bit units, dropping any
    // odd byte.
    const int units = (n - kWideRunMarkerBytes) / 2;
    std::vector<WCHAR> wide(static_cast<size_t>(units));
    for (int i = 0; i < units; ++i)
        wide[static_cast<size_t>(i)] = static_cast<WCHAR>(GetWord(run + 2 * i));
    // A unit 0 ends the text, as it ends the narrow text it becomes.
    int used = 0;
    while (used < units && wide[static_cast<size_t>(used)] != 0)
        ++used;
    if (used == 0)
        return;
    // The first call sizes the output and the second fills it. A failed sizing adds nothing.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), used, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return;
    std::string narrow(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), used, narrow.data(), bytes, nullptr, nullptr);
    out += narrow;
}

} // namespace

// Walks the head as a tag stream. Each tag byte is followed by a fixed-size payload, except tag 6,
// which carries a length word and then that many text bytes. Text runs are joined into text. The
// largest tag-4 word is returned, 0 if there is none, and -1 for other kinds.
int CKVMsg::GetTextInfo(CString& text)
{
    if (m_byKind != MSG_FREETEXT && m_byKind != MSG_TEXT2)
        return -1;
    text.Empty();
    std::string collected;
    int largest = 0;
    const unsigned char* head = m_pHead;
    const int length = head ? m_wHeadLen : 0;
    auto word = [head](int at) { return static_cast<int>(GetWord(head + at)); };
    // A tag whose data runs past the head ends the walk.
    for (int pos = 0; pos < length;) {
        const int tag = head[pos++];
        int skip = 0;
        // Tags 1, 2 and 9 skip 2 bytes, tag 3 skips 1, and tags 5 and 7 skip 4. An unknown tag
        // skips nothing, so the next byte is read as a tag.
        switch (tag) {
        case 1:
        case 2:
        case 9:
            skip = 2;
            break;
        case 3:
            skip = 1;
            break;
        case 4:
            if (pos + 2 > length)
                pos = length;
            else
                largest = std::max(largest, word(pos));
            skip = 2;
            break;
        case 5:
        case 7:
            skip = 4;
            break;
        case 6: {
            if (pos + 2 > length) {
                pos = length;
                break;
            }
            const int count = word(pos);
            pos += 2;
            if (pos + count > length) {
                pos = length;
                break;
            }
            AppendRunText(head + pos, count, collected);
            skip = count;
            break;
        }
        default:
            break;
        }
        // Clamping keeps pos from passing length, so a short final payload ends the loop.
        pos = std::min(pos + skip, length);
    }
    // Assigning from c_str keeps only the bytes before the first zero byte of the joined text.
    text = collected.c_str();
    return largest;
}

namespace {

// Root letters of the older chord names: C 0 ... B 6; 7 for anything else
// (a name that starts with a blank).
int RootCode(char c)
{
    switch (c) {
    case 'C': case 'c': return 0;
    case 'D': case 'd': return 1;
    case 'E': case 'e': return 2;
    case 'F': case 'f': return 3;
    case 'G': case 'g': return 4;
    case 'A': case 'a': return 5;
    case 'B': case 'b': return 6;
    default: return 7;
    }
}

bool IsRootLetter(char c)
{
    return RootCode(c) < 7;
}

int AlterationCode(const std::string& text, size_t at)
{
    // Returns 0 for no alteration or a position past the end, 1 for '#' and 2 for 'b'. Example: in
    // "Bb" the first b is the root and the second gives 2.
    if (at >= text.size())
        return 0;
    if (text[at] == '#')
        return 1;
    if (text[at] == 'b')
        return 2;
    return 0;
}

} // namespace

// Parses an older chord name: root, optional alteration, suffix, optional tensions in parentheses
// and optional slash bass. Example: "F#m7(9,11)/C#" gives root 3, alteration 1, suffix "m7", parts
// "9" and "11", and bass root 0. The head becomes m, 7, 1, 9, 2, 1, 1, 0.
short CKVMsg::TextToKVMsg(CString name)
{
    const std::string full = static_cast<const char*>(name);
    if (full.empty())
        return 0;
    m_byKind = MSG_OLDCHORDNAME;
    m_wHeadType = 0;

    std::string chord = full;
    std::string bass;
    const size_t slash = full.rfind('/');
    // The last slash only splits the name when something follows it that starts with a root
    // letter. "C6/9" therefore stays whole.
    if (slash != std::string::npos && slash > 0 && slash + 1 < full.size() && IsRootLetter(full[slash + 1])) {
        chord = full.substr(0, slash);
        bass = full.substr(slash + 1);
    }
    std::string tensions;
    bool hasTensions = false;
    const size_t open = chord.find('(');
    if (open != std::string::npos) {
        const size_t close = chord.find(')', open + 1);
        hasTensions = true;
        // An unclosed parenthesis takes everything after it as tensions.
        if (close == std::string::npos) {
            tensions = chord.substr(open + 1);
            chord.erase(open);
        } else {
            tensions = chord.substr(open + 1, close - open - 1);
            chord.erase(open, close - open + 1);
        }
    }

    const int root = RootCode(chord[0]);
    const int alteration = AlterationCode(chord, 1);
    const std::string suffix = chord.substr(alteration ? 2 : 1);
    std::vector<std::string> parts;
    // Empty parentheses give no parts. "9,,11" gives an empty middle part, written with length
    // byte 0.
    if (hasTensions && !tensions.empty()) {
        size_t from = 0;
        for (;;) {
            const size_t comma = tensions.find(',', from);
            parts.push_back(tensions.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
            if (comma == std::string::npos)
                break;
            from = comma + 1;
        }
    }

    // The record: suffix, each tension part as a length byte and its text,
    // then the bass root; the head is made exactly that long.
    std::vector<unsigned char> record(suffix.begin(), suffix.end());
    for (const std::string& part : parts) {
        // Each part is cut to 255 bytes so its length fits one byte.
        const size_t len = std::min<size_t>(part.size(), 255);
        record.push_back(static_cast<unsigned char>(len));
        record.insert(record.end(), part.begin(), part.begin() + static_cast<std::ptrdiff_t>(len));
    }
    // Without a bass, the alteration field is 0xFFFF and the root byte is 0. With a bass, the
    // alteration is 0, 1 or 2.
    int bassAlteration = 0xFFFF;
    int bassRoot = 0;
    if (!bass.empty()) {
        bassRoot = RootCode(bass[0]);
        bassAlteration = AlterationCode(bass, 1);
    }
    record.push_back(static_cast<unsigned char>(bassRoot));
    // The record is cut at 32767 bytes so its length fits the short that SetHead takes.
    constexpr size_t kMaxHead = 32767;
    if (record.size() > kMaxHead)
        record.resize(kMaxHead);

    m_wDuration = static_cast<WORD>(root);
    m_wObjWord = static_cast<WORD>(alteration);
    // m_dwWord keeps the suffix length and m_nPosY2 the number of tension parts stored in the
    // record.
    m_dwWord = static_cast<DWORD>(std::min(suffix.size(), kMaxHead));
    m_nPosY2 = static_cast<short>(parts.size());
    m_nPosX2 = static_cast<short>(static_cast<WORD>(bassAlteration));
    SetHead(static_cast<short>(record.size()), record.data());
    return 1;
}

void CKVMsg::FretDataToMsg(tagFRETDATA fret)
{
    constexpr int kNameBytes = 42;
    constexpr int kFrets = 8;
    // The name area holds 42 bytes whatever length the record claims.
    const int nameLength = std::min<int>(fret.byNameLen, kNameBytes);
    m_byKind = MSG_OLDFRET;
    // dwInfo's low half goes to m_wDuration and its high half to m_wObjWord.
    m_wDuration = static_cast<WORD>(fret.dwInfo & 0xFFFF);
    m_wObjWord = static_cast<WORD>(fret.dwInfo >> 16);
    m_dwWord = static_cast<DWORD>(nameLength);
    // The buffer starts zeroed, and the 8 fret bytes follow the name directly. Example: a 5-byte
    // name puts the frets at bytes 5 to 12 and leaves 13 to 49 zero in a 50-byte head. An empty
    // name gives an 8-byte head of frets only.
    unsigned char head[kNameBytes + kFrets] = {};
    std::copy(fret.szName, fret.szName + nameLength, head);
    std::copy(fret.byFret, fret.byFret + kFrets, head + nameLength);
    SetHead(static_cast<short>(nameLength > 0 ? kNameBytes + kFrets : kFrets), head);
}
