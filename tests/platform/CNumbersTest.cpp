#include "CNumbers.h"

#include <gtest/gtest.h>
#include <cmath>
#include <thread>

TEST(CNumbers, ReadsPointDecimalsWhateverTheLocale)
{
    struct Case { const char* text; double value; size_t used; } cases[] = {
        {"1.5", 1.5, 3},
        {"-33.8675,151", -33.8675, 8},
        {"  2e3x", 2000.0, 5},
        {"1,5", 1.0, 1},     // a comma is never a decimal separator in files
        {"abc", 0.0, 0},
    };
    for (const auto& c : cases) {
        char* end = nullptr;
        double v = cnum::StrToD(c.text, &end);
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.used) << c.text;
    }
    EXPECT_TRUE(std::isnan(cnum::StrToD("nan", nullptr)));
}

TEST(CNumbers, WritesPointDecimalsWhateverTheLocale)
{
    EXPECT_EQ(cnum::Format("%.3f", 1.5), "1.500");
    EXPECT_EQ(cnum::Format("%.10g|%d", -0.25, 7), "-0.25|7");
    std::string longText = cnum::Format("%0300.1f", 2.5);
    EXPECT_EQ(longText.size(), 300u);
    EXPECT_EQ(longText.substr(295), "002.5");
}

TEST(CNumbers, LeavesTheThreadLocaleAsItWas)
{
    const char* before = std::localeconv()->decimal_point;
    std::string saved = before;
    cnum::Format("%f", 1.0);
    EXPECT_EQ(saved, std::localeconv()->decimal_point);
}

TEST(CNumbers, IntegersUseTheGivenBase)
{
    char* end = nullptr;
    EXPECT_EQ(cnum::StrToLL("ff", &end, 16), 255);
    EXPECT_EQ(cnum::StrToLL("-12 ", &end, 10), -12);
    EXPECT_EQ(*end, ' ');
}
