// The File menu's map image commands: "&Save Image", "Load &Alternate
// Map..." and "&Reload Default Map", and the default world image loaded at
// start-up.
#include "MainFrame.h"

#include "AppIds.h"
#include "BusyCursor.h"
#include "DxFlatMap.h"
#include "FileDialogs.h"
#include "MainApp.h"
#include "qwxFileCommon.h"

#include <wx/filename.h>

namespace {
const wxString kAltMapTitle = "Choose World MAP Image File...";
}

bool MainFrame::LoadDefaultMap()
{
    wxLogStatus(this, "Loading big blue marble...");
    altMapLoaded = false;
    if (!map) return false;
    const wxString path = wxFileName(wxGetApp().dataDir, DefaultWorldImageFile).GetFullPath();
    if (wxFileName::FileExists(path) && map->LoadMapTexture(path, false)) return true;
    // The map view keeps the image it had when a load fails; asked for the
    // default, the user gets the built-in one rather than an alternate image
    // that the menu no longer calls alternate.
    if (map->mapFileName != "defaultmap") map->LoadDefaultMapTexture();
    return false;
}

wxString MainFrame::ImageNameProposal() const
{
    // route.plotbook.txt proposes "route", rain.warray "rain".
    if (gridLoaded) return StripFileExt(StripFileExt(GetFileFullName(grid.fileName)), ".warray");
    if (pointsLoaded) return StripFileExt(StripFileExt(GetFileFullName(points.fileName)), ".plotbook");
    return wxString();
}

void MainFrame::OnSaveImage(wxCommandEvent&)
{
    wxLogStatus(this, wxString());
    wxString path = ImageNameProposal();
    wxString ext = ImageDefaultExt;
    if (SaveFileDialog(this, ImageSaveFilter, lastPath, path, ext, ImageSaveTitle) != wxID_OK) return;
    DoSaveImage(path);
}

bool MainFrame::DoSaveImage(const wxString& path)
{
    wxLogStatus(this, "Saving Image...");
    // The writer says itself why a file was not written (a name without
    // .png, .jpg, .bmp or .tga, or a failed write).
    if (map && map->saveBackBuffer(path)) {
        wxLogStatus(this, "Image saved.");
        return true;
    }
    wxLogStatus(this, wxString());
    return false;
}

void MainFrame::OnLoadAltMap(wxCommandEvent&)
{
    wxString path = (altMapLoaded && map) ? map->mapFileName : wxString();
    wxString ext = ImageDefaultExt;
    if (OpenFileDialog(this, ImageOpenFilter, mapPath, path, ext, kAltMapTitle) != wxID_OK) return;
    DoLoadAltMap(path);
}

bool MainFrame::DoLoadAltMap(const wxString& path)
{
    wxLogStatus(this, "Loading map file...");
    AppBusy busy;
    if (map && map->LoadMapTexture(path, true)) {
        altMapLoaded = true;
        wxLogStatus(this, "Done.");
        ScheduleRedraw();
        return true;
    }
    // The map view has named the file and the reason, and kept the world
    // image it had: the user loses nothing for a broken file.
    wxLogStatus(this, wxString());
    return false;
}

void MainFrame::OnDefaultMap(wxCommandEvent&)
{
    AppBusy busy;
    if (LoadDefaultMap()) {
        wxLogStatus(this, "Done.");
    } else {
        wxLogStatus(this, "Failed to load big blue marble!");
        DoNotify("Failed to load big blue marble map!");
    }
    ScheduleRedraw();
}
