// The text source under every reader: line ends, byte-order marks, repair of
// damaged wide text, the fallback encoding, blocks and lines agreeing, and
// the file checks (regular files only, a file cut short fails the read).
#include "common/LogCapture.h"
#include "TestFiles.h"
#include "TextSource.h"
#include "qwxFileCommon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace testfiles;

namespace {

std::vector<wxString> AllLines(TextSource& s)
{
    std::vector<wxString> lines;
    wxString line;
    while (s.NextLine(line))
        lines.push_back(line);
    return lines;
}

std::vector<wxString> LinesOf(const std::string& bytes)
{
    TextSource s;
    s.SetBytes(bytes);
    return AllLines(s);
}

// Text as UTF-16 or UTF-32 units with their mark, from code points.
std::string Wide(const std::vector<uint32_t>& units, int unit, bool bigEndian)
{
    std::string out;
    std::vector<uint32_t> all = {0xFEFF};
    all.insert(all.end(), units.begin(), units.end());
    for (uint32_t u : all) {
        for (int k = 0; k < unit; ++k) {
            const int shift = 8 * (bigEndian ? unit - 1 - k : k);
            out += static_cast<char>((u >> shift) & 0xFF);
        }
    }
    return out;
}

std::vector<uint32_t> Units(const char* ascii)
{
    std::vector<uint32_t> u;
    for (const char* p = ascii; *p; ++p)
        u.push_back(static_cast<unsigned char>(*p));
    return u;
}

} // namespace

TEST(TextSource, LineEndsAndLineNumbers)
{
    TextSource s;
    s.SetBytes("lf\ncrlf\r\ncr\rlast");
    EXPECT_EQ(AllLines(s), (std::vector<wxString>{"lf", "crlf", "cr", "last"}));
    EXPECT_EQ(s.LineNumber(), 4);

    EXPECT_EQ(LinesOf("a\r\n\r\n\rb\n"), (std::vector<wxString>{"a", "", "", "b"}));
    EXPECT_TRUE(LinesOf("").empty());
    EXPECT_EQ(LinesOf("\n"), (std::vector<wxString>{""}));
}

TEST(TextSource, ByteOrderMarksSelectTheEncoding)
{
    const std::vector<uint32_t> text = {'a', 0xE9, '\r', '\n', 0x20AC, 0x1F600, '\r', 'z'};
    std::vector<uint32_t> utf16 = text;
    utf16[5] = 0xD83D;
    utf16.insert(utf16.begin() + 6, 0xDE00);
    const std::vector<wxString> want = {wxString(L"a\u00E9"), wxString(L"\u20AC") + wxString::FromUTF8("\xF0\x9F\x98\x80"),
                                        "z"};
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"UTF-8", "\xEF\xBB\xBF" "a\xC3\xA9\r\n\xE2\x82\xAC\xF0\x9F\x98\x80\rz"},
        {"UTF-16LE", Wide(utf16, 2, false)},
        {"UTF-16BE", Wide(utf16, 2, true)},
        {"UTF-32LE", Wide(text, 4, false)},
        {"UTF-32BE", Wide(text, 4, true)},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(LinesOf(f.bytes), want);
    }
}

// Damaged wide files: every unit that is no character becomes U+FFFD, and
// nothing past U+10FFFF or in the surrogate range reaches a reader.
TEST(TextSource, DamagedWideTextIsRepaired)
{
    const wxString bad(L"\uFFFD");
    const struct {
        const char* name;
        std::string bytes;
        std::vector<wxString> lines;
    } cases[] = {
        {"lone high surrogate", Wide({'a', 0xD800, 'b'}, 2, false), {"a" + bad + "b"}},
        {"lone low surrogate", Wide({0xDC00, 'b'}, 2, true), {bad + "b"}},
        {"high surrogate at the end", Wide({'a', 0xDBFF}, 2, false), {"a" + bad}},
        {"odd byte at the end", Wide(Units("ab"), 2, false) + "c", {"ab" + bad}},
        {"past U+10FFFF", Wide({'a', 0x110000, 0xFFFFFFFF, '\n', 'b'}, 4, false), {"a" + bad + bad, "b"}},
        {"surrogate in UTF-32", Wide({0xD800, 'x'}, 4, true), {bad + "x"}},
        {"cut UTF-32 unit", Wide(Units("ok"), 4, false) + "\x01\x02", {"ok" + bad}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<wxString> lines = LinesOf(c.bytes);
        EXPECT_EQ(lines, c.lines);
        for (const wxString& line : lines)
            for (wxUniChar ch : line)
                EXPECT_TRUE(IsUnicodeScalar(ch));
    }
}

TEST(TextSource, EightBitTextFallsBackForTheRestOfTheFile)
{
    // The first line is valid UTF-8; the second is not, so it and every
    // later line are read in the fallback encoding.
    const std::vector<wxString> lines = LinesOf("K\xC3\xB6ln\nK\xF6ln\n\xC3\xB6\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], wxString(L"K\u00F6ln"));
    EXPECT_EQ(lines[1].length(), 4u);
    EXPECT_EQ(lines[2].length(), 2u);
}

// Lines longer than a block, and a wide file over many blocks, come out
// whole; the block reads give the same text as the lines.
TEST(TextSource, BlocksAndLinesAgreeAcrossBlockEdges)
{
    std::string longLine(3 * TextSource::MAX_BLOCK + 17, 'x');
    longLine[TextSource::MAX_BLOCK] = '\r'; // a CR LF split by a block edge
    longLine[TextSource::MAX_BLOCK + 1] = '\n';
    TempDir dir;
    const std::string path = dir.Write("long.txt", longLine + "\nend");
    TextSource lines;
    ASSERT_TRUE(lines.Open(wxString::FromUTF8(path)));
    std::string_view line;
    ASSERT_TRUE(lines.NextLine(line));
    EXPECT_EQ(line.size(), TextSource::MAX_BLOCK);
    ASSERT_TRUE(lines.NextLine(line));
    EXPECT_EQ(line.size(), longLine.size() - TextSource::MAX_BLOCK - 2);
    ASSERT_TRUE(lines.NextLine(line));
    EXPECT_EQ(line, "end");
    EXPECT_FALSE(lines.NextLine(line));
    EXPECT_FALSE(lines.Failed());

    std::vector<uint32_t> units;
    for (size_t i = 0; i < TextSource::MAX_BLOCK; ++i)
        units.push_back(i % 1000 == 999 ? '\n' : (i % 3 ? 0x4E2D : 0x1F600));
    std::vector<uint32_t> utf16;
    std::string utf8;
    for (uint32_t u : units) {
        if (u > 0xFFFF) {
            utf16.push_back(0xD800 + ((u - 0x10000) >> 10));
            utf16.push_back(0xDC00 + ((u - 0x10000) & 0x3FF));
            utf8 += "\xF0\x9F\x98\x80";
        } else {
            utf16.push_back(u);
            utf8 += u == '\n' ? "\n" : "\xE4\xB8\xAD";
        }
    }
    const std::string widePath = dir.Write("wide.txt", Wide(utf16, 2, false));
    TextSource blocks;
    ASSERT_TRUE(blocks.Open(wxString::FromUTF8(widePath)));
    EXPECT_TRUE(blocks.Wide());
    std::string read;
    std::string block(blocks.BlockSize(), '\0');
    while (size_t n = blocks.Read(block.data(), block.size()))
        read.append(block, 0, n);
    EXPECT_TRUE(read == utf8);
    EXPECT_TRUE(blocks.AtEnd());
}

TEST(TextSource, RewindStartsAgain)
{
    TextSource s;
    s.SetBytes("\xEF\xBB\xBF" "first\nsecond\n");
    EXPECT_EQ(AllLines(s), (std::vector<wxString>{"first", "second"}));
    ASSERT_TRUE(s.Rewind());
    EXPECT_EQ(s.LineNumber(), 0);
    wxString line;
    ASSERT_TRUE(s.NextLine(line));
    EXPECT_EQ(line, "first");
    EXPECT_EQ(s.LineNumber(), 1);
}

TEST(TextSource, RefusesWhatIsNoRegularFileAndNoticesACutFile)
{
    {
        LogCapture log;
        TextSource s;
        EXPECT_FALSE(s.Open("/dev/zero"));
        EXPECT_TRUE(log.Has(wxLOG_Error, "Error - Not a regular file:\n/dev/zero")) << log.Dump();
    }
    TempDir dir;
    const std::string path = dir.Write("data.txt", std::string(3 * TextSource::MAX_BLOCK, 'x'));
    LogCapture log;
    TextSource s;
    ASSERT_TRUE(s.Open(wxString::FromUTF8(path)));
    std::string block(1000, '\0');
    ASSERT_EQ(s.Read(block.data(), block.size()), block.size());
    ASSERT_EQ(truncate(path.c_str(), TextSource::MAX_BLOCK), 0);
    block.resize(s.BlockSize());
    while (s.Read(block.data(), block.size()) > 0) {
    }
    EXPECT_TRUE(s.Failed());
    EXPECT_TRUE(log.Has(wxLOG_Error, "Error - File was cut short while it was read:\n" + wxString::FromUTF8(path)))
        << log.Dump();
}
