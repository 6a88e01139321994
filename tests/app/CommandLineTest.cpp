// The program's command line: usage, the one optional file, normalisation.
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <cstdlib>

namespace {

// Each case sends an argument list through Parse, which hands it to ParseCommandLine with the logo
// and a temporary folder, then checks the result's run flag, exit status, usage text and start-up
// file. The fixture makes a new folder for every test, holding one point file and an empty
// subfolder, so that relative, dotted and home paths lead to something that exists. The folder
// goes in as an argument; no test changes the process's working directory.
const wxString kLogo = "Plotbook-Flat version 1.5 by Quillabar Software\n";

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = wxFileName::CreateTempFileName("pbf-cmdline");
        // CreateTempFileName reserves the unique name by creating an empty file, which has to go
        // before a folder can take that name.
        wxRemoveFile(dir);
        ASSERT_TRUE(wxFileName::Mkdir(dir, 0700, wxPATH_MKDIR_FULL));
        ASSERT_TRUE(wxFileName::Mkdir(dir + "/sub", 0700));
        file = dir + "/points.plotbook";
        // The local wxFFile closes when SetUp returns, so the text is on disk before a test body
        // runs.
        wxFFile f(file, "w");
        ASSERT_TRUE(f.IsOpened());
        f.Write("-33.8, 151.2\n");
    }
    void TearDown() override { wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE); }

    CommandLineResult Parse(std::vector<wxString> rest)
    {
        // Argument 0 is the program's name, so Parse({"-x"}) passes {"Plotbook-Flat", "-x"}.
        rest.insert(rest.begin(), "Plotbook-Flat");
        return ParseCommandLine(rest, kLogo, dir);
    }

    wxString dir;
    wxString file;
};

TEST_F(CommandLineTest, NoArgumentsRunsWithoutAFile)
{
    const CommandLineResult r = Parse({});
    EXPECT_TRUE(r.run);
    EXPECT_TRUE(r.startupFile.empty());
    EXPECT_TRUE(r.usage.empty());
}

TEST_F(CommandLineTest, HelpSwitchShowsUsageHeadedByTheLogo)
{
    for (const wxString sw : {"-h", "--help"}) {
        SCOPED_TRACE(sw.ToStdString());
        const CommandLineResult r = Parse({sw});
        EXPECT_FALSE(r.run);
        EXPECT_EQ(r.exitStatus, 0);  // asked for: no failure
        EXPECT_TRUE(r.usage.StartsWith(kLogo)) << r.usage;
        EXPECT_NE(r.usage.Find("displays this help on the command line parameters"), wxNOT_FOUND);
        EXPECT_NE(r.usage.Find("input file"), wxNOT_FOUND);
    }
    // The switch wins even with a file beside it.
    EXPECT_FALSE(Parse({file, "-h"}).run);
}

TEST_F(CommandLineTest, BadCommandLinesShowUsage)
{
    // Two files, an unknown switch, an unknown long option.
    const std::vector<std::vector<wxString>> cases = {
        {file, file}, {"-x"}, {"--verbose"}, {file, "-q"}};
    for (const auto& c : cases) {
        const CommandLineResult r = Parse(c);
        EXPECT_FALSE(r.run) << c.size();
        // Status 1 tells a refused command line from requested help, which shows the same usage
        // with status 0.
        EXPECT_EQ(r.exitStatus, 1) << c.size();
        EXPECT_TRUE(r.usage.StartsWith(kLogo));
        EXPECT_TRUE(r.startupFile.empty());
    }
}

TEST_F(CommandLineTest, ExistingFileIsKeptAsAbsolutePath)
{
    const CommandLineResult r = Parse({file});
    EXPECT_TRUE(r.run);
    EXPECT_EQ(r.startupFile, file);
}

TEST_F(CommandLineTest, RelativePathsAreMadeAbsoluteAgainstTheCurrentFolder)
{
    // Each form must end as the very string in file: in "sub/./../points.plotbook" the dot drops
    // out and ".." cancels "sub", leaving dir + "/points.plotbook".
    const struct {
        const char* arg;
    } cases[] = {{"points.plotbook"}, {"./points.plotbook"}, {"sub/../points.plotbook"},
                 {"sub/./../points.plotbook"}};
    for (const auto& c : cases) {
        const CommandLineResult r = Parse({c.arg});
        EXPECT_TRUE(r.run) << c.arg;
        EXPECT_EQ(r.startupFile, file) << c.arg;
        EXPECT_TRUE(wxFileName(r.startupFile).IsAbsolute()) << c.arg;
    }
}

TEST_F(CommandLineTest, TildeIsTheHomeFolder)
{
    const wxString home = wxGetHomeDir();
    const wxString name = wxFileName(file).GetFullName();
    // Only meaningful when the file can be reached from home; point HOME at
    // the temporary folder for this case.
    const wxString oldHome = home;
    // HOME belongs to the whole process, so it is put back right after the parse; later tests
    // would otherwise see a folder that TearDown has removed.
    wxSetEnv("HOME", dir);
    const CommandLineResult r = Parse({"~/" + name});
    wxSetEnv("HOME", oldHome);
    EXPECT_TRUE(r.run);
    EXPECT_EQ(r.startupFile, file);
}

TEST_F(CommandLineTest, MissingFileIsDroppedSilently)
{
    // Unlike a bad switch, a missing file still lets the program run, just without a start-up
    // file.
    const CommandLineResult r = Parse({"no-such-file.plotbook"});
    EXPECT_TRUE(r.run);
    EXPECT_TRUE(r.startupFile.empty());
    EXPECT_TRUE(r.usage.empty());
}

TEST_F(CommandLineTest, FolderPassesTheExistenceTest)
{
    const CommandLineResult r = Parse({"sub"});
    EXPECT_TRUE(r.run);
    EXPECT_EQ(r.startupFile, dir + "/sub");
}

}  // namespace
