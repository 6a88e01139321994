#include "DisabledCloseWatch.h"

#include "ToolkitCalls.h"

#include <algorithm>
#include <vector>

// Last: its macros (None, Status, ...) would meet names of the headers above.
#include <X11/Xlib.h>

// The few GDK calls needed are looked up in the toolkit the program already
// runs on: the build has no GTK headers.
namespace {

using FilterFunc = int (*)(void* xEvent, void* event, void* data);
constexpr int kFilterContinue = 0;  // GDK_FILTER_CONTINUE

struct Gdk {
    void* (*displayGetDefault)() = nullptr;
    void (*addFilter)(void* window, FilterFunc, void* data) = nullptr;
    void* (*widgetGetWindow)(void* widget) = nullptr;
    unsigned long (*windowXid)(void* window) = nullptr;
    unsigned long (*xAtom)(const char* name) = nullptr;

    bool Complete() const { return displayGetDefault && addFilter && widgetGetWindow && windowXid && xAtom; }
};

const Gdk& GdkCalls()
{
    static const Gdk gdk = [] {
        Gdk g;
        FindToolkitCall(g.displayGetDefault, "gdk_display_get_default");
        FindToolkitCall(g.addFilter, "gdk_window_add_filter");
        FindToolkitCall(g.widgetGetWindow, "gtk_widget_get_window");
        FindToolkitCall(g.windowXid, "gdk_x11_window_get_xid");
        FindToolkitCall(g.xAtom, "gdk_x11_get_xatom_by_name");
        return g;
    }();
    return gdk;
}

// The watches alive (UI thread only).
std::vector<DisabledCloseWatch*>& Watches()
{
    static auto* watches = new std::vector<DisabledCloseWatch*>;
    return *watches;
}

// The filter was put before the toolkit's own.
bool filterFirst = false;

// Every event of the display, before GDK translates it: a WM_DELETE_WINDOW
// message of the window manager is taken note of and passed on.
int OnXEvent(void* xEvent, void*, void*)
{
    const auto* e = static_cast<const XEvent*>(xEvent);
    if (e->type != ClientMessage || e->xclient.format != 32) return kFilterContinue;
    const Gdk& gdk = GdkCalls();
    if (e->xclient.message_type != gdk.xAtom("WM_PROTOCOLS") ||
        static_cast<unsigned long>(e->xclient.data.l[0]) != gdk.xAtom("WM_DELETE_WINDOW"))
        return kFilterContinue;
    // A copy: a watch may go meanwhile only on this thread, not in here.
    const std::vector<DisabledCloseWatch*> watches = Watches();
    for (DisabledCloseWatch* w : watches) w->HeardX11(e->xclient.window);
    return kFilterContinue;
}

// A hook on the signal itself: it is called for every window's request,
// before the toolkit's own handler, which would end the signal's emission
// without passing it on.
gboolean OnDeleteEvent(GSignalInvocationHint*, guint count, const GValue* values, gpointer data)
{
    if (count > 0 && G_VALUE_HOLDS_OBJECT(&values[0]))
        static_cast<DisabledCloseWatch*>(data)->HeardWidget(g_value_get_object(&values[0]));
    return TRUE;  // keep the hook
}

}  // namespace

void DisabledCloseWatch::FilterBeforeToolkit()
{
    // GDK's own filter turns the message into its delete event and ends the
    // filtering there: this one must come first, so it is put in before
    // GDK opens the display (and with it adds its own).
    if (filterFirst || g_type_from_name("GdkDisplay") != 0) return;
    const Gdk& gdk = GdkCalls();
    if (!gdk.Complete()) return;
    gdk.addFilter(nullptr, OnXEvent, nullptr);
    filterFirst = true;
}

DisabledCloseWatch::DisabledCloseWatch(wxWindow* window, std::function<void()> onClose)
    : window(window), onClose(std::move(onClose))
{
    if (filterFirst && IsToolkitInstance(GdkCalls().displayGetDefault(), "GdkX11Display")) {
        Watches().push_back(this);
        filtering = true;
        return;
    }
    const GType widgetType = g_type_from_name("GtkWidget");
    if (widgetType == 0) return;
    signal = g_signal_lookup("delete-event", widgetType);
    if (signal == 0) return;
    hook = g_signal_add_emission_hook(signal, 0, OnDeleteEvent, this, nullptr);
}

DisabledCloseWatch::~DisabledCloseWatch()
{
    if (filtering) {
        auto& watches = Watches();
        watches.erase(std::remove(watches.begin(), watches.end(), this), watches.end());
    }
    if (hook != 0) g_signal_remove_emission_hook(signal, hook);
}

void DisabledCloseWatch::HeardX11(unsigned long xWindow)
{
    const Gdk& gdk = GdkCalls();
    void* gdkWindow = gdk.widgetGetWindow(window->GetHandle());
    if (IsToolkitInstance(gdkWindow, "GdkX11Window") && gdk.windowXid(gdkWindow) == xWindow) Heard();
}

void DisabledCloseWatch::HeardWidget(void* widget)
{
    if (widget == static_cast<void*>(window->GetHandle())) Heard();
}

void DisabledCloseWatch::Heard()
{
    // After the toolkit's own handling of the request.
    if (onClose) window->CallAfter(onClose);
}
