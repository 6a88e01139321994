// The flat map view without its window: view state through PlotData, the
// projection between latitude/longitude and window pixels, the frame update
// that normalises the view, mouse and key input, the zoom for an extent, the
// background images, the twelve drawing layers and the rendering of a frame.
// DxFlatMap (mapview_ui) derives from it and from DxPanel, so every member
// below is a DxFlatMap member.
//
// A headless scene for tests:
//     gfx::ProcessDeviceConfig().backEnd = gfx::BackEnd::RecordingOnly;  // or Cairo
//     gfx::ProcessDeviceConfig().drawLog = &log;                         // optional
//     FlatMapScene scene(640, 320);   // device, font, sprite, scene objects
//     scene.plotData = &plotData;
//     scene.paintFrame();             // or updateFrame(0, 0) + renderFrame()
//     scene.headlessHost()            // refreshes, timer starts, wxID_INFO count
#pragma once

#include "DxPanelCore.h"
#include "GridCellLook.h"
#include "MapViewRules.h"
#include "PlotData.h"
#include "ScreenProjection.h"

#include <GfxFont.h>
#include <GfxLine.h>
#include <GfxSprite.h>
#include <GfxTexture.h>
#include <LineLayer.h>
#include <Plotbook.h>

#include <wx/image.h>
#include <wx/string.h>

#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

class DrawListBuilder;
class LayerDrawJobs;
class MapArrayPlus;
class MapPainter;
struct FrameCaches;

// A lines layer as MakeDrawLists builds it and DrawLines draws it.
using LinesLayer = LineLayer;

// A colour as four floats 0..1 (red, green, blue, alpha).
struct MapColour {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
    // Packed opaque-or-not ARGB, each channel saturated.
    gfx::Colour Packed() const { return gfx::Colour::fromFloats(r, g, b, a); }
};

// The closed-hand drag cursor's image: 22 x 23 pixels, black outline,
// white fill, the rest masked; hot spot (7, 0) in the image options.
wxImage DragCursorImage();

// A colour drawn opaque (channels through float and back, saturated).
gfx::Colour OpaqueColour(PackedColour c);

// One mouse event as the view sees it (the window translates wxMouseEvent).
struct MapMouseInput {
    enum Kind { Other, Enter, Leave, Wheel };
    Kind kind = Other;
    float x = 0.0f;           // window pixels
    float y = 0.0f;
    bool leftDown = false;    // button state carried by the event
    bool rightDown = false;
    int wheelRotation = 0;    // signed; one notch is usually 120
    bool verticalWheel = true;
};

// Key codes the view handles (the toolkit's values).
enum MapKey : int {
    MAP_KEY_LEFT = 314,
    MAP_KEY_UP = 315,
    MAP_KEY_RIGHT = 316,
    MAP_KEY_DOWN = 317,
    MAP_KEY_PAGEUP = 366,
    MAP_KEY_PAGEDOWN = 367,
};

// Conventions of every member below:
// - Positions are latitude and longitude in degrees, north and east
//   positive. Window positions are pixels of the back buffer, x right and y
//   down, pixel centres on whole numbers; the view centre is the pixel
//   ((viewWidth - 1) / 2, (viewHeight - 1) / 2).
// - The view is plotData's centreLat, centreLon and zoom. The frame update
//   keeps it normalised (longitude in [-180, 180), latitude within +-89.9,
//   zoom 0..ZoomLimit()); between updates callers may leave it outside.
// - A member that needs plotData, the device or a drawing object (line,
//   sprite, fonts, textures) does nothing without it, unless it says other.
// - Failures are told by the return value or logged at error level (the
//   window shows the log); nothing here opens a window.
class FlatMapScene : public virtual DxPanelCore {
public:
    // Members at their initial values. When the panel already has a device
    // (the window created it) the scene objects are set up at once.
    FlatMapScene();
    // Headless: creates the device with a width x height back buffer (values
    // below 1 taken as 1; see startDevice) and sets up the scene objects.
    // Without a device (direct3DOk false) the scene draws nothing.
    FlatMapScene(int width, int height);
    ~FlatMapScene() override;

    // ---- Members ----
    PlotData* plotData;              // the main window's; null: no update, no drawing, no input
    wxString mapFileName;            // world image's file name, no folder; "defaultmap" for the built-in one
    wxString pointFileName;          // names in the file legend (no folder); empty for none
    wxString satPatFileName;
    wxString gridFileName;
    wxString tleFileName;            // title of the TLE ground track
    std::unique_ptr<gfx::Font> legendFont;   // legends and small labels
    std::unique_ptr<gfx::Font> titleFont;    // grid legend title
    std::unique_ptr<gfx::Sprite> mapSprite;  // world image and static map
    std::shared_ptr<gfx::Texture> mapTexture;  // the world image; null only in a build without its pictures
    std::unique_ptr<gfx::LineDrawer> line;   // every line of the view
    std::shared_ptr<gfx::Texture> markerTexture;
    gfx::Vec2 markerCentre;          // ((w - 1) / 2, (h - 1) / 2) texels
    int texWidth, texHeight;         // size of mapTexture, texels (at most 8192 a side)
    std::shared_ptr<gfx::Texture> arrowTexture;
    gfx::Vec2 arrowCentre;
    std::shared_ptr<gfx::Texture> circleTexture;
    gfx::Vec2 circleCentre;
    std::shared_ptr<gfx::Texture> satelliteTexture;
    gfx::Vec2 satelliteCentre;
    std::shared_ptr<gfx::Texture> whiteBoxTexture;
    gfx::Vec2 whiteBoxSize;          // (width, height)
    float viewHeight, viewWidth;     // back-buffer size, taken at each reset (never below 1)
    int imageWidth, imageHeight;     // world image as stored, pixels
    float pixelsPerDegree;           // equirectangular scale; set by DrawMap, 1.0 until the first frame
    // Layers drawn by renderFrame, built by the setters below: each *Lines
    // layer holds runs cut by breaks (geodesic joins kept as their ends),
    // each *Labels layer the marked or labelled records. Every position is
    // finite with |lat| < 90.
    LinesLayer pointLines, satPatLines, azElLines, tleLines, circleLines, beamLines;
    Plotbook pointLabels, satPatLabels, azElLabels, tleLabels, circleLabels, beamLabels;
    MapArrayPlus* grid;              // the main window's grid data, not owned; null for none
    bool dragging;                   // a left-button drag is in progress
    bool gridOutlineWhite = false;   // the next grid outline is white (it alternates)
    bool mapQuestMode;               // a static map is the background
    float mqOriginX, mqOriginY;      // web Mercator pixels (MercatorX/Y at mqScale) of the view centre
    float mqScale;                   // static map's pixels per radian: 128 / pi x 2^zoom
    int mqViewWidth, mqViewHeight;   // view size when the static map was shown
    std::shared_ptr<gfx::Texture> mqTexture;  // the static map; null outside static-map mode
    gfx::Vec2 mqTexCentre;
    int mqTexWidth, mqTexHeight;

    // Line layers are drawn from copies reduced for the current scale;
    // false draws every record at every frame (for comparing the two).
    bool reduceLines = true;
    // false draws the world image into every frame, not the one kept from
    // the frame before at the same view.
    bool keepBackground = true;
    // Long line layers are drawn into a layer kept for the frames that
    // follow (DrawLineLayers); false draws them into every frame.
    bool keepLineLayers = true;
    // Large grid data (cell markers and contour lines) and long point lists'
    // markers likewise; false draws them into every frame.
    bool keepDataLayers = true;
    // A kept layer (line layers, grid data, point markers or point labels)
    // that a frame needs and does not have yet is drawn, with the reduced
    // copies of its lines, on worker threads (in bands, on up to 8 cores)
    // instead of in the frame: the frame shows the layer of that kind used
    // last, moved and scaled to the view (nothing when there is none), and
    // the host is told (HostWorkReady) when the new one is complete; the
    // next frame shows it. Devices with a draw log draw in the frame. The
    // window turns it on.
    bool drawLayersInBackground = false;

    // Input state kept between mouse events.
    bool mouseInside;
    float lastMouseX, lastMouseY;    // window pixels of the last button event

    // ---- Construction, device hooks (FlatMapScene.cpp) ----
    // The scene's construction step with a device: world image, map sprite,
    // resource textures, line, legend and title fonts, then onResetDevice.
    // Nothing without a device.
    void setUpScene();
    // Before a device reset: the scene's sprite, fonts and line let go of
    // their device objects, then the panel's.
    void onLostDevice() override;
    // After a reset: the drawing objects restored, viewWidth/viewHeight
    // taken from presentParams (at least 1), alpha test off.
    void onResetDevice() override;

    // ---- View, projection and input (FlatMapScene.cpp) ----
    // Window pixel of a position. lat any value (over a static map held
    // within +-89.999999, so the result stays finite); lon any value,
    // brought once to within 180 of the view centre. With plotData null the
    // centre is taken as (0, 0). Over the flat map the scale is
    // pixelsPerDegree, which DrawMap sets for the current zoom.
    void LatLonToScreen(double lat, double lon, float& x, float& y) const;
    // The values LatLonToScreen projects with, as they stand.
    ScreenProjection Projection() const;
    // Position of a window pixel (any value, also off the window); lon
    // wrapped once into [-180, 180). Latitudes are not limited over the flat
    // map (beyond +-90 off the world); over a static map they lie within
    // +-90.
    void ScreenToLatLon(float x, float y, double& lat, double& lon) const;
    // Largest zoom at which lat1..lat2 (either order) and lon1 (west) ..
    // lon2 (east) fit: 0..7, 0..13 over a static map; 0 when both spans are
    // 0; a span west to east of more than 720 degrees gives a negative zoom
    // that the next frame update clamps.
    int ZoomForExtent(double lat1, double lat2, double lon1, double lon2) const;
    // Normalises the view: longitude brought once into [-180, 180) (a value
    // more than a turn outside takes further frames), latitude limited to
    // +-89.9, zoom to 0..ZoomLimit(); queues the view-changed command when
    // it had to change something. Nothing while plotData is null. The
    // arguments (seconds) are not used.
    void updateFrame(float elapsed, float interval) override;
    // Mouse input: a left-button drag pans at 2 x 2^zoom pixels per degree
    // (the view follows the pointer at zoom 0 in a 720 x 360 window), the
    // vertical wheel zooms in or out one step within 0..7 while the pointer
    // is inside; entering takes the focus. Queues the view-changed command
    // and refreshes when the view changed. Ignored over a static map; enter
    // and leave are still tracked without plotData.
    void HandleMouse(const MapMouseInput& m);
    // Key input; true when the key was consumed. Arrows pan by PanStepLon /
    // PanStepLat of the zoom; PageUp zooms out and PageDown in, one step,
    // unclamped (the frame update clamps). A key that moves the view queues
    // the view-changed command as a drag does, so the main window's fields
    // follow. Over a static map every key is consumed and nothing moves;
    // without plotData none is.
    bool HandleKey(int keyCode);
    // Pixels per degree of the world image at zoom z in a view of the given
    // size: (viewHeight / 180) 2^z when the view is wider than the image,
    // else (viewWidth / 360) 2^z. View and image sizes below 1 count as 1;
    // the result is finite and above 0 for zooms within 0..7.
    static float EquirectScale(float viewWidth, float viewHeight, int imageWidth, int imageHeight, int zoom);
    // Zoom limit: 13 over a static map, else 7.
    int ZoomLimit() const { return MaxZoom(mapQuestMode); }

    // ===================================================================
    // Backgrounds and draw lists (DxFlatMapLists.cpp / DxFlatMapTextures.cpp)
    // ===================================================================
    // DxFlatMapTextures.cpp:
    // Makes an image file (PNG, JPEG, BMP or TGA; equirectangular, twice as
    // wide as high, -180 at the left, north up) the world image. True on
    // success: mapFileName is the file's name, imageWidth/imageHeight its
    // stored size, texWidth/texHeight the texture's (sides above 8192 are
    // scaled down, keeping the proportions). On failure (missing,
    // unreadable, not an image, JPEG cut short, too large) returns false and
    // the image in use stays (the built-in one when there was none); with
    // showError an error names the file and the reason.
    bool LoadMapTexture(const wxString& path, bool showError);
    // A world image read and made into a texture, not yet in use.
    struct MapImage {
        wxString path;
        std::shared_ptr<gfx::Texture> texture;  // null on failure
        gfx::ImageInfo info;
        wxString reason;  // why it failed, for the error message
    };
    // The reading part of LoadMapTexture: the file read, decoded and made a
    // texture. Touches no scene, so it may run on any thread. Never throws,
    // also for a file too large to hold; the result says why it failed.
    // Stopped through `stop` before the decode begins, it skips it and fails
    // (a decode under way runs to its end).
    static MapImage ReadMapImage(const wxString& path, std::stop_token stop = {});
    // The rest of LoadMapTexture, on the UI thread: as LoadMapTexture(
    // image.path, showError) once the file has been read. Costs the UI
    // thread next to nothing: the image replaced is freed on a thread of
    // its own.
    bool AdoptMapImage(MapImage&& image, bool showError);
    // Makes the built-in picture "defaultmap" (640 x 320) the world image and
    // "defaultmap" the map's name. In a build without its pictures there is
    // no image, but the sizes stay 640 x 320 so the scale keeps its basis.
    void LoadDefaultMapTexture();
    // Textures "marker", "satellite1", "circle1", "arrow1" and "WHITEBOX"
    // with their centres (size for the white box); called by setUpScene. A
    // picture missing from the build leaves its texture null (not drawn).
    void LoadResourceTextures();
    // Shows a downloaded static map (an image file as for LoadMapTexture),
    // requested at staticMapZoom (0 and up) for the current view, as the
    // background, and enters static-map mode: web Mercator at 128 / pi x
    // 2^zoom pixels per radian, no-entry cursor, zoom limit 13. On failure
    // logs an error, leaves the mode and returns false; the world image is
    // kept either way.
    bool DoMapQuest(const wxString& path, int staticMapZoom);
    // Leaves static-map mode: the static map is dropped, the hand cursor
    // back, the world image drawn again. Safe when not in the mode.
    void EndMapQuest();
    // Draws the world image at the view's zoom and centre (three copies side
    // by side, so the dateline is covered; see PlaceWorldSprite) and sets
    // pixelsPerDegree, the latter also without a device. A world image not
    // 2:1 keeps its shape and does not line up with the overlays.
    void DrawMap();
    // Draws the static map over the view it was requested for, scaled with
    // the window since then, and sets mqOriginX/Y for the view centre
    // (finite for any centre latitude; the centre is held within +-89.9).
    void DrawMapQuest();
    // DxFlatMapLists.cpp:
    // Builds a lines layer and a labels layer from a point list. Both are
    // cleared first and take the source's fileName; `source` may be
    // `labels`. Lines: runs of vertices cut by single breaks (never first,
    // never doubled); a run starts with its source record's position and
    // colour, then every join to the next source record follows the WGS-84
    // geodesic with about one point per degree in the colour of the join's
    // end (kept as the join's ends and step count: see
    // LineLayer::AddGeodesic). A record of latitude below -90 (or a
    // position not finite) or of type POINT_BREAK lifts the pen; one at
    // exactly -90 is drawn and ends its run. A POINT_CIRCLE group (radius km
    // in the head's latitude, then the centre, ring and a break) becomes one
    // closed ring in the centre's colour. Labels: copies of the drawn
    // records that are marked or labelled, and one POINT_CIRCLE record per
    // labelled circle at the group's last record. Every stored position is
    // finite with |lat| < 90 (poles are held 1e-6 degrees inside);
    // altitudes are NO_ALTITUDE. `cancelled`, when set, is asked every few
    // thousand source records (from this thread); when it answers true both
    // layers are left empty and the result is false. True otherwise. Safe
    // on any thread for layers no other thread uses meanwhile.
    static bool MakeDrawLists(const Plotbook& source, LinesLayer& lines, Plotbook& labels,
                              const std::function<bool()>& cancelled = {});
    // Appends the WGS-84 geodesic from (lat1, lon1) to (lat2, lon2):
    // latitudes in [-90, 90], longitudes any value (best within +-180).
    // steps - 1 points equally spaced in distance (longitudes within +-180),
    // then the end point as given; the start point is not appended. steps
    // of 0 or 1 append only the end point; more than 360 count as 360. The
    // points take pointTemplate's colour (opaque). Positions that are not
    // finite become a break.
    static void AppendGreatCircle(LinesLayer& lines, int steps, double lat1, double lon1, double lat2,
                                  double lon2, const MapPoint& pointTemplate);
    // Appends a distance circle: the WGS-84 points radiusKm (km) from the
    // centre (lat [-90, 90]; lon brought once into +-180) on bearings 0, 1,
    // ..., 360 degrees, neighbours joined along geodesics, as one closed run
    // in `colour`, then a break. A centre or radius that is not finite
    // appends nothing.
    static void AppendCircle(LinesLayer& lines, double centreLat, double centreLon, double radiusKm,
                             PackedColour colour);
    // The layer setters rebuild their two layers from the list with
    // MakeDrawLists (empty layers for an empty list), forget the reduced
    // copies and refresh the view. SetPointList and SetSatPat also set the
    // file legend's name (the list's file name without folder, empty for an
    // empty list); SetTLETrack sets the track's title (empty for an empty
    // track).
    void SetPointList(const Plotbook& points);
    void SetSatPat(const Plotbook& satPat);
    void SetAzEl(const Plotbook& azEl);
    void SetCircles(const Plotbook& circles);
    void SetBeams(const Plotbook& beams);
    void SetTLETrack(const Plotbook& track, const wxString& title);
    // The six data sets whose layers the setters build.
    enum class DataSet { Points, SatPat, AzEl, Circles, Beams, TleTrack };
    static constexpr int kDataSets = 6;
    // Called on the UI thread right after a build's layers were swapped in,
    // with the list they were built from. Whatever `source` holds when it
    // returns is freed on a thread of its own with the layers replaced: a
    // caller that keeps the list swaps it with the one it had, so that the
    // old list is not freed on the UI thread.
    using LayersShown = std::function<void(Plotbook&& source)>;
    // The setters' work on a worker thread, for lists that take long to
    // build: `source` is taken over (its colours given data of their own)
    // and built there; the layers shown stay until the new ones are
    // complete. AdoptBuiltLayers then swaps them in, sets the file legend's
    // name (Points, SatPat: the list's file name without folder; TleTrack:
    // `title`; empty for an empty list), forgets the reduced copies,
    // refreshes and calls `shown`. A newer call for the same data set, its
    // synchronous setter or CancelLayers cancels the build: its layers never
    // appear and its `shown` is never called. The worker tells the host
    // (HostWorkReady) when the layers are ready.
    void SetLayersAsync(DataSet set, Plotbook&& source, LayersShown shown = {}, const wxString& title = wxString());
    // On the UI thread: swaps in every finished, current build (see
    // SetLayersAsync). True when one was. Cheap when there is none.
    bool AdoptBuiltLayers();
    // True from SetLayersAsync until its layers are swapped in or cancelled.
    bool LayersBuilding(DataSet set) const;
    // Cancels the data set's build; the layers shown stay.
    void CancelLayers(DataSet set);
    // Cancels every build and waits for the workers; the host hears nothing
    // from them after it returns. The destructor does it.
    void StopLayerBuilds();
    // Waits up to timeoutMs for the data set's build to finish (without
    // swapping it in); true when it has. For tests and headless use.
    bool WaitForLayers(DataSet set, int timeoutMs);
    // Shows the main window's grid data, kept by pointer (it must stay valid
    // until replaced or cleared), and its file name; null clears it.
    void SetGridData(MapArrayPlus* gridData);
    // No grid data and no grid file name; refreshes.
    void ClearGridData();

    // ===================================================================
    // Rendering and legends (DxFlatMapRender.cpp / DxFlatMapLegends.cpp)
    // ===================================================================
    // DxFlatMapRender.cpp:
    // Clears the frame and draws the world image (DrawMap), or copies the
    // result kept from an earlier frame of the same view.
    void DrawBackground();
    // One whole frame, presented: background, grid data (its outline while
    // the map is dragged), latitude/longitude grid, point markers, line
    // layers, label layers, satellite icons, grid legend, file legend, cross
    // hairs, each under its display switch. Large grid data and a long
    // point list's markers and labels are blended from layers kept from earlier frames
    // (see keepDataLayers and DrawLineLayers). Rebuilds the label font first
    // when the settings ask for it. Nothing without plotData or a device;
    // drawing failures are not reported.
    void renderFrame() override;
    // A layer as polylines, `width` pixels wide, antialiased, in one line
    // batch. Runs end at breaks;
    // each segment takes its end's colour; longitudes (any value) are
    // brought within 180 degrees of the view centre and segments 180 degrees
    // or more apart are split at the seam. Over the flat map the layer is
    // drawn from its copy reduced for the current scale (kept between frames
    // for long layers; a layer changed in place needs DropLineCache), with
    // blocks wholly outside the window passed over; over a static map, with
    // reduceLines off or a scale not above 0, as DrawLinesDirect.
    void DrawLines(const LinesLayer& layer, float width);
    // DrawLines walking and projecting every record (geodesic points
    // computed as it goes): vertices within a pixel
    // (0.75 x width for wide lines) of the last one drawn to are merged, and
    // segments wholly off one side of the window are skipped.
    void DrawLinesDirect(const LinesLayer& layer, float width);
    // The line layers in their order (points, azimuth/elevation contours,
    // circles, beams, satellite pattern, ground track), each as DrawLines
    // draws it. When they hold many records they are drawn into a layer
    // that later frames at the same scale blend instead, shifted by the
    // whole pixels the view moved (rounded while dragging, when the lines may
    // sit half a pixel off the map until the drag ends); a move that is not
    // whole pixels or beyond the layer's reach draws them afresh.
    void DrawLineLayers();
    // Forgets the reduced copies of the line layers, the kept layers and
    // the marker indexes (the layer and grid setters do; a layer or grid
    // changed in place needs it too).
    void DropLineCache();
    // Data of at least this many records replaced or cleared: the heap's
    // free pages go back to the system once the replaced layers are freed
    // and again once the frames of the new data are complete (see
    // HeapMemory.h), so that a large list loaded again and again does not
    // add to the memory the program holds. Lower in tests.
    size_t giveBackFromRecords = 65536;
    // Forgets what was drawn or reduced for a scale (the kept layers, the
    // reduced copies, the marker indexes) but not the copies of the data
    // the workers draw from: for benchmarks that visit a zoom afresh.
    void ForgetDrawnLayers();
    // One segment from a to b (longitudes of any value, brought within 180
    // degrees of the view centre) in b's colour. When the two longitudes are
    // then 180 degrees or more apart the segment crosses the seam opposite
    // the centre and is drawn as two pieces, each end joined to the seam on
    // its own side at the latitude interpolated linearly in longitude, in
    // the order of the arguments. Draws into the open line batch, else as a
    // batch of its own.
    void DrawSegment(MapPoint a, MapPoint b);
    // The texts of a labels layer: records with a label that are
    // POINT_MARKED or POINT_CIRCLE, or every labelled record with labelAll;
    // as DrawLabel places them. The labelled records of a long layer are
    // found once while it stays the same.
    void DrawLabels(const Plotbook& layer, bool labelAll, bool small, bool fixedPlacement);
    // One text at (lat, lon) in `colour` (drawn opaque): the legend font at
    // 0.9 when small, else the label font at 1.2; placed away from the view
    // centre (left of a point west of it, above a point at or north of it)
    // unless fixedPlacement (right and above). Nothing for an empty text.
    void DrawLabel(const wxString& text, double lat, double lon, PackedColour colour, bool small,
                   bool fixedPlacement);
    // A marker (square image for MARKER_SQUARE, circle for MARKER_CIRCLE,
    // none for any other style) at each POINT_MARKED record, and with
    // labelAll at each labelled record, shown 0.2 times the image's size and
    // tinted with the record's colour. A marker whose centre falls on the
    // window pixel of one already drawn by this call in the same colour is
    // left out, as are markers wholly outside the window. A long layer is
    // walked through an index made once per layer and scale, which visits
    // only the part of the layer the window shows.
    void DrawMarkers(const Plotbook& layer, bool labelAll);
    // The satellite image at (lat, lon), 0.2 times its size, untinted.
    void DrawSatellite(double lat, double lon);
    // The latitude/longitude grid every PlotData::gridStep degrees (steps
    // below 1 are drawn as 1): meridians from pole to pole (85 degrees over a
    // static map), the 0 and +-180 ones in the date-line colour; parallels
    // across the window, the equator in its colour.
    void DrawGrid();
    // Cross hairs on the view centre pixel, each arm (viewWidth - 1) / 80
    // pixels long on either side, not antialiased.
    void DrawCrossHairs();
    // A marker per grid cell with data, in one sprite batch (cells whose
    // marker cannot reach the window are not visited): arrows turned
    // by the cell value (degrees clockwise) in the arrow colour, or circles
    // in the colour scale (contour levels, or ten steps over the data when
    // the contours are not set up). With showOutside, cells below the lowest
    // level are black and those at the grid's largest value white; without
    // it cells below the lowest level are left out. Cells missing or not
    // finite are skipped. Nothing without grid cells.
    void DrawGridData();
    // The same from `look` alone (the grid's own settings are not read).
    void DrawGridData(const GridCellLook& look);
    // The grid's box and both diagonals, 1 pixel wide, black and white at
    // this scene's alternate calls (the outline flickers while the map is
    // dragged); sides across the seam are split.
    void DrawGridOutline();
    // Colour (alpha 1) of `value` on the scale starting at `lowestLevel` in
    // steps of `levelStep`: the grid's colour of level
    // trunc((value - lowestLevel) / levelStep). A step of 0 (a constant
    // grid) gives level 0 for values at the lowest level and the top colour
    // above it; infinite quotients the bottom or top colour. Opaque black
    // without grid data.
    MapColour GridDataColour(double value, double lowestLevel, double levelStep) const;
    // DxFlatMapLegends.cpp:
    // The grid data's colour scale in a 140 x 220 pixel box at the corner of
    // MapArrayPlus::legendPos (bottom right for any unknown value): a band
    // per contour level from the lowest at the bottom, its value at the
    // band's lower edge and the highest level at the top. Without a contour
    // step above 0 the scale of the cell markers is shown (ten steps over the
    // data's range, one level for a constant or empty grid); at most
    // MAX_CONTOUR_LEVELS + 1 bands. Nothing without grid data.
    void DrawGridLegend();
    // A box 560 pixels wide and 17 per line, centred at the top
    // (FILE_LEGEND_TOP) or the bottom (any other value) of the view, naming
    // the world image and every data set shown. Grid values without valid
    // cells show as 0.
    void DrawFileLegend();

    // ---- Layers drawn on workers (see drawLayersInBackground) ----
    // What the workers draw, for the status bar: "Drawing the grid
    // data...", "Drawing the point markers...", "Drawing the point
    // labels..." or "Drawing the lines..."; empty when nothing is drawn.
    wxString LayerDrawingStatus() const;
    // True while a layer is drawn on workers.
    bool LayersDrawing() const;
    // True while a layer is drawn on workers or is drawn and no frame has
    // taken it yet: the next frame may still change. For tests and benchmarks.
    bool LayersPending() const;
    // Cancels the layers drawn on workers and lets them go: returns at
    // once; nothing they drew is shown and the host hears nothing of them
    // afterwards. They draw from snapshots of their own, so nothing the
    // scene holds needs them stopped; the data setters, AdoptBuiltLayers,
    // SetGridData, ClearGridData, DropLineCache, a device reset and the
    // destructor stop them as their work is of no more use.
    void StopLayerDrawing();
    // Waits up to timeoutMs until no layer is drawn on workers (the next
    // frame shows what they drew); true when none is. For tests and
    // benchmarks.
    bool WaitForLayerDrawing(int timeoutMs);
    // Runs `hold` on every worker about to draw a band of a layer; the layer
    // is drawing until it returns. Set while no layer is drawn on workers.
    // For tests that look at the scene while a layer is drawn.
    void HoldLayerBands(std::function<void()> hold);
    // Band workers a layer is drawn on (1..8; default: the hardware
    // threads, at most 8). For tests and benchmarks.
    int layerDrawBands;
    // Tests: every band of the layers drawn from now on first calls `gate`
    // (null: none) on its worker, so a test can hold a band where it likes.
    void SetBandGateForTesting(std::function<void()> gate);
    // Point lists of at least this many records have their labelled
    // records found on a worker (with drawLayersInBackground); shorter
    // ones take a few ms in the frame. For tests.
    size_t labelIndexOnWorkerFrom = 50000;

    // The drawing of the data layers as this scene's frame does it: its
    // view, its window, its drawing objects and its caches.
    MapPainter Painter();

    // What is kept from frame to frame (FrameCaches.h): for tests and
    // benchmarks.
    FrameCaches& frameCaches() { return *caches_; }
    const FrameCaches& frameCaches() const { return *caches_; }

private:
    void initMembers();
    // Point markers of the point list, through the kept layer when it pays.
    void DrawPointMarkers();
    // Grid data's cell markers and contour lines, likewise.
    void DrawGridLayers();
    // The two layers of a data set.
    void DataSetLayers(DataSet set, LinesLayer*& lines, Plotbook*& labels);
    // The point list's labels (DrawLabels), likewise.
    void DrawPointLabels();
    // Makes `texture` the world image's, the one it replaces let go off
    // this thread.
    void ReplaceMapTexture(std::shared_ptr<gfx::Texture> texture);
    std::unique_ptr<FrameCaches> caches_;
    // Layers drawn on workers, made at the first one.
    std::unique_ptr<LayerDrawJobs> drawJobs_;
    LayerDrawJobs& DrawJobs();
    friend struct BackgroundLayer;
    // Builds on workers, made at the first SetLayersAsync; what to do when
    // each data set's build is swapped in.
    std::unique_ptr<DrawListBuilder> builds_;
    std::array<LayersShown, kDataSets> layersShown_;
    std::array<wxString, kDataSets> layersTitle_;
    // Large data went: the heap is trimmed once no layer is built or drawn.
    bool giveBackAtRest_ = false;
    void GiveBackAtRest();
};
