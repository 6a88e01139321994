// Satellite antenna patterns: contour lines given in the view angles of a
// geostationary satellite, their ".satpat" file, and their projection onto
// the Earth. No windows here.
#pragma once

#include "Plotbook.h"

#include <wx/colour.h>
#include <wx/string.h>

#include <list>
#include <memory>

// Distance of a geostationary satellite from the Earth's centre, metres.
constexpr double GEO_ORBIT_RADIUS_M = 42164570.0;
// The same as a height above the WGS-84 equatorial radius (6378.137 km), km.
constexpr double GEO_ALTITUDE_KM = 35786.433;
// The reader keeps points whose view angles are both within this many degrees
// of the nadir; the Earth fills about 8.7 degrees.
constexpr float SATPAT_MAX_VIEW_ANGLE = 20.0f;

// File-dialog strings of pattern files.
extern const wxString SatPatOpenFilter;
extern const wxString SatPatSaveFilter;
extern const wxString SatPatDefaultExt;  // "satpat"
extern const wxString SatPatOpenTitle;

// The ground point that a geostationary satellite sees under the given view
// angles. This is the one projection of patterns and elliptic beams.
//
// satLat, satLon: the satellite's position in degrees (latitude [-90, 90],
//   longitude any value), GEO_ORBIT_RADIUS_M from the Earth's centre; its
//   frame is CWorld's (north, east and nadir axes).
// x, y: view angles in degrees measured from the nadir, x toward local east
//   (east-west) and y toward local north (north-south), as
//   CWorld::GetViewAngles gives them back (eastAngle, northAngle). Inside
//   (-90, 90) each; the direction is nadir + tan(x) east + tan(y) north.
// lat, lon (out): geodetic latitude in [-90, 90] and longitude in
//   (-180, 180], degrees, of the point on the WGS-84 ellipsoid where the view
//   ray first meets it.
// Returns true when the ray meets the Earth. A ray that misses it (beyond the
//   limb, about 8.7 degrees off nadir, or any angle of 90 or more) is put on
//   the limb in the same azimuth: the point where a ray in the same vertical
//   plane just touches the ellipsoid; the result is then false. Non-finite
//   input gives NaN output and false.
bool SatViewToLatLon(double satLat, double satLon, double x, double y, double& lat, double& lon);

// One contour point.
struct SatPatPoint {
    float x = 0.0f;            // east-west view angle, degrees, east positive
    float y = 0.0f;            // north-south view angle, degrees, north positive
    float level = 0.0f;        // value of the contour (dBW, dB/K, ...)
    bool contourStart = false; // first point of a contour (or of a piece of one)
};

// One pattern: its contour points and the header of its file.
class SatPatList {
public:
    SatPatList();
    ~SatPatList();

    // Empties the points and the texts, sets the numbers to 0 and inverted
    // to false.
    void Clear();

    // Reads a ".satpat" file (UTF-8, or UTF-16/32 with a byte-order mark,
    // else the 8-bit fallback; LF, CR LF or CR line ends; numbers with a
    // decimal point whatever the locale). The list is cleared first and
    // fileName set to path. Returns true when at least one point was stored;
    // otherwise the list is cleared again (fileName too) after an error that
    // says why: the file cannot be opened or read (a line longer than
    // TextSource::MAX_LINE included, named with its number), a header or level number
    // is not a finite number (with its line), or no point lies within
    // SATPAT_MAX_VIEW_ANGLE. Points beyond it (or not finite) are left out
    // with one warning, and the contour goes on in a new piece after them.
    // A level with no point line before the next empty or comment line adds
    // nothing.
    bool LoadData(const wxString& path);

    // Writes the list as a ".satpat" file: the beam name (line breaks made
    // blanks), the header "%5.3f,%5.3f,%5.3f," and N or I, each non-empty
    // line of comment as a "//" comment, then per contour an empty line, the
    // level "%5.3f" and the points "%10.8f,%10.8f"; two empty lines end it.
    // The file is replaced only when complete, so a failed save leaves the
    // earlier file. Logs "Found no data to save!" for an empty list, or the
    // open or write error. Returns true when saved; fileName is then path.
    // An empty path does nothing and returns false.
    bool SaveData(const wxString& path, const wxString& comment);

    // The pattern projected onto the Earth from its satellite (satLat,
    // satLon) with SatViewToLatLon, after the view angles are negated when
    // inverted and xBias and yBias added. Every record gets colour. Each
    // contour becomes a break (not before the first), one POINT_MARKED record
    // on its first vertex labelled with the level (FormatNumber, 3 decimals),
    // a break, and the contour as POINT_LINE records (the first labelled
    // too); a break ends the list. fileName of the result is the pattern
    // file's name without folder and extension. Null for an empty pattern.
    std::unique_ptr<Plotbook> MakePlotbook(PackedColour colour) const;

    std::list<SatPatPoint> points; // contour points in file order
    wxString fileName;             // file last loaded or saved; empty after Clear
    double satLon = 0.0;           // satellite longitude, degrees east (file header)
    double satLat = 0.0;           // satellite latitude, degrees; not stored in the file
    double xBias = 0.0;            // east-west view-angle bias, degrees (file header)
    double yBias = 0.0;            // north-south view-angle bias, degrees (file header)
    bool inverted = false;         // satellite flies upside down (file header)
    wxString beamName;             // first line of the file
};
