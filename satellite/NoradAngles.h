// Sine and cosine helpers of the orbit models (internal to satellite/).
//
// Most angles of a propagation are a known angle plus a small correction
// (a Newton step, a short-period term). Their sine and cosine are taken by
// turning the known pair through the correction, whose own sine and cosine
// come from a short series, instead of calling the maths library again.
#pragma once

#include <cmath>

namespace norad_angles {

// Sine of x and cos(x) - 1, x in radians, |x| <= 1, by their Taylor series
// (truncation below 1e-17). The cosine is kept as its difference from 1 so
// that turning by a tiny angle loses nothing to rounding.
inline void SinCosm1Series(double x, double& s, double& cm1)
{
    const double x2 = x * x;
    if (x2 < 6.1e-5) {
        // |x| < 0.0078: the terms from x^7 (x^8) on are below 1e-18 relative.
        s = x + x * x2 * (-1.0 / 6.0 + x2 * (1.0 / 120.0));
        cm1 = x2 * (-0.5 + x2 * (1.0 / 24.0 + x2 * (-1.0 / 720.0)));
        return;
    }
    s = x + x * x2 * (-1.0 / 6 + x2 * (1.0 / 120 + x2 * (-1.0 / 5040 + x2 * (1.0 / 362880
          + x2 * (-1.0 / 39916800 + x2 * (1.0 / 6227020800 + x2 * (-1.0 / 1307674368000
          + x2 * (1.0 / 355687428096000))))))));
    cm1 = x2 * (-0.5 + x2 * (1.0 / 24 + x2 * (-1.0 / 720 + x2 * (1.0 / 40320
          + x2 * (-1.0 / 3628800 + x2 * (1.0 / 479001600 + x2 * (-1.0 / 87178291200
          + x2 * (1.0 / 20922789888000 + x2 * (-1.0 / 6402373705728000)))))))));
}

// Turns the pair (s, c) = (sin a, cos a) into (sin (a + d), cos (a + d)),
// d in radians. |d| <= 1 costs a short series; larger turns, or NaN, go to
// the library. The result is within a few ulps of the library's.
inline void Turn(double& s, double& c, double d)
{
    double sd, cdm1;
    if (std::fabs(d) <= 1.0) {
        SinCosm1Series(d, sd, cdm1);
    } else {
        double cd;
        ::sincos(d, &sd, &cd);
        cdm1 = cd - 1.0;
    }
    const double s2 = s + (s * cdm1 + c * sd);
    c = c + (c * cdm1 - s * sd);
    s = s2;
}

} // namespace norad_angles
