// Stored settings: a round trip through the real configuration file in a
// temporary HOME, values edited by hand, files edited by hand into what the
// toolkit's reader cannot hold, the failures of a save, and the settings of
// older versions taken over into a new file.
#include "AppConfig.h"
#include "AppSettings.h"
#include "ConfigGroupPath.h"
#include "PlotData.h"
#include "RegConfig.h"
#include "SettingsMigration.h"

#include "common/LogCapture.h"

#include <gtest/gtest.h>

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/sstream.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <string>
#include <vector>

namespace {

const wxString kApp = "Plotbook-Flat";
const wxString kVendor = "Quillabar Software";

// A temporary HOME for the life of the test; the configuration goes to
// <HOME>/.Plotbook-Flat/Plotbook-Flat.conf.
class TempHome {
public:
    TempHome()
    {
        const char* old = std::getenv("HOME");
        if (old) oldHome = old;
        char tmpl[] = "/tmp/pbf-settings-XXXXXX";
        dir = mkdtemp(tmpl);
        setenv("HOME", dir.c_str(), 1);
    }
    ~TempHome()
    {
        wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
        if (oldHome.empty())
            unsetenv("HOME");
        else
            setenv("HOME", oldHome.c_str(), 1);
    }
    wxString Path(const wxString& rel) const { return wxString(dir) + "/" + rel; }
    std::string dir;
    std::string oldHome;
};

wxString ConfPath() { return AppConfigFilePath(kApp); }

void WriteConf(const wxString& text)
{
    wxFileName::Mkdir(wxFileName(ConfPath()).GetPath(), 0777, wxPATH_MKDIR_FULL);
    wxFFile f(ConfPath(), "w");
    ASSERT_TRUE(f.IsOpened());
    f.Write(text);
}

wxString ReadConf()
{
    wxFFile f(ConfPath(), "r");
    wxString text;
    if (f.IsOpened()) f.ReadAll(&text);
    return text;
}

void Load(FrameSettings& frame, PlotData& plot, const wxString& documents)
{
    auto config = OpenAppConfig(kApp, kVendor);
    ReadSettings(*config, frame, plot, documents);
}

TEST(AppSettings, ColourIntegersAreRedPlus256GreenPlus65536Blue)
{
    EXPECT_EQ(ColourToConfig(wxColour(255, 0, 0)), 255);
    EXPECT_EQ(ColourToConfig(wxColour(0, 255, 0)), 65280);
    EXPECT_EQ(ColourToConfig(wxColour(0, 0, 255)), 16711680);
    EXPECT_EQ(ColourToConfig(wxColour(1, 2, 3, 17)), 1 + 2 * 256 + 3 * 65536);  // alpha not stored
    const struct {
        long stored;
        wxColour expected;
    } cases[] = {
        {255, wxColour(255, 0, 0)},
        {65280, wxColour(0, 255, 0)},
        {16711680, wxColour(0, 0, 255)},
        {0x12345678, wxColour(0x78, 0x56, 0x34)},  // bits above blue are ignored
        {-1, wxColour(255, 255, 255)},
    };
    for (const auto& c : cases) {
        const wxColour got = ColourFromConfig(c.stored);
        EXPECT_EQ(got.GetRGB(), c.expected.GetRGB()) << c.stored;
        EXPECT_EQ(got.Alpha(), wxALPHA_OPAQUE) << c.stored;
    }
}

TEST(AppSettings, FirstRunKeepsTheDefaultsAndTheDocumentsFolder)
{
    TempHome home;
    ASSERT_FALSE(wxFileName::FileExists(ConfPath()));
    FrameSettings frame;
    frame.pointPath = "/no/such/folder";
    PlotData plot;
    const PlotData defaults;
    Load(frame, plot, home.Path("Documents"));
    EXPECT_EQ(frame.lastPath, home.Path("Documents"));
    EXPECT_EQ(frame.mapPath, home.Path("Documents"));
    EXPECT_EQ(frame.pointPath, home.Path("Documents"));
    EXPECT_EQ(frame.satPath, home.Path("Documents"));
    EXPECT_EQ(frame.satPatPath, home.Path("Documents"));
    EXPECT_EQ(plot.colourGrid, defaults.colourGrid);
    EXPECT_EQ(plot.widthGrid, defaults.widthGrid);
    EXPECT_EQ(plot.gridStep, defaults.gridStep);
    EXPECT_EQ(plot.fileLegendPos, defaults.fileLegendPos);
    EXPECT_EQ(frame.mapQuestType, 0);
    // Reading creates nothing.
    EXPECT_FALSE(wxFileName::FileExists(ConfPath()));
}

TEST(AppSettings, RoundTripThroughTheConfigurationFile)
{
    TempHome home;
    const wxString docs = home.Path("Documents");
    const wxString maps = home.Path("maps"), points = home.Path("points"), sats = home.Path("sats"),
                   pats = home.Path("patterns"), saves = home.Path("saves");
    for (const wxString& d : {docs, maps, points, sats, pats, saves}) ASSERT_TRUE(wxFileName::Mkdir(d));

    FrameSettings frame;
    frame.lastPath = saves;
    frame.mapPath = maps;
    frame.pointPath = points;
    frame.satPath = sats;
    frame.satPatPath = pats;
    frame.mapQuestType = 3;
    frame.mapQuestScaleBar = 2;
    PlotData plot;
    plot.colourDefault = wxColour(1, 2, 3);
    plot.colourCross = wxColour(255, 0, 0);
    plot.colourGrid = wxColour(0, 255, 0);
    plot.colourEquator = wxColour(0, 0, 255);
    plot.colourDateline = wxColour(10, 20, 30);
    plot.colourCircles = wxColour(40, 50, 60);
    plot.colourSatPat = wxColour(70, 80, 90);
    plot.colourBeams = wxColour(100, 110, 120);
    plot.colourAzimuth = wxColour(130, 140, 150);
    plot.colourElevation = wxColour(160, 170, 180);
    plot.colourTLE = wxColour(190, 200, 210);
    plot.colourCloud = wxColour(220, 230, 240);
    plot.widthGrid = 3.0f;
    plot.widthCross = 7.0f;
    plot.gridStep = 15;
    plot.fileLegendPos = FILE_LEGEND_TOP;
    // A face name of its own: a font without one would ask the desktop for it.
    plot.labelFont = wxFont(wxFontInfo(14).Family(wxFONTFAMILY_ROMAN).FaceName("DejaVu Serif").Bold());

    ASSERT_EQ(SaveSettingsFile(kApp, kVendor, frame, plot), wxString());
    ASSERT_TRUE(wxFileName::FileExists(ConfPath()));

    const wxString text = ReadConf();
    EXPECT_NE(text.Find("Grid=65280"), wxNOT_FOUND) << text;
    EXPECT_NE(text.Find("Cross=255\n"), wxNOT_FOUND) << text;
    EXPECT_NE(text.Find("Equator=16711680"), wxNOT_FOUND) << text;
    EXPECT_NE(text.Find("Line-Width-Cross=7\n"), wxNOT_FOUND) << text;

    FrameSettings back;
    PlotData plotBack;
    Load(back, plotBack, docs);
    EXPECT_EQ(back.lastPath, saves);
    EXPECT_EQ(back.mapPath, maps);
    EXPECT_EQ(back.pointPath, points);
    EXPECT_EQ(back.satPath, sats);
    EXPECT_EQ(back.satPatPath, pats);
    EXPECT_EQ(back.mapQuestType, 3);
    EXPECT_EQ(back.mapQuestScaleBar, 2);
    const std::pair<wxColour PlotData::*, const char*> colours[] = {
        {&PlotData::colourDefault, "Default"},     {&PlotData::colourCross, "Cross"},
        {&PlotData::colourGrid, "Grid"},           {&PlotData::colourEquator, "Equator"},
        {&PlotData::colourDateline, "Dateline"},   {&PlotData::colourCircles, "Circles"},
        {&PlotData::colourSatPat, "SatPat"},       {&PlotData::colourBeams, "Beams"},
        {&PlotData::colourAzimuth, "Azimuth"},     {&PlotData::colourElevation, "Elevation"},
        {&PlotData::colourTLE, "TLE"},             {&PlotData::colourCloud, "Cloud"},
    };
    for (const auto& [member, name] : colours) {
        EXPECT_EQ((plotBack.*member).GetRGB(), (plot.*member).GetRGB()) << name;
        EXPECT_EQ((plotBack.*member).Alpha(), wxALPHA_OPAQUE) << name;
    }
    EXPECT_EQ(plotBack.widthGrid, 3.0f);
    EXPECT_EQ(plotBack.widthCross, 7.0f);
    EXPECT_EQ(plotBack.gridStep, 15);
    EXPECT_EQ(plotBack.fileLegendPos, FILE_LEGEND_TOP);
    EXPECT_EQ(plotBack.labelFont.GetPointSize(), 14);
    EXPECT_EQ(plotBack.labelFont.GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(plotBack.labelFont.GetNativeFontInfoDesc(), plot.labelFont.GetNativeFontInfoDesc());

    // A folder removed since reads back as the documents folder; the others stay.
    ASSERT_TRUE(wxFileName::Rmdir(sats));
    FrameSettings again;
    PlotData plotAgain;
    Load(again, plotAgain, docs);
    EXPECT_EQ(again.satPath, docs);
    EXPECT_EQ(again.mapPath, maps);
}

TEST(AppSettings, HandEditedValuesAreClampedOrIgnored)
{
    TempHome home;
    const PlotData defaults;
    struct Case {
        const char* lines;  // under [Colours] / [INIT] / [MapQuest]
        float widthGrid, widthCross;
        int gridStep, legendPos, mapType, scaleBar;
    } cases[] = {
        // Fractional widths are not whole numbers: the current width stays.
        {"[Colours]\nLine-Width-Grid=2.5\nLine-Width-Cross=3\n", defaults.widthGrid, 3.0f,
         defaults.gridStep, defaults.fileLegendPos, 0, 0},
        // Widths out of range are limited to 1..10.
        {"[Colours]\nLine-Width-Grid=0\nLine-Width-Cross=5000\n", 1.0f, 10.0f, defaults.gridStep,
         defaults.fileLegendPos, 0, 0},
        {"[Colours]\nLine-Width-Grid=-3\n", 1.0f, defaults.widthCross, defaults.gridStep,
         defaults.fileLegendPos, 0, 0},
        // A grid step of 0 or less keeps the default; a huge one is limited.
        {"[Colours]\nGrid-Step=0\n", defaults.widthGrid, defaults.widthCross, defaults.gridStep,
         defaults.fileLegendPos, 0, 0},
        {"[Colours]\nGrid-Step=-20\n", defaults.widthGrid, defaults.widthCross, defaults.gridStep,
         defaults.fileLegendPos, 0, 0},
        {"[Colours]\nGrid-Step=100000\n", defaults.widthGrid, defaults.widthCross, kMaxGridStep,
         defaults.fileLegendPos, 0, 0},
        {"[Colours]\nGrid-Step=abc\n", defaults.widthGrid, defaults.widthCross, defaults.gridStep,
         defaults.fileLegendPos, 0, 0},
        // The legend position is one of its two values.
        {"[INIT]\nLegendPos=7\n", defaults.widthGrid, defaults.widthCross, defaults.gridStep,
         FILE_LEGEND_BOTTOM, 0, 0},
        {"[INIT]\nLegendPos=-2\n", defaults.widthGrid, defaults.widthCross, defaults.gridStep,
         FILE_LEGEND_TOP, 0, 0},
        {"[INIT]\nLegendPos=0\n", defaults.widthGrid, defaults.widthCross, defaults.gridStep,
         FILE_LEGEND_TOP, 0, 0},
        // Static-map options within their choices.
        {"[MapQuest]\nMapType=9\nScaleBar=-1\n", defaults.widthGrid, defaults.widthCross,
         defaults.gridStep, defaults.fileLegendPos, 4, 0},
    };
    for (const Case& c : cases) {
        WriteConf(c.lines);
        FrameSettings frame;
        PlotData plot;
        Load(frame, plot, home.Path(""));
        EXPECT_EQ(plot.widthGrid, c.widthGrid) << c.lines;
        EXPECT_EQ(plot.widthCross, c.widthCross) << c.lines;
        EXPECT_EQ(plot.gridStep, c.gridStep) << c.lines;
        EXPECT_EQ(plot.fileLegendPos, c.legendPos) << c.lines;
        EXPECT_EQ(frame.mapQuestType, c.mapType) << c.lines;
        EXPECT_EQ(frame.mapQuestScaleBar, c.scaleBar) << c.lines;
    }
}

TEST(AppSettings, AnUnusableFontKeepsTheDefaultFont)
{
    TempHome home;
    const PlotData defaults;
    WriteConf("[INIT]\nFONTLABELS=\n");
    FrameSettings frame;
    PlotData plot;
    Load(frame, plot, home.Path(""));
    EXPECT_EQ(plot.labelFont.GetNativeFontInfoDesc(), defaults.labelFont.GetNativeFontInfoDesc());
}

TEST(AppSettings, AFolderThatCannotBeMadeIsReportedAsE2AndNothingIsWritten)
{
    TempHome home;
    // HOME is a plain file: the configuration folder cannot be made in it.
    const std::string file = home.dir + "/not-a-folder";
    {
        wxFFile f(file, "w");
        ASSERT_TRUE(f.IsOpened());
    }
    setenv("HOME", file.c_str(), 1);
    FrameSettings frame;
    PlotData plot;
    EXPECT_EQ(SaveSettingsFile(kApp, kVendor, frame, plot), "Unable to save preferences. (E2)");
    setenv("HOME", home.dir.c_str(), 1);
}

TEST(AppSettings, AFileThatCannotBeWrittenIsReportedAsE4)
{
    TempHome home;
    // A folder where the file should be: writing it fails, also for root.
    ASSERT_TRUE(wxFileName::Mkdir(ConfPath(), 0777, wxPATH_MKDIR_FULL));
    FrameSettings frame;
    PlotData plot;
    EXPECT_EQ(SaveSettingsFile(kApp, kVendor, frame, plot), "Unable to save preferences. (E4)");
}

// ---- Files edited by hand ----

// Whether the toolkit's own reader stops on an assertion for the text: the
// reference for what needs mending.
bool ReaderAsserts(const wxString& text)
{
    static bool asserted;
    asserted = false;
    const wxAssertHandler_t previous = wxSetAssertHandler(
        [](const wxString&, int, const wxString&, const wxString&, const wxString&) {
            asserted = true;
        });
    {
        wxLogNull quiet;
        wxStringInputStream in(text);
        wxFileConfig config(in);
    }
    wxSetAssertHandler(previous);
    return asserted;
}

wxString Mended(const wxString& text, wxArrayString* problems = nullptr)
{
    wxArrayString lines = wxSplit(text, '\n', '\0');
    if (!lines.empty() && lines.Last().empty()) lines.RemoveAt(lines.size() - 1);
    wxString mended;
    wxArrayString found;
    if (!MendConfigText(lines, mended, found)) return text;
    if (problems) *problems = found;
    return mended;
}

TEST(AppConfig, MendsWhatTheReaderCannotHoldAndNothingElse)
{
    const struct {
        const char* name;
        const char* text;
        const char* mended;  // null: left as it is
    } cases[] = {
        {"ordinary file", "[INIT]\nLAST_X=900\n[Recent]\nfile1=/a b/c\n", nullptr},
        {"comments, blanks and the root group",
         "top=1\n; note\n# note\n\n[/]\nroot=2\n[]\nroot2=3\n", nullptr},
        {"a subgroup first, its parent after", "[a/b]\nx=1\n[a]\ny=2\n", nullptr},
        {"an escaped equals sign in a name", "[INIT]\na\\=b=1\n", nullptr},
        {"lines the reader only complains of", "[INIT\nno value here\n[INIT]\nA=1\n", nullptr},
        {"entry without a name", "[INIT]\nA=1\n=x\nB=2\n", "[INIT]\nA=1\nB=2\n"},
        {"blanks round a missing name", "[INIT]\n  =  x\nB=2\n", "[INIT]\nB=2\n"},
        {"an escaped blank as the only name", "[INIT]\n\\ =x\n", "[INIT]\n"},
        {"nameless entry before any group", "=x\n[INIT]\nA=1\n", "[INIT]\nA=1\n"},
        {"group repeated", "[INIT]\nA=1\n[X]\nc=1\n[INIT]\nB=2\n",
         "[INIT]\nA=1\nB=2\n[X]\nc=1\n"},
        {"group repeated in other case", "[INIT]\nA=1\n[init]\nB=2\n", "[INIT]\nA=1\nB=2\n"},
        {"group repeated as another path", "[INIT]\nA=1\n[/INIT/]\nB=2\n[x/../INIT]\nC=3\n",
         "[INIT]\nA=1\nB=2\nC=3\n"},
        {"subgroup repeated", "[a]\nx=1\n[a/b]\ny=1\n[A/B]\nz=1\n[A]\nw=1\n",
         "[a]\nx=1\nw=1\n[a/b]\ny=1\nz=1\n"},
        {"both at once, a nameless entry in the repeated group",
         "[INIT]\nA=1\n[INIT]\n=x\nB=2\n", "[INIT]\nA=1\nB=2\n"},
    };
    for (const auto& c : cases) {
        const wxString text = wxString::FromUTF8(c.text);
        wxArrayString problems;
        const wxString mended = Mended(text, &problems);
        if (!c.mended) {
            EXPECT_EQ(mended, text) << c.name;
            EXPECT_FALSE(ReaderAsserts(text)) << c.name;
            continue;
        }
        EXPECT_EQ(mended, wxString::FromUTF8(c.mended)) << c.name;
        EXPECT_FALSE(problems.empty()) << c.name;
        // The reference: the reader stops on the text as written, not on
        // the mended one.
        EXPECT_TRUE(ReaderAsserts(text)) << c.name;
        EXPECT_FALSE(ReaderAsserts(mended)) << c.name;
    }
}

TEST(AppConfig, ProblemsNameTheirLines)
{
    wxArrayString problems;
    Mended("[INIT]\nA=1\n=x\n[init]\nB=2\n", &problems);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_TRUE(problems[0].StartsWith("line 3: an entry without a name")) << problems[0];
    EXPECT_TRUE(problems[1].StartsWith("line 4: [init] repeats the group begun at line 1"))
        << problems[1];
}

wxString FixtureText(const wxString& name)
{
    wxFFile f(wxString(PBF_TEST_DATA_DIR) + "/settings/" + name, "rb");
    wxString text;
    if (f.IsOpened()) f.ReadAll(&text, wxConvUTF8);
    return text;
}

// A damaged file opens mended, says so, and keeps the file as it was beside
// it; what was in it is read, and later opens find nothing to mend.
TEST(AppConfig, ADamagedFileIsMendedAndKeptAsABackup)
{
    for (const char* fixture : {"entry_without_name.conf", "group_repeated_in_other_case.conf"}) {
        TempHome home;
        const wxString original = FixtureText(fixture);
        ASSERT_FALSE(original.empty()) << fixture;
        ASSERT_TRUE(ReaderAsserts(original)) << fixture;
        WriteConf(original);
        // A copy from an earlier repair is never overwritten.
        const wxString earlier = ConfPath() + ".damaged";
        {
            wxFFile f(earlier, "w");
            f.Write("earlier copy\n");
        }
        const wxString backup = ConfPath() + ".damaged.1";
        {
            LogCapture log;
            auto config = OpenAppConfig(kApp, kVendor);
            EXPECT_TRUE(log.Contains(wxLOG_Warning, "was mended")) << fixture << log.Dump();
            EXPECT_TRUE(log.Contains(wxLOG_Warning, backup)) << fixture << log.Dump();
            EXPECT_EQ(config->ReadLong("INIT/LAST_X", 0), 1100) << fixture;
            EXPECT_EQ(config->ReadLong("INIT/LAST_Y", 0), 900) << fixture;
            EXPECT_EQ(config->ReadLong("INIT/MAX", -1), 0) << fixture;
            EXPECT_EQ(config->Read("Recent/file1", ""), "/home/someone/lists/route.plotbook");
            config->Write("INIT/LAST_X", 1000);
        }
        wxFFile kept(backup, "rb");
        wxString keptText;
        ASSERT_TRUE(kept.IsOpened() && kept.ReadAll(&keptText, wxConvUTF8)) << fixture;
        EXPECT_EQ(keptText, original) << fixture;
        struct stat st {};
        ASSERT_EQ(stat(backup.fn_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "the copy holds the key too";
        wxFFile older(earlier, "r");
        wxString olderText;
        older.ReadAll(&olderText);
        EXPECT_EQ(olderText, "earlier copy\n");

        EXPECT_FALSE(ReaderAsserts(ReadConf())) << fixture;
        LogCapture log;
        auto again = OpenAppConfig(kApp, kVendor);
        EXPECT_TRUE(log.Records().empty()) << fixture << log.Dump();
        EXPECT_EQ(again->ReadLong("INIT/LAST_X", 0), 1000) << fixture;
        EXPECT_EQ(again->ReadLong("INIT/LAST_Y", 0), 900) << fixture;
        EXPECT_FALSE(wxFileName::FileExists(ConfPath() + ".damaged.2")) << fixture;
    }
}

// A header nested deeper than the reader can follow, and files too large
// to read as they stand, are mended on opening: the toolkit's reader would
// overflow its stack on the first (a crash at every start), and spend
// gigabytes on a long line. The file as it was is kept byte for byte.
TEST(AppConfig, DeepGroupsAndOversizedFilesAreMendedNotRead)
{
    const std::string head = "[INIT]\nLAST_X=1100\nLAST_Y=900\n";
    const std::string tail = "[Recent]\nfile1=/home/someone/lists/route.plotbook\n";
    const auto deep = [](size_t levels) {
        std::string header = "[a";
        header.reserve(2 * levels + 2);
        for (size_t i = 1; i < levels; ++i) header += "/a";
        return header + "]\n";
    };
    const struct {
        const char* name;
        std::string text;
        const char* problem;
        bool recentKept;  // the group after the damage is still read
    } cases[] = {
        {"fixture: a group 100 levels deep", std::string(FixtureText("group_nested_too_deep.conf").utf8_str()),
         "line 6: a group nested 100 levels deep (more than 64) was dropped with its entries", true},
        {"a group 100,000 levels deep within the size limit", head + deep(100000) + "x=1\n" + tail,
         "line 4: a group nested 100000 levels deep", true},
        {"a group 1,000,000 levels deep: a 2 MB line", head + deep(1000000) + "x=1\n" + tail,
         "more than the 262144 a settings file may have: everything after line 3 was dropped", false},
        {"a value of 300 KiB", head + "big=" + std::string(300 * 1024, 'x') + "\n" + tail,
         "everything after line 3 was dropped", false},
        {"bytes that decode past U+10FFFF", head + "[\xF4\xB6\xB7\xB6T]\nx=\xF4\xB6\xB7\xB6\n" + tail,
         "line 4: characters that are no Unicode characters were replaced by U+FFFD", true},
        {"a file of many short lines past the limit", head + tail + [] {
             std::string many;
             for (int i = 0; many.size() < 400 * 1024; ++i) many += "[g" + std::to_string(i) + "]\nk=1\n";
             return many;
         }(), "more than the 262144", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        wxFileName::Mkdir(wxFileName(ConfPath()).GetPath(), 0777, wxPATH_MKDIR_FULL);
        {
            wxFFile f(ConfPath(), "wb");
            ASSERT_TRUE(f.IsOpened());
            ASSERT_TRUE(f.Write(c.text.data(), c.text.size()) == c.text.size());
        }
        {
            LogCapture log;
            auto config = OpenAppConfig(kApp, kVendor);
            EXPECT_TRUE(log.Contains(wxLOG_Warning, "was mended")) << log.Dump().substr(0, 2000);
            EXPECT_TRUE(log.Contains(wxLOG_Warning, c.problem)) << log.Dump().substr(0, 2000);
            EXPECT_EQ(config->ReadLong("INIT/LAST_X", 0), 1100);
            EXPECT_EQ(config->ReadLong("INIT/LAST_Y", 0), 900);
            EXPECT_FALSE(config->HasGroup("a"));
            EXPECT_EQ(config->Read("Recent/file1", "") == "/home/someone/lists/route.plotbook",
                      c.recentKept);
        }
        std::string kept;
        {
            wxFFile f(ConfPath() + ".damaged", "rb");
            ASSERT_TRUE(f.IsOpened());
            kept.resize(f.Length());
            ASSERT_EQ(f.Read(kept.data(), kept.size()), kept.size());
        }
        EXPECT_TRUE(kept == c.text) << "the copy differs";
        EXPECT_LE(wxFileName::GetSize(ConfPath()), wxULongLong(kMaxConfigFileBytes));
        LogCapture log;
        auto again = OpenAppConfig(kApp, kVendor);
        EXPECT_TRUE(log.Records().empty()) << log.Dump();
        EXPECT_EQ(again->ReadLong("INIT/LAST_X", 0), 1100);
    }
}

// The settings file may be a link to a file kept elsewhere (a dotfiles
// folder): the program reads and writes that file and the link stays.
TEST(AppConfig, DollarSignsInValuesAreReadAsWritten)
{
    // Clean and mended files alike: a file name is never expanded.
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "mended file" : "clean file");
        TempHome home;
        wxFileName::Mkdir(wxFileName(ConfPath()).GetPath(), 0700);
        {
            wxFFile f(ConfPath(), "w");
            ASSERT_TRUE(f.IsOpened());
            f.Write(wxString("[INIT]\nLAST_PATH=/l/$HOME/${USER}/$(a$(b\n") +
                    (damaged ? "=nameless\n" : ""));
        }
        LogCapture log;
        auto config = OpenAppConfig(kApp, kVendor);
        EXPECT_EQ(config->Read("INIT/LAST_PATH", ""), "/l/$HOME/${USER}/$(a$(b");
    }
}

TEST(AppConfig, ALinkedSettingsFileStaysALink)
{
    const struct {
        const char* name;
        bool relative;
        bool chain;    // a link to a link
        bool damaged;  // mended on opening, through the link
    } cases[] = {
        {"absolute link", false, false, false},
        {"relative link", true, false, false},
        {"link to a link", false, true, false},
        {"link to a damaged file", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const wxString real = home.Path("dotfiles/plotbook.conf");
        wxFileName::Mkdir(home.Path("dotfiles"), 0700);
        wxFileName::Mkdir(wxFileName(ConfPath()).GetPath(), 0700);
        {
            wxFFile f(real, "w");
            ASSERT_TRUE(f.IsOpened());
            f.Write(c.damaged ? FixtureText("entry_without_name.conf") : wxString("[INIT]\nLAST_X=1100\n"));
        }
        ASSERT_EQ(chmod(real.fn_str(), 0600), 0);
        wxString linkTarget = c.relative ? wxString("../dotfiles/plotbook.conf") : real;
        if (c.chain) {
            ASSERT_EQ(symlink(real.fn_str(), home.Path("middle.conf").fn_str()), 0);
            linkTarget = home.Path("middle.conf");
        }
        ASSERT_EQ(symlink(linkTarget.fn_str(), ConfPath().fn_str()), 0);

        {
            LogCapture log;
            auto config = OpenAppConfig(kApp, kVendor);
            EXPECT_EQ(config->ReadLong("INIT/LAST_X", 0), 1100);
            config->Write("INIT/LAST_Y", 777L);
        }
        FrameSettings frame;
        frame.lastPath = "/saved/through/the/link";
        PlotData plot;
        ASSERT_EQ(SaveSettingsFile(kApp, kVendor, frame, plot), "");

        struct stat st {};
        ASSERT_EQ(lstat(ConfPath().fn_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
        if (c.chain) {
            ASSERT_EQ(lstat(home.Path("middle.conf").fn_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode));
        }
        wxFFile f(real, "r");
        wxString text;
        ASSERT_TRUE(f.IsOpened() && f.ReadAll(&text));
        EXPECT_NE(text.Find("LAST_Y=777"), wxNOT_FOUND) << text;
        EXPECT_NE(text.Find("LAST_PATH=/saved/through/the/link"), wxNOT_FOUND) << text;
        ASSERT_EQ(stat(real.fn_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(wxFileName::Exists(home.Path("dotfiles/plotbook.conf.damaged")), false);
        EXPECT_EQ(wxFileName::FileExists(ConfPath() + ".damaged"), c.damaged);
    }
}

// When no copy can be made the file stays as it is, byte for byte; the
// settings are read from the mended text and the error is said once.
TEST(AppConfig, ADamagedFileThatCannotBeCopiedIsLeftAsItIs)
{
    TempHome home;
    const wxString original = FixtureText("entry_without_name.conf");
    WriteConf(original);
    // A file-size limit fails the copy's write (permissions would not stop root).
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    LogCapture log;
    {
        auto config = OpenAppConfig(kApp, kVendor);
        EXPECT_EQ(config->ReadLong("INIT/LAST_Y", 0), 900);
        config->Write("INIT/LAST_X", 1000);
    }
    { auto again = OpenAppConfig(kApp, kVendor); }
    // A save says it failed rather than pretend.
    FrameSettings frame;
    PlotData plot;
    EXPECT_EQ(SaveSettingsFile(kApp, kVendor, frame, plot), "Unable to save preferences. (E4)");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(log.Texts(wxLOG_Error).size(), 1u) << log.Dump();
    EXPECT_TRUE(log.Contains(wxLOG_Error, "will not be saved")) << log.Dump();
    EXPECT_EQ(ReadConf(), original);
    EXPECT_FALSE(wxFileName::FileExists(ConfPath() + ".damaged"));
}

// A settings file reached through a link to a FIFO or a device: a save
// writes nothing, says why, and the special file stays what it was.
TEST(AppConfig, ASettingsFileThatIsNoRegularFileIsNotSaved)
{
    const struct {
        const char* name;
        mode_t type;
    } cases[] = {
        {"FIFO", S_IFIFO},
        // The null device's numbers, made in the test's own folder (root only).
        {"character device", S_IFCHR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        wxFileName::Mkdir(wxFileName(ConfPath()).GetPath(), 0700);
        const wxString special = home.Path("special");
        if (mknod(special.fn_str(), c.type | 0600, c.type == S_IFCHR ? makedev(1, 3) : 0) != 0) {
            ASSERT_EQ(c.type, S_IFCHR) << "mkfifo failed";
            std::printf("(no %s: making one needs root)\n", c.name);
            continue;
        }
        ASSERT_EQ(symlink(special.fn_str(), ConfPath().fn_str()), 0);
        const wxString message = "Unable to save preferences: " + special +
                                 " is not a regular file (a device, FIFO or socket). (E4)";
        EXPECT_EQ(AppConfigSaveRefusal(ConfPath()), message);
        {
            LogCapture log;
            auto config = OpenAppConfig(kApp, kVendor);  // would block if it opened the FIFO
            EXPECT_TRUE(config->Flush()) << "nothing to write yet";
            config->Write("INIT/LAST_X", 1000);
            EXPECT_FALSE(config->Flush());
            EXPECT_FALSE(config->Flush());
            EXPECT_EQ(log.Texts(wxLOG_Error), std::vector<wxString>{message}) << log.Dump();
        }  // closing writes nothing either
        FrameSettings frame;
        PlotData plot;
        EXPECT_EQ(SaveSettingsFile(kApp, kVendor, frame, plot), message);
        struct stat st {};
        ASSERT_EQ(lstat(special.fn_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, c.type) << "the special file was replaced";
        ASSERT_EQ(lstat(ConfPath().fn_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        // No temporary file is left beside either.
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::recursive_directory_iterator(home.dir))
            left.push_back(e.path().lexically_relative(home.dir).string());
        std::sort(left.begin(), left.end());
        const std::string folder = wxFileName(ConfPath()).GetDirs().Last().utf8_string();
        const std::vector<std::string> expected = {folder, folder + "/" + wxFileName(ConfPath()).GetFullName().utf8_string(),
                                                   "special"};
        EXPECT_EQ(left, expected);
    }
}

// ---- Settings of older versions ----

// Older settings from the texts of the per-user and machine-wide files
// (null: no file).
RegConfig OlderFromTexts(const char* user, const char* machine)
{
    std::unique_ptr<wxStringInputStream> u, m;
    if (user) u = std::make_unique<wxStringInputStream>(wxString::FromUTF8(user));
    if (machine) m = std::make_unique<wxStringInputStream>(wxString::FromUTF8(machine));
    return RegConfig::FromStreams(u.get(), m.get());
}

FrameSettings DefaultFolders()
{
    FrameSettings f;
    f.lastPath = f.mapPath = f.pointPath = f.satPath = f.satPatPath = "/docs";
    return f;
}

TEST(SettingsMigration, TheFourFoldersAndTheFontAreTakenWhereTheyAreGiven)
{
    // Faces the test machine has: a font it lacks would ask the desktop.
    const struct {
        const char* name;
        const char* user;
        const char* machine;
        const char* lastPath;
        const char* mapPath;
        const char* pointPath;
        const char* satPath;
        const char* font;  // expected description; null: the default font
    } cases[] = {
        {"no older settings", nullptr, nullptr, "/docs", "/docs", "/docs", "/docs", nullptr},
        {"point-list folder only", "[INIT]\nPointPath=/lists\n", nullptr, "/docs", "/docs", "/lists",
         "/docs", nullptr},
        {"everything",
         "[INIT]\nLAST_PATH=/saves\nMapPath=/maps\nPointPath=/lists\nSatPath=/tle\n"
         "SatPatPath=/pats\nFONTLABELS=DejaVu Serif Bold 13\n",
         nullptr, "/saves", "/maps", "/lists", "/tle", "DejaVu Serif Bold 13"},
        {"machine-wide fills what the user's lacks", "[INIT]\nPointPath=/mine\n",
         "[INIT]\nPointPath=/theirs\nSatPath=/srv/tle\nFONTLABELS=DejaVu Sans 9\n", "/docs",
         "/docs", "/mine", "/srv/tle", "DejaVu Sans 9"},
        {"empty font", "[INIT]\nFONTLABELS=\n", nullptr, "/docs", "/docs", "/docs", "/docs", nullptr},
        {"other keys ignored", "[INIT]\nLegendPos=0\n[Colours]\nGrid=255\n[MapQuest]\nMapType=3\n",
         nullptr, "/docs", "/docs", "/docs", "/docs", nullptr},
    };
    for (const auto& c : cases) {
        const PlotData defaults;
        FrameSettings frame = DefaultFolders();
        PlotData plot;
        plot.fontChanged = false;
        ReadOlderSettings(OlderFromTexts(c.user, c.machine), frame, plot);
        EXPECT_EQ(frame.lastPath, c.lastPath) << c.name;
        EXPECT_EQ(frame.mapPath, c.mapPath) << c.name;
        EXPECT_EQ(frame.pointPath, c.pointPath) << c.name;
        EXPECT_EQ(frame.satPath, c.satPath) << c.name;
        EXPECT_EQ(frame.satPatPath, "/docs") << c.name;  // never taken over
        EXPECT_EQ(frame.mapQuestType, 0) << c.name;
        EXPECT_EQ(plot.colourGrid.GetRGB(), defaults.colourGrid.GetRGB()) << c.name;
        EXPECT_EQ(plot.fileLegendPos, defaults.fileLegendPos) << c.name;
        const wxString font = c.font ? wxString(c.font) : defaults.labelFont.GetNativeFontInfoDesc();
        EXPECT_EQ(plot.labelFont.GetNativeFontInfoDesc(), font) << c.name;
        EXPECT_EQ(plot.fontChanged, c.font != nullptr) << c.name;
    }
}

// The whole take-over as the frame does it: older settings in files at their
// places, then the save that creates the configuration file.
class OlderSettingsFiles {
public:
    explicit OlderSettingsFiles(const TempHome& home) : home(home)
    {
        setenv("XDG_CONFIG_HOME", home.Path("xdg").utf8_str(), 1);
        setenv("XDG_CONFIG_DIRS", home.Path("xdg-sys").utf8_str(), 1);
    }
    ~OlderSettingsFiles()
    {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_CONFIG_DIRS");
    }
    void Write(const wxString& text)
    {
        const wxString path = RegConfig::UserFilePath(kApp, kVendor);
        wxFileName::Mkdir(wxFileName(path).GetPath(), 0777, wxPATH_MKDIR_FULL);
        wxFFile f(path, "w");
        ASSERT_TRUE(f.IsOpened());
        f.Write(text);
    }
    wxString Text() const
    {
        wxFFile f(RegConfig::UserFilePath(kApp, kVendor), "r");
        wxString text;
        if (f.IsOpened()) f.ReadAll(&text);
        return text;
    }
    const TempHome& home;
};

wxString MigrateAndSave(FrameSettings& frame, PlotData& plot)
{
    ReadOlderSettings(RegConfig::Open(kApp, kVendor), frame, plot);
    return SaveSettingsFile(kApp, kVendor, frame, plot);
}

TEST(SettingsMigration, AMissingConfigurationFolderIsMadeAndHoldsWhatWasTaken)
{
    TempHome home;
    OlderSettingsFiles older(home);
    const wxString lists = home.Path("lists");
    ASSERT_TRUE(wxFileName::Mkdir(lists));
    const wxString olderText = "[INIT]\nPointPath=$HOME/lists\nFONTLABELS=DejaVu Sans Bold 12\n"
                               "[Recent]\nfile1=/old/route.plotbook\n";
    older.Write(olderText);
    ASSERT_FALSE(wxFileName::DirExists(wxFileName(ConfPath()).GetPath()));

    FrameSettings frame = DefaultFolders();
    PlotData plot;
    ASSERT_EQ(MigrateAndSave(frame, plot), wxString());
    ASSERT_TRUE(wxFileName::FileExists(ConfPath()));
    const wxString conf = ReadConf();
    EXPECT_NE(conf.Find("PointPath=" + lists + "\n"), wxNOT_FOUND) << conf;
    EXPECT_EQ(conf.Find("route.plotbook"), wxNOT_FOUND) << conf;  // recent files not taken

    // What the next start reads from the new file.
    FrameSettings next;
    PlotData nextPlot;
    Load(next, nextPlot, home.Path("docs"));
    EXPECT_EQ(next.pointPath, lists);
    EXPECT_EQ(nextPlot.labelFont.GetNativeFontInfoDesc(), "DejaVu Sans Bold 12");
    // The older settings are left as they were.
    EXPECT_EQ(older.Text(), olderText);
}

TEST(SettingsMigration, AnUnwritableConfigurationFolderIsReportedAndTheOlderSettingsStay)
{
    TempHome home;
    OlderSettingsFiles older(home);
    const wxString olderText = "[INIT]\nPointPath=/lists\n";
    older.Write(olderText);

    // The configuration folder cannot be made (HOME is a plain file) ...
    const std::string file = home.dir + "/not-a-folder";
    {
        wxFFile f(file, "w");
        ASSERT_TRUE(f.IsOpened());
    }
    setenv("HOME", file.c_str(), 1);
    FrameSettings frame = DefaultFolders();
    PlotData plot;
    EXPECT_EQ(MigrateAndSave(frame, plot), "Unable to save preferences. (E2)");
    EXPECT_EQ(frame.pointPath, "/lists");  // taken for this run all the same
    setenv("HOME", home.dir.c_str(), 1);

    // ... or the file cannot be written in it.
    ASSERT_TRUE(wxFileName::Mkdir(ConfPath(), 0777, wxPATH_MKDIR_FULL));
    frame = DefaultFolders();
    EXPECT_EQ(MigrateAndSave(frame, plot), "Unable to save preferences. (E4)");
    EXPECT_EQ(older.Text(), olderText);
}

// The older settings' reader is bounded as the settings file is: a group
// header too deep for the toolkit's reader is passed over with its lines,
// and of a file too large only the lines within the first 256 KiB count.
TEST(SettingsMigration, DeepGroupsAndOversizedFilesAreBounded)
{
    const std::string head = "[INIT]\nPointPath=/lists\n";
    const auto deep = [](size_t levels) {
        std::string header = "[INIT";
        for (size_t i = 1; i < levels; ++i) header += "/a";
        return header + "]\n";
    };
    const struct {
        const char* name;
        std::string text;
        const char* satPath;  // what the line after the damage gives
    } cases[] = {
        {"a group 65 levels deep", head + deep(65) + "SatPath=/deep\n[INIT]\nSatPath=/sat\n", "/sat"},
        {"a group 64 levels deep is read", head + deep(64) + "x=1\n[INIT]\nSatPath=/sat\n", "/sat"},
        {"a group 1,000,000 levels deep", head + deep(1000000) + "SatPath=/deep\n", "/docs"},
        {"a value of 300 KiB", head + "MapPath=" + std::string(300 * 1024, 'x') + "\nSatPath=/sat\n",
         "/docs"},
        // Found by fuzzing: a character past U+10FFFF stopped the reader on
        // an assertion. Such bytes are no UTF-8: from that line on, the text
        // is read in the fallback 8-bit encoding, as every reader reads it.
        {"bytes that decode past U+10FFFF", head + "[\xF4\xB6\xB7\xB6T][/INIT]1\n[IT`\x14]\n[INIT]\nSatPath=/s\xF4\xB6\xB7\xB6\n",
         "/s\xC3\xB4\xC2\xB6\xC2\xB7\xC2\xB6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wxMemoryInputStream in(c.text.data(), c.text.size());
        FrameSettings frame = DefaultFolders();
        PlotData plot;
        ReadOlderSettings(RegConfig::FromStreams(&in, nullptr), frame, plot);
        EXPECT_EQ(frame.pointPath, "/lists");
        EXPECT_EQ(frame.mapPath, "/docs");
        EXPECT_EQ(frame.satPath, wxString::FromUTF8(c.satPath));
    }
}

TEST(AppSettings, TheFileIsReadableByItsUserOnly)
{
    TempHome home;
    FrameSettings frame;
    PlotData plot;
    ASSERT_EQ(SaveSettingsFile(kApp, kVendor, frame, plot), "");
    struct stat st {};
    ASSERT_EQ(stat(ConfPath().fn_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A file left readable by others by an earlier version is narrowed.
    ASSERT_EQ(chmod(ConfPath().fn_str(), 0644), 0);
    ASSERT_EQ(SaveSettingsFile(kApp, kVendor, frame, plot), "");
    ASSERT_EQ(stat(ConfPath().fn_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// ---- One rule for group headers ----

// The program's settings and the older ones resolve a header alike, as the
// toolkit's reader (the reference) resolves it.
TEST(SettingsGroups, BothReadersResolveAHeaderAsTheToolkitDoes)
{
    const struct {
        const char* header;
        const char* group;  // "" for the top
    } cases[] = {
        {"INIT", "INIT"},
        {"/INIT/", "INIT"},
        {"a//b", "a/b"},
        {"a/../b", "b"},
        {"../INIT", "INIT"},       // climbs no further than the top
        {"a/b/../../..", ""},
        {"Recent/..", ""},
        {"a/b/..", "a"},
        {"a/./b", "a/.b"},         // the reader keeps the dot of "." with the next part
        {"./x", ".x"},
        {"a/.", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        const wxString key = wxString(c.group).empty() ? wxString("k") : wxString(c.group) + "/k";
        wxString resolved;
        for (const wxString& part : ResolveConfigGroupPath(c.header)) resolved << (resolved.empty() ? "" : "/") << part;
        EXPECT_EQ(resolved, c.group);
        const wxString text = wxString("[") + c.header + "]\nk=v\n";
        wxLogNull quiet;  // the toolkit warns of a ".." at the top
        {
            wxStringInputStream in(text);
            wxFileConfig reference(in);
            EXPECT_EQ(reference.Read(key, "none"), "v");
        }
        EXPECT_EQ(OlderFromTexts(text.utf8_str(), nullptr).Read(key, wxString("none")), "v");
        // The program's own file: a header naming a group met before joins it.
        const wxString twice = wxString("[") + c.group + "]\nj=w\n" + text;
        wxArrayString problems;
        const wxString mended = Mended(twice, &problems);
        EXPECT_EQ(mended == twice, wxString(c.group).empty()) << mended;
        wxStringInputStream in(mended);
        wxFileConfig own(in);
        EXPECT_EQ(own.Read(key, "none"), "v");
    }
}

}  // namespace
