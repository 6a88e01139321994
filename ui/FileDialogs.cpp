#include "FileDialogs.h"

#include "qwxFileCommon.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>

namespace {
// The toolkit's file chooser takes 50-100 ms to build (the first one in a
// run twice that), all of it on the UI thread: one open and one save dialog
// of the main window are kept hidden between uses and shown again at once.
// The toolkit does not count them among the window's children, so they are
// deleted here as the window is destroyed.
wxFileDialog* keptOpen = nullptr;
wxFileDialog* keptSave = nullptr;
wxWindow* keptParent = nullptr;

void DropKeptDialogs()
{
    delete keptOpen;
    delete keptSave;
    keptOpen = keptSave = nullptr;
    keptParent = nullptr;
}

void OnParentDestroyed(wxWindowDestroyEvent& event)
{
    if (event.GetEventObject() == keptParent) DropKeptDialogs();
    event.Skip();
}

wxWindow* MainWindow()
{
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

// The kept dialog of this style for parent, built when missing; nullptr
// when parent is not the main window (a dialog of another dialog is built
// for its one use).
wxFileDialog* KeptDialog(wxFileDialog*& kept, wxWindow* parent, long style)
{
    if (!parent || parent != MainWindow() || parent->IsBeingDeleted()) return nullptr;
    if (parent != keptParent) {
        // A new main window while the last one lives on: its dialogs go now.
        if (keptParent) keptParent->Unbind(wxEVT_DESTROY, &OnParentDestroyed);
        DropKeptDialogs();
        keptParent = parent;
        parent->Bind(wxEVT_DESTROY, &OnParentDestroyed);
    }
    if (!kept)
        kept = new wxFileDialog(parent, wxEmptyString, wxEmptyString, wxEmptyString,
                                wxFileSelectorDefaultWildcardStr, style, wxDefaultPosition,
                                wxDefaultSize, "filedlg");
    return kept;
}

constexpr long kOpenStyle = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
constexpr long kSaveStyle = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;

// Shows dlg; after OK with a file, takes its path, extension and folder and
// returns true. The folder is the chosen file's, not the dialog's own: that
// stays where the user was browsing when a full path into another folder
// was typed, and the next dialog would open there.
bool ShowAndTake(wxFileDialog& dlg, wxString& folder, wxString& path, wxString& ext)
{
    dlg.SetFilterIndex(0);
    if (dlg.ShowModal() != wxID_OK) return false;
    const wxString chosen = dlg.GetPath();
    if (chosen.empty()) return false;
    path = chosen;
    ext = GetFileExt(path).Lower();
    folder = GetFileFolder(path);
    return true;
}

// Shows the kept dialog of this style when there is one for parent, else
// one built for this use, set up with caption, folder, default file and
// filter; see ShowAndTake.
bool RunFileDialog(wxFileDialog* kept, wxWindow* parent, long style, const wxString& caption,
                   const wxString& defaultFile, const wxString& filter, wxString& folder,
                   wxString& path, wxString& ext)
{
    if (kept) {
        kept->SetMessage(caption);
        kept->SetWildcard(filter);
        kept->SetDirectory(GetDefaultFolder(folder));
        // An open dialog is kept only without a default file; setting an
        // empty one would select its folder.
        if (style & wxFD_SAVE) kept->SetFilename(defaultFile);
        return ShowAndTake(*kept, folder, path, ext);
    }
    wxFileDialog dlg(parent, caption, GetDefaultFolder(folder), defaultFile, filter, style,
                     wxDefaultPosition, wxDefaultSize, "filedlg");
    return ShowAndTake(dlg, folder, path, ext);
}
}  // namespace

int OpenFileDialog(wxWindow* parent, const wxString& filter, wxString& folder,
                   wxString& path, wxString& ext, const wxString& title)
{
    wxString caption = title.empty() ? wxString("Select Input File...") : title;
    // A default file is selected by the toolkit only as a dialog is built.
    const wxString defaultFile = path;
    wxFileDialog* kept = path.empty() ? KeptDialog(keptOpen, parent, kOpenStyle) : nullptr;
    if (RunFileDialog(kept, parent, kOpenStyle, caption, defaultFile, filter, folder, path, ext))
        return wxID_OK;
    path.clear();
    ext.clear();
    return wxID_CANCEL;
}

int SaveFileDialog(wxWindow* parent, const wxString& filter, wxString& folder,
                   wxString& path, wxString& ext, const wxString& title)
{
    wxString defaultFile = path.empty() ? wxString() : GetFileFullName(path);
    wxString caption = title.empty() ? wxString("Select Output File Name...") : title;
    wxFileDialog* kept = KeptDialog(keptSave, parent, kSaveStyle);
    if (!RunFileDialog(kept, parent, kSaveStyle, caption, defaultFile, filter, folder, path, ext))
        return wxID_CANCEL;
    return CanWriteFile(wxFileName(path)) ? wxID_OK : wxID_CANCEL;
}

void PrepareFileDialogs(wxWindow* parent)
{
    KeptDialog(keptOpen, parent, kOpenStyle);
}

int AskAppendOrReplace(wxWindow* parent, const wxString& what)
{
    wxMessageDialog dlg(parent, "There is existing " + what + "data, do you want to Append or Replace?",
                        "Please confirm", wxYES_NO | wxCANCEL | wxICON_WARNING);
    dlg.SetYesNoLabels(_("&Append"), _("&Replace"));
    // The program icon is the main window's.
    if (wxTheApp) {
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(wxTheApp->GetTopWindow())) {
            if (top->GetIcon().IsOk())
                dlg.SetIcon(top->GetIcon());
        }
    }
    return dlg.ShowModal();
}
