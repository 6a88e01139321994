/*
 * Checks helpers that take numbers, delimited fields and lines from text, and helpers that turn
 * text and colours into a storable form. The trimming, parsing and token helpers shorten the
 * string they are given, so the tests check both the result and the text left behind. Repeated
 * calls on one string show how a reader walks a line: each call starts where the previous one
 * stopped. CsvQuote is also paired with NextToken, which must return the text that was quoted.
 */
#include "qwxFileCommon.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {
// Gives the UTF-8 bytes, so a comparison with a narrow literal such as "Zürich" does not depend on
// the current locale.
std::string U8(const wxString& s) { return std::string(s.utf8_str()); }
}

TEST(TextHelpers, TrimBySets)
{
    wxString s = "\t ,,abc, \t";
    TrimLeftChars(s, "\t ,");
    EXPECT_EQ(s, "abc, \t");
    TrimRightChars(s, "\t ,");
    EXPECT_EQ(s, "abc");

    // Text made up wholly of characters from the set ends empty, and trimming the empty string
    // again is harmless.
    wxString all = " , ";
    TrimLeftChars(all, " ,");
    EXPECT_EQ(all, "");
    TrimRightChars(all, " ,");
    EXPECT_EQ(all, "");

    wxString keep = " x ";
    TrimLeftChars(keep, "");
    TrimRightChars(keep, "");
    EXPECT_EQ(keep, " x ");

    wxString dots = "name...";
    TrimRightChars(dots, ".");
    EXPECT_EQ(dots, "name");

    // Only the run at the edge goes: both leading é are removed, the one after the a stays.
    wxString uni = wxString::FromUTF8("ééaé");
    TrimLeftChars(uni, wxString::FromUTF8("é"));
    EXPECT_EQ(uni, wxString::FromUTF8("aé"));

    // A UTF-8 literal set and a wxString set behave alike.
    wxString a = wxString::FromUTF8("°°x°"), b = a;
    TrimLeftChars(a, "°");
    TrimRightChars(a, "°");
    TrimLeftChars(b, wxString::FromUTF8("°"));
    TrimRightChars(b, wxString::FromUTF8("°"));
    EXPECT_EQ(a, "x");
    EXPECT_EQ(b, "x");
    // A null set trims nothing, like the empty set above.
    wxString nul = "abc";
    TrimLeftChars(nul, static_cast<const char*>(nullptr));
    EXPECT_EQ(nul, "abc");
}

TEST(TextHelpers, ParseIntConsumesNumberAndOneCharacter)
{
    // One character is dropped after the number whatever it is, so "1.9,2" loses its point and
    // leaves "9,2". Without a number the result is 0 and a character still goes: "abc" leaves
    // "bc".
    struct Case { const char* in; int value; const char* rest; } cases[] = {
        {"12,34", 12, "34"},
        {"12, 34", 12, " 34"},
        {"12 ,34", 12, ",34"},
        {"7x", 7, ""},
        {"abc", 0, "bc"},
        {"", 0, ""},
        {"   ", 0, ""},
        {"\t -5;8", -5, "8"},
        {"+42 rest", 42, "rest"},
        {"3", 3, ""},
        {"0012,a", 12, "a"},
        {"1.9,2", 1, "9,2"},
        {"-", 0, ""},
        {"\n5,6", 5, "6"},          // strtol's own white space after the trim
        {"2147483647,1", INT_MAX, "1"},
        {"2147483648,1", INT_MAX, "1"},   // clamped to 32 bits
        {"-2147483649,1", INT_MIN, "1"},
        {"99999999999999999999999,1", INT_MAX, "1"},
        {"-99999999999999999999999,1", INT_MIN, "1"},
    };
    for (const Case& c : cases) {
        wxString s = c.in;
        // This call shortens s, so it has to come before the check of the rest.
        EXPECT_EQ(ParseInt(s), c.value) << c.in;
        EXPECT_EQ(U8(s), c.rest) << c.in;
    }
}

TEST(TextHelpers, ParseIntChainOverBlankBeforeComma)
{
    // "12 ,34": the blank is the dropped separator, the comma stays, so the
    // next read finds no number and drops the comma.
    wxString s = "12 , 34";
    EXPECT_EQ(ParseInt(s), 12);
    EXPECT_EQ(s, ", 34");
    // The stray comma yields an extra 0, so the three reads give 12, 0, 34. The return value alone
    // cannot tell this from a real 0.
    EXPECT_EQ(ParseInt(s), 0);
    EXPECT_EQ(s, " 34");
    EXPECT_EQ(ParseInt(s), 34);
    EXPECT_EQ(s, "");
}

TEST(TextHelpers, ParseIntStopsAtNonAscii)
{
    // The dropped separator is a whole character, not a byte: the degree sign takes two bytes in
    // UTF-8, yet exactly "E" remains.
    wxString s = wxString::FromUTF8("15°E");
    EXPECT_EQ(ParseInt(s), 15);
    EXPECT_EQ(s, "E");
    wxString t = wxString::FromUTF8("é12");
    EXPECT_EQ(ParseInt(t), 0);
    EXPECT_EQ(t, "12");
}

TEST(TextHelpers, ParseDoubleSeparatorFlag)
{
    // With skip false the separator stays, except when it is the last character left. Text without
    // a number is then left untouched, so a loop that passes false makes no progress on "abc";
    // with true it loses one character per call.
    struct Case { const char* in; bool skip; double value; const char* rest; } cases[] = {
        {"1.5,2", true, 1.5, "2"},
        {"1.5,2", false, 1.5, ",2"},
        {"1.5", true, 1.5, ""},
        {"1.5", false, 1.5, ""},
        {"1.5,", false, 1.5, ""},          // one character left: emptied
        {"-33.8675 151.2", true, -33.8675, "151.2"},
        {"  2e3x,1", true, 2000.0, ",1"},
        {"1,5", true, 1.0, "5"},           // never a decimal comma
        {"1,25", true, 1.0, "25"},
        {"abc", true, 0.0, "bc"},
        {"abc", false, 0.0, "abc"},
        {"", false, 0.0, ""},
        {".5;x", true, 0.5, "x"},
        {"-.25e-1 z", false, -0.025, " z"},
        {"0x10,1", true, 16.0, "1"},
    };
    for (const Case& c : cases) {
        wxString s = c.in;
        EXPECT_DOUBLE_EQ(ParseDouble(s, c.skip), c.value) << c.in << " skip " << c.skip;
        EXPECT_EQ(U8(s), c.rest) << c.in << " skip " << c.skip;
    }

    wxString inf = "inf,1";
    EXPECT_TRUE(std::isinf(ParseDouble(inf, true)));
    EXPECT_EQ(inf, "1");
    wxString big = "-1e999,1";
    // Kept in a variable because two checks need it: a second call would parse the 1 left in the
    // string.
    double v = ParseDouble(big, true);
    EXPECT_TRUE(std::isinf(v));
    EXPECT_LT(v, 0);
    wxString nan = "nan x";
    EXPECT_TRUE(std::isnan(ParseDouble(nan, true)));
    EXPECT_EQ(nan, "x");
}

TEST(TextHelpers, NextTokenCsvRules)
{
    // Quotes are removed wherever they stand, and a delimiter between them is plain text. A
    // doubled quote counts as a quote character only inside a quoted part: "q,""x""",r gives q,"x"
    // and leaves r, while x""y gives xy. When the quote is itself the delimiter, the first one
    // opens the quoted part and the second ends the token.
    struct Case { const char* in; char delim; const char* token; const char* rest; } cases[] = {
        {"\"a,b\",c", ',', "a,b", "c"},
        {"\"a\"\"b\"", ',', "a\"b", ""},
        {"\"\"\"\"", ',', "\"", ""},
        {"\"\"", ',', "", ""},
        {"x\"\"y", ',', "xy", ""},
        {"no delimiter \"here\"", ',', "no delimiter here", ""},
        {"", ',', "", ""},
        {"a,b,c", ',', "a", "b,c"},
        {",b", ',', "", "b"},
        {" a ,b", ',', " a ", "b"},
        {"a,", ',', "a", ""},
        {"ab\"cd\"ef", '"', "abcd", "ef"},
        {"\"x\"", '"', "x", ""},
        {"\"l1\nl2\",z", ',', "l1\nl2", "z"},
        {"\"q,\"\"x\"\"\",r", ',', "q,\"x\"", "r"},
        {"a\tb\tc", '\t', "a", "b\tc"},
    };
    for (const Case& c : cases) {
        wxString s = wxString::FromUTF8(c.in);
        wxString tok = NextToken(s, c.delim);
        EXPECT_EQ(U8(tok), c.token) << c.in;
        EXPECT_EQ(U8(s), c.rest) << c.in;
    }
}

TEST(TextHelpers, NextTokenWalksAFullCsvLine)
{
    wxString line = wxString::FromUTF8("-33.5,\"Sydney, NSW\",\"say \"\"hi\"\"\",,Zürich");
    std::vector<std::string> got;
    // An empty field between two commas is still returned, since text remains after it. An empty
    // field at the very end would be missed: "a," leaves an empty string after "a", which ends
    // this loop.
    while (!line.empty())
        got.push_back(U8(NextToken(line, ',')));
    std::vector<std::string> want = {"-33.5", "Sydney, NSW", "say \"hi\"", "", "Zürich"};
    EXPECT_EQ(got, want);
}

TEST(TextHelpers, SplitLines)
{
    EXPECT_EQ(SplitLines("").GetCount(), 0u);

    wxArrayString one = SplitLines("a\n");
    ASSERT_EQ(one.GetCount(), 1u);
    EXPECT_EQ(one[0], "a");

    // A line feed ends a line rather than separating two, so the second one here adds one empty
    // line, not two.
    wxArrayString two = SplitLines("a\n\n");
    ASSERT_EQ(two.GetCount(), 2u);
    EXPECT_EQ(two[0], "a");
    EXPECT_EQ(two[1], "");

    // A line feed inside quotes does not split, and the quotes themselves are removed.
    wxArrayString quoted = SplitLines("x\"1\n2\"y\nz");
    ASSERT_EQ(quoted.GetCount(), 2u);
    EXPECT_EQ(quoted[0], "x1\n2y");
    EXPECT_EQ(quoted[1], "z");

    // Only the line feed splits; the carriage return stays at the end of the line.
    wxArrayString crlf = SplitLines("a\r\nb");
    ASSERT_EQ(crlf.GetCount(), 2u);
    EXPECT_EQ(crlf[0], "a\r");
    EXPECT_EQ(crlf[1], "b");
}

TEST(TextHelpers, CsvQuote)
{
    EXPECT_EQ(CsvQuote(""), "\"\"");
    EXPECT_EQ(CsvQuote("\""), "\"\"\"\"");
    EXPECT_EQ(CsvQuote("Home"), "\"Home\"");
    EXPECT_EQ(CsvQuote("a,b"), "\"a,b\"");
    // A CR LF pair becomes a single LF, while a lone CR or LF is kept.
    EXPECT_EQ(CsvQuote("l1\r\nl2\rl3\nl4"), "\"l1\nl2\rl3\nl4\"");
    EXPECT_EQ(CsvQuote("say \"hi\""), "\"say \"\"hi\"\"\"");
}

TEST(TextHelpers, CsvQuoteRoundTripsThroughNextToken)
{
    // No text here holds CR LF, because CsvQuote shortens that pair and it would not come back
    // unchanged.
    const char* texts[] = {"plain", "a,b", "\"", "x\"\"y", "two\nlines", "", " pad "};
    for (const char* t : texts) {
        wxString field = CsvQuote(t) + ",next";
        EXPECT_EQ(U8(NextToken(field, ',')), t);
        EXPECT_EQ(field, "next");
    }
}

TEST(TextHelpers, ColourToText)
{
    EXPECT_EQ(ColourToText(wxColour(255, 20, 12)), "255,20,12");
    EXPECT_EQ(ColourToText(wxColour(0, 0, 0, 7)), "0,0,0");
    EXPECT_EQ(ColourToText(wxColour(1, 128, 254, 0)), "1,128,254");
    // Alpha is ignored, and an invalid colour gives the same text as black.
    EXPECT_EQ(ColourToText(wxColour()), "0,0,0");
}

TEST(TextHelpers, MakeSafeFileName)
{
    // Blanks and non-ASCII characters become underscores, the reserved characters become hyphens,
    // and control characters vanish. Hyphens and underscores are then stripped from both ends, so
    // a name made of nothing else comes back empty.
    struct Case { const char* in; const char* out; } cases[] = {
        {"ISS (ZARYA)", "ISS_(ZARYA)"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a-b-c-d-e-f-g-h-i-j"},
        {" -_/\\:*?\"<>| _- ", ""},
        {"", ""},
        {"__name--", "name"},
        {"tab\there\x01\x7f", "tabhere"},
        {"Zürich", "Z_rich"},
        {"Beam 1: C-Band", "Beam_1-_C-Band"},
        {"center=-33.860000,151.210000&zoom=5", "center=-33.860000,151.210000&zoom=5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U8(MakeSafeFileName(wxString::FromUTF8(c.in))), c.out) << c.in;

    // A character outside the basic plane counts as its two UTF-16 units.
    EXPECT_EQ(MakeSafeFileName(wxString::FromUTF8("a\xF0\x9F\x9B\xB0" "b")), "a__b");
    // Both units turn into underscores, which the trimming then removes.
    EXPECT_EQ(MakeSafeFileName(wxString::FromUTF8("\xF0\x9F\x9B\xB0")), "");
}

TEST(TextHelpers, MakeSafeFileNameCutsAfterTrimming)
{
    // Trimming first leaves 199 x and "_tail", 204 characters, of which 200 are kept. Cutting
    // first would keep "_" and 199 x, and the trim would leave only 199.
    wxString longName = "_" + wxString('x', 199) + " tail";
    wxString safe = MakeSafeFileName(longName);
    EXPECT_EQ(safe.length(), 200u);
    EXPECT_EQ(safe, wxString('x', 199) + "_");   // may end in an underscore

    wxString huge(wxUniChar('a'), 5000);
    EXPECT_EQ(MakeSafeFileName(huge).length(), 200u);
}
