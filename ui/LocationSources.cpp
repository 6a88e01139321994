/*
 * Lets the user pick a place from a city list and hands back its coordinates and name. Both file
 * routes, the major cities and a file the user opens, go through ChooseFromFile, which loads a
 * temporary list and passes it to ChooseFrom, where the modal chooser runs.
 */
#include "LocationSources.h"

#include "BusyCursor.h"
#include "CitySelectDlg.h"
#include "FileDialogs.h"
#include "Plotbook.h"
#include "qwxFileCommon.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

const wxString MajorCitiesFileName = "majorcities.txt";

wxString ProgramFolder()
{
    return wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
}

wxString MajorCitiesPath()
{
    return wxFileName(ProgramFolder(), MajorCitiesFileName).GetFullPath();
}

bool ChooseFrom(wxWindow* parent, const Plotbook& list, bool splitCountry,
                const wxString& sourceName, ChosenPlace& place)
{
    CitySelectDlg chooser(parent, "Select City:");
    // The chooser gets a pointer to the caller's list, which therefore has to stay alive until
    // ShowModal returns.
    chooser.source = &list;
    chooser.splitCountry = splitCountry;
    chooser.singleSelection = true;
    chooser.sourceName = sourceName;
    // OK without a selected place counts as not chosen, and place is written only past this test.
    if (chooser.ShowModal() != wxID_OK || !chooser.has1) return false;
    place.lat = chooser.lat1;
    place.lon = chooser.lon1;
    place.name = chooser.name1;
    return true;
}

bool ChooseFromFile(wxWindow* parent, const wxString& path, bool splitCountry, int& pickMode,
                    int mode, ChosenPlace& place)
{
    Plotbook list;
    {
        // Scoped, so that a file that fails to load (whose error the loader
        // has already reported) does not leave the busy cursor on.
        AppBusy busy;
        if (!list.LoadData(path, false)) return false;
    }
    // Set only after loading succeeded, so a failed load leaves pickMode as it was; a cancelled
    // chooser still resets it to 0.
    pickMode = mode;
    const bool chosen = ChooseFrom(parent, list, splitCountry, GetFileFullName(path), place);
    pickMode = 0;
    return chosen;
}

bool ChooseMajorCity(wxWindow* parent, const wxString& file, int& pickMode, ChosenPlace& place)
{
    if (!wxFileName::FileExists(file)) return false;
    return ChooseFromFile(parent, file, true, pickMode, 1, place);
}

bool ChooseFromLocationFile(wxWindow* parent, wxString& folder, int& pickMode, ChosenPlace& place)
{
    wxString path;
    wxString ext;
    if (OpenFileDialog(parent, PlotbookOpenFilter, folder, path, ext,
                       "Choose a Location List file:") != wxID_OK)
        return false;
    return ChooseFromFile(parent, path, false, pickMode, 2, place);
}
