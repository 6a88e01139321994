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
#include "PlotData.h"

#include <GfxFont.h>
#include <GfxLine.h>
#include <GfxSprite.h>
#include <GfxTexture.h>
#include <Plotbook.h>

#include <wx/image.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <vector>

class MapArrayPlus;
class LineLayerCache;

// A colour as four floats 0..1 (red, green, blue, alpha).
struct MapColour {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
    // Packed opaque-or-not ARGB, each channel saturated.
    gfx::Colour Packed() const { return gfx::Colour::fromFloats(r, g, b, a); }
};

// The closed-hand drag cursor's image: 22 x 23 pixels, black outline,
// white fill, the rest masked; hot spot (7, 0) in the image options.
wxImage DragCursorImage();

// A toolkit colour drawn opaque (channels through float and back, saturated).
gfx::Colour OpaqueColour(const wxColour& c);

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

class FlatMapScene : public virtual DxPanelCore {
public:
    // Members at their initial values. When the panel already has a device
    // (the window created it) the scene objects are set up at once.
    FlatMapScene();
    // Headless: creates the device with a width x height back buffer
    // (startDevice) and sets up the scene objects.
    FlatMapScene(int width, int height);
    ~FlatMapScene() override;

    // ---- Members ----
    PlotData* plotData;              // the main window's; null: no update, no drawing, no input
    wxString mapFileName;            // world image's file name; "defaultmap" for the built-in one
    wxString pointFileName;          // shown by the file legend
    wxString satPatFileName;
    wxString gridFileName;
    wxString tleFileName;            // title of the TLE ground track
    std::unique_ptr<gfx::Font> legendFont;   // legends and small labels
    std::unique_ptr<gfx::Font> titleFont;    // grid legend title
    std::unique_ptr<gfx::Sprite> mapSprite;  // world image and static map
    std::shared_ptr<gfx::Texture> mapTexture;  // the world image
    std::unique_ptr<gfx::LineDrawer> line;   // every line of the view
    std::shared_ptr<gfx::Texture> markerTexture;
    gfx::Vec2 markerCentre;          // ((w - 1) / 2, (h - 1) / 2) texels
    int texWidth, texHeight;         // size of mapTexture, texels
    std::shared_ptr<gfx::Texture> arrowTexture;
    gfx::Vec2 arrowCentre;
    std::shared_ptr<gfx::Texture> circleTexture;
    gfx::Vec2 circleCentre;
    std::shared_ptr<gfx::Texture> satelliteTexture;
    gfx::Vec2 satelliteCentre;
    std::shared_ptr<gfx::Texture> whiteBoxTexture;
    gfx::Vec2 whiteBoxSize;          // (width, height)
    float viewHeight, viewWidth;     // back-buffer size, taken at each reset (never below 1)
    int imageWidth, imageHeight;     // world image as stored
    float pixelsPerDegree;           // equirectangular scale; 1.0 until the first frame
    Plotbook pointLines, pointLabels;
    Plotbook satPatLines, satPatLabels;
    Plotbook azElLines, azElLabels;
    Plotbook tleLines, tleLabels;
    Plotbook circleLines, circleLabels;
    Plotbook beamLines, beamLabels;
    MapArrayPlus* grid;              // the main window's grid data; null for none
    bool dragging;                   // a left-button drag is in progress
    bool gridOutlineWhite = false;   // the next grid outline is white (it alternates)
    bool mapQuestMode;               // a static map is the background
    float mqOriginX, mqOriginY;      // web Mercator pixels of the view centre
    float mqScale;                   // static map's pixels per radian
    int mqViewWidth, mqViewHeight;   // view size when the static map was shown
    std::shared_ptr<gfx::Texture> mqTexture;
    gfx::Vec2 mqTexCentre;
    int mqTexWidth, mqTexHeight;

    // Line layers are drawn from copies reduced for the current scale;
    // false draws every record at every frame (for comparing the two).
    bool reduceLines = true;
    std::unique_ptr<LineLayerCache> lineCache;  // made at the first use
    // Markers drawn per window pixel by the last DrawMarkers calls.
    std::vector<uint32_t> markerSeen;
    uint32_t markerCall = 0;  // 0..255

    // Input state kept between mouse events.
    bool mouseInside;
    float lastMouseX, lastMouseY;

    // ---- Construction, device hooks (FlatMapScene.cpp) ----
    // The scene's construction step with a device: world image, map sprite,
    // resource textures, line, legend and title fonts, then onResetDevice.
    // Nothing without a device.
    void setUpScene();
    void onLostDevice() override;
    void onResetDevice() override;

    // ---- View, projection and input (FlatMapScene.cpp) ----
    // Window pixel of a position. lat in degrees (any value; Mercator needs
    // |lat| < 90), lon in degrees, brought once to within 180 of the view
    // centre. Pixel centres at whole numbers; the view centre maps to
    // ((viewWidth - 1) / 2, (viewHeight - 1) / 2). With plotData null the
    // centre is taken as (0, 0).
    void LatLonToScreen(double lat, double lon, float& x, float& y) const;
    // Position of a window pixel; lon wrapped once into [-180, 180).
    // Mercator latitudes come out within +-90.
    void ScreenToLatLon(float x, float y, double& lat, double& lon) const;
    // Largest zoom at which lat1..lat2 (either order) and lon1 (west) ..
    // lon2 (east) fit: 0..7, 0..13 over a static map; 0 when both spans are
    // 0; a span west to east of more than 720 degrees gives a negative zoom
    // that the next frame update clamps.
    int ZoomForExtent(double lat1, double lat2, double lon1, double lon2) const;
    // Normalises the view: longitude wrapped into [-180, 180), latitude
    // limited to +-89.9, zoom to 0..7 (0..13 over a static map); queues the
    // view-changed command when it had to change something. Nothing while
    // plotData is null. The arguments are not used.
    void updateFrame(float elapsed, float interval) override;
    // Mouse input: drag to pan, wheel to zoom; refreshes and tells the
    // parent as the view needs.
    void HandleMouse(const MapMouseInput& m);
    // Key input; true when the key was consumed (arrows pan, PageUp and
    // PageDown zoom out and in).
    bool HandleKey(int keyCode);
    // Pixels per degree of the world image at zoom z in a view of the given
    // size: (viewHeight / 180) 2^z when the view is wider than the image,
    // else (viewWidth / 360) 2^z. View and image sizes below 1 count as 1.
    static float EquirectScale(float viewWidth, float viewHeight, int imageWidth, int imageHeight, int zoom);
    // Zoom limit: 13 over a static map, else 7.
    int ZoomLimit() const { return mapQuestMode ? 13 : 7; }

    // ===================================================================
    // Backgrounds and draw lists (DxFlatMapLists.cpp / DxFlatMapTextures.cpp)
    // ===================================================================
    // DxFlatMapTextures.cpp:
    bool LoadMapTexture(const wxString& path, bool showError);
    void LoadDefaultMapTexture();
    // Textures "marker", "satellite1", "circle1", "arrow1" and "WHITEBOX"
    // with their centres (size for the white box); called by setUpScene.
    void LoadResourceTextures();
    bool DoMapQuest(const wxString& path, int staticMapZoom);
    void EndMapQuest();
    void DrawMap();
    void DrawMapQuest();
    // DxFlatMapLists.cpp:
    static void MakeDrawLists(const Plotbook& source, Plotbook& lines, Plotbook& labels);
    static void AppendGreatCircle(Plotbook& lines, int steps, double lat1, double lon1, double lat2,
                                  double lon2, const MapPoint& pointTemplate);
    static void AppendCircle(Plotbook& lines, double centreLat, double centreLon, double radiusKm,
                             const wxColour& colour);
    void SetPointList(const Plotbook& points);
    void SetSatPat(const Plotbook& satPat);
    void SetAzEl(const Plotbook& azEl);
    void SetCircles(const Plotbook& circles);
    void SetBeams(const Plotbook& beams);
    void SetTLETrack(const Plotbook& track, const wxString& title);
    void SetGridData(MapArrayPlus* gridData);
    void ClearGridData();

    // ===================================================================
    // Rendering and legends (DxFlatMapRender.cpp / DxFlatMapLegends.cpp)
    // ===================================================================
    // DxFlatMapRender.cpp:
    void renderFrame() override;
    void DrawLines(const Plotbook& layer, float width);
    void DrawLinesDirect(const Plotbook& layer, float width);
    // Forgets the reduced copies of the line layers (the layer setters do).
    void DropLineCache();
    void DrawSegment(MapPoint a, MapPoint b);
    void DrawLabels(const Plotbook& layer, bool labelAll, bool small, bool fixedPlacement);
    void DrawLabel(const wxString& text, double lat, double lon, const wxColour& colour, bool small,
                   bool fixedPlacement);
    void DrawMarkers(const Plotbook& layer, bool labelAll);
    void DrawSatellite(double lat, double lon);
    void DrawGrid();
    void DrawCrossHairs();
    void DrawGridData();
    void DrawGridOutline();
    MapColour GridDataColour(double value, double lowestLevel, double levelStep) const;
    // DxFlatMapLegends.cpp:
    void DrawGridLegend();
    void DrawFileLegend();

private:
    void initMembers();
};
