// The tag loop under the GPX and KML readers: tags, comments and CDATA at
// block boundaries, line numbers, encodings, attributes, and numbers checked
// against strtod.
#include "TagLoop.h"

#include "CNumbers.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using testfiles::TempDir;

// A file opened for one TagLoop.
struct Loop {
    // The bytes go out as t.xml in the given directory, so a test that builds several of these in
    // one directory writes the same path again. The stream is opened in binary mode so that
    // carriage returns, zero bytes and byte order marks reach the loop unchanged.
    Loop(TempDir& dir, const std::string& bytes, const char* root = "gpx")
    {
        file = std::fopen(dir.Write("t.xml", bytes).c_str(), "rb");
        loop = std::make_unique<TagLoop>(file, root);
    }
    // The body of a destructor runs before the members are destroyed, so the loop is reset by hand
    // here. Otherwise it would still exist, holding the stream, after fclose.
    ~Loop()
    {
        loop.reset();
        std::fclose(file);
    }
    FILE* file = nullptr;
    std::unique_ptr<TagLoop> loop;
};

// Every tag as "name", "/name" or "name/", with its line.
std::vector<std::string> Tags(TagLoop& loop, TagLoop::Status* last = nullptr)
{
    std::vector<std::string> tags;
    MarkupTag tag;
    TagLoop::Status s;
    while ((s = loop.Next(tag)) == TagLoop::TAG) {
        // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict)
        // on a "literal" + std::string chain.
        std::string t = tag.closing ? "/" : "";
        t += std::string(tag.name);
        t += tag.selfClosing ? "/" : "";
        tags.push_back(t + "@" + std::to_string(loop.LineAt(tag.offset)));
    }
    if (last)
        *last = s;
    return tags;
}

TEST(TagLoop, TagsCommentsAndDeclarations)
{
    TempDir dir;
    Loop l(dir,
           "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [ <!ENTITY e \"<a>\"> ]>\n"
           "<gpx\n  version=\"1.1\"\n  creator='a > b'>\n"
           "<!-- <wpt> -- > still a comment\n<b/> -->\n"
           "text <notatag <wpt lat=\"1\"\tlon=\"2\"/><![CDATA[<c>]]>\n"
           "<?pi <d>?></ wpt ><name\n>x</name\n></gpx>");
    // "<notatag " never closes before the next '<', so it yields nothing and wpt is still found.
    // Angle brackets inside the DOCTYPE, comment, CDATA section, processing instruction and quoted
    // creator value yield no tags either. A tag split over lines reports the line of its '<': gpx
    // opens on 3 and closes its bracket on 5. "</ wpt >" loses its inner spaces.
    EXPECT_EQ(Tags(*l.loop), (std::vector<std::string>{"gpx@3", "wpt/@8", "/wpt@9", "name@9", "/name@10",
                                                        "/gpx@11"}));
}

TEST(TagLoop, EmptyAndOverlongTags)
{
    TempDir dir;
    TagLoop::Status s;
    {
        Loop l(dir, "<a>\n\n< >");
        Tags(*l.loop, &s);
        EXPECT_EQ(s, TagLoop::EMPTY_NAME);
        EXPECT_EQ(l.loop->ErrorLine(), 3);
    }
    {
        // The attribute value alone fills MAX_TAG characters, so the whole tag must exceed the
        // limit. The reported line is where the tag starts.
        Loop l(dir, "<a>\n<b c=\"" + std::string(TagLoop::MAX_TAG, 'x') + "\">");
        Tags(*l.loop, &s);
        EXPECT_EQ(s, TagLoop::TOO_LONG);
        EXPECT_EQ(l.loop->ErrorLine(), 2);
    }
    {
        // A file that stops inside a tag ends with END rather than an error status. CutTagLine is
        // what tells the caller that a tag was left open, and where.
        Loop l(dir, "<a>\n<b c=\"1\"\n");
        EXPECT_EQ(Tags(*l.loop, &s), std::vector<std::string>{"a@1"});
        EXPECT_EQ(s, TagLoop::END);
        EXPECT_EQ(l.loop->CutTagLine(), 2);
    }
}

// Blocks are 1 MiB: a tag, a comment, a CDATA section or a number placed
// across the end of the first block at every offset around it.
TEST(TagLoop, EverythingAcrossBlockBoundaries)
{
    TempDir dir;
    const size_t block = 1 << 20;
    const std::string piece = "<wpt\n lat=\"-12.345678\" lon='1'><!-- a > b --><ele>\n 7.25 </ele>"
                              "<name><![CDATA[x]]>&amp;y</name></wpt>";
    for (size_t shift = 0; shift < piece.size() + 2; ++shift) {
        SCOPED_TRACE(shift);
        // "<gpx>\n" takes 6 bytes, so the piece starts at offset block - shift. With shift 0 it
        // begins exactly at the second block; with the last shift, piece.size() + 1, the first
        // block ends just after the '<' of "</gpx>". Each byte position in between gets its turn
        // as the split.
        std::string bytes = "<gpx>\n" + std::string(block - 6 - shift, ' ') + piece + "</gpx>";
        Loop l(dir, bytes);
        TagLoop& loop = *l.loop;
        MarkupTag tag;
        ASSERT_EQ(loop.Next(tag), TagLoop::TAG);
        ASSERT_EQ(loop.Next(tag), TagLoop::TAG);
        ASSERT_EQ(tag.name, "wpt");
        EXPECT_EQ(loop.LineAt(tag.offset), 2);
        std::string_view lat;
        ASSERT_TRUE(tag.Attribute("lat", lat));
        EXPECT_EQ(lat, "-12.345678");
        ASSERT_EQ(loop.Next(tag), TagLoop::TAG);
        ASSERT_EQ(tag.name, "ele");
        // Text between tags is read in steps: skip the newline and space before 7.25, ask for a
        // window of characters, scan the number in it, then Consume up to where the scan stopped.
        // The following Next then resumes at "</ele>".
        ASSERT_TRUE(loop.SkipSpace());
        const char* first = nullptr;
        const char* last = nullptr;
        loop.Window(64, first, last);
        double v = 0;
        const char* after = ScanNumber(first, last, v);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(v, 7.25);
        loop.Consume(after);
        ASSERT_EQ(loop.Next(tag), TagLoop::TAG);
        ASSERT_EQ(loop.Next(tag), TagLoop::TAG);
        ASSERT_EQ(tag.name, "name");
        std::string text;
        // The CDATA text "x" and the decoded "&amp;y" come back as one string. Reading stops
        // before the closing tag, which is why /name is first in the remaining tags.
        EXPECT_TRUE(loop.ReadText(text));
        EXPECT_EQ(text, "x&y");
        std::vector<std::string> rest = Tags(loop);
        EXPECT_EQ(rest, (std::vector<std::string>{"/name@4", "/wpt@4", "/gpx@4"}));
    }
}

TEST(TagLoop, LineEndsAndEncodings)
{
    TempDir dir;
    const std::string text = "<gpx>\n\n<wpt/>\n<x>\n";
    // Both line-end variants must give the same line numbers as plain newlines, so a CR LF pair
    // counts as one line and a lone CR counts as one too.
    auto crlf = [](std::string s) {
        std::string out;
        for (char c : s)
            out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return out;
    };
    auto cr = [](std::string s) {
        for (char& c : s)
            if (c == '\n')
                c = '\r';
        return s;
    };
    auto wide = [](const std::string& s, int unit, bool big) {
        std::string out;
        const unsigned mark = 0xFEFF;
        auto put = [&](unsigned c) {
            for (int k = 0; k < unit; ++k) {
                // k runs in file order, so big-endian output starts with the highest byte. For the
                // mark 0xFEFF in 2-byte units, big-endian shifts by 8 then 0 and writes FE FF;
                // little-endian writes FF FE. The 4-byte little-endian mark is FF FE 00 00, which
                // begins like the 2-byte one, so two bytes are not enough to tell them apart.
                const int shift = 8 * (big ? unit - 1 - k : k);
                out += static_cast<char>((c >> shift) & 0xFF);
            }
        };
        put(mark);
        for (unsigned char c : s)
            put(c);
        return out;
    };
    const std::vector<std::string> expected{"gpx@1", "wpt/@3", "x@4"};
    for (const std::string& bytes : {text, crlf(text), cr(text), "\xEF\xBB\xBF" + text, wide(text, 2, false),
                                     wide(text, 2, true), wide(text, 4, false), wide(text, 4, true)}) {
        Loop l(dir, bytes);
        EXPECT_EQ(Tags(*l.loop), expected);
    }
    // Surrogate pairs join; lone surrogates become U+FFFD.
    const std::string utf16 = std::string("\xFF\xFE<\0a\0>\0", 8) + std::string("\x3D\xD8\x00\xDF", 4) +
            std::string("\x00\xDC", 2) + std::string("\x3D\xD8", 2) + std::string("<\0/\0a\0>\0", 8);
    // The string pieces above carry explicit lengths because their zero bytes would otherwise end
    // the literals early. The text holds the pair D83D DF00, then a low surrogate alone, then a
    // high surrogate followed directly by '<', which must still be recognised as the start of the
    // closing tag.
    Loop l(dir, utf16, "a");
    MarkupTag tag;
    ASSERT_EQ(l.loop->Next(tag), TagLoop::TAG);
    std::string got;
    l.loop->ReadText(got);
    EXPECT_EQ(got, "\xF0\x9F\x9C\x80\xEF\xBF\xBD\xEF\xBF\xBD"); // U+1F700, two U+FFFD
}

TEST(TagLoop, RootPrefixAndRewind)
{
    TempDir dir;
    Loop l(dir, "<k:kml xmlns:k=\"x\"><k:Placemark><gx:altitudeMode/></K:Placemark></k:kml>", "kml");
    const std::vector<std::string> expected{"kml@1", "Placemark@1", "gx:altitudeMode/@1", "/Placemark@1",
                                            "/kml@1"};
    // The prefix found on the root element, "k:", is removed from other names as well, even when
    // written "K:". A different prefix such as "gx:" stays part of the name.
    EXPECT_EQ(Tags(*l.loop), expected);
    // After Rewind the second pass must match the first completely, so line counting restarts at 1
    // and the root prefix is still removed.
    ASSERT_TRUE(l.loop->Rewind());
    EXPECT_EQ(Tags(*l.loop), expected);
}

TEST(MarkupTag, Attributes)
{
    struct Case {
        const char* attributes;
        const char* name;
        const char* value; // null: not found
    } cases[] = {
        {" lat=\"1.5\" lon=\"2\"", "lat", "1.5"},
        {" lat=\"1.5\" lon=\"2\"", "lon", "2"},
        {" lat='1.5'", "lat", "1.5"},
        {"\n  lat = \"1.5\"\n", "lat", "1.5"},
        {" title=\"a > b\" lat=\"3\"", "lat", "3"},
        {" xlat=\"9\" lat=\"4\"", "lat", "4"},
        {" title=\"lat='7'\" lat=\"5\"", "lat", "5"},
        {" LAT=\"1\"", "lat", nullptr},
        {" lat", "lat", nullptr},
        {" lat=", "lat", nullptr},
        {" lat=\"", "lat", ""},
        {" lat=6 lon=7", "lon", "7"},
        {"", "lat", nullptr},
    };
    // The tag is filled by hand, so no file or loop is involved. Names match whole and
    // case-sensitively, and text inside another attribute's quotes is skipped. An opening quote
    // with nothing after it counts as found with an empty value, while "lat=" counts as not found.
    for (const Case& c : cases) {
        MarkupTag tag;
        tag.name = "wpt";
        tag.attributes = c.attributes;
        std::string_view value;
        const bool found = tag.Attribute(c.name, value);
        EXPECT_EQ(found, c.value != nullptr) << c.attributes;
        if (found && c.value) {
            EXPECT_EQ(value, c.value) << c.attributes;
        }
    }
}

// Reference: the C library's strtod in the "C" locale, bit for bit.
TEST(ScanNumber, SameAsStrtod)
{
    std::vector<std::string> texts = {"0",      "-0",        "1.5",       "-1.5",       "+2.25",   ".5",
                                      "5.",     "007",       "1e3",       "-1.25E-2",   "0x1A",    "inf",
                                      "-nan",   "1e400",     "1e-400",    "123456789012345",       "1234567890123456",
                                      "0.1",    "-33.856784", "151.215297", "0.000000000000000000001", "12345678901234567890",
                                      "  \t7",  "3,4",       "9\"",       "1.7976931348623157e308"};
    // The fixed seed makes the generated numbers the same on each run, so a failure can be
    // repeated.
    std::mt19937_64 rng(5);
    for (int i = 0; i < 20000; ++i) {
        // Up to 3 integer digits and 16 fraction digits, with the point always present. Both
        // counts can be 0, which gives "." or "-." and exercises the no-number branch below.
        const int intDigits = static_cast<int>(rng() % 4);
        const int fracDigits = static_cast<int>(rng() % 17);
        std::string t = (rng() % 2) ? "-" : "";
        for (int k = 0; k < intDigits; ++k)
            t += static_cast<char>('0' + rng() % 10);
        t += '.';
        for (int k = 0; k < fracDigits; ++k)
            t += static_cast<char>('0' + rng() % 10);
        texts.push_back(t);
    }
    for (const std::string& t : texts) {
        char* end = nullptr;
        const double ref = cnum::StrToD(t.c_str(), &end);
        // A starting value that is not expected from the texts exposes a scan that reports success
        // without storing its result.
        double v = 12345;
        const char* after = ScanNumber(t.data(), t.data() + t.size(), v);
        // strtod signals "no number" by leaving end at the start of the text; ScanNumber signals
        // it with a null pointer.
        if (end == t.c_str()) {
            EXPECT_EQ(after, nullptr) << t;
            continue;
        }
        ASSERT_NE(after, nullptr) << t;
        EXPECT_EQ(after - t.data(), end - t.c_str()) << t;
        // NaN results are compared by kind because their bits may differ. Everything else is
        // compared by bytes, which also separates -0 from 0, something == would not do.
        if (std::isnan(ref))
            EXPECT_TRUE(std::isnan(v)) << t;
        else
            EXPECT_EQ(std::memcmp(&v, &ref, sizeof v), 0) << t << " " << v << " " << ref;
    }
    double v = 0;
    // A sign, a point or an exponent without digits is not a number, and an empty range must fail
    // as well.
    for (const char* bad : {"", "x", "-", ".", "+-1", "e5"})
        EXPECT_EQ(ScanNumber(bad, bad + std::strlen(bad), v), nullptr) << bad;
}

TEST(AppendDecoded, EntitiesOnce)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"AT&amp;T", "AT&T"},
        {"&lt;&gt;&quot;&apos;", "<>\"'"},
        {"&amp;lt;", "&lt;"},
        {"&#233;&#xE9;&#XE9;", "\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"&#x1F30D;", "\xF0\x9F\x8C\x8D"},
        {"&nbsp; &bogus; & alone &#; &#xD800; &#0; &#x110000;", "&nbsp; &bogus; & alone &#; &#xD800; &#0; &#x110000;"},
        {"&amp", "&amp"},
    };
    for (const Case& c : cases) {
        // The output starts empty for each case because AppendDecoded adds to what is there.
        // Decoding happens once, so "&amp;lt;" becomes "&lt;" and not "<". References that are
        // unknown, unterminated or name an invalid code point, such as the surrogate D800, zero or
        // 110000 hex, are copied as written.
        std::string out;
        AppendDecoded(c.in, out);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

} // namespace
