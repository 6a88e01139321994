// The dialog that defines one distance circle: centre, label and its place,
// radius, line width and colour, and radial lines.
//
// Caller's contract: construct with the title "Add Distance Circle", set
// viewLat/viewLon (the view centre), lineWidth, colour, distance, radials,
// spacing, lastPath, points (or null) and the starting centre, show it
// modally, and after wxID_OK read centreLat, centreLon, label,
// labelPosition, distance (above 0), lineWidth, colour, radials, spacing and
// lastPath. The centre can be typed or taken from the view centre, the
// major-cities list, a location file or the loaded point list.
//
// F1 inside a location chooser reaches the parent as a help-context command
// whose integer is helpSubTopic: 1 for the major cities, 2 for a location
// file, 0 otherwise.
#pragma once

#include "ColourPalette.h"
#include "OverlayShapes.h"

#include <wx/dialog.h>

class Plotbook;
class wxButton;
class wxCheckBox;
class wxRadioButton;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

extern const wxWindowID ID_CIRCLE_USE_VIEWPOINT;
extern const wxWindowID ID_CIRCLE_COLOUR;
extern const wxWindowID ID_CIRCLE_MAJOR_CITY;
extern const wxWindowID ID_CIRCLE_CURRENT_LIST;
extern const wxWindowID ID_CIRCLE_FROM_FILE;
extern const wxWindowID ID_CIRCLE_RADIALS;
extern const wxWindowID ID_CIRCLE_SPACING;
extern const wxWindowID ID_CIRCLE_LABEL_ON_CIRCLE;
extern const wxWindowID ID_CIRCLE_LABEL_AT_CENTRE;

class CircleDialog : public wxDialog {
public:
    CircleDialog(wxWindow* parent, wxWindowID id, const wxString& title);
    ~CircleDialog() override;

    wxColour colour = ToWxColour(PALETTE_RED);
    double centreLat = 0.0;        // degrees north
    double centreLon = 0.0;        // degrees east
    double distance = 1000.0;      // radius, km
    int lineWidth = 1;             // 1 to 10
    double viewLat = 0.0;          // the view centre, for "Use Viewpoint"
    double viewLon = 0.0;
    wxString lastPath;             // folder of "From File...", in and out
    wxString label;
    const Plotbook* points = nullptr; // the caller's point list; not owned
    bool showLineWidth = true;
    wxString viewpointCaption = "Use Viewpoint";
    bool radials = false;
    int spacing = 30;              // degrees, 1 to 360
    int labelPosition = LABEL_ON_CIRCLE; // CircleLabelPosition

    // ---- Controls ----
    wxTextCtrl* latText = nullptr;
    wxTextCtrl* lonText = nullptr;
    wxButton* majorCityButton = nullptr;
    wxButton* currentListButton = nullptr;
    wxButton* viewpointButton = nullptr;
    wxButton* fromFileButton = nullptr;
    wxTextCtrl* labelText = nullptr;
    wxRadioButton* onCircleRadio = nullptr;
    wxRadioButton* atCentreRadio = nullptr;
    wxTextCtrl* distanceText = nullptr;
    wxStaticText* lineWidthLabel = nullptr;
    wxSpinCtrl* lineWidthSpin = nullptr;
    wxButton* colourButton = nullptr;
    wxTextCtrl* swatch = nullptr;
    wxCheckBox* radialsCheck = nullptr;
    wxTextCtrl* spacingText = nullptr;
    wxButton* okButton = nullptr;
    wxButton* cancelButton = nullptr;

    int helpSubTopic = 0;          // 1 or 2 while a file-based chooser is shown

    void OnInitDialog(wxInitDialogEvent& event);
    // Refuses a distance that is not above 0 ("Invalid Distance!") and, with
    // radial lines, a spacing outside 1..360.
    void OnOK(wxCommandEvent& event);
    void OnUpdateOK(wxUpdateUIEvent& event);
    void OnUpdateUI(wxUpdateUIEvent& event);
    void OnRadials(wxCommandEvent& event);
    void OnLabelPosition(wxCommandEvent& event);
    void OnColour(wxCommandEvent& event);
    void OnUseViewpoint(wxCommandEvent& event);
    void OnMajorCity(wxCommandEvent& event);
    void OnFromFile(wxCommandEvent& event);
    void OnCurrentPointList(wxCommandEvent& event);
    void OnHelpContext(wxCommandEvent& event);

    // Where "Major City" looks; the program folder's list unless a test sets it.
    wxString majorCitiesFile;

private:
    wxDECLARE_EVENT_TABLE();
};
