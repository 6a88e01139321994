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

namespace {

// An error record carrying the qualified name of the reporting operation.
void LogErrorIn(const char* func, const wxString& text)
{
    if (wxLog::IsLevelEnabled(wxLOG_Error, wxLOG_COMPONENT))
        wxLogger(wxLOG_Error, __FILE__, __LINE__, func, wxLOG_COMPONENT).Log("%s", text);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Skips white space and comments from pos. Returns false when a block
// comment has no end.
bool SkipBlankAndComments(const std::string& text, size_t& pos)
{
    const size_t n = text.size();
    while (pos < n) {
        const char c = text[pos];
        if (IsBlank(c)) {
            ++pos;
        } else if (c == '/' && pos + 1 < n && text[pos + 1] == '/') {
            pos = text.find('\n', pos + 2);
            if (pos == std::string::npos)
                pos = n;
        } else if (c == '/' && pos + 1 < n && text[pos + 1] == '*') {
            const size_t end = text.find("*/", pos + 2);
            if (end == std::string::npos) {
                pos = n;
                return false;
            }
            pos = end + 2;
        } else {
            break;
        }
    }
    return true;
}

void LineAndColumn(const std::string& text, size_t pos, size_t& line, size_t& column)
{
    line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < pos && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    column = pos - lineStart + 1;
}

// Lower-cases the words True, FALSE, Null and the like outside strings and
// comments so that the strict parser takes them; everything else is left to
// the parser to judge.
void LowerCaseLiterals(std::string& text, size_t pos)
{
    static const char* const literals[] = {"true", "false", "null"};
    const size_t n = text.size();
    while (pos < n) {
        const char c = text[pos];
        if (c == '"') {
            ++pos;
            while (pos < n && text[pos] != '"') {
                if (text[pos] == '\\')
                    ++pos;
                ++pos;
            }
            ++pos;
        } else if (c == '/' && pos + 1 < n && (text[pos + 1] == '/' || text[pos + 1] == '*')) {
            if (!SkipBlankAndComments(text, pos))
                return;
        } else if (IsLetter(c)) {
            size_t end = pos;
            while (end < n && (IsLetter(text[end]) || (text[end] >= '0' && text[end] <= '9') || text[end] == '_'))
                ++end;
            const size_t len = end - pos;
            for (const char* lit : literals) {
                if (std::strlen(lit) != len)
                    continue;
                bool same = true;
                for (size_t i = 0; i < len && same; ++i)
                    same = (text[pos + i] | 0x20) == lit[i];
                if (same) {
                    std::memcpy(&text[pos], lit, len);
                    break;
                }
            }
            pos = end;
        } else {
            ++pos;
        }
    }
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
    if (message.empty() && *text) {
        // The message quotes the offending bytes, which may not be UTF-8.
        for (const char* p = text; *p; ++p)
            message += (static_cast<unsigned char>(*p) < 0x80) ? wxUniChar(*p) : wxUniChar('?');
    }
    return message;
}

std::string ToUtf8(const wxString& text)
{
    const wxScopedCharBuffer buffer = text.utf8_str();
    return std::string(buffer.data(), buffer.length());
}

void AppendEscaped(std::string& out, const std::string& text)
{
    out += '"';
    for (const char ch : text) {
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
    default:
        out += "null";
    }
}

} // namespace

bool wxJSONFile::LoadFromFile(wxInputStream& stream, JSONValue& value)
{
    static const char* const func = "wxJSONFile::LoadFromFile";
    value = JSONValue();
    if (!stream.IsOk()) {
        LogErrorIn(func, "JSON file input stream error!");
        return false;
    }

    std::string text;
    const wxFileOffset length = stream.GetLength();
    if (length > 0)
        text.reserve(static_cast<size_t>(length));
    char buffer[65536];
    for (;;) {
        stream.Read(buffer, sizeof buffer);
        const size_t got = stream.LastRead();
        text.append(buffer, got);
        if (got == 0 || stream.GetLastError() != wxSTREAM_NO_ERROR)
            break;
    }
    if (stream.GetLastError() == wxSTREAM_READ_ERROR) {
        LogErrorIn(func, "JSON file input stream error!");
        return false;
    }

    size_t start = 0;
    if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0)
        start = 3;
    size_t pos = start;
    wxString error;
    if (!SkipBlankAndComments(text, pos)) {
        error = "parse error: the document ends inside a comment";
    } else if (pos >= text.size()) {
        error = "parse error: the document holds no object or array";
    } else if (text[pos] != '{' && text[pos] != '[') {
        size_t line, column;
        LineAndColumn(text, pos, line, column);
        error = wxString::FromUTF8(cnum::Format(
            "parse error at line %zu, column %zu: the document must start with '{' or '['",
            line, column));
    } else {
        LowerCaseLiterals(text, pos);
        try {
            value = JSONValue::parse(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(),
                                     nullptr, true, true);
            return true;
        } catch (const JSONValue::exception& e) {
            error = ParserMessage(e.what());
        } catch (const std::exception& e) {
            error = wxString::FromUTF8(e.what());
        }
        value = JSONValue();
    }
    LogErrorIn(func, error);
    LogErrorIn(func, "ERROR: the JSON document is not well-formed");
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
        text = StyledText(value);
    } catch (const std::exception& e) {
        LogErrorIn(func, wxString::FromUTF8(e.what()));
        LogErrorIn(func, failed);
        return false;
    }
    text += '\n';

    // Written to a new file that replaces the old one only when complete.
    static const unsigned char bom[3] = {0xEF, 0xBB, 0xBF};
    const SaveOutcome saved = SaveReplacingStdio(path, [&](FILE* file) {
        return std::fwrite(bom, 1, sizeof bom, file) == sizeof bom &&
               std::fwrite(text.data(), 1, text.size(), file) == text.size();
    });
    if (saved == SaveOutcome::OpenFailed) {
        OpenFailedMessage(path);
        LogErrorIn(func, failed);
        return false;
    }
    if (saved != SaveOutcome::Saved) {
        FileWriteErrorMessage(path);
        LogErrorIn(func, failed);
        return false;
    }
    return true;
}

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
        AppendNumber(number, member);
        text = wxString::FromUTF8(number);
        break;
    }
    case JSONValue::value_t::array:
        text = wxString::FromUTF8(cnum::Format("[%zu]", member.size()));
        break;
    case JSONValue::value_t::object:
        text = wxString::FromUTF8(cnum::Format("{%zu}", member.size()));
        break;
    default:
        text = "null";
    }
}
