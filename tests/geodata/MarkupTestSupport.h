// Helpers shared by the GPX and KML tests: those of TestFiles.h, record
// comparison, and the optional reference reader (GDAL's ogrinfo).
#pragma once

#include "CNumbers.h"
#include "Plotbook.h"
#include "TestFiles.h"
#include "common/LogCapture.h"

#include <gtest/gtest.h>
#include <wx/string.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace markuptest {

inline std::string DataPath(const std::string& rel)
{
    return std::string(PBF_TEST_DATA_DIR) + "/" + rel;
}

using testfiles::ReadBytes;
using testfiles::RunCommand;
using testfiles::TempDir;
using testfiles::ToolAvailable;
using testfiles::WriteBytes;

// A record from its fields, the role first.
inline MapPoint Rec(MapPointType type, double lat, double lon, double alt, const wxString& label,
                    PackedColour colour, AltitudeReference ref = ALTREF_SEA_LEVEL)
{
    return MapPoint(lat, lon, alt, type, label, colour, ref);
}

// A break record as AddBreak appends it.
inline MapPoint Break()
{
    return MapPoint(BREAK_LATLON, BREAK_LATLON, NO_ALTITUDE, POINT_BREAK, wxString(), PALETTE_WHITE,
                    ALTREF_SEA_LEVEL);
}

inline double Num(const std::string& s)
{
    return cnum::StrToD(s.c_str(), nullptr);
}

// A coordinate tuple as the reference reports it: x (longitude), y
// (latitude) and z (NO_ALTITUDE when the geometry has no Z).
struct Tuple {
    double lon;
    double lat;
    double z;
};

// Every coordinate tuple of every geometry that `ogrinfo -ro -al
// -geom=ISO_WKT` reports for the file, in output order.
inline std::vector<Tuple> OgrTuples(const std::string& path)
{
    std::string out = RunCommand("ogrinfo -ro -al -geom=ISO_WKT '" + path + "' 2>/dev/null");
    std::vector<Tuple> tuples;
    std::istringstream lines(out);
    std::string line;
    static const char* const kinds[] = {"POINT", "LINESTRING", "POLYGON", "MULTIPOINT",
                                        "MULTILINESTRING", "MULTIPOLYGON", "GEOMETRYCOLLECTION"};
    while (std::getline(lines, line)) {
        size_t first = line.find_first_not_of(' ');
        if (first == 0 || first == std::string::npos)
            continue;
        bool isGeometry = false;
        for (const char* kind : kinds) {
            std::string k = kind;
            if (line.compare(first, k.size(), k) == 0 &&
                (line.size() == first + k.size() || line[first + k.size()] == ' '))
                isGeometry = true;
        }
        if (!isGeometry)
            continue;
        // Each innermost "( ... )" holds a list of tuples.
        size_t open = std::string::npos;
        for (size_t i = first; i < line.size(); ++i) {
            if (line[i] == '(') {
                open = i;
            } else if (line[i] == ')' && open != std::string::npos) {
                std::string list = line.substr(open + 1, i - open - 1);
                open = std::string::npos;
                std::istringstream items(list);
                std::string item;
                while (std::getline(items, item, ',')) {
                    std::istringstream values(item);
                    std::vector<std::string> v;
                    std::string word;
                    while (values >> word)
                        v.push_back(word);
                    if (v.size() < 2)
                        continue;
                    tuples.push_back({Num(v[0]), Num(v[1]), v.size() > 2 ? Num(v[2]) : NO_ALTITUDE});
                }
            }
        }
    }
    return tuples;
}

// A point of a GPX file as GDAL reports it in its point layers
// (waypoints, route_points, track_points).
struct OgrGpxPoint {
    double lat = 0;
    double lon = 0;
    double ele = NO_ALTITUDE;
    std::string name;
};

inline std::vector<OgrGpxPoint> OgrGpxPoints(const std::string& path)
{
    std::string out = RunCommand("ogrinfo -ro -al -geom=ISO_WKT '" + path + "' 2>/dev/null");
    std::vector<OgrGpxPoint> points;
    std::istringstream lines(out);
    std::string line;
    std::string layer;
    OgrGpxPoint current;
    while (std::getline(lines, line)) {
        if (line.rfind("Layer name: ", 0) == 0) {
            layer = line.substr(12);
            continue;
        }
        if (layer != "waypoints" && layer != "route_points" && layer != "track_points")
            continue;
        if (line.rfind("OGRFeature(", 0) == 0) {
            current = OgrGpxPoint();
        } else if (line.rfind("  ele (Real) = ", 0) == 0) {
            current.ele = Num(line.substr(15));
        } else if (line.rfind("  name (String) = ", 0) == 0) {
            current.name = line.substr(18);
        } else if (line.rfind("  POINT (", 0) == 0) {
            std::istringstream values(line.substr(9));
            std::string x, y;
            values >> x >> y;
            current.lon = Num(x);
            current.lat = Num(y);
            points.push_back(current);
        }
    }
    return points;
}

// The rows of a tab-separated table with a header line (left out), each
// split into its fields; an empty field stays.
inline std::vector<std::vector<std::string>> ReadTable(const std::string& path)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(ReadBytes(path));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        rows.push_back(fields);
    }
    return rows;
}

// The records of a list without its breaks.
inline std::vector<MapPoint> Vertices(const Plotbook& list)
{
    std::vector<MapPoint> v;
    for (const MapPoint& p : list)
        if (p.type != POINT_BREAK)
            v.push_back(p);
    return v;
}

inline std::string Describe(const MapPoint& p)
{
    std::ostringstream s;
    s << "{type " << p.type << ", lat " << p.lat << ", lon " << p.lon << ", alt " << p.alt
      << ", ref " << p.altRef << ", label '" << p.label.utf8_string() << "', colour "
      << ToWxColour(p.colour).GetAsString(wxC2S_CSS_SYNTAX).utf8_string() << " a" << int(p.colour.Alpha())
      << "}";
    return s.str();
}

inline std::string Describe(const Plotbook& list)
{
    std::string s;
    for (const MapPoint& p : list)
        s += Describe(p) + "\n";
    return s;
}

inline bool SameColour(PackedColour a, PackedColour b)
{
    return a.Red() == b.Red() && a.Green() == b.Green() && a.Blue() == b.Blue() &&
           a.Alpha() == b.Alpha();
}

// Field-by-field equality of two lists (breaks included).
inline ::testing::AssertionResult SameRecords(const Plotbook& a, const Plotbook& b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size()
                                             << "\n" << Describe(a) << "--\n" << Describe(b);
    auto ib = b.begin();
    size_t i = 0;
    for (auto ia = a.begin(); ia != a.end(); ++ia, ++ib, ++i) {
        const MapPoint& p = *ia;
        const MapPoint& q = *ib;
        if (p.type != q.type || p.lat != q.lat || p.lon != q.lon || p.alt != q.alt ||
            p.altRef != q.altRef || p.label != q.label || !SameColour(p.colour, q.colour))
            return ::testing::AssertionFailure() << "record " << i << ": " << Describe(p)
                                                 << " vs " << Describe(q);
    }
    return ::testing::AssertionSuccess();
}

// How a failed load of a file ends. Replacing: the list ends empty, with
// `message` logged as an error. Appending to records: exactly the earlier
// records and file name remain; or, when the file is of the format but
// holds no records (`noRecords`), the load succeeds and adds at most a
// break, with `message` as a warning when `warns`.
// load(list, path, append) runs the load.
template <typename Load>
void ExpectFailedLoadKeepsList(Load load, const std::string& path, const wxString& message,
                               const std::string& name, bool noRecords = false, bool warns = false)
{
    {
        LogCapture log;
        Plotbook list;
        list.push_back(Rec(POINT_MARKED, 9, 9, NO_ALTITUDE, "old", PALETTE_WHITE));
        EXPECT_FALSE(load(list, path, false)) << name;
        EXPECT_TRUE(list.empty()) << name;
        EXPECT_TRUE(log.Has(wxLOG_Error, message)) << name << "\n" << log.Dump();
    }
    LogCapture log;
    Plotbook list;
    list.push_back(Rec(POINT_MARKED, 9, 9, NO_ALTITUDE, "old", PALETTE_WHITE));
    list.push_back(Rec(POINT_LINE, 8, 8, NO_ALTITUDE, "", PALETTE_WHITE));
    list.fileName = "earlier.plotbook";
    const Plotbook before = list;
    const bool ok = load(list, path, true);
    if (noRecords) {
        EXPECT_TRUE(ok) << name;
        Plotbook withBreak = before;
        withBreak.AddBreak();
        EXPECT_TRUE(SameRecords(list, withBreak)) << name;
        if (warns) {
            EXPECT_TRUE(log.Has(wxLOG_Warning, message)) << name << "\n" << log.Dump();
        }
        return;
    }
    EXPECT_FALSE(ok) << name;
    EXPECT_TRUE(SameRecords(list, before)) << name;
    EXPECT_EQ(list.fileName, "earlier.plotbook") << name;
}

} // namespace markuptest
