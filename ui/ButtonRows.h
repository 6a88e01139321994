// The button rows dialogs end with.
#pragma once

class wxButton;
class wxStdDialogButtonSizer;
class wxWindow;

// The settings dialogs' row: OK (the default button), "Reset Defaults"
// (wxID_APPLY) and Cancel, in that order. The buttons are children of
// dialog; the caller adds the returned sizer to its layout.
wxStdDialogButtonSizer* MakeSettingsButtonRow(wxWindow* dialog, wxButton*& ok, wxButton*& reset,
                                              wxButton*& cancel);

// OK (the default button) and Cancel, the same way.
wxStdDialogButtonSizer* MakeOkCancelRow(wxWindow* dialog, wxButton*& ok, wxButton*& cancel);
