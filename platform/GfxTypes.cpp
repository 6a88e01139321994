/*
 * Names result codes, packs float colours into bytes and does the arithmetic of 2-D affine maps.
 * Points given as floats are widened to double, mapped by the in-place overload and narrowed at
 * the end. Inversion divides only after the invertibility test has passed.
 */
#include "GfxTypes.h"

namespace gfx {

const char* ResultName(Result r)
{
    switch (r) {
    case Result::Ok: return "OK";
    case Result::InvalidCall: return "INVALID_CALL";
    case Result::InvalidData: return "INVALID_DATA";
    case Result::FileNotFound: return "FILE_NOT_FOUND";
    case Result::UnsupportedFormat: return "UNSUPPORTED_FORMAT";
    case Result::OutOfMemory: return "OUT_OF_MEMORY";
    case Result::DeviceLost: return "DEVICE_LOST";
    case Result::DeviceNotReset: return "DEVICE_NOT_RESET";
    case Result::DriverInternalError: return "DRIVER_INTERNAL_ERROR";
    case Result::NotAvailable: return "NOT_AVAILABLE";
    case Result::WriteFailed: return "WRITE_FAILED";
    }
    return "";
}

namespace {
unsigned Channel(float c)
{
    // Negated so that NaN, which fails every comparison, also returns here and never reaches the
    // cast, where it would be undefined.
    if (!(c > 0.0f)) return 0;
    if (c >= 1.0f) return 255;
    return static_cast<unsigned>(c * 255.0f + 0.5f);
}
}  // namespace

Colour Colour::fromFloats(float r, float g, float b, float a)
{
    return fromArgb(Channel(a), Channel(r), Channel(g), Channel(b));
}

Affine2D Affine2D::rotationZ(double radians)
{
    Affine2D m;
    const double c = std::cos(radians), s = std::sin(radians);
    m.xx = c;
    m.xy = -s;
    m.yx = s;
    m.yy = c;
    return m;
}

Affine2D Affine2D::then(const Affine2D& b) const
{
    Affine2D r;
    r.xx = b.xx * xx + b.xy * yx;
    r.xy = b.xx * xy + b.xy * yy;
    r.yx = b.yx * xx + b.yy * yx;
    r.yy = b.yx * xy + b.yy * yy;
    // This offset goes through b's linear part before b's own is added: scaling by 2 then moving
    // by 5 takes x = 1 to 7, the other order to 12.
    r.x0 = b.xx * x0 + b.xy * y0 + b.x0;
    r.y0 = b.yx * x0 + b.yy * y0 + b.y0;
    return r;
}

Vec2 Affine2D::apply(Vec2 p) const
{
    double x = p.x, y = p.y;
    apply(x, y);
    return {static_cast<float>(x), static_cast<float>(y)};
}

void Affine2D::apply(double& x, double& y) const
{
    // Both results are computed before either is stored, as ny needs the old x.
    const double nx = xx * x + xy * y + x0;
    const double ny = yx * x + yy * y + y0;
    x = nx;
    y = ny;
}

bool Affine2D::invertible() const
{
    const double d = determinant();
    // The reciprocal is tested too: a determinant of 1e-310 is not 0, yet 1 / d overflows to
    // infinity.
    return std::isfinite(xx) && std::isfinite(yx) && std::isfinite(xy) && std::isfinite(yy) &&
           std::isfinite(x0) && std::isfinite(y0) && std::isfinite(d) && d != 0.0 &&
           std::isfinite(1.0 / d);
}

Affine2D Affine2D::inverse() const
{
    if (!invertible()) return {};
    const double d = determinant();
    Affine2D r;
    r.xx = yy / d;
    r.xy = -xy / d;
    r.yx = -yx / d;
    r.yy = xx / d;
    // Uses the inverted linear part set above: scale 2 with x0 = 10 gives r.xx = 0.5 and r.x0 =
    // -5.
    r.x0 = -(r.xx * x0 + r.xy * y0);
    r.y0 = -(r.yx * x0 + r.yy * y0);
    return r;
}

}  // namespace gfx
