// The test rectangles of selection records and the hit point of a symbol.

#include "document/SelHit.h"

#include "document/KVDoc.h"
#include "document/SelRect.h"
#include "model/KVBlock.h"
#include "model/KVCtrlPoint.h"
#include "model/KVMeas.h"
#include "model/KVMsg.h"
#include "model/KVPage.h"
#include "model/KVStaff.h"
#include "model/MeasPlace.h"
#include "model/TickMath.h"

#include <algorithm>

namespace selhit {

namespace {

// Half-width of the rectangle Everything returns; a record that takes a whole measure or staff
// tests against it, so any handle point falls inside.
constexpr int kFar = 32767;

// The lyric-line offset for line `line` that the measure's head keeps;
// false when the head has no such line or hides it.
bool LyricLineY(const CKVMeas& meas, int line, int& y)
{
    constexpr short kHidden = -32768;
    if (!meas.m_pHead || line < 0 || 2 * line + 2 > meas.m_wHeadLen)
        return false;
    // Low byte first, then the high byte; the cast to short makes it signed, so bytes 0xF6, 0xFF
    // give -10.
    const short offset = static_cast<short>(meas.m_pHead[2 * line] | (meas.m_pHead[2 * line + 1] << 8));
    if (offset == kHidden)
        return false;
    y = offset;
    return true;
}

} // namespace

CRect Everything()
{
    return CRect(-kFar, -kFar, kFar, kFar);
}

// A rect record is tested with its own rectangle. A measure, block-staff or staff record gets the
// whole plane when it names this measure or staff, else an empty rectangle that holds no point.
CRect TestRect(const SelRect& rec, const CKVBlock& block, const CKVStaff* staff, const CKVMeas* meas,
               bool includeRightEdge)
{
    switch (rec.nKind) {
    case SelRect::kRect: {
        CRect r(rec.rect);
        // PtInRect leaves out the right edge, so one more column lets a handle on that edge count;
        // ossia blocks keep the edge out.
        if (includeRightEdge && block.m_byKind != CKVBlock::KIND_OSSIA)
            r.right += 1;
        return r;
    }
    case SelRect::kMeas:
        return meas && rec.pMeas == meas ? Everything() : CRect();
    case SelRect::kBlockStaff:
        return staff && rec.pBlock == &block && rec.pStaff == staff ? Everything() : CRect();
    case SelRect::kStaff:
        return staff && rec.pStaff == staff ? Everything() : CRect();
    default:
        return CRect();
    }
}

bool AnchorOnPage(CKVBlock& block, int measIndex, int staffIndex, CKVMeas& meas, CKVMsg& msg, POINT& out)
{
    // Out-of-range indexes give false rather than reading past the block's offset arrays.
    if (measIndex < 0 || measIndex >= block.m_arrMeasX.GetSize() || staffIndex < 0 ||
        staffIndex >= block.m_arrStaffY.GetSize())
        return false;
    // The stored measure and staff offsets are read as signed 16-bit values before the block's
    // origin is added.
    out.x = block.m_rcBlock.left + static_cast<short>(block.m_arrMeasX.GetAt(measIndex)) + meas.GetRealPosX(&msg);
    out.y = block.m_rcBlock.top + static_cast<short>(block.m_arrStaffY.GetAt(staffIndex)) +
            msg.ConvertYbyZoom(msg.m_nPosY);
    return true;
}

// The symbol's first control point, scaled by zoom and moved to the symbol's anchor; false when it
// has no first control point or the indexes fall outside the block.
bool HandleOnPage(CKVBlock& block, int measIndex, int staffIndex, CKVMeas& meas, CKVMsg& msg, CRect& out)
{
    POINT anchor {0, 0};
    if (msg.m_arrCtrlPoint.GetSize() == 0 || !msg.m_arrCtrlPoint.GetAt(0) ||
        !AnchorOnPage(block, measIndex, staffIndex, meas, msg, anchor))
        return false;
    CRect stored = msg.m_arrCtrlPoint.GetAt(0)->m_rect;
    msg.ConvertRectByZoom(stored, out, 0);
    out.OffsetRect(anchor.x, anchor.y);
    return true;
}

bool PartHandleOnPage(CKVBlock& block, int measIndex, int staffIndex, CKVMeas& meas, CKVMsg& note, CKVMsg& part,
                      CRect& out)
{
    POINT anchor {0, 0};
    if (part.m_arrCtrlPoint.GetSize() == 0 || !part.m_arrCtrlPoint.GetAt(0) ||
        !AnchorOnPage(block, measIndex, staffIndex, meas, note, anchor))
        return false;
    CRect stored = part.m_arrCtrlPoint.GetAt(0)->m_rect;
    const LONG staffY = block.m_rcBlock.top + static_cast<short>(block.m_arrStaffY.GetAt(staffIndex));
    // A tie or slur keeps its handle in page coordinates: it is only shifted by the print area's
    // origin, not scaled or anchored.
    if (part.m_byKind == MSG_TIE || part.m_byKind == MSG_SLUR) {
        out = stored;
        if (block.m_pPage)
            out.OffsetRect(-block.m_pPage->m_rcPrint.left, -block.m_pPage->m_rcPrint.top);
        return true;
    }
    // For a lyric, m_nPosY is the line index, and the line's offset from the measure head sets y;
    // a hidden or missing line is never hit.
    if (part.m_byKind == MSG_LYRIC) {
        int lineY = 0;
        if (!LyricLineY(meas, part.m_nPosY, lineY))
            return false;
        out = stored;
        out.OffsetRect(anchor.x + part.m_nPosX, staffY + lineY);
        return true;
    }
    part.ConvertRectByZoom(stored, out, 0);
    // Any other part is scaled by zoom and stacks its own y on the note's y below the staff top.
    out.OffsetRect(anchor.x + part.m_nPosX, staffY + note.ConvertYbyZoom(note.m_nPosY) + part.ConvertYbyZoom(part.m_nPosY));
    return true;
}

bool Meets(const CRect& a, const CRect& b)
{
    CRect common;
    return common.IntersectRect(&a, &b) != 0;
}

// The middle of the handle's left edge: a handle of (10,20,30,40) gives (10,30).
POINT HitPoint(const CRect& handle)
{
    return POINT {handle.left, handle.top + handle.Height() / 2};
}

bool IsHit(CKVBlock& block, int measIndex, int staffIndex, CKVMeas& meas, CKVMsg& msg, const CRect& test)
{
    CRect handle;
    if (!HandleOnPage(block, measIndex, staffIndex, meas, msg, handle))
        return false;
    return ::PtInRect(&test, HitPoint(handle)) != 0;
}

// Each handle is moved by the symbol's position. A handle with no area never intersects anything,
// so its top-left corner is tested as a point instead.
bool PageSymbolMeets(CKVMsg& msg, const CRect& rect)
{
    for (int i = 0; i < msg.m_arrCtrlPoint.GetSize(); ++i) {
        CKVCtrlPoint* handle = msg.m_arrCtrlPoint.GetAt(i);
        if (!handle)
            continue;
        CRect at = handle->m_rect;
        at.OffsetRect(msg.m_nPosX, msg.m_nPosY);
        if (::IsRectEmpty(&at) ? ::PtInRect(&rect, at.TopLeft()) != 0 : Meets(at, rect))
            return true;
    }
    return false;
}

// Pages are filtered by rec.pPage when it is set, and normal blocks come before ossia blocks. m
// counts from the block's first measure. A false return from visit ends the whole walk.
void ForEachMeas(CKVDoc& doc, const SelRect& rec, const std::function<bool(const MeasPlace&)>& visit)
{
    for (short p = 0; p < doc.GetPageNum(); ++p) {
        CKVPage* page = doc.GetPage(p);
        if (!page || (rec.pPage && rec.pPage != page))
            continue;
        for (int ossia = 0; ossia < 2; ++ossia) {
            auto& blocks = ossia ? page->m_arrOssiaBlock : page->m_arrBlock;
            for (int b = 0; b < blocks.GetSize(); ++b) {
                CKVBlock* block = blocks.GetAt(b);
                for (short s = 0; block && s < block->GetStaffNum(); ++s) {
                    for (int m = 0; m < block->m_nMeasCount; ++m) {
                        CKVStaff* staff = block->GetStaff(s);
                        CKVMeas* meas = staff ? staff->GetMeas(block->m_nFirstMeas + m) : nullptr;
                        if (!meas)
                            continue;
                        const MeasPlace place {page, block, ossia != 0, s, m, staff, meas};
                        if (!visit(place))
                            return;
                    }
                }
            }
        }
    }
}

void ForEachHit(const MeasPlace& place, const CRect& test, bool everyKind, const std::function<bool(const Hit&)>& visit)
{
    // Once visit returns false, going stays false and no later symbol is offered, even while the
    // children are still walked.
    bool going = true;
    auto hit = [&](CKVMsg& msg) {
        return selhit::IsHit(*place.block, place.measIndex, place.staffIndex, *place.meas, msg, test);
    };
    auto offer = [&](CKVMsg& msg, CKVMsg* group, CKVMsg* chord) {
        if (going && hit(msg))
            going = visit(Hit {&msg, group, chord});
    };
    auto chordNotes = [&](CKVMsg& chord, CKVMsg* group) {
        tickmath::ForEachChild(chord, [&](CKVMsg* note, short) {
            if (note->m_byKind == MSG_NOTE)
                offer(*note, group, &chord);
            return false;
        });
    };
    // Notes in chords, directly or within beams, come with their chord, and beam members with
    // their beam. Other kinds are offered only when everyKind is set, and only as direct children
    // of the measure.
    tickmath::ForEachChild(*place.meas, [&](CKVMsg* msg, short) {
        switch (msg->m_byKind) {
        case MSG_NOTE:
        case MSG_REST:
            offer(*msg, nullptr, nullptr);
            break;
        case MSG_BEAM:
            tickmath::ForEachChild(*msg, [&](CKVMsg* member, short) {
                if (member->m_byKind == MSG_CHORD)
                    chordNotes(*member, msg);
                else if (member->m_byKind == MSG_NOTE || member->m_byKind == MSG_REST)
                    offer(*member, msg, nullptr);
                return false;
            });
            break;
        case MSG_CHORD:
            chordNotes(*msg, nullptr);
            break;
        default:
            if (everyKind)
                offer(*msg, nullptr, nullptr);
            break;
        }
        return false;
    });
}

bool Covers(const SelRect& rec, const MeasPlace& place)
{
    if (!place.meas || !place.block)
        return false;
    // A record that selects the measure itself covers it. Otherwise only a rect record can cover
    // it, through any symbol whose hit point it holds.
    if (Selects(rec, place.block, place.meas))
        return true;
    if (rec.nKind != SelRect::kRect)
        return false;
    const CRect test = TestRect(rec, *place.block, place.staff, place.meas, kRightEdgeIncluded);
    bool taken = false;
    // The first hit settles it, so the visitor stops the search there.
    ForEachHit(place, test, true, [&](const Hit&) {
        taken = true;
        return false;
    });
    return taken;
}

bool Selects(const SelRect& rec, CKVBlock* block, CKVMeas* meas)
{
    switch (rec.nKind) {
    case SelRect::kRect: {
        // The measure's rectangle is relative to its block; moving it by the block's origin puts
        // it in the record's coordinates.
        CRect area = meas->GetRealMeasRect(1);
        area.OffsetRect(block->m_rcBlock.left, block->m_rcBlock.top);
        CRect common;
        CRect selected(rec.rect);
        return common.IntersectRect(&selected, &area) != 0;
    }
    case SelRect::kMeas:
        return rec.pMeas == meas;
    case SelRect::kBlockStaff:
        // A measure's parent is its staff, so the comparison asks whether the measure lies on the
        // named staff.
        return rec.pBlock == block && static_cast<CKVObject*>(rec.pStaff) == meas->m_pParent;
    case SelRect::kStaff:
        return static_cast<CKVObject*>(rec.pStaff) == meas->m_pParent;
    default:
        return false;
    }
}

// The half-open measure range [first, end) that the record names on one staff. A staff record
// always returns its whole staff. Block-staff and measure records return their range only when no
// measure on any page is selected by the record, else an empty span.
StaffSpan TakenApart(CKVDoc& doc, const SelRect& rec)
{
    StaffSpan span;
    if (rec.nKind == SelRect::kStaff) {
        if (rec.pStaff)
            span = {rec.pStaff, 0, rec.pStaff->GetMeasNum()};
        return span;
    }
    if (rec.nKind == SelRect::kBlockStaff && rec.pStaff && rec.pBlock) {
        const LONG first = rec.pBlock->m_nFirstMeas;
        // The block's range is clipped to the staff: a first measure of 8 and a count of 4 on a
        // 10-measure staff give 8 to 10.
        span = {rec.pStaff, first, std::min<LONG>(first + rec.pBlock->m_nMeasCount, rec.pStaff->GetMeasNum())};
    } else if (rec.nKind == SelRect::kMeas && rec.pMeas) {
        CKVStaff* staff = measplace::StaffOf(*rec.pMeas);
        const int index = measplace::IndexOnStaff(staff, rec.pMeas);
        if (index >= 0)
            span = {staff, index, index + 1};
    }
    if (!span.staff || span.first >= span.end)
        return {};
    bool shown = false;
    ForEachMeas(doc, rec, [&](const MeasPlace& place) {
        // The walk stops at the first measure the record selects.
        shown = Selects(rec, place.block, place.meas);
        return !shown;
    });
    return shown ? StaffSpan {} : span;
}

} // namespace selhit
