// The contour worker on a real thread: the traced lines against an
// independent contour engine, the progress reports, cancellation in the
// first level and after the last cell, what is logged on the thread, and
// exactly one completion per run.
#include "GridTestUtil.h"

#include "common/LogCapture.h"
#include <BackgroundThread.h>
#include <CNumbers.h>
#include <MapArrayPlus.h>
#include <WarrayText.h>
#include <WorkerThread.h>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Records what the worker reports; answers the abort test true from the
// abortFrom-th question on.
class TestHost : public WorkerHost {
public:
    void SetWorkerStatus(const wxString& text, int percent) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        reports.emplace_back(text, percent);
    }
    bool IsWorkerAborted() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return ++abortQuestions >= abortFrom;
    }
    void WorkerFinished(ContourOutcome&& outcome) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++finished;
        result = std::move(outcome.contours);
        linesOff = outcome.linesOff;
        done.notify_all();
    }

    // Waits for the run's end.
    void AwaitEnd()
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(120), [this] { return finished > 0; }))
            << "the worker did not finish";
    }

    // Runs a worker on grid and waits for it to end. The test outlives the
    // run: the worker's share of the host owns nothing.
    void Run(MapArrayPlus* grid)
    {
        WorkerThread thread(std::shared_ptr<WorkerHost>(std::shared_ptr<WorkerHost>(), this), grid);
        ASSERT_TRUE(thread.Run());
        AwaitEnd();
        thread.Wait();
    }

    wxString Outcome() const { return reports.empty() ? wxString("<none>") : reports.back().first; }

    std::mutex mutex;
    std::condition_variable done;
    std::vector<std::pair<wxString, int>> reports;
    int abortQuestions = 0;
    int abortFrom = INT_MAX;
    int finished = 0;
    ContourSet result;
    bool linesOff = false;
};

double Length(const ContourSegmentList& segs)
{
    double sum = 0.0;
    for (const auto& s : segs)
        sum += std::hypot(s.lat1 - s.lat0, s.lon1 - s.lon0);
    return sum;
}

// A grid of 1 x 11 cells whose values run 0 .. 100 west to east.
void Ramp(MapArrayPlus& g, double top = 100.0)
{
    std::vector<double> row;
    for (int c = 0; c <= 10; ++c)
        row.push_back(top * c / 10.0);
    FillGrid(g, {row, row});
}

} // namespace

TEST(ContourWorker, TracesARealGridAsTheReferenceEngineDoes)
{
    const ContourExpected e = ReadContourExpected("smooth_bumps");
    MapArrayPlus grid;
    ASSERT_TRUE(grid.CreateFromFile(DataPath("warray/reference/smooth_bumps.warray")));
    grid.minContour = e.min;
    grid.maxContour = e.max;
    grid.contourStep = e.step;

    TestHost host;
    host.Run(&grid);
    EXPECT_EQ(host.finished, 1);
    EXPECT_EQ(host.Outcome(), "");
    EXPECT_EQ(host.reports.back().second, 100);
    ASSERT_EQ(host.result.levels, e.levels);
    EXPECT_FALSE(host.linesOff);
    // Stored on the worker: the lists are spent.
    EXPECT_EQ(host.result.SegmentCount(), 0u);

    // The tracing on the calling thread against the reference engine.
    ContourSet direct;
    ASSERT_TRUE(grid.TraceContours(direct));
    ASSERT_EQ(direct.levels, host.result.levels);
    EXPECT_EQ(direct.colours, host.result.colours);
    for (size_t k = 0; k < e.levels.size(); ++k)
        EXPECT_NEAR(Length(direct.segments[k]), e.lengthContourpy[k], 1e-6) << "level " << k;
    // The worker's stored pieces are those pieces, bit for bit, in the
    // layout of point records: per level in order, each piece as two line
    // records in the level's colour, then a break.
    Plotbook expected;
    for (size_t k = 0; k < direct.segments.size(); ++k)
        for (const ContourSegment& s : direct.segments[k]) {
            expected.push_back(MapPoint(s.lat0, s.lon0, NO_ALTITUDE, POINT_LINE, wxString(), direct.colours[k].ToColour()));
            expected.push_back(MapPoint(s.lat1, s.lon1, NO_ALTITUDE, POINT_LINE, wxString(), direct.colours[k].ToColour()));
            expected.AddBreak();
        }
    const Plotbook stored = host.result.stored.ToPlotbook();
    ASSERT_EQ(stored.size(), expected.size());
    ASSERT_EQ(host.result.stored.size(), expected.size());
    auto a = expected.begin();
    for (const MapPoint& b : stored) {
        EXPECT_TRUE(a->lat == b.lat && a->lon == b.lon && a->type == b.type && a->colour == b.colour &&
                    a->alt == b.alt && a->label == b.label);
        ++a;
    }
    MapArrayPlus same;
    ASSERT_TRUE(same.CreateFromFile(grid.fileName));
    same.minContour = e.min;
    same.maxContour = e.max;
    same.contourStep = e.step;
    ASSERT_TRUE(same.CalculateContours());
    grid.StoreContours(std::move(host.result));
    ASSERT_EQ(grid.contours.size(), same.contours.size());
    EXPECT_GT(grid.contours.size(), 1000u);
}

// The worker reads only what it took when it was made (levels and a share
// of the cells): the grid may go before it runs. One let go is asked to
// stop and ends on its own with the host it shares. Without a thread it
// says so and nothing runs.
TEST(ContourWorker, OwnsWhatItReadsAndEndsOnItsOwnWhenLetGo)
{
    const auto loaded = [] {
        auto grid = std::make_unique<MapArrayPlus>();
        EXPECT_TRUE(grid->CreateFromFile(DataPath("warray/reference/smooth_bumps.warray")));
        grid->SetDefaultContours();
        return grid;
    };
    TestHost reference;
    reference.Run(loaded().get());
    ASSERT_EQ(reference.Outcome(), "");
    ASSERT_GT(reference.result.stored.size(), 0u);

    {
        auto grid = loaded();
        auto host = std::make_shared<TestHost>();
        WorkerThread thread(host, grid.get());
        grid.reset();
        ASSERT_TRUE(thread.Run());
        host->AwaitEnd();
        thread.Wait();
        EXPECT_EQ(host->Outcome(), "");
        EXPECT_EQ(host->result.stored.size(), reference.result.stored.size());
        EXPECT_EQ(host->result.levels, reference.result.levels);
    }
    {
        auto grid = loaded();
        auto host = std::make_shared<TestHost>();
        {
            WorkerThread thread(host, grid.get());
            ASSERT_TRUE(thread.Run());
            thread.LetGo();
        }
        grid.reset();
        host->AwaitEnd();
        ASSERT_TRUE(BackgroundThread::JoinLetGo(std::chrono::seconds(120)));
        EXPECT_EQ(host->finished, 1);
        // Stopped, unless it was done before the request.
        if (host->Outcome() == WorkerCancelledMessage)
            EXPECT_TRUE(host->linesOff && host->result.stored.empty());
        else
            EXPECT_EQ(host->result.stored.size(), reference.result.stored.size());
    }
    {
        MapArrayPlus grid;
        Ramp(grid);
        auto host = std::make_shared<TestHost>();
        BackgroundThread::FailNextStartsForTesting(1);
        WorkerThread thread(host, &grid);
        EXPECT_FALSE(thread.Run());
        thread.Wait();
        EXPECT_EQ(host->finished, 0);
        EXPECT_TRUE(host->reports.empty());
    }
}

TEST(ContourWorker, ReportsEveryLevelAndEndsWithTheOutcomeAt100)
{
    struct Case {
        const char* what;
        double top, step;
        std::vector<std::pair<wxString, int>> expect;
    };
    const Case cases[] = {
        {"levels 0 to 100 in tens", 100.0, 10.0,
         {{"Contour 1 of 0...", 1}, {"Contour 1 of 10...", 1}, {"Contour 2 of 10...", 10},
          {"Contour 3 of 10...", 20}, {"Contour 4 of 10...", 30}, {"Contour 5 of 10...", 40},
          {"Contour 6 of 10...", 50}, {"Contour 7 of 10...", 60}, {"Contour 8 of 10...", 70},
          {"Contour 9 of 10...", 80}, {"Contour 10 of 10...", 90}, {"Contour 11 of 10...", 99},
          {"", 100}}},
        // 0.6 / 0.1 is just below 6, yet the running sum reaches 0.6: seven
        // levels over five steps, the last two at 99 %.
        {"levels 0 to 0.6 in tenths", 0.6, 0.1,
         {{"Contour 1 of 0...", 1}, {"Contour 1 of 5...", 1}, {"Contour 2 of 5...", 20},
          {"Contour 3 of 5...", 40}, {"Contour 4 of 5...", 60}, {"Contour 5 of 5...", 80},
          {"Contour 6 of 5...", 99}, {"Contour 7 of 5...", 99}, {"", 100}}},
    };
    for (const Case& c : cases) {
        MapArrayPlus grid;
        Ramp(grid, c.top);
        grid.minContour = 0.0;
        grid.maxContour = c.top;
        grid.contourStep = c.step;
        TestHost host;
        host.Run(&grid);
        EXPECT_EQ(host.reports, c.expect) << c.what;
        EXPECT_EQ(host.finished, 1) << c.what;
        EXPECT_EQ(host.result.levels.size(), c.expect.size() - 2) << c.what;
    }
}

TEST(ContourWorker, StepZeroTakesTheDefaultLevelsFirst)
{
    MapArrayPlus grid;
    Ramp(grid);
    ASSERT_EQ(grid.contourStep, 0.0);
    TestHost host;
    host.Run(&grid);
    EXPECT_EQ(grid.minContour, 0.0);
    EXPECT_EQ(grid.maxContour, 100.0);
    EXPECT_EQ(grid.contourStep, 10.0);
    EXPECT_EQ(host.reports.at(1).first, "Contour 1 of 10...");
    EXPECT_EQ(host.result.levels.size(), 11u);
}

TEST(ContourWorker, CancelledRunsDropTheLinesAndSwitchThemOff)
{
    // An uncancelled run first, to count the abort questions it asks.
    MapArrayPlus grid;
    ASSERT_TRUE(grid.CreateFromFile(DataPath("warray/reference/smooth_bumps.warray")));
    grid.SetDefaultContours();
    TestHost counting;
    counting.Run(&grid);
    ASSERT_EQ(counting.Outcome(), "");
    const int questions = counting.abortQuestions;
    ASSERT_GT(questions, grid.rows);

    struct Case {
        const char* what;
        int abortFrom;
    };
    const Case cases[] = {
        {"in the first row of the first level", 2},
        {"before the first level", 1},
        {"after the last cell, at the final question", questions},
    };
    for (const Case& c : cases) {
        grid.contourLines = true;
        TestHost host;
        host.abortFrom = c.abortFrom;
        host.Run(&grid);
        EXPECT_EQ(host.finished, 1) << c.what;
        EXPECT_EQ(host.Outcome(), WorkerCancelledMessage) << c.what;
        EXPECT_EQ(host.reports.back().second, 100) << c.what;
        EXPECT_EQ(host.result.SegmentCount(), 0u) << c.what;
        EXPECT_TRUE(host.result.levels.empty()) << c.what;
        EXPECT_TRUE(host.linesOff) << c.what;
        // The worker writes nothing of the grid: the host switches them off.
        EXPECT_TRUE(grid.contourLines) << c.what;
        // The worker stops asking once it has its answer.
        EXPECT_LE(host.abortQuestions, std::max(c.abortFrom, 2) + 1) << c.what;
    }
}

// Cancel while the traced pieces are being stored: nothing is handed over
// and the lines are switched off, as for a cancel while tracing.
TEST(ContourWorker, CancelWhileStoringDropsThePieces)
{
    // A checkerboard of 0 and 2: about 700,000 pieces over the default levels.
    MapArrayPlus grid;
    std::vector<std::vector<double>> rows(200, std::vector<double>(200));
    for (int r = 0; r < 200; ++r)
        for (int c = 0; c < 200; ++c)
            rows[r][c] = (r + c) % 2 ? 2.0 : 0.0;
    FillGrid(grid, rows);
    grid.SetDefaultContours();

    // The questions of an uncancelled run: the tracing's, then the store's.
    TestHost counting;
    counting.Run(&grid);
    ASSERT_EQ(counting.Outcome(), "");
    const size_t pieces = counting.result.stored.size() / 3;
    ASSERT_GT(pieces, 4u * 65536u);
    const int storeQuestions = static_cast<int>(pieces / 65536);
    const int traceQuestions = counting.abortQuestions - storeQuestions;

    for (int askedInStore : {1, storeQuestions}) {
        SCOPED_TRACE(askedInStore);
        grid.contourLines = true;
        TestHost host;
        host.abortFrom = traceQuestions + askedInStore;
        host.Run(&grid);
        EXPECT_EQ(host.finished, 1);
        EXPECT_EQ(host.Outcome(), WorkerCancelledMessage);
        EXPECT_EQ(host.reports.back().second, 100);
        EXPECT_EQ(host.result.SegmentCount(), 0u);
        EXPECT_TRUE(host.result.stored.empty());
        EXPECT_TRUE(host.linesOff);
        EXPECT_TRUE(grid.contourLines);
        EXPECT_EQ(host.abortQuestions, host.abortFrom);
    }
}

TEST(ContourWorker, WhatIsLoggedOnTheThreadComesBackAfterTheOutcome)
{
    LogCapture log;
    MapArrayPlus grid;
    Ramp(grid);
    // A million levels: refused, and the reason logged on the worker.
    grid.minContour = 0.0;
    grid.maxContour = 100.0;
    grid.contourStep = 1e-4;
    TestHost host;
    host.Run(&grid);
    wxLog::FlushActive();
    EXPECT_EQ(host.finished, 1);
    const wxString outcome = host.Outcome();
    ASSERT_TRUE(outcome.StartsWith("\n\nError - A contour step of ")) << outcome;
    EXPECT_TRUE(outcome.EndsWith(" gives 1000001 levels; at most 10000 can be traced. "
                                 "Choose a larger step.")) << outcome;
    EXPECT_EQ(outcome.Find('\n', true), 1) << "one captured line: " << outcome;
    EXPECT_EQ(host.result.SegmentCount(), 0u);
    EXPECT_FALSE(host.linesOff);
    // Nothing reached the calling thread's log.
    EXPECT_TRUE(log.Records().empty()) << log.Dump();
}

TEST(ContourWorker, EdgeRunsStillCompleteOnce)
{
    {
        TestHost host;
        host.Run(nullptr);
        EXPECT_EQ(host.reports, (std::vector<std::pair<wxString, int>>{{WorkerNoGridMessage, 100}}));
        EXPECT_EQ(host.finished, 1);
    }
    {
        // Maximum below minimum: no level, no message, no lines.
        MapArrayPlus grid;
        Ramp(grid);
        grid.minContour = 50.0;
        grid.maxContour = 40.0;
        grid.contourStep = 1.0;
        TestHost host;
        host.Run(&grid);
        EXPECT_EQ(host.Outcome(), "");
        EXPECT_EQ(host.result.SegmentCount(), 0u);
        EXPECT_EQ(host.finished, 1);
        EXPECT_FALSE(host.linesOff);
    }
}

TEST(ContourWorker, ManyLevelsTakeAtMostAHundredPasses)
{
    MapArrayPlus grid;
    Ramp(grid);
    grid.minContour = 0.0;
    grid.maxContour = 100.0;
    grid.contourStep = 0.05;   // 2001 levels
    TestHost host;
    host.Run(&grid);
    ASSERT_EQ(host.result.levels.size(), 2001u);
    // One report before the tracing, one per pass, the outcome.
    EXPECT_LE(host.reports.size(), 102u);
    EXPECT_GE(host.reports.size(), 50u);
    int last = 0;
    for (size_t i = 1; i + 1 < host.reports.size(); ++i) {
        EXPECT_GE(host.reports[i].second, last);
        last = host.reports[i].second;
    }
    ContourSet direct;
    ASSERT_TRUE(grid.TraceContours(direct));
    // Each piece stored as two vertices and a break.
    EXPECT_EQ(3 * direct.SegmentCount(), host.result.stored.size());
}

TEST(ContourWorker, ProgressPercent)
{
    struct Case { int i, count, percent; };
    const Case cases[] = {
        {0, 0, 1}, {5, 0, 1}, {0, 10, 1}, {1, 10, 10}, {9, 10, 90}, {10, 10, 99},
        {11, 10, 99}, {1, 3, 33}, {2, 3, 66}, {0, -1, 1}, {3, -1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContourProgressPercent(c.i, c.count), c.percent) << c.i << " of " << c.count;
}

// A grid file read on a thread of its own, as the main window reads it: a
// stop asked before the read ends it with the grid untouched; a read left to
// its end is handed over here without a copy.
TEST(GridReader, ReadsOnAThreadStopsOnRequestAndIsHandedOver)
{
    std::string text = "0, 0\n-1199, 99\n1, 1\n";
    for (int r = 0; r < 1200; ++r) {
        for (int c = 0; c < 100; ++c)
            text += std::to_string((r + c) % 50) + " ";
        text += "\n";
    }
    TempFile f(text);
    MapArrayPlus here;
    ASSERT_TRUE(here.CreateFromFile(f.Path()));

    {
        MapArray stopped;
        std::stop_source source;
        source.request_stop();
        bool ok = true;
        std::jthread([&] { ok = stopped.CreateFromFile(f.Path(), source.get_token()); }).join();
        EXPECT_FALSE(ok);
        EXPECT_FALSE(stopped.HasData());
    }

    MapArray read;
    bool ok = false;
    std::jthread([&](std::stop_token stop) { ok = read.CreateFromFile(f.Path(), stop); }).join();
    ASSERT_TRUE(ok);
    MapArrayPlus shown;
    ASSERT_TRUE(shown.TakeReadGrid(read));
    EXPECT_EQ(shown.rows, here.rows);
    EXPECT_EQ(shown.cols, here.cols);
    EXPECT_EQ(shown.maxValue, here.maxValue);
    for (int c = 0; c < shown.cols; ++c)
        for (int r = 0; r < shown.rows; ++r)
            ASSERT_EQ(shown.data[c][r], here.data[c][r]) << c << ", " << r;
}

namespace {

// Where a reader of rows waits, and when it may go on.
struct Handover {
    std::mutex mutex;
    std::condition_variable changed;
    int heldAt = -1;  // the row of the look the reader waits at
    bool goOn = false;
};

// Reads rows as a grid file's are read, and waits at its first look at the
// stop request after row 0, once the look has answered.
class HeldRows : public MapArray {
public:
    explicit HeldRows(Handover& h) : handover(h) {}
    using MapArray::ReadRows;
    static constexpr int kRowsPerLook = ROWS_PER_STOP_LOOK;
    mutable std::vector<int> looks;

private:
    bool StopLook(const std::stop_token& stop, int row) const override
    {
        const bool stopNow = MapArray::StopLook(stop, row);
        looks.push_back(row);
        if (row > 0) {
            std::unique_lock lock(handover.mutex);
            if (handover.heldAt < 0) {
                handover.heldAt = row;
                handover.changed.notify_all();
                handover.changed.wait(lock, [this] { return handover.goOn; });
            }
        }
        return stopNow;
    }
    Handover& handover;
};

} // namespace

// The rows are read with a look at the stop request every 256 rows: a stop
// asked from another thread while the rows are read (the reader held just
// after a look at row 256 said go on) is seen at the next look, and the
// rows from there on stay empty.
TEST(GridReader, AStopAskedWhileTheRowsAreReadIsSeenAtTheNextLook)
{
    constexpr int kRows = 2000, kLook = HeldRows::kRowsPerLook;
    std::string text;
    for (int r = 0; r < kRows; ++r)
        text += "1 2 3\n";
    Handover h;
    HeldRows grid(h);
    grid.Create(3, kRows);
    ASSERT_TRUE(grid.HasData());
    WarrayLineReader reader;
    reader.SetText(text);
    std::jthread thread([&](std::stop_token stop) { grid.ReadRows(reader, "held.warray", false, false, stop); });
    bool held = false;
    {
        std::unique_lock lock(h.mutex);
        held = h.changed.wait_for(lock, std::chrono::seconds(120), [&] { return h.heldAt >= 0; });
    }
    thread.request_stop();
    {
        std::lock_guard lock(h.mutex);
        h.goOn = true;
    }
    h.changed.notify_all();
    thread.join();
    ASSERT_TRUE(held) << "the reader never looked at the stop request after row 0";
    EXPECT_EQ(h.heldAt, kLook);
    EXPECT_EQ(grid.looks, (std::vector<int>{0, kLook, 2 * kLook}));
    int rowsRead = 0;
    for (int r = 0; r < kRows; ++r)
        rowsRead += grid.data[0][r] != GRID_NO_DATA;
    EXPECT_EQ(rowsRead, 2 * kLook);
    EXPECT_EQ(grid.data[2][2 * kLook - 1], 3.0);
}
