#include "qwxFileCommon.h"

#include "common/LogCapture.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <random>

#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/stdpaths.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

using namespace testfiles;

namespace {

void Touch(const fs::path& p, const std::string& content = "x")
{
    std::ofstream(p) << content;
}

// Runs a test body with another current directory.
class CwdGuard {
public:
    explicit CwdGuard(const wxString& dir) : old(wxGetCwd()) { wxSetWorkingDirectory(dir); }
    ~CwdGuard() { wxSetWorkingDirectory(old); }
private:
    wxString old;
};

} // namespace

TEST(FileCommon, PathPartsOfAbsolutePaths)
{
    EXPECT_EQ(GetFileFolder("/data/maps/track.Plotbook.TXT"), "/data/maps");
    EXPECT_EQ(GetFileFullName("/data/maps/track.Plotbook.TXT"), "track.Plotbook.TXT");
    EXPECT_EQ(GetFileExt("/data/maps/track.Plotbook.TXT"), "TXT");
    EXPECT_EQ(GetFileExt("/data/maps/track"), "");
    EXPECT_EQ(GetFileExt("/data/maps.old/track"), "");
    EXPECT_EQ(GetFileExt("/data/.hidden"), "");
    EXPECT_EQ(GetFileExt("/data/route.gpx"), "gpx");
    EXPECT_EQ(GetFileFolder("/data/x/../y/./z.kml"), "/data/y");
    EXPECT_EQ(GetFileFolder("/z.kml"), "/");
    EXPECT_EQ(GetFileFullName("/z.kml"), "z.kml");
}

TEST(FileCommon, PathPartsAreMadeAbsolute)
{
    TempDir dir;
    CwdGuard cwd(dir.Str());
    wxString here = wxGetCwd();
    EXPECT_EQ(GetFileFolder("list.csv"), here);
    EXPECT_EQ(GetFileFolder("sub/../list.csv"), here);
    EXPECT_EQ(GetFileFullName("sub/list.csv"), "list.csv");
    EXPECT_EQ(GetFileExt("sub/list.csv"), "csv");
}

TEST(FileCommon, PathPartsDoNotExpandVariables)
{
    // '$' is an ordinary file-name character; the path must stay where it is.
    setenv("PBF_H1_VAR", "/elsewhere", 1);
    EXPECT_EQ(GetFileFolder("/data/$PBF_H1_VAR/a.txt"), "/data/$PBF_H1_VAR");
    EXPECT_EQ(GetFileFullName("/data/${PBF_H1_VAR}.txt"), "${PBF_H1_VAR}.txt");
    unsetenv("PBF_H1_VAR");
}

TEST(FileCommon, PathPartsOfEmptyPathAreEmpty)
{
    EXPECT_EQ(GetFileFolder(""), "");
    EXPECT_EQ(GetFileFullName(""), "");
    EXPECT_EQ(GetFileExt(""), "");
}

TEST(FileCommon, StripFileExt)
{
    struct Case { const char* path; const char* suffix; const char* out; } cases[] = {
        {"/maps.old/track", "", "/maps.old/track"},
        {".hidden", "", ".hidden"},
        {"name.plotbook.txt", "", "name.plotbook"},
        {"name.plotbook", ".plotbook", "name"},
        {"name.plotbook.txt", ".plotbook", "name"},
        {"name.", "", "name"},
        {"name...", "", "name"},            // cut at the last dot, then the dots go
        {"/a/b/name.kml", "", "/a/b/name"},
        {"name.kml", ".plotbook", "name.kml"},                  // suffix absent: whole path
        {".plotbook.txt", ".plotbook", ".plotbook.txt"},        // suffix only at 0
        {"/x.plotbook/name.txt", ".plotbook", "/x.plotbook/name.txt"}, // only before the separator
        {"/x.plotbook/name.txt..", ".plotbook", "/x.plotbook/name.txt"},
        {"", "", ""},
        {"plain", "", "plain"},
        {"a\\b.c", "", "a\\b"},             // a backslash is no separator here
    };
    for (const Case& c : cases)
        EXPECT_EQ(StripFileExt(c.path, c.suffix), wxString(c.out)) << c.path << " | " << c.suffix;
    // Default argument: no suffix.
    EXPECT_EQ(StripFileExt("a.b"), "a");
    // The two-step use for a double extension.
    EXPECT_EQ(StripFileExt(StripFileExt("/d/trip.plotbook.txt"), ".plotbook"), "/d/trip");
}

TEST(FileCommon, DefaultFolderWalksUpToAnExistingFolder)
{
    TempDir dir;
    fs::create_directories(dir.Path("a"));
    const wxString docs = wxStandardPaths::Get().GetAppDocumentsDir();

    EXPECT_EQ(GetDefaultFolder(dir.Str("a")), dir.Str("a"));
    EXPECT_EQ(GetDefaultFolder(dir.Str("a/b/c")), dir.Str("a"));
    EXPECT_EQ(GetDefaultFolder(""), docs);
    EXPECT_EQ(GetDefaultFolder("/"), docs);
    EXPECT_EQ(GetDefaultFolder("/pbf-h1-no-such-root/x/y"), docs);
    {
        CwdGuard cwd(dir.Str());
        EXPECT_EQ(GetDefaultFolder("a"), docs);    // relative: not rooted
    }
    // A regular file on the way is no folder.
    Touch(dir.Path("file"));
    EXPECT_EQ(GetDefaultFolder(dir.Str("file/sub")), dir.Str());
}

TEST(FileCommon, CanWriteFileChecksInOrder)
{
    TempDir dir;
    LogCapture log;

    EXPECT_TRUE(CanWriteFile(wxFileName(dir.Str("new.plotbook"))));
    Touch(dir.Path("old.plotbook"));
    EXPECT_TRUE(CanWriteFile(wxFileName(dir.Str("old.plotbook"))));
    EXPECT_TRUE(log.Records().empty()) << log.Dump();

    EXPECT_FALSE(CanWriteFile(wxFileName()));
    EXPECT_TRUE(log.Has(wxLOG_Error, "Error - invalid filename:\n\n")) << log.Dump();
    log.Clear();

    wxString missing = dir.Str("missing/out.kml");
    EXPECT_FALSE(CanWriteFile(wxFileName(missing)));
    EXPECT_TRUE(log.Has(wxLOG_Error, "Error - folder does not exist:\n" + missing + "\n")) << log.Dump();
    log.Clear();

    // Running as root, file modes cannot make a folder unwritable; a regular
    // file in the folder's place makes the path unusable instead.
    Touch(dir.Path("plain"));
    wxString under = dir.Str("plain/out.kml");
    EXPECT_FALSE(CanWriteFile(wxFileName(under)));
    EXPECT_TRUE(log.Has(wxLOG_Error, "Error - folder does not exist:\n" + under + "\n")) << log.Dump();
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].func, "CanWriteFile");
}

TEST(FileCommon, CanWriteFileTakesRelativeNamesFromTheCurrentFolder)
{
    TempDir dir;
    CwdGuard cwd(dir.Str());
    LogCapture log;
    EXPECT_TRUE(CanWriteFile(wxFileName("rel.csv")));
    EXPECT_FALSE(CanWriteFile(wxFileName("nope/rel.csv")));
    EXPECT_TRUE(log.Contains(wxLOG_Error, "Error - folder does not exist:\n")) << log.Dump();
    EXPECT_TRUE(log.Contains(wxLOG_Error, "/nope/rel.csv\n")) << log.Dump();
}

TEST(FileCommon, FileMessagesAreExact)
{
    LogCapture log;
    const wxString path = "/data/100% sure/list.plotbook";
    OpenFailedMessage(path);
    FileNotFoundMessage(path);
    FileWriteErrorMessage(path);
    ASSERT_EQ(log.Records().size(), 3u) << log.Dump();
    EXPECT_EQ(log.Records()[0].level, wxLOG_Error);
    EXPECT_EQ(log.Records()[0].text, "Error - Failed to open file:\n" + path);
    EXPECT_EQ(log.Records()[0].func, "OpenFailedMessage");
    EXPECT_EQ(log.Records()[1].text, "Error - File not found:\n" + path);
    EXPECT_EQ(log.Records()[1].func, "FileNotFoundMessage");
    EXPECT_EQ(log.Records()[2].text, "Error Writing to File:\n" + path);
    EXPECT_EQ(log.Records()[2].func, "FileWriteErrorMessage");
}

TEST(FileCommon, WriteUtf8BomWritesThreeBytesAtThePosition)
{
    TempDir dir;
    wxString path = dir.Str("bom.txt");
    {
        wxFFile f(path, "w");
        ASSERT_TRUE(f.IsOpened());
        EXPECT_EQ(WriteUtf8Bom(f), 3u);
        f.Write(wxString("-33.5,151.2\n"), wxConvUTF8);
    }
    std::ifstream in(dir.Path("bom.txt"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "\xEF\xBB\xBF-33.5,151.2\n");

    // Read-only stream: nothing written.
    wxFFile ro(path, "r");
    ASSERT_TRUE(ro.IsOpened());
    LogCapture quiet;
    EXPECT_LT(WriteUtf8Bom(ro), 3u);
}

TEST(FileCommon, ReadBlockSizeFollowsWhatIsLeftOfTheFile)
{
    TempDir dir;
    const std::string path = dir.Write("ten.txt", "0123456789");
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadBlockSize(f, 1 << 20), 11u);   // one short read tells the end
    char four[4];
    ASSERT_EQ(std::fread(four, 1, 4, f), 4u);
    EXPECT_EQ(ReadBlockSize(f, 1 << 20), 7u);
    EXPECT_EQ(ReadBlockSize(f, 5), 5u);          // larger than the cap
    EXPECT_EQ(ReadBlockSize(f, 0), 1u);          // never 0
    std::fclose(f);

    // A pipe has no size to go by.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    FILE* p = fdopen(fds[0], "rb");
    EXPECT_EQ(ReadBlockSize(p, 1 << 20), size_t{1} << 20);
    std::fclose(p);
    close(fds[1]);
    EXPECT_EQ(ReadBlockSize(nullptr, 64), 64u);
}

// Boundaries of RFC 3629: the last scalar values before and after the
// surrogates and at U+10FFFF are valid; encoded surrogates, values past
// U+10FFFF, overlong forms and cut sequences are not.
TEST(FileCommon, FromStrictUTF8KeepsToRfc3629)
{
    const struct {
        const char* bytes;
        const wchar_t* text;   // nullptr: not UTF-8
    } cases[] = {
        {"caf\xC3\xA9", L"caf\u00E9"},
        {"\xED\x9F\xBF", L"\uD7FF"},
        {"\xEE\x80\x80", L"\uE000"},
        {"\xF4\x8F\xBF\xBF", L"\U0010FFFF"},
        {"\xED\xA0\x80", nullptr},
        {"a\xED\xBF\xBF", nullptr},
        {"\xF4\x90\x80\x80", nullptr},
        {"X\xF4\x95\x95\x95Y", nullptr},
        {"\xC0\xAF", nullptr},
        {"\xE2\x82", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const wxString text = FromStrictUTF8(c.bytes, std::strlen(c.bytes));
        if (c.text)
            EXPECT_EQ(text, wxString(c.text));
        else
            EXPECT_TRUE(text.empty());
    }
}

// The decoders of our own against the toolkit's (UTF-8 with the scalar value
// check and a round trip against overlong forms, Latin-1) on random bytes biased towards UTF-8 lead and continuation
// bytes, with a NUL now and then.
TEST(FileCommon, DecodersAgreeWithTheToolkit)
{
    std::mt19937 rng(47);
    const unsigned char pool[] = {0x00, 'a', 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                  0xE0, 0xED, 0xEE, 0xEF, 0xF0, 0xF3, 0xF4, 0xF5, 0xFF};
    size_t valid = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(rng() % 9, '\0');
        for (char& b : bytes)
            b = static_cast<char>(rng() % 3 ? pool[rng() % sizeof pool] : rng() & 0xFF);
        SCOPED_TRACE(::testing::PrintToString(bytes));
        wxString reference = wxString::FromUTF8(bytes.data(), bytes.size());
        for (wxUniChar c : reference)
            if (!IsUnicodeScalar(c))
                reference.clear();
        // The toolkit takes some overlong forms; encoded again they differ.
        const wxScopedCharBuffer again = reference.utf8_str();
        if (std::string(again.data(), again.length()) != bytes)
            reference.clear();
        const wxString text = FromStrictUTF8(bytes.data(), bytes.size());
        ASSERT_EQ(text, reference);
        valid += !text.empty();
        ASSERT_EQ(FromLatin1(bytes.data(), bytes.size()), wxString(bytes.data(), wxConvISO8859_1, bytes.size()));
    }
    EXPECT_GT(valid, 500u); // enough valid texts among them to compare

    // Long texts come out whole (they are built in pieces).
    std::string longText;
    for (int i = 0; i < 5000; ++i)
        longText += "\xC3\xA9x\xF0\x9F\x98\x80";
    const wxString decoded = FromStrictUTF8(longText.data(), longText.size());
    ASSERT_EQ(decoded.length(), 15000u);
    EXPECT_EQ(decoded, wxString::FromUTF8(longText.data(), longText.size()));
    EXPECT_EQ(FromFallbackEncoding("K\xF6ln", 4).length(), 4u);
    for (wxUniChar c : FromFallbackEncoding(longText.data(), longText.size()))
        ASSERT_TRUE(IsUnicodeScalar(c));
}
