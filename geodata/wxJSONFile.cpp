/*
 * Reads JSON text with small departures from the strict grammar and writes it back in a fixed
 * indented layout. On loading, JsonSource takes blocks from the stream, filters them and hands
 * single bytes to the nlohmann SAX parser, whose events pass through ErrorKeeper to the caller's
 * JSONEvents. LoadFromFile puts TreeEvents and JSONTreeBuilder at the end of that chain to fill a
 * JSONValue, while ReplayEvents sends the events of a value already in memory. Saving builds the
 * whole text first and only then touches the file. Failures are logged at error level under the
 * name of the public operation and reported as false.
 */
#include "wxJSONFile.h"

#include "qwxFileCommon.h"
#include "SafeSave.h"

#include "CNumbers.h"

#include <wx/ffile.h>
#include <wx/log.h>
#include <wx/stream.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <vector>

namespace {

// An error record carrying the qualified name of the reporting operation.
void LogErrorIn(const char* func, const wxString& text)
{
    // The level is tested first so that no record is built when errors are switched off. The text
    // goes through "%s" because a path or parser message may hold percent signs.
    if (wxLog::IsLevelEnabled(wxLOG_Error, wxLOG_COMPONENT))
        wxLogger(wxLOG_Error, __FILE__, __LINE__, func, wxLOG_COMPONENT).Log("%s", text);
}

bool IsBlank(char c)
{
    // These four are the only white space JSON allows, so a form feed before the root counts as a
    // wrong start.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The parser's message without its "[json.exception....] " tag.
wxString ParserMessage(const char* what)
{
    const char* text = what;
    if (text[0] == '[') {
        const char* close = std::strstr(text, "] ");
        if (close)
            text = close + 2;
    }
    wxString message = wxString::FromUTF8(text);
    // FromUTF8 gives an empty string for invalid input, so an empty result from a non-empty text
    // means the conversion failed. The text is then rebuilt byte by byte, with '?' for each byte
    // from 0x80 up.
    if (message.empty() && *text) {
        // The message quotes the offending bytes, which may not be UTF-8.
        for (const char* p = text; *p; ++p)
            message += (static_cast<unsigned char>(*p) < 0x80) ? wxUniChar(*p) : wxUniChar('?');
    }
    return message;
}

std::string ToUtf8(const wxString& text)
{
    // The length is passed on explicitly so that a NUL character inside the text does not cut the
    // result short.
    const wxScopedCharBuffer buffer = text.utf8_str();
    return std::string(buffer.data(), buffer.length());
}

void AppendEscaped(std::string& out, const std::string& text)
{
    out += '"';
    for (const char ch : text) {
        // Plain char may be signed; without the cast a UTF-8 byte such as 0xC3 would be negative
        // and pass the c < 0x20 test below.
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20)
                out += cnum::Format("\\u%04x", c);
            else
                out += ch;
        }
    }
    out += '"';
}

// Integers keep all their digits, while floating-point values are rounded to ten significant ones:
// 1.0/3 is written as 0.3333333333. 2.0 is written as 2, which the parser reports as an integer
// when it is read back.
void AppendNumber(std::string& out, const JSONValue& value)
{
    switch (value.type()) {
    case JSONValue::value_t::number_integer:
        out += cnum::Format("%lld", static_cast<long long>(value.get<JSONValue::number_integer_t>()));
        break;
    case JSONValue::value_t::number_unsigned:
        out += cnum::Format("%llu", static_cast<unsigned long long>(value.get<JSONValue::number_unsigned_t>()));
        break;
    default: {
        const double d = value.get<double>();
        // JSON has no NaN or infinity.
        out += std::isfinite(d) ? cnum::Format("%.10g", d) : std::string("null");
    }
    }
}

// Appends value from the current position in the line: the caller has already written the
// indentation and the key. indent is the column of the line the value starts on, used for the
// closing bracket, and members stand three further in. At indent 0 an object with a = 1 gives the
// lines "{", three blanks with "a" : 1, and "}", with no line feed after the end. It calls itself
// once per nesting level.
void AppendStyled(std::string& out, const JSONValue& value, size_t indent)
{
    constexpr size_t step = 3;
    switch (value.type()) {
    case JSONValue::value_t::object: {
        if (value.empty()) {
            out += "{}";
            break;
        }
        out += "{\n";
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first)
                out += ",\n";
            first = false;
            out.append(indent + step, ' ');
            AppendEscaped(out, it.key());
            out += " : ";
            AppendStyled(out, it.value(), indent + step);
        }
        out += '\n';
        out.append(indent, ' ');
        out += '}';
        break;
    }
    case JSONValue::value_t::array: {
        if (value.empty()) {
            out += "[]";
            break;
        }
        out += "[\n";
        bool first = true;
        for (const auto& element : value) {
            if (!first)
                out += ",\n";
            first = false;
            out.append(indent + step, ' ');
            AppendStyled(out, element, indent + step);
        }
        out += '\n';
        out.append(indent, ' ');
        out += ']';
        break;
    }
    case JSONValue::value_t::string:
        AppendEscaped(out, value.get_ref<const std::string&>());
        break;
    case JSONValue::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        break;
    case JSONValue::value_t::number_integer:
    case JSONValue::value_t::number_unsigned:
    case JSONValue::value_t::number_float:
        AppendNumber(out, value);
        break;
    // Besides null itself, binary values end here, as JSON text has no form for them.
    default:
        out += "null";
    }
}

// The bytes of a document as the parser reads them, a buffer at a time.
// Before the root it checks that only blanks and comments stand there and
// that the root opens with '{' or '['. From the root on it lower-cases the
// words True, FALSE, Null and the like outside strings and comments so that
// the strict parser takes them; everything else is left to the parser to
// judge. A word that may be such a literal is held back until its end has
// been read.
class JsonSource {
public:
    explicit JsonSource(wxInputStream& stream) : stream(stream), buffer(1 << 16) {}

    // Reads the first bytes and skips a UTF-8 byte-order mark.
    void Start()
    {
        // A stream may deliver fewer bytes than asked for, so reading goes on until a byte-order
        // mark can be recognised or the input ends.
        while (filled < 3 && !eof)
            ReadMore();
        if (filled >= 3 && std::memcmp(buffer.data(), "\xEF\xBB\xBF", 3) == 0)
            pos = scan = ready = 3;
        ready = Filter();
        // Nothing may be ready yet, for instance when the first read brought the mark alone.
        // Refill goes on reading, because an iterator that finds pos at ready reports the end of
        // the input.
        if (pos == ready)
            Refill();
    }

    // Input iterator over the bytes (value type char), as the parser's
    // iterator adapter wants it; every iterator shares the source.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char*;
        using reference = const char&;

        explicit Iterator(JsonSource* source) : source(source) {}
        const char& operator*() const { return source->buffer[source->pos]; }
        // Refills as soon as the last ready byte is passed, so dereferencing finds a valid byte
        // until the input ends. Refill may move the buffer, so a reference from operator* holds
        // only until the next step.
        Iterator& operator++()
        {
            if (++source->pos == source->ready)
                source->Refill();
            return *this;
        }
        // Any two iterators compare equal once the bytes are used up.
        bool operator==(const Iterator&) const { return source->pos >= source->ready; }
        bool operator!=(const Iterator& other) const { return !(*this == other); }

    private:
        JsonSource* source;
    };

    // begin() does not rewind: both functions give the same view of the current position, and a
    // source can be read through only once.
    Iterator begin() { return Iterator(this); }
    Iterator end() { return Iterator(this); }

    bool ReadError() const { return readError; }
    // What was wrong before the root, empty when nothing.
    const wxString& PrefixError() const { return prefixError; }

private:
    // The state outlives a block, so strings and comments may run across buffer ends. The Prefix
    // states apply before the root and the others from the root on. The Star states remember that
    // the last comment character was '*', so that a '/' now closes the comment.
    enum State {
        Prefix, PrefixSlash, PrefixLineComment, PrefixBlockComment, PrefixBlockStar,
        Normal, Slash, String, Escape, LineComment, BlockComment, BlockStar, LongWord
    };

    // Digits and '_' belong to a word so that the front of something like TRUE1 is not mistaken
    // for a literal.
    static bool IsWordChar(char c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

    void ReadMore()
    {
        // Asking for zero bytes would report zero read, which the test below would take for the
        // end of the file.
        if (filled == buffer.size())
            return;
        stream.Read(buffer.data() + filled, buffer.size() - filled);
        const size_t got = stream.LastRead();
        filled += got;
        // Bytes that arrive together with an end-of-file or error status are already counted in
        // filled and are still filtered. Only a real read error sets readError; a plain end of
        // file does not.
        if (got == 0 || stream.GetLastError() != wxSTREAM_NO_ERROR) {
            eof = true;
            readError = stream.GetLastError() == wxSTREAM_READ_ERROR;
        }
    }

    // Called when the parser has used every byte made ready.
    void Refill()
    {
        // One round may make nothing ready, when all it has is the start of a word, so the loop
        // runs until a byte is ready, the prefix check has failed, or the input has ended and is
        // filtered to its last byte. A word held back at the end of the file gets one more round,
        // in which eof tells Filter that it is complete.
        while (pos == ready && !stopped && !(eof && scan == filled)) {
            // Keep the bytes not yet made ready (a word being read).
            const size_t keep = filled - ready;
            // With "TRU" at the end of the buffer, these three bytes move to the front and the
            // next read puts "E," behind them, so Filter sees the whole word. The two ranges may
            // overlap, hence memmove.
            std::memmove(buffer.data(), buffer.data() + ready, keep);
            // The positions kept for messages count from the start of the file, so offset must
            // grow by exactly the number of bytes dropped.
            offset += ready;
            scan -= ready;
            pos = ready = 0;
            filled = keep;
            if (!eof)
                ReadMore();
            ready = Filter();
        }
    }

    void PrefixFails(size_t at)
    {
        // Columns count bytes from 1: with the line starting at position 10 and the fault at 12,
        // the column is 3.
        const size_t column = at - lineStart + 1;
        prefixError = wxString::FromUTF8(cnum::Format(
            "parse error at line %zu, column %zu: the document must start with '{' or '['", line,
            column));
        stopped = true;
    }

    // Called only in states before the root, since only PrefixFails uses the line number; later
    // errors carry the parser's own position.
    void CountLine(char c, size_t i)
    {
        if (c == '\n') {
            ++line;
            lineStart = offset + i + 1;
        }
    }

    // Runs the checks and the literal fix from scan over the bytes read;
    // returns the end of the bytes the parser may have.
    size_t Filter()
    {
        size_t i = scan;
        while (i < filled && !stopped) {
            const char c = buffer[i];
            switch (state) {
            case Prefix:
                CountLine(c, i);
                if (IsBlank(c)) {
                    ++i;
                } else if (c == '/') {
                    slashAt = offset + i;
                    state = PrefixSlash;
                    ++i;
                } else if (c == '{' || c == '[') {
                    // The bracket is not stepped over here: the Normal state takes it in the next
                    // round, and the prefix checks are over.
                    state = Normal;
                } else {
                    PrefixFails(offset + i);
                }
                break;
            case PrefixSlash:
                if (c == '/' || c == '*') {
                    state = c == '/' ? PrefixLineComment : PrefixBlockComment;
                    ++i;
                } else {
                    // Reports the slash itself, not the byte after it. That byte has not gone
                    // through CountLine, so line is still the slash's line even when a line feed
                    // follows.
                    PrefixFails(slashAt);
                }
                break;
            case PrefixLineComment:
                // The line feed is left for the Prefix state, which counts it.
                if (c == '\n')
                    state = Prefix;
                else
                    ++i;
                break;
            case PrefixBlockComment:
            case PrefixBlockStar:
                CountLine(c, i);
                if (c == '/' && state == PrefixBlockStar)
                    state = Prefix;
                else
                    state = c == '*' ? PrefixBlockStar : PrefixBlockComment;
                ++i;
                break;
            case Normal:
                if (c == '"') {
                    state = String;
                } else if (c == '/') {
                    state = Slash;
                } else if (IsLetter(c)) {
                    size_t j = i;
                    while (j < filled && IsWordChar(buffer[j]))
                        ++j;
                    // The word touches the end of the bytes read and may go on in the next block.
                    if (j == filled && !eof) {
                        // Up to five characters, the length of "false", it may still be a literal,
                        // or grow past one, as "false" would into "falsely". Leaving scan at its
                        // first byte keeps it from the parser and has it examined again from its
                        // start once more bytes are there.
                        if (j - i <= 5) {
                            scan = i;
                            return i;
                        }
                        // Longer than any literal, so it can be passed on at once. LongWord skips
                        // the rest of it in the next block, where a tail such as "TRUE" would
                        // otherwise look like a word of its own.
                        state = LongWord;
                    } else {
                        LowerCaseLiteral(i, j - i);
                    }
                    i = j;
                    break;
                }
                ++i;
                break;
            case Slash:
                if (c == '/' || c == '*') {
                    state = c == '/' ? LineComment : BlockComment;
                    ++i;
                } else {
                    // The byte is not consumed but judged again as Normal, so a quote after a
                    // stray slash still opens a string.
                    state = Normal;
                }
                break;
            case String:
                if (c == '\\')
                    state = Escape;
                else if (c == '"')
                    state = Normal;
                ++i;
                break;
            case Escape:
                state = String;
                ++i;
                break;
            case LineComment:
                if (c == '\n')
                    state = Normal;
                ++i;
                break;
            case BlockComment:
            case BlockStar:
                if (c == '/' && state == BlockStar)
                    state = Normal;
                else
                    state = c == '*' ? BlockStar : BlockComment;
                ++i;
                break;
            case LongWord:
                if (IsWordChar(c))
                    ++i;
                else
                    state = Normal;
                break;
            }
        }
        // After a prefix error the parser gets only the bytes before the fault and then sees the
        // end of the input; Refill reads no more.
        if (stopped)
            return scan = i;
        scan = i;
        // Reached with the input used up: if the state is still a Prefix one, no root was found,
        // and the state tells which message fits. An error already recorded is kept.
        if (eof && i == filled && prefixError.empty()) {
            if (state == PrefixBlockComment || state == PrefixBlockStar)
                prefixError = "parse error: the document ends inside a comment";
            else if (state == PrefixSlash)
                PrefixFails(slashAt);
            else if (state == Prefix || state == PrefixLineComment)
                prefixError = "parse error: the document holds no object or array";
        }
        return i;
    }

    // Works in place, which is possible because a literal and its replacement have the same
    // length, so no position shifts.
    void LowerCaseLiteral(size_t at, size_t len)
    {
        static const char* const literals[] = {"true", "false", "null"};
        for (const char* lit : literals) {
            if (std::strlen(lit) != len)
                continue;
            bool same = true;
            // Setting bit 0x20 lower-cases an ASCII letter: 'T' (0x54) becomes 't' (0x74). Digits
            // stay as they are and '_' becomes 0x7F, so neither can match a letter.
            for (size_t k = 0; k < len && same; ++k)
                same = (buffer[at + k] | 0x20) == lit[k];
            if (same) {
                std::memcpy(&buffer[at], lit, len);
                return;
            }
        }
    }

    wxInputStream& stream;
    std::vector<char> buffer;
    // Between calls pos <= ready <= scan <= filled holds, all of them indexes into buffer. Refill
    // moves them together when it drops used bytes.
    size_t pos = 0;     // next byte for the parser
    size_t ready = 0;   // end of the bytes the parser may have
    size_t scan = 0;    // end of the bytes filtered
    size_t filled = 0;  // end of the bytes read
    size_t offset = 0;  // position in the file of buffer[0]
    bool eof = false;
    bool readError = false;
    bool stopped = false;
    State state = Prefix;
    size_t line = 1;
    size_t lineStart = 0;  // position in the file of the current line's start
    // Position in the file of the last '/' met before the root, kept because the fault shows only
    // at the next byte or at the end of the input.
    size_t slashAt = 0;
    wxString prefixError;
};

// Passes events on, keeping the parser's error for the log.
class ErrorKeeper : public JSONEvents {
public:
    explicit ErrorKeeper(JSONEvents& to) : to(to) {}
    std::string error;

    // The forwarded results matter: a false from the wrapped handler stops the parser.
    bool null() override { return to.null(); }
    bool boolean(bool val) override { return to.boolean(val); }
    bool number_integer(number_integer_t val) override { return to.number_integer(val); }
    bool number_unsigned(number_unsigned_t val) override { return to.number_unsigned(val); }
    bool number_float(number_float_t val, const string_t& s) override { return to.number_float(val, s); }
    bool string(string_t& val) override { return to.string(val); }
    bool binary(binary_t& val) override { return to.binary(val); }
    bool start_object(std::size_t elements) override { return to.start_object(elements); }
    bool key(string_t& val) override { return to.key(val); }
    bool end_object() override { return to.end_object(); }
    bool start_array(std::size_t elements) override { return to.start_array(elements); }
    bool end_array() override { return to.end_array(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override
    {
        // The message is copied because the exception belongs to the parser. The event is not
        // passed on, so the wrapped handler's own parse_error is not called; its owner learns of
        // the failure from the result of ReadEvents.
        error = ex.what();
        return false;
    }

private:
    JSONEvents& to;
};

// Events into a JSONTreeBuilder.
class TreeEvents : public JSONEvents {
public:
    // The builder keeps a pointer to value, so value must stay in place until the last event.
    explicit TreeEvents(JSONValue& value) { builder.Start(value); }

    bool null() override { return Put(nullptr); }
    bool boolean(bool val) override { return Put(val); }
    bool number_integer(number_integer_t val) override { return Put(val); }
    bool number_unsigned(number_unsigned_t val) override { return Put(val); }
    bool number_float(number_float_t val, const string_t&) override { return Put(val); }
    // The parser hands its string over as a modifiable reference, so it can be moved into the tree
    // without a copy.
    bool string(string_t& val) override { return Put(std::move(val)); }
    bool binary(binary_t& val) override { return Put(JSONValue::binary(std::move(val))); }
    bool start_object(std::size_t) override
    {
        builder.StartObject();
        return true;
    }
    bool key(string_t& val) override
    {
        builder.Key(val);
        return true;
    }
    bool end_object() override
    {
        builder.EndContainer();
        return true;
    }
    bool start_array(std::size_t) override
    {
        builder.StartArray();
        return true;
    }
    bool end_array() override
    {
        builder.EndContainer();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        return false;
    }

private:
    // Always true, so building a tree never stops the parser.
    bool Put(JSONValue&& value)
    {
        builder.Value(std::move(value));
        return true;
    }
    JSONTreeBuilder builder;
};

} // namespace

// ---- Events ----

void JSONTreeBuilder::Start(JSONValue& target)
{
    // Clears what an earlier document left, so a builder can be started again. The target is
    // written to only when the first value or container arrives.
    root = &target;
    open.clear();
    member = nullptr;
    done = false;
}

// Stores value where the next one belongs and returns its address: the root when nothing is open,
// the end of an open array, or the member chosen by the last Key. The addresses in open stay good
// because only the innermost container grows; a push_back may move its earlier elements, but those
// are closed by then.
JSONValue* JSONTreeBuilder::Place(JSONValue&& value)
{
    if (open.empty()) {
        *root = std::move(value);
        return root;
    }
    JSONValue& top = *open.back();
    if (top.is_array()) {
        top.push_back(std::move(value));
        return &top.back();
    }
    *member = std::move(value);
    return member;
}

void JSONTreeBuilder::Value(JSONValue&& value)
{
    Place(std::move(value));
    // A plain value completes the document only when it is the root itself.
    done = open.empty();
}

void JSONTreeBuilder::StartObject()
{
    // For {"a":[1,2]} this places the root object and opens it, Key makes the member a, StartArray
    // replaces that member by an array and opens it, and 1 and 2 are appended there. Two
    // EndContainer calls then empty the stack and set done.
    open.push_back(Place(JSONValue::object()));
}

void JSONTreeBuilder::StartArray()
{
    open.push_back(Place(JSONValue::array()));
}

void JSONTreeBuilder::Key(std::string& key)
{
    // Needs an open object on top of the stack. The member is created as null, or found again when
    // the key is repeated, in which case the later value replaces the earlier one.
    member = &(*open.back())[key];
}

void JSONTreeBuilder::EndContainer()
{
    // Needs an open container, since popping an empty vector is undefined. Objects and arrays
    // close alike, as the stack holds only addresses.
    open.pop_back();
    done = open.empty();
}

// Parses the stream and sends its events as they come, so the receiver may already have had part
// of a document when false is returned.
bool wxJSONFile::ReadEvents(wxInputStream& stream, JSONEvents& events)
{
    static const char* const func = "wxJSONFile::LoadFromFile";
    if (!stream.IsOk()) {
        LogErrorIn(func, "JSON file input stream error!");
        return false;
    }
    JsonSource source(stream);
    ErrorKeeper keeper(events);
    wxString error;
    bool parsed = false;
    try {
        source.Start();
        // The last two arguments make the parser insist that nothing but blanks and comments
        // follows the root, and make it skip comments.
        parsed = JSONValue::sax_parse(source.begin(), source.end(), &keeper,
                                      JSONValue::input_format_t::json, true, true);
    } catch (const std::exception& e) {
        error = wxString::FromUTF8(e.what());
    }
    // A failed read looks like an early end to the parser, so its complaint would only mislead;
    // this test comes first.
    if (source.ReadError()) {
        LogErrorIn(func, "JSON file input stream error!");
        return false;
    }
    // A prefix error likewise cuts the input short, so it takes precedence over the message the
    // parser gives for the shortened text.
    if (!source.PrefixError().empty())
        error = source.PrefixError();
    else if (error.empty() && !keeper.error.empty())
        error = ParserMessage(keeper.error.c_str());
    // No message with parsed false means that the receiver stopped the parse itself; that is
    // returned without logging.
    if (error.empty())
        return parsed;
    LogErrorIn(func, error);
    LogErrorIn(func, "ERROR: the JSON document is not well-formed");
    return false;
}

// Sends the events for value in document order, keeping open containers on its own stack, so deep
// nesting does not use up the call stack. The handlers' results are ignored: a false does not stop
// the replay.
void wxJSONFile::ReplayEvents(const JSONValue& value, JSONEvents& events)
{
    struct Open {
        const JSONValue* container;
        JSONValue::const_iterator next;
    };
    std::vector<Open> open;
    auto deliver = [&](const JSONValue& v) {
        switch (v.type()) {
        case JSONValue::value_t::object:
            events.start_object(v.size());
            open.push_back({&v, v.begin()});
            break;
        case JSONValue::value_t::array:
            events.start_array(v.size());
            open.push_back({&v, v.begin()});
            break;
        case JSONValue::value_t::string: {
            // The handler may change or move away the string it gets, so it is given a copy and
            // the const value stays intact.
            std::string text = v.get<std::string>();
            events.string(text);
            break;
        }
        case JSONValue::value_t::boolean:
            events.boolean(v.get<bool>());
            break;
        case JSONValue::value_t::number_integer:
            events.number_integer(v.get<JSONValue::number_integer_t>());
            break;
        case JSONValue::value_t::number_unsigned:
            events.number_unsigned(v.get<JSONValue::number_unsigned_t>());
            break;
        case JSONValue::value_t::number_float:
            // The parser passes the number's source text here; a value in memory has none, so the
            // text is empty.
            events.number_float(v.get<double>(), std::string());
            break;
        case JSONValue::value_t::binary: {
            JSONValue::binary_t bytes = v.get_binary();
            events.binary(bytes);
            break;
        }
        default:
            events.null();
        }
    };
    deliver(value);
    while (!open.empty()) {
        Open& top = open.back();
        if (top.next == top.container->end()) {
            if (top.container->is_object())
                events.end_object();
            else
                events.end_array();
            open.pop_back();
            continue;
        }
        const JSONValue& child = *top.next;
        if (top.container->is_object()) {
            std::string key = top.next.key();
            events.key(key);
        }
        // Must come before deliver, which may push onto open and move its elements, leaving top
        // dangling. child refers into the value, not the stack, and stays good.
        ++top.next;
        deliver(child);
    }
}

bool wxJSONFile::LoadFromFile(wxInputStream& stream, JSONValue& value)
{
    // Reset before and again after a failure, so the caller gets either the complete document or
    // null, never a partial tree.
    value = JSONValue();
    TreeEvents events(value);
    if (ReadEvents(stream, events))
        return true;
    value = JSONValue();
    return false;
}

std::string wxJSONFile::StyledText(const JSONValue& value)
{
    std::string out;
    AppendStyled(out, value, 0);
    return out;
}

bool wxJSONFile::SaveToFile(wxFileName fileName, const JSONValue& value)
{
    static const char* const func = "wxJSONFile::SaveToFile";
    const wxString path = fileName.GetFullPath();
    const wxString failed = "Error saving to JSON file:\n" + path;
    if (!fileName.IsOk()) {
        LogErrorIn(func, failed);
        return false;
    }

    std::string text;
    try {
        // The text is complete before the file is touched, so an exception here, such as running
        // out of memory, leaves an existing file as it was.
        text = StyledText(value);
    } catch (const std::exception& e) {
        LogErrorIn(func, wxString::FromUTF8(e.what()));
        LogErrorIn(func, failed);
        return false;
    }
    text += '\n';

    // Written to a new file that replaces the old one only when complete.
    static const unsigned char bom[3] = {0xEF, 0xBB, 0xBF};
    // The callback returns false on a short write, such as on a full disk. The mark it writes
    // first is the one JsonSource::Start skips on loading.
    const SaveOutcome saved = SaveReplacingStdio(path, [&](FILE* file) {
        return std::fwrite(bom, 1, sizeof bom, file) == sizeof bom &&
               std::fwrite(text.data(), 1, text.size(), file) == text.size();
    });
    if (saved == SaveOutcome::OpenFailed) {
        OpenFailedMessage(path);
        LogErrorIn(func, failed);
        return false;
    }
    // Outcomes other than OpenFailed and Saved are all reported as write errors.
    if (saved != SaveOutcome::Saved) {
        FileWriteErrorMessage(path);
        LogErrorIn(func, failed);
        return false;
    }
    return true;
}

// Gives a member as display text. When value is no object or has no such key, text is left
// untouched, so a caller can put a default in it beforehand. A member that is null does overwrite
// it, with "null".
void GetJSONStringMember(const JSONValue& value, wxString key, wxString& text)
{
    if (!value.is_object())
        return;
    const auto it = value.find(ToUtf8(key));
    if (it == value.end())
        return;
    const JSONValue& member = *it;
    switch (member.type()) {
    case JSONValue::value_t::string:
        text = wxString::FromUTF8(member.get_ref<const std::string&>());
        break;
    case JSONValue::value_t::boolean:
        text = member.get<bool>() ? "true" : "false";
        break;
    case JSONValue::value_t::number_integer:
    case JSONValue::value_t::number_unsigned:
    case JSONValue::value_t::number_float: {
        std::string number;
        // Uses the same format as saving, so the text matches what StyledText writes for this
        // number.
        AppendNumber(number, member);
        text = wxString::FromUTF8(number);
        break;
    }
    case JSONValue::value_t::array:
        // Containers are shown only by their size: an array of three elements gives "[3]" and an
        // object with two members gives "{2}".
        text = wxString::FromUTF8(cnum::Format("[%zu]", member.size()));
        break;
    case JSONValue::value_t::object:
        text = wxString::FromUTF8(cnum::Format("{%zu}", member.size()));
        break;
    default:
        text = "null";
    }
}
