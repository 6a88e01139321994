// The online services against a throw-away HTTPS server on 127.0.0.1.
#include "CheckUpdatesCurl.h"
#include "EasyCurl.h"
#include "MapQuest.h"
#include "OnlineSettings.h"
#include "TestHttpsServer.h"
#include "common/LogCapture.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>
#include <wx/tokenzr.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <climits>
#include <map>
#include <vector>
#include <sys/wait.h>
#include <curl/curl.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using testserver::MakeCertificate;

// Opens in binary mode, so the bytes come back without newline translation. A file that does not
// open gives an empty string, the same result as an empty file; callers that index into the result
// need a file they know to hold bytes.
std::string ReadFile(const wxString& path)
{
    wxFFile f(path, "rb");
    std::string s;
    if (f.IsOpened()) {
        // Read() writes straight into the string's buffer, so the string must have its full length
        // first.
        s.resize(f.Length());
        f.Read(s.data(), s.size());
    }
    return s;
}

// Writes by length, so NUL bytes in the data survive. The file is closed when f leaves scope; a
// SetAge() after this call therefore sets a time that no later write changes.
void WriteFile(const wxString& path, const std::string& bytes)
{
    wxFFile f(path, "wb");
    f.Write(bytes.data(), bytes.size());
}

// Moves the access and modification times back and leaves the creation time alone (the null
// argument). Tests use it to give cache files an order of age without waiting.
void SetAge(const wxString& path, int secondsAgo)
{
    wxDateTime t = wxDateTime::Now() - wxTimeSpan::Seconds(secondsAgo);
    wxFileName(path).SetTimes(&t, &t, nullptr);
}

// Peak resident memory of this process in KiB (VmHWM), and its reset to
// the current use, so that a test can tell what one transfer cost.
long ReadStatusKiB(const char* field)
{
    // /proc/self/status is a Linux file. Where it cannot be opened the result is -1, as it is for
    // a field that is not listed, and callers must treat that as "not known".
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f)) {
        // The colon must follow the name directly, so a field whose name merely begins with the
        // one asked for does not match. atol() then skips the blanks and stops at the unit.
        if (std::strncmp(line, field, n) == 0 && line[n] == ':')
            value = std::atol(line + n + 1);
    }
    std::fclose(f);
    return value;
}

// Resets the peak to the current use; false where the kernel does not allow it.
bool ResetPeakMemory()
{
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    // fputs() may just fill the buffer, so a refusal by the kernel can first show when fclose()
    // flushes it. fclose() stands first in the condition so that the file is closed even when
    // fputs() failed.
    return std::fclose(f) == 0 && ok;
}

// Files in folder, hidden ones included.
std::vector<wxString> FilesIn(const wxString& folder)
{
    wxArrayString all;
    // Without wxDIR_DIRS the search stays in the folder itself. The hidden flag matters to tests
    // that expect no leftover: a temporary file with a leading dot would otherwise go unseen.
    wxDir::GetAllFiles(folder, &all, wxEmptyString, wxDIR_FILES | wxDIR_HIDDEN);
    return std::vector<wxString>(all.begin(), all.end());
}

// A map as the main window gets one: from the cache, else downloaded and
// then taken from the cache.
wxString Fetch(MapQuest& cache, double lat, double lon, int zoom, int width, int height, int type,
               int scaleBar)
{
    const wxString query = MapQuest::BuildParams(lat, lon, zoom, width, height, type, scaleBar);
    // An empty path means that the cache has no usable entry. Only then is DownloadMap() called,
    // which lets tests tell a cache hit from a download by the server's request count.
    wxString path = cache.CachedMap(query);
    // The path comes from a second CachedMap() call, so a new file must also pass the cache's own
    // check. If the download or that check fails, the result is empty.
    if (path.empty() && cache.DownloadMap(query))
        path = cache.CachedMap(query);
    return path;
}

} // namespace

// Fixture with one server for the whole suite and fresh settings for each test. A test picks the
// server's behaviour through what it asks for: a path, or the zoom of a map request, for which the
// server has a different reply per number. Plain TEST cases do not run this SetUp(), so they must
// not count on the hosts or the key set here.
class Online : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Start() returns an error text, empty on success. The folder and port are copied after
        // that check, so Host(), Url() and NewCacheFolder() give usable values only from then on.
        const std::string error = server.Start(PBF_HTTPS_SERVER, PBF_TEST_DATA_DIR "/images/static-map.jpg");
        ASSERT_EQ(error, "");
        dir = server.dir;
        port = server.port;
    }

    static void TearDownTestSuite() { server.Stop(); }

    void SetUp() override
    {
        OnlineSettings& s = GetOnlineSettings();
        // The settings are one shared object, and tests change it through the reference. This
        // assignment puts every field back to its default, so a 2-second limit from one test does
        // not reach the next; it has to come before the lines that follow.
        s = OnlineSettings();
        // The transfers verify the server's certificate against this file. Without it the
        // handshake with the local server would fail, as CertificateVerificationStaysOn shows with
        // another certificate.
        s.caFile = dir + "/server.pem";
        s.updateHost = Host();
        s.mapQuestHost = Host();
        // A fixed word that is easy to search for: several tests look through the captured log
        // records to prove that the key appears in none.
        s.mapQuestKey = "TESTKEY";
        // Generous: on a busy machine the local server's handshake and
        // replies can take many times longer than usual. The tests of a
        // stall or a slow reply set their own limits.
        s.connectTimeoutSecs = 120;
        s.lowSpeedTimeSecs = 120;
    }

    static wxString Host() { return wxString::Format("127.0.0.1:%d", port); }
    static wxString Url(const wxString& path) { return "https://" + Host() + path; }

    // Asks the server how many requests it has had. Tests compare a value from before with one
    // from after, and expect them equal when nothing was sent, so asking for the count must not
    // raise it. The question is itself a transfer under the current settings: it needs the right
    // caFile and limits that work.
    static int RequestCount()
    {
        EasyCurl curl("Mozilla/5.0");
        wxString text;
        EXPECT_EQ(curl.GetToString(Url("/count"), text), 0);
        // Stays -1 when the transfer fails and there is no number to read. The EXPECT above
        // records that failure but does not end the test.
        long n = -1;
        text.ToLong(&n);
        return static_cast<int>(n);
    }

    // The counter gives each call its own folder, "/cache1", then "/cache2", so no test finds maps
    // cached by another. The folder is not made here; constructing a MapQuest on it does that.
    static wxString NewCacheFolder()
    {
        static int n = 0;
        return wxString(dir) + wxString::Format("/cache%d", ++n);
    }

    static testserver::Server server;
    static std::string dir;
    static int port;
};

testserver::Server Online::server;
std::string Online::dir;
int Online::port = 0;

TEST_F(Online, TextTransfersDecodeAndKeepErrorBodies)
{
    EasyCurl curl("Mozilla/5.0");
    // The old content shows that a transfer replaces the text instead of appending to it.
    wxString text = "old";
    EXPECT_EQ(curl.GetToString(Url("/latin1.txt"), text), 0);
    // In Latin-1 the accented letter is the single byte E9, in UTF-8 the pair C3 A9. The
    // comparison holds only if the reply was decoded by its own character set.
    EXPECT_EQ(text, wxString::FromUTF8("Caf\xC3\xA9,1.0\n"));

    // An HTTP error status is not a transfer failure: the page arrives.
    EXPECT_EQ(curl.GetToString(Url("/nothing-here"), text), 0);
    EXPECT_TRUE(text.Contains("Not here"));
}

TEST_F(Online, CertificateVerificationStaysOn)
{
    // Makes a second certificate that the server does not use. Trusting only that one must make
    // the handshake fail.
    ASSERT_TRUE(MakeCertificate(dir, "other"));
    GetOnlineSettings().caFile = dir + "/other.pem";
    EasyCurl curl("Mozilla/5.0");
    wxString text = "unchanged";
    int code = curl.GetToString(Url("/soft/versions.txt"), text);
    // A positive code is an error of the transfer library; DownloadFile() uses -1 for a local file
    // that cannot be opened.
    EXPECT_GT(code, 0);
    // A failed transfer empties the text, so the caller cannot take old content for a reply.
    // CheckUpdates::GetVersion() differs: it leaves its output untouched on failure.
    EXPECT_TRUE(text.empty());
}

TEST_F(Online, DownloadsDecompressAndSendOneAcceptLine)
{
    EasyCurl curl("Mozilla/5.0");
    wxString path = wxString(dir) + "/dl.bin";
    EXPECT_EQ(curl.DownloadFile(Url("/staticmap/v5/map?key=TESTKEY&zoom=5"), path, ""), 0);
    std::string body = ReadFile(path);
    // An ASSERT, because the next checks index the first two bytes.
    ASSERT_GE(body.size(), 2u);
    // FF D8 starts a JPEG, while a gzip stream starts with 1F 8B. Together with the
    // Content-Encoding header checked below, this shows that the reply travelled compressed and
    // was stored decompressed.
    EXPECT_EQ(static_cast<unsigned char>(body[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(body[1]), 0xD8);
    EXPECT_TRUE(curl.HeaderText().Contains("Content-Encoding: gzip"));

    // The server sends back the Accept header it received. An exact match means that the given
    // type replaced the library's own default line and was not added beside it.
    EXPECT_EQ(curl.DownloadFile(Url("/echo-accept"), path, "image/jpeg"), 0);
    EXPECT_EQ(ReadFile(path), "image/jpeg");
    // The second transfer's headers replace the first one's.
    EXPECT_FALSE(curl.HeaderText().Contains("gzip"));

    // A file that cannot be opened sends no request.
    int before = RequestCount();
    // The folder "missing/dir" does not exist, so opening the target fails. The file has to be
    // opened before the transfer starts for the request count to stay the same.
    EXPECT_EQ(curl.DownloadFile(Url("/echo-accept"), wxString(dir) + "/missing/dir/x.bin", ""), -1);
    EXPECT_EQ(RequestCount(), before);
}

TEST_F(Online, StalledServerIsGivenUp)
{
    // Replaces the 120 seconds of SetUp(); the test would otherwise wait that long for the stalled
    // reply to be given up.
    GetOnlineSettings().lowSpeedTimeSecs = 2;
    EasyCurl curl("Mozilla/5.0");
    wxString path = wxString(dir) + "/stall.bin";
    int code = curl.DownloadFile(Url("/staticmap/v5/map?key=TESTKEY&zoom=7"), path, "");
    EXPECT_GT(code, 0);
}

TEST_F(Online, UpdateCheckMatchesTheWholeKey)
{
    wxString version = "unset";
    // The server's list also holds "Plotbook-Flat-Extra" with version 3.0, so a match by prefix
    // could return the wrong line.
    EXPECT_TRUE(CheckUpdates::GetVersion("Plotbook-Flat", version));
    EXPECT_EQ(version, "1.6");

    version = "unset";
    // Keys are compared with case. A key that is not found returns false and leaves the version as
    // it was.
    EXPECT_FALSE(CheckUpdates::GetVersion("plotbook-flat", version));
    EXPECT_EQ(version, "unset");
}

// Each failed check is one message that gives its reason first; the
// address asked may follow.
TEST_F(Online, UpdateCheckFailuresAreReported)
{
    LogCapture log;
    wxString version = "unset";
    // Nothing is expected to listen on port 1 of the loopback address, so the connection is
    // refused at once and needs no outside network.
    GetOnlineSettings().updateHost = "127.0.0.1:1";
    EXPECT_FALSE(CheckUpdates::GetVersion("Plotbook-Flat", version));
    ASSERT_EQ(log.Texts(wxLOG_Error).size(), 1u) << log.Dump();
    // The library's own text begins with a capital, "Couldn't"; it is put in lower case here
    // because it follows a colon. The path "/soft/versions.txt" is added by the check, not by the
    // setting.
    EXPECT_TRUE(log.Has(wxLOG_Error, "The check for updates failed: couldn't connect to server.\n\n"
                                     "Address: https://127.0.0.1:1/soft/versions.txt"))
        << log.Dump();
    EXPECT_EQ(version, "unset");

    // Drops the first message so that the next search cannot find it.
    log.Clear();
    GetOnlineSettings().updateHost.clear();
    EXPECT_FALSE(CheckUpdates::GetVersion("Plotbook-Flat", version));
    EXPECT_TRUE(log.Has(wxLOG_Error, "The check for updates failed: no update server is configured "
                                     "(setting \"Online/UpdateHost\").")) << log.Dump();
}

// A reply that is no versions list fails the check with a message, in
// bounded time and memory: a redirect or an error page (they once read as
// "No updates found."), an endless version, a version of 8 MiB.
TEST_F(Online, UpdateRepliesThatAreNoVersionsListFailTheCheck)
{
    // The check appends its own path to the host setting, so "/missing" is asked for as
    // "/missing/soft/versions.txt". The rows fall into three groups: a status other than success,
    // a reply over 65536 bytes, and a list whose version is not usable. "/version-line" gives 65
    // characters, one above the longest version allowed.
    const struct {
        const char* path;  // update host's path on the test server
        const char* reason;
    } cases[] = {
        {"/redirect", "the server answered with HTTP status 302 (a redirect, which is not followed) "
                      "instead of the versions list.\n\nAddress: "},
        {"/missing", "the server answered with HTTP status 404 instead of the versions list."},
        {"/long-version", "the reply was too large: it exceeded the limit of 65536 bytes."},
        {"/version-line", "the update server's list gives no usable version of Plotbook-Flat "
                          "(a text of 65 characters where a short version belongs)"},
        {"/version-nul", "the update server's list gives no usable version of Plotbook-Flat "
                         "(a control character (U+0000) in the version)"},
        {"/version-escape", "the update server's list gives no usable version of Plotbook-Flat "
                            "(a control character (U+001B) in the version)"},
        {"/endless", "the reply was too large: it exceeded the limit of 65536 bytes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        GetOnlineSettings().updateHost = Url(c.path);
        wxString remote = "unset", failure;
        const auto start = std::chrono::steady_clock::now();
        // Check() returns the failure as text, and GetVersion() below logs the same text. Both are
        // run against each reply to keep them in step.
        EXPECT_EQ(CheckUpdates::Check("Plotbook-Flat", "1.5", remote, failure), UpdateOutcome::Failed);
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_TRUE(failure.StartsWith("The check for updates failed: ")) << failure;
        EXPECT_TRUE(failure.Contains(c.reason)) << failure;
        // The bound shows that a message does not carry the whole reply, which may be megabytes
        // long.
        EXPECT_LE(failure.length(), 300u);
        EXPECT_EQ(remote, "unset");
        // The time limits of SetUp() are 120 seconds, so an end within 8 seconds must come from
        // the size limit or from the check of the reply, not from a timeout.
        EXPECT_LT(secs, 8.0);
        LogCapture log;
        wxString version = "unset";
        EXPECT_FALSE(CheckUpdates::GetVersion("Plotbook-Flat", version));
        EXPECT_TRUE(log.Has(wxLOG_Error, failure)) << log.Dump();
        EXPECT_EQ(version, "unset");
    }
    // A version of the longest length is one.
    GetOnlineSettings().updateHost = Url("/version-64");
    wxString remote, failure;
    // The remote version is filled in although the outcome is NoUpdates: 64 characters pass the
    // length check that turned down 65 above.
    EXPECT_EQ(CheckUpdates::Check("Plotbook-Flat", "1.5", remote, failure), UpdateOutcome::NoUpdates);
    EXPECT_EQ(remote.length(), 64u);
}

TEST(CheckUpdatesList, AVersionIsShortPrintableText)
{
    EXPECT_TRUE(CheckUpdates::IsVersionText("1.6"));
    // This constructor repeats the character: 64 nines are the longest version allowed, and the
    // next line is one over.
    EXPECT_TRUE(CheckUpdates::IsVersionText(wxString('9', 64)));
    EXPECT_FALSE(CheckUpdates::IsVersionText(wxString('9', 65)));
    // The escape character starts a terminal control sequence. It is refused because a version
    // must be printable.
    EXPECT_FALSE(CheckUpdates::IsVersionText("1.6\x1b[2J"));
    // Many short lines are read in time proportional to their count.
    wxString many;
    // The text is far above the 65536 bytes that a fetched list may have, but FindVersion() is
    // called directly, so that limit does not apply.
    for (int i = 0; i < 200000; ++i) many << "P" << i << ",1." << i << "\n";
    // The wanted key stands last, so the search must pass all 200000 lines before it. No time is
    // asserted; a search of quadratic cost would show as a very long run.
    many << "K,2.0\n";
    wxString v;
    EXPECT_TRUE(CheckUpdates::FindVersion(many, "K", v));
    EXPECT_EQ(v, "2.0");
}

// The published version is 1.6 (see https_server.py).
TEST_F(Online, UpdateCheckOutcomes)
{
    struct Case {
        const char* key;
        const char* local;
        UpdateOutcome outcome;
        const char* remote;
    };
    // Versions compare number by number: 1.10 is above 1.6 because 10 is above 6, so it is
    // UpToDate, where a comparison as text would offer an update. A local version that cannot be
    // compared, "1.5 beta", gives NoUpdates with the remote version still filled in. A missing key
    // gives NoUpdates too, but leaves the remote version untouched.
    const Case cases[] = {
        {"Plotbook-Flat", "1.5", UpdateOutcome::Newer, "1.6"},
        {"Plotbook-Flat", "1.6", UpdateOutcome::UpToDate, "1.6"},
        {"Plotbook-Flat", "1.6.0", UpdateOutcome::UpToDate, "1.6"},
        {"Plotbook-Flat", "1.10", UpdateOutcome::UpToDate, "1.6"},
        {"Plotbook-Flat", "2.0", UpdateOutcome::UpToDate, "1.6"},
        {"Plotbook-Flat", "1.5 beta", UpdateOutcome::NoUpdates, "1.6"},
        {"Plotbook-Flat-Extra", "2.9", UpdateOutcome::Newer, "3.0"},
        {"Missing", "1.0", UpdateOutcome::NoUpdates, "unset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.local);
        wxString remote = "unset", failure;
        EXPECT_EQ(CheckUpdates::Check(c.key, c.local, remote, failure), c.outcome);
        EXPECT_EQ(remote, c.remote);
        // None of the three outcomes other than Failed sets a failure text, so callers can keep
        // the two apart.
        EXPECT_EQ(failure, "");
    }

    // A failed fetch is a failure, not "no updates", and says why; the
    // message is the caller's to show.
    LogCapture log;
    GetOnlineSettings().updateHost = "127.0.0.1:1";
    wxString remote, failure;
    EXPECT_EQ(CheckUpdates::Check("Plotbook-Flat", "1.5", remote, failure), UpdateOutcome::Failed);
    EXPECT_TRUE(failure.StartsWith("The check for updates failed: couldn't connect to server.")) << failure;
    GetOnlineSettings().updateHost.clear();
    EXPECT_EQ(CheckUpdates::Check("Plotbook-Flat", "1.5", remote, failure), UpdateOutcome::Failed);
    EXPECT_TRUE(failure.Contains("Online/UpdateHost")) << failure;
    // Check() only returns its failure texts. Logging is left to GetVersion(); if both did it, the
    // user would see the message twice.
    EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
}

TEST(CheckUpdatesList, FieldsAreSplitAsCsv)
{
    // The rows fix the reading rules: blanks and quotes around a field are dropped, both line
    // endings and a missing last one are accepted, and an empty version counts as not found. In
    // "K\nOther,2.0\n" the key's line has no second field, and the version of the next line must
    // not be taken for it.
    struct Case { const char* reply; bool found; const char* version; } cases[] = {
        {"K,1.6\r\n", true, "1.6"},
        {"Other,2.0\nK, 1.7 ,\n", true, "1.7"},
        {"K-Extra,3.0\nK,1.6\n", true, "1.6"},
        {"k,1.6\n", false, ""},
        {"K,1.6", true, "1.6"},
        {"K\nOther,2.0\n", false, ""},
        {"K,\n", false, ""},
        {"K,\"1.6\"\n", true, "1.6"},
        {"<html>404</html>", false, ""},
    };
    for (const auto& c : cases) {
        wxString v = "unset";
        EXPECT_EQ(CheckUpdates::FindVersion(c.reply, "K", v), c.found) << c.reply;
        // The output is written only when the key was found, so a caller's earlier value survives
        // a failed search.
        EXPECT_EQ(v, c.found ? wxString(c.version) : wxString("unset")) << c.reply;
    }
}

TEST(CheckUpdatesList, VersionsCompareNumberByNumber)
{
    // Parts that are missing count as zero: "1.5" equals "1.5.0", and "1.5.1" is above "1.5". "2"
    // is above "1.99" because the first number decides.
    struct Case { const char* a; const char* b; int cmp; } cases[] = {
        {"1.10", "1.5", 1}, {"1.5", "1.6", -1}, {"1.50", "1.50", 0},
        {"1.5", "1.5.0", 0}, {"1.5.1", "1.5", 1}, {"2", "1.99", 1},
    };
    // The result is an optional. An empty one equals no number, so a version wrongly refused would
    // fail here as well.
    for (const auto& c : cases)
        EXPECT_EQ(CheckUpdates::CompareVersions(c.a, c.b), c.cmp) << c.a << " vs " << c.b;
    // The whole text must be numbers separated by single dots. Even a trailing blank is refused,
    // so callers have to trim first, as FindVersion() does for list fields.
    for (const char* bad : {"", "1..5", "1.5b", "-1.5", "1.5 ", "beta"})
        EXPECT_FALSE(CheckUpdates::CompareVersions(bad, "1.5").has_value()) << bad;
}

TEST(MapQuestQuery, ParametersAndCacheNames)
{
    // Type 3 becomes "sat" and scale bar 2 becomes "true|bottom". Coordinates have six decimals,
    // so the same centre gives the same text; that matters because the text also names the cache
    // file.
    EXPECT_EQ(MapQuest::BuildParams(-33.5, 151.25, 10, 800, 600, 3, 2),
              "&center=-33.500000,151.250000&zoom=10&size=800,600&type=sat&scalebar=true|bottom");
    // Type 0 and scale bar 0 add no parameter at all.
    EXPECT_EQ(MapQuest::BuildParams(0, 0, 3, 640, 480, 0, 0), "&center=0.000000,0.000000&zoom=3&size=640,480");
    // Values outside the known ones count as 0. Both calls therefore share one query and one cache
    // file.
    EXPECT_EQ(MapQuest::BuildParams(1, 2, 3, 4, 5, 7, 5), MapQuest::BuildParams(1, 2, 3, 4, 5, 0, 0));
    EXPECT_EQ(MapQuest::BuildParams(1, 2, 3, 4, 5, 1, 1),
              "&center=1.000000,2.000000&zoom=3&size=4,5&type=dark&scalebar=true");

    MapQuest cache(wxFileName::GetTempDir() + "/pbf-mq-names");
    wxFileName name(cache.CachePath(MapQuest::BuildParams(-33.5, 151.25, 10, 800, 600, 3, 2)));
    // The file name is the query itself with "|" turned into "-" and ".jpg" added.
    EXPECT_EQ(name.GetFullName(),
              "&center=-33.500000,151.250000&zoom=10&size=800,600&type=sat&scalebar=true-bottom.jpg");
    // Names made by CachePath() must be recognised again, since pruning deletes by this test. The
    // foreign names below show how strict it is: "&center=1,2.jpg" lacks the decimals, zoom and
    // size, and a name ending in ".part" is an unfinished download, not an entry.
    EXPECT_TRUE(MapQuest::IsCacheFileName(name.GetFullName()));
    for (const char* foreign : {"&holiday.jpg", "photo.jpg", "&center=1,2.jpg",
                                "&center=0.000000,0.000000&zoom=3&size=640,480.jpg.part"})
        EXPECT_FALSE(MapQuest::IsCacheFileName(foreign)) << foreign;
    wxFileName::Rmdir(cache.GetCacheFolder(), wxPATH_RMDIR_RECURSIVE);
}

TEST_F(Online, MapIsDownloadedOnceThenServedFromTheCache)
{
    wxString folder = NewCacheFolder();
    {
        // The inner block ends the cache's life before the folder is removed, because its
        // destructor still works on that folder.
        MapQuest cache(folder);
        // The cache folder is private to its user.
        struct stat st {};
        ASSERT_EQ(stat(folder.utf8_str(), &st), 0);
        // The mask drops the file type bits and keeps the permissions; 0700 gives access to the
        // owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0700u);

        int before = RequestCount();
        wxString path = Fetch(cache, 10, 20, 1, 64, 32, 3, 2);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(RequestCount(), before + 1);
        EXPECT_TRUE(wxFileName::FileExists(path));

        // Same request: no network access, even for a file made long ago.
        SetAge(path, 200 * 24 * 3600);
        EXPECT_EQ(Fetch(cache, 10, 20, 1, 64, 32, 3, 2), path);
        EXPECT_EQ(RequestCount(), before + 1);

        // A damaged cache entry is replaced, not served for ever.
        WriteFile(path, "garbage");
        EXPECT_EQ(Fetch(cache, 10, 20, 1, 64, 32, 3, 2), path);
        // One request for the first download and one for this replacement; the cache hit between
        // them added none.
        EXPECT_EQ(RequestCount(), before + 2);
        EXPECT_EQ(static_cast<unsigned char>(ReadFile(path)[0]), 0xFF);

        // A compressed reply arrives decompressed.
        wxString gz = Fetch(cache, 10, 20, 5, 64, 32, 0, 0);
        ASSERT_FALSE(gz.empty());
        EXPECT_EQ(static_cast<unsigned char>(ReadFile(gz)[1]), 0xD8);
    }
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}

TEST_F(Online, FailedRepliesLeaveNoFileAndSayWhy)
{
    GetOnlineSettings().lowSpeedTimeSecs = 2;  // zoom 7: the server stalls
    wxString folder = NewCacheFolder();
    MapQuest cache(folder);
    // The headline depends on who failed. A reply with status 400 or 404 is a "MapQuest Error!"; a
    // reply without an image under status 200 or 302, and a timeout, are a "Network Error!".
    struct Case { int zoom; const char* status; const char* errorPart; } cases[] = {
        {2, "MapQuest Error!", "HTTP status 400: {\"info\":{\"messages\":[\"Illegal zoom\"]}}"},
        {3, "Network Error!", "The service sent no image (a reply of 2 bytes, HTTP status 200)"},
        {4, "MapQuest Error!", "HTTP status 404: <html><body>No such map"},
        {6, "Network Error!", "The service sent no image (a reply of 0 bytes, HTTP status 302)"},
        {7, "Network Error!", "Timeout was reached."},
    };
    for (const auto& c : cases) {
        LogCapture log;
        wxString query = MapQuest::BuildParams(1, 2, c.zoom, 64, 32, 0, 0);
        EXPECT_TRUE(Fetch(cache, 1, 2, c.zoom, 64, 32, 0, 0).empty()) << c.zoom;
        EXPECT_TRUE(log.Has(wxLOG_Status, c.status)) << c.zoom << "\n" << log.Dump();
        // One message: its headline and reason, then the request.
        const std::vector<wxString> errors = log.Texts(wxLOG_Error);
        // An ASSERT, because the lines below read errors[0].
        ASSERT_EQ(errors.size(), 1u) << log.Dump();
        EXPECT_TRUE(errors[0].StartsWith(wxString(c.status) + " ")) << errors[0];
        // The query is built without the key, so it can be shown in full.
        EXPECT_TRUE(errors[0].EndsWith("\n\nMap request: " + query)) << errors[0];
        if (c.errorPart) {
            // The reason must stand in the first line, before the blank line and the request. Text
            // quoted from the server therefore must not bring line breaks of its own.
            EXPECT_TRUE(errors[0].BeforeFirst('\n').Contains(c.errorPart)) << errors[0];
        }
        // Looks at records of every level, so a key in a status or debug text would be found too.
        for (const auto& r : log.Records())
            EXPECT_FALSE(r.text.Contains("TESTKEY")) << r.text;
    }
    wxArrayString left;
    wxDir::GetAllFiles(folder, &left);
    // The text after << is evaluated only when the check fails, and then the list has a first
    // element. The same holds for the folder check in HostileRepliesEndWithinTheirLimits.
    EXPECT_TRUE(left.empty()) << left[0];
}

TEST_F(Online, WithoutAKeyNoRequestIsSent)
{
    GetOnlineSettings().mapQuestKey.clear();
    wxString folder = NewCacheFolder();
    MapQuest cache(folder);
    LogCapture log;
    int before = RequestCount();
    EXPECT_TRUE(Fetch(cache, 1, 2, 1, 64, 32, 0, 0).empty());
    // The missing key is noticed before anything is sent; otherwise the service would be asked
    // without a key.
    EXPECT_EQ(RequestCount(), before);
    EXPECT_TRUE(log.Has(wxLOG_Error, "MapQuest Error! No MapQuest API key is set (setting "
                                     "\"Online/MapQuestKey\"), so no static map can be requested."))
        << log.Dump();
}

TEST(MapQuestCache, PruneKeepsTheTenNewestAndNothingForeign)
{
    // The process id keeps test runs that go on at the same time out of each other's folder. The
    // line below clears what an earlier run with the same id may have left.
    wxString folder = wxFileName::GetTempDir() + wxString::Format("/pbf-mq-prune-%d", static_cast<int>(getpid()));
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
    std::vector<wxString> ours;
    {
        MapQuest cache(folder);
        for (int i = 0; i < 12; ++i) {
            wxString p = cache.CachePath(MapQuest::BuildParams(i, i, 3, 10, 10, 0, 0));
            // These bytes only begin like a JPEG and would not decode. Ten of the files stay all
            // the same, so pruning goes by name and age and not by content.
            WriteFile(p, "\xFF\xD8\xFF\xE0 image");
            // The ages run from 1000 seconds for i = 0 down to 890 for i = 11. Setting them by
            // hand avoids files that share one timestamp and so have no clear order.
            SetAge(p, 1000 - i * 10);   // i = 0 is the oldest
            ours.push_back(p);
        }
        for (const char* foreign : {"&holiday.jpg", "notes.txt", "old.jpg"}) {
            WriteFile(folder + "/" + foreign, "user's own");
            // Far older than the cache's own files: if age alone decided, these three would be the
            // first to go.
            SetAge(folder + "/" + foreign, 100000);
        }
    }
    // The cache object is gone by now, and its destructor did the pruning. Of twelve files the two
    // oldest, aged 1000 and 990 seconds, are removed.
    EXPECT_FALSE(wxFileName::FileExists(ours[0]));
    EXPECT_FALSE(wxFileName::FileExists(ours[1]));
    for (int i = 2; i < 12; ++i)
        EXPECT_TRUE(wxFileName::FileExists(ours[i])) << i;
    for (const char* foreign : {"&holiday.jpg", "notes.txt", "old.jpg"})
        EXPECT_TRUE(wxFileName::FileExists(folder + "/" + foreign)) << foreign;

    { MapQuest again(folder); }   // ten left: nothing more goes
    for (int i = 2; i < 12; ++i)
        EXPECT_TRUE(wxFileName::FileExists(ours[i])) << i;
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}

TEST(OnlineAddresses, HttpsUnlessTheSettingNamesAScheme)
{
    EXPECT_EQ(OnlineAddress("example.org", "/soft/versions.txt"), "https://example.org/soft/versions.txt");
    // The colon before the port must not be taken for the end of a scheme.
    EXPECT_EQ(OnlineAddress("127.0.0.1:8443", "/a"), "https://127.0.0.1:8443/a");
    // A slash at the end of the setting and the one that starts the path become one.
    EXPECT_EQ(OnlineAddress("http://intranet.local/", "/a"), "http://intranet.local/a");
    // The scheme is recognised in any case and kept as written, and a path in the setting stays in
    // front. Other tests use this to send the update check to special replies.
    EXPECT_EQ(OnlineAddress("HTTPS://h/base", "/a"), "HTTPS://h/base/a");
}

TEST_F(Online, OnlyTheSchemeOfTheAddressIsSpoken)
{
    EasyCurl curl("Mozilla/5.0");
    wxString text;
    // The library itself may know these schemes, and a file: address would need no server at all.
    // The error code shows that they are refused by scheme, before anything is opened.
    for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "dict://127.0.0.1/x"})
        EXPECT_EQ(curl.GetToString(url, text), CURLE_UNSUPPORTED_PROTOCOL) << url;
}

// Each hostile reply ends within the limits: nothing cached, a message that
// says why, bounded time and memory (the peak is reported).
TEST_F(Online, HostileRepliesEndWithinTheirLimits)
{
    OnlineSettings& s = GetOnlineSettings();
    // 1 << 20 is 1048576, the number expected in the first message. s refers to the shared
    // settings, so changes made inside the loop reach the transfers as well.
    s.maxReplyBytes = 1 << 20;
    const bool peakKnown = ResetPeakMemory();
    // The gzip row shows that the limit counts decompressed bytes, as its 32 KiB on the wire are
    // well below 1 MiB. The slow drip stays above the low-speed floor, so only the limit on the
    // whole transfer ends it. At three bytes a pixel, 60000 x 60000 would take 10.8 GB, so that
    // image has to be refused by its header, before it is decoded.
    struct Case { int zoom; const char* what; const char* errorPart; } cases[] = {
        {8, "endless reply", "The reply was too large: it exceeded the limit of 1048576 bytes"},
        {9, "gzip bomb (32 MiB from 32 KiB)", "The reply was too large"},
        {10, "slow drip above the low-speed floor", "did not finish within 3 seconds"},
        {11, "80 bytes of FF D8 and garbage", "The reply is no usable image: the JPEG data is incomplete"},
        {12, "JPEG cut after 20 bytes", "The reply is no usable image: the JPEG data is incomplete"},
        {16, "frame header of 60000 x 60000 pixels", "the image is too large (60000 x 60000 pixels)"},
    };
    wxString folder = NewCacheFolder();
    MapQuest cache(folder);
    for (const auto& c : cases) {
        LogCapture log;
        // Read before the peak is reset; the difference between the later peak and this value is
        // what the one transfer cost.
        const long before = ReadStatusKiB("VmRSS");
        if (peakKnown)
            ResetPeakMemory();
        // The slow drip meets the transfer limit; the others theirs, however
        // slowly a busy machine runs them.
        s.transferTimeoutSecs = c.zoom == 10 ? 3 : 120;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(Fetch(cache, 1, 2, c.zoom, 64, 32, 0, 0).empty()) << c.what;
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const long peak = ReadStatusKiB("VmHWM");
        EXPECT_TRUE(log.Contains(wxLOG_Error, c.errorPart)) << c.what << "\n" << log.Dump();
        EXPECT_LT(secs, 120.0) << c.what;  // bounded only against a hang
        EXPECT_TRUE(FilesIn(folder).empty()) << c.what << ": " << FilesIn(folder)[0];
        // Memory is checked only where it could be measured; the readers return -1 when it could
        // not.
        if (peakKnown && before > 0 && peak > 0) {
            std::printf("  %-40s %5.1f s, peak memory %ld KiB above the start\n", c.what, secs, peak - before);
            // 64 MiB in KiB. This leaves room for buffers and the decoder beside the 1 MiB reply.
            EXPECT_LT(peak - before, 64L * 1024) << c.what;
        }
    }

    // Text replies and file downloads have the same limit.
    EasyCurl curl("Mozilla/5.0");
    wxString text;
    EXPECT_EQ(curl.GetToString(Url("/endless.txt"), text), CURLE_FILESIZE_EXCEEDED);
    EXPECT_LE(text.length(), 1u << 20);
    EXPECT_TRUE(curl.ErrorText(CURLE_FILESIZE_EXCEEDED).Contains("too large"));
    const wxString file = wxString(dir) + "/endless.bin";
    EXPECT_EQ(curl.DownloadFile(Url("/endless.txt"), file, ""), CURLE_FILESIZE_EXCEEDED);
    // A partial file may remain after the failure; what counts is that writing stopped at the
    // limit.
    EXPECT_LE(wxFileName(file).GetSize(), wxULongLong(1u << 20));

    // The update check says so too (the host setting may carry a path).
    LogCapture log;
    s.updateHost = Url("/endless");
    wxString version = "unset";
    EXPECT_FALSE(CheckUpdates::GetVersion("Plotbook-Flat", version));
    EXPECT_TRUE(log.Contains(wxLOG_Error, "the reply was too large")) << log.Dump();
}

TEST_F(Online, APlantedLinkOrDamagedEntryIsReplacedNeverFollowed)
{
    wxString folder = NewCacheFolder();
    MapQuest cache(folder);
    const wxString victim = wxString(dir) + "/precious.txt";
    WriteFile(victim, "precious");
    const wxString path = cache.CachePath(MapQuest::BuildParams(3, 4, 1, 64, 32, 0, 0));
    // One link stands at the entry's final name and the next at the name of the unfinished
    // download. Both lead to a file outside the cache, so a write through either would change
    // "precious".
    ASSERT_EQ(symlink(victim.utf8_str(), path.utf8_str()), 0);
    ASSERT_EQ(symlink(victim.utf8_str(), (path + ".part").utf8_str()), 0);

    int before = RequestCount();
    EXPECT_EQ(Fetch(cache, 3, 4, 1, 64, 32, 0, 0), path);
    EXPECT_EQ(RequestCount(), before + 1);
    EXPECT_EQ(ReadFile(victim), "precious");
    struct stat st {};
    // lstat() describes the entry itself. stat() would follow a link and report a regular file
    // even if the link were still there.
    ASSERT_EQ(lstat(path.utf8_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFile(path).substr(0, 2), "\xFF\xD8");

    // A cached file that starts like a JPEG but does not decode is dropped
    // and fetched again.
    WriteFile(path, std::string("\xFF\xD8", 2) + std::string(78, 'x'));
    before = RequestCount();
    EXPECT_EQ(Fetch(cache, 3, 4, 1, 64, 32, 0, 0), path);
    EXPECT_EQ(RequestCount(), before + 1);
    // More than the 80 bytes written above, so the damaged file has really been replaced.
    EXPECT_GT(ReadFile(path).size(), 80u);
}

TEST_F(Online, TwoInstancesFetchingTheSameMapBothSucceed)
{
    const wxString folder = NewCacheFolder();
    { MapQuest make(folder); }
    pid_t pids[2];
    for (pid_t& pid : pids) {
        // Output still in the buffers would be copied into the child and could be printed twice.
        std::fflush(nullptr);
        pid = fork();
        if (pid == 0) {
            LogCapture log;
            // Each child opens the folder on its own, as a second running program would. The
            // folder was made beforehand, so the children compete for the map and not for creating
            // the folder.
            MapQuest cache(folder);
            const bool ok = !Fetch(cache, 5, 6, 13, 64, 32, 0, 0).empty() && log.Texts(wxLOG_Error).empty();
            // _exit() skips destructors and exit handlers. The child must not run the test
            // framework's shutdown or stop the server, which the parent and the other child still
            // use.
            _exit(ok ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
    }
    // Waiting starts after both children do, so that their downloads can overlap.
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A child ended by a signal has not exited normally and fails this check as well.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // One good image, no temporary file left.
    const std::vector<wxString> files = FilesIn(folder);
    // Both children use the same file name, so one file is expected. A temporary file left behind,
    // even a hidden one, would make it two.
    ASSERT_EQ(files.size(), 1u);
    MapQuest cache(folder);
    const int before = RequestCount();
    // Serving the file without a new request proves that it is complete: a damaged entry would
    // have been fetched again.
    EXPECT_EQ(Fetch(cache, 5, 6, 13, 64, 32, 0, 0), files[0]);
    EXPECT_EQ(RequestCount(), before);
}

TEST_F(Online, TheKeyIsEscapedAndNeverShown)
{
    wxString folder = NewCacheFolder();
    MapQuest cache(folder);
    // The server takes this key only when its characters arrive escaped.
    GetOnlineSettings().mapQuestKey = "A&B+C D=E/%";
    EXPECT_FALSE(Fetch(cache, 7, 8, 1, 64, 32, 0, 0).empty());

    GetOnlineSettings().mapQuestKey = "TESTKEY";
    LogCapture log;
    // The server's reply to zoom 14 quotes the key it was sent. The message has to keep the
    // server's reason but show "<key>" in its place.
    EXPECT_TRUE(Fetch(cache, 7, 8, 14, 64, 32, 0, 0).empty());
    EXPECT_TRUE(log.Contains(wxLOG_Error, "The key <key> is not valid")) << log.Dump();
    for (const auto& r : log.Records())
        EXPECT_FALSE(r.text.Contains("TESTKEY")) << r.text;

    // A reply that starts with NUL still gives its reason.
    log.Clear();
    EXPECT_TRUE(Fetch(cache, 7, 8, 15, 64, 32, 0, 0).empty());
    EXPECT_TRUE(log.Contains(wxLOG_Error, "Service failure: quota")) << log.Dump();

    // A request whose cache name could not exist is refused before any request.
    log.Clear();
    const int before = RequestCount();
    // With six decimals 1e300 has 301 digits before the point, more than the 255 bytes that common
    // file systems allow for a name.
    EXPECT_TRUE(Fetch(cache, 1e300, 8, 1, 64, 32, 0, 0).empty());
    EXPECT_EQ(RequestCount(), before);
    EXPECT_TRUE(log.Contains(wxLOG_Error, "MapQuest Error! The map request is out of range")) << log.Dump();
    // The request was refused here, so it must not be reported as a failure of the network.
    EXPECT_FALSE(log.Has(wxLOG_Status, "Network Error!")) << log.Dump();
}

// ---- Settings ranges and message texts ----

// Values out of range are brought into it when the settings are read, and
// each change names its setting; the transfer library never sees a value
// it refuses.
TEST(OnlineSettingsRanges, OutOfRangeValuesAreBroughtIntoRange)
{
    // A number above the range is cut to the upper end: 2147484 seconds become 300. A positive one
    // below it is raised to the lower end: 100 bytes become 1024. Zero, negative numbers and
    // anything that is not a whole number fall back to the default instead. Blanks around a number
    // are accepted without a warning.
    const struct {
        const char* key;
        const char* stored;
        long expected;
        const char* warning;  // part of the warning; null: none
    } cases[] = {
        {"ConnectTimeout", "45", 45, nullptr},
        {"ConnectTimeout", "2147484", 300, "\"Online/ConnectTimeout\" (2147484) is outside its range of 1 to 300 seconds: 300 is used."},
        {"ConnectTimeout", "0", 20, "\"Online/ConnectTimeout\" (0) is not a whole number from 1 to 300 seconds: the default, 20, is used."},
        {"LowSpeedTime", "-5", 30, "\"Online/LowSpeedTime\" (-5)"},
        {"LowSpeedTime", "3600", 3600, nullptr},
        {"TransferTimeout", "2147484", 3600, "\"Online/TransferTimeout\" (2147484) is outside its range"},
        {"TransferTimeout", "99999999999999999999999", 3600, "\"Online/TransferTimeout\""},
        {"TransferTimeout", "sixty", 60, "is not a whole number"},
        {"TransferTimeout", "1.5", 60, "is not a whole number"},
        {"MaxReplySize", "9223372036854775807", 256L * 1024 * 1024, "\"Online/MaxReplySize\" (9223372036854775807) is outside its range of 1024 to 268435456 bytes"},
        {"MaxReplySize", "100", 1024, "is outside its range of 1024 to 268435456 bytes: 1024 is used."},
        {"MaxReplySize", " 2048 ", 2048, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
        // The configuration is read from a string in memory, so the user's own settings file is
        // neither read nor changed.
        wxStringInputStream in(wxString::Format("[Online]\n%s=%s\n", c.key, c.stored));
        wxFileConfig config(in);
        OnlineSettings s;
        // Has to exist before Load(), which logs its warnings while it reads.
        LogCapture log;
        s.Load(config);
        // No row expects -1, so a key that is missing from kOnlineLimits fails the comparison.
        long got = -1;
        // Each limit holds a pointer to the settings field it governs. The loop finds the row's
        // key and reads the field through that pointer, so a setting added to kOnlineLimits can be
        // tested by adding a row.
        for (const OnlineLimit& limit : kOnlineLimits)
            if (wxString(limit.key) == c.key)
                got = s.*limit.member;
        EXPECT_EQ(got, c.expected);
        const std::vector<wxString> warnings = log.Texts(wxLOG_Warning);
        if (!c.warning) {
            EXPECT_TRUE(warnings.empty()) << log.Dump();
        } else {
            ASSERT_EQ(warnings.size(), 1u) << log.Dump();
            EXPECT_TRUE(warnings[0].Contains(c.warning)) << warnings[0];
        }
    }
}

// Settings set out of range in the program itself (as tests do) still give
// a working transfer: the transfer keeps each limit within its range.
TEST_F(Online, TransfersWorkWithLimitsSetOutOfRange)
{
    OnlineSettings& s = GetOnlineSettings();
    // Assigned directly, these values bypass Load() and its correction. The success below depends
    // on the transfer limiting them itself: a reply limit of -1, taken as it stands, would leave
    // no room for any reply.
    s.connectTimeoutSecs = 2147484;
    s.transferTimeoutSecs = 2147484;
    s.lowSpeedTimeSecs = LONG_MAX;
    s.maxReplyBytes = -1;
    EasyCurl curl("Mozilla/5.0");
    wxString text;
    EXPECT_EQ(curl.GetToString(Url("/soft/versions.txt"), text), 0) << curl.ErrorText(1);
    EXPECT_TRUE(text.StartsWith("Other,2.0"));
}

// The README's table of the online settings' ranges is the code's.
TEST(OnlineSettingsRanges, TheReadmeListsTheRangesOfTheCode)
{
    wxFFile f(PBF_README, "r");
    wxString text;
    ASSERT_TRUE(f.IsOpened() && f.ReadAll(&text));
    // | `Key` | unit | least | most | default | ... |
    std::map<wxString, std::vector<wxString>> rows;
    wxStringTokenizer lines(text, "\n");
    while (lines.HasMoreTokens()) {
        const wxString line = lines.GetNextToken().Strip(wxString::both);
        // The table's heading and separator rows do not start with a back-quoted key, so they are
        // skipped here.
        if (!line.StartsWith("| `")) continue;
        std::vector<wxString> cells;
        // This mode drops empty tokens, so the bars at both ends of a row add no cells. "|
        // `ConnectTimeout` | seconds | 1 | 300 | 20 |" gives the key in cells[0], the unit in
        // cells[1], then least, most and default.
        wxStringTokenizer parts(line, "|", wxTOKEN_STRTOK);
        while (parts.HasMoreTokens()) cells.push_back(parts.GetNextToken().Strip(wxString::both));
        // Other tables may have rows that start the same way but have fewer columns; the checks
        // below read up to cells[4].
        if (cells.size() < 5) continue;
        wxString key = cells[0];
        key.Replace("`", "");
        rows[key] = cells;
    }
    for (const OnlineLimit& limit : kOnlineLimits) {
        SCOPED_TRACE(limit.key);
        const auto row = rows.find(limit.key);
        // An ASSERT, because row is dereferenced next. The loop goes from the code to the README,
        // so a row for a setting that the code does not have is not reported.
        ASSERT_NE(row, rows.end()) << "the README has no row for it";
        const std::vector<wxString>& cells = row->second;
        EXPECT_EQ(cells[1], limit.unit);
        long least = -1, most = -1, byDefault = -1;
        EXPECT_TRUE(cells[2].ToLong(&least) && least == limit.least) << cells[2];
        EXPECT_TRUE(cells[3].ToLong(&most) && most == limit.most) << cells[3];
        EXPECT_TRUE(cells[4].ToLong(&byDefault) && byDefault == limit.byDefault) << cells[4];
        // Ties a third place to the other two: the default in the README, the one in kOnlineLimits
        // and the value of a newly made OnlineSettings must agree.
        EXPECT_EQ(byDefault, OnlineSettings().*limit.member);
    }
    // The limits of the update check the README names.
    text.Replace("\n", " ");
    // kMaxListBytes is 65536, so the README has to say 64 KiB.
    EXPECT_TRUE(text.Contains(wxString::Format("versions list over %zu KiB", CheckUpdates::kMaxListBytes / 1024)));
    EXPECT_TRUE(text.Contains(wxString::Format("version text over %zu characters", CheckUpdates::kMaxVersionChars)));
}

// A failure's message gives its reason first, then what was asked, and
// never the key.
TEST(OnlineMessages, TheReasonComesFirst)
{
    const wxString query = MapQuest::BuildParams(0, 0, 1, 640, 757, 0, 0);
    // The first letter is fitted to its place: a capital after a headline, lower case after the
    // colon of the update check. "TLS" keeps its capitals. A full stop is added before the request
    // or address, but a reason that already ends in one does not get a second.
    const struct {
        wxString got;
        const char* expected;
    } cases[] = {
        {StaticMapFailureText("Network Error!", "Couldn't resolve host name", query),
         "Network Error! Couldn't resolve host name.\n\nMap request: &center=0.000000,0.000000&zoom=1&size=640,757"},
        {StaticMapFailureText("MapQuest Error!", "the reply is no usable image: not a JPEG image", query),
         "MapQuest Error! The reply is no usable image: not a JPEG image.\n\nMap request: &center=0.000000,0.000000&zoom=1&size=640,757"},
        {StaticMapFailureText("MapQuest Error!", "no key (setting \"Online/MapQuestKey\")"),
         "MapQuest Error! No key (setting \"Online/MapQuestKey\")"},
        {CheckUpdates::FailureText("Couldn't resolve host name", "https://example.org/soft/versions.txt"),
         "The check for updates failed: couldn't resolve host name.\n\nAddress: https://example.org/soft/versions.txt"},
        {CheckUpdates::FailureText("no update server is configured (setting \"Online/UpdateHost\")."),
         "The check for updates failed: no update server is configured (setting \"Online/UpdateHost\")."},
        {CheckUpdates::FailureText("TLS handshake failed"),
         "The check for updates failed: TLS handshake failed."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, wxString::FromUTF8(c.expected));
}

// Without a network, the messages of both services begin with the reason
// and no message carries the key.
TEST_F(Online, WithoutANetworkTheMessagesBeginWithTheReason)
{
    OnlineSettings& s = GetOnlineSettings();
    // The ending .invalid is reserved and has no addresses, so the lookup fails with or without a
    // network.
    s.mapQuestHost = "no-such-host.invalid";
    s.updateHost = "no-such-host.invalid";
    s.mapQuestKey = "SECRETKEY123";
    LogCapture log;
    const wxString folder = NewCacheFolder();
    MapQuest cache(folder);
    EXPECT_TRUE(Fetch(cache, 0, 0, 1, 640, 757, 0, 0).empty());
    wxString remote, failure;
    EXPECT_EQ(CheckUpdates::Check("Plotbook-Flat", "1.5", remote, failure), UpdateOutcome::Failed);
    const std::vector<wxString> errors = log.Texts(wxLOG_Error);
    // One error although both services failed: the map download logs its own, while Check() hands
    // its text back in failure.
    ASSERT_EQ(errors.size(), 1u) << log.Dump();
    EXPECT_TRUE(errors[0].StartsWith("Network Error! Couldn't resolve host name.\n\nMap request: &center=")) << errors[0];
    EXPECT_TRUE(failure.StartsWith("The check for updates failed: couldn't resolve host name.\n\nAddress: ")) << failure;
    for (const auto& r : log.Records())
        EXPECT_FALSE(r.text.Contains("SECRETKEY123")) << r.text;
    // The update check's text is not among the log records, so it needs its own search for the
    // key.
    EXPECT_FALSE(failure.Contains("SECRETKEY123"));
}
