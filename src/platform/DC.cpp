/*
 * Supplies CDC, a wrapper that holds an output DC (m_hDC) and an attribute DC (m_hAttribDC),
 * together with a process-wide registry mapping handles to wrappers. Attach records a wrapper in
 * the attached map. FromHandle answers from that map, or else builds a temporary wrapper in a
 * second map that owns it; such a wrapper never deletes its handle and lives until
 * ForgetTemporaryDC or a process reset. Drawing goes to m_hDC, and queries read m_hAttribDC.
 * Setters write to both DCs, output first, and return the attribute DC's previous value.
 * Destroying a wrapper that holds a handle deletes the handle through Detach, which also removes
 * the registry entry.
 */
#include "DC.h"

#include "GdiInternal.h"
#include "MulDiv.h"
#include "ProcessState.h"

#include <cstdlib>
#include <unordered_map>

namespace {

// attached borrows wrappers that called Attach, while temporary owns wrappers that FromHandle
// built for handles no wrapper had attached.
struct DcWrappers {
    // Not owning: an entry leaves when the same wrapper detaches, which the destructor and
    // DeleteDC do through Detach.
    std::unordered_map<HDC, CDC*> attached;
    // Owning: each wrapper here has both of its handles equal to its key.
    std::unordered_map<HDC, std::unique_ptr<CDC>> temporary;
};

// Built on first call, so it is ready whenever FromHandle or Attach first runs, even from another
// static's constructor.
DcWrappers& Wrappers()
{
    static DcWrappers wrappers;
    return wrappers;
}

// Both handles are cleared before the reset, so ~CDC sees m_hDC as null and neither deletes the
// handle nor touches the attached map.
void DropTemporary(std::unique_ptr<CDC>& wrapper)
{
    // A temporary wrapper never deletes its handle.
    if (wrapper) {
        wrapper->m_hDC = nullptr;
        wrapper->m_hAttribDC = nullptr;
    }
    wrapper.reset();
}

// Destroys every temporary wrapper, so any pointer FromHandle returned for an unattached handle is
// invalid afterwards.
void ResetWrappers()
{
    for (auto& [handle, wrapper] : Wrappers().temporary)
        DropTemporary(wrapper);
    Wrappers().temporary.clear();
}

KvProcessReset s_resetDC("temporary CDC wrappers", &ResetWrappers);

} // namespace

// Destroys the temporary wrapper for hdc, if there is one. Wrappers in the attached map are left
// alone, and an unknown handle is a no-op.
void ForgetTemporaryDC(HDC hdc)
{
    auto& temporary = Wrappers().temporary;
    const auto it = temporary.find(hdc);
    if (it == temporary.end())
        return;
    DropTemporary(it->second);
    temporary.erase(it);
}

CDC::~CDC()
{
    // Only a wrapper that still holds a handle deletes it, and Detach runs first so the registry
    // no longer points at this object.
    if (m_hDC)
        ::DeleteDC(Detach());
}

CDC* CDC::FromHandle(HDC hdc)
{
    if (!hdc)
        return nullptr;
    DcWrappers& wrappers = Wrappers();
    // An attached wrapper wins over a temporary one, so a handle maps to the object its owner
    // attached, even if a temporary was made earlier.
    if (const auto it = wrappers.attached.find(hdc); it != wrappers.attached.end())
        return it->second;
    // operator[] inserts an empty slot on first sight of a handle. The slot is filled just below,
    // and later calls return the same wrapper.
    std::unique_ptr<CDC>& slot = wrappers.temporary[hdc];
    if (!slot) {
        slot = std::make_unique<CDC>();
        slot->m_hDC = hdc;
        slot->m_hAttribDC = hdc;
    }
    return slot.get();
}

// A null handle, which is what a failed create produces, returns FALSE. Otherwise both handles
// become hdc, and the map entry for hdc points to this wrapper, replacing any earlier one.
BOOL CDC::Attach(HDC hdc)
{
    if (!hdc)
        return FALSE;
    m_hDC = hdc;
    m_hAttribDC = hdc;
    Wrappers().attached[hdc] = this;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC hdc = m_hDC;
    if (hdc) {
        auto& attached = Wrappers().attached;
        // The entry is erased only if it still names this wrapper, so detaching after another
        // wrapper attached the same handle leaves that other entry in place.
        if (const auto it = attached.find(hdc); it != attached.end() && it->second == this)
            attached.erase(it);
    }
    m_hDC = nullptr;
    m_hAttribDC = nullptr;
    return hdc;
}

// A null dc passes a null handle on to the create call, and a failed create makes Attach return
// FALSE.
BOOL CDC::CreateCompatibleDC(CDC* dc)
{
    return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr));
}

BOOL CDC::CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* initData)
{
    return Attach(::CreateICA(driver, device, output, initData));
}

BOOL CDC::DeleteDC()
{
    // FALSE when no handle is held, and nothing is deleted.
    if (!m_hDC)
        return FALSE;
    return ::DeleteDC(Detach());
}

BOOL CDC::IsPrinting() const
{
    // Reads the internal record kvgdi keeps for the handle; an unknown handle counts as not
    // printing.
    const HDC__* dc = kvgdi::LookupDC(m_hDC);
    return dc && dc->printing;
}

namespace {

// Selects into both DCs; the previous object is the attribute DC's.
HGDIOBJ SelectBoth(const CDC* cdc, HGDIOBJ object)
{
    // A null object selects nothing and yields null.
    if (!object)
        return nullptr;
    HGDIOBJ previous = nullptr;
    // The output DC is selected first, and only when it differs from the attribute DC, so one DC
    // never gets the object twice. The attribute DC's result then overwrites previous.
    if (cdc->m_hDC && cdc->m_hDC != cdc->m_hAttribDC)
        previous = ::SelectObject(cdc->m_hDC, object);
    if (cdc->m_hAttribDC)
        previous = ::SelectObject(cdc->m_hAttribDC, object);
    return previous;
}

} // namespace

CPen* CDC::SelectObject(CPen* pen)
{
    // The object previously selected comes back wrapped by FromHandle of the matching class, taken
    // from the attribute DC.
    return pen ? CPen::FromHandle(static_cast<HPEN>(SelectBoth(this, pen->m_hObject))) : nullptr;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    return brush ? CBrush::FromHandle(static_cast<HBRUSH>(SelectBoth(this, brush->m_hObject))) : nullptr;
}

CFont* CDC::SelectObject(CFont* font)
{
    return font ? CFont::FromHandle(static_cast<HFONT>(SelectBoth(this, font->m_hObject))) : nullptr;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    return bitmap ? CBitmap::FromHandle(static_cast<HBITMAP>(SelectBoth(this, bitmap->m_hObject))) : nullptr;
}

CGdiObject* CDC::SelectObject(CGdiObject* object)
{
    return object ? CGdiObject::FromHandle(SelectBoth(this, object->m_hObject)) : nullptr;
}

CGdiObject* CDC::SelectStockObject(int index)
{
    // Stock objects go through the same two-DC selection as any other object.
    return CGdiObject::FromHandle(SelectBoth(this, ::GetStockObject(index)));
}

CPalette* CDC::SelectPalette(CPalette* palette, BOOL forceBackground)
{
    if (!palette)
        return nullptr;
    // Palettes are selected and realised on the output DC only, not on the attribute DC.
    return CPalette::FromHandle(::SelectPalette(m_hDC, static_cast<HPALETTE>(palette->m_hObject), forceBackground));
}

UINT CDC::RealizePalette()
{
    return ::RealizePalette(m_hDC);
}

int CDC::SetMapMode(int mode)
{
    int previous = 0;
    // When both handles name one DC, this first call is skipped so the mode is set only once, and
    // the attribute DC's answer is returned.
    if (m_hDC != m_hAttribDC)
        previous = ::SetMapMode(m_hDC, mode);
    if (m_hAttribDC)
        previous = ::SetMapMode(m_hAttribDC, mode);
    return previous;
}

int CDC::GetMapMode() const
{
    // Every getter reads the attribute DC, the one the setters write last.
    return ::GetMapMode(m_hAttribDC);
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    POINT previous {0, 0};
    if (m_hDC != m_hAttribDC)
        ::SetWindowOrgEx(m_hDC, x, y, &previous);
    if (m_hAttribDC)
        ::SetWindowOrgEx(m_hAttribDC, x, y, &previous);
    // The origin the attribute DC had before wins over the output DC's. With no attribute DC, the
    // output DC's answer stands.
    return previous;
}

CPoint CDC::GetWindowOrg() const
{
    POINT origin {0, 0};
    ::GetWindowOrgEx(m_hAttribDC, &origin);
    return origin;
}

CSize CDC::SetWindowExt(int cx, int cy)
{
    SIZE previous {0, 0};
    if (m_hDC != m_hAttribDC)
        ::SetWindowExtEx(m_hDC, cx, cy, &previous);
    if (m_hAttribDC)
        ::SetWindowExtEx(m_hAttribDC, cx, cy, &previous);
    return previous;
}

CSize CDC::GetWindowExt() const
{
    SIZE extent {0, 0};
    ::GetWindowExtEx(m_hAttribDC, &extent);
    return extent;
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    POINT previous {0, 0};
    if (m_hDC != m_hAttribDC)
        ::SetViewportOrgEx(m_hDC, x, y, &previous);
    if (m_hAttribDC)
        ::SetViewportOrgEx(m_hAttribDC, x, y, &previous);
    return previous;
}

CPoint CDC::GetViewportOrg() const
{
    POINT origin {0, 0};
    ::GetViewportOrgEx(m_hAttribDC, &origin);
    return origin;
}

CSize CDC::SetViewportExt(int cx, int cy)
{
    SIZE previous {0, 0};
    if (m_hDC != m_hAttribDC)
        ::SetViewportExtEx(m_hDC, cx, cy, &previous);
    if (m_hAttribDC)
        ::SetViewportExtEx(m_hAttribDC, cx, cy, &previous);
    return previous;
}

CSize CDC::GetViewportExt() const
{
    SIZE extent {0, 0};
    ::GetViewportExtEx(m_hAttribDC, &extent);
    return extent;
}

void CDC::LPtoDP(LPPOINT points, int count) const
{
    ::LPtoDP(m_hAttribDC, points, count);
}

// A RECT is laid out as two POINTs, top-left then bottom-right, so both corners are converted in
// one call.
void CDC::LPtoDP(LPRECT rect) const
{
    ::LPtoDP(m_hAttribDC, reinterpret_cast<LPPOINT>(rect), 2);
}

void CDC::LPtoDP(LPSIZE size) const
{
    const CSize window = GetWindowExt();
    const CSize viewport = GetViewportExt();
    // A size is a distance, so only the extent ratio applies, with signs and origins ignored. For
    // example, window 1000 and viewport 96 turn cx 500 into 48.
    size->cx = MulDiv(size->cx, std::abs(viewport.cx), std::abs(window.cx));
    size->cy = MulDiv(size->cy, std::abs(viewport.cy), std::abs(window.cy));
}

void CDC::DPtoLP(LPPOINT points, int count) const
{
    ::DPtoLP(m_hAttribDC, points, count);
}

void CDC::DPtoLP(LPRECT rect) const
{
    ::DPtoLP(m_hAttribDC, reinterpret_cast<LPPOINT>(rect), 2);
}

void CDC::DPtoLP(LPSIZE size) const
{
    const CSize window = GetWindowExt();
    const CSize viewport = GetViewportExt();
    // The inverse ratio: with the same extents, cx 48 becomes 500.
    size->cx = MulDiv(size->cx, std::abs(window.cx), std::abs(viewport.cx));
    size->cy = MulDiv(size->cy, std::abs(window.cy), std::abs(viewport.cy));
}

namespace {

// Setters apply to both DCs and answer the attribute DC's previous value.
template <class T, class Setter>
T SetBoth(const CDC* cdc, Setter setter, T value, T failure)
{
    // failure is returned only when neither call runs, which means both handles are null.
    T previous = failure;
    if (cdc->m_hDC != cdc->m_hAttribDC)
        previous = setter(cdc->m_hDC, value);
    if (cdc->m_hAttribDC)
        previous = setter(cdc->m_hAttribDC, value);
    return previous;
}

} // namespace

COLORREF CDC::SetTextColor(COLORREF colour)
{
    return SetBoth<COLORREF>(this, ::SetTextColor, colour, CLR_INVALID);
}

COLORREF CDC::GetTextColor() const
{
    return ::GetTextColor(m_hAttribDC);
}

COLORREF CDC::SetBkColor(COLORREF colour)
{
    return SetBoth<COLORREF>(this, ::SetBkColor, colour, CLR_INVALID);
}

COLORREF CDC::GetBkColor() const
{
    return ::GetBkColor(m_hAttribDC);
}

int CDC::SetBkMode(int mode)
{
    return SetBoth<int>(this, ::SetBkMode, mode, 0);
}

int CDC::GetBkMode() const
{
    return ::GetBkMode(m_hAttribDC);
}

UINT CDC::SetTextAlign(UINT align)
{
    return SetBoth<UINT>(this, ::SetTextAlign, align, GDI_ERROR);
}

UINT CDC::GetTextAlign() const
{
    return ::GetTextAlign(m_hAttribDC);
}

int CDC::SetROP2(int rop2)
{
    return SetBoth<int>(this, ::SetROP2, rop2, 0);
}

int CDC::GetROP2() const
{
    return ::GetROP2(m_hAttribDC);
}

int CDC::SetPolyFillMode(int mode)
{
    return SetBoth<int>(this, ::SetPolyFillMode, mode, 0);
}

int CDC::GetPolyFillMode() const
{
    return ::GetPolyFillMode(m_hAttribDC);
}

int CDC::SetStretchBltMode(int mode)
{
    return SetBoth<int>(this, ::SetStretchBltMode, mode, 0);
}

int CDC::GetStretchBltMode() const
{
    return ::GetStretchBltMode(m_hAttribDC);
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT previous {0, 0};
    if (m_hDC != m_hAttribDC)
        ::MoveToEx(m_hDC, x, y, &previous);
    if (m_hAttribDC)
        ::MoveToEx(m_hAttribDC, x, y, &previous);
    return previous;
}

// The line is drawn on the output DC, and the attribute DC is only moved. Its current position,
// which GetCurrentPosition reads, therefore follows the line's end.
BOOL CDC::LineTo(int x, int y)
{
    if (m_hAttribDC && m_hDC != m_hAttribDC)
        ::MoveToEx(m_hAttribDC, x, y, nullptr);
    return ::LineTo(m_hDC, x, y);
}

CPoint CDC::GetCurrentPosition() const
{
    POINT position {0, 0};
    ::GetCurrentPositionEx(m_hAttribDC, &position);
    return position;
}

BOOL CDC::Polyline(const POINT* points, int count)
{
    return ::Polyline(m_hDC, points, count);
}

BOOL CDC::Polygon(const POINT* points, int count)
{
    return ::Polygon(m_hDC, points, count);
}

BOOL CDC::PolyBezier(const POINT* points, int count)
{
    // Negative counts are refused before the conversion to DWORD would turn them into huge ones.
    return count < 0 ? FALSE : ::PolyBezier(m_hDC, points, static_cast<DWORD>(count));
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom)
{
    return ::Rectangle(m_hDC, left, top, right, bottom);
}

BOOL CDC::Rectangle(LPCRECT rect)
{
    return ::Rectangle(m_hDC, rect->left, rect->top, rect->right, rect->bottom);
}

BOOL CDC::Ellipse(int left, int top, int right, int bottom)
{
    return ::Ellipse(m_hDC, left, top, right, bottom);
}

BOOL CDC::Ellipse(LPCRECT rect)
{
    return ::Ellipse(m_hDC, rect->left, rect->top, rect->right, rect->bottom);
}

BOOL CDC::RoundRect(int left, int top, int right, int bottom, int width, int height)
{
    return ::RoundRect(m_hDC, left, top, right, bottom, width, height);
}

BOOL CDC::RoundRect(LPCRECT rect, POINT corner)
{
    return ::RoundRect(m_hDC, rect->left, rect->top, rect->right, rect->bottom, corner.x, corner.y);
}

BOOL CDC::Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    return ::Arc(m_hDC, left, top, right, bottom, xStart, yStart, xEnd, yEnd);
}

BOOL CDC::Arc(LPCRECT rect, POINT start, POINT end)
{
    return ::Arc(m_hDC, rect->left, rect->top, rect->right, rect->bottom, start.x, start.y, end.x, end.y);
}

BOOL CDC::BeginPath()
{
    return ::BeginPath(m_hDC);
}

BOOL CDC::EndPath()
{
    return ::EndPath(m_hDC);
}

BOOL CDC::FillPath()
{
    return ::FillPath(m_hDC);
}

BOOL CDC::StrokePath()
{
    return ::StrokePath(m_hDC);
}

BOOL CDC::StrokeAndFillPath()
{
    return ::StrokeAndFillPath(m_hDC);
}

// The output DC's background colour is set first and stays set after the call; kvgdi::FillSolid
// does the fill. A null rect only changes the colour.
void CDC::FillSolidRect(LPCRECT rect, COLORREF colour)
{
    ::SetBkColor(m_hDC, colour);
    if (rect)
        kvgdi::FillSolid(m_hDC, *rect);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF colour)
{
    // The width and height become right and bottom: (10, 20, 30, 40) gives {10, 20, 40, 60}.
    const RECT rect {x, y, x + cx, y + cy};
    FillSolidRect(&rect, colour);
}

// A null brush is passed on as a null handle.
void CDC::FillRect(LPCRECT rect, CBrush* brush)
{
    ::FillRect(m_hDC, rect, brush ? static_cast<HBRUSH>(brush->m_hObject) : nullptr);
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop)
{
    return ::PatBlt(m_hDC, x, y, width, height, rop);
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, DWORD rop)
{
    // A null source is passed on as a null handle, for raster operations that read no source.
    return ::BitBlt(m_hDC, x, y, width, height, source ? source->m_hDC : nullptr, xSource, ySource, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, int widthSource,
                     int heightSource, DWORD rop)
{
    return ::StretchBlt(m_hDC, x, y, width, height, source ? source->m_hDC : nullptr, xSource, ySource,
                        widthSource, heightSource, rop);
}

COLORREF CDC::GetPixel(int x, int y) const
{
    return ::GetPixel(m_hDC, x, y);
}

BOOL CDC::TextOut(int x, int y, LPCSTR text, int count)
{
    return ::TextOutA(m_hDC, x, y, text, count);
}

BOOL CDC::TextOut(int x, int y, const CString& text)
{
    return ::TextOutA(m_hDC, x, y, text, text.GetLength());
}

CSize CDC::GetTextExtent(LPCSTR text, int count) const
{
    // Text is measured on the attribute DC, with the font selected there, but drawn on the output
    // DC.
    SIZE size {0, 0};
    ::GetTextExtentPoint32A(m_hAttribDC, text, count, &size);
    return size;
}

CSize CDC::GetTextExtent(const CString& text) const
{
    return GetTextExtent(text, text.GetLength());
}

BOOL CDC::GetTextMetrics(LPTEXTMETRICA metrics) const
{
    return ::GetTextMetricsA(m_hAttribDC, metrics);
}

int CDC::GetDeviceCaps(int index) const
{
    return ::GetDeviceCaps(m_hAttribDC, index);
}

int CDC::GetClipBox(LPRECT rect) const
{
    return ::GetClipBox(m_hDC, rect);
}

int CDC::SaveDC()
{
    // Returns the attribute DC's level when the two handles are one DC. When they differ and the
    // output save succeeds, it returns -1 instead, since the two levels need not match and -1
    // restores the latest save on each.
    int level = 0;
    if (m_hAttribDC)
        level = ::SaveDC(m_hAttribDC);
    if (m_hDC != m_hAttribDC && ::SaveDC(m_hDC) != 0)
        level = -1; // the two DCs' levels differ: restore with -1
    return level;
}

BOOL CDC::RestoreDC(int savedDC)
{
    // When the DCs differ both are restored, and the result is TRUE only if every restore that ran
    // succeeded.
    BOOL done = TRUE;
    if (m_hDC != m_hAttribDC)
        done = ::RestoreDC(m_hDC, savedDC);
    if (m_hAttribDC)
        done = ::RestoreDC(m_hAttribDC, savedDC) && done;
    return done;
}
