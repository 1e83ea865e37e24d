// The free text drawing itself: tagged runs laid out line by line in a box,
// with alignment, fonts, sizes, colours, line spacing and field codes.

#include "model/KVDrawnMsgs.h"

#include "model/KVCtrlPoint.h"
#include "model/DrawnText.h"
#include "model/TextHelpers.h"
#include "model/TextRuns.h"
#include "platform/ProcessState.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Tags of the runs.
enum TextTag : BYTE {
    // The layout walk in DrawMsg reads every tag listed here except colour; any other tag is
    // skipped by both walks.
    TAG_ALIGN = 1,
    TAG_FONT = 2,
    TAG_STYLE = 3,
    TAG_SIZE = 4,
    TAG_COLOUR = 5,
    TAG_RUN = 6,
    TAG_SPACING = 7,
    TAG_EXTRA = 9,
    TAG_PARAGRAPH = 10,
};

// Alignment values of tag 1.
constexpr short kAlignLeft = -2;
// Only -1 and 1 move a line: any other value, -2 included, starts the line at the box's left edge.
constexpr short kAlignRight = -1;
constexpr short kAlignCentre = 1;

// A size below 1 point is laid out and drawn at this size.
constexpr int kDefaultPoints = 13;

// The count of bytes that end a wide run as its marker; ReadRun takes the charset and the
// pitch-and-family from the last two of them.
constexpr int kMarkerBytes = kWideRunMarkerBytes;

// A character set whose lines are given room for their ascent once more.
constexpr BYTE kTallCharSet = 128;

// Shown when the layout font cannot be selected into the target or its metrics cannot be read; the
// layout then goes on.
constexpr char kResourceError[] = "Error: There is no enough resource. \nRestart Ornivo!";

// The format that runs leave in force for the next line and the next text.
struct CarriedFormat {
    int font = -1;
    int size = 0;
    int style = 0;
    COLORREF colour = 0;
};
// One copy for the whole process. RichTextLineOut writes it as it walks a line, so each line, and
// the next text, begins with the font, size, style and colour left by the one before. A font of -1
// means no face has been carried yet.
CarriedFormat s_carried;

void ResetCarried()
{
    s_carried = CarriedFormat {};
}
// Hands ResetCarried, under the label given, to the process-reset object, so the carried format
// can go back to its defaults.
KvProcessReset s_resetKVTextMsg("carried text format", &ResetCarried);

// One tagged record: its tag, and where and how long its operand is.
struct Record {
    BYTE tag = 0;
    int at = 0;
    int length = 0;
    int end = 0; // the byte after the record
};

// The record at pos; false when the head ends there or the record's
// operand does not fit in it, which ends the walk.
bool ReadRecord(const BYTE* p, int length, int pos, Record& record)
{
    if (!p || pos >= length)
        return false;
    record.tag = p[pos];
    int operand = TextRunOperandSize(record.tag);
    int at = pos + 1;
    if (operand < 0) {
        // The length word itself has to fit in the head before it is read.
        if (at + 2 > length)
            return false;
        operand = GetWord(p + at);
        at += 2;
    }
    // A truncated operand ends the walk, so nothing is read past the head.
    if (at + operand > length)
        return false;
    record.at = at;
    record.length = operand;
    record.end = at + operand;
    return true;
}

// Reads the word as signed, so the alignment values -2 and -1 come back negative.
short ShortAt(const BYTE* p)
{
    return static_cast<short>(GetWord(p));
}

// A run's text and what its marker says.
struct Run {
    bool wide = false;
    BYTE charSet = 0;
    BYTE pitchAndFamily = 0;
    int textBytes = 0;
    bool endsLine = false;
};

Run ReadRun(const BYTE* p, int n)
{
    Run run;
    run.textBytes = n;
    if (IsWideTextRun(p, n)) {
        run.wide = true;
        run.textBytes = n - kMarkerBytes;
        run.charSet = p[n - 2];
        run.pitchAndFamily = p[n - 1];
    }
    if (run.wide) {
        // Takes the last whole 16-bit unit and ignores an odd trailing byte: with 9 text bytes,
        // last = 8 - 2 = 6, so the unit is read from bytes 6 and 7.
        const int last = (run.textBytes & ~1) - 2;
        // A text shorter than one unit reads as 0 and does not end the line.
        const int unit = last >= 0 ? GetWord(p + last) : 0;
        run.endsLine = unit == 13 || unit == 10;
    } else if (run.textBytes > 0) {
        const BYTE last = p[run.textBytes - 1];
        run.endsLine = last == 13 || last == 10;
    }
    return run;
}

template <class Text>
void TrimLineEnd(Text& text)
{
    // Strips every trailing CR and LF, so that line ends are neither measured nor drawn.
    while (!text.empty() && (text.back() == 13 || text.back() == 10))
        text.pop_back();
}

// Replaces the field codes of a text held as units of any width.
template <class Text, class Widen>
Text ExpandFields(const Text& text, int page, Widen widen)
{
    SYSTEMTIME now {};
    bool haveTime = false;
    Text out;
    for (size_t i = 0; i < text.size(); ++i) {
        const int code = i + 1 < text.size() && text[i] == '#' ? text[i + 1] : 0;
        char field[48] = {};
        if (code == 'P' || code == 'p') {
            std::snprintf(field, sizeof field, "%d", page);
        } else if (code == 'T' || code == 't' || code == 'D' || code == 'd') {
            if (!haveTime) {
                GetSystemTime(&now);
                haveTime = true;
            }
            if (code == 'T' || code == 't')
                std::snprintf(field, sizeof field, "%d:%d", now.wHour, now.wMinute);
            else
                std::snprintf(field, sizeof field, "%d/%d/%d", now.wYear, now.wMonth, now.wDay);
        } else {
            out.push_back(text[i]);
            continue;
        }
        // widen turns each byte of the field into a unit of the text's own width.
        for (const char* c = field; *c; ++c)
            out.push_back(widen(*c));
        // Skips the code letter, because the pair has been replaced as a whole.
        ++i;
    }
    return out;
}

// The font of a size in points at the target's vertical resolution.
int HeightOf(int points, int dpiY)
{
    return -MulDiv(points < 1 ? kDefaultPoints : points, dpiY, 72);
}

// Bit 0 sets bold (weight 700), bit 1 italic and bit 2 underline. Bits that are clear reset the
// font's earlier setting, and higher bits are ignored.
void TakeTextStyle(LOGFONT& font, int style)
{
    font.lfWeight = (style & 1) ? 700 : 400;
    font.lfItalic = (style & 2) ? 1 : 0;
    font.lfUnderline = (style & 4) ? 1 : 0;
}

void ReportResourceError()
{
    AfxMessageBox(kResourceError);
}

// A 1-pixel black frame, not filled.
void Frame(CDC* dc, const CRect& box)
{
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(&box);
    if (oldBrush)
        dc->SelectObject(oldBrush);
    if (oldPen)
        dc->SelectObject(oldPen);
}

// The lines of a text being laid out.
struct LineState {
    int width = 0;
    int height = 0;
    int descent = 0;
    int start = 0; // first byte of the line's records
};

} // namespace

// Copies only the base symbol part; this class adds no state of its own to copy here.
CKVTextMsg& CKVTextMsg::operator=(const CKVMsg& source)
{
    CKVMsg::operator=(source);
    return *this;
}

// Expands field codes in place in a narrow text, one byte per unit.
void CKVTextMsg::AnalizeText(CString& text, int page)
{
    std::string bytes(static_cast<const char*>(text), static_cast<size_t>(text.GetLength()));
    bytes = ExpandFields(bytes, page, [](char c) { return c; });
    text = CString(bytes.data(), static_cast<int>(bytes.size()));
}

// Lays out the head's records line by line, measuring each run with a font built from the layout
// tags, and has RichTextLineOut draw each finished line. The result is the width from the box's
// left edge to the right end of the widest line, and the height from its top edge to the final y.
CSize CKVTextMsg::DrawMsg(CDC* dc, CRect* rect, CKVCtrlTool*, CFontDatas* fonts, short, int page, int)
{
    if (!dc || !rect)
        return CSize(0, 0);
    CDC screen;
    // If the display context cannot be made, 96 is used. This value scales spacing values from
    // screen pixels to the target's resolution.
    int screenY = 96;
    if (screen.CreateIC("DISPLAY", nullptr, nullptr, nullptr)) {
        screenY = screen.GetDeviceCaps(LOGPIXELSY);
        screen.DeleteDC();
    }
    // A nonzero object word means nothing is drawn and the size is empty. The frame is not drawn
    // either.
    if (m_wObjWord != 0)
        return CSize(0, 0);
    const int dpiX = dc->GetDeviceCaps(LOGPIXELSX);
    const int dpiY = dc->GetDeviceCaps(LOGPIXELSY);

    // The caller's rectangle is worked on: it ends up one unit higher.
    CRect& box = *rect;
    box.OffsetRect(0, -1);
    // The margin is 5 points in device units. At 96 dpi that is MulDiv(5, 96, 72) = 7.
    const int mx = MulDiv(5, dpiX, 72);
    const int my = MulDiv(5, dpiY, 72);
    // The high byte of the head type picks the frame style and a nonzero low byte turns the frame
    // on. With style 1 the text keeps the whole box and the frame lies half a margin outside it.
    // Any other style draws the frame half a margin inside and sets the text a full margin in, for
    // example 3 and 7 pixels at 96 dpi.
    const int frameStyle = m_wHeadType >> 8;
    const bool frameOn = (m_wHeadType & 0xFF) != 0;
    const bool shrink = frameStyle != 1;
    if (shrink) {
        if (frameOn) {
            CRect frame = box;
            frame.DeflateRect(mx / 2, my / 2);
            Frame(dc, frame);
        }
        box.DeflateRect(mx, my);
    } else if (frameOn) {
        CRect frame = box;
        frame.InflateRect(mx / 2, my / 2);
        Frame(dc, frame);
    }

    const BYTE* p = m_pHead;
    // With no head the length is 0, so no record is read, no line is output and the size comes
    // back as 0 by 0.
    const int length = p ? m_wHeadLen : 0;
    LOGFONT font {};
    font.lfHeight = HeightOf(0, dpiY);
    font.lfWeight = 400;
    font.lfOutPrecision = 3;
    font.lfClipPrecision = 2;
    font.lfQuality = 1;
    short align = kAlignLeft;
    int extra = 0;
    int spacing = 0;
    int pending = 0;
    // pending is the extra vertical gap owed to the next line after a spacing change.
    // previousHeight and previousDescent belong to the last line output.
    int previousHeight = 0;
    int previousDescent = 0;
    int y = box.top;
    int widest = box.left;
    LineState line;

    auto outputLine = [&](int end, bool paragraph) {
        y += line.height;
        int x = box.left;
        if (align == kAlignRight)
            x = box.right - line.width;
        else if (align == kAlignCentre)
            x = box.left + box.Width() / 2 - line.width / 2;
        // At a paragraph end the gap is the spacing less what the previous line already took, and
        // never negative. Otherwise any pending change is added as it is.
        if (paragraph && line.height > 0 && pending != 0)
            y += std::max(0, spacing - (previousHeight + previousDescent));
        else
            y += pending;
        pending = 0;
        // RichTextLineOut takes its font from the carried format that the records set, not from
        // the layout font built here.
        RichTextLineOut(dc, POINT {x, y}, line.start, end - line.start, fonts, page);
        widest = std::max(widest, x + line.width);
        y += line.descent;
        previousHeight = line.height;
        previousDescent = line.descent;
        line = LineState {};
        // The next line's records begin right after this line's last record.
        line.start = end;
    };

    Record record;
    for (int pos = 0; ReadRecord(p, length, pos, record); pos = record.end) {
        const BYTE* operand = p + record.at;
        switch (record.tag) {
        case TAG_ALIGN:
            align = ShortAt(operand);
            break;
        case TAG_FONT:
            drawntext::TakeFace(fonts, ShortAt(operand), font);
            break;
        case TAG_STYLE:
            TakeTextStyle(font, operand[0]);
            break;
        case TAG_SIZE:
            font.lfHeight = HeightOf(ShortAt(operand), dpiY);
            break;
        case TAG_SPACING: {
            // The spacing is the operand's second word, scaled from screen to target resolution:
            // 20 with a 96-dpi screen and a 600-dpi printer gives MulDiv(20, 600, 96) = 125. Only
            // a change sets pending.
            const int value = MulDiv(ShortAt(operand + 2), dpiY, screenY);
            if (value != spacing) {
                pending = value - (previousHeight + previousDescent) - spacing;
                spacing = value;
            }
            break;
        }
        case TAG_EXTRA:
            extra = ShortAt(operand);
            break;
        case TAG_PARAGRAPH:
            outputLine(record.end, true);
            break;
        case TAG_RUN: {
            const Run run = ReadRun(operand, record.length);
            drawntext::TextState state(dc);
            TEXTMETRIC metrics {};
            // A failure to select the font or read its metrics is reported, but measuring goes on
            // with whatever the target holds.
            if (!state.Select(font))
                ReportResourceError();
            if (!dc->GetTextMetrics(&metrics))
                ReportResourceError();
            CSize extent;
            if (run.wide) {
                // A wide run is trimmed of line ends before its fields are expanded and measured,
                // and each byte of a field becomes one unit.
                std::u16string text = drawntext::ReadUnits(operand, run.textBytes);
                TrimLineEnd(text);
                extent = drawntext::ExtentW(dc, ExpandFields(text, page, [](char c) { return char16_t(c); }));
            } else {
                CString text(reinterpret_cast<const char*>(operand), run.textBytes);
                AnalizeText(text, page);
                std::string bytes(static_cast<const char*>(text), static_cast<size_t>(text.GetLength()));
                TrimLineEnd(bytes);
                extent = dc->GetTextExtent(CString(bytes.data(), static_cast<int>(bytes.size())));
            }
            line.width += extent.cx;
            int height = metrics.tmHeight;
            // Lines in this charset are given their ascent a second time.
            if (font.lfCharSet == kTallCharSet)
                height += metrics.tmAscent;
            line.height = std::max(line.height, height);
            // The space kept below the line is the ascent plus the internal leading plus the extra
            // value from tag 9.
            line.descent = std::max(line.descent, static_cast<int>(metrics.tmAscent + metrics.tmInternalLeading) + extra);
            // The charset and pitch-and-family come after this run has been measured, so they
            // apply only to the runs that follow.
            if (run.wide) {
                font.lfCharSet = run.charSet;
                font.lfPitchAndFamily = run.pitchAndFamily;
            }
            // A run whose text ends in CR or LF closes the line after itself.
            if (run.endsLine)
                outputLine(record.end, false);
            break;
        }
        default:
            break;
        }
    }
    // Records left after the last line end become a final line only when more than one byte
    // remains.
    if (length - line.start > 1)
        outputLine(length, false);

    // Undoing the inset makes the returned size count the left and top margin.
    if (shrink)
        box.InflateRect(mx, my);
    return CSize(widest - box.left, y - box.top);
}

// Draws the records from first to first + count, cut at the head's end. It updates the carried
// format from their tags and draws each run at the running x; alignment and spacing are not
// handled here. The result is the x after the last run, cut to a short.
short CKVTextMsg::RichTextLineOut(CDC* dc, POINT point, int first, int count, CFontDatas* fonts, int)
{
    const BYTE* p = m_pHead;
    const int end = std::min<int>(first + count, p ? m_wHeadLen : 0);
    const int dpiY = dc->GetDeviceCaps(LOGPIXELSY);
    drawntext::TextState state(dc);
    // The carried colour is put back only once a face has been carried.
    if (s_carried.font >= 0)
        dc->SetTextColor(s_carried.colour);
    int x = point.x;
    Record record;
    // The line's end is passed as the length, so a record that runs past the line stops the walk.
    for (int pos = first; pos < end && ReadRecord(p, end, pos, record); pos = record.end) {
        const BYTE* operand = p + record.at;
        switch (record.tag) {
        case TAG_FONT:
            s_carried.font = ShortAt(operand);
            break;
        case TAG_STYLE:
            s_carried.style = operand[0];
            break;
        case TAG_SIZE:
            s_carried.size = ShortAt(operand);
            break;
        case TAG_COLOUR:
            s_carried.colour = GetDword(operand);
            // The colour is applied at once, so the rest of the line uses it.
            dc->SetTextColor(s_carried.colour);
            break;
        case TAG_RUN: {
            const Run run = ReadRun(operand, record.length);
            LOGFONT font {};
            font.lfOutPrecision = 3;
            font.lfClipPrecision = 2;
            font.lfQuality = 1;
            if (s_carried.font >= 0)
                drawntext::TakeFace(fonts, s_carried.font, font);
            if (run.wide) {
                font.lfCharSet = run.charSet;
                font.lfPitchAndFamily = run.pitchAndFamily;
            }
            // A carried size below 1 is drawn at 13 points.
            font.lfHeight = HeightOf(s_carried.size, dpiY);
            TakeTextStyle(font, s_carried.style);
            state.Select(font);
            std::u16string text = drawntext::ReadUnits(operand, run.textBytes);
            TrimLineEnd(text);
            drawntext::TextOutW(dc, x, point.y, text);
            x += drawntext::ExtentW(dc, text).cx;
            break;
        }
        default:
            break;
        }
    }
    return static_cast<short>(x);
}
