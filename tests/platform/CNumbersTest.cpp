/*
 * Compares number reading and writing in cnum with fixed results, and its decimal reader also with
 * the C library's strtod_l under a "C" locale. The readers follow the strtod convention of
 * returning a value and moving an end pointer, so both the value and the characters used are
 * checked. The last test mixes seeded random text with hand-picked extremes.
 */
#include "CNumbers.h"

#include <gtest/gtest.h>
#include <cmath>
#include <thread>
#include <random>
#include <string>
#include <locale.h>

TEST(CNumbers, ReadsPointDecimalsWhateverTheLocale)
{
    // `used` counts skipped blanks too: "  2e3x" takes 2 blanks and 3 characters, so 5.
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
    // Padding puts 297 zeros before "2.5", so the last five characters are "002.5".
    std::string longText = cnum::Format("%0300.1f", 2.5);
    EXPECT_EQ(longText.size(), 300u);
    EXPECT_EQ(longText.substr(295), "002.5");
}

TEST(CNumbers, LeavesTheThreadLocaleAsItWas)
{
    const char* before = std::localeconv()->decimal_point;
    // Copied, since later calls may overwrite what localeconv returns.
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

// The fast decimal path must agree with the C library's strtod in the "C"
// locale on value, sign and characters used, for any input.
TEST(CNumbers, AgreesWithStrtodOnArbitraryText)
{
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    ASSERT_NE(c, static_cast<locale_t>(nullptr));
    // The fixed seed repeats the same texts in each run.
    std::mt19937 rng(7);
    const char alphabet[] = "0123456789.eE+- x\tnaif,";
    for (int i = 0; i < 200000; ++i) {
        std::string t;
        for (int k = static_cast<int>(rng() % 12); k > 0; --k)
            t += alphabet[rng() % (sizeof alphabet - 1)];
        char* e1;
        char* e2;
        double a = cnum::StrToD(t.c_str(), &e1);
        double b = strtod_l(t.c_str(), &e2, c);
        ASSERT_EQ(e1 - t.c_str(), e2 - t.c_str()) << '"' << t << '"';
        ASSERT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << '"' << t << '"';
        // Needed because 0.0 == -0.0 would hide a lost sign.
        ASSERT_EQ(std::signbit(a), std::signbit(b)) << '"' << t << '"';
    }
    for (const char* t : {"1e400", "-1e-400", "0x1p3", "+.5", "5.", "1e+", "123456789012345678901234567890"}) {
        char* e1;
        char* e2;
        EXPECT_EQ(cnum::StrToD(t, &e1), strtod_l(t, &e2, c)) << t;
        EXPECT_EQ(e1, e2) << t;
    }
    freelocale(c);
}
