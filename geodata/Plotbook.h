// The point record and the point list.
//
// A Plotbook is a flat sequence of MapPoint records in drawing order: lines
// run from record to record and are cut by break records. Every loaded point
// list, every generated shape and every drawing layer of the map view is one.
#pragma once

#include "ColourPalette.h"

#include <wx/string.h>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <cstdio>
#include <list>
#include <memory>

class wxFFileInputStream;
class TextSource;
class wxXmlNode;

// Role of a record.
enum MapPointType : std::int32_t {
    POINT_LINE = 0,   // vertex of a line, no marker
    POINT_MARKED = 1, // marked point, joined to the neighbours of its segment
    POINT_BREAK = 2,  // pen up: ends the current line
    POINT_CIRCLE = 3  // distance-circle group: radius record (km in lat), centre, ring points
};

// What MapPoint::alt is measured from.
enum AltitudeReference : std::int32_t {
    ALTREF_SEA_LEVEL = 0,
    ALTREF_GROUND = 1
};

// Datum of the grid coordinates of an AMG list.
enum AMGDatum : std::int32_t {
    DATUM_AGD66 = 0,
    DATUM_AGD84 = 1,
    DATUM_GDA94 = 2
};

constexpr double NO_ALTITUDE = -9999.0;  // no altitude; writers write only alt > -9999
constexpr double BREAK_LATLON = -999.0;  // latitude and longitude of a break record
constexpr double GRID_NO_DATA = -999.0;  // missing grid cell

// One point record (value type).
struct MapPoint {
    double lat = 0.0;               // degrees, north positive; radius in km in a circle's radius record
    double lon = 0.0;               // degrees, east positive
    double alt = NO_ALTITUDE;       // metres, or NO_ALTITUDE
    MapPointType type = POINT_LINE;
    wxString label;                 // empty for none
    PackedColour colour = PALETTE_BLACK;
    AltitudeReference altRef = ALTREF_SEA_LEVEL;

    MapPoint() = default;
    MapPoint(double lat, double lon, double alt = NO_ALTITUDE, MapPointType type = POINT_LINE,
             const wxString& label = wxString(), PackedColour colour = PALETTE_BLACK,
             AltitudeReference altRef = ALTREF_SEA_LEVEL)
        : lat(lat), lon(lon), alt(alt), type(type), label(label), colour(colour), altRef(altRef) {}
};

// Bounding box of a list, degrees. After unwrapping across the antimeridian
// lonMin may lie below -180 or lonMax above 180.
struct LatLonBox {
    double lonMin = 0.0;
    double lonMax = 1.0;
    double latMin = 0.0;
    double latMax = 1.0;
};

// File-dialog strings of point lists (defined in PlotbookText.cpp).
extern const wxString PlotbookSaveFilter;
extern const wxString PlotbookOpenFilter;
extern const wxString PlotbookDefaultExt;
extern const wxString PlotbookSaveTitle;
extern const wxString PlotbookOpenTitle;
extern const wxString GeoJSONTypeNames[9];

class Plotbook : public std::list<MapPoint> {
public:
    Plotbook();
    virtual ~Plotbook();
    Plotbook(const Plotbook&) = default;
    Plotbook& operator=(const Plotbook&) = default;
    Plotbook(Plotbook&&) = default;
    Plotbook& operator=(Plotbook&&) = default;

    // ---- List operations (Plotbook.cpp) ----

    // Appends a break record (BREAK_LATLON, NO_ALTITUDE, POINT_BREAK,
    // PALETTE_WHITE) unless the list is empty, ends in a break, or its last
    // record has a latitude of -900 or less. Repeated calls add at most one.
    void AddBreak();
    // A break, a copy of every record of other (when it has any), a break.
    // Appending a list to itself doubles it.
    void Append(const Plotbook& other);
    // Removes every record and empties fileName; reader state and colours stay.
    void Clear();
    // Position of the last record, or end() when empty. Taken before a load
    // so that a failed load can be undone with EraseFrom(next(mark), ...).
    iterator LastPosition();
    // Erases first through last, both included; stops at end(); nothing when
    // first is end().
    void EraseFrom(iterator first, iterator last);
    // The list as a load found it, so that a failed load can be undone.
    struct LoadStart {
        bool append = false;       // the load adds behind the records
        bool hadRecords = false;   // the list held records (after any clearing)
        iterator mark;             // LastPosition() then
        wxString previousFileName; // fileName before the load named it
    };
    // Starts a load of path: clears the list unless append, then sets
    // fileName to path. Returns the state for OpenForLoad and UndoLoad.
    LoadStart BeginLoad(const wxString& path, bool append);
    // Opens path for reading as a binary stream (OpenDataFile of
    // SafeFile.h: regular files only). A folder or a file that cannot be
    // opened gives null after "Error - Failed to open file" is logged (a
    // device or FIFO after "Error - Not a regular file") and fileName is set
    // back to start's when the list keeps records. A read error, a file cut
    // short while it is read included, sets readFailed; LoadData then undoes
    // the load whatever the reader made of the partial text.
    std::unique_ptr<wxFFileInputStream> OpenForLoad(const wxString& path, const LoadStart& start);
    // Undoes a failed load: when it appended to records, erases exactly the
    // records added since start (and, with restoreFileName, sets fileName
    // back); otherwise clears the list, which empties fileName.
    void UndoLoad(const LoadStart& start, bool restoreFileName);
    // Bounding box of the measured records (breaks and circle radius records
    // are not measured), unwrapped across the antimeridian; a span of 360
    // degrees or more gives -180..180. A list with no measured record gives
    // lon 0..1, lat 0..1.
    LatLonBox GetBounds() const;

    // ---- Native text format and dispatch (PlotbookText.cpp) ----

    // Loads a point-list file by its extension, compared with case: "amg",
    // "gpx", "kml", "json"/"geojson" go to their readers, anything else is
    // read as native text (UTF-8, UTF-16/32 with a byte-order mark, or the
    // fallback encoding; CR LF, LF or CR line ends). append false replaces
    // the records, true adds the file's records behind them. Sets fileName.
    // Returns true when the load succeeded and the list holds records. On an
    // error line (coordinates out of range or not finite) or a read error (a
    // line of a native or AMG file longer than TextSource::MAX_LINE
    // included, named with its number) it logs the error and removes
    // exactly the records of this load (append) or clears the list, and
    // returns false.
    bool LoadData(const wxString& path, bool append);
    // Applies one native line (command or data line) to the list and its
    // reader state. Latitudes must lie in [-90, 90] and longitudes in
    // [-360, 360]; other values log an error that names readerLine (when
    // set) and a shortened copy of the line. Returns true when the line is
    // an error that ends the load.
    bool AddFromString(wxString line);
    // Saves the list in the format chosen by the extension: "kml" and
    // "json"/"geojson" to their writers, anything else as native UTF-8 text
    // with the header's lines as "//" comments. Positions are written to six
    // decimals. An empty list logs "Found no data to save!  "; an empty path
    // does nothing; open and write errors are logged and leave fileName
    // unchanged, success of the native writer sets it to path (the KML and
    // GeoJSON writers leave it). Returns true only when the file was
    // written (the earlier file is left as it was otherwise).
    bool SaveData(const wxString& path, const wxString& header);
    // The native text of the list and header into an open file (the body of
    // SaveData's native branch). False on a write error.
    bool WriteNative(std::FILE* file, const wxString& header);

    // ---- Shape generators (PlotbookShapes.cpp) ----
    // Each starts with AddBreak and appends its records between breaks.

    // Distance circle: centre lat [-90, 90] and lon (degrees, any value; the
    // centre record keeps it as given, the ring is computed around it brought
    // into [-180, 180]), radius in km, altitude in metres or NO_ALTITUDE.
    // Appends the radius record (radius in lat), the labelled centre and 361
    // WGS-84 ring points for bearings 0..360 (the last one labelled again), all
    // POINT_CIRCLE, then a break. A radius of 0 or less appends only the break.
    void AddCircle(double lat, double lon, double radius, PackedColour colour, wxString label,
                   double alt, AltitudeReference altRef);
    // Radial lines: from the centre (degrees; lon brought into [-180, 180]) to
    // the WGS-84 points at distance km on bearings 0, step, 2 step, ... <= 360
    // (whole degrees), each as centre, tip, break (POINT_LINE). A distance of 0
    // or less appends only the break. A step below 1 is refused with an error
    // message and appends only the break.
    void AddSpokes(double lat, double lon, double distance, int step, PackedColour colour, double alt);
    // Ground contour from which a satellite at (satLat, satLon degrees,
    // satRadius km from the Earth's centre, more than 6378.137) is seen at the
    // elevation (degrees, 0 to 90), on the sphere of 6378.137 km: 73 points
    // for azimuths 0, 5, ..., 360 around the nadir (lat in (-90, 90], lon in
    // (-180, 180]), then four POINT_MARKED labels with the elevation as a whole
    // number: at the azimuths 0, 90, 180, 270 of the ring when labelAngle is 0,
    // else where the ground sees the satellite at azimuths labelAngle + 0, 90,
    // 180, 270 degrees.
    void AddElevationContour(double elevation, double satLon, double satLat, double satRadius,
                             PackedColour colour, double labelAngle);
    // Ground line from which a satellite (satLat, satLon degrees, satRadius km
    // from the Earth's centre) is seen at the azimuth (degrees, 0 = north; the
    // remainder by 360 is used): the sub-satellite point and 18 points out to
    // the horizon (longitudes not brought into +-180), a break, the end marker
    // labelled with the azimuth, a break, and, when labelElevation (degrees) is
    // not 0, a second marker where the satellite is seen at that elevation (no
    // break after it). Exact for satellites over the equator; for others the
    // equatorial solution is carried along great circles.
    void AddAzimuthLine(double azimuth, double satLon, double satLat, double satRadius,
                        PackedColour colour, double labelElevation);

    // ---- AMG grid lists (PlotbookAMG.cpp) ----

    // Loads an AMG grid list (zone, easting and northing in metres on the
    // datum of the last "D 66/84/94" line, GDA94 when none): every record is
    // converted to GDA94 latitude and longitude in degrees. append and the
    // result as for LoadData; an invalid datum, missing or negative (or not
    // finite) grid values log an error and roll the load back.
    bool LoadAMG(const wxString& path, bool append);
    // Applies one AMG line; reads further lines of stream for a record whose
    // zone stands alone on its line. Returns true when the line is an error
    // that ends the load.
    bool AddFromAMGString(wxString line, TextSource& stream);

    // ---- GPX reader (GpxReader.h, PlotbookGPX.cpp) ----
    bool LoadGPX(const wxString& path, bool append);

    // ---- KML reader (KmlReader.h) and writer (PlotbookKML.cpp) ----
    bool LoadKML(const wxString& path, bool append);
    bool SaveKML(const wxString& path, const wxString& header);
    wxXmlNode* AddKMLPlacemark(wxXmlNode* parent, const MapPoint& record, bool line);
    static wxString ColourToKML(PackedColour colour);

    // ---- GeoJSON writer and reader (PlotbookGeoJSON.cpp) ----
    // Values are nlohmann::ordered_json (JSONValue of wxJSONFile.h), passed by
    // reference: a copy would duplicate the whole subtree.

    // Writes the list as a FeatureCollection (UTF-8 with a byte-order mark):
    // per run of one colour a MultiPoint of lone vertices and a
    // MultiLineString of the lines (marked points joined as in the native
    // format, segments densified along the WGS-84 geodesic about one point
    // per degree, a distance circle as its closed ring), then a Point per
    // marked or labelled record. Positions are [lon, lat] or [lon, lat, alt]
    // (degrees, metres). header: text whose "//" are removed, kept in a "//"
    // member. Failures are logged (error level); an empty path writes
    // nothing. Sets groundAltitudeSeen and logs a warning when a written
    // altitude is above ground.
    bool SaveGeoJSON(wxString path, wxString header);
    // [lon, lat], plus the altitude in metres when above NO_ALTITUDE (then
    // sets groundAltitudeSeen for ALTREF_GROUND).
    nlohmann::ordered_json MakePosition(const MapPoint& point);
    // Appends to line the geodesic from "from" to "to" without "from" itself:
    // n - 1 intermediate positions (n the larger of the rounded latitude and
    // longitude differences in whole degrees, the longitude taken the short
    // way round), then "to". Intermediate altitudes are interpolated when
    // both ends have one, absent otherwise.
    void AppendGeodesic(nlohmann::ordered_json& line, const MapPoint& from, const MapPoint& to);
    // Reads a FeatureCollection, a Feature or a bare geometry (all seven
    // geometry types). Points become POINT_MARKED records, line and ring
    // vertices POINT_LINE records, each geometry ended by a break. Positions
    // must lie within |lat| <= 90, |lon| <= 360. On any error logs one
    // message and returns false with the list and fileName as they were;
    // on success replaces (or appends after a break) and sets fileName.
    bool LoadGeoJSON(wxString path, bool append);
    // Index of text among GeoJSONTypeNames (exact, case-sensitive), -1 if none.
    static int GeoJSONTypeIndex(const wxString& text);

    // ---- State ----
    wxString fileName;                         // last native load or save; emptied by Clear
    PackedColour defaultColour = PALETTE_WHITE; // colour each load starts with
    bool segmentStart = false;                 // reader: next data line starts a segment
    bool eachAlone = false;                    // reader: a break follows every data point
    MapPointType pointType = POINT_LINE;       // reader: type given to each data point
    bool spokes = false;                       // reader: spokes mode
    PackedColour currentColour;                // reader: colour given to each data point
    double radius = 0.0;                       // reader: circle radius, km
    MapPoint spokeCentre;                      // reader: centre of the current spokes
    AMGDatum amgDatum = DATUM_AGD66;           // AMG reader: datum of the grid values
    AltitudeReference altRef = ALTREF_SEA_LEVEL; // reader: reference of each point; native writer: last written
    bool groundAltitudeSeen = false;           // GeoJSON save wrote an altitude above ground
    bool readFailed = false;                   // a read error (a file cut short included) hit the stream of OpenForLoad
    long readerLine = 0;                       // reader: 1-based file line being read, 0 outside a load
};
