// The title block of an Encore score as page texts (title lines on the first
// page, copyright lines at the foot of pages), the document's header and
// footer, and the names of instruments of several staves centred on them.

#include "document/KVDoc.h"
#include "import/EncDoc.h"
#include "model/KVBlock.h"
#include "model/KVMsg.h"
#include "model/KVPage.h"
#include "model/KVStaff.h"
#include "model/KVSystem.h"

#include <cstring>
#include <vector>

namespace {

// Title block: the copyright items start over the fifteenth title item.
constexpr int kCopyrightItems = 1344;
constexpr int kCopyrightCount = 6;
// Title text buffer; MakeTextOf needs 29 bytes plus the text for each non-empty item.
constexpr int kTitleBuffer = 1024;
constexpr int kCopyrightBuffer = 2048;

// Title items by group.
constexpr int kCentred = 0;
// First item of each group in the title block; the calls take 3 centred, 3 left and 4 right items,
// and two items each for header and footer.
constexpr int kLeft = 3;
constexpr int kRight = 6;
constexpr int kHeader = 10;
constexpr int kFooter = 12;

// The title-block messages that hold the footer and the header.
constexpr int kFooterMsg = 0;
constexpr int kHeaderMsg = 1;

// Bytes in each item record that PutHeaderItem writes before the item's text.
constexpr int kHeaderRecord = 12;

// Writes the low 16 bits low byte first and advances out, e.g. 300 gives 0x2C then 0x01.
void PutPageTextWord(char*& out, int value)
{
    *out++ = static_cast<char>(value & 0xFF);
    *out++ = static_cast<char>((value >> 8) & 0xFF);
}

WORD PageTextFontNumberOf(const CEncDoc* enc, int index)
{
    // Maps the item's font index through the file's font table; a null enc or an index past the
    // table gives 0.
    return enc && index < enc->m_arrFontNumber.GetSize() ? enc->m_arrFontNumber[index] : 0;
}

// The length of an item's text, at most `limit` bytes.
template <int SIZE, int LIMIT>
size_t TextLength(const EncTitleItem<SIZE, LIMIT>& item)
{
    // Item text starts 32 bytes into the item's data; strnlen keeps an unterminated text to LIMIT
    // bytes.
    return strnlen(reinterpret_cast<const char*>(item.m_byData + 32), LIMIT);
}

template <int SIZE, int LIMIT>
int MakeTextOf(const CEncDoc* enc, const EncTitleItem<SIZE, LIMIT>* items, int count, char* out, int* width,
               int* height)
{
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    if (!items || !out)
        return 0;
    char* at = out;
    // Each item with text becomes one line of tagged fields, a tag byte then its value: 1, 2 font,
    // 3 style, 4 height, 5, 7 and 9, then 6 with the text length plus 2, the text and CR LF.
    for (int i = 0; i < count; ++i) {
        const EncTitleItem<SIZE, LIMIT>& item = items[i];
        const size_t n = TextLength(item);
        // Empty items write nothing, so a blank item leaves no empty line between its neighbours.
        if (n == 0)
            continue;
        *at++ = 1;
        PutPageTextWord(at, 1);
        *at++ = 2;
        PutPageTextWord(at, PageTextFontNumberOf(enc, item.wFontNo()));
        *at++ = 3;
        *at++ = static_cast<char>(item.wStyle() & 0xFF);
        *at++ = 4;
        PutPageTextWord(at, item.wFontHt());
        *at++ = 5;
        std::memset(at, 0, 4);
        at += 4;
        *at++ = 7;
        std::memset(at, 0, 4);
        at += 4;
        *at++ = 9;
        PutPageTextWord(at, 0);
        *at++ = 6;
        // The length counts the text and its CR LF, e.g. "Sonata" gives 8, and the whole line
        // takes 29 + 6 = 35 bytes.
        PutPageTextWord(at, static_cast<int>(n + 2));
        std::memcpy(at, item.m_byData + 32, n);
        at += n;
        *at++ = '\r';
        *at++ = '\n';
    }
    return static_cast<int>(at - out);
}

const ENC_SUBTITTLE* TitleItems(const CEncDoc* enc, int first)
{
    // Title items lie back to back in m_byTitle, so item k starts k * sizeof(ENC_SUBTITTLE) bytes
    // in.
    return reinterpret_cast<const ENC_SUBTITTLE*>(enc->m_byTitle + sizeof(ENC_SUBTITTLE) * first);
}

// The page text that the title and copyright lines are made into.
void InitPageText(CKVMsg& msg, WORD headWord)
{
    msg.m_byKind = MSG_FREETEXT;
    msg.m_crColor = 0;
    msg.m_byVoice = 1;
    msg.m_wHeadType = headWord;
    msg.m_wDuration = 1;
    msg.m_byParentKind = CKVPage::PARENT_KIND_PAGE;
    msg.MakeMsgCtrlPoint();
}

// The 12-byte header and footer record of one item, then its text.
void PutHeaderItem(const CEncDoc* enc, const ENC_SUBTITTLE& item, std::vector<BYTE>& out)
{
    const size_t n = TextLength(item);
    const short align = static_cast<short>(item.wWord16());
    const short first = static_cast<short>(item.wWord22());
    const WORD number = static_cast<WORD>(item.wWord24() + 1);
    const WORD font = PageTextFontNumberOf(enc, item.wFontNo());
    // An alignment other than left, centre or right is taken as left.
    const BYTE place = align == 0 ? 1 : align == 1 ? 2 : 0;
    // Record layout: font word, height low byte, style low byte, place, byte 21, first page word
    // with negatives stored as 0, the page number word24 + 1, then the text length word; a 5-byte
    // text adds 17 bytes in all.
    const BYTE record[kHeaderRecord] = {
        static_cast<BYTE>(font & 0xFF),
        static_cast<BYTE>(font >> 8),
        static_cast<BYTE>(item.wFontHt() & 0xFF),
        static_cast<BYTE>(item.wStyle() & 0xFF),
        place,
        item.byByte21(),
        static_cast<BYTE>(first < 0 ? 0 : first & 0xFF),
        static_cast<BYTE>(first < 0 ? 0 : (first >> 8) & 0xFF),
        static_cast<BYTE>(number & 0xFF),
        static_cast<BYTE>(number >> 8),
        static_cast<BYTE>(n & 0xFF),
        static_cast<BYTE>(n >> 8),
    };
    out.insert(out.end(), record, record + kHeaderRecord);
    out.insert(out.end(), item.m_byData + 32, item.m_byData + 32 + n);
}

// The head of a header or footer message from its two items.
void SetHeaderFooter(const CEncDoc* enc, CKVMsg* msg, const ENC_SUBTITTLE* items)
{
    if (!enc || !msg)
        return;
    // With both items empty the message's head is left as it was; with one empty, that item still
    // writes its 12-byte record with length 0.
    if (TextLength(items[0]) == 0 && TextLength(items[1]) == 0)
        return;
    std::vector<BYTE> head;
    head.reserve(2 * kHeaderRecord + 128);
    PutHeaderItem(enc, items[0], head);
    PutHeaderItem(enc, items[1], head);
    msg->SetHead(static_cast<short>(head.size()), head.data());
}

} // namespace

int CKVDoc::EncToKVC_MakeText(CEncDoc* enc, ENC_SUBTITTLE* items, int count, char* out, int* width, int* height)
{
    return MakeTextOf(enc, items, count, out, width, height);
}

int CKVDoc::EncToKVC_MakeText(CEncDoc* enc, ENC_COPYRIGHT* items, int count, char* out, int* width, int* height)
{
    return MakeTextOf(enc, items, count, out, width, height);
}

void CKVDoc::EncToKVC_Title(CDialog*, CEncDoc* enc)
{
    if (!enc || GetPageNum() < 1)
        return;
    CKVPage* page = GetPage(0);
    const int printWidth = page->m_rcPrint.Width();
    CKVMsg msg;
    InitPageText(msg, 256);
    char buffer[kTitleBuffer];
    int w = 0;
    int h = 0;
    // One msg serves all three groups; only its head and position are set again before each
    // AddMsg. A group that is empty, or whose SetHead does not take all n bytes, adds nothing.
    auto group = [&](int first, int count) {
        auto* items = const_cast<ENC_SUBTITTLE*>(TitleItems(enc, first));
        const int n = EncToKVC_MakeText(enc, items, count, buffer, &w, &h);
        return n > 0 && msg.SetHead(static_cast<short>(n), reinterpret_cast<unsigned char*>(buffer)) == n;
    };
    int row = 0;
    if (group(kCentred, 3)) {
        // Centred on the print width, e.g. width 2000 and text width 600 give x 700.
        msg.m_nPosX = static_cast<short>((printWidth - w) / 2);
        msg.m_nPosY = 0;
        msg.m_nPosX2 = static_cast<short>(w);
        msg.m_nPosY2 = static_cast<short>(h);
        row = h;
        AddMsg(page, &msg, 0, 0);
    }
    // The left and right groups share one row: the centred block's height plus two staff spaces,
    // or only the two staff spaces when there is no centred block.
    row += 2 * m_nStaffSpace;
    if (group(kLeft, 3)) {
        msg.m_nPosX = 0;
        msg.m_nPosY = static_cast<short>(row);
        msg.m_nPosX2 = static_cast<short>(w);
        msg.m_nPosY2 = static_cast<short>(h);
        AddMsg(page, &msg, 0, 0);
    }
    if (group(kRight, 4)) {
        // The right group ends at the right edge of the print area.
        msg.m_nPosX = static_cast<short>(printWidth - w);
        msg.m_nPosY = static_cast<short>(row);
        msg.m_nPosX2 = static_cast<short>(w);
        msg.m_nPosY2 = static_cast<short>(h);
        AddMsg(page, &msg, 0, 0);
    }
}

void CKVDoc::EncToKVC_Header(CDialog*, CEncDoc* enc)
{
    // The header fills title message 1 from items 10 and 11; the footer below fills message 0 from
    // items 12 and 13.
    if (enc)
        SetHeaderFooter(enc, m_pTitleMsg[kHeaderMsg], TitleItems(enc, kHeader));
}

void CKVDoc::EncToKVC_Footer(CDialog*, CEncDoc* enc)
{
    if (enc)
        SetHeaderFooter(enc, m_pTitleMsg[kFooterMsg], TitleItems(enc, kFooter));
}

void CKVDoc::EncToKVC_Copyright(CDialog*, CEncDoc* enc)
{
    if (!enc || GetPageNum() < 1)
        return;
    auto* items = reinterpret_cast<ENC_COPYRIGHT*>(enc->m_byTitle + kCopyrightItems);
    static_assert(kCopyrightItems + kCopyrightCount * sizeof(ENC_COPYRIGHT) <= sizeof(CEncDoc::m_byTitle));
    char buffer[kCopyrightBuffer];
    int w = 0;
    int h = 0;
    const int n = EncToKVC_MakeText(enc, items, kCopyrightCount, buffer, &w, &h);
    if (n <= 0)
        return;
    CKVMsg msg;
    InitPageText(msg, 0);
    if (msg.SetHead(static_cast<short>(n), reinterpret_cast<unsigned char*>(buffer)) != n)
        return;
    const int printWidth = GetPage(0)->m_rcPrint.Width();
    // Placement follows the first item alone: 0 centres, 1 sets the text against the right edge,
    // anything else leaves it at the left.
    const short align = static_cast<short>(items[0].wWord16());
    int x = 0;
    if (align == 0)
        x = (printWidth - w) / 2;
    else if (align == 1)
        x = printWidth - w;
    // Counted in 32 bits, so a step of 0xFFFF ends the walk.
    const int step = 1 + items[0].wWord24();
    // The first page comes from word 22, with negatives taken as 0, and the step from word 24 + 1,
    // e.g. first 1 and word 1 give pages 1, 3, 5 and so on.
    int p = static_cast<short>(items[0].wWord22());
    if (p < 0)
        p = 0;
    for (; p < GetPageNum(); p += step) {
        CKVPage* page = GetPage(static_cast<short>(p));
        if (!page)
            continue;
        msg.m_nPosX = static_cast<short>(x);
        // The text sits on the bottom edge of each page's print area.
        msg.m_nPosY = static_cast<short>(page->m_rcPrint.Height() - h);
        msg.m_nPosX2 = static_cast<short>(w);
        msg.m_nPosY2 = static_cast<short>(h);
        AddMsg(page, &msg, 0, 0);
    }
}

// Only the first block of the first page is changed: for each track of several staves, the top
// staff's name point moves down by half the distance to its last staff, e.g. staff y 100 and 300
// move it down by 100.
void CKVDoc::EncToKVC_StaffNamePos_Correction(CEncDoc* enc)
{
    if (!enc || GetPageNum() < 1 || m_arrSystem.GetSize() < 1)
        return;
    CKVPage* page = GetPage(0);
    if (!page || page->GetBlockNum() < 1)
        return;
    CKVBlock* block = page->GetBlock(0);
    CKVSystem* master = m_arrSystem.GetAt(0);
    // Returns the staff's slot in the block, or -1 when the master system has no such staff or the
    // block does not show it.
    auto indexInBlock = [&](int staffIndex) {
        CKVStaff* staff = master->GetStaff(static_cast<short>(staffIndex));
        for (short b = 0; staff && b < block->GetStaffNum(); ++b) {
            if (block->GetStaff(b) == staff)
                return static_cast<int>(b);
        }
        return -1;
    };
    int first = 0;
    // Staff indices of the master system run through the tracks in order, each track taking as
    // many as it has staves.
    for (int t = 0; t < enc->m_arrTrack.GetSize(); ++t) {
        const int staves = enc->m_arrTrack[t]->byStaffNum();
        if (staves > 1) {
            const int top = indexInBlock(first);
            const int bottom = indexInBlock(first + staves - 1);
            // Both slots must be found and must lie within the block's arrays before they are
            // indexed.
            if (top >= 0 && bottom >= 0 && top < block->m_arrStaffNamePoint.GetSize() &&
                top < block->m_arrStaffY.GetSize() && bottom < block->m_arrStaffY.GetSize()) {
                if (POINT* point = block->m_arrStaffNamePoint[top])
                    point->y += (block->m_arrStaffY[bottom] - block->m_arrStaffY[top]) / 2;
            }
        }
        first += staves;
    }
}
