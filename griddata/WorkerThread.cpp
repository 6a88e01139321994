#include "WorkerThread.h"

#include <ThreadPriority.h>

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

WorkerThread::WorkerThread(WorkerHost& host, MapArrayPlus* grid)
    : wxThread(wxTHREAD_JOINABLE), grid(grid), host(host)
{
}

bool WorkerThread::StopAsked()
{
    return host.IsWorkerAborted() || TestDestroy();
}

void WorkerThread::ReportProgress(int i)
{
    host.SetWorkerStatus(wxString::Format("Contour %i of %i...", i + 1, levelCount),
                         ContourProgressPercent(i, levelCount));
}

ContourSet WorkerThread::CalculateContours()
{
    message.clear();
    ContourSet set;
    if (grid->contourStep == 0.0)
        grid->SetDefaultContours();
    levelCount = ContourStepCount(grid->minContour, grid->maxContour, grid->contourStep);

    if (!MakeContourLevels(grid->minContour, grid->maxContour, grid->contourStep, set.levels,
                           set.error)) {
        wxLogError("%s", set.error);
        return set;
    }
    const std::size_t n = set.levels.size();
    set.colours.reserve(n);
    for (std::size_t k = 0; k < n; ++k)
        set.colours.push_back(grid->ContourColour(static_cast<int>(k)));
    set.segments.resize(n);

    // Each pass traces a run of levels in one sweep over the cells (the
    // tracer visits only the levels that cross a cell), so the passes, not
    // the levels, set the cost of the progress reports.
    const std::size_t perPass = std::max<std::size_t>(1, (n + MAX_PASSES - 1) / MAX_PASSES);
    const ContourGrid cells = grid->Grid();
    const auto stop = [this] { return StopAsked(); };
    TraceOutcome outcome = TraceOutcome::Done;
    std::size_t stoppedAt = 0;
    try {
        for (std::size_t first = 0; first < n && outcome == TraceOutcome::Done; first += perPass) {
            if (StopAsked()) {
                outcome = TraceOutcome::Cancelled;
                break;
            }
            ReportProgress(static_cast<int>(first));
            outcome = TraceContourLevels(cells, set.levels, first, std::min(n, first + perPass), set.segments,
                                         stop, maxSegments, &stoppedAt);
        }
    } catch (const std::bad_alloc&) {
        // Dropped before anything is logged, so that the message finds memory.
        set = ContourSet();
        grid->contourLines = false;
        wxLogError("%s", ContourMemoryMessage());
        return ContourSet();
    }
    if (outcome == TraceOutcome::TooManyPieces) {
        const wxString error = TooManyContoursMessage(set.levels, stoppedAt, maxSegments);
        set = ContourSet();
        grid->contourLines = false;
        wxLogError("%s", error);
        return ContourSet();
    }
    // A stop after the last cell still counts.
    if (outcome == TraceOutcome::Cancelled || StopAsked()) {
        message = WorkerCancelledMessage;
        grid->contourLines = false;
        return ContourSet();
    }
    // The pieces in the form the grid keeps them, so that the window's
    // thread only has to take them.
    switch (StoreContourPieces(set, set.stored, stop)) {
    case StoreOutcome::Stored:
        break;
    case StoreOutcome::Cancelled:
        message = WorkerCancelledMessage;
        grid->contourLines = false;
        return ContourSet();
    case StoreOutcome::OutOfMemory:
        set = ContourSet();
        grid->contourLines = false;
        wxLogError("%s", ContourMemoryMessage());
        return ContourSet();
    }
    return set;
}

wxThread::ExitCode WorkerThread::Entry()
{
    LowerThisThreadPriority();
    ContourSet contours;
    {
        WorkerLogSink log;
        if (grid) {
            ReportProgress(0);
            try {
                contours = CalculateContours();
            } catch (const std::bad_alloc&) {
                // Outside the tracing itself (levels, colours): nothing is kept.
                contours = ContourSet();
                grid->contourLines = false;
                wxLogError("%s", ContourMemoryMessage());
            }
        } else {
            message = WorkerNoGridMessage;
        }
        if (!log.Text().empty())
            message += "\n\n" + log.Text();
    }
    host.SetWorkerStatus(message, 100);
    host.WorkerFinished(std::move(contours));
    return nullptr;
}
