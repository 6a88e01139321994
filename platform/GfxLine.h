// Draws polylines in window pixels with a width, a colour and optional
// antialiasing. Segments are culled and clipped to the window first, so any
// coordinates are safe; a point that is not finite is dropped together with
// the two segments that touch it.
#pragma once

#include "GfxDevice.h"
#include "GfxOverlay.h"
#include "GfxTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gfx {

class LineDrawer {
public:
    explicit LineDrawer(Device& device) : device_(&device) {}
    ~LineDrawer();

    // Width in pixels (values not above 0, or not finite, draw 1 pixel wide).
    void setWidth(float w) { width_ = w; }
    float width() const { return width_; }
    void setAntialias(bool on) { antialias_ = on; }
    bool antialias() const { return antialias_; }
    // Accepted for parity; lines are always drawn with flat ends and no
    // extra pixel at the end point.
    void setGLLines(bool on) { glLines_ = on; }

    // Draws the next batches into `overlay` (window pixels are then its
    // pixels; it must outlive the batches), or into the back buffer when
    // null, as at creation. Calls into the draw log are the same either way.
    void setTarget(Overlay* overlay) { target_ = overlay; }
    Overlay* target() const { return target_; }

    // Starts a batch; width, antialiasing and target are fixed until end().
    // InvalidCall when a batch is open.
    Result begin();
    // Draws the polyline through `count` points (window pixels, pixel
    // centres at whole numbers) in `colour` (alpha blends). Each segment
    // covers the columns (rows, when steeper than 45 degrees) from its start
    // up to but not including its end, so the segments of a polyline meet
    // without overlapping; across the line the edge is antialiased when
    // asked. Outside a batch the call is its own batch. One point, or two
    // equal points, draw nothing.
    Result draw(const Vec2* points, size_t count, Colour colour);
    // Closes the batch.
    Result end();
    bool inBatch() const { return open_; }

    void onLostDevice() {}
    void onResetDevice() {}

private:
    template <bool kCoverage>
    void addSegment(double ax, double ay, double bx, double by, Colour colour);
    _cairo_surface* targetSurface() const;

    Device* device_;
    float width_ = 1.0f;
    bool antialias_ = false;
    bool glLines_ = false;
    bool open_ = false;
    float batchWidth_ = 1.0f;
    bool batchAntialias_ = false;
    Overlay* target_ = nullptr;
    Overlay* batchTarget_ = nullptr;
    int targetWidth_ = 0, targetHeight_ = 0;
    // The back buffer while drawing.
    uint8_t* data_ = nullptr;
    int stride_ = 0;
};

}  // namespace gfx
