// The program's file dialogs and the append-or-replace question.
#pragma once

#include <wx/string.h>

class wxWindow;

// folder (in/out): where the dialog starts (through GetDefaultFolder); after
// OK the folder of the chosen file, also when its name was typed as a full
// path into another folder. path (in/out): default file; the chosen full
// path after OK. ext (out): its extension in lower case. An empty title
// gives "Select Input File..." / "Select Output File Name...".
// Result wxID_OK or wxID_CANCEL; on cancel path and ext are emptied
// (OpenFileDialog) or left unchanged (SaveFileDialog).
int OpenFileDialog(wxWindow* parent, const wxString& filter, wxString& folder,
                   wxString& path, wxString& ext, const wxString& title);
// Also asks before overwriting, and returns wxID_CANCEL after CanWriteFile's
// message when the chosen file cannot be written.
int SaveFileDialog(wxWindow* parent, const wxString& filter, wxString& folder,
                   wxString& path, wxString& ext, const wxString& title);

// Builds the main window's open dialog ahead of its first use, so that the
// first open answers sooner; parent must be the application's top window
// (otherwise nothing is built). Meant for a moment the user waits anyway.
void PrepareFileDialogs(wxWindow* parent);

// Asks "There is existing " + what + "data, do you want to Append or
// Replace?" (what carries its own trailing blank, e.g. "Point List ").
// Result wxID_YES (append), wxID_NO (replace) or wxID_CANCEL.
int AskAppendOrReplace(wxWindow* parent, const wxString& what);
