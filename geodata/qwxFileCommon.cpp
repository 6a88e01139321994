#include "qwxFileCommon.h"

#include "CNumbers.h"

#include <wx/convauto.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include <glib.h>

#include <sys/stat.h>
#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

// ---- Text and tokens ----

void TrimLeftChars(wxString& text, const wxString& chars)
{
    if (chars.empty())
        return;
    size_t n = 0;
    for (auto it = text.begin(); it != text.end() && chars.find(*it) != wxString::npos; ++it)
        ++n;
    if (n)
        text.erase(0, n);
}

void TrimRightChars(wxString& text, const wxString& chars)
{
    if (chars.empty())
        return;
    size_t len = text.length();
    while (len > 0 && chars.find(text[len - 1]) != wxString::npos)
        --len;
    if (len < text.length())
        text.erase(len);
}

namespace {

bool IsAscii(const char* s)
{
    for (; *s; ++s)
        if (static_cast<unsigned char>(*s) > 127)
            return false;
    return true;
}

bool InAsciiSet(wxUniChar c, const char* set)
{
    wxUint32 v = c.GetValue();
    if (v == 0 || v > 127)
        return false;
    for (const char* p = set; *p; ++p)
        if (static_cast<wxUint32>(*p) == v)
            return true;
    return false;
}

} // namespace

void TrimLeftChars(wxString& text, const char* chars)
{
    if (!chars || !IsAscii(chars)) {
        TrimLeftChars(text, wxString::FromUTF8(chars ? chars : ""));
        return;
    }
    size_t n = 0;
    for (auto it = text.begin(); it != text.end() && InAsciiSet(*it, chars); ++it)
        ++n;
    if (n)
        text.erase(0, n);
}

void TrimRightChars(wxString& text, const char* chars)
{
    if (!chars || !IsAscii(chars)) {
        TrimRightChars(text, wxString::FromUTF8(chars ? chars : ""));
        return;
    }
    size_t len = text.length();
    while (len > 0 && InAsciiSet(text[len - 1], chars))
        --len;
    if (len < text.length())
        text.erase(len);
}

namespace {

// The front of text that a C number conversion could use: leading white
// space, then the characters a number (decimal, hexadecimal, "inf",
// "nan(...)") can hold. Everything is ASCII, so the count consumed by the
// conversion is also the count of characters.
std::string NumberPrefix(const wxString& text)
{
    std::string s;
    bool leading = true;
    for (wxUniChar c : text) {
        wxUint32 v = c.GetValue();
        if (v == 0 || v > 127)
            break;
        char ch = static_cast<char>(v);
        bool space = ch == ' ' || (ch >= '\t' && ch <= '\r');
        if (leading && space) {
            s.push_back(ch);
            continue;
        }
        leading = false;
        bool numberChar = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') ||
                          (ch >= 'A' && ch <= 'Z') || ch == '+' || ch == '-' || ch == '.' ||
                          ch == '(' || ch == ')' || ch == '_';
        if (!numberChar)
            break;
        s.push_back(ch);
    }
    return s;
}

// Drops the consumed characters and, when asked, the one after them.
void ConsumeFront(wxString& text, size_t consumed, bool skipSeparator)
{
    size_t restLen = text.length() - consumed;
    if (restLen < 2)
        text.clear();
    else
        text.erase(0, consumed + (skipSeparator ? 1 : 0));
}

} // namespace

int ParseInt(wxString& text)
{
    TrimLeftChars(text, " \t");
    std::string s = NumberPrefix(text);
    char* end = nullptr;
    long long v = cnum::StrToLL(s.c_str(), &end, 10);
    size_t consumed = static_cast<size_t>(end - s.c_str());
    // long is 64 bits here; the value is a 32-bit int wherever it is read.
    if (v > INT32_MAX)
        v = INT32_MAX;
    else if (v < INT32_MIN)
        v = INT32_MIN;
    ConsumeFront(text, consumed, true);
    return static_cast<int>(v);
}

double ParseDouble(wxString& text, bool skipSeparator)
{
    TrimLeftChars(text, " \t");
    std::string s = NumberPrefix(text);
    char* end = nullptr;
    double v = cnum::StrToD(s.c_str(), &end);
    size_t consumed = static_cast<size_t>(end - s.c_str());
    ConsumeFront(text, consumed, skipSeparator);
    return v;
}

wxString NextToken(wxString& text, wxUniChar delimiter)
{
    wxString token;
    bool quoted = false;
    wxUniChar previous = ' ';
    size_t taken = 0;
    const size_t len = text.length();
    bool finished = false;
    for (auto it = text.begin(); it != text.end() && !finished; ++it) {
        wxUniChar c = *it;
        ++taken;
        if (c == '"') {
            bool wasQuoted = quoted;
            quoted = !quoted;
            // A quote right after the one that closed a quoted part is an
            // escaped quote.
            if (!wasQuoted && previous == '"')
                token += '"';
            if (delimiter == '"' && wasQuoted)
                finished = true;
            previous = c;
        } else {
            if (c == delimiter && !quoted)
                finished = true;
            else
                token += c;
            previous = c;
        }
    }
    if (taken >= len)
        text.clear();
    else
        text.erase(0, taken);
    return token;
}

wxArrayString SplitLines(const wxString& text)
{
    wxArrayString lines;
    wxString rest = text;
    while (!rest.empty())
        lines.Add(NextToken(rest, '\n'));
    return lines;
}

wxString CsvQuote(const wxString& text)
{
    wxString s = text;
    s.Replace("\r\n", "\n");
    s.Replace("\"", "\"\"");
    return "\"" + s + "\"";
}

namespace {

wxUint32 FoldChar(wxUniChar ch)
{
    static const locale_t folding = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    const wint_t c = static_cast<wint_t>(ch.GetValue());
    return static_cast<wxUint32>(folding ? towlower_l(c, folding) : towlower(c));
}

} // namespace

wxString FoldCase(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
        out += wxUniChar(FoldChar(*it));
    return out;
}

int CompareNoCase(const wxString& a, const wxString& b)
{
    auto ia = a.begin();
    auto ib = b.begin();
    for (; ia != a.end() && ib != b.end(); ++ia, ++ib) {
        const wxUint32 ca = FoldChar(*ia);
        const wxUint32 cb = FoldChar(*ib);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (ia == a.end())
        return ib == b.end() ? 0 : -1;
    return 1;
}

namespace {
struct GFreeDeleter {
    void operator()(gchar* p) const { g_free(p); }
};
using GText = std::unique_ptr<gchar, GFreeDeleter>;
}  // namespace

std::string FoldName(const wxString& name, bool dropAccents)
{
    const wxScopedCharBuffer utf8 = name.utf8_str();
    GText folded(g_utf8_casefold(utf8.data(), static_cast<gssize>(utf8.length())));
    if (!folded) return std::string(utf8.data(), utf8.length());
    if (!dropAccents) return folded.get();
    GText decomposed(g_utf8_normalize(folded.get(), -1, G_NORMALIZE_NFKD));
    if (!decomposed) return folded.get();
    std::string key;
    key.reserve(std::strlen(decomposed.get()));
    for (const gchar* p = decomposed.get(); *p; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if (g_unichar_type(c) == G_UNICODE_NON_SPACING_MARK) continue;
        key.append(p, static_cast<size_t>(g_utf8_next_char(p) - p));
    }
    return key;
}

int CompareNamesFolded(const wxString& a, const wxString& b)
{
    for (const bool dropAccents : {true, false}) {
        const int c = FoldName(a, dropAccents).compare(FoldName(b, dropAccents));
        if (c != 0) return c < 0 ? -1 : 1;
    }
    return 0;
}

wxString ColourToText(PackedColour colour)
{
    if (!colour.IsOk())
        return "0,0,0";
    return wxString::FromAscii(cnum::Format("%i,%i,%i", int(colour.Red()), int(colour.Green()),
                                            int(colour.Blue())).c_str());
}

wxString MakeSafeFileName(const wxString& text)
{
    static const wxString dashed = "/\\:*?\"<>|";
    const wxString forbidden = wxFileName::GetForbiddenChars(wxPATH_NATIVE);
    wxString out;
    out.reserve(text.length());
    for (wxUniChar c : text) {
        wxUint32 v = c.GetValue();
        if (v > 127) {
            // Names must not depend on the platform's string width: a
            // character outside the basic plane counts as the two units it
            // takes in UTF-16.
            out += (v > 0xFFFF) ? "__" : "_";
            continue;
        }
        if (dashed.find(c) != wxString::npos)
            c = '-';
        else if (c == ' ')
            c = '_';
        else if (forbidden.find(c) != wxString::npos)
            c = '-';
        v = c.GetValue();
        if (v >= 33 && v <= 126)
            out += c;
    }
    TrimLeftChars(out, "_-");
    TrimRightChars(out, "_-");
    if (out.length() > 200)
        out.Truncate(200);
    return out;
}

// ---- Paths ----

namespace {

bool NormalisePath(const wxString& path, wxFileName& fn)
{
    if (path.empty())
        return false;
    fn.Assign(path);
    // No environment-variable expansion: '$' is an ordinary character in
    // file names here, and a name must not lead somewhere else.
    return fn.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE |
                        wxPATH_NORM_LONG | wxPATH_NORM_SHORTCUT);
}

} // namespace

wxString GetFileFolder(const wxString& path)
{
    wxFileName fn;
    if (!NormalisePath(path, fn))
        return wxString();
    wxString folder = fn.GetPath(wxPATH_GET_VOLUME);
    if (folder.empty() && fn.IsAbsolute())
        folder = wxFileName::GetPathSeparator();
    return folder;
}

wxString GetFileFullName(const wxString& path)
{
    wxFileName fn;
    if (!NormalisePath(path, fn))
        return wxString();
    return fn.GetFullName();
}

wxString GetFileExt(const wxString& path)
{
    wxFileName fn;
    if (!NormalisePath(path, fn))
        return wxString();
    return fn.GetExt();
}

wxString StripFileExt(const wxString& path, const wxString& suffix)
{
    wxString result = path;
    const wxUniChar separator = wxFileName::GetPathSeparator();
    auto pos = [](size_t p) { return p == wxString::npos ? -1L : static_cast<long>(p); };
    long lastSep = pos(path.rfind(separator));
    long lastDot = pos(path.rfind('.'));
    long suffixAt = suffix.empty() ? -1L : pos(path.find(suffix));
    if (lastDot > 0 && lastDot > lastSep) {
        if (suffix.empty())
            result = path.Left(lastDot);
        else if (suffixAt > 0 && suffixAt > lastSep)
            result = path.Left(suffixAt);
        TrimRightChars(result, ".");
    }
    return result;
}

wxString GetDefaultFolder(const wxString& folder)
{
    wxString candidate = folder;
    while (!candidate.empty() && !wxDirExists(candidate)) {
        wxFileName fn = wxFileName::DirName(candidate);
        if (fn.GetDirCount() == 0)
            break;
        fn.RemoveLastDir();
        candidate = fn.GetPath(wxPATH_GET_VOLUME);
        if (candidate.empty() && fn.IsAbsolute())
            candidate = wxFileName::GetPathSeparator();
    }
    bool useDocuments = candidate.empty() || !wxFileName(candidate).IsAbsolute() ||
                        wxFileName::DirName(candidate).GetDirCount() == 0 ||
                        !wxDirExists(candidate);
    if (useDocuments)
        return wxStandardPaths::Get().GetAppDocumentsDir();
    return candidate;
}

bool IsUnicodeScalar(wxUniChar c)
{
    const wxUniChar::value_type v = c.GetValue();
    return v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF);
}

void ReplaceInvalidCodePoints(wxString& text)
{
    for (wxString::iterator i = text.begin(); i != text.end(); ++i)
        if (!IsUnicodeScalar(*i))
            *i = wxUniChar(0xFFFD);
}

namespace {

// Builds a text in pieces through the standard string under wxString, whose
// allocations throw std::bad_alloc: the toolkit's conversions (FromAscii,
// FromUTF8, a wxMBConv into a wxString) write through a failed allocation.
class TextBuilder {
public:
    explicit TextBuilder(size_t reserve) { text.reserve(reserve); }
    void Put(wchar_t c)
    {
        piece[used++] = c;
        if (used == std::size(piece))
            Flush();
    }
    wxString Take()
    {
        Flush();
        return std::move(text);
    }

private:
    wxString text;
    wchar_t piece[1024];
    size_t used = 0;

    void Flush()
    {
        text.append(piece, used);
        used = 0;
    }
};

} // namespace

wxString FromLatin1(const char* data, size_t len)
{
    TextBuilder text(len);
    for (size_t i = 0; i < len; ++i)
        text.Put(static_cast<wchar_t>(static_cast<unsigned char>(data[i])));
    return text.Take();
}

wxString FromStrictUTF8(const char* data, size_t len)
{
    const auto* b = reinterpret_cast<const unsigned char*>(data);
    TextBuilder text(len);
    size_t i = 0;
    while (i < len) {
        const unsigned char lead = b[i];
        if (lead < 0x80) {
            text.Put(static_cast<wchar_t>(lead));
            ++i;
            continue;
        }
        // RFC 3629: the second byte's range excludes overlong forms,
        // surrogates and values past U+10FFFF.
        size_t n = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        uint32_t c = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            n = 2;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            n = 3;
            c = lead & 0x0F;
            if (lead == 0xE0)
                lo = 0xA0;
            else if (lead == 0xED)
                hi = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            n = 4;
            c = lead & 0x07;
            if (lead == 0xF0)
                lo = 0x90;
            else if (lead == 0xF4)
                hi = 0x8F;
        } else {
            return wxString();
        }
        if (len - i < n || b[i + 1] < lo || b[i + 1] > hi)
            return wxString();
        for (size_t k = 1; k < n; ++k) {
            if ((b[i + k] & 0xC0) != 0x80)
                return wxString();
            c = (c << 6) | (b[i + k] & 0x3F);
        }
        text.Put(static_cast<wchar_t>(c));
        i += n;
    }
    return text.Take();
}

wxString FromFallbackEncoding(const char* data, size_t len)
{
    const wxFontEncoding enc = wxConvAuto::GetFallbackEncoding();
    if (len > 0 && enc != wxFONTENCODING_DEFAULT && enc != wxFONTENCODING_MAX) {
        wxCSConv conv(enc);
        if (conv.IsOk()) {
            // Into a buffer of our own, sized by the converter and checked
            // against the most an encoding of bytes can give (one character
            // a byte).
            const size_t need = conv.ToWChar(nullptr, 0, data, len);
            if (need != wxCONV_FAILED && need > 0 && need <= len) {
                std::wstring wide(need, L'\0');
                if (conv.ToWChar(wide.data(), need, data, len) == need) {
                    wxString text;
                    text.assign(wide.data(), need);
                    ReplaceInvalidCodePoints(text);
                    return text;
                }
            }
        }
    }
    // Latin-1 decodes every byte.
    return FromLatin1(data, len);
}

size_t ReadBlockSize(FILE* file, size_t maxBlock)
{
    maxBlock = std::max<size_t>(maxBlock, 1);
    if (file == nullptr)
        return maxBlock;
    off_t size = 0;
    const long at = std::ftell(file);
    struct stat st;
    if (fileno(file) >= 0) {
        if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode))
            return maxBlock;
        size = st.st_size;
    } else {
        // A stream of our own (no descriptor): it can tell its size by seeking.
        if (at < 0 || std::fseek(file, 0, SEEK_END) != 0)
            return maxBlock;
        size = std::ftell(file);
        if (std::fseek(file, at, SEEK_SET) != 0 || size < 0)
            return maxBlock;
    }
    const off_t left = size - std::max<off_t>(at, 0);
    if (left < 0 || static_cast<unsigned long long>(left) >= maxBlock)
        return maxBlock;
    return static_cast<size_t>(left) + 1;
}

bool CanWriteFile(const wxFileName& file)
{
    if (!file.IsOk()) {
        wxLogError("Error - invalid filename:\n%s\n", file.GetFullPath());
        return false;
    }
    wxFileName fn = file;
    if (fn.IsRelative())
        fn.MakeAbsolute();
    const wxString fullPath = fn.GetFullPath();
    const wxString folder = fn.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
    if (!wxDirExists(folder)) {
        wxLogError("Error - folder does not exist:\n%s\n", fullPath);
        return false;
    }
    if (!wxFileName::IsDirWritable(folder)) {
        wxLogError("Error - no write permission on this folder:\n%s\n", fullPath);
        return false;
    }
    if (fn.FileExists() && !fn.IsFileWritable()) {
        wxLogError("Error - File is in use, or you do not have write permission:\n%s\n", fullPath);
        return false;
    }
    return true;
}

// ---- File messages ----

void OpenFailedMessage(const wxString& path)
{
    wxLogError("Error - Failed to open file:\n%s", path);
}

void FileNotFoundMessage(const wxString& path)
{
    wxLogError("Error - File not found:\n%s", path);
}

void FileWriteErrorMessage(const wxString& path)
{
    wxLogError("Error Writing to File:\n%s", path);
}

size_t WriteUtf8Bom(wxFFile& file)
{
    static const unsigned char bom[3] = {0xEF, 0xBB, 0xBF};
    return file.Write(bom, sizeof bom);
}
