// "Set View Location": the map view's centre and zoom, typed in or taken
// from a list of places through the city chooser ("Major City", "Current
// Point List", "From File...").
//
// Caller's contract: set lat, lon, zoom, lastPath and points; ShowModal; on
// wxID_OK read lat, lon, zoom and lastPath back. After Cancel read nothing.
// F1 here queues the help-context command (integer 0) to the parent; F1 in
// a chooser opened from here reaches the parent as the same command with
// the chooser's kind of list as its integer (1 major cities, 2 a location
// file, 0 the current point list).
#pragma once

#include "LocationSources.h"

#include <wx/dialog.h>
#include <wx/string.h>

class Plotbook;
class wxButton;
class wxStaticText;
class wxStdDialogButtonSizer;
class wxTextCtrl;
class wxUpdateUIEvent;

extern const wxWindowID ID_MAJOR_CITY;
extern const wxWindowID ID_CURRENT_POINTS;
extern const wxWindowID ID_FROM_FILE;

class LocationDlg : public wxDialog {
public:
    LocationDlg(wxWindow* parent, const wxString& title);
    ~LocationDlg() override;

    double lat = 0.0;               // view centre, degrees north ("Latitude:")
    double lon = 0.0;               // view centre, degrees east ("Longitude:")
    int zoom = 0;                   // zoom level, 0 or more ("Zoom Level:")
    wxString lastPath;              // folder "From File..." starts in; updated by it
    const Plotbook* points = nullptr;  // the loaded point list; not owned
    // Full path of the major-cities list: the program folder's
    // "majorcities.txt" unless the caller points elsewhere.
    wxString majorCitiesFile;

    wxStaticText* latitudeLabel = nullptr;
    wxStaticText* longitudeLabel = nullptr;
    wxStaticText* zoomLabel = nullptr;
    wxTextCtrl* latitudeText = nullptr;
    wxTextCtrl* longitudeText = nullptr;
    wxTextCtrl* zoomText = nullptr;
    wxStaticText* northLabel = nullptr;
    wxStaticText* eastLabel = nullptr;
    wxButton* majorCityButton = nullptr;
    wxButton* currentPointsButton = nullptr;
    wxButton* fromFileButton = nullptr;
    wxStdDialogButtonSizer* buttonRow = nullptr;
    wxButton* okButton = nullptr;
    wxButton* cancelButton = nullptr;

    // Which chooser is open: 1 major cities, 2 a location file, 0 otherwise.
    int pickMode = 0;

    void OnMajorCity(wxCommandEvent& event);
    void OnCurrentPointList(wxCommandEvent& event);
    void OnFromFile(wxCommandEvent& event);
    void OnUpdateUI(wxUpdateUIEvent& event);
    // A chooser's F1: queued on to the parent with pickMode as its integer.
    void OnHelpContext(wxCommandEvent& event);

    // Loads the point-list file at path (any format the point-list loader
    // reads) under the busy cursor and, when it loads, shows the chooser
    // over it with pickMode = mode; a chosen place replaces lat and lon
    // (the zoom stays). A file that fails to load has been reported by the
    // loader; the coordinates stay and the busy cursor is off again either
    // way. Returns true when a place was chosen.
    bool ChooseFromFile(const wxString& path, bool splitCountry, int mode);
    // Shows the chooser over list ("Select City:"); takes the chosen place
    // into lat and lon. Returns true when a place was chosen.
    bool ChooseFrom(const Plotbook& list, bool splitCountry, const wxString& sourceName);

private:
    // Takes a chosen place's coordinates (the zoom stays); returns chosen.
    bool TakePlace(bool chosen, const ChosenPlace& place);

    wxDECLARE_EVENT_TABLE();
};

// The main window's "&Location..." command without the window itself:
// shows "Set View Location" over parent with lat, lon, zoom, the
// point-list folder and the loaded point list (null or empty: "Current
// Point List" disabled). On OK writes the dialog's latitude, longitude,
// zoom and folder back and returns true; after Cancel changes nothing and
// returns false. The caller sets its help topic (4) around the call and
// applies the view afterwards in either case.
bool EditViewLocation(wxWindow* parent, double& lat, double& lon, int& zoom, wxString& pointPath,
                      const Plotbook* points);
