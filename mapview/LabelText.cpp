#include "LabelText.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <vector>

std::wstring CutLabelText(const wchar_t* text, size_t length, const LabelTextCut& cut, bool* cutAny)
{
    // Most labels: one short line, kept whole.
    if (length <= cut.maxChars && cut.maxLines >= 1 && std::wmemchr(text, L'\n', length) == nullptr) {
        if (cutAny) *cutAny = false;
        return std::wstring(text, length);
    }
    bool cutSome = false;
    // The kept lines as [begin, end) ranges, in text order.
    std::vector<std::pair<size_t, size_t>> lines;
    if (!cut.lastLines) {
        size_t begin = 0;
        while (lines.size() < cut.maxLines) {
            size_t end = begin;
            while (end < length && text[end] != L'\n') ++end;
            lines.emplace_back(begin, end);
            if (end == length) break;
            begin = end + 1;
        }
        cutSome = lines.empty() || lines.back().second < length;
    } else {
        size_t end = length;
        while (lines.size() < cut.maxLines) {
            size_t begin = end;
            while (begin > 0 && text[begin - 1] != L'\n') --begin;
            lines.emplace_back(begin, end);
            if (begin == 0) break;
            end = begin - 1;
        }
        std::reverse(lines.begin(), lines.end());
        cutSome = lines.empty() || lines.front().first > 0;
    }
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
