// The part of a label's text that a window can show. A label may be a whole
// line of a file (megabytes); a window shows a few hundred characters of
// it, and laying out the rest would cost memory and time for nothing. The
// label itself stays whole in the data. Windowless.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class wxString;

struct LabelTextCut {
    // At most this many lines: the first ones, or with lastLines the last
    // ones (a text above its point ends there, below it starts there).
    size_t maxLines = static_cast<size_t>(-1);
    bool lastLines = false;
    // Of each line at most this many code points: its first ones, or with
    // lastChars its last ones (a text left of its point ends at it).
    size_t maxChars = static_cast<size_t>(-1);
    bool lastChars = false;
    // Window pixels the text may cover from its point, across and down.
    double across = 0.0, down = 0.0;
};

// `length` code units of `text` ('\n' between lines) cut as `cut` says;
// `cutAny` (when given) tells whether anything was left out. Reads only the
// lines and characters kept and the line breaks on the way to them.
// Whole code points are kept and counted (a UTF-16 surrogate pair is one).
std::wstring CutLabelText(const wchar_t* text, size_t length, const LabelTextCut& cut, bool* cutAny = nullptr);
// The same for a UTF-8 text (a text that is not valid UTF-8 is cut at
// bytes that do not continue a sequence).
std::string CutLabelText(std::string_view text, const LabelTextCut& cut, bool* cutAny = nullptr);
// The same for UTF-16 (a toolkit string where wchar_t has 16 bits).
std::u16string CutLabelText(std::u16string_view text, const LabelTextCut& cut, bool* cutAny = nullptr);
// A toolkit string cut alike, in UTF-8 as Utf8Of gives it: the same as
// CutLabelText(Utf8Of(text), ...), but only the kept part is converted.
std::string CutLabelUtf8(const wxString& text, const LabelTextCut& cut, bool* cutAny = nullptr);

// The cut of a text of `em` pixels (its font's em at the drawn scale) whose
// lines `lineHeight` pixels apart run from its point at (x, y) away from
// it (to the left with left, up with above) in a window w x h pixels: the
// lines and, of each, the characters that can reach the window, at
// `charsPerEm` code points to the em, rounded up to a power of two (so a
// small move of the view keeps the cut). False when none can reach it.
bool LabelCutFor(double x, double y, bool left, bool above, double w, double h, double em, double lineHeight,
                 double charsPerEm, LabelTextCut& cut);
