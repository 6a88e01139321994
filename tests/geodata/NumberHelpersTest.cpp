/*
 * Pins the numeric helpers to known results. Values with an exact answer, such as the constants,
 * the clamped ends and the axis directions, are compared bit for bit. Values in between are
 * checked against the C library within a tolerance, because the helpers work with a truncated pi.
 * The number formatter is checked through a table and then again for decimal commas.
 */
#include "NumberHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

TEST(NumberHelpers, AngleConstants)
{
    EXPECT_EQ(PI, 3.14159265358979);
    EXPECT_EQ(HALF_PI, 1.570796326794895);
    EXPECT_EQ(TWO_PI, 6.28318530717958);
    EXPECT_EQ(DEG2RAD, 0.017453292519943278);
    EXPECT_EQ(RAD2DEG, 57.29577951308238);
    // Differs from RAD2DEG in the last digits, so the two constants cannot be merged without
    // failing one of these exact checks.
    EXPECT_EQ(ASIN_RAD2DEG, 57.2957795130823);
    // The truncated pi differs from the true value in the 15th digit only.
    EXPECT_NEAR(PI, M_PI, 5e-15);
    EXPECT_NEAR(DEG2RAD * RAD2DEG, 1.0, 1e-15);
}

TEST(NumberHelpers, AcosDegMatchesTheLibraryAndClamps)
{
    EXPECT_NEAR(AcosDeg(0.5), 60.0, 1e-12);
    EXPECT_NEAR(AcosDeg(-0.5), 120.0, 1e-12);
    EXPECT_EQ(AcosDeg(0.0), 90.0);
    EXPECT_EQ(AcosDeg(-0.0), 90.0);
    EXPECT_EQ(AcosDeg(1.0), 0.0);
    EXPECT_EQ(AcosDeg(1.2), 0.0);
    EXPECT_EQ(AcosDeg(-1.0), 180.0);
    EXPECT_EQ(AcosDeg(-3.0), 180.0);
    // Stays strictly inside (-1, 1), since the ends and the clamped range are checked exactly
    // above.
    for (double x = -0.999; x < 1.0; x += 0.0371) {
        if (x == 0.0)
            continue;
        double ref = std::acos(x) * 180.0 / M_PI;
        EXPECT_NEAR(AcosDeg(x), ref, 1e-9) << x;
    }
    EXPECT_TRUE(std::isnan(AcosDeg(std::numeric_limits<double>::quiet_NaN())));
}

TEST(NumberHelpers, Atan2RadIsAFullCircleDirection)
{
    EXPECT_EQ(Atan2Rad(1, 0), PI / 2);
    // Three quarters of the truncated circle, 3 * HALF_PI, where std::atan2 would give a negative
    // angle.
    EXPECT_EQ(Atan2Rad(-1, 0), 4.712388980384685);
    EXPECT_EQ(Atan2Rad(0, 0), 0.0);
    EXPECT_NEAR(Atan2Rad(-1, 1), 2 * PI - PI / 4, 1e-15);
    EXPECT_EQ(Atan2Rad(0, -1), PI);
    EXPECT_EQ(Atan2Rad(0, 1), 0.0);
    // Against the library's atan2 brought into [0, 2 pi): agreement within
    // the difference of the truncated pi.
    for (int deg = 0; deg < 360; deg += 7) {
        double a = deg * M_PI / 180.0;
        double y = 3.0 * std::sin(a), x = 3.0 * std::cos(a);
        double ref = std::atan2(y, x);
        // std::atan2 gives negative angles for the lower half circle: 273 degrees comes back as
        // -87 and becomes 273 again.
        if (ref < 0)
            ref += 2 * M_PI;
        double got = Atan2Rad(y, x);
        EXPECT_NEAR(got, ref, 1e-13) << deg;
        EXPECT_GE(got, 0.0);
        EXPECT_LT(got, 2 * PI);
    }
}

TEST(NumberHelpers, FormatNumberCases)
{
    // Zero and magnitudes from 0.001 to 10000000 come out in fixed form with trailing zeros
    // trimmed. Others take exponent form, which keeps its zeros, as in 5.000e-04.
    struct Case { double value; int precision; const char* text; } cases[] = {
        {100, 3, "100"},
        {12.5, 3, "12.5"},
        {-0.25, 3, "-0.25"},
        {0.0005, 3, "5.000e-04"},
        {10000000, 3, "10000000"},
        {12345678, 3, "1.235e+07"},
        {0, 3, "0"},
        {-0.0, 3, "0"},
        {0.001, 3, "0.001"},        // the lower bound is still fixed form
        {0.00099, 2, "9.90e-04"},
        {-12345678.9, 2, "-1.23e+07"},
        {1.0 / 3.0, 6, "0.333333"},
        {2.0000004, 6, "2"},        // rounds to 2.000000, then trimmed
        {-33.86, 6, "-33.86"},
        {1.5e-5, 3, "1.500e-05"},
        {1e300, 4, "1.0000e+300"},
        {123.456, 2, "123.46"},
        {9999999.99, 1, "10000000"},
        {7, 0, "7"},                // a precision below 1 must not eat digits
        {70, -3, "70"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumber(c.value, c.precision), wxString(c.text)) << c.value << " p" << c.precision;

    EXPECT_EQ(FormatNumber(std::numeric_limits<double>::infinity(), 3), "inf");
    EXPECT_EQ(FormatNumber(-std::numeric_limits<double>::infinity(), 3), "-inf");
    EXPECT_EQ(FormatNumber(std::numeric_limits<double>::quiet_NaN(), 3), "nan");
}

TEST(NumberHelpers, FormatNumberIgnoresTheDecimalComma)
{
    // Under the comma-decimal run the C library itself writes commas; the
    // helper must not.
    EXPECT_EQ(FormatNumber(12.75, 2), "12.75");
    // The exponent form has a decimal point of its own, so it needs the same check as the fixed
    // form.
    EXPECT_EQ(FormatNumber(0.00025, 2), "2.50e-04");
    EXPECT_EQ(FormatNumber(-1234.5678, 4), "-1234.5678");
}
