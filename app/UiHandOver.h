// How a thread the window may let go hands its result to the UI thread.
//
// The window closes the hand-over when it goes; a thread that ends later
// finds it closed and drops its result on its own thread, so nothing is
// ever queued to a window that is gone. The thread keeps the hand-over
// alive through its shared_ptr.
#pragma once

#include <wx/event.h>

#include <mutex>
#include <utility>

class UiHandOver {
public:
    explicit UiHandOver(wxEvtHandler* target) : target(target) {}
    UiHandOver(const UiHandOver&) = delete;
    UiHandOver& operator=(const UiHandOver&) = delete;

    // Queues call to run on the UI thread, unless the window has closed
    // the hand-over. Any thread. False when it was not queued.
    template <typename Call>
    bool Post(Call&& call)
    {
        std::lock_guard lock(mutex);
        if (!target) return false;
        target->CallAfter(std::forward<Call>(call));
        return true;
    }

    // Nothing is queued from now on. The UI thread, before its window goes.
    void Close()
    {
        std::lock_guard lock(mutex);
        target = nullptr;
    }

private:
    std::mutex mutex;
    wxEvtHandler* target;
};
