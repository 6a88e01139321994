#include "LabelText.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <vector>

namespace {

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
            size_t end = begin;
            while (end < length && text[end] != Char('\n')) ++end;
            lines.emplace_back(begin, end);
            if (end == length) break;
            begin = end + 1;
        }
        cutSome = lines.empty() || lines.back().second < length;
    } else {
        size_t end = length;
        while (lines.size() < cut.maxLines) {
            size_t begin = end;
            while (begin > 0 && text[begin - 1] != Char('\n')) --begin;
            lines.emplace_back(begin, end);
            if (begin == 0) break;
            end = begin - 1;
        }
        std::reverse(lines.begin(), lines.end());
        cutSome = lines.empty() || lines.front().first > 0;
    }
    return lines;
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::wstring CutLabelText(const wchar_t* text, size_t length, const LabelTextCut& cut, bool* cutAny)
{
    // Most labels: one short line, kept whole.
    if (length <= cut.maxChars && cut.maxLines >= 1 && std::wmemchr(text, L'\n', length) == nullptr) {
        if (cutAny) *cutAny = false;
        return std::wstring(text, length);
    }
    bool cutSome = false;
    const auto lines = KeptLines(text, length, cut, cutSome);
    std::wstring out;
    for (size_t i = 0; i < lines.size(); ++i) {
        auto [begin, end] = lines[i];
        if (end - begin > cut.maxChars) {
            cutSome = true;
            if (cut.lastChars) begin = end - cut.maxChars;
            else end = begin + cut.maxChars;
        }
        if (i > 0) out += L'\n';
        out.append(text + begin, end - begin);
    }
    if (cutAny) *cutAny = cutSome;
    return out;
}

std::string CutLabelText(std::string_view text, const LabelTextCut& cut, bool* cutAny)
{
    // A line of n bytes holds at most n code points.
    if (text.size() <= cut.maxChars && cut.maxLines >= 1 && text.find('\n') == std::string_view::npos) {
        if (cutAny) *cutAny = false;
        return std::string(text);
    }
    bool cutSome = false;
    const auto lines = KeptLines(text.data(), text.size(), cut, cutSome);
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        auto [begin, end] = lines[i];
        if (end - begin > cut.maxChars) {
            // Whole code points, counted from the kept end.
            size_t n = cut.maxChars;
            if (cut.lastChars) {
                size_t j = end;
                while (j > begin && n > 0) {
                    --j;
                    while (j > begin && IsContinuation(text[j])) --j;
                    --n;
                }
                cutSome = cutSome || j > begin;
                begin = j;
            } else {
                size_t j = begin;
                while (j < end && n > 0) {
                    ++j;
                    while (j < end && IsContinuation(text[j])) ++j;
                    --n;
                }
                cutSome = cutSome || j < end;
                end = j;
            }
        }
        if (i > 0) out += '\n';
        out.append(text.substr(begin, end - begin));
    }
    if (cutAny) *cutAny = cutSome;
    return out;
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
