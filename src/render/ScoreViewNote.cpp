// Notes, chords and note heads, and the colour of a symbol by its voice.

#include "render/ScoreView.h"

#include "model/KVCtrlPoint.h"
#include "document/KVCtrlTool.h"
#include "document/KVDoc.h"
#include "model/KVMeas.h"
#include "model/KVMsg.h"
#include "model/KVStaff.h"
#include "model/MeasPlace.h"
#include "model/PitchMath.h"
#include "model/TextHelpers.h"
#include "platform/ProcessState.h"
#include "model/GlyphTables.h"
#include "render/ViewGeometry.h"
#include "model/TickMath.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

short nNoteHeadWidth = 0;

namespace {

KvProcessReset s_resetScoreViewNote("nNoteHeadWidth", [] { nNoteHeadWidth = 0; });

// Alias for a chord-member flag. DrawChord sets it on every note of a chord. For a note that
// carries this flag, DrawNote leaves m_nLayout1 alone, so the value DrawChord put there stays.
constexpr WORD kFlagInChord = MSGFLAG_CHORD_MEMBER;
constexpr WORD kFlagNoStem = MSGFLAG_NO_STEM;
// Alias for a flag that moves a note's dots further right by the head width plus a tenth in
// DrawDots. When ChordHasReverseNote returns 1, DrawChordNotes also uses it, with the stem
// direction, to decide which dotted head is shifted.
constexpr WORD kFlagOtherSide = MSGFLAG_DOT_COLUMN2;
constexpr WORD kFlagShownAbove = MSGFLAG_STAFF_UP;
constexpr WORD kFlagShownBelow = MSGFLAG_STAFF_DOWN;

// Gives the document's staff space, or 8 when there is no document or its value is zero or
// negative, so callers can divide by the result.
int LineSpacing(const CKVDoc* doc)
{
    return doc && doc->m_nStaffSpace > 0 ? doc->m_nStaffSpace : 8;
}

// The head glyph of a type below 100; 0 draws none.
BYTE HeadGlyph(int type, int code)
{
    // Type 1 picks the standard head by duration code, and type 3 the slash head by duration code.
    // Types 2, 4 and 5 use fixed glyphs. Type 6 and above index the drum heads from 0, so type 6
    // takes the first. Type 0 and negative types give 0, and DrawHead then draws no glyph.
    switch (type) {
    case 1: return GlyphAt(codeStdHead, code);
    case 2: return codeCrossHead[3];
    case 3: return GlyphAt(codeSlashHead, code);
    case 4: return codeBoxHead[1];
    case 5: return codeBoxHead[0];
    default: return type >= 6 ? GlyphAt(codeDrumHead, type - 6) : 0;
    }
}

// Puts the view state that a note changes back when the note is done.
struct NoteStateKeeper {
    // view must stay the first member: the default initializers below read it and run in
    // declaration order, and they need view.m_pDC to be non-null. The keeper does not restore the
    // selected font, so DrawNote puts fonts back itself.
    CScoreView& view;
    LONG orgX = view.m_lOrgX;
    LONG orgY = view.m_lOrgY;
    short gap = view.m_nStaffSpace;
    short percent = view.m_nSizePercent;
    UINT align = view.m_pDC->GetTextAlign();
    COLORREF colour = view.m_pDC->GetTextColor();
    ~NoteStateKeeper()
    {
        view.m_pDC->SetTextAlign(align);
        view.m_pDC->SetTextColor(colour);
        view.KVSetOrgXY(orgX, orgY);
        view.m_nStaffSpace = gap;
        view.m_nSizePercent = percent;
    }
};

} // namespace

bool CScoreView::IsVoiceVisible(const CKVMsg& msg) const
{
    // A hidden voice still shows when it is the active voice.
    return !m_pCtrlTool->IsVoiceHidden(msg.m_byVoice) || msg.m_byVoice == m_pCtrlTool->m_wActiveVoice;
}

// DrawNote. The unnamed int is ignored. Besides drawing, it changes the note for good: it stores
// m_nLayout1 for a note outside a chord, and DrawHead, and for a shifted head this method, call
// NoteCtrlOffset on it. It returns the stem height it used, after any size scaling.
short CScoreView::DrawNote(CKVMsg& note, int, BYTE mode, int withStem, int inChord, int shifted)
{
    if (!m_bOpened)
        return 0;
    if (note.m_wFlag & kFlagNoStem)
        withStem = 0;
    const WORD savedDuration = note.m_wDuration;
    if (note.IsTremoloNote() && tickmath::DurationByte(note) > 0) {
        // The tremolo shows the doubled value; its drawer draws long stems.
        note.m_wDuration = static_cast<WORD>(savedDuration - 1);
        if (tickmath::DurationByte(note) > 3)
            withStem = 0;
    }
    // From here on the destructor restores the text align, colour, origin, staff space and size
    // percent on every path out.
    NoteStateKeeper keep {*this};

    const int lineSpacing = LineSpacing(m_pDoc);
    CKVStaff* staff = GetNoteViewStaff(note);
    const int s = viewgeom::EffectivePercent(lineSpacing, staff ? staff->m_wObjWord : 100);
    HFONT staffFont = nullptr;
    HFONT previousFont = nullptr;
    if (s != m_nSizePercent) {
        m_nStaffSpace = static_cast<short>(std::max(1, MulDiv(m_nStaffSpace, s, m_nSizePercent)));
        m_nSizePercent = static_cast<short>(s);
        LOGFONT lf;
        GetDefaultLogFont(lf, static_cast<short>(MulDiv(m_nStaffSpace, 2880, m_nDpiY > 0 ? m_nDpiY : 96)),
                          m_lfMusic.lfFaceName, 0, m_pDC);
        staffFont = CreateFontIndirectA(&lf);
        if (staffFont)
            previousFont = SelectFontObject(staffFont);
    }
    const int G = m_nStaffSpace;

    CKVMeas* meas = tickmath::MeasureOf(&note);
    int x = viewgeom::NoteX(m_lOrgX, meas ? meas->m_nRealWidth : 0, note.m_nPosX);
    int y = viewgeom::NoteY(m_lOrgY, note.m_nPosY, lineSpacing, G);
    // On a note shown on the staff below or above, y is scaled about that staff's base by 100/s.
    // For example, y 200, base 180 and s 80 give 200 - 25 = 175.
    if ((note.m_wFlag & kFlagShownBelow) && m_lDownStaffY != -1) {
        const int base = m_lDownStaffY + MulDiv(note.m_nPosY2, s, 100);
        y -= MulDiv(y - base, 100, s);
    } else if ((note.m_wFlag & kFlagShownAbove) && m_lUpStaffY != -1) {
        const int base = m_lUpStaffY + MulDiv(note.m_nPosY2, s, 100);
        y -= MulDiv(y - base, 100, s);
    }
    m_pDC->SetTextColor(GetColorByVoice(note));

    const bool visible = IsVoiceVisible(note);
    // The stem height is truncated to short before use.
    int h = static_cast<short>(note.m_lHeight);
    int marksX = x;
    int W = 0;
    if (visible) {
        const int S = m_pDoc->m_nFontHeight78;
        const int size = note.m_wSize > 0 ? note.m_wSize : MSG_SIZE_NORMAL;
        // Take S = 28 and a size twice MSG_SIZE_NORMAL: a stem of -40 keeps its first 28 units,
        // and the 12 beyond shrink to 6, which gives -34.
        if (std::abs(h) > S) // the part beyond the standard length keeps its size
            h = (h < 0 ? -1 : 1) * (S + (std::abs(h) - S) * MSG_SIZE_NORMAL / size);
        HFONT sizeFont = nullptr;
        if (size != MSG_SIZE_NORMAL) {
            const short percent = static_cast<short>(viewgeom::SizePercent(size));
            sizeFont = SelectFont(percent);
            m_nSizePercent = percent;
        }
        const int width = GetNoteHeadSize().cx;
        // A stem-down note with a duration code above 1 is drawn right-aligned at x + width. That
        // covers the same span as left alignment at x, so the head's right edge becomes the
        // anchor.
        if (h < 0 && tickmath::DurationByte(note) > 1) {
            m_pDC->SetTextAlign(TA_BASELINE | TA_RIGHT);
            x += width;
        } else {
            m_pDC->SetTextAlign(TA_BASELINE | TA_LEFT);
        }
        // A moved head, and the marks that follow it, go right by 1.1 head widths. The control
        // offset for that width is added after the head is drawn.
        if (note.m_bHeadShift) {
            x += width + MulDiv(width, 1, 10);
            marksX += width + MulDiv(width, 1, 10);
        }
        // A head shifted inside a chord moves a tenth of its width: right when the stem height is
        // zero or negative, left otherwise.
        if (shifted)
            x += (h <= 0 ? 1 : -1) * MulDiv(width, 1, 10);
        W = DrawHead(note, static_cast<short>(x), static_cast<short>(y), static_cast<short>(h), shifted == 0, mode);
        if (note.m_bHeadShift)
            note.NoteCtrlOffset(static_cast<short>(width));
        // Only withStem == 1 draws the stem and tail; mode 2 never does.
        if (withStem == 1 && mode != 2)
            DrawNoteBar_Tail(note, static_cast<short>(x), static_cast<short>(y), static_cast<short>(W),
                             static_cast<short>(h), 0, mode, inChord);
        if (sizeFont) {
            SelectFontObject(sizeFont);
            m_nSizePercent = static_cast<short>(s);
        }
        // A note outside a chord stores its stem reach: one staff space when the duration code is
        // 1 or less, otherwise the stem height. Chord members keep what DrawChord stored.
        if (!(note.m_wFlag & kFlagInChord))
            note.m_nLayout1 = static_cast<short>(tickmath::DurationByte(note) <= 1 ? G : h);
    }

    m_pDC->SetTextAlign(TA_BASELINE);
    int correction = 0;
    if (shifted)
        correction = h <= 0 ? W : -W;
    marksX += correction;
    // Marks are drawn with the origin moved to the head. The keeper restores the origin
    // afterwards.
    KVSetOrgXY(marksX, y);
    if (visible) {
        DrawNoteMarks(note, static_cast<short>(W), mode);
        if (mode == 0)
            DrawSubMsgs(note, 1, correction);
    }
    if (staffFont) {
        SelectFontObject(previousFont);
        DeleteObject(staffFont);
    }
    note.m_wDuration = savedDuration;
    return static_cast<short>(h);
}

// The two trailing ints are ignored. A closed view, a hidden voice or an empty chord returns 1 and
// draws nothing.
short CScoreView::DrawChord(CKVMsg& chord, int pass, int withStem, int, int)
{
    if (!m_bOpened || !IsVoiceVisible(chord))
        return 1;
    const std::vector<CKVMsg*> notes = measplace::ChordNotes(chord);
    if (notes.empty())
        return 1;
    // A one-note chord lends its parent and parent kind to the note for this call only. Code that
    // reads the note's parent then sees the chord's, and both fields are put back before
    // returning.
    if (notes.size() == 1) {
        // Drawn as the note alone, standing in the chord's place for the call.
        CKVMsg* note = notes.front();
        CKVObject* parent = note->m_pParent;
        const BYTE parentKind = note->m_byParentKind;
        note->m_pParent = chord.m_pParent;
        note->m_byParentKind = chord.m_byParentKind;
        const short result = DrawNote(*note, pass, 0, withStem, 0, 0);
        note->m_pParent = parent;
        note->m_byParentKind = parentKind;
        return result;
    }
    CKVMsg* bottom = notes.front();
    CKVMsg* top = notes.back();
    // The stem is drawn only when it is asked for and both the first and the last note have a
    // nonzero height.
    const bool stem = withStem && bottom->GetNoteHeight() != 0 && top->GetNoteHeight() != 0;
    // The chord's stem height comes from the bottom note, or from the top note when the bottom's
    // is zero. The reference note is the top one for a stem height of zero or less, and the bottom
    // one otherwise.
    int h = static_cast<int>(bottom->m_lHeight);
    if (h == 0)
        h = static_cast<int>(top->m_lHeight);
    const CKVMsg* ref = h <= 0 ? top : bottom;
    CKVStaff* staff = GetNoteViewStaff(*bottom);
    const int s = viewgeom::EffectivePercent(LineSpacing(m_pDoc), staff ? staff->m_wObjWord : 100);
    for (CKVMsg* note : notes) {
        note->m_wFlag |= kFlagInChord;
        if (!stem)
            continue;
        // Each note's reach is the reference height plus its scaled distance from the reference.
        // For example, a reference height of -30 at position 10 and a note at 4, with s = 100,
        // give -24. The note's own height is then made to match the chord's sign.
        note->m_nLayout1 = static_cast<short>(ref->m_lHeight + MulDiv(ref->m_nPosY - note->m_nPosY, s, 100));
        if ((h < 0 && note->m_lHeight > 0) || (h > 0 && note->m_lHeight < 0))
            note->m_lHeight = -note->m_lHeight;
    }
    // DrawChordNotes leaves the alignment changed, so it is saved here and restored afterwards.
    const UINT align = m_pDC->GetTextAlign();
    DrawChordNotes(chord, notes, h, stem, s);
    m_pDC->SetTextAlign(align);
    return static_cast<short>(h);
}

// Draws the chord's notes from the stem's far end inwards, the first one
// carrying the stem, and moves a head a second away from the last unmoved
// one to the other side of the stem.
void CScoreView::DrawChordNotes(CKVMsg& chord, const std::vector<CKVMsg*>& notes, int h, bool withStem, int s)
{
    // The spread is the scaled distance between the outer notes. The stemmed note's stem is
    // lengthened by it so that it reaches across the chord.
    const int n = static_cast<int>(notes.size());
    CKVMsg* bottom = notes.front();
    CKVMsg* top = notes.back();
    const int spread = MulDiv(std::abs(bottom->m_nPosY - top->m_nPosY), s, 100);
    const CKVMsg* previous = nullptr;
    int i = 0;
    int j = n;
    while (i < j) {
        CKVMsg* note;
        int drawIndex;
        // A stem height of zero or less takes notes from the front while their height is zero or
        // less, and otherwise from the back. The other case takes from the back until the last
        // remaining note is negative. drawIndex is 0 only for the note at index 0 or for the first
        // note taken from the back; that note gets the stem.
        if (h <= 0) {
            if (notes[i]->m_lHeight <= 0) {
                note = notes[i];
                drawIndex = i++;
            } else {
                note = notes[--j];
                drawIndex = j;
            }
        } else if (notes[j - 1]->m_lHeight < 0) {
            note = notes[i];
            drawIndex = i++;
        } else {
            note = notes[j - 1];
            drawIndex = n - j;
            --j;
        }
        int shifted = 0;
        // An undotted head within half a staff space of the last unshifted one is shifted.
        // Clearing previous makes the next head compare against a fresh note, so three seconds in
        // a row alternate sides.
        if ((note->m_byDots & 0x7F) == 0) {
            if (previous && std::abs(MulDiv(previous->m_nPosY - note->m_nPosY, s, 100)) <= m_nStaffSpace / 2) {
                shifted = 1;
                previous = nullptr;
            } else {
                previous = note;
            }
        } else if (chord.ChordHasReverseNote() == 1) {
            const bool otherSide = (note->m_wFlag & kFlagOtherSide) != 0;
            shifted = ((!otherSide && h <= 0) || (otherSide && h > 0)) ? 1 : 0;
        }
        // The stem carrier's height is stretched only for this call. For example, a top height of
        // -28 with a spread of 20 becomes -48.
        if (drawIndex == 0 && withStem) {
            const LONG height = note->m_lHeight;
            note->m_lHeight = top->m_lHeight <= 0 ? top->m_lHeight - spread : bottom->m_lHeight + spread;
            DrawNote(*note, 1, 0, 1, 0, shifted);
            note->m_lHeight = height;
        } else {
            DrawNote(*note, 1, 0, 0, 1, shifted);
        }
    }
}

short CScoreView::DrawHead(CKVMsg& note, short x, short y, short stemHeight, int normal, BYTE mode)
{
    if (!m_bOpened)
        return 0;
    const int type = note.m_wHeadType;
    const int code = tickmath::DurationByte(note);
    const int G = m_nStaffSpace;
    const BYTE glyph = type < viewgeom::kNumberedHead ? HeadGlyph(type, code) : 0;
    // The width comes from the drawn glyph. When there is none, it comes from the standard head at
    // code 1.
    int W = GetTextExtent(static_cast<char>(glyph ? glyph : codeStdHead[1])).cx;

    // The low 16 bits of m_dwWord; only the value 1 is acted on, and only for cross heads.
    const int anchor = static_cast<int>(note.m_dwWord & 0xFFFF);
    if (type == 3 || normal) {
        const bool small = note.m_wSize < MSG_SIZE_NORMAL && note.m_lHeight < 0;
        // A small stem-down note is offset by G·size/16. For example, G 8 and size 12 give 6.
        // Other notes are offset by 0.
        note.NoteCtrlOffset(static_cast<short>(small ? MulDiv(G, note.m_wSize, 16) : 0));
    } else if (type == 2 && anchor == 1) {
        x = static_cast<short>(x + (stemHeight <= 0 ? W / 2 : -(W / 2)));
    } else if (stemHeight < 0) {
        x = static_cast<short>(x + W);
        note.NoteCtrlOffset(static_cast<short>(W));
    } else {
        x = static_cast<short>(x - W);
        note.NoteCtrlOffset(static_cast<short>(-W));
    }
    m_pDC->SetTextColor(GetColorByVoice(note));
    CKVMeas* meas = tickmath::MeasureOf(&note);
    if (!meas || !measplace::StaffOf(*meas))
        return 0;
    const CKVStaff* viewStaff = GetNoteViewStaff(note);
    const bool freeLines = viewStaff && viewStaff->m_byStaffKind == CKVStaff::KIND_FREE_LINE;
    const int L = LineSpacing(m_pDoc);
    int staffPercent = m_nSizePercent;
    // On a free-line staff, y drops the exact scaled position and adds it back rounded down to
    // half-spacing steps. With L 8 and percent 100, position 12 is unchanged, and 13 moves y up by
    // 1.
    if (freeLines) {
        staffPercent = viewStaff->m_wObjWord;
        y = static_cast<short>(y - MulDiv(note.m_nPosY, staffPercent, 100) +
                               (MulDiv(note.m_nPosY, 2, L) * MulDiv(L, staffPercent, 100)) / 2);
    }

    if (type >= viewgeom::kNumberedHead)
        W = DrawNumberedHead(note, x, y, stemHeight, staffPercent, mode);
    else if (glyph)
        DrawTextOut(x, y, reinterpret_cast<const char*>(&glyph), 1, mode);
    // The width of the head drawn last, kept for use elsewhere.
    nNoteHeadWidth = static_cast<short>(W);

    // Ledger lines, dots and parentheses go from the head's left edge.
    const UINT align = m_pDC->GetTextAlign();
    // Under right alignment x is the head's right edge, so the left edge is one width back.
    const int left = (align & TA_RIGHT) == TA_RIGHT ? x - W : x;
    m_pDC->SetTextAlign(TA_BASELINE | TA_LEFT);
    // Type 0 heads and free-line staves draw no ledger lines.
    if (type != 0 && !freeLines)
        DrawLedgerLines(note, left, y, W, mode);
    DrawDots(note, left, y, W, stemHeight, normal, mode);
    if (note.m_byReplace) {
        const char open = static_cast<char>(codeParenthLeft);
        const char close = static_cast<char>(codeParenthRight);
        // The left parenthesis goes G lower and the right one G higher than the head's baseline,
        // each a parenthesis gap away from the head.
        DrawTextOut(left - m_wParenthesisGap - GetTextExtent(open).cx, y + G, &open, 1, mode);
        DrawTextOut(left + W + m_wParenthesisGap, y - G, &close, 1, mode);
    }
    m_pDC->SetTextAlign(align);
    return static_cast<short>(W);
}

// A head of type 100 and above shows its number, one or two digits, as text.
int CScoreView::DrawNumberedHead(CKVMsg& note, int x, int y, short stemHeight, int staffPercent, BYTE mode)
{
    const int L = LineSpacing(m_pDoc);
    // Two digits show the number's tens modulo 10 and its units, so 123 is drawn as "23".
    const int number = note.m_wHeadType - viewgeom::kNumberedHead;
    char text[3] = {};
    int length = 1;
    if (number < 10) {
        text[0] = static_cast<char>('0' + number);
    } else {
        text[0] = static_cast<char>('0' + (number / 10) % 10);
        text[1] = static_cast<char>('0' + number % 10);
        length = 2;
    }
    const int size = note.m_wSize > 0 ? note.m_wSize : MSG_SIZE_NORMAL;
    LOGFONT lf {};
    // With L 8 the font height is 14 and the width 5. Off the current size percent, the height is
    // also scaled by the staff percent and the note size.
    lf.lfHeight = L * 7 / 4;
    if (staffPercent != m_nSizePercent) // a staff of free lines scales its numbers
        lf.lfHeight = MulDiv(MulDiv(lf.lfHeight, staffPercent, 100), size, MSG_SIZE_NORMAL);
    lf.lfWidth = lf.lfHeight * 2 / 5;
    lf.lfCharSet = 1;
    std::strcpy(lf.lfFaceName, "Times New Roman");
    HFONT font = CreateFontIndirectA(&lf);
    HFONT previous = SelectFontObject(font);
    const int width = GetTextExtent(text, length).cx;
    // The number is moved half its width toward the stem side, and dropped half a scaled line
    // spacing, scaled by the note size.
    const int atX = stemHeight <= 0 ? x + width / 2 : x - width / 2;
    const int atY = y + MulDiv(MulDiv(L, staffPercent, 100) / 2, size, MSG_SIZE_NORMAL);
    DrawTextOutT(atX, atY, text, length, mode);
    SelectFontObject(previous);
    DeleteObject(font);
    return width;
}

void CScoreView::DrawLedgerLines(CKVMsg& note, int left, int y, int width, BYTE mode)
{
    const int G = m_nStaffSpace;
    // A note shown on another staff measures from that staff's y. The upper staff wins when both
    // apply.
    LONG base = m_lOrgY;
    if (note.m_wFlag & (kFlagShownAbove | kFlagShownBelow)) {
        if (m_lDownStaffY != -1 && (y >= m_lDownStaffY || (note.m_wFlag & kFlagShownBelow)))
            base = m_lDownStaffY;
        if (m_lUpStaffY != -1 && (y <= m_lUpStaffY || (note.m_wFlag & kFlagShownAbove)))
            base = m_lUpStaffY;
    }
    const int distance = y - base;
    const int count = std::abs(distance) / G;
    const int step = distance < 0 ? -G : G;
    // Lines are drawn at indices first through count, one staff space apart from the base.
    // Distance 16 with G 8 gives lines at base+8 and base+16. Distance -56 gives base-40, base-48
    // and base-56.
    const int first = distance < 0 ? 5 : 1;
    const int overhang = MulDiv(G, 3, 9);
    const char piece = static_cast<char>(codeShortLine);
    const int pieceWidth = GetTextExtent(piece).cx;
    // Heads of type 0 or 1 with a duration code of 1 or less get a middle piece. The outer pieces
    // then reach a third of a space beyond each side.
    const bool threePieces = (note.m_wHeadType <= 1) && tickmath::DurationByte(note) <= 1;
    for (int index = first; index <= count; ++index) {
        const int lineY = base + index * step;
        DrawTextOut(left - overhang, lineY, &piece, 1, mode);
        if (threePieces)
            DrawTextOut(left, lineY, &piece, 1, mode);
        DrawTextOut(left + width + overhang - pieceWidth, lineY, &piece, 1, mode);
    }
}

void CScoreView::DrawDots(CKVMsg& note, int left, int y, int width, short stemHeight, int normal, BYTE mode)
{
    // A dot count of 0 or above 4 draws no dots.
    const int count = note.m_byDots & 0x7F;
    if (count == 0 || count > 4)
        return;
    const int G = m_nStaffSpace;
    const int L = LineSpacing(m_pDoc);
    const bool crossStaff = (note.m_wFlag & (kFlagShownAbove | kFlagShownBelow)) != 0;
    // q is the position in half-space steps, and an even q is a line. For example, position 16
    // with L 8 gives q = 4, so the dot is raised by half a space. A stem-up head in a non-normal
    // draw puts it half a space below instead.
    const int q = crossStaff ? note.m_nPosY2 * 2 / G : note.m_nPosY * 2 / L;
    const bool onLine = q % 2 == 0;
    int dotY = onLine ? y - G / 2 : y;
    if (!normal && stemHeight > 0 && onLine)
        dotY = y + G / 2;
    int dotX = left + width + note.m_nLayout3;
    // Outside a beam, a note with a duration code above 3 moves its dots half a space further
    // right. This happens when its stem height is negative, or when a note of another voice stands
    // at the same x.
    if (!m_bInBeam && tickmath::DurationByte(note) > 3 && (stemHeight < 0 || IsEqualNoteInOtherVoice(&note)))
        dotX += G / 2;
    if (note.m_wFlag & kFlagOtherSide)
        dotX += width + width / 10;
    const char dot = static_cast<char>(codeDot);
    const int dotWidth = GetTextExtent(dot).cx;
    // Dots are two dot widths apart. When the head is not normal and the stem goes down, each dot
    // is repeated one space lower.
    const bool twice = !normal && stemHeight < 0;
    for (int k = 0; k < count; ++k) {
        DrawTextOut(dotX + 2 * k * dotWidth, dotY, &dot, 1, mode);
        if (twice)
            DrawTextOut(dotX + 2 * k * dotWidth, dotY + G, &dot, 1, mode);
    }
    // Handle 2 grabs the dots: a square of one gap around the first dot,
    // relative to the note's point.
    if (note.m_arrCtrlPoint.GetSize() > 2 && note.m_arrCtrlPoint.GetAt(2)) {
        const int pointX = left;
        const int cx = dotX + dotWidth / 2 - pointX;
        const int cy = dotY - y + (normal ? 0 : G);
        CKVCtrlPoint* handle = note.m_arrCtrlPoint.GetAt(2);
        handle->m_wKind = CKVCtrlPoint::kReshape;
        handle->m_rect = CRect(cx - G / 2, cy - G / 2, cx - G / 2 + G, cy - G / 2 + G);
    }
}

int CScoreView::IsEqualNoteInOtherVoice(CKVMsg* note)
{
    // Only a note whose parent is a measure is checked. The scan returns 0 at the first
    // other-voice note to the right of this one, so later entries are never looked at.
    if (!note || note->m_byParentKind != OBJ_MEAS || !note->m_pParent)
        return 0;
    CKVMeas* meas = static_cast<CKVMeas*>(note->m_pParent);
    for (int i = 0; i < meas->m_arrMsgRef.GetSize(); ++i) {
        const CKVMsg* other = measplace::ChildAt(*meas, i);
        if (!other || other->m_byKind != MSG_NOTE || other->m_byVoice == note->m_byVoice)
            continue;
        if (other->m_nPosX == note->m_nPosX)
            return 1;
        if (other->m_nPosX > note->m_nPosX)
            return 0;
    }
    return 0;
}

COLORREF CScoreView::GetColorByVoice(CKVMsg& msg)
{
    if (!m_pCtrlTool)
        return msg.m_crColor;
    const int active = m_pCtrlTool->m_wActiveVoice;
    // With a voice active, a note of any other voice takes the control tool's first voice colour.
    const COLORREF colour = (!active || msg.m_byVoice == active) ? msg.m_crColor : m_pCtrlTool->m_crVoice[0];
    if (!CKVCtrlTool::m_bIsMeasErrorCheck || msg.m_byKind != MSG_NOTE)
        return colour;
    // A note of a measure whose length does not fill its time signature is
    // red; a time signature without a unit never colours.
    CKVMeas* meas = tickmath::MeasureOf(&msg);
    if (!meas || meas->m_nTimeDen <= 0)
        return colour;
    const long ticks = static_cast<long>(tickmath::TicksPerQuarter(&msg));
    // The ticks that the time signature asks for: 480 per quarter in 3/4 gives 1440.
    const long expected = ticks * 4 * meas->m_nTimeNum / meas->m_nTimeDen;
    long actual = static_cast<long>(meas->GetCurWholeCountDouble());
    // A total within ticks/64 of the expected one (7.5 at 480) counts as exact. An empty measure
    // or a pickup measure never turns red.
    if (std::labs(expected - actual) < static_cast<long>(ticks / 64.0))
        actual = expected;
    if (actual != 0 && !meas->IsPeakupMeas() && actual != expected)
        return RGB(255, 0, 0);
    return colour;
}

CSize CScoreView::GetNoteHeadSize()
{
    return GetTextExtent(static_cast<char>(codeStdHead[2]));
}

CKVStaff* CScoreView::GetNoteViewStaff(const CKVMsg& note)
{
    CKVMeas* shown = kvpitch::ContextMeasure(const_cast<CKVMsg&>(note));
    return shown ? measplace::StaffOf(*shown) : nullptr;
}

void CScoreView::CorrectSubMsgPos(CKVMsg* note, int, int, int reach)
{
    // Only the reach is stored as the note's layout value; the two middle arguments are ignored.
    if (note)
        note->m_nLayout1 = static_cast<short>(reach);
}

short CScoreView::GetChordStatus(CKVMsg& msg, CKVMsg** stemEnd, CKVMsg** stemRoot)
{
    // A plain symbol is both its own stem end and stem root, and counts as 1.
    if (msg.m_byKind != MSG_CHORD) {
        if (stemEnd)
            *stemEnd = &msg;
        if (stemRoot)
            *stemRoot = &msg;
        return 1;
    }
    const std::vector<CKVMsg*> notes = measplace::ChordNotes(msg);
    CKVMsg* bottom = notes.empty() ? nullptr : notes.front();
    CKVMsg* top = notes.empty() ? nullptr : notes.back();
    // A negative chord height puts the stem end at the last note and the root at the first. An
    // empty chord yields null for both and returns 0.
    const bool up = msg.m_lHeight < 0;
    if (stemEnd)
        *stemEnd = up ? top : bottom;
    if (stemRoot)
        *stemRoot = up ? bottom : top;
    return static_cast<short>(notes.size());
}
