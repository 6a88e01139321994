// Fonts built from a description, measuring and drawing UTF-8 text under a
// sprite's transform (Pango over Cairo; metric hinting off, so measurements
// do not depend on the drawing scale).
#pragma once

#include "GfxDevice.h"
#include "GfxTypes.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

struct _cairo;
struct _PangoContext;
struct _PangoFontMap;
struct _PangoLayout;
struct _PangoFontDescription;

namespace gfx {

class Sprite;

// Pitch-and-family values: the high nibble is the generic family used when
// the face is missing.
enum FontFamilyBits : unsigned {
    FamilyDontCare = 0x00,
    FamilyRoman = 0x10,       // serif
    FamilySwiss = 0x20,       // sans serif
    FamilyModern = 0x30,      // monospace
    FamilyScript = 0x40,
    FamilyDecorative = 0x50,
};

struct FontDesc {
    // Pixels. Negative: the em (character) height is -height. Positive: the
    // cell height (ascent + descent) is height. 0: 12-pixel em.
    int height = 0;
    // Average character width in pixels; 0 for the face's own. Kept for the
    // description only; glyphs are never stretched.
    int width = 0;
    // 100 (thin) .. 900 (black); 400 normal, 700 bold; 0 means 400.
    int weight = 400;
    int mipLevels = 0;
    bool italic = false;
    unsigned charSet = 1;
    unsigned outputPrecision = 0;
    unsigned quality = 0;
    unsigned pitchAndFamily = 0;
    // UTF-8, at most kMaxFaceNameChars characters (setFaceName cuts longer
    // names). Empty: the generic family alone.
    std::string faceName;

    static constexpr size_t kMaxFaceNameChars = 31;
    void setFaceName(std::string_view utf8);
};

// First `maxChars` characters (code points) of a UTF-8 string.
std::string TruncateUtf8(std::string_view utf8, size_t maxChars);

enum TextFormat : unsigned {
    TextLeft = 0x0,
    TextTop = 0x0,
    TextCenter = 0x1,
    TextRight = 0x2,
    TextVCenter = 0x4,
    TextBottom = 0x8,
    TextWordBreak = 0x10,   // wrap at the rectangle's width
    TextSingleLine = 0x20,  // line breaks shown as spaces
    TextNoClip = 0x100,     // do not clip to the rectangle
    TextCalcRect = 0x400,   // measure only: set the rectangle's right and bottom
};

struct FontMetrics {
    double emHeight = 0;  // pixels
    double ascent = 0;
    double descent = 0;
    double lineHeight = 0;  // distance between baselines
};

class Font {
public:
    // Builds the font. Never fails for want of the face: a missing face
    // falls back to the generic family of pitchAndFamily, then to sans
    // serif. Returns null with InvalidCall for a height outside -4096..4096.
    static std::unique_ptr<Font> create(Device& device, const FontDesc& desc, Result* result = nullptr);
    // The same with a font map of its own instead of the process's one
    // (which only the UI thread may use): for drawing on another thread.
    // The font and everything drawn with it must then stay on one thread
    // at a time. Costs a font map's set-up (some ms) per font. The calls
    // of all fonts, on all threads, run one at a time (the font maps share
    // Cairo's font caches, which are not safe for concurrent use), but for
    // the drawing and measuring of LatinLine texts, which run at once.
    static std::unique_ptr<Font> createWithOwnFontMap(Device& device, const FontDesc& desc,
                                                      Result* result = nullptr);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Measures or draws `text` (UTF-8; '\n' breaks lines) in `rect`
    // (pixels in the sprite's space; the sprite's transform applies; null
    // sprite: identity) with `format` (TextFormat bits) in `colour`.
    // With TextCalcRect nothing is drawn and rect's right and bottom become
    // left + width and top + height of the text. Returns the text's height
    // in pixels (0 for empty text or on failure).
    int drawText(Sprite* sprite, std::string_view text, IntRect* rect, unsigned format, Colour colour);
    // Width and height in pixels of the text as drawText lays it out
    // (no word wrapping).
    IntRect measure(std::string_view text);

    // Whether `text` (UTF-8) is one line of Latin and common characters
    // (through Latin Extended-B, no controls), which a font that covers
    // them draws without the lock that other text takes in turn on every
    // thread (see createWithOwnFontMap).
    static bool LatinLine(std::string_view text);

    const FontDesc& desc() const { return desc_; }
    const FontMetrics& metrics() const { return metrics_; }
    // The family list handed to the font system, e.g. "Arial,Sans".
    const std::string& families() const { return families_; }

    // Texts drawn so far by compositing the font's glyph images straight
    // onto an image target, and through Pango (other targets, clips that cut
    // the text, unknown or colour glyphs). Both draw the same pixels.
    struct DrawCounts {
        size_t composited = 0;
        size_t throughPango = 0;
        // Of the composited: shaped without Pango's layout and its lock.
        size_t shapedAlone = 0;
    };
    const DrawCounts& drawCounts() const { return counts_; }

    void onLostDevice() {}
    void onResetDevice() {}

    // Draws on `device` from now on: a font of its own map handed to
    // another thread, which draws with a device of its own.
    void rebind(Device& device) { device_ = &device; }
    // Frees the texts laid out and kept for drawing again (some KB each);
    // they are laid out again when next drawn.
    void dropLayouts();

private:
    Font() = default;
    static std::unique_ptr<Font> make(Device& device, const FontDesc& desc, Result* result, bool ownMap);
    _PangoLayout* layout(std::string_view text, unsigned format, int wrapWidth);
    // Plans the laid-out text's glyph images to be composited straight
    // onto cr's image target, as pango_cairo_show_layout would draw them at
    // the current point (x, y) under matrix m; false where that cannot be
    // matched (no image target, a clip that would cut the text, unknown or
    // colour glyphs, attributes). Under the text lock.
    bool placeGlyphs(_cairo* cr, _PangoLayout* l, const Affine2D& m, double x, double y, const IntRect* clip,
                     Colour colour);
    // The same for the text shapeFast shaped last, without the lock.
    bool placeFastGlyphs(_cairo* cr, const Affine2D& m, double x, double y, const IntRect* clip, Colour colour);
    // A LatinLine text is shaped straight into glyphs, without the lock,
    // as Pango's layout would shape it, from the font's own data (HarfBuzz)
    // only. Set up, and checked against Pango's layout, once per font
    // (under the lock); a font that does not match keeps to the layout.
    struct FastShaper;
    struct RunPlacer;
    // How this font takes the text lock.
    struct TextTurn;
    TextTurn turn() const;
    void prepareFast();
    // Shapes a LatinLine text that the font covers; false where it needs
    // the layout.
    bool shapeFast(std::string_view text);
    // shapeFast of a text that drawText would lay out so, set up first.
    bool fastText(std::string_view text, unsigned format, int wrapWidth);
    // Draws what placeGlyphs planned: pixman only, so without the lock.
    void compositeGlyphs(_cairo* cr);

    Device* device_ = nullptr;
    FontDesc desc_;
    FontMetrics metrics_;
    std::string families_;
    _PangoContext* context_ = nullptr;
    _PangoFontMap* ownMap_ = nullptr;  // null: the process's map
    _PangoFontDescription* pangoDesc_ = nullptr;
    std::unordered_map<std::string, _PangoLayout*> layouts_;
    size_t cachedBytes_ = 0;  // of the cached layouts' keys
    // Texts past the cache's room, and long ones, are laid out in this one
    // layout, again only when the text or format changes.
    _PangoLayout* scratch_ = nullptr;
    std::string scratchKey_;
    struct GlyphImages;
    std::unique_ptr<GlyphImages> glyphs_;
    DrawCounts counts_;
    std::unique_ptr<FastShaper> fast_;
    bool fastTried_ = false;
};

}  // namespace gfx
