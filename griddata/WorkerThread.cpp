#include "WorkerThread.h"

#include <wx/log.h>

#include <algorithm>
#include <cmath>
#include <new>

const wxString WorkerCancelledMessage = "Contour calculations cancelled by user!";
const wxString WorkerNoGridMessage = "Error - empty file list?";

namespace {

// Collects what is logged on the worker thread as lines of text. The
// toolkit's buffer target would show its text from this thread when it is
// replaced, and would stay the thread's target after it is gone; this one
// only collects, and is taken off again before it goes.
class WorkerLogSink : public wxLog {
public:
    WorkerLogSink() : previous(wxLog::SetThreadActiveTarget(this)) {}
    ~WorkerLogSink() override { wxLog::SetThreadActiveTarget(previous); }
    WorkerLogSink(const WorkerLogSink&) = delete;
    WorkerLogSink& operator=(const WorkerLogSink&) = delete;

    const wxString& Text() const { return text; }
    void Flush() override {}

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        // Status and debug records are meant for a status line or a
        // developer, not for the user's message box.
        if (level > wxLOG_Info || level == wxLOG_Status)
            return;
        if (!text.empty())
            text += '\n';
        text += msg;
    }

private:
    wxLog* previous;
    wxString text;
};

// At most this many passes over the grid per tracing.
constexpr int MAX_PASSES = 100;

} // namespace

int ContourProgressPercent(int i, int levelCount)
{
    if (levelCount <= 0)
        return 1;
    const double percent = std::floor(static_cast<double>(i) / levelCount * 100.0);
    return static_cast<int>(std::clamp(percent, 1.0, 99.0));
}

// What a run owns: everything it reads, and what it reports.
struct WorkerThread::Job {
    std::shared_ptr<WorkerHost> host;
    bool hasGrid = false;
    std::shared_ptr<const void> cells;  // keeps grid.data alive
    ContourGrid grid;
    double minContour = 0.0, maxContour = 0.0, contourStep = 0.0;
    int brightness = 50;
    std::size_t maxSegments = MAX_CONTOUR_SEGMENTS;
    std::stop_token stop;
    wxString message;   // outcome text handed to the host at the end
    int levelCount = 0; // level steps of the tracing

    bool StopAsked() { return host->IsWorkerAborted() || stop.stop_requested(); }

    void ReportProgress(int i)
    {
        host->SetWorkerStatus(wxString::Format("Contour %i of %i...", i + 1, levelCount),
                              ContourProgressPercent(i, levelCount));
    }

    ContourOutcome CalculateContours();
    void Run(std::stop_token token);
};

WorkerThread::WorkerThread(std::shared_ptr<WorkerHost> host, MapArrayPlus* grid) : job(std::make_shared<Job>())
{
    job->host = std::move(host);
    if (!grid)
        return;
    if (grid->contourStep == 0.0)
        grid->SetDefaultContours();
    job->hasGrid = true;
    job->cells = grid->ShareCells();
    job->grid = grid->Grid();
    job->minContour = grid->minContour;
    job->maxContour = grid->maxContour;
    job->contourStep = grid->contourStep;
    job->brightness = grid->brightness;
}

bool WorkerThread::Run()
{
    job->maxSegments = maxSegments;
    return thread.Start([job = job](std::stop_token stop) { job->Run(std::move(stop)); });
}

ContourOutcome WorkerThread::Job::CalculateContours()
{
    message.clear();
    ContourOutcome out;
    ContourSet& set = out.contours;
    levelCount = ContourStepCount(minContour, maxContour, contourStep);

    if (!MakeContourLevels(minContour, maxContour, contourStep, set.levels, set.error)) {
        wxLogError("%s", set.error);
        return out;
    }
    const std::size_t n = set.levels.size();
    set.colours.reserve(n);
    for (std::size_t k = 0; k < n; ++k)
        set.colours.push_back(ContourRampColour(static_cast<int>(k), minContour, maxContour, contourStep, brightness));
    set.segments.resize(n);

    // A failed run hands over nothing, and the lines go off.
    const auto dropped = [] {
        ContourOutcome none;
        none.linesOff = true;
        return none;
    };
    // Each pass traces a run of levels in one sweep over the cells (the
    // tracer visits only the levels that cross a cell), so the passes, not
    // the levels, set the cost of the progress reports.
    const std::size_t perPass = std::max<std::size_t>(1, (n + MAX_PASSES - 1) / MAX_PASSES);
    const auto stopNow = [this] { return StopAsked(); };
    TraceOutcome outcome = TraceOutcome::Done;
    std::size_t stoppedAt = 0;
    try {
        for (std::size_t first = 0; first < n && outcome == TraceOutcome::Done; first += perPass) {
            if (StopAsked()) {
                outcome = TraceOutcome::Cancelled;
                break;
            }
            ReportProgress(static_cast<int>(first));
            outcome = TraceContourLevels(grid, set.levels, first, std::min(n, first + perPass), set.segments,
                                         stopNow, maxSegments, &stoppedAt);
        }
    } catch (const std::bad_alloc&) {
        // Dropped before anything is logged, so that the message finds memory.
        out = ContourOutcome();
        wxLogError("%s", ContourMemoryMessage());
        return dropped();
    }
    if (outcome == TraceOutcome::TooManyPieces) {
        const wxString error = TooManyContoursMessage(set.levels, stoppedAt, maxSegments);
        out = ContourOutcome();
        wxLogError("%s", error);
        return dropped();
    }
    // A stop after the last cell still counts.
    if (outcome == TraceOutcome::Cancelled || StopAsked()) {
        message = WorkerCancelledMessage;
        return dropped();
    }
    // The pieces in the form the grid keeps them, so that the window's
    // thread only has to take them.
    switch (StoreContourPieces(set, set.stored, stopNow)) {
    case StoreOutcome::Stored:
        break;
    case StoreOutcome::Cancelled:
        message = WorkerCancelledMessage;
        return dropped();
    case StoreOutcome::OutOfMemory:
        out = ContourOutcome();
        wxLogError("%s", ContourMemoryMessage());
        return dropped();
    }
    return out;
}

void WorkerThread::Job::Run(std::stop_token token)
{
    stop = std::move(token);
    ContourOutcome outcome;
    {
        WorkerLogSink log;
        if (hasGrid) {
            ReportProgress(0);
            try {
                outcome = CalculateContours();
            } catch (const std::bad_alloc&) {
                // Outside the tracing itself (levels, colours): nothing is kept.
                outcome = ContourOutcome();
                outcome.linesOff = true;
                wxLogError("%s", ContourMemoryMessage());
            }
        } else {
            message = WorkerNoGridMessage;
        }
        if (!log.Text().empty())
            message += "\n\n" + log.Text();
    }
    // The grid's cells are not needed any more: freed here should the
    // grid be gone.
    cells.reset();
    host->SetWorkerStatus(message, 100);
    host->WorkerFinished(std::move(outcome));
}
