// A sprite batch: draws textures (and, through Font, text) under a 2-D
// affine transform, either in window pixels (screen space) or in the
// device's object space (-1..1, y up).
#pragma once

#include "GfxDevice.h"
#include "GfxOverlay.h"
#include "GfxTexture.h"
#include "GfxTypes.h"

struct _cairo_pattern;

namespace gfx {

enum SpriteFlags : unsigned {
    SpriteNone = 0,
    // Blend with the frame through the texel's alpha (times the tint's).
    // Without it the texels that pass the device's alpha test are written
    // as they are.
    SpriteAlphaBlend = 1u << 0,
    // Accepted for parity with batching renderers; draws stay in call order.
    SpriteSortTexture = 1u << 1,
    // Positions are in object space: x' = (X + 1) / 2 * width,
    // y' = (1 - Y) / 2 * height, so a texel row that comes later in the
    // texture lands higher in the window.
    SpriteObjectSpace = 1u << 2,
    // Use the device's texture-coordinate scale (Device::setTextureCoordScale),
    // with the texture repeated in both directions.
    SpriteKeepDeviceState = 1u << 3,
};

class Sprite {
public:
    explicit Sprite(Device& device) : device_(&device) {}

    ~Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // Draws the next batches into `overlay` (window pixels are then its
    // pixels; it must outlive the batches), or into the back buffer when
    // null, as at creation. Calls into the draw log are the same either way.
    void setTarget(Overlay* overlay);
    Overlay* target() const { return target_; }

    // Starts a batch; the target is fixed until end(). InvalidCall when one
    // is already open.
    Result begin(unsigned flags);
    // The transform applied to every later draw of the batch; reset to
    // identity by begin(). Composed as Affine2D::scaling(..) *
    // Affine2D::rotationZ(..) * Affine2D::translation(..).
    void setTransform(const Affine2D& m) { transform_ = m; }
    const Affine2D& transform() const { return transform_; }

    // Draws `texture` (or the part `source`, texel rectangle, when given):
    // texel (u, v) lands at transform((u, v) - centre + position). The
    // texture is modulated by `tint` (each channel times tint / 255,
    // alpha too) and sampled bilinearly from the mip level nearest to the
    // drawn scale. Nothing is drawn, and InvalidCall returned, when the
    // transform is degenerate or not finite; draws entirely outside the
    // window cost nothing. Outside begin()/end() InvalidCall.
    Result draw(const Texture& texture, const IntRect* source, Vec2 centre, Vec2 position, Colour tint);
    // Completes the draws so far (they are already complete: draws happen at
    // once); kept for call-order parity.
    Result flush();
    Result end();
    bool inBatch() const { return open_; }
    unsigned flags() const { return flags_; }

    // Device-reset notifications; nothing to release.
    void onLostDevice() {}
    void onResetDevice() {}

    Device& device() const { return *device_; }
    // The open batch's context on its target layer; null without a target
    // or outside a batch (draws then go to the back buffer).
    _cairo* batchContext() const { return batchCr_; }

    // Draws so far that reached the target: written straight into a
    // layer's pixels (unturned sprites on an image layer), and filled
    // through Cairo. Both give the same pixels.
    struct DrawCounts {
        size_t direct = 0;
        size_t throughCairo = 0;
    };
    const DrawCounts& drawCounts() const { return counts_; }

private:
    void ReleasePattern();

    Device* device_;
    Affine2D transform_;
    unsigned flags_ = 0;
    bool open_ = false;
    Overlay* target_ = nullptr;
    _cairo* targetCr_ = nullptr;  // the target's context, kept while it stays the target
    _cairo* batchCr_ = nullptr;   // targetCr_ while a batch is open
    _cairo_pattern* pattern_ = nullptr;          // the last texture drawn, kept until end()
    _cairo_surface* patternSurface_ = nullptr;  // what pattern_ samples
    DrawCounts counts_;
};

}  // namespace gfx
