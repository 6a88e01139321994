#include "MapPainter.h"

#include "FrameCaches.h"
#include "LabelText.h"
#include "LayerDrawJobs.h"
#include "MapProjection.h"
#include "PlotData.h"

#include <MapArrayPlus.h>
#include <NumberHelpers.h>
#include <Plotbook.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>

namespace {

// Pieces of a line batch, of which those wholly beyond one side of the
// window or the painter's rows are not handed to the line drawer at all (a
// long track is mostly off screen when zoomed in).
struct CulledPieces {
    CulledPieces(const MapPainter& p, float width)
        : line(*p.line), margin(std::max(width, 1.0f) / 2.0f + 2.0f), xMax(p.view.viewWidth - 1.0f + margin)
    {
        double top, bottom;
        p.RowsReached(margin, top, bottom);
        yMin = static_cast<float>(top);
        yMax = static_cast<float>(bottom);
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
    const float margin, xMax;
    float yMin = 0.0f, yMax = 0.0f;
};

gfx::Colour LevelColour(const GridCellLook& look, double value, double lowestLevel, double levelStep)
{
    const GridColour c = ContourRampColour(GridLevelOf(value, lowestLevel, levelStep), look.minContour,
                                           look.maxContour, look.contourStep, look.brightness);
    return gfx::Colour::fromFloats(c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, 1.0f);
}

}  // namespace

int GridLevelOf(double value, double lowestLevel, double levelStep)
{
    // A constant or empty grid has a step of 0: every value is then the
    // lowest level, or above it.
    const double q = (value - lowestLevel) / levelStep;
    if (std::isfinite(q)) return static_cast<int>(std::clamp(std::trunc(q), -1.0e9, 1.0e9));
    if (std::isnan(q)) return 0;  // 0 / 0: the value is the lowest level
    return q > 0.0 ? INT_MAX : 0;
}

double PainterView::DegreeWidth() const { return mapQuestMode ? mqScale * PI / 180.0 : pixelsPerDegree; }

void MapPainter::RowsReached(double reach, double& top, double& bottom) const
{
    const double h = static_cast<double>(view.viewHeight);
    top = std::max(-reach, static_cast<double>(bandTop) - reach);
    bottom = std::min(h - 1.0 + reach, static_cast<double>(bandBottom) - 1.0 + reach);
}

void MapPainter::Segment(double latA, double lonA, double latB, double lonB, gfx::Colour colour)
{
    if (!line) return;
    const double c = view.centreLon;
    lonA = NearCentre(lonA, c);
    lonB = NearCentre(lonB, c);
    gfx::Vec2 p[2];
    if (std::fabs(lonA - lonB) < 180.0) {
        p[0] = ScreenPoint(view, latA, lonA);
        p[1] = ScreenPoint(view, latB, lonB);
        line->draw(p, 2, colour);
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
    const double seamA = aIsEast ? eastSeam : westSeam, seamB = aIsEast ? westSeam : eastSeam;
    p[0] = ScreenPoint(view, latA, lonA);
    p[1] = ScreenPoint(view, seamLat, seamA);
    line->draw(p, 2, colour);
    p[0] = ScreenPoint(view, seamLat, seamB);
    p[1] = ScreenPoint(view, latB, lonB);
    line->draw(p, 2, colour);
}

void MapPainter::DrawLines(const LineLayer& layer, float width)
{
    if (!line) return;
    const double ppd = view.pixelsPerDegree;
    if (view.mapQuestMode || !view.reduceLines || !(ppd > 0.0) || !std::isfinite(ppd) || (!bandLines && !frame)) {
        DrawLinesDirect(layer, width);
        return;
    }
    ReducedLine scratchLine;
    const ReducedLine* made = nullptr;
    std::shared_ptr<const ReducedLine> held;
    if (bandLines) {
        // A band: one copy for every band of the layer, kept for the next
        // jobs; held, as a later job may let the cache drop it.
        std::lock_guard lock(bandLines->mutex);
        held = bandLines->lines.GetShared(layer, ppd, cancel);
        // A copy cut short by the cancel is not to be drawn.
        if (cancel && cancel->load()) return;
        made = held.get();
    } else {
        std::unique_ptr<LineLayerCache>& cache = frame->lineCache;
        if (!cache) cache = std::make_unique<LineLayerCache>();
        made = &cache->Get(layer, ppd, scratchLine);
    }
    const ReducedLine& reduced = *made;

    line->setWidth(width);
    line->setAntialias(true);
    line->setGLLines(true);
    line->begin();
    const CulledPieces pieces(*this, width);
    const ScreenProjection flat = view;
    const double c = flat.centreLon, clat = flat.centreLat;
    const double hx = flat.HalfWidth(), hy = flat.HalfHeight();
    auto project = [&](double lat, double lonNearCentre) {
        return gfx::Vec2{FlatScreenX(flat, lonNearCentre), FlatScreenY(flat, lat)};
    };
    // The window in degrees around the centre, with the line's margin; a
    // band takes only the latitudes of its rows.
    const double reachLon = (hx + pieces.margin + 1.0) / ppd;
    double rowTop, rowBottom;
    RowsReached(pieces.margin + 1.0, rowTop, rowBottom);
    const double latNorth = clat + (hy - rowTop) / ppd, latSouth = clat - (rowBottom - hy) / ppd;
    auto blockInView = [&](const ReducedLine::Block& b) {
        if (b.latMax < latSouth || b.latMin > latNorth) return false;
        if (b.anywhere) return true;
        for (double turn : {-360.0, 0.0, 360.0})
            if (b.lonMax + turn >= c - reachLon && b.lonMin + turn <= c + reachLon) return true;
        return false;
    };

    CancelPoll cancelled(cancel);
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
                    Segment(prevLat, prevLon, r.lat, lon, r.colour);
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

void MapPainter::DrawLinesDirect(const LineLayer& layer, float width)
{
    if (!line) return;
    const double c = view.centreLon;
    line->setWidth(width);
    line->setAntialias(true);
    line->setGLLines(true);
    line->begin();
    const CulledPieces pieces(*this, width);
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
    const ScreenProjection proj = view;
    auto project = [&](double lat, double lonNearCentre) {
        if (proj.mapQuestMode) return ScreenPoint(proj, lat, lonNearCentre);
        return gfx::Vec2{FlatScreenX(proj, lonNearCentre), FlatScreenY(proj, lat)};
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
                Segment(prevLat, prevLon, r.lat, lon, packed);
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

void MapPainter::DrawLabel(std::string_view text, double lat, double lon, gfx::Colour colour, bool small,
                           bool fixedPlacement)
{
    if (text.empty()) return;
    DrawCutLabel([text](const LabelTextCut& cut, bool* cutAny) { return CutLabelText(text, cut, cutAny); }, lat,
                 lon, colour, small, fixedPlacement);
}

void MapPainter::DrawLabel(const wxString& text, double lat, double lon, gfx::Colour colour, bool small,
                           bool fixedPlacement)
{
    if (text.empty()) return;
    DrawCutLabel([&text](const LabelTextCut& cut, bool* cutAny) { return CutLabelUtf8(text, cut, cutAny); }, lat,
                 lon, colour, small, fixedPlacement);
}

template <typename CutText>
void MapPainter::DrawCutLabel(const CutText& cutText, double lat, double lon, gfx::Colour colour, bool small,
                              bool fixedPlacement)
{
    if (!sprite || !device) return;
    gfx::Font* f = small ? legendFont : font;
    if (!f) return;
    const double scale = small ? 0.9 : 1.2;
    const double c = view.centreLon;
    const double clat = view.centreLat;
    lon = NearCentre(lon, c);
    float x, y;
    LatLonToScreen(view, lat, lon, x, y);

    bool left = false, above = true;
    if (!fixedPlacement) {
        // Away from the view centre.
        double d = c - lon;
        if (d < -180.0) d += 360.0;
        if (d >= 180.0) d -= 360.0;
        left = d > 0.0;
        above = lat >= clat;
    }
    // Only the part of the text that can reach the window is laid out: a
    // label may be megabytes long. The window (the layer, for a band) is the
    // same for every band, so every band cuts alike. A cut text that falls
    // short of the window (characters of no width) is cut again, longer.
    const gfx::FontMetrics& fm = f->metrics();
    const double em = scale * std::max(1.0, fm.emHeight);
    const double lineHeight = scale * std::max(1.0, fm.lineHeight);
    std::string utf8;
    for (double charsPerEm = 8.0;; charsPerEm *= 8.0) {
        LabelTextCut cut;
        if (!LabelCutFor(x, y, left, above, view.viewWidth, view.viewHeight, em, lineHeight, charsPerEm, cut))
            return;
        bool cutAny = false;
        utf8 = cutText(cut, &cutAny);
        if (InBand()) {
            // A text that cannot reach the band's rows is not measured. A
            // generous bound on the text's height: its lines at twice the
            // font's line height, scaled as drawn.
            const double lines = 1.0 + static_cast<double>(std::count(utf8.begin(), utf8.end(), '\n'));
            const double bound = scale * (2.0 * lines * std::max(1.0, fm.lineHeight) + 4.0) + 2.0;
            double top, bottom;
            RowsReached(bound + 1.0, top, bottom);
            if (!(y >= top && y <= bottom)) return;
        }
        if (!cutAny || f->measure(utf8).width() * scale >= cut.across || charsPerEm > 1e4) break;
    }

    sprite->begin(kScreenSprite);
    device->setAlphaTest(true, 1);
    gfx::IntRect rect{0, 0, 1, 1};
    f->drawText(sprite, utf8, &rect, gfx::TextCalcRect | gfx::TextNoClip, colour);
    const double ox = left ? -rect.width() : 0.0;
    const double oy = above ? -rect.height() : 0.0;
    sprite->setTransform(gfx::Affine2D::translation(ox, oy) * gfx::Affine2D::scaling(scale, scale) *
                         gfx::Affine2D::translation(x, y));
    f->drawText(sprite, utf8, &rect, gfx::TextCenter | gfx::TextVCenter | gfx::TextNoClip, colour);
    sprite->end();
}

// One call's marker drawing: the texture of the style, the window pixels
// already drawn, the rows kept.
struct MapPainter::MarkerDraw {
    MapPainter& p;
    const gfx::Texture* texture = nullptr;
    gfx::Vec2 centre;
    float reach = 0.0f;
    int w = 1, h = 1;
    long reachRows = 0, rowFirst = 0, rowEnd = 0;
    uint32_t tag = 0;
    MarkerScratch& scratch;
    CancelPoll cancelled;

    MarkerDraw(MapPainter& painter, MarkerScratch& s)
        : p(painter), scratch(s), cancelled(painter.cancel)
    {
        const bool square = p.view.markerStyle == MARKER_SQUARE;
        texture = square ? p.markerTexture : p.circleTexture;
        centre = square ? p.markerCentre : p.circleCentre;
        // Reach of a marker from its point, pixels.
        reach = texture ? 0.2f * static_cast<float>(std::max(texture->width(), texture->height())) + 1.0f : 0.0f;
        w = std::max(1, static_cast<int>(p.view.viewWidth));
        h = std::max(1, static_cast<int>(p.view.viewHeight));
        // A band keeps the rows its markers can come from: a marker reaching
        // the band has its pixel there, and markers on one pixel are all
        // taken or all passed over, so the band draws what the whole would.
        reachRows = static_cast<long>(std::ceil(reach)) + 2;
        rowFirst = std::max(0L, static_cast<long>(p.bandTop) - reachRows);
        rowEnd = std::min(static_cast<long>(h), static_cast<long>(p.bandBottom) + reachRows);
    }
    bool Begin()
    {
        if (rowFirst >= rowEnd) return false;
        // The colour drawn last at each window pixel, tagged with this
        // call's number so the buffer is cleared only when the numbers wrap.
        const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(rowEnd - rowFirst);
        scratch.call = (scratch.call + 1) & 0xFFu;
        if (scratch.seen.size() != pixels || scratch.call == 0) {
            scratch.seen.assign(pixels, 0u);
            scratch.call = 1;
        }
        tag = scratch.call << 24;
        return true;
    }
    void operator()(double lat, double lon, gfx::Colour tint)
    {
        float x, y;
        LatLonToScreen(p.view, lat, lon, x, y);
        if (!(x > -reach && x < static_cast<float>(w) - 1.0f + reach && y > -reach &&
              y < static_cast<float>(h) - 1.0f + reach))
            return;
        const long px = std::lround(x), py = std::lround(y);
        if (py < rowFirst - 1 - reachRows || py > rowEnd + reachRows) return;
        if (px >= 0 && px < w && py >= rowFirst && py < rowEnd) {
            uint32_t& seen =
                scratch.seen[static_cast<size_t>(py - rowFirst) * static_cast<size_t>(w) + static_cast<size_t>(px)];
            const uint32_t stamp = tag | (tint.argb & 0xFFFFFFu);
            if (seen == stamp) return;
            seen = stamp;
        }
        p.sprite->begin(kScreenSprite);
        p.device->setAlphaTest(true, 1);
        p.sprite->setTransform(gfx::Affine2D::scaling(0.2, 0.2) * gfx::Affine2D::translation(x, y));
        if (texture) p.sprite->draw(*texture, nullptr, centre, gfx::Vec2{}, tint);
        p.sprite->end();
    }
};

namespace {

// Whether a layer is drawn through its index at this view.
bool Indexed(const PainterView& v, size_t records)
{
    const double ppd = v.pixelsPerDegree;
    return !(records < LineLayerCache::kMinCachedRecords || v.mapQuestMode || !(ppd > 0.0) || !std::isfinite(ppd));
}

}  // namespace

void MapPainter::DrawMarkers(const Plotbook& layer, bool labelAll)
{
    if (!sprite || !device || !scratch) return;
    // MARKER_NONE and any unknown style draw nothing.
    if (static_cast<unsigned>(view.markerStyle) > 1u) return;
    if (Indexed(view, layer.size()) && frame) {
        DrawMarkers(*frame->PointSnapshotFor(layer), labelAll);
        return;
    }
    MarkerDraw draw(*this, *scratch);
    if (!draw.Begin()) return;
    for (const MapPoint& r : layer) {
        if (draw.cancelled()) return;
        if (!(r.type == POINT_MARKED || (labelAll && !r.label.empty()))) continue;
        draw(r.lat, r.lon, SnapshotColour(r));
    }
}

void MapPainter::DrawMarkers(const PointSnapshot& layer, bool labelAll)
{
    if (!sprite || !device || !scratch) return;
    if (static_cast<unsigned>(view.markerStyle) > 1u) return;
    MarkerDraw draw(*this, *scratch);
    if (!draw.Begin()) return;
    if (!Indexed(view, layer.records.size()) || (!frame && !bandShared)) {
        for (const PointSnapshot::Record& r : layer.records) {
            if (draw.cancelled()) return;
            if (!(r.type == POINT_MARKED || (labelAll && r.labelSize > 0))) continue;
            draw(r.lat, r.lon, r.colour);
        }
        return;
    }
    DrawIndexedMarkers(layer, labelAll, draw);
}

void MapPainter::DrawIndexedMarkers(const PointSnapshot& layer, bool labelAll, MarkerDraw& draw)
{
    // A long layer through its index for this scale, made at the first use.
    const double ppd = view.pixelsPerDegree;
    const MarkerIndex* made = nullptr;
    if (bandShared) {
        // One index for every band (it stays while the bands ask for the
        // same layer and scale).
        std::lock_guard lock(bandShared->mutex);
        made = &bandShared->caches.MarkerIndexFor(layer, labelAll, ppd, cancel);
        // An index cut short by the cancel is not to be walked.
        if (cancel && cancel->load()) return;
    } else {
        made = &frame->MarkerIndexFor(layer, labelAll, ppd);
    }
    const MarkerIndex& index = *made;
    const std::vector<MarkerIndex::Marker>& markers = *index.markers;
    if (markers.empty()) return;

    // The tiles the window shows: latitudes around the centre, longitudes
    // as LatLonToScreen takes them (once brought within 180 of the centre).
    const double c = view.centreLon, clat = view.centreLat;
    const double hx = view.HalfWidth(), hy = view.HalfHeight();
    const double reachLon = (hx + draw.reach + 1.0) / ppd;
    // The rows a marker may reach from: the window's, or a band's.
    double yTop, yBottom;
    RowsReached(draw.reach + 1.0, yTop, yBottom);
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
            if (draw.cancelled()) return;
            draw(m.lat, m.lon, m.tint);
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
        if (draw.cancelled()) return;
        draw(markers[i].lat, markers[i].lon, markers[i].tint);
    }
}

void MapPainter::DrawGridData(const GridCellLook& g)
{
    if (!g.HasCells() || !sprite || !device) return;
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
    const double v = view.DegreeWidth() * 0.0008 * g.markerSize;

    // The rows and the column ranges (in order) whose markers can reach the
    // window; every cell over a static map or a grid with odd steps.
    int rowFirst = 0, rowLast = g.rows - 1;
    std::vector<std::pair<int, int>> columns;
    const double ppd = view.pixelsPerDegree;
    double reach = 2.0;
    for (const gfx::Texture* t : {g.arrowTexture.get(), g.circleTexture.get()})
        if (t) reach = std::max(reach, std::fabs(v) * std::hypot(t->width(), t->height()) / 2.0 + 2.0);
    if (!view.mapQuestMode && ppd > 0.0 && std::isfinite(ppd) && g.latStep > 0.0 && g.lonStep > 0.0 &&
        std::isfinite(g.latStep) && std::isfinite(g.lonStep) && std::isfinite(g.lat1) && std::isfinite(g.lon1) &&
        std::isfinite(reach) && view.haveView) {
        const double hx = view.HalfWidth(), hy = view.HalfHeight();
        const double reachLon = (hx + reach) / ppd;
        // Window rows a marker may reach from: the window, or a band's rows.
        double yTop, yBottom;
        RowsReached(reach, yTop, yBottom);
        const double c = view.centreLon, clat = view.centreLat;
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
    device->setAlphaTest(true, 1);
    CancelPoll cancelled(cancel);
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
                LatLonToScreen(view, lat, g.lon1 + j * g.lonStep, x, y);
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
