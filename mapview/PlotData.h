// Display settings and view state shared by the main window, the map view
// and the settings dialogs. The constructor's values are the defaults that
// the "Reset Defaults" buttons restore.
#pragma once

#include <wx/colour.h>
#include <wx/font.h>

enum FileLegendPosition {
    FILE_LEGEND_TOP = 0,
    FILE_LEGEND_BOTTOM = 1,
};

enum MarkerStyle {
    MARKER_SQUARE = 0,
    MARKER_CIRCLE = 1,
    MARKER_NONE = 2,
};

class PlotData {
public:
    PlotData();
    virtual ~PlotData();

    // View: zoom 0..7 (0..13 over a static map), centre in degrees; the map
    // view keeps the latitude within +-89.9 and the longitude in [-180, 180).
    int zoom;
    double centreLat;
    double centreLon;

    // Layer switches.
    bool showCrossHairs;
    bool showLatLonGrid;
    bool showFileLegend;
    bool showPointLines;
    bool showPointLabels;
    bool showAzElContours;
    bool showAzElLabels;
    bool showCircles;
    bool showCircleLabels;
    bool showBeams;
    bool showBeamLabels;
    bool showGridData;
    bool showDataLegend;
    bool showSatPat;
    bool labelAllWaypoints;
    bool showSatIcons;
    bool showTLETrack;
    bool showTLELabels;

    // Line widths in pixels.
    float widthGrid;
    float widthCross;
    float widthPoints;
    float widthSatPat;
    float widthTLE;
    float widthCircles;
    float widthAzEl;
    float widthBeams;

    int fileLegendPos;      // a FileLegendPosition
    int gridStep;           // latitude/longitude grid spacing, degrees
    wxFont labelFont;
    bool fontChanged;       // the map view must rebuild its label font
    int azimuthLabelAngle;  // degrees
    int elevationLabelAngle;
    double beamSatLon;      // degrees east
    double satPatSatLon;
    double satPatSatLat;
    double azElSatLon;
    double azElSatLat;
    double azElSatAlt;      // km
    int markerStyle;        // a MarkerStyle

    wxColour colourDefault;
    wxColour colourCross;
    wxColour colourGrid;
    wxColour colourEquator;
    wxColour colourDateline;
    wxColour colourCircles;
    wxColour colourSatPat;
    wxColour colourBeams;
    wxColour colourAzimuth;
    wxColour colourElevation;
    wxColour colourTLE;
    wxColour colourCloud;   // persisted only; nothing draws with it
};
