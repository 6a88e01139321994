// Grids that would take more memory than a machine has: a checkerboard whose
// contours pass the tracing budget (on the start-up path and on the worker),
// contours too many to store, and cells or lines too large to read, each
// under an address-space limit in a child process. Every one ends with its
// message, the program's grid intact, and no exception.
#include "GridTestUtil.h"

#include "common/ChildProcess.h"
#include "common/LogCapture.h"
#include <MapArrayPlus.h>
#include <WorkerThread.h>

#include <memory>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
#define PBF_NO_ADDRESS_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PBF_NO_ADDRESS_LIMIT 1
#endif
#endif

namespace {

// The sanitizer reserves its shadow memory and ends the process on a failed
// allocation instead of throwing.
#ifdef PBF_NO_ADDRESS_LIMIT
#define SKIP_UNDER_SANITIZER() GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer"
#else
#define SKIP_UNDER_SANITIZER() (void)0
#endif

// Address space the process uses now, bytes (VmSize).
rlim_t AddressSpaceInUse()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return static_cast<rlim_t>(std::stoull(line.substr(7))) * 1024;
    return 0;
}

// In a child: the address space is limited to what is in use plus extra.
bool LimitAddressSpace(rlim_t extra)
{
    const rlim_t inUse = AddressSpaceInUse();
    if (inUse == 0)
        return false;
    const struct rlimit rl = {inUse + extra, inUse + extra};
    return setrlimit(RLIMIT_AS, &rl) == 0;
}

constexpr rlim_t MiB = 1024 * 1024;

// Peak resident memory of the children waited for so far, MB.
double ChildrenPeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The 2001 x 2001 checkerboard of 0 and 10000 over 20 x 20 degrees (16 MB):
// every cell is a saddle at each of its ten default levels, some 80 million
// pieces in all.
void WriteCheckerboard(const std::string& path)
{
    std::string text = "10.0,100.0\n-10.0,120.0\n0.01,0.01\n";
    text.reserve(17 << 20);
    for (int r = 0; r <= 2000; ++r) {
        for (int c = 0; c <= 2000; ++c) {
            text += ((r + c) % 2) ? "10000" : "0";
            text += c < 2000 ? ' ' : '\n';
        }
    }
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Where the tracing stops: two pieces per cell at levels 1000 to 9000 (at
// 10000 they shrink to a corner and are dropped), 4 million cells, a budget
// of 8 million. Traced all levels in one sweep, the budget runs out in the
// 444,445th cell, at its fifth level; traced a level per pass (the worker),
// level 1000 fills it exactly and level 2000 passes it.
const char* const kCheckerboardStop = "tracing stopped at level 5000 (level 6 of 11)";
const char* const kCheckerboardStopInPasses = "tracing stopped at level 2000 (level 3 of 11)";
const char* const kAdvice = "Choose a larger contour step or fewer levels.";

// Reports the worker's end to the test.
class Host : public WorkerHost {
public:
    void SetWorkerStatus(const wxString& text, int) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        status = text;
    }
    bool IsWorkerAborted() override { return false; }
    void WorkerFinished(ContourOutcome&& outcome) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        result = std::move(outcome.contours);
        linesOff = outcome.linesOff;
        finished = true;
        done.notify_all();
    }
    bool Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return done.wait_for(lock, std::chrono::minutes(5), [this] { return finished; });
    }

    std::mutex mutex;
    std::condition_variable done;
    wxString status;
    ContourSet result;
    bool linesOff = false;
    bool finished = false;
};

class GridLimits : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_UNDER_SANITIZER();
        file = std::make_unique<TempFile>("", "checkerboard.warray");
        path = file->Path();
        WriteCheckerboard(std::string(path.fn_str()));
    }
    void TearDown() override
    {
        std::printf("peak resident memory of the child processes: %.0f MB\n", ChildrenPeakMegabytes());
        RecordProperty("children_peak_rss_mb", static_cast<int>(ChildrenPeakMegabytes()));
    }
    std::unique_ptr<TempFile> file;
    wxString path;
};

} // namespace

// The start-up path: load, then trace at once. Without the budget the
// tracing grew past 6 GB and ended the program; under a limit of 1 GiB more
// than the test uses it stops at the budget with its message.
TEST_F(GridLimits, CheckerboardStopsAtTheBudgetOnTheStartUpPath)
{
    const int code = testchild::Run([&] {
        if (!LimitAddressSpace(1024 * MiB))
            return 2;
        MapArrayPlus g;
        LogCapture log;
        if (!g.CreateFromFile(path))
            return 3;
        g.SetDefaultContours();
        if (g.CalculateContours())
            return 4;
        const auto errors = log.Texts(wxLOG_Error);
        if (errors.size() != 1 || !errors[0].Contains(kCheckerboardStop) || !errors[0].Contains(kAdvice)) {
            std::printf("%s\n", log.Dump().c_str());
            return 5;
        }
        // The grid stays, shown without lines.
        if (!g.HasData() || g.cols != 2001 || g.rows != 2001 || g.data[1][0] != 10000.0)
            return 6;
        if (!g.contours.empty() || g.contourLines)
            return 7;
        return 0;
    });
    EXPECT_EQ(code, 0);
}

// The interactive path: the worker stops alike and hands over nothing; its
// outcome carries the message.
TEST_F(GridLimits, CheckerboardStopsAtTheBudgetOnTheWorker)
{
    const int code = testchild::Run([&] {
        if (!LimitAddressSpace(1024 * MiB))
            return 2;
        MapArrayPlus g;
        if (!g.CreateFromFile(path))
            return 3;
        g.SetDefaultContours();
        auto host = std::make_shared<Host>();
        WorkerThread thread(host, &g);
        if (!thread.Run())
            return 4;
        if (!host->Wait())
            return 5;
        thread.Wait();
        if (!host->status.Contains(kCheckerboardStopInPasses) || !host->status.Contains(kAdvice)) {
            std::printf("outcome: %s\n", static_cast<const char*>(host->status.utf8_str()));
            return 6;
        }
        if (host->result.SegmentCount() != 0 || !host->linesOff || !g.HasData())
            return 7;
        return 0;
    });
    EXPECT_EQ(code, 0);
}

// The budget counts the pieces of every level, also across the worker's
// passes, and stops within one cell of it.
TEST(GridBudget, StopsAtTheBudgetAcrossLevelsAndPasses)
{
    MapArrayPlus g;
    std::vector<std::vector<double>> rows(11, std::vector<double>(11));
    for (int i = 0; i < 11; ++i)
        for (int j = 0; j < 11; ++j)
            rows[i][j] = ((i + j) % 2) ? 10.0 : 0.0;
    FillGrid(g, rows);
    g.minContour = 1;
    g.maxContour = 9;
    g.contourStep = 1;   // nine levels, 200 pieces each

    ContourSet set;
    EXPECT_TRUE(g.TraceContours(set, nullptr, 1800));
    EXPECT_EQ(set.SegmentCount(), 1800u);
    EXPECT_FALSE(g.TraceContours(set, nullptr, 1799));
    EXPECT_TRUE(set.error.Contains("stopped at level 9 (level 9 of 9), with more than 1799 line pieces")) << set.error;
    EXPECT_TRUE(set.error.EndsWith(kAdvice));
    EXPECT_EQ(set.SegmentCount(), 0u);

    // Levels traced in passes: the pieces of earlier passes count.
    std::vector<ContourSegmentList> segments;
    std::size_t stoppedAt = 99;
    EXPECT_EQ(TraceContourLevels(g.Grid(), set.levels, 0, 5, segments, nullptr, 1000), TraceOutcome::Done);
    EXPECT_EQ(TraceContourLevels(g.Grid(), set.levels, 5, 9, segments, nullptr, 1000, &stoppedAt),
              TraceOutcome::TooManyPieces);
    EXPECT_EQ(stoppedAt, 5u);
    std::size_t held = 0;
    for (const auto& list : segments)
        held += list.size();
    EXPECT_EQ(held, 1002u);   // one saddle over: its two pieces
}

namespace {

// A 700 x 700 grid of noise whose 19 levels give about 6 million pieces:
// 190 MB traced, 290 MB stored.
void FillNoise(MapArrayPlus& g)
{
    const int n = 700;
    g.lat1 = 10;
    g.lon1 = 100;
    g.latStep = g.lonStep = 0.01;
    g.Create(n, n);
    std::uint64_t s = 88172645463325252ull;
    for (int c = 0; c < n; ++c)
        for (int r = 0; r < n; ++r) {
            s ^= s << 13;
            s ^= s >> 7;
            s ^= s << 17;
            g.data[c][r] = static_cast<double>(s >> 11) * (1000.0 / 9007199254740992.0);
        }
    g.minValue = 0;
    g.maxValue = 1000;
    g.minContour = 50;
    g.maxContour = 950;
    g.contourStep = 50;
}

// Address space to allow beyond what is in use so that g's pieces can be
// traced once more but not stored: a tracing is made and kept (its memory
// stays in use), and the limit leaves room for another such tracing, `more`
// and a quarter of the stored pieces.
rlim_t StoreFailsLimit(const MapArrayPlus& g, rlim_t more)
{
    static ContourSet kept;
    const rlim_t before = AddressSpaceInUse();
    g.TraceContours(kept);
    const rlim_t traced = AddressSpaceInUse() - before;
    const rlim_t stored = 2 * kept.SegmentCount() * 24;
    return traced + traced / 10 + more + stored / 4;
}

} // namespace

// Pieces that fit the budget but not the memory left: storing them runs
// out, and the grid is kept without lines.
TEST(GridMemory, ContoursTooManyToStoreEndInAMessage)
{
    SKIP_UNDER_SANITIZER();
    const int code = testchild::Run([&] {
        MapArrayPlus g;
        FillNoise(g);
        if (!LimitAddressSpace(StoreFailsLimit(g, 0)))
            return 2;
        LogCapture log;
        if (g.CalculateContours())
            return 3;
        if (!log.Has(wxLOG_Error, ContourMemoryMessage())) {
            std::printf("%s\n", log.Dump().c_str());
            return 4;
        }
        if (!g.contours.empty() || g.contourLines || !g.HasData())
            return 5;
        return 0;
    });
    EXPECT_EQ(code, 0);
}

// The same on the worker, which stores the pieces itself: it hands over
// nothing, its outcome carries the message and the lines are switched off.
TEST(GridMemory, ContoursTooManyToStoreOnTheWorker)
{
    SKIP_UNDER_SANITIZER();
    const int code = testchild::Run([&] {
        MapArrayPlus g;
        FillNoise(g);
        // The worker's stack and its own allocation arena.
        if (!LimitAddressSpace(StoreFailsLimit(g, 128 * MiB)))
            return 2;
        auto host = std::make_shared<Host>();
        WorkerThread thread(host, &g);
        if (!thread.Run())
            return 3;
        if (!host->Wait())
            return 4;
        thread.Wait();
        if (!host->status.Contains(ContourMemoryMessage())) {
            std::printf("outcome: %s\n", static_cast<const char*>(host->status.utf8_str()));
            return 5;
        }
        if (host->result.SegmentCount() != 0 || !host->result.stored.empty() || !host->linesOff || !g.HasData())
            return 6;
        return 0;
    });
    EXPECT_EQ(code, 0);
}

// Cells larger than the memory left, or a line larger than that and the
// longest line read: the load fails with its message and the grid loaded
// before stays.
TEST(GridMemory, AGridTooLargeForMemoryKeepsTheEarlierGrid)
{
    SKIP_UNDER_SANITIZER();
    // 3000 x 3000 cells (72 MB), every value written; and a first line of
    // 64 MB of digits, refused at the longest line before memory runs out.
    std::string cells = "29.99, 0\n0, 29.99\n0.01, 0.01\n";
    for (int r = 0; r < 3000; ++r) {
        for (int c = 0; c < 3000; ++c)
            cells += "1 ";
        cells += '\n';
    }
    const TempFile large(cells);
    const TempFile longLine(std::string(64 << 20, '7') + "\n");
    const TempFile small("0, 0\n0, 1\n1, 1\n5 6\n");
    const struct {
        const TempFile* file;
        const char* message;
        const char* after; // after the path
    } cases[] = {{&large, "Error - Not enough memory for a grid of 3000 x 3000 cells:\n", ""},
                 {&longLine, "Error - Failed to read file:\n",
                  "\n\nLine 1 is longer than 4 MiB (4194304 bytes), the longest line read."}};
    for (const auto& c : cases) {
        const int code = testchild::Run([&] {
            MapArrayPlus g;
            if (!g.CreateFromFile(small.Path()))
                return 2;
            if (!LimitAddressSpace(40 * MiB))
                return 3;
            LogCapture log;
            if (g.CreateFromFile(c.file->Path()))
                return 4;
            if (!log.Has(wxLOG_Error, c.message + c.file->Path() + c.after)) {
                std::printf("%s\n", log.Dump().c_str());
                return 5;
            }
            if (g.cols != 2 || g.rows != 1 || g.data[1][0] != 6.0 || g.fileName != small.Path())
                return 6;
            return 0;
        });
        EXPECT_EQ(code, 0) << c.message;
    }
}
