// Grid data as the map shows it: the grid plus contour levels, the colour
// scale, the display settings of the grid layer and the traced contours.
//
// The tracing itself (ContourSet, TraceContourLevels, MakeContourLevels,
// ContourRampColour) works on plain values only, no toolkit objects, so a
// worker thread can run it on a grid it owns for the time being; the result
// becomes toolkit colours and point records in MapArrayPlus::StoreContours,
// on the thread that owns the point list.
#pragma once

#include "MapArray.h"

#include <LineLayer.h>
#include <Plotbook.h>

#include <wx/colour.h>
#include <wx/string.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

enum GridLegendPosition : int {
    LEGEND_TOP_LEFT = 0,
    LEGEND_TOP_RIGHT = 1,
    LEGEND_BOTTOM_LEFT = 2,
    LEGEND_BOTTOM_RIGHT = 3
};

// A colour as four bytes, safe to make and copy on any thread.
struct GridColour {
    unsigned char red = 0;
    unsigned char green = 0;
    unsigned char blue = 0;
    unsigned char alpha = 255;

    bool operator==(const GridColour&) const = default;
    wxColour ToColour() const { return wxColour(red, green, blue, alpha); }
};

// Most contour levels one tracing accepts.
constexpr int MAX_CONTOUR_LEVELS = 10000;

// The levels minContour, minContour + step, minContour + 2 step, ... up to
// and including maxContour, each the previous one plus step (accumulated, so
// the last level is there only when the running sum does not pass
// maxContour). maxContour below minContour gives no level and success.
// Fails, with levels empty and a message in error, when a bound is not
// finite, when step is not a positive finite number, when more than
// MAX_CONTOUR_LEVELS levels would result, or when step is too small to move
// the running sum (levels of 1e16 in steps of 1).
bool MakeContourLevels(double minContour, double maxContour, double step,
                       std::vector<double>& levels, wxString& error);

// floor((maxContour - minContour) / step) as an int, limited to
// -1 .. MAX_CONTOUR_LEVELS; -1 when the quotient is not a finite number.
// The number of steps between the lowest and the highest level.
int ContourStepCount(double minContour, double maxContour, double step);

// Colour of level index k on the six-band scale from violet through blue,
// cyan, green and yellow to red, with n = trunc((maxContour - minContour) /
// step) bands (n limited to the int range): k = 0 violet (140, 0, 255), k >= n
// red; a negative k is given the colour of level 0. When the quotient is not
// finite (step 0) every k other than 0 is red. Then, when brightness is not
// 50, the lightness is changed as wxColour::ChangeLightness does with
// 2 x brightness (0 black, 50 unchanged, 100 white; limited to 0..100).
GridColour ContourRampColour(int k, double minContour, double maxContour, double step,
                             int brightness);

// One traced piece: a straight line across one grid cell, degrees.
struct ContourSegment {
    double lat0, lon0;
    double lat1, lon1;
};

// The pieces of one level. A deque grows in blocks without moving what it
// holds, so a large tracing touches its memory once.
using ContourSegmentList = std::deque<ContourSegment>;

// The grid as the tracer reads it: cells data[col][row], row r at latitude
// lat1 - r x latStep, column c at longitude lon1 + c x lonStep.
struct ContourGrid {
    const double* const* data = nullptr;
    int cols = 0;
    int rows = 0;
    double lat1 = 0.0;
    double lon1 = 0.0;
    double latStep = 0.0;
    double lonStep = 0.0;
};

// Levels, their colours and the pieces traced at each.
struct ContourSet {
    std::vector<double> levels;
    std::vector<GridColour> colours;                     // one per level
    std::vector<ContourSegmentList> segments;            // one list per level
    wxString error;                                      // why the levels were refused
    LineLayer stored;                                    // the pieces as stored (StoreContourPieces)

    // Pieces of all levels together.
    std::size_t SegmentCount() const;
};

// Most pieces one tracing may produce, all levels together. Each costs
// 32 bytes traced and 48 bytes once stored in a lines layer, so this
// bounds a tracing to 256 MB and its stored pieces to about 400 MB. A smooth
// 2000 x 2000 grid at 20 levels gives about 0.1 million pieces and a
// 1000 x 1000 grid of noise at ten levels 6.7 million; a 2000 x 2000
// checkerboard at its ten default levels would give 72 million.
constexpr std::size_t MAX_CONTOUR_SEGMENTS = 8'000'000;

enum class TraceOutcome {
    Done,            // every level traced
    Cancelled,       // cancelled answered true
    TooManyPieces    // the pieces would pass the budget
};

// Traces levels[first] .. levels[last - 1] (ascending) over every grid cell,
// appending the pieces of level k to segments[k] (segments is lengthened
// to last lists when shorter). Cells are visited row by row, west to east; within a
// level the pieces come in cell order.
// A cell traces nothing when a corner is GRID_NO_DATA or not finite. A
// corner counts as above the level when its value is at least the level;
// crossings are interpolated linearly along the cell edges; a saddle cell
// (opposite corners above) is split into two pieces by the mean of its four
// corners. Pieces of zero length are dropped, and an edge lying exactly on
// the level is traced by one of the two cells that share it, not both.
// cancelled, when set, is asked before every row; when it answers true the
// tracing stops with Cancelled (the pieces so far stay). When the pieces in
// segments (those there before the call included) pass maxSegments the
// tracing stops with TooManyPieces, and *stoppedAt (when given) is the
// index of the level being traced then; the pieces so far stay, at most
// maxSegments + 2 in all. Throws std::bad_alloc when memory runs out.
TraceOutcome TraceContourLevels(const ContourGrid& grid, const std::vector<double>& levels,
                                std::size_t first, std::size_t last,
                                std::vector<ContourSegmentList>& segments,
                                const std::function<bool()>& cancelled = nullptr,
                                std::size_t maxSegments = MAX_CONTOUR_SEGMENTS,
                                std::size_t* stoppedAt = nullptr);

// The message of a tracing stopped by the budget at level index k of
// levels: names the level and suggests a larger step or fewer levels.
wxString TooManyContoursMessage(const std::vector<double>& levels, std::size_t k,
                                std::size_t maxSegments = MAX_CONTOUR_SEGMENTS);
// The message of a tracing or storing that ran out of memory.
wxString ContourMemoryMessage();

// How StoreContourPieces ended.
enum class StoreOutcome { Stored, Cancelled, OutOfMemory };

// Appends the pieces of set to out: for each level in order, each piece as
// two vertices in the level's colour made opaque (LineLayer::PackColour)
// followed by a break. The pieces of each level are freed once stored, so
// set ends with empty lists. cancelled, when set, is asked every 65536
// pieces. On a cancel or when memory runs out out is emptied, the pieces
// are dropped and the outcome says which. Uses no toolkit object, so it
// may run on a worker thread for a set and a layer nothing else uses.
// Throws nothing.
StoreOutcome StoreContourPieces(ContourSet& set, LineLayer& out,
                                const std::function<bool()>& cancelled = nullptr);

class MapArrayPlus : public MapArray {
public:
    // Cleared grid, default settings, no contours.
    MapArrayPlus();
    ~MapArrayPlus() override;

    // Every setting below except contours back to its default, the contour
    // levels included (contourStep 0 means "not set").
    void ResetDisplaySettings();

    // MapArray::Create, then ResetDisplaySettings: loading a file resets
    // every display setting and the levels.
    void Create(int cols, int rows) override;

    // Empties contours, sets contourStep to 0, then MapArray::Clear.
    void Clear() override;

    // Levels from the data range: maxContour := maxValue and minContour :=
    // minValue when the grid has valid cells (else both 0); contourStep :=
    // a tenth of the span, or 1 when the span is 0.
    void SetDefaultContours();

    // markerSize := trunc(30 x min(latStep, lonStep)), at least 1; 4 when no
    // cells are allocated or a step is 0.
    void SetDefaultMarkerSize();

    // Traces every level into contours (emptied first). With contourStep 0
    // the default levels are set first. Returns false, with contours empty
    // and the reason logged as an error, when the levels are refused (see
    // MakeContourLevels), when the pieces pass MAX_CONTOUR_SEGMENTS or when
    // memory runs out (contourLines is then switched off); true otherwise,
    // also when there is nothing to trace. Throws nothing.
    bool CalculateContours();

    // The tracing of CalculateContours without touching this object: levels
    // from minContour, maxContour and contourStep (which must be set), their
    // colours, and the pieces. cancelled is passed to TraceContourLevels.
    // False when the levels are refused or the pieces pass maxSegments
    // (set.error says why; the pieces are dropped) or when cancelled
    // (set.error empty). Reads the grid only, so it may run on a worker
    // thread while nothing else uses the object. Throws std::bad_alloc when
    // memory runs out.
    bool TraceContours(ContourSet& set, const std::function<bool()>& cancelled = nullptr,
                       std::size_t maxSegments = MAX_CONTOUR_SEGMENTS) const;

    // Appends the pieces of set to contours: set.stored as it is (made on
    // a worker by StoreContourPieces; moved in without a copy when contours
    // is empty), then any pieces left in set's lists as StoreContourPieces
    // stores them. set ends with empty lists and no stored layer. When
    // memory runs out, contours is emptied, contourLines switched off and
    // the result is false (the caller reports ContourMemoryMessage); true
    // otherwise. Throws nothing.
    bool StoreContours(ContourSet&& set);

    // Appends to contours the crossing of level with one cell edge running
    // from corner A (value a, latA, lonA) to corner B (value b, latB, lonB),
    // degrees: nothing unless level lies in the closed interval between a
    // and b; for a != b the point at t = |(level - a) / (b - a)| from A; for
    // a == b (the edge lies on the level) A and then B. Each point is a
    // vertex in colour made opaque.
    void AddEdgeCrossing(double a, double b, double level, const GridColour& colour,
                         double latA, double lonA, double latB, double lonB);

    // Colour of level index k (see ContourRampColour) with this object's
    // levels and brightness, as a plain value and as a toolkit colour.
    GridColour ContourColour(int k) const;
    wxColour GetContourColour(int k) const;

    // The cells as the tracer reads them.
    ContourGrid Grid() const;

    int brightness;              // 0..100; 50 leaves the scale unchanged
    double minContour;           // lowest level
    double maxContour;           // highest level
    double contourStep;          // level spacing; 0: not set
    bool showOutside;            // also mark cells below minContour
    int legendPos;               // GridLegendPosition of the colour legend
    float markerSize;            // size factor of the cell markers
    float lineWidth;             // width of the contour lines
    bool contourLines;           // draw contours
    bool pointMarkers;           // draw a marker per cell
    wxColour arrowColour;        // colour of arrow markers
    bool arrows;                 // markers are arrows turned by the cell value (degrees)
    LineLayer contours;          // traced contour pieces, each two vertices and a break
};
