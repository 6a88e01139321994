/*
 * Turns a grid of values into coloured contour lines and keeps the display settings that go with
 * them. A run goes from minimum, maximum and step to a list of levels, then to line pieces per
 * level by marching squares, and last into the line layer the object holds. Tracing fills a
 * ContourSet passed in and leaves the object unchanged, so a failed or cancelled trace does not
 * alter its lines; storing is the separate step that does. Loading a grid resets the settings, and
 * a contour step of 0 means that defaults are still to be taken from the value range.
 */
#include "MapArrayPlus.h"

#include <ColourPalette.h>
#include <NumberHelpers.h>

#include <wx/log.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <new>

// ---- Levels and colours ----

bool MakeContourLevels(double minContour, double maxContour, double step,
                       std::vector<double>& levels, wxString& error)
{
    // Both outputs are emptied first, so each refusal below leaves levels empty. CalculateContours
    // relies on that to tell refused levels from a trace that failed later.
    levels.clear();
    error.clear();
    if (!std::isfinite(minContour) || !std::isfinite(maxContour)) {
        error = wxString::Format("Error - Contour levels must be finite numbers (minimum %s, maximum %s).",
                                 FormatNumber(minContour, 6), FormatNumber(maxContour, 6));
        return false;
    }
    if (!(step > 0.0) || !std::isfinite(step)) {
        error = wxString::Format("Error - The contour step must be a positive number (found %s).",
                                 FormatNumber(step, 6));
        return false;
    }
    // A reversed range is not an error: it succeeds with no levels, and the trace then draws
    // nothing.
    if (maxContour < minContour)
        return true;
    // Counted in double before a level is stored, so a tiny step is refused without filling
    // memory. From 0 to 1 by 0.25 gives floor(4) + 1 = 5 levels. A range that overflows to
    // infinity fails the comparison below as well.
    const double count = std::floor((maxContour - minContour) / step) + 1.0;
    if (!(count <= MAX_CONTOUR_LEVELS)) {
        error = wxString::Format("Error - A contour step of %s from %s to %s gives %s levels; "
                                 "at most %d can be traced. Choose a larger step.",
                                 FormatNumber(step, 6), FormatNumber(minContour, 6),
                                 FormatNumber(maxContour, 6), FormatNumber(count, 6),
                                 MAX_CONTOUR_LEVELS);
        return false;
    }
    // Accumulated by addition, as the levels have always been placed; the
    // running sum may give one level more than the count above.
    for (double c = minContour; c <= maxContour;) {
        levels.push_back(c);
        const double next = c + step;
        // Near large values a small step is lost in rounding (1e20 + 1 == 1e20) and the loop would
        // never end. The size test allows the one extra level that the running sum may give.
        if (next == c || levels.size() > static_cast<size_t>(MAX_CONTOUR_LEVELS) + 1) {
            error = wxString::Format("Error - The contour step %s is too small for levels near %s: "
                                     "adding it does not change the level. Choose a larger step.",
                                     FormatNumber(step, 6), FormatNumber(c, 6));
            levels.clear();
            return false;
        }
        c = next;
    }
    return true;
}

// Number of whole steps between the two contours, one less than the number of levels: 0 to 10 by
// 2.5 gives 4. The result lies between -1 and MAX_CONTOUR_LEVELS. A zero step gives infinity or
// NaN and so returns -1, as does a range reversed by any amount.
int ContourStepCount(double minContour, double maxContour, double step)
{
    // The limits are tested on the double, because converting one that does not fit an int is
    // undefined.
    const double q = std::floor((maxContour - minContour) / step);
    if (!std::isfinite(q))
        return -1;
    if (q < -1.0)
        return -1;
    if (q > MAX_CONTOUR_LEVELS)
        return MAX_CONTOUR_LEVELS;
    return static_cast<int>(q);
}

// Colour of level k on a ramp from violet through blue, cyan, green and yellow to red. The n whole
// steps of the range are cut into six bands, and the position of k inside its band sets the
// mixture. For n = 12 the bands end at 2, 4, 6, 8, 10 and 12; k = 5 lies halfway through the third
// and gives (0, 127, 255).
GridColour ContourRampColour(int k, double minContour, double maxContour, double step,
                             int brightness)
{
    GridColour colour;   // violet, red and the bands below, opacity 255
    const double q = (maxContour - minContour) / step;
    if (k < 0)
        k = 0;
    // Tested before q, so that the first level is violet even when the step is 0 or there are no
    // whole steps.
    if (k == 0) {
        colour = {140, 0, 255, 255};
    } else if (!std::isfinite(q)) {
        colour = {255, 0, 0, 255};
    } else {
        // Bands in 64 bits: 5 x n overflows an int for large n.
        const double t = std::trunc(q);
        const std::int64_t n = t >= INT_MAX ? INT_MAX : t <= INT_MIN ? INT_MIN : static_cast<std::int64_t>(t);
        // For small n some bands are empty: n = 3 gives 0, 1, 1, 2, 2. The chain below still never
        // divides by zero, because a k above one bound and not above the next proves that the two
        // differ.
        const std::int64_t b1 = n / 6, b2 = 2 * n / 6, b3 = 3 * n / 6, b4 = 4 * n / 6, b5 = 5 * n / 6;
        auto frac = [](std::int64_t num, std::int64_t den) {
            return static_cast<float>(num) / static_cast<float>(den);
        };
        auto channel = [](float v) { return static_cast<unsigned char>(static_cast<int>(v)); };
        // Also catches n of zero or less, since k is at least 1 here, so the bands below see only
        // a positive n.
        if (k >= n) {
            colour = {255, 0, 0, 255};
        } else if (k <= b1) {
            const float e = frac(b1 - k, b1) * 64.0f;
            colour = {channel(e + 64.0f), 0, channel(e + 191.0f), 255};
        } else if (k <= b2) {
            colour = {0, 0, channel(frac(k - b1, b2 - b1) * 128.0f + 127.0f), 255};
        } else if (k <= b3) {
            colour = {0, channel(frac(k - b2, b3 - b2) * 255.0f), 255, 255};
        } else if (k <= b4) {
            const float h = frac(b4 - k, b4 - b3);
            colour = {0, channel(h * 64.0f + 191.0f), channel(h * 255.0f), 255};
        } else if (k <= b5) {
            const float h = frac(k - b4, b5 - b4);
            colour = {channel(h * 255.0f), channel(h * 64.0f + 191.0f), 0, 255};
        } else {
            colour = {255, channel(frac(n - k, n - b5) * 255.0f), 0, 255};
        }
    }
    // Brightness 0 to 100 is mapped to the 0 to 200 that ChangeLightness takes, where 100 leaves a
    // colour as it is. That makes 50 the neutral setting, which can skip the call; 25 becomes 50,
    // a darker colour.
    if (brightness != 50) {
        // The static form works on bytes and creates no toolkit object.
        const int amount = 2 * std::clamp(brightness, 0, 100);
        wxColour::ChangeLightness(&colour.red, &colour.green, &colour.blue, amount);
    }
    return colour;
}

// ---- Tracing ----

std::size_t ContourSet::SegmentCount() const
{
    std::size_t n = 0;
    for (const auto& list : segments)
        n += list.size();
    return n;
}

namespace {

// Compared exactly, without a tolerance: Cross returns the corner's own coordinates when the
// corner lies on the level, so equal points really are bitwise the same corner.
struct Point {
    double lat, lon;
    bool operator==(const Point&) const = default;
};

// Crossing of level c on the edge from corner A (value a) to corner B
// (value b), one above and one below. A corner on the level gives its own
// position exactly, so the pieces of neighbouring cells meet there exactly.
// Every edge is always taken in the same direction (west to east, north to
// south), so both cells that share it compute the same point.
inline Point Cross(double a, double b, double c, double latA, double lonA, double latB,
                   double lonB)
{
    if (a == c)
        return {latA, lonA};
    if (b == c)
        return {latB, lonB};
    // Linear interpolation: a = 2, b = 6 and c = 3 give t = 0.25, a quarter of the way from A to
    // B. The divisor is not zero, because Emit is given only edges with one corner at or above the
    // level and the other below it.
    const double t = (c - a) / (b - a);
    return {latA + (latB - latA) * t, lonA + (lonB - lonA) * t};
}

// Infinities and NaN are treated like missing cells, as interpolating with them would give
// positions that are not numbers.
inline bool Usable(double v)
{
    return v != GRID_NO_DATA && std::isfinite(v);
}

// Both corners usable and below the level.
inline bool BothBelow(double a, double b, double c)
{
    return Usable(a) && Usable(b) && a < c && b < c;
}

enum Edge { TOP, RIGHT, BOTTOM, LEFT };

// Four neighbouring grid values, which are the corners of the cell, with the latitudes and
// longitudes of its edges. The corner order passed to Cross in At must stay as it is, or
// neighbouring cells could compute slightly different points for a shared edge.
struct Cell {
    double tl, tr, bl, br;
    double latT, latB, lonL, lonR;

    Point At(Edge e, double c) const
    {
        switch (e) {
        case TOP:    return Cross(tl, tr, c, latT, lonL, latT, lonR);
        case RIGHT:  return Cross(tr, br, c, latT, lonR, latB, lonR);
        case BOTTOM: return Cross(bl, br, c, latB, lonL, latB, lonR);
        default:     return Cross(tl, bl, c, latT, lonL, latB, lonL);
        }
    }
};

// Adds the piece that joins the crossings of two edges. When only one corner is at or above the
// level and equals it, both crossings fall on that corner and nothing is added.
inline void Emit(const Cell& cell, Edge e1, Edge e2, double c, ContourSegmentList& out)
{
    const Point p = cell.At(e1, c);
    const Point q = cell.At(e2, c);
    if (p == q)
        return;   // both crossings at one corner that lies on the level
    out.push_back({p.lat, p.lon, q.lat, q.lon});
}

} // namespace

// Appends the pieces of levels first up to, but not including, last to segments, which is indexed
// like levels. The levels must be in ascending order, because each cell finds its own by binary
// search. Pieces already in segments are kept and count towards maxSegments. After Cancelled or
// TooManyPieces the pieces traced so far stay in place, for the caller to drop.
TraceOutcome TraceContourLevels(const ContourGrid& grid, const std::vector<double>& levels,
                                std::size_t first, std::size_t last,
                                std::vector<ContourSegmentList>& segments,
                                const std::function<bool()>& cancelled, std::size_t maxSegments,
                                std::size_t* stoppedAt)
{
    last = std::min(last, levels.size());
    if (segments.size() < last)
        segments.resize(last);
    // Asked once more at the end, so that a cancel arriving during the last row is not reported as
    // Done.
    const auto outcome = [&cancelled] {
        return (cancelled && cancelled()) ? TraceOutcome::Cancelled : TraceOutcome::Done;
    };
    if (grid.data == nullptr || grid.rows < 2 || grid.cols < 2 || first >= last)
        return outcome();
    // Pieces held so far, counted against the budget as they come.
    std::size_t pieces = 0;
    for (const auto& list : segments)
        pieces += list.size();
    const auto lvBegin = levels.begin() + static_cast<std::ptrdiff_t>(first);
    const auto lvEnd = levels.begin() + static_cast<std::ptrdiff_t>(last);
    const double* const* d = grid.data;

    for (int i = 0; i + 1 < grid.rows; ++i) {
        if (cancelled && cancelled())
            return TraceOutcome::Cancelled;
        Cell cell;
        cell.latT = grid.lat1 - i * grid.latStep;
        cell.latB = grid.lat1 - (i + 1) * grid.latStep;
        for (int j = 0; j + 1 < grid.cols; ++j) {
            cell.tl = d[j][i];
            cell.tr = d[j + 1][i];
            cell.bl = d[j][i + 1];
            cell.br = d[j + 1][i + 1];
            // One unusable corner drops the whole cell, so contours end at the border of missing
            // data instead of being guessed across it.
            if (!Usable(cell.tl) || !Usable(cell.tr) || !Usable(cell.bl) || !Usable(cell.br))
                continue;
            const double lo = std::min(std::min(cell.tl, cell.tr), std::min(cell.bl, cell.br));
            const double hi = std::max(std::max(cell.tl, cell.tr), std::max(cell.bl, cell.br));
            // Levels in (lo, hi] cross the cell; others leave all four
            // corners on one side.
            auto kBegin = std::upper_bound(lvBegin, lvEnd, lo);
            if (kBegin == lvEnd || *kBegin > hi)
                continue;
            auto kEnd = std::upper_bound(kBegin, lvEnd, hi);
            cell.lonL = grid.lon1 + j * grid.lonStep;
            cell.lonR = grid.lon1 + (j + 1) * grid.lonStep;
            for (auto it = kBegin; it != kEnd; ++it) {
                const double c = *it;
                const std::size_t k = static_cast<std::size_t>(it - levels.begin());
                auto& out = segments[k];
                const std::size_t before = out.size();
                // One bit per corner at or above the level: top left 8, top right 4, bottom right
                // 2, bottom left 1. A mask and its complement cut the same edges, which is why
                // most cases come in pairs. Corners tl = 1, tr = 3, br = 5, bl = 2 at level 3 give
                // 4 + 2 = 6, a line from top to bottom.
                const int mask = (cell.tl >= c ? 8 : 0) | (cell.tr >= c ? 4 : 0) |
                                 (cell.br >= c ? 2 : 0) | (cell.bl >= c ? 1 : 0);
                switch (mask) {
                case 8: case 7:   Emit(cell, TOP, LEFT, c, out); break;
                case 4: case 11:  Emit(cell, TOP, RIGHT, c, out); break;
                case 2: case 13:  Emit(cell, RIGHT, BOTTOM, c, out); break;
                case 1: case 14:  Emit(cell, BOTTOM, LEFT, c, out); break;
                case 3:           Emit(cell, LEFT, RIGHT, c, out); break;
                case 6:           Emit(cell, TOP, BOTTOM, c, out); break;
                // Without this test, a ridge lying exactly on the level would be drawn twice, once
                // as case 3 of the cell above and once here. A missing value above fails
                // BothBelow, since that cell was skipped and the line must come from this one.
                case 12:
                    // The whole top edge on the level: the cell above traces it
                    // when it lies below the level on its far side.
                    if (cell.tl == c && cell.tr == c && i > 0 &&
                        BothBelow(d[j][i - 1], d[j + 1][i - 1], c))
                        break;
                    Emit(cell, LEFT, RIGHT, c, out);
                    break;
                case 9:
                    // Likewise the left edge and the cell to the west.
                    if (cell.tl == c && cell.bl == c && j > 0 &&
                        BothBelow(d[j - 1][i], d[j - 1][i + 1], c))
                        break;
                    Emit(cell, TOP, BOTTOM, c, out);
                    break;
                case 10:
                case 5: {
                    // Saddle: the mean decides which pair of corners joins.
                    const bool centreAbove = (cell.tl + cell.tr + cell.bl + cell.br) / 4.0 >= c;
                    // With tl = br = 4, tr = bl = 0 and level 1 the mean is 2, so the centre is
                    // above: the high corners stay joined and the two pieces cut off tr and bl. At
                    // level 3 the centre is below, and the pieces cut off tl and br instead.
                    if ((mask == 10) == centreAbove) {
                        Emit(cell, TOP, RIGHT, c, out);
                        Emit(cell, BOTTOM, LEFT, c, out);
                    } else {
                        Emit(cell, TOP, LEFT, c, out);
                        Emit(cell, RIGHT, BOTTOM, c, out);
                    }
                    break;
                }
                default:
                    break;   // 0 and 15 cannot occur for a level in (lo, hi]
                }
                pieces += out.size() - before;
                // Tested after the pieces are added, so one cell and level may pass the budget by
                // up to two pieces before tracing stops.
                if (pieces > maxSegments) {
                    if (stoppedAt)
                        *stoppedAt = k;
                    return TraceOutcome::TooManyPieces;
                }
            }
        }
    }
    return outcome();
}

// k counts from 0 and is shown counting from 1. An index outside the list shows "?" in place of
// the level value.
wxString TooManyContoursMessage(const std::vector<double>& levels, std::size_t k, std::size_t maxSegments)
{
    const wxString level = k < levels.size() ? FormatNumber(levels[k], 6) : wxString("?");
    return wxString::Format("Error - Too many contour lines: tracing stopped at level %s (level %zu of %zu), "
                            "with more than %zu line pieces. Choose a larger contour step or fewer levels.",
                            level, k + 1, levels.size(), maxSegments);
}

// CalculateContours compares set.error with this text to recognise a memory failure, so both must
// come from here.
wxString ContourMemoryMessage()
{
    return "Error - Not enough memory for the contour lines. Choose a larger contour step or fewer levels.";
}

// ---- MapArrayPlus ----

MapArrayPlus::MapArrayPlus()
{
    ResetDisplaySettings();
}

MapArrayPlus::~MapArrayPlus()
{
    contours.Clear();
}

// Sets the display settings only; lines already stored are left alone. The step of 0 is a marker
// that makes the next CalculateContours choose levels from the data.
void MapArrayPlus::ResetDisplaySettings()
{
    brightness = 50;
    minContour = 0.0;
    maxContour = 0.0;
    contourStep = 0.0;
    showOutside = false;
    legendPos = LEGEND_BOTTOM_RIGHT;
    markerSize = 4.0f;
    lineWidth = 2.0f;
    contourLines = true;
    pointMarkers = true;
    arrowColour = ToWxColour(PALETTE_WHITE);
    arrows = false;
}

// A load reaches this through the virtual call in TakeReadGrid, before the value range has been
// copied over. Default contours therefore cannot be worked out here and are left to
// CalculateContours. The settings are reset even when no cells were allocated.
void MapArrayPlus::Create(int cols, int rows)
{
    MapArray::Create(cols, rows);
    ResetDisplaySettings();
}

// The stored lines belong to the old cells, so they go with them. Of the display settings only the
// step is reset here; the others keep their values until Create runs.
void MapArrayPlus::Clear()
{
    contours.Clear();
    contourStep = 0.0;
    MapArray::Clear();
}

void MapArrayPlus::SetDefaultContours()
{
    // An empty range has its maximum at -inf and its minimum at +inf, so this is false and both
    // contours become 0.
    const bool range = maxValue >= minValue;
    maxContour = (range && maxValue > -std::numeric_limits<double>::infinity()) ? maxValue : 0.0;
    minContour = (range && minValue < std::numeric_limits<double>::infinity()) ? minValue : 0.0;
    // Ten steps across the range: 20 to 70 gives a step of 5. When all values are equal the result
    // is 0, which would be refused as a step and would also read as "not chosen yet", so 1 is
    // used.
    contourStep = (maxContour - minContour) / 10.0;
    if (contourStep == 0.0)
        contourStep = 1.0;
}

void MapArrayPlus::SetDefaultMarkerSize()
{
    markerSize = 4.0f;
    if (data == nullptr || latStep == 0.0 || lonStep == 0.0)
        return;
    // Whole sizes, scaled by the finer spacing: 0.25 degrees gives trunc(7.5) = 7, while 0.02
    // gives 0 and is raised to 1.
    markerSize = static_cast<float>(std::trunc(30.0 * std::min(latStep, lonStep)));
    if (!(markerSize > 0.0f))
        markerSize = 1.0f;
}

// The view borrows the cell pointers and does not keep them allocated. A caller that uses it while
// the grid may be cleared or replaced must hold a share from ShareCells.
ContourGrid MapArrayPlus::Grid() const
{
    ContourGrid g;
    g.data = data;
    g.cols = cols;
    g.rows = rows;
    g.lat1 = lat1;
    g.lon1 = lon1;
    g.latStep = latStep;
    g.lonStep = lonStep;
    return g;
}

// Computes levels, colours and pieces into set and changes nothing in this object. It returns
// false with set.error filled when the levels are refused or the budget is passed, and with an
// empty error when cancelled. Running out of memory is thrown to the caller.
bool MapArrayPlus::TraceContours(ContourSet& set, const std::function<bool()>& cancelled,
                                 std::size_t maxSegments) const
{
    set.colours.clear();
    set.segments.clear();
    if (!MakeContourLevels(minContour, maxContour, contourStep, set.levels, set.error))
        return false;
    const std::size_t n = set.levels.size();
    set.colours.reserve(n);
    for (std::size_t k = 0; k < n; ++k)
        set.colours.push_back(ContourColour(static_cast<int>(k)));
    set.segments.resize(n);
    std::size_t stoppedAt = 0;
    switch (TraceContourLevels(Grid(), set.levels, 0, n, set.segments, cancelled, maxSegments, &stoppedAt)) {
    case TraceOutcome::Done:
        return true;
    case TraceOutcome::TooManyPieces:
        set.error = TooManyContoursMessage(set.levels, stoppedAt, maxSegments);
        // Swapping with an empty vector gives the memory back at once, where clear could keep it
        // reserved.
        std::vector<ContourSegmentList>().swap(set.segments);
        return false;
    case TraceOutcome::Cancelled:
        break;
    }
    return false;
}

// Moves the traced pieces into out as separate two-point lines. On cancel or lack of memory both
// sides are emptied, including whatever out held before the call.
StoreOutcome StoreContourPieces(ContourSet& set, LineLayer& out, const std::function<bool()>& cancelled)
{
    // The callback is asked once per 65536 pieces, counted across levels, to keep its cost out of
    // the inner loop.
    constexpr std::size_t kAskEvery = 65536;
    std::size_t untilAsked = kAskEvery;
    auto drop = [&] {
        std::vector<ContourSegmentList>().swap(set.segments);
        out.Clear();
    };
    try {
        // Room for all of them at once: a growing layer would hold two
        // copies while it moves.
        out.Reserve(2 * set.SegmentCount());
        const std::size_t n = std::min(set.segments.size(), set.colours.size());
        for (std::size_t k = 0; k < n; ++k) {
            const GridColour& gc = set.colours[k];
            const gfx::Colour colour = LineLayer::PackColour(gc.red, gc.green, gc.blue);
            for (const ContourSegment& s : set.segments[k]) {
                if (cancelled && --untilAsked == 0) {
                    untilAsked = kAskEvery;
                    if (cancelled()) {
                        drop();
                        return StoreOutcome::Cancelled;
                    }
                }
                out.AddVertex(s.lat0, s.lon0, colour);
                out.AddVertex(s.lat1, s.lon1, colour);
                out.AddBreak();
            }
            // Each level's list is freed as soon as it has been copied, so that pieces and
            // vertices are not both held in full until the end.
            ContourSegmentList().swap(set.segments[k]);
        }
        return StoreOutcome::Stored;
    } catch (const std::bad_alloc&) {
        // Half a set of contours would mislead: none.
        drop();
        return StoreOutcome::OutOfMemory;
    }
}

// Adds the lines already in set.stored first, then those still held as pieces. An empty layer
// takes stored over by a move; otherwise its records are copied one by one. On failure no lines
// remain and contourLines is switched off. The levels and error of set are not touched, so the
// caller can go on using them.
bool MapArrayPlus::StoreContours(ContourSet&& set)
{
    try {
        if (contours.empty()) {
            contours = std::move(set.stored);
        } else {
            contours.Reserve(set.stored.NodeCount());
            set.stored.ForEachRecord([this](const LineRecord& r) {
                if (r.isBreak)
                    contours.AddBreak();
                else
                    contours.AddVertex(r.lat, r.lon, r.colour);
            });
            set.stored.Clear();
        }
        if (StoreContourPieces(set, contours) == StoreOutcome::Stored) return true;
    } catch (const std::bad_alloc&) {
        std::vector<ContourSegmentList>().swap(set.segments);
        set.stored.Clear();
    }
    contours.Clear();
    contourLines = false;
    return false;
}

// Replaces the stored lines by a fresh trace with the current settings, choosing default levels
// first when the step is 0. A failure is logged and leaves the grid without lines.
bool MapArrayPlus::CalculateContours()
{
    contours.Clear();
    if (contourStep == 0.0)
        SetDefaultContours();
    ContourSet set;
    bool traced = false;
    try {
        traced = TraceContours(set);
    } catch (const std::bad_alloc&) {
        // Frees the partly filled set before the message is built. This also empties the levels,
        // which is why the test further down compares the message too.
        set = ContourSet();
        set.error = ContourMemoryMessage();
    }
    if (traced && !StoreContours(std::move(set))) {
        traced = false;
        set.error = ContourMemoryMessage();
    }
    if (!traced) {
        // Too many pieces or no memory: the grid is shown without lines, and
        // the switch says so. Refused levels leave it: the user mends them.
        if (!set.levels.empty() || set.error == ContourMemoryMessage())
            contourLines = false;
        wxLogError("%s", set.error);
        return false;
    }
    return true;
}

// Adds the point where the level crosses the edge from A to B, ends included, and nothing when it
// does not. With a = 10, b = 20 and level 15 the point is halfway. When both ends equal the level,
// the whole edge is added as two vertices. No break is added here.
void MapArrayPlus::AddEdgeCrossing(double a, double b, double level, const GridColour& colour,
                                   double latA, double lonA, double latB, double lonB)
{
    if (!((a <= level && level <= b) || (b <= level && level <= a)))
        return;
    const gfx::Colour col = LineLayer::PackColour(colour.red, colour.green, colour.blue);
    if (a != b) {
        const double t = std::fabs((level - a) / (b - a));
        contours.AddVertex(latA + (latB - latA) * t, lonA + (lonB - lonA) * t, col);
    } else {
        contours.AddVertex(latA, lonA, col);
        contours.AddVertex(latB, lonB, col);
    }
}

// Uses the brightness of the moment: colours already placed in a ContourSet or in the stored lines
// do not follow a later change.
GridColour MapArrayPlus::ContourColour(int k) const
{
    return ContourRampColour(k, minContour, maxContour, contourStep, brightness);
}

wxColour MapArrayPlus::GetContourColour(int k) const
{
    return ContourColour(k).ToColour();
}
