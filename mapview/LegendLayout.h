// Where the two legends of the map view go, so that neither covers the
// other: the grid data's colour scale at its chosen corner and the file
// legend across the top or the bottom. Window pixels, no drawing.
#pragma once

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
