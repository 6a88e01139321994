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
    ~Overlay();
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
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
};

}  // namespace gfx
