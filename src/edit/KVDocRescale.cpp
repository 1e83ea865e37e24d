// Positions and handles brought to a new resolution or music-font height.

#include "document/KVDoc.h"

#include "document/KVFileInfo.h"
#include "model/KVBackupPtrArray.h"
#include "model/KVMeas.h"
#include "model/KVMsg.h"
#include "model/KVPage.h"
#include "model/KVStaff.h"
#include "model/KVSystem.h"
#include "model/PitchMath.h"

#include <unordered_set>

// Set by UpdatePosLogicDot to the staff space in force before the rescale, so that it still holds
// the old value once m_nStaffSpace has changed; ResetRescaleGlobals sets it back to 0.
short nPrevStaffSpace = 0;
// Set by UpdateNoteMarkPos to a quarter of the staff space times the mark units, then copied into
// every newer note and rest.
short nNoteMarkDistance = 0;
short nAccidentalDistance = 0;

namespace {

// Puts all three file-level values back to 0; it is registered under the description below through
// KvProcessReset.
void ResetRescaleGlobals()
{
    nPrevStaffSpace = 0;
    nNoteMarkDistance = 0;
    nAccidentalDistance = 0;
}

KvProcessReset s_resetKVDocRescale("previous staff space and note-mark distances", &ResetRescaleGlobals);

// The smallest music-font height a rescale makes; below it a half space
// cannot be counted.
constexpr int kSmallestFontHeight = 8;

// A vertical position moved from one staff space to another on whole half
// spaces, so that notes stay on their lines and spaces.
short OnHalfSpaces(int value, int oldHalf, int newHalf)
{
    // The division comes first, so the value is cut to whole old half spaces before it is
    // multiplied. For example, 25 with old half 6 and new half 8 gives 25 / 6 = 4, then 4 * 8 =
    // 32, rather than the plain ratio 33. oldHalf must not be 0; both callers check it.
    return static_cast<short>(value / oldHalf * newHalf);
}

CKVSystem* MasterOf(CKVDoc& doc)
{
    return doc.m_arrSystem.GetSize() > 0 ? doc.m_arrSystem.GetAt(0) : nullptr;
}

// Calls `visit` once for every sound symbol of the map from slot `first`
// on, clearing the slots that hold no sound symbol. A symbol that sits in
// two slots is visited once.
template <class Visit>
void ForEachMapMsg(CKVSystem& system, int first, Visit visit)
{
    // Guards against a symbol that several slots hold; the caller may keep a second set across
    // several walks.
    std::unordered_set<CKVMsg*> done;
    // Slot 0 is never visited, even when `first` is 0 or negative.
    for (int id = first < 1 ? 1 : first; id < system.m_arrMsgMap.GetSize(); ++id) {
        CKVMsg* msg = system.m_arrMsgMap.GetAt(id);
        if (!msg)
            continue;
        // A slot whose symbol no longer reads as a valid entry of this system is emptied as a side
        // effect of the walk.
        if (!msg->IsValidMapEntry(&system)) {
            system.m_arrMsgMap.SetAt(id, nullptr);
            continue;
        }
        if (done.insert(msg).second)
            visit(*msg);
    }
}

// The ratios of one resolution change.
struct Rescale {
    // The new and old values of each pair give the ratio. X and Y use the resolutions, H the font
    // heights, and Half the half spaces.
    int xNew, xOld, yNew, yOld;  // dots per inch
    int hNew, hOld;              // music-font heights
    int halfNew, halfOld;        // half staff spaces

    // MulDiv multiplies and divides with a 64-bit intermediate and rounds. For example, X(100)
    // with 600 over 300 dpi is 200.
    short X(int v) const { return static_cast<short>(MulDiv(v, xNew, xOld)); }
    short Y(int v) const { return static_cast<short>(MulDiv(v, yNew, yOld)); }
    LONG Y32(LONG v) const { return MulDiv(v, yNew, yOld); }
    short H(int v) const { return static_cast<short>(MulDiv(v, hNew, hOld)); }
    LONG H32(LONG v) const { return MulDiv(v, hNew, hOld); }
    // With no old half space to count in, a vertical position falls back to the plain y resolution
    // ratio.
    short Half(int v) const { return halfOld > 0 ? OnHalfSpaces(v, halfOld, halfNew) : Y(v); }
};

// m_nPosX moves only when withX is set; the second x and both y values always move.
void ScaleBoth(CKVMsg& msg, const Rescale& r, bool withX)
{
    if (withX)
        msg.m_nPosX = r.X(msg.m_nPosX);
    msg.m_nPosX2 = r.X(msg.m_nPosX2);
    msg.m_nPosY = r.Y(msg.m_nPosY);
    msg.m_nPosY2 = r.Y(msg.m_nPosY2);
}

// The extra object word is read as a signed x value and the double word as a signed 32-bit y value
// before scaling.
void ScaleExtraXY(CKVMsg& msg, const Rescale& r)
{
    msg.m_wObjWord = static_cast<WORD>(r.X(static_cast<short>(msg.m_wObjWord)));
    msg.m_dwWord = static_cast<DWORD>(r.Y32(static_cast<LONG>(msg.m_dwWord)));
}

// The positions are scaled first, then the control points are remade, and then the custom symbol
// gets the new and old resolutions as point pairs.
void ScaleCustom(CKVMsg& msg, const Rescale& r, bool pageLevel)
{
    ScaleBoth(msg, r, pageLevel);
    msg.MakeMsgCtrlPoint();
    msg.ModifyCustomSymbol(0, CPoint(r.xNew, r.yNew), CPoint(r.xOld, r.yOld));
}

// A symbol of the map, by its kind.
void ScaleMapMsg(CKVMsg& msg, const Rescale& r)
{
    // A symbol that a page holds takes page coordinates, so its first x is scaled as well. Under a
    // measure, that x is left as it is.
    const bool pageLevel = msg.m_pPage != nullptr;
    const bool underMeas = msg.m_pParent && msg.m_pParent->m_byObjKind == OBJ_MEAS;
    switch (msg.m_byKind) {
    case MSG_NOTE:
    case MSG_REST:
        // The note is first put on a step measured in the old staff units, twice the old half
        // space; only then is it carried over on whole half spaces.
        if (msg.m_byKind == MSG_NOTE && r.halfOld > 0) {
            // A note between two steps moves to the step it reads as: it
            // keeps its key.
            const kvpitch::StaffUnits old = kvpitch::UnitsOf(2 * r.halfOld);
            msg.m_nPosY = static_cast<short>(kvpitch::StepHeightOf(msg, msg.m_nPosY, old));
            if (kvpitch::IsCrossStaff(msg))
                msg.m_nPosY2 = static_cast<short>(kvpitch::StepHeightOf(msg, msg.m_nPosY2, old));
        }
        msg.m_nPosY = r.Half(msg.m_nPosY);
        msg.m_nPosY2 = r.Half(msg.m_nPosY2);
        // A note's or rest's height follows the font-height ratio, and its accidental and mark
        // offsets follow the x resolution.
        msg.m_lHeight = r.H32(msg.m_lHeight);
        msg.AccidentalOffset() = r.X(msg.AccidentalOffset());
        msg.MarkOffset() = r.X(msg.MarkOffset());
        break;
    case MSG_BEAM:
    case MSG_CHORD:
        // Beams and chords take their y values by the font-height ratio, not on half spaces.
        msg.m_nPosY = r.H(msg.m_nPosY);
        msg.m_nPosY2 = r.H(msg.m_nPosY2);
        msg.m_lHeight = r.H32(msg.m_lHeight);
        msg.AccidentalOffset() = r.X(msg.AccidentalOffset());
        msg.MarkOffset() = r.X(msg.MarkOffset());
        break;
    case MSG_TREMOLO:
        msg.m_nPosY = r.H(msg.m_nPosY);
        msg.m_nPosY2 = r.H(msg.m_nPosY2);
        break;
    // Ties and slurs keep every value here.
    case MSG_TIE:
    case MSG_SLUR:
        break;
    case MSG_TEXT:
    case MSG_TEMPO:
    case MSG_FREETEXT:
    case MSG_ARPEGGIO:
    case MSG_OCTAVE:
    case MSG_PEDAL:
    case MSG_LINE:
    case MSG_TRILL:
    case MSG_ELLIPSE:
    case MSG_RECTANGLE:
    case MSG_ROUNDRECT:
    case MSG_ZIGZAG_N:
    case MSG_CURVE:
        // Text, tempo, lines and shapes move their second x and both y values; the first x moves
        // only at page level.
        ScaleBoth(msg, r, pageLevel);
        break;
    case MSG_TUPLET:
        // The number's x offset, its y offset and the hook length.
        ScaleBoth(msg, r, true);
        msg.m_nLayout4 = r.X(msg.m_nLayout4);
        msg.m_nLayout1 = r.Y(msg.m_nLayout1);
        msg.m_nLayout2 = r.Y(msg.m_nLayout2);
        break;
    // Under a measure, the first x stays and the y values go on half spaces. Elsewhere, the first
    // x and both y values take the resolution ratios. Both branches then scale the two extra
    // words.
    case MSG_HAIRPIN:
        if (underMeas) {
            msg.m_nPosX2 = r.X(msg.m_nPosX2);
            msg.m_nPosY = r.Half(msg.m_nPosY);
            msg.m_nPosY2 = r.Half(msg.m_nPosY2);
        } else {
            msg.m_nPosX = r.X(msg.m_nPosX);
            msg.m_nPosY = r.Y(msg.m_nPosY);
            msg.m_nPosY2 = r.Y(msg.m_nPosY2);
        }
        ScaleExtraXY(msg, r);
        break;
    case MSG_PAGESLUR:
        // A page slur under a measure keeps its first x.
        ScaleBoth(msg, r, !underMeas);
        ScaleExtraXY(msg, r);
        break;
    case MSG_OLDFRET:
    case MSG_OLDCHORDNAME:
        msg.m_nPosY = r.Y(msg.m_nPosY);
        break;
    // A lyric moves only horizontally.
    case MSG_LYRIC:
        msg.m_nPosX = r.X(msg.m_nPosX);
        break;
    case MSG_ZIGZAG_M:
        // At page level, the first x and the extra object word are scaled as well.
        if (pageLevel)
            msg.m_nPosX = r.X(msg.m_nPosX);
        msg.m_nPosX2 = r.X(msg.m_nPosX2);
        msg.m_nPosY = r.Y(msg.m_nPosY);
        if (pageLevel) {
            msg.m_nPosY2 = r.X(msg.m_nPosY2);
            msg.m_wObjWord = static_cast<WORD>(r.Y(static_cast<short>(msg.m_wObjWord)));
        } else {
            msg.m_nPosY2 = r.X(msg.m_nPosY2);
        }
        break;
    case MSG_MULTIREST:
        msg.m_nPosY = r.Y(msg.m_nPosY);
        msg.m_nPosY2 = r.Y(msg.m_nPosY2);
        break;
    case MSG_CHORDSYMBOL:
        // The first x moves only when the chord symbol hangs from another symbol. Its owned parts
        // get all four resolutions.
        if (msg.m_byParentKind == OBJ_MSG)
            msg.m_nPosX = r.X(msg.m_nPosX);
        msg.m_nPosY = r.Y(msg.m_nPosY);
        msg.m_nPosX2 = r.X(msg.m_nPosX2);
        msg.m_nPosY2 = r.Y(msg.m_nPosY2);
        msg.ScaleOwnedParts(r.xNew, r.xOld, r.yNew, r.yOld);
        break;
    case MSG_CUSTOM:
        ScaleCustom(msg, r, pageLevel);
        break;
    default:
        // For other kinds, a page-level symbol or one with neither page nor measure parent scales
        // all four positions by resolution. A symbol under a measure keeps its first x and puts
        // its y values on half spaces.
        if (pageLevel) {
            ScaleBoth(msg, r, true);
        } else if (underMeas) {
            msg.m_nPosX2 = r.X(msg.m_nPosX2);
            msg.m_nPosY = r.Half(msg.m_nPosY);
            msg.m_nPosY2 = r.Half(msg.m_nPosY2);
        } else {
            ScaleBoth(msg, r, true);
        }
        break;
    }
}

// A symbol that a page (or the title block) holds.
void ScalePageMsg(CKVMsg& msg, const Rescale& r)
{
    // The kinds that belong to measures are left alone when a page list holds them. Every other
    // kind is scaled by resolution, and some kinds also have their extra words or custom parts
    // scaled.
    switch (msg.m_byKind) {
    case MSG_NOTE:
    case MSG_REST:
    case MSG_BEAM:
    case MSG_CHORD:
    case MSG_TREMOLO:
    case MSG_TIE:
    case MSG_SLUR:
    case MSG_TUPLET:
    case MSG_OLDFRET:
    case MSG_OLDCHORDNAME:
    case MSG_LYRIC:
    case MSG_MULTIREST:
    case MSG_CHORDSYMBOL:
        break;
    case MSG_HAIRPIN:
    case MSG_PAGESLUR:
        ScaleBoth(msg, r, true);
        ScaleExtraXY(msg, r);
        break;
    case MSG_ZIGZAG_M:
        msg.m_nPosX = r.X(msg.m_nPosX);
        msg.m_nPosX2 = r.X(msg.m_nPosX2);
        msg.m_nPosY = r.Y(msg.m_nPosY);
        msg.m_wObjWord = static_cast<WORD>(r.Y(static_cast<short>(msg.m_wObjWord)));
        break;
    case MSG_CUSTOM:
        ScaleCustom(msg, r, true);
        break;
    default:
        ScaleBoth(msg, r, true);
        break;
    }
}

// The layout words of one measure: the ending height and handle words, the
// header and cached widths, and the words of its head.
void ScaleMeas(CKVMeas& meas, const Rescale& r, bool ossia)
{
    // Ossia measures keep their double word and ending-line words; only the widths and the head
    // are scaled for them.
    if (!ossia) {
        meas.m_dwWord = static_cast<DWORD>(r.Y32(static_cast<LONG>(meas.m_dwWord)));
        meas.m_wEndingLine1 = static_cast<WORD>(r.X(static_cast<short>(meas.m_wEndingLine1)));
        meas.m_wEndingLine2 = static_cast<WORD>(r.Y(static_cast<short>(meas.m_wEndingLine2)));
    }
    meas.m_nHeaderWidth = r.X(meas.m_nHeaderWidth);
    meas.m_nRealWidth = r.Y(meas.m_nRealWidth);
    // The head is read as little-endian 16-bit words; a trailing odd byte is left as it is. For
    // example, bytes 0x10 0x00 with a y ratio of 2 become 0x20 0x00.
    for (int at = 0; meas.m_pHead && at + 1 < meas.m_wHeadLen; at += 2) {
        const short word = static_cast<short>(meas.m_pHead[at] | (meas.m_pHead[at + 1] << 8));
        // The word 0x8000 is left unscaled.
        if (static_cast<WORD>(word) == 0x8000)
            continue;
        const WORD scaled = static_cast<WORD>(r.Y(word));
        meas.m_pHead[at] = static_cast<unsigned char>(scaled & 0xFF);
        meas.m_pHead[at + 1] = static_cast<unsigned char>(scaled >> 8);
    }
}

template <class Staves>
void ScaleStaves(Staves* staves, const Rescale& r, bool ossia)
{
    // A null staff array or staff is passed over, as is any null measure.
    for (int s = 0; staves && s < staves->GetSize(); ++s) {
        CKVStaff* staff = staves->GetAt(s);
        for (int m = 0; staff && m < staff->m_arrMeas.GetSize(); ++m) {
            if (CKVMeas* meas = staff->m_arrMeas.GetAt(m))
                ScaleMeas(*meas, r, ossia);
        }
    }
}

// Every symbol of every measure of the staves, children included.
template <class Staves, class Visit>
void ForEachMeasMsg(Staves* staves, Visit visit)
{
    for (int s = 0; staves && s < staves->GetSize(); ++s) {
        CKVStaff* staff = staves->GetAt(s);
        for (int m = 0; staff && m < staff->m_arrMeas.GetSize(); ++m) {
            CKVMeas* meas = staff->m_arrMeas.GetAt(m);
            // No set guards this walk, so a symbol that two measures hold is visited twice.
            for (int i = 0; meas && i < meas->GetMsgNum(); ++i) {
                if (CKVMsg* msg = meas->GetMsg(static_cast<short>(i)))
                    visit(*msg);
            }
        }
    }
}

} // namespace

void CKVDoc::UpdatePosLogicDot(POINT oldDpi, POINT newDpi)
{
    // Without a resolution there is nothing to scale from or to.
    if (oldDpi.x <= 0 || oldDpi.y <= 0 || newDpi.x <= 0 || newDpi.y <= 0)
        return;
    const int oldHeight = m_nFontHeight;
    const int oldSpace = m_nStaffSpace;
    // The new height comes from the score's font size at the new vertical resolution. The staff
    // space is a quarter of it, and the 78 value is 28/32 of it: a height of 48 gives a space of
    // 12 and 42.
    const int newHeight = MusicFontHeight(m_nScoreFontSize, newDpi.y);
    // The old staff space is kept before m_nStaffSpace is overwritten two lines below.
    nPrevStaffSpace = static_cast<short>(oldSpace);
    m_nFontHeight = static_cast<short>(newHeight);
    m_nStaffSpace = static_cast<short>(newHeight >> 2);
    m_nFontHeight78 = static_cast<short>(MulDiv(28, newHeight, 32));
    nCurStaffSpace = m_nStaffSpace;

    if (m_pFileInfo)
        m_pFileInfo->UpdateLogicDoc(oldDpi, newDpi);

    // A zero old height would leave H without a ratio; using the new height for both makes H leave
    // values unchanged. The half spaces are halves of the new and old staff spaces, e.g. 12 gives
    // 6.
    const Rescale r {newDpi.x, oldDpi.x, newDpi.y, oldDpi.y, newHeight, oldHeight > 0 ? oldHeight : newHeight,
                     m_nStaffSpace / 2, oldSpace / 2};
    // A symbol is rescaled once, however many slots or lists hold it.
    std::unordered_set<CKVMsg*> done;
    CKVSystem* system = MasterOf(*this);
    if (system) {
        ForEachMapMsg(*system, 1, [&](CKVMsg& msg) {
            if (done.insert(&msg).second)
                ScaleMapMsg(msg, r);
        });
    }
    for (short p = 0; p < GetPageNum(); ++p) {
        CKVPage* page = GetPage(p);
        for (int i = 0; page && i < page->m_arrMsg.GetSize(); ++i) {
            CKVMsg* msg = page->m_arrMsg.GetAt(i);
            if (msg && done.insert(msg).second)
                ScalePageMsg(*msg, r);
        }
    }
    for (CKVMsg* title : m_pTitleMsg) {
        if (title && done.insert(title).second)
            ScaleBoth(*title, r, true);
    }
    if (system) {
        ScaleStaves(system->m_pStaffArray, r, false);
        ScaleStaves(system->m_pOssiaStaffArray, r, true);
    }
    for (short p = 0; p < GetPageNum(); ++p) {
        // The pages get the resolutions in the order new, then old.
        if (CKVPage* page = GetPage(p))
            page->UpdateLogicDot(newDpi, oldDpi);
    }
}

void CKVDoc::UpdateMsgCtrlRect()
{
    CKVSystem* system = MasterOf(*this);
    if (!system)
        return;
    auto rebuild = [](CKVMsg& msg) { msg.UpdateMsgCtrlRect(); };
    // Normal staves are walked before ossia staves; the rects are rebuilt from the positions as
    // they stand.
    ForEachMeasMsg(system->m_pStaffArray, rebuild);
    ForEachMeasMsg(system->m_pOssiaStaffArray, rebuild);
}

void CKVDoc::UpdateNoteMarkPos(int accidentalUnits, int markUnits)
{
    // The distances are counted in quarter staff spaces. For example, a staff space of 12 gives a
    // unit of 3, so two mark units are 6.
    const int unit = m_nStaffSpace / 4;
    nNoteMarkDistance = static_cast<short>(unit * markUnits);
    nAccidentalDistance = static_cast<short>(unit * accidentalUnits);
    CKVSystem* system = MasterOf(*this);
    // Only the symbols made since the last whole-document backup: the older
    // slots hold the copies that closed undo steps keep.
    const int first = static_cast<int>(m_dwFirstCopyId);
    if (system) {
        ForEachMapMsg(*system, first, [&](CKVMsg& msg) {
            if (msg.m_byKind != MSG_NOTE && msg.m_byKind != MSG_REST)
                return;
            msg.AccidentalOffset() = nAccidentalDistance;
            msg.MarkOffset() = nNoteMarkDistance;
            msg.MakeNoteMarkCtrl();
        });
        // Chords are handled in a second pass, after every note and rest has its new offsets, and
        // then their dot and key order and their mark controls are remade.
        ForEachMapMsg(*system, first, [](CKVMsg& msg) {
            if (msg.m_byKind != MSG_CHORD)
                return;
            msg.ChordDotOrder();
            msg.ChordKeyOrder();
            msg.MakeNoteMarkCtrl();
        });
    }
    // The document is marked modified even when there is no system.
    m_bModified = 1;
}

namespace {

// Whether every member note of a group, chord notes included, is a grace
// note; `any` tells whether it has a member note at all.
void GraceMembers(CKVMsg& holder, bool& all, bool& any)
{
    for (int i = 0; i < holder.GetMsgNum(); ++i) {
        CKVMsg* member = holder.GetMsg(static_cast<short>(i));
        // A member that is the holder itself is skipped so the recursion cannot loop on it.
        if (!member || member == &holder)
            continue;
        // Chord members are searched for notes one level further down; rests and other kinds count
        // for neither flag.
        if (member->m_byKind == MSG_CHORD) {
            GraceMembers(*member, all, any);
        } else if (member->m_byKind == MSG_NOTE) {
            any = true;
            all = all && (member->m_wFlag & MSGFLAG_GRACE) != 0;
        }
    }
}

} // namespace

void CKVDoc::UpdateBeamOfGraceNote()
{
    CKVSystem* system = MasterOf(*this);
    if (!system)
        return;
    // As for the note-mark distances: only the symbols made since the last
    // whole-document backup, so that the host's step can undo the change.
    ForEachMapMsg(*system, static_cast<int>(m_dwFirstCopyId), [](CKVMsg& msg) {
        if (msg.m_byKind != MSG_BEAM)
            return;
        bool all = true;
        bool any = false;
        GraceMembers(msg, all, any);
        // A beam with no member note keeps its grace flag as it is. Otherwise the flag is set only
        // if every member note is a grace note, and cleared if any is not.
        if (!any)
            return;
        if (all)
            msg.m_wFlag = static_cast<WORD>(msg.m_wFlag | MSGFLAG_GRACE);
        else
            msg.m_wFlag = static_cast<WORD>(msg.m_wFlag & ~MSGFLAG_GRACE);
    });
}

void CKVDoc::UpdatePosYA(int newHeight, int keepPages)
{
    const int oldHeight = m_nFontHeight;
    // Below the smallest height a half space is 0 and every note would land
    // on y 0.
    if (newHeight == oldHeight || newHeight < kSmallestFontHeight || oldHeight <= 0)
        return;
    const int oldSpace = m_nStaffSpace;
    // For example, going from 32 to 48 gives staff spaces 8 and 12 and half spaces 4 and 6. A note
    // y of 18 goes to 18 / 4 * 6 = 24 on lines, while scale(18) would be 27.
    const int newSpace = newHeight / 4;
    m_nStaffSpace = static_cast<short>(newSpace);
    m_nFontHeight78 = CScoreView::StandardStemLength(newHeight);
    nCurStaffSpace = m_nStaffSpace;

    const int oldHalf = oldSpace / 2;
    const int newHalf = newSpace / 2;
    // The lambda captures oldHeight by value, so later changes to m_nFontHeight do not affect the
    // ratio.
    auto scale = [newHeight, oldHeight](int value) { return MulDiv(value, newHeight, oldHeight); };
    // Without a half space to count in, the plain ratio has to do.
    auto onLines = [&](int value) {
        return oldHalf > 0 ? OnHalfSpaces(value, oldHalf, newHalf) : static_cast<short>(scale(value));
    };
    auto layoutWords = [&](CKVMsg& msg) {
        msg.m_nLayout1 = static_cast<short>(scale(msg.m_nLayout1));
        msg.m_nLayout2 = static_cast<short>(scale(msg.m_nLayout2));
        msg.m_nLayout3 = static_cast<short>(scale(msg.m_nLayout3));
        msg.m_nLayout4 = static_cast<short>(scale(msg.m_nLayout4));
    };

    if (CKVSystem* system = MasterOf(*this)) {
        ForEachMapMsg(*system, 1, [&](CKVMsg& msg) {
            switch (msg.m_byKind) {
            case MSG_NOTE:
            case MSG_REST:
                msg.m_nPosY = onLines(msg.m_nPosY);
                msg.m_nPosY2 = onLines(msg.m_nPosY2);
                layoutWords(msg);
                // A note's or rest's height goes through a short before and after scaling, unlike
                // the full-width height of beams and chords.
                msg.m_lHeight = static_cast<short>(scale(static_cast<short>(msg.m_lHeight)));
                break;
            case MSG_BEAM:
            case MSG_CHORD:
                msg.m_nPosY = static_cast<short>(scale(msg.m_nPosY));
                msg.m_nPosY2 = static_cast<short>(scale(msg.m_nPosY2));
                layoutWords(msg);
                msg.m_lHeight = scale(msg.m_lHeight);
                break;
            case MSG_TUPLET:
                break;
            case MSG_OLDFRET:
            case MSG_OLDCHORDNAME:
            case MSG_CHORDSYMBOL:
                msg.m_nPosY = static_cast<short>(scale(msg.m_nPosY));
                break;
            // Of the other kinds, only those whose parent is a measure move, and only their first
            // y; tuplets stay.
            default:
                if (msg.m_byParentKind == OBJ_MEAS)
                    msg.m_nPosY = static_cast<short>(scale(msg.m_nPosY));
                break;
            }
        });
    }

    // m_nFontHeight changes only after the symbols have been scaled from the old height.
    m_nFontHeight = static_cast<short>(newHeight);
    // A nonzero keepPages leaves every page's own font-size layout untouched.
    if (!keepPages) {
        for (short p = 0; p < GetPageNum(); ++p) {
            if (CKVPage* page = GetPage(p))
                page->UpdateFontSize(oldSpace, newSpace);
        }
    }
    m_bModified = 1;
}
