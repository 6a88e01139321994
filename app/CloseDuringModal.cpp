#include "CloseDuringModal.h"

#include "ToolkitCalls.h"

#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include <algorithm>

namespace {

constexpr int kResponseCancel = -6;  // GTK_RESPONSE_CANCEL

// A message box runs the toolkit's own dialog loop rather than a modal loop
// of the program; it ends on the dialog's response. Null when `dialog` is
// no message box showing now.
GObject* ShownMessageBox(wxDialog* dialog)
{
    if (!dynamic_cast<wxMessageDialogBase*>(dialog)) return nullptr;
    void* handle = dialog->GetHandle();
    if (!IsToolkitInstance(handle, "GtkDialog")) return nullptr;
    return G_OBJECT(handle);
}

// The few GTK calls needed are looked up in the toolkit the program already
// runs on: the build has no GTK headers.
struct Gtk {
    GList* (*listToplevels)() = nullptr;
    void* (*transientFor)(void* window) = nullptr;
    gboolean (*isModal)(void* window) = nullptr;
    gboolean (*isVisible)(void* widget) = nullptr;

    bool Complete() const { return listToplevels && transientFor && isModal && isVisible; }
};

const Gtk& GtkCalls()
{
    static const Gtk gtk = [] {
        Gtk g;
        FindToolkitCall(g.listToplevels, "gtk_window_list_toplevels");
        FindToolkitCall(g.transientFor, "gtk_window_get_transient_for");
        FindToolkitCall(g.isModal, "gtk_window_get_modal");
        FindToolkitCall(g.isVisible, "gtk_widget_get_visible");
        return g;
    }();
    return gtk;
}

bool Contains(const std::vector<void*>& v, const void* p)
{
    return std::find(v.begin(), v.end(), p) != v.end();
}

// A file dialog is not among the top-level windows: it is known by its
// modal showing (in `ours`).
bool IsWxWindow(void* widget, const std::vector<void*>& ours)
{
    if (Contains(ours, widget)) return true;
    for (wxWindow* w : wxTopLevelWindows)
        if (w->GetHandle() == widget) return true;
    return false;
}

// A question the toolkit asks on its own, above a window of ours: the file
// chooser's "replace the file?" or its error about a folder, run with a
// loop of its own that no modal hook sees. It is a modal dialog up that is
// no window of the program, transient for one of `ours` or for another
// such question. The innermost one (none other is transient for it), the
// newest first; null when there is none. Those passed over are not
// answered again, but still lead to ours.
void* InnermostForeignDialog(const std::vector<void*>& ours, const std::vector<void*>& passedOver)
{
    const Gtk& gtk = GtkCalls();
    const GType dialogType = g_type_from_name("GtkDialog");
    if (!gtk.Complete() || dialogType == 0) return nullptr;
    std::vector<void*> up;
    GList* all = gtk.listToplevels();
    for (GList* l = all; l; l = l->next)
        if (G_TYPE_CHECK_INSTANCE_TYPE(l->data, dialogType) && gtk.isVisible(l->data) &&
            gtk.isModal(l->data) && !IsWxWindow(l->data, ours))
            up.push_back(l->data);
    g_list_free(all);

    std::vector<void*> above;
    for (void* d : up) {
        // The transient parents, as far as they are questions of the toolkit.
        void* p = gtk.transientFor(d);
        for (size_t steps = 0; p && !Contains(ours, p) && Contains(up, p) && steps < up.size(); ++steps)
            p = gtk.transientFor(p);
        if (p && Contains(ours, p)) above.push_back(d);
    }
    for (auto it = above.rbegin(); it != above.rend(); ++it) {
        if (Contains(passedOver, *it)) continue;
        const bool parentOfAnother = std::any_of(above.begin(), above.end(), [&](void* d) {
            return !Contains(passedOver, d) && gtk.transientFor(d) == *it;
        });
        if (!parentOfAnother) return *it;
    }
    return nullptr;
}

void OnForeignGone(GObject*, gpointer self)
{
    static_cast<CloseDuringModal*>(self)->ForeignDone(false);
}

gboolean OnForeignStays(gpointer self)
{
    static_cast<CloseDuringModal*>(self)->ForeignDone(true);
    return G_SOURCE_REMOVE;
}

}  // namespace

CloseDuringModal::CloseDuringModal(wxWindow* window, std::function<void()> close)
    : window(window), close(std::move(close)), watch(window, [this] { Heard(); })
{
    Register();
}

CloseDuringModal::~CloseDuringModal()
{
    StopWaitingForForeign();
    for (void* d : passedOver) g_object_unref(d);
}

int CloseDuringModal::Enter(wxDialog* dialog)
{
    modal.emplace_back(dialog);
    if (closing) QueueNext();
    return wxID_NONE;
}

void CloseDuringModal::Exit(wxDialog* dialog)
{
    for (auto it = modal.end(); it != modal.begin();) {
        --it;
        if (it->get() == dialog) {
            modal.erase(it);
            if (ending.get() == dialog) ending = nullptr;
            break;
        }
    }
    if (closing) QueueNext();
}

void CloseDuringModal::Heard()
{
    // Not dropped: the toolkit has closed the window itself.
    if (window->IsBeingDeleted()) return;
    closing = true;
    Next();
}

void CloseDuringModal::QueueNext()
{
    if (nextQueued) return;
    nextQueued = true;
    // Run by the loop that runs next: the dialog's own, or the one of the
    // dialog below once a dialog's loop has returned.
    window->CallAfter([this] {
        nextQueued = false;
        Next();
    });
}

void CloseDuringModal::Next()
{
    if (!closing || window->IsBeingDeleted()) return;
    // Its going (or staying) asks for the next step.
    if (answered) return;
    // The toolkit's own questions above ours first: their loops run inside
    // those of our dialogs, which cannot return before them.
    std::vector<void*> ours = {window->GetHandle()};
    for (const auto& d : modal)
        if (d) ours.push_back(d->GetHandle());
    if (void* foreign = InnermostForeignDialog(ours, passedOver)) {
        AnswerForeign(foreign);
        return;
    }
    while (!modal.empty()) {
        wxDialog* dialog = modal.back().get();
        // Ended, and its loop not yet returned: its Exit comes.
        if (dialog && dialog == ending.get()) return;
        if (dialog && dialog->IsModal()) {
            ending = dialog;
            // Its Exit asks for the next step.
            dialog->EndModal(wxID_CANCEL);
            return;
        }
        if (GObject* box = dialog ? ShownMessageBox(dialog) : nullptr) {
            ending = dialog;
            g_signal_emit_by_name(box, "response", kResponseCancel);
            return;
        }
        modal.pop_back();
    }
    if (close) close();
}

void CloseDuringModal::AnswerForeign(void* dialog)
{
    answered = g_object_ref(dialog);
    unmapHandler = g_signal_connect(dialog, "unmap", G_CALLBACK(OnForeignGone), this);
    destroyHandler = g_signal_connect(dialog, "destroy", G_CALLBACK(OnForeignGone), this);
    // Added while a source is dispatched, this runs on a later turn of a
    // loop: when the dialog's own loop has returned on the answer, whoever
    // ran it has destroyed the dialog by then. Should the dialog stay, the
    // question is passed over instead of waited for.
    stayCheck = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, OnForeignStays, this, nullptr);
    // Cancel: nothing is replaced. Its handlers may destroy it at once.
    g_object_ref(dialog);
    g_signal_emit_by_name(dialog, "response", kResponseCancel);
    g_object_unref(dialog);
}

void CloseDuringModal::ForeignDone(bool stayCheckRan)
{
    if (!answered) return;
    // Removed by returning.
    if (stayCheckRan) stayCheck = 0;
    const Gtk& gtk = GtkCalls();
    void* dialog = answered;
    g_object_ref(dialog);
    StopWaitingForForeign();
    if (gtk.isVisible && gtk.isVisible(dialog) && !Contains(passedOver, dialog))
        passedOver.push_back(dialog);
    else
        g_object_unref(dialog);
    QueueNext();
}

void CloseDuringModal::StopWaitingForForeign()
{
    if (!answered) return;
    if (stayCheck != 0) g_source_remove(stayCheck);
    g_signal_handler_disconnect(answered, unmapHandler);
    g_signal_handler_disconnect(answered, destroyHandler);
    g_object_unref(answered);
    answered = nullptr;
    stayCheck = 0;
    unmapHandler = destroyHandler = 0;
}
