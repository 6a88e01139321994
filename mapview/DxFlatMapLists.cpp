// The drawing layers: lines joined along geodesics, distance circles, labels.
//
// Every layer record is ready to project: its latitude and longitude are
// finite and the latitude lies strictly inside +-90 (see LayerLatitude), so
// that neither projection, the equirectangular one nor web Mercator over a
// static map, meets a pole or a value it cannot map.
#include "FlatMapScene.h"

#include <HeapMemory.h>
#include <CWorld.h>
#include <MapArrayPlus.h>
#include "DrawListBuilder.h"
#include "FrameCaches.h"
#include "LayerDrawJobs.h"
#include <qwxFileCommon.h>

#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <utility>

namespace {

// Frees the layers a build replaced on the freer's thread: a list of
// hundreds of thousands of records takes the UI thread tens of ms to free.
// They hold no toolkit object whose count is shared (plain colours, strings
// of their own). Freed here when no thread can be made. With `giveBack`
// the heap's free pages then go back to the system: the allocator keeps
// them otherwise, spread over the arenas of the threads that read and built
// the list, and every list replaced would add to the resident memory.
void FreeElsewhere(DrawListBuilder::Built&& old, bool giveBack)
{
    std::shared_ptr<DrawListBuilder::Built> held;
    try {
        held = std::make_shared<DrawListBuilder::Built>(std::move(old));
    } catch (const std::bad_alloc&) {
        return;  // freed by the caller
    }
    HeapMemory::FreeElsewhere(std::move(held), giveBack);
}

size_t Records(const DrawListBuilder::Built& built)
{
    return built.source.size() + built.lines.size() + built.labels.size();
}

// More steps than any join between valid positions needs (at most 180 in
// latitude or 180 the short way round in longitude); keeps a corrupt
// latitude from making millions of points.
constexpr int kMaxJoinSteps = 360;

// Source records between two asks of the cancel predicate.
constexpr unsigned kCancelCheckEvery = 4096;

// Web Mercator maps +-90 degrees to infinity: label records at or beyond a
// pole are kept kLineLayerLatLimit from it, as the line layers' vertices.
double LayerLatitude(double lat) { return std::clamp(lat, -kLineLayerLatLimit, kLineLayerLatLimit); }

bool Finite(const MapPoint& p) { return std::isfinite(p.lat) && std::isfinite(p.lon); }

// Appends a copy of `record` at (lat, lon) with no altitude to a labels
// layer. A position that is not finite is not drawable: nothing.
void AppendLabel(Plotbook& layer, const MapPoint& record, double lat, double lon)
{
    if (!std::isfinite(lat) || !std::isfinite(lon)) return;
    MapPoint p = record;
    p.lat = LayerLatitude(lat);
    p.lon = lon;
    p.alt = NO_ALTITUDE;
    layer.push_back(std::move(p));
}

// Rounds half up: floor of x, plus one when the fraction is 0.5 or more.
int RoundHalfUp(double x)
{
    const double f = std::floor(x);
    return static_cast<int>(f) + ((x - f) >= 0.5 ? 1 : 0);
}

// Points of a join: about one per degree of the larger of the latitude and
// the longitude change, the longitude taken the short way round.
int JoinSteps(double lat1, double lon1, double lat2, double lon2)
{
    const double dLat = std::fabs(lat2 - lat1);
    const double dLon = std::fabs(lon2 - lon1);
    if (!std::isfinite(dLat) || !std::isfinite(dLon)) return 0;
    const int a = RoundHalfUp(std::min(dLat, static_cast<double>(kMaxJoinSteps)));
    int b = RoundHalfUp(std::min(dLon, 1.0e6));
    if (b > 180) b = 360 - b;
    return std::min(std::max(a, b), kMaxJoinSteps);
}

// Both layers rebuilt from empty (MakeDrawLists clears them first and
// copes with a source that is the labels layer).
void Rebuild(const Plotbook& source, LinesLayer& lines, Plotbook& labels)
{
    FlatMapScene::MakeDrawLists(source, lines, labels);
}

// The drawing colour of a record; records of one list mostly share their
// colour, so it is converted once per change.
class PackedColours {
public:
    gfx::Colour Of(PackedColour c)
    {
        if (!have_ || c != last_) {
            last_ = c;
            packed_ = LineLayer::PackColour(c);
            have_ = true;
        }
        return packed_;
    }

private:
    PackedColour last_;
    gfx::Colour packed_;
    bool have_ = false;
};

}  // namespace

bool FlatMapScene::MakeDrawLists(const Plotbook& source, LinesLayer& lines, Plotbook& labels,
                                 const std::function<bool()>& cancelled)
{
    if (&source == &labels) {
        const Plotbook copy = source;
        return MakeDrawLists(copy, lines, labels, cancelled);
    }
    lines.Clear();
    labels.Clear();
    if (source.empty()) return true;
    lines.fileName = source.fileName;
    labels.fileName = source.fileName;
    lines.Reserve(source.size());

    PackedColours colours;
    unsigned sinceAsked = 0;
    bool penDown = false;
    double prevLat = 0.0, prevLon = 0.0;
    for (auto it = source.begin(); it != source.end(); ++it) {
        if (cancelled && ++sinceAsked >= kCancelCheckEvery) {
            sinceAsked = 0;
            if (cancelled()) {
                lines.Clear();
                labels.Clear();
                return false;
            }
        }
        const MapPoint& r = *it;
        switch (r.type) {
        case POINT_LINE:
        case POINT_MARKED:
        case POINT_BREAK:
            // A position that is not finite cannot be drawn; it lifts the pen.
            if (r.lat >= -90.0 && r.type != POINT_BREAK && Finite(r)) {
                if (!penDown) {
                    lines.AddVertex(r.lat, r.lon, colours.Of(r.colour), true);
                    penDown = true;
                } else {
                    lines.AddGeodesic(prevLat, prevLon, r.lat, r.lon, colours.Of(r.colour),
                                      JoinSteps(prevLat, prevLon, r.lat, r.lon));
                }
                prevLat = r.lat;
                prevLon = r.lon;
                if (r.type == POINT_MARKED || !r.label.empty()) AppendLabel(labels, r, r.lat, r.lon);
            } else {
                lines.AddBreak();
                penDown = false;
            }
            break;
        case POINT_CIRCLE: {
            // Group head: radius (km) in the latitude, then the labelled
            // centre, the ring points and a break.
            const double radius = r.lat;
            auto next = std::next(it);
            if (next == source.end()) return true;
            const MapPoint& centre = *next;
            AppendCircle(lines, centre.lat, centre.lon, radius, centre.colour);
            MapPoint label;
            label.type = POINT_CIRCLE;
            label.label = centre.label;
            label.colour = centre.colour;
            label.lat = centre.lat;
            label.lon = centre.lon;
            // The label sits on the group's last record before its break:
            // due north of the centre on the circle for a generated group.
            it = next;
            while (it != source.end() && it->type != POINT_BREAK) {
                label.lat = it->lat;
                label.lon = it->lon;
                ++it;
            }
            if (!label.label.empty() && Finite(label)) AppendLabel(labels, label, label.lat, label.lon);
            penDown = false;
            if (it == source.end()) return true;
            break;  // `it` is the group's break: consumed with the group
        }
        default:
            break;
        }
        if (it->lat <= -90.0 || it->type == POINT_BREAK || std::isnan(it->lat)) penDown = false;
    }
    return true;
}

void FlatMapScene::AppendGreatCircle(LinesLayer& lines, int steps, double lat1, double lon1, double lat2,
                                     double lon2, const MapPoint& pointTemplate)
{
    lines.AddGeodesic(lat1, lon1, lat2, lon2, LineLayer::PackColour(pointTemplate.colour), steps);
}

void FlatMapScene::AppendCircle(LinesLayer& lines, double centreLat, double centreLon, double radiusKm,
                                PackedColour colour)
{
    // A centre or radius that is not a number has no circle.
    if (!std::isfinite(centreLat) || !std::isfinite(centreLon) || !std::isfinite(radiusKm)) return;
    if (centreLon > 180.0)
        centreLon -= 360.0;
    else if (centreLon < -180.0)
        centreLon += 360.0;
    const gfx::Colour packed = LineLayer::PackColour(colour);

    double prevLat = 0.0, prevLon = 0.0, back = 0.0;
    VincentyDirect(centreLat, centreLon, 0.0, radiusKm, prevLat, prevLon, back);
    if (std::isfinite(prevLat) && std::isfinite(prevLon))
        lines.AddVertex(prevLat, prevLon, packed, true);
    else
        lines.AddBreak();
    for (int bearing = 1; bearing <= 360; ++bearing) {
        double lat = 0.0, lon = 0.0;
        VincentyDirect(centreLat, centreLon, static_cast<double>(bearing), radiusKm, lat, lon, back);
        lines.AddGeodesic(prevLat, prevLon, lat, lon, packed, JoinSteps(prevLat, prevLon, lat, lon));
        prevLat = lat;
        prevLon = lon;
    }
    lines.AddBreak();
}

void FlatMapScene::SetPointList(const Plotbook& points)
{
    CancelLayers(DataSet::Points);
    const wxString name = points.empty() ? wxString() : GetFileFullName(points.fileName);
    DropLineCache();
    Rebuild(points, pointLines, pointLabels);
    pointFileName = name;
    host->HostRefresh();
}

void FlatMapScene::SetSatPat(const Plotbook& satPat)
{
    CancelLayers(DataSet::SatPat);
    const wxString name = satPat.empty() ? wxString() : GetFileFullName(satPat.fileName);
    DropLineCache();
    Rebuild(satPat, satPatLines, satPatLabels);
    satPatFileName = name;
    host->HostRefresh();
}

void FlatMapScene::SetAzEl(const Plotbook& azEl)
{
    CancelLayers(DataSet::AzEl);
    DropLineCache();
    Rebuild(azEl, azElLines, azElLabels);
    host->HostRefresh();
}

void FlatMapScene::SetCircles(const Plotbook& circles)
{
    CancelLayers(DataSet::Circles);
    DropLineCache();
    Rebuild(circles, circleLines, circleLabels);
    host->HostRefresh();
}

void FlatMapScene::SetBeams(const Plotbook& beams)
{
    CancelLayers(DataSet::Beams);
    DropLineCache();
    Rebuild(beams, beamLines, beamLabels);
    host->HostRefresh();
}

void FlatMapScene::SetTLETrack(const Plotbook& track, const wxString& title)
{
    CancelLayers(DataSet::TleTrack);
    const bool any = !track.empty();
    DropLineCache();
    Rebuild(track, tleLines, tleLabels);
    tleFileName = any ? title : wxString();
    host->HostRefresh();
}

void FlatMapScene::DataSetLayers(DataSet set, LinesLayer*& lines, Plotbook*& labels)
{
    switch (set) {
    case DataSet::Points: lines = &pointLines; labels = &pointLabels; return;
    case DataSet::SatPat: lines = &satPatLines; labels = &satPatLabels; return;
    case DataSet::AzEl: lines = &azElLines; labels = &azElLabels; return;
    case DataSet::Circles: lines = &circleLines; labels = &circleLabels; return;
    case DataSet::Beams: lines = &beamLines; labels = &beamLabels; return;
    case DataSet::TleTrack: lines = &tleLines; labels = &tleLabels; return;
    }
    lines = &pointLines;
    labels = &pointLabels;
}

void FlatMapScene::SetLayersAsync(DataSet set, Plotbook&& source, LayersShown shown, const wxString& title)
{
    if (!builds_) {
        // Called on the worker: the window's host queues the swap to the UI
        // thread. The host stays valid until StopLayerBuilds has returned.
        builds_ = std::make_unique<DrawListBuilder>(kDataSets, [this] { host->HostWorkReady(); });
    }
    const int slot = static_cast<int>(set);
    layersShown_[slot] = std::move(shown);
    layersTitle_[slot] = title;
    // A point list's labelled records are found on the worker as well.
    std::optional<bool> labelAll;
    if (set == DataSet::Points && plotData) labelAll = plotData->labelAllWaypoints;
    if (builds_->Start(slot, std::move(source), labelAll) == 0) layersShown_[slot] = nullptr;
}

bool FlatMapScene::AdoptBuiltLayers()
{
    if (!builds_) return false;
    bool any = false;
    for (int slot = 0; slot < kDataSets; ++slot) {
        DrawListBuilder::Built built;
        if (!builds_->Take(slot, built)) continue;
        const auto set = static_cast<DataSet>(slot);
        LinesLayer* lines = nullptr;
        Plotbook* labels = nullptr;
        DataSetLayers(set, lines, labels);
        DropLineCache();
        // The layers shown before are freed when `built` goes.
        std::swap(*lines, built.lines);
        std::swap(*labels, built.labels);
        if (set == DataSet::Points && built.labelsSnapshot) {
            // Made on the worker from the records now shown here.
            const uint64_t generation = built.labelsSnapshot->stamp.generation;
            built.labelsSnapshot->stamp = LayerStamp::Of(*labels);
            built.labelsSnapshot->stamp.generation = generation;
            const LabelIndex::Key indexKey{built.labelsSnapshot->stamp, built.labelAll};
            caches_->AdoptPointSnapshot(*labels, std::move(built.labelsSnapshot));
            // The frame after a change has its whole paint to do.
            if (built.labelIndex) caches_->AdoptLabelIndex(indexKey, std::move(*built.labelIndex));
        }
        // `built` holds the layers replaced now; `shown` may hand the list
        // they were made from back in its source, to be freed with them.
        const bool empty = built.source.empty();
        const wxString sourceName = built.source.fileName;
        switch (set) {
        case DataSet::Points: pointFileName = empty ? wxString() : GetFileFullName(sourceName); break;
        case DataSet::SatPat: satPatFileName = empty ? wxString() : GetFileFullName(sourceName); break;
        case DataSet::TleTrack: tleFileName = empty ? wxString() : layersTitle_[slot]; break;
        default: break;
        }
        if (built.outOfMemory) wxLogError("Not enough memory to draw the list \"%s\".", GetFileFullName(sourceName));
        host->HostRefresh();
        any = true;
        LayersShown shown = std::move(layersShown_[slot]);
        layersShown_[slot] = nullptr;
        if (shown) shown(std::move(built.source));
        const bool large = Records(built) >= giveBackFromRecords;
        // Once the frames of the new layers are complete, what the frames
        // and their workers made from the old ones has gone too.
        if (large) giveBackAtRest_ = true;
        FreeElsewhere(std::move(built), large);
    }
    return any;
}

bool FlatMapScene::LayersBuilding(DataSet set) const
{
    return builds_ && builds_->Pending(static_cast<int>(set));
}

void FlatMapScene::CancelLayers(DataSet set)
{
    if (!builds_) return;
    builds_->Cancel(static_cast<int>(set));
    layersShown_[static_cast<int>(set)] = nullptr;
}

void FlatMapScene::StopLayerBuilds()
{
    if (builds_) builds_->Stop();
    for (LayersShown& shown : layersShown_) shown = nullptr;
}

bool FlatMapScene::WaitForLayers(DataSet set, int timeoutMs)
{
    return builds_ && builds_->WaitReady(static_cast<int>(set), std::chrono::milliseconds(timeoutMs));
}

void FlatMapScene::SetGridData(MapArrayPlus* gridData)
{
    if (!gridData) {
        ClearGridData();
        return;
    }
    DropLineCache();
    grid = gridData;
    gridFileName = GetFileFullName(gridData->fileName);
    host->HostRefresh();
}

void FlatMapScene::ClearGridData()
{
    DropLineCache();
    grid = nullptr;
    gridFileName.clear();
    host->HostRefresh();
}

void FlatMapScene::DropLineCache()
{
    // What the workers draw is of no more use.
    StopLayerDrawing();
    if (drawJobs_) drawJobs_->ForgetKeptLines();
    if (caches_->SnapshotRecords() >= giveBackFromRecords) giveBackAtRest_ = true;
    // The snapshots, reduced copies and indexes of a long list take the UI
    // thread hundreds of ms to free.
    HeapMemory::FreeElsewhere(caches_->DropAndTake());
}

void FlatMapScene::GiveBackAtRest()
{
    if (!giveBackAtRest_ || LayersPending()) return;
    for (int slot = 0; slot < kDataSets; ++slot)
        if (LayersBuilding(static_cast<DataSet>(slot))) return;
    giveBackAtRest_ = false;
    HeapMemory::ReturnFreeInBackground();
}

void FlatMapScene::ForgetDrawnLayers()
{
    StopLayerDrawing();
    if (drawJobs_) drawJobs_->ForgetKeptLines();
    caches_->DropDrawn();
}
