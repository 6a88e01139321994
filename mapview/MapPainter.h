// The drawing of the map view's data layers (lines, markers, labels, grid
// cells) from what a drawing needs and nothing else: the view's values,
// the rows it draws, a cancel flag, its drawing objects and fonts, and
// where it keeps what it makes from the layers. The scene draws a frame
// through one made from its members; each worker drawing a band of a kept
// layer has one of its own, with objects of its own, and reads only
// snapshots (LayerSnapshots.h).
#pragma once

#include "GridCellLook.h"
#include "LayerSnapshots.h"
#include "ScreenProjection.h"

#include <GfxDevice.h>
#include <GfxFont.h>
#include <GfxLine.h>
#include <GfxSprite.h>
#include <GfxTexture.h>
#include <LineLayer.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

class Plotbook;
struct FrameCaches;
class LineLayerCache;

// The view as a drawing sees it: plain values, copied at will.
struct PainterView : ScreenProjection {
    int markerStyle = 0;           // MarkerStyle
    bool reduceLines = true;       // lines drawn from reduced copies
    bool haveView = true;          // false: no view (a scene without one); grid cells are not culled

    // Pixels per degree of longitude in the projection.
    double DegreeWidth() const;
};

// What the bands of one job make from the layers once for all of them
// (the markers' index): the first band that needs it makes it, the others
// wait for it.
struct SharedBandCaches;
// The reduced lines the bands of the jobs of one kind draw, kept from job
// to job.
struct KeptBandLines;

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

// Markers drawn per window pixel by the last calls (see DrawMarkers).
struct MarkerScratch {
    std::vector<uint32_t> seen;
    uint32_t call = 0;  // 0..255
};

class MapPainter {
public:
    PainterView view;
    // The window rows [bandTop, bandBottom) drawn: what cannot reach them
    // is passed over early. Any row by default.
    int bandTop = INT_MIN / 2, bandBottom = INT_MAX / 2;
    // Set: the drawing stops soon after it is (looked at every few thousand
    // records), leaving what it drew unusable.
    const std::atomic<bool>* cancel = nullptr;
    gfx::Device* device = nullptr;
    gfx::LineDrawer* line = nullptr;
    gfx::Sprite* sprite = nullptr;
    gfx::Font* font = nullptr;        // labels
    gfx::Font* legendFont = nullptr;  // small labels
    const gfx::Texture* markerTexture = nullptr;
    const gfx::Texture* circleTexture = nullptr;
    gfx::Vec2 markerCentre, circleCentre;
    // A band's own copies of the grid's marker images (see GridCellLook).
    std::shared_ptr<gfx::Texture> ownArrowTexture, ownCircleTexture;
    MarkerScratch* scratch = nullptr;
    // Where reduced lines and marker indexes are kept: the scene's caches
    // for a frame, or those a job's bands share.
    FrameCaches* frame = nullptr;
    SharedBandCaches* bandShared = nullptr;
    KeptBandLines* bandLines = nullptr;

    // The window rows a drawing reaching `reach` pixels from its positions
    // may come from: the window's, or the band's.
    void RowsReached(double reach, double& top, double& bottom) const;
    // A reference or a band culls its records to its rows with these alone.
    bool InBand() const { return bandTop > INT_MIN / 2 || bandBottom < INT_MAX / 2; }

    // See FlatMapScene::DrawLines and DrawLinesDirect.
    void DrawLines(const LineLayer& layer, float width);
    void DrawLinesDirect(const LineLayer& layer, float width);
    // See FlatMapScene::DrawSegment (colour as drawn).
    void Segment(double latA, double lonA, double latB, double lonB, gfx::Colour colour);
    // See FlatMapScene::DrawMarkers: a short list walked as it is (the
    // scene's frame), or a snapshot.
    void DrawMarkers(const Plotbook& layer, bool labelAll);
    void DrawMarkers(const PointSnapshot& layer, bool labelAll);
    // See FlatMapScene::DrawLabel; `utf8` the text, `colour` as drawn.
    void DrawLabel(std::string_view utf8, double lat, double lon, gfx::Colour colour, bool small,
                   bool fixedPlacement);
    // The same for a toolkit string (the scene's frame): only the part of
    // it that can show is converted, so both draw the same text.
    void DrawLabel(const wxString& text, double lat, double lon, gfx::Colour colour, bool small,
                   bool fixedPlacement);
    // See FlatMapScene::DrawGridData.
    void DrawGridData(const GridCellLook& look);

private:
    struct MarkerDraw;
    // DrawLabel of the text whose cut cutText(const LabelTextCut&, bool*
    // cutAny) gives in UTF-8.
    template <typename CutText>
    void DrawCutLabel(const CutText& cutText, double lat, double lon, gfx::Colour colour, bool small,
                      bool fixedPlacement);
    void DrawIndexedMarkers(const PointSnapshot& layer, bool labelAll, MarkerDraw& draw);
};

// The level of `value` on the scale from `lowestLevel` in steps of
// `levelStep` (see FlatMapScene::GridDataColour).
int GridLevelOf(double value, double lowestLevel, double levelStep);
