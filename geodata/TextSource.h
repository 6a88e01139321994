// The one way every text reader turns a file into text: the native point
// lists, CSV, AMG lists, satellite patterns, element sets, the GPX and KML
// tag loop and the grid files all read through a TextSource.
//
// - Regular files only, read up to the size they had when opened, and a
//   file cut short by another program while it is read fails the read
//   (OpenDataFile of SafeFile.h).
// - Read in blocks; a small file costs no large buffer.
// - A byte-order mark selects UTF-8, UTF-16 (LE/BE) or UTF-32 (LE/BE). A
//   UTF-16 or UTF-32 file is converted to UTF-8 block by block; what cannot
//   be a character (a lone surrogate, a value past U+10FFFF) becomes U+FFFD,
//   so no reader ever holds a character that cannot be written back. A unit
//   cut off by the end of the file (1 to 3 stray bytes) is left out, with a
//   warning naming the file.
// - Without a mark the bytes are handed on as they are (after a UTF-8 mark,
//   which is dropped); Decode takes a line as UTF-8 until one is not valid
//   UTF-8, and from then on in the toolkit's fallback 8-bit encoding.
// - Lines end in LF, CR LF or CR; a last line without an end is a line. A
//   line longer than MAX_LINE stops the read (see LineTooLong): the source
//   never holds much more than that and one block.
//
// Two ways to read: blocks of text bytes (Read, for the tag loop) or lines
// (NextLine). One source serves one of them.
#pragma once

#include "SafeFile.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// Appends the UTF-8 bytes of the Unicode scalar value c (at most U+10FFFF,
// no surrogate: callers replace those first) to out.
void AppendUtf8(uint32_t c, std::string& out);

class TextSource {
public:
    // Largest block read at a time.
    static constexpr size_t MAX_BLOCK = 1 << 20;
    // Longest line NextLine hands out, in bytes of text without its end
    // (UTF-8 bytes for a wide file). 4 MiB is 16 times a grid row of 10,000
    // values of 25 characters, far beyond any record of these formats, and
    // small enough that a line, decoded at 4 bytes a character, and the
    // readers' copies of it stay well under 100 MB.
    static constexpr size_t MAX_LINE = 4 << 20;

    TextSource() = default;
    // Reads file (open for binary reading, at its start; not closed here).
    explicit TextSource(FILE* file) : file(file) {}
    TextSource(const TextSource&) = delete;
    TextSource& operator=(const TextSource&) = delete;

    // Opens path with OpenDataFile (regular files only; failures are logged
    // unless quiet, as there). False when it cannot be opened. path also
    // becomes the name of the warnings (SetName).
    bool Open(const wxString& path, bool quiet = false);
    // The file name the source's warnings give (a file handed over open).
    void SetName(const wxString& path) { name = path; }
    // Reads bytes held in memory instead of a file.
    void SetBytes(std::string bytes);

    // True for a UTF-16 or UTF-32 file (by its byte-order mark).
    bool Wide();

    // ---- Blocks ----
    // Up to n bytes of text (UTF-8 for a wide file); 0 at the end of the
    // file or after a read error.
    size_t Read(char* out, size_t n);
    // A good block size for Read: the bytes left in the file plus one when
    // that is under MAX_BLOCK (one short read then tells the end).
    size_t BlockSize();
    // Nothing more to read.
    bool AtEnd();

    // ---- Lines ----
    // The bytes of the next line, without its end, at most MAX_LINE of them;
    // valid until the next call. False when the file has no more lines, or
    // when a read error, a line longer than MAX_LINE or memory running out
    // stopped it (see Failed): no line is handed out after that.
    bool NextLine(const char*& data, size_t& size);
    bool NextLine(std::string_view& line);
    // The next line decoded (see Decode); false, as above, also when memory
    // ran out while decoding.
    bool NextLine(wxString& line);
    // 1-based number of the last line handed out; 0 before the first.
    long LineNumber() const { return lineNumber; }
    // The text of a line's bytes: ASCII as it is, else UTF-8 until a line is
    // not valid UTF-8, then the fallback encoding for the rest of the file.
    // Every allocation is checked: when memory runs out, line is empty and
    // the source has failed (Failed, FailureReason), so NextLine stops.
    void Decode(const char* p, size_t n, wxString& line);

    // The read failed (a file cut short while it was read, a line longer
    // than MAX_LINE and memory running out included): what was read is not
    // the whole file.
    bool Failed() const { return failed; }
    // A line longer than MAX_LINE stopped the read; TooLongLine is its
    // 1-based number (0 when none).
    bool LineTooLong() const { return tooLongLine > 0; }
    long TooLongLine() const { return tooLongLine; }
    // Why the read failed, as a sentence for a reader's message: "Line 7 is
    // longer than 4 MiB (4194304 bytes), the longest line read." or "Not
    // enough memory to read line 7." Empty when the read did not fail, or
    // failed in a way already logged (a file cut short).
    wxString FailureReason() const;

    // Back to the start for another pass. False when the file cannot seek.
    bool Rewind();

private:
    enum Encoding { BYTES, UTF16LE, UTF16BE, UTF32LE, UTF32BE };

    FilePtr owned;
    FILE* file = nullptr;
    std::string memory;     // the bytes of SetBytes
    size_t memoryPos = 0;
    bool inMemory = false;

    bool started = false;
    Encoding encoding = BYTES;
    bool rawEnd = false;    // the file gave all its bytes
    bool failed = false;
    bool stopped = false;   // no more lines: too long, or out of memory
    long tooLongLine = 0;
    long noMemoryLine = 0;
    wxString name;          // for warnings
    bool cutWarned = false; // warned once of a cut unit, not again on a later pass
    // The file's bytes left plus one, as last asked (SIZE_MAX: unknown, 0:
    // not asked yet), counted down by the reads: asking costs system calls
    // and drops the buffer of a stream of our own.
    size_t fileLeftPlusOne = 0;
    std::string head;       // bytes read to find the mark, not handed out yet
    size_t headPos = 0;

    // Wide files: raw bytes waiting for a whole unit, and converted text.
    std::string raw;
    std::string converted;
    size_t convertedPos = 0;
    uint32_t highSurrogate = 0;

    // Lines.
    std::string buffer;
    std::string pending;
    size_t pos = 0;
    size_t end = 0;
    // Where the next LF and CR of the buffer lie at or after pos (end when
    // there is none; NOT_FOUND until looked for): each is looked for once
    // per occurrence, so a file of CR lines is not searched for LF at every
    // line.
    static constexpr size_t NOT_FOUND = static_cast<size_t>(-1);
    size_t nextLF = NOT_FOUND;
    size_t nextCR = NOT_FOUND;
    bool skipLF = false;
    bool fallback = false;
    long lineNumber = 0;

    void Start();
    size_t RawRead(char* out, size_t n);
    void ConvertMore();
    bool Fill();
    bool Append(const char* begin, const char* end);
};
