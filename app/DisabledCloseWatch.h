// The toolkit drops a close request (the close box, Alt+F4) made to a
// window while it is disabled, as the main window is behind a progress
// window, and while a modal dialog holds the toolkit's grab: then not even
// the window's delete-event is emitted. This hears the requests of one
// window all the same, while it lives: on X11 as the window manager's
// message arrives, before the toolkit sees it; elsewhere through the
// delete-event signal (which hears the disabled window, not the grab).
#pragma once

#include <wx/window.h>

#include <functional>

class DisabledCloseWatch {
public:
    // onClose runs on the UI thread once per request to `window`, after the
    // toolkit has handled it: the window may have closed on it (then it is
    // being deleted), or the request was dropped.
    DisabledCloseWatch(wxWindow* window, std::function<void()> onClose);
    ~DisabledCloseWatch();
    DisabledCloseWatch(const DisabledCloseWatch&) = delete;
    DisabledCloseWatch& operator=(const DisabledCloseWatch&) = delete;

    // Hears the window manager's requests on X11 from then on. Call before
    // the toolkit opens the display (MainApp::Initialize); without it (or
    // not on X11) the watches hear the toolkit's delete-event signal, which
    // a modal dialog's grab keeps from coming.
    static void FilterBeforeToolkit();

    // Called by the watch's filter or hook with the native window or widget
    // a request was made to.
    void HeardX11(unsigned long xWindow);
    void HeardWidget(void* widget);

private:
    void Heard();

    wxWindow* window;
    std::function<void()> onClose;
    // The X11 filter, when the display is X11.
    bool filtering = false;
    // Otherwise the delete-event hook.
    unsigned signal = 0;
    unsigned long hook = 0;
};
