#include "WindowManagerClose.h"

#include <wx/window.h>

#include <dlfcn.h>

// Last: its macros (None, Status, ...) would meet names of the headers above.
#include <X11/Xlib.h>

bool SendWindowManagerClose(wxWindow* window)
{
    // The window's X11 id, through the toolkit the program runs on (the
    // build has no GTK headers).
    using WidgetWindow = void* (*)(void*);
    using WindowXid = unsigned long (*)(void*);
    const auto widgetWindow = reinterpret_cast<WidgetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    const auto windowXid = reinterpret_cast<WindowXid>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    void* gdkWindow = widgetWindow && windowXid && window ? widgetWindow(window->GetHandle()) : nullptr;
    if (!gdkWindow) return false;
    const unsigned long xid = windowXid(gdkWindow);
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = xid;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // No event mask: the message goes to the client that made the window.
    const bool sent = XSendEvent(display, xid, False, NoEventMask, &e) != 0;
    XCloseDisplay(display);
    return sent;
}
