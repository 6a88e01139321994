/*
 * Turns an input stream into decoded lines and takes tags and text from the front of a caller's
 * line buffer. Start picks one of two paths by the byte-order mark: raw blocks split into lines
 * and decoded line by line, or characters decoded by the toolkit's text stream. ReadLine and AtEnd
 * follow that choice by whether text is set. The free functions keep no state: they consume the
 * buffer, and those given a stream refill it with ReadLine and ask AtEnd after each read, so the
 * end state can be true while the last line still waits in the buffer.
 */
#include "MarkupScanner.h"

#include "qwxFileCommon.h"

#include <wx/convauto.h>
#include <wx/log.h>
#include <wx/stream.h>
#include <wx/txtstrm.h>

#include <algorithm>

namespace {

const wxString WHITE_SPACE(" \t\n\v\f\r");

constexpr size_t BLOCK_SIZE = 1 << 16;

// Decodes one line: UTF-8 when valid, else the fallback 8-bit encoding.
wxString DecodeLine(const char* data, size_t len)
{
    // Handled first, so that an empty result from the strict decoder below can only mean invalid
    // UTF-8.
    if (len == 0)
        return wxString();
    wxString s = FromStrictUTF8(data, len);
    if (!s.empty())
        return s;
    return FromFallbackEncoding(data, len);
}

// Where to cut a long piece (bytes or characters): before its last "<" in
// the second half, else after its last white space in the second half, else
// at its end. keep(i) says whether a hard cut at i is allowed.
template <typename Text, typename Keep>
size_t CutPosition(const Text& line, size_t limit, Keep keep)
{
    // With limit 2048 the two searches look at indexes 2047 down to 1024. A "<" at 1500 gives 1500
    // and opens the next piece; a blank at 1500 gives 1501 and stays with this one. The cut is
    // never 0, which would hand out empty pieces without getting on.
    for (size_t i = limit; i > limit / 2; --i) {
        if (line[i - 1] == '<' && i - 1 > 0)
            return i - 1;
    }
    for (size_t i = limit; i > limit / 2; --i) {
        auto c = line[i - 1];
        if (c == ' ' || c == '\t' || c == '\v' || c == '\f')
            return i;
    }
    size_t cut = limit;
    // keep may look at line[limit], so the line must be longer than limit.
    while (cut > 1 && !keep(cut))
        --cut;
    return cut;
}

} // namespace

// ---- MarkupStream ----

MarkupStream::MarkupStream(wxInputStream& in)
    : input(in)
{
    Start();
}

// Defined here because the header only declares wxTextInputStream, and unique_ptr needs the whole
// type to delete it.
MarkupStream::~MarkupStream() = default;

void MarkupStream::Start()
{
    text.reset();
    block.clear();
    blockPos = 0;
    inputDone = false;
    skipLF = false;
    pendingBytes.clear();
    pending.clear();
    hasPushedBack = false;
    lineDone = true;
    lineNumber = 0;
    // Enough bytes to see any byte-order mark.
    while (block.size() < 4 && FillBlock()) {
    }
    const std::string& b = block;
    // The explicit length lets the mark with zero bytes be compared whole. FF FE also opens the
    // UTF-32 little-endian mark, so the two-byte test covers both.
    auto starts = [&](const char* mark, size_t n) { return b.size() >= n && b.compare(0, n, mark, n) == 0; };
    if (starts("\xEF\xBB\xBF", 3)) {
        blockPos = 3;
    } else if (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2) || starts("\x00\x00\xFE\xFF", 4)) {
        // UTF-16 or UTF-32: let the toolkit decode from the start.
        if (input.SeekI(0) != wxInvalidOffset) {
            block.clear();
            text.reset(new wxTextInputStream(input));
            // Every character takes at least two bytes in these encodings.
            const wxFileOffset size = input.GetLength();
            // A 100-byte file gets a limit of 51 characters; -1, for an unknown size, means no
            // limit.
            charLimit = size == wxInvalidOffset ? -1 : size / 2 + 1;
            charsDecoded = 0;
        }
    }
}

// Appends up to BLOCK_SIZE bytes after dropping the consumed front. The buffer may move, so a
// pointer into block must be taken afresh after each call. Once a read brings nothing, inputDone
// stops further reads until Start.
bool MarkupStream::FillBlock()
{
    if (inputDone)
        return false;
    if (blockPos > 0) {
        block.erase(0, blockPos);
        blockPos = 0;
    }
    size_t old = block.size();
    block.resize(old + BLOCK_SIZE);
    input.Read(&block[old], BLOCK_SIZE);
    size_t got = input.LastRead();
    block.resize(old + got);
    if (got == 0)
        inputDone = true; // end of file, or a read error
    return got > 0;
}

bool MarkupStream::AtEnd() const
{
    if (text) {
        // Asked before the input's state: the input can be at its end while a piece or a character
        // read ahead still waits.
        if (!pending.empty() || hasPushedBack)
            return false;
        if (charLimit >= 0 && charsDecoded >= charLimit)
            return true;
        return input.Eof() || !input.IsOk();
    }
    return pendingBytes.empty() && blockPos >= block.size() && inputDone;
}

wxString MarkupStream::ReadLine()
{
    return text ? ReadWideLine() : ReadBytesLine();
}

wxString MarkupStream::ReadBytesLine()
{
    // Only the first piece of a file line raises the number; the later pieces share it.
    const bool fresh = lineDone;
    if (fresh)
        ++lineNumber;
    std::string line;
    line.swap(pendingBytes);
    bool ended = pendingEndsLine;
    pendingEndsLine = false;
    while (!ended && line.size() <= MAX_LINE) {
        if (blockPos >= block.size() && !FillBlock())
            break; // end of input
        // A CR may be the last byte of a block, so its LF cannot be looked for at once; the flag
        // carries the question over to the next block or call. It is cleared before the test, so
        // CR LF LF loses one LF and the second ends an empty line.
        if (skipLF) {
            skipLF = false;
            if (block[blockPos] == '\n') {
                ++blockPos;
                continue;
            }
        }
        const char* start = block.data() + blockPos;
        // Takes at most MAX_LINE + 1 bytes: the extra one tells a line that is too long from one
        // that just fits. After exactly 2048 bytes, n is 1 and the line end is still found, so
        // nothing is cut.
        const size_t n = std::min(block.size() - blockPos, MAX_LINE + 1 - line.size());
        size_t i = 0;
        while (i < n && start[i] != '\n' && start[i] != '\r')
            ++i;
        line.append(start, i);
        blockPos += i;
        if (i < n) {
            skipLF = start[i] == '\r';
            ++blockPos;
            ended = true;
        }
    }
    if (line.size() > MAX_LINE) {
        // Hand out a piece; the rest still belongs to this file line. A hard
        // cut never splits a UTF-8 sequence.
        size_t cut = CutPosition(line, MAX_LINE, [&](size_t at) {
            // Pieces are decoded one by one, so half a sequence would send its piece to the
            // fallback encoding. With C3 A9 at 2047 and 2048, a cut at 2048 is refused because A9
            // is a continuation byte, and 2047 is taken.
            return (static_cast<unsigned char>(line[at]) & 0xC0) != 0x80;
        });
        pendingBytes.assign(line, cut, std::string::npos);
        line.erase(cut);
        pendingEndsLine = ended;
        lineDone = false;
    } else {
        lineDone = true;
        // Nothing after the last line end is no line of its own.
        if (!ended && fresh && line.empty())
            --lineNumber;
    }
    if (pendingBytes.empty() && blockPos >= block.size())
        FillBlock(); // so that AtEnd is exact
    return DecodeLine(line.data(), line.size());
}

bool MarkupStream::NextChar(wxChar& c)
{
    // Comes before the end checks, since this character was read before the input ended. It was
    // counted then and is not counted again.
    if (hasPushedBack) {
        hasPushedBack = false;
        c = pushedBack;
        return true;
    }
    if (input.Eof() || !input.IsOk())
        return false;
    if (charLimit >= 0 && charsDecoded >= charLimit)
        return false;
    ++charsDecoded;
    c = text->GetChar();
    // GetChar gives 0 both for a NUL in the file and at the end.
    if (c == 0 && (input.Eof() || !input.IsOk() || input.LastRead() == 0))
        return false;
    return true;
}

wxString MarkupStream::ReadWideLine()
{
    const bool fresh = lineDone;
    if (fresh)
        ++lineNumber;
    wxString line;
    line.swap(pending);
    lineDone = false;
    for (;;) {
        // The rest goes to pending and opens the next call's line. lineDone stays false, so that
        // call keeps the line number.
        if (line.length() > MAX_LINE) {
            size_t cut = CutPosition(line, MAX_LINE, [](size_t) { return true; });
            pending = line.substr(cut);
            line.erase(cut);
            return line;
        }
        wxChar c;
        if (!NextChar(c)) {
            if (fresh && line.empty())
                --lineNumber;
            lineDone = true;
            return line;
        }
        if (c == '\n') {
            lineDone = true;
            return line;
        }
        if (c == '\r') {
            wxChar d;
            // An LF is swallowed as part of the line end; another character belongs to the next
            // line and is kept for it.
            if (NextChar(d) && d != '\n') {
                pushedBack = d;
                hasPushedBack = true;
            }
            lineDone = true;
            return line;
        }
        line += IsUnicodeScalar(c) ? wxUniChar(c) : wxUniChar(0xFFFD);
    }
}

bool MarkupStream::Rewind()
{
    // Sought first, so a failure leaves the reading position and buffers as they were.
    if (input.SeekI(0) == wxInvalidOffset)
        return false;
    Start();
    return true;
}

// ---- Scanner ----

bool ReadTag(wxString& buffer, wxString& tag)
{
    tag.clear();
    TrimLeftChars(buffer, WHITE_SPACE);
    if (buffer.empty() || buffer[0] != '<')
        return false;
    size_t gt = buffer.find('>', 1);
    if (gt == wxString::npos)
        return false;
    tag = buffer.substr(0, gt + 1);
    buffer.erase(0, gt + 1);
    return true;
}

bool ReadNextTag(wxString& buffer, MarkupStream& stream, wxString& tag, bool& atEnd)
{
    atEnd = stream.AtEnd();
    tag.clear();
    for (;;) {
        // A line of blanks is trimmed to nothing here and leads to another read.
        if (ReadTag(buffer, tag))
            return true;
        if (!buffer.empty())
            return false;
        // Empty buffer: the next non-empty line, unless the file is done.
        while (buffer.empty()) {
            // Tested only while buffer is empty, so a last line read with atEnd already true still
            // goes through ReadTag.
            if (atEnd)
                return false;
            buffer = stream.ReadLine();
            atEnd = stream.AtEnd();
        }
    }
}

wxString ParseTagName(const wxString& tag, bool& closing, bool& selfContained)
{
    closing = false;
    selfContained = false;
    wxString name;
    if (tag.empty() || tag[0] != '<') {
        selfContained = true;
        return name;
    }
    // The body is the tag less its "<" and leading white space.
    const size_t len = tag.length();
    size_t start = 1;
    while (start < len && WHITE_SPACE.find(tag[start]) != wxString::npos)
        ++start;
    size_t end = start;
    while (end < len && tag[end] != ' ' && tag[end] != '>')
        ++end;
    // A slash stays in the name when no blank precedes it: "<br/>" gives "br/", "<br />" gives
    // "br".
    name.assign(tag, start, end - start);
    if (!name.empty() && name[0] == '/') {
        closing = true;
        name.erase(0, 1);
    } else if (len - start >= 2) {
        wxUniChar last = tag[len - 2]; // the body's second-last character
        if (!name.empty() && name[0] == '?' && last == '?')
            selfContained = true;
        else if (last == '/' || (!name.empty() && name[0] == '!'))
            selfContained = true;
    }
    name.MakeLower();
    return name;
}

bool SkipBlankLines(wxString& buffer, MarkupStream& stream)
{
    bool atEnd = stream.AtEnd();
    for (;;) {
        TrimLeftChars(buffer, WHITE_SPACE);
        if (!buffer.empty() || atEnd)
            return atEnd;
        buffer = stream.ReadLine();
        atEnd = stream.AtEnd();
    }
}

bool SkipToText(wxString& buffer, MarkupStream& stream, const wxString& what)
{
    bool atEnd = stream.AtEnd();
    for (;;) {
        size_t pos = buffer.find(what);
        if (pos != wxString::npos) {
            buffer.erase(0, pos);
            return atEnd;
        }
        // The text is dropped whole and not joined to the next, so what must lie within one piece
        // returned by ReadLine.
        buffer.clear();
        if (atEnd)
            return atEnd;
        buffer = stream.ReadLine();
        atEnd = stream.AtEnd();
    }
}

void StripTags(wxString& text)
{
    wxString result;
    size_t pos = 0;
    const size_t len = text.length();
    while (pos < len) {
        size_t lt = text.find('<', pos);
        if (lt == wxString::npos) {
            result.append(text, pos, wxString::npos);
            break;
        }
        // "a<b>c</b>d<e" gives "acd": the text before each "<" is kept, and the unclosed one ends
        // the loop. A ">" outside a tag is kept.
        result.append(text, pos, lt - pos);
        size_t gt = text.find('>', lt);
        if (gt == wxString::npos)
            break;
        pos = gt + 1;
    }
    text.swap(result);
}

namespace {

int HexDigit(wxUniChar c)
{
    if (c >= '0' && c <= '9')
        return static_cast<int>(c.GetValue() - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c.GetValue() - 'a') + 10;
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c.GetValue() - 'A') + 10;
    return 0;
}

} // namespace

int ParseHexByte(wxString& text)
{
    TrimLeftChars(text, wxS(" \t"));
    if (text.length() < 2)
        return 0;
    // "fF80" gives 15 * 16 + 15 = 255 and leaves "80" for a next call. Both characters are removed
    // even when they are no digits.
    int value = HexDigit(text[0]) * 16 + HexDigit(text[1]);
    text.erase(0, 2);
    return value;
}
