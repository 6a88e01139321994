// The older settings read from INI-style files: per user before
// machine-wide, key by key; every encoding the text source reads, damaged
// units and all; environment references expanded, within a bound; damaged
// lines passed over; the files never written.
#include "common/LogCapture.h"

#include "RegConfig.h"

#include <gtest/gtest.h>

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

const wxString kApp = "Plotbook-Flat";
const wxString kVendor = "Quillabar Software";

// Sets an environment variable for the life of the object.
class EnvVar {
public:
    EnvVar(const char* name, const wxString& value) : name(name)
    {
        if (const char* old = std::getenv(name)) previous = old, hadValue = true;
        setenv(name, value.utf8_str(), 1);
    }
    ~EnvVar()
    {
        if (hadValue)
            setenv(name, previous.c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    std::string previous;
    bool hadValue = false;
};

class TempDir {
public:
    TempDir()
    {
        char tmpl[] = "/tmp/pbf-reg-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~TempDir() { wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE); }
    wxString Path(const wxString& rel) const { return dir + "/" + rel; }
    wxString dir;
};

void WriteFile(const wxString& path, const std::string& bytes)
{
    wxFileName::Mkdir(wxFileName(path).GetPath(), 0777, wxPATH_MKDIR_FULL);
    wxFFile f(path, "wb");
    ASSERT_TRUE(f.IsOpened()) << path;
    f.Write(bytes.data(), bytes.size());
}

std::string ReadBytes(const wxString& path)
{
    wxFFile f(path, "rb");
    std::string out;
    if (!f.IsOpened()) return out;
    char buf[4096];
    size_t n;
    while ((n = f.Read(buf, sizeof buf)) > 0) out.append(buf, n);
    return out;
}

// Older settings from the bytes of the two files (null: no file).
RegConfig FromTexts(const char* user, const char* machine)
{
    std::unique_ptr<wxMemoryInputStream> u, m;
    if (user) u = std::make_unique<wxMemoryInputStream>(user, std::strlen(user));
    if (machine) m = std::make_unique<wxMemoryInputStream>(machine, std::strlen(machine));
    return RegConfig::FromStreams(u.get(), m.get());
}

TEST(RegConfig, EachKeyComesFromTheUserBeforeTheMachine)
{
    const RegConfig reg = FromTexts("[INIT]\nPointPath=/home/u/lists\nMapPath=\n",
                                    "[INIT]\nPointPath=/srv/lists\nSatPath=/srv/tle\n"
                                    "MapPath=/srv/maps\n[Other]\nX=1\n");
    EXPECT_TRUE(reg.HasSettings());
    const struct {
        const char* key;
        bool found;
        const char* value;
    } cases[] = {
        {"INIT/PointPath", true, "/home/u/lists"},  // both: the user's
        {"INIT/SatPath", true, "/srv/tle"},         // machine-wide only
        {"INIT/MapPath", true, ""},                 // the user's empty value holds
        {"Other/X", true, "1"},
        {"INIT/LAST_PATH", false, "unchanged"},
        {"INIT", false, "unchanged"},               // a group is not a value
        {"Recent/file1", false, "unchanged"},
    };
    for (const auto& c : cases) {
        wxString value = "unchanged";
        EXPECT_EQ(reg.Read(c.key, &value), c.found) << c.key;
        EXPECT_EQ(value, wxString::FromUTF8(c.value)) << c.key;
        EXPECT_EQ(reg.Read(c.key, wxString("default")),
                  c.found ? wxString::FromUTF8(c.value) : wxString("default"))
            << c.key;
    }
}

TEST(RegConfig, NoFilesOrEmptyOnesHoldNoSettings)
{
    const RegConfig none;
    wxString value = "x";
    EXPECT_FALSE(none.HasSettings());
    EXPECT_FALSE(none.Read("INIT/PointPath", &value));
    EXPECT_EQ(value, "x");
    EXPECT_FALSE(FromTexts(nullptr, nullptr).HasSettings());
    EXPECT_FALSE(FromTexts("", "\n\n; only a comment\n[INIT]\n").HasSettings());
    EXPECT_TRUE(FromTexts(nullptr, "[INIT]\nSatPath=/srv\n").HasSettings());
    EXPECT_FALSE(RegConfig::FromFiles("/nonexistent/registry.ini", "").HasSettings());
}

TEST(RegConfig, EnvironmentReferencesAreExpanded)
{
    EnvVar var("PBF_REG_TEST_DIR", "/data/maps");
    const RegConfig reg =
        FromTexts("[INIT]\nMapPath=$PBF_REG_TEST_DIR/world\nPointPath=${PBF_REG_TEST_DIR}\n"
                  "SatPath=/plain\n",
                  nullptr);
    EXPECT_EQ(reg.Read("INIT/MapPath", wxString()), "/data/maps/world");
    EXPECT_EQ(reg.Read("INIT/PointPath", wxString()), "/data/maps");
    EXPECT_EQ(reg.Read("INIT/SatPath", wxString()), "/plain");

    // Each form once, left to right; what is not a whole reference to a set
    // variable stays as written, and a value is not expanded twice.
    EnvVar self("PBF_REG_TEST_SELF", "$PBF_REG_TEST_DIR");
    unsetenv("PBF_REG_TEST_UNSET");
    const struct {
        const char* stored;
        const char* read;
    } cases[] = {
        {"$(PBF_REG_TEST_DIR)/a", "/data/maps/a"},
        {"x$PBF_REG_TEST_DIR$PBF_REG_TEST_DIR", "x/data/maps/data/maps"},
        {"$PBF_REG_TEST_UNSET/a", "$PBF_REG_TEST_UNSET/a"},
        {"${PBF_REG_TEST_DIR/a", "${PBF_REG_TEST_DIR/a"},
        {"$(PBF_REG_TEST_DIR}", "$(PBF_REG_TEST_DIR}"},
        {"$(${PBF_REG_TEST_DIR})", "$(/data/maps)"},
        {"$PBF_REG_TEST_SELF", "$PBF_REG_TEST_DIR"},
        {"cost $5 $", "cost $5 $"},
    };
    for (const auto& c : cases) {
        const RegConfig one = FromTexts((std::string("[INIT]\nMapPath=") + c.stored + "\n").c_str(), nullptr);
        EXPECT_EQ(one.Read("INIT/MapPath", wxString()), c.read) << c.stored;
    }
    // Found by fuzzing: values full of nested "$(" took seconds to expand.
    const RegConfig nested =
        RegConfig::FromFiles(PBF_TEST_DATA_DIR "/registry/nested-dollar-brackets-slow-to-expand.ini", "");
    EXPECT_TRUE(nested.Read("INIT/MapPath", wxString()).StartsWith("$(h"));
}

// An expansion past the bound keeps the value as written and says so, by
// key; one within it is made whole.
TEST(RegConfig, AnExpansionTooLongKeepsTheValueAsWritten)
{
    const size_t limit = RegConfig::kMaxExpandedLength;
    // The variable's name is short so that the value fits in the file.
    EnvVar big("B", wxString(100 * 1000, 'b'));
    EnvVar quarter("PBF_REG_TEST_QUARTER", wxString(limit / 4, 'q'));
    std::string manyRefs;
    for (int i = 0; i < 120000; ++i) manyRefs += "$B";
    std::string fourRefs;
    for (int i = 0; i < 4; ++i) fourRefs += "${PBF_REG_TEST_QUARTER}";
    const struct {
        const char* name;
        std::string stored;
        bool expanded;
    } cases[] = {
        {"120,000 references to a 100 KB variable", manyRefs, false},
        {"one reference to a 100 KB variable", "/a/${B}", false},
        {"exactly the bound", fourRefs, true},
        {"one character past the bound, before the references", "x" + fourRefs, false},
        {"one character past the bound, after them", fourRefs + "x", false},
        {"a long value without references", std::string(limit + 10, 'v'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const std::string text = "[INIT]\nMapPath=" + c.stored + "\n";
        wxMemoryInputStream in(text.data(), text.size());
        const RegConfig reg = RegConfig::FromStreams(&in, nullptr);
        const wxString value = reg.Read("INIT/MapPath", wxString());
        if (c.expanded) {
            EXPECT_LE(value.length(), std::max(limit, c.stored.size()));
            EXPECT_EQ(value.find('$'), wxString::npos);
            EXPECT_TRUE(log.Records().empty()) << log.Dump();
        } else {
            EXPECT_TRUE(value == wxString::FromUTF8(c.stored)) << "not kept as written";
            EXPECT_TRUE(log.Has(wxLOG_Warning,
                                wxString::Format("The older setting INIT/MapPath would be longer than "
                                                 "%zu characters with its environment variables "
                                                 "expanded: it is kept as written.",
                                                 std::max(limit, c.stored.size()))))
                << log.Dump();
        }
    }
}

// Every encoding reads through the text source: a damaged unit spoils its
// own character only, and a NUL its own line.
TEST(RegConfig, DamagedEncodingsLoseOnlyWhatIsDamaged)
{
    const auto utf16be = [](const std::u16string& s) {
        std::string out = "\xFE\xFF";
        for (char16_t c : s) out += static_cast<char>(c >> 8), out += static_cast<char>(c & 0xFF);
        return out;
    };
    const auto utf32le = [](const std::u32string& s) {
        std::string out("\xFF\xFE\0\0", 4);
        for (char32_t c : s)
            for (int k = 0; k < 4; ++k) out += static_cast<char>((c >> (8 * k)) & 0xFF);
        return out;
    };
    const struct {
        const char* name;
        std::string bytes;     // empty: the fixture of that name
        const char* mapPath;   // null: no such key
    } cases[] = {
        {"utf16-lone-surrogate.ini", "", "/maps/\xef\xbf\xbdx"},
        {"utf16-odd-last-byte.ini", "", nullptr},
        {"nul-in-the-middle.ini", "", nullptr},
        {"UTF-16 BE", utf16be(u"[INIT]\r\nPointPath=/home/u/lists\r\nSatPath=/srv/tle\r\nMapPath=/home/u/Z\u00fcrich\r\n"),
         "/home/u/Z\xc3\xbcrich"},
        {"UTF-32 LE with a value past U+10FFFF",
         utf32le(U"[INIT]\nPointPath=/home/u/lists\nMapPath=/m\U0010FFFF") + std::string("\0\0\x11\0", 4) +
             utf32le(U"\nSatPath=/srv/tle\n").substr(4),
         "/m\xf4\x8f\xbf\xbf\xef\xbf\xbd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        RegConfig reg;
        if (c.bytes.empty()) {
            reg = RegConfig::FromFiles(wxString(PBF_TEST_DATA_DIR "/registry/") + c.name, "");
        } else {
            wxMemoryInputStream in(c.bytes.data(), c.bytes.size());
            reg = RegConfig::FromStreams(&in, nullptr);
        }
        EXPECT_EQ(reg.Read("INIT/PointPath", wxString()), "/home/u/lists");
        EXPECT_EQ(reg.Read("INIT/SatPath", wxString()), "/srv/tle");
        wxString mapPath = "none";
        EXPECT_EQ(reg.Read("INIT/MapPath", &mapPath), c.mapPath != nullptr);
        if (c.mapPath) {
            EXPECT_EQ(mapPath, wxString::FromUTF8(c.mapPath));
        }
        EXPECT_TRUE(log.Records().empty()) << log.Dump();
    }
    // The keys after a NUL are all there.
    const RegConfig nul = RegConfig::FromFiles(PBF_TEST_DATA_DIR "/registry/nul-in-the-middle.ini", "");
    EXPECT_EQ(nul.Read("Recent/file1", wxString()), "/r/a.plotbook");
}

TEST(RegConfig, DamagedLinesArePassedOverQuietly)
{
    LogCapture log;
    const RegConfig reg =
        FromTexts("[INIT\nno equals sign here\n[]\n[/]\n[a/../b]\n[x]]\n[\\\n=no name\n  =1\n\\=2\n"
                  " \\ = 3\na/b=4\nc\\\n\\\n[INIT]\nPointPath=/a/b\n=no name\nMapPath=/c\n",
                  nullptr);
    EXPECT_EQ(reg.Read("INIT/PointPath", wxString()), "/a/b");
    EXPECT_EQ(reg.Read("INIT/MapPath", wxString()), "/c");
    EXPECT_TRUE(log.Records().empty()) << log.Dump();
    // A group named twice, or with slashes around its name, is one group.
    const RegConfig twice = FromTexts("[/INIT/]\nMapPath=/m\n[Recent]\nfile1=/r\n[INIT]\nSatPath=/s\n"
                                      "MapPath=/later\n[Recent]\n[../INIT]\nLAST_PATH=/out\n[recent]\nFILE1=/x\n",
                                      nullptr);
    EXPECT_EQ(twice.Read("INIT/MapPath", wxString()), "/m");  // the first value of a name
    EXPECT_EQ(twice.Read("INIT/SatPath", wxString()), "/s");
    EXPECT_EQ(twice.Read("Recent/file1", wxString()), "/r");
    // ".." climbs, as in the program's own settings (ConfigGroupPath.h).
    EXPECT_EQ(twice.Read("INIT/LAST_PATH", wxString("none")), "/out");
    // Files found by fuzzing that stopped the toolkit's parser.
    const RegConfig found = RegConfig::FromFiles(PBF_TEST_DATA_DIR "/registry/duplicate-groups.ini", "");
    EXPECT_EQ(found.Read("Recent/MapPath", wxString()), wxGetHomeDir() + "/maps");
    const RegConfig cases = RegConfig::FromFiles(PBF_TEST_DATA_DIR "/registry/groups-differing-in-case.ini", "");
    EXPECT_FALSE(cases.HasSettings());
    // Names of nothing but byte-order marks reached the toolkit empty.
    const RegConfig marks =
        RegConfig::FromFiles(PBF_TEST_DATA_DIR "/registry/mark-at-a-line-start-made-an-empty-name.ini", "");
    EXPECT_EQ(marks.Read("INIT/PointPath", wxString()), "/a/b");
    EXPECT_TRUE(log.Records().empty()) << log.Dump();
    // A file that is not UTF-8 is read in the 8-bit encoding, not dropped.
    const RegConfig latin = FromTexts("[INIT]\nPointPath=/home/Z\xfcrich\n", nullptr);
    EXPECT_TRUE(latin.HasSettings());
    EXPECT_TRUE(latin.Read("INIT/PointPath", wxString()).StartsWith("/home/Z")) << log.Dump();
}

TEST(RegConfig, FilesAreFoundAtTheDocumentedPlacesAndNeverWritten)
{
    TempDir tmp;
    EnvVar home("HOME", tmp.Path("home"));
    EnvVar configHome("XDG_CONFIG_HOME", tmp.Path("user"));
    // The first machine-wide folder has no file: the second one's is taken.
    EnvVar configDirs("XDG_CONFIG_DIRS", tmp.Path("sys1") + ":" + tmp.Path("sys2"));

    const wxString userFile = RegConfig::UserFilePath(kApp, kVendor);
    EXPECT_EQ(userFile, tmp.Path("user/Quillabar Software/Plotbook-Flat/registry.ini"));
    EXPECT_EQ(RegConfig::MachineFilePath(kApp, kVendor),
              tmp.Path("sys1/Quillabar Software/Plotbook-Flat/registry.ini"));
    EXPECT_FALSE(RegConfig::Open(kApp, kVendor).HasSettings());

    const std::string userText = "[INIT]\nPointPath=/home/u/Z\xc3\xbcrich\n";
    const std::string machineText = "[INIT]\nPointPath=/srv/lists\nSatPath=/srv/tle\n";
    WriteFile(userFile, userText);
    const wxString machineFile = tmp.Path("sys2/Quillabar Software/Plotbook-Flat/registry.ini");
    WriteFile(machineFile, machineText);
    EXPECT_EQ(RegConfig::MachineFilePath(kApp, kVendor), machineFile);
    const wxDateTime userTime = wxFileName(userFile).GetModificationTime();
    {
        const RegConfig reg = RegConfig::Open(kApp, kVendor);
        EXPECT_TRUE(reg.HasSettings());
        EXPECT_EQ(reg.Read("INIT/PointPath", wxString()), wxString::FromUTF8("/home/u/Z\xc3\xbcrich"));
        EXPECT_EQ(reg.Read("INIT/SatPath", wxString()), "/srv/tle");
    }
    // Closing writes nothing back.
    EXPECT_EQ(ReadBytes(userFile), userText);
    EXPECT_EQ(ReadBytes(machineFile), machineText);
    EXPECT_EQ(wxFileName(userFile).GetModificationTime(), userTime);

    // Without XDG_CONFIG_HOME the per-user file is under ~/.config.
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(RegConfig::UserFilePath(kApp, kVendor),
              tmp.Path("home/.config/Quillabar Software/Plotbook-Flat/registry.ini"));
}

}  // namespace
