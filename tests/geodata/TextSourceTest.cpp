// The text source under every reader: line ends, byte-order marks, repair of
// damaged wide text, the fallback encoding, blocks and lines agreeing, the
// file checks (regular files only, a file cut short fails the read, a file
// growing while it is read is read to its size at opening) and the longest
// line.
#include "common/LogCapture.h"
#include "TestFiles.h"
#include "TextSource.h"
#include "qwxFileCommon.h"

#include <gtest/gtest.h>

#include <cstdio>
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
// nothing past U+10FFFF or in the surrogate range reaches a reader. A unit
// cut off by the end of the file is left out with one warning: as a
// character it would end the file in a line of its own.
TEST(TextSource, DamagedWideTextIsRepaired)
{
    const wxString bad(L"\uFFFD");
    const struct {
        const char* name;
        std::string bytes;
        std::vector<wxString> lines;
        bool cut;
    } cases[] = {
        {"lone high surrogate", Wide({'a', 0xD800, 'b'}, 2, false), {"a" + bad + "b"}, false},
        {"lone low surrogate", Wide({0xDC00, 'b'}, 2, true), {bad + "b"}, false},
        {"high surrogate at the end", Wide({'a', 0xDBFF}, 2, false), {"a" + bad}, false},
        {"odd byte at the end", Wide(Units("ab"), 2, false) + "c", {"ab"}, true},
        {"odd byte after the last line end", Wide(Units("ab\r\n"), 2, true) + "\n", {"ab"}, true},
        {"past U+10FFFF", Wide({'a', 0x110000, 0xFFFFFFFF, '\n', 'b'}, 4, false), {"a" + bad + bad, "b"}, false},
        {"surrogate in UTF-32", Wide({0xD800, 'x'}, 4, true), {bad + "x"}, false},
        {"1 byte of a UTF-32 unit", Wide(Units("ok\n"), 4, false) + "\x01", {"ok"}, true},
        {"2 bytes of a UTF-32 unit", Wide(Units("ok"), 4, false) + "\x01\x02", {"ok"}, true},
        {"3 bytes of a UTF-32 unit", Wide(Units("ok\n"), 4, true) + std::string("\0\0\0", 3), {"ok"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        TextSource s;
        s.SetName("cut.txt");
        s.SetBytes(c.bytes);
        const std::vector<wxString> lines = AllLines(s);
        EXPECT_EQ(lines, c.lines);
        for (const wxString& line : lines)
            for (wxUniChar ch : line)
                EXPECT_TRUE(IsUnicodeScalar(ch));
        EXPECT_FALSE(s.Failed());
        const std::vector<wxString> warnings = log.Texts(wxLOG_Warning);
        ASSERT_EQ(warnings.size(), c.cut ? 1u : 0u) << log.Dump();
        if (c.cut) {
            EXPECT_TRUE(warnings[0].Contains("ends inside a UTF-")) << warnings[0];
            EXPECT_TRUE(warnings[0].EndsWith("\ncut.txt")) << warnings[0];
            // Warned once, also when the file is read again.
            ASSERT_TRUE(s.Rewind());
            EXPECT_EQ(AllLines(s), c.lines);
            EXPECT_EQ(log.Texts(wxLOG_Warning).size(), 1u);
        }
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

// A file that grows while it is read (a log still written) is read to the
// size it had when it was opened: the bytes appended between two block
// reads are not read.
TEST(TextSource, FileGrowingWhileReadIsReadToItsSizeAtOpening)
{
    std::string original;
    long lines = 0;
    while (original.size() < 3 * TextSource::MAX_BLOCK) {
        original += "line " + std::to_string(++lines) + "\n";
    }
    TempDir dir;
    const std::string path = dir.Write("growing.txt", original);
    LogCapture log;
    TextSource s;
    ASSERT_TRUE(s.Open(wxString::FromUTF8(path)));
    std::string_view line;
    ASSERT_TRUE(s.NextLine(line));
    EXPECT_EQ(line, "line 1");
    {
        FILE* more = std::fopen(path.c_str(), "ab");
        ASSERT_NE(more, nullptr);
        const std::string added(2 * TextSource::MAX_BLOCK, 'z');
        ASSERT_EQ(std::fwrite(added.data(), 1, added.size(), more), added.size());
        std::fclose(more);
    }
    std::string last;
    while (s.NextLine(line))
        last.assign(line);
    EXPECT_EQ(s.LineNumber(), lines);
    EXPECT_EQ(last, "line " + std::to_string(lines));
    EXPECT_FALSE(s.Failed());
    EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
}

// A line longer than MAX_LINE stops the read there and names the line; the
// source reads no more than about the cap and a block of it. A line of
// exactly MAX_LINE bytes is read whole, through one or several blocks, in
// any encoding.
TEST(TextSource, LineLongerThanTheCapStopsTheRead)
{
    TempDir dir;
    {
        // A sparse file of 64 MiB of NUL bytes without a line end.
        const std::string path = dir.Write("one-line.txt", "first\n");
        ASSERT_EQ(truncate(path.c_str(), 64 << 20), 0);
        LogCapture log;
        TextSource s;
        ASSERT_TRUE(s.Open(wxString::FromUTF8(path)));
        wxString line;
        ASSERT_TRUE(s.NextLine(line));
        EXPECT_EQ(line, "first");
        EXPECT_FALSE(s.NextLine(line));
        EXPECT_FALSE(s.NextLine(line)) << "no line after the one too long";
        EXPECT_TRUE(s.Failed());
        EXPECT_TRUE(s.LineTooLong());
        EXPECT_EQ(s.TooLongLine(), 2);
        EXPECT_EQ(s.FailureReason(), "Line 2 is longer than 4 MiB (4194304 bytes), the longest line read.");
        EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << "the reader says it, in its own message";
    }
    {
        // What was read of it, through a file of our own to see its position.
        const std::string path = dir.Write("zeros.txt", "");
        ASSERT_EQ(truncate(path.c_str(), 64 << 20), 0);
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        {
            TextSource s(f);
            std::string_view line;
            EXPECT_FALSE(s.NextLine(line));
            EXPECT_TRUE(s.LineTooLong());
            EXPECT_EQ(s.TooLongLine(), 1);
        }
        const long read = std::ftell(f);
        std::fclose(f);
        EXPECT_GT(read, static_cast<long>(TextSource::MAX_LINE));
        EXPECT_LE(read, static_cast<long>(TextSource::MAX_LINE + 2 * TextSource::MAX_BLOCK));
    }

    std::string atCap(TextSource::MAX_LINE, 'x');
    atCap[0] = 'a';
    atCap.back() = 'z';
    std::vector<uint32_t> wideUnits = Units("b\n");
    const std::vector<uint32_t> wideLine(TextSource::MAX_LINE / 2, 0xE9); // two UTF-8 bytes each
    wideUnits.insert(wideUnits.end(), wideLine.begin(), wideLine.end());
    wideUnits.push_back('\n');
    std::vector<uint32_t> wideOver = wideUnits;
    wideOver.insert(wideOver.end() - 1, 0xE9);
    const struct {
        const char* name;
        std::string bytes;
        size_t lines;     // lines before the long one
        bool tooLong;
    } cases[] = {
        {"at the cap, CR LF", "a\r\n" + atCap + "\r\nz", 1, false},
        {"at the cap, last line", "a\n" + atCap, 1, false},
        {"one byte over", "a\n" + atCap + "x\n", 1, true},
        {"one byte over, last line", atCap + "x", 0, true},
        {"UTF-16 at the cap", Wide(wideUnits, 2, false), 1, false},
        {"UTF-16 over the cap", Wide(wideOver, 2, true), 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("cap.txt", c.bytes);
        TextSource s;
        ASSERT_TRUE(s.Open(wxString::FromUTF8(path)));
        std::string_view line;
        for (size_t i = 0; i < c.lines; ++i)
            ASSERT_TRUE(s.NextLine(line));
        if (c.tooLong) {
            EXPECT_FALSE(s.NextLine(line));
            EXPECT_TRUE(s.LineTooLong());
            EXPECT_EQ(s.TooLongLine(), static_cast<long>(c.lines) + 1);
        } else {
            ASSERT_TRUE(s.NextLine(line));
            EXPECT_EQ(line.size(), TextSource::MAX_LINE);
            EXPECT_FALSE(s.Failed());
        }
    }
}
