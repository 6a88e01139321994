// The markup tag scanner and its line source.
#include "MarkupScanner.h"
#include "qwxFileCommon.h"

#include <gtest/gtest.h>
#include <wx/mstream.h>

#include <string>
#include <vector>

namespace {

// A MarkupStream over bytes held for the stream's lifetime.
struct Source {
    explicit Source(const std::string& bytes)
        : data(bytes), input(data.data(), data.size()), stream(input) {}
    // Members are initialised in declaration order, so data must stay first: input reads data's
    // buffer in place, and stream is built on input. Moving data below them would hand input a
    // string that does not exist yet.
    std::string data;
    wxMemoryInputStream input;
    MarkupStream stream;
};

// AtEnd is asked before each read, so an empty source gives an empty vector rather than one empty
// line.
std::vector<wxString> AllLines(MarkupStream& s)
{
    std::vector<wxString> lines;
    while (!s.AtEnd())
        lines.push_back(s.ReadLine());
    return lines;
}

TEST(ReadTag, TakesLeadingTagAndKeepsTheRest)
{
    // When there is no complete tag, the result is false, the tag comes back empty and the buffer
    // loses only its leading whitespace. An opening '<' without its '>' counts as no tag, so the
    // text stays in the buffer.
    struct Case {
        const char* buffer;
        bool result;
        const char* tag;
        const char* rest;
    } cases[] = {
        {"  \t<name>Opera</name>", true, "<name>", "Opera</name>"},
        {"text before <b>", false, "", "text before <b>"},
        {"  <trkpt lat=\"1\"", false, "", "<trkpt lat=\"1\""},
        {"", false, "", ""},
        {" \r\n ", false, "", ""},
        {"<a title=\"x>y\">z", true, "<a title=\"x>", "y\">z"}, // quotes are not looked at
        {"<>rest", true, "<>", "rest"},
    };
    for (const Case& c : cases) {
        wxString buffer = wxString::FromUTF8(c.buffer);
        // The junk value shows that a failed call clears the tag instead of leaving the previous
        // one in place.
        wxString tag = "junk";
        EXPECT_EQ(ReadTag(buffer, tag), c.result) << c.buffer;
        EXPECT_EQ(tag, wxString::FromUTF8(c.tag)) << c.buffer;
        EXPECT_EQ(buffer, wxString::FromUTF8(c.rest)) << c.buffer;
    }
}

TEST(ReadNextTag, SkipsEmptyAndBlankLinesToTheNextTag)
{
    Source src("\n   \n\t\n  <wpt lat=\"1\" lon=\"2\">\n\n<next/>\n");
    wxString buffer, tag;
    bool atEnd = true;
    ASSERT_TRUE(ReadNextTag(buffer, src.stream, tag, atEnd));
    EXPECT_EQ(tag, "<wpt lat=\"1\" lon=\"2\">");
    EXPECT_TRUE(buffer.empty());
    EXPECT_FALSE(atEnd);
    EXPECT_EQ(src.stream.LineNumber(), 4);

    ASSERT_TRUE(ReadNextTag(buffer, src.stream, tag, atEnd));
    EXPECT_EQ(tag, "<next/>");
    EXPECT_EQ(src.stream.LineNumber(), 6);
    EXPECT_TRUE(atEnd); // nothing follows the last line end

    // A false result together with an empty buffer and atEnd set means the source is used up.
    // False with text in the buffer means content stands before the next tag, as the next test
    // shows.
    EXPECT_FALSE(ReadNextTag(buffer, src.stream, tag, atEnd));
    EXPECT_TRUE(buffer.empty());
    EXPECT_TRUE(atEnd);
    EXPECT_TRUE(tag.empty());
}

TEST(ReadNextTag, ContentInTheBufferStopsWithoutReading)
{
    Source src("<next>\n");
    // The caller has to take such content out of the buffer itself; until then, another call stops
    // at the same text.
    wxString buffer = "  12.5</ele>";
    wxString tag;
    bool atEnd = false;
    EXPECT_FALSE(ReadNextTag(buffer, src.stream, tag, atEnd));
    EXPECT_EQ(buffer, "12.5</ele>");
    EXPECT_EQ(src.stream.LineNumber(), 0); // nothing read
}

TEST(ReadNextTag, VisitsEveryTagOfALastLineWithoutLineEnd)
{
    Source src("<a><b></b></a>");
    wxString buffer, tag;
    bool atEnd = false;
    std::vector<wxString> tags;
    // All four tags come from a single read: what follows a tag stays in the buffer for the next
    // call. The loop therefore goes by the result, not by atEnd, which speaks of the stream and
    // not of the buffer.
    while (ReadNextTag(buffer, src.stream, tag, atEnd))
        tags.push_back(tag);
    EXPECT_EQ(tags, (std::vector<wxString>{"<a>", "<b>", "</b>", "</a>"}));
    EXPECT_TRUE(atEnd);
}

TEST(ParseTagName, ClassifiesTags)
{
    // Names come back in lower case without the closing slash in front. A space ends the name, so
    // "<rtept ... />" gives "rtept", while "<br/>" has no space and keeps its slash as "br/".
    struct Case {
        const char* tag;
        const char* name;
        bool closing;
        bool selfContained;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "?xml", false, true},
        {"<!-- a comment -->", "!--", false, true},
        {"<![CDATA[x]]>", "![cdata[x]]", false, true},
        {"<!DOCTYPE kml>", "!doctype", false, true},
        {"</Placemark>", "placemark", true, false},
        {"< /Placemark >", "placemark", true, false},
        {"<WPT lat=\"1\" lon=\"2\">", "wpt", false, false},
        {"<trkpt lat=\"1\" lon=\"2\"/>", "trkpt", false, true},
        {"<rtept lat=\"1\" lon=\"2\" />", "rtept", false, true},
        {"<br/>", "br/", false, true},
        {"<a\tb=\"1\">", "a\tb=\"1\"", false, false}, // tabs do not end the name
        {"<LineString>", "linestring", false, false},
        {"<>", "", false, false},
        {"< >", "", false, false},
        {"no tag", "", false, true},
    };
    for (const Case& c : cases) {
        bool closing = true;
        // Starting from the opposite of the expected value, the check passes only if the function
        // writes the flag.
        bool selfContained = !c.selfContained;
        EXPECT_EQ(ParseTagName(c.tag, closing, selfContained), wxString(c.name)) << c.tag;
        EXPECT_EQ(closing, c.closing) << c.tag;
        EXPECT_EQ(selfContained, c.selfContained) << c.tag;
    }
}

TEST(SkipBlankLines, ReadsUpToContent)
{
    Source src("\n  \n  42\nafter\n");
    wxString buffer = "   ";
    EXPECT_FALSE(SkipBlankLines(buffer, src.stream));
    EXPECT_EQ(buffer, "42");

    Source empty("\n \n");
    buffer.clear();
    EXPECT_TRUE(SkipBlankLines(buffer, empty.stream));
    EXPECT_TRUE(buffer.empty());
}

TEST(SkipToText, FindsMarkerLinesFurtherDown)
{
    // The result is false when the marker is found and true when the source ends first. The buffer
    // then begins with the marker itself, so the caller still has to step over it; "end " before
    // it is dropped.
    Source src("one\ntwo\nend ]]> tail\nlast\n");
    wxString buffer = "<![CDATA[ start";
    EXPECT_FALSE(SkipToText(buffer, src.stream, "]]>"));
    EXPECT_EQ(buffer, "]]> tail");
    EXPECT_EQ(src.stream.LineNumber(), 3);
}

TEST(SkipToText, MarkerNeverComes)
{
    Source src("one\ntwo\n");
    wxString buffer = "<!-- open";
    EXPECT_TRUE(SkipToText(buffer, src.stream, "-->"));
    EXPECT_TRUE(buffer.empty());
}

TEST(SkipToText, MarkerInTheBufferItself)
{
    Source src("never read\n");
    wxString buffer = "abc --> def";
    EXPECT_FALSE(SkipToText(buffer, src.stream, "-->"));
    EXPECT_EQ(buffer, "--> def");
    EXPECT_EQ(src.stream.LineNumber(), 0);
}

TEST(StripTags, RemovesMarkup)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a <b>bold</b> word", "a bold word"},
        {"keep < this", "keep "},
        {"<p>only</p>", "only"},
        {"no markup", "no markup"},
        {"", ""},
        {"x>y", "x>y"},
    };
    for (const Case& c : cases) {
        wxString text = c.in;
        StripTags(text);
        EXPECT_EQ(text, wxString(c.out)) << c.in;
    }
}

TEST(ParseHexByte, ReadsTwoDigits)
{
    // Two characters are consumed after leading whitespace, even when they are not hex digits:
    // "zz12" gives 0 and leaves "12". A single character is left where it is, also with 0, so the
    // value alone does not tell bad input from "00".
    struct Case {
        const char* in;
        int value;
        const char* rest;
    } cases[] = {
        {"ff", 255, ""},     {"FF", 255, ""},   {"7", 0, "7"},   {"0a", 10, ""},
        {" \t1F00", 31, "00"}, {"A0b", 160, "b"}, {"", 0, ""},    {"--", 0, ""},
        {"zz12", 0, "12"},
    };
    for (const Case& c : cases) {
        wxString text = c.in;
        EXPECT_EQ(ParseHexByte(text), c.value) << c.in;
        EXPECT_EQ(text, wxString(c.rest)) << c.in;
    }
}

TEST(ParseHexByte, KmlColourOrder)
{
    // KML writes colours as alpha, blue, green, red. Each call removes its two digits from text,
    // so the four calls must stay separate statements in this order.
    wxString text = "7f00ff01";
    int a = ParseHexByte(text);
    int b = ParseHexByte(text);
    int g = ParseHexByte(text);
    int r = ParseHexByte(text);
    EXPECT_EQ(a, 0x7f);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(r, 1);
}

TEST(MarkupStream, AllLineEnds)
{
    Source src("lf\ncrlf\r\ncr\rlast");
    EXPECT_EQ(AllLines(src.stream), (std::vector<wxString>{"lf", "crlf", "cr", "last"}));
    EXPECT_EQ(src.stream.LineNumber(), 4);

    // The ends here are CR LF, CR LF and a lone CR, which makes two empty lines between "a" and
    // "b". The final LF ends "b" and starts no fifth line.
    Source blank("a\r\n\r\n\rb\n");
    EXPECT_EQ(AllLines(blank.stream), (std::vector<wxString>{"a", "", "", "b"}));
    EXPECT_EQ(blank.stream.LineNumber(), 4);

    Source none("");
    EXPECT_TRUE(none.stream.AtEnd());
    EXPECT_EQ(none.stream.ReadLine(), "");
    EXPECT_EQ(none.stream.LineNumber(), 0);
}

TEST(MarkupStream, DecodesByteOrderMarksAndUtf8)
{
    Source utf8("\xEF\xBB\xBF<name>Caf\xC3\xA9</name>\n");
    EXPECT_EQ(utf8.stream.ReadLine(), wxString::FromUTF8("<name>Caf\xC3\xA9</name>"));

    // UTF-16 little endian with its mark.
    std::string w16 = "\xFF\xFE";
    // The braces make a two-character string, low byte first. Parentheses would choose the
    // constructor taking a count and a character.
    for (char c : std::string("<a>\xE9</a>\r\nx"))
        w16 += std::string{c, '\0'};
    Source utf16(w16);
    EXPECT_EQ(utf16.stream.ReadLine(), wxString(L"<a>\u00E9</a>"));
    EXPECT_EQ(utf16.stream.ReadLine(), "x");

    // Not UTF-8: taken as 8-bit text, not dropped.
    Source latin("<n>Caf\xE9</n>\n");
    // The count is 3 + 4 + 4: the lone byte E9 became exactly one character.
    EXPECT_EQ(latin.stream.ReadLine().length(), 11u);
}

TEST(MarkupStream, LongLineComesInPiecesCutBeforeTags)
{
    std::string line = "<gpx>";
    for (int i = 0; i < 20000; ++i)
        line += "<trkpt lat=\"" + std::to_string(i) + ".5\" lon=\"1.25\"></trkpt>";
    line += "</gpx>";
    Source src(line);
    wxString joined;
    size_t pieces = 0;
    while (!src.stream.AtEnd()) {
        wxString piece = src.stream.ReadLine();
        ASSERT_LE(piece.length(), MarkupStream::MAX_LINE);
        if (!src.stream.AtEnd()) {
            // Every piece but the last ends where a tag begins.
            ASSERT_FALSE(piece.empty());
            EXPECT_EQ(piece.Last(), '>');
        }
        joined += piece;
        ++pieces;
    }
    // The joined pieces must equal the source, so a cut neither loses nor adds a character.
    EXPECT_EQ(joined, wxString(line));
    EXPECT_GT(pieces, 100u);
    // Pieces of one long line share its number.
    EXPECT_EQ(src.stream.LineNumber(), 1);
}

TEST(MarkupStream, LongTextWithoutTagsIsCutAtBlanks)
{
    std::string line;
    for (int i = 0; i < 5000; ++i)
        line += "151.123456,-33.123456,12 ";
    Source src(line + "\nnext");
    wxString joined;
    while (true) {
        wxString piece = src.stream.ReadLine();
        if (piece == "next")
            break;
        ASSERT_LE(piece.length(), MarkupStream::MAX_LINE);
        // The piece that completes the line is exempt, since it ends with the line and not at a
        // cut.
        if (joined.length() + piece.length() < line.length()) {
            EXPECT_EQ(piece.Last(), ' ');
        }
        joined += piece;
    }
    EXPECT_EQ(joined, wxString(line));
    EXPECT_EQ(src.stream.LineNumber(), 2);
}

TEST(MarkupStream, RewindStartsAgain)
{
    // The literal is split because the hex escape \xBF would otherwise take in the "f" of "first".
    Source src("\xEF\xBB\xBF" "first\nsecond\n");
    EXPECT_EQ(src.stream.ReadLine(), "first");
    EXPECT_EQ(src.stream.ReadLine(), "second");
    ASSERT_TRUE(src.stream.Rewind());
    EXPECT_EQ(src.stream.LineNumber(), 0);
    EXPECT_EQ(src.stream.ReadLine(), "first");
    EXPECT_EQ(src.stream.LineNumber(), 1);
}

TEST(MarkupStream, NulAndBinaryBytesNeitherHangNorCrash)
{
    std::string bytes;
    // The factor is odd, so every 256 steps run through all byte values, NUL included.
    for (int i = 0; i < 70000; ++i)
        bytes += static_cast<char>((i * 7919) & 0xFF);
    Source src(bytes);
    wxString buffer, tag;
    bool atEnd = false;
    size_t steps = 0;
    // The step limit turns a scanner that makes no progress into a failed check instead of an
    // endless loop.
    while (++steps < 1000000) {
        if (!ReadNextTag(buffer, src.stream, tag, atEnd)) {
            if (buffer.empty())
                break;
            // Searching from position 1 passes over a '<' at the front that never closes; from 0
            // the same text would be offered again and again.
            size_t next = buffer.find('<', 1);
            buffer = next == wxString::npos ? wxString() : buffer.substr(next);
        }
    }
    EXPECT_TRUE(atEnd);
    EXPECT_LT(steps, 1000000u);
}

} // namespace
