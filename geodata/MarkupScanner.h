// Line-based scanner for XML-like markup.
//
// Keeps one line buffer, pulls whole tags from its front, refills it line by
// line from a MarkupStream; element contents are read straight out of the
// buffer with the text helpers (ParseDouble, NextToken, ...). A tag is the
// text from "<" to the first following ">" and must lie on one line. The
// scanner decodes no entities and parses no attributes; ParseTagName only
// classifies a tag. The GPX and KML readers use the block-based TagLoop
// (TagLoop.h) instead, which reads tags over several lines.
#pragma once

#include <wx/filefn.h>
#include <wx/string.h>

#include <memory>
#include <string>

class wxInputStream;
class wxTextInputStream;

// The lines of a text file, decoded with automatic encoding detection: a
// UTF-16 or UTF-32 byte-order mark selects that encoding; otherwise each line
// is taken as UTF-8 (after an optional UTF-8 mark) when it is valid UTF-8,
// else in the toolkit's fallback 8-bit encoding. Lines end at LF, CR LF or a
// lone CR, which is not part of the line.
//
// A line longer than MAX_LINE characters is handed out in pieces of at most
// MAX_LINE characters, cut before a "<" where the piece has one in its second
// half, else after the last white space, else hard at MAX_LINE. This keeps
// the front-consuming readers linear on files written as one huge line; a
// tag, or a word of element text, is only cut where no such break exists.
class MarkupStream {
public:
    static constexpr size_t MAX_LINE = 2048;

    // input must stay alive and unmoved while this object lives. The first
    // block of the input is read here to detect the encoding.
    explicit MarkupStream(wxInputStream& input);
    ~MarkupStream();
    MarkupStream(const MarkupStream&) = delete;
    MarkupStream& operator=(const MarkupStream&) = delete;

    // The end state: every line has been handed out and the input reported
    // end of file or is no longer in a good state.
    bool AtEnd() const;
    // The next line (or piece of a long line) without its line end; an empty
    // text at the end.
    wxString ReadLine();
    // 1-based number of the file line the last text returned by ReadLine
    // came from; 0 before the first read.
    long LineNumber() const { return lineNumber; }
    // Back to the start of the input for another pass (the encoding is
    // detected afresh). False when the input cannot seek.
    bool Rewind();

private:
    wxInputStream& input;
    long lineNumber = 0;
    bool lineDone = true;    // the last piece ended its file line

    // Byte path (UTF-8 and 8-bit files): blocks of raw bytes split into lines.
    std::string block;
    size_t blockPos = 0;
    bool inputDone = false;  // the input returned no more bytes
    bool skipLF = false;     // a CR ended the last line; a following LF belongs to it
    std::string pendingBytes; // rest of a long line not yet handed out
    bool pendingEndsLine = false; // its line end has been read already

    // Wide path (UTF-16 and UTF-32 files): decoded by the toolkit's text stream.
    std::unique_ptr<wxTextInputStream> text;
    wxString pending;        // rest of a long line not yet handed out
    wxChar pushedBack = 0;   // one character read ahead after a CR
    bool hasPushedBack = false;
    // Characters decoded so far, and the most a file of the input's size can
    // hold: a decoder that stops advancing on bad data must not loop for ever.
    wxFileOffset charsDecoded = 0;
    wxFileOffset charLimit = -1;

    void Start();
    bool FillBlock();
    wxString ReadBytesLine();
    wxString ReadWideLine();
    bool NextChar(wxChar& c);
};

// Takes a tag from the front of buffer. Leading white space (blank, tab, LF,
// VT, FF, CR) is removed first. True when buffer then starts with "<" and
// holds a ">" after it: tag := "<...>" and buffer := what follows. Otherwise
// false, tag empty, buffer keeps its trimmed content. A ">" inside a quoted
// attribute value ends the tag; quotes are not looked at.
bool ReadTag(wxString& buffer, wxString& tag);

// ReadTag, refilling an empty buffer from stream (empty and blank lines are
// passed over). False either when text that is not a whole tag stands at the
// front of buffer (buffer non-empty, left as is) or when the file is
// exhausted (buffer empty, atEnd true). atEnd: the stream's end state.
bool ReadNextTag(wxString& buffer, MarkupStream& stream, wxString& tag, bool& atEnd);

// The element name of tag in lower case: from after "<" and any leading white
// space up to the first blank or ">" (tabs and slashes do not end it).
// closing: the name began with "/" (removed). selfContained: the tag does not
// start with "<"; or it ends "/>"; or it is "<?...?>"; or the name begins
// with "!" (comment, CDATA section, declaration). "<>" gives an empty name,
// not self-contained.
wxString ParseTagName(const wxString& tag, bool& closing, bool& selfContained);

// Makes buffer non-empty by reading further lines, after removing its leading
// white space. Result: the stream's end state (also when content was found;
// look at buffer to know).
bool SkipBlankLines(wxString& buffer, MarkupStream& stream);

// Drops everything before the first occurrence of what (exact) in buffer,
// reading further lines until it is found, so that buffer starts with what;
// when the file ends first, buffer is left empty. what is never sought across
// a line break. Result: the stream's end state.
bool SkipToText(wxString& buffer, MarkupStream& stream, const wxString& what);

// Removes every "<...>" run from text; an unclosed "<" and everything after
// it are dropped too.
void StripTags(wxString& text);

// Reads two hexadecimal digits (either case) from the front of text, after
// leading blanks and tabs, and removes them. Result 0..255; 0 and nothing
// consumed when fewer than two characters remain. A character below "0"
// counts 0; any other character that is not a hexadecimal digit counts 0 too.
int ParseHexByte(wxString& text);
