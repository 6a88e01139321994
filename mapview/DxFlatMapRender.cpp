// Drawing one frame of the map view: grid data, the latitude/longitude grid,
// markers, line layers split at the view's seam, labels, satellite icons and
// cross hairs over the background, then the legends. The data layers are
// drawn by MapPainter; those kept between frames go through
// DxFlatMapKept.cpp.
#include "FlatMapScene.h"

#include "MapProjection.h"

#include "FrameCaches.h"
#include "LayerDrawJobs.h"
#include "MapPainter.h"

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

// True only for a grid that exists, has its values and is at least one row by one column. The
// pointer is tested first, so a null grid gives false and is not read.
inline bool HasData(const MapArrayPlus* g)
{
    return g && g->data && g->rows > 0 && g->cols > 0;
}



}  // namespace

// Draws back to front: what comes later covers what came before, so the calls below fix the
// stacking order. Both background branches begin the scene themselves, and the one endScene at the
// bottom closes it. Without plot data or a device nothing is drawn or presented.
void FlatMapScene::renderFrame()
{
    if (!plotData || !d3dDevice) return;
    PlotData& pd = *plotData;

    if (pd.fontChanged) {
        // The job laying out labels is cancelled before the font goes, so its result for the old
        // font is not awaited. The generation count then moves on with each new font.
        if (drawJobs_) drawJobs_->Cancel(KeptLayerKind::Labels);
        font.reset();
        font = gfx::Font::create(*d3dDevice, fontDescFromWxFont(pd.labelFont));
        pd.fontChanged = false;
        ++caches_->fontGeneration;
    }

    if (mapQuestMode) {
        // The static map clears and begins the scene here, because DrawMapQuest only draws its
        // sprite. DrawBackground does both itself, as a restored picture needs no clearing.
        d3dDevice->clear(gfx::Colour::black());
        d3dDevice->beginScene();
        DrawMapQuest();
    } else {
        DrawBackground();
    }

    if (grid && pd.showGridData) {
        // While the view is dragged a crossed box stands in for the grid's cells, which are drawn
        // again once the drag ends.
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
        // Markers go first so that the text lies over them.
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

    // A grid of arrows gets no colour legend.
    if (grid && pd.showGridData && pd.showDataLegend && !grid->arrows) DrawGridLegend();
    if (pd.showFileLegend) DrawFileLegend();
    if (pd.showCrossHairs) DrawCrossHairs();

    d3dDevice->endScene();
    d3dDevice->present();
    GiveBackAtRest();
}

// Draws the world image, or puts back the picture kept from an earlier frame. For a view that
// stands still, the first frame draws and stores the key, the second finds the same key, draws
// again and copies the result, and the third restores that copy. A change of image, zoom, centre
// or window size gives a different key and starts over.
void FlatMapScene::DrawBackground()
{
    FrameCaches::KeptBackground::Key key;
    // The key shares ownership of the image, which is why ReplaceMapTexture must clear it before
    // the old image can be freed.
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
    // If the restore fails, control falls through to a full drawing, so a lost copy costs time and
    // not the background.
    if (keep && kb.kept && kb.last == key && Succeeded(d3dDevice->restoreBackBuffer(kb.pixels))) {
        d3dDevice->beginScene();
        // DrawMap normally sets this scale. It is skipped on this path, so the scale is worked out
        // here for the same view.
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
    // The key is moved from here, so this must stay after the comparison above.
    kb.last = std::move(key);
}


// Builds a painter for the scene's present state. It borrows the device, font, sprites and caches
// as raw pointers, so it is meant for immediate use and must not outlive them or a change of font.
MapPainter FlatMapScene::Painter()
{
    MapPainter p;
    PainterView& v = p.view;
    // Assigns only the projection part of the view; the painter's own settings are filled in after
    // it.
    static_cast<ScreenProjection&>(v) = Projection();
    if (plotData)
        v.markerStyle = static_cast<int>(plotData->markerStyle);
    else
        v.haveView = false;
    v.reduceLines = reduceLines;
    p.device = d3dDevice.get();
    p.line = line.get();
    p.sprite = sprite.get();
    p.font = font.get();
    p.legendFont = legendFont.get();
    p.markerTexture = markerTexture.get();
    p.circleTexture = circleTexture.get();
    p.markerCentre = markerCentre;
    p.circleCentre = circleCentre;
    p.scratch = &caches_->markerScratch;
    p.frame = caches_.get();
    return p;
}

void FlatMapScene::DrawLines(const LinesLayer& layer, float width) { Painter().DrawLines(layer, width); }

void FlatMapScene::DrawLinesDirect(const LinesLayer& layer, float width) { Painter().DrawLinesDirect(layer, width); }

// The segment takes the colour of its end point b; the colour of a is ignored.
void FlatMapScene::DrawSegment(MapPoint a, MapPoint b)
{
    Painter().Segment(a.lat, a.lon, b.lat, b.lon, OpaqueColour(b.colour));
}

// With labelAll false only marked and circle points get their text; a point with an empty label is
// skipped either way. Short layers are walked directly, long ones through a cached index of the
// labelled records.
void FlatMapScene::DrawLabels(const Plotbook& layer, bool labelAll, bool small, bool fixedPlacement)
{
    auto labelled = [&](const MapPoint& r) {
        return !r.label.empty() && (labelAll || r.type == POINT_MARKED || r.type == POINT_CIRCLE);
    };
    if (layer.size() < LineLayerCache::kMinCachedRecords) {
        // From the list's own strings: of each only what can show is
        // converted and laid out.
        for (const MapPoint& r : layer)
            if (labelled(r)) DrawLabel(r.label, r.lat, r.lon, r.colour, small, fixedPlacement);
        return;
    }
    // A long layer: its labelled records found once while it stays the same.
    const LabelIndex& index = caches_->LabelIndexFor(layer, labelAll);
    // One painter serves the whole layer, where the short path makes one for each label.
    MapPainter p = Painter();
    for (uint32_t i : *index.records) {
        const PointSnapshot::Record& r = index.points->records[i];
        p.DrawLabel(index.points->Label(r), r.lat, r.lon, r.colour, small, fixedPlacement);
    }
}

void FlatMapScene::DrawLabel(const wxString& text, double lat, double lon, PackedColour colour, bool small,
                             bool fixedPlacement)
{
    if (text.empty()) return;
    Painter().DrawLabel(text, lat, lon, OpaqueColour(colour), small, fixedPlacement);
}

void FlatMapScene::DrawMarkers(const Plotbook& layer, bool labelAll)
{
    if (!plotData) return;
    Painter().DrawMarkers(layer, labelAll);
}

void FlatMapScene::DrawGridData(const GridCellLook& g) { Painter().DrawGridData(g); }

void FlatMapScene::DrawSatellite(double lat, double lon)
{
    if (!sprite || !d3dDevice) return;
    float x, y;
    LatLonToScreen(lat, lon, x, y);
    sprite->begin(kScreenSprite);
    d3dDevice->setAlphaTest(true, 1);
    // Scaling comes before the translation, so the icon shrinks to a fifth about its own centre
    // and that centre lands on the projected point. In the other order the position would shrink
    // too.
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
    // Unwraps the edges so that left <= centre <= right, even across the dateline. With the centre
    // at 170 and edges at 100 and -120, right becomes 240.
    if (left > pd.centreLon) left -= 360.0;
    if (right < pd.centreLon) right += 360.0;

    const ScreenProjection view = Projection();
    // The static map is in Mercator, where the poles lie at infinity, so its meridians stop at 85
    // degrees.
    const double poleLat = mapQuestMode ? 85.0 : 90.0;
    gfx::Vec2 p[2];
    for (long long t = -180; t <= 180; t += step) {
        // Moves a meridian by one turn if it falls outside the edges: with edges 100 and 240, -180
        // becomes 180 and -120 becomes 240.
        double u = static_cast<double>(t);
        if (left > u)
            u += 360.0;
        else if (right < u)
            u -= 360.0;
        p[0] = ScreenPoint(view, poleLat, u);
        p[1] = ScreenPoint(view, -poleLat, u);
        // The meridian at 0 shares the dateline's colour.
        line->draw(p, 2, (t == -180 || t == 0 || t == 180) ? datelineColour : gridColour);
    }
    // Parallels from the left window edge to the right one. Their ends are
    // not brought near the centre: at zoom 0 both edges lie on the seam and
    // would land on the same side.
    const float xLeft = ScreenX(view, left), xRight = ScreenX(view, right);
    for (long long q = -90; q <= 90; q += step) {
        const float y = ScreenPoint(view, static_cast<double>(q), pd.centreLon).y;
        p[0] = gfx::Vec2{xLeft, y};
        p[1] = gfx::Vec2{xRight, y};
        line->draw(p, 2, q == 0 ? equatorColour : gridColour);
    }
    line->end();
}

void FlatMapScene::DrawCrossHairs()
{
    if (!plotData || !line) return;
    // Centre in pixel positions counted from 0: a window 801 wide has its middle at 400. The arms
    // are then 400 / 40 = 10 pixels each way, and the vertical hair uses the same length, so the
    // cross stays square in any window.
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

// Gathers what drawing the cells needs from the grid and the scene's textures into one value. A
// grid without data gives the default look, with none of these fields set.
GridCellLook GridCellLook::Of(const MapArrayPlus* grid, const std::shared_ptr<gfx::Texture>& arrowTexture,
                              gfx::Vec2 arrowCentre, const std::shared_ptr<gfx::Texture>& circleTexture,
                              gfx::Vec2 circleCentre)
{
    GridCellLook l;
    if (!HasData(grid)) return l;
    const MapArrayPlus& g = *grid;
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


void FlatMapScene::DrawGridOutline()
{
    if (!grid || !line) return;
    const PackedColour colour = gridOutlineWhite ? PALETTE_WHITE : PALETTE_BLACK;
    // The colour flips at each call, so the box alternates between white and black while dragged
    // and shows against light and dark ground alike.
    gridOutlineWhite = !gridOutlineWhite;

    const double c = plotData ? plotData->centreLon : 0.0;
    const double lat1 = grid->lat1, lat2 = grid->lat2;
    // Both longitudes are taken relative to the view centre, so that the box is drawn where the
    // view shows the grid.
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
    // The last two segments are the diagonals, crossing the box.
    DrawSegment(nw, se);
    DrawSegment(sw, ne);
    line->end();
}

// Turns a value into its contour level and takes the grid's colour for that level. Channels go
// from 0..255 to 0..1, so 51 becomes 0.2, and the result is opaque. Without a grid the default
// colour comes back.
MapColour FlatMapScene::GridDataColour(double value, double lowestLevel, double levelStep) const
{
    MapColour out;
    if (!grid) return out;
    const wxColour col = grid->GetContourColour(GridLevelOf(value, lowestLevel, levelStep));
    out.r = col.Red() / 255.0f;
    out.g = col.Green() / 255.0f;
    out.b = col.Blue() / 255.0f;
    out.a = 1.0f;
    return out;
}
