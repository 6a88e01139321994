// Reading text files line by line, shared by the line-based readers (point
// lists, satellite patterns, element sets). Internal to the readers.
#pragma once

#include "SafeFile.h"
#include "qwxFileCommon.h"

#include <wx/convauto.h>
#include <wx/string.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Reads a text file line by line: lines end in CR LF, LF or CR. A byte-order
// mark selects UTF-8, UTF-16 or UTF-32; without one each line is taken as
// UTF-8 until a line is not valid UTF-8, and from then on in the fallback
// encoding of automatic text detection.
class LineReader {
public:
    explicit LineReader(FILE* file) : file(file), buffer(ReadBlockSize(file, 1 << 20)) {}

    // True when the file is in UTF-16 or UTF-32: its lines come from
    // NextWide, the others from NextBytes.
    bool Wide()
    {
        if (!started)
            Start();
        return wide;
    }

    // The bytes of the next line, without its end; valid until the next
    // call. False when the file has no more lines (or a read error stopped
    // it; see Failed).
    bool NextBytes(const char*& data, size_t& size)
    {
        if (!started)
            Start();
        pending.clear();
        for (;;) {
            if (pos == end && !Fill()) {
                if (pending.empty())
                    return false;
                data = pending.data();
                size = pending.size();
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
            const char* p = begin;
            while (p != stop && *p != '\n' && *p != '\r')
                ++p;
            if (p == stop) {
                pending.append(begin, p);
                pos = end;
                continue;
            }
            skipLF = *p == '\r';
            pos = static_cast<size_t>(p - buffer.data()) + 1;
            if (pending.empty()) {
                data = begin;
                size = static_cast<size_t>(p - begin);
            } else {
                pending.append(begin, p);
                data = pending.data();
                size = pending.size();
            }
            return true;
        }
    }

    bool NextWide(wxString& line)
    {
        if (wideIndex >= wideLines.size())
            return false;
        line = std::move(wideLines[wideIndex++]);
        return true;
    }

    // The text of a line of bytes: ASCII as it is, else UTF-8 until a line
    // is not valid UTF-8, then the fallback encoding.
    void Decode(const char* p, size_t n, wxString& line)
    {
        bool ascii = true;
        for (size_t i = 0; i < n; ++i) {
            if (static_cast<unsigned char>(p[i]) >= 0x80) {
                ascii = false;
                break;
            }
        }
        if (ascii) {
            line = wxString::FromAscii(p, n);
            return;
        }
        if (!fallback) {
            line = FromStrictUTF8(p, n);
            if (!line.empty())
                return;
            fallback = true;
        }
        line = FromFallbackEncoding(p, n);
    }

    bool Failed() const { return failed; }

private:
    bool Fill()
    {
        if (atEof)
            return false;
        size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
        if (got < buffer.size()) {
            atEof = true;
            if (std::ferror(file))
                failed = true;
        }
        pos = 0;
        end = got;
        return got > 0;
    }

    void Start()
    {
        started = true;
        if (!Fill())
            return;
        const unsigned char* b = reinterpret_cast<const unsigned char*>(buffer.data());
        if (end >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
            pos = 3;
            return;
        }
        const bool utf16 = end >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF));
        const bool utf32be = end >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF;
        if (utf16 || utf32be)
            ReadWide();
    }

    // Wide encodings are rare in point lists: the whole file is decoded at
    // once and split.
    void ReadWide()
    {
        wide = true;
        std::string bytes(buffer.data(), end);
        while (Fill())
            bytes.append(buffer.data(), end);
        wxConvAuto conv;
        wxString text(bytes.data(), conv, bytes.size());
        ReplaceInvalidCodePoints(text);
        size_t start = 0;
        const size_t n = text.length();
        for (size_t i = 0; i < n; ++i) {
            wxUniChar c = text[i];
            if (c == '\n' || c == '\r') {
                wideLines.push_back(text.Mid(start, i - start));
                if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
                    ++i;
                start = i + 1;
            }
        }
        if (start < n)
            wideLines.push_back(text.Mid(start));
    }

    FILE* file;
    std::vector<char> buffer;
    std::string pending;
    size_t pos = 0;
    size_t end = 0;
    bool started = false;
    bool atEof = false;
    bool failed = false;
    bool skipLF = false;
    bool fallback = false;
    bool wide = false;
    std::vector<wxString> wideLines;
    size_t wideIndex = 0;
};

// Files are opened with OpenDataFile (SafeFile.h): regular files only, and a
// file cut short while it is read fails the read (LineReader::Failed).
