// Angle constants and the small number helpers shared by the geodesy, the
// shape generators, the file writers and the legends.
#pragma once

#include <wx/string.h>

#include <cmath>

// Pi to fifteen significant digits. Stored files and generated shapes were
// computed with this value, so it is kept rather than the full double pi.
constexpr double PI = 3.14159265358979;
constexpr double HALF_PI = 1.570796326794895;
constexpr double TWO_PI = 6.28318530717958;
// Degrees to radians (PI / 180) and radians to degrees.
constexpr double DEG2RAD = 0.017453292519943278;
constexpr double RAD2DEG = 57.29577951308238;
// Radians to degrees as used by the arc-sine helpers of the geodesy and the
// shape generators (one digit shorter than RAD2DEG).
constexpr double ASIN_RAD2DEG = 57.2957795130823;

// Arc cosine in degrees.
// x: any value; x >= 1 gives 0, x <= -1 gives 180 (no domain error), x == 0
// gives exactly 90. Result in [0, 180]. A NaN argument gives NaN.
double AcosDeg(double x);

// Direction angle of the vector (x, y) in radians, measured from the +x axis
// towards +y. Arguments in the order y, x as for atan2.
// Result in [0, 2 PI) with PI = 3.14159265358979; (0, 0) gives 0, (y > 0, 0)
// gives PI / 2 and (y < 0, 0) gives PI + PI / 2. Never fails.
double Atan2Rad(double y, double x);

// Number as text for files, legends and status fields, independent of the
// process locale (always '.' as the decimal point).
// precision: digits after the point, clamped to 1..17.
// 0 (either sign) gives "0". Magnitudes below 0.001 or above 10000000 use the
// exponent form with precision decimals ("5.000e-04"); others the fixed form
// with trailing zeros and a trailing point removed ("12.5", "100"). NaN and
// infinities give "nan", "inf" and "-inf".
wxString FormatNumber(double value, int precision);

// Degrees to radians after reducing by the floating-point remainder of 360,
// so that large angles lose no precision in the sine or cosine that follows.
// Any finite value; the result lies in (-2 PI, 2 PI).
inline double Rad(double deg)
{
    return std::fmod(deg, 360.0) * DEG2RAD;
}

// Arc sine through the arc tangent, in radians: s >= 1 gives PI / 2 and
// s <= -1 gives -PI / 2 (no domain error). A NaN argument gives NaN.
inline double AsinRad(double s)
{
    if (s >= 1.0)
        return HALF_PI;
    if (s <= -1.0)
        return -HALF_PI;
    return std::atan(s / std::sqrt(1.0 - s * s));
}

// The same in degrees (converted with ASIN_RAD2DEG): result in [-90, 90].
inline double AsinDeg(double s)
{
    if (s >= 1.0)
        return 90.0;
    if (s <= -1.0)
        return -90.0;
    return std::atan(s / std::sqrt(1.0 - s * s)) * ASIN_RAD2DEG;
}
