// Satellite patterns: the ".satpat" reader and writer, and the projection of
// view angles onto the Earth, checked against PROJ's geostationary projection
// and in reverse with CWorld::GetViewAngles.
#include "CNumbers.h"
#include "CWorld.h"
#include "SatPatList.h"
#include "common/LogCapture.h"
#include "geodata/TestFiles.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using testfiles::ReadBytes;
using testfiles::TempDir;

namespace {

// The folder comes from the PBF_TEST_DATA_DIR macro, which the build must define as a string. The
// path returned here is also what LoadData must store in fileName, as the first test checks.
wxString Fixture(const char* name)
{
    return wxString(PBF_TEST_DATA_DIR) + "/satpat/" + name;
}

// A plain aggregate, so expected contours can be written as brace lists in the order x, y, level,
// start. x is the view angle towards east and y towards north, in degrees. A true start opens a
// new line piece, and the points after it belong to that piece until the next true one.
struct Pt {
    float x, y, level;
    bool start;
};

// Also lets one loaded list serve as the expected value for another, as the round-trip test does.
std::vector<Pt> Points(const SatPatList& list)
{
    std::vector<Pt> out;
    for (const SatPatPoint& p : list.points)
        out.push_back({p.x, p.y, p.level, p.contourStart});
    return out;
}

// The sizes are checked with ASSERT because the loop indexes both vectors by the size of one. A
// failed ASSERT leaves this helper but not the calling test, which goes on with its next line.
void ExpectPoints(const SatPatList& list, const std::vector<Pt>& want)
{
    const std::vector<Pt> got = Points(list);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        EXPECT_FLOAT_EQ(got[i].x, want[i].x);
        EXPECT_FLOAT_EQ(got[i].y, want[i].y);
        EXPECT_FLOAT_EQ(got[i].level, want[i].level);
        EXPECT_EQ(got[i].start, want[i].start);
    }
}

// Angle between two directions given by their view angles, degrees.
double OffNadir(double x, double y)
{
    // The tangents of the two view angles are the east and north offsets in a plane at distance 1
    // from the satellite, so their hypotenuse is the tangent of the off-nadir angle. For x = y = 9
    // this gives about 12.63 degrees, a little less than the 12.73 of adding the angles as plain
    // lengths.
    return std::atan(std::hypot(std::tan(x * M_PI / 180.0), std::tan(y * M_PI / 180.0))) * 180.0 / M_PI;
}

} // namespace

// ---- Reading ----

TEST(SatPatRead, NormalPatternWithComment)
{
    SatPatList list;
    LogCapture log;
    ASSERT_TRUE(list.LoadData(Fixture("beam_normal.satpat"))) << log.Dump();
    // A comment in the file is normal input, so reading it must not log anything, not even a
    // warning.
    EXPECT_TRUE(log.Records().empty()) << log.Dump();
    EXPECT_EQ(list.beamName, "Ku Band East Beam");
    EXPECT_EQ(list.satLon, 156.0);
    EXPECT_EQ(list.xBias, 0.0);
    EXPECT_EQ(list.yBias, 0.0);
    EXPECT_FALSE(list.inverted);
    EXPECT_EQ(list.satLat, 0.0);
    EXPECT_EQ(list.fileName, Fixture("beam_normal.satpat"));
    // A closed contour simply repeats its first point at the end, as -1,2 does here. The reader
    // does not close contours by itself: the open ones in the other tests come back without an
    // added point.
    ExpectPoints(list, {{-1, 2, 50, true}, {1, 2, 50, false}, {1.5f, 0.5f, 50, false}, {-1, 2, 50, false},
                        {-2.5f, 3, 47.5f, true}, {2.5f, 3, 47.5f, false}, {3, -1.25f, 47.5f, false},
                        {-2.5f, 3, 47.5f, false}});
}

// The name may hold a comma and an unpaired quote, so the first line is kept as plain text and not
// split into fields as the header line is.
TEST(SatPatRead, InvertedPatternWithCarriageReturnLineEnds)
{
    SatPatList list;
    ASSERT_TRUE(list.LoadData(Fixture("beam_inverted_cr.satpat")));
    EXPECT_EQ(list.beamName, "Inverted Spot, \"C band");
    EXPECT_DOUBLE_EQ(list.satLon, 156.5);
    EXPECT_DOUBLE_EQ(list.xBias, 0.1);
    EXPECT_DOUBLE_EQ(list.yBias, -0.2);
    EXPECT_TRUE(list.inverted);
    // The first data line after the comments is a level line without an
    // empty line before it.
    ExpectPoints(list, {{0.5f, 0.5f, 3.25f, true}, {-0.5f, 0.5f, 3.25f, false}, {-0.5f, -0.5f, 3.25f, false},
                        {2.12345678f, -3.87654321f, 1, true}, {4, 5, 1, false}});
}

TEST(SatPatRead, HeaderForms)
{
    struct Case {
        const char* header;
        double lon, xBias, yBias;
        bool inverted;
    } cases[] = {
        {"156.5,0.1,-0.2,I", 156.5, 0.1, -0.2, true},
        {"156.5,0.1,-0.2,i", 156.5, 0.1, -0.2, false},
        {"\t-75.250, 1.5 ,2,N,", -75.25, 1.5, 2.0, false},
        {"10 0.25 0.5 Inverted", 10.0, 0.25, 0.5, true},
        {"", 0.0, 0.0, 0.0, false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // The level 1 and the point 0,0 are there because a file without any point fails to load,
        // whatever its header says.
        const std::string path = dir.Write("h.satpat", std::string("name\n") + c.header + "\n1\n0,0\n");
        SatPatList list;
        ASSERT_TRUE(list.LoadData(wxString::FromUTF8(path)));
        EXPECT_DOUBLE_EQ(list.satLon, c.lon);
        EXPECT_DOUBLE_EQ(list.xBias, c.xBias);
        EXPECT_DOUBLE_EQ(list.yBias, c.yBias);
        EXPECT_EQ(list.inverted, c.inverted);
    }
}

// A point beyond 20 degrees used to turn the next point line into a level
// line; now the contour keeps its level and goes on in a new piece.
TEST(SatPatRead, DroppedPointKeepsTheContourLevel)
{
    SatPatList list;
    LogCapture log;
    ASSERT_TRUE(list.LoadData(Fixture("dropped_point_turned_next_point_into_level.satpat")));
    // The point after the gap has contourStart set, so no line is drawn across the place of the
    // dropped point, yet its level is still 40. The points -1,-1 and 1,1 show that later and
    // earlier contours are unaffected.
    ExpectPoints(list, {{1, 1, 40, true}, {1.5f, 1, 40, true}, {2, 1, 40, false}, {-1, -1, 38, true}});
    // The load still succeeds. The user gets one warning with the number of dropped points and the
    // line of the first one, so the file can be checked by hand.
    EXPECT_TRUE(log.Contains(wxLOG_Warning, "Left out 1 pattern point more than 20 degrees from the nadir "
                                            "(the first on line 6)"))
        << log.Dump();
}

// A level followed by an empty line (or standing last) used to add a point at
// the nadir; it adds nothing now.
TEST(SatPatRead, LevelWithoutPointsAddsNothing)
{
    SatPatList list;
    ASSERT_TRUE(list.LoadData(Fixture("level_before_empty_line_added_nadir_point.satpat")));
    // A point wrongly made from a lone level would be an extra entry and fail the size check in
    // ExpectPoints.
    ExpectPoints(list, {{3, 3, 44, true}, {4, 4, 44, false}});
}

TEST(SatPatRead, CommentInsideContourEndsIt)
{
    SatPatList list;
    ASSERT_TRUE(list.LoadData(Fixture("comment_inside_contour.satpat")));
    // A comment line acts like an empty line, so the next data line is read as a level: 30, then
    // 25, then 20. A reader that just skipped comments would take the new level for one more point
    // of the old contour.
    ExpectPoints(list, {{1, 1, 30, true}, {2, 2, 30, false}, {3, 3, 25, true}, {4, 4, 20, true}});
}

TEST(SatPatRead, LimitOfTwentyDegrees)
{
    TempDir dir;
    // The limit holds for each axis apart and includes 20 itself: 20,-20 is kept although it lies
    // about 27.2 degrees off nadir. Three lines in a row are then dropped, and 3,4 opens a new
    // piece that still has level 7.
    const std::string path = dir.Write("l.satpat", "n\n0,0,0,N\n\n7\n20,-20\n-20,20.0000001\n20.5,0\nnan,1\n1,inf\n3,4\n");
    SatPatList list;
    LogCapture log;
    ASSERT_TRUE(list.LoadData(wxString::FromUTF8(path)));
    // 20.0000001 is 20 in single precision; NaN and infinity are dropped.
    ExpectPoints(list, {{20, -20, 7, true}, {-20, 20, 7, false}, {3, 4, 7, true}});
    EXPECT_TRUE(log.Contains(wxLOG_Warning, "Left out 3 pattern points")) << log.Dump();
}

TEST(SatPatRead, FilesWithoutPointsFailAndLeaveTheListEmpty)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"name only", "Beam\n", "Found no satellite pattern points"},
        {"name and header", "Beam\n156,0,0,N\n", "Found no satellite pattern points"},
        {"comments only", "Beam\n156,0,0,N\n// x\n; y\n\n", "Found no satellite pattern points"},
        {"all beyond the limit", "Beam\n156,0,0,N\n5\n21,0\n0,-30\n", "Found no satellite pattern points"},
        {"empty", "", "Found no satellite pattern points"},
        {"header not a number", "Beam\nnan,0,0,N\n5\n1,1\n", "line 2 does not start with a usable number"},
        {"level too large", "Beam\n0,0,0,N\n5\n1,1\n\n1e39\n1,1\n", "line 6 does not start with a usable number"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.Write("f.satpat", c.bytes);
        SatPatList list;
        // Set to a value other than 0 so that the check below shows LoadData resetting it, even
        // when the load fails.
        list.satLat = 5;
        LogCapture log;
        EXPECT_FALSE(list.LoadData(wxString::FromUTF8(path)));
        EXPECT_TRUE(list.points.empty());
        EXPECT_TRUE(list.fileName.empty());
        EXPECT_TRUE(list.beamName.empty());
        EXPECT_EQ(list.satLon, 0.0);
        EXPECT_EQ(list.satLat, 0.0);
        EXPECT_TRUE(log.Contains(wxLOG_Error, c.message)) << log.Dump();
    }
}

TEST(SatPatRead, MissingFileSaysSo)
{
    SatPatList list;
    LogCapture log;
    EXPECT_FALSE(list.LoadData("/nonexistent/folder/x.satpat"));
    EXPECT_TRUE(log.Has(wxLOG_Error, "Error - Failed to open file:\n/nonexistent/folder/x.satpat")) << log.Dump();
    // An empty fileName keeps a failed load from looking like a loaded pattern.
    EXPECT_TRUE(list.fileName.empty());
}

TEST(SatPatRead, EncodingsOfTheBeamName)
{
    TempDir dir;
    // UTF-16 LE with a byte-order mark, and Latin-1 without one.
    std::string utf16 = "\xFF\xFE";
    // A Latin-1 byte equals its Unicode code point, so adding a zero high byte after each one
    // gives UTF-16 LE: E9 becomes E9 00, which is U+00E9.
    for (char c : std::string("B\xE9m\n0,0,0,N\n1\n2,3\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    const std::string p16 = dir.Write("u16.satpat", utf16);
    const std::string p8 = dir.Write("l1.satpat", "B\xE9m\n0,0,0,N\n1\n2,3\n");
    // The byte E9 followed by "m" is not valid UTF-8, so the second file can be read only by
    // falling back to a single-byte encoding. Both files must end up with the same name.
    for (const std::string& p : {p16, p8}) {
        SatPatList list;
        ASSERT_TRUE(list.LoadData(wxString::FromUTF8(p)));
        EXPECT_EQ(list.beamName, wxString::FromUTF8("B\xC3\xA9m"));
        ExpectPoints(list, {{2, 3, 1, true}});
    }
}

// Damaged files: a good file cut short, random bytes, an empty file, one huge
// line. A load either gives sane points or fails with a message and an empty
// pattern.
TEST(SatPatRead, DamagedFiles)
{
    const std::string good = ReadBytes(Fixture("beam_normal.satpat"));
    // The fixed seed gives the same 3000 bytes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::string random(3000, '\0');
    for (char& c : random)
        c = static_cast<char>(rng() & 0xFF);
    // The huge lines are 4 MiB each (4 << 20 characters), which would break a reader with a fixed
    // line buffer. The last case passes its length, 17, because a string made from the literal
    // alone would end at the first NUL.
    struct Damage {
        const char* what;
        std::string bytes;
    } damages[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"cut inside the header", good.substr(0, 25)},
        {"binary", random},
        {"empty", std::string()},
        {"huge line", std::string(4 << 20, 'x')},
        {"huge line of digits", std::string(4 << 20, '7')},
        {"huge point line", "b\n0,0,0,N\n1\n" + std::string(4 << 20, '1') + ",1\n"},
        {"NUL bytes", std::string("b\n0,0,0,N\n1\n1,\0\0\n\0", 17)},
    };
    TempDir dir;
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        const std::string path = dir.Write("d.satpat", d.bytes);
        SatPatList list;
        LogCapture log;
        // Either outcome is accepted, since half a file may still hold whole contours. What is
        // checked is that the list is consistent in both: points within the limit with a start at
        // the front, or nothing at all and an error.
        if (list.LoadData(wxString::FromUTF8(path))) {
            ASSERT_FALSE(list.points.empty());
            EXPECT_TRUE(list.points.front().contourStart);
            for (const SatPatPoint& p : list.points) {
                EXPECT_LE(std::fabs(p.x), 20.0f);
                EXPECT_LE(std::fabs(p.y), 20.0f);
            }
            EXPECT_NE(list.MakePlotbook(wxColour(1, 2, 3)), nullptr);
        } else {
            EXPECT_TRUE(list.points.empty());
            EXPECT_TRUE(list.fileName.empty());
            EXPECT_FALSE(log.Texts(wxLOG_Error).empty()) << "a failed load must say why";
        }
    }
}

// ---- Writing ----

TEST(SatPatWrite, ExactFormat)
{
    SatPatList list;
    list.beamName = "Two\nlines";
    list.satLon = -75.5;
    list.xBias = 0.1;
    list.yBias = -0.25;
    list.inverted = true;
    list.points = {{1.5f, -2.25f, 44.0f, true}, {0.125f, 3, 44.0f, false}, {-1, -1, -3.5f, true}};
    TempDir dir;
    const wxString path = dir.Str("out.satpat");
    // Comment lines that already begin with "//" or ";" are written as they are, and the others
    // get "//" in front. Without that mark, "fourth" would be read back as data.
    ASSERT_TRUE(list.SaveData(path, "Satpat file created by X \n//Second line\n; third\nfourth\n"));
    // Header numbers and levels have three decimals, coordinates eight. Each contour start writes
    // an empty line and then its level; that empty line is what ends the contour before it when
    // the file is read again.
    EXPECT_EQ(ReadBytes(path), "Two lines\n"
                               "-75.500,0.100,-0.250,I\n"
                               "//Satpat file created by X \n"
                               "//Second line\n"
                               "; third\n"
                               "//fourth\n"
                               "\n44.000\n1.50000000,-2.25000000\n0.12500000,3.00000000\n"
                               "\n-3.500\n-1.00000000,-1.00000000\n"
                               "\n\n");
    // A successful save makes the new path the pattern's own file, just as a load does.
    EXPECT_EQ(list.fileName, path);
}

TEST(SatPatWrite, RoundTrips)
{
    for (const char* name : {"beam_normal.satpat", "beam_inverted_cr.satpat", "comment_inside_contour.satpat",
                             "dropped_point_turned_next_point_into_level.satpat"}) {
        SCOPED_TRACE(name);
        SatPatList first;
        ASSERT_TRUE(first.LoadData(Fixture(name)));
        first.satLat = 12.5; // not stored
        TempDir dir;
        ASSERT_TRUE(first.SaveData(dir.Str("copy.satpat"), "a comment"));
        SatPatList second;
        ASSERT_TRUE(second.LoadData(dir.Str("copy.satpat")));
        EXPECT_EQ(second.beamName, first.beamName);
        // The header is written with three decimals, so rounding can move a value by at most half
        // of the last one, 0.0005.
        EXPECT_NEAR(second.satLon, first.satLon, 0.0005);
        EXPECT_NEAR(second.xBias, first.xBias, 0.0005);
        EXPECT_NEAR(second.yBias, first.yBias, 0.0005);
        EXPECT_EQ(second.inverted, first.inverted);
        EXPECT_EQ(second.satLat, 0.0);
        // Points exactly (8 decimals hold a float within 20 degrees).
        ExpectPoints(second, Points(first));
    }
}

TEST(SatPatWrite, FirstPointWithoutContourStartStillGetsItsLevel)
{
    SatPatList list;
    list.points = {{1, 2, 9, false}, {3, 4, 9, false}};
    TempDir dir;
    ASSERT_TRUE(list.SaveData(dir.Str("a.satpat"), ""));
    SatPatList back;
    ASSERT_TRUE(back.LoadData(dir.Str("a.satpat")));
    ExpectPoints(back, {{1, 2, 9, true}, {3, 4, 9, false}});
}

TEST(SatPatWrite, EmptyListWritesNothing)
{
    SatPatList list;
    TempDir dir;
    LogCapture log;
    EXPECT_FALSE(list.SaveData(dir.Str("e.satpat"), ""));
    EXPECT_TRUE(log.Has(wxLOG_Error, "Found no data to save!")) << log.Dump();
    // The list is checked before anything is opened, so not even an empty file appears.
    EXPECT_FALSE(wxFileExists(dir.Str("e.satpat")));
    // With a point in the list, the next failure can come only from the empty path.
    list.points.push_back({});
    EXPECT_FALSE(list.SaveData(wxString(), ""));
}

TEST(SatPatWrite, FailedSaveLeavesTheEarlierFile)
{
    // Root may write to read-only files and folders, so the saves below would succeed and the test
    // would fail without reason.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    TempDir dir;
    SatPatList list;
    list.points = {{1, 2, 3, true}};
    const std::string earlier = "earlier contents\n";
    // A read-only file, and a file in a folder that cannot be written.
    const std::string readOnly = dir.Write("ro.satpat", earlier);
    chmod(readOnly.c_str(), 0444);
    ::mkdir(dir.Path("locked").c_str(), 0755);
    // The file has to be made before its folder is locked, since nothing can be created there
    // afterwards.
    const std::string inLocked = dir.Write("locked/x.satpat", earlier);
    chmod(dir.Path("locked").c_str(), 0555);
    for (const std::string& p : {readOnly, inLocked}) {
        SCOPED_TRACE(p);
        LogCapture log;
        EXPECT_FALSE(list.SaveData(wxString::FromUTF8(p), ""));
        EXPECT_TRUE(log.Has(wxLOG_Error, "Error - Failed to open file:\n" + wxString::FromUTF8(p))) << log.Dump();
        EXPECT_EQ(ReadBytes(p), earlier);
        EXPECT_TRUE(list.fileName.empty());
    }
    // Files cannot be deleted from a folder without write permission, so it is given back for the
    // clean-up.
    chmod(dir.Path("locked").c_str(), 0755);
}

// A write that runs out of room (here the file-size limit) leaves the earlier
// file byte for byte.
TEST(SatPatWrite, FullDiskLeavesTheEarlierFile)
{
    TempDir dir;
    const std::string earlier = "Beam\n0.000,0.000,0.000,N\n\n1.000\n1.00000000,1.00000000\n\n\n";
    const std::string path = dir.Write("full.satpat", earlier);
    SatPatList list;
    // A point line takes about 23 bytes, so 8000 of them come to some 184,000 bytes, well over the
    // limit of 65,536 set below. The write thus fails partway and not at the first byte.
    for (int i = 0; i < 8000; ++i)
        list.points.push_back({0.001f * i, -0.001f * i, 5, i % 100 == 0});
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Just the soft limit is lowered. The hard limit stays, because a process without privileges
    // could not raise it again.
    rlimit small = old;
    small.rlim_cur = 64 * 1024;
    // By default SIGXFSZ ends the process when the limit is passed. Ignored, it lets the write
    // fail with an error that SaveData can see and report.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    LogCapture log;
    const bool saved = list.SaveData(wxString::FromUTF8(path), "");
    // The limit applies to the whole process, so it is lifted before the checks, which may write
    // output of their own, and before later tests run.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(log.Has(wxLOG_Error, "Error Writing to File:\n" + wxString::FromUTF8(path))) << log.Dump();
    EXPECT_EQ(ReadBytes(path), earlier);
    EXPECT_TRUE(list.fileName.empty());
    // Nothing of the attempt is left beside it.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Folder()))
        files += entry.is_regular_file();
    // The one file is the earlier one; a temporary file left behind would make it two.
    EXPECT_EQ(files, 1u);
}

TEST(SatPatWrite, PathUnderAFileFails)
{
    TempDir dir;
    dir.Write("plain", "x");
    SatPatList list;
    list.points = {{1, 2, 3, true}};
    LogCapture log;
    // "plain" is a regular file, so no path below it can be opened or created. The wording of the
    // message is left open; it is enough that the failure is logged.
    EXPECT_FALSE(list.SaveData(dir.Str("plain/x.satpat"), ""));
    EXPECT_FALSE(log.Records().empty());
    EXPECT_EQ(ReadBytes(dir.Path("plain")), "x");
}

TEST(SatPatWrite, SymbolicLinkIsKept)
{
    TempDir dir;
    dir.Write("real.satpat", "old\n");
    // A save that renames a new file over the given path would replace the link itself and leave
    // its target old. The link has to be followed first.
    ASSERT_EQ(symlink(dir.Path("real.satpat").c_str(), dir.Path("link.satpat").c_str()), 0);
    SatPatList list;
    list.points = {{1, 2, 3, true}};
    ASSERT_TRUE(list.SaveData(dir.Str("link.satpat"), ""));
    struct stat st;
    // lstat describes the link, where stat would follow it and report the regular file behind it.
    ASSERT_EQ(lstat(dir.Path("link.satpat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(ReadBytes(dir.Path("real.satpat")).find("1.00000000,2.00000000"), std::string::npos);
}

// ---- Projection ----

// PROJ's geostationary projection (tools/make_satpat_reference.sh) gives the
// view angles of ground points on WGS-84; the projection must take them back.
TEST(SatViewProjection, MatchesProjGeostationaryTable)
{
    std::ifstream in(std::string(PBF_TEST_DATA_DIR) + "/satpat/geos_reference.csv");
    ASSERT_TRUE(in.good());
    std::string row;
    // The first row holds the column names. The five columns after it are satellite longitude,
    // latitude, longitude, x and y, in degrees.
    std::getline(in, row);
    int rows = 0;
    while (std::getline(in, row)) {
        std::istringstream fields(row);
        std::string f[5];
        for (std::string& s : f)
            std::getline(fields, s, ',');
        auto number = [](const std::string& t) { return cnum::StrToD(t.c_str(), nullptr); };
        const double satLon = number(f[0]), lat = number(f[1]), lon = number(f[2]);
        const double x = number(f[3]), y = number(f[4]);
        double gotLat = 0, gotLon = 0;
        SCOPED_TRACE(row);
        EXPECT_TRUE(SatViewToLatLon(0.0, satLon, x, y, gotLat, gotLon));
        // 1e-7 degrees of latitude is about one centimetre on the ground.
        EXPECT_NEAR(gotLat, lat, 1e-7);
        // The difference is taken modulo 360, so that 180 and -180 count as the same meridian.
        EXPECT_NEAR(std::remainder(gotLon - lon, 360.0), 0.0, 1e-7);
        ++rows;
    }
    // Without this, a table that is empty or cut short would pass with few or no comparisons.
    EXPECT_GT(rows, 200);
}

// A projected point seen from the satellite gives back its view angles, also
// for satellites off the equator.
TEST(SatViewProjection, ReverseWithGetViewAngles)
{
    for (double satLat : {0.0, 3.5, -7.25, 40.0}) {
        for (double satLon : {0.0, 156.0, -179.9, 180.0}) {
            const CWorld sat(satLat, satLon, GEO_ORBIT_RADIUS_M);
            for (double x = -8.0; x <= 8.0; x += 1.6) {
                for (double y = -8.0; y <= 8.0; y += 1.6) {
                    double lat = 0, lon = 0;
                    // Off the Earth the function returns false but still gives a point on the
                    // limb, whose view angles are not x and y. At 8,8 the direction is about 11.2
                    // degrees off nadir, while the equatorial limb lies at about 8.7.
                    const bool hit = SatViewToLatLon(satLat, satLon, x, y, lat, lon);
                    if (!hit)
                        continue; // beyond the limb (only in the corners)
                    ASSERT_LE(std::fabs(lat), 90.0);
                    ASSERT_TRUE(lon > -180.0 && lon <= 180.0) << lon;
                    // GetViewAngles returns north before east, the reverse of the x, y order used
                    // by SatViewToLatLon. Swapping them would still pass on the diagonal of the
                    // grid.
                    double north = 0, east = 0;
                    sat.GetViewAngles(lat, lon, north, east);
                    EXPECT_NEAR(east, x, 1e-9) << satLat << " " << satLon << " " << x << " " << y;
                    EXPECT_NEAR(north, y, 1e-9) << satLat << " " << satLon << " " << x << " " << y;
                }
            }
        }
    }
}

TEST(SatViewProjection, NadirAndLongitudeRange)
{
    // Longitudes are brought into the range above -180 up to and including 180: -180 becomes 180,
    // 190 becomes 190 - 360 = -170, and 540 becomes 180.
    struct Case {
        double satLon, lon;
    } cases[] = {{156, 156}, {-75.5, -75.5}, {180, 180}, {-180, 180}, {190, -170}, {540, 180}};
    for (const Case& c : cases) {
        // Both start at 1, so the zero latitude below must come from the function.
        double lat = 1, lon = 1;
        EXPECT_TRUE(SatViewToLatLon(0, c.satLon, 0, 0, lat, lon));
        EXPECT_NEAR(lat, 0.0, 1e-12);
        EXPECT_NEAR(lon, c.lon, 1e-9) << c.satLon;
        EXPECT_TRUE(lon > -180.0 && lon <= 180.0) << lon;
    }
    // Below a satellite off the equator lies the point whose geodetic normal
    // passes the satellite, not the one at its latitude.
    double lat = 0, lon = 0;
    ASSERT_TRUE(SatViewToLatLon(5, 100, 0, 0, lat, lon));
    const CWorld sat(5, 100, GEO_ORBIT_RADIUS_M);
    // The angles start at 1 for the same reason: the zeros must be computed.
    double north = 1, east = 1;
    sat.GetViewAngles(lat, lon, north, east);
    EXPECT_NEAR(north, 0.0, 1e-9);
    EXPECT_NEAR(east, 0.0, 1e-9);
    EXPECT_NEAR(lon, 100.0, 1e-9);
    EXPECT_GT(lat, 5.0);
}

// Directions that miss the Earth land on its limb in the same azimuth. The
// limb is computed here on its own: the tangent from the satellite to the
// equator (a circle of radius a) and to a meridian (an ellipse a, b).
TEST(SatViewProjection, LimbClamp)
{
    const double r = GEO_ORBIT_RADIUS_M, a = 6378137.0, b = 6356752.314245179;
    // A tangent meets the radius of a circle at a right angle, so the sine of the limb angle is a
    // / r.
    const double limbEast = std::asin(a / r) * 180.0 / M_PI;
    // The tangent to the ellipse at (xt, zt) passes through the satellite at (r, 0) when r * xt =
    // a * a, which gives xt. Putting xt into the equation of the ellipse gives zt.
    const double xt = a * a / r, zt = b * std::sqrt(1.0 - a * a / (r * r));
    const double limbNorth = std::atan(zt / (r - xt)) * 180.0 / M_PI;
    ASSERT_NEAR(limbEast, 8.7004, 1e-4);

    struct Case {
        double x, y, limb; // limb: off-nadir angle of the limb in that azimuth (0: only check azimuth)
    } cases[] = {{10, 0, limbEast}, {-10, 0, limbEast}, {0, 10, limbNorth}, {0, -15, limbNorth},
                 {89, 0, limbEast}, {120, 0, limbEast}, {9, 9, 0}, {-12, 7, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        double lat = 0, lon = 0;
        EXPECT_FALSE(SatViewToLatLon(0, 30, c.x, c.y, lat, lon));
        const CWorld sat(0, 30, r);
        double north = 0, east = 0;
        sat.GetViewAngles(lat, lon, north, east);
        // The tangent turns negative past 90 degrees, so 120 used directly would point west. Large
        // angles are held at 89 here, and the check below expects due east for them.
        const double tx = std::tan(std::min(c.x, 89.0) * M_PI / 180.0), ty = std::tan(c.y * M_PI / 180.0);
        // With the east part first, atan2 measures azimuth from north towards east: 0 is north and
        // pi / 2 is east.
        const double wantAzimuth = std::atan2(tx, ty);
        const double gotAzimuth = std::atan2(std::tan(east * M_PI / 180.0), std::tan(north * M_PI / 180.0));
        EXPECT_NEAR(gotAzimuth, c.x < 90 ? wantAzimuth : M_PI / 2, 1e-9);
        if (c.limb > 0) {
            EXPECT_NEAR(OffNadir(east, north), c.limb, 1e-9);
        }
        // Just inside the limb the ray meets the Earth next to that point.
        const double s = 0.99999;
        double lat2 = 0, lon2 = 0;
        const double off = OffNadir(east, north) * s;
        // The reverse of OffNadir: the tangent of the off-nadir angle is split by azimuth into an
        // east and a north part, and each is turned back into an angle.
        const double inX = std::atan(std::tan(off * M_PI / 180.0) * std::sin(gotAzimuth)) * 180.0 / M_PI;
        const double inY = std::atan(std::tan(off * M_PI / 180.0) * std::cos(gotAzimuth)) * 180.0 / M_PI;
        EXPECT_TRUE(SatViewToLatLon(0, 30, inX, inY, lat2, lon2));
        EXPECT_NEAR(lat2, lat, 1.0);
        EXPECT_NEAR(lon2, lon, 1.0);
    }
    double lat = 0, lon = 0;
    EXPECT_FALSE(SatViewToLatLon(0, 30, std::nan(""), 0, lat, lon));
    // A view angle that is not a number must not be clamped to the limb as a huge one is; the NaN
    // result tells it apart from a real limb point.
    EXPECT_TRUE(std::isnan(lat));
}

TEST(SatPatProjection, PlotbookLayout)
{
    SatPatList list;
    // A pattern without points gives a null pointer, not an empty book, so callers have to test
    // the result.
    EXPECT_EQ(list.MakePlotbook(wxColour(255, 0, 0)), nullptr);
    list.fileName = "/some/folder/beam1.satpat";
    list.satLon = 156;
    list.points = {{0, 0, 50, true}, {1, 0, 50, false}, {0, 1, 47.25f, true}, {1, 1, 47.25f, false}};
    const wxColour colour(10, 20, 30);
    auto book = list.MakePlotbook(colour);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->fileName, "beam1");
    std::vector<MapPointType> types;
    std::vector<wxString> labels;
    for (const MapPoint& p : *book) {
        types.push_back(p.type);
        labels.push_back(p.label);
        // Breaks just separate pieces, so their colour and altitude are not checked.
        if (p.type != POINT_BREAK) {
            EXPECT_EQ(p.colour, colour);
            EXPECT_EQ(p.alt, NO_ALTITUDE);
        }
    }
    // Each contour gives a marked point for its label, a break, its points as a line, and a
    // closing break, here 1 + 1 + 2 + 1 = 5 entries. The breaks keep the label point and the next
    // contour from being joined to the line.
    const std::vector<MapPointType> wantTypes = {POINT_MARKED, POINT_BREAK, POINT_LINE, POINT_LINE, POINT_BREAK,
                                                 POINT_MARKED, POINT_BREAK, POINT_LINE, POINT_LINE, POINT_BREAK};
    EXPECT_EQ(types, wantTypes);
    EXPECT_EQ(labels[0], "50");
    EXPECT_EQ(labels[2], "50");
    // The label stands on the marked point and the first line point; later points of the contour
    // have none. Levels are shown without trailing zeros, so 50 is "50" and 47.25 keeps its
    // decimals.
    EXPECT_EQ(labels[3], "");
    EXPECT_EQ(labels[5], "47.25");
    EXPECT_EQ(labels[7], "47.25");
    EXPECT_NEAR(book->front().lat, 0.0, 1e-12);
    EXPECT_NEAR(book->front().lon, 156.0, 1e-9);
}

// The projection is made at the pattern's satellite latitude (the icon is
// drawn there), with inversion before the biases.
TEST(SatPatProjection, UsesSatellitePositionBiasAndInversion)
{
    SatPatList list;
    list.satLon = -30;
    list.satLat = 6;
    list.xBias = 0.5;
    list.yBias = -0.25;
    list.inverted = true;
    list.points = {{2, 1, 1, true}};
    auto book = list.MakePlotbook(wxColour(255, 0, 0));
    ASSERT_NE(book, nullptr);
    double lat = 0, lon = 0;
    // The point 2,1 is inverted to -2,-1 and then shifted to -1.5,-1.25. Adding the biases first
    // would give -2.5,-0.75 instead.
    ASSERT_TRUE(SatViewToLatLon(6, -30, -2 + 0.5, -1 - 0.25, lat, lon));
    EXPECT_DOUBLE_EQ(book->front().lat, lat);
    EXPECT_DOUBLE_EQ(book->front().lon, lon);
    double lat0 = 0, lon0 = 0;
    // The same view angles seen from the equator must give a clearly different latitude, which
    // shows that satLat really enters the projection.
    SatViewToLatLon(0, -30, -1.5, -1.25, lat0, lon0);
    EXPECT_GT(std::fabs(lat - lat0), 0.5);
}
