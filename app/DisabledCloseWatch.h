// The toolkit drops a close request (the close box, Alt+F4) made to a
// window it has disabled, as the main window is while the progress dialog
// of a contour tracing is up. This hears the requests of one window all
// the same, while it lives.
#pragma once

#include <wx/window.h>

#include <functional>

class DisabledCloseWatch {
public:
    // onClose runs on the UI thread, after the request has been handled
    // (and dropped) by the toolkit, once per request to `window`.
    DisabledCloseWatch(wxWindow* window, std::function<void()> onClose);
    ~DisabledCloseWatch();
    DisabledCloseWatch(const DisabledCloseWatch&) = delete;
    DisabledCloseWatch& operator=(const DisabledCloseWatch&) = delete;

    // Called by the watch's hook.
    void Heard(void* widget);

private:
    wxWindow* window;
    std::function<void()> onClose;
    unsigned signal = 0;
    unsigned long hook = 0;
};
