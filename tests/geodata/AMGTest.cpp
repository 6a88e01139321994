// AMG grid-coordinate lists and the grid conversion, checked against PROJ
// (tests/data/amg/grid_reference.csv, made by tools/make_amg_reference.sh).
#include "AMGGrid.h"
#include "CNumbers.h"
#include "common/LogCapture.h"
#include "Plotbook.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

using namespace testfiles;

namespace {

// One row of the table. The grid pair is kept as text, so that the reader tests can feed it in
// exactly as written, and as numbers for direct calls of GridToLatLon. lat and lon are the
// expected GDA94 position in degrees.
struct RefRow {
    int datum; // 66, 84 or 94
    int zone;
    std::string easting, northing; // as written in the table
    double e, n, lat, lon;
};

// Reads the whole table. A file that cannot be opened gives an empty list, not an error, so a
// caller that loops over the rows has to check their number first.
std::vector<RefRow> ReferenceTable()
{
    std::ifstream in(std::string(PBF_TEST_DATA_DIR) + "/amg/grid_reference.csv");
    std::vector<RefRow> rows;
    std::string line;
    std::getline(in, line); // column names
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream s(line);
        std::string field;
        while (std::getline(s, field, ','))
            f.push_back(field);
        // Guards the indexing up to f[5] below. Blank lines are passed over here, and so is a row
        // whose last field is empty, since getline yields no field after a trailing comma.
        if (f.size() != 6)
            continue;
        RefRow r;
        r.datum = std::stoi(f[0]);
        r.zone = std::stoi(f[1]);
        r.easting = f[2];
        r.northing = f[3];
        r.e = cnum::StrToD(f[2].c_str(), nullptr);
        r.n = cnum::StrToD(f[3].c_str(), nullptr);
        r.lat = cnum::StrToD(f[4].c_str(), nullptr);
        r.lon = cnum::StrToD(f[5].c_str(), nullptr);
        rows.push_back(r);
    }
    return rows;
}

// Only 66 and 84 are tested for; any other number counts as GDA94.
AMGDatum DatumOf(int d) { return d == 66 ? DATUM_AGD66 : d == 84 ? DATUM_AGD84 : DATUM_GDA94; }

// Loads the text through a real file. The temporary folder lives until the function returns, so
// the file is there for the whole load. With append, what the book already holds is kept.
bool LoadAmg(Plotbook& pb, const std::string& text, bool append = false)
{
    TempDir dir;
    return pb.LoadData(dir.Write("list.amg", text), append);
}

// Copies the list without its breaks, so that index i is the i-th point read. A circle still
// contributes its radius entry, centre and outline points.
std::vector<MapPoint> Points(const Plotbook& pb)
{
    std::vector<MapPoint> out;
    for (const MapPoint& p : pb)
        if (p.type != POINT_BREAK)
            out.push_back(p);
    return out;
}

// LogCapture::Has compares whole texts, so these must match the reader's messages to the last
// newline.
const char* kMissing = "Invalid file format.\n\nExpected AMG data missing.\nTerminating file load.\n";
const char* kInvalid = "Invalid file format.\n\nAMG coordinates invalid.\nTerminating file load.\n";

} // namespace

TEST(GridToLatLon, MatchesProjForEveryDatumAndZone)
{
    const auto rows = ReferenceTable();
    // Without this an absent or cut-off table would let the loop pass with nothing compared.
    ASSERT_GE(rows.size(), 400u);
    for (const RefRow& r : rows) {
        SCOPED_TRACE(std::to_string(r.datum) + " " + std::to_string(r.zone) + " " + r.easting + " " + r.northing);
        double lat, lon;
        GridToLatLon(r.zone, r.e, r.n, lat, lon, DatumOf(r.datum));
        // GridToLatLon answers in the row's own datum, while the table holds GDA94, so the shift
        // has to come before the comparison. The tolerance of 1e-8 degrees is about 1 mm on the
        // ground.
        ShiftToGDA94(DatumOf(r.datum), lat, lon);
        EXPECT_NEAR(lat, r.lat, 1e-8);
        EXPECT_NEAR(lon, r.lon, 1e-8);
    }
}

TEST(GridToLatLon, CentralMeridianAndNoShiftForGDA94)
{
    double lat, lon;
    // Easting 500000 is the central meridian and northing 10000000 the equator in southern grid
    // coordinates. Zone 55 gives 6 * 55 - 183 = 147 degrees east.
    GridToLatLon(55, 500000, 10000000, lat, lon, DATUM_GDA94);
    EXPECT_NEAR(lat, 0.0, 1e-12);
    EXPECT_NEAR(lon, 147.0, 1e-12);
    // Exact equality on purpose: for GDA94 the shift must leave the values untouched, not merely
    // close.
    double a = -30, b = 150;
    ShiftToGDA94(DATUM_GDA94, a, b);
    EXPECT_EQ(a, -30);
    EXPECT_EQ(b, 150);
}

// The whole reader, datum commands included, against the same table.
TEST(AMGReader, ReadsEveryDatumLikeProj)
{
    const auto rows = ReferenceTable();
    std::string text = "// no datum line yet: GDA94\n";
    // The rows in the order they are written to the text, one pointer for each data line, so that
    // order[i] is what the i-th point is checked against. The pointers stay valid because rows is
    // not changed.
    std::vector<const RefRow*> order;
    for (const RefRow& r : rows)
        if (r.datum == 94 && r.zone == 55) {
            text += std::to_string(r.zone) + " " + r.easting + " " + r.northing + "\n";
            order.push_back(&r);
        }
    // Each spelling goes with the datum at the same index: no separator, a space, and lower case
    // with a comma. The GDA94 rows of zone 55 are thus read twice, once by default and once after
    // "d,94".
    const char* commands[] = {"D66", "D 84", "d,94"};
    const int datums[] = {66, 84, 94};
    for (int k = 0; k < 3; ++k) {
        text += std::string(commands[k]) + "\n";
        for (const RefRow& r : rows)
            if (r.datum == datums[k]) {
                // Commas here and spaces in the first block, so that both separators are checked
                // against the table.
                text += std::to_string(r.zone) + "," + r.easting + "," + r.northing + "\n";
                order.push_back(&r);
            }
    }
    Plotbook pb;
    ASSERT_TRUE(LoadAmg(pb, text));
    const auto pts = Points(pb);
    // Has to stop the test on a mismatch, since the loop indexes order by the points' positions.
    ASSERT_EQ(pts.size(), order.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(pts[i].lat, order[i]->lat, 1e-8);
        EXPECT_NEAR(pts[i].lon, order[i]->lon, 1e-8);
        EXPECT_EQ(pts[i].type, POINT_MARKED);
        EXPECT_EQ(pts[i].alt, NO_ALTITUDE);
    }
}

TEST(AMGReader, OlderDatumMovesThePointAbout200mNorthEast)
{
    Plotbook gda, agd;
    ASSERT_TRUE(LoadAmg(gda, "55 500000 6252000\n"));
    // The same grid figures read in two datums name two places; the distance between them is the
    // datum shift.
    ASSERT_TRUE(LoadAmg(agd, "D66\n55 500000 6252000\n"));
    const MapPoint& g = gda.front();
    const MapPoint& a = agd.front();
    EXPECT_NEAR(g.lat, -33.86, 0.02);
    // Degrees to metres at about 111 km a degree. A degree of longitude shrinks with the cosine of
    // the latitude, hence the extra factor for east. The last check accepts 150 to 250 m.
    const double north = (a.lat - g.lat) * 111000.0;
    const double east = (a.lon - g.lon) * 111000.0 * std::cos(g.lat * M_PI / 180.0);
    EXPECT_GT(north, 0.0);
    EXPECT_GT(east, 0.0);
    EXPECT_NEAR(std::hypot(north, east), 200.0, 50.0);
}

TEST(AMGReader, AltitudeAndLabel)
{
    Plotbook pb;
    // Commands hold for the records after them: H refers altitudes to the ground, C sets the
    // colour and W turns marked points into a line. The four records also cover comma, space and
    // tab as separators.
    ASSERT_TRUE(LoadAmg(pb, "55,334000,6250000,120,Hill\nH\n55 334000 6250000 120 \"Hill, North\"\n"
                            "55 334000 6250000 Hill\nC 255 0 0\nW\n55\t334000\t6250000\t\"Quoted\" rest\n"));
    const auto p = Points(pb);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].alt, 120.0);
    EXPECT_EQ(p[0].altRef, ALTREF_SEA_LEVEL);
    EXPECT_EQ(p[0].label, "Hill");
    EXPECT_EQ(p[1].alt, 120.0);
    EXPECT_EQ(p[1].altRef, ALTREF_GROUND);
    // A label wholly in quotes keeps them, whereas in p[3] the quotes round the first word alone
    // are dropped.
    EXPECT_EQ(p[1].label, "\"Hill, North\"");
    EXPECT_EQ(p[2].alt, NO_ALTITUDE);
    EXPECT_EQ(p[2].altRef, ALTREF_SEA_LEVEL); // no altitude, no reference
    EXPECT_EQ(p[2].label, "Hill");
    EXPECT_EQ(p[3].label, "Quoted rest");
    EXPECT_EQ(p[3].type, POINT_LINE);
    EXPECT_EQ(p[3].colour, wxColour(255, 0, 0));
    EXPECT_EQ(p[0].colour, PALETTE_WHITE);
}

TEST(AMGReader, ContinuedForm)
{
    {
        Plotbook pb;
        // The zone stands alone on its line. The first record then has easting and northing
        // together, the second has them on two lines; the line after the northing is the label in
        // both.
        ASSERT_TRUE(LoadAmg(pb, "55\n334000 6250000\nMount Kosciuszko\n56\n400000\n6300000\nSydney\n"));
        const auto p = Points(pb);
        ASSERT_EQ(p.size(), 2u);
        EXPECT_EQ(p[0].label, "Mount Kosciuszko");
        EXPECT_EQ(p[1].label, "Sydney"); // a name, though it begins with a command letter
        // The same two places in single-line form, which must give the same positions.
        Plotbook single;
        ASSERT_TRUE(LoadAmg(single, "55 334000 6250000\n56 400000 6300000\n"));
        const auto q = Points(single);
        EXPECT_DOUBLE_EQ(p[0].lat, q[0].lat);
        EXPECT_DOUBLE_EQ(p[1].lon, q[1].lon);
    }
    {
        // The line after the northing is the label, whatever else it holds.
        Plotbook pb;
        ASSERT_TRUE(LoadAmg(pb, "55\n334000 6250000\n123 Main Road\n55\n334000 6250000\nP street\n"));
        const auto p = Points(pb);
        ASSERT_EQ(p.size(), 2u);
        EXPECT_EQ(p[0].label, "123 Main Road");
        EXPECT_EQ(p[1].label, "P street");
    }
    {
        // A zone and easting without a northing: the northing is looked for
        // on the next line only when the zone stood alone.
        LogCapture log;
        Plotbook pb;
        // The first record is good, yet the book must end up empty: a failed load takes back what
        // it had added.
        EXPECT_FALSE(LoadAmg(pb, "55 334000 6250000\n55 334000\n"));
        EXPECT_TRUE(pb.empty());
        EXPECT_TRUE(log.Has(wxLOG_Error, kMissing)) << log.Dump();
    }
    {
        LogCapture log;
        Plotbook pb;
        EXPECT_FALSE(LoadAmg(pb, "55\n334000\n"));
        EXPECT_TRUE(log.Has(wxLOG_Error, kMissing)) << log.Dump();
    }
    {
        // At the end of the file the record simply has no label.
        Plotbook pb;
        ASSERT_TRUE(LoadAmg(pb, "55\n334000 6250000"));
        ASSERT_EQ(Points(pb).size(), 1u);
        EXPECT_TRUE(pb.front().label.empty());
    }
}

// Where the label line of a continued record is missing, the next data line
// or command is applied, not swallowed as the label.
TEST(AMGReader, ContinuedFormDoesNotSwallowDataOrCommands)
{
    TempDir dir;
    Plotbook pb;
    ASSERT_TRUE(pb.LoadData(std::string(PBF_TEST_DATA_DIR) + "/amg/continued_record_swallows_next_line.amg", false));
    const auto p = Points(pb);
    // A record without a label, the single-line record after it, another
    // without a label, the record after the colour command, a third without
    // a label, then the circle after R 2.
    ASSERT_GE(p.size(), 5u);
    EXPECT_TRUE(p[0].label.empty());
    EXPECT_EQ(p[1].label, "Next");
    EXPECT_TRUE(p[2].label.empty());
    EXPECT_EQ(p[3].colour, wxColour(255, 0, 0));
    EXPECT_EQ(p[3].label, "Red");
    EXPECT_TRUE(p[4].label.empty());
    // A circle of 2 km around the last record.
    const MapPoint* radius = nullptr;
    // A circle opens with an entry whose lat is the radius in kilometres, not a position, so the
    // first POINT_CIRCLE found is that entry.
    for (const MapPoint& q : pb)
        if (q.type == POINT_CIRCLE) {
            radius = &q;
            break;
        }
    ASSERT_NE(radius, nullptr);
    EXPECT_EQ(radius->lat, 2.0);
    EXPECT_EQ(p.back().label, "Circle");
    // Five points before the circle, then its radius entry and centre, then 361 outline points.
    EXPECT_EQ(p.size(), 5u + 2u + 361u);
}

TEST(AMGReader, CircleCommand)
{
    Plotbook pb;
    ASSERT_TRUE(LoadAmg(pb, "R 2\n55 334000 6250000 Camp\n"));
    std::vector<MapPoint> r(pb.begin(), pb.end());
    // Counted on the raw list, breaks included: 1 radius entry + 1 centre + 361 outline points + 1
    // break = 364.
    ASSERT_EQ(r.size(), 364u);
    EXPECT_EQ(r[0].lat, 2.0);
    Plotbook plain;
    ASSERT_TRUE(LoadAmg(plain, "55 334000 6250000\n"));
    EXPECT_DOUBLE_EQ(r[1].lat, plain.front().lat);
    EXPECT_EQ(r[1].label, "Camp");
}

TEST(AMGReader, ErrorsEndTheLoadAndRollBack)
{
    struct Case {
        const char* text;
        wxString message;
    };
    // Some cases start with a good record, so that there is something to undone when the bad line
    // comes. A datum error quotes the command as written. Negative values, nan and inf are
    // reported as invalid, not as missing.
    const Case cases[] = {
        {"55 334000 6250000\nD 85\n55 334000 6250000\n",
         "Invalid Datum Command.\n\nD 85\nValid values 66, 84 or 94 only.\nTerminating file load.\n"},
        {"D\n", "Invalid Datum Command.\n\nD\nValid values 66, 84 or 94 only.\nTerminating file load.\n"},
        {"55 334000 6250000\n-55 334000 6250000\n", kInvalid},
        {"55 -334000 6250000\n", kInvalid},
        {"55 334000 -6250000\n", kInvalid},
        {"55 nan 6250000\n", kInvalid},
        {"55 334000 inf\n", kInvalid},
        {"55 334000 6250000\n55 334000\n", kMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new capture for each case, so that a message from an earlier case cannot satisfy the
        // check.
        LogCapture log;
        Plotbook pb;
        ASSERT_TRUE(LoadAmg(pb, "55 400000 6200000 Before\n"));
        // Taken after the first load, so it counts that record with whatever entries came with it;
        // the failed append must return to exactly this size.
        const size_t before = pb.size();
        EXPECT_FALSE(LoadAmg(pb, c.text, true));
        EXPECT_EQ(pb.size(), before);
        EXPECT_EQ(pb.front().label, "Before");
        EXPECT_TRUE(log.Has(wxLOG_Error, c.message)) << log.Dump();

        // The same text without append: nothing may remain, not even the good records before the
        // error.
        Plotbook fresh;
        EXPECT_FALSE(LoadAmg(fresh, c.text));
        EXPECT_TRUE(fresh.empty());
    }
}

TEST(AMGReader, OnlyCommandsGiveAnEmptyListAndMissingFilesReport)
{
    Plotbook pb;
    // Commands alone are no data: the load returns false although no line is wrong.
    EXPECT_FALSE(LoadAmg(pb, "// nothing\nD 66\nP\n\n"));
    EXPECT_TRUE(pb.empty());

    LogCapture log;
    EXPECT_FALSE(pb.LoadData("/nonexistent-folder/x.amg", false));
    EXPECT_TRUE(log.Has(wxLOG_Error, "Error - Failed to open file:\n/nonexistent-folder/x.amg")) << log.Dump();
    // The name is recorded even when the file could not be opened.
    EXPECT_EQ(pb.fileName, "/nonexistent-folder/x.amg");
}
