/*
 * Rasterises polylines directly into the 32-bit pixels of a cairo image surface, the back buffer
 * or an overlay, without cairo's path drawing. begin() freezes the settings and takes the pixel
 * pointer, draw() hands each finite pair of neighbouring points to addSegment(), and end() tells
 * cairo that the pixels changed. addSegment() clips the segment, walks it along its longer axis
 * and blends a short run across it at each step. While data_ is null the device does not
 * rasterise, and at most the draw log is written.
 */
#include "GfxLine.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gfx {

namespace {

// Cohen-Sutherland clip of a segment to [x0, x1] x [y0, y1]; false when
// nothing is left. Each cut sets the crossed coordinate exactly and
// interpolates the other, so points far outside (1e30) keep their precision.
bool ClipSegment(double& ax, double& ay, double& bx, double& by, double x0, double y0, double x1, double y1)
{
    auto code = [&](double x, double y) {
        int c = 0;
        if (x < x0) c |= 1;
        else if (x > x1) c |= 2;
        if (y < y0) c |= 4;
        else if (y > y1) c |= 8;
        return c;
    };
    for (int i = 0; i < 8; ++i) {
        const int ca = code(ax, ay), cb = code(bx, by);
        if ((ca | cb) == 0) return true;
        // A shared bit means both ends lie beyond the same side. Past this test the other end is
        // not beyond the side being cut, so the divisors below cannot be zero.
        if (ca & cb) return false;
        const int c = ca ? ca : cb;
        double x, y;
        if (c & 1) {
            y = ay + (by - ay) * ((x0 - ax) / (bx - ax));
            x = x0;
        } else if (c & 2) {
            y = ay + (by - ay) * ((x1 - ax) / (bx - ax));
            x = x1;
        } else if (c & 4) {
            x = ax + (bx - ax) * ((y0 - ay) / (by - ay));
            y = y0;
        } else {
            x = ax + (bx - ax) * ((y1 - ay) / (by - ay));
            y = y1;
        }
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        if (c == ca) {
            ax = x;
            ay = y;
        } else {
            bx = x;
            by = y;
        }
    }
    return false;
}

// The cast truncates towards zero, so a negative fraction is stepped down once: -1.5 becomes -1,
// then -2. v must fit an int.
inline int FloorInt(double v)
{
    const int i = static_cast<int>(v);
    return i - (v < i);
}

inline int CeilInt(double v)
{
    const int i = static_cast<int>(v);
    return i + (v > i);
}

}  // namespace

LineDrawer::~LineDrawer()
{
    if (open_) end();
}

Result LineDrawer::begin()
{
    if (open_) return Result::InvalidCall;
    open_ = true;
    batchWidth_ = (std::isfinite(width_) && width_ > 0.0f) ? width_ : 1.0f;
    batchAntialias_ = antialias_;
    batchTarget_ = target_;
    targetWidth_ = batchTarget_ ? batchTarget_->width() : device_->width();
    targetHeight_ = batchTarget_ ? batchTarget_->height() : device_->height();
    if (device_->rasterising()) {
        cairo_surface_t* surf = targetSurface();
        // Cairo must finish its own pending drawing before the pixels are touched directly.
        cairo_surface_flush(surf);
        data_ = cairo_image_surface_get_data(surf);
        stride_ = cairo_image_surface_get_stride(surf);
    }
    if (device_->drawLog()) {
        DrawCall c;
        c.kind = DrawCall::Kind::LineBegin;
        c.width = width_;
        c.antialias = antialias_;
        device_->log(std::move(c));
    }
    return Result::Ok;
}

Result LineDrawer::end()
{
    if (!open_) return Result::InvalidCall;
    open_ = false;
    // Cairo does not notice direct writes, so it is told here. batchTarget_ still names the
    // surface of this batch, even if setTarget() was called since begin().
    if (data_) cairo_surface_mark_dirty(targetSurface());
    data_ = nullptr;
    if (device_->drawLog()) {
        DrawCall c;
        c.kind = DrawCall::Kind::LineEnd;
        device_->log(std::move(c));
    }
    return Result::Ok;
}

// Outside a batch this opens and closes one itself, so the log also gets LineBegin and LineEnd
// records. Null points are accepted with a count of 0.
Result LineDrawer::draw(const Vec2* points, size_t count, Colour colour)
{
    if (!points && count) return Result::InvalidCall;
    const bool own = !open_;
    if (own) begin();
    if (device_->drawLog()) {
        DrawCall c;
        c.kind = DrawCall::Kind::Line;
        c.points.assign(points, points + count);
        c.width = batchWidth_;
        c.antialias = batchAntialias_;
        c.colour = colour;
        device_->log(std::move(c));
    }
    if (data_ && count >= 2 && colour.a() > 0) {
        // The buffer may have been replaced (present, reset) since begin().
        cairo_surface_t* surf = targetSurface();
        data_ = cairo_image_surface_get_data(surf);
        stride_ = cairo_image_surface_get_stride(surf);
        // A band of a layer: its pixels start at its origin.
        const double ox = batchTarget_ ? batchTarget_->originX() : 0, oy = batchTarget_ ? batchTarget_->originY() : 0;
        for (size_t i = 1; i < count; ++i) {
            const Vec2 a = points[i - 1], b = points[i];
            if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) continue;
            if (batchTarget_)
                addSegment<true>(a.x - ox, a.y - oy, b.x - ox, b.y - oy, colour);
            else
                addSegment<false>(a.x, a.y, b.x, b.y, colour);
        }
    }
    if (own) end();
    return Result::Ok;
}

_cairo_surface* LineDrawer::targetSurface() const
{
    return batchTarget_ ? batchTarget_->surface() : device_->surface();
}

namespace {

// Blends `colour` into a pixel of a premultiplied layer with coverage k
// (0..255, alpha included): over with (k * rgb, k), alpha included.
inline void BlendCoverage(uint32_t& dst, uint32_t k, uint32_t rgb)
{
    if (k >= 255) {
        dst = 0xFF000000u | rgb;
        return;
    }
    const uint32_t p = dst;
    const uint32_t inv = 255 - k;
    // Red and blue are worked in two 16-bit lanes of one word. As inv + k is 255, a lane reaches
    // at most 255 * 255 + 128 = 65153 and cannot carry into its neighbour. The next line divides
    // by 255 with rounding: white at k = 128 over an empty pixel gives 32768, plus 128, shifted by
    // 8, which is 128.
    uint32_t rb = (p & 0xFF00FFu) * inv + (rgb & 0xFF00FFu) * k + 0x800080u;
    rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
    // Alpha and green together; the source alpha is 255.
    uint32_t ag = ((p >> 8) & 0xFF00FFu) * inv + (0xFF0000u | ((rgb >> 8) & 0xFFu)) * k + 0x800080u;
    // No final shift: the high byte of each lane already sits where alpha and green belong.
    ag = (ag + ((ag >> 8) & 0xFF00FFu)) & 0xFF00FF00u;
    dst = ag | rb;
}

// Blends `colour` into an opaque pixel with coverage k (0..255, alpha
// included); the pixel stays opaque whatever its unused top byte held.
inline void Blend(uint32_t& dst, uint32_t k, uint32_t rgb)
{
    BlendCoverage(dst, k, rgb);
    dst |= 0xFF000000u;
}

}  // namespace

template <bool kCoverage>
void LineDrawer::addSegment(double ax, double ay, double bx, double by, Colour colour)
{
    if (ax == bx && ay == by) return;
    const int W = targetWidth_, H = targetHeight_;
    // The clip box is wider than the target by half the line's width plus 2 pixels, so a centre
    // line running just outside still paints the part that reaches in.
    const double m = batchWidth_ / 2.0 + 2.0;
    if (!ClipSegment(ax, ay, bx, by, -m, -m, W - 1 + m, H - 1 + m)) return;

    // Walk the major axis; u is the major coordinate, v the minor one.
    const bool steep = std::abs(by - ay) > std::abs(bx - ax);
    double ua = steep ? ay : ax, va = steep ? ax : ay, ub = steep ? by : bx, vb = steep ? bx : by;
    if (ua > ub) {
        std::swap(ua, ub);
        std::swap(va, vb);
    }
    const double du = ub - ua, dv = vb - va;
    if (!(du > 0.0)) return;
    const double slope = dv / du;
    const double cosA = du / std::sqrt(du * du + dv * dv);  // across = |v - vc| * cosA
    const double w = batchWidth_;
    const double half = std::max(w, 1.0) / 2.0;
    // A line thinner than a pixel is drawn one pixel wide but fainter: width 0.5 with alpha 255
    // gives 127.5 + 0.5 = 128.
    const uint32_t strength = static_cast<uint32_t>(std::min(w, 1.0) * colour.a() + 0.5);  // 0..255
    const bool aa = batchAntialias_;
    // Dividing by cosA turns a distance across the line into one along the column; antialiasing
    // reaches half a pixel further for the fading edge.
    const double reachV = (aa ? half + 0.5 : half) / cosA;
    const int uMax = (steep ? H : W) - 1, vMax = (steep ? W : H) - 1;
    // From 2 to 5 this gives u0 = 2 and u1 = 4, and a following segment from 5 to 8 starts at 5,
    // so the shared column is blended once. After the swap above, the lower end is the one
    // included.
    const int u0 = std::max(0, CeilInt(ua));
    const int u1 = std::min(uMax, CeilInt(ub) - 1);  // up to, not including, the end
    const uint32_t rgb = colour.argb & 0xFFFFFFu;
    const float fHalf1 = static_cast<float>(half + 0.5), fCos = static_cast<float>(cosA);
    // Pixel v of column u is at data + u * uStep + v * vStep.
    const size_t uStep = steep ? static_cast<size_t>(stride_) : 4, vStep = steep ? 4 : static_cast<size_t>(stride_);
    // The line's v at the first column drawn. The loop header advances it, so a column skipped by
    // continue keeps it in step.
    double vc = va + (u0 - ua) * slope;
    for (int u = u0; u <= u1; ++u, vc += slope) {
        const int v0 = std::max(0, CeilInt(vc - reachV));
        const int v1 = std::min(vMax, FloorInt(vc + reachV));
        if (v0 > v1) continue;
        uint8_t* px = data_ + u * uStep + v0 * vStep;
        if (!aa) {
            for (int v = v0; v <= v1; ++v, px += vStep) {
                if constexpr (kCoverage)
                    BlendCoverage(*reinterpret_cast<uint32_t*>(px), strength, rgb);
                else
                    Blend(*reinterpret_cast<uint32_t*>(px), strength, rgb);
            }
            continue;
        }
        float d = (static_cast<float>(v0) - static_cast<float>(vc)) * fCos;
        for (int v = v0; v <= v1; ++v, px += vStep, d += fCos) {
            // Width 3 gives fHalf1 = 2: a pixel 1 away is fully covered, one 1.5 away has c = 0.5
            // and, at strength 255, k = 128, and one 2 away is left alone.
            const float c = fHalf1 - std::abs(d);
            if (c <= 0.0f) continue;
            const uint32_t k = c < 1.0f ? static_cast<uint32_t>(c * static_cast<float>(strength) + 0.5f) : strength;
            if (!k) continue;
            if constexpr (kCoverage)
                BlendCoverage(*reinterpret_cast<uint32_t*>(px), k, rgb);
            else
                Blend(*reinterpret_cast<uint32_t*>(px), k, rgb);
        }
    }
}

}  // namespace gfx
