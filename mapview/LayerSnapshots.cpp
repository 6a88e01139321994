/*
 * Turns point, line and grid layers into shared objects that drawing workers can read while the
 * scene changes its own data. Labels pass through the UTF-8 helpers into one text buffer, and grid
 * cells are shared instead of copied. Point and grid snapshots draw their generations from one
 * counter.
 */
#include "LayerSnapshots.h"

#include <MapArrayPlus.h>
#include <Plotbook.h>

#include <wx/strconv.h>

#include <algorithm>
#include <atomic>
#include <limits>

gfx::Colour SnapshotColour(const MapPoint& record) { return LineLayer::PackColour(record.colour); }

uint64_t NextSnapshotGeneration()
{
    // Far above the generations line layers count from, so a snapshot's
    // stamp never equals a layer's.
    static std::atomic<uint64_t> next{uint64_t{1} << 62};
    // Relaxed order is enough: the atomic increment alone makes the numbers unique, and no other
    // data is published through them.
    return next.fetch_add(1, std::memory_order_relaxed);
}

std::string Utf8Of(const wxString& text)
{
    // Not through wxString's own conversions: they fill a cache in the
    // string.
#if wxUSE_UNICODE_WCHAR
    return Utf8Of(std::wstring_view(text.wx_str(), text.length()));
#else
    return Utf8Of(std::wstring_view(text.ToStdWstring()));
#endif
}

std::string Utf8Of(std::wstring_view text)
{
    if (text.empty()) return std::string();
    size_t length = 0;
    const wxCharBuffer utf8 = wxMBConvUTF8().cWC2MB(text.data(), text.size(), &length);
    // A failed conversion leaves a null buffer, which std::string must not be built from.
    return utf8.data() ? std::string(utf8.data(), length) : std::string();
}

std::shared_ptr<PointSnapshot> PointSnapshot::Of(const Plotbook& layer)
{
    auto s = std::make_shared<PointSnapshot>();
    s->stamp = LayerStamp::Of(layer);
    // Must follow the stamp's assignment, which would overwrite it.
    s->stamp.generation = NextSnapshotGeneration();
    s->records.reserve(layer.size());
    for (const MapPoint& r : layer) {
        const gfx::Colour colour = SnapshotColour(r);
        Record out;
        out.lat = r.lat;
        out.lon = r.lon;
        out.colour = colour;
        out.type = static_cast<int>(r.type);
        // Offsets are 32 bits wide: once the text holds 2147483647 bytes, later records are kept
        // but count as unlabelled.
        if (!r.label.empty() && s->text.size() < std::numeric_limits<uint32_t>::max() / 2) {
            const std::string utf8 = Utf8Of(r.label);
            // Taken before the append, in bytes: after "ab", a label "é" gets first 2, size 2.
            out.labelFirst = static_cast<uint32_t>(s->text.size());
            out.labelSize = static_cast<uint32_t>(utf8.size());
            s->text += utf8;
        }
        s->records.push_back(out);
    }
    return s;
}

std::shared_ptr<const LinesSnapshot> LinesSnapshot::Of(const LineLayer& layer)
{
    auto s = std::make_shared<LinesSnapshot>();
    s->lines = layer;
    s->lines.fileName.clear();  // no toolkit string held
    return s;
}

std::shared_ptr<const GridSnapshot> GridSnapshot::Of(const MapArrayPlus& grid)
{
    auto s = std::make_shared<GridSnapshot>();
    s->generation = NextSnapshotGeneration();
    // Without cells the size stays 0 by 0 and the columns null, yet the contours are still copied.
    if (grid.data && grid.rows > 0 && grid.cols > 0) {
        s->rows = grid.rows;
        s->cols = grid.cols;
        s->cells = grid.ShareCells();
        s->columns = grid.data;
    }
    s->contours = grid.contours;
    s->contours.fileName.clear();
    return s;
}
