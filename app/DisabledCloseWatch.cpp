#include "DisabledCloseWatch.h"

#include <glib-object.h>

namespace {

// A hook on the signal itself: it is called for every window's request,
// before the toolkit's own handler, which would end the signal's emission
// without passing it on.
gboolean OnDeleteEvent(GSignalInvocationHint*, guint count, const GValue* values, gpointer data)
{
    if (count > 0 && G_VALUE_HOLDS_OBJECT(&values[0]))
        static_cast<DisabledCloseWatch*>(data)->Heard(g_value_get_object(&values[0]));
    return TRUE;  // keep the hook
}

}  // namespace

DisabledCloseWatch::DisabledCloseWatch(wxWindow* window, std::function<void()> onClose)
    : window(window), onClose(std::move(onClose))
{
    const GType widgetType = g_type_from_name("GtkWidget");
    if (widgetType == 0) return;
    signal = g_signal_lookup("delete-event", widgetType);
    if (signal == 0) return;
    hook = g_signal_add_emission_hook(signal, 0, OnDeleteEvent, this, nullptr);
}

DisabledCloseWatch::~DisabledCloseWatch()
{
    if (hook != 0) g_signal_remove_emission_hook(signal, hook);
}

void DisabledCloseWatch::Heard(void* widget)
{
    if (widget != static_cast<void*>(window->GetHandle()) || !onClose) return;
    // After the toolkit's own handling of the request.
    window->CallAfter(onClose);
}
