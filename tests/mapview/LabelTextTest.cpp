// The part of a label's text that a window can show: lines and characters
// kept from the end next to the label's point.
#include <LabelText.h>
#include <TextSource.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

std::string Utf8(const std::wstring& w)
{
    std::string out;
    for (wchar_t c : w) AppendUtf8(static_cast<uint32_t>(c), out);
    return out;
}

TEST(LabelText, CutKeepsTheLinesAndCharactersNextToThePoint)
{
    const size_t all = static_cast<size_t>(-1);
    const struct {
        const char* name;
        std::wstring text;
        LabelTextCut cut;
        std::wstring kept;
        bool cutAny;
    } cases[] = {
        {"nothing to cut", L"Sydney", {}, L"Sydney", false},
        {"first characters", L"abcdefgh", {all, false, 3, false}, L"abc", true},
        {"last characters", L"abcdefgh", {all, false, 3, true}, L"fgh", true},
        {"first lines", L"one\ntwo\nthree", {2, false, all, false}, L"one\ntwo", true},
        {"last lines", L"one\ntwo\nthree", {2, true, all, false}, L"two\nthree", true},
        {"last lines, each cut", L"alpha\nbeta\ngamma", {2, true, 2, true}, L"ta\nma", true},
        {"empty lines kept", L"\n\nx", {2, true, all, false}, L"\nx", true},
        {"as many lines as there are", L"a\nb", {2, false, 1, false}, L"a\nb", false},
        {"an empty text", L"", {1, false, 1, false}, L"", false},
        // Whole code points of two, three and four bytes in UTF-8.
        {"first letters beyond ASCII", L"\u00c4\u00d6\u00dc\u00df", {all, false, 2, false}, L"\u00c4\u00d6", true},
        {"last letters beyond ASCII", L"x\u20ac\U0001F600", {all, false, 2, true}, L"\u20ac\U0001F600", true},
        {"as many letters as there are", L"\u00e9t\u00e9", {all, false, 3, false}, L"\u00e9t\u00e9", false},
    };
    for (const auto& c : cases) {
        bool cutAny = !c.cutAny;
        EXPECT_EQ(CutLabelText(c.text.data(), c.text.size(), c.cut, &cutAny), c.kept) << c.name;
        EXPECT_EQ(cutAny, c.cutAny) << c.name;
        // The workers' UTF-8 text is cut alike.
        cutAny = !c.cutAny;
        EXPECT_EQ(CutLabelText(std::string_view(Utf8(c.text)), c.cut, &cutAny), Utf8(c.kept)) << c.name << " (UTF-8)";
        EXPECT_EQ(cutAny, c.cutAny) << c.name << " (UTF-8)";
    }
}

TEST(LabelText, CutForAWindowCountsWhatCanReachIt)
{
    LabelTextCut cut;
    // 100 pixels to the right edge of a 300 x 200 window, 50 down to its
    // bottom; em 10, lines 12 apart, 8 characters to the em.
    ASSERT_TRUE(LabelCutFor(200, 150, false, false, 300, 200, 10, 12, 8, cut));
    EXPECT_EQ(cut.maxChars, 128u);  // (100 + 10) / 10 * 8 + 1 = 89, to a power of two
    EXPECT_FALSE(cut.lastChars);
    EXPECT_EQ(cut.maxLines, 8u);    // (50 + 10) / 12 + 1 = 6
    EXPECT_FALSE(cut.lastLines);
    // Left and above: the room to the left and top edges.
    ASSERT_TRUE(LabelCutFor(200, 150, true, true, 300, 200, 10, 12, 8, cut));
    EXPECT_EQ(cut.maxChars, 256u);  // (200 + 10) / 10 * 8 + 1 = 169
    EXPECT_TRUE(cut.lastChars);
    EXPECT_EQ(cut.maxLines, 16u);   // (150 + 10) / 12 + 1 = 15
    EXPECT_TRUE(cut.lastLines);
    // Beyond the window on its own side: nothing can show.
    EXPECT_FALSE(LabelCutFor(-20, 50, true, false, 300, 200, 10, 12, 8, cut));
    EXPECT_FALSE(LabelCutFor(50, 320, false, false, 300, 200, 10, 12, 8, cut));
    // Not a number: all of it.
    ASSERT_TRUE(LabelCutFor(std::nan(""), 50, false, false, 300, 200, 10, 12, 8, cut));
    EXPECT_EQ(cut.maxChars, static_cast<size_t>(-1));
    EXPECT_EQ(cut.maxLines, static_cast<size_t>(-1));
}

}  // namespace
