// The staff: its measure list with the bar-line and ending repairs that go
// with every change of it, key changes over a range, the staff-name symbol,
// copying and merging, and the staff's older stream form.

#include "model/KVStaff.h"

#include "MemoryGuard.h"
#include "model/KVMeas.h"
#include "model/KVMsg.h"
#include "model/KVSystem.h"
#include "model/NewObject.h"
#include "model/SelStaffList.h"
#include "model/StaffRecord.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

// The undo kind of a removed measure.
constexpr short kBackupMeas = 0x102;

// The texts of the staff-name record; the reader refuses 32 bytes or more.
constexpr int kNameTexts = 4;
// Each name text is cut to this many bytes, so it fits with its terminating zero in a NAME_SIZE
// buffer and passes the NAME_SIZE check in GetStaffNameFromMsg.
constexpr size_t kMaxNameText = CKVStaff::NAME_SIZE - 1;

// Returns the text's length, capped at kMaxNameText. A null text counts as empty, so callers may
// pass null for texts they do not use. strnlen reads no further than the cap.
size_t CutText(const char* text)
{
    return text ? strnlen(text, kMaxNameText) : 0;
}

// Null is allowed, so GetStaffNameFromMsg can clear all four outputs without checking which the
// caller gave.
void ClearText(char* text)
{
    if (text)
        text[0] = '\0';
}

} // namespace

CKVStaff::CKVStaff()
{
    // This word goes into the node stream header at offset 2 when CKVObject::Save or CopyToBuff
    // writes the staff.
    m_wObjWord = DEFAULT_SIZE_PERCENT;
}

CKVStaff::~CKVStaff()
{
    // The staff owns its measures and deletes each one here. This derived destructor runs before
    // the CKVObject destructor, which then releases the child references and the head.
    selstaff::Forget(this);
    for (int i = 0; i < m_arrMeas.GetSize(); ++i)
        delete m_arrMeas.GetAt(i);
    m_arrMeas.RemoveAll();
}

// Builds measCount measures that share the clef and time. If measCount is zero or negative,
// nothing is built and the result is still 1. It returns 0 as soon as a measure cannot be made,
// and the measures already added stay.
int CKVStaff::Create(LONG measCount, BYTE clefType, short timeNum, short timeDen)
{
    m_byClefType = clefType;
    for (LONG i = 0; i < measCount; ++i) {
        CKVMeas* meas = KvNewChild<CKVMeas>(m_pSystem, OBJ_MEAS, this, m_byObjKind);
        if (!meas)
            return 0;
        meas->m_byInitClef = clefType;
        meas->m_nTimeNum = timeNum;
        meas->m_nTimeDen = timeDen;
        meas->CalcWholeCount();
        // An ossia staff is a passage inside the score, never its end.
        if (i == measCount - 1 && m_byObjKind != OBJ_OSSIA_STAFF)
            meas->m_byEndBar = CKVMeas::BAR_FINAL;
        meas->m_nHeaderWidth = 0;
        m_arrMeas.Add(meas);
    }
    // Every voice starts on DRUM_CHANNEL under a drum clef and on channel 0 otherwise.
    for (int v = 0; v < VOICES; ++v) {
        m_byChannel[v] = clefType == CLEF_DRUM ? DRUM_CHANNEL : 0;
        m_byVoiceFirst[v] = 127;
        m_byVoiceSecond[v] = 1;
        m_byVoiceThird[v] = 1;
    }
    return 1;
}

// The measures on the staves above and below re-place the notes they show
// on this staff once a measure next to them has come or gone.
static void ReplaceCrossStaffNotes(CKVMeas* meas)
{
    if (!meas)
        return;
    // The measure above re-places using its down list and the measure below using its up list,
    // which are the lists facing this staff.
    if (CKVMeas* up = meas->GetUpMeas())
        up->SetPosByUpDownStaff(kWithoutUpList, kWithDownList, 0);
    if (CKVMeas* down = meas->GetDownMeas())
        down->SetPosByUpDownStaff(kWithUpList, kWithoutDownList, 0);
}

// Appends count measures copied from model, or from the last measure when no model is given.
// Returns -1 when count is below 1. Returns 0 when allocation fails; measures already added stay
// and EndingCheck is not run. Returns 1 otherwise. An initClef of 255 keeps the model's clef.
short CKVStaff::AddMeas(LONG count, CKVMeas* model, BYTE initClef)
{
    if (count < 1)
        return -1;
    // Example: a 4-measure staff with AddMeas(2, nullptr, 255). Measure 3 becomes the model and
    // its final bar turns single, so new measures 4 and 5 copy a single bar. The loop then gives
    // measure 5 BAR_FINAL.
    if (!model && m_arrMeas.GetSize() > 0) {
        model = m_arrMeas.GetAt(m_arrMeas.GetSize() - 1);
        // The old end of the score is now an ordinary bar.
        if (model->m_byEndBar == CKVMeas::BAR_FINAL)
            model->m_byEndBar = CKVMeas::BAR_SINGLE;
    }
    for (LONG i = 0; i < count; ++i) {
        CKVMeas* meas = KvNewReported<CKVMeas>();
        if (!meas)
            return 0;
        meas->Initialize(m_pSystem, OBJ_MEAS);
        if (model)
            meas->Copy(*model);
        // The parent is set after Copy, so no value taken from the model can replace it.
        meas->m_pParent = this;
        meas->m_byParentKind = m_byObjKind;
        if (initClef != 255)
            meas->m_byInitClef = initClef;
        if (i == count - 1)
            meas->m_byEndBar = CKVMeas::BAR_FINAL;
        m_arrMeas.Add(meas);
        meas->m_pBackupLink = meas;
        ReplaceCrossStaffNotes(meas);
    }
    // This runs once, after all measures are in, so endings copied from the model are repaired
    // against their new neighbours.
    EndingCheck();
    return 1;
}

// The index is clamped to 0..size. The model is the measure just before the insertion point, or
// the first measure when inserting at 0. The unnamed int parameter is ignored. The results -1, 0
// and 1 mean the same as in AddMeas.
short CKVStaff::InsertMeas(LONG index, LONG count, int)
{
    if (count < 1)
        return -1;
    const int size = m_arrMeas.GetSize();
    const int at = static_cast<int>(std::clamp<LONG>(index, 0, size));
    // Example: size 5 and index 9 give at = 5 and the model is measure 4. Index 0 takes measure 0
    // as the model. An empty staff has no model, so the new measures keep their defaults.
    CKVMeas* model = size > 0 ? m_arrMeas.GetAt(at > 0 ? at - 1 : 0) : nullptr;
    for (LONG i = 0; i < count; ++i) {
        CKVMeas* meas = KvNewChild<CKVMeas>(m_pSystem, OBJ_MEAS, this, m_byObjKind);
        if (!meas)
            return 0;
        meas->CalcWholeCount();
        if (model) {
            meas->m_byInitClef = model->m_byInitClef;
            meas->m_nTimeNum = model->m_nTimeNum;
            meas->m_nTimeDen = model->m_nTimeDen;
            std::memcpy(meas->m_szTimeNumText, model->m_szTimeNumText, sizeof(meas->m_szTimeNumText));
            std::memcpy(meas->m_szTimeDenText, model->m_szTimeDenText, sizeof(meas->m_szTimeDenText));
            meas->m_nLength = model->m_nLength;
            meas->m_byParentKind = model->m_byParentKind;
            meas->m_byKeyCount = model->m_byKeyCount;
            meas->m_byKeyType = model->m_byKeyType;
            meas->m_wMarker = model->m_wMarker;
            meas->m_byOptions = model->m_byOptions;
            meas->m_byTimeStyle = model->m_byTimeStyle;
        }
        // The new measures go in consecutively at at, at+1, and so on. Each time, the measure now
        // after the new one has its neighbours re-place their cross-staff notes.
        const int pos = at + static_cast<int>(i);
        m_arrMeas.InsertAt(pos, meas);
        meas->m_pBackupLink = meas;
        if (pos + 1 < m_arrMeas.GetSize())
            ReplaceCrossStaffNotes(m_arrMeas.GetAt(pos + 1));
    }
    CKVMeas* last = m_arrMeas.GetAt(m_arrMeas.GetSize() - 1);
    // Only a single or thin end bar is promoted. Any other bar kind on the last measure is left as
    // it is.
    if (last->m_byEndBar == CKVMeas::BAR_SINGLE || last->m_byEndBar == CKVMeas::BAR_THIN)
        last->m_byEndBar = CKVMeas::BAR_FINAL;
    EndingCheck();
    return 1;
}

// Example: with 5 measures, RemoveMeas(3, 10) trims count to 2, removes measures 3 and 4, and
// returns 2. A bad index or a count below 1 returns -1.
short CKVStaff::RemoveMeas(LONG index, LONG count)
{
    const int size = m_arrMeas.GetSize();
    if (index < 0 || count < 1 || index >= size)
        return -1;
    count = std::min<LONG>(count, size - index);
    const int at = static_cast<int>(index);
    for (LONG i = 0; i < count; ++i) {
        // The index stays at because each removal shifts the next measure into that slot.
        CKVMeas* meas = m_arrMeas.GetAt(at);
        // Undo sees the measure still in its place.
        const int kept = m_pSystem ? m_pSystem->AddObj2BackupArray(kBackupMeas, meas, 0) : 0;
        m_arrMeas.RemoveAt(at);
        // Only a measure that undo keeps may be listed as deleted: the list
        // is read after the others are gone.
        if (kept)
            m_pSystem->AddDeleteMeas(meas);
        else
            delete meas;
    }
    // The new last measure always gets the final bar, even when the removed range was in the
    // middle. An emptied staff is skipped.
    if (m_arrMeas.GetSize() > 0)
        m_arrMeas.GetAt(m_arrMeas.GetSize() - 1)->m_byEndBar = CKVMeas::BAR_FINAL;
    EndingCheck();
    return static_cast<short>(count);
}

LONG CKVStaff::GetMeasNum()
{
    return m_arrMeas.GetSize();
}

CKVMeas* CKVStaff::GetMeas(LONG index)
{
    // Out of range gives null, so callers can probe past the end.
    if (index < 0 || index >= m_arrMeas.GetSize())
        return nullptr;
    return m_arrMeas.GetAt(static_cast<int>(index));
}

const CKVStaff& CKVStaff::operator=(CKVStaff& other)
{
    if (&other == this)
        return *this;
    // The assignment copies the base node first. The old measures are then deleted and rebuilt as
    // fresh ones through AddMeas. Each rebuilt measure is then assigned from the matching measure
    // of other.
    CKVObject::operator=(other);
    m_byClefType = other.m_byClefType;
    m_byStaffKind = other.m_byStaffKind;
    m_byLineCount = other.m_byLineCount;
    std::memcpy(m_szName, other.m_szName, sizeof(m_szName));
    for (int i = 0; i < m_arrMeas.GetSize(); ++i)
        delete m_arrMeas.GetAt(i);
    m_arrMeas.RemoveAll();
    const LONG count = other.GetMeasNum();
    if (count > 0 && AddMeas(count, nullptr, 255) > 0) {
        // The GetMeasNum bound stops at however many measures AddMeas actually made.
        for (LONG i = 0; i < count && i < GetMeasNum(); ++i) {
            CKVMeas* meas = GetMeas(i);
            *meas = *other.GetMeas(i);
            // Reset after the measure assignment, so the parent is this staff whatever the
            // assignment carried over.
            meas->m_pParent = this;
        }
    }
    std::memcpy(m_byGroupBracket, other.m_byGroupBracket, sizeof(m_byGroupBracket));
    return *this;
}

// Sets the end bar line of the measure at index on every staff that a key
// change on this staff reaches: the whole system for a normal staff, this
// staff alone for an ossia staff. With onlyFrom set, a measure changes only
// when its bar line is one of the two codes.
static void SetEndBarInScope(CKVStaff* staff, LONG index, BYTE bar, int onlyFrom, BYTE fromA, BYTE fromB)
{
    auto apply = [&](CKVStaff* s) {
        // A staff shorter than index has no such measure and is skipped.
        CKVMeas* meas = s ? s->GetMeas(index) : nullptr;
        if (!meas)
            return;
        if (onlyFrom && meas->m_byEndBar != fromA && meas->m_byEndBar != fromB)
            return;
        meas->m_byEndBar = bar;
    };
    CKVSystem* system = staff->m_pSystem;
    // A staff without a system has no other staves to reach, so only this staff changes.
    if (staff->m_byObjKind == OBJ_OSSIA_STAFF || !system) {
        apply(staff);
        return;
    }
    for (short i = 0; i < system->GetStaffNum(); ++i)
        apply(system->GetStaff(i));
}

// Orders a measure range and clamps it to the staff; false when no measure
// lies in it.
static bool ClampRange(int& first, int& last, LONG count)
{
    // Examples: (7, 2) with count 5 becomes (2, 4) and gives true. (6, 9) with count 5 becomes (6,
    // 4) and gives false. Any range with count 0 gives false, because last becomes -1.
    if (first > last)
        std::swap(first, last);
    first = std::max(first, 0);
    if (last > count - 1)
        last = static_cast<int>(count - 1);
    return first <= last;
}

// Each measure in the range changes key first. With KEYCHG_BAR_LINES, the bar lines at the two
// edges are then fixed on every staff in scope. A key difference at an edge wants a double bar;
// where the keys now match, a double bar goes back to single.
void CKVStaff::ChangeKeySignature(int first, int last, BYTE keyType, int keyCount, DWORD options, int withChords)
{
    if (!ClampRange(first, last, GetMeasNum()))
        return;
    for (int i = first; i <= last; ++i)
        GetMeas(i)->ChangeKeySignature(keyType, static_cast<unsigned char>(keyCount), options, withChords);
    if (!(options & CKVMeas::KEYCHG_BAR_LINES))
        return;

    if (first > 0) {
        CKVMeas* previous = GetMeas(first - 1);
        CKVMeas* meas = GetMeas(first);
        if (meas->m_byKeyType != previous->m_byKeyType) {
            // Only a single or thin bar is upgraded, so a final or other special bar before the
            // range is kept.
            if (previous->m_byEndBar == CKVMeas::BAR_SINGLE || previous->m_byEndBar == CKVMeas::BAR_THIN)
                SetEndBarInScope(this, first - 1, CKVMeas::BAR_DOUBLE, 1, CKVMeas::BAR_SINGLE, CKVMeas::BAR_THIN);
        } else if (previous->m_byEndBar == CKVMeas::BAR_DOUBLE) {
            // Passing BAR_DOUBLE as both codes limits the change to measures whose bar is double.
            SetEndBarInScope(this, first - 1, CKVMeas::BAR_SINGLE, 1, CKVMeas::BAR_DOUBLE, CKVMeas::BAR_DOUBLE);
        }
    }
    if (last < GetMeasNum() - 1) {
        CKVMeas* meas = GetMeas(last);
        CKVMeas* next = GetMeas(last + 1);
        // At the right edge a key difference sets the double bar on every staff in scope, whatever
        // bar each measure had, because onlyFrom is 0.
        if (meas->m_byKeyType != next->m_byKeyType)
            SetEndBarInScope(this, last, CKVMeas::BAR_DOUBLE, 0, 0, 0);
        else if (meas->m_byEndBar == CKVMeas::BAR_DOUBLE)
            SetEndBarInScope(this, last, CKVMeas::BAR_SINGLE, 1, CKVMeas::BAR_DOUBLE, CKVMeas::BAR_DOUBLE);
    }
}

bool CKVStaff::HasRoomForCustomKey(int first, int last)
{
    // An empty range counts as having room.
    if (!ClampRange(first, last, GetMeasNum()))
        return true;
    for (int i = first; i <= last; ++i) {
        CKVMeas* meas = GetMeas(i);
        // Measures without a system, or with a nonzero IsRestCompMeas, are not checked. Every
        // other measure must stay within kvrec::WithinRecord after gaining one child, the same
        // bound CKVObject::Save places on a node's child count.
        if (meas->m_pSystem && meas->IsRestCompMeas(nullptr) == 0 && !kvrec::WithinRecord(meas->GetMsgNum() + 1))
            return false;
    }
    return true;
}

int CKVStaff::ChangeCustomKeySign(int first, int last, CKVMsg& model, DWORD options)
{
    // A key that one measure of the range has no room for is refused over
    // the whole range, before any measure changes.
    if (!ClampRange(first, last, GetMeasNum()) || !HasRoomForCustomKey(first, last))
        return 0;
    for (int i = first; i <= last; ++i) {
        CKVMeas* meas = GetMeas(i);
        // This is set for every measure of the range before the custom key symbol is added to it.
        meas->m_byKeyType = 0;
        CKVMsg* copy = KvNewReported<CKVMsg>();
        // Measures earlier in the range have already changed when this returns.
        if (!copy)
            return 0;
        *copy = model;
        // Clearing the id keeps the copy from sharing the model's map entry.
        copy->m_dwMsgId = 0;
        // A measure that refuses it (a compressed rest) leaves it to us.
        if (meas->AddMsg(copy, kHolderOwns) <= 0)
            delete copy;
        // Without bar-line handling, the range's last measure gets a double bar.
        if (i == last && !(options & CKVMeas::KEYCHG_BAR_LINES))
            meas->m_byEndBar = CKVMeas::BAR_DOUBLE;
        // Hiding clears only the shown flag. Showing sets it and also clears the hidden flag.
        if (options & CKVMeas::KEYCHG_HIDE) {
            meas->m_byOptions &= static_cast<BYTE>(~CKVMeas::OPT_KEY_SHOWN);
        } else {
            meas->m_byOptions |= CKVMeas::OPT_KEY_SHOWN;
            meas->m_byOptions &= static_cast<BYTE>(~CKVMeas::OPT_KEY_HIDDEN);
        }
    }
    // A range reaching the staff's end puts the final bar back over the double bar set above.
    if (last == GetMeasNum() - 1)
        GetMeas(last)->m_byEndBar = CKVMeas::BAR_FINAL;
    return 1;
}

// Walks adjacent pairs and repairs ending position codes so that every ending that begins is also
// closed. A change to current is seen again as previous on the next pass. The first measure is
// checked only as previous.
void CKVStaff::EndingCheck()
{
    using M = CKVMeas;
    for (LONG i = 1; i < GetMeasNum(); ++i) {
        CKVMeas* previous = GetMeas(i - 1);
        CKVMeas* current = GetMeas(i);
        const BYTE p = previous->m_byEndingPos;
        const BYTE c = current->m_byEndingPos;
        // After no ending, or after one that closed, current must begin a new ending or lose it.
        if (p == M::ENDING_NONE || p == M::ENDING_BEGINS_AND_ENDS) {
            if (c != M::ENDING_BEGINS && c != M::ENDING_BEGINS_AND_ENDS)
                current->DeleteEnding();
        } else if (p == M::ENDING_BEGINS) {
            // Example: a BEGINS followed by NONE becomes a one-measure BEGINS_AND_ENDS.
            if (c == M::ENDING_NONE || c == M::ENDING_BEGINS)
                previous->m_byEndingPos = M::ENDING_BEGINS_AND_ENDS;
        } else if (p == M::ENDING_ENDS) {
            if (c == M::ENDING_CONTINUES)
                current->m_byEndingPos = M::ENDING_NONE;
            else if (c == M::ENDING_ENDS)
                current->DeleteEnding();
        } else if (p == M::ENDING_CONTINUES) {
            // Example: a CONTINUES followed by NONE becomes ENDS and closes the ending there.
            if (c == M::ENDING_NONE) {
                previous->m_byEndingPos = M::ENDING_ENDS;
            } else if (c == M::ENDING_BEGINS) {
                current->m_byEndingPos = M::ENDING_BEGINS_AND_ENDS;
            } else if (c == M::ENDING_BEGINS_AND_ENDS) {
                previous->m_byEndingPos = M::ENDING_NONE;
                current->m_byEndingPos = M::ENDING_BEGINS;
            } else if (c == M::ENDING_CONTINUES || (c == M::ENDING_ENDS && i == 1)) {
                previous->DeleteEnding();
                current->DeleteEnding();
            }
        }
    }
}

void CKVStaff::Import(CKVStaff* other)
{
    // Null and self are ignored, so a staff never moves measures onto itself.
    if (!other || other == this)
        return;
    for (int i = 0; i < other->m_arrMeas.GetSize(); ++i) {
        CKVMeas* meas = other->m_arrMeas.GetAt(i);
        // Parent, kind and system are all rewritten, so the moved measures resolve their children
        // through this staff's system. No bar or ending repair runs.
        meas->m_pParent = this;
        meas->m_byParentKind = m_byObjKind;
        meas->m_pSystem = m_pSystem;
        m_arrMeas.Add(meas);
    }
    // The measures are ours now; the other staff must not delete them too.
    other->m_arrMeas.RemoveAll();
}

void CKVStaff::GetMemorySize(DWORD& total)
{
    // Adds a fixed amount plus 4 per measure pointer, then lets each measure add its own share to
    // the same total.
    total += 192 + 4 * static_cast<DWORD>(m_arrMeas.GetSize());
    for (int i = 0; i < m_arrMeas.GetSize(); ++i)
        m_arrMeas.GetAt(i)->GetMemorySize(total);
}

void CKVStaff::DelMsg(short voice)
{
    DelMsg(voice, 0, m_arrMeas.GetSize());
}

void CKVStaff::DelMsg(short voice, LONG first, LONG end)
{
    // Covers the half-open range first..end-1, clamped to the staff. Voice 0 empties every measure
    // in it of all references.
    for (LONG m = std::max<LONG>(first, 0); m < end && m < m_arrMeas.GetSize(); ++m) {
        CKVMeas* meas = m_arrMeas.GetAt(m);
        if (voice == 0) {
            meas->RemoveAllMsg();
            continue;
        }
        // Without a system no reference resolves, and none can be told stale.
        if (!meas->m_pSystem)
            continue;
        short i = 0;
        while (i < meas->GetMsgNum()) {
            const short before = meas->GetMsgNum();
            CKVMsg* msg = meas->GetMsg(i);
            if (!msg) {
                // A dropped reference moved the next one into its place.
                if (meas->GetMsgNum() == before)
                    ++i;
                continue;
            }
            if (DelMsgTakes(*msg, voice))
                meas->RemoveMsgAt(i);
            else
                ++i;
        }
    }
}

bool CKVStaff::DelMsgTakes(const CKVMsg& msg, short voice)
{
    // A clef change rules every voice after it: the notes of the voices
    // that stay are drawn under it.
    return voice == 0 || (msg.m_byVoice == voice && msg.m_byKind != MSG_CLEF);
}

// The staff's first child of the staff-name kind, or null.
static CKVMsg* FindStaffNameMsg(CKVStaff* staff)
{
    short i = 0;
    while (i < staff->GetMsgNum()) {
        const short before = staff->GetMsgNum();
        CKVMsg* msg = staff->GetMsg(i);
        if (msg && msg->m_byKind == MSG_STAFFNAME)
            return msg;
        // Advances unless GetMsg dropped a stale reference and shifted the next one into slot i.
        if (msg || staff->GetMsgNum() == before)
            ++i;
    }
    return nullptr;
}

// Clears all four outputs and zeroes x and y first. Without a staff-name symbol, only name is
// filled, from m_szName. Otherwise the head holds a count byte, then four length-prefixed texts.
// Example: "Vn", "", "", "" is stored as 4,2,'V','n',0,0,0, which is 7 bytes. Malformed data stops
// the parse, keeping the texts already read and leaving the rest empty.
void CKVStaff::GetStaffNameFromMsg(char* name, char* text2, char* text3, char* text4, int& x, int& y)
{
    char* texts[kNameTexts] = {name, text2, text3, text4};
    for (char* text : texts)
        ClearText(text);
    x = 0;
    y = 0;
    CKVMsg* msg = FindStaffNameMsg(this);
    if (!msg) {
        if (name) {
            const size_t length = strnlen(m_szName, kMaxNameText);
            std::memcpy(name, m_szName, length);
            name[length] = '\0';
        }
        return;
    }
    // The WORD fields are read back as short, so a negative position round-trips: -5 is stored as
    // 0xFFFB and returns as -5.
    x = static_cast<short>(msg->m_wHeadType);
    y = static_cast<short>(msg->m_wDuration);
    unsigned char* head = nullptr;
    const int length = msg->GetHead(&head);
    int pos = 1; // after the count of texts
    for (int t = 0; t < kNameTexts; ++t) {
        if (!head || pos >= length)
            return;
        const int textLength = head[pos];
        // Each output buffer must hold NAME_SIZE bytes, and this refusal keeps the text plus its
        // terminator within that.
        if (textLength >= NAME_SIZE)
            return;
        // The first three must leave room for the length byte of the next.
        const int end = pos + 1 + textLength;
        if (t < kNameTexts - 1 ? end >= length : end > length)
            return;
        if (texts[t]) {
            std::memcpy(texts[t], head + pos + 1, static_cast<size_t>(textLength));
            texts[t][textLength] = '\0';
        }
        pos = end;
    }
}

void CKVStaff::SetStaffNameToMsg(const char* name, const char* text2, const char* text3, const char* text4, int x,
                                 int y)
{
    const size_t nameLength = CutText(name);
    // m_szName is zeroed first, so the cut name always ends in a zero. This is also why a caller
    // must not pass m_szName itself as name.
    std::memset(m_szName, 0, sizeof(m_szName));
    if (nameLength > 0)
        std::memcpy(m_szName, name, nameLength);

    CKVMsg* msg = FindStaffNameMsg(this);
    if (!msg) {
        msg = KvNewReported<CKVMsg>();
        if (!msg)
            return;
        msg->m_byKind = MSG_STAFFNAME;
        // CKVObject::AddMsg fails without a system, or when its reference cannot be made. The new
        // symbol is freed here in either case. On success, AddMsg re-sorts the staff's children by
        // position.
        if (AddMsg(msg, kHolderOwns, kParentHere) <= 0) {
            delete msg;
            return;
        }
    }
    msg->m_wHeadType = static_cast<WORD>(x);
    msg->m_wDuration = static_cast<WORD>(y);

    const char* texts[kNameTexts] = {name, text2, text3, text4};
    // Sized for the largest record: the count byte plus four length bytes, each followed by up to
    // kMaxNameText bytes.
    unsigned char record[1 + kNameTexts * (1 + kMaxNameText)];
    size_t pos = 0;
    record[pos++] = kNameTexts;
    for (const char* text : texts) {
        const size_t length = CutText(text);
        record[pos++] = static_cast<unsigned char>(length);
        if (length > 0)
            std::memcpy(record + pos, text, length);
        pos += length;
    }
    // SetHead frees the previous head and copies the record in.
    msg->SetHead(static_cast<short>(pos), record);
}

namespace {

void SetFlag(BYTE& flags, BYTE flag, int on)
{
    if (on)
        flags |= flag;
    else
        flags &= static_cast<BYTE>(~flag);
}

} // namespace

void CKVStaff::SetClefVisible(int on)
{
    SetFlag(m_byDisplayFlags, SHOW_CLEF, on);
}

void CKVStaff::SetKeySignVisible(int on)
{
    SetFlag(m_byDisplayFlags, SHOW_KEY, on);
}

void CKVStaff::SetTimeVisible(int on)
{
    SetFlag(m_byDisplayFlags, SHOW_TIME, on);
}

void CKVStaff::SetLeftLineVisible(int on)
{
    SetFlag(m_byDisplayFlags, SHOW_LEFT_LINE, on);
}

int CKVStaff::IsClefVisible()
{
    // These return the masked bit itself, not 1, so callers should test for nonzero only.
    return m_byDisplayFlags & SHOW_CLEF;
}

int CKVStaff::IsKeySignVisible()
{
    return m_byDisplayFlags & SHOW_KEY;
}

int CKVStaff::IsTimeVisible()
{
    return m_byDisplayFlags & SHOW_TIME;
}

int CKVStaff::IsLeftLineVisible()
{
    return m_byDisplayFlags & SHOW_LEFT_LINE;
}

// The stream form: the node record, a 112-byte record of which only the
// name, clef type, kind, line count, a few constants and the measure count
// are filled, then each measure's stream record.

static void FillStreamRecord(CKVStaff& staff, unsigned char* record)
{
    // Zeroing first leaves every field that PutCommonFields does not set at zero.
    std::memset(record, 0, staffrecord::RECORD_SIZE);
    staffrecord::PutCommonFields(staff, record);
}

// Writes the node stream form, then the staff record, then each measure's record. A node result of
// 0, which includes a child count past the record bound, counts as failure. The returned length
// covers the node header, head and staff record only, not the references or measures.
short CKVStaff::Save(CFile* file)
{
    const short node = CKVObject::Save(file);
    if (node <= 0)
        return -1;
    unsigned char record[staffrecord::RECORD_SIZE];
    FillStreamRecord(*this, record);
    file->Write(record, staffrecord::RECORD_SIZE);
    for (int i = 0; i < m_arrMeas.GetSize(); ++i) {
        if (m_arrMeas.GetAt(i)->Save(file) < 0)
            return -1;
    }
    return static_cast<short>(node + staffrecord::RECORD_SIZE);
}

short CKVStaff::Load(CFile* file)
{
    const short node = CKVObject::Load(file);
    if (node <= 0)
        return -1;
    unsigned char record[staffrecord::RECORD_SIZE];
    if (file->Read(record, staffrecord::RECORD_SIZE) != static_cast<UINT>(staffrecord::RECORD_SIZE))
        return -1;
    staffrecord::GetCommonFields(*this, record);
    // A stream without the symbol gets one built from the loaded name. The name is copied out
    // first because SetStaffNameToMsg zeroes m_szName before reading name.
    if (!FindStaffNameMsg(this)) {
        char name[NAME_SIZE];
        std::memcpy(name, m_szName, NAME_SIZE);
        SetStaffNameToMsg(name, "", "", "", 0, 0);
    }

    const DWORD count = staffrecord::MeasCountOf(record);
    for (DWORD i = 0; i < count; ++i) {
        CKVMeas* meas = KvNewChild<CKVMeas>(m_pSystem, OBJ_MEAS, this, m_byObjKind);
        if (!meas)
            return 0;
        // A measure that fails to read is freed. Measures read before it stay on the staff.
        if (meas->Load(file) < 0) {
            delete meas;
            return -1;
        }
        m_arrMeas.Add(meas);
    }
    return static_cast<short>(node + staffrecord::RECORD_SIZE);
}

// The buffer must be large enough for everything written. Unlike Save, the result counts every
// byte: the node's header, head and references, the staff record, and each measure's record.
short CKVStaff::CopyToBuff(unsigned char* buffer)
{
    const short node = CKVObject::CopyToBuff(buffer);
    if (node < 0)
        return -1;
    unsigned char* p = buffer + node;
    FillStreamRecord(*this, p);
    p += staffrecord::RECORD_SIZE;
    for (int i = 0; i < m_arrMeas.GetSize(); ++i) {
        const short length = m_arrMeas.GetAt(i)->CopyToBuff(p);
        if (length < 0)
            return -1;
        p += length;
    }
    const auto total = p - buffer;
    // A length the result cannot carry would read as a failure or a lie.
    if (total > SHRT_MAX)
        return -1;
    return static_cast<short>(total);
}

void CKVStaff::DeleteBackupData()
{
    CKVMultiBackup* link = m_pBackupLink;
    // Only a link to a different CKVStaff is deleted. A link to this staff itself, or to an object
    // of another type, stays.
    if (link && link != static_cast<CKVMultiBackup*>(this) && dynamic_cast<CKVStaff*>(link))
        delete link;
}
