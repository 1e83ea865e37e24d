/*
 * Measures and draws music-font characters by byte code. A static table of rows is parsed once
 * into entries: Emmentaler glyphs or sequences of glyphs and stems, text that mixes Emmentaler
 * digits with a serif italic, built-in shapes, or blanks. The Emmentaler face is found under the
 * LilyPond directory and opened with FreeType once per process. Each glyph outline is converted to
 * staff-space path steps and cached. Advance and Render convert staff spaces to device units at
 * four staff spaces per em and apply the entry's offset and scale. While a test-metric table is
 * installed, both instead treat each code as a plain box sized from the table in 32nds of an em.
 */
#include "MusicFont.h"

#include "Fatal.h"
#include "FillRun.h"
#include "MusicGlyphMap.h"
#include "MusicShapes.h"
#include "ProcessState.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

namespace kvmusic {

namespace {

// Four staff spaces to the em: at em 32, one staff space is 8 units.
constexpr double kStaffSpacesPerEm = 4.0;
// Letters of text entries, in staff spaces at scale 1: a serif italic whose
// x-height sits near half the height of the Emmentaler digits beside it.
constexpr double kLetterSize = 2.2;
const char* const kLilypondRoot = "/usr/share/lilypond";

// ---- Emmentaler ------------------------------------------------------------

// A glyph outline in staff spaces, y downwards, origin at the glyph origin.
struct Outline {
    // Move and Line use only x[0] and y[0]; Curve holds two control points and then the end point;
    // Close uses none.
    enum Op { Move, Line, Curve, Close };
    struct Step {
        Op op;
        double x[3];
        double y[3];
    };
    std::vector<Step> steps;
    double advance = 0;
};

// Version directories compare by their numeric parts ("2.24.1" < "2.25.0").
std::vector<long> VersionParts(const std::string& name)
{
    std::vector<long> parts;
    std::istringstream in(name);
    std::string part;
    while (std::getline(in, part, '.')) {
        // A part that is not a number reads as 0, so "2.24.rc" compares as 2.24.0.
        parts.push_back(std::strtol(part.c_str(), nullptr, 10));
    }
    return parts;
}

std::string FindEmmentaler()
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string best;
    std::vector<long> bestVersion;
    for (fs::directory_iterator it(kLilypondRoot, ec), end; !ec && it != end; it.increment(ec)) {
        fs::path candidate = it->path() / "fonts" / "otf" / "emmentaler-20.otf";
        if (!fs::is_regular_file(candidate, ec)) {
            continue;
        }
        std::vector<long> version = VersionParts(it->path().filename().string());
        // Vectors compare lexicographically, so the highest-versioned directory that actually
        // holds the font wins; an unreadable root leaves the result empty.
        if (best.empty() || version > bestVersion) {
            best = candidate.string();
            bestVersion = version;
        }
    }
    return best;
}

// Owns the FreeType library and face for Emmentaler and caches outlines by glyph name. It cannot
// be copied, because the destructor frees both handles.
class Emmentaler {
public:
    // On any failure the path is cleared and the face left null, so Loaded() reports false and
    // Glyph returns empty outlines.
    Emmentaler()
    {
        m_path = FindEmmentaler();
        if (m_path.empty() || FT_Init_FreeType(&m_library) != 0) {
            m_path.clear();
            return;
        }
        if (FT_New_Face(m_library, m_path.c_str(), 0, &m_face) != 0 || m_face->units_per_EM == 0) {
            m_face = nullptr;
            m_path.clear();
            return;
        }
        // Font units per staff space; for example, 1000 units per em gives 250, the field's
        // default.
        m_unitsPerSpace = m_face->units_per_EM / kStaffSpacesPerEm;
    }

    ~Emmentaler()
    {
        if (m_face) {
            FT_Done_Face(m_face);
        }
        if (m_library) {
            FT_Done_FreeType(m_library);
        }
    }

    Emmentaler(const Emmentaler&) = delete;
    Emmentaler& operator=(const Emmentaler&) = delete;

    bool Loaded() const { return m_face != nullptr; }
    const std::string& Path() const { return m_path; }

    bool HasGlyph(const std::string& name) const
    {
        return m_face && FT_Get_Name_Index(m_face, name.c_str()) != 0;
    }

    // The outline of a glyph by name, loaded once.
    const Outline& Glyph(const std::string& name)
    {
        auto it = m_outlines.find(name);
        if (it != m_outlines.end()) {
            return it->second;
        }
        // The map slot is created before loading, so a missing or failed glyph is cached as an
        // empty outline with zero advance and is not retried.
        Outline& outline = m_outlines[name];
        if (!m_face) {
            return outline;
        }
        FT_UInt index = FT_Get_Name_Index(m_face, name.c_str());
        // FT_LOAD_NO_SCALE keeps coordinates in font units, which m_unitsPerSpace then turns into
        // staff spaces.
        if (index == 0 || FT_Load_Glyph(m_face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) {
            return outline;
        }
        outline.advance = m_face->glyph->advance.x / m_unitsPerSpace;
        if (m_face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            Decompose(&m_face->glyph->outline, &outline);
        }
        return outline;
    }

private:
    // State passed through FT_Outline_Decompose: the target outline, font units per staff space,
    // the current point (needed to raise conic pieces), and whether a contour is open.
    struct Walker {
        Outline* outline;
        double scale;
        double lastX = 0;
        double lastY = 0;
        bool open = false;
    };

    static double X(const Walker* w, const FT_Vector* v) { return v->x / w->scale; }
    // FreeType's y grows upward; negating it gives the y-down coordinates that Outline and cairo
    // use.
    static double Y(const Walker* w, const FT_Vector* v) { return -v->y / w->scale; }

    static int MoveTo(const FT_Vector* to, void* user)
    {
        auto* w = static_cast<Walker*>(user);
        // A new contour closes the previous one, since FreeType reports where contours start but
        // not where they end.
        if (w->open) {
            w->outline->steps.push_back({Outline::Close, {}, {}});
        }
        w->lastX = X(w, to);
        w->lastY = Y(w, to);
        w->outline->steps.push_back({Outline::Move, {w->lastX}, {w->lastY}});
        w->open = true;
        return 0;
    }

    static int LineTo(const FT_Vector* to, void* user)
    {
        auto* w = static_cast<Walker*>(user);
        w->lastX = X(w, to);
        w->lastY = Y(w, to);
        w->outline->steps.push_back({Outline::Line, {w->lastX}, {w->lastY}});
        return 0;
    }

    static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
    {
        // A quadratic piece raised to a cubic one.
        auto* w = static_cast<Walker*>(user);
        double cx = X(w, control);
        double cy = Y(w, control);
        double x = X(w, to);
        double y = Y(w, to);
        // Degree elevation: each cubic control lies two thirds of the way from an end point toward
        // the quadratic control. For example, from (0,0) with control (3,0) to (3,3), the controls
        // are (2,0) and (3,1).
        Outline::Step step {Outline::Curve,
            {w->lastX + 2.0 / 3.0 * (cx - w->lastX), x + 2.0 / 3.0 * (cx - x), x},
            {w->lastY + 2.0 / 3.0 * (cy - w->lastY), y + 2.0 / 3.0 * (cy - y), y}};
        w->outline->steps.push_back(step);
        w->lastX = x;
        w->lastY = y;
        return 0;
    }

    static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
    {
        auto* w = static_cast<Walker*>(user);
        w->lastX = X(w, to);
        w->lastY = Y(w, to);
        w->outline->steps.push_back(
            {Outline::Curve, {X(w, c1), X(w, c2), w->lastX}, {Y(w, c1), Y(w, c2), w->lastY}});
        return 0;
    }

    void Decompose(FT_Outline* source, Outline* outline)
    {
        FT_Outline_Funcs funcs {};
        funcs.move_to = &MoveTo;
        funcs.line_to = &LineTo;
        funcs.conic_to = &ConicTo;
        funcs.cubic_to = &CubicTo;
        Walker walker {outline, m_unitsPerSpace};
        FT_Outline_Decompose(source, &funcs, &walker);
        // Closes the last contour, which no later MoveTo would close.
        if (walker.open) {
            outline->steps.push_back({Outline::Close, {}, {}});
        }
    }

    std::string m_path;
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    double m_unitsPerSpace = 250;
    std::map<std::string, Outline> m_outlines;
};

// One face per process, found and opened on first use.
Emmentaler& Font()
{
    static Emmentaler font;
    return font;
}

// Replays the steps into the current cairo path without filling it; the caller's transform maps
// staff spaces to device units.
void AppendOutline(cairo_t* cr, const Outline& outline)
{
    for (const Outline::Step& step : outline.steps) {
        switch (step.op) {
        case Outline::Move:
            cairo_move_to(cr, step.x[0], step.y[0]);
            break;
        case Outline::Line:
            cairo_line_to(cr, step.x[0], step.y[0]);
            break;
        case Outline::Curve:
            cairo_curve_to(cr, step.x[0], step.y[0], step.x[1], step.y[1], step.x[2], step.y[2]);
            break;
        case Outline::Close:
            cairo_close_path(cr);
            break;
        }
    }
}

// ---- Text entries -----------------------------------------------------------

const char* const kDigitNames[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Unhinted outlines and metrics, so that a text entry measures the same on
// every surface and at every size.
void UseUnhintedText(cairo_t* cr)
{
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_select_font_face(cr, "serif", CAIRO_FONT_SLANT_ITALIC, CAIRO_FONT_WEIGHT_NORMAL);
}

// Advance of one letter of the text face, in staff spaces at scale 1.
double LetterAdvance(char c)
{
    // Cached per byte value for the life of the process.
    static std::array<std::optional<double>, 256> cache;
    std::optional<double>& slot = cache[static_cast<unsigned char>(c)];
    if (!slot) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
        cairo_t* cr = cairo_create(surface);
        UseUnhintedText(cr);
        // Measured at kLetterSize × 100 on a throwaway 1×1 surface and then divided by 100, giving
        // the advance at size kLetterSize in staff-space units.
        cairo_set_font_size(cr, kLetterSize * 100);
        char text[2] = {c, '\0'};
        cairo_text_extents_t extents;
        cairo_text_extents(cr, text, &extents);
        slot = extents.x_advance / 100;
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    return *slot;
}

double TextAdvance(const std::string& text)
{
    double advance = 0;
    for (char c : text) {
        // Digits use Emmentaler's numeral glyphs and other bytes use the serif italic, the same
        // split DrawText makes, so measuring and drawing agree.
        advance += IsDigit(c) ? Font().Glyph(kDigitNames[c - '0']).advance : LetterAdvance(c);
    }
    return advance;
}

void DrawText(cairo_t* cr, const std::string& text)
{
    double pen = 0;
    UseUnhintedText(cr);
    // The font size is in the entry's staff-space units, because Render has already scaled the
    // context.
    cairo_set_font_size(cr, kLetterSize);
    for (char c : text) {
        if (IsDigit(c)) {
            const Outline& digit = Font().Glyph(kDigitNames[c - '0']);
            // Save and restore keep the translation local; the appended path survives
            // cairo_restore, which does not touch the path.
            cairo_save(cr);
            cairo_translate(cr, pen, 0);
            AppendOutline(cr, digit);
            cairo_restore(cr);
            pen += digit.advance;
        } else {
            char letter[2] = {c, '\0'};
            cairo_move_to(cr, pen, 0);
            // Adds the letter's outline to the path rather than painting it; Render fills the
            // whole text at once.
            cairo_text_path(cr, letter);
            pen += LetterAdvance(c);
        }
    }
}

// ---- The map ------------------------------------------------------------------

// One piece of a glyph or seq entry: a glyph name or a stem
// ("stem-up:3.5"), with an optional scale ("*0.6") and an offset from the
// pen ("@dx,dy", in staff spaces before the entry's own scale).
struct Piece {
    std::string glyph;
    std::optional<Shape> stem;
    double scale = 1;
    double dx = 0;
    double dy = 0;
};

// A parsed map row. code is the byte it serves, dx/dy and scale place the whole entry in staff
// spaces, and advance is used as given unless autoAdvance asks for it to be measured.
struct Entry {
    enum class Kind { Glyph, Text, Blank, Draw };
    int code = 0;
    std::string align;
    bool autoAdvance = false;
    double advance = 0;
    double dx = 0;
    double dy = 0;
    double scale = 1;
    Kind kind = Kind::Blank;
    std::vector<Piece> pieces;  // glyph and seq
    std::string text;
    Shape shape;
    bool valid = true;          // false when `what` did not parse: draws nothing
};

bool ParseNumber(const std::string& text, double* value)
{
    char* end = nullptr;
    double parsed = std::strtod(text.c_str(), &end);
    // Rejects empty text and trailing characters, so "0.6x" fails.
    if (end == text.c_str() || *end != '\0') {
        return false;
    }
    *value = parsed;
    return true;
}

bool ParsePiece(std::string token, Piece* piece)
{
    size_t at = token.find('@');
    if (at != std::string::npos) {
        std::string offset = token.substr(at + 1);
        token.resize(at);
        size_t comma = offset.find(',');
        // An offset needs both parts: "@1,-0.5" sets dx to 1 and dy to -0.5, while "@1" fails the
        // piece.
        if (comma == std::string::npos || !ParseNumber(offset.substr(0, comma), &piece->dx)
            || !ParseNumber(offset.substr(comma + 1), &piece->dy)) {
            return false;
        }
    }
    // A '*' not followed by a number belongs to the name ("pedal.*").
    size_t star = token.rfind('*');
    if (star != std::string::npos && ParseNumber(token.substr(star + 1), &piece->scale)) {
        token.resize(star);
    }
    size_t colon = token.find(':');
    if (colon != std::string::npos) {
        Shape stem;
        // "stem-up:3.5" becomes "stem-up 3.5" for ParseShape, and only stem shapes are accepted
        // here.
        std::string text = token.substr(0, colon) + " " + token.substr(colon + 1);
        if (!ParseShape(text, &stem) || (stem.kind != Shape::Kind::StemUp && stem.kind != Shape::Kind::StemDown)) {
            return false;
        }
        piece->stem = stem;
        return true;
    }
    piece->glyph = token;
    return !token.empty();
}

Entry MakeEntry(const GlyphMapRow& row)
{
    Entry e;
    e.code = row.code;
    e.align = row.align;
    e.autoAdvance = row.autoAdvance;
    e.advance = row.advance;
    e.dx = row.dx;
    e.dy = row.dy;
    e.scale = row.scale;
    e.valid = e.scale > 0;
    std::string kind = row.kind;
    std::string what = row.what;
    if (kind == "glyph" || kind == "seq") {
        e.kind = Entry::Kind::Glyph;
        std::istringstream in(what);
        std::string token;
        while (in >> token) {
            Piece piece;
            // Every token is parsed and kept even after one fails. Any parse failure, non-positive
            // piece scale or earlier invalid entry scale leaves the entry invalid.
            e.valid = ParsePiece(token, &piece) && piece.scale > 0 && e.valid;
            e.pieces.push_back(piece);
        }
        // A glyph row must name exactly one piece, a seq row may name several, and neither may be
        // empty.
        e.valid = e.valid && !e.pieces.empty() && (kind == "seq" || e.pieces.size() == 1);
    } else if (kind == "text") {
        e.kind = Entry::Kind::Text;
        e.text = what;
    } else if (kind == "draw") {
        e.kind = Entry::Kind::Draw;
        // Any other kind stays Blank, and its validity then rests on the scale alone.
        e.valid = e.valid && ParseShape(what, &e.shape);
    }
    return e;
}

struct GlyphMap {
    std::vector<Entry> entries;
    std::array<int, 256> byCode;    // index into entries, or -1
};

const GlyphMap& Map()
{
    // Built once, on the first call, from the static row table.
    static const GlyphMap map = [] {
        GlyphMap m;
        m.byCode.fill(-1);
        for (int i = 0; i < kGlyphMapRowCount; ++i) {
            const GlyphMapRow& row = kGlyphMapRows[i];
            // Codes outside one byte, and repeated codes, are reported through KvFatal with the
            // row's source line.
            if (row.code < 0 || row.code > 0xFF || m.byCode[row.code] >= 0) {
                KvFatal("glyph map: bad or repeated code %d on line %d", row.code, row.line);
            }
            m.byCode[row.code] = static_cast<int>(m.entries.size());
            m.entries.push_back(MakeEntry(row));
        }
        return m;
    }();
    return map;
}

const Entry* Find(int code)
{
    if (code < 0 || code > 0xFF) {
        return nullptr;
    }
    int index = Map().byCode[code];
    return index < 0 ? nullptr : &Map().entries[index];
}

double PieceAdvance(const Piece& piece)
{
    // A stem is measured by its shape and a glyph by its font advance, each multiplied by the
    // piece scale.
    double own = piece.stem ? ShapeAdvance(*piece.stem) : Font().Glyph(piece.glyph).advance;
    return own * piece.scale;
}

// The entry's advance in staff spaces.
double EntryAdvance(const Entry& e)
{
    // A declared advance is returned as is, without the entry scale. A measured one is multiplied
    // by that scale, and an invalid entry measures 0.
    if (!e.autoAdvance) {
        return e.advance;
    }
    if (!e.valid) {
        return 0;
    }
    double own = 0;
    switch (e.kind) {
    case Entry::Kind::Glyph:
        for (const Piece& piece : e.pieces) {
            own += PieceAdvance(piece);
        }
        break;
    case Entry::Kind::Text:
        own = TextAdvance(e.text);
        break;
    case Entry::Kind::Draw:
        own = ShapeAdvance(e.shape);
        break;
    case Entry::Kind::Blank:
        break;
    }
    return own * e.scale;
}

// ---- Test metrics ---------------------------------------------------------------

std::optional<std::map<int, TestMetric>> g_testMetrics;

void ResetTestMetrics()
{
    g_testMetrics.reset();
}

// A process reset drops any installed test metrics.
KvProcessReset s_resetMusicFont("music test metrics", &ResetTestMetrics);

// The test metric of a code: the table's, else the default. Under test
// metrics every code of the font is a box, mapped or not.
std::optional<TestMetric> TestMetricOf(int code)
{
    if (code < 0 || code > 0xFF)
        return std::nullopt;
    // Callers check g_testMetrics before calling, since this dereferences it.
    auto it = g_testMetrics->find(code);
    if (it != g_testMetrics->end())
        return it->second;
    // Codes missing from the table get a default-constructed metric, so they still draw a box.
    return TestMetric {};
}

} // namespace

int FoldUnit(char16_t unit)
{
    // 0x100 + b is the one-glyph form of b, and 0xF1-0xF9 stand for
    // themselves. ANSI bytes reach here raised to 0x100 + b by the text side.
    if (unit >= 0x100 && unit < 0x200)
        return unit & 0xFF;
    if (unit >= 0xF1 && unit <= 0xF9)
        return unit;
    return -1;
}

bool HasEntry(int code)
{
    return Find(code) != nullptr;
}

std::vector<int> MappedCodes()
{
    std::vector<int> codes;
    for (int code = 0; code <= 0xFF; ++code) {
        if (Find(code)) {
            codes.push_back(code);
        }
    }
    return codes;
}

std::string DeclaredAlignments(int code)
{
    const Entry* e = Find(code);
    return e ? e->align : std::string();
}

bool Available()
{
    return Font().Loaded();
}

std::string EmmentalerPath()
{
    return Font().Path();
}

double Advance(int code, double em)
{
    if (g_testMetrics) {
        std::optional<TestMetric> metric = TestMetricOf(code);
        // Test metrics are in 32nds of an em: an advance of 16 at em 20 gives 10.
        return metric ? metric->advance * em / 32 : 0;
    }
    const Entry* e = Find(code);
    // Staff spaces to device units: an advance of 2 staff spaces at em 32 gives 2 × 32 / 4 = 16.
    return e ? EntryAdvance(*e) * em / kStaffSpacesPerEm : 0;
}

double CellAscent(double em)
{
    return 1.5 * em;
}

double CellDescent(double em)
{
    return em;
}

void Render(cairo_t* cr, int code, double em, double x, double y)
{
    if (g_testMetrics) {
        std::optional<TestMetric> metric = TestMetricOf(code);
        if (!metric) {
            return;
        }
        double unit = em / 32;
        cairo_save(cr);
        cairo_new_path(cr);
        // The box stands on the baseline y, rising ascent units above it and hanging descent units
        // below.
        cairo_rectangle(cr, x, y - metric->ascent * unit, metric->advance * unit,
                        (metric->ascent + metric->descent) * unit);
        kvgdi::FillInk(cr);
        cairo_restore(cr);
        return;
    }
    const Entry* e = Find(code);
    // A zero scale would leave the caller's context in an error state for
    // good, so degenerate sizes draw nothing.
    if (!e || !e->valid || e->kind == Entry::Kind::Blank || !(em > 0)) {
        return;
    }
    const double space = em / kStaffSpacesPerEm;
    // Leave the caller's path as it was: drawing replaces it for a moment.
    cairo_path_t* callerPath = cairo_copy_path(cr);
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // Entry offsets are in unscaled staff spaces and are applied before the entry's scale. After
    // this, one unit is one staff space times the entry scale.
    cairo_translate(cr, x + e->dx * space, y + e->dy * space);
    cairo_scale(cr, space * e->scale, space * e->scale);
    switch (e->kind) {
    case Entry::Kind::Glyph: {
        double pen = 0;
        for (const Piece& piece : e->pieces) {
            cairo_save(cr);
            // Piece offsets and the pen share the entry's scaled units, and the pen's advances
            // include each piece's own scale.
            cairo_translate(cr, pen + piece.dx, piece.dy);
            cairo_scale(cr, piece.scale, piece.scale);
            if (piece.stem) {
                DrawShape(cr, *piece.stem);
            } else {
                AppendOutline(cr, Font().Glyph(piece.glyph));
                // Each glyph piece is filled on its own; stems are left to DrawShape.
                kvgdi::FillInk(cr);
            }
            cairo_restore(cr);
            pen += PieceAdvance(piece);
        }
        break;
    }
    case Entry::Kind::Text:
        DrawText(cr, e->text);
        kvgdi::FillInk(cr);
        break;
    case Entry::Kind::Draw:
        DrawShape(cr, e->shape);
        break;
    case Entry::Kind::Blank:
        break;
    }
    cairo_restore(cr);
    // Clears any path left by drawing before the caller's copy is put back; a copy in an error
    // state is dropped rather than appended.
    cairo_new_path(cr);
    if (callerPath) {
        if (callerPath->status == CAIRO_STATUS_SUCCESS) {
            cairo_append_path(cr, callerPath);
        }
        cairo_path_destroy(callerPath);
    }
}

// Lists the glyph names the font lacks, once each and in map order; when no font is loaded, every
// glyph piece's name is listed.
std::vector<std::string> MissingGlyphNames()
{
    std::vector<std::string> missing;
    for (const Entry& e : Map().entries) {
        for (const Piece& piece : e.pieces) {
            if (!piece.stem && !Font().HasGlyph(piece.glyph)
                && std::find(missing.begin(), missing.end(), piece.glyph) == missing.end()) {
                missing.push_back(piece.glyph);
            }
        }
    }
    return missing;
}

void UseTestMetrics(const std::map<int, TestMetric>* table)
{
    if (table) {
        // The table is copied, so the caller's map need not outlive the call.
        g_testMetrics = *table;
    } else {
        g_testMetrics.reset();
    }
}

bool TestMetricsActive()
{
    return g_testMetrics.has_value();
}

} // namespace kvmusic
