// Contour tracing of grid data on a thread of its own, with progress reports
// and cancellation, for a window that stays responsive meanwhile.
//
// The window side implements WorkerHost. The worker reads only what it
// owns: the levels and colours taken from the grid when it is made, and a
// share of the grid's cells (MapArray::ShareCells), so the grid may be
// shown, changed or freed while it runs, and a worker the window lets go
// ends on its own. It writes nothing of the grid: what the grid is to
// become comes back whole at the end (ContourOutcome), for the host to
// apply on its own thread. The worker builds no toolkit objects of its own
// (no toolkit colours, no point records): the traced pieces come back
// stored (ContourSet::stored) and the host takes them with
// MapArrayPlus::StoreContours, which moves them in.
#pragma once

#include "MapArrayPlus.h"

#include <BackgroundThread.h>

#include <wx/string.h>

#include <cstddef>
#include <memory>

// What a run hands back at its end.
struct ContourOutcome {
    // The traced pieces, stored in the set's layer (its lists empty);
    // empty when cancelled or refused.
    ContourSet contours;
    // The grid's contour lines are to be switched off: the run was
    // cancelled, or its pieces passed the budget or the memory.
    bool linesOff = false;
};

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

    // The last call of a run, after the outcome text. The host takes the
    // outcome and tells its own thread, typically by queueing an event; the
    // worker touches nothing of the host after this call returns.
    virtual void WorkerFinished(ContourOutcome&& outcome) = 0;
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

// A tracing on a background thread (BackgroundThread.h). Destroying it
// asks a running tracing to stop and waits for it; LetGo lets it end on
// its own.
class WorkerThread {
public:
    // Takes what the tracing reads from grid, on the calling thread: with
    // contourStep 0 the default levels are set on the grid first; then its
    // levels, brightness, position and a share of its cells. grid may be
    // null (the run then only reports WorkerNoGridMessage). The host is
    // shared with the thread, which keeps it for as long as it runs.
    WorkerThread(std::shared_ptr<WorkerHost> host, MapArrayPlus* grid);
    ~WorkerThread() = default;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts the tracing: the levels are traced in ascending order, in at
    // most 100 passes over the grid so that many levels stay as fast as
    // one pass; progress ("Contour %i of %i..." with i + 1 and the level
    // steps, at the percent of ContourProgressPercent) is reported at the
    // start of each pass. On cancel (the host's abort flag, or a stop
    // through the thread), also while the pieces are stored (see
    // StoreContourPieces) after the tracing, the pieces are dropped, the
    // outcome switches the lines off and the outcome text is
    // WorkerCancelledMessage. Refused levels (see MakeContourLevels) are
    // logged as an error and give no pieces. When the pieces pass
    // maxSegments, or memory runs out, the tracing stops: the pieces are
    // dropped, the outcome switches the lines off and the reason
    // (TooManyContoursMessage, naming the level reached, or
    // ContourMemoryMessage) is logged as an error. What is logged on the
    // thread follows the outcome text after a blank line. False when no
    // thread could be made: nothing runs and the host hears nothing.
    bool Run();
    // Waits until the run has ended.
    void Wait() { thread.Join(); }
    // Asks the run to stop and lets it end on its own: returns at once.
    void LetGo() { thread.LetGo(); }

    // Budget of a tracing's pieces; read when the run starts.
    std::size_t maxSegments = MAX_CONTOUR_SEGMENTS;

    struct Job;

private:
    std::shared_ptr<Job> job;
    BackgroundThread thread;
};
