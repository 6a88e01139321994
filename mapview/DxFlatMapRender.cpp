// Drawing one frame of the map view: grid data, the latitude/longitude grid,
// markers, line layers split at the view's seam, labels, satellite icons and
// cross hairs over the background, then the legends.
#include "FlatMapScene.h"

#include "MapProjection.h"

#include "FrameCaches.h"
#include "LayerDrawJobs.h"

#include <MapArrayPlus.h>
#include <NumberHelpers.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <limits>
#include <mutex>
#include <cmath>
#include <string>

namespace {

// Fewest labelled records of a labels layer drawn into a kept layer.
constexpr size_t kMinKeptLabels = 128;

// Sprite batches in window pixels: blended, texture-sorted.
constexpr unsigned kScreenSprite = gfx::SpriteAlphaBlend | gfx::SpriteSortTexture;

// Asks a worker's cancel flag every `every` calls (a power of two): true
// once the drawing is to stop. Never true without a flag.
struct CancelPoll {
    explicit CancelPoll(const std::atomic<bool>* f, unsigned every = 4096) : flag(f), mask(every - 1) {}
    bool operator()()
    {
        return flag && (++count & mask) == 0 && flag->load(std::memory_order_relaxed);
    }
    const std::atomic<bool>* flag;
    unsigned mask;
    unsigned count = 0;
};

// The text as UTF-8. Not through wxString's own conversions: they fill a
// cache in the string, which the workers drawing labels must not write.
std::string Utf8Of(const wxString& text)
{
    const std::wstring wide = text.ToStdWstring();
    size_t length = 0;
    const wxCharBuffer utf8 = wxMBConvUTF8().cWC2MB(wide.c_str(), wide.size(), &length);
    return utf8.data() ? std::string(utf8.data(), length) : std::string();
}

// A longitude brought once to within 180 degrees of the centre c.
inline double NearCentre(double lon, double c)
{
    if (lon < c - 180.0)
        return lon + 360.0;
    if (lon > c + 180.0)
        return lon - 360.0;
    return lon;
}

inline gfx::Vec2 Screen(const FlatMapScene& s, double lat, double lon)
{
    gfx::Vec2 p;
    s.LatLonToScreen(lat, lon, p.x, p.y);
    return p;
}

// One segment from (latA, lonA) to (latB, lonB) in `colour`, split at the
// seam opposite the view centre when the two longitudes are 180 degrees or
// more apart. Longitudes are taken near the centre first, so any values are
// safe; callers that already did so see no difference.
void SegmentAcrossSeam(FlatMapScene& s, double latA, double lonA, double latB, double lonB, gfx::Colour colour)
{
    const double c = s.plotData ? s.plotData->centreLon : 0.0;
    lonA = NearCentre(lonA, c);
    lonB = NearCentre(lonB, c);
    gfx::Vec2 p[2];
    if (std::fabs(lonA - lonB) < 180.0) {
        p[0] = Screen(s, latA, lonA);
        p[1] = Screen(s, latB, lonB);
        s.line->draw(p, 2, colour);
        return;
    }
    // E lies east of the centre (or is the more easterly of the two), W west.
    const bool aIsEast = (lonA >= c && lonB < c) || ((lonA >= c) == (lonB >= c) && lonA >= lonB);
    const double eLat = aIsEast ? latA : latB, eLon = aIsEast ? lonA : lonB;
    const double wLat = aIsEast ? latB : latA, wLon = aIsEast ? lonB : lonA;
    // Latitude where the eastward crossing from E to W meets the seam.
    // Only a crossing of zero length (both ends on the seam) has no slope.
    const double span = wLon + 360.0 - eLon;
    const double seamLat = span != 0.0 ? eLat + (wLat - eLat) * (c + 180.0 - eLon) / span : eLat;
    // The seam points a hair inside it: c + 180 - c may round to just over
    // 180, and Screen would then take the point to the other side, drawing
    // the piece right across the map (at about one centre in eight).
    const double eastSeam = c + 180.0 - 1e-9, westSeam = c - 180.0 + 1e-9;
    if (aIsEast) {
        p[0] = Screen(s, latA, lonA);
        p[1] = Screen(s, seamLat, eastSeam);
        s.line->draw(p, 2, colour);
        p[0] = Screen(s, seamLat, westSeam);
        p[1] = Screen(s, latB, lonB);
        s.line->draw(p, 2, colour);
    } else {
        p[0] = Screen(s, latA, lonA);
        p[1] = Screen(s, seamLat, westSeam);
        s.line->draw(p, 2, colour);
        p[0] = Screen(s, seamLat, eastSeam);
        p[1] = Screen(s, latB, lonB);
        s.line->draw(p, 2, colour);
    }
}

// Pieces of a line batch, of which those wholly beyond one side of the
// window are not handed to the line drawer at all (a long track is mostly
// off screen when zoomed in).
// A band's scene (rows bandTop .. bandBottom - 1 of its window) passes
// over the pieces wholly above or below its rows too.
struct CulledPieces {
    CulledPieces(gfx::LineDrawer& l, float width, float viewWidth, float viewHeight, int bandTop = INT_MIN / 2,
                 int bandBottom = INT_MAX / 2)
        : line(l), margin(std::max(width, 1.0f) / 2.0f + 2.0f), xMax(viewWidth - 1.0f + margin),
          yMin(std::max(-margin, static_cast<float>(bandTop) - margin)),
          yMax(std::min(viewHeight - 1.0f + margin, static_cast<float>(bandBottom) - 1.0f + margin))
    {
    }
    void draw(const gfx::Vec2& a, const gfx::Vec2& b, gfx::Colour colour) const
    {
        if ((a.x < -margin && b.x < -margin) || (a.x > xMax && b.x > xMax) || (a.y < yMin && b.y < yMin) ||
            (a.y > yMax && b.y > yMax))
            return;
        const gfx::Vec2 p[2] = {a, b};
        line.draw(p, 2, colour);
    }
    gfx::LineDrawer& line;
    const float margin, xMax, yMin, yMax;
};

// Window x of a longitude without bringing it near the centre (the grid's
// parallels run from one window edge to the other, past the seam).
float UnwrappedScreenX(const FlatMapScene& s, double lon)
{
    const double c = s.plotData ? s.plotData->centreLon : 0.0;
    const double hx = (static_cast<double>(s.viewWidth) - 1.0) / 2.0;
    if (s.mapQuestMode) return static_cast<float>(MercatorX(lon, s.mqScale) - s.mqOriginX + hx);
    return static_cast<float>((lon - c) * s.pixelsPerDegree + hx);
}

// Pixels per degree of longitude in the current projection.
double DegreeWidth(const FlatMapScene& s)
{
    return s.mapQuestMode ? s.mqScale * PI / 180.0 : s.pixelsPerDegree;
}

inline bool HasData(const MapArrayPlus* g)
{
    return g && g->data && g->rows > 0 && g->cols > 0;
}

// The level of `value` on the scale from `lowestLevel` in steps of
// `levelStep` (see GridDataColour).
int LevelOf(double value, double lowestLevel, double levelStep)
{
    // A constant or empty grid has a step of 0: every value is then the
    // lowest level, or above it.
    const double q = (value - lowestLevel) / levelStep;
    if (std::isfinite(q)) return static_cast<int>(std::clamp(std::trunc(q), -1.0e9, 1.0e9));
    if (std::isnan(q)) return 0;  // 0 / 0: the value is the lowest level
    return q > 0.0 ? INT_MAX : 0;
}

gfx::Colour LevelColour(const GridCellLook& look, double value, double lowestLevel, double levelStep)
{
    const GridColour c = ContourRampColour(LevelOf(value, lowestLevel, levelStep), look.minContour,
                                           look.maxContour, look.contourStep, look.brightness);
    return gfx::Colour::fromFloats(c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, 1.0f);
}

}  // namespace

void FlatMapScene::renderFrame()
{
    if (!plotData || !d3dDevice) return;
    PlotData& pd = *plotData;

    if (pd.fontChanged) {
        if (drawJobs_) drawJobs_->Cancel(KeptLayerKind::Labels);
        font.reset();
        font = gfx::Font::create(*d3dDevice, fontDescFromWxFont(pd.labelFont));
        pd.fontChanged = false;
        ++caches_->fontGeneration;
    }

    if (mapQuestMode) {
        d3dDevice->clear(gfx::Colour::black());
        d3dDevice->beginScene();
        DrawMapQuest();
    } else {
        DrawBackground();
    }

    if (grid && pd.showGridData) {
        if (dragging)
            DrawGridOutline();
        else
            DrawGridLayers();
    }

    if (pd.showLatLonGrid) DrawGrid();

    if (!pointLabels.empty() && (pd.showPointLabels || pd.showPointLines)) DrawPointMarkers();

    DrawLineLayers();

    if (!azElLabels.empty() && pd.showAzElContours && pd.showAzElLabels) DrawLabels(azElLabels, true, true, false);
    if (!circleLabels.empty() && pd.showCircles && pd.showCircleLabels) {
        DrawMarkers(circleLabels, false);
        DrawLabels(circleLabels, true, false, false);
    }
    if (!beamLabels.empty() && pd.showBeams && pd.showBeamLabels) DrawLabels(beamLabels, true, true, false);
    if (!satPatLabels.empty() && pd.showSatPat) DrawLabels(satPatLabels, true, true, false);
    if (!pointLabels.empty() && pd.showPointLabels) DrawPointLabels();
    if (!tleLabels.empty() && pd.showTLETrack && pd.showTLELabels) {
        DrawMarkers(tleLabels, pd.labelAllWaypoints);
        DrawLabels(tleLabels, true, false, true);
    }

    if (pd.showSatIcons) {
        if (!azElLines.empty() && pd.showAzElContours) DrawSatellite(pd.azElSatLat, pd.azElSatLon);
        if (!satPatLines.empty() && pd.showSatPat) DrawSatellite(pd.satPatSatLat, pd.satPatSatLon);
    }

    if (grid && pd.showGridData && pd.showDataLegend && !grid->arrows) DrawGridLegend();
    if (pd.showFileLegend) DrawFileLegend();
    if (pd.showCrossHairs) DrawCrossHairs();

    d3dDevice->endScene();
    d3dDevice->present();
}

void FlatMapScene::DrawBackground()
{
    FrameCaches::KeptBackground::Key key;
    key.texture = mapTexture;
    key.texWidth = texWidth;
    key.texHeight = texHeight;
    key.imageWidth = imageWidth;
    key.imageHeight = imageHeight;
    key.zoom = plotData->zoom;
    key.centreLat = plotData->centreLat;
    key.centreLon = plotData->centreLon;
    key.viewWidth = viewWidth;
    key.viewHeight = viewHeight;
    FrameCaches::KeptBackground& kb = caches_->keptBackground;
    // The draw log wants every call.
    const bool keep = keepBackground && d3dDevice->rasterising() && !d3dDevice->drawLog();
    if (keep && kb.kept && kb.last == key && Succeeded(d3dDevice->restoreBackBuffer(kb.pixels))) {
        d3dDevice->beginScene();
        pixelsPerDegree = EquirectScale(viewWidth, viewHeight, imageWidth, imageHeight, plotData->zoom);
        return;
    }
    d3dDevice->clear(gfx::Colour::black());
    d3dDevice->beginScene();
    DrawMap();
    // Kept at the second frame of a view, so that a moving view pays nothing.
    if (keep && kb.last == key)
        kb.kept = Succeeded(d3dDevice->copyBackBuffer(kb.pixels));
    else
        kb.kept = false;
    kb.last = std::move(key);
}

void FlatMapScene::DrawLines(const LinesLayer& layer, float width)
{
    if (!line) return;
    const double ppd = pixelsPerDegree;
    if (mapQuestMode || !reduceLines || !(ppd > 0.0) || !std::isfinite(ppd)) {
        DrawLinesDirect(layer, width);
        return;
    }
    ReducedLine scratch;
    const ReducedLine* made = nullptr;
    std::shared_ptr<const ReducedLine> held;
    if (bandLines_) {
        // A band's scene: one copy for every band of the layer, kept for
        // the next jobs; held, as a later job may let the cache drop it.
        std::lock_guard lock(bandLines_->mutex);
        held = bandLines_->lines.GetShared(layer, ppd, cancelDrawing_);
        // A copy cut short by the cancel is not to be drawn.
        if (cancelDrawing_ && cancelDrawing_->load()) return;
        made = held.get();
    } else {
        std::unique_ptr<LineLayerCache>& cache = caches_->lineCache;
        if (!cache) cache = std::make_unique<LineLayerCache>();
        made = &cache->Get(layer, ppd, scratch);
    }
    const ReducedLine& reduced = *made;

    line->setWidth(width);
    line->setAntialias(true);
    line->setGLLines(true);
    line->begin();
    const CulledPieces pieces(*line, width, viewWidth, viewHeight, bandTop_, bandBottom_);
    const double c = plotData ? plotData->centreLon : 0.0;
    const double clat = plotData ? plotData->centreLat : 0.0;
    const double hx = (static_cast<double>(viewWidth) - 1.0) / 2.0;
    const double hy = (static_cast<double>(viewHeight) - 1.0) / 2.0;
    auto project = [&](double lat, double lonNearCentre) {
        return gfx::Vec2{static_cast<float>((lonNearCentre - c) * ppd + hx),
                         static_cast<float>(hy - (lat - clat) * ppd)};
    };
    // The window in degrees around the centre, with the line's margin; a
    // band's scene takes only the latitudes of its rows.
    const double reachLon = (hx + pieces.margin + 1.0) / ppd, reachLat = (hy + pieces.margin + 1.0) / ppd;
    const double latNorth = clat + (hy - std::max(-pieces.margin - 1.0, bandTop_ - pieces.margin - 1.0)) / ppd;
    const double latSouth = clat - (std::min(hy + pieces.margin + 1.0, bandBottom_ - hy + pieces.margin) / ppd);
    auto blockInView = [&](const ReducedLine::Block& b) {
        if (b.latMax < clat - reachLat || b.latMin > clat + reachLat) return false;
        if (b.latMax < latSouth || b.latMin > latNorth) return false;
        if (b.anywhere) return true;
        for (double turn : {-360.0, 0.0, 360.0})
            if (b.lonMax + turn >= c - reachLon && b.lonMin + turn <= c + reachLon) return true;
        return false;
    };

    CancelPoll cancelled(cancelDrawing_);
    for (const ReducedLine::Block& b : reduced.blocks) {
        if (!blockInView(b)) continue;
        const LineVertex* v = reduced.chunks[b.chunk].data();
        bool havePrev = false;
        gfx::Vec2 prevAt{};
        double prevLat = 0.0, prevLon = 0.0;
        for (size_t i = b.begin; i < b.end; ++i) {
            if (cancelled()) {
                line->end();
                return;
            }
            const LineVertex& r = v[i];
            const double lon = NearCentre(r.lon, c);
            const gfx::Vec2 at = project(r.lat, lon);
            if (!r.joined) {
                // The first point of a run: a segment of length 0.
                pieces.draw(at, at, r.colour);
            } else {
                if (!havePrev) {
                    prevLat = b.fromLat;
                    prevLon = NearCentre(b.fromLon, c);
                    prevAt = project(prevLat, prevLon);
                }
                if (std::fabs(prevLon - lon) >= 180.0)
                    SegmentAcrossSeam(*this, prevLat, prevLon, r.lat, lon, r.colour);
                else
                    pieces.draw(prevAt, at, r.colour);
            }
            havePrev = true;
            prevAt = at;
            prevLat = r.lat;
            prevLon = lon;
        }
    }
    line->end();
}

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
// kind and its drawing by a band's scene.
struct BackgroundLayer {
    KeptLayerKind kind;
    std::function<void(FlatMapScene& band)> draw;
    bool labelFont = false;  // the drawing needs the label font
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
        jobs.Reap();
        LayerDrawJobs::Job* job = jobs.Current(kind);
        long jx = 0, jy = 0;
        const bool fits = job && job->key == key &&
                          ShiftTo(s, job->centreLat, job->centreLon, job->wholeTurn, job->padX, job->padY, rules, jx, jy);
        if (fits && job->done.load()) {
            std::unique_ptr<LayerDrawJobs::Job> done = jobs.TakeDone(kind);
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
            setup.view = *s.plotData;
            setup.pixelsPerDegree = s.pixelsPerDegree;
            setup.reduceLines = s.reduceLines;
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
            if (!jobs.Start(std::move(made), s.layerDrawBands)) return Outcome::Failed;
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


// A pointer as a key value (exact: below 2^53).
double KeyValue(const void* p) { return static_cast<double>(reinterpret_cast<uintptr_t>(p)); }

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
    LineOverlayCache::Key key;
    float widest = 1.0f;
    for (const Shown& s : shown) {
        key.layers.push_back(LayerStamp::Of(*s.layer));
        key.widths.push_back(s.width);
        if (std::isfinite(s.width)) widest = std::max(widest, s.width);
    }
    const BackgroundLayer background{KeptLayerKind::Lines, [shown](FlatMapScene& band) {
                                         for (const Shown& s : shown) band.DrawLines(*s.layer, s.width);
                                     }};
    if (!BlendKeptLayer(*this, caches_->lineLayer, std::move(key), widest / 2.0f, drawAll, {}, &background))
        drawAll();
}

void FlatMapScene::DrawGridLayers()
{
    const MapArrayPlus& g = *grid;
    const GridCellLook look = GridCellLook::Of(grid, arrowTexture, arrowCentre, circleTexture, circleCentre);
    auto drawAll = [&] {
        if (g.pointMarkers) DrawGridData(look);
        if (g.contourLines) DrawLines(g.contours, g.lineWidth);
    };
    const size_t cells = HasData(&g) ? static_cast<size_t>(g.rows) * static_cast<size_t>(g.cols) : 0;
    const bool big = (g.pointMarkers && cells >= LineLayerCache::kMinCachedRecords) ||
                     (g.contourLines && g.contours.size() >= LineLayerCache::kMinCachedRecords);
    if (!(keepDataLayers && big && CanKeep(*this))) {
        drawAll();
        return;
    }
    LineOverlayCache::Key key;
    key.layers.push_back(LayerStamp::Of(g.contours));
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
    BackgroundLayer background{
        KeptLayerKind::Grid,
        [look, markers = g.pointMarkers, lines = g.contourLines, contours = &g.contours,
         width = g.lineWidth](FlatMapScene& band) {
            GridCellLook own = look;
            own.arrowTexture = band.arrowTexture;
            own.circleTexture = band.circleTexture;
            if (markers) band.DrawGridData(own);
            if (lines) band.DrawLines(*contours, width);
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
    const gfx::Texture* texture = square ? markerTexture.get() : circleTexture.get();
    LineOverlayCache::Key key;
    key.layers.push_back(LayerStamp::Of(pointLabels));
    key.settings = {static_cast<double>(labelAll), static_cast<double>(plotData->markerStyle), KeyValue(texture)};
    const float reach = texture ? 0.2f * static_cast<float>(std::hypot(texture->width(), texture->height())) / 2.0f + 1.0f : 1.0f;
    const BackgroundLayer background{KeptLayerKind::Markers, [layer = &pointLabels, labelAll](FlatMapScene& band) {
                                         band.DrawMarkers(*layer, labelAll);
                                     }};
    if (!BlendKeptLayer(*this, caches_->markerLayer, std::move(key), reach, drawAll, {}, &background)) drawAll();
}

void FlatMapScene::DrawPointLabels()
{
    const bool labelAll = plotData->labelAllWaypoints;
    auto drawAll = [&] { DrawLabels(pointLabels, labelAll, false, false); };
    if (!(keepDataLayers && pointLabels.size() >= LineLayerCache::kMinCachedRecords && CanKeep(*this) && font)) {
        drawAll();
        return;
    }
    const LabelIndex* found = caches_->FindLabelIndex(pointLabels, labelAll);
    if (!found && drawLayersInBackground && pointLabels.size() >= labelIndexOnWorkerFrom) {
        // Found on a worker: until then the last labels layer stands in.
        const LabelIndex::Key key{LayerStamp::Of(pointLabels), labelAll};
        LayerDrawJobs& jobs = DrawJobs();
        if (std::unique_ptr<LayerDrawJobs::IndexJob> done = jobs.TakeLabelIndex(key)) {
            found = &caches_->AdoptLabelIndex(key, std::move(done->index));
        } else if (jobs.StartLabelIndex(pointLabels, key)) {
            BlendScaledStandIn(*this, caches_->labelLayer);
            return;
        }
    }
    const LabelIndex& index = found ? *found : caches_->LabelIndexFor(pointLabels, labelAll);
    // A few texts are drawn faster than a window-sized layer is blended.
    if (index.records->size() < kMinKeptLabels) {
        for (const MapPoint* r : *index.records) DrawLabel(r->label, r->lat, r->lon, r->colour, false, false);
        return;
    }
    LineOverlayCache::Key key;
    key.layers.push_back(LayerStamp::Of(pointLabels));
    key.settings = {static_cast<double>(labelAll), static_cast<double>(caches_->fontGeneration)};
    // Each label sits on the side of its point away from the view centre:
    // the layer moves only as long as no label changes sides.
    KeepRules rules;
    rules.wholeTurn = false;
    rules.mayMove = [&index](double lat0, double lon0, double lat1, double lon1) {
        return index.SidesKept(lat0, lon0, lat1, lon1);
    };
    // The records as found now: the index may go while the bands draw.
    std::shared_ptr<const std::vector<const MapPoint*>> records = index.records;
    const BackgroundLayer background{KeptLayerKind::Labels,
                                     [records](FlatMapScene& band) {
                                         CancelPoll cancelled(band.cancelDrawing_, 64);
                                         for (const MapPoint* r : *records) {
                                             if (cancelled()) return;
                                             band.DrawLabel(r->label, r->lat, r->lon, r->colour, false, false);
                                         }
                                     },
                                     true};
    if (!BlendKeptLayer(*this, caches_->labelLayer, std::move(key), 1.0f, drawAll, rules, &background)) drawAll();
}

void FlatMapScene::DrawLinesDirect(const LinesLayer& layer, float width)
{
    if (!line) return;
    const double c = plotData ? plotData->centreLon : 0.0;
    line->setWidth(width);
    line->setAntialias(true);
    line->setGLLines(true);
    line->begin();
    const CulledPieces pieces(*line, width, viewWidth, viewHeight);
    auto drawPiece = [&](const gfx::Vec2& a, const gfx::Vec2& b, gfx::Colour colour) { pieces.draw(a, b, colour); };
    // Vertices closer than a pixel (three quarters of the line's width for
    // wide lines) to the last one drawn to are held back: a dense track at a
    // small zoom has several to a pixel, and drawing each costs more than
    // it shows. The last one held is drawn to when its run ends, the colour
    // changes or the seam comes, so every run still ends where it should.
    const float holdRadius = std::max(1.0f, 0.75f * width);
    const float holdRadius2 = holdRadius * holdRadius;
    gfx::Vec2 drawnTo{}, held{};
    bool holding = false;
    gfx::Colour heldColour;
    auto releaseHeld = [&] {
        if (!holding) return;
        drawPiece(drawnTo, held, heldColour);
        drawnTo = held;
        holding = false;
    };

    // The equirectangular projection inlined (a track may have a million
    // points); over a static map the view's own projection.
    const double clat = plotData ? plotData->centreLat : 0.0;
    const double hx = (static_cast<double>(viewWidth) - 1.0) / 2.0;
    const double hy = (static_cast<double>(viewHeight) - 1.0) / 2.0;
    const double ppd = pixelsPerDegree;
    auto project = [&](double lat, double lonNearCentre) {
        gfx::Vec2 p;
        if (mapQuestMode) {
            LatLonToScreen(lat, lonNearCentre, p.x, p.y);
        } else {
            p.x = static_cast<float>((lonNearCentre - c) * ppd + hx);
            p.y = static_cast<float>(hy - (lat - clat) * ppd);
        }
        return p;
    };

    bool penUp = true;
    double prevLat = 0.0, prevLon = 0.0;
    gfx::Colour packed = gfx::Colour::black();
    bool havePacked = false;
    layer.ForEachRecord([&](const LineRecord& r) {
        double lon = r.lon;
        if (!r.isBreak) {
            lon = NearCentre(lon, c);
            if (!havePacked || r.colour != packed) {
                releaseHeld();
                packed = r.colour;
                havePacked = true;
            }
            const gfx::Vec2 at = project(r.lat, lon);
            if (penUp) {
                releaseHeld();
                // The first point of a run: a segment of length 0.
                drawPiece(at, at, packed);
                drawnTo = at;
            } else if (std::fabs(prevLon - lon) >= 180.0) {
                releaseHeld();
                SegmentAcrossSeam(*this, prevLat, prevLon, r.lat, lon, packed);
                drawnTo = at;
            } else if ((at.x - drawnTo.x) * (at.x - drawnTo.x) + (at.y - drawnTo.y) * (at.y - drawnTo.y) <
                       holdRadius2) {
                held = at;
                heldColour = packed;
                holding = true;
            } else {
                holding = false;
                drawPiece(drawnTo, at, packed);
                drawnTo = at;
            }
        } else {
            releaseHeld();
        }
        prevLat = r.lat;
        prevLon = lon;
        penUp = r.isBreak;
    });
    releaseHeld();
    line->end();
}

void FlatMapScene::DrawSegment(MapPoint a, MapPoint b)
{
    if (!line) return;
    SegmentAcrossSeam(*this, a.lat, a.lon, b.lat, b.lon, OpaqueColour(b.colour));
}

void FlatMapScene::DrawLabels(const Plotbook& layer, bool labelAll, bool small, bool fixedPlacement)
{
    auto labelled = [&](const MapPoint& r) {
        return !r.label.empty() && (labelAll || r.type == POINT_MARKED || r.type == POINT_CIRCLE);
    };
    if (layer.size() < LineLayerCache::kMinCachedRecords) {
        for (const MapPoint& r : layer)
            if (labelled(r)) DrawLabel(r.label, r.lat, r.lon, r.colour, small, fixedPlacement);
        return;
    }
    // A long layer: its labelled records found once while it stays the same.
    for (const MapPoint* r : *caches_->LabelIndexFor(layer, labelAll).records)
        DrawLabel(r->label, r->lat, r->lon, r->colour, small, fixedPlacement);
}

void FlatMapScene::DrawLabel(const wxString& text, double lat, double lon, const wxColour& colour, bool small,
                             bool fixedPlacement)
{
    if (text.empty() || !sprite || !d3dDevice) return;
    gfx::Font* f = small ? legendFont.get() : font.get();
    if (!f) return;
    const double scale = small ? 0.9 : 1.2;
    const double c = plotData ? plotData->centreLon : 0.0;
    const double clat = plotData ? plotData->centreLat : 0.0;
    lon = NearCentre(lon, c);
    float x, y;
    LatLonToScreen(lat, lon, x, y);
    if (bandTop_ > INT_MIN / 2 || bandBottom_ < INT_MAX / 2) {
        // A band's scene: a text that cannot reach its rows is not measured.
        // A generous bound on the text's height: its lines at twice the
        // font's line height, scaled as drawn.
        const double lines = 1.0 + static_cast<double>(std::count(text.begin(), text.end(), '\n'));
        const double bound = scale * (2.0 * lines * std::max(1.0, f->metrics().lineHeight) + 4.0) + 2.0;
        if (!(y + bound >= bandTop_ && y - bound <= bandBottom_)) return;
    }

    sprite->begin(kScreenSprite);
    d3dDevice->setAlphaTest(true, 1);

    bool left = false, above = true;
    if (!fixedPlacement) {
        // Away from the view centre.
        double d = c - lon;
        if (d < -180.0) d += 360.0;
        if (d >= 180.0) d -= 360.0;
        left = d > 0.0;
        above = lat >= clat;
    }
    const std::string utf8 = Utf8Of(text);
    gfx::IntRect rect{0, 0, 1, 1};
    f->drawText(sprite.get(), utf8, &rect, gfx::TextCalcRect | gfx::TextNoClip, OpaqueColour(colour));
    const double ox = left ? -rect.width() : 0.0;
    const double oy = above ? -rect.height() : 0.0;
    sprite->setTransform(gfx::Affine2D::translation(ox, oy) * gfx::Affine2D::scaling(scale, scale) *
                         gfx::Affine2D::translation(x, y));
    f->drawText(sprite.get(), utf8, &rect, gfx::TextCenter | gfx::TextVCenter | gfx::TextNoClip,
                OpaqueColour(colour));
    sprite->end();
}

void FlatMapScene::DrawMarkers(const Plotbook& layer, bool labelAll)
{
    if (!plotData || !sprite || !d3dDevice) return;
    // MARKER_NONE and any unknown style draw nothing.
    if (static_cast<unsigned>(plotData->markerStyle) > 1u) return;
    const bool square = plotData->markerStyle == MARKER_SQUARE;
    const gfx::Texture* texture = square ? markerTexture.get() : circleTexture.get();
    const gfx::Vec2 centre = square ? markerCentre : circleCentre;
    // Reach of a marker from its point, pixels.
    const float reach = texture ? 0.2f * static_cast<float>(std::max(texture->width(), texture->height())) + 1.0f : 0.0f;
    const int w = std::max(1, static_cast<int>(viewWidth)), h = std::max(1, static_cast<int>(viewHeight));
    // The colour drawn last at each window pixel, tagged with this call's
    // number so the buffer is cleared only when the numbers wrap.
    FrameCaches& fc = *caches_;
    // A band's scene keeps the rows its markers can come from: a marker
    // reaching the band has its pixel there, and markers on one pixel are
    // all taken or all passed over, so the band draws what the whole would.
    const long reachRows = static_cast<long>(std::ceil(reach)) + 2;
    const long rowFirst = std::max(0L, static_cast<long>(bandTop_) - reachRows);
    const long rowEnd = std::min(static_cast<long>(h), static_cast<long>(bandBottom_) + reachRows);
    if (rowFirst >= rowEnd) return;
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(rowEnd - rowFirst);
    fc.markerCall = (fc.markerCall + 1) & 0xFFu;
    if (fc.markerSeen.size() != pixels || fc.markerCall == 0) {
        fc.markerSeen.assign(pixels, 0u);
        fc.markerCall = 1;
    }
    const uint32_t tag = fc.markerCall << 24;
    CancelPoll cancelled(cancelDrawing_);
    auto drawOne = [&](double lat, double lon, gfx::Colour tint) {
        float x, y;
        LatLonToScreen(lat, lon, x, y);
        if (!(x > -reach && x < static_cast<float>(w) - 1.0f + reach && y > -reach &&
              y < static_cast<float>(h) - 1.0f + reach))
            return;
        const long px = std::lround(x), py = std::lround(y);
        if (py < rowFirst - 1 - reachRows || py > rowEnd + reachRows) return;
        if (px >= 0 && px < w && py >= rowFirst && py < rowEnd) {
            uint32_t& seen = fc.markerSeen[static_cast<size_t>(py - rowFirst) * static_cast<size_t>(w) + static_cast<size_t>(px)];
            const uint32_t stamp = tag | (tint.argb & 0xFFFFFFu);
            if (seen == stamp) return;
            seen = stamp;
        }
        sprite->begin(kScreenSprite);
        d3dDevice->setAlphaTest(true, 1);
        sprite->setTransform(gfx::Affine2D::scaling(0.2, 0.2) * gfx::Affine2D::translation(x, y));
        if (texture) sprite->draw(*texture, nullptr, centre, gfx::Vec2{}, tint);
        sprite->end();
    };

    const double ppd = pixelsPerDegree;
    if (layer.size() < LineLayerCache::kMinCachedRecords || mapQuestMode || !(ppd > 0.0) || !std::isfinite(ppd)) {
        // Pointed to, not copied (see MarkerIndex::Build).
        const wxColour* lastColour = nullptr;
        gfx::Colour tint = gfx::Colour::black();
        for (const MapPoint& r : layer) {
            if (cancelled()) return;
            if (!(r.type == POINT_MARKED || (labelAll && !r.label.empty()))) continue;
            if (!lastColour || (r.colour.GetRefData() != lastColour->GetRefData() && r.colour != *lastColour)) {
                lastColour = &r.colour;
                tint = OpaqueColour(r.colour);
            }
            drawOne(r.lat, r.lon, tint);
        }
        return;
    }

    // A long layer through its index for this scale, made at the first use.
    const MarkerIndex* made = nullptr;
    if (bandShared_) {
        // A band's scene: one index for every band (it stays while the
        // bands ask for the same layer and scale).
        std::lock_guard lock(bandShared_->mutex);
        made = &bandShared_->caches.MarkerIndexFor(layer, labelAll, ppd, cancelDrawing_);
        // An index cut short by the cancel is not to be walked.
        if (cancelDrawing_ && cancelDrawing_->load()) return;
    } else {
        made = &fc.MarkerIndexFor(layer, labelAll, ppd);
    }
    const MarkerIndex& index = *made;
    const std::vector<MarkerIndex::Marker>& markers = *index.markers;
    if (markers.empty()) return;

    // The tiles the window shows: latitudes around the centre, longitudes
    // as LatLonToScreen takes them (once brought within 180 of the centre).
    const double c = plotData->centreLon, clat = plotData->centreLat;
    const double hx = (static_cast<double>(viewWidth) - 1.0) / 2.0, hy = (static_cast<double>(viewHeight) - 1.0) / 2.0;
    const double reachLon = (hx + reach + 1.0) / ppd;
    // The rows a marker may reach from: the window's, or a band's.
    const double yTop = std::max(-reach - 1.0, bandTop_ - reach - 1.0);
    const double yBottom = std::min(2.0 * hy + reach + 1.0, bandBottom_ + static_cast<double>(reach));
    const double t = index.tileDegrees;
    auto rowOf = [&](double lat) { return (lat - index.latOrigin) / t; };
    auto colOf = [&](double lon) { return (lon - index.lonOrigin) / t; };
    const int r0 = static_cast<int>(std::clamp(std::floor(rowOf(clat + (hy - yBottom) / ppd)), 0.0, index.tileRows - 1.0));
    const int r1 = static_cast<int>(std::clamp(std::floor(rowOf(clat + (hy - yTop) / ppd)), -1.0, index.tileRows - 1.0));
    std::vector<std::pair<int, int>> cols;  // column ranges, inclusive
    if (reachLon >= 180.0) {
        cols.push_back({0, index.tileCols - 1});
    } else {
        for (double turn : {-360.0, 0.0, 360.0}) {
            const double lo = colOf(c - reachLon + turn), hi = colOf(c + reachLon + turn);
            if (hi < 0.0 || lo >= index.tileCols) continue;
            cols.push_back({static_cast<int>(std::max(0.0, std::floor(lo))),
                            static_cast<int>(std::min(index.tileCols - 1.0, std::floor(hi)))});
        }
    }
    size_t inTiles = 0;
    for (int r = r0; r <= r1; ++r)
        for (const auto& [a, b] : cols) {
            const size_t row = static_cast<size_t>(r) * static_cast<size_t>(index.tileCols);
            inTiles += index.tileStart[row + b + 1] - index.tileStart[row + a];
        }
    if (inTiles == 0) return;
    if (inTiles * 4 >= markers.size()) {
        // Most of the layer is in view: walk it whole, in its order.
        for (const MarkerIndex::Marker& m : markers) {
            if (cancelled()) return;
            drawOne(m.lat, m.lon, m.tint);
        }
        return;
    }
    // The markers of the tiles shown, back in the layer's order (overlapping
    // markers cover one another as they would drawn one by one).
    std::vector<uint32_t> shown;
    shown.reserve(inTiles);
    for (int r = r0; r <= r1; ++r)
        for (const auto& [a, b] : cols) {
            const size_t row = static_cast<size_t>(r) * static_cast<size_t>(index.tileCols);
            shown.insert(shown.end(), index.order.begin() + index.tileStart[row + a],
                         index.order.begin() + index.tileStart[row + b + 1]);
        }
    std::sort(shown.begin(), shown.end());
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    for (uint32_t i : shown) {
        if (cancelled()) return;
        drawOne(markers[i].lat, markers[i].lon, markers[i].tint);
    }
}

void FlatMapScene::DrawSatellite(double lat, double lon)
{
    if (!sprite || !d3dDevice) return;
    float x, y;
    LatLonToScreen(lat, lon, x, y);
    sprite->begin(kScreenSprite);
    d3dDevice->setAlphaTest(true, 1);
    sprite->setTransform(gfx::Affine2D::scaling(0.2, 0.2) * gfx::Affine2D::translation(x, y));
    if (satelliteTexture)
        sprite->draw(*satelliteTexture, nullptr, satelliteCentre, gfx::Vec2{}, gfx::Colour::white());
    sprite->end();
}

void FlatMapScene::DrawGrid()
{
    if (!plotData || !line) return;
    const PlotData& pd = *plotData;
    // The step comes from the configuration unchecked: below 1 degree would
    // never end (0) or run backwards, so 1 is the least step drawn.
    const long long step = std::max(1, pd.gridStep);
    const gfx::Colour gridColour = OpaqueColour(pd.colourGrid);
    const gfx::Colour datelineColour = OpaqueColour(pd.colourDateline);
    const gfx::Colour equatorColour = OpaqueColour(pd.colourEquator);

    line->setWidth(pd.widthGrid);
    line->setAntialias(true);
    line->begin();

    double lat, left, right;
    ScreenToLatLon(0.0f, viewHeight / 2.0f, lat, left);
    ScreenToLatLon(viewWidth, viewHeight / 2.0f, lat, right);
    if (left > pd.centreLon) left -= 360.0;
    if (right < pd.centreLon) right += 360.0;

    const double poleLat = mapQuestMode ? 85.0 : 90.0;
    gfx::Vec2 p[2];
    for (long long t = -180; t <= 180; t += step) {
        double u = static_cast<double>(t);
        if (left > u)
            u += 360.0;
        else if (right < u)
            u -= 360.0;
        p[0] = Screen(*this, poleLat, u);
        p[1] = Screen(*this, -poleLat, u);
        line->draw(p, 2, (t == -180 || t == 0 || t == 180) ? datelineColour : gridColour);
    }
    // Parallels from the left window edge to the right one. Their ends are
    // not brought near the centre: at zoom 0 both edges lie on the seam and
    // would land on the same side.
    const float xLeft = UnwrappedScreenX(*this, left), xRight = UnwrappedScreenX(*this, right);
    for (long long q = -90; q <= 90; q += step) {
        const float y = Screen(*this, static_cast<double>(q), pd.centreLon).y;
        p[0] = gfx::Vec2{xLeft, y};
        p[1] = gfx::Vec2{xRight, y};
        line->draw(p, 2, q == 0 ? equatorColour : gridColour);
    }
    line->end();
}

void FlatMapScene::DrawCrossHairs()
{
    if (!plotData || !line) return;
    const float hx = (viewWidth - 1.0f) / 2.0f;
    const float hy = (viewHeight - 1.0f) / 2.0f;
    const float k = hx / 40.0f;
    const gfx::Colour colour = OpaqueColour(plotData->colourCross);
    line->setWidth(plotData->widthCross);
    line->setAntialias(false);
    line->begin();
    const gfx::Vec2 h[2] = {{hx - k, hy}, {hx + k, hy}};
    const gfx::Vec2 v[2] = {{hx, hy - k}, {hx, hy + k}};
    line->draw(h, 2, colour);
    line->draw(v, 2, colour);
    line->end();
}

GridCellLook GridCellLook::Of(const MapArrayPlus* grid, const std::shared_ptr<gfx::Texture>& arrowTexture,
                              gfx::Vec2 arrowCentre, const std::shared_ptr<gfx::Texture>& circleTexture,
                              gfx::Vec2 circleCentre)
{
    GridCellLook l;
    if (!HasData(grid)) return l;
    const MapArrayPlus& g = *grid;
    l.grid = grid;
    l.data = g.data;
    l.rows = g.rows;
    l.cols = g.cols;
    l.lat1 = g.lat1;
    l.lon1 = g.lon1;
    l.latStep = g.latStep;
    l.lonStep = g.lonStep;
    l.minValue = g.minValue;
    l.maxValue = g.maxValue;
    l.minContour = g.minContour;
    l.maxContour = g.maxContour;
    l.contourStep = g.contourStep;
    l.brightness = g.brightness;
    l.markerSize = g.markerSize;
    l.arrows = g.arrows;
    l.showOutside = g.showOutside;
    l.arrowColour = OpaqueColour(g.arrowColour).argb;
    l.arrowTexture = arrowTexture;
    l.circleTexture = circleTexture;
    l.arrowCentre = arrowCentre;
    l.circleCentre = circleCentre;
    return l;
}

void FlatMapScene::DrawGridData()
{
    DrawGridData(GridCellLook::Of(grid, arrowTexture, arrowCentre, circleTexture, circleCentre));
}

void FlatMapScene::DrawGridData(const GridCellLook& g)
{
    if (!g.HasCells() || !sprite || !d3dDevice) return;
    const bool anyValid = std::isfinite(g.minValue) && std::isfinite(g.maxValue);
    const double top = anyValid ? g.maxValue : 0.0;
    double lowest = g.minContour;
    double step = g.contourStep;
    if (step == 0.0) {
        // Contours not set up: ten steps over the data's range.
        lowest = anyValid ? g.minValue : 0.0;
        step = (top - lowest) / 10.0;
    }

    // A marker is sized from the width of one degree of longitude at the grid.
    const double v = DegreeWidth(*this) * 0.0008 * g.markerSize;

    // The rows and the column ranges (in order) whose markers can reach the
    // window; every cell over a static map or a grid with odd steps.
    int rowFirst = 0, rowLast = g.rows - 1;
    std::vector<std::pair<int, int>> columns;
    const double ppd = pixelsPerDegree;
    double reach = 2.0;
    for (const gfx::Texture* t : {g.arrowTexture.get(), g.circleTexture.get()})
        if (t) reach = std::max(reach, std::fabs(v) * std::hypot(t->width(), t->height()) / 2.0 + 2.0);
    if (!mapQuestMode && ppd > 0.0 && std::isfinite(ppd) && g.latStep > 0.0 && g.lonStep > 0.0 &&
        std::isfinite(g.latStep) && std::isfinite(g.lonStep) && std::isfinite(g.lat1) && std::isfinite(g.lon1) &&
        std::isfinite(reach) && plotData) {
        const double hx = (static_cast<double>(viewWidth) - 1.0) / 2.0, hy = (static_cast<double>(viewHeight) - 1.0) / 2.0;
        const double reachLon = (hx + reach) / ppd;
        // Window rows a marker may reach from: the window, or a band's rows.
        const double yTop = std::max(-reach, bandTop_ - reach);
        const double yBottom = std::min(2.0 * hy + reach, bandBottom_ - 1.0 + reach);
        const double c = plotData->centreLon, clat = plotData->centreLat;
        auto index = [](double q, int last) { return static_cast<int>(std::clamp(q, -1.0, last + 1.0)); };
        rowFirst = std::max(0, index(std::floor((g.lat1 - (clat + (hy - yTop) / ppd)) / g.latStep), g.rows - 1));
        rowLast = std::min(g.rows - 1, index(std::ceil((g.lat1 - (clat + (hy - yBottom) / ppd)) / g.latStep), g.rows - 1));
        if (reachLon >= 180.0) {
            columns.push_back({0, g.cols - 1});
        } else {
            for (double turn : {-360.0, 0.0, 360.0}) {
                const int a = std::max(0, index(std::floor((c - reachLon + turn - g.lon1) / g.lonStep), g.cols - 1));
                const int b = std::min(g.cols - 1, index(std::ceil((c + reachLon + turn - g.lon1) / g.lonStep), g.cols - 1));
                if (a <= b) columns.push_back({a, b});
            }
            // In order and apart, so each cell is visited once, west to east.
            std::sort(columns.begin(), columns.end());
            std::vector<std::pair<int, int>> merged;
            for (const auto& r : columns) {
                if (!merged.empty() && r.first <= merged.back().second + 1)
                    merged.back().second = std::max(merged.back().second, r.second);
                else
                    merged.push_back(r);
            }
            columns.swap(merged);
        }
    } else {
        columns.push_back({0, g.cols - 1});
    }

    sprite->begin(kScreenSprite);
    d3dDevice->setAlphaTest(true, 1);
    CancelPoll cancelled(cancelDrawing_);
    for (int i = rowFirst; i <= rowLast; ++i) {
        const double lat = g.lat1 - i * g.latStep;
        for (const auto& [jFirst, jLast] : columns) {
            for (int j = jFirst; j <= jLast; ++j) {
                if (cancelled()) {
                    sprite->end();
                    return;
                }
                const double z = g.data[j][i];
                if (z == GRID_NO_DATA || !std::isfinite(z)) continue;
                float x, y;
                LatLonToScreen(lat, g.lon1 + j * g.lonStep, x, y);
                if (g.arrows) {
                    const float angle = static_cast<float>(z / 180.0 * PI);
                    sprite->setTransform(gfx::Affine2D::scaling(v, v) * gfx::Affine2D::rotationZ(angle) *
                                         gfx::Affine2D::translation(x, y));
                    if (g.arrowTexture)
                        sprite->draw(*g.arrowTexture, nullptr, g.arrowCentre, gfx::Vec2{}, gfx::Colour{g.arrowColour});
                    continue;
                }
                if (!(z >= lowest || g.showOutside)) continue;
                gfx::Colour colour;
                if (g.showOutside && z == top)
                    colour = gfx::Colour::white();
                else if (g.showOutside && z < lowest)
                    colour = gfx::Colour::black();
                else
                    colour = LevelColour(g, z, lowest, step);
                sprite->setTransform(gfx::Affine2D::scaling(v, v) * gfx::Affine2D::translation(x, y));
                if (g.circleTexture) sprite->draw(*g.circleTexture, nullptr, g.circleCentre, gfx::Vec2{}, colour);
            }
        }
    }
    sprite->end();
}

void FlatMapScene::DrawGridOutline()
{
    if (!grid || !line) return;
    const wxColour colour = gridOutlineWhite ? *wxWHITE : *wxBLACK;
    gridOutlineWhite = !gridOutlineWhite;

    const double c = plotData ? plotData->centreLon : 0.0;
    const double lat1 = grid->lat1, lat2 = grid->lat2;
    const double lon1 = NearCentre(grid->lon1, c), lon2 = NearCentre(grid->lon2, c);
    auto corner = [&](double lat, double lon) { return MapPoint(lat, lon, NO_ALTITUDE, POINT_LINE, wxString(), colour); };
    const MapPoint nw = corner(lat1, lon1), ne = corner(lat1, lon2), sw = corner(lat2, lon1), se = corner(lat2, lon2);

    line->setWidth(1.0f);
    line->setAntialias(true);
    line->setGLLines(true);
    line->begin();
    DrawSegment(nw, ne);
    DrawSegment(nw, sw);
    DrawSegment(ne, se);
    DrawSegment(sw, se);
    DrawSegment(nw, se);
    DrawSegment(sw, ne);
    line->end();
}

MapColour FlatMapScene::GridDataColour(double value, double lowestLevel, double levelStep) const
{
    MapColour out;
    if (!grid) return out;
    const wxColour col = grid->GetContourColour(LevelOf(value, lowestLevel, levelStep));
    out.r = col.Red() / 255.0f;
    out.g = col.Green() / 255.0f;
    out.b = col.Blue() / 255.0f;
    out.a = 1.0f;
    return out;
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
