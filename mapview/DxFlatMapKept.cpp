// The layers kept from frame to frame (line layers, grid data, the point
// list's markers and labels): when a kept layer can be blended, moved by
// whole pixels, and when it is drawn afresh, in the frame or on workers
// (LayerDrawJobs) from snapshots of the data, with the layer of that kind
// drawn last standing in meanwhile.
#include "FlatMapScene.h"

#include "FrameCaches.h"
#include "LayerDrawJobs.h"
#include "LayerSnapshots.h"
#include "MapPainter.h"

#include <MapArrayPlus.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Fewest labelled records of a labels layer drawn into a kept layer.
constexpr size_t kMinKeptLabels = 128;

inline bool HasData(const MapArrayPlus* g)
{
    return g && g->data && g->rows > 0 && g->cols > 0;
}

}  // namespace

namespace {

// Longitude difference a - b brought into [-180, 180).
double LonDifference(double a, double b)
{
    const double d = std::fmod(a - b + 180.0, 360.0);
    return (d < 0.0 ? d + 360.0 : d) - 180.0;
}

}  // namespace

namespace {

// Whether a frame may draw into a kept layer at all: a rasterising device
// without a draw log (which wants every call), over the flat map at a
// usable scale.
bool CanKeep(const FlatMapScene& s)
{
    const double ppd = s.pixelsPerDegree;
    return s.d3dDevice && s.d3dDevice->rasterising() && !s.d3dDevice->drawLog() && !s.mapQuestMode && ppd > 0.0 &&
           std::isfinite(ppd);
}

// What may be done with a kept layer (see BlendKeptLayer).
struct KeepRules {
    // The layer may hold one turn of longitude repeated across the world
    // band (drawings that reach far, as texts, are cut at its ends).
    bool wholeTurn = true;
    // When set, a layer drawn at centre (lat0, lon0) is moved to (lat1,
    // lon1) only when this says the drawing would not change.
    std::function<bool(double lat0, double lon0, double lat1, double lon1)> mayMove;
};

// The size and pads of a layer drawn for the current view (see
// LineOverlayCache).
struct LayerShape {
    bool wholeTurn = false;
    int padX = 0, padY = 0;
    int width = 0, height = 0;
};

LayerShape ShapeFor(const FlatMapScene& s, float reach, const KeepRules& rules)
{
    const double ppd = s.pixelsPerDegree;
    const int vw = static_cast<int>(s.viewWidth), vh = static_cast<int>(s.viewHeight);
    const double turn = 360.0 * ppd;
    const long turnPx = std::lround(turn);
    LayerShape l;
    // One whole turn fits in the window and lands on whole pixels.
    l.wholeTurn = rules.wholeTurn && std::fabs(turn - static_cast<double>(turnPx)) < 1e-3 && turnPx <= vw &&
                  (vw - turnPx) % 2 == 0;
    // Reach of a drawing beyond its positions, pixels.
    const int margin = static_cast<int>(std::ceil(reach)) + 3;
    l.padY = vh / 4;
    l.padX = 0;
    if (!l.wholeTurn) {
        // Keep the seam off the layer however far it is moved: then a
        // position that changes sides of the seam, as the centre moves,
        // changes the picture only beyond the layer's edge (a segment
        // is always drawn the short way round).
        const double room = (turn / 2.0 - (vw - 1) / 2.0 - margin) / 2.0;
        l.padX = static_cast<int>(std::clamp(std::floor(room), 0.0, static_cast<double>(vw / 4)));
    }
    l.width = l.wholeTurn ? static_cast<int>(turnPx) : vw + 2 * l.padX;
    l.height = vh + 2 * l.padY;
    return l;
}

// The whole pixels (rx, ry) a layer drawn at centre (lat0, lon0) with the
// given pads moves by to show the current view; false when it cannot be
// moved there (not whole pixels unless dragging, beyond its pads, or the
// rules say the drawing would change).
bool ShiftTo(const FlatMapScene& s, double lat0, double lon0, bool wholeTurn, int padX, int padY,
             const KeepRules& rules, long& rx, long& ry)
{
    const double ppd = s.pixelsPerDegree;
    const double clat = s.plotData->centreLat, c = s.plotData->centreLon;
    const double dx = LonDifference(c, lon0) * ppd, dy = (clat - lat0) * ppd;
    rx = std::lround(dx);
    ry = std::lround(dy);
    const bool whole = std::fabs(dx - static_cast<double>(rx)) < 0.01 && std::fabs(dy - static_cast<double>(ry)) < 0.01;
    if (!whole && !s.dragging) return false;
    if (std::labs(ry) > padY) return false;
    if (!wholeTurn && std::labs(rx) > padX) return false;
    if (!s.dragging && rules.mayMove && (rx != 0 || ry != 0) && !rules.mayMove(lat0, lon0, clat, c)) return false;
    return true;
}

// A stand-in at its own scale (a pan by a part of a pixel) is put at the
// nearest whole pixel: a plain copy, where filtering it would cost several
// times as much and blur it, for a picture that is replaced anyway.
void BlendStandIn(FlatMapScene& s, gfx::Overlay& layer, double x, double y, double k, const gfx::IntRect& clip)
{
    if (std::fabs(k - 1.0) < 1e-9 && std::fabs(x) < 1e9 && std::fabs(y) < 1e9)
        layer.blendOnto(*s.d3dDevice, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), clip);
    else
        layer.blendScaledOnto(*s.d3dDevice, x, y, k, clip);
}

// Shows the layer of this kind used last (any scale, any centre), moved
// and scaled to the current view, while the one for this view is drawn.
// Nothing when there is none.
void BlendScaledStandIn(FlatMapScene& s, KeptLayers& layers)
{
    const LineOverlayCache* best = nullptr;
    for (const auto& e : layers.cache.Entries())
        if (e.value.valid && e.value.overlay) {
            best = &e.value;
            break;
        }
    if (!best) return;
    const double ppd = s.pixelsPerDegree, ppd0 = best->key.pixelsPerDegree;
    if (!(ppd0 > 0.0) || !std::isfinite(ppd0)) return;
    const double k = ppd / ppd0;
    const int vw = static_cast<int>(s.viewWidth), vh = static_cast<int>(s.viewHeight);
    const double hx = (vw - 1) / 2.0, hy = (vh - 1) / 2.0;
    const int ow = best->overlay->width(), oh = best->overlay->height();
    // The layer's pixel centres around its own centre, in the back buffer's
    // coordinates (pixel centres at halves).
    double x0 = hx + 0.5 - ow / 2.0 * k + LonDifference(best->centreLon, s.plotData->centreLon) * ppd;
    const double y0 = hy + 0.5 - oh / 2.0 * k - (best->centreLat - s.plotData->centreLat) * ppd;
    gfx::IntRect clip{0, 0, vw, vh};
    if (best->wholeTurn) {
        // One turn, repeated across the world band.
        const double period = ow * k;
        if (!(period > 1.0) || !std::isfinite(period)) return;
        const long turnPx = std::lround(360.0 * ppd);
        if (turnPx < vw) clip = gfx::IntRect{static_cast<int>((vw - turnPx) / 2), 0, static_cast<int>((vw - turnPx) / 2 + turnPx), vh};
        x0 -= std::ceil(x0 / period) * period;
        for (double x = x0; x < vw; x += period) BlendStandIn(s, *best->overlay, x, y0, k, clip);
    } else {
        BlendStandIn(s, *best->overlay, x0, y0, k, clip);
    }
}

}  // namespace

// How a kept layer is drawn on workers (see drawLayersInBackground): its
// kind and its drawing by a band's painter from what the drawing holds.
struct BackgroundLayer {
    KeptLayerKind kind;
    std::function<void(MapPainter& band)> draw;
    bool labelFont = false;  // the drawing needs the label font
    int bands = 0;           // most bands to draw it in; 0: the view's number
    // Everything drawn lies between these latitudes (degrees, north first)
    // but for its reach; NaN: anywhere.
    double northLat = std::numeric_limits<double>::quiet_NaN();
    double southLat = std::numeric_limits<double>::quiet_NaN();

    enum class Outcome { Ready, Pending, Failed };
    // The layer for `key` at the current view from a finished job (then put
    // into the cache: `oc` and the shift set, Ready), or started or still
    // being drawn (the stand-in shown, Pending); Failed when it cannot be
    // drawn on workers (the caller draws it itself).
    Outcome Get(FlatMapScene& s, KeptLayers& layers, const LineOverlayCache::Key& key, float reach,
                const KeepRules& rules, LineOverlayCache*& oc, long& rx, long& ry) const
    {
        LayerDrawJobs& jobs = s.DrawJobs();
        LayerDrawJobs::Job* job = jobs.Current(kind);
        long jx = 0, jy = 0;
        const bool fits = job && job->key == key &&
                          ShiftTo(s, job->centreLat, job->centreLon, job->wholeTurn, job->padX, job->padY, rules, jx, jy);
        if (fits && job->done.load()) {
            LayerDrawJobs::JobPtr done = jobs.TakeDone(kind);
            if (!done || done->failed.load() || !done->overlay) {
                jobs.Dispose(std::move(done));
                return Outcome::Failed;
            }
            LineOverlayCache& made = layers.cache.FindOrBuild(key, [](LineOverlayCache&) {});
            made.overlay = std::move(done->overlay);
            made.key = key;
            made.centreLat = done->centreLat;
            made.centreLon = done->centreLon;
            made.wholeTurn = done->wholeTurn;
            made.padX = done->padX;
            made.padY = done->padY;
            made.valid = true;
            jobs.Dispose(std::move(done));
            ++layers.redraws;
            layers.cache.Recount(made);
            oc = &made;
            rx = jx;
            ry = jy;
            return Outcome::Ready;
        }
        if (!fits) {
            const LayerShape shape = ShapeFor(s, reach, rules);
            auto made = std::make_unique<LayerDrawJobs::Job>();
            made->width = shape.width;
            made->height = shape.height;
            made->kind = kind;
            made->key = key;
            made->centreLat = s.plotData->centreLat;
            made->centreLon = s.plotData->centreLon;
            made->wholeTurn = shape.wholeTurn;
            made->padX = shape.padX;
            made->padY = shape.padY;
            if (std::isfinite(northLat) && std::isfinite(southLat) && !s.mapQuestMode) {
                // The layer's rows of those latitudes, as its bands place
                // them, widened by the reach and antialiasing.
                const double hy = (shape.height - 1) / 2.0, clat = s.plotData->centreLat;
                const double ppd = s.pixelsPerDegree, margin = reach + 3.0;
                const double top = std::floor(hy - (northLat - clat) * ppd - margin);
                const double bottom = std::ceil(hy - (southLat - clat) * ppd + margin) + 1.0;
                if (std::isfinite(top) && std::isfinite(bottom)) {
                    made->busyTop = static_cast<int>(std::clamp(top, 0.0, static_cast<double>(shape.height)));
                    made->busyBottom = static_cast<int>(std::clamp(bottom, 0.0, static_cast<double>(shape.height)));
                }
            }
            LayerDrawJobs::Setup& setup = made->setup;
            setup.view = s.Painter().view;
            setup.markerTexture = s.markerTexture;
            setup.circleTexture = s.circleTexture;
            setup.arrowTexture = s.arrowTexture;
            setup.markerCentre = s.markerCentre;
            setup.circleCentre = s.circleCentre;
            setup.arrowCentre = s.arrowCentre;
            if (labelFont && s.font) {
                setup.haveLabelFont = true;
                setup.labelFont = s.font->desc();
            }
            setup.draw = draw;
            if (!jobs.Start(std::move(made), bands > 0 ? std::min(bands, s.layerDrawBands) : s.layerDrawBands))
                return Outcome::Failed;
        }
        BlendScaledStandIn(s, layers);
        return Outcome::Pending;
    }
};

namespace {

// Blends the layer `oc` kept for `key` onto the frame, shifted by the whole
// pixels the view moved since it was drawn (rounded while dragging), or,
// when it was drawn for something else or the move is not whole pixels or
// beyond its reach, first draws it afresh with `draw`: `draw` then sees the
// layer as the window (viewWidth, viewHeight and the targets of the line
// drawer and the sprite batch are the layer's). With `background` and
// drawLayersInBackground the layer is drawn on workers instead and the
// frame shows a stand-in until it is ready. `reach` is how far, pixels, a
// drawing reaches beyond its positions. False when no layer could be had
// (nothing was drawn; the caller draws into the frame).
template <typename Draw>
bool BlendKeptLayer(FlatMapScene& s, KeptLayers& layers, LineOverlayCache::Key key, float reach, Draw&& draw,
                    const KeepRules& rules = {}, const BackgroundLayer* background = nullptr)
{
    const double ppd = s.pixelsPerDegree;
    const int vw = static_cast<int>(s.viewWidth), vh = static_cast<int>(s.viewHeight);
    key.pixelsPerDegree = ppd;
    key.viewWidth = vw;
    key.viewHeight = vh;
    const bool onWorkers = background && s.drawLayersInBackground;
    // On workers the cache takes an entry only when its layer is complete.
    LineOverlayCache* oc = onWorkers ? layers.cache.Find(key) : &layers.cache.FindOrBuild(key, [](LineOverlayCache&) {});

    const double clat = s.plotData->centreLat, c = s.plotData->centreLon;
    long rx = 0, ry = 0;
    bool reuse = oc && oc->valid && oc->overlay &&
                 ShiftTo(s, oc->centreLat, oc->centreLon, oc->wholeTurn, oc->padX, oc->padY, rules, rx, ry);
    if (!reuse && onWorkers) {
        switch (background->Get(s, layers, key, reach, rules, oc, rx, ry)) {
        case BackgroundLayer::Outcome::Ready: reuse = true; break;
        case BackgroundLayer::Outcome::Pending: return true;
        case BackgroundLayer::Outcome::Failed: return false;
        }
    }

    const long turnPx = std::lround(360.0 * ppd);
    if (!reuse) {
        const LayerShape shape = ShapeFor(s, reach, rules);
        oc->wholeTurn = shape.wholeTurn;
        oc->padX = shape.padX;
        oc->padY = shape.padY;
        const int ow = shape.width, oh = shape.height;
        if (!oc->overlay || oc->overlay->width() != ow || oc->overlay->height() != oh) {
            oc->overlay = gfx::Overlay::create(ow, oh);
        } else {
            oc->overlay->clear();
        }
        if (!oc->overlay) {
            oc->valid = false;
            layers.cache.Recount(*oc);
            return false;
        }
        oc->key = std::move(key);
        oc->centreLat = clat;
        oc->centreLon = c;
        // The layer's pixels as a window of its size around the same centre.
        const float savedW = s.viewWidth, savedH = s.viewHeight;
        s.viewWidth = static_cast<float>(ow);
        s.viewHeight = static_cast<float>(oh);
        if (s.line) s.line->setTarget(oc->overlay.get());
        if (s.sprite) s.sprite->setTarget(oc->overlay.get());
        draw();
        if (s.line) s.line->setTarget(nullptr);
        if (s.sprite) s.sprite->setTarget(nullptr);
        s.viewWidth = savedW;
        s.viewHeight = savedH;
        oc->valid = true;
        ++layers.redraws;
        layers.cache.Recount(*oc);
        rx = ry = 0;
    }

    const int y = static_cast<int>(ry) - oc->padY;
    if (oc->wholeTurn) {
        const int band = (vw - static_cast<int>(turnPx)) / 2;
        const int p = static_cast<int>(turnPx);
        const int x = band + static_cast<int>(((-rx) % p + p) % p);
        const gfx::IntRect clip{band, 0, band + p, vh};
        oc->overlay->blendOnto(*s.d3dDevice, x, y, clip);
        oc->overlay->blendOnto(*s.d3dDevice, x - p, y, clip);
    } else {
        oc->overlay->blendOnto(*s.d3dDevice, -oc->padX - static_cast<int>(rx), y, gfx::IntRect{0, 0, vw, vh});
    }
    return true;
}



}  // namespace

void FlatMapScene::DrawLineLayers()
{
    if (!plotData) return;
    const PlotData& pd = *plotData;
    struct Shown {
        const LinesLayer* layer;
        float width;
    };
    std::vector<Shown> shown;
    size_t records = 0;
    auto add = [&](const LinesLayer& layer, bool on, float width) {
        if (layer.empty() || !on) return;
        shown.push_back({&layer, width});
        records += layer.size();
    };
    add(pointLines, pd.showPointLines, pd.widthPoints);
    add(azElLines, pd.showAzElContours, pd.widthAzEl);
    add(circleLines, pd.showCircles, pd.widthCircles);
    add(beamLines, pd.showBeams, pd.widthBeams);
    add(satPatLines, pd.showSatPat, pd.widthSatPat);
    add(tleLines, pd.showTLETrack, pd.widthTLE);

    auto drawAll = [&] {
        for (const Shown& s : shown) DrawLines(*s.layer, s.width);
    };
    // Short layers are drawn faster than a window-sized layer is blended.
    const bool keep = keepLineLayers && line && reduceLines && CanKeep(*this) &&
                      records >= LineLayerCache::kMinCachedRecords;
    if (!keep) {
        drawAll();
        return;
    }
    // The bands draw from snapshots of the layers.
    struct Drawn {
        std::shared_ptr<const LinesSnapshot> layer;
        float width;
    };
    std::vector<Drawn> drawn;
    LineOverlayCache::Key key;
    float widest = 1.0f;
    for (const Shown& s : shown) {
        Drawn d{caches_->LinesSnapshotFor(*s.layer), s.width};
        key.layers.push_back(LayerStamp::Of(d.layer->lines));
        key.widths.push_back(s.width);
        if (std::isfinite(s.width)) widest = std::max(widest, s.width);
        drawn.push_back(std::move(d));
    }
    const BackgroundLayer background{KeptLayerKind::Lines, [drawn = std::move(drawn)](MapPainter& band) {
                                         for (const Drawn& d : drawn) band.DrawLines(d.layer->lines, d.width);
                                     }};
    if (!BlendKeptLayer(*this, caches_->lineLayer, std::move(key), widest / 2.0f, drawAll, {}, &background))
        drawAll();
}

void FlatMapScene::DrawGridLayers()
{
    const MapArrayPlus& g = *grid;
    const size_t cells = HasData(&g) ? static_cast<size_t>(g.rows) * static_cast<size_t>(g.cols) : 0;
    const bool big = (g.pointMarkers && cells >= LineLayerCache::kMinCachedRecords) ||
                     (g.contourLines && g.contours.size() >= LineLayerCache::kMinCachedRecords);
    if (!(keepDataLayers && big && CanKeep(*this))) {
        const GridCellLook look = GridCellLook::Of(grid, arrowTexture, arrowCentre, circleTexture, circleCentre);
        if (g.pointMarkers) DrawGridData(look);
        if (g.contourLines) DrawLines(g.contours, g.lineWidth);
        return;
    }
    // Drawn from the grid's snapshot, in the frame or on workers alike.
    std::shared_ptr<const GridSnapshot> snapshot = caches_->GridSnapshotFor(g);
    GridCellLook look = GridCellLook::Of(grid, arrowTexture, arrowCentre, circleTexture, circleCentre);
    if (look.HasCells()) {
        look.snapshot = snapshot;
        look.data = snapshot->data();
    }
    auto drawAll = [&] {
        if (g.pointMarkers) DrawGridData(look);
        if (g.contourLines) DrawLines(snapshot->contours, g.lineWidth);
    };
    LineOverlayCache::Key key;
    key.layers.push_back(LayerStamp::Of(snapshot->contours));
    key.widths.push_back(g.lineWidth);
    key.settings = {static_cast<double>(g.pointMarkers), static_cast<double>(g.contourLines),
                    static_cast<double>(reduceLines)};
    if (g.pointMarkers) key.cells = look;
    // A cell marker reaches half its diagonal from its cell.
    const double v = pixelsPerDegree * 0.0008 * g.markerSize;
    float reach = std::isfinite(g.lineWidth) ? g.lineWidth / 2.0f : 1.0f;
    for (const gfx::Texture* t : {arrowTexture.get(), circleTexture.get()})
        if (t && g.pointMarkers && std::isfinite(v))
            reach = std::max(reach, static_cast<float>(std::fabs(v) * std::hypot(t->width(), t->height()) / 2.0 + 1.0));
    if (!(reach < 0.25f * viewHeight)) {
        drawAll();  // markers as large as the window: nothing to gain
        return;
    }
    // The bands draw with their own copies of the textures.
    GridCellLook bandLook = look;
    bandLook.arrowTexture.reset();
    bandLook.circleTexture.reset();
    BackgroundLayer background{
        KeptLayerKind::Grid,
        [bandLook, snapshot, markers = g.pointMarkers, lines = g.contourLines, width = g.lineWidth](MapPainter& band) {
            if (markers) {
                GridCellLook own = bandLook;
                own.arrowTexture = band.ownArrowTexture;
                own.circleTexture = band.ownCircleTexture;
                band.DrawGridData(own);
            }
            if (lines) band.DrawLines(snapshot->contours, width);
        }};
    // Cells and contours lie on the grid's rows.
    if (look.HasCells() && std::isfinite(look.lat1) && std::isfinite(look.latStep)) {
        const double last = look.lat1 - (look.rows - 1) * look.latStep;
        background.northLat = std::max(look.lat1, last);
        background.southLat = std::min(look.lat1, last);
    }
    if (!BlendKeptLayer(*this, caches_->gridLayer, std::move(key), reach, drawAll, {}, &background)) drawAll();
}

void FlatMapScene::DrawPointMarkers()
{
    // No markers in this style: no layer to keep or to draw on workers.
    if (static_cast<unsigned>(plotData->markerStyle) > 1u) return;
    const bool labelAll = plotData->labelAllWaypoints;
    auto drawAll = [&] { DrawMarkers(pointLabels, labelAll); };
    if (!(keepDataLayers && pointLabels.size() >= LineLayerCache::kMinCachedRecords && CanKeep(*this))) {
        drawAll();
        return;
    }
    const bool square = plotData->markerStyle == MARKER_SQUARE;
    const std::shared_ptr<gfx::Texture>& texture = square ? markerTexture : circleTexture;
    std::shared_ptr<const PointSnapshot> points = caches_->PointSnapshotFor(pointLabels);
    LineOverlayCache::Key key;
    key.layers.push_back(points->stamp);
    key.settings = {static_cast<double>(labelAll), static_cast<double>(plotData->markerStyle)};
    key.texture = texture;
    const float reach = texture ? 0.2f * static_cast<float>(std::hypot(texture->width(), texture->height())) / 2.0f + 1.0f : 1.0f;
    const BackgroundLayer background{KeptLayerKind::Markers, [points, labelAll](MapPainter& band) {
                                         band.DrawMarkers(*points, labelAll);
                                     }};
    if (!BlendKeptLayer(*this, caches_->markerLayer, std::move(key), reach, drawAll, {}, &background)) drawAll();
}

namespace {

// Labels other than one Latin line are laid out under a lock that every
// thread takes in turn, at a cost per hand-over: where many are such, one
// band draws them all (1); else every band draws its own (0). Judged from
// up to 256 labels spread over the list.
int LabelBands(const std::vector<uint32_t>& records, const PointSnapshot& points)
{
    const size_t n = records.size(), samples = std::min<size_t>(n, 256);
    size_t locked = 0;
    for (size_t k = 0; k < samples; ++k) {
        std::string_view text = points.Label(points.records[records[k * n / samples]]);
        if (!gfx::Font::LatinLine(text.substr(0, 256))) ++locked;
    }
    return locked * 8 > samples ? 1 : 0;
}

}  // namespace

void FlatMapScene::DrawPointLabels()
{
    const bool labelAll = plotData->labelAllWaypoints;
    auto drawAll = [&] { DrawLabels(pointLabels, labelAll, false, false); };
    if (!(keepDataLayers && pointLabels.size() >= LineLayerCache::kMinCachedRecords && CanKeep(*this) && font)) {
        drawAll();
        return;
    }
    std::shared_ptr<const PointSnapshot> points = caches_->PointSnapshotFor(pointLabels);
    const LabelIndex::Key indexKey{points->stamp, labelAll};
    const LabelIndex* found = caches_->FindLabelIndex(indexKey);
    if (!found && drawLayersInBackground && pointLabels.size() >= labelIndexOnWorkerFrom) {
        // Found on a worker: until then the last labels layer stands in.
        LayerDrawJobs& jobs = DrawJobs();
        if (std::shared_ptr<LayerDrawJobs::IndexJob> done = jobs.TakeLabelIndex(indexKey)) {
            found = &caches_->AdoptLabelIndex(indexKey, std::move(done->index));
        } else if (jobs.StartLabelIndex(points, indexKey)) {
            BlendScaledStandIn(*this, caches_->labelLayer);
            return;
        }
    }
    const LabelIndex& index = found ? *found : caches_->LabelIndexFor(pointLabels, labelAll);
    // A few texts are drawn faster than a window-sized layer is blended.
    if (index.records->size() < kMinKeptLabels) {
        MapPainter p = Painter();
        for (uint32_t i : *index.records) {
            const PointSnapshot::Record& r = index.points->records[i];
            p.DrawLabel(index.points->Label(r), r.lat, r.lon, r.colour, false, false);
        }
        return;
    }
    LineOverlayCache::Key key;
    key.layers.push_back(points->stamp);
    key.settings = {static_cast<double>(labelAll), static_cast<double>(caches_->fontGeneration)};
    // Each label sits on the side of its point away from the view centre:
    // the layer moves only as long as no label changes sides.
    KeepRules rules;
    rules.wholeTurn = false;
    rules.mayMove = [&index](double lat0, double lon0, double lat1, double lon1) {
        return index.SidesKept(lat0, lon0, lat1, lon1);
    };
    // The records as found now: the index may go while the bands draw.
    std::shared_ptr<const std::vector<uint32_t>> records = index.records;
    std::shared_ptr<const PointSnapshot> labelled = index.points;
    BackgroundLayer background{KeptLayerKind::Labels,
                                     [records, labelled](MapPainter& band) {
                                         CancelPoll cancelled(band.cancel, 64);
                                         for (uint32_t i : *records) {
                                             if (cancelled()) return;
                                             const PointSnapshot::Record& r = labelled->records[i];
                                             band.DrawLabel(labelled->Label(r), r.lat, r.lon, r.colour, false, false);
                                         }
                                     },
                                     true};
    background.bands = LabelBands(*records, *labelled);
    if (!BlendKeptLayer(*this, caches_->labelLayer, std::move(key), 1.0f, drawAll, rules, &background)) drawAll();
}






// ---- Layers drawn on workers ----

wxString FlatMapScene::LayerDrawingStatus() const
{
    KeptLayerKind kind;
    if (!drawJobs_ || !drawJobs_->RunningKind(kind)) return wxString();
    switch (kind) {
    case KeptLayerKind::Grid: return "Drawing the grid data...";
    case KeptLayerKind::Markers: return "Drawing the point markers...";
    case KeptLayerKind::Labels: return "Drawing the point labels...";
    case KeptLayerKind::Lines: break;
    }
    return "Drawing the lines...";
}

LayerDrawJobs& FlatMapScene::DrawJobs()
{
    if (!drawJobs_) {
        // Called on a worker: the host stays valid until the jobs are stopped.
        drawJobs_ = std::make_unique<LayerDrawJobs>([this] { host->HostWorkReady(); });
    }
    return *drawJobs_;
}

void FlatMapScene::HoldLayerBands(std::function<void()> hold) { DrawJobs().SetBandGateForTesting(std::move(hold)); }

void FlatMapScene::SetBandGateForTesting(std::function<void()> gate) { DrawJobs().SetBandGateForTesting(std::move(gate)); }

bool FlatMapScene::LayersDrawing() const { return drawJobs_ && drawJobs_->Running(); }

bool FlatMapScene::LayersPending() const { return drawJobs_ && drawJobs_->Pending(); }

void FlatMapScene::StopLayerDrawing()
{
    if (drawJobs_) drawJobs_->Stop();
}

bool FlatMapScene::WaitForLayerDrawing(int timeoutMs)
{
    return !drawJobs_ || drawJobs_->WaitIdle(std::chrono::milliseconds(std::max(0, timeoutMs)));
}
