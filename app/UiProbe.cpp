/*
 * Times the UI thread from inside: a repeating timer feeds a gap log, an event filter counts large
 * paints, and the signal handlers bump counters that the next tick compares with the values it
 * last acted on. A tick with a report due builds it on the UI thread and leaves it in a one-place
 * slot, from which a writer thread saves it. The slot and the stop flag are shared under a mutex.
 * StartFromEnvironment makes the one probe, and Stop writes the final report before destroying it.
 */
#include "UiProbe.h"

#include "UiGapLog.h"

#include <BackgroundThread.h>
#include <HeapMemory.h>

#include <wx/app.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/statusbr.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int kPeriodMs = 5;

// Counters, not flags: if three SIGUSR1s are handled between two ticks, one report answers them
// with "answered" raised by 3. The handlers do nothing but an atomic add, since little else may be
// done in a signal handler.
std::atomic<unsigned> reportRequests{0};
std::atomic<unsigned> phaseRequests{0};
std::atomic<bool> startupDone{false};

extern "C" void OnReportSignal(int) { reportRequests.fetch_add(1, std::memory_order_relaxed); }
extern "C" void OnPhaseSignal(int) { phaseRequests.fetch_add(1, std::memory_order_relaxed); }

double SteadyMs()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

long long WallMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// At most limit bytes of a file; empty when it cannot be read.
std::string ReadHead(const std::string& path, std::size_t limit)
{
    std::ifstream in(path, std::ios::binary);
    std::string text(limit, '\0');
    in.read(text.data(), static_cast<std::streamsize>(limit));
    // A file shorter than limit sets the fail state, and gcount then tells what was read: 1500
    // bytes with a limit of 65536 gives a text of 1500. A file that did not open gives 0.
    text.resize(in ? limit : static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return text;
}

// Notes paints of large windows (the map) as they start; the tick after
// one is when it ended.
class PaintFilter : public wxEventFilter {
public:
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() != wxEVT_PAINT) return Event_Skip;
        // Not wxDynamicCast: it casts down before it checks the class.
        auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
        wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
        if (window && top) {
            const wxSize s = window->GetClientSize(), t = top->GetClientSize();
            // At least a quarter of the top window's client area: with a top window of 800x600, a
            // window of 400x300 just counts (4 * 120000 = 480000). The long long factors keep the
            // products from overflowing int.
            if (4LL * s.x * s.y >= 1LL * t.x * t.y) {
                painted = true;
                ++paints;
            }
        }
        return Event_Skip;
    }
    // Cleared by the tick that notes the paint's end, while paints runs on for the whole life of
    // the probe.
    bool painted = false;
    long long paints = 0;
};

class Probe : public wxEvtHandler {
public:
    // The log's clock is 0 at startMs, so each time passed to it later must have startMs taken
    // off.
    Probe(std::string path_, bool heapFigures_)
        : path(std::move(path_)), heapFigures(heapFigures_), startMs(SteadyMs()), log(kPeriodMs, 0.0), timer(this)
    {
        Bind(wxEVT_TIMER, &Probe::OnTimer, this);
        wxEvtHandler::AddFilter(&filter);
        struct sigaction report = {}, phase = {};
        report.sa_handler = OnReportSignal;
        phase.sa_handler = OnPhaseSignal;
        // SA_RESTART lets system calls that a signal interrupts resume, where possible, instead of
        // failing with EINTR in code that knows nothing of the probe.
        report.sa_flags = phase.sa_flags = SA_RESTART;
        sigemptyset(&report.sa_mask);
        sigemptyset(&phase.sa_mask);
        sigaction(SIGUSR1, &report, nullptr);
        sigaction(SIGUSR2, &phase, nullptr);
        timer.Start(kPeriodMs);
    }

    // The filter is unhooked while it still exists, as the toolkit holds a pointer to it, and the
    // writer is joined before the mutex and texts it uses are destroyed. After Write(true) this is
    // the second StopWriter, so Join has to accept a thread already joined.
    ~Probe() override
    {
        timer.Stop();
        wxEvtHandler::RemoveFilter(&filter);
        StopWriter();
    }

    void Write(bool exiting)
    {
        // Set by every write, so an asked-for report also restarts the one-second wait: after one
        // at 5400 ms the next regular one is due at 6400 ms.
        lastWriteMs = SteadyMs();
        std::vector<std::pair<std::string, std::string>> head = {
            {"pid", std::to_string(static_cast<long long>(getpid()))},
            {"answered", std::to_string(answered)},
            {"phase_seq", std::to_string(phaseSeen)},
            {"wall_ms", std::to_string(WallMs())},
            {"uptime_ms", FormatMs(lastWriteMs - startMs)},
            {"paints", std::to_string(filter.paints)},
            {"last_paint_end_wall_ms", std::to_string(lastPaintEndWallMs)},
            {"busy", wxIsBusy() ? "1" : "0"},
            {"startup_done", startupDone.load(std::memory_order_relaxed) ? "1" : "0"},
        };
        const std::string status = ReadHead("/proc/self/status", 65536);
        head.emplace_back("vm_hwm_kb", std::to_string(StatusKb(status, "VmHWM")));
        head.emplace_back("vm_rss_kb", std::to_string(StatusKb(status, "VmRSS")));
        // The main window's status fields. Until it is made the top window
        // is the start-up About box: not wxDynamicCast, which casts down
        // before it checks the class.
        if (exiting) {
            head.emplace_back("exited", "1");
        } else if (auto* frame = dynamic_cast<wxFrame*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr)) {
            if (wxStatusBar* bar = frame->GetStatusBar())
                for (int i = 0; i < bar->GetFieldsCount(); ++i)
                    head.emplace_back("status" + std::to_string(i),
                                      bar->GetStatusText(i).ToStdString(wxConvUTF8));
        }
        std::string text = FormatReport(log, head);
        if (exiting) {
            // The writer goes first: it saves any older report still waiting, which could
            // otherwise replace this one, and both use the same temporary file. The last report is
            // then saved on the calling thread, without heap figures.
            StopWriter();
            Save(text);
            return;
        }
        // Saving can wait on the disk (tens of ms where freeing the replaced
        // file discards its blocks at once): done on a thread of its own, so
        // that the probe adds nothing to the blocks it measures.
        {
            std::lock_guard lock(writeMutex);
            if (writerStopped) return;
            // Replaces a report the writer has not yet taken, so a slow disk costs intermediate
            // reports but builds no queue.
            pendingText = std::move(text);
        }
        // The thread is started by the first report. If it cannot start, the text is saved here on
        // the UI thread, and the next report tries again.
        if (!writer.Joinable() && !writer.Start([this] { WriterLoop(); })) {
            std::lock_guard lock(writeMutex);
            if (pendingText) Save(*pendingText);
            pendingText.reset();
            return;
        }
        writeWake.notify_one();
    }

private:
    void Save(const std::string& text) const
    {
        const std::string temp = path + ".tmp";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out << text;
            if (!out.flush()) return;
        }
        // Renaming within a folder replaces the old file in one step, so a reader sees a whole
        // report, old or new. The stream is closed by then, and a failed flush leaves the old
        // report in place.
        std::rename(temp.c_str(), path.c_str());
    }

    void WriterLoop()
    {
        std::unique_lock lock(writeMutex);
        for (;;) {
            // The condition is tested before sleeping, so a report handed over before the thread
            // got here is not missed.
            writeWake.wait(lock, [this] { return writerStopped || pendingText; });
            if (!pendingText) return;
            std::string text = std::move(*pendingText);
            pendingText.reset();
            // Unlocked during the slow part, so that Write on the UI thread never waits for the
            // disk to hand over its text.
            lock.unlock();
            // Read here: it takes every arena's lock in turn.
            if (heapFigures) text += HeapMemory::Report(HeapMemory::Read());
            Save(text);
            lock.lock();
        }
    }

    // The last report handed over is saved before the thread ends.
    void StopWriter()
    {
        {
            std::lock_guard lock(writeMutex);
            writerStopped = true;
        }
        writeWake.notify_one();
        writer.Join();
    }

    void OnTimer(wxTimerEvent&)
    {
        const double now = SteadyMs();
        // Logged before a phase change below, so the block ending at this tick counts for the
        // phase it happened in. A tick 47 ms after the last gives a block of 42.
        log.Tick(now - startMs);
        if (filter.painted) {
            filter.painted = false;
            lastPaintEndWallMs = WallMs();
        }
        bool write = now - lastWriteMs >= 1000.0;
        const unsigned phases = phaseRequests.load(std::memory_order_relaxed);
        // Several requests since the last tick start one phase, and phase_seq jumps by their
        // number.
        if (phases != phaseSeen) {
            phaseSeen = phases;
            std::string name = ReadHead(path + ".phase", 200);
            // Without a line break find gives npos and the whole text is the name; an unreadable
            // file gives an empty name.
            name = name.substr(0, name.find('\n'));
            log.StartPhase(name, now - startMs);
            write = true;
        }
        const unsigned reports = reportRequests.load(std::memory_order_relaxed);
        if (reports != answered) {
            answered = reports;
            write = true;
        }
        if (write) Write(false);
    }

    std::string path;
    const bool heapFigures;
    double startMs;
    double lastWriteMs = 0.0;
    UiGapLog log;
    wxTimer timer;
    PaintFilter filter;
    long long lastPaintEndWallMs = 0;
    unsigned answered = 0;
    unsigned phaseSeen = 0;
    // Guards pendingText and writerStopped, the members both threads change.
    std::mutex writeMutex;
    std::condition_variable writeWake;
    std::optional<std::string> pendingText;
    bool writerStopped = false;
    BackgroundThread writer;
};

std::unique_ptr<Probe> theProbe;

}  // namespace

namespace UiProbe {

void StartFromEnvironment()
{
    const char* path = std::getenv("PBF_UI_PROBE");
    if (!path || !*path || theProbe) return;
    const char* heap = std::getenv("PBF_UI_PROBE_HEAP");
    // Any text but an empty one or "0" turns the heap figures on.
    theProbe = std::make_unique<Probe>(path, heap && *heap && std::string(heap) != "0");
    // Reports at once, so the file is there with the pid before the first second is over.
    theProbe->Write(false);
}

// Relaxed order is enough, as no other data is read on the strength of this flag.
void MarkStartupDone() { startupDone.store(true, std::memory_order_relaxed); }

void Stop()
{
    if (!theProbe) return;
    theProbe->Write(true);
    theProbe.reset();
}

}  // namespace UiProbe
