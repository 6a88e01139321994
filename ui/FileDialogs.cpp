#include "FileDialogs.h"

#include "qwxFileCommon.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>

namespace {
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
}  // namespace

int OpenFileDialog(wxWindow* parent, const wxString& filter, wxString& folder,
                   wxString& path, wxString& ext, const wxString& title)
{
    wxString caption = title.empty() ? wxString("Select Input File...") : title;
    wxFileDialog dlg(parent, caption, GetDefaultFolder(folder), path, filter,
                     wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition, wxDefaultSize,
                     "filedlg");
    if (ShowAndTake(dlg, folder, path, ext)) return wxID_OK;
    path.clear();
    ext.clear();
    return wxID_CANCEL;
}

int SaveFileDialog(wxWindow* parent, const wxString& filter, wxString& folder,
                   wxString& path, wxString& ext, const wxString& title)
{
    wxString defaultFile = path.empty() ? wxString() : GetFileFullName(path);
    wxString caption = title.empty() ? wxString("Select Output File Name...") : title;
    wxFileDialog dlg(parent, caption, GetDefaultFolder(folder), defaultFile, filter,
                     wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize,
                     "filedlg");
    if (!ShowAndTake(dlg, folder, path, ext)) return wxID_CANCEL;
    return CanWriteFile(wxFileName(path)) ? wxID_OK : wxID_CANCEL;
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
