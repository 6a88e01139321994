// Textures: images kept as premultiplied ARGB levels (level 0 plus an
// optional mip chain, each half the size of the one before) ready for the
// sprite to draw. Decoding of PNG data is built in; every other file format
// comes through GfxImageIO.h (the gfx_image library).
#pragma once

#include "GfxTypes.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct _cairo_surface;

namespace gfx {

enum class ImageFileFormat { Unknown, Png, Jpeg, Bmp, Tga };

// The image as stored in its file or buffer.
struct ImageInfo {
    int width = 0;
    int height = 0;
    ImageFileFormat format = ImageFileFormat::Unknown;
};

enum class TextureSize {
    Image,       // the image's own size (scaled down only to fit maxSide)
    PowerOfTwo,  // each side rounded up to a power of two (then capped)
};

struct TextureOptions {
    TextureSize size = TextureSize::Image;
    // Largest side in texels (1 .. 16384). A larger image is scaled down,
    // keeping its aspect ratio, so that both sides fit.
    int maxSide = 16384;
    // Build the mip chain (levels down to 1 x 1) used when the texture is
    // drawn smaller than its size.
    bool mipChain = true;
};

class Texture {
public:
    // From straight-alpha pixels: `rgb` 3 bytes per pixel, rows packed;
    // `alpha` 1 byte per pixel or null for an opaque image. Width and height
    // at least 1. Returns null and sets *result (InvalidCall for bad sizes,
    // OutOfMemory) on failure. `name` labels the texture in draw logs.
    static std::shared_ptr<Texture> fromRgb(const uint8_t* rgb, const uint8_t* alpha, int width, int height,
                                            const TextureOptions& options, std::string name,
                                            Result* result = nullptr);
    // From straight-alpha 0xAARRGGBB pixels, rows packed.
    static std::shared_ptr<Texture> fromArgb(const uint32_t* argb, int width, int height,
                                             const TextureOptions& options, std::string name,
                                             Result* result = nullptr);
    // From PNG file data in memory (no wxWidgets needed). InvalidData when
    // the data is not a readable PNG. *info (when given) receives the
    // stored size.
    static std::shared_ptr<Texture> fromPngData(const void* data, size_t size, const TextureOptions& options,
                                                std::string name, Result* result = nullptr,
                                                ImageInfo* info = nullptr);

    // A copy with pixels and a sprite cache of its own, sharing nothing
    // with this one, for drawing on another thread (the sprite cache and
    // the surfaces' counts are not safe to share). Same name and id. Null
    // when the memory cannot be had. Safe to call while other threads draw
    // with this texture.
    std::shared_ptr<Texture> clone() const;

    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Size of level 0 in texels.
    int width() const { return width_; }
    int height() const { return height_; }
    // Size of the source image (before any scaling to the texture's size).
    int imageWidth() const { return imageWidth_; }
    int imageHeight() const { return imageHeight_; }
    int levelCount() const { return static_cast<int>(levels_.size()); }
    int levelWidth(int level) const;
    int levelHeight(int level) const;
    // True when every texel of level 0 has alpha 255.
    bool opaque() const { return opaque_; }
    uint64_t id() const { return id_; }
    const std::string& name() const { return name_; }

    // Straight-alpha 0xAARRGGBB of a texel; 0 outside the level.
    uint32_t texel(int level, int x, int y) const;

    // The level's Cairo surface (premultiplied ARGB32).
    _cairo_surface* levelSurface(int level) const { return levels_.at(level); }
    // The level as a sprite draws it: modulated by `tint`, texels whose
    // alpha is not above `alphaRef` dropped (alphaRef < 0: no test), and,
    // without blending, the kept texels made opaque. Cached per texture.
    _cairo_surface* drawSurface(int level, Colour tint, int alphaRef, bool blend) const;

private:
    Texture() = default;
    static std::shared_ptr<Texture> build(int srcW, int srcH, const void* fetchContext,
                                          void (*fetchRow)(const void*, int, uint32_t*),
                                          const TextureOptions& options, std::string name, Result* result);

    int width_ = 0, height_ = 0, imageWidth_ = 0, imageHeight_ = 0;
    bool opaque_ = true;
    uint64_t id_ = 0;
    std::string name_;
    std::vector<_cairo_surface*> levels_;
    mutable std::map<uint64_t, _cairo_surface*> variants_;
};

}  // namespace gfx
