// The tag loop shared by the GPX and KML readers.
//
// Not an XML parser: it hands the readers the start and end tags of a file
// one after another and lets them read the text of the elements they care
// about, passing over everything else. It reads the file in large blocks of
// bytes and never decodes what the readers do not look at; tag names are
// matched and numbers parsed in place, without allocating.
//
// What it accepts is what XML 1.0 allows around tags:
// - a tag may be written over any number of lines (white space, line ends
//   included, between attributes);
// - comments, processing instructions and the DOCTYPE declaration are passed
//   over wherever they stand, also inside element text; a comment ends only
//   at "-->", so a ">" or tag-like text inside it does not end it;
// - CDATA sections are element text, taken as written;
// - attribute values are quoted with double or single quotes; a ">" inside a
//   quoted value does not end the tag;
// - the root element may carry a namespace prefix ("<kml:kml ...>"); names
//   with that prefix are handed on without it, names with any other prefix
//   (an extension such as "gx:") are handed on whole.
// Where a file breaks these rules the loop stays lenient: a "<" inside a tag
// means the earlier "<" was text, and that text is passed over.
//
// Encoding: the file is read through a TextSource (TextSource.h), which
// converts a UTF-16 or UTF-32 file to UTF-8 block by block and hands any
// other file on as bytes (after an optional UTF-8 mark); LabelText decodes a
// text as UTF-8 when it is valid UTF-8, else in the toolkit's fallback 8-bit
// encoding.
//
// Line numbers count LF, CR LF and (in files without LF) lone CR line ends.
#pragma once

#include "TextSource.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// One start or end tag. The views point into the loop's buffer: they are
// valid until the loop is next asked to read.
struct MarkupTag {
    std::string_view name;       // element name as written (root prefix removed), never empty
    std::string_view attributes; // the text after the name, up to "/>" or ">"
    bool closing = false;        // "</name>"
    bool selfClosing = false;    // "<name .../>"
    uint64_t offset = 0;         // position of its "<" in the file's text, for TagLoop::LineAt

    // True when the name equals lower (ASCII small letters) in any case.
    bool Is(std::string_view lower) const;
    // The value of the attribute named attr (exact, case-sensitive), without
    // its quotes and without decoding entities. False when the tag has no
    // such attribute.
    bool Attribute(std::string_view attr, std::string_view& value) const;
};

class TagLoop {
public:
    // The longest tag read, in bytes: a "<" with no ">" within this many
    // bytes ends the load (TOO_LONG) rather than being read on to the end of
    // a damaged file.
    static constexpr size_t MAX_TAG = 1 << 16;
    // The longest element text read, in bytes (as the text source's longest
    // line): a longer text ends the load (TEXT_TOO_LONG) rather than being
    // gathered whole.
    static constexpr size_t MAX_TEXT = TextSource::MAX_LINE;

    enum Status {
        TAG,        // a start or end tag was read
        END,        // the file is exhausted; CutTagLine() tells whether a tag was cut off
        EMPTY_NAME, // "<>", "< >" or "</>": ErrorLine() gives where
        TOO_LONG,   // a tag without ">" within MAX_TAG bytes: ErrorLine() gives where
        TEXT_TOO_LONG, // an element text longer than MAX_TEXT: ErrorLine() gives where it passed that
    };

    // file: open for binary reading, at its start; it must stay open while
    // the loop lives. rootName: the root element's local name in small
    // letters ("gpx", "kml"), for the namespace prefix. path: the file's
    // name for the text source's warnings (TextSource::SetName).
    TagLoop(FILE* file, const char* rootName, const wxString& path = wxString());
    TagLoop(const TagLoop&) = delete;
    TagLoop& operator=(const TagLoop&) = delete;

    // The next start or end tag, passing over text, comments, CDATA
    // sections, processing instructions and declarations.
    Status Next(MarkupTag& tag);

    // Runs a reader over the rest of the file: for each tag whose name
    // reader.Classify(name) gives a kind other than 0, reader.StartTag(kind,
    // tag) for a start tag and reader.EndTag(kind) for an end tag, or after
    // StartTag for a self-closing one. StartTag may read the element's text;
    // the tag's views are not used after it. Stops at the end of the file, at
    // a bad tag, an element text too long (TEXT_TOO_LONG, also when the
    // reader's StartTag read it), or when reader.Stopped(). Result: the
    // status that stopped it (TAG when the reader did).
    template <typename Reader>
    Status Run(Reader& reader);

    // Back to the start of the file for another pass. False when the file
    // cannot seek.
    bool Rewind();

    // 1-based line of a position (a MarkupTag::offset or Offset()) not
    // before the start of the last tag read.
    long LineAt(uint64_t offset);
    // The current position in the file's text.
    uint64_t Offset() const { return base + pos; }
    long ErrorLine() const { return errorLine; }
    // A read of the file failed (a file cut short while it was read
    // included): what was read is not the whole file. Kept across Rewind.
    bool ReadError() const { return readError; }
    // Line of a tag cut off by the end of the file, or 0.
    long CutTagLine() const { return cutTagLine; }

    // ---- Element text (call right after a start tag) ----

    // The next run of the element's text: characters up to the next "<"
    // with entities and character references decoded (cdata false), or the
    // content of a CDATA section as written (cdata true). Comments and
    // processing instructions are passed over. False when the text ends: a
    // tag follows (AtEnd() false) or the file ends (AtEnd() true), or when
    // the piece would pass MAX_TEXT (TextTooLong() then true).
    bool NextTextPiece(std::string& piece, bool& cdata);
    // Every piece of the element's text appended to out (CDATA as written),
    // at most MAX_TEXT bytes in all. False when the file ended before a tag
    // followed.
    bool ReadText(std::string& out);
    // For a reader that joins pieces itself: true when a text of have bytes
    // may take add more within MAX_TEXT; otherwise false, and the loop ends
    // with TEXT_TOO_LONG.
    bool TextFits(size_t have, size_t add);
    // An element text passed MAX_TEXT: the loop reads no more.
    bool TextTooLong() const { return textTooLong; }
    // Passes over white space, comments, processing instructions and the
    // marks of CDATA sections (their content is text). True when element
    // text follows; false at a tag or at the end of the file.
    bool SkipSpace();
    // At least n bytes of text from the current position, fewer only at the
    // end of the file: [first, last). Valid until the next call that reads.
    void Window(size_t n, const char*& first, const char*& last);
    // Moves the current position to p, inside the last Window.
    void Consume(const char* p) { pos = static_cast<size_t>(p - buf.data()); }
    // Passes over the rest of a word of text: up to white space, a "<"
    // (outside a CDATA section) or the end of a CDATA section.
    void DropWord();
    bool AtEnd();

private:
    TextSource source;
    const std::string rootName;
    std::string rootPrefix; // lower case, with its ":"
    std::string buf;
    size_t pos = 0;         // current position in buf
    size_t end = 0;         // bytes of buf in use
    uint64_t base = 0;      // text offset of buf[0]
    bool eof = false;       // nothing more to read into buf
    bool readError = false;
    bool textTooLong = false;
    bool inCdata = false;   // SkipSpace is inside a CDATA section
    char lineEnd = '\n';    // the character counted as a line end
    bool lineEndKnown = false;
    uint64_t countedTo = 0; // text offset up to which lines are counted
    long countedLines = 0;  // line ends before countedTo
    long baseLines = 0;     // line ends before buf[0]
    long errorLine = 0;
    long cutTagLine = 0;
    std::string scratch;    // undecoded text of NextTextPiece
    std::string textPiece;  // a piece for ReadText

    void Start();
    bool Fill();
    void LearnLineEnd();
    bool Ensure(size_t n);
    bool StartsWith(const char* s, size_t n);
    // Kept out of line: comments, CDATA and declarations are rare, and
    // inlined here the search takes registers from the loop over tags.
    [[gnu::noinline]] bool SkipPast(const char* marker, size_t n);
    bool SkipDeclaration();
    // Passes over a comment or processing instruction at the current "<".
    bool SkipCommentOrPi();
    void CountLines(uint64_t to);
};

template <typename Reader>
TagLoop::Status TagLoop::Run(Reader& reader)
{
    MarkupTag tag;
    Status status;
    while (!reader.Stopped() && (status = Next(tag)) == TAG) {
        const auto kind = Reader::Classify(tag.name);
        if (kind == 0)
            continue;
        if (tag.closing) {
            reader.EndTag(kind);
            continue;
        }
        const bool selfClosing = tag.selfClosing;
        reader.StartTag(kind, tag);
        if (textTooLong)
            return TEXT_TOO_LONG;
        if (selfClosing && !reader.Stopped())
            reader.EndTag(kind);
    }
    return reader.Stopped() ? TAG : status;
}

// True when name equals lower (ASCII small letters) in any case.
bool NameIs(std::string_view name, std::string_view lower);

// Reads a number written as strtod reads it in the "C" locale (sign,
// decimal digits with "." and exponent, "inf", "nan", hexadecimal forms)
// from [p, last), after leading blanks and tabs. Result: the position after
// it, or nullptr (value untouched) when no number starts there. Out of
// range gives +-HUGE_VAL.
const char* ScanNumber(const char* p, const char* last, double& value);

// Appends text to out with the predefined XML entities and numeric
// character references decoded, each once ("&amp;lt;" gives "&lt;").
// Anything else starting with "&" is kept as written.
void AppendDecoded(std::string_view text, std::string& out);

// Removes every "<...>" run from text, an unclosed "<" and all after it too:
// KML descriptions hold HTML whose every "<" opens markup. (GeoJSON labels
// use RemoveWellFormedTags, which keeps a "<" that opens no tag.)
void RemoveAngleBracketRuns(std::string& text);

// Removes XML white space (blank, tab, CR, LF) from both ends.
std::string_view TrimSpace(std::string_view text);

// A label from the bytes of a text: UTF-8 when valid, else the toolkit's
// fallback 8-bit encoding; white space trimmed at both ends.
wxString LabelText(std::string_view text);
