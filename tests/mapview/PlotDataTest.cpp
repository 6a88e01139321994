/*
 * Pins the settings a default-constructed PlotData starts with, and checks that writing one colour
 * changes neither another colour nor the defaults of later objects.
 */
#include "PlotData.h"
#include "ColourPalette.h"

#include <gtest/gtest.h>

TEST(PlotData, DefaultsAreTheResetValues)
{
    PlotData d;
    EXPECT_EQ(d.zoom, 0);
    EXPECT_EQ(d.centreLat, 0.0);
    EXPECT_EQ(d.centreLon, 0.0);
    // The flags are copied into a list, so a failure doesn't say which one was off; a flag missing
    // from the list goes unchecked.
    for (bool on : {d.showCrossHairs, d.showLatLonGrid, d.showFileLegend, d.showPointLines,
                    d.showPointLabels, d.showAzElContours, d.showAzElLabels, d.showCircles,
                    d.showCircleLabels, d.showBeams, d.showBeamLabels, d.showGridData,
                    d.showDataLegend, d.showSatPat, d.showSatIcons, d.showTLETrack, d.showTLELabels})
        EXPECT_TRUE(on);
    EXPECT_FALSE(d.labelAllWaypoints);
    // Exact comparison works for these widths because 1 and 2 have exact float forms.
    for (float w : {d.widthGrid, d.widthCross, d.widthPoints, d.widthCircles, d.widthAzEl, d.widthBeams})
        EXPECT_EQ(w, 1.0f);
    EXPECT_EQ(d.widthSatPat, 2.0f);
    EXPECT_EQ(d.widthTLE, 2.0f);
    EXPECT_EQ(d.fileLegendPos, FILE_LEGEND_BOTTOM);
    EXPECT_EQ(d.gridStep, 10);
    EXPECT_EQ(d.markerStyle, MARKER_SQUARE);
    // Compared to within four units in the last place, unlike the exact checks above.
    EXPECT_DOUBLE_EQ(d.azElSatAlt, 35786.433);
    EXPECT_TRUE(d.fontChanged);

    EXPECT_EQ(d.labelFont.GetFaceName(), "Arial");
    EXPECT_EQ(d.labelFont.GetPointSize(), 11);
    EXPECT_EQ(d.labelFont.GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(d.labelFont.GetStyle(), wxFONTSTYLE_ITALIC);
    EXPECT_FALSE(d.labelFont.GetUnderlined());

    EXPECT_EQ(d.colourDefault, PALETTE_WHITE);
    EXPECT_EQ(d.colourCross, PALETTE_WHITE);
    EXPECT_EQ(d.colourGrid, PALETTE_GREY);
    EXPECT_EQ(d.colourEquator, PALETTE_BLUE);
    EXPECT_EQ(d.colourDateline, PALETTE_BLUE);
    EXPECT_EQ(d.colourCircles, PALETTE_RED);
    EXPECT_EQ(d.colourSatPat, PALETTE_RED);
    EXPECT_EQ(d.colourBeams, PALETTE_RED);
    EXPECT_EQ(d.colourAzimuth, PALETTE_GREEN);
    EXPECT_EQ(d.colourElevation, PALETTE_CYAN);
    EXPECT_EQ(d.colourTLE, PALETTE_GREEN);
    EXPECT_EQ(d.colourCloud, PALETTE_GREEN);
}

TEST(PlotData, ColoursWithTheSameDefaultAreIndependent)
{
    PlotData d;
    d.colourEquator = ToWxColour(PALETTE_RED);
    // Both colours start blue, so a red here would mean that they share storage.
    EXPECT_EQ(d.colourDateline, PALETTE_BLUE);
    // A second object, built after the write, must still start blue.
    EXPECT_EQ(PlotData().colourEquator, PALETTE_BLUE);
}
