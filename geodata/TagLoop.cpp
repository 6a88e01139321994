/*
 * Pulls element tags and the text between them out of an XML-like file through one sliding buffer,
 * without building a tree. Fill loads blocks; buf[pos] up to buf[end] is what is still unread, and
 * base is the file offset of buf[0]. Next moves to a tag, and the text behind it is then taken in
 * pieces (NextTextPiece, ReadText) or word by word in place (SkipSpace, Window, DropWord). Tag
 * views and window pointers lie in the buffer, so they must be used or copied before a call that
 * may load more. Text over the limit sets textTooLong, which stops Next and the piece readers
 * until a Rewind.
 */
#include "TagLoop.h"

#include "qwxFileCommon.h"

#include "CNumbers.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// The four blanks XML knows, compared directly so that the locale plays no part.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// ASCII letters only: the bytes of multi-byte UTF-8 characters pass through unchanged.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only text is folded, so lower must already be in lower case or nothing matches.
bool EqualsLower(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (Lower(text[i]) != lower[i])
            return false;
    }
    return true;
}

// The characters that stop the scan of a tag's body.
struct TagStops {
    // Indexed by byte value: a plain char may be negative and has to be cast to unsigned char
    // first.
    bool stop[256] = {};
    TagStops()
    {
        for (unsigned char c : {'<', '>', '"', '\''})
            stop[c] = true;
    }
};
const TagStops TAG_STOPS;

// The character an entity or character reference (the text between "&" and
// ";") stands for, or 0 when it is none of those XML defines.
uint32_t EntityValue(std::string_view name)
{
    if (name == "amp")
        return '&';
    if (name == "lt")
        return '<';
    if (name == "gt")
        return '>';
    if (name == "quot")
        return '"';
    if (name == "apos")
        return '\'';
    if (name.size() < 2 || name[0] != '#')
        return 0;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    // Skips "#x" or "#": "#x41" leaves "41", which gives 4 * 16 + 1 = 65, the letter A.
    std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty())
        return 0;
    uint32_t value = 0;
    for (char d : digits) {
        int v = -1;
        if (d >= '0' && d <= '9')
            v = d - '0';
        else if (hex && d >= 'a' && d <= 'f')
            v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F')
            v = d - 'A' + 10;
        if (v < 0)
            return 0;
        value = value * (hex ? 16 : 10) + static_cast<uint32_t>(v);
        // Checked after each digit, so the value cannot wrap around in 32 bits however many digits
        // follow.
        if (value > 0x10FFFF)
            return 0;
    }
    // Surrogate halves are no characters of their own and have no valid UTF-8 form.
    if (value >= 0xD800 && value <= 0xDFFF)
        return 0;
    return value;
}

} // namespace

// ---- MarkupTag ----

bool MarkupTag::Is(std::string_view lower) const
{
    return EqualsLower(name, lower);
}

bool NameIs(std::string_view name, std::string_view lower)
{
    return EqualsLower(name, lower);
}

// Walks the raw attribute text from the left and returns the first match. Unlike tag names,
// attribute names are compared with regard to case. The value is a view into the tag's text with
// its entities still undecoded; it is left unchanged when false is returned.
bool MarkupTag::Attribute(std::string_view attr, std::string_view& value) const
{
    const std::string_view a = attributes;
    size_t i = 0;
    const size_t n = a.size();
    while (i < n) {
        while (i < n && IsSpace(a[i]))
            ++i;
        const size_t nameStart = i;
        while (i < n && !IsSpace(a[i]) && a[i] != '=')
            ++i;
        const std::string_view name = a.substr(nameStart, i - nameStart);
        while (i < n && IsSpace(a[i]))
            ++i;
        if (i >= n || a[i] != '=') {
            // A word without a value: not well-formed; look on behind it.
            if (i == nameStart)
                ++i;
            continue;
        }
        ++i;
        while (i < n && IsSpace(a[i]))
            ++i;
        if (i >= n)
            return false;
        const char quote = a[i];
        size_t valueStart;
        size_t valueEnd;
        if (quote == '"' || quote == '\'') {
            valueStart = i + 1;
            valueEnd = a.find(quote, valueStart);
            // Without a closing quote the value runs to the end of the tag. The step past the
            // quote below may then leave i at n + 1, which the outer loop's test accepts as the
            // end.
            if (valueEnd == std::string_view::npos)
                valueEnd = n;
            i = valueEnd + 1;
        } else {
            // Unquoted: not well-formed, but read up to the next blank.
            valueStart = i;
            while (i < n && !IsSpace(a[i]))
                ++i;
            valueEnd = i;
        }
        if (name == attr) {
            value = a.substr(valueStart, valueEnd - valueStart);
            return true;
        }
    }
    return false;
}

// ---- TagLoop ----

TagLoop::TagLoop(FILE* f, const char* root, const wxString& path)
    : source(f), rootName(root)
{
    source.SetName(path);
    Start();
}

// Puts the reader back to the state before the first block, for the constructor and for Rewind.
// readError is not among the fields reset here.
void TagLoop::Start()
{
    pos = end = 0;
    base = 0;
    eof = false;
    inCdata = false;
    lineEndKnown = false;
    lineEnd = '\n';
    countedTo = 0;
    countedLines = 0;
    baseLines = 0;
    errorLine = 0;
    cutTagLine = 0;
    textTooLong = false;
    rootPrefix.clear();
}

// Settles which character CountLines counts, from the first line end seen. "a\r\nb" counts LFs, so
// that a CR LF pair is one line; "a\rb" counts CRs.
void TagLoop::LearnLineEnd()
{
    if (lineEndKnown || end == 0)
        return;
    // A file whose first line end is a lone CR counts CRs.
    const char* b = buf.data();
    const void* lf = std::memchr(b, '\n', end);
    const void* cr = std::memchr(b, '\r', end);
    if (cr && (!lf || cr < lf)) {
        const size_t at = static_cast<size_t>(static_cast<const char*>(cr) - b);
        // A CR as the last loaded byte may be half of a CR LF pair, so the choice waits for the
        // next block unless the file ends there.
        if (at + 1 < end || eof) {
            lineEnd = at + 1 < end && b[at + 1] == '\n' ? '\n' : '\r';
            lineEndKnown = true;
        }
    } else if (lf) {
        lineEndKnown = true;
    }
}

// Drops the bytes before pos, moves the rest to the front and appends one block. With base 0, pos
// 100 and end 120 it leaves base 100, pos 0 and end 20 before reading, so base + pos still names
// the same file position. Pointers and indexes into buf taken earlier are stale afterwards;
// distances from pos stay valid. False means that no byte was added.
bool TagLoop::Fill()
{
    if (eof)
        return false;
    if (pos > 0) {
        // Has to come before the move: the line ends in the dropped bytes can't be counted later.
        // The count stops exactly at the new base, which makes it the right value for baseLines.
        CountLines(base + pos);
        std::memmove(buf.data(), buf.data() + pos, end - pos);
        end -= pos;
        base += pos;
        pos = 0;
        baseLines = countedLines;
    }
    const size_t block = source.BlockSize();
    if (buf.size() < end + block)
        buf.resize(end + block);
    const size_t got = source.Read(buf.data() + end, block);
    end += got;
    // The last block may be short and still hold data, so eof can be set while this call returns
    // true.
    if (got < block) {
        eof = true; // end of file, or a read error
        readError = readError || source.Failed();
    }
    LearnLineEnd();
    return got > 0;
}

// Loads until n unread bytes are there. False when the file ends first; the bytes that did arrive
// stay unread.
bool TagLoop::Ensure(size_t n)
{
    while (end - pos < n) {
        if (!Fill())
            return false;
    }
    return true;
}

bool TagLoop::StartsWith(const char* s, size_t n)
{
    return Ensure(n) && std::memcmp(buf.data() + pos, s, n) == 0;
}

// Moves pos just behind the marker, or to the end of the file with false when it never comes. For
// "-->" the last 2 bytes are kept at each load, so a "--" that ends one block still joins with the
// ">" that starts the next.
bool TagLoop::SkipPast(const char* marker, size_t n)
{
    for (;;) {
        const void* found = memmem(buf.data() + pos, end - pos, marker, n);
        if (found) {
            pos = static_cast<size_t>(static_cast<const char*>(found) - buf.data()) + n;
            return true;
        }
        // The marker may begin in the last n - 1 bytes.
        pos = std::max(pos, end - std::min(end - pos, n - 1));
        if (!Fill()) {
            pos = end;
            return false;
        }
    }
}

// True also for a comment or instruction that is never closed: pos is then at the end, and the
// caller's next test for data finds that out.
bool TagLoop::SkipCommentOrPi()
{
    if (StartsWith("<!--", 4)) {
        pos += 4;
        SkipPast("-->", 3);
        return true;
    }
    if (StartsWith("<?", 2)) {
        pos += 2;
        SkipPast("?>", 2);
        return true;
    }
    return false;
}

// Expects pos on "<!". A CDATA section is skipped whole, since Next looks for tags only and a "<"
// in there is text.
bool TagLoop::SkipDeclaration()
{
    if (StartsWith("<!--", 4)) {
        pos += 4;
        return SkipPast("-->", 3);
    }
    if (StartsWith("<![CDATA[", 9)) {
        pos += 9;
        return SkipPast("]]>", 3);
    }
    // <!DOCTYPE ...> with an optional internal subset in brackets, or
    // another declaration.
    pos += 2;
    // In <!DOCTYPE r [<!ENTITY a "x>">]> the first ">" is inside quotes and the second at depth 1,
    // so only the third ends the declaration.
    int depth = 0;
    char quote = 0;
    for (;;) {
        if (pos >= end && !Fill())
            return false;
        const char c = buf[pos++];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            --depth;
        } else if (c == '>' && depth <= 0) {
            return true;
        }
    }
}

// Brings the running count up to file offset to, which must lie within the loaded bytes. It goes
// on from where the last call stopped, so asking for ever later places doesn't count the same
// bytes again.
void TagLoop::CountLines(uint64_t to)
{
    if (to < countedTo) {
        // Asked for an earlier place: count again from the buffer's start,
        // whose lines were counted when it was moved there.
        countedTo = base;
        countedLines = baseLines;
    }
    const char* p = buf.data() + (countedTo - base);
    const char* last = buf.data() + (to - base);
    long lines = 0;
    while (p < last) {
        const void* nl = std::memchr(p, lineEnd, static_cast<size_t>(last - p));
        if (!nl)
            break;
        ++lines;
        p = static_cast<const char*>(nl) + 1;
    }
    countedLines += lines;
    countedTo = to;
}

// The line number, from 1, of a file offset. An offset outside the loaded bytes is moved to their
// nearest edge, so a place is best asked for while it is still in the buffer.
long TagLoop::LineAt(uint64_t offset)
{
    offset = std::clamp<uint64_t>(offset, base, base + end);
    CountLines(offset);
    return countedLines + 1;
}

// Skips text, comments and declarations up to the next element tag and leaves pos just behind its
// ">". On TOO_LONG pos stays on the "<", so a further call gives the same answer.
TagLoop::Status TagLoop::Next(MarkupTag& tag)
{
    if (textTooLong)
        return TEXT_TOO_LONG;
    // SkipSpace may have left the position inside a CDATA section, where a "<" starts no tag.
    if (inCdata) {
        inCdata = false;
        SkipPast("]]>", 3);
    }
    for (;;) {
        const void* lt = std::memchr(buf.data() + pos, '<', end - pos);
        if (!lt) {
            pos = end;
            if (!Fill())
                return END;
            continue;
        }
        pos = static_cast<size_t>(static_cast<const char*>(lt) - buf.data());
        if (!Ensure(2)) {
            // A tag cut off by the end of the file still gives END; its line in cutTagLine tells
            // this case from a proper end.
            cutTagLine = LineAt(base + pos);
            pos = end;
            return END;
        }
        const char second = buf[pos + 1];
        if (second == '!') {
            SkipDeclaration();
            continue;
        }
        if (second == '?') {
            pos += 2;
            SkipPast("?>", 2);
            continue;
        }

        // An element tag: up to the first ">" outside a quoted value.
        size_t k = 1; // from pos
        char quote = 0;
        bool restart = false;
        for (;;) {
            if (k > MAX_TAG) {
                errorLine = LineAt(base + pos);
                return TOO_LONG;
            }
            if (pos + k >= end) {
                if (!Fill()) {
                    cutTagLine = LineAt(base + pos);
                    pos = end;
                    return END;
                }
                continue;
            }
            // Taken anew in each round, as the Fill above may have moved or reallocated the
            // buffer.
            const char* p = buf.data() + pos;
            // The cap lets k reach MAX_TAG + 1 at most, which the test at the top of the loop then
            // reports as too long.
            const size_t avail = std::min(end - pos, MAX_TAG + 1);
            while (k < avail && !TAG_STOPS.stop[static_cast<unsigned char>(p[k])])
                ++k;
            if (k >= avail)
                continue;
            const char c = p[k];
            // Tested before the quote state, so a value that is never closed can't swallow the
            // tags after it: <a b="x<c> goes on at <c>.
            if (c == '<') {
                // No "<" belongs in a tag: the earlier one was text.
                pos += k;
                restart = true;
                break;
            }
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '>') {
                break;
            } else {
                // A quote opens a value only after "=".
                size_t b = k;
                while (b > 1 && IsSpace(p[b - 1]))
                    --b;
                // In <a it's> the apostrophe follows a letter and opens nothing, so the ">" still
                // ends the tag.
                if (p[b - 1] == '=')
                    quote = c;
            }
            ++k;
        }
        if (restart)
            continue;

        // From here on k is the index of the closing ">", and no load happens before the return,
        // so t stays valid.
        const char* t = buf.data() + pos;
        size_t i = 1;
        while (i < k && IsSpace(t[i]))
            ++i;
        tag.closing = i < k && t[i] == '/';
        if (tag.closing) {
            ++i;
            while (i < k && IsSpace(t[i]))
                ++i;
        }
        const size_t nameStart = i;
        while (i < k && !IsSpace(t[i]) && t[i] != '/')
            ++i;
        tag.offset = base + pos;
        if (i == nameStart) {
            errorLine = LineAt(tag.offset);
            pos += k + 1;
            return EMPTY_NAME;
        }
        std::string_view name(t + nameStart, i - nameStart);
        // A closing tag is never self-closing, even when written </a/>. For <a x="1"/> the final
        // slash is cut off the attribute text.
        tag.selfClosing = !tag.closing && t[k - 1] == '/';
        const size_t attrEnd = tag.selfClosing ? k - 1 : k;
        tag.attributes = std::string_view(t + i, attrEnd > i ? attrEnd - i : 0);
        pos += k + 1;

        const size_t colon = name.find(':');
        if (colon != std::string_view::npos && colon > 0) {
            const std::string_view prefix = name.substr(0, colon + 1);
            const std::string_view local = name.substr(colon + 1);
            // The first opening tag whose local name is the root's sets the prefix that is dropped
            // from then on. With root "r", <x:R> sets "x:"; after it <X:a> is reported as "a",
            // while <y:a> keeps its full name.
            if (rootPrefix.empty() && !tag.closing && EqualsLower(local, rootName)) {
                rootPrefix.assign(prefix);
                for (char& ch : rootPrefix)
                    ch = Lower(ch);
            }
            if (!rootPrefix.empty() && EqualsLower(prefix, rootPrefix))
                name = local;
        }
        tag.name = name;
        return TAG;
    }
}

// When the source can't go back, false is returned and the position and counts stay as they were.
bool TagLoop::Rewind()
{
    if (!source.Rewind())
        return false;
    Start();
    return true;
}

// May load a block to find out, so it can invalidate views into the buffer.
bool TagLoop::AtEnd()
{
    return pos >= end && !Fill();
}

// Gives one run of text up to the next "<", decoded, or one CDATA section as written. A comment
// splits text: "a<!-- -->b" comes as "a" and then "b". False at a tag, with pos on its "<", at the
// end of the file, or when the text is too long. An empty CDATA section gives true with an empty
// piece.
bool TagLoop::NextTextPiece(std::string& piece, bool& cdata)
{
    piece.clear();
    cdata = false;
    // The run is collected whole before it is decoded, since an entity may be split between two
    // blocks.
    std::string& raw = scratch;
    raw.clear();
    if (textTooLong)
        return false;
    for (;;) {
        if (pos >= end && !Fill())
            break;
        if (buf[pos] != '<') {
            const void* lt = std::memchr(buf.data() + pos, '<', end - pos);
            const size_t stop = lt ? static_cast<size_t>(static_cast<const char*>(lt) - buf.data()) : end;
            // Decoding only shortens the text: the raw bytes are checked.
            if (!TextFits(raw.size(), stop - pos))
                return false;
            raw.append(buf, pos, stop - pos);
            pos = stop;
            continue;
        }
        // A run is complete at this "<". It is handed out first, and what follows waits for the
        // next call.
        if (!raw.empty())
            break;
        if (SkipCommentOrPi()) {
            continue;
        } else if (StartsWith("<![CDATA[", 9)) {
            pos += 9;
            cdata = true;
            for (;;) {
                const void* found = memmem(buf.data() + pos, end - pos, "]]>", 3);
                if (found) {
                    const size_t at = static_cast<size_t>(static_cast<const char*>(found) - buf.data());
                    if (!TextFits(piece.size(), at - pos))
                        return false;
                    piece.append(buf, pos, at - pos);
                    pos = at + 3;
                    return true;
                }
                // A "]]>" may be split between blocks, so the last two bytes wait for the next
                // load; if none comes, they are text too.
                const size_t keep = std::min<size_t>(end - pos, 2);
                if (!TextFits(piece.size(), end - pos - keep))
                    return false;
                piece.append(buf, pos, end - pos - keep);
                pos = end - keep;
                if (!Fill()) {
                    piece.append(buf, pos, end - pos);
                    pos = end;
                    return true;
                }
            }
        } else {
            return false; // a tag
        }
    }
    if (raw.empty())
        return false;
    AppendDecoded(raw, piece);
    return true;
}

// Appends to out, whose earlier content counts towards the limit. False only when the file ends
// with no tag behind the text. Text that is too long gives true, and the following Next reports
// TEXT_TOO_LONG.
bool TagLoop::ReadText(std::string& out)
{
    bool cdata = false;
    while (NextTextPiece(textPiece, cdata)) {
        if (!TextFits(out.size(), textPiece.size()))
            return true;
        out += textPiece;
    }
    return textTooLong || !AtEnd();
}

// have is tested first, so MAX_TEXT - have can't wrap below zero. The first failure records its
// line, and later calls fail without changing it.
bool TagLoop::TextFits(size_t have, size_t add)
{
    if (!textTooLong && have <= MAX_TEXT && add <= MAX_TEXT - have)
        return true;
    if (!textTooLong) {
        textTooLong = true;
        errorLine = LineAt(base + pos);
    }
    return false;
}

// Passes blanks, comments and the borders of CDATA sections. True with pos on a character of text,
// false at a tag or at the end. In " <![CDATA[ 5" it stops on the 5 with inCdata set, which tells
// DropWord and Next how to read a "<".
bool TagLoop::SkipSpace()
{
    for (;;) {
        if (pos >= end && !Fill())
            return false;
        const char c = buf[pos];
        if (IsSpace(c)) {
            ++pos;
            continue;
        }
        if (inCdata) {
            if (c == ']' && StartsWith("]]>", 3)) {
                pos += 3;
                inCdata = false;
                continue;
            }
            return true;
        }
        if (c != '<')
            return true;
        if (SkipCommentOrPi()) {
            continue;
        } else if (StartsWith("<![CDATA[", 9)) {
            pos += 9;
            inCdata = true;
        } else {
            return false;
        }
    }
}

// The range can be shorter than n at the end of the file and can reach past the text into the next
// tag, so the reader of it must stop by itself.
void TagLoop::Window(size_t n, const char*& first, const char*& last)
{
    Ensure(n);
    first = buf.data() + pos;
    last = buf.data() + end;
}

// Moves to the end of the current word without consuming what ends it. Inside CDATA a "<" belongs
// to the word, and a "]" ends it only as part of "]]>".
void TagLoop::DropWord()
{
    for (;;) {
        if (pos >= end && !Fill())
            return;
        const char c = buf[pos];
        if (IsSpace(c) || (c == '<' && !inCdata) || (c == ']' && inCdata && StartsWith("]]>", 3)))
            return;
        ++pos;
    }
}

// ---- Free helpers ----

const char* ScanNumber(const char* p, const char* last, double& value)
{
    while (p < last && (*p == ' ' || *p == '\t'))
        ++p;
    const char* s = p;
    if (s < last && *s == '+') {
        ++s;
        // from_chars takes no plus sign, so it is skipped here; without this test "+-5" would then
        // pass as -5.
        if (s < last && *s == '-')
            return nullptr;
    }
    // Plain decimals of up to 15 digits, as files write coordinates: the
    // digits and the power of ten are exact doubles, so one multiplication
    // or division rounds as strtod does.
    {
        const char* c = s;
        const bool negative = c < last && *c == '-';
        if (negative)
            ++c;
        uint64_t mantissa = 0;
        int digits = 0;
        int scale = 0;
        const char* start = c;
        while (c < last && *c >= '0' && *c <= '9' && digits < 16) {
            mantissa = mantissa * 10 + static_cast<uint64_t>(*c - '0');
            // Leading zeros don't count, so "0.00125" has 3 digits with scale 5. The loops stop at
            // 16 digits, which still fit the 64-bit mantissa but fail the test for 15 below.
            digits += mantissa != 0;
            ++c;
        }
        const bool intDigits = c > start;
        bool fracDigits = false;
        if (c < last && *c == '.') {
            ++c;
            const char* fracStart = c;
            while (c < last && *c >= '0' && *c <= '9' && digits < 16) {
                mantissa = mantissa * 10 + static_cast<uint64_t>(*c - '0');
                digits += mantissa != 0;
                ++scale;
                ++c;
            }
            fracDigits = c > fracStart;
        }
        // An exponent, a hexadecimal mark, a second point or further digits leave the number to
        // from_chars.
        const bool more = c < last && ((*c >= '0' && *c <= '9') || *c == 'e' || *c == 'E' || *c == '.' ||
                                       *c == 'x' || *c == 'X');
        if ((intDigits || fracDigits) && digits <= 15 && !more && scale <= 22) {
            static const double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                           1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
            // "-12.50" gives mantissa 1250 and scale 2, so 1250 / 100 = 12.5, negated last. 1e22
            // is the largest power of ten that a double holds exactly, hence the limit on scale.
            const double v = static_cast<double>(mantissa) / POW10[scale];
            value = negative ? -v : v;
            return c;
        }
    }
    double v = 0.0;
    const auto [q, ec] = std::from_chars(s, last, v, std::chars_format::general);
    // For "0x1A" from_chars reads just the 0 and stops at the x, so such a result is turned down.
    if (ec == std::errc() && !(q < last && (*q == 'x' || *q == 'X'))) {
        value = v;
        return q;
    }
    // Hexadecimal forms and values out of range: as strtod has them.
    char text[128];
    size_t n = 0;
    // The copy gives StrToD the NUL it stops at. It starts at p, with any plus sign, so that the
    // length used counts from p as well.
    for (const char* c = p; c < last && n + 1 < sizeof text; ++c) {
        const char ch = *c;
        const bool numberChar = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                                ch == '+' || ch == '-' || ch == '.' || ch == '(' || ch == ')' || ch == '_';
        if (!numberChar)
            break;
        text[n++] = ch;
    }
    text[n] = '\0';
    char* stop = nullptr;
    const double d = cnum::StrToD(text, &stop);
    if (stop == text)
        return nullptr;
    value = d;
    return p + (stop - text);
}

// Decodes in one pass, so "&amp;lt;" becomes "&lt;" and not "<". An "&" that starts no known
// reference is copied as it is and the scan goes on right behind it, which keeps "AT&T" whole.
void AppendDecoded(std::string_view text, std::string& out)
{
    size_t i = 0;
    const size_t len = text.size();
    while (i < len) {
        const size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            return;
        }
        out.append(text.substr(i, amp - i));
        const size_t semi = text.find(';', amp + 1);
        // The ";" must come within 12 characters of the "&"; in "&#65;" it is 4 away and the name
        // is "#65".
        const uint32_t c =
            semi == std::string_view::npos || semi - amp > 12 ? 0 : EntityValue(text.substr(amp + 1, semi - amp - 1));
        if (c == 0) {
            out += '&';
            i = amp + 1;
        } else {
            AppendUtf8(c, out);
            i = semi + 1;
        }
    }
}

// Removes each "<" with all up to the next ">". A "<" that is never closed takes the rest of the
// text with it: "a<b>c</b>d<e" becomes "acd".
void RemoveAngleBracketRuns(std::string& text)
{
    std::string result;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t lt = text.find('<', pos);
        if (lt == std::string::npos) {
            result.append(text, pos, std::string::npos);
            break;
        }
        result.append(text, pos, lt - pos);
        const size_t gt = text.find('>', lt);
        if (gt == std::string::npos)
            break;
        pos = gt + 1;
    }
    text.swap(result);
}

std::string_view TrimSpace(std::string_view text)
{
    size_t b = 0;
    size_t e = text.size();
    while (b < e && IsSpace(text[b]))
        ++b;
    while (e > b && IsSpace(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

// Tries strict UTF-8 first. The text isn't empty at that point, so an empty result means that it
// could not be read that way and the fallback encoding is used.
wxString LabelText(std::string_view text)
{
    text = TrimSpace(text);
    if (text.empty())
        return wxString();
    wxString s = FromStrictUTF8(text.data(), text.size());
    if (s.empty())
        s = FromFallbackEncoding(text.data(), text.size());
    return s;
}
