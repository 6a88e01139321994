// Saving never harms the earlier file (file-size limit, full file system,
// links), readers refuse special files and notice a file cut short while
// they read it.
#include "Plotbook.h"
#include "SafeFile.h"
#include "SafeSave.h"
#include "TestFiles.h"
#include "common/ChildProcess.h"
#include "common/LogCapture.h"

#include <gtest/gtest.h>
#include <wx/wfstream.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <stop_token>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using testfiles::ReadBytes;
using testfiles::TempDir;

namespace {

// The three writers, chosen by extension, with the message each gives when
// the file could not be written.
const char* const kWriterExts[] = {"plotbook", "kml", "geojson"};

// Each point gets its own position, altitude and label, so the saved size grows with count: 50
// points make the small earlier file and 10000 the one that must overrun the limits. The list
// depends only on count, so two calls with the same count save the same content.
Plotbook MakeList(int count)
{
    Plotbook list;
    for (int i = 0; i < count; ++i)
        list.push_back(MapPoint(-33.0 + i * 1e-4, 151.0 + i * 1e-4, 10.0 + i, POINT_MARKED,
                                wxString::Format("point %d", i), PALETTE_YELLOW));
    return list;
}

// Names in folder other than those listed (temporary files left behind).
std::vector<std::string> OtherNames(const std::string& folder, const std::vector<std::string>& known)
{
    // Looks at the folder's own entries only. Files inside a subfolder are not seen, and a
    // subfolder itself has to be listed in known.
    std::vector<std::string> other;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end())
            other.push_back(name);
    }
    return other;
}

// In the child: saves a large list over path and checks that the save
// reported a write error and left the earlier file and nothing else.
// Returns 0 when all held, else a code naming the first check that failed.
int SaveLargeListOver(const std::string& path)
{
    // Read before the save, as the reference for the byte comparison below.
    const std::string before = ReadBytes(path);
    const std::string folder = fs::path(path).parent_path().string();
    LogCapture log;
    // Must be larger than both the 64 KiB size limit and the 256k file system used by the callers.
    // If the list fitted, no error would be logged and the result would be 10.
    Plotbook big = MakeList(10000);
    big.SaveData(wxString::FromUTF8(path), "header");
    if (!log.Has(wxLOG_Error, "Error Writing to File:\n" + wxString::FromUTF8(path)))
        return 10;
    if (ReadBytes(path) != before)
        return 11;
    if (!OtherNames(folder, {fs::path(path).filename().string()}).empty())
        return 12;
    return 0;
}

} // namespace

TEST(SafeSave, AFileSizeLimitLeavesTheEarlierFileByteIdentical)
{
    for (const char* ext : kWriterExts) {
        TempDir dir;
        const std::string path = dir.Path(std::string("a.") + ext);
        Plotbook small = MakeList(50);
        small.SaveData(wxString::FromUTF8(path), "header");
        ASSERT_TRUE(fs::exists(path)) << ext;
        // Runs in a child process, because a hard limit once lowered cannot be raised again
        // without privilege and would bind the later tests. The outcome comes back as an exit
        // code, which is why the checks return numbers instead of using EXPECT.
        const int code = testchild::Run([&] {
            const rlim_t limit = 64 * 1024;
            const struct rlimit rl = {limit, limit};
            // 2 says that the limit could not be set, kept apart from the 10 to 12 of a failed
            // check. A write past the limit raises SIGXFSZ, which ends a process by default; the
            // write returns an error only where that signal is ignored or caught.
            if (setrlimit(RLIMIT_FSIZE, &rl) != 0)
                return 2;
            return SaveLargeListOver(path);
        });
        EXPECT_EQ(code, 0) << ext;
        // And without the limit the same save succeeds in place.
        Plotbook big = MakeList(10000);
        big.SaveData(wxString::FromUTF8(path), "header");
        // Shows that the list really is larger than the limit, so the failure in the child came
        // from the limit and not from the list.
        EXPECT_GT(fs::file_size(path), 64u * 1024) << ext;
        EXPECT_TRUE(OtherNames(dir.Folder(), {fs::path(path).filename().string()}).empty()) << ext;
    }
}

TEST(SafeSave, AFullFileSystemLeavesTheEarlierFileByteIdentical)
{
    TempDir dir;
    const std::string small = dir.Path("small");
    fs::create_directory(small);
    // The mount is made in a child so that it stays away from the test process. A refusal is
    // passed back as NO_TMPFS and not as a failure.
    const int code = testchild::Run([&] {
        if (!testchild::MountSmallTmpfs(small, "256k"))
            return testchild::NO_TMPFS;
        for (const char* ext : kWriterExts) {
            const std::string path = small + "/a." + ext;
            Plotbook list = MakeList(50);
            list.SaveData(wxString::FromUTF8(path), "header");
            // The small list has to fit first; without an earlier file there would be nothing to
            // preserve.
            if (!fs::exists(path))
                return 3;
            // Any code other than 0 is passed on at once, so the parent sees which check failed
            // first.
            if (const int rc = SaveLargeListOver(path))
                return rc;
            // Frees the space for the next writer. The next round also allows only its own file in
            // the folder, so a leftover would be reported as code 12.
            fs::remove(path);
        }
        return 0;
    });
    // The skip has to be decided here, since a skip recorded in the child would not reach the
    // parent's test result.
    if (code == testchild::NO_TMPFS)
        GTEST_SKIP() << "the kernel refused a private tmpfs (no user or mount namespace)";
    EXPECT_EQ(code, 0);
}

TEST(SafeSave, LinksStayAndTheirTargetGetsTheNewContent)
{
    for (const char* ext : kWriterExts) {
        const std::string e = ext;
        TempDir dir;
        fs::create_directory(dir.Path("data"));
        Plotbook list = MakeList(20);
        list.SaveData(dir.Str("direct." + e), "header");
        // The same list and header saved to a plain path give the bytes that each linked save must
        // reproduce.
        const std::string expected = ReadBytes(dir.Path("direct." + e));
        ASSERT_FALSE(expected.empty()) << ext;

        // A relative link reached through a second link; the target exists
        // with a mode of its own, which it keeps.
        testfiles::WriteBytes(dir.Path("data/target." + e), "old");
        // 0640 is unlike the 0644 of a usual new file and the 0600 of a usual temporary file, so
        // either of those showing through would be noticed.
        chmod(dir.Path("data/target." + e).c_str(), 0640);
        // The link text is relative to the folder that holds the link, not to the working
        // directory, so the save has to resolve it from there.
        fs::create_symlink("data/target." + e, dir.Path("link." + e));
        fs::create_symlink(dir.Path("link." + e), dir.Path("link2." + e));
        list.SaveData(dir.Str("link2." + e), "header");
        // A save that renamed its temporary file onto the given path would turn the link into a
        // regular file and leave the target with its old content.
        EXPECT_TRUE(fs::is_symlink(dir.Path("link2." + e))) << ext;
        EXPECT_TRUE(fs::is_symlink(dir.Path("link." + e))) << ext;
        EXPECT_EQ(ReadBytes(dir.Path("data/target." + e)), expected) << ext;
        EXPECT_EQ(fs::status(dir.Path("data/target." + e)).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read) << ext;

        // A dangling link makes the file it points to.
        fs::create_symlink("data/new." + e, dir.Path("dangling." + e));
        // The link's target does not exist yet, so the file has to appear in the data folder and
        // not in place of the link.
        list.SaveData(dir.Str("dangling." + e), "header");
        EXPECT_TRUE(fs::is_symlink(dir.Path("dangling." + e))) << ext;
        EXPECT_EQ(ReadBytes(dir.Path("data/new." + e)), expected) << ext;

        // Links in a loop are refused, and stay as they were.
        fs::create_symlink("loopB." + e, dir.Path("loopA." + e));
        fs::create_symlink("loopA." + e, dir.Path("loopB." + e));
        // Created only now, so that the error found below can come from no save but the one
        // through the loop.
        LogCapture log;
        list.SaveData(dir.Str("loopA." + e), "header");
        EXPECT_FALSE(log.Texts(wxLOG_Error).empty()) << ext;
        EXPECT_TRUE(fs::is_symlink(dir.Path("loopA." + e))) << ext;

        // Temporary files must be gone after the refused save as well as after those that worked.
        EXPECT_TRUE(OtherNames(dir.Folder(), {"data", "direct." + e, "link." + e, "link2." + e,
                                              "dangling." + e, "loopA." + e, "loopB." + e}).empty())
            << ext;
    }
}

TEST(SafeSave, NewFilesFollowTheUmaskAndReadOnlyFilesAreNotReplaced)
{
    TempDir dir;
    // The umask belongs to the whole process, so it is put back right after the save, before any
    // assertion can leave the test.
    const mode_t old = umask(027);
    SaveOutcome r = SaveReplacingStdio(dir.Str("new.txt"), [](FILE* f) { return std::fputs("x", f) >= 0; });
    umask(old);
    EXPECT_EQ(r, SaveOutcome::Saved);
    struct stat st {};
    ASSERT_EQ(stat(dir.Path("new.txt").c_str(), &st), 0);
    // 0666 without the bits of 027 is 0640. A temporary file created with 0600 would have to be
    // given this mode before it takes the final name.
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // The writer's own failure keeps the earlier file.
    r = SaveReplacingStdio(dir.Str("new.txt"), [](FILE* f) { std::fputs("partial", f); return false; });
    // The callback's return value decides: the text was written to the stream, but false means
    // that the earlier file must stay.
    EXPECT_EQ(r, SaveOutcome::WriteFailed);
    EXPECT_EQ(ReadBytes(dir.Path("new.txt")), "x");

    if (geteuid() != 0) { // root may write any file
        // Renaming over a file needs write permission on its folder only, so a read-only file is
        // protected only if the save checks the file's own mode.
        chmod(dir.Path("new.txt").c_str(), 0444);
        r = SaveReplacingStdio(dir.Str("new.txt"), [](FILE* f) { return std::fputs("y", f) >= 0; });
        EXPECT_EQ(r, SaveOutcome::OpenFailed);
        EXPECT_EQ(ReadBytes(dir.Path("new.txt")), "x");
    }
    // The callback would report success, so the result shows that the save stopped earlier, when
    // no file could be made in the missing folder.
    EXPECT_EQ(SaveReplacingStdio(dir.Str("missing/x.txt"), [](FILE*) { return true; }), SaveOutcome::OpenFailed);
    EXPECT_TRUE(OtherNames(dir.Folder(), {"new.txt"}).empty());
}

TEST(SafeSave, DevicesAndFifosAreNeverWritten)
{
    TempDir dir;
    for (const char* ext : kWriterExts) {
        const std::string fifo = dir.Path(std::string("fifo.") + ext);
        // Opening a FIFO for writing waits until a reader appears, and none ever does here.
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        LogCapture log;
        Plotbook list = MakeList(3);
        list.SaveData(wxString::FromUTF8(fifo), "");   // would block if it opened the FIFO
        EXPECT_FALSE(log.Texts(wxLOG_Error).empty()) << ext;
        // Replacing the FIFO with a regular file would avoid the wait but destroy the FIFO, so it
        // must still be one.
        EXPECT_TRUE(fs::is_fifo(fifo)) << ext;
        // The list takes no file name from a save that was refused.
        EXPECT_TRUE(list.fileName.empty()) << ext;
    }
}

// What a save would find at a path, from its metadata alone: /dev/null is
// only looked at, never opened.
TEST(SafeSave, TargetsAreClassifiedByWhatTheLinksLeadTo)
{
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.Path("fifo").c_str(), 0600), 0);
    fs::create_directory(dir.Path("folder"));
    {
        std::FILE* f = std::fopen(dir.Path("plain").c_str(), "w");
        ASSERT_TRUE(f);
        std::fclose(f);
    }
    fs::create_symlink(dir.Path("fifo"), dir.Path("to-fifo"));
    // A link to a link, given relative to the folder, so the whole chain has to be followed before
    // the kind is known.
    fs::create_symlink("to-fifo", dir.Path("to-to-fifo"));
    fs::create_symlink("/dev/null", dir.Path("to-null"));
    fs::create_symlink("plain", dir.Path("to-plain"));
    fs::create_symlink("nowhere", dir.Path("dangling"));
    fs::create_symlink("loopB", dir.Path("loopA"));
    fs::create_symlink("loopA", dir.Path("loopB"));
    // The kind describes what stands at the end of the links. A dangling link counts as Absent
    // because a save can create its target. A path in a missing folder is Absent too, so Absent
    // does not promise that a save will succeed: the test above gets OpenFailed for such a path.
    const struct {
        std::string path;
        SaveTargetKind kind;
    } cases[] = {
        {dir.Path("missing"), SaveTargetKind::Absent},
        {dir.Path("dangling"), SaveTargetKind::Absent},
        {dir.Path("plain"), SaveTargetKind::Replaceable},
        {dir.Path("to-plain"), SaveTargetKind::Replaceable},
        {dir.Path("folder"), SaveTargetKind::NotRegular},
        {dir.Path("fifo"), SaveTargetKind::NotRegular},
        {dir.Path("to-fifo"), SaveTargetKind::NotRegular},
        {dir.Path("to-to-fifo"), SaveTargetKind::NotRegular},
        {"/dev/null", SaveTargetKind::NotRegular},
        {dir.Path("to-null"), SaveTargetKind::NotRegular},
        {dir.Path("loopA"), SaveTargetKind::Unusable},
        {dir.Path("missing-folder/x"), SaveTargetKind::Absent},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<int>(ClassifySaveTarget(wxString::FromUTF8(c.path))), static_cast<int>(c.kind))
            << c.path;
    if (geteuid() != 0) { // root may write any file
        // The same file was Replaceable in the table; only its mode has changed.
        chmod(dir.Path("plain").c_str(), 0444);
        EXPECT_EQ(ClassifySaveTarget(dir.Str("plain")), SaveTargetKind::ReadOnly);
    }
    EXPECT_TRUE(fs::is_fifo(dir.Path("fifo")));
}

// ---- Reading ----

TEST(DataFiles, SpecialFilesAreRefusedWithAMessage)
{
    TempDir dir;
    for (const char* ext : {"plotbook", "txt", "gpx", "kml", "geojson", "json", "amg"}) {
        const std::string e = ext;
        const std::string fifo = dir.Path("fifo." + e);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const std::string zero = dir.Path("zero." + e);
        // The device is reached through a link, so a check that looked at the link itself would
        // not recognise it.
        fs::create_symlink("/dev/zero", zero);
        for (const std::string& path : {fifo, zero}) {
            LogCapture log;
            Plotbook list;
            list.push_back(MapPoint(1, 2));
            // A FIFO without a writer would block; /dev/zero never ends.
            EXPECT_FALSE(list.LoadData(wxString::FromUTF8(path), true)) << path;
            // The point added beforehand must survive: a refused file leaves the list as it was.
            EXPECT_EQ(list.size(), 1u) << path;
            EXPECT_TRUE(log.Has(wxLOG_Error, "Error - Not a regular file:\n" + wxString::FromUTF8(path)))
                << path << "\n" << log.Dump();
        }
    }
}

TEST(DataFiles, AFileCutShortFailsTheReadAndAGrowingOneIsReadToItsSizeAtOpening)
{
    TempDir dir;
    // Far more than a stdio buffer usually holds, so most of the file is still unread when it is
    // cut.
    const std::string path = dir.Write("data.txt", std::string(200000, 'x'));
    {
        LogCapture log;
        FilePtr f = OpenDataFile(wxString::FromUTF8(path));
        ASSERT_TRUE(f);
        char buf[1000];
        ASSERT_EQ(std::fread(buf, 1, sizeof buf, f.get()), sizeof buf);
        // The cut falls beyond what the first read can be expected to have buffered, so the reader
        // meets the new end only later on.
        ASSERT_EQ(truncate(path.c_str(), 100000), 0);
        size_t total = sizeof buf;
        while (size_t n = std::fread(buf, 1, sizeof buf, f.get()))
            total += n;
        EXPECT_LT(total, 200000u);
        // Plain stdio would report an ordinary end of file here. To make it an error, the stream
        // has to compare what it delivered with the size found at opening.
        EXPECT_TRUE(std::ferror(f.get()));
        EXPECT_TRUE(log.Has(wxLOG_Error, "Error - File was cut short while it was read:\n" + wxString::FromUTF8(path)))
            << log.Dump();
    }
    {
        testfiles::WriteBytes(path, std::string(5000, 'y'));
        LogCapture log;
        // Its address is handed to the stream, so it is declared first and outlives it.
        bool failed = false;
        std::unique_ptr<wxFFileInputStream> s = OpenDataStream(wxString::FromUTF8(path), &failed);
        ASSERT_TRUE(s);
        // The file is 5004 bytes long from here on, but the stream was opened at 5000 and has to
        // stop there.
        std::FILE* more = std::fopen(path.c_str(), "ab");
        std::fputs("more", more);
        std::fclose(more);
        char buf[8192];
        size_t total = 0;
        // The size is not known to the loop: it ends on the first read that brings nothing, be it
        // the end or an error. The checks below tell the two apart.
        do {
            s->Read(buf, sizeof buf);
            total += s->LastRead();
        } while (s->LastRead() > 0);
        EXPECT_EQ(total, 5000u) << "bytes appended after opening are not read";
        EXPECT_FALSE(failed);
        // Reaching the size at opening is a normal end, not a read error.
        EXPECT_EQ(s->GetLastError(), wxSTREAM_EOF);
        EXPECT_TRUE(log.Records().empty()) << log.Dump();
    }
}

namespace {

// Loads path with load while another thread truncates the file right after
// the reader's first read. cut tells whether the truncation happened while
// the file was open.
bool LoadWhileCut(const std::string& path, const std::function<bool()>& load, bool& cut)
{
    // The watch is in place before the load starts, so the first read cannot be missed. If inotify
    // is not available, watch is -1, the thread returns at once and cut stays false, which the
    // caller reports.
    const int in = inotify_init1(IN_CLOEXEC);
    const int watch = in < 0 ? -1 : inotify_add_watch(in, path.c_str(), IN_ACCESS);
    std::atomic<bool> done{false};
    std::atomic<bool> truncated{false};
    std::thread cutter([&] {
        pollfd p = {in, POLLIN, 0};
        while (!done && watch >= 0) {
            // The 20 ms timeout lets the loop look at done again. Without it, a load that never
            // reads the file would leave the thread waiting and the join below would hang.
            if (poll(&p, 1, 20) > 0) {
                truncated = truncate(path.c_str(), 0) == 0;
                return;
            }
        }
    });
    const bool loaded = load();
    // The order matters: done releases the thread, join waits for it, and only then are its result
    // read and the descriptor it polls closed.
    done = true;
    cutter.join();
    cut = truncated;
    if (in >= 0)
        close(in);
    return loaded;
}

// Adds whole items until the text has at least the given number of bytes, then the tail, so the
// result can be a little longer. With an empty head, the 22-byte plotbook line and 1048576 bytes,
// it adds 47663 lines, or 1048586 bytes. The item must not be empty, or the loop would not end.
std::string Repeat(const std::string& head, const std::string& item, size_t bytes, const std::string& tail)
{
    std::string s = head;
    while (s.size() < bytes)
        s += item;
    return s + tail;
}

} // namespace

TEST(DataFiles, EveryPointListReaderReportsAFileCutShortAndKeepsTheList)
{
    // The size gives the other thread time to cut the file between the reader's first read and its
    // last.
    const size_t size = 16u << 20; // far more than one read
    // One file for each format, well formed as a whole, so that only the cut can make the load
    // fail. In the GeoJSON case each repeated position ends in a comma, and the tail supplies the
    // last one without it.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut.plotbook", Repeat("", "-33.000000,151.000000\n", size, "")},
        {"cut.amg", Repeat("D 94\n", "56 334000 6250000\n", size, "")},
        {"cut.gpx", Repeat("<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\">\n",
                           "<wpt lat=\"-33\" lon=\"151\"><name>w</name></wpt>\n", size, "</gpx>\n")},
        {"cut.kml", Repeat("<?xml version=\"1.0\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>\n",
                           "<Placemark><Point><coordinates>151,-33</coordinates></Point></Placemark>\n", size,
                           "</Document></kml>\n")},
        {"cut.geojson", Repeat("{\"type\":\"MultiPoint\",\"coordinates\":[", "[151,-33],", size, "[151,-33]]}")},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.Write(c.name, c.bytes);
        Plotbook list;
        list.push_back(MapPoint(1, 2));
        list.fileName = "earlier";
        LogCapture log;
        bool cut = false;
        const bool loaded = LoadWhileCut(path, [&] { return list.LoadData(wxString::FromUTF8(path), true); }, cut);
        // A load that finished before the cut would prove nothing, so the checks below count only
        // when the cut took place.
        ASSERT_TRUE(cut) << c.name << ": the file was not cut while it was read";
        EXPECT_FALSE(loaded) << c.name;
        // The points read before the cut must be taken out again, leaving the one that was there.
        EXPECT_EQ(list.size(), 1u) << c.name;
        EXPECT_TRUE(log.Has(wxLOG_Error, "Error - File was cut short while it was read:\n" + wxString::FromUTF8(path)))
            << c.name << "\n" << log.Dump();
    }
}

// A read on a thread whose ReadStopScope is stopped fails as a read error
// does, in every point-list reader: the load is undone and the list kept.
// Without a stop, and once the scope has ended, the same file loads.
TEST(DataFiles, EveryPointListReaderStopsOnItsTokenAndKeepsTheList)
{
    // No thread has to win a race here, so a smaller file than in the test above is enough.
    const size_t size = 1u << 20;
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"stop.plotbook", Repeat("", "-33.000000,151.000000\n", size, "")},
        {"stop.amg", Repeat("D 94\n", "56 334000 6250000\n", size, "")},
        {"stop.gpx", Repeat("<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\">\n",
                            "<wpt lat=\"-33\" lon=\"151\"><name>w</name></wpt>\n", size, "</gpx>\n")},
        {"stop.kml", Repeat("<?xml version=\"1.0\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>\n",
                            "<Placemark><Point><coordinates>151,-33</coordinates></Point></Placemark>\n", size,
                            "</Document></kml>\n")},
        {"stop.geojson", Repeat("{\"type\":\"MultiPoint\",\"coordinates\":[", "[151,-33],", size, "[151,-33]]}")},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const wxString path = wxString::FromUTF8(dir.Write(c.name, c.bytes));
        Plotbook list;
        list.push_back(MapPoint(1, 2));
        list.fileName = "earlier";
        LogCapture log;
        std::stop_source stop;
        // Requested before the read starts, so the outcome does not depend on timing.
        stop.request_stop();
        {
            // The braces bound the scope's life: the stopped token applies to reads on this thread
            // only until the block ends.
            ReadStopScope scope(stop.get_token());
            EXPECT_FALSE(list.LoadData(path, true)) << c.name;
        }
        EXPECT_EQ(list.size(), 1u) << c.name;
        {
            // A new source that is never stopped. The load succeeding shows both that a live token
            // does no harm and that the stopped one has gone with its scope.
            std::stop_source running;
            ReadStopScope scope(running.get_token());
            EXPECT_TRUE(list.LoadData(path, false)) << c.name;
        }
        const size_t whole = list.size();
        // Shows that the load went on well into the file and did not end after the first block
        // with a few points.
        EXPECT_GT(whole, 1000u) << c.name;
        // Loads once more with no scope at all. The equal count shows that a load with false
        // replaces the points already in the list, since adding to them would give a larger
        // number.
        EXPECT_TRUE(list.LoadData(path, false)) << c.name;
        EXPECT_EQ(list.size(), whole) << c.name;
    }
}
