// The dialog that sets up the azimuth/elevation contours of a satellite.
//
// Caller's contract: construct with the title "Azimuth & Elevation
// Contours", set plotData (the live display settings, or null) and
// contourType, zeroFiveTenOnly and step from the caller's own copies, show
// it modally, and after wxID_OK read those three back. The satellite
// position, the colours, the line width and the label angles are written
// into plotData by OK, and only once every field is valid: Cancel, or an OK
// that is refused, leaves plotData as it was.
#pragma once

#include "OverlayShapes.h"
#include "PlotData.h"

#include <wx/dialog.h>

class wxButton;
class wxRadioButton;
class wxSpinCtrl;
class wxTextCtrl;

extern const wxWindowID ID_AZEL_ZERO_FIVE_TEN;
extern const wxWindowID ID_AZEL_STEP_RADIO;
extern const wxWindowID ID_AZEL_ELEVATION;
extern const wxWindowID ID_AZEL_AZIMUTH;
extern const wxWindowID ID_AZEL_BOTH;
extern const wxWindowID ID_AZEL_STEP;
extern const wxWindowID ID_AZEL_AZ_LABEL_ANGLE;
extern const wxWindowID ID_AZEL_EL_LABEL_ANGLE;
extern const wxWindowID ID_AZEL_AZ_SWATCH;
extern const wxWindowID ID_AZEL_EL_SWATCH;
extern const wxWindowID ID_AZEL_AZ_COLOUR;
extern const wxWindowID ID_AZEL_EL_COLOUR;
extern const wxWindowID ID_AZEL_GEO_ALTITUDE;

class AzElDialog : public wxDialog {
public:
    AzElDialog(wxWindow* parent, wxWindowID id, const wxString& title);
    ~AzElDialog() override;

    PlotData* plotData = nullptr;     // read at init, written by OK; not owned
    int contourType = AZEL_BOTH;      // AzElContourType
    bool zeroFiveTenOnly = false;
    unsigned int step = 10;           // degrees; OK takes 1 to AZEL_MAX_STEP

    // ---- Controls ----
    wxTextCtrl* satLonText = nullptr;
    wxTextCtrl* satLatText = nullptr;
    wxTextCtrl* satAltText = nullptr;
    wxButton* geoAltitudeButton = nullptr;
    wxRadioButton* elevationRadio = nullptr;
    wxRadioButton* azimuthRadio = nullptr;
    wxRadioButton* bothRadio = nullptr;
    wxRadioButton* zeroFiveTenRadio = nullptr;
    wxRadioButton* stepRadio = nullptr;
    wxTextCtrl* stepText = nullptr;
    wxSpinCtrl* lineWidthSpin = nullptr;
    wxButton* azColourButton = nullptr;
    wxTextCtrl* azSwatch = nullptr;
    wxTextCtrl* azLabelAngleText = nullptr;
    wxButton* elColourButton = nullptr;
    wxTextCtrl* elSwatch = nullptr;
    wxTextCtrl* elLabelAngleText = nullptr;
    wxButton* okButton = nullptr;
    wxButton* cancelButton = nullptr;

    wxColour colourElevation;
    wxColour colourAzimuth;
    int azimuthLabelAngle = 0;
    int elevationLabelAngle = 0;
    double satAlt = GEO_ALTITUDE_KM;  // km
    double satLon = 0.0;              // degrees east
    double satLat = 0.0;              // degrees north

    void OnInitDialog(wxInitDialogEvent& event);
    // Checks every field (a step of 1 to AZEL_MAX_STEP degrees, an altitude
    // above 0); a refused value is named in an error message and the dialog
    // stays open with plotData untouched. Then writes plotData with the
    // azimuth label angle clamped to 0..90 and the elevation label angle
    // reduced to its remainder by 90 (sign kept).
    void OnOK(wxCommandEvent& event);
    void OnColour(wxCommandEvent& event);
    void OnContourType(wxCommandEvent& event);
    // Sets the altitude to GEO_ALTITUDE_KM (35786.433 km, kept exactly).
    void OnGeoAltitude(wxCommandEvent& event);
    void OnUpdateUI(wxUpdateUIEvent& event);

    // The label angles as OK stores them.
    static int ClampAzimuthLabelAngle(int angle);
    static int ReduceElevationLabelAngle(int angle);

private:
    void ShowSwatches();

    wxDECLARE_EVENT_TABLE();
};
