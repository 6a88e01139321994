// Line and value splitting of ".warray" files (internal to the reader; the
// tests use it directly).
#pragma once

#include "TextSource.h"

#include <wx/string.h>

#include <string>
#include <string_view>

// A ".warray" file handed out line by line through the readers' text source
// (TextSource.h): read in blocks, regular files only, a file cut short
// noticed. Lines end with LF, CR LF or CR; a last line without an ending is
// still a line. A UTF-8 byte-order mark is skipped; a file with a UTF-16 or
// UTF-32 mark is converted to UTF-8. Any other file is taken as it is:
// numbers and separators are ASCII in UTF-8 and in the 8-bit encodings alike.
class WarrayLineReader {
public:
    static constexpr size_t READ_BLOCK = TextSource::MAX_BLOCK; // bytes read at a time

    // Opens the file. False when it cannot be opened; only "Not a regular
    // file" is logged (the caller reports other failures in its own words).
    bool Open(const wxString& path) { return source.Open(path, true); }
    // Uses bytes as the file's contents (as Open would read them).
    void SetText(std::string bytes) { source.SetBytes(std::move(bytes)); }
    // Next line without its ending, valid until the next call; false at the
    // end of the text or on a read error.
    bool NextLine(std::string_view& line) { return source.NextLine(line); }
    // True when a read error (a file cut short while it was read, or a line
    // longer than TextSource::MAX_LINE, included) ended the text early.
    bool Failed() const { return source.Failed(); }
    // Why, for the message (TextSource::FailureReason); may be empty.
    wxString FailureReason() const { return source.FailureReason(); }
    // Bytes of the first character of s: a well-formed UTF-8 sequence counts
    // as one character, any other byte as one.
    size_t CharLength(std::string_view s) const
    {
        if (s.empty())
            return 0;
        const auto lead = static_cast<unsigned char>(s[0]);
        const size_t n = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
        if (n == 1 || n > s.size())
            return 1;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80)
                return 1;
        return n;
    }

private:
    TextSource source;
};

namespace warray {

enum ValueKind {
    VALUE_NONE,     // the line had no more text: value 0
    VALUE_JUNK,     // a character that cannot begin a number: value 0, one character consumed
    VALUE_NUMBER    // a number was read
};

// Tab, blank or comma.
bool IsSeparator(char c);
// Removes leading and trailing tabs, blanks and commas.
void TrimLine(std::string_view& line);
// Length of the number at the front of s in the plain form (sign, digits,
// point and fraction, exponent), or 0 when none starts there.
size_t ScanNumber(std::string_view s);
// Takes the next value from the front of line: leading separators are
// skipped, the number is read ('.' decimal point, any locale) and the one
// character after it is dropped as its separator; when fewer than two
// characters follow, line becomes empty.
ValueKind NextValue(std::string_view& line, const WarrayLineReader& reader, double& value);

} // namespace warray
