// An offscreen layer with coverage: a premultiplied ARGB surface that
// starts transparent, which the line drawer can draw into and which is then
// blended over the device's back buffer. Blending the layer gives the same
// picture as drawing its content straight into the frame (over is
// associative), up to 8-bit rounding, so content that stays unchanged from
// frame to frame is drawn once and only blended after.
#pragma once

#include "GfxTypes.h"

#include <cstdint>
#include <memory>

struct _cairo_surface;

namespace gfx {

class Device;

class Overlay {
public:
    // A transparent layer of w x h pixels (1..kMaxSurfaceSide each); null
    // when the sizes are out of range or the memory cannot be had.
    static std::unique_ptr<Overlay> create(int w, int h);
    // Rows top .. top + h - 1 of `whole` as a layer of their own (null when
    // they do not lie within it): the same pixels, not a copy, so `whole`
    // must outlive it. Its origin is (0, top): the line drawer and the
    // sprite take window pixel (x, y) to its pixel (x, y - top), so drawing
    // into the bands of a layer, each on its own thread, draws the layer.
    // Call whole.pixelsChanged() once every band is done.
    static std::unique_ptr<Overlay> band(Overlay& whole, int top, int h);
    ~Overlay();
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // Window pixel of this layer's pixel (0, 0): (0, 0) except for a band.
    int originX() const { return originX_; }
    int originY() const { return originY_; }
    // Tells the layer that its pixels were written other than through its
    // own surface (through its bands).
    void pixelsChanged();
    // Makes every pixel transparent again.
    void clear();

    // Blends the layer over the device's back buffer with its pixel (0, 0)
    // at back-buffer pixel (x, y), only within `clip` (back-buffer pixels;
    // cut to the buffer). Nothing on a device that does not rasterise.
    void blendOnto(Device& device, int x, int y, const IntRect& clip) const;
    // The same with the layer scaled by `scale` (above 0 and finite; else
    // nothing is drawn) about its pixel (0, 0), which lands at back-buffer
    // position (x, y) (fractions allowed), sampled bilinearly: a picture
    // drawn for another view shown for this one until its own is ready.
    void blendScaledOnto(Device& device, double x, double y, double scale, const IntRect& clip) const;

    // The surface, for the line drawer.
    _cairo_surface* surface() const { return surf_; }

private:
    Overlay() = default;
    _cairo_surface* surf_ = nullptr;
    int width_ = 0, height_ = 0;
    int originX_ = 0, originY_ = 0;
};

}  // namespace gfx
