// Shape generators: distance circles, spokes, elevation contours and azimuth
// lines, appended to a Plotbook as ordinary records between breaks.
#include "Plotbook.h"

#include "CNumbers.h"
#include "CWorld.h"
#include "NumberHelpers.h"

#include <wx/log.h>

#include <cmath>

namespace {

// The same radius in two units: satRadius arrives in kilometres and is set against the first,
// while the vector work in AddElevationContour is done in metres.
constexpr double EARTH_RADIUS_KM = 6378.137;
constexpr double EARTH_RADIUS_M = 6378137.0;

// Arc cosine in radians with the same end rules as AcosDeg.
inline double AcosRad(double o)
{
    if (o >= 1.0)
        return 0.0;
    if (o <= -1.0)
        return PI;
    // Zero is handled apart because the formula below divides by o.
    if (o == 0.0)
        return HALF_PI;
    double a = std::atan(std::sqrt(1.0 - o * o) / o);
    // The arc tangent is negative for a negative o, so half a turn is added: -0.5 gives -60
    // degrees, then 120.
    return o < 0.0 ? a + PI : a;
}

// An angle as a whole number, the text of contour labels.
inline wxString AngleLabel(double deg)
{
    return wxString::FromUTF8(cnum::Format("%1.0f", deg));
}

// Ground point at central angle F (radians) from the sub-satellite point of a
// satellite over the equator at longitude satLon, along the azimuth whose sine
// is sinAz (azDeg decides the hemisphere), then carried along a great circle
// to the satellite's real latitude.
void ContourPoint(double F, double sinAz, double azDeg, double satLon, double satLat,
                  double& lat, double& lon)
{
    // l is the difference in longitude. With F at 30 degrees and an azimuth of 90, l is 30 and the
    // latitude 0, so the point lies 30 degrees west of the satellite.
    const double l = AsinDeg(std::sin(F) * sinAz);
    lat = AcosDeg(std::cos(F) / std::cos(Rad(l)));
    // The arc cosine carries no sign, so the azimuth supplies it. Azimuth 0 puts the point south
    // of the satellite and 180 north of it: the angle is the direction in which the satellite is
    // seen from the point.
    if (azDeg <= 90.0 || azDeg >= 270.0)
        lat = -lat;
    lon = satLon - l;
    if (lon < 0.0)
        lon += 360.0;
    // The point was found for a satellite on the equator. Its azimuth and distance from there are
    // measured and laid off again from the real latitude.
    if (satLat != 0.0) {
        double az = 0, back = 0, dist = 0;
        GreatCircleInverse(0.0, satLon, lat, lon, az, back, dist);
        GreatCircleDirect(satLat, satLon, az, dist, lat, lon, back);
    }
}

} // namespace

// Appends a fixed sequence that SaveKML depends on: the radius record (radius in the latitude
// field), the centre, then the ring, with a break on either side. A radius of zero or less adds
// only the break.
void Plotbook::AddCircle(double lat, double lon, double radius, PackedColour colour, wxString label,
                         double alt, AltitudeReference altRef)
{
    AddBreak();
    if (radius <= 0.0)
        return;
    push_back(MapPoint(radius, 0.0, NO_ALTITUDE, POINT_CIRCLE, wxString(), colour, altRef));
    push_back(MapPoint(lat, lon, alt, POINT_CIRCLE, label, colour, altRef));

    // Only the start of the ring calculation is brought into -180 to 180, so 190 becomes -170; the
    // centre record keeps the longitude as given.
    double ringLon = lon;
    if (ringLon > 180.0)
        ringLon -= 360.0;
    if (ringLon < -180.0)
        ringLon += 360.0;
    // Bearing 360 repeats bearing 0 to close the ring, which makes 361 records; the last one
    // carries the label.
    for (int bearing = 0; bearing <= 360; ++bearing) {
        double lat2 = 0, lon2 = 0, back = 0;
        VincentyDirect(lat, ringLon, bearing, radius, lat2, lon2, back);
        push_back(MapPoint(lat2, lon2, alt, POINT_CIRCLE, bearing == 360 ? label : wxString(), colour, altRef));
    }
    AddBreak();
}

void Plotbook::AddSpokes(double lat, double lon, double distance, int step, PackedColour colour, double alt)
{
    AddBreak();
    if (step <= 0) {
        // The bearings would never pass 360.
        wxLogError("Error - the spacing of radial lines must be at least 1 degree (it was %d); no radial lines were added.",
                   step);
        return;
    }
    if (distance <= 0.0)
        return;

    double centreLon = lon;
    if (centreLon > 180.0)
        centreLon -= 360.0;
    if (centreLon < -180.0)
        centreLon += 360.0;
    const MapPoint centre(lat, centreLon, alt, POINT_LINE, wxString(), colour, ALTREF_SEA_LEVEL);
    // Each spoke is a segment of its own, or the end of one would be joined to the centre of the
    // next. A step of 45 gives nine spokes, the last on top of the first; a step of 50 gives
    // eight, ending at 350.
    for (int bearing = 0; bearing <= 360; bearing += step) {
        double lat2 = 0, lon2 = 0, back = 0;
        VincentyDirect(lat, centreLon, bearing, distance, lat2, lon2, back);
        push_back(centre);
        push_back(MapPoint(lat2, lon2, alt, POINT_LINE, wxString(), colour, ALTREF_SEA_LEVEL));
        AddBreak();
    }
}

void Plotbook::AddElevationContour(double elevation, double satLon, double satLat, double satRadius,
                                   PackedColour colour, double labelAngle)
{
    AddBreak();
    const CWorld sat(satLat, satLon, satRadius * 1000.0);
    // Markers are collected apart and appended after the contour, because their breaks would cut
    // the line into pieces.
    Plotbook labels;
    const wxString text = AngleLabel(elevation);

    const double e = Rad(elevation);
    // Works in the triangle of Earth's centre, satellite and ground point. eta is the angle at the
    // satellite and slant the distance to the ground point; h and v split that distance across and
    // along the nadir direction. For satRadius 42164 and elevation 0, eta is about 8.7 degrees and
    // slant about 41679 km.
    const double eta = AsinRad(std::cos(e) * EARTH_RADIUS_M / (satRadius * 1000.0));
    const double slant = std::cos(eta) * satRadius * 1000.0 - std::sin(e) * EARTH_RADIUS_M;
    const double h = slant * std::sin(eta);
    const double v = slant * std::cos(eta);

    // Steps of 5 degrees around the nadir; k = 72 repeats k = 0 and closes the contour.
    for (int k = 0; k <= 72; ++k) {
        const double a = 5.0 * k * DEG2RAD;
        const double hn = h * std::cos(a), he = h * std::sin(a);
        const double px = sat.x + hn * sat.north[0] + he * sat.east[0] + v * sat.nadir[0];
        const double py = sat.y + hn * sat.north[1] + he * sat.east[1] + v * sat.nadir[1];
        const double pz = sat.z + hn * sat.north[2] + he * sat.east[2] + v * sat.nadir[2];
        double lat = Atan2Rad(pz, std::sqrt(px * px + py * py)) * RAD2DEG;
        while (lat > 90.0)
            lat -= 180.0;
        while (lat <= -90.0)
            lat += 180.0;
        double lon = Atan2Rad(py, px) * RAD2DEG;
        while (lon > 180.0)
            lon -= 360.0;
        while (lon <= -180.0)
            lon += 360.0;

        MapPoint point(lat, lon, NO_ALTITUDE, POINT_LINE, wxString(), colour, ALTREF_SEA_LEVEL);
        // A label angle of 0 puts labels at k = 0, 18, 36 and 54, a quarter turn apart. k = 72 is
        // left out because it would double the first.
        if (labelAngle == 0.0 && k % 18 == 0 && k < 72) {
            point.label = text;
            MapPoint marker = point;
            marker.type = POINT_MARKED;
            labels.push_back(marker);
            labels.AddBreak();
        }
        push_back(point);
    }
    AddBreak();

    if (labelAngle != 0.0) {
        // The central angle is 90 degrees less the elevation and the angle at the satellite, here
        // as an arc in kilometres that the next line turns back into radians. For satRadius 42164
        // and elevation 0 it is about 81.3 degrees.
        const double D = EARTH_RADIUS_KM
                         * (PI / 2.0 - elevation * DEG2RAD - AsinRad(EARTH_RADIUS_KM / satRadius * std::cos(e)));
        const double O = D / EARTH_RADIUS_KM;
        for (int j = 0; j < 4; ++j) {
            const double N = labelAngle + 90.0 * j;
            // N runs up to the label angle plus 270: the hemisphere is chosen
            // on the angle within one turn, or labels past 360 would land
            // mirrored across the satellite's meridian.
            double turn = std::fmod(N, 360.0);
            // fmod keeps the sign of its first argument, so a negative label angle needs a turn
            // added.
            if (turn < 0.0)
                turn += 360.0;
            double lat = 0, lon = 0;
            ContourPoint(O, std::sin(Rad(N)), turn, satLon, satLat, lat, lon);
            labels.push_back(MapPoint(lat, lon, NO_ALTITUDE, POINT_MARKED, text, colour, ALTREF_SEA_LEVEL));
            labels.AddBreak();
        }
    }
    Append(labels);
}

void Plotbook::AddAzimuthLine(double azimuth, double satLon, double satLat, double satRadius,
                              PackedColour colour, double labelElevation)
{
    AddBreak();
    const double o = EARTH_RADIUS_KM / satRadius;
    // Central angle from the sub-satellite point to the horizon, where the elevation is 0; t is an
    // eighteenth of that arc in kilometres.
    const double m = AcosRad(o);
    const double t = m * EARTH_RADIUS_KM / 18.0;

    push_back(MapPoint(satLat, satLon, NO_ALTITUDE, POINT_LINE, wxString(), colour, ALTREF_SEA_LEVEL));

    const double az = std::fmod(azimuth, 360.0);
    const double s = std::sin(Rad(az));
    double lat = satLat, lon = satLon;
    // Starts at 1 because the sub-satellite point is already in the list; i = 18 lands on the
    // horizon.
    for (int i = 1; i <= 18; ++i) {
        const double F = i * t / EARTH_RADIUS_KM;
        ContourPoint(F, s, az, satLon, satLat, lat, lon);
        push_back(MapPoint(lat, lon, NO_ALTITUDE, POINT_LINE, wxString(), colour, ALTREF_SEA_LEVEL));
    }
    AddBreak();
    const wxString text = AngleLabel(az);
    // lat and lon still hold the last point of the line, so this label stands at its outer end.
    push_back(MapPoint(lat, lon, NO_ALTITUDE, POINT_MARKED, text, colour, ALTREF_SEA_LEVEL));
    AddBreak();

    // A second marker where the line crosses labelElevation; its text is again the azimuth, not
    // the elevation. Zero means no second marker, as the first one already stands at the horizon.
    if (labelElevation != 0.0) {
        const double D = EARTH_RADIUS_KM
                         * (PI / 2.0 - labelElevation * PI / 180.0 - AsinRad(std::cos(Rad(labelElevation)) * o));
        const double N = D / EARTH_RADIUS_KM;
        ContourPoint(N, s, az, satLon, satLat, lat, lon);
        push_back(MapPoint(lat, lon, NO_ALTITUDE, POINT_MARKED, text, colour, ALTREF_SEA_LEVEL));
    }
}
