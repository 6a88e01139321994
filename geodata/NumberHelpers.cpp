/*
 * Builds arc cosine and direction angles on the arc tangent, and turns numbers into short text by
 * trimming what cnum::Format returns.
 */
#include "NumberHelpers.h"

#include "CNumbers.h"

#include <algorithm>
#include <cmath>
#include <string>

double AcosDeg(double x)
{
    if (x >= 1.0)
        return 0.0;
    if (x <= -1.0)
        return 180.0;
    if (x == 0.0)
        return 90.0;
    // The tests above keep the root real and the divisor nonzero. For x = -0.5 the arc tangent
    // gives -60, and adding 180 makes 120.
    double angle = std::atan(std::sqrt(1.0 - x * x) / x) * RAD2DEG;
    if (x < 0.0)
        angle += 180.0;
    return angle;
}

double Atan2Rad(double y, double x)
{
    if (x != 0.0) {
        double angle = std::atan(y / x);
        // The arc tangent alone cannot tell opposite quadrants apart: y = 1, x = -1 gives -PI/4 +
        // PI = 3PI/4, while y = -1, x = 1 gives 7PI/4.
        if (x < 0.0)
            angle += PI;
        else if (y < 0.0)
            angle += TWO_PI;
        return angle;
    }
    if (y > 0.0)
        return PI / 2.0;
    if (y < 0.0)
        return PI + PI / 2.0;
    return 0.0;
}

namespace {

void TrimBlanks(std::string& s)
{
    size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) {
        s.clear();
        return;
    }
    size_t last = s.find_last_not_of(' ');
    s = s.substr(first, last - first + 1);
}

} // namespace

wxString FormatNumber(double value, int precision)
{
    if (value == 0.0)
        return "0";
    // A precision below 1 would let the zero trimming eat integer digits.
    precision = std::clamp(precision, 1, 17);
    double magnitude = std::fabs(value);
    std::string text;
    if (magnitude < 0.001 || magnitude > 10000000.0) {
        text = cnum::Format("%6.*e", precision, value);
        TrimBlanks(text);
    } else {
        // Width 6 pads short results on the left, hence TrimBlanks below. With precision 2, 100
        // goes from "100.00" to "100".
        text = cnum::Format("%6.*f", precision, value);
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        if (text.find('.') != std::string::npos) {
            while (!text.empty() && text.back() == '0')
                text.pop_back();
            if (!text.empty() && text.back() == '.')
                text.pop_back();
        }
        TrimBlanks(text);
    }
    return wxString::FromAscii(text.c_str());
}
