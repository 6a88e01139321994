#include "GfxSprite.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace gfx {

namespace {

struct P {
    double x, y;
};

// A convex polygon of at most 8 vertices: a quad clipped by four edges.
struct Poly {
    P v[8];
    int n = 0;
};

// Sutherland-Hodgman clip of a convex polygon to [x0, x1] x [y0, y1].
Poly ClipPolygon(const Poly& in, double x0, double y0, double x1, double y1)
{
    Poly poly = in;
    auto clipEdge = [&](auto inside, auto cut) {
        if (poly.n == 0) return;
        Poly out;
        P prev = poly.v[poly.n - 1];
        bool prevIn = inside(prev);
        for (int i = 0; i < poly.n; ++i) {
            const P cur = poly.v[i];
            const bool curIn = inside(cur);
            if (curIn) {
                if (!prevIn) out.v[out.n++] = cut(prev, cur);
                out.v[out.n++] = cur;
            } else if (prevIn) {
                out.v[out.n++] = cut(prev, cur);
            }
            prev = cur;
            prevIn = curIn;
        }
        poly = out;
    };
    auto atX = [](double x) {
        return [x](const P& a, const P& b) {
            const double t = (x - a.x) / (b.x - a.x);
            return P{x, a.y + t * (b.y - a.y)};
        };
    };
    auto atY = [](double y) {
        return [y](const P& a, const P& b) {
            const double t = (y - a.y) / (b.y - a.y);
            return P{a.x + t * (b.x - a.x), y};
        };
    };
    clipEdge([&](const P& p) { return p.x >= x0; }, atX(x0));
    clipEdge([&](const P& p) { return p.x <= x1; }, atX(x1));
    clipEdge([&](const P& p) { return p.y >= y0; }, atY(y0));
    clipEdge([&](const P& p) { return p.y <= y1; }, atY(y1));
    return poly;
}

// x * a / 255 on each 8-bit channel, rounded as the compositor rounds.
inline uint32_t MulChannel(uint32_t x, uint32_t a)
{
    const uint32_t t = x * a + 0x80;
    return ((t >> 8) + t) >> 8;
}

inline uint32_t MulPixel(uint32_t p, uint32_t a)
{
    return MulChannel(p >> 24, a) << 24 | MulChannel((p >> 16) & 0xFF, a) << 16 |
           MulChannel((p >> 8) & 0xFF, a) << 8 | MulChannel(p & 0xFF, a);
}

// Texels as the compositor samples them bilinearly: 7-bit weights, edges
// padded. `u`, `v` are 16.16 fixed texel coordinates of the pixel's centre.
inline uint32_t SampleBilinear(const uint8_t* data, int stride, int w, int h, int64_t u, int64_t v)
{
    u -= 0x8000;
    v -= 0x8000;
    const int64_t xi = u >> 16, yi = v >> 16;
    const uint64_t dx = static_cast<uint64_t>((u >> 9) & 0x7F) << 1;
    const uint64_t dy = static_cast<uint64_t>((v >> 9) & 0x7F) << 1;
    const int x0 = static_cast<int>(std::clamp<int64_t>(xi, 0, w - 1));
    const int x1 = static_cast<int>(std::clamp<int64_t>(xi + 1, 0, w - 1));
    const int y0 = static_cast<int>(std::clamp<int64_t>(yi, 0, h - 1));
    const int y1 = static_cast<int>(std::clamp<int64_t>(yi + 1, 0, h - 1));
    const uint32_t* r0 = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y0) * stride);
    const uint32_t* r1 = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y1) * stride);
    const uint32_t tl = r0[x0], tr = r0[x1], bl = r1[x0], br = r1[x1];
    if ((tl | tr | bl | br) == 0) return 0;
    const uint64_t wxy = dx * dy, wxiy = (dx << 8) - wxy, wixy = (dy << 8) - wxy;
    const uint64_t wixiy = 65536 - (dx << 8) - (dy << 8) + wxy;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint64_t c = ((tl >> shift) & 0xFF) * wixiy + ((tr >> shift) & 0xFF) * wxiy +
                           ((bl >> shift) & 0xFF) * wixy + ((br >> shift) & 0xFF) * wxy;
        out |= static_cast<uint32_t>(c >> 16) << shift;
    }
    return out;
}

// Draws a sprite whose texels map to pixels by a scale and a shift only
// straight into an ARGB32 image, as cairo's fill of the rectangle with the
// surface pattern would: the rectangle's edges in 1/256 pixel, coverage by
// area, then `over`. Tiny sprites by the million (grid cells, markers) cost
// a fraction of the fill, which goes through cairo's locked shared pools.
// `sample` maps window pixels to texels of `src`; [x0, x1] x [y0, y1] is the
// rectangle in `dst` pixels, already cut to it. False when the surfaces are
// not ARGB32 images (then nothing is drawn).
bool DrawAxisAligned(cairo_surface_t* dst, cairo_surface_t* src, const Affine2D& sample, bool nearest, double x0,
                     double y0, double x1, double y1)
{
    if (cairo_surface_get_type(dst) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_surface_get_type(src) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(dst) != CAIRO_FORMAT_ARGB32 ||
        cairo_image_surface_get_format(src) != CAIRO_FORMAT_ARGB32)
        return false;
    const int dw = cairo_image_surface_get_width(dst), dh = cairo_image_surface_get_height(dst);
    const int sw = cairo_image_surface_get_width(src), sh = cairo_image_surface_get_height(src);
    uint8_t* dd = cairo_image_surface_get_data(dst);
    const uint8_t* sd = cairo_image_surface_get_data(src);
    if (!dd || !sd || sw <= 0 || sh <= 0) return false;
    const int ds = cairo_image_surface_get_stride(dst), ss = cairo_image_surface_get_stride(src);

    const int64_t X0 = std::llround(x0 * 256.0), X1 = std::llround(x1 * 256.0);
    const int64_t Y0 = std::llround(y0 * 256.0), Y1 = std::llround(y1 * 256.0);
    if (X1 <= X0 || Y1 <= Y0) return true;
    const int pxFirst = static_cast<int>(std::max<int64_t>(0, X0 >> 8));
    const int pxLast = static_cast<int>(std::min<int64_t>(dw - 1, (X1 - 1) >> 8));
    const int pyFirst = static_cast<int>(std::max<int64_t>(0, Y0 >> 8));
    const int pyLast = static_cast<int>(std::min<int64_t>(dh - 1, (Y1 - 1) >> 8));
    if (pxFirst > pxLast || pyFirst > pyLast) return true;

    cairo_surface_flush(dst);
    // Texel coordinates of the pixel centres, in 16.16 fixed as the compositor has them.
    auto fixed = [](double t) { return static_cast<int64_t>(std::llround(t * 65536.0)); };
    for (int py = pyFirst; py <= pyLast; ++py) {
        const int64_t cy = std::min<int64_t>(Y1, (py + 1) * 256) - std::max<int64_t>(Y0, py * 256);
        const int64_t v = fixed(sample.yy * (py + 0.5) + sample.y0);
        uint32_t* row = reinterpret_cast<uint32_t*>(dd + static_cast<size_t>(py) * ds);
        for (int px = pxFirst; px <= pxLast; ++px) {
            const int64_t cx = std::min<int64_t>(X1, (px + 1) * 256) - std::max<int64_t>(X0, px * 256);
            const int64_t u = fixed(sample.xx * (px + 0.5) + sample.x0);
            uint32_t s;
            if (nearest) {
                const int tx = static_cast<int>(std::clamp<int64_t>((u - 1) >> 16, 0, sw - 1));
                const int ty = static_cast<int>(std::clamp<int64_t>((v - 1) >> 16, 0, sh - 1));
                s = reinterpret_cast<const uint32_t*>(sd + static_cast<size_t>(ty) * ss)[tx];
            } else {
                s = SampleBilinear(sd, ss, sw, sh, u, v);
            }
            if (s == 0) continue;
            const int64_t cover = cx * cy;  // of 65536
            if (cover < 65536) s = MulPixel(s, static_cast<uint32_t>((cover * 255 + 32768) >> 16));
            const uint32_t a = s >> 24;
            row[px] = a == 255 ? s : s + MulPixel(row[px], 255 - a);
        }
    }
    cairo_surface_mark_dirty_rectangle(dst, pxFirst, pyFirst, pxLast - pxFirst + 1, pyLast - pyFirst + 1);
    return true;
}

}  // namespace

void Sprite::ReleasePattern()
{
    if (pattern_) cairo_pattern_destroy(pattern_);
    pattern_ = nullptr;
    patternSurface_ = nullptr;
}

Sprite::~Sprite()
{
    ReleasePattern();
    if (targetCr_) cairo_destroy(targetCr_);
}

void Sprite::setTarget(Overlay* overlay)
{
    if (overlay == target_) return;
    target_ = overlay;
    // The context keeps its surface alive: let it go with the target.
    if (targetCr_ && !open_) {
        cairo_destroy(targetCr_);
        targetCr_ = nullptr;
    }
}

Result Sprite::begin(unsigned flags)
{
    if (open_) return Result::InvalidCall;
    open_ = true;
    if (target_ && device_->rasterising()) {
        if (!targetCr_ || cairo_get_target(targetCr_) != target_->surface()) {
            if (targetCr_) cairo_destroy(targetCr_);
            targetCr_ = cairo_create(target_->surface());
        }
        batchCr_ = targetCr_;
    }
    flags_ = flags;
    transform_ = Affine2D::identity();
    if (device_->drawLog()) {
        DrawCall c;
        c.kind = DrawCall::Kind::SpriteBegin;
        c.flags = flags;
        device_->log(std::move(c));
    }
    return Result::Ok;
}

Result Sprite::flush()
{
    if (!open_) return Result::InvalidCall;
    if (device_->drawLog()) {
        DrawCall c;
        c.kind = DrawCall::Kind::SpriteFlush;
        device_->log(std::move(c));
    }
    return Result::Ok;
}

Result Sprite::end()
{
    if (!open_) return Result::InvalidCall;
    open_ = false;
    batchCr_ = nullptr;
    ReleasePattern();
    if (device_->drawLog()) {
        DrawCall c;
        c.kind = DrawCall::Kind::SpriteEnd;
        device_->log(std::move(c));
    }
    return Result::Ok;
}

Result Sprite::draw(const Texture& texture, const IntRect* source, Vec2 centre, Vec2 position, Colour tint)
{
    if (!open_) return Result::InvalidCall;
    const bool objectSpace = (flags_ & SpriteObjectSpace) != 0;
    const bool blend = (flags_ & SpriteAlphaBlend) != 0;
    const int alphaRef = device_->alphaTestOn() ? device_->alphaRef() : -1;
    if (device_->drawLog()) {
        DrawCall c;
        c.kind = DrawCall::Kind::Sprite;
        c.textureName = texture.name();
        c.textureId = texture.id();
        c.transform = transform_;
        c.centre = centre;
        c.position = position;
        c.tint = tint;
        c.flags = flags_;
        c.alphaRef = alphaRef;
        c.rect = source ? *source : IntRect{0, 0, texture.width(), texture.height()};
        device_->log(std::move(c));
    }
    if (!device_->rasterising()) return Result::Ok;

    // Texel space -> window (Cairo) pixels.
    const double W = device_->width(), H = device_->height();
    Affine2D q = Affine2D::translation(position.x - centre.x, position.y - centre.y) * transform_;
    if (objectSpace) q = q * Affine2D::scaling(W / 2.0, -H / 2.0) * Affine2D::translation(W / 2.0, H / 2.0);
    // A band of a layer: its pixels start at its origin.
    if (batchCr_ && (target_->originX() != 0 || target_->originY() != 0))
        q = q * Affine2D::translation(-target_->originX(), -target_->originY());
    if (!q.invertible()) return Result::InvalidCall;

    IntRect src = source ? *source : IntRect{0, 0, texture.width(), texture.height()};
    src.left = std::clamp(src.left, 0, texture.width());
    src.right = std::clamp(src.right, 0, texture.width());
    src.top = std::clamp(src.top, 0, texture.height());
    src.bottom = std::clamp(src.bottom, 0, texture.height());
    if (src.width() <= 0 || src.height() <= 0) return Result::Ok;

    // The area drawn on: the back buffer, or the target layer.
    const double CW = batchCr_ ? target_->width() : W, CH = batchCr_ ? target_->height() : H;
    Poly quad;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    for (const auto& [u, v] : std::array<std::pair<int, int>, 4>{
             {{src.left, src.top}, {src.right, src.top}, {src.right, src.bottom}, {src.left, src.bottom}}}) {
        double x = u, y = v;
        q.apply(x, y);
        if (!std::isfinite(x) || !std::isfinite(y)) return Result::InvalidCall;
        if (quad.n == 0) {
            xMin = xMax = x;
            yMin = yMax = y;
        } else {
            xMin = std::min(xMin, x);
            xMax = std::max(xMax, x);
            yMin = std::min(yMin, y);
            yMax = std::max(yMax, y);
        }
        quad.v[quad.n++] = {x, y};
    }
    // Wholly off the area: nothing to clip or draw (most markers of a large
    // data set while zoomed in).
    if (xMax < 0.0 || yMax < 0.0 || xMin > CW || yMin > CH) return Result::Ok;
    quad = ClipPolygon(quad, 0.0, 0.0, CW, CH);
    if (quad.n < 3) return Result::Ok;

    // Window pixel -> sampled texel (level 0 units).
    const bool wrap = (flags_ & SpriteKeepDeviceState) != 0;
    const Vec2 ts = wrap ? device_->textureCoordScale() : Vec2{1.0f, 1.0f};
    Affine2D sample = q.inverse() * Affine2D::scaling(ts.x, ts.y);
    // Texels per window pixel picks the mip level.
    const double spanX = std::hypot(sample.xx, sample.yx), spanY = std::hypot(sample.xy, sample.yy);
    const double texelsPerPixel = std::max(spanX, spanY);
    int level = 0;
    if (texelsPerPixel >= 2.0) level = static_cast<int>(std::floor(std::log2(texelsPerPixel)));
    level = std::clamp(level, 0, texture.levelCount() - 1);
    const double lsx = static_cast<double>(texture.levelWidth(level)) / texture.width();
    const double lsy = static_cast<double>(texture.levelHeight(level)) / texture.height();
    sample = sample * Affine2D::scaling(lsx, lsy);

    cairo_surface_t* surf = texture.drawSurface(level, tint, alphaRef, blend);
    // A whole-texel 1:1 placement needs no filtering.
    const bool exact = sample.xx == 1.0 && sample.yy == 1.0 && sample.xy == 0.0 && sample.yx == 0.0 &&
                       sample.x0 == std::floor(sample.x0) && sample.y0 == std::floor(sample.y0);
    // Unturned sprites on a layer (the layer's context is never clipped).
    if (batchCr_ && !wrap && sample.xy == 0.0 && sample.yx == 0.0 && (quad.n == 4 || quad.n == 5)) {
        double rx0 = quad.v[0].x, rx1 = rx0, ry0 = quad.v[0].y, ry1 = ry0;
        for (int i = 1; i < quad.n; ++i) {
            rx0 = std::min(rx0, quad.v[i].x);
            rx1 = std::max(rx1, quad.v[i].x);
            ry0 = std::min(ry0, quad.v[i].y);
            ry1 = std::max(ry1, quad.v[i].y);
        }
        if (DrawAxisAligned(target_->surface(), surf, sample, exact, rx0, ry0, rx1, ry1)) {
            ++counts_.direct;
            return Result::Ok;
        }
    }
    ++counts_.throughCairo;
    cairo_t* cr = batchCr_ ? batchCr_ : device_->context();
    // One pattern per surface drawn in a row: creating and freeing one per
    // sprite goes through cairo's shared pools, which bands drawing side by
    // side contend for. The pattern's reference keeps `surf` from being reused.
    if (!pattern_ || patternSurface_ != surf) {
        if (pattern_) cairo_pattern_destroy(pattern_);
        pattern_ = cairo_pattern_create_for_surface(surf);
        patternSurface_ = surf;
    }
    cairo_pattern_t* pat = pattern_;
    cairo_matrix_t pm;
    cairo_matrix_init(&pm, sample.xx, sample.yx, sample.xy, sample.yy, sample.x0, sample.y0);
    cairo_pattern_set_matrix(pat, &pm);
    cairo_pattern_set_extend(pat, wrap ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pat, exact ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);

    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_new_path(cr);
    cairo_move_to(cr, quad.v[0].x, quad.v[0].y);
    for (int i = 1; i < quad.n; ++i) cairo_line_to(cr, quad.v[i].x, quad.v[i].y);
    cairo_close_path(cr);
    cairo_set_source(cr, pat);
    cairo_fill(cr);
    cairo_restore(cr);
    return Result::Ok;
}

}  // namespace gfx
