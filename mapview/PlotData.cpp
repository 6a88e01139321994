/*
 * Gives each display setting its starting value; a freshly built object also serves as the source
 * of defaults when a dialog resets.
 */
#include "PlotData.h"

#include "ColourPalette.h"

// The list follows the declaration order, which C++ uses whatever order is written here. A new
// number or flag needs an entry, or it starts indeterminate. fontChanged starts true, so the map
// view is told from the start to build its label font.
PlotData::PlotData()
    : zoom(0), centreLat(0), centreLon(0),
      showCrossHairs(true), showLatLonGrid(true), showFileLegend(true),
      showPointLines(true), showPointLabels(true),
      showAzElContours(true), showAzElLabels(true),
      showCircles(true), showCircleLabels(true),
      showBeams(true), showBeamLabels(true),
      showGridData(true), showDataLegend(true), showSatPat(true),
      labelAllWaypoints(false), showSatIcons(true), showTLETrack(true), showTLELabels(true),
      widthGrid(1.0f), widthCross(1.0f), widthPoints(1.0f), widthSatPat(2.0f),
      widthTLE(2.0f), widthCircles(1.0f), widthAzEl(1.0f), widthBeams(1.0f),
      fileLegendPos(FILE_LEGEND_BOTTOM), gridStep(10),
      labelFont(11, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Arial",
                wxFONTENCODING_DEFAULT),
      fontChanged(true), azimuthLabelAngle(0), elevationLabelAngle(0),
      beamSatLon(0), satPatSatLon(0), satPatSatLat(0),
      azElSatLon(0), azElSatLat(0), azElSatAlt(35786.433),
      markerStyle(MARKER_SQUARE),
      colourDefault(ToWxColour(PALETTE_WHITE)), colourCross(ToWxColour(PALETTE_WHITE)),
      colourGrid(ToWxColour(PALETTE_GREY)), colourEquator(ToWxColour(PALETTE_BLUE)),
      colourDateline(ToWxColour(PALETTE_BLUE)), colourCircles(ToWxColour(PALETTE_RED)),
      colourSatPat(ToWxColour(PALETTE_RED)), colourBeams(ToWxColour(PALETTE_RED)),
      colourAzimuth(ToWxColour(PALETTE_GREEN)), colourElevation(ToWxColour(PALETTE_CYAN)),
      colourTLE(ToWxColour(PALETTE_GREEN)), colourCloud(ToWxColour(PALETTE_GREEN))
{
    // Both calls change the font in place: the default is 11 point bold italic, although the
    // initialiser asks for normal.
    labelFont.MakeBold();
    labelFont.MakeItalic();
}

PlotData::~PlotData() = default;
