// Ossias: making one for a run of a staff's measures, and the commands on
// the selected ossia block (its staves, its measures, removing it).

#include "document/KVDoc.h"

#include "document/OssiaReach.h"
#include "document/UndoEntry.h"
#include "edit/MeasUnlink.h"
#include "model/KVBackupPtrArray.h"
#include "model/KVBlock.h"
#include "model/KVMeas.h"
#include "model/KVPage.h"
#include "model/KVStaff.h"
#include "model/KVSystem.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Gives the current page's selected ossia block, or null when there is no current page or nothing
// is selected.
CKVBlock* SelectedOssia(CKVDoc& doc)
{
    CKVPage* page = doc.GetCurrentPage();
    return page ? page->GetSelOssiaBlock() : nullptr;
}

int IndexIn(CTypedPtrArray<CPtrArray, CKVBlock*>& list, CKVBlock* block)
{
    // A linear search by pointer that returns -1 when the block is not in the list. Callers use
    // that to tell a block on this page from a current block that stands elsewhere.
    for (int i = 0; i < list.GetSize(); ++i) {
        if (list.GetAt(i) == block)
            return i;
    }
    return -1;
}

void ClearCursorBlock(CKVDoc& doc)
{
    doc.m_pCurBlock = nullptr;
    doc.m_pCurStaff = nullptr;
    doc.m_pCurMeas = nullptr;
    // The indices go to -1 along with the pointers, so that no index is left pointing into a block
    // the cursor has left.
    doc.m_nCurBlock = doc.m_nCurStaff = doc.m_nCurMeas = -1;
}

// Takes the ossia block out of the page's list and hands it to undo (or
// deletes it); the cursor leaves it. Gives its top-left corner.
POINT DropOssiaBlock(CKVDoc& doc, CKVPage& page, int index)
{
    CKVBlock* block = page.m_arrOssiaBlock.GetAt(index);
    // The corner is read first because the block may be deleted a few lines below.
    const POINT corner {block->m_rcBlock.left, block->m_rcBlock.top};
    page.m_arrOssiaBlock.RemoveAt(index);
    // The cursor leaves the block before it can be deleted, so it never keeps a pointer to freed
    // memory.
    if (doc.m_pCurBlock == block)
        ClearCursorBlock(doc);
    // When undo takes the block, undo owns it. When undo refuses it, nothing else holds it, so it
    // is deleted here.
    if (!doc.AddObj2BackupArray(UndoEntry::kBlockInsDel, block, 0))
        delete block;
    return corner;
}

// Takes an ossia staff out of its system's ossia list (undo keeps it, or it
// is deleted).
void DropOssiaStaff(CKVStaff* staff)
{
    CKVSystem* system = staff ? staff->m_pSystem : nullptr;
    if (!system || !system->m_pOssiaStaffArray)
        return;
    // Only the first match is removed. A staff that is not in the system's ossia list leaves that
    // list as it is.
    for (int i = 0; i < system->m_pOssiaStaffArray->GetSize(); ++i) {
        if (system->m_pOssiaStaffArray->GetAt(i) == staff) {
            system->RemoveOssiaStaff(static_cast<short>(i), 1);
            return;
        }
    }
}

} // namespace

int CKVDoc::InsertOssia(POINT pt, int system, int staff, int firstMeas, int lastMeas, unsigned char attr,
                        unsigned long unused, int size)
{
    if (system < 0 || system >= m_arrSystem.GetSize() || !m_arrSystem.GetAt(system))
        return 0;
    CKVStaff* model = m_arrSystem.GetAt(system)->GetStaff(static_cast<short>(staff));
    // The measure numbers come in 1-based and are used 0-based. For example, firstMeas 3 and
    // lastMeas 5 give 2 and 4, and 4 must be below the staff's measure count.
    const int first = firstMeas - 1;
    const int last = lastMeas - 1;
    // A run that names no measure would make a staff without measures.
    if (staff < 0 || !model || first < 0 || last < first || last >= model->GetMeasNum() || !GetCurrentPage())
        return 0;
    // A staff that would not fit is refused before the backup, so nothing changes.
    if (ossiareach::Overflows(*this, 1, nullptr))
        return 0;

    // The backup is taken before the system gains the staff, so that undo can take the change
    // back.
    ResetBackup();
    ObjectBackup(1);
    m_bModified = 1;
    CKVStaff* ossia = m_arrSystem.GetAt(system)->InsertOssia(staff, first, last, attr, unused);
    if (!ossia)
        return 0;
    ossia->m_wObjWord = static_cast<WORD>(size);
    CKVPage* page = GetCurrentPage();
    if (!page->InsertOssia(pt, staff, first, last, ossia))
        return 0;

    // The cursor moves into the new block, on its first staff and that staff's first measure.
    CKVBlock* block = page->m_arrOssiaBlock.GetAt(page->m_arrOssiaBlock.GetSize() - 1);
    m_pCurBlock = block;
    m_pCurStaff = block->GetStaff(0);
    m_pCurMeas = m_pCurStaff ? m_pCurStaff->GetMeas(0) : nullptr;
    if (m_pCurMeas && m_pCurMeas->m_pSystem)
        m_pCurSystem = m_pCurMeas->m_pSystem;
    // The new block is the last of the page's ossia blocks.
    m_nCurBlock = static_cast<short>(page->m_arrOssiaBlock.GetSize() - 1);
    m_nCurStaff = m_nCurMeas = 0;
    // The caret number is 1-based, so a block starting at measure index 2 shows 3.
    m_nCaretMeasNum = static_cast<short>(block->m_nFirstMeas + 1);
    ossiareach::MakeRoom(*this, *m_arrSystem.GetAt(system));
    return 1;
}

int CKVDoc::InsertOssiaStaves(int at, int count, int system, unsigned long after, int mode, int lines, int size)
{
    // A negative system index means the current system.
    const int index = system < 0 ? m_nCurSystem : system;
    if (index < 0 || index >= m_arrSystem.GetSize() || !m_arrSystem.GetAt(index))
        return 0;
    CKVSystem* owner = m_arrSystem.GetAt(index);
    // `at` must name a staff already in the system's ossia list, and at least one staff must be
    // asked for.
    if (at < 0 || !owner->m_pOssiaStaffArray || at >= owner->m_pOssiaStaffArray->GetSize() || count < 1)
        return 0;
    ObjectBackup(1);
    CKVBlock* block = SelectedOssia(*this);
    if (!block || block->GetStaffNum() == 0)
        return 0;
    // Pair mode makes two staves for each one counted, so count 3 is checked as 6. The 64-bit
    // product cannot overflow.
    if (ossiareach::Overflows(*this, (mode == CKVSystem::MODE_PAIR ? 2LL : 1LL) * count, block))
        return 0;
    const int before = owner->m_pOssiaStaffArray->GetSize();
    if (owner->InsertOssiaStaff(block->GetStaff(0), static_cast<short>(at), static_cast<short>(count),
                                static_cast<short>(mode), lines, size) < 0)
        return 0;
    // The new staves are counted by how much the list grew, not taken from `count`.
    const int made = owner->m_pOssiaStaffArray->GetSize() - before;
    for (int k = 0; k < made; ++k) {
        CKVStaff* staff = owner->GetOssiaStaff(static_cast<short>(at + k));
        if (!staff)
            continue;
        // With `after` clear, each new staff goes in at at+k. With `after` set it goes at at+1+k,
        // and is appended once that is past the block's last index. For example, with 3 staves and
        // at 2, position 3 is appended.
        if (!after) {
            block->InsertStaff(static_cast<short>(at + k), staff);
        } else {
            const int position = at + 1 + k;
            if (position > block->GetStaffNum() - 1)
                block->AddStaff(staff);
            else
                block->InsertStaff(static_cast<short>(position), staff);
        }
    }
    block->UpdateMeasXY(1, kSkipCrossStaff, 1);
    // A staff or measure put before the cursor's moves it to a later index.
    DropStaleCursor();
    ossiareach::MakeRoom(*this, *owner);
    m_bModified = 1;
    return 1;
}

void CKVDoc::ChangeOssiaStaffType(int staff, int mode, int clef, int lines, int size)
{
    CKVBlock* block = SelectedOssia(*this);
    if (!block || staff < 0 || staff >= block->GetStaffNum())
        return;
    RetypeStaff(block->GetStaff(static_cast<short>(staff)), mode, clef, lines, size, true);
    block->UpdateMeasXY(1, kSkipCrossStaff, 1);
}

int CKVDoc::DeleteOssiaStaves(int first, int last, int)
{
    CKVPage* page = GetCurrentPage();
    CKVBlock* block = page ? page->GetSelOssiaBlock() : nullptr;
    if (!block)
        return 0;
    m_bModified = 1;
    // The bounds may come in either order and are clamped to the block. For example, first 5 and
    // last 1 with 3 staves give the range 1 to 2.
    const int low = std::max(0, std::min(first, last));
    const int high = std::min<int>(block->GetStaffNum() - 1, std::max(first, last));
    // The staff pointers are taken before the delete shifts the block's indices.
    std::vector<CKVStaff*> going;
    for (int i = low; i <= high; ++i)
        going.push_back(block->GetStaff(static_cast<short>(i)));
    if (!going.empty())
        block->DeleteStaff(static_cast<short>(low), static_cast<short>(going.size()));
    // A cursor whose staff went moves to the block's first staff and keeps its measure index.
    if (m_pCurBlock == block && m_pCurStaff && block->GetStaffIndex(m_pCurStaff) < 0) {
        m_nCurStaff = 0;
        m_pCurStaff = block->GetStaffNum() > 0 ? block->GetStaff(0) : nullptr;
        m_pCurMeas = m_pCurStaff ? m_pCurStaff->GetMeas(m_nCurMeas) : nullptr;
    }
    for (CKVStaff* staff : going)
        DropOssiaStaff(staff);

    POINT corner {0, 0};
    const int index = IndexIn(page->m_arrOssiaBlock, block);
    // A block left without staves leaves the page. A block that is not in this page's list only
    // clears the cursor.
    if (block->GetStaffNum() == 0) {
        if (index >= 0)
            corner = DropOssiaBlock(*this, *page, index);
        else if (m_pCurBlock == block)
            ClearCursorBlock(*this);
    } else {
        block->UpdateMeasXY(1, kSkipCrossStaff, 1);
    }
    RemoveAllSelRect(kResetDrag, kClearSelRects);
    // The corner stays (0, 0) unless a current block was dropped.
    if (!m_pCurBlock)
        SetEditStatus(corner);
    DropStaleCursor();
    // Success and failure both return 0.
    return 0;
}

void CKVDoc::DeleteOssia()
{
    CKVPage* page = GetCurrentPage();
    if (!page)
        return;
    POINT corner {0, 0};
    // Each pass removes one selected block, until the page reports none selected.
    while (CKVBlock* block = page->GetSelOssiaBlock()) {
        // A current ossia block standing elsewhere is not this page's to
        // remove, and would be found again and again.
        const int index = IndexIn(page->m_arrOssiaBlock, block);
        if (index < 0)
            break;
        m_bModified = 1;
        // The staves are read before the block is dropped, since dropping may delete it.
        std::vector<CKVStaff*> staves;
        for (short s = 0; s < block->GetStaffNum(); ++s)
            staves.push_back(block->GetStaff(s));
        // Only the block the cursor was in gives the corner used for the edit status.
        const bool current = m_pCurBlock == block;
        const POINT at = DropOssiaBlock(*this, *page, index);
        if (current)
            corner = at;
        for (CKVStaff* staff : staves)
            DropOssiaStaff(staff);
    }
    RemoveAllSelRect(kResetDrag, kClearSelRects);
    if (!m_pCurBlock)
        SetEditStatus(corner);
    DropStaleCursor();
}

int CKVDoc::InsertMeasuresInOssia(int at, int count, unsigned long flags)
{
    CKVBlock* block = SelectedOssia(*this);
    if (!block || block->GetStaffNum() == 0 || count < 1)
        return 0;
    CKVStaff* first = block->GetStaff(0);
    // The width comes from the first staff's measure at `at`.
    CKVMeas* model = first ? first->GetMeas(at) : nullptr;
    if (at < 0 || !model)
        return 0;
    // A negative measure width counts as 0.
    const int width = std::max(0, static_cast<int>(model->m_rcMeas.Width()));
    for (short s = 0; s < block->GetStaffNum(); ++s) {
        CKVStaff* staff = block->GetStaff(s);
        if (!staff)
            continue;
        // With bit 0 of flags clear, the measures go in before `at`. With it set they go after
        // `at`, and are appended when `at` is the last measure. For example, 4 measures with at 3
        // means appending.
        if (!(flags & 1))
            staff->InsertMeas(at, count, 0);
        else if (at + 1 > staff->GetMeasNum() - 1)
            staff->AddMeas(count, nullptr, 255);
        else
            staff->InsertMeas(at + 1, count, 1);
        // Whichever measure ends the staff after the insert gets a single end bar.
        if (CKVMeas* last = staff->GetMeas(staff->GetMeasNum() - 1))
            last->m_byEndBar = CKVMeas::BAR_SINGLE;
    }
    block->AddMeasInOssia(at, flags, static_cast<short>(count), static_cast<unsigned short>(width));
    block->UpdateMeasXY(1, kSkipCrossStaff, 1);
    // A staff or measure put before the cursor's moves it to a later index.
    DropStaleCursor();
    m_bModified = 1;
    return 1;
}

int CKVDoc::DeleteMeasuresInOssia(short a, int b)
{
    CKVPage* page = GetCurrentPage();
    CKVBlock* block = page ? page->GetSelOssiaBlock() : nullptr;
    if (!block || block->GetStaffNum() == 0 || !block->GetStaff(0))
        return 0;
    // a and b may come in either order, and the count is clamped to the measures from `first` on.
    // For example, a 4, b 1 and 3 measures give first 1 and n 2.
    const int first = std::min<int>(a, b);
    const LONG have = block->GetStaff(0)->GetMeasNum();
    if (first < 0 || first >= have)
        return 0;
    const int n = static_cast<int>(std::min<LONG>(std::abs(a - b) + 1, have - first));
    // The cursor's measure may be among those removed, so its pointer is dropped first.
    if (m_pCurBlock == block)
        m_pCurMeas = nullptr;
    for (short s = 0; s < block->GetStaffNum(); ++s) {
        CKVStaff* staff = block->GetStaff(s);
        if (!staff)
            continue;
        // The notes that stay lose the ties and slurs that reach into the
        // measures that go.
        std::vector<DWORD> untied;
        // Ties are unlinked while the measures still exist. The ids they collect are spelled again
        // only after the removal.
        for (int m = first; m < first + n && staff->m_pSystem; ++m) {
            if (CKVMeas* meas = staff->GetMeas(m))
                UnlinkMeasureTies(*staff->m_pSystem, *meas, untied);
        }
        staff->RemoveMeas(first, n);
        if (staff->m_pSystem)
            SpellUntiedThatStay(*staff->m_pSystem, untied);
    }
    // The first staff is the one checked: once it has no measures, the whole block goes.
    if (block->GetStaff(0)->GetMeasNum() == 0) {
        // The emptied staves stay in the system's ossia list.
        const int index = IndexIn(page->m_arrOssiaBlock, block);
        if (index >= 0)
            DropOssiaBlock(*this, *page, index);
        else if (m_pCurBlock == block)
            ClearCursorBlock(*this);
        DropStaleCursor();
        m_bModified = 1;
        return 1;
    }
    block->DeleteMeasInOssia(first, static_cast<short>(n));
    block->UpdateMeasXY(1, kSkipCrossStaff, 1);
    if (m_pCurBlock == block && m_pCurStaff) {
        // The cursor's index is clamped into what is left. For example, index 5 with 3 measures
        // left becomes 2.
        m_nCurMeas = static_cast<short>(std::min<LONG>(std::max<short>(m_nCurMeas, 0), m_pCurStaff->GetMeasNum() - 1));
        m_pCurMeas = m_pCurStaff->GetMeas(m_nCurMeas);
    }
    DropStaleCursor();
    m_bModified = 1;
    return 1;
}

int CKVDoc::IsOssiaSelected()
{
    // Either the cursor is in an ossia block, or the page has one selected.
    if (m_pCurBlock && m_pCurBlock->m_byKind == CKVBlock::KIND_OSSIA)
        return 1;
    return SelectedOssia(*this) ? 1 : 0;
}

int CKVDoc::SetSelOssiaAttr(unsigned long value)
{
    CKVBlock* block = SelectedOssia(*this);
    if (!block || block->GetStaffNum() == 0 || !block->GetStaff(0))
        return 0;
    // Only the top byte of `value` is kept, and only the first staff takes it. For example,
    // 0x12000000 stores 0x12.
    block->GetStaff(0)->m_byDisplayFlags = static_cast<BYTE>((value >> 24) & 0xFF);
    m_bModified = 1;
    return 1;
}
