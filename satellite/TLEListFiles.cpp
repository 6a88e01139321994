// The file dialogs of TLE files.
#include "TLEList.h"

#include "BusyCursor.h"
#include "FileDialogs.h"
#include "qwxFileCommon.h"

#include <wx/log.h>

bool TLEList::ChooseAndLoadFile(wxWindow* parent, wxString& folder)
{
    // The list is emptied before the dialog opens, so cancelling leaves it empty too.
    clear();
    fileName.clear();
    wxString path, ext;
    if (OpenFileDialog(parent, TLEOpenFilter, folder, path, ext, TLEOpenTitle) != wxID_OK)
        return false;
    AppBusy busy;
    return LoadFile(path);
}

bool TLEList::ChooseAndSaveFile(wxWindow* parent, wxString& folder, wxString nameFilter,
                                wxString suggestedName)
{
    if (empty()) {
        wxLogError("Found no satellites to list!  ");
        return false;
    }
    // Later choices override earlier ones: a suggested name replaces the one from fileName, and
    // the fixed name steps in when the result is empty, whether nothing was loaded or the
    // suggestion came back with nothing usable.
    wxString path = StripFileExt(fileName);
    if (!suggestedName.empty())
        path = MakeSafeFileName(suggestedName);
    if (path.empty())
        path = "SatelliteTLEList";
    wxString ext = TLEDefaultExt;
    if (SaveFileDialog(parent, TLESaveFilter, folder, path, ext, TLESaveTitle) != wxID_OK)
        return false;
    AppBusy busy;
    return SaveFile(path, nameFilter);
}
