#include "GfxSprite.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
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

}  // namespace

Sprite::~Sprite()
{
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
    cairo_t* cr = batchCr_ ? batchCr_ : device_->context();
    cairo_pattern_t* pat = cairo_pattern_create_for_surface(surf);
    cairo_matrix_t pm;
    cairo_matrix_init(&pm, sample.xx, sample.yx, sample.xy, sample.yy, sample.x0, sample.y0);
    cairo_pattern_set_matrix(pat, &pm);
    cairo_pattern_set_extend(pat, wrap ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
    // A whole-texel 1:1 placement needs no filtering.
    const bool exact = sample.xx == 1.0 && sample.yy == 1.0 && sample.xy == 0.0 && sample.yx == 0.0 &&
                       sample.x0 == std::floor(sample.x0) && sample.y0 == std::floor(sample.y0);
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
    cairo_pattern_destroy(pat);
    return Result::Ok;
}

}  // namespace gfx
