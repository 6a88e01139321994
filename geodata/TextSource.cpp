#include "TextSource.h"

#include "qwxFileCommon.h"

#include <wx/log.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t REPLACEMENT = 0xFFFD;

} // namespace

void AppendUtf8(uint32_t c, std::string& out)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool TextSource::Open(const wxString& path, bool quiet)
{
    owned = OpenDataFile(path, quiet);
    file = owned.get();
    fileLeftPlusOne = 0;
    name = path;
    return file != nullptr;
}

void TextSource::SetBytes(std::string bytes)
{
    memory = std::move(bytes);
    memoryPos = 0;
    inMemory = true;
    file = nullptr;
}

size_t TextSource::RawRead(char* out, size_t n)
{
    size_t got = 0;
    if (headPos < head.size()) {
        got = std::min(n, head.size() - headPos);
        std::memcpy(out, head.data() + headPos, got);
        headPos += got;
        if (got == n)
            return got;
    }
    if (rawEnd)
        return got;
    if (inMemory) {
        const size_t k = std::min(n - got, memory.size() - memoryPos);
        std::memcpy(out + got, memory.data() + memoryPos, k);
        memoryPos += k;
        got += k;
        if (memoryPos == memory.size())
            rawEnd = true;
        return got;
    }
    if (!file) {
        rawEnd = true;
        return got;
    }
    const size_t want = n - got;
    const size_t k = std::fread(out + got, 1, want, file);
    got += k;
    if (fileLeftPlusOne != SIZE_MAX && fileLeftPlusOne > 0)
        fileLeftPlusOne -= std::min(k, fileLeftPlusOne - 1);
    if (k < want) {
        rawEnd = true; // end of file, or a read error
        if (std::ferror(file))
            failed = true;
    }
    return got;
}

void TextSource::Start()
{
    started = true;
    head.clear();
    headPos = 0;
    // The mark is looked for in the first four bytes; they are handed on
    // (less the mark) by the reads that follow.
    char first[4];
    size_t have = 0;
    while (have < 4 && !rawEnd)
        have += RawRead(first + have, 4 - have);
    head.assign(first, have);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(head.data());
    auto starts = [&](std::initializer_list<unsigned char> mark) {
        return have >= mark.size() && std::equal(mark.begin(), mark.end(), b);
    };
    encoding = BYTES;
    if (starts({0xEF, 0xBB, 0xBF})) {
        headPos = 3;
    } else if (starts({0xFF, 0xFE, 0x00, 0x00})) {
        encoding = UTF32LE;
        headPos = 4;
    } else if (starts({0x00, 0x00, 0xFE, 0xFF})) {
        encoding = UTF32BE;
        headPos = 4;
    } else if (starts({0xFF, 0xFE})) {
        encoding = UTF16LE;
        headPos = 2;
    } else if (starts({0xFE, 0xFF})) {
        encoding = UTF16BE;
        headPos = 2;
    }
}

bool TextSource::Wide()
{
    if (!started)
        Start();
    return encoding != BYTES;
}

bool TextSource::AtEnd()
{
    if (!started)
        Start();
    return rawEnd && headPos >= head.size() && convertedPos >= converted.size() &&
           (encoding == BYTES || raw.empty());
}

size_t TextSource::BlockSize()
{
    if (!started)
        Start();
    const size_t headLeft = head.size() - headPos;
    if (inMemory)
        return std::min(memory.size() - memoryPos + headLeft + 1, MAX_BLOCK);
    // Asked again once the count says the end came but the file goes on
    // (it grew while read).
    if (fileLeftPlusOne <= 1)
        fileLeftPlusOne = ReadBlockSize(file, SIZE_MAX);
    return std::min(std::min(fileLeftPlusOne, MAX_BLOCK) + headLeft, MAX_BLOCK);
}

// Converts the next block of a UTF-16 or UTF-32 file to UTF-8.
void TextSource::ConvertMore()
{
    converted.clear();
    convertedPos = 0;
    const size_t unit = encoding == UTF16LE || encoding == UTF16BE ? 2 : 4;
    const bool bigEndian = encoding == UTF16BE || encoding == UTF32BE;
    const size_t carried = raw.size();
    const size_t block = std::max<size_t>(BlockSize(), 64);
    raw.resize(carried + block);
    const size_t got = RawRead(raw.data() + carried, block);
    raw.resize(carried + got);

    const unsigned char* b = reinterpret_cast<const unsigned char*>(raw.data());
    const size_t whole = raw.size() - raw.size() % unit;
    converted.reserve(whole + whole / 2);
    for (size_t i = 0; i < whole; i += unit) {
        uint32_t c = 0;
        for (size_t k = 0; k < unit; ++k)
            c = (c << 8) | b[i + (bigEndian ? k : unit - 1 - k)];
        if (highSurrogate) {
            const uint32_t high = highSurrogate;
            highSurrogate = 0;
            if (c >= 0xDC00 && c <= 0xDFFF) {
                AppendUtf8(0x10000 + ((high - 0xD800) << 10) + (c - 0xDC00), converted);
                continue;
            }
            AppendUtf8(REPLACEMENT, converted);
        }
        if (unit == 2 && c >= 0xD800 && c <= 0xDBFF) {
            highSurrogate = c;
            continue;
        }
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = REPLACEMENT;
        AppendUtf8(c, converted);
    }
    raw.erase(0, whole);
    if (rawEnd) {
        // A high surrogate without its pair is a lone surrogate like any
        // other. A unit cut off by the end of the file is left out: turned
        // into a character it would end the file in a line of its own.
        if (highSurrogate)
            AppendUtf8(REPLACEMENT, converted);
        highSurrogate = 0;
        if (!raw.empty() && !cutWarned) {
            cutWarned = true;
            wxLogWarning("The file ends inside a UTF-%d character; its last %zu byte(s) were left out:\n%s",
                         static_cast<int>(unit * 8), raw.size(), name);
        }
        raw.clear();
    }
}

size_t TextSource::Read(char* out, size_t n)
{
    if (!started)
        Start();
    if (encoding == BYTES)
        return RawRead(out, n);
    size_t got = 0;
    while (got < n) {
        if (convertedPos >= converted.size()) {
            if (rawEnd && raw.empty())
                break;
            ConvertMore();
            if (converted.empty() && rawEnd && raw.empty())
                break;
            continue;
        }
        const size_t k = std::min(n - got, converted.size() - convertedPos);
        std::memcpy(out + got, converted.data() + convertedPos, k);
        convertedPos += k;
        got += k;
    }
    return got;
}

bool TextSource::Fill()
{
    if (AtEnd())
        return false;
    if (buffer.empty())
        // Converted text takes at most 1.5 times the bytes of the file (UTF-16
        // to UTF-8); a smaller buffer only means another fill.
        buffer.resize(encoding == BYTES ? BlockSize() : std::min(BlockSize() * 2, MAX_BLOCK));
    end = Read(buffer.data(), buffer.size());
    pos = 0;
    nextLF = nextCR = NOT_FOUND;
    return end > 0;
}

// Adds [begin, end) to the line being gathered; false (and the read
// stopped) when the line would pass MAX_LINE.
bool TextSource::Append(const char* begin, const char* end)
{
    const size_t add = static_cast<size_t>(end - begin);
    if (add > MAX_LINE - pending.size()) {
        tooLongLine = lineNumber + 1;
        failed = stopped = true;
        std::string().swap(pending);
        return false;
    }
    const size_t need = pending.size() + add;
    if (need > pending.capacity())
        pending.reserve(std::min(MAX_LINE, std::max(need, 2 * pending.capacity())));
    pending.append(begin, end);
    return true;
}

bool TextSource::NextLine(const char*& data, size_t& size)
{
    if (!started)
        Start();
    if (stopped)
        return false;
    pending.clear();
    for (;;) {
        if (pos == end && !Fill()) {
            if (pending.empty())
                return false;
            data = pending.data();
            size = pending.size();
            ++lineNumber;
            return true;
        }
        if (skipLF) {
            skipLF = false;
            if (buffer[pos] == '\n') {
                ++pos;
                continue;
            }
        }
        const char* begin = buffer.data() + pos;
        const char* stop = buffer.data() + end;
        auto find = [&](size_t& at, char c) {
            if (at == NOT_FOUND || at < pos) {
                const void* q = std::memchr(begin, c, end - pos);
                at = q ? static_cast<size_t>(static_cast<const char*>(q) - buffer.data()) : end;
            }
        };
        find(nextLF, '\n');
        find(nextCR, '\r');
        const char* p = buffer.data() + std::min(nextLF, nextCR);
        if (p == stop) {
            // The line goes on in the next block; no more of it is read once
            // it is too long.
            if (!Append(begin, p))
                return false;
            pos = end;
            continue;
        }
        skipLF = *p == '\r';
        pos = static_cast<size_t>(p - buffer.data()) + 1;
        if (pending.empty() && static_cast<size_t>(p - begin) <= MAX_LINE) {
            data = begin;
            size = static_cast<size_t>(p - begin);
        } else {
            if (!Append(begin, p))
                return false;
            data = pending.data();
            size = pending.size();
        }
        ++lineNumber;
        return true;
    }
}

bool TextSource::NextLine(std::string_view& line)
{
    const char* data = nullptr;
    size_t size = 0;
    if (!NextLine(data, size))
        return false;
    line = std::string_view(data, size);
    return true;
}

bool TextSource::NextLine(wxString& line)
{
    const char* data = nullptr;
    size_t size = 0;
    if (!NextLine(data, size))
        return false;
    Decode(data, size, line);
    return !stopped;
}

void TextSource::Decode(const char* p, size_t n, wxString& line)
{
    // The toolkit's own conversions write through a failed allocation; these
    // build the text in the standard string under wxString, whose
    // allocations throw.
    try {
        bool ascii = true;
        for (size_t i = 0; i < n; ++i) {
            if (static_cast<unsigned char>(p[i]) >= 0x80) {
                ascii = false;
                break;
            }
        }
        if (ascii) {
            line = FromLatin1(p, n);
            return;
        }
        if (!fallback) {
            line = FromStrictUTF8(p, n);
            if (!line.empty())
                return;
            // Converted wide text is always valid UTF-8: only an 8-bit file
            // gets here.
            fallback = true;
        }
        line = FromFallbackEncoding(p, n);
    } catch (const std::bad_alloc&) {
        wxString().swap(line);
        noMemoryLine = lineNumber;
        failed = stopped = true;
    }
}

wxString TextSource::FailureReason() const
{
    if (tooLongLine > 0)
        return wxString::Format("Line %ld is longer than %zu MiB (%zu bytes), the longest line read.", tooLongLine,
                                MAX_LINE >> 20, MAX_LINE);
    if (noMemoryLine > 0)
        return wxString::Format("Not enough memory to read line %ld.", noMemoryLine);
    return wxString();
}

bool TextSource::Rewind()
{
    if (inMemory) {
        memoryPos = 0;
    } else if (!file || std::fseek(file, 0, SEEK_SET) != 0) {
        return false;
    } else {
        std::clearerr(file);
    }
    // A read error stays known across passes.
    started = false;
    fileLeftPlusOne = 0;
    rawEnd = false;
    head.clear();
    headPos = 0;
    raw.clear();
    converted.clear();
    convertedPos = 0;
    highSurrogate = 0;
    pending.clear();
    pos = end = 0;
    nextLF = nextCR = NOT_FOUND;
    skipLF = false;
    fallback = false;
    lineNumber = 0;
    return true;
}
