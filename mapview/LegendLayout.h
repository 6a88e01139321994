// Where the two legends of the map view go, so that neither covers the
// other: the grid data's colour scale at its chosen corner and the file
// legend across the top or the bottom. Window pixels, no drawing.
#pragma once

#include <string>
#include <vector>

struct LegendBox {
    float x = 0.0f, y = 0.0f;          // top-left corner
    float width = 0.0f, height = 0.0f;
    bool Overlaps(const LegendBox& o) const
    {
        return x < o.x + o.width && o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
};

struct LegendLayout {
    LegendBox grid;  // the grid legend (140 x 220 unless the view is too low)
    LegendBox file;  // the file legend (560 x 17 per line)
};

// The grid legend sits at the corner of gridLegendPos (a MapArrayPlus
// LegendPosition; any unknown value is the bottom right) and the file legend
// across the middle of the top (FILE_LEGEND_TOP) or the bottom (any other
// value), fileLines lines high (at least 1). When the file legend is shown
// and the two would meet, the grid legend moves along its side of the view
// to clear the file legend; where the view is too low for that, the file
// legend moves sideways when the view is wide enough, else the grid legend
// is made lower (its bands thinner, at least kMinGridLegendHeight). Only a
// view too small for both at their least keeps them overlapping. Sizes
// below 1 count as 1.
LegendLayout PlaceLegends(float viewWidth, float viewHeight, int gridLegendPos, bool fileLegendShown,
                          int fileLegendPos, int fileLines);

constexpr float kGridLegendWidth = 140.0f;
constexpr float kGridLegendHeight = 220.0f;
constexpr float kMinGridLegendHeight = 100.0f;
constexpr float kFileLegendWidth = 560.0f;
constexpr float kFileLegendLineHeight = 17.0f;

// A contour level of the grid legend as text, written to the precision of
// the level step (> 0, finite): as many digits after the point as the step
// needs (at most four significant digits of the step), up to two more where
// the level itself is off the step's digits (a data minimum as the lowest
// level), trailing zeros dropped. A level within a thousandth of a step of
// zero is "0" (levels accumulated by repeated addition). Magnitudes of
// 10000000 and above, and levels that would need more than six digits after
// the point, use the exponent form with the mantissa digits the step needs
// ("2.5e+08", "3e-07"), or in full where that is no longer ("123456789"
// with a step of 1), so that levels a step apart never read the same.
// Locale independent. Without a usable step the level
// is written with four decimals (FormatNumber). NaN and infinities give
// "nan", "inf", "-inf".
std::string LegendLevelText(double level, double step);

// Which value labels of the grid legend are written. Position i (0 <= i <
// levels) is level i's tick, position `levels` the top value; neighbours are
// `spacing` pixels apart and a label is `textHeight` pixels high. Every
// position is labelled while the labels fit; else every k-th (k the least
// of 2, 5, 10, 20, 50, ... that fits, taken at levels whose index from zero,
// firstIndex + i, is a multiple of k, so the labels read as round values)
// with the lowest and the top always labelled and no label nearer to
// either than k positions. Returns levels + 1 flags (none for levels < 1).
std::vector<bool> LegendLabelsShown(int levels, double spacing, double textHeight, long long firstIndex = 0);

// A value label of the grid legend: where its top edge goes (window
// pixels), its text and whether it is written.
struct LegendValueLabel {
    double top = 0.0;
    std::string text;
    bool shown = true;
};

// Settles the grid legend's value labels, given from the bottom up (level
// 0 first, the top value last), each `height` pixels high, so that every
// label written lies between minTop and maxBottom (the legend's frame and
// the view) and no two written ones overlap or read the same: each is
// first moved the least it must to lie within them (the lowest level's,
// which hangs below its tick, up off the frame where the bands are thin);
// then, the two ends first, a label that would overlap one written or read
// as one written is not written (so a top value equal to the highest
// level is written once, at the top).
void SettleLegendLabels(std::vector<LegendValueLabel>& labels, double height, double minTop, double maxBottom);

// Scale of the grid legend's value labels relative to the legend font.
constexpr double kGridLegendValueScale = 0.7;
