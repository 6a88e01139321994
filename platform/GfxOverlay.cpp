/*
 * Keeps the pixels of an offscreen layer in a cairo image surface, which either has its own
 * memory, from create(), or shares rows of a larger layer, from band(). Direct writes to the
 * pixels have to be followed by marking the surface dirty, since cairo does not see them. Both
 * blend methods go through ClippedContext(), which saves the device's context, and each restores
 * it after painting.
 */
#include "GfxOverlay.h"

#include "GfxDevice.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gfx {

std::unique_ptr<Overlay> Overlay::create(int w, int h)
{
    if (w < 1 || h < 1 || w > kMaxSurfaceSide || h > kMaxSurfaceSide) return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // On failure cairo returns an error surface, not null, and it still has to be destroyed.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    std::unique_ptr<Overlay> o(new Overlay);
    o->surf_ = s;
    o->width_ = w;
    o->height_ = h;
    o->clear();
    return o;
}

std::unique_ptr<Overlay> Overlay::band(Overlay& whole, int top, int h)
{
    // Written as a subtraction so that top + h cannot overflow. With 100 rows and h = 30, the last
    // top allowed is 70.
    if (top < 0 || h < 1 || top > whole.height_ - h) return nullptr;
    // Only reads of `whole`: its bands are made on several threads at once.
    uint8_t* data = cairo_image_surface_get_data(whole.surf_);
    const int stride = cairo_image_surface_get_stride(whole.surf_);
    cairo_surface_t* s = cairo_image_surface_create_for_data(data + static_cast<size_t>(top) * static_cast<size_t>(stride),
                                                             CAIRO_FORMAT_ARGB32, whole.width_, h, stride);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    std::unique_ptr<Overlay> o(new Overlay);
    o->surf_ = s;
    o->width_ = whole.width_;
    o->height_ = h;
    o->originY_ = top;
    return o;
}

void Overlay::pixelsChanged() { cairo_surface_mark_dirty(surf_); }

Overlay::~Overlay()
{
    // A band's surface was made around memory it does not own, so this frees the pixels only for a
    // layer from create().
    if (surf_) cairo_surface_destroy(surf_);
}

void Overlay::clear()
{
    cairo_surface_flush(surf_);
    uint8_t* data = cairo_image_surface_get_data(surf_);
    const int stride = cairo_image_surface_get_stride(surf_);
    std::memset(data, 0, static_cast<size_t>(stride) * static_cast<size_t>(height_));
    cairo_surface_mark_dirty(surf_);
}

namespace {

// The device's context saved and clipped to `clip` within the back buffer,
// drawing OVER; null when nothing of the clip lies on the back buffer. The
// caller paints and restores.
cairo_t* ClippedContext(Device& device, const IntRect& clip)
{
    const int left = std::max(0, clip.left), top = std::max(0, clip.top);
    const int right = std::min(device.width(), clip.right), bottom = std::min(device.height(), clip.bottom);
    if (left >= right || top >= bottom) return nullptr;
    cairo_t* cr = device.context();
    cairo_save(cr);
    // The clip is set before the caller moves or scales the context, so it stays in back-buffer
    // pixels.
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    return cr;
}

}  // namespace

void Overlay::blendOnto(Device& device, int x, int y, const IntRect& clip) const
{
    if (!device.rasterising()) return;
    cairo_t* cr = ClippedContext(device, clip);
    if (!cr) return;
    cairo_set_source_surface(cr, surf_, x, y);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
}

void Overlay::blendScaledOnto(Device& device, double x, double y, double scale, const IntRect& clip) const
{
    // Written as !(scale > 0.0), the test also turns away NaN.
    if (!device.rasterising() || !(scale > 0.0) || !std::isfinite(scale) || !std::isfinite(x) || !std::isfinite(y))
        return;
    cairo_t* cr = ClippedContext(device, clip);
    if (!cr) return;
    // Translating first keeps x and y unscaled: with x = 10 and scale 2, layer pixel 5 lands at 10
    // + 2 * 5 = 20.
    cairo_translate(cr, x, y);
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, surf_, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    // Nothing beyond the layer's edges.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_NONE);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace gfx
