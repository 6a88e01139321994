// Text drawn by gfx::Font against the same text drawn by Pango itself
// (pango_cairo_show_layout on a context of its own, the font built from the
// same description): formats, transforms, clips and targets.
#include "GfxTestUtil.h"
#include "common/PangoReference.h"

#include "GfxFont.h"
#include "GfxOverlay.h"
#include "GfxSprite.h"

#include <pango/pangocairo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using namespace gfx;
using namespace gfxtest;

// A layout of `text` as Font::drawText lays it out, on a font map of its
// own (the layout holds it).
PangoLayout* ReferenceLayout(const Font& font, const std::string& text, IntRect r, unsigned format)
{
    PangoLayout* l = ReferenceFontLayout(font);
    pango_layout_set_single_paragraph_mode(l, (format & TextSingleLine) ? TRUE : FALSE);
    pango_layout_set_alignment(l, (format & TextCenter)  ? PANGO_ALIGN_CENTER
                                  : (format & TextRight) ? PANGO_ALIGN_RIGHT
                                                         : PANGO_ALIGN_LEFT);
    if ((format & TextWordBreak) && r.width() > 0) {
        pango_layout_set_width(l, r.width() * PANGO_SCALE);
        pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
    }
    pango_layout_set_text(l, text.c_str(), -1);
    return l;
}

// The old drawing of Font::drawText, through a layout of its own.
void ReferenceText(cairo_t* cr, const Font& font, const std::string& text, IntRect r, unsigned format,
                   Colour colour, const Affine2D& m)
{
    PangoLayout* l = ReferenceLayout(font, text, r, format);
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    const double tw = logical.width / double(PANGO_SCALE), th = logical.height / double(PANGO_SCALE);
    double x = r.left, y = r.top;
    if (format & TextCenter) x = r.left + (r.width() - tw) / 2.0;
    else if (format & TextRight) x = r.right - tw;
    if (format & TextVCenter) y = r.top + (r.height() - th) / 2.0;
    else if (format & TextBottom) y = r.bottom - th;
    cairo_save(cr);
    cairo_matrix_t cm;
    cairo_matrix_init(&cm, m.xx, m.yx, m.xy, m.yy, m.x0, m.y0);
    cairo_set_matrix(cr, &cm);
    if (!(format & TextNoClip)) {
        cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
        cairo_clip(cr);
    }
    cairo_set_source_rgba(cr, colour.r() / 255.0, colour.g() / 255.0, colour.b() / 255.0, colour.a() / 255.0);
    cairo_move_to(cr, x - logical.x / double(PANGO_SCALE), y - logical.y / double(PANGO_SCALE));
    pango_cairo_show_layout(cr, l);
    cairo_restore(cr);
    g_object_unref(l);
}

// Largest difference of any channel (alpha too) between two 32-bit images
// of the same size, and where.
struct Difference {
    int most = 0, x = -1, y = -1, inked = 0;
};

Difference Compare(const uint8_t* a, int strideA, const uint8_t* b, int strideB, int w, int h)
{
    Difference d;
    for (int y = 0; y < h; ++y) {
        const uint32_t* ra = reinterpret_cast<const uint32_t*>(a + static_cast<size_t>(y) * strideA);
        const uint32_t* rb = reinterpret_cast<const uint32_t*>(b + static_cast<size_t>(y) * strideB);
        for (int x = 0; x < w; ++x) {
            if (rb[x] != 0xFF000000u && rb[x] != 0u) ++d.inked;
            for (int s = 0; s < 32; s += 8) {
                const int diff = std::abs(static_cast<int>((ra[x] >> s) & 0xFF) - static_cast<int>((rb[x] >> s) & 0xFF));
                if (diff > d.most) d = Difference{diff, x, y, d.inked};
            }
        }
    }
    return d;
}

struct Case {
    const char* name;
    std::string text;
    IntRect rect;
    unsigned format;
    Affine2D transform;
    bool italicBold;
    Colour colour;
    bool measureFirst;  // as the map's labels: TextCalcRect into rect first
    // Drawn from the glyph images, not through Pango: not where a clip cuts
    // the text, nor turned glyphs whose pixels meet.
    bool composited;
    // When set, the transform (a translation) is moved down so that the
    // first line's baseline lands on this row, in the window.
    double baselineAt = std::nan("");
    int fontHeight = -15;
};

const double kTurn = std::acos(-1.0) / 6.0;  // 30 degrees

const Case kCases[] = {
    {"label as the map draws it", "P0012345", {0, 0, 1, 1}, TextCenter | TextVCenter | TextNoClip,
     Affine2D::translation(-40, -14) * Affine2D::scaling(1.2, 1.2) * Affine2D::translation(83.37, 61.81), true,
     Colour::opaque(255, 255, 255), true, true},
    {"left, top, clip wider than the text", "Sydney Harbour", {20, 20, 260, 70}, TextLeft, Affine2D::identity(),
     false, Colour::opaque(255, 255, 0), false, true},
    {"clip cutting the text", "WWWWWW", {100, 30, 124, 44}, TextLeft, Affine2D::translation(0.3, 0.6), false,
     Colour::opaque(0, 255, 0), false, false},
    {"right and bottom, two lines", "Right\nSecond line", {10, 10, 250, 110}, TextRight | TextBottom | TextNoClip,
     Affine2D::identity(), false, Colour::opaque(0, 200, 255), false, true},
    {"centred lines", "World Map : defaultmap\nPoint List : a.txt", {0, 0, 1, 1}, TextCenter | TextNoClip,
     Affine2D::translation(150.25, 40.5), false, Colour::opaque(255, 0, 0), false, true},
    {"word break at the width", "a long label that wraps at the width of its box", {12, 8, 112, 118},
     TextWordBreak | TextCenter | TextVCenter, Affine2D::identity(), false, Colour::opaque(255, 128, 0), false, true},
    {"turned and scaled", "Turned 30", {0, 0, 1, 1}, TextCenter | TextVCenter | TextNoClip,
     Affine2D::scaling(1.5, 1.5) * Affine2D::rotationZ(kTurn) * Affine2D::translation(140, 60), true,
     Colour::opaque(200, 255, 200), true, false},
    {"turned, glyphs apart", "T u r n", {0, 0, 1, 1}, TextCenter | TextVCenter | TextNoClip,
     Affine2D::scaling(1.5, 1.5) * Affine2D::rotationZ(-kTurn) * Affine2D::translation(150, 70), false,
     Colour::opaque(255, 255, 255), true, true},
    {"Latin letters on one line", "Z\xC3\xBCrich K\xC3\xB6ln \xC3\x86r\xC3\xB8 \xC3\x9F \xC5\x81\xC3\xB3" "d\xC5\xBA", {20, 30, 290, 80},
     TextLeft | TextNoClip, Affine2D::translation(0.25, 0.5), false, Colour::opaque(255, 255, 255), false, true},
    {"accents and a dash", "Z\xC3\xBCrich \xE2\x80\x93 K\xC3\xB6ln", {30, 40, 280, 90}, TextLeft | TextNoClip,
     Affine2D::translation(0.5, 0.25), false, Colour::opaque(255, 255, 255), false, true},
    {"overlapping italic glyphs", "ffWAVAfij//", {5, 5, 295, 115}, TextCenter | TextVCenter, Affine2D::identity(),
     true, Colour::opaque(255, 255, 255), false, true},
    {"half transparent", "Half", {40, 40, 200, 100}, TextLeft | TextNoClip, Affine2D::scaling(2, 2), false,
     Colour::fromArgb(128, 255, 64, 0), false, true},
    {"measure only draws nothing", "Nothing", {40, 40, 41, 41}, TextCalcRect | TextNoClip, Affine2D::identity(),
     false, Colour::opaque(255, 255, 255), false, false},
    // Glyphs at a negative half pixel go to the pixel above it (Cairo
    // rounds halves up): text cut by the window's left or top edge, and
    // descenders from above a band (whose rows start at 37) reaching into it.
    {"left edge at a negative half", "Hamburg", {0, 0, 200, 40}, TextLeft | TextNoClip,
     Affine2D::translation(-0.5, 50), false, Colour::opaque(255, 255, 255), false, true},
    {"top edge at a negative half, descenders", "gjpqy gjpqy", {0, 0, 200, 40}, TextLeft | TextNoClip,
     Affine2D::translation(30.25, 0), false, Colour::opaque(255, 255, 255), false, true, -0.5, -16},
    {"both edges at negative halves", "jpqy", {0, 0, 200, 40}, TextLeft | TextNoClip,
     Affine2D::translation(-0.5, 0), true, Colour::opaque(255, 255, 255), false, true, -0.5, -16},
    {"descenders into a band from a half above it", "gjpqy gjpqy", {0, 0, 200, 40}, TextLeft | TextNoClip,
     Affine2D::translation(60.75, 0), false, Colour::opaque(255, 255, 255), false, true, 36.5, -16},
};

// One line of Latin (and common) characters is shaped without Pango's
// layout: not lines, wrapping, or the dash of General Punctuation.
bool ShapedAlone(const Case& c)
{
    return c.composited && c.text.find('\n') == std::string::npos && !(c.format & TextWordBreak) &&
           c.text.find("\xE2\x80\x93") == std::string::npos;
}

// The case's transform, moved to its baseline's row when it has one.
Affine2D TransformOf(const Font& font, const Case& c)
{
    if (!std::isfinite(c.baselineAt)) return c.transform;
    PangoLayout* l = ReferenceLayout(font, c.text, c.rect, c.format);
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    const int units = pango_layout_get_baseline(l) - logical.y;
    g_object_unref(l);
    // Glyphs sit at the current point (Cairo's 24.8 fixed point) plus the
    // baseline: on the half exactly only for a baseline of whole 256ths.
    if (units % (PANGO_SCALE / 256) != 0) ADD_FAILURE() << c.name << ": baseline off the fixed point";
    const double baseline = units / double(PANGO_SCALE);
    return c.transform * Affine2D::translation(0, c.baselineAt - (c.rect.top + baseline) - c.transform.y0);
}

std::unique_ptr<Font> CaseFont(Device& dev, const Case& c)
{
    FontDesc d;
    d.height = c.fontHeight;
    d.faceName = "Arial";
    d.weight = c.italicBold ? 700 : 400;
    d.italic = c.italicBold;
    return Font::create(dev, d);
}

void Draw(Font& font, Sprite* sprite, const Case& c)
{
    IntRect r = c.rect;
    if (c.measureFirst) font.drawText(sprite, c.text, &r, TextCalcRect | TextNoClip, c.colour);
    if (sprite) sprite->setTransform(TransformOf(font, c));
    font.drawText(sprite, c.text, &r, c.format, c.colour);
}

IntRect DrawnRect(Font& font, const Case& c)
{
    IntRect r = c.rect;
    if (c.measureFirst) font.drawText(nullptr, c.text, &r, TextCalcRect | TextNoClip, c.colour);
    return r;
}

TEST(TextPixels, BackBufferMatchesPangosOwnDrawing)
{
    const int W = 300, H = 120;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto dev = MakeDevice(W, H);
        dev->clear(Colour::opaque(20, 40, 60));
        auto font = CaseFont(*dev, c);
        ASSERT_TRUE(font);
        Sprite sprite(*dev);
        sprite.begin(SpriteAlphaBlend);
        Draw(*font, &sprite, c);
        sprite.end();
        EXPECT_EQ(font->drawCounts().composited, c.composited ? 1u : 0u);
        EXPECT_EQ(font->drawCounts().shapedAlone, ShapedAlone(c) ? 1u : 0u);
        const FrameView fb = dev->backBuffer();

        cairo_surface_t* ref = cairo_image_surface_create(CAIRO_FORMAT_RGB24, W, H);
        cairo_t* cr = cairo_create(ref);
        cairo_set_source_rgb(cr, 20 / 255.0, 40 / 255.0, 60 / 255.0);
        cairo_paint(cr);
        if (!(c.format & TextCalcRect))
            ReferenceText(cr, *font, c.text, DrawnRect(*font, c), c.format, c.colour, TransformOf(*font, c));
        cairo_destroy(cr);
        cairo_surface_flush(ref);
        // Only the colour channels: the frame's top byte is unused.
        const int stride = cairo_image_surface_get_stride(ref);
        std::vector<uint32_t> a(static_cast<size_t>(W) * H), b(a.size());
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                a[static_cast<size_t>(y) * W + x] = fb.pixel(x, y) | 0xFF000000u;
                b[static_cast<size_t>(y) * W + x] =
                    reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(ref) + static_cast<size_t>(y) * stride)[x] |
                    0xFF000000u;
            }
        cairo_surface_destroy(ref);
        const Difference d = Compare(reinterpret_cast<const uint8_t*>(a.data()), W * 4,
                                     reinterpret_cast<const uint8_t*>(b.data()), W * 4, W, H);
        EXPECT_LE(d.most, 2) << "at " << d.x << "," << d.y;
        if (!(c.format & TextCalcRect)) {
            EXPECT_GT(d.inked, 20);
        }
    }
}

// Into a band of a layer (rows 37 .. 96, origin (0, 37)) on a transparent
// layer: the band's rows as Pango draws the whole, nothing outside them.
TEST(TextPixels, LayerBandMatchesPangosOwnDrawing)
{
    const int W = 300, H = 120, top = 37, rows = 60;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto dev = MakeDevice(W, H);
        auto font = CaseFont(*dev, c);
        ASSERT_TRUE(font);
        auto whole = Overlay::create(W, H);
        ASSERT_TRUE(whole);
        auto band = Overlay::band(*whole, top, rows);
        ASSERT_TRUE(band);
        Sprite sprite(*dev);
        sprite.setTarget(band.get());
        sprite.begin(SpriteAlphaBlend);
        Draw(*font, &sprite, c);
        sprite.end();
        // Texts wholly above the band are not drawn at all.
        const Font::DrawCounts& counts = font->drawCounts();
        if (counts.composited + counts.throughPango > 0) {
            EXPECT_EQ(counts.composited, c.composited ? 1u : 0u);
            EXPECT_EQ(counts.shapedAlone, ShapedAlone(c) ? 1u : 0u);
        }
        sprite.setTarget(nullptr);
        cairo_surface_flush(band->surface());
        whole->pixelsChanged();

        cairo_surface_t* ref = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
        cairo_t* cr = cairo_create(ref);
        if (!(c.format & TextCalcRect))
            ReferenceText(cr, *font, c.text, DrawnRect(*font, c), c.format, c.colour, TransformOf(*font, c));
        cairo_destroy(cr);
        cairo_surface_flush(ref);
        cairo_surface_t* got = whole->surface();
        cairo_surface_flush(got);
        const int gs = cairo_image_surface_get_stride(got), rs = cairo_image_surface_get_stride(ref);
        const uint8_t* g = cairo_image_surface_get_data(got);
        const uint8_t* r = cairo_image_surface_get_data(ref);
        const Difference in = Compare(g + static_cast<size_t>(top) * gs, gs, r + static_cast<size_t>(top) * rs, rs, W, rows);
        EXPECT_LE(in.most, 2) << "at " << in.x << "," << in.y + top;
        // Rows outside the band stay transparent.
        std::vector<uint32_t> clear(static_cast<size_t>(W) * H, 0u);
        const Difference above = Compare(g, gs, reinterpret_cast<const uint8_t*>(clear.data()), W * 4, W, top);
        EXPECT_EQ(above.most, 0);
        const Difference below = Compare(g + static_cast<size_t>(top + rows) * gs, gs,
                                         reinterpret_cast<const uint8_t*>(clear.data()), W * 4, W, H - top - rows);
        EXPECT_EQ(below.most, 0);
        cairo_surface_destroy(ref);
    }
}

// Which texts may be drawn without the text lock (on any thread, beside
// others): one line of Latin and common characters, valid UTF-8.
TEST(TextPixels, LatinLinesAreKnownFromTheirText)
{
    const struct {
        const char* text;
        bool latin;
    } cases[] = {
        {"P0012345", true},
        {"Z\xC3\xBCrich \xC3\x86r\xC3\xB8 \xC5\x81\xC3\xB3" "d\xC5\xBA 45\xC2\xB0", true},  // Latin-1 and Extended-A
        {"\xC9\x8F", true},                        // U+024F, the last of Extended-B
        {"\xC9\x90", false},                       // U+0250, IPA
        {"", false},
        {"two\nlines", false},
        {"tab\there", false},
        {"\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", false},  // Cyrillic
        {"\xE6\x9D\xB1\xE4\xBA\xAC", false},       // CJK
        {"Z\xE2\x80\x93K", false},                 // en dash
        {"soft\xC2\xADhyphen", false},             // U+00AD
        {"\xC2\xA9 2026", false},                  // may show as an emoji
        {"\xC0\xAF", false},                       // overlong '/'
        {"cut \xC3", false},                       // cut sequence
        {"\xC2\x85", false},                       // C1 control
    };
    for (const auto& c : cases) EXPECT_EQ(Font::LatinLine(c.text), c.latin) << c.text;
    EXPECT_TRUE(Font::LatinLine(std::string(4096, 'a')));
    EXPECT_FALSE(Font::LatinLine(std::string(4097, 'a')));  // laid out: cut labels are shorter
}

}  // namespace
