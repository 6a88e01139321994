#include "CloseDuringModal.h"

#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include <glib-object.h>

namespace {

constexpr int kResponseCancel = -6;  // GTK_RESPONSE_CANCEL

// A message box runs the toolkit's own dialog loop rather than a modal loop
// of the program; it ends on the dialog's response. Null when `dialog` is
// no message box showing now.
GObject* ShownMessageBox(wxDialog* dialog)
{
    if (!dynamic_cast<wxMessageDialogBase*>(dialog)) return nullptr;
    void* handle = dialog->GetHandle();
    const GType type = g_type_from_name("GtkDialog");
    if (!handle || type == 0 || !G_TYPE_CHECK_INSTANCE_TYPE(handle, type)) return nullptr;
    return G_OBJECT(handle);
}

}  // namespace

CloseDuringModal::CloseDuringModal(wxWindow* window, std::function<void()> close)
    : window(window), close(std::move(close)), watch(window, [this] { Heard(); })
{
    Register();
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
