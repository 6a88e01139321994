/*
 * Reads contour patterns given as view angles from a satellite, writes them back as text and
 * projects them onto the earth for the map. LoadData fills the points and the header settings,
 * SaveData writes the same layout, and MakePlotbook sends the points through SatViewToLatLon. The
 * points stay as read: inversion and bias are applied while the map list is made, so changing
 * those settings needs no reload. A load starts by clearing the object, and a failed one leaves it
 * empty.
 */
#include "SatPatList.h"

#include "CNumbers.h"
#include "CWorld.h"
#include "NumberHelpers.h"
#include "SafeSave.h"
#include "TextSource.h"
#include "qwxFileCommon.h"

#include <wx/log.h>
#include <wx/stream.h>
#include <wx/tokenzr.h>

#include <cfloat>
#include <cmath>
#include <string>

const wxString SatPatOpenFilter =
    "Satellite Pattern Files (*.satpat)|*.satpat|Text Files (*.txt)|*.txt|"
    "Comma Separated (*.csv)|*.csv|All Files (*.*)|*.*||";
const wxString SatPatSaveFilter =
    "Satellite Pattern Files (*.satpat)|*.satpat|Text Files (*.txt)|*.txt|"
    "Comma Separated (*.csv)|*.csv||";
const wxString SatPatDefaultExt = "satpat";
const wxString SatPatOpenTitle = "Select Satellite Pattern File...";

namespace {

// WGS-84, as CWorld::GetViewAngles places ground points.
constexpr double WGS84_A_M = 6378137.0;
constexpr double WGS84_E2 = 0.0066943799901413165;

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

} // namespace

// Intersects the view ray with the ellipsoid; x and y are degrees east and north of the nadir. The
// latitude returned is geodetic and the longitude lies in (-180, 180]. False has two meanings:
// with non-finite input both results are NaN, while for a ray that misses the earth they hold the
// nearest usable place, a point on the limb.
bool SatViewToLatLon(double satLat, double satLon, double x, double y, double& lat, double& lon)
{
    if (!std::isfinite(satLat) || !std::isfinite(satLon) || !std::isfinite(x) || !std::isfinite(y)) {
        lat = lon = std::nan("");
        return false;
    }
    const CWorld sat(satLat, satLon, GEO_ORBIT_RADIUS_M);
    const double xr = Rad(x), yr = Rad(y);
    const double cx = std::cos(xr), sx = std::sin(xr);
    const double cy = std::cos(yr), sy = std::sin(yr);
    // nadir + tan x east + tan y north, scaled by cos x cos y.
    double d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = cx * cy * sat.nadir[i] + sx * cy * sat.east[i] + cx * sy * sat.north[i];

    // Stretching z by a / b turns the ellipsoid into the sphere of radius a;
    // lines, planes and tangency survive the stretch.
    const double zScale = 1.0 / std::sqrt(1.0 - WGS84_E2);
    const double p[3] = {sat.x, sat.y, sat.z * zScale};
    const double v[3] = {d[0], d[1], d[2] * zScale};
    const double a2 = WGS84_A_M * WGS84_A_M;
    const double vv = Dot(v, v), pv = Dot(p, v), pp = Dot(p, p);
    // Putting p + t v on the sphere gives vv t^2 + 2 pv t + (pp - a2) = 0. The factor 2 is
    // cancelled throughout, so this is a quarter of the usual discriminant.
    const double disc = pv * pv - vv * (pp - a2);

    double g[3];
    // A negative pv means the ray heads towards the earth, and disc tells whether its line meets
    // the sphere. The cosine tests reject angles of 90 degrees and more: at x = y = 180 the two
    // negative cosines multiply to +1 and d would point at the nadir again.
    const bool hit = cx > 0.0 && cy > 0.0 && disc >= 0.0 && pv < 0.0;
    if (hit) {
        const double t = (-pv - std::sqrt(disc)) / vv; // the near side
        for (int i = 0; i < 3; ++i)
            g[i] = p[i] + t * v[i];
    } else {
        // The limb: where a ray in the plane of the centre, the satellite
        // and the view direction touches the sphere, on the direction's side.
        double w[3];
        // Removing the part of v along p leaves the direction across the line to the centre.
        for (int i = 0; i < 3; ++i)
            w[i] = v[i] - (pv / pp) * p[i];
        double ww = Dot(w, w);
        if (!(ww > 0.0)) { // straight up: no azimuth, take north
            w[0] = sat.north[0];
            w[1] = sat.north[1];
            w[2] = sat.north[2] * zScale;
            // North is no longer at right angles to p after the stretch, so its part along p is
            // taken out as well.
            const double wp = Dot(w, p) / pp;
            for (int i = 0; i < 3; ++i)
                w[i] -= wp * p[i];
            ww = Dot(w, w);
        }
        const double wn = std::sqrt(ww);
        // The touching point lies a^2/|p| from the centre along p and the rest of the radius
        // across it. For a satellite 5 radii out, along is 0.04, the foot is at 0.2 radius and
        // across is 0.98 radius; their squares add up to 1.
        const double along = a2 / pp;
        const double across = WGS84_A_M * std::sqrt(1.0 - along);
        for (int i = 0; i < 3; ++i)
            g[i] = along * p[i] + across * w[i] / wn;
    }
    // The stretch must be undone before the latitude is taken. The formula below gives the
    // direction of the surface normal, which holds because both branches end on the surface.
    g[2] /= zScale;

    lat = std::atan2(g[2], (1.0 - WGS84_E2) * std::hypot(g[0], g[1])) * RAD2DEG;
    lon = std::atan2(g[1], g[0]) * RAD2DEG;
    if (lon <= -180.0)
        lon += 360.0;
    if (lon > 180.0)
        lon -= 360.0;
    return hit;
}

SatPatList::SatPatList() = default;

SatPatList::~SatPatList() = default;

void SatPatList::Clear()
{
    points.clear();
    fileName.clear();
    beamName.clear();
    satLon = satLat = xBias = yBias = 0.0;
    inverted = false;
}

// The first line is the name, the second holds satLon, xBias, yBias and a flag, and contours
// follow. Parsing takes each number off the front of the line, so "-100.5,0.2,0,I" is worked
// through from left to right. The latitude is not in the file and stays 0 after a load.
bool SatPatList::LoadData(const wxString& path)
{
    Clear();
    TextSource reader;
    if (!reader.Open(path))
        return false;
    fileName = path;

    size_t lineNumber = 0;
    auto nextLine = [&](wxString& line) {
        const bool more = reader.NextLine(line);
        // The bool adds 0 or 1, so the end of the file does not advance the number shown in
        // messages.
        lineNumber += more;
        return more;
    };
    const char* const fieldTrim = "\t ,";
    bool failed = false;
    // This reports and sets the flag but does not leave LoadData; the loop condition or a break at
    // the call has to stop the reading.
    auto badNumber = [&](const wxString& original) {
        wxLogError("Invalid satellite pattern file: line %zu does not start with a usable number.\n%s\n%s",
                   lineNumber, original, path);
        failed = true;
    };

    wxString line;
    // A file without these header lines is not rejected here. It reaches the test for empty points
    // further down.
    if (nextLine(line)) {
        TrimLeftChars(line, "\t ,\"");
        TrimRightChars(line, "\t ,\"");
        beamName = line;
    }
    if (nextLine(line)) {
        TrimLeftChars(line, fieldTrim);
        TrimRightChars(line, fieldTrim);
        const wxString original = line;
        satLon = ParseDouble(line, true);
        TrimLeftChars(line, fieldTrim);
        xBias = ParseDouble(line, true);
        TrimLeftChars(line, fieldTrim);
        yBias = ParseDouble(line, true);
        TrimLeftChars(line, fieldTrim);
        inverted = !line.empty() && line[0] == 'I';
        if (!std::isfinite(satLon) || !std::isfinite(xBias) || !std::isfinite(yBias))
            badNumber(original);
    }

    // After an empty or comment line the next data line holds the level of a
    // new contour; the lines after it are its points.
    bool expectLevel = true;
    bool pieceStart = true; // the next stored point begins a line on the map
    float level = 0.0f;
    size_t dropped = 0, firstDropped = 0;
    while (!failed && nextLine(line)) {
        TrimLeftChars(line, fieldTrim);
        TrimRightChars(line, fieldTrim);
        if (line.empty() || line[0] == '/' || line[0] == ';') {
            expectLevel = true;
            continue;
        }
        if (expectLevel) {
            const wxString original = line;
            const double value = ParseDouble(line, true);
            // The negated test catches NaN too, and the bound keeps the cast to float in range.
            if (!(std::fabs(value) <= FLT_MAX)) {
                badNumber(original);
                break;
            }
            level = static_cast<float>(value);
            expectLevel = false;
            pieceStart = true;
            continue;
        }
        const double xd = ParseDouble(line, true);
        TrimLeftChars(line, fieldTrim);
        const double yd = ParseDouble(line, true);
        // Compared in single precision, as stored; the wide test first keeps
        // the conversion to float in range.
        const bool within = std::fabs(xd) <= 2.0 * SATPAT_MAX_VIEW_ANGLE &&
                            std::fabs(yd) <= 2.0 * SATPAT_MAX_VIEW_ANGLE &&
                            std::fabs(static_cast<float>(xd)) <= SATPAT_MAX_VIEW_ANGLE &&
                            std::fabs(static_cast<float>(yd)) <= SATPAT_MAX_VIEW_ANGLE;
        // NaN fails the comparisons above, so a line with such a value is left out and counted
        // instead of ending the load.
        if (!within) {
            // The contour goes on after the gap, in a new piece.
            if (dropped++ == 0)
                firstDropped = lineNumber;
            // A point after the gap carries contourStart with the unchanged level. SaveData
            // therefore writes the level line again, and the gap survives a save and reload.
            pieceStart = true;
            continue;
        }
        points.push_back({static_cast<float>(xd), static_cast<float>(yd), level, pieceStart});
        pieceStart = false;
    }
    // This comes before the test for empty points, so that a read error is not reported as a file
    // without a pattern.
    if (!failed && reader.Failed()) {
        const wxString reason = reader.FailureReason();
        if (reason.empty())
            wxLogError("Error - Failed to read file:\n%s", path);
        else
            wxLogError("Error - Failed to read file:\n%s\n\n%s", path, reason);
        failed = true;
    }
    if (!failed && points.empty()) {
        wxLogError("Found no satellite pattern points within %g degrees of the nadir in file:\n%s",
                   static_cast<double>(SATPAT_MAX_VIEW_ANGLE), path);
        failed = true;
    }
    if (failed) {
        Clear();
        return false;
    }
    if (dropped > 0)
        wxLogWarning("Left out %zu pattern point%s more than %g degrees from the nadir (the first "
                     "on line %zu) of:\n%s",
                     dropped, dropped == 1 ? "" : "s", static_cast<double>(SATPAT_MAX_VIEW_ANGLE),
                     firstDropped, path);
    return true;
}

// The whole text is built in memory before the file is touched, and fileName changes only after
// the save has succeeded. Numbers in the header and the levels are rounded to three decimals.
bool SatPatList::SaveData(const wxString& path, const wxString& comment)
{
    if (points.empty()) {
        wxLogError("Found no data to save!");
        return false;
    }
    if (path.empty())
        return false;

    std::string text;
    wxString name = beamName;
    // The pair is replaced first so that it becomes one space, not two. A line break left in the
    // name would push the numbers off the second line, where LoadData expects them.
    name.Replace("\r\n", " ");
    name.Replace("\r", " ");
    name.Replace("\n", " ");
    text += name.utf8_string();
    text += '\n';
    text += cnum::Format("%5.3f,%5.3f,%5.3f,", satLon, xBias, yBias);
    text += inverted ? "I\n" : "N\n";
    // Every line of the comment is written so that it reads back as one.
    wxStringTokenizer lines(comment, "\r\n", wxTOKEN_STRTOK);
    while (lines.HasMoreTokens()) {
        const wxString commentLine = lines.GetNextToken();
        // The tokenizer skips empty tokens in this mode, so the first character exists.
        if (commentLine[0] != '/' && commentLine[0] != ';')
            text += "//";
        text += commentLine.utf8_string();
        text += '\n';
    }
    bool first = true;
    for (const SatPatPoint& point : points) {
        // The first point always gets its level line, which the reader needs.
        if (point.contourStart || first) {
            // The blank line is what makes LoadData take the next line as a level and not as a
            // point.
            text += '\n';
            text += cnum::Format("%5.3f\n", static_cast<double>(point.level));
        }
        first = false;
        text += cnum::Format("%10.8f,%10.8f\n", static_cast<double>(point.x), static_cast<double>(point.y));
    }
    text += "\n\n";

    const SaveOutcome outcome = SaveReplacing(path, [&text](wxOutputStream& out) {
        out.Write(text.data(), text.size());
        return out.LastWrite() == text.size();
    });
    if (outcome == SaveOutcome::OpenFailed) {
        OpenFailedMessage(path);
        return false;
    }
    if (outcome == SaveOutcome::WriteFailed) {
        FileWriteErrorMessage(path);
        return false;
    }
    fileName = path;
    return true;
}

std::unique_ptr<Plotbook> SatPatList::MakePlotbook(PackedColour colour) const
{
    if (points.empty())
        return nullptr;
    auto list = std::make_unique<Plotbook>();
    if (!fileName.empty())
        list->fileName = StripFileExt(GetFileFullName(fileName));
    list->defaultColour = colour;

    for (const SatPatPoint& point : points) {
        wxString label;
        if (point.contourStart) {
            list->AddBreak();
            label = FormatNumber(point.level, 3);
        }
        // Inversion comes before the bias, which keeps its own sign: x = 2 with a bias of 0.5
        // becomes -1.5, not -2.5.
        const double x = (inverted ? -point.x : point.x) + xBias;
        const double y = (inverted ? -point.y : point.y) + yBias;
        double lat = 0.0, lon = 0.0;
        // The result is not tested: points that miss the earth are kept on the limb, so a contour
        // partly off the earth follows its edge.
        SatViewToLatLon(satLat, satLon, x, y, lat, lon);
        // A start is stored twice at one place: as a labelled mark standing alone between breaks,
        // then as the first point of the line. A contour of three points gives break, mark, break,
        // line, line, line.
        if (point.contourStart) {
            list->push_back(MapPoint(lat, lon, NO_ALTITUDE, POINT_MARKED, label, colour));
            list->AddBreak();
            list->push_back(MapPoint(lat, lon, NO_ALTITUDE, POINT_LINE, label, colour));
        } else {
            list->push_back(MapPoint(lat, lon, NO_ALTITUDE, POINT_LINE, wxString(), colour));
        }
    }
    list->AddBreak();
    return list;
}
