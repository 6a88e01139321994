/*
 * Builds textures as premultiplied ARGB32 Cairo image surfaces, one for each mip level, and hands
 * out recoloured copies of them for drawing. Each public loader wraps its pixels in a small source
 * struct and passes build() a row callback; build() picks the size, copies or resamples the rows
 * into level 0, records whether it is opaque and then derives the smaller levels. drawSurface()
 * applies tint and alpha test on the CPU and keeps the results in variants_, which belong to the
 * texture just as levels_ do. Colours are premultiplied in storage, so texel() and drawSurface()
 * undo that before they use them.
 */
#include "GfxTexture.h"
#include "GfxDevice.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

namespace gfx {

namespace {

// Atomic so that textures built on different threads get different ids. Ids start at 1, and
// clone() copies the id rather than taking a new one.
std::atomic<uint64_t> g_nextTextureId{1};

// Inputs must be 0..255. Adding 127 before the division rounds to nearest: red 200 at alpha 128
// gives (25600 + 127) / 255 = 100. No channel can come out above alpha, as Cairo requires.
inline uint32_t Premultiply(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    if (a == 255) return 0xFF000000u | (r << 16) | (g << 8) | b;
    // A fully transparent texel loses its colour here; it can't be recovered later.
    if (a == 0) return 0;
    r = (r * a + 127) / 255;
    g = (g * a + 127) / 255;
    b = (b * a + 127) / 255;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Approximate inverse of Premultiply: stored red 100 at alpha 128 gives (25500 + 64) / 128 = 199,
// not the original 200. The error grows as alpha falls. The limit of 255 covers a channel stored
// above its alpha, and alpha 0 is answered before it could divide.
inline uint32_t Unpremultiply(uint32_t p)
{
    const uint32_t a = p >> 24;
    if (a == 255 || a == 0) return a == 0 ? 0 : p;
    const uint32_t r = std::min(255u, (((p >> 16) & 0xFF) * 255 + a / 2) / a);
    const uint32_t g = std::min(255u, (((p >> 8) & 0xFF) * 255 + a / 2) / a);
    const uint32_t b = std::min(255u, ((p & 0xFF) * 255 + a / 2) / a);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// One destination pixel's footprint in source pixels: first index and weights.
struct Footprint {
    int first = 0;
    std::vector<float> weights;
};

// Destination pixel d covers the source span d * ratio to (d + 1) * ratio, and each source pixel
// weighs as much as its overlap with that span. With src 5 and dst 2 the ratio is 2.5: pixel 0
// takes sources 0, 1, 2 with weights 0.4, 0.4, 0.2, and pixel 1 starts at source 2 with 0.2, 0.4,
// 0.4. When enlarging, a span may lie inside a single source pixel. Both sizes must be at least 1.
std::vector<Footprint> Footprints(int src, int dst)
{
    std::vector<Footprint> f(dst);
    const double ratio = static_cast<double>(src) / dst;
    for (int d = 0; d < dst; ++d) {
        const double a = d * ratio, b = (d + 1) * ratio;
        int i0 = static_cast<int>(std::floor(a));
        int i1 = std::min(src, static_cast<int>(std::ceil(b)));
        // Floating-point rounding can push the span's ends off slightly; this keeps the index
        // inside the source and leaves at least one weight.
        i0 = std::clamp(i0, 0, src - 1);
        if (i1 <= i0) i1 = i0 + 1;
        f[d].first = i0;
        double total = 0;
        for (int i = i0; i < i1; ++i) {
            const double w = std::min<double>(b, i + 1) - std::max<double>(a, i);
            f[d].weights.push_back(static_cast<float>(std::max(0.0, w)));
            total += std::max(0.0, w);
        }
        // An empty overlap would divide by zero below, so the first pixel takes the full weight.
        if (total <= 0) {
            f[d].weights.assign(f[d].weights.size(), 0.0f);
            f[d].weights[0] = 1.0f;
        } else {
            // The weights sum to 1, so a flat area keeps its value and opaque input stays opaque.
            for (float& w : f[d].weights) w = static_cast<float>(w / total);
        }
    }
    return f;
}

// Area-average resampling of premultiplied ARGB rows into `out` (dstW x dstH,
// rows `outStride` bytes apart). Rows come from fetch(y) in any order.
template <class Fetch>
void Resample(int srcW, int srcH, int dstW, int dstH, Fetch fetch, uint8_t* out, int outStride)
{
    // The filter is separable: each needed source row is first shrunk or stretched to dstW, then
    // the finished rows are mixed vertically. The first row of a footprint never decreases as dy
    // grows, so a row dropped from the cache isn't wanted again and fetch runs at most once per
    // source row.
    const auto fx = Footprints(srcW, dstW);
    const auto fy = Footprints(srcH, dstH);
    std::vector<uint32_t> srcRow(srcW);
    // Horizontally resampled source rows, kept while later rows need them.
    std::map<int, std::vector<float>> cache;
    // Four floats per destination pixel, in the order alpha, red, green, blue. Sums stay in float
    // until the end, so only one rounding takes place.
    std::vector<float> acc(static_cast<size_t>(dstW) * 4);
    for (int dy = 0; dy < dstH; ++dy) {
        const Footprint& vy = fy[dy];
        while (!cache.empty() && cache.begin()->first < vy.first) cache.erase(cache.begin());
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (size_t k = 0; k < vy.weights.size(); ++k) {
            const int sy = vy.first + static_cast<int>(k);
            auto it = cache.find(sy);
            if (it == cache.end()) {
                fetch(sy, srcRow.data());
                std::vector<float> h(static_cast<size_t>(dstW) * 4);
                for (int dx = 0; dx < dstW; ++dx) {
                    const Footprint& hx = fx[dx];
                    float a = 0, r = 0, g = 0, b = 0;
                    for (size_t j = 0; j < hx.weights.size(); ++j) {
                        const uint32_t p = srcRow[hx.first + j];
                        const float w = hx.weights[j];
                        // Averaging premultiplied channels lets a transparent texel add no colour,
                        // which avoids dark or tinted fringes around cut-out shapes.
                        a += w * (p >> 24);
                        r += w * ((p >> 16) & 0xFF);
                        g += w * ((p >> 8) & 0xFF);
                        b += w * (p & 0xFF);
                    }
                    float* o = &h[static_cast<size_t>(dx) * 4];
                    o[0] = a;
                    o[1] = r;
                    o[2] = g;
                    o[3] = b;
                }
                it = cache.emplace(sy, std::move(h)).first;
            }
            const float w = vy.weights[k];
            const std::vector<float>& h = it->second;
            for (size_t i = 0; i < acc.size(); ++i) acc[i] += w * h[i];
        }
        // outStride counts bytes, so the offset is applied before the cast to pixels.
        uint32_t* o = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(dy) * outStride);
        for (int dx = 0; dx < dstW; ++dx) {
            const float* p = &acc[static_cast<size_t>(dx) * 4];
            const uint32_t a = static_cast<uint32_t>(std::clamp(p[0] + 0.5f, 0.0f, 255.0f));
            // Colour and alpha are rounded separately, so colour is capped at alpha to keep the
            // pixel valid as premultiplied data.
            const uint32_t r = std::min(a, static_cast<uint32_t>(std::clamp(p[1] + 0.5f, 0.0f, 255.0f)));
            const uint32_t g = std::min(a, static_cast<uint32_t>(std::clamp(p[2] + 0.5f, 0.0f, 255.0f)));
            const uint32_t b = std::min(a, static_cast<uint32_t>(std::clamp(p[3] + 0.5f, 0.0f, 255.0f)));
            o[dx] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
}

// Rounds up: 5 gives 8, and 8 stays 8. Stopping at 2^30 keeps the shift from overflowing an int.
int NextPow2(int v)
{
    int p = 1;
    while (p < v && p < (1 << 30)) p <<= 1;
    return p;
}

// Tightly packed rows, three bytes per pixel, with an optional plane of one alpha byte per pixel.
// The pointers are borrowed and are read only while build() runs.
struct RgbSource {
    const uint8_t* rgb;
    const uint8_t* alpha;
    int width;
};

// Tightly packed rows of ARGB values that are not premultiplied yet.
struct ArgbSource {
    const uint32_t* argb;
    int width;
};

// Rows of a Cairo surface: already premultiplied, and `stride` bytes apart, which may be more than
// width * 4.
struct SurfaceSource {
    const uint8_t* data;
    int stride;
    int width;
    bool hasAlpha;
};

}  // namespace

// Deep copy of the levels, with the same id. Cached variants are left out, because drawSurface()
// may be changing that map meanwhile; the copy makes its own when needed.
std::shared_ptr<Texture> Texture::clone() const
{
    std::shared_ptr<Texture> t(new Texture());
    t->width_ = width_;
    t->height_ = height_;
    t->imageWidth_ = imageWidth_;
    t->imageHeight_ = imageHeight_;
    t->opaque_ = opaque_;
    t->id_ = id_;
    t->name_ = name_;
    for (cairo_surface_t* src : levels_) {
        // Only reads of the source: other threads may be drawing with it.
        const int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
        cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        if (cairo_surface_status(dst) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(dst);
            // The levels copied so far are freed by the destructor of `t`.
            return nullptr;
        }
        const uint8_t* sd = cairo_image_surface_get_data(src);
        uint8_t* dd = cairo_image_surface_get_data(dst);
        const int ss = cairo_image_surface_get_stride(src), ds = cairo_image_surface_get_stride(dst);
        for (int y = 0; y < h; ++y)
            std::memcpy(dd + static_cast<size_t>(y) * ds, sd + static_cast<size_t>(y) * ss, static_cast<size_t>(w) * 4);
        // Cairo must be told that pixels were written behind its back.
        cairo_surface_mark_dirty(dst);
        t->levels_.push_back(dst);
    }
    return t;
}

// Drops the texture's reference on each surface it holds, including those handed out by
// drawSurface(). A caller that needs one for longer must hold its own Cairo reference.
Texture::~Texture()
{
    for (auto* s : levels_) cairo_surface_destroy(s);
    for (auto& v : variants_) cairo_surface_destroy(v.second);
}

int Texture::levelWidth(int level) const
{
    if (level < 0 || level >= levelCount()) return 0;
    return cairo_image_surface_get_width(levels_[level]);
}

int Texture::levelHeight(int level) const
{
    if (level < 0 || level >= levelCount()) return 0;
    return cairo_image_surface_get_height(levels_[level]);
}

// Returns the colour with premultiplication undone, so it may differ slightly from what was
// loaded. Any level or position out of range gives 0.
uint32_t Texture::texel(int level, int x, int y) const
{
    if (level < 0 || level >= levelCount()) return 0;
    cairo_surface_t* s = levels_[level];
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) || y >= cairo_image_surface_get_height(s))
        return 0;
    const uint8_t* d = cairo_image_surface_get_data(s);
    const uint32_t p =
        reinterpret_cast<const uint32_t*>(d + static_cast<size_t>(y) * cairo_image_surface_get_stride(s))[x];
    return Unpremultiply(p);
}

// fetchRow(ctx, y, row) must write srcW premultiplied pixels for source row y. It isn't called
// after build() returns, so ctx may live on the caller's stack.
std::shared_ptr<Texture> Texture::build(int srcW, int srcH, const void* ctx,
                                        void (*fetchRow)(const void*, int, uint32_t*),
                                        const TextureOptions& options, std::string name, Result* result)
{
    auto fail = [&](Result r) -> std::shared_ptr<Texture> {
        if (result) *result = r;
        return nullptr;
    };
    if (srcW < 1 || srcH < 1) return fail(Result::InvalidCall);
    const int cap = std::clamp(options.maxSide, 1, kMaxSurfaceSide);
    int w = srcW, h = srcH;
    if (options.size == TextureSize::PowerOfTwo) {
        w = NextPow2(w);
        h = NextPow2(h);
    }
    // One factor scales both sides, so the shape from the step above is kept. For a 600 x 200
    // image as powers of two with a cap of 300: 1024 x 256 shrinks to 300 x 75, then rounds down
    // to 256 x 64. The lower limit of 1 keeps a very thin image from losing a side.
    if (w > cap || h > cap) {
        const double f = std::min(static_cast<double>(cap) / w, static_cast<double>(cap) / h);
        w = std::clamp(static_cast<int>(std::lround(w * f)), 1, cap);
        h = std::clamp(static_cast<int>(std::lround(h * f)), 1, cap);
        if (options.size == TextureSize::PowerOfTwo) {
            // Round down to powers of two that still fit.
            auto floorPow2 = [](int v) {
                int p = 1;
                while (p <= v / 2) p *= 2;
                return p;
            };
            w = floorPow2(w);
            h = floorPow2(h);
        }
    }

    std::shared_ptr<Texture> t(new Texture());
    // The source size is kept beside the texture size, as the image is stretched to fill the
    // latter.
    t->imageWidth_ = srcW;
    t->imageHeight_ = srcH;
    t->width_ = w;
    t->height_ = h;
    t->name_ = std::move(name);
    t->id_ = g_nextTextureId++;

    // Until it is pushed into levels_, s0 has no owner but this function, so the failure paths in
    // between destroy it by hand.
    cairo_surface_t* s0 = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(s0) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s0);
        return fail(Result::OutOfMemory);
    }
    uint8_t* d0 = cairo_image_surface_get_data(s0);
    const int st0 = cairo_image_surface_get_stride(s0);
    try {
        // At equal size the rows are written straight into the surface, with no filtering and no
        // extra buffer.
        if (w == srcW && h == srcH) {
            for (int y = 0; y < h; ++y) fetchRow(ctx, y, reinterpret_cast<uint32_t*>(d0 + static_cast<size_t>(y) * st0));
        } else {
            Resample(srcW, srcH, w, h, [&](int y, uint32_t* row) { fetchRow(ctx, y, row); }, d0, st0);
        }
    } catch (const std::bad_alloc&) {
        cairo_surface_destroy(s0);
        return fail(Result::OutOfMemory);
    }
    cairo_surface_mark_dirty(s0);
    t->levels_.push_back(s0);
    // Looks at the stored level 0, after any resampling, and can only clear the flag.
    // drawSurface() relies on it to skip the alpha test.
    for (int y = 0; y < h && t->opaque_; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(d0 + static_cast<size_t>(y) * st0);
        for (int x = 0; x < w; ++x)
            if ((row[x] >> 24) != 255) {
                t->opaque_ = false;
                break;
            }
    }

    if (options.mipChain) {
        int lw = w, lh = h;
        // Each side halves, rounding down, and stays at 1 once there: 8 x 2 is followed by 4 x 1,
        // 2 x 1 and 1 x 1. Every level is filtered from the one before it, not from the source.
        while (lw > 1 || lh > 1) {
            cairo_surface_t* prev = t->levels_.back();
            const int pw = lw, ph = lh;
            lw = std::max(1, lw / 2);
            lh = std::max(1, lh / 2);
            cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, lw, lh);
            if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
                cairo_surface_destroy(s);
                break;  // a shorter chain still draws
            }
            const uint8_t* pd = cairo_image_surface_get_data(prev);
            const int pst = cairo_image_surface_get_stride(prev);
            Resample(
                pw, ph, lw, lh,
                [&](int y, uint32_t* row) {
                    std::memcpy(row, pd + static_cast<size_t>(y) * pst, static_cast<size_t>(pw) * 4);
                },
                cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s));
            cairo_surface_mark_dirty(s);
            t->levels_.push_back(s);
        }
    }
    if (result) *result = Result::Ok;
    return t;
}

// A null alpha plane means fully opaque. Width and height are checked in build().
std::shared_ptr<Texture> Texture::fromRgb(const uint8_t* rgb, const uint8_t* alpha, int width, int height,
                                          const TextureOptions& options, std::string name, Result* result)
{
    if (!rgb) {
        if (result) *result = Result::InvalidCall;
        return nullptr;
    }
    RgbSource src{rgb, alpha, width};
    return build(
        width, height, &src,
        [](const void* c, int y, uint32_t* row) {
            // The lambda captures nothing, so that it converts to the plain function pointer
            // build() takes; its data comes in through `c`.
            const auto* s = static_cast<const RgbSource*>(c);
            const uint8_t* p = s->rgb + static_cast<size_t>(y) * s->width * 3;
            const uint8_t* a = s->alpha ? s->alpha + static_cast<size_t>(y) * s->width : nullptr;
            for (int x = 0; x < s->width; ++x)
                row[x] = Premultiply(a ? a[x] : 255, p[3 * x], p[3 * x + 1], p[3 * x + 2]);
        },
        options, std::move(name), result);
}

// Expects straight alpha in the top byte; pixels that are already premultiplied would be darkened
// a second time.
std::shared_ptr<Texture> Texture::fromArgb(const uint32_t* argb, int width, int height,
                                           const TextureOptions& options, std::string name, Result* result)
{
    if (!argb) {
        if (result) *result = Result::InvalidCall;
        return nullptr;
    }
    ArgbSource src{argb, width};
    return build(
        width, height, &src,
        [](const void* c, int y, uint32_t* row) {
            const auto* s = static_cast<const ArgbSource*>(c);
            const uint32_t* p = s->argb + static_cast<size_t>(y) * s->width;
            for (int x = 0; x < s->width; ++x)
                row[x] = Premultiply(p[x] >> 24, (p[x] >> 16) & 0xFF, (p[x] >> 8) & 0xFF, p[x] & 0xFF);
        },
        options, std::move(name), result);
}

namespace {
// Read cursor over the caller's memory; pos never passes size.
struct PngReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length)
{
    auto* r = static_cast<PngReader*>(closure);
    // Comparing with what remains can't overflow, as pos + length might. A short read fails as a
    // whole and leaves the cursor alone.
    if (r->size - r->pos < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data + r->pos, length);
    r->pos += length;
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

// The signature is tested first, so other data is refused before Cairo sees it. The input is
// needed only during the call.
std::shared_ptr<Texture> Texture::fromPngData(const void* data, size_t size, const TextureOptions& options,
                                              std::string name, Result* result, ImageInfo* info)
{
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (!data || size < 8 || std::memcmp(data, sig, 8) != 0) {
        if (result) *result = Result::InvalidData;
        return nullptr;
    }
    PngReader reader{static_cast<const uint8_t*>(data), size, 0};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(ReadPng, &reader);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        // Cairo reports damaged data as a read error or, at times, as no memory.
        cairo_surface_destroy(s);
        if (result) *result = Result::InvalidData;
        return nullptr;
    }
    // Cairo requires a flush before its pixels are read directly.
    cairo_surface_flush(s);
    SurfaceSource src{cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s),
                      cairo_image_surface_get_width(s),
                      cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32};
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    // Filled in before build(), so the caller learns the image size even if building fails. It
    // holds the file's size, not the texture's.
    if (info) *info = ImageInfo{w, h, ImageFileFormat::Png};
    auto t = build(
        w, h, &src,
        [](const void* c, int y, uint32_t* row) {
            const auto* ss = static_cast<const SurfaceSource*>(c);
            const uint32_t* p = reinterpret_cast<const uint32_t*>(ss->data + static_cast<size_t>(y) * ss->stride);
            // Cairo's decoded pixels are already premultiplied and are copied as they are. In its
            // RGB24 format the top byte is unused, so it is set to 255 to make the texel opaque.
            for (int x = 0; x < ss->width; ++x) row[x] = ss->hasAlpha ? p[x] : (p[x] | 0xFF000000u);
        },
        options, std::move(name), result);
    // build() has copied the pixels by now, so the decoded surface can go whether it succeeded or
    // not.
    cairo_surface_destroy(s);
    return t;
}

// Returns the level ready to paint, with tint and alpha test already applied. The surface stays
// owned by the texture, so the caller must not destroy it. Texels with alpha up to alphaRef are
// dropped, and -1 turns the test off. At least one level must exist.
_cairo_surface* Texture::drawSurface(int level, Colour tint, int alphaRef, bool blend) const
{
    level = std::clamp(level, 0, levelCount() - 1);
    // With this limit a texel of alpha 255 always passes, which the shortcut for opaque textures
    // below depends on.
    if (alphaRef > 254) alphaRef = 254;
    const bool white = (tint.argb | 0xFF000000u) == 0xFFFFFFFFu;
    // The stored level serves as it is when the tint changes nothing and the test hardly matters:
    // an opaque texture passes it entirely, and when blending, a reference of 1 or less could only
    // drop texels that are almost invisible.
    if (white && tint.a() == 255 && (opaque_ || (blend && alphaRef <= 1))) return levels_[level];

    // The tint fills the upper 32 bits, the level starts at bit 16, alphaRef + 1 at bit 1, and
    // blend is bit 0. Adding 1 maps -1..254 to 0..255, which fits below the level. Level 2 with
    // alphaRef 128 and blending gives 131072 + 258 + 1 in the lower half.
    const uint64_t key = (static_cast<uint64_t>(tint.argb) << 32) | (static_cast<uint64_t>(level) << 16) |
                         (static_cast<uint64_t>(alphaRef + 1) << 1) | (blend ? 1u : 0u);
    auto it = variants_.find(key);
    if (it != variants_.end()) return it->second;
    // Bounds the memory used by changing tints, such as fades. The whole cache goes at once, so a
    // surface returned earlier may lose the texture's reference here.
    if (variants_.size() >= 64) {
        for (auto& v : variants_) cairo_surface_destroy(v.second);
        variants_.clear();
    }
    cairo_surface_t* src = levels_[level];
    const int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
    cairo_surface_t* dst = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(dst) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(dst);
        // Without memory for a copy the plain level is drawn, lacking tint and alpha test. Nothing
        // is cached, so the next call tries again.
        return levels_[level];
    }
    const uint8_t* sd = cairo_image_surface_get_data(src);
    uint8_t* dd = cairo_image_surface_get_data(dst);
    const int ss = cairo_image_surface_get_stride(src), ds = cairo_image_surface_get_stride(dst);
    const uint32_t ta = tint.a(), tr = tint.r(), tg = tint.g(), tb = tint.b();
    for (int y = 0; y < h; ++y) {
        const uint32_t* in = reinterpret_cast<const uint32_t*>(sd + static_cast<size_t>(y) * ss);
        uint32_t* out = reinterpret_cast<uint32_t*>(dd + static_cast<size_t>(y) * ds);
        for (int x = 0; x < w; ++x) {
            // The tint and the alpha test work on straight colour, so premultiplication is undone
            // here and redone once the final alpha is known.
            const uint32_t p = Unpremultiply(in[x]);
            uint32_t a = ((p >> 24) * ta + 127) / 255;
            const uint32_t r = (((p >> 16) & 0xFF) * tr + 127) / 255;
            const uint32_t g = (((p >> 8) & 0xFF) * tg + 127) / 255;
            const uint32_t b = ((p & 0xFF) * tb + 127) / 255;
            // The test sees alpha after the tint: 200 under a tint alpha of 128 becomes 100, and
            // is dropped when alphaRef is 100.
            if (alphaRef >= 0 && static_cast<int>(a) <= alphaRef) {
                out[x] = 0;
                continue;
            }
            // Without blending, a texel that passes is written at full strength, so its alpha must
            // not darken the colour in Premultiply.
            if (!blend) a = 255;
            out[x] = Premultiply(a, r, g, b);
        }
    }
    cairo_surface_mark_dirty(dst);
    variants_.emplace(key, dst);
    return dst;
}

}  // namespace gfx
