/*
 * Turns plain settings into map records. The contour and circle functions check their settings
 * before the first append, so a refusal leaves the caller's list untouched. For a beam,
 * BeamCentreViewAngles converts the ground centre to view angles and AppendBeamOutline places the
 * ellipse around that pair; the outline should follow only a true result, since a hidden centre
 * yields -90 for both angles.
 */
#include "OverlayShapes.h"

#include "CWorld.h"
#include "ColourPalette.h"
#include "NumberHelpers.h"

#include <cmath>

wxString AzElSettingsProblem(const AzElSettings& s)
{
    if (s.step < 1 || s.step > AZEL_MAX_STEP)
        return wxString::Format("The contour step must be between 1 and %d degrees.", AZEL_MAX_STEP);
    // The negated comparison catches NaN as well as 0 and below; isfinite adds infinity.
    if (!(s.satAltKm > 0.0) || !std::isfinite(s.satAltKm))
        return "The satellite altitude must be above 0 km.";
    if (!std::isfinite(s.satLat) || !std::isfinite(s.satLon) || s.satLat < -90.0 || s.satLat > 90.0)
        return "The satellite position is not a valid latitude and longitude.";
    return wxString();
}

bool MakeAzElContours(Plotbook& out, const AzElSettings& s)
{
    if (!AzElSettingsProblem(s).empty())
        return false;
    // Distance from the Earth's centre, not height: 35786.433 km of altitude gives 42164.570 km.
    const double radius = s.satAltKm + EARTH_EQUATORIAL_RADIUS_KM;
    const double elLabel = s.elevationLabelAngle;
    const double azLabel = s.azimuthLabelAngle;
    // zeroFiveTenOnly counts only for the elevation type; with the other types it is ignored and
    // step applies.
    if (s.contourType == AZEL_ELEVATION && s.zeroFiveTenOnly) {
        out.AddElevationContour(0.0, s.satLon, s.satLat, radius, PALETTE_RED, elLabel);
        out.AddElevationContour(5.0, s.satLon, s.satLat, radius, s.colourElevation, elLabel);
        out.AddElevationContour(10.0, s.satLon, s.satLat, radius, s.colourElevation, elLabel);
        return true;
    }
    // Whole degrees counted in int: the step is at least 1, so both loops end.
    if (s.contourType != AZEL_AZIMUTH)
        for (int el = 0; el < 90; el += s.step)
            out.AddElevationContour(el, s.satLon, s.satLat, radius, s.colourElevation, elLabel);
    // Stops below 360, which would repeat the line at 0: a step of 100 gives 0, 100, 200 and 300.
    if (s.contourType != AZEL_ELEVATION)
        for (int az = 0; az < 360; az += s.step)
            out.AddAzimuthLine(az, s.satLon, s.satLat, radius, s.colourAzimuth, azLabel);
    return true;
}

bool AddDistanceCircle(Plotbook& circles, const CircleSettings& c)
{
    if (!(c.radiusKm > 0.0) || !std::isfinite(c.radiusKm))
        return false;
    if (c.radials && (c.spacing < 1 || c.spacing > 360))
        return false;
    if (c.labelPosition == LABEL_AT_CENTRE) {
        circles.AddCircle(c.centreLat, c.centreLon, c.radiusKm, c.colour, wxString(), NO_ALTITUDE,
                          ALTREF_SEA_LEVEL);
        if (!c.label.empty()) {
            // The breaks set the marked point apart from the circle before it and from whatever is
            // appended next.
            circles.AddBreak();
            MapPoint centre;
            centre.lat = c.centreLat;
            centre.lon = c.centreLon;
            centre.colour = c.colour;
            centre.label = c.label;
            centre.type = POINT_MARKED;
            circles.push_back(centre);
            circles.AddBreak();
        }
    } else {
        circles.AddCircle(c.centreLat, c.centreLon, c.radiusKm, c.colour, c.label, NO_ALTITUDE,
                          ALTREF_SEA_LEVEL);
    }
    if (c.radials)
        circles.AddSpokes(c.centreLat, c.centreLon, c.radiusKm, c.spacing, c.colour, NO_ALTITUDE);
    return true;
}

bool BeamCentreViewAngles(double satLon, double lat, double lon, double& x, double& y)
{
    // WGS-84 first eccentricity squared.
    constexpr double e2 = 0.0066943799901413165;
    constexpr double geoRadiusKm = GEO_ORBIT_RADIUS_M / 1000.0;

    // Elevation of the satellite seen from the centre on the ellipsoid, in a
    // frame whose x axis lies in the centre's meridian plane.
    const double phi = Rad(lat);
    // Radius of curvature across the meridian, which places the centre on the ellipsoid; at the
    // equator it equals the equatorial radius.
    const double n = EARTH_EQUATORIAL_RADIUS_KM / std::sqrt(1.0 - e2 * std::sin(phi) * std::sin(phi));
    const double gx = n * std::cos(phi);
    const double gz = n * (1.0 - e2) * std::sin(phi);
    const double dLon = Rad(satLon - lon);
    const double dx = geoRadiusKm * std::cos(dLon) - gx;
    const double dy = geoRadiusKm * std::sin(dLon);
    const double dz = -gz;
    const double up = dx * std::cos(phi) + dz * std::sin(phi);
    const double north = dz * std::cos(phi) - dx * std::sin(phi);
    const double east = dy;
    // An angle that arrives as 350 is folded to -10 below, so the horizon test sees a negative
    // elevation.
    double elevation = Atan2Rad(up, std::sqrt(north * north + east * east)) * RAD2DEG;
    if (elevation > 90.0)
        elevation -= 360.0;
    if (!(elevation >= 0.0)) {
        x = -90.0;
        y = -90.0;
        return false;
    }
    const CWorld sat(0.0, satLon, GEO_ORBIT_RADIUS_M);
    // GetViewAngles takes its y result before x, the reverse of this function's own order.
    sat.GetViewAngles(lat, lon, y, x);
    return true;
}

void AppendBeamOutline(SatPatList& beams, double x, double y, const EllipticBeamSettings& b)
{
    const float level = static_cast<float>(b.contourValue);
    const bool rotate = b.axisAngle != 0.0;
    const double r = Rad(b.axisAngle);
    const double cosR = std::cos(r);
    const double sinR = std::sin(r);
    // Accumulated rather than i * step: the 41st point then falls on the
    // first up to rounding and closes the outline as stored files have it.
    double t = 0.0;
    for (int i = 0; i < BEAM_OUTLINE_POINTS; ++i) {
        // Point 0 lies at (majorAxis, 0) and point 10, a quarter turn on, at (0, minorAxis).
        float px = static_cast<float>(b.majorAxis * std::cos(t));
        float py = static_cast<float>(b.minorAxis * std::sin(t));
        if (rotate) {
            // Both old coordinates are saved because px is overwritten before py is computed from
            // it. With an axisAngle of 90, (3, 0) turns to (0, 3).
            const double ex = px;
            const double ey = py;
            px = static_cast<float>(ex * cosR - ey * sinR);
            py = static_cast<float>(ey * cosR + ex * sinR);
        }
        SatPatPoint p;
        // Shifted only after the rotation, so the ellipse turns about its own centre.
        p.x = static_cast<float>(px + x);
        p.y = static_cast<float>(py + y);
        p.level = level;
        p.contourStart = i == 0;
        beams.points.push_back(p);
        t += 0.1570796326794895;
    }
}
