// Basic value types of the graphics layer: colours, points, rectangles, 2-D
// affine transforms and result codes. No wxWidgets, no Cairo.
#pragma once

#include <cmath>
#include <cstdint>

namespace gfx {

// Result of a graphics-layer call. Ok is 0; every failure is negative.
enum class Result : int32_t {
    Ok = 0,
    InvalidCall = -1,          // wrong arguments or call order
    InvalidData = -2,          // a file or buffer that is not a readable image
    FileNotFound = -3,         // the path names no readable file
    UnsupportedFormat = -4,    // a format this layer does not read or write
    OutOfMemory = -5,          // an allocation failed or a size is too large
    DeviceLost = -6,           // the device is lost and cannot be reset yet
    DeviceNotReset = -7,       // the device is lost and can be reset now
    DriverInternalError = -8,  // the device is unusable for good
    NotAvailable = -9,         // no device could be created
    WriteFailed = -10,         // an image file could not be written
};

inline bool Failed(Result r) { return static_cast<int32_t>(r) < 0; }
inline bool Succeeded(Result r) { return !Failed(r); }

// Symbolic name of a result code, such as "FILE_NOT_FOUND" or "OK", for
// messages. Returns an empty string for a value that is not a known code.
const char* ResultName(Result r);

// A colour packed as 0xAARRGGBB, straight (not premultiplied) alpha.
struct Colour {
    uint32_t argb = 0xFF000000u;

    constexpr Colour() = default;
    constexpr explicit Colour(uint32_t packed) : argb(packed) {}

    // Channels 0..255 each.
    static constexpr Colour fromArgb(unsigned a, unsigned r, unsigned g, unsigned b)
    {
        return Colour(((a & 0xFFu) << 24) | ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu));
    }
    static constexpr Colour opaque(unsigned r, unsigned g, unsigned b) { return fromArgb(255, r, g, b); }
    // Channels as fractions 0..1; each is saturated (1 or more gives 255,
    // 0 or less or NaN gives 0, otherwise trunc(c * 255 + 0.5)).
    static Colour fromFloats(float r, float g, float b, float a = 1.0f);
    static constexpr Colour black() { return Colour(0xFF000000u); }
    static constexpr Colour white() { return Colour(0xFFFFFFFFu); }

    constexpr unsigned a() const { return (argb >> 24) & 0xFFu; }
    constexpr unsigned r() const { return (argb >> 16) & 0xFFu; }
    constexpr unsigned g() const { return (argb >> 8) & 0xFFu; }
    constexpr unsigned b() const { return argb & 0xFFu; }
    constexpr bool operator==(const Colour& o) const { return argb == o.argb; }
    constexpr bool operator!=(const Colour& o) const { return argb != o.argb; }
};

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
    constexpr bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
};

// Integer rectangle; right and bottom are exclusive edges.
struct IntRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr bool operator==(const IntRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// 2-D affine transform of points: x' = xx*x + xy*y + x0, y' = yx*x + yy*y + y0.
// Compose with `a * b` or `a.then(b)`: the result applies a first, then b,
// so Scaling(s) * RotationZ(r) * Translation(t) scales, rotates, then moves.
struct Affine2D {
    double xx = 1.0, yx = 0.0, xy = 0.0, yy = 1.0, x0 = 0.0, y0 = 0.0;

    static Affine2D identity() { return {}; }
    static Affine2D scaling(double sx, double sy) { Affine2D m; m.xx = sx; m.yy = sy; return m; }
    static Affine2D translation(double tx, double ty) { Affine2D m; m.x0 = tx; m.y0 = ty; return m; }
    // Rotation about the z axis by `radians`: x' = x cos - y sin,
    // y' = x sin + y cos. In window pixels (y down) a positive angle turns
    // clockwise on screen.
    static Affine2D rotationZ(double radians);

    Affine2D then(const Affine2D& b) const;
    Vec2 apply(Vec2 p) const;
    void apply(double& x, double& y) const;
    double determinant() const { return xx * yy - xy * yx; }
    // True when every coefficient is finite and the determinant is not 0.
    bool invertible() const;
    // Inverse; identity when not invertible.
    Affine2D inverse() const;
};

inline Affine2D operator*(const Affine2D& a, const Affine2D& b) { return a.then(b); }

}  // namespace gfx
