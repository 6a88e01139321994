// What the workers drawing a kept layer read: copies of the scene's data
// made once when the data changes, in plain records (packed colours, UTF-8
// texts), shared read-only. The scene may change or free its own lists at
// any time; a worker holding a snapshot is not affected.
#pragma once

#include "ReducedLines.h"

#include <GfxTypes.h>
#include <LineLayer.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class MapArrayPlus;
class wxString;
class Plotbook;
struct MapPoint;

// A record's drawing colour as snapshots hold it (opaque, packed).
gfx::Colour SnapshotColour(const MapPoint& record);

// A labels layer as the markers and labels are drawn from it.
struct PointSnapshot {
    struct Record {
        double lat = 0.0, lon = 0.0;
        gfx::Colour colour;                   // opaque
        uint32_t labelFirst = 0, labelSize = 0;  // in `text`; size 0: no label
        int type = 0;                         // MapPointType
    };
    // The layer it was made from, with a generation of its own (never 0,
    // never shared by two snapshots).
    LayerStamp stamp;
    std::vector<Record> records;  // in the layer's order
    std::string text;             // every label, UTF-8, one after another

    std::string_view Label(const Record& r) const { return std::string_view(text).substr(r.labelFirst, r.labelSize); }
    // A copy of `layer` (safe on any thread that owns the layer).
    static std::shared_ptr<PointSnapshot> Of(const Plotbook& layer);
};

// A lines layer as the workers draw it: a copy under a generation of its own.
struct LinesSnapshot {
    LineLayer lines;
    static std::shared_ptr<const LinesSnapshot> Of(const LineLayer& layer);
};

// The grid data the workers draw: the grid's own cells (as
// data[col][row]), shared, not copied (a grid never changes cells it has
// shared: a change makes new ones), and the traced contours.
struct GridSnapshot {
    int rows = 0, cols = 0;
    std::shared_ptr<const void> cells;      // keeps `columns` alive; null without cells
    const double* const* columns = nullptr;
    LineLayer contours;
    uint64_t generation = 0;                // never 0, never shared
    const double* const* data() const { return columns; }
    static std::shared_ptr<const GridSnapshot> Of(const MapArrayPlus& grid);
};

// A toolkit string as UTF-8 (without filling the string's own cache);
// empty when it holds what UTF-8 cannot hold.
std::string Utf8Of(const wxString& text);
// The same for wide characters.
std::string Utf8Of(std::wstring_view text);

// A number no other snapshot has (never 0).
uint64_t NextSnapshotGeneration();
