#include "LabelText.h"

#include "LayerSnapshots.h"

#include <wx/string.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Whether a code unit continues the code point before it: a UTF-8
// continuation byte, the low half of a UTF-16 surrogate pair. A text that
// is not valid is cut only at units that do not continue a sequence.
inline bool Continues(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
inline bool Continues(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
inline bool Continues(wchar_t c)
{
    if constexpr (sizeof(wchar_t) == 2)
        return Continues(static_cast<char16_t>(c));
    else
        return false;  // UTF-32: a unit is a code point
}

// The first line break at or after `from`, else `length`. Through
// memchr/wmemchr: a label may be one line of megabytes.
template <typename Char>
size_t NextBreak(const Char* text, size_t from, size_t length)
{
    const Char* at = std::char_traits<Char>::find(text + from, length - from, Char('\n'));
    return at ? static_cast<size_t>(at - text) : length;
}

// The start of the line that ends at `end`: just after the last line break
// before it, else 0. Backwards in blocks, each searched forwards.
template <typename Char>
size_t LineStart(const Char* text, size_t end)
{
    constexpr size_t kBlock = 256;
    while (end > 0) {
        const size_t begin = end > kBlock ? end - kBlock : 0;
        if (std::char_traits<Char>::find(text + begin, end - begin, Char('\n'))) {
            while (text[end - 1] != Char('\n')) --end;
            return end;
        }
        end = begin;
    }
    return 0;
}

// The kept lines of `text` ('\n' between lines) as [begin, end) ranges, in
// text order; `cutSome` tells whether lines were left out.
template <typename Char>
std::vector<std::pair<size_t, size_t>> KeptLines(const Char* text, size_t length, const LabelTextCut& cut,
                                                 bool& cutSome)
{
    std::vector<std::pair<size_t, size_t>> lines;
    if (!cut.lastLines) {
        size_t begin = 0;
        while (lines.size() < cut.maxLines) {
            const size_t end = NextBreak(text, begin, length);
            lines.emplace_back(begin, end);
            if (end == length) break;
            begin = end + 1;
        }
        cutSome = lines.empty() || lines.back().second < length;
    } else {
        size_t end = length;
        while (lines.size() < cut.maxLines) {
            const size_t begin = LineStart(text, end);
            lines.emplace_back(begin, end);
            if (begin == 0) break;
            end = begin - 1;
        }
        std::reverse(lines.begin(), lines.end());
        cutSome = lines.empty() || lines.front().first > 0;
    }
    return lines;
}

template <typename Char>
std::basic_string<Char> CutText(const Char* text, size_t length, const LabelTextCut& cut, bool* cutAny)
{
    // Most labels: one short line, kept whole (a line of n units holds at
    // most n code points).
    if (length <= cut.maxChars && cut.maxLines >= 1 && NextBreak(text, 0, length) == length) {
        if (cutAny) *cutAny = false;
        return std::basic_string<Char>(text, length);
    }
    bool cutSome = false;
    const auto lines = KeptLines(text, length, cut, cutSome);
    std::basic_string<Char> out;
    for (size_t i = 0; i < lines.size(); ++i) {
        auto [begin, end] = lines[i];
        if (end - begin > cut.maxChars) {
            // Whole code points, counted from the kept end.
            size_t n = cut.maxChars;
            if (cut.lastChars) {
                size_t j = end;
                while (j > begin && n > 0) {
                    --j;
                    while (j > begin && Continues(text[j])) --j;
                    --n;
                }
                cutSome = cutSome || j > begin;
                begin = j;
            } else {
                size_t j = begin;
                while (j < end && n > 0) {
                    ++j;
                    while (j < end && Continues(text[j])) ++j;
                    --n;
                }
                cutSome = cutSome || j < end;
                end = j;
            }
        }
        if (i > 0) out += Char('\n');
        out.append(text + begin, end - begin);
    }
    if (cutAny) *cutAny = cutSome;
    return out;
}

}  // namespace

std::wstring CutLabelText(const wchar_t* text, size_t length, const LabelTextCut& cut, bool* cutAny)
{
    return CutText(text, length, cut, cutAny);
}

std::string CutLabelText(std::string_view text, const LabelTextCut& cut, bool* cutAny)
{
    return CutText(text.data(), text.size(), cut, cutAny);
}

std::u16string CutLabelText(std::u16string_view text, const LabelTextCut& cut, bool* cutAny)
{
    return CutText(text.data(), text.size(), cut, cutAny);
}

std::string CutLabelUtf8(const wxString& text, const LabelTextCut& cut, bool* cutAny)
{
#if wxUSE_UNICODE_WCHAR
    // Cut in the string's own code units, then only the kept part converted.
    const std::wstring kept = CutLabelText(text.wx_str(), text.length(), cut, cutAny);
    return Utf8Of(std::wstring_view(kept));
#else
    return CutLabelText(std::string_view(Utf8Of(text)), cut, cutAny);
#endif
}

bool LabelCutFor(double x, double y, bool left, bool above, double w, double h, double em, double lineHeight,
                 double charsPerEm, LabelTextCut& cut)
{
    cut = LabelTextCut{};
    // Nothing known: all of it.
    if (!(em > 0.0) || !(lineHeight > 0.0) || !(charsPerEm > 0.0) || !std::isfinite(x) || !std::isfinite(y))
        return true;
    // Ink may reach an em past the text's box (slanted glyphs, descenders).
    cut.across = left ? x + em : w - x + em;
    cut.down = above ? y + em : h - y + em;
    if (!(cut.across > 0.0 && cut.down > 0.0)) return false;
    auto powerOfTwo = [](double n) {
        if (!(n < 1e15)) return static_cast<size_t>(-1);
        size_t p = 1;
        while (static_cast<double>(p) < n) p *= 2;
        return p;
    };
    cut.maxLines = powerOfTwo(std::ceil(cut.down / lineHeight) + 1.0);
    cut.lastLines = above;
    cut.maxChars = powerOfTwo(std::ceil(cut.across / em * charsPerEm) + 1.0);
    cut.lastChars = left;
    return true;
}
