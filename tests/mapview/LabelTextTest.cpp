// The part of a label's text that a window can show: lines and characters
// kept from the end next to the label's point.
#include <LabelText.h>
#include <TextSource.h>

#include <wx/string.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

namespace {

std::string Utf8(const std::wstring& w)
{
    std::string out;
    for (wchar_t c : w) AppendUtf8(static_cast<uint32_t>(c), out);
    return out;
}

// Code points beyond the first plane as surrogate pairs.
std::u16string Utf16(const std::wstring& w)
{
    std::u16string out;
    for (wchar_t wc : w) {
        const uint32_t c = static_cast<uint32_t>(wc);
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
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
        // A character beyond the first plane (a surrogate pair in UTF-16)
        // at the cut: kept or left out whole.
        {"astral kept at the cut", L"ab\U0001F600cd", {all, false, 3, false}, L"ab\U0001F600", true},
        {"astral left out at the cut", L"ab\U0001F600cd", {all, false, 2, false}, L"ab", true},
        {"astral kept at the cut, from the end", L"ab\U0001F600cd", {all, false, 3, true}, L"\U0001F600cd", true},
        {"astral left out at the cut, from the end", L"ab\U0001F600cd", {all, false, 2, true}, L"cd", true},
        {"astral only", L"\U0001F600\U0001F601\U0001F602", {all, false, 2, false}, L"\U0001F600\U0001F601", true},
        {"as many astral as there are", L"\U0001F600\U0001F601", {all, false, 2, true}, L"\U0001F600\U0001F601",
         false},
        // An accent is a code point of its own.
        {"accent after the cut", L"e\u0301e\u0301", {all, false, 3, false}, L"e\u0301e", true},
    };
    for (const auto& c : cases) {
        bool cutAny = !c.cutAny;
        EXPECT_EQ(CutLabelText(c.text.data(), c.text.size(), c.cut, &cutAny), c.kept) << c.name;
        EXPECT_EQ(cutAny, c.cutAny) << c.name;
        // The workers' UTF-8 text is cut alike.
        cutAny = !c.cutAny;
        EXPECT_EQ(CutLabelText(std::string_view(Utf8(c.text)), c.cut, &cutAny), Utf8(c.kept)) << c.name << " (UTF-8)";
        EXPECT_EQ(cutAny, c.cutAny) << c.name << " (UTF-8)";
        // And a toolkit string whose wchar_t has 16 bits.
        cutAny = !c.cutAny;
        EXPECT_EQ(CutLabelText(std::u16string_view(Utf16(c.text)), c.cut, &cutAny), Utf16(c.kept))
            << c.name << " (UTF-16)";
        EXPECT_EQ(cutAny, c.cutAny) << c.name << " (UTF-16)";
    }
}

// The frame cuts its toolkit strings before converting them; what it keeps
// is what the long lists' UTF-8 copy of the same label keeps.
TEST(LabelText, AToolkitStringIsCutAsItsUtf8)
{
    const size_t all = static_cast<size_t>(-1);
    auto repeat = [](const std::wstring& unit, size_t n) {
        std::wstring s;
        while (s.size() < n) s += unit;
        return s;
    };
    const std::wstring texts[] = {
        L"",
        L"Sydney",
        repeat(L"word ", 5000),
        repeat(L"\u00e4\u20ac\U0001F600x", 5000),
        repeat(L"\U0001F600", 3000),
        repeat(L"e\u0301", 3000),
        repeat(L"line \U0001F600\u00e4\n", 5000),
    };
    const LabelTextCut cuts[] = {
        {},
        {all, false, 64, false},
        {all, false, 64, true},
        {8, false, 3, false},
        {8, true, 3, true},
        {1, true, 1024, false},
    };
    for (size_t t = 0; t < std::size(texts); ++t) {
        const wxString text(texts[t]);
        const std::string whole = Utf8(texts[t]);
        for (size_t k = 0; k < std::size(cuts); ++k) {
            bool cutAny = false, cutAnyUtf8 = false;
            const std::string kept = CutLabelUtf8(text, cuts[k], &cutAny);
            EXPECT_EQ(kept, CutLabelText(std::string_view(whole), cuts[k], &cutAnyUtf8)) << t << ", cut " << k;
            EXPECT_EQ(cutAny, cutAnyUtf8) << t << ", cut " << k;
            // Whole characters: the kept text decodes.
            EXPECT_EQ(wxString::FromUTF8(kept.data(), kept.size()).empty(), kept.empty()) << t << ", cut " << k;
        }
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
