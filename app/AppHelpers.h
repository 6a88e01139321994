// Services of the application frame that dialogs of every subsystem use:
// the shared F1 handler, the program's busy cursor and the built-in pictures
// as toolkit bitmaps and icons.
#pragma once

#include <wx/bitmap.h>
#include <wx/cursor.h>
#include <wx/event.h>
#include <wx/iconbndl.h>
#include <wx/utils.h>

class wxWindow;

// ---- F1 help ----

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

// ---- Busy cursor ----

// The cursor every busy indication passes to the toolkit: the one the
// application set with SetAppBusyCursor, else the stock wait cursor.
const wxCursor* AppBusyCursor();
// Set once at start-up; the cursor must outlive every later use (null
// returns to the stock wait cursor).
void SetAppBusyCursor(const wxCursor* cursor);

// A busy cursor for the life of the object, with the program's cursor.
class AppBusy {
public:
    AppBusy() : busy_(AppBusyCursor()) {}
private:
    wxBusyCursor busy_;
};

// ---- Built-in pictures ----

// The built-in picture of that name (see BuiltinResources.h) as a bitmap; an
// invalid bitmap when there is no such picture or it cannot be decoded.
wxBitmap ResourceBitmap(const char* name);
// The program icon in its three sizes ("programicon16", "programicon",
// "programicon48"); sizes that are missing are left out.
wxIconBundle ProgramIcons();

class wxButton;
class wxStdDialogButtonSizer;

// The button row of the settings dialogs: OK (the default button),
// "Reset Defaults" (wxID_APPLY) and Cancel, in that order. The buttons are
// children of dialog; the caller adds the returned sizer to its layout.
wxStdDialogButtonSizer* MakeSettingsButtonRow(wxWindow* dialog, wxButton*& ok, wxButton*& reset,
                                              wxButton*& cancel);
