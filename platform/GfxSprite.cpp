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

// Sutherland-Hodgman clip of a convex polygon to [x0, x1] x [y0, y1].
std::vector<P> ClipPolygon(std::vector<P> poly, double x0, double y0, double x1, double y1)
{
    auto clipEdge = [&](auto inside, auto cut) {
        std::vector<P> out;
        if (poly.empty()) return;
        P prev = poly.back();
        bool prevIn = inside(prev);
        for (const P& cur : poly) {
            const bool curIn = inside(cur);
            if (curIn) {
                if (!prevIn) out.push_back(cut(prev, cur));
                out.push_back(cur);
            } else if (prevIn) {
                out.push_back(cut(prev, cur));
            }
            prev = cur;
            prevIn = curIn;
        }
        poly.swap(out);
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

Result Sprite::begin(unsigned flags)
{
    if (open_) return Result::InvalidCall;
    open_ = true;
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
    if (!q.invertible()) return Result::InvalidCall;

    IntRect src = source ? *source : IntRect{0, 0, texture.width(), texture.height()};
    src.left = std::clamp(src.left, 0, texture.width());
    src.right = std::clamp(src.right, 0, texture.width());
    src.top = std::clamp(src.top, 0, texture.height());
    src.bottom = std::clamp(src.bottom, 0, texture.height());
    if (src.width() <= 0 || src.height() <= 0) return Result::Ok;

    std::vector<P> quad;
    for (const auto& [u, v] : std::array<std::pair<int, int>, 4>{
             {{src.left, src.top}, {src.right, src.top}, {src.right, src.bottom}, {src.left, src.bottom}}}) {
        double x = u, y = v;
        q.apply(x, y);
        if (!std::isfinite(x) || !std::isfinite(y)) return Result::InvalidCall;
        quad.push_back({x, y});
    }
    quad = ClipPolygon(std::move(quad), 0.0, 0.0, W, H);
    if (quad.size() < 3) return Result::Ok;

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
    cairo_t* cr = device_->context();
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
    cairo_move_to(cr, quad[0].x, quad[0].y);
    for (size_t i = 1; i < quad.size(); ++i) cairo_line_to(cr, quad[i].x, quad[i].y);
    cairo_close_path(cr);
    cairo_set_source(cr, pat);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_pattern_destroy(pat);
    return Result::Ok;
}

}  // namespace gfx
