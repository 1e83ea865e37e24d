/*
 * Holds one score document: it owns the systems of staves and measures, the pages that lay them
 * out in blocks, the selection records, three title messages, the undo history and a critical
 * section. CreateDocument, AddMeas and AddStaff change the first system and then lay its measures
 * out with MakeEndPage or MakeAddPage, which fill the last block, then open new blocks and new
 * pages within the file-info limits. Each layout change ends with UpdateMeasXY. SetScoreFontSize
 * derives the font height, the staff space and default symbol sizes, and SetSymbolSize can then
 * replace those sizes with measured glyph widths. The staff-space global and the last load
 * progress are shared by every document and reset by ResetDocGlobals.
 */
#include "document/KVDoc.h"

#include "MemoryGuard.h"
#include "document/KVFileInfo.h"
#include "document/SelRect.h"
#include "document/UndoEntry.h"
#include "model/GlyphTables.h"
#include "model/KVBackupPtrArray.h"
#include "model/KVBlock.h"
#include "model/KVMeas.h"
#include "model/KVMsg.h"
#include "model/KVPage.h"
#include "model/KVStaff.h"
#include "model/KVSystem.h"
#include "model/NewObject.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

// Copy of the staff space of the last document made by CreateDocument; 0 until then and after a
// process reset.
short nCurStaffSpace = 0;

namespace {

// The last load progress sent to a progress window; shared by every
// document. -1 until something is sent.
int s_nLastLoadPos = -1;

// Puts both shared globals back to their starting values; it is handed to s_resetKVDoc below.
void ResetDocGlobals()
{
    nCurStaffSpace = 0;
    s_nLastLoadPos = -1;
}

KvProcessReset s_resetKVDoc("document staff space and load progress", &ResetDocGlobals);

// Message of the load progress to the progress window.
constexpr UINT kLoadProgressMessage = WM_USER + 1;

// Kind given to each title message, in index order; the third title is a plain text message.
constexpr BYTE kTitleKinds[3] = {63, 64, MSG_TEXT};

// Fills a table with (value, value).
template <size_t N>
void FillSizes(SIZE (&table)[N], int value, size_t count = N)
{
    for (size_t i = 0; i < count && i < N; ++i)
        table[i] = SIZE {value, value};
}

// Carries the wanted face name into the enumeration callback and brings back the first matching
// LOGFONT; ok stays false when no family matches.
struct FaceSearch {
    const char* face;
    LOGFONTA found;
    bool ok;
};

// Returning 1 keeps the enumeration going; returning 0 stops it at the first family whose name
// matches exactly, case included.
int FindFaceProc(const LOGFONTA* logFont, const TEXTMETRICA*, DWORD, LPARAM lParam)
{
    FaceSearch* search = reinterpret_cast<FaceSearch*>(lParam);
    if (std::strcmp(logFont->lfFaceName, search->face) != 0)
        return 1;
    search->found = *logFont;
    search->ok = true;
    return 0;
}

} // namespace

// Points become pixels at the given dpi, plus 4, rounded down to a multiple of 8; e.g. 20 pt at 96
// dpi gives 27 + 4 = 31, then 24. Tiny sizes would round to 0, so 8 is the floor, and the staff
// space (height / 4) is always a whole even number.
int MusicFontHeight(int points, int dpi)
{
    int height = MulDiv(points, dpi, 72) + 4;
    height = height / 8 * 8;
    return height == 0 ? 8 : height;
}

CKVDoc::CKVDoc()
{
    m_pFileInfo = new CKVFileInfo;
    m_pFileInfo->m_pDoc = this;
    m_pCritSection = new CRITICAL_SECTION;
    InitializeCriticalSection(m_pCritSection);
    m_pPageArray = new CKVBackupPtrArray;
    m_pPageArray->m_pDoc = this;
    m_pSelRectArray = new CKVBackupPtrArray;
    m_pSelRectArray->m_pDoc = this;
    // The three titles belong to the document itself rather than to any system, and only the
    // destructor frees them.
    for (int i = 0; i < 3; ++i) {
        CKVMsg* title = new CKVMsg;
        title->Initialize(nullptr, OBJ_MSG);
        // A non-null page link marks a page-level symbol.
        title->m_pPage = reinterpret_cast<void*>(std::uintptr_t {1});
        title->m_byKind = kTitleKinds[i];
        m_pTitleMsg[i] = title;
    }
    // Layout divides by the staff space, so the metrics never start at 0.
    SetScoreFontSize(static_cast<short>(m_CtrlTool.m_wScoreFontSize));
}

// History goes first, while the systems and pages it refers to still exist; messages queued for
// deletion are then freed through the first system's map before any system is deleted.
CKVDoc::~CKVDoc()
{
    ResetMultiBackList();
    CKVSystem* master = m_arrSystem.GetSize() > 0 ? m_arrSystem.GetAt(0) : nullptr;
    if (master) {
        for (int i = 0; i < m_arrDeleteMsgId.GetSize(); ++i)
            delete master->GetMsgFromMap(m_arrDeleteMsgId.GetAt(i));
    }
    m_arrDeleteMsgId.RemoveAll();
    ResetBackup();
    for (int i = 0; i < m_arrSystem.GetSize(); ++i)
        delete m_arrSystem.GetAt(i);
    m_arrSystem.RemoveAll();
    for (int i = 0; i < m_pPageArray->GetSize(); ++i)
        delete static_cast<CKVPage*>(m_pPageArray->GetAt(i));
    m_pPageArray->RemoveAll();
    // The drag image is an array allocation and needs delete[].
    delete[] m_pDragImage;
    m_pDragImage = nullptr;
    for (int i = 0; i < m_pSelRectArray->GetSize(); ++i)
        delete static_cast<SelRect*>(m_pSelRectArray->GetAt(i));
    m_pSelRectArray->RemoveAll();
    delete m_pSelRectArray;
    m_pSelRectArray = nullptr;
    m_arrBackup.RemoveAll();
    m_arrSlurBackup.RemoveAll();
    m_arrDeleteMeas.RemoveAll();
    m_listBackup.RemoveAll();
    m_listSlurBackup.RemoveAll();
    // The saved selection holds copies of the records.
    for (int i = 0; i < m_arrSavedSelRect.GetSize(); ++i)
        delete m_arrSavedSelRect.GetAt(i);
    m_arrSavedSelRect.RemoveAll();
    m_arrMeas.RemoveAll();
    // The page array is deleted only after its pages were freed and it was emptied above.
    delete m_pPageArray;
    m_pPageArray = nullptr;
    DeleteCriticalSection(m_pCritSection);
    delete m_pCritSection;
    m_pCritSection = nullptr;
    delete m_pFileInfo;
    m_pFileInfo = nullptr;
    for (int i = 2; i >= 0; --i) {
        delete m_pTitleMsg[i];
        m_pTitleMsg[i] = nullptr;
    }
}

// Empties the document for a new score but keeps its helper objects (file info, arrays, critical
// section, titles) and clears every cursor pointer and index.
void CKVDoc::Initialize()
{
    // Closed steps still hold measures, staves and pages of the score that
    // goes now; the history cannot outlive it.
    ResetMultiBackList();
    ResetBackup();
    for (int i = 0; i < m_pPageArray->GetSize(); ++i)
        delete static_cast<CKVPage*>(m_pPageArray->GetAt(i));
    m_pPageArray->RemoveAll();
    for (int i = 0; i < m_arrSystem.GetSize(); ++i)
        delete m_arrSystem.GetAt(i);
    m_arrSystem.RemoveAll();
    // Their ids named symbols of the systems just deleted.
    m_arrDeleteMsgId.RemoveAll();
    delete[] m_pDragImage;
    m_pDragImage = nullptr;
    for (int i = 0; i < m_pSelRectArray->GetSize(); ++i)
        delete static_cast<SelRect*>(m_pSelRectArray->GetAt(i));
    m_pSelRectArray->RemoveAll();

    m_pCurSystem = nullptr;
    m_pCurPage = nullptr;
    m_pCurBlock = nullptr;
    m_pCurStaff = nullptr;
    m_pCurMeas = nullptr;
    m_nCurPage = 0;
    m_nCurBlock = 0;
    m_nCurSystem = 0;
    m_nCurStaff = 0;
    m_nCurMeas = 0;
}

// Only resets the cursor indices and the caret measure; the cursor pointers are left as they are,
// and the result is always 1.
int CKVDoc::Open()
{
    m_nCurPage = 0;
    m_nCurBlock = 0;
    m_nCurSystem = 0;
    m_nCurStaff = 0;
    m_nCurMeas = 0;
    m_nCaretMeasNum = 1;
    return 1;
}

// Returns 0 only when the system cannot be allocated; the result of MakeEndPage is not checked.
int CKVDoc::CreateDocument(short staves, LONG measures, unsigned char clef, short beats, short beatUnit)
{
    CKVSystem* system = KvNewReported<CKVSystem>();
    if (!system)
        return 0;
    system->m_pDoc = this;
    system->Create(staves, measures, clef, beats, beatUnit);
    MakeEndPage(system, 0, measures);

    // The third title spans a quarter to a half of the print width and of the first block's Y;
    // with width 2000 and Y 400 it runs from (500, 100) to (1000, 200).
    CKVMsg* third = m_pTitleMsg[2];
    third->m_nPosX = static_cast<short>(m_pFileInfo->m_lPrintWidth / 4);
    third->m_nPosY = static_cast<short>(m_pFileInfo->m_nFirstBlockY / 4);
    third->m_nPosX2 = static_cast<short>(m_pFileInfo->m_lPrintWidth / 2);
    third->m_nPosY2 = static_cast<short>(m_pFileInfo->m_nFirstBlockY / 2);
    third->MakeMsgCtrlPoint();

    nCurStaffSpace = m_nStaffSpace;
    m_arrSystem.Add(system);

    m_nCurPage = 0;
    m_nCurBlock = 0;
    m_nCurSystem = 0;
    m_nCurStaff = 0;
    m_nCurMeas = 0;
    m_nCaretMeasNum = 1;
    m_pCurPage = nullptr;
    m_pCurBlock = nullptr;
    m_pCurStaff = nullptr;
    m_pCurMeas = nullptr;
    // Each cursor link needs the one before it: page 0, its first block, that block's first staff,
    // then the measure at the block's first measure; any gap leaves the rest null.
    if (GetPageNum() > 0) {
        m_pCurPage = GetPage(0);
        CKVBlock* first = m_pCurPage->GetBlock(0);
        if (first)
            first->UpdateStaffLeftIndent(m_pFileInfo->m_nFirstBlockX);
        m_pCurBlock = first;
    }
    m_pCurSystem = system;
    if (m_pCurBlock)
        m_pCurStaff = m_pCurBlock->GetStaff(0);
    if (m_pCurStaff)
        m_pCurMeas = m_pCurStaff->GetMeas(m_pCurBlock->m_nFirstMeas);

    // Only a two-staff score gets a clef update on the first measure of its lower staff.
    if (system->GetStaffNum() == 2) {
        CKVStaff* lower = system->GetStaff(1);
        if (lower && lower->m_arrMeas.GetSize() > 0)
            UpdateClefType(lower->m_arrMeas.GetAt(0), 2, 0);
    }

    // A fresh document starts unmodified, and the control-tool mirror, when there is one, receives
    // the current settings.
    m_bModified = 0;
    m_bSpacingApplied = 0;
    if (m_pCtrlToolMirror)
        *m_pCtrlToolMirror = m_CtrlTool;
    return 1;
}

// Any negative system number means the current system. Layout resumes after the last block of the
// last page: a last block starting at measure 12 with 4 measures makes measure 16 the first one to
// place.
int CKVDoc::AddMeas(LONG count, short system)
{
    const int index = system < 0 ? m_nCurSystem : system;
    if (index < 0 || index >= m_arrSystem.GetSize())
        return 0;
    CKVSystem* target = m_arrSystem.GetAt(index);
    const LONG before = target->GetMeasNum();
    target->AddMeas(count);

    LONG first = before;
    CKVPage* last = GetPage(static_cast<short>(GetPageNum() - 1));
    CKVBlock* block = last ? last->GetBlock(static_cast<short>(last->GetBlockNum() - 1)) : nullptr;
    if (block)
        first = block->m_nFirstMeas + block->m_nMeasCount;
    MakeEndPage(target, first, count);
    m_bModified = 1;
    return 1;
}

int CKVDoc::AddStaff(short count, short system)
{
    // Only -1 picks the current system; other negative numbers fail the range check.
    const int index = system == -1 ? m_nCurSystem : system;
    if (index < 0 || index >= m_arrSystem.GetSize())
        return 0;
    CKVSystem* target = m_arrSystem.GetAt(index);
    const short before = target->GetStaffNum();
    target->AddStaff(count, CKVSystem::MODE_NORMAL);
    const short after = target->GetStaffNum();

    for (int p = 0; p < GetPageNum(); ++p) {
        CKVPage* page = GetPage(static_cast<short>(p));
        // Each block moves down by what the blocks above it on the page grew.
        int shift = 0;
        for (short b = 0; b < page->GetBlockNum(); ++b) {
            CKVBlock* block = page->GetBlock(b);
            block->m_rcBlock.OffsetRect(0, shift);
            const int n = static_cast<int>(block->m_arrStaffY.GetSize());
            const int oldBottom = n > 0 ? block->m_arrStaffY.GetAt(n - 1) : 0;
            for (short s = before; s < after; ++s)
                block->AddStaff(target->GetStaff(s));
            const int m = static_cast<int>(block->m_arrStaffY.GetSize());
            const int newBottom = m > 0 ? block->m_arrStaffY.GetAt(m - 1) : 0;
            shift += newBottom - oldBottom;
        }
    }
    // Blocks have moved, so every page recomputes its measure positions.
    UpdateMeasXY(-1);
    m_bModified = 1;
    return 1;
}

// A new page at the end, made from the file info; null after the
// out-of-memory report.
static CKVPage* NewEndPage(CKVDoc* doc)
{
    // AddPage also records the insertion in the undo history and marks the document modified.
    CKVPage* page = KvNewReported<CKVPage>();
    if (!page)
        return nullptr;
    page->m_pDoc = doc;
    page->Create(doc->m_pFileInfo);
    doc->AddPage(page);
    return page;
}

// Fills the last block up to the per-block limit, then opens new blocks until the page holds the
// per-page limit, then starts a new page. With 4 measures per block, 2 blocks per page, an empty
// page and 10 measures, this gives blocks at 0 and 4, a new page, and a block of 2 at 8.
int CKVDoc::MakeEndPage(CKVSystem* system, LONG first, LONG count)
{
    // The counts may come from a file; 0 would never fill a block or a page.
    const int perBlock = std::max<int>(1, m_pFileInfo->m_nMeasPerBlock);
    const int perPage = std::max<int>(1, m_pFileInfo->m_nBlockPerPage);

    // The first layout of an empty document creates its first page; 0 comes back only when a page
    // cannot be allocated.
    CKVPage* page = GetPage(static_cast<short>(GetPageNum() - 1));
    if (!page && !(page = NewEndPage(this)))
        return 0;
    while (count > 0) {
        const short blocks = page->GetBlockNum();
        if (blocks > 0) {
            CKVBlock* last = page->GetBlock(static_cast<short>(blocks - 1));
            const int room = perBlock - last->m_nMeasCount;
            if (room > 0) {
                const LONG add = std::min<LONG>(room, count);
                // Measures go in one at a time.
                for (LONG i = 0; i < add; ++i)
                    last->AddMeas(1);
                count -= add;
                first += add;
                continue;
            }
        }
        if (blocks >= perPage) {
            if (!(page = NewEndPage(this)))
                return 0;
            continue;
        }
        const LONG n = std::min<LONG>(count, perBlock);
        page->AddBlock(system, first, n);
        first += n;
        count -= n;
    }
    UpdateMeasXY(-1);
    return 1;
}

// Lays out the first system's measures from index first to its end, starting in the last page that
// has blocks; newBlock makes the first step open a block instead of filling the last one. Nothing
// left to place returns 1; no page with blocks, a failed page allocation or a failed AddBlock
// returns 0.
int CKVDoc::MakeAddPage(int first, int newBlock)
{
    const int perBlock = std::max<int>(1, m_pFileInfo->m_nMeasPerBlock);
    const int perPage = std::max<int>(1, m_pFileInfo->m_nBlockPerPage);

    CKVSystem* master = m_arrSystem.GetSize() > 0 ? m_arrSystem.GetAt(0) : nullptr;
    int remaining = (master ? master->GetMeasNum() : 0) - first;
    if (remaining < 1)
        return 1;
    CKVPage* page = nullptr;
    for (int p = GetPageNum() - 1; p >= 0 && !page; --p) {
        CKVPage* candidate = GetPage(static_cast<short>(p));
        if (candidate->GetBlockNum() > 0)
            page = candidate;
    }
    if (!page)
        return 0;

    bool firstPass = true;
    while (remaining >= 1) {
        CKVBlock* last = page->GetBlock(static_cast<short>(page->GetBlockNum() - 1));
        int room = perBlock - last->m_nMeasCount;
        if (firstPass && newBlock)
            room = 0;
        firstPass = false;
        if (room > 0) {
            const int add = std::min(room, remaining);
            last->AddMeas(static_cast<short>(add));
            remaining -= add;
            continue;
        }
        const int n = std::min(perBlock, remaining);
        // The new block starts right after the page's last block, e.g. a block at 20 holding 4
        // measures gives 24.
        const int start = last->m_nFirstMeas + last->m_nMeasCount;
        remaining -= n;
        // A full page is replaced by a new end page before the block is added, so the block lands
        // on the new page.
        if (page->GetBlockNum() >= perPage && !(page = NewEndPage(this)))
            return 0;
        if (!page->AddBlock(master, start, n))
            return 0;
    }
    UpdateMeasXY(-1);
    return 1;
}

int CKVDoc::AddPage(CKVPage* page)
{
    page->m_pDoc = this;
    // The insertion is recorded before the page joins the array, so it can be undone like any
    // edit.
    AddObj2BackupArray(UndoEntry::kPageInsDel, page, 1);
    m_pPageArray->Add(page);
    m_bModified = 1;
    return 1;
}

int CKVDoc::SetPage(int index, CKVPage* page)
{
    if (index < 0 || index >= m_pPageArray->GetSize())
        return 0;
    m_pPageArray->SetAt(index, page);
    return 1;
}

// Out of range gives null, so GetPage(GetPageNum() - 1) on a document with no pages is null.
CKVPage* CKVDoc::GetPage(short index)
{
    if (index < 0 || index >= m_pPageArray->GetSize())
        return nullptr;
    return static_cast<CKVPage*>(m_pPageArray->GetAt(index));
}

short CKVDoc::GetPageNum()
{
    return static_cast<short>(m_pPageArray->GetSize());
}

void CKVDoc::UpdateMeasXY(short index)
{
    // A negative index means every page; an index out of range does nothing.
    if (index < 0) {
        for (int i = 0; i < m_pPageArray->GetSize(); ++i)
            static_cast<CKVPage*>(m_pPageArray->GetAt(i))->UpdateMeasXY();
        return;
    }
    if (CKVPage* page = GetPage(index))
        page->UpdateMeasXY();
}

void CKVDoc::SetScoreFontSize(short size)
{
    // E.g. size 7 gives MulDiv(720, 7, 254) = 20; at a resolution of 96 that makes a font height
    // of 24 and a staff space of 6.
    m_nScoreFontSize = static_cast<short>(MulDiv(720, size, 254));
    m_nFontHeight = static_cast<short>(MusicFontHeight(m_nScoreFontSize, static_cast<int>(m_CtrlTool.m_dwResolutionY)));
    m_nStaffSpace = static_cast<short>(m_nFontHeight >> 2);
    m_nFontHeight78 = CScoreView::StandardStemLength(m_nFontHeight);

    // Every table starts as staff-space squares, so layout has nonzero sizes even if SetSymbolSize
    // cannot measure glyphs.
    const int s = m_nStaffSpace;
    FillSizes(m_sizeMark, s);
    // Clefs 8 to 10 and the spare group keep their measured sizes.
    FillSizes(m_sizeClef, s, 8);
    FillSizes(m_sizeDynamic, s);
    FillSizes(m_sizeSingle, s);
    FillSizes(m_sizeFurther, s);
    FillSizes(m_sizeHead, s);
    FillSizes(m_sizeRest, s);
    FillSizes(m_sizeShape, s);
    FillSizes(m_sizePair, s);
}

// Measures glyph advances in one named font at the score font height on the screen DC, then
// derives heights by fixed ratios per table. A missing DC, font or selection returns early and
// leaves every table as it was.
void CKVDoc::SetSymbolSize()
{
    HDC dc = GetDC(nullptr);
    if (!dc)
        return;
    const int height = MusicFontHeight(m_nScoreFontSize, GetDeviceCaps(dc, LOGPIXELSY));

    FaceSearch search {"ZelvoraB", {}, false};
    EnumFontFamiliesA(dc, nullptr, &FindFaceProc, reinterpret_cast<LPARAM>(&search));
    if (!search.ok) {
        ReleaseDC(nullptr, dc);
        return;
    }
    // A negative height asks GDI for that character height rather than cell height; width 0 lets
    // GDI match the aspect.
    search.found.lfHeight = -height;
    search.found.lfWidth = 0;
    HFONT font = CreateFontIndirectA(&search.found);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    if (!old) {
        if (font)
            DeleteObject(font);
        ReleaseDC(nullptr, dc);
        return;
    }

    // A glyph's advance width in pixels; 0 when the extent call fails.
    auto width = [dc](BYTE code) {
        const char text = static_cast<char>(code);
        SIZE size {0, 0};
        GetTextExtentPoint32A(dc, &text, 1, &size);
        return static_cast<int>(size.cx);
    };

    // Marks: the first codes of mark entries 1 to 48, two of them replaced.
    for (int i = 0; i < kMarkSizes; ++i) {
        // Mark entries come from MarkTB starting at entry 1; entries 15 and 16 use fixed codes
        // instead.
        BYTE code = MarkTB[i + 1].byCode;
        if (i + 1 == 15)
            code = 0x2B;
        else if (i + 1 == 16)
            code = 0x4D;
        const int w = width(code);
        m_sizeMark[i] = SIZE {w, w};
    }
    // Marks 28 to 34 get half their width as height and marks 40 to 45 one and a half times it: 12
    // becomes 6 or 18.
    for (int i = 28; i <= 34; ++i)
        m_sizeMark[i].cy /= 2;
    for (int i = 40; i <= 45; ++i)
        m_sizeMark[i].cy += m_sizeMark[i].cy / 2;

    // Clef entry 0 is never measured. A 16-pixel glyph gives a 12 by 20 size.
    for (int i = 1; i < kClefSizes; ++i) {
        const int w = width(ClefTB[i].byCode);
        m_sizeClef[i] = SIZE {w * 3 / 4, w * 5 / 4};
    }

    static const BYTE dynamics[kDynamicSizes] = {0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6,
                                                 0xF7, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD};
    for (int i = 0; i < kDynamicSizes; ++i) {
        const int w = width(dynamics[i]);
        // Dynamics default to half the width as height; entries 1 and 3 take two thirds, entries 2
        // and 5 the full width, so 30 gives 15, 20 or 30.
        int h = w / 2;
        if (i == 1 || i == 3)
            h = MulDiv(w, 2, 3);
        else if (i == 2 || i == 5)
            h = w;
        m_sizeDynamic[i] = SIZE {w, h};
    }

    static const BYTE singles[kSingleSizes] = {0x6A, 0x6D, 0x66, 0x67, 0x68, 0x69, 0x6C, 0x6B, 0x2F, 0x2E, 0x27};
    for (int i = 0; i < kSingleSizes; ++i) {
        const int w = width(singles[i]);
        int h = w;
        // Entries 2 to 5 grow by a quarter width per step and entry 10 is 2.5 widths tall: width
        // 16 gives 16, 20, 24, 28, and 40.
        if (i >= 2 && i <= 5)
            h = w + (i - 2) * (w / 4);
        else if (i == 10)
            h = w * 5 / 2;
        m_sizeSingle[i] = SIZE {w, h};
    }

    static const BYTE further[kFurtherSizes] = {0x8C, 0x8D};
    for (int i = 0; i < kFurtherSizes; ++i) {
        const int w = width(further[i]);
        m_sizeFurther[i] = SIZE {w, w};
    }

    // The last six head entries all measure the same glyph.
    static const BYTE heads[kHeadSizes] = {0xD6, 0xD7, 0xD8, 0xD9, 0xD9, 0xD9, 0xD9, 0xD9, 0xD9};
    for (int i = 0; i < kHeadSizes; ++i) {
        const int w = width(heads[i]);
        m_sizeHead[i] = SIZE {w, w};
    }
    m_sizeHead[0].cy /= 2;

    for (int i = 0; i < kRestSizes; ++i) {
        // Rests use consecutive codes from 0xB3; entry 3 is then three widths tall and entries 6
        // to 8 two.
        const int w = width(static_cast<BYTE>(0xB3 + i));
        m_sizeRest[i] = SIZE {w, w};
    }
    m_sizeRest[3].cy *= 3;
    for (int i = 6; i <= 8; ++i)
        m_sizeRest[i].cy *= 2;

    // The last shape has no glyph of its own.
    for (int i = 0; i < 5; ++i) {
        const int w = width(static_cast<BYTE>(0xA9 + i));
        m_sizeShape[i] = SIZE {w, w};
    }

    static const BYTE pair[kPairSizes] = {0x90, 0x8F};
    for (int i = 0; i < kPairSizes; ++i) {
        const int w = width(pair[i]);
        m_sizePair[i] = SIZE {w, w * 3 / 4};
    }

    // The old font is selected back before the new one is deleted, since a selected font cannot be
    // freed.
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
}

// Finds the area around the current measure, in page coordinates shifted by the print origin, and
// stores it with the pending flag; any missing link returns without touching either.
void CKVDoc::GetReDrawRect()
{
    CKVBlock* block = m_pCurBlock;
    if (!block || !m_pCurMeas)
        return;
    CKVPage* page = m_pCurPage ? m_pCurPage : block->m_pPage;
    if (!page)
        return;
    const int space = m_nStaffSpace;
    CRect rect = block->m_rcBlock;
    // An ossia block is redrawn whole, widened by two staff spaces on each side.
    if (block->m_byKind == CKVBlock::KIND_OSSIA) {
        rect.OffsetRect(page->m_rcPrint.left, page->m_rcPrint.top);
        rect.InflateRect(2 * space, 0);
        m_rcRedraw = rect;
        m_bRedrawPending = 1;
        return;
    }

    int at = -1;
    for (int i = 0; i < page->m_arrBlock.GetSize(); ++i) {
        if (page->m_arrBlock.GetAt(i) == block) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return;
    const int blocks = static_cast<int>(page->m_arrBlock.GetSize());
    // Vertically the area spans the gap between the neighbouring blocks. A last block ending above
    // the print height reaches down to it; otherwise it extends by its own height, so a block at
    // 600 to 800 on a 700-high print area reaches 1000.
    int top = at > 0 ? page->m_arrBlock.GetAt(at - 1)->m_rcBlock.bottom : 0;
    int bottom = 0;
    if (at + 1 < blocks)
        bottom = page->m_arrBlock.GetAt(at + 1)->m_rcBlock.top;
    else if (block->m_rcBlock.bottom < page->m_rcPrint.Height())
        bottom = page->m_rcPrint.Height();
    else
        bottom = block->m_rcBlock.bottom + block->m_rcBlock.Height();

    // The measure's staff in the block, and the measure's column.
    int staff = -1;
    int index = -1;
    const short staves = block->GetStaffNum();
    for (short k = 0; k < staves && staff < 0; ++k) {
        CKVStaff* candidate = block->GetStaff(k);
        if (!candidate)
            continue;
        for (int i = 0; i < candidate->m_arrMeas.GetSize(); ++i) {
            if (candidate->m_arrMeas.GetAt(i) == m_pCurMeas) {
                staff = k;
                index = i;
                break;
            }
        }
    }
    if (staff < 0)
        return;
    // The column counts from the block's first measure, and m_arrMeasX needs its next entry for
    // the right edge.
    const int column = index - block->m_nFirstMeas;
    if (column < 0 || column + 1 >= block->m_arrMeasX.GetSize())
        return;

    const CWordArray& y = block->m_arrStaffY;
    const int blockTop = block->m_rcBlock.top;
    // With one staff the column runs from block to block.
    if (staves > 1 && staves <= y.GetSize()) {
        if (staff == 0) {
            bottom = blockTop + y.GetAt(1);
        } else if (staff == staves - 1) {
            top = blockTop + y.GetAt(staff - 1);
        } else {
            top = blockTop + y.GetAt(staff - 1);
            bottom = blockTop + y.GetAt(staff + 1);
        }
    }
    rect.SetRect(block->m_rcBlock.left + block->m_arrMeasX.GetAt(column), top,
                 block->m_rcBlock.left + block->m_arrMeasX.GetAt(column + 1), bottom);
    rect.OffsetRect(page->m_rcPrint.left, page->m_rcPrint.top);
    rect.InflateRect(2 * space, 0);
    m_rcRedraw = rect;
    m_bRedrawPending = 1;
}

void CKVDoc::SetLoadPosInfo(int percent)
{
    if (!m_hProgressWnd)
        return;
    // Out-of-range values are clamped, so 105 sends 100. A value equal to the last one sent is
    // dropped, and that value is shared by every document until ResetDocGlobals runs.
    const int value = std::clamp(percent, 0, 100);
    if (value == s_nLastLoadPos)
        return;
    s_nLastLoadPos = value;
    SendMessage(m_hProgressWnd, kLoadProgressMessage, static_cast<WPARAM>(value), 0);
}

int CKVDoc::LPtoDP_YA(int y)
{
    // y counts eighths of a staff space: 16 with a staff space of 6 gives 96 >> 3 = 12.
    return (y * m_nStaffSpace) >> 3;
}
