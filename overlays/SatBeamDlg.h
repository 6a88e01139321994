// The dialog that defines one elliptic beam of a geostationary satellite:
// the satellite's longitude, the beam centre on the ground, the beam's size
// and orientation in the satellite's view angles, its contour value, and
// the outline's width and colour. Its one computation, CalcSatCoords, gives
// the view angles of the centre (xBias, yBias) and whether the satellite
// sees it; OK is taken only while both lie strictly within
// BEAM_MAX_CENTRE_ANGLE degrees of the nadir.
//
// Caller's contract: construct with satLonFixed true when beams exist (the
// longitude field is then read-only) and the title "GEO Satellite Elliptic
// Beam"; set viewLat/viewLon, lineWidth, colour, satLon, lastPath, points,
// the centre, the axes, axisAngle and contourValue; show it modally; after
// wxID_OK read them back with xBias and yBias.
//
// F1 inside a location chooser reaches the parent as a help-context command
// whose integer is pickMode (1 major cities, 2 a location file, else 0).
#pragma once

#include "OverlayShapes.h"

#include <wx/dialog.h>

class Plotbook;
class wxButton;
class wxChildFocusEvent;
class wxSpinCtrl;
class wxTextCtrl;

extern const wxWindowID ID_BEAM_USE_VIEWPOINT;
extern const wxWindowID ID_BEAM_COLOUR;
extern const wxWindowID ID_BEAM_MAJOR_CITY;
extern const wxWindowID ID_BEAM_CURRENT_POINT_LIST;
extern const wxWindowID ID_BEAM_FROM_FILE;

class SatBeamDlg : public wxDialog {
public:
    SatBeamDlg(wxWindow* parent, bool satLonFixed, wxWindowID id, const wxString& title);
    ~SatBeamDlg() override;

    wxColour colour;
    double centreLat = 0.0;     // degrees north
    double centreLon = 0.0;     // degrees east
    int lineWidth = 1;          // 1 to 10
    double viewLat = 0.0;       // the view centre, for "Use Viewpoint"
    double viewLon = 0.0;
    double satLon = 0.0;        // degrees east
    double xBias = 0.0;         // view angles of the centre, degrees; -90 when hidden
    double yBias = 0.0;
    double majorAxis = 3.0;     // half-extents, degrees of view angle
    double minorAxis = 3.0;
    double axisAngle = 0.0;     // degrees from east toward north
    double contourValue = 0.0;  // dBW or dB/K
    wxString lastPath;          // folder of "From File...", in and out
    const Plotbook* points = nullptr; // the caller's point list; not owned

    // ---- Controls ----
    wxTextCtrl* satLonText = nullptr;
    wxTextCtrl* latText = nullptr;
    wxTextCtrl* lonText = nullptr;
    wxButton* majorCityButton = nullptr;
    wxButton* currentListButton = nullptr;
    wxButton* viewpointButton = nullptr;
    wxButton* fromFileButton = nullptr;
    wxTextCtrl* xText = nullptr;
    wxTextCtrl* yText = nullptr;
    wxTextCtrl* majorText = nullptr;
    wxTextCtrl* minorText = nullptr;
    wxTextCtrl* angleText = nullptr;
    wxTextCtrl* contourText = nullptr;
    wxSpinCtrl* lineWidthSpin = nullptr;
    wxButton* colourButton = nullptr;
    wxTextCtrl* swatch = nullptr;
    wxButton* okButton = nullptr;
    wxButton* cancelButton = nullptr;

    int pickMode = 0;           // 1 or 2 while a file-based chooser is shown
    bool warnNotVisible = true; // CalcSatCoords reports a hidden centre

    // The view angles of the centre from the satellite into xBias and yBias
    // (-90 each when the satellite cannot see it, with the error "Specified
    // Beam Centre is not visible from current Satellite Longitude." when
    // warnNotVisible is set); shows them; sets warnNotVisible again.
    void CalcSatCoords();

    void OnInitDialog(wxInitDialogEvent& event);
    void OnChildFocus(wxChildFocusEvent& event);
    void OnColour(wxCommandEvent& event);
    void OnUseViewpoint(wxCommandEvent& event);
    void OnMajorCity(wxCommandEvent& event);
    void OnFromFile(wxCommandEvent& event);
    void OnCurrentPointList(wxCommandEvent& event);
    void OnUpdateUI(wxUpdateUIEvent& event);
    // Taken only while |xBias| and |yBias| are below BEAM_MAX_CENTRE_ANGLE;
    // a hidden centre is reported, one too far off the nadir keeps the
    // dialog open without a message (X and Y show why).
    void OnOK(wxCommandEvent& event);
    void OnHelpContext(wxCommandEvent& event);

    // Where "Major City" looks; the program folder's list unless a test sets it.
    wxString majorCitiesFile;

private:
    bool TakePlace(bool chosen, double lat, double lon);

    wxDECLARE_EVENT_TABLE();
};
