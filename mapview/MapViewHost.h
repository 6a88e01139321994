// The window services the map view's windowless core asks for: refreshing,
// the one-shot redraw timer, the view-changed command to the parent, cursors
// and focus. The panel window implements them; a headless scene uses the
// recording host, which only counts and remembers.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

// Cursors the map view shows.
enum class MapCursor {
    Hand,     // stock hand: the normal cursor
    Drag,     // closed hand while dragging the map
    NoEntry,  // stock no-entry: input ignored over a static map
};

class PanelHost {
public:
    virtual ~PanelHost() = default;
    // True when the window is shown on screen (and so may be drawn).
    virtual bool HostShownOnScreen() const = 0;
    // Client area in pixels; 0 or less when minimised or not laid out yet.
    virtual void HostClientSize(int& width, int& height) const = 0;
    // Refresh the whole window (a paint follows).
    virtual void HostRefresh() = 0;
    // Start the redraw timer for one shot of `ms` milliseconds; a running
    // timer is restarted.
    virtual void HostStartTimer(int ms) = 0;
    virtual void HostStopTimer() = 0;
    virtual bool HostTimerRunning() const = 0;
    // Queue the menu command wxID_INFO to the parent window, when there is one.
    virtual void HostQueueViewChanged() = 0;
    virtual void HostSetCursor(MapCursor cursor) = 0;
    virtual void HostTakeFocus() = 0;
    // Background work of the view has a result ready (a layer drawn, a
    // list built). Callable from any thread: the window refreshes later on
    // its own thread.
    virtual void HostWorkReady() = 0;
};

// A host without a window: every request is counted. Shown on screen with
// the client size it is given.
class RecordingPanelHost : public PanelHost {
public:
    bool HostShownOnScreen() const override { return shown; }
    void HostClientSize(int& w, int& h) const override
    {
        w = clientWidth;
        h = clientHeight;
    }
    void HostRefresh() override { ++refreshes; }
    void HostStartTimer(int ms) override
    {
        timerStarts.push_back(ms);
        timerRunning = true;
    }
    void HostStopTimer() override { timerRunning = false; }
    bool HostTimerRunning() const override { return timerRunning; }
    void HostQueueViewChanged() override { ++viewChanged; }
    void HostSetCursor(MapCursor c) override { cursor = c; cursorChanges.push_back(c); }
    void HostTakeFocus() override { ++focusTaken; }
    void HostWorkReady() override
    {
        if (onWorkReady) onWorkReady();
        workReady.fetch_add(1);
    }

    // What a host without a window reports.
    bool shown = true;
    int clientWidth = 640;
    int clientHeight = 320;

    // What was asked of it.
    int refreshes = 0;
    std::vector<int> timerStarts;
    bool timerRunning = false;
    int viewChanged = 0;
    MapCursor cursor = MapCursor::Hand;
    std::vector<MapCursor> cursorChanges;
    int focusTaken = 0;
    std::atomic<int> workReady{0};
    // Called on the worker that tells, before it is counted.
    std::function<void()> onWorkReady;

    void ResetCounts()
    {
        refreshes = 0;
        timerStarts.clear();
        viewChanged = 0;
        cursorChanges.clear();
        focusTaken = 0;
        workReady = 0;
    }
};
