/*
 * Creates drawing contexts: recording ones without a surface, white ARGB raster images, and PDF or
 * SVG files sized in points. Each creator checks the size with SizeOk, and WithSurface attaches
 * the cairo surface to a context from NewDC. Vector contexts end with Close, after which VectorDC
 * refuses them. The screen DPI and the count of open screen contexts are process state, restored
 * by the process reset.
 */
#include "Backends.h"

#include "GdiInternal.h"
#include "ProcessState.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>

using namespace kvgdi;

namespace {

constexpr int kDefaultScreenDpi = 96;
int s_screenDpi = kDefaultScreenDpi;
int s_openScreenDCs = 0;

void ResetScreen()
{
    s_screenDpi = kDefaultScreenDpi;
    s_openScreenDCs = 0;
}

KvProcessReset s_resetBackends("screen DCs", &ResetScreen);

bool SizeOk(int width, int height, int dpi)
{
    // Each side may be at most 16384 and the DPI 1 to 4800; a width of 0 or a DPI of 9600 makes
    // the creator return null.
    return width > 0 && height > 0 && width <= 16384 && height <= 16384 && dpi > 0 && dpi <= 4800;
}

HDC WithSurface(Backend backend, int width, int height, int dpi, cairo_surface_t* surface)
{
    // A failed surface is destroyed here and null returned; otherwise the new context takes the
    // surface.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    HDC hdc = NewDC(backend, width, height, dpi);
    LookupDC(hdc)->surface = surface;
    return hdc;
}

HDC__* VectorDC(HDC hdc, Backend backend)
{
    HDC__* dc = LookupDC(hdc);
    // Null for another backend or an already closed context, so NextPage and Close then return
    // FALSE.
    return dc && dc->backend == backend && !dc->closed ? dc : nullptr;
}

BOOL Close(HDC__* dc)
{
    if (!dc)
        return FALSE;
    // The pending fill run is drawn before finishing, because a finished cairo surface accepts no
    // more drawing.
    FlushFillRun(dc);
    cairo_surface_finish(dc->surface);
    const bool ok = cairo_surface_status(dc->surface) == CAIRO_STATUS_SUCCESS;
    // Marked closed even when the status failed, so a second Close returns FALSE.
    dc->closed = true;
    return ok;
}

} // namespace

void kvgdi::CountScreenDC(int delta)
{
    // Adds delta as given, with no floor at zero.
    s_openScreenDCs += delta;
}

HDC KvCreateRecordingDC(int width, int height, int dpi, bool printing)
{
    if (!SizeOk(width, height, dpi))
        return nullptr;
    HDC hdc = NewDC(Backend::Recording, width, height, dpi);
    LookupDC(hdc)->printing = printing;
    return hdc;
}

HDC KvCreateRasterDC(int width, int height, int dpi, KvRasterKind kind)
{
    if (!SizeOk(width, height, dpi))
        return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Painted white only when creation worked; a failed surface still goes to WithSurface, which
    // destroys it and returns null.
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    return WithSurface(kind == KvRasterKind::Page ? Backend::Page : Backend::Raster, width, height, dpi, surface);
}

BOOL KvWritePng(HDC hdc, const char* path)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc || !path || !HasPixels(dc) || !TargetSurface(dc))
        return FALSE;
    cairo_surface_t* surface = TargetSurface(dc);
    // Flushing first makes pending cairo drawing reach the pixel data before it is written out.
    cairo_surface_flush(surface);
    return cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
}

HDC KvCreatePdfDC(const char* path, int width, int height, int dpi)
{
    if (!path || !SizeOk(width, height, dpi))
        return nullptr;
    // Pixels to points: 1200 by 1600 at 300 DPI gives a page of 288 by 384 points.
    const double scale = 72.0 / dpi;
    return WithSurface(Backend::Pdf, width, height, dpi,
                       cairo_pdf_surface_create(path, width * scale, height * scale));
}

BOOL KvPdfNextPage(HDC hdc)
{
    HDC__* dc = VectorDC(hdc, Backend::Pdf);
    if (!dc)
        return FALSE;
    FlushFillRun(dc);
    cairo_t* cr = cairo_create(dc->surface);
    // Emits the current page and starts the next one on the same surface.
    cairo_show_page(cr);
    cairo_destroy(cr);
    LogCall(dc, "NextPage");
    return TRUE;
}

BOOL KvPdfClose(HDC hdc)
{
    return Close(VectorDC(hdc, Backend::Pdf));
}

HDC KvCreateSvgDC(const char* path, int width, int height, int dpi)
{
    if (!path || !SizeOk(width, height, dpi))
        return nullptr;
    const double scale = 72.0 / dpi;
    return WithSurface(Backend::Svg, width, height, dpi,
                       cairo_svg_surface_create(path, width * scale, height * scale));
}

BOOL KvSvgClose(HDC hdc)
{
    return Close(VectorDC(hdc, Backend::Svg));
}

BOOL KvSetRecording(HDC hdc, bool on)
{
    HDC__* dc = LookupDC(hdc);
    if (!dc)
        return FALSE;
    // A recording context keeps no separate recorder; the result is TRUE when asked on and FALSE
    // when asked off.
    if (dc->backend == Backend::Recording)
        return on;
    // Turning on again keeps the existing recorder, while turning off destroys it along with what
    // it holds.
    if (on && !dc->recorder)
        dc->recorder = std::make_unique<kvrec::Recorder>();
    else if (!on)
        dc->recorder.reset();
    return TRUE;
}

kvrec::Recorder* KvRecorder(HDC hdc)
{
    HDC__* dc = LookupDC(hdc);
    return dc ? dc->recorder.get() : nullptr;
}

void KvSetScreenDpi(int dpi)
{
    // A DPI of zero or below is ignored, and the previous value stays.
    if (dpi > 0)
        s_screenDpi = dpi;
}

int KvScreenDpi()
{
    return s_screenDpi;
}

int KvOpenScreenDCs()
{
    return s_openScreenDCs;
}
