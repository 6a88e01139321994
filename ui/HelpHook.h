// F1 in the settings and tool dialogs: the shared char-hook handler and the
// help-context command a dialog queues to the window that opened it.
#pragma once

#include <wx/event.h>

class wxWindow;

// The shared char-hook handler of the settings and tool dialogs. `dialog` is
// the window whose event table bound it. F1 alone (WXK_F1) queues a menu
// command wxID_HELP_CONTEXT with integer 0 to the dialog's parent and
// consumes the key; Ctrl+F1 queues wxID_HELP ("View Help") the same way;
// without a parent the key is only consumed. Every other key, F1 with other
// modifiers included, is skipped, so the dialog handles it as usual (Escape
// still cancels).
void OnCharHook(wxWindow* dialog, wxKeyEvent& event);

// Binds OnCharHook in a static event table:
//     wxBEGIN_EVENT_TABLE(MyDlg, wxDialog)
//         EVT_F1_HELP_HOOK()
//     wxEND_EVENT_TABLE()
class HelpHookFunctor : public wxEventFunctor {
public:
    void operator()(wxEvtHandler* handler, wxEvent& event) override;
    bool IsMatching(const wxEventFunctor& other) const override;
};
#define EVT_F1_HELP_HOOK() \
    wxEventTableEntry(wxEVT_CHAR_HOOK, wxID_ANY, wxID_ANY, new HelpHookFunctor(), nullptr),

// Queues a menu command wxID_HELP_CONTEXT whose integer is subTopic to
// target's event handler (the main window turns a positive sub-topic of a
// dialog into the help of the list its chooser shows). Does nothing when
// target is null.
void QueueHelpContext(wxWindow* target, int subTopic);
