/*
 * Puts up a GTK message dialog with Cancel and Replace buttons and counts the responses it gets.
 * The GTK functions are found by name at run time; when one is missing, or there is no parent, the
 * dialog pointer stays null. The other methods test that pointer first, so a non-null one also
 * means that the looked-up calls can be used.
 */
#include "ToolkitQuestion.h"

#include "ToolkitCalls.h"

#include <wx/window.h>

// The toolkit's calls are looked up in the one the program runs on (the
// build has no GTK headers).
namespace {

struct Gtk {
    void* (*messageDialogNew)(void* parent, int flags, int type, int buttons, const char* format, ...) = nullptr;
    void* (*addButton)(void* dialog, const char* text, int response) = nullptr;
    int (*run)(void* dialog) = nullptr;
    void (*show)(void* widget) = nullptr;
    int (*visible)(void* widget) = nullptr;
    void (*destroy)(void* widget) = nullptr;

    bool Complete() const { return messageDialogNew && addButton && run && show && visible && destroy; }
};

const Gtk& GtkCalls()
{
    // Filled once, on the first call, and shared by later questions.
    static const Gtk gtk = [] {
        Gtk g;
        FindToolkitCall(g.messageDialogNew, "gtk_message_dialog_new");
        FindToolkitCall(g.addButton, "gtk_dialog_add_button");
        FindToolkitCall(g.run, "gtk_dialog_run");
        FindToolkitCall(g.show, "gtk_widget_show");
        FindToolkitCall(g.visible, "gtk_widget_get_visible");
        FindToolkitCall(g.destroy, "gtk_widget_destroy");
        return g;
    }();
    return gtk;
}

constexpr int kModal = 1;  // GTK_DIALOG_MODAL
constexpr int kQuestion = 2;  // GTK_MESSAGE_QUESTION
constexpr int kNoButtons = 0;  // GTK_BUTTONS_NONE

void OnResponse(GObject*, int, gpointer answers)
{
    ++*static_cast<int*>(answers);
}

}  // namespace

ToolkitQuestion::ToolkitQuestion(wxWindow* parent)
{
    const Gtk& gtk = GtkCalls();
    if (!gtk.Complete() || !parent) return;
    dialog = gtk.messageDialogNew(parent->GetHandle(), kModal, kQuestion, kNoButtons, "%s",
                                  "A file named \"x\" already exists.  Do you want to replace it?");
    if (!dialog) return;
    gtk.addButton(dialog, "_Cancel", kCancel);
    gtk.addButton(dialog, "_Replace", kReplace);
    // The handler keeps the address of this object's counter, so the object must stay in place
    // while the dialog lives.
    g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), &answers);
}

ToolkitQuestion::~ToolkitQuestion()
{
    if (dialog) GtkCalls().destroy(dialog);
}

int ToolkitQuestion::Run()
{
    return dialog ? GtkCalls().run(dialog) : kReject;
}

void ToolkitQuestion::Show()
{
    if (dialog) GtkCalls().show(dialog);
}

bool ToolkitQuestion::Shown() const
{
    return dialog && GtkCalls().visible(dialog);
}

void ToolkitQuestion::Answer(int response)
{
    // The same signal a button click gives: OnResponse counts it, and a loop waiting in Run() ends
    // with this value.
    if (dialog) g_signal_emit_by_name(dialog, "response", response);
}
