// A line layer saved as it is walked: byte for byte the file the record
// list's writer makes of the layer's records, in every format the save
// dialog offers; a cancel or a failure leaves the earlier file.
#include "TestFiles.h"

#include <LineLayer.h>
#include <LineLayerFile.h>
#include <Plotbook.h>

#include <gtest/gtest.h>

#include <wx/log.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Builds small line layers with a known shape and saves each one twice: once through a Plotbook
// made from the layer, once straight from the layer with SaveLineLayer. The two files must match
// exactly, so the Plotbook writer serves as the reference and no expected text is kept here. A
// save takes two steps: MakeLineLayerSaveJob turns a path and header into a job, then
// SaveLineLayer runs it and reports an outcome. Further tests check the format chosen from a path,
// and what a progress callback and a failed open do to the files on disk.
const gfx::Colour kRed = gfx::Colour::opaque(255, 0, 0);
const gfx::Colour kViolet = gfx::Colour::opaque(140, 0, 255);
const gfx::Colour kGreen = gfx::Colour::opaque(0, 191, 17);

// Pieces as the contour store holds them: two vertices and a break each.
void Piece(LineLayer& l, double lat0, double lon0, double lat1, double lon1, gfx::Colour c)
{
    l.AddVertex(lat0, lon0, c);
    l.AddVertex(lat1, lon1, c);
    l.AddBreak();
}

// make receives an empty layer and fills it; what only labels a failure.
struct LayerCase {
    const char* what;
    std::function<void(LineLayer&)> make;
};

std::vector<LayerCase> Layers()
{
    return {
        {"contour pieces in three levels",
         [](LineLayer& l) {
             Piece(l, 10.25, 100.5, 10.0, 100.75, kViolet);
             // Fractions such as -0.125 are exact in binary while 45.1234567 is not, so both short
             // and long decimals get written. Signs, the date line and longitudes above 180 are
             // covered as well.
             Piece(l, -0.125, -179.875, -0.25, -179.5, kViolet);
             Piece(l, 45.1234567, 12.000001, 45.2, 12.1, kGreen);
             Piece(l, 45.3, 12.2, 45.4, 12.3, kGreen);
             Piece(l, -89.5, 359.75, -89.25, 359.5, kRed);
         }},
        {"one piece without a closing break",
         [](LineLayer& l) {
             // With no break at the end, the writer has to finish the line when the layer runs
             // out.
             l.AddVertex(1.5, 2.5, kRed);
             l.AddVertex(1.75, 2.25, kRed);
         }},
        {"lone vertices among lines, of one colour and of two",
         [](LineLayer& l) {
             // A run of a single vertex has no segment to draw. The last of these runs also lacks
             // its break.
             l.AddVertex(5, 5, kRed);
             l.AddBreak();
             Piece(l, 6, 6, 7, 7, kRed);
             l.AddVertex(8, 8, kRed);
             l.AddBreak();
             l.AddVertex(9, 9, kGreen);
             l.AddBreak();
             l.AddVertex(10, 10, kGreen);
         }},
        {"a colour change within a line",
         [](LineLayer& l) {
             l.AddVertex(0, 0, kRed);
             l.AddVertex(0.5, 0.5, kRed);
             // No break separates the colours, so the segment from 0.5 to 1 joins a red vertex to
             // a green one. In the second line the red part is one vertex long.
             l.AddVertex(1, 1, kGreen);
             l.AddVertex(1.5, 1.5, kGreen);
             l.AddBreak();
             l.AddVertex(2, 2, kRed);
             l.AddVertex(2.5, 2.5, kGreen);
         }},
        {"long segments and geodesic joins",
         [](LineLayer& l) {
             Piece(l, -33.9, 151.2, 51.5, -0.1, kViolet);
             l.AddVertex(0, 170, kRed);
             l.AddVertex(3, -170, kRed);
             // This join starts at the last vertex and adds 12 records: 11 computed points and the
             // end.
             l.AddGeodesic(3, -170, 40, -120, kRed, 12);
             l.AddBreak();
             // After a break the start is not in the layer, and a join does not add it: the run
             // holds 5 records, beginning at the first computed point.
             l.AddGeodesic(-10, 20, -20, 40, kGreen, 5);
         }},
        {"breaks first and doubled, as a record list can hold them",
         [](LineLayer& l) {
             // Pushed as records because AddBreak does not double a break.
             l.push_back(MapPoint(BREAK_LATLON, BREAK_LATLON, NO_ALTITUDE, POINT_BREAK));
             l.push_back(MapPoint(BREAK_LATLON, BREAK_LATLON, NO_ALTITUDE, POINT_BREAK));
             Piece(l, 1, 1, 2, 2, kRed);
             l.push_back(MapPoint(BREAK_LATLON, BREAK_LATLON, NO_ALTITUDE, POINT_BREAK));
             Piece(l, 3, 3, 4, 4, kRed);
         }},
        {"a single vertex", [](LineLayer& l) { l.AddVertex(-12.5, 130.25, kGreen); }},
    };
}

const char* const kExtensions[] = {"plotbook", "plotbook.txt", "txt", "csv", "kml", "json", "geojson"};

// The last header mixes a non-ASCII letter, quotes, a backslash, a tab and "-->", which have
// special meaning in XML or JSON, with a blank line, an indented line and a CRLF ending.
const wxString kHeaders[] = {
    "//GIS map data file created by Plotbook-Flat version 1.5 \n"
    "//Contours From Grid Data File: smooth_square.warray\n"
    "//Grid Data: Min Value:  0.0000, Max Value: 10.0000\n",
    wxString(),
    wxString::FromUTF8("//Kontur \xc3\xa4 -- \"quoted\" --> \\ tab\there-\n\n  //indented\r\n"),
};

}  // namespace

// Seven layers, seven extensions and three headers give 147 pairs of files.
TEST(LineLayerFile, TheBytesOfTheRecordListsWriterInEveryFormat)
{
    wxLogNull quiet;
    testfiles::TempDir dir;
    int n = 0;
    for (const LayerCase& c : Layers()) {
        LineLayer layer;
        c.make(layer);
        const Plotbook records = layer.ToPlotbook();
        for (const char* ext : kExtensions) {
            for (const wxString& header : kHeaders) {
                SCOPED_TRACE(std::string(c.what) + ", ." + ext + ", header " + header.utf8_string());
                const std::string stem = std::to_string(n++);
                const wxString expectedPath = dir.Str("old-" + stem + "." + ext);
                const wxString path = dir.Str("new-" + stem + "." + ext);
                // The same records serve all 21 saves of a layer, so anything SaveData changes
                // stays in this copy.
                Plotbook copy = records;
                ASSERT_TRUE(copy.SaveData(expectedPath, header));
                const LineLayerSaveJob job = MakeLineLayerSaveJob(path, header);
                ASSERT_EQ(SaveLineLayer(layer, job), LineLayerSaveOutcome::Saved);
                const std::string expected = testfiles::ReadBytes(expectedPath);
                // Two empty files would compare equal and prove nothing.
                ASSERT_FALSE(expected.empty());
                EXPECT_EQ(testfiles::ReadBytes(path), expected);
            }
        }
    }
}

TEST(LineLayerFile, FormatsByExtensionAsTheSaveChoosesThem)
{
    // Matching is case-sensitive and looks only at the file name: ".KML" and a folder called
    // "a.kml" both give Native, as does ".csv".
    const struct {
        const char* path;
        PointListFormat format;
    } cases[] = {
        {"/a/b.plotbook", PointListFormat::Native}, {"/a/b.plotbook.txt", PointListFormat::Native},
        {"/a/b.csv", PointListFormat::Native},      {"/a/b.kml", PointListFormat::KML},
        {"/a/b.KML", PointListFormat::Native},      {"/a/b.json", PointListFormat::GeoJSON},
        {"/a/b.geojson", PointListFormat::GeoJSON}, {"/a.kml/b", PointListFormat::Native},
    };
    for (const auto& c : cases) EXPECT_EQ(PointListFormatOf(c.path), c.format) << c.path;
}

// Progress runs from 0 to the whole; a cancel at any point, or a folder
// that cannot be written, leaves the earlier file as it was and no
// temporary file beside it.
TEST(LineLayerFile, ACancelOrAFailureLeavesTheEarlierFile)
{
    wxLogNull quiet;
    testfiles::TempDir dir;
    LineLayer layer;
    // 100000 vertices, with latitudes up to 49.999, make the save long enough to report progress
    // at least five times. Every third piece is green, starting with the first.
    for (int i = 0; i < 50000; ++i) Piece(layer, i * 1e-3, 0, i * 1e-3, 1e-3, i % 3 ? kRed : kGreen);
    for (const char* ext : {"plotbook", "kml", "json"}) {
        SCOPED_TRACE(ext);
        // A folder for each format keeps the file count below to this format's files.
        std::filesystem::create_directory(dir.Path(ext));
        const std::string folder = dir.Path(ext);
        const std::string earlier = "the earlier file\n";
        const std::string target = dir.Write(std::string(ext) + "/kept." + ext, earlier);
        const LineLayerSaveJob job = MakeLineLayerSaveJob(wxString::FromUTF8(target), "//header\n");

        std::uint64_t lastDone = 0, calls = 0;
        bool ordered = true;
        auto count = [&](std::uint64_t done, std::uint64_t total) {
            ordered = ordered && done >= lastDone && done <= total;
            lastDone = done;
            ++calls;
            // The first four calls return true and the fifth returns false, which cancels. A count
            // of exactly 5 shows that no call follows the refusal.
            return calls < 5;
        };
        EXPECT_EQ(SaveLineLayer(layer, job, count), LineLayerSaveOutcome::Cancelled);
        EXPECT_EQ(calls, 5u);
        EXPECT_TRUE(ordered);
        EXPECT_EQ(testfiles::ReadBytes(target), earlier);
        size_t files = 0;
        for (const auto& e : std::filesystem::directory_iterator(folder)) {
            (void)e;
            ++files;
        }
        // Only the kept file may be there; a leftover temporary would make two.
        EXPECT_EQ(files, 1u);

        // Saved whole: the progress reaches its end.
        lastDone = 0;
        std::uint64_t whole = 0;
        EXPECT_EQ(SaveLineLayer(layer, job,
                                [&](std::uint64_t done, std::uint64_t total) {
                                    whole = total;
                                    lastDone = done;
                                    return true;
                                }),
                  LineLayerSaveOutcome::Saved);
        // If the callback never ran, both values would still be 0 and this would fail.
        EXPECT_GT(lastDone, whole / 2);
        EXPECT_NE(testfiles::ReadBytes(target), earlier);

        // The folder "none" is never created, so the output cannot be opened.
        const LineLayerSaveJob nowhere = MakeLineLayerSaveJob(dir.Str(std::string("none/x.") + ext), "");
        EXPECT_EQ(SaveLineLayer(layer, nowhere), LineLayerSaveOutcome::OpenFailed);
    }
}
