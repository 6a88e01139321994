// Line and value splitting of ".warray" files (internal to the reader; the
// tests use it directly).
#pragma once

#include <wx/string.h>

class wxFFile;

#include <string>
#include <string_view>

// A ".warray" file handed out line by line, read in blocks. Lines end with
// LF, CR LF or CR; a last line without an ending is still a line.
class WarrayLineReader {
public:
    static constexpr size_t READ_BLOCK = 1 << 20;   // bytes read at a time

    WarrayLineReader();
    ~WarrayLineReader();
    WarrayLineReader(const WarrayLineReader&) = delete;
    WarrayLineReader& operator=(const WarrayLineReader&) = delete;

    // Opens the file. A UTF-8 byte-order mark is skipped; a file with a
    // UTF-16 or UTF-32 mark is decoded to UTF-8 whole. Any other file is
    // taken as it is: numbers and separators are ASCII in UTF-8 and in the
    // single-byte encodings alike. False when the file cannot be opened or
    // read; nothing is logged.
    bool Open(const wxString& path);
    // Uses bytes as the file's contents (as Open would read them).
    void SetText(std::string bytes);
    // Next line without its ending, valid until the next call; false at the
    // end of the text or on a read error.
    bool NextLine(std::string_view& line);
    // True when a read error (a file cut short while it was read included)
    // ended the text early.
    bool Failed() const { return readError; }
    // Bytes of the first character of s: a well-formed UTF-8 sequence counts
    // as one character, any other byte as one.
    size_t CharLength(std::string_view s) const;

private:
    bool Fill();   // reads more after what is buffered; false at the end

    wxFFile* file = nullptr;
    bool readError = false;
    std::string buffer;    // [start, stop) is still to be handed out
    size_t start = 0;
    size_t stop = 0;
    bool atEnd = false;    // nothing more to read from the file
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
