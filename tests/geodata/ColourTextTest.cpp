// Colour text read without the toolkit: the CSS named colours against the
// CSS Color Module Level 4 list, the X11 names against X.Org's rgb.txt, and
// the hexadecimal and rgb()/rgba() forms.
#include "ColourText.h"
#include "PlotbookGeoJSON.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

namespace {

// Turns a parse result into one comparable string, so a single EXPECT_EQ covers both whether a
// colour was found and its four channels, and a failure prints readable values. A result that is
// not IsOk() gives "unset", which cannot equal a "#RRGGBBAA" string. Opaque green, for instance,
// becomes "#00FF00FF".
std::string Text(PackedColour c)
{
    if (!c.IsOk()) return "unset";
    // Channels within 0 to 255 take two digits each, so the text needs ten characters with its '#'
    // and the closing NUL. snprintf is bounded by the array in case a channel were larger.
    char s[16];
    std::snprintf(s, sizeof s, "#%02X%02X%02X%02X", c.Red(), c.Green(), c.Blue(), c.Alpha());
    return s;
}

// Builds the expected side with the same formatter as the parsed side, so the two differ only if
// the colours do. Alpha defaults to 255, which makes a three-channel expectation opaque: Text(0,
// 0, 255) is "#0000FFFF".
std::string Text(int r, int g, int b, int a = 255) { return Text(PackedColour(r, g, b, a)); }

// Takes its argument by value and changes that copy in place, so a table name passed in stays as
// it was.
std::string Upper(std::string s)
{
    // std::toupper is undefined for negative values other than EOF, and plain char may be signed,
    // hence the cast to unsigned char before the call.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// One row of kCss. The name points at a string literal, so nothing here owns or frees memory.
struct Named {
    const char* name;
    // Channels from 0 to 255, with no alpha: the comparison takes the default of 255 from Text(r,
    // g, b).
    int r, g, b;
};

// CSS Color Module Level 4, section 6.1 (named colors).
const Named kCss[] = {
    {"aliceblue", 240, 248, 255}, {"antiquewhite", 250, 235, 215}, {"aqua", 0, 255, 255},
    {"aquamarine", 127, 255, 212}, {"azure", 240, 255, 255}, {"beige", 245, 245, 220},
    {"bisque", 255, 228, 196}, {"black", 0, 0, 0}, {"blanchedalmond", 255, 235, 205},
    {"blue", 0, 0, 255}, {"blueviolet", 138, 43, 226}, {"brown", 165, 42, 42},
    {"burlywood", 222, 184, 135}, {"cadetblue", 95, 158, 160}, {"chartreuse", 127, 255, 0},
    {"chocolate", 210, 105, 30}, {"coral", 255, 127, 80}, {"cornflowerblue", 100, 149, 237},
    {"cornsilk", 255, 248, 220}, {"crimson", 220, 20, 60}, {"cyan", 0, 255, 255},
    {"darkblue", 0, 0, 139}, {"darkcyan", 0, 139, 139}, {"darkgoldenrod", 184, 134, 11},
    {"darkgray", 169, 169, 169}, {"darkgreen", 0, 100, 0}, {"darkgrey", 169, 169, 169},
    {"darkkhaki", 189, 183, 107}, {"darkmagenta", 139, 0, 139}, {"darkolivegreen", 85, 107, 47},
    {"darkorange", 255, 140, 0}, {"darkorchid", 153, 50, 204}, {"darkred", 139, 0, 0},
    {"darksalmon", 233, 150, 122}, {"darkseagreen", 143, 188, 143}, {"darkslateblue", 72, 61, 139},
    {"darkslategray", 47, 79, 79}, {"darkslategrey", 47, 79, 79}, {"darkturquoise", 0, 206, 209},
    {"darkviolet", 148, 0, 211}, {"deeppink", 255, 20, 147}, {"deepskyblue", 0, 191, 255},
    {"dimgray", 105, 105, 105}, {"dimgrey", 105, 105, 105}, {"dodgerblue", 30, 144, 255},
    {"firebrick", 178, 34, 34}, {"floralwhite", 255, 250, 240}, {"forestgreen", 34, 139, 34},
    {"fuchsia", 255, 0, 255}, {"gainsboro", 220, 220, 220}, {"ghostwhite", 248, 248, 255},
    {"gold", 255, 215, 0}, {"goldenrod", 218, 165, 32}, {"gray", 128, 128, 128},
    {"green", 0, 128, 0}, {"greenyellow", 173, 255, 47}, {"grey", 128, 128, 128},
    {"honeydew", 240, 255, 240}, {"hotpink", 255, 105, 180}, {"indianred", 205, 92, 92},
    {"indigo", 75, 0, 130}, {"ivory", 255, 255, 240}, {"khaki", 240, 230, 140},
    {"lavender", 230, 230, 250}, {"lavenderblush", 255, 240, 245}, {"lawngreen", 124, 252, 0},
    {"lemonchiffon", 255, 250, 205}, {"lightblue", 173, 216, 230}, {"lightcoral", 240, 128, 128},
    {"lightcyan", 224, 255, 255}, {"lightgoldenrodyellow", 250, 250, 210},
    {"lightgray", 211, 211, 211}, {"lightgreen", 144, 238, 144}, {"lightgrey", 211, 211, 211},
    {"lightpink", 255, 182, 193}, {"lightsalmon", 255, 160, 122}, {"lightseagreen", 32, 178, 170},
    {"lightskyblue", 135, 206, 250}, {"lightslategray", 119, 136, 153},
    {"lightslategrey", 119, 136, 153}, {"lightsteelblue", 176, 196, 222},
    {"lightyellow", 255, 255, 224}, {"lime", 0, 255, 0}, {"limegreen", 50, 205, 50},
    {"linen", 250, 240, 230}, {"magenta", 255, 0, 255}, {"maroon", 128, 0, 0},
    {"mediumaquamarine", 102, 205, 170}, {"mediumblue", 0, 0, 205}, {"mediumorchid", 186, 85, 211},
    {"mediumpurple", 147, 112, 219}, {"mediumseagreen", 60, 179, 113},
    {"mediumslateblue", 123, 104, 238}, {"mediumspringgreen", 0, 250, 154},
    {"mediumturquoise", 72, 209, 204}, {"mediumvioletred", 199, 21, 133},
    {"midnightblue", 25, 25, 112}, {"mintcream", 245, 255, 250}, {"mistyrose", 255, 228, 225},
    {"moccasin", 255, 228, 181}, {"navajowhite", 255, 222, 173}, {"navy", 0, 0, 128},
    {"oldlace", 253, 245, 230}, {"olive", 128, 128, 0}, {"olivedrab", 107, 142, 35},
    {"orange", 255, 165, 0}, {"orangered", 255, 69, 0}, {"orchid", 218, 112, 214},
    {"palegoldenrod", 238, 232, 170}, {"palegreen", 152, 251, 152},
    {"paleturquoise", 175, 238, 238}, {"palevioletred", 219, 112, 147},
    {"papayawhip", 255, 239, 213}, {"peachpuff", 255, 218, 185}, {"peru", 205, 133, 63},
    {"pink", 255, 192, 203}, {"plum", 221, 160, 221}, {"powderblue", 176, 224, 230},
    {"purple", 128, 0, 128}, {"rebeccapurple", 102, 51, 153}, {"red", 255, 0, 0},
    {"rosybrown", 188, 143, 143}, {"royalblue", 65, 105, 225}, {"saddlebrown", 139, 69, 19},
    {"salmon", 250, 128, 114}, {"sandybrown", 244, 164, 96}, {"seagreen", 46, 139, 87},
    {"seashell", 255, 245, 238}, {"sienna", 160, 82, 45}, {"silver", 192, 192, 192},
    {"skyblue", 135, 206, 235}, {"slateblue", 106, 90, 205}, {"slategray", 112, 128, 144},
    {"slategrey", 112, 128, 144}, {"snow", 255, 250, 250}, {"springgreen", 0, 255, 127},
    {"steelblue", 70, 130, 180}, {"tan", 210, 180, 140}, {"teal", 0, 128, 128},
    {"thistle", 216, 191, 216}, {"tomato", 255, 99, 71}, {"turquoise", 64, 224, 208},
    {"violet", 238, 130, 238}, {"wheat", 245, 222, 179}, {"white", 255, 255, 255},
    {"whitesmoke", 245, 245, 245}, {"yellow", 255, 255, 0}, {"yellowgreen", 154, 205, 50},
};

} // namespace

// Parses each row twice, in the lower case of the table and in capitals, against the same numbers,
// which shows that case does not matter for these names.
TEST(ColourText, CssNamedColours)
{
    // Without this count a row lost from the table would go unnoticed, since the loop below checks
    // just the rows that are there. Both spellings of the greys count, such as "gray" and "grey".
    EXPECT_EQ(std::size(kCss), 148u);
    for (const Named& n : kCss) {
        // The EXPECT checks do not stop the loop, so the trace is what tells which name a failure
        // belongs to.
        SCOPED_TRACE(n.name);
        EXPECT_EQ(Text(ParseColourText(n.name)), Text(n.r, n.g, n.b));
        EXPECT_EQ(Text(ParseColourText(Upper(n.name))), Text(n.r, n.g, n.b));
    }
}

// Every name of X.Org's list, written as the list writes it ("ghost white",
// "GhostWhite", "gray50"); the names CSS gives other values take CSS's.
TEST(ColourText, X11Names)
{
    // The list comes from the machine the test runs on, so a missing file skips the test instead
    // of failing it.
    std::ifstream file("/usr/share/X11/rgb.txt");
    if (!file) GTEST_SKIP() << "no /usr/share/X11/rgb.txt";
    // The lookup is by exact spelling. These five names expect the numbers given here; a name not
    // found expects the numbers of its own line in the file.
    const std::map<std::string, std::string> css = {{"gray", Text(128, 128, 128)},  {"grey", Text(128, 128, 128)},
                                                    {"green", Text(0, 128, 0)},     {"maroon", Text(128, 0, 0)},
                                                    {"purple", Text(128, 0, 128)}};
    // getline sets the fail bit on a line of more than 255 characters, which would end the loop
    // early; the count after the loop guards against reading too little.
    char line[256];
    int names = 0;
    while (file.getline(line, sizeof line)) {
        int r = 0, g = 0, b = 0, used = 0;
        // %n stores how many characters were consumed and does not count in sscanf's result, so 3
        // means that the three numbers were read. The blank before %n skips the gap first: for
        // "255 250 250", two tabs and "snow", used becomes 13 and line + 13 starts at "snow".
        // Comment lines and lines without three numbers are passed over.
        if (line[0] == '!' || std::sscanf(line, "%d %d %d %n", &r, &g, &b, &used) != 3) continue;
        // Runs to the end of the line, so blanks inside a name such as "ghost white" are kept for
        // the parser to deal with.
        std::string name = line + used;
        while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
        if (name == "DebianRed") continue;  // Debian's own addition
        SCOPED_TRACE(name);
        const auto other = css.find(name);
        EXPECT_EQ(Text(ParseColourText(name)), other != css.end() ? other->second : Text(r, g, b));
        ++names;
    }
    // Keeps the test from passing on an empty file or one whose layout the scan does not match,
    // where the loop would check nothing.
    EXPECT_GT(names, 700);
}

TEST(ColourText, Forms)
{
    const struct {
        const char* text;
        // Owns its text because Text() returns a temporary, to which a plain pointer would be left
        // dangling.
        std::string colour;  // "unset": none
    } cases[] = {
        // Hexadecimal, either case; one digit d counts as dd; longer channels by their first two digits.
        {"#0f0", Text(0, 255, 0)},
        {"#ABC", Text(0xAA, 0xBB, 0xCC)},
        {"#0f08", Text(0, 255, 0, 0x88)},
        {"#00ff00", Text(0, 255, 0)},
        {"#AbCdEf", Text(0xAB, 0xCD, 0xEF)},
        {"#FF000080", Text(255, 0, 0, 128)},
        {"#3c5fdae62", Text(0x3c, 0xfd, 0xe6)},
        {"#0000ffff8000", Text(0, 255, 128)},
        {"  #0f0\t", Text(0, 255, 0)},
        {"#", "unset"},
        {"#12", "unset"},
        {"#12345", "unset"},
        {"#1234567", "unset"},
        {"#0000ffff00008000", "unset"},
        {"#00gg00", "unset"},
        {"# 0f0", "unset"},
        {"#-0f0", "unset"},
        {"#0x0f00", "unset"},
        {"00ff00", "unset"},
        // rgb() and rgba(): numbers or percentages, held within range.
        {"rgb(0, 0, 255)", Text(0, 0, 255)},
        {"RGB( 0 , 0 , 255 )", Text(0, 0, 255)},
        {"Rgb (1,2,3)", Text(1, 2, 3)},
        {"rgb(300,-5,255)", Text(255, 0, 255)},
        {"rgb(50%,0%,100%)", Text(128, 0, 255)},
        {"rgb(50 %,0,0)", Text(128, 0, 0)},
        {"rgb(12.7,0,0)", Text(13, 0, 0)},
        {"rgb(1e2,+5,0)", Text(100, 5, 0)},
        {"rgba(0,0,255,0.5)", Text(0, 0, 255, 128)},
        {"RGBA(0,0,255,.5)", Text(0, 0, 255, 128)},
        {"rgba(1,2,3,0.498)", Text(1, 2, 3, 127)},
        {"rgba(1,2,3,0.002)", Text(1, 2, 3, 1)},
        {"rgba(0,0,255,2)", Text(0, 0, 255, 255)},
        {"rgba(0,0,255,-1)", Text(0, 0, 255, 0)},
        {"rgba(20%,40%,60%,25%)", Text(51, 102, 153, 64)},
        {"rgb(0,0,255,0.5)", Text(0, 0, 255, 128)},
        {"rgba(0,0,255)", Text(0, 0, 255)},
        {"rgb(0,0)", "unset"},
        {"rgb(0,0,255", "unset"},
        {"rgb(0,0,255)x", "unset"},
        {"rgb(0,0,255,1,1)", "unset"},
        {"rgb(0;0;255)", "unset"},
        {"rgb(0,,255)", "unset"},
        {"rgb(nan,0,0)", "unset"},
        {"rgb(inf,0,0)", "unset"},
        {"rgb(1e400,0,0)", "unset"},
        {"rgb(0x10,0,0)", "unset"},
        {"rgb()", "unset"},
        {"rgb", "unset"},
        // Names: any case, blanks inside ignored.
        {"blue", Text(0, 0, 255)},
        {" BLUE ", Text(0, 0, 255)},
        {"Light Sky Blue", Text(135, 206, 250)},
        {"medium goldenrod", Text(234, 234, 173)},
        {"MEDIUM GREY", Text(100, 100, 100)},
        {"SteelBlue3", Text(79, 148, 205)},
        {"gray0", Text(0, 0, 0)},
        {"Grey100", Text(255, 255, 255)},
        {"gray101", "unset"},
        {"seaweed", "unset"},
        {"blue!", "unset"},
        {"bluе", "unset"},  // a Cyrillic "е"
        {"transparent", "unset"},
        {"", "unset"},
        {"   ", "unset"},
    };
    // Rows that must be refused go through the same comparison as the others, by way of the
    // "unset" text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text(ParseColourText(c.text)), c.colour);
    }
    // A very long word that is no colour name must simply come back without a colour.
    EXPECT_EQ(Text(ParseColourText(std::string(100000, 'a'))), "unset");
    // The explicit length of 5 keeps the NUL in the string. Built from the literal alone it would
    // end after "blue" and name a valid colour, so this shows that the whole length is looked at.
    EXPECT_EQ(Text(ParseColourText(std::string("blue\0", 5))), "unset");
    // The number of blanks inside the brackets has no limit that this input reaches.
    EXPECT_EQ(Text(ParseColourText("rgb(" + std::string(100000, ' ') + "1,2,3)")), Text(1, 2, 3));
}
