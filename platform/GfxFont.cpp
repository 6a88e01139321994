#include "GfxFont.h"
#include "GfxSprite.h"

#include <pango/pangocairo.h>
#include <pixman.h>

#include <algorithm>
#include <condition_variable>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace gfx {

namespace {

// Pango's font maps share Cairo's font faces, scaled fonts and FreeType
// library, and Cairo (1.16) does not guard their making, opening and
// freeing against other threads: fonts of their own maps made, used and
// freed on several threads at once crash it, in drawing any text. So each
// Font call into Pango or Cairo's text holds this lock, on every thread.
// Latin text of one line needs none of that to be drawn: it is shaped from
// its font's own data (FastShaper) and composited from the font's own glyph
// images without the lock.
// Workers take the lock in turn, so that one drawing a stream of labels
// cannot hold off another by taking it back at once; the UI thread (the
// fonts of the process's map) takes it ahead of every waiting worker, so it
// waits for one hold at most. A hold lays out or draws one text, or makes
// or frees one font: short.
class TextLock {
public:
    void lock(bool urgent)
    {
        std::unique_lock<std::mutex> hold(mutex_);
        if (urgent) {
            ++urgentWaiting_;
            turn_.wait(hold, [&] { return !held_; });
            --urgentWaiting_;
        } else {
            const uint64_t ticket = next_++;
            turn_.wait(hold, [&] { return !held_ && urgentWaiting_ == 0 && serving_ == ticket; });
            ++serving_;
        }
        held_ = true;
    }
    void unlock()
    {
        bool waiters;
        {
            const std::lock_guard<std::mutex> hold(mutex_);
            held_ = false;
            waiters = urgentWaiting_ > 0 || next_ != serving_;
        }
        if (waiters) turn_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable turn_;
    bool held_ = false;
    int urgentWaiting_ = 0;
    uint64_t next_ = 0, serving_ = 0;  // tickets given, and admitted
};

// Never destroyed: a band let go may still draw as the process ends.
TextLock& TheTextLock()
{
    static TextLock* const lock = new TextLock;
    return *lock;
}


// One font map for the process (UI thread only), independent of any display.
PangoFontMap* FontMap()
{
    static PangoFontMap* map = pango_cairo_font_map_new();
    return map;
}

const char* GenericFamily(unsigned pitchAndFamily)
{
    switch (pitchAndFamily & 0xF0) {
    case FamilyRoman: return "Serif";
    case FamilyModern: return "Monospace";
    default: return "Sans";
    }
}

constexpr size_t kMaxCachedLayouts = 4096;
// A layout costs some tens of bytes per character: long texts are laid out
// in the scratch layout only, and the cached ones hold at most this many
// bytes of text together.
constexpr size_t kMaxCachedTextBytes = 1024;
constexpr size_t kMaxCachedBytes = size_t{1} << 20;

// Printable ASCII: one line, one paragraph, so the alignment and the
// paragraph mode do not change its layout.
bool PlainLine(std::string_view text)
{
    for (char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// Cairo's conversion of a device coordinate to its 24.8 fixed point and back
// (the current point is kept so).
int32_t ToFixed(double d)
{
    const double magic = static_cast<double>(1LL << (52 - 8)) * 1.5;
    const double sum = d + magic;
    uint64_t bits;
    std::memcpy(&bits, &sum, sizeof bits);
    return static_cast<int32_t>(static_cast<uint32_t>(bits & 0xFFFFFFFFu));
}

double ThroughFixed(double d) { return ToFixed(d) / 256.0; }

// Cairo's rounding of a glyph's device position to the pixel it composites
// the glyph at: halves go up (-0.5 to 0), where std::lround takes them away
// from zero.
int RoundHalfUp(double d)
{
    const double f = std::floor(d);
    return static_cast<int>(d - f >= 0.5 ? f + 1.0 : f);
}

// The current point as Pango reads it back: to the device, through Cairo's
// fixed point, and back to user space.
bool BasePoint(const cairo_matrix_t& ctm, double x, double y, double& baseX, double& baseY)
{
    baseX = x;
    baseY = y;
    const bool identity = ctm.xx == 1 && ctm.yx == 0 && ctm.xy == 0 && ctm.yy == 1 && ctm.x0 == 0 && ctm.y0 == 0;
    if (identity) {
        baseX = ThroughFixed(baseX);
        baseY = ThroughFixed(baseY);
        return true;
    }
    cairo_matrix_t inverse = ctm;
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return false;
    cairo_matrix_transform_point(&ctm, &baseX, &baseY);
    baseX = ThroughFixed(baseX);
    baseY = ThroughFixed(baseY);
    cairo_matrix_transform_point(&inverse, &baseX, &baseY);
    return true;
}

struct GlyphKey {
    PangoFont* font;
    unsigned glyph;
    double xx, yx, xy, yy;
    bool operator==(const GlyphKey& o) const
    {
        return font == o.font && glyph == o.glyph && xx == o.xx && yx == o.yx && xy == o.xy && yy == o.yy;
    }
};

struct GlyphKeyHash {
    size_t operator()(const GlyphKey& k) const
    {
        size_t h = std::hash<const void*>()(k.font) ^ (std::hash<unsigned>()(k.glyph) * 0x9E3779B97F4A7C15ull);
        for (double d : {k.xx, k.yx, k.xy, k.yy}) h = h * 31 + std::hash<double>()(d);
        return h;
    }
};

// A glyph's coverage as Cairo composites it, placed relative to the glyph's
// rounded device position.
struct GlyphImage {
    pixman_image_t* image = nullptr;  // a8; null: nothing to draw
    int dx = 0, dy = 0;
    bool drawable = true;  // false: colour or unreadable, left to Pango
    // Cairo's device box of the glyph's outline from its origin, in its
    // 24.8 fixed point; known only for an unturned ctm.
    bool boxKnown = false;
    int32_t box[4] = {0, 0, 0, 0};
};

constexpr size_t kMaxGlyphImages = 2048;

// Code points shaped without the layout: through Latin Extended-B, but for
// controls, the soft hyphen (shown only at a break) and the two signs that
// may show as emoji.
constexpr unsigned kLatinChars = 0x250;
bool LatinChar(unsigned c)
{
    return c >= 0x20 && c < kLatinChars && !(c >= 0x7F && c < 0xA0) && c != 0xAD && c != 0xA9 && c != 0xAE;
}

// The code point at text[i] (UTF-8), i moved past it; false for one that is
// not LatinChar or not valid UTF-8.
bool NextLatinChar(std::string_view text, size_t& i, unsigned& c)
{
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
        c = b;
        i += 1;
    } else if ((b & 0xE0) == 0xC0 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
        c = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
        i += 2;
        if (c < 0x80) return false;  // overlong
    } else {
        return false;
    }
    return LatinChar(c);
}

}  // namespace

// The text lock as a font takes it: urgent for the fonts of the process's
// map, which only the UI thread uses.
struct Font::TextTurn {
    bool urgent;
    void lock() const { TheTextLock().lock(urgent); }
    void unlock() const { TheTextLock().unlock(); }
};

Font::TextTurn Font::turn() const { return TextTurn{ownMap_ == nullptr}; }

struct Font::GlyphImages {
    std::unordered_map<GlyphKey, GlyphImage, GlyphKeyHash> images;
    // The target as a pixman image, while it stays the same.
    cairo_surface_t* target = nullptr;
    unsigned char* targetData = nullptr;
    int targetWidth = 0, targetHeight = 0, targetStride = 0;
    cairo_format_t targetFormat = CAIRO_FORMAT_INVALID;
    pixman_image_t* targetImage = nullptr;
    Colour solidColour;
    pixman_image_t* solid = nullptr;
    std::vector<uint32_t> maskBits;

    struct Placed {
        const GlyphImage* image;
        int x, y;              // the image's top left
        int originX, originY;  // the glyph's rounded device position
        int run;
    };
    std::vector<Placed> placed;
    // A run's glyphs (placed[first, end)), their extent, and whether Cairo
    // would draw them through the sum of their coverage.
    struct RunPlan {
        size_t first, end;
        int x0, y0, x1, y1;
        bool throughSum;
    };
    std::vector<RunPlan> runs;
    // What the planned runs are drawn onto, and in; the text's matrix and
    // current point.
    pixman_image_t* dest = nullptr;
    pixman_image_t* source = nullptr;
    cairo_matrix_t ctm{};
    double baseX = 0, baseY = 0;

    ~GlyphImages()
    {
        clearImages();
        if (targetImage) pixman_image_unref(targetImage);
        if (solid) pixman_image_unref(solid);
    }
    void clearImages()
    {
        for (auto& g : images) {
            if (g.second.image) pixman_image_unref(g.second.image);
            g_object_unref(g.first.font);
        }
        images.clear();
    }

    // The glyph drawn alone by Cairo as Pango draws it (the font's scaled
    // font installed under the ctm), at a whole device pixel; null when not
    // captured yet.
    const GlyphImage* lookup(PangoFont* font, unsigned glyph, const cairo_matrix_t& ctm) const
    {
        const auto it = images.find(GlyphKey{font, glyph, ctm.xx, ctm.yx, ctm.xy, ctm.yy});
        return it == images.end() ? nullptr : &it->second;
    }
    // Captures it. Under the text lock.
    const GlyphImage& add(PangoFont* font, cairo_scaled_font_t* scaled, unsigned glyph, const cairo_matrix_t& ctm)
    {
        // Held, so that no other font takes its address while it is a key.
        g_object_ref(font);
        return images.emplace(GlyphKey{font, glyph, ctm.xx, ctm.yx, ctm.xy, ctm.yy}, capture(scaled, glyph, ctm))
            .first->second;
    }

    // Starts placing a text at the current point (x, y) under m onto cr's
    // image target; false where the target is not one or m is singular.
    // `take`: how to take the text lock to free images; null: it is held.
    bool begin(cairo_t* cr, const Affine2D& m, double x, double y, const TextTurn* take)
    {
        dest = targetOf(cr);
        if (!dest) return false;
        cairo_matrix_init(&ctm, m.xx, m.yx, m.xy, m.yy, m.x0, m.y0);
        if (!BasePoint(ctm, x, y, baseX, baseY)) return false;
        if (images.size() >= kMaxGlyphImages) {
            if (!take) {
                clearImages();
            } else {
                const std::lock_guard<const TextTurn> hold(*take);
                clearImages();
            }
        }
        placed.clear();
        return true;
    }

    // Plans the placed glyphs' runs in the colour; false where the clip may
    // cut them (left to Cairo).
    bool plan(const IntRect* clip, Colour colour)
    {
        if (clip) {
            // A clip that covers every pixel of the text changes nothing; one
            // that might cut it (or is turned) is left to Cairo.
            if (ctm.xy != 0 || ctm.yx != 0) return false;
            double cx0 = clip->left, cy0 = clip->top, cx1 = clip->right, cy1 = clip->bottom;
            cairo_matrix_transform_point(&ctm, &cx0, &cy0);
            cairo_matrix_transform_point(&ctm, &cx1, &cy1);
            for (const auto& p : placed)
                if (!(std::min(cx0, cx1) <= p.x && std::max(cx0, cx1) >= p.x + pixman_image_get_width(p.image->image) &&
                      std::min(cy0, cy1) <= p.y && std::max(cy0, cy1) >= p.y + pixman_image_get_height(p.image->image))) {
                    return false;
                }
        }
        // Each run planned before anything is drawn. Pixels of two glyphs that
        // meet are drawn as Cairo's own test of their boxes tells; where those
        // boxes are not known (turned glyphs), the text is left to Pango.
        using RunPlan = GlyphImages::RunPlan;
        runs.clear();
        for (size_t first = 0; first < placed.size();) {
            RunPlan plan{first, first, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, true};
            bool pixelsMeet = false, boxesMeet = false, boxesKnown = true;
            int32_t bx0 = INT32_MAX, by0 = INT32_MAX, bx1 = INT32_MIN, by1 = INT32_MIN;
            size_t& end = plan.end;
            for (; end < placed.size() && placed[end].run == placed[first].run; ++end) {
                const auto& p = placed[end];
                const int px1 = p.x + pixman_image_get_width(p.image->image);
                const int py1 = p.y + pixman_image_get_height(p.image->image);
                if (px1 > plan.x0 && p.x < plan.x1 && py1 > plan.y0 && p.y < plan.y1) {
                    for (size_t i = first; i < end && !pixelsMeet; ++i) {
                        const auto& q = placed[i];
                        pixelsMeet = px1 > q.x && p.x < q.x + pixman_image_get_width(q.image->image) && py1 > q.y &&
                                     p.y < q.y + pixman_image_get_height(q.image->image);
                    }
                }
                plan.x0 = std::min(plan.x0, p.x);
                plan.y0 = std::min(plan.y0, p.y);
                plan.x1 = std::max(plan.x1, px1);
                plan.y1 = std::max(plan.y1, py1);
                if (!p.image->boxKnown) {
                    boxesKnown = false;
                    continue;
                }
                const int32_t gx0 = p.originX * 256 + p.image->box[0], gy0 = p.originY * 256 + p.image->box[1];
                const int32_t gx1 = p.originX * 256 + p.image->box[2], gy1 = p.originY * 256 + p.image->box[3];
                if (!boxesMeet && gx0 != gx1 && gy0 != gy1) boxesMeet = gx1 > bx0 && gx0 < bx1 && gy1 > by0 && gy0 < by1;
                bx0 = std::min(bx0, gx0);
                by0 = std::min(by0, gy0);
                bx1 = std::max(bx1, gx1);
                by1 = std::max(by1, gy1);
            }
            if (pixelsMeet && !boxesKnown) return false;
            plan.throughSum = !pixelsMeet || boxesMeet;
            runs.push_back(plan);
            first = end;
        }

        source = solidOf(colour);
        return source != nullptr;
    }

    static GlyphImage capture(cairo_scaled_font_t* scaled, unsigned glyph, const cairo_matrix_t& ctm)
    {
        GlyphImage out;
        cairo_glyph_t g{glyph, 0.0, 0.0};
        cairo_text_extents_t te;
        cairo_scaled_font_glyph_extents(scaled, &g, 1, &te);
        // The ink box under the ctm, with room for rounding and antialiasing.
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        for (int i = 0; i < 4; ++i) {
            double px = te.x_bearing + ((i & 1) ? te.width : 0.0), py = te.y_bearing + ((i & 2) ? te.height : 0.0);
            cairo_matrix_transform_distance(&ctm, &px, &py);
            minX = std::min(minX, px);
            maxX = std::max(maxX, px);
            minY = std::min(minY, py);
            maxY = std::max(maxY, py);
        }
        if (!(maxX - minX < 4096 && maxY - minY < 4096)) {
            out.drawable = false;
            return out;
        }
        const int margin = 4;
        const int ox = margin - static_cast<int>(std::floor(minX)), oy = margin - static_cast<int>(std::floor(minY));
        const int w = ox + static_cast<int>(std::ceil(maxX)) + margin, h = oy + static_cast<int>(std::ceil(maxY)) + margin;
        cairo_surface_t* surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(surf);
        cairo_matrix_t m = ctm;
        m.x0 = ox;
        m.y0 = oy;
        cairo_set_matrix(cr, &m);
        cairo_set_scaled_font(cr, scaled);
        cairo_set_source_rgba(cr, 1, 1, 1, 1);
        cairo_show_glyphs(cr, &g, 1);
        if (ctm.xy == 0 && ctm.yx == 0) {
            cairo_text_extents_t de;
            cairo_scaled_font_glyph_extents(cairo_get_scaled_font(cr), &g, 1, &de);
            const double ax = de.x_bearing * ctm.xx, bx = (de.x_bearing + de.width) * ctm.xx;
            const double ay = de.y_bearing * ctm.yy, by = (de.y_bearing + de.height) * ctm.yy;
            out.box[0] = ToFixed(std::min(ax, bx));
            out.box[1] = ToFixed(std::min(ay, by));
            out.box[2] = ToFixed(std::max(ax, bx));
            out.box[3] = ToFixed(std::max(ay, by));
            out.boxKnown = true;
        }
        cairo_destroy(cr);
        cairo_surface_flush(surf);
        if (cairo_surface_status(surf) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surf);
            out.drawable = false;
            return out;
        }
        const unsigned char* data = cairo_image_surface_get_data(surf);
        const int stride = cairo_image_surface_get_stride(surf);
        int x0 = w, y0 = h, x1 = -1, y1 = -1;
        for (int y = 0; y < h; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
            for (int x = 0; x < w; ++x) {
                const uint32_t p = row[x];
                const uint32_t a = p >> 24;
                // White over nothing is grey coverage: anything else is a
                // colour glyph.
                if (((p >> 16) & 0xFF) != a || ((p >> 8) & 0xFF) != a || (p & 0xFF) != a) out.drawable = false;
                if (a) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
            }
        }
        // Coverage on the edge may have been cut: leave such a glyph to Pango.
        if (x1 >= 0 && (x0 == 0 || y0 == 0 || x1 == w - 1 || y1 == h - 1)) out.drawable = false;
        if (out.drawable && x1 >= 0) {
            const int iw = x1 - x0 + 1, ih = y1 - y0 + 1;
            out.image = pixman_image_create_bits(PIXMAN_a8, iw, ih, nullptr, 0);
            if (!out.image) {
                out.drawable = false;
            } else {
                uint8_t* bits = reinterpret_cast<uint8_t*>(pixman_image_get_data(out.image));
                const int bstride = pixman_image_get_stride(out.image);
                for (int y = 0; y < ih; ++y) {
                    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y0 + y) * stride);
                    for (int x = 0; x < iw; ++x) bits[static_cast<size_t>(y) * bstride + x] = static_cast<uint8_t>(row[x0 + x] >> 24);
                }
                out.dx = x0 - ox;
                out.dy = y0 - oy;
            }
        }
        cairo_surface_destroy(surf);
        return out;
    }

    // cr's target as a pixman image over its pixels; null for anything but
    // an unscaled, unshifted 32-bit image surface.
    pixman_image_t* targetOf(cairo_t* cr)
    {
        cairo_surface_t* t = cairo_get_target(cr);
        if (cairo_surface_get_type(t) != CAIRO_SURFACE_TYPE_IMAGE) return nullptr;
        const cairo_format_t f = cairo_image_surface_get_format(t);
        if (f != CAIRO_FORMAT_ARGB32 && f != CAIRO_FORMAT_RGB24) return nullptr;
        double ox, oy, sx, sy;
        cairo_surface_get_device_offset(t, &ox, &oy);
        cairo_surface_get_device_scale(t, &sx, &sy);
        if (ox != 0 || oy != 0 || sx != 1 || sy != 1) return nullptr;
        unsigned char* data = cairo_image_surface_get_data(t);
        const int w = cairo_image_surface_get_width(t), h = cairo_image_surface_get_height(t);
        const int stride = cairo_image_surface_get_stride(t);
        if (!data) return nullptr;
        if (targetImage && t == target && data == targetData && w == targetWidth && h == targetHeight &&
            stride == targetStride && f == targetFormat)
            return targetImage;
        if (targetImage) pixman_image_unref(targetImage);
        targetImage = pixman_image_create_bits(f == CAIRO_FORMAT_ARGB32 ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8, w, h,
                                               reinterpret_cast<uint32_t*>(data), stride);
        target = t;
        targetData = data;
        targetWidth = w;
        targetHeight = h;
        targetStride = stride;
        targetFormat = f;
        return targetImage;
    }

    // Cairo's solid source for the colour.
    pixman_image_t* solidOf(Colour c)
    {
        if (solid && c == solidColour) return solid;
        if (solid) pixman_image_unref(solid);
        const double a = c.a() / 255.0;
        auto shortOf = [](double d) { return static_cast<uint16_t>(d * 65535.0 + 0.5); };
        pixman_color_t pc;
        pc.red = shortOf(c.r() / 255.0 * a);
        pc.green = shortOf(c.g() / 255.0 * a);
        pc.blue = shortOf(c.b() / 255.0 * a);
        pc.alpha = shortOf(a);
        solid = pixman_image_create_solid_fill(&pc);
        solidColour = c;
        return solid;
    }
};

// Longest text shaped without the layout (a label is cut to what can show).
constexpr size_t kMaxFastBytes = 4096;

struct Font::FastShaper {
    PangoFont* font = nullptr;              // every covered character's, held
    cairo_scaled_font_t* scaled = nullptr;  // the font's own
    // How Pango analyses a text with a Latin letter, and one without.
    PangoAnalysis letters{}, others{};
    bool covered[kLatinChars] = {};  // LatinChar characters the font shapes alone
    // The line as the layout places it, Pango units.
    int lineX = 0, lineY = 0, lineHeight = 0, baseline = 0;
    PangoGlyphString* glyphs = nullptr;
    std::string shaped;  // the text in `glyphs`
    bool haveShaped = false;

    ~FastShaper()
    {
        if (glyphs) pango_glyph_string_free(glyphs);
        if (font) g_object_unref(font);
    }
};

std::string TruncateUtf8(std::string_view s, size_t maxChars)
{
    size_t chars = 0, i = 0;
    while (i < s.size()) {
        if (chars == maxChars) break;
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = 1;
        if (c >= 0xF0) len = 4;
        else if (c >= 0xE0) len = 3;
        else if (c >= 0xC0) len = 2;
        if (i + len > s.size()) len = s.size() - i;
        i += len;
        ++chars;
    }
    return std::string(s.substr(0, i));
}

void FontDesc::setFaceName(std::string_view utf8) { faceName = TruncateUtf8(utf8, kMaxFaceNameChars); }

std::unique_ptr<Font> Font::create(Device& device, const FontDesc& desc, Result* result)
{
    return make(device, desc, result, false);
}

std::unique_ptr<Font> Font::createWithOwnFontMap(Device& device, const FontDesc& desc, Result* result)
{
    return make(device, desc, result, true);
}

std::unique_ptr<Font> Font::make(Device& device, const FontDesc& desc, Result* result, bool ownMap)
{
    if (desc.height < -4096 || desc.height > 4096) {
        if (result) *result = Result::InvalidCall;
        return nullptr;
    }
    std::unique_ptr<Font> f(new Font());
    const TextTurn turn{!ownMap};
    const std::lock_guard<const TextTurn> hold(turn);
    f->device_ = &device;
    f->desc_ = desc;
    f->desc_.faceName = TruncateUtf8(desc.faceName, FontDesc::kMaxFaceNameChars);
    std::string face = f->desc_.faceName;
    // Commas would start another family in the list.
    std::replace(face.begin(), face.end(), ',', ' ');
    f->families_ = face.empty() ? GenericFamily(desc.pitchAndFamily)
                                : face + "," + GenericFamily(desc.pitchAndFamily);
    if (std::string(GenericFamily(desc.pitchAndFamily)) != "Sans") f->families_ += ",Sans";

    if (ownMap) f->ownMap_ = pango_cairo_font_map_new();
    f->context_ = pango_font_map_create_context(ownMap ? f->ownMap_ : FontMap());
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(f->context_, opts);
    cairo_font_options_destroy(opts);
    pango_context_set_round_glyph_positions(f->context_, FALSE);

    PangoFontDescription* pd = pango_font_description_new();
    pango_font_description_set_family(pd, f->families_.c_str());
    const int weight = desc.weight <= 0 ? 400 : std::clamp(desc.weight, 100, 1000);
    pango_font_description_set_weight(pd, static_cast<PangoWeight>(weight));
    pango_font_description_set_style(pd, desc.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);

    // Cell height: find the em size whose ascent + descent is the height.
    const double reference = 100.0;
    pango_font_description_set_absolute_size(pd, reference * PANGO_SCALE);
    PangoFontMetrics* m = pango_context_get_metrics(f->context_, pd, nullptr);
    const double refAscent = pango_font_metrics_get_ascent(m) / double(PANGO_SCALE);
    const double refDescent = pango_font_metrics_get_descent(m) / double(PANGO_SCALE);
    double refLine = pango_font_metrics_get_height(m) / double(PANGO_SCALE);
    pango_font_metrics_unref(m);
    if (refLine <= 0) refLine = refAscent + refDescent;
    double em = 12.0;
    if (desc.height < 0) em = -desc.height;
    else if (desc.height > 0 && refAscent + refDescent > 0) em = desc.height * reference / (refAscent + refDescent);
    pango_font_description_set_absolute_size(pd, em * PANGO_SCALE);
    f->pangoDesc_ = pd;
    const double k = em / reference;
    f->metrics_ = FontMetrics{em, refAscent * k, refDescent * k, refLine * k};
    if (result) *result = Result::Ok;
    return f;
}

Font::~Font()
{
    const TextTurn turn = this->turn();
    const std::lock_guard<const TextTurn> hold(turn);
    fast_.reset();
    glyphs_.reset();  // holds fonts of the font map
    for (auto& l : layouts_) g_object_unref(l.second);
    if (scratch_) g_object_unref(scratch_);
    if (pangoDesc_) pango_font_description_free(pangoDesc_);
    if (context_) g_object_unref(context_);
    if (ownMap_) g_object_unref(ownMap_);
}

void Font::dropLayouts()
{
    const TextTurn turn = this->turn();
    const std::lock_guard<const TextTurn> hold(turn);
    for (auto& l : layouts_) g_object_unref(l.second);
    layouts_.clear();
    cachedBytes_ = 0;
    if (scratch_) g_object_unref(scratch_);
    scratch_ = nullptr;
    scratchKey_.clear();
}

PangoLayout* Font::layout(std::string_view text, unsigned format, int wrapWidth)
{
    const bool wraps = (format & TextWordBreak) && wrapWidth > 0;
    std::string key(text);
    key += '\x1f';
    if (!PlainLine(text) || wraps) {
        key += (format & TextSingleLine) ? 'S' : 'M';
        key += (format & TextCenter) ? 'C' : (format & TextRight) ? 'R' : 'L';
        if (wraps) key += std::to_string(wrapWidth);
    }
    // Each text of many more than the cache holds is seldom drawn again but
    // right after its measuring: one layout, laid out again for each new text.
    if (scratch_ && key == scratchKey_) return scratch_;
    auto it = layouts_.find(key);
    if (it != layouts_.end()) return it->second;
    PangoLayout* l = nullptr;
    const bool cached = layouts_.size() < kMaxCachedLayouts && key.size() <= kMaxCachedTextBytes &&
                        cachedBytes_ + key.size() <= kMaxCachedBytes;
    if (cached) {
        l = pango_layout_new(context_);
        pango_layout_set_font_description(l, pangoDesc_);
    } else {
        if (!scratch_) {
            scratch_ = pango_layout_new(context_);
            pango_layout_set_font_description(scratch_, pangoDesc_);
        }
        l = scratch_;
    }
    pango_layout_set_single_paragraph_mode(l, (format & TextSingleLine) ? TRUE : FALSE);
    pango_layout_set_alignment(l, (format & TextCenter)  ? PANGO_ALIGN_CENTER
                                  : (format & TextRight) ? PANGO_ALIGN_RIGHT
                                                         : PANGO_ALIGN_LEFT);
    pango_layout_set_width(l, wraps ? wrapWidth * PANGO_SCALE : -1);
    pango_layout_set_wrap(l, wraps ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_WORD);
    // Invalid UTF-8 would make Pango complain and draw nothing: make it valid.
    gchar* valid = g_utf8_make_valid(key.data(), static_cast<gssize>(text.size()));
    pango_layout_set_text(l, valid, -1);
    g_free(valid);
    if (l == scratch_) {
        scratchKey_ = std::move(key);
    } else {
        cachedBytes_ += key.size();
        layouts_.emplace(std::move(key), l);
    }
    return l;
}

namespace {

// The one run Pango's layout makes of a one-line text, with what drawText
// reads of the layout; false where the layout is more than that.
struct SampleRun {
    PangoAnalysis analysis{};
    PangoRectangle line{};
    int baseline = 0;
    PangoGlyphString* glyphs = nullptr;  // the layout's
};

bool LayOutSample(PangoLayout* l, const char* text, SampleRun& out)
{
    pango_layout_set_text(l, text, -1);
    if (pango_layout_get_line_count(l) != 1) return false;
    PangoLayoutLine* line = pango_layout_get_line_readonly(l, 0);
    if (!line || !line->runs || line->runs->next) return false;
    const PangoGlyphItem* run = static_cast<const PangoGlyphItem*>(line->runs->data);
    const PangoAnalysis& a = run->item->analysis;
    // (Pango marks its items with flags of its own: only these change the shaping.)
    const unsigned shapingFlags =
        PANGO_ANALYSIS_FLAG_CENTERED_BASELINE | PANGO_ANALYSIS_FLAG_IS_ELLIPSIS | PANGO_ANALYSIS_FLAG_NEED_HYPHEN;
    if (!a.font || a.extra_attrs || (a.flags & shapingFlags) || a.level || run->y_offset || run->start_x_offset ||
        run->end_x_offset || run->item->offset != 0 || run->item->length != static_cast<int>(std::strlen(text)))
        return false;
    PangoLayoutIter* iter = pango_layout_get_iter(l);
    pango_layout_iter_get_line_extents(iter, nullptr, &out.line);
    out.baseline = pango_layout_iter_get_baseline(iter);
    pango_layout_iter_free(iter);
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    if (logical.x != out.line.x || logical.y != out.line.y || logical.width != out.line.width ||
        logical.height != out.line.height || logical.width != pango_glyph_string_get_width(run->glyphs))
        return false;
    out.analysis = a;
    out.analysis.flags = 0;
    out.glyphs = run->glyphs;
    return true;
}

bool SameGlyphs(const PangoGlyphString* a, const PangoGlyphString* b)
{
    if (a->num_glyphs != b->num_glyphs) return false;
    for (int i = 0; i < a->num_glyphs; ++i) {
        const PangoGlyphInfo &x = a->glyphs[i], &y = b->glyphs[i];
        if (x.glyph != y.glyph || x.geometry.width != y.geometry.width || x.geometry.x_offset != y.geometry.x_offset ||
            x.geometry.y_offset != y.geometry.y_offset || a->log_clusters[i] != b->log_clusters[i])
            return false;
    }
    return true;
}

}  // namespace

void Font::prepareFast()
{
    fastTried_ = true;
    auto fs = std::make_unique<FastShaper>();
    PangoLayout* l = pango_layout_new(context_);
    pango_layout_set_font_description(l, pangoDesc_);
    SampleRun letters, others;
    bool ok = LayOutSample(l, "Ag", letters);
    if (ok) fs->font = PANGO_FONT(g_object_ref(letters.analysis.font));
    ok = ok && LayOutSample(l, "0", others) && others.analysis.font == fs->font && letters.line.x == others.line.x &&
         letters.line.y == others.line.y && letters.line.height == others.line.height &&
         letters.baseline == others.baseline;
    if (ok) {
        fs->letters = letters.analysis;
        fs->others = others.analysis;
        fs->letters.font = fs->others.font = fs->font;
        fs->lineX = letters.line.x;
        fs->lineY = letters.line.y;
        fs->lineHeight = letters.line.height;
        fs->baseline = letters.baseline;
        fs->scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(fs->font));
        ok = fs->scaled && cairo_scaled_font_status(fs->scaled) == CAIRO_STATUS_SUCCESS;
    }
    if (ok) {
        // A character is covered where the layout would take it from this
        // font, under either analysis, and the font has a glyph for it.
        hb_font_t* hb = pango_font_get_hb_font(fs->font);
        PangoFontMap* map = pango_context_get_font_map(context_);
        PangoFontset* sets[2] = {
            pango_font_map_load_fontset(map, context_, pangoDesc_, fs->letters.language),
            pango_font_map_load_fontset(map, context_, pangoDesc_, fs->others.language)};
        for (unsigned c = 0; c < kLatinChars; ++c) {
            if (!LatinChar(c)) continue;
            hb_codepoint_t g = 0;
            bool covered = hb && hb_font_get_nominal_glyph(hb, c, &g);
            for (PangoFontset* set : sets) {
                PangoFont* f = set ? pango_fontset_get_font(set, c) : nullptr;
                covered = covered && f == fs->font;
                if (f) g_object_unref(f);
            }
            fs->covered[c] = covered;
        }
        for (PangoFontset* set : sets)
            if (set) g_object_unref(set);
    }
    if (ok) {
        // Checked against the layout, kerning and ligatures included.
        fs->glyphs = pango_glyph_string_new();
        fast_ = std::move(fs);
        for (const char* sample :
             {"Ag", "0", "The quick brown fox jumps over 13 lazy dogs.", " AVA To Wa. fi ffl ",
              "1/2 -3.5 (x) [y] {z} @#$%^&*_+=|\\~`'\"<>?;:,", "LTA 'Yo' \"W\" 77 ",
              "Z\xC3\xBCrich K\xC3\xB6ln \xC3\x86r\xC3\xB8 \xC3\xB1\xC3\x9F\xC3\xBF \xC5\x92uvre \xC4\xB1\xC5\x82",
              "45\xC2\xB0 \xC2\xBF\xC2\xA1 \xC3\x97\xC2\xA0\xC2\xB5"}) {
            // A text it leaves to the layout shows nothing.
            if (!shapeFast(sample)) continue;
            SampleRun run;
                    if (!LayOutSample(l, sample, run) || run.line.x != fast_->lineX || run.line.y != fast_->lineY ||
                run.line.height != fast_->lineHeight || run.baseline != fast_->baseline ||
                !SameGlyphs(fast_->glyphs, run.glyphs)) {
                fast_.reset();
                break;
            }
        }
    }
    g_object_unref(l);
}

bool Font::shapeFast(std::string_view text)
{
    FastShaper& fs = *fast_;
    if (fs.haveShaped && text == fs.shaped) return true;
    if (text.empty() || text.size() > kMaxFastBytes) return false;
    // Latin letters make the whole text Latin; without one it is Common.
    bool letter = false;
    unsigned c = 0;
    for (size_t i = 0; i < text.size();) {
        if (!NextLatinChar(text, i, c) || !fs.covered[c]) return false;
        letter = letter || g_unichar_get_script(c) == G_UNICODE_SCRIPT_LATIN;
    }
    fs.haveShaped = false;
    const int n = static_cast<int>(text.size());
    pango_shape_with_flags(text.data(), n, text.data(), n, letter ? &fs.letters : &fs.others, fs.glyphs,
                           PANGO_SHAPE_NONE);
    for (int i = 0; i < fs.glyphs->num_glyphs; ++i)
        if ((fs.glyphs->glyphs[i].glyph & PANGO_GLYPH_UNKNOWN_FLAG) &&
            fs.glyphs->glyphs[i].glyph != (0x20 | PANGO_GLYPH_UNKNOWN_FLAG))
            return false;
    fs.shaped.assign(text);
    fs.haveShaped = true;
    return true;
}

bool Font::LatinLine(std::string_view text)
{
    if (text.empty() || text.size() > kMaxFastBytes) return false;
    unsigned c = 0;
    for (size_t i = 0; i < text.size();)
        if (!NextLatinChar(text, i, c)) return false;
    return true;
}

bool Font::fastText(std::string_view text, unsigned format, int wrapWidth)
{
    // One line (no control characters), so the format does not change it.
    if ((format & TextWordBreak) && wrapWidth > 0) return false;
    if (!fastTried_) {
        const TextTurn turn = this->turn();
        const std::lock_guard<const TextTurn> hold(turn);
        prepareFast();
    }
    return fast_ && shapeFast(text);
}

IntRect Font::measure(std::string_view text)
{
    if (text.empty()) return {};
    if (fastText(text, 0, 0))
        return IntRect{0, 0, static_cast<int>(std::ceil(pango_glyph_string_get_width(fast_->glyphs) / double(PANGO_SCALE))),
                       static_cast<int>(std::ceil(fast_->lineHeight / double(PANGO_SCALE)))};
    const TextTurn turn = this->turn();
    const std::lock_guard<const TextTurn> hold(turn);
    PangoLayout* l = layout(text, 0, 0);
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    return IntRect{0, 0, static_cast<int>(std::ceil(logical.width / double(PANGO_SCALE))),
                   static_cast<int>(std::ceil(logical.height / double(PANGO_SCALE)))};
}

int Font::drawText(Sprite* sprite, std::string_view text, IntRect* rect, unsigned format, Colour colour)
{
    IntRect r = rect ? *rect : IntRect{};
    const TextTurn turn = this->turn();
    std::unique_lock<const TextTurn> hold(turn, std::defer_lock);
    int height = 0;
    PangoLayout* l = nullptr;
    bool fast = false;
    double tw = 0, th = 0, lx = 0, ly = 0;
    if (!text.empty() && fastText(text, format, r.width())) {
        fast = true;
        tw = pango_glyph_string_get_width(fast_->glyphs) / double(PANGO_SCALE);
        th = fast_->lineHeight / double(PANGO_SCALE);
        lx = fast_->lineX / double(PANGO_SCALE);
        ly = fast_->lineY / double(PANGO_SCALE);
        height = static_cast<int>(std::ceil(th));
    } else if (!text.empty()) {
        hold.lock();
        l = layout(text, format, r.width());
        PangoRectangle logical;
        pango_layout_get_extents(l, nullptr, &logical);
        tw = logical.width / double(PANGO_SCALE);
        th = logical.height / double(PANGO_SCALE);
        lx = logical.x / double(PANGO_SCALE);
        ly = logical.y / double(PANGO_SCALE);
        height = static_cast<int>(std::ceil(th));
    }
    const Affine2D mw = sprite ? sprite->transform() : Affine2D::identity();
    if (format & TextCalcRect) {
        if (rect) {
            rect->right = rect->left + static_cast<int>(std::ceil(tw));
            rect->bottom = rect->top + height;
        }
    }
    if (device_->drawLog()) {
        DrawCall c;
        c.kind = DrawCall::Kind::Text;
        c.text = std::string(text);
        c.format = format;
        c.rect = rect ? *rect : IntRect{};
        c.colour = colour;
        c.transform = mw;
        c.fontFace = desc_.faceName;
        c.fontHeight = desc_.height;
        c.result = height;
        device_->log(std::move(c));
    }
    if ((format & TextCalcRect) || (!l && !fast) || !device_->rasterising() || !mw.invertible()) return height;

    double x = r.left, y = r.top;
    if (format & TextCenter) x = r.left + (r.width() - tw) / 2.0;
    else if (format & TextRight) x = r.right - tw;
    if (format & TextVCenter) y = r.top + (r.height() - th) / 2.0;
    else if (format & TextBottom) y = r.bottom - th;

    // Into the sprite batch's target layer when it has one.
    cairo_t* targetCr = sprite && sprite->batchContext() ? sprite->batchContext() : nullptr;
    // A band of a layer: its pixels start at its origin.
    const Affine2D m = targetCr ? mw * Affine2D::translation(-sprite->target()->originX(), -sprite->target()->originY())
                                : mw;
    // Cull text that lands entirely outside the window. Its ink may reach
    // past its box (descenders, slanted glyphs): an em more all round.
    {
        const double W = targetCr ? sprite->target()->width() : device_->width();
        const double H = targetCr ? sprite->target()->height() : device_->height();
        const double inkReach = std::max(1.0, metrics_.emHeight);
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        for (int i = 0; i < 4; ++i) {
            double px = x + ((i & 1) ? tw + inkReach : -inkReach), py = y + ((i & 2) ? th + inkReach : -inkReach);
            m.apply(px, py);
            minX = std::min(minX, px);
            maxX = std::max(maxX, px);
            minY = std::min(minY, py);
            maxY = std::max(maxY, py);
        }
        if (!(maxX >= 0 && minX <= W && maxY >= 0 && minY <= H)) return height;
        if (std::abs(minX) > 1e6 || std::abs(minY) > 1e6 || std::abs(maxX) > 1e6 || std::abs(maxY) > 1e6)
            return height;
    }

    cairo_t* cr = targetCr ? targetCr : device_->context();
    if (fast) {
        if (placeFastGlyphs(cr, m, x - lx, y - ly, (format & TextNoClip) ? nullptr : &r, colour)) {
            ++counts_.composited;
            ++counts_.shapedAlone;
            compositeGlyphs(cr);
            return height;
        }
        hold.lock();
        l = layout(text, format, r.width());
    }
    if (placeGlyphs(cr, l, m, x - lx, y - ly, (format & TextNoClip) ? nullptr : &r, colour)) {
        ++counts_.composited;
        // The images and the target are this font's and its drawer's alone.
        hold.unlock();
        compositeGlyphs(cr);
        return height;
    }
    ++counts_.throughPango;
    cairo_save(cr);
    cairo_matrix_t cm;
    cairo_matrix_init(&cm, m.xx, m.yx, m.xy, m.yy, m.x0, m.y0);
    cairo_set_matrix(cr, &cm);
    if (!(format & TextNoClip)) {
        cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
        cairo_clip(cr);
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(cr, colour.r() / 255.0, colour.g() / 255.0, colour.b() / 255.0, colour.a() / 255.0);
    cairo_move_to(cr, x - lx, y - ly);
    pango_cairo_show_layout(cr, l);
    cairo_new_path(cr);
    cairo_restore(cr);
    return height;
}


// Places the glyphs of one run, as Cairo would draw them, into gi.placed.
struct Font::RunPlacer {
    GlyphImages& gi;
    const cairo_matrix_t& ctm;
    PangoFont* font;
    cairo_scaled_font_t* scaled;
    double runX, runY;
    int runNumber;
    const TextTurn* take;  // how to take the text lock to capture a glyph; null: it is held
    bool identity = false, translation = false;
    cairo_matrix_t fontMatrix{}, toDevice{};

    void begin()
    {
        identity = ctm.xx == 1 && ctm.yx == 0 && ctm.xy == 0 && ctm.yy == 1 && ctm.x0 == 0 && ctm.y0 == 0;
        translation = ctm.xx == 1 && ctm.yx == 0 && ctm.xy == 0 && ctm.yy == 1;
        cairo_scaled_font_get_font_matrix(scaled, &fontMatrix);
        cairo_matrix_init_translate(&toDevice, fontMatrix.x0, fontMatrix.y0);
        cairo_matrix_multiply(&toDevice, &toDevice, &ctm);
    }
    // False where the run cannot be matched (unknown or colour glyphs).
    bool add(const PangoGlyphString* glyphs)
    {
        int position = 0;
        for (int i = 0; i < glyphs->num_glyphs; ++i) {
            const PangoGlyphInfo& g = glyphs->glyphs[i];
            const int width = g.geometry.width;
            if (g.glyph == PANGO_GLYPH_EMPTY || g.glyph == (0x20 | PANGO_GLYPH_UNKNOWN_FLAG)) {
                position += width;
                continue;
            }
            if (g.glyph & PANGO_GLYPH_UNKNOWN_FLAG) return false;
            double gx = runX + static_cast<double>(position + g.geometry.x_offset) / PANGO_SCALE;
            double gy = g.geometry.y_offset == 0 ? runY : runY + static_cast<double>(g.geometry.y_offset) / PANGO_SCALE;
            if (identity && fontMatrix.x0 == 0 && fontMatrix.y0 == 0) {
            } else if (translation) {
                gx += fontMatrix.x0 + ctm.x0;
                gy += fontMatrix.y0 + ctm.y0;
            } else {
                cairo_matrix_transform_point(&toDevice, &gx, &gy);
            }
            const GlyphImage* image = gi.lookup(font, g.glyph, ctm);
            if (!image) {
                if (!take) {
                    image = &gi.add(font, scaled, g.glyph, ctm);
                } else {
                    const std::lock_guard<const TextTurn> hold(*take);
                    image = &gi.add(font, scaled, g.glyph, ctm);
                }
            }
            if (!image->drawable) return false;
            if (image->image) {
                if (!(std::fabs(gx) < 1e6 && std::fabs(gy) < 1e6)) return false;
                const int ox = RoundHalfUp(gx), oy = RoundHalfUp(gy);
                gi.placed.push_back({image, ox + image->dx, oy + image->dy, ox, oy, runNumber});
            }
            position += width;
        }
        return true;
    }
};

bool Font::placeGlyphs(cairo_t* cr, PangoLayout* l, const Affine2D& m, double x, double y, const IntRect* clip,
                       Colour colour)
{
    if (!glyphs_) glyphs_ = std::make_unique<GlyphImages>();
    GlyphImages& gi = *glyphs_;
    if (!gi.begin(cr, m, x, y, nullptr)) return false;
    const cairo_matrix_t& ctm = gi.ctm;
    // Every glyph placed first: anything not matched leaves the text to Pango.
    bool ok = true;
    int runNumber = 0;
    PangoLayoutIter* iter = pango_layout_get_iter(l);
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        const int baseline = pango_layout_iter_get_baseline(iter);
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        int xOff = 0;
        for (GSList* r = line ? line->runs : nullptr; r && ok; r = r->next) {
            const PangoGlyphItem* run = static_cast<const PangoGlyphItem*>(r->data);
            const PangoAnalysis& a = run->item->analysis;
            if (a.extra_attrs || (a.flags & PANGO_ANALYSIS_FLAG_CENTERED_BASELINE) || run->y_offset ||
                run->start_x_offset || run->end_x_offset) {
                ok = false;
                break;
            }
            cairo_scaled_font_t* scaled = a.font ? pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(a.font)) : nullptr;
            if (!scaled || cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS) {
                ok = false;
                break;
            }
            RunPlacer placer{gi,
                             ctm,
                             a.font,
                             scaled,
                             gi.baseX + static_cast<double>(logical.x + xOff) / PANGO_SCALE,
                             gi.baseY + static_cast<double>(baseline) / PANGO_SCALE,
                             runNumber,
                             nullptr};
            placer.begin();
            ok = placer.add(run->glyphs);
            xOff += pango_glyph_string_get_width(run->glyphs);
            ++runNumber;
        }
    } while (ok && pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return ok && gi.plan(clip, colour);
}

bool Font::placeFastGlyphs(cairo_t* cr, const Affine2D& m, double x, double y, const IntRect* clip, Colour colour)
{
    const FastShaper& fs = *fast_;
    if (!glyphs_) glyphs_ = std::make_unique<GlyphImages>();
    GlyphImages& gi = *glyphs_;
    const TextTurn turn = this->turn();
    if (!gi.begin(cr, m, x, y, &turn)) return false;
    RunPlacer placer{gi,
                     gi.ctm,
                     fs.font,
                     fs.scaled,
                     gi.baseX + static_cast<double>(fs.lineX) / PANGO_SCALE,
                     gi.baseY + static_cast<double>(fs.baseline) / PANGO_SCALE,
                     0,
                     &turn};
    placer.begin();
    return placer.add(fs.glyphs) && gi.plan(clip, colour);
}

void Font::compositeGlyphs(cairo_t* cr)
{
    GlyphImages& gi = *glyphs_;
    using RunPlan = GlyphImages::RunPlan;
    pixman_image_t* const dest = gi.dest;
    pixman_image_t* const solid = gi.source;
    cairo_surface_t* target = cairo_get_target(cr);
    cairo_surface_flush(target);
    // Pango shows each run with a call of its own; Cairo draws the colour
    // OVER the target through the sum of the run's coverage where its glyphs
    // overlap, else glyph by glyph (where nothing meets, the same pixels).
    const int tw = pixman_image_get_width(dest), th = pixman_image_get_height(dest);
    for (const RunPlan& plan : gi.runs) {
        const int left = std::max(plan.x0, 0), top = std::max(plan.y0, 0);
        const int right = std::min(plan.x1, tw), bottom = std::min(plan.y1, th);
        if (left >= right || top >= bottom) continue;
        pixman_image_t* mask = nullptr;
        const int mw = right - left, mh = bottom - top;
        if (plan.throughSum) {
            const int mstride = (mw + 3) & ~3;
            gi.maskBits.assign(static_cast<size_t>(mstride / 4) * static_cast<size_t>(mh), 0u);
            mask = pixman_image_create_bits(PIXMAN_a8, mw, mh, gi.maskBits.data(), mstride);
        }
        if (mask) {
            for (size_t i = plan.first; i < plan.end; ++i) {
                const auto& p = gi.placed[i];
                pixman_image_composite32(PIXMAN_OP_ADD, p.image->image, nullptr, mask, 0, 0, 0, 0, p.x - left,
                                         p.y - top, pixman_image_get_width(p.image->image),
                                         pixman_image_get_height(p.image->image));
            }
            pixman_image_composite32(PIXMAN_OP_OVER, solid, mask, dest, 0, 0, 0, 0, left, top, mw, mh);
            pixman_image_unref(mask);
        } else {
            for (size_t i = plan.first; i < plan.end; ++i) {
                const auto& p = gi.placed[i];
                pixman_image_composite32(PIXMAN_OP_OVER, solid, p.image->image, dest, 0, 0, 0, 0, p.x, p.y,
                                         pixman_image_get_width(p.image->image),
                                         pixman_image_get_height(p.image->image));
            }
        }
        cairo_surface_mark_dirty_rectangle(target, left, top, mw, mh);
    }
}

}  // namespace gfx
