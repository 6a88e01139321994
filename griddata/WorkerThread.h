// Contour tracing of grid data on a thread of its own, with progress reports
// and cancellation, for a window that stays responsive meanwhile.
//
// The window side implements WorkerHost. While the worker runs the grid
// belongs to it: nothing else may read or change the grid until the host
// has been told the worker finished (WorkerHost::WorkerFinished) and has
// taken the result. The worker builds no toolkit objects of its own (no
// toolkit colours, no point records): the traced pieces come back stored
// (ContourSet::stored) and the host takes them with
// MapArrayPlus::StoreContours on its own thread, which moves them in.
#pragma once

#include "MapArrayPlus.h"

#include <wx/string.h>
#include <wx/thread.h>

// The window's side of the exchange. Every call comes on the worker thread,
// so implementations guard what they share with their own thread.
class WorkerHost {
public:
    virtual ~WorkerHost() = default;

    // The worker's status line and progress, percent 1..99 while tracing;
    // the outcome text (empty for a clean run) with 100 at the end.
    virtual void SetWorkerStatus(const wxString& text, int percent) = 0;

    // True once the user asked the worker to stop. Asked before every level
    // and every row of the grid, and once more after the last cell.
    virtual bool IsWorkerAborted() = 0;

    // The last call of a run, after the outcome text: the traced pieces
    // (empty when cancelled or refused). The host takes them and tells its
    // own thread, typically by queueing an event; the worker touches nothing
    // of the host or the grid after this call returns.
    virtual void WorkerFinished(ContourSet&& contours) = 0;
};

// Outcome text of a run the user cancelled.
extern const wxString WorkerCancelledMessage;   // "Contour calculations cancelled by user!"
// Outcome text of a run started without a grid.
extern const wxString WorkerNoGridMessage;      // "Error - empty file list?"

// Progress of level index i of a tracing with levelCount level steps:
// floor(i / levelCount x 100) limited to 1..99 (100 is the end's alone);
// 1 when levelCount is 0 or less. The index may pass levelCount by one, as
// the levels are accumulated by repeated addition.
int ContourProgressPercent(int i, int levelCount);

// A joinable thread: the owner runs it, and after WorkerFinished (or to
// stop it early: set the abort flag first) waits for it with Wait() and
// deletes it.
class WorkerThread : public wxThread {
public:
    // host must outlive the thread; grid may be null (the run then only
    // reports WorkerNoGridMessage).
    WorkerThread(WorkerHost& host, MapArrayPlus* grid);

    // Reports "Contour %i of %i..." with i + 1 and levelCount, at the
    // percent of ContourProgressPercent.
    void ReportProgress(int i);

    // The tracing, cancellable, on the grid (which must be set). With
    // contourStep 0 the default levels are set on the grid first. Levels are
    // traced in ascending order, in at most 100 passes over the grid so that
    // many levels stay as fast as one pass; progress is reported at the
    // start of each pass. On cancel (host's abort flag, or the toolkit
    // asking the thread to end), also while the pieces are stored (see
    // StoreContourPieces) after the tracing, the pieces are dropped, the
    // grid's contourLines is switched off and message is
    // WorkerCancelledMessage.
    // Refused levels (see MakeContourLevels) are logged as an error and give
    // no pieces. When the pieces pass maxSegments, or memory runs out, the
    // tracing stops: the pieces are dropped, contourLines is switched off and
    // the reason (TooManyContoursMessage, naming the level reached, or
    // ContourMemoryMessage) is logged as an error. Returns the pieces traced,
    // stored in the set's layer (its lists empty).
    // Throws nothing for want of memory.
    ContourSet CalculateContours();

    MapArrayPlus* grid;      // the grid to trace; null: nothing to do
    wxString message;        // outcome text handed to the host at the end
    int levelCount = 0;      // level steps of the current tracing
    std::size_t maxSegments = MAX_CONTOUR_SEGMENTS;   // budget of a tracing's pieces

protected:
    ExitCode Entry() override;

private:
    bool StopAsked();

    WorkerHost& host;
};
