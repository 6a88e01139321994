#include "GfxFont.h"
#include "GfxSprite.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {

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

}  // namespace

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
    for (auto& l : layouts_) g_object_unref(l.second);
    if (pangoDesc_) pango_font_description_free(pangoDesc_);
    if (context_) g_object_unref(context_);
    if (ownMap_) g_object_unref(ownMap_);
}

PangoLayout* Font::layout(std::string_view text, unsigned format, int wrapWidth)
{
    std::string key(text);
    key += '\x1f';
    key += (format & TextSingleLine) ? 'S' : 'M';
    key += (format & TextCenter) ? 'C' : (format & TextRight) ? 'R' : 'L';
    if (format & TextWordBreak) key += std::to_string(wrapWidth);
    auto it = layouts_.find(key);
    if (it != layouts_.end()) return it->second;
    if (layouts_.size() >= kMaxCachedLayouts) {
        for (auto& l : layouts_) g_object_unref(l.second);
        layouts_.clear();
    }
    PangoLayout* l = pango_layout_new(context_);
    pango_layout_set_font_description(l, pangoDesc_);
    pango_layout_set_single_paragraph_mode(l, (format & TextSingleLine) ? TRUE : FALSE);
    pango_layout_set_alignment(l, (format & TextCenter)  ? PANGO_ALIGN_CENTER
                                  : (format & TextRight) ? PANGO_ALIGN_RIGHT
                                                         : PANGO_ALIGN_LEFT);
    if ((format & TextWordBreak) && wrapWidth > 0) {
        pango_layout_set_width(l, wrapWidth * PANGO_SCALE);
        pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
    }
    // Invalid UTF-8 would make Pango complain and draw nothing: make it valid.
    gchar* valid = g_utf8_make_valid(key.data(), static_cast<gssize>(text.size()));
    pango_layout_set_text(l, valid, -1);
    g_free(valid);
    layouts_.emplace(std::move(key), l);
    return l;
}

IntRect Font::measure(std::string_view text)
{
    if (text.empty()) return {};
    PangoLayout* l = layout(text, 0, 0);
    PangoRectangle logical;
    pango_layout_get_extents(l, nullptr, &logical);
    return IntRect{0, 0, static_cast<int>(std::ceil(logical.width / double(PANGO_SCALE))),
                   static_cast<int>(std::ceil(logical.height / double(PANGO_SCALE)))};
}

int Font::drawText(Sprite* sprite, std::string_view text, IntRect* rect, unsigned format, Colour colour)
{
    IntRect r = rect ? *rect : IntRect{};
    int height = 0;
    PangoLayout* l = nullptr;
    double tw = 0, th = 0, lx = 0, ly = 0;
    if (!text.empty()) {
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
    if ((format & TextCalcRect) || !l || !device_->rasterising() || !mw.invertible()) return height;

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
    // Cull text that lands entirely outside the window.
    {
        const double W = targetCr ? sprite->target()->width() : device_->width();
        const double H = targetCr ? sprite->target()->height() : device_->height();
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        for (int i = 0; i < 4; ++i) {
            double px = x + ((i & 1) ? tw : 0.0), py = y + ((i & 2) ? th : 0.0);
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

}  // namespace gfx
