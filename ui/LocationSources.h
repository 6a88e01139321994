// Where the dialogs that set a location take it from: the major-cities list
// beside the program, a location-list file the user opens, or a point list
// already loaded. Each shows the city chooser (CitySelectDlg) titled
// "Select City:" with single selection over its list.
//
// Help while a chooser is up: the chooser queues the help-context command to
// the dialog that opened it; that dialog hands it on with QueueHelpContext
// (HelpHook.h) and its pick mode, which these functions set to the list's
// kind (1 major cities, 2 a location file) while the chooser is shown and
// put back to 0 afterwards.
#pragma once

#include <wx/string.h>

class Plotbook;
class wxWindow;

// File name of the major-cities list in the program folder.
extern const wxString MajorCitiesFileName;  // "majorcities.txt"

// Folder of the running program (where "majorcities.txt" lies).
wxString ProgramFolder();
// Full path of "majorcities.txt" in the program folder.
wxString MajorCitiesPath();

// The place chosen in the chooser: degrees north and east, the name as the
// chooser shows it (the city part of a split label).
struct ChosenPlace {
    double lat = 0.0;
    double lon = 0.0;
    wxString name;
};

// Shows the chooser over parent with list as its source (not changed);
// splitCountry splits labels at the last comma into city and country, and
// sourceName names an unsplit list in the title. Returns true and fills
// place when a place was chosen with OK; otherwise place is unchanged.
bool ChooseFrom(wxWindow* parent, const Plotbook& list, bool splitCountry,
                const wxString& sourceName, ChosenPlace& place);

// Loads the point-list file at path (any format the point-list loader reads)
// under the busy cursor and, when it loads, shows the chooser over it with
// the file's name as source name and pickMode = mode while it is open. A
// file that fails to load has been reported by the loader; place stays and
// the busy cursor is off again either way. Returns true when a place was
// chosen.
bool ChooseFromFile(wxWindow* parent, const wxString& path, bool splitCountry, int& pickMode,
                    int mode, ChosenPlace& place);

// "Major City": the chooser over the major-cities list at file (labels split
// into city and country, pick mode 1). A missing file does nothing and says
// nothing. Returns true when a place was chosen.
bool ChooseMajorCity(wxWindow* parent, const wxString& file, int& pickMode, ChosenPlace& place);

// "From File...": the open dialog titled "Choose a Location List file:" over
// the point-list formats, starting in folder (which takes the chosen file's
// folder), then the chooser over the file (unsplit labels, pick mode 2).
// Returns true when a place was chosen; Cancel changes nothing but folder.
bool ChooseFromLocationFile(wxWindow* parent, wxString& folder, int& pickMode, ChosenPlace& place);
