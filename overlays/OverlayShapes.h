// The computed overlays of the main window: azimuth/elevation contours of a
// satellite, distance circles and the elliptic beams of a geostationary
// satellite. Plain computation on point lists and patterns; no windows here,
// so the dialogs, the frame's commands and the exports all share it.
#pragma once

#include "Plotbook.h"
#include "SatPatList.h"

#include <wx/colour.h>
#include <wx/string.h>

// Which azimuth/elevation contours to generate.
enum AzElContourType { AZEL_ELEVATION = 0, AZEL_AZIMUTH = 1, AZEL_BOTH = 2 };

// Where a distance circle's label goes.
enum CircleLabelPosition { LABEL_ON_CIRCLE = 0, LABEL_AT_CENTRE = 1 };

// Earth's equatorial radius on WGS-84, km; satellite altitudes are above it.
constexpr double EARTH_EQUATORIAL_RADIUS_KM = 6378.137;

// Largest contour step, degrees: one elevation contour and one azimuth line.
constexpr int AZEL_MAX_STEP = 360;

// Everything that defines one set of azimuth/elevation contours.
struct AzElSettings {
    int contourType = AZEL_BOTH;     // AzElContourType
    bool zeroFiveTenOnly = false;    // elevation 0, 5 and 10 only (type elevation)
    int step = 10;                   // degrees, 1 to AZEL_MAX_STEP
    double satLon = 0.0;             // degrees east, any value
    double satLat = 0.0;             // degrees, [-90, 90]
    double satAltKm = GEO_ALTITUDE_KM; // km above the equatorial radius, > 0
    wxColour colourElevation;
    wxColour colourAzimuth;
    int azimuthLabelAngle = 0;       // elevation of the azimuth lines' second label, degrees
    int elevationLabelAngle = 0;     // azimuth offset of the elevation labels, degrees
};

// Why a set of AzEl settings cannot be generated; empty when it can.
// A step below 1 would never advance the loops; one above AZEL_MAX_STEP
// gives nothing new; an altitude of 0 or less (or not finite) puts the
// satellite inside the Earth and the contours are not finite.
wxString AzElSettingsProblem(const AzElSettings& s);

// Appends the contours to out: for the type elevation with zeroFiveTenOnly,
// elevations 0 (in red), 5 and 10; otherwise elevation contours at 0, step,
// 2 step, ... below 90 (unless the type is azimuth), then azimuth lines at 0,
// step, ... below 360 (unless the type is elevation). Returns false and
// appends nothing when AzElSettingsProblem is not empty.
bool MakeAzElContours(Plotbook& out, const AzElSettings& s);

// One distance circle with its label and radial lines.
struct CircleSettings {
    double centreLat = 0.0;    // degrees, [-90, 90]
    double centreLon = 0.0;    // degrees, any value
    double radiusKm = 1000.0;  // km, > 0
    wxColour colour;
    wxString label;            // empty for none
    int labelPosition = LABEL_ON_CIRCLE; // CircleLabelPosition
    bool radials = false;      // add radial lines
    int spacing = 30;          // degrees between radial lines, 1 to 360
};

// Appends the circle (geodesic on WGS-84, Plotbook::AddCircle), its label on
// the circle or as a marked point at the centre, and when asked the radial
// lines every spacing degrees (0 to 360 included). All records have no
// altitude. Returns false and appends nothing for a radius that is not a
// positive finite number or, with radials, a spacing outside 1..360.
bool AddDistanceCircle(Plotbook& circles, const CircleSettings& c);

// One elliptic beam: its ground centre and its shape in view angles.
struct EllipticBeamSettings {
    double centreLat = 0.0;    // degrees
    double centreLon = 0.0;    // degrees
    double majorAxis = 3.0;    // half-extent along the major axis, degrees of view angle
    double minorAxis = 3.0;    // half-extent along the minor axis, degrees of view angle
    double axisAngle = 0.0;    // major axis turned from east toward north, degrees
    double contourValue = 0.0; // label of the outline (dBW or dB/K)
};

// Points of one beam outline.
constexpr int BEAM_OUTLINE_POINTS = 41;
// Both view angles of a beam centre must be strictly below this, degrees.
constexpr double BEAM_MAX_CENTRE_ANGLE = 10.0;

// The view angles (degrees, x east and y north of the nadir) under which a
// geostationary satellite at satLon (degrees east) sees the ground point
// (lat, lon, degrees, on the WGS-84 ellipsoid). Returns false, with x and y
// set to -90, when the point lies below the satellite's horizon (elevation
// under 0; exactly 0 counts as visible). The angles are those of
// CWorld::GetViewAngles, so SatViewToLatLon at latitude 0 gives the point
// back.
bool BeamCentreViewAngles(double satLon, double lat, double lon, double& x, double& y);

// Appends the 41-point outline of an ellipse with half-axes majorAxis and
// minorAxis (view-angle degrees) centred on (x, y), its major axis turned by
// axisAngle degrees from east toward north, to beams.points: the first point
// starts a contour, every point carries contourValue as its level. The
// parameter advances by pi/20 per point, so the last point closes the outline.
void AppendBeamOutline(SatPatList& beams, double x, double y, const EllipticBeamSettings& b);
