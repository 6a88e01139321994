/*
 * Edits the settings for azimuth and elevation contours as seen from a satellite: its position,
 * the contour type and spacing, and the line style. OnInitDialog copies plotData into the dialog's
 * fields, and validators carry most of these to and from the controls. The handlers read the
 * controls back before acting, so the fields follow what is typed. OnOK checks the values and only
 * then writes them to plotData. The contour type, the step and the 0/5/10 choice stay in the
 * dialog's own fields.
 */
#include "AzElDialog.h"

#include "ButtonRows.h"
#include "DialogLayout.h"
#include "HelpHook.h"
#include "ResourceBitmaps.h"

#include <wx/button.h>
#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>
#include <wx/valnum.h>

#include <climits>

// Declared together so each range below is contiguous.
const wxWindowID ID_AZEL_ZERO_FIVE_TEN = wxNewId();
const wxWindowID ID_AZEL_STEP_RADIO = wxNewId();
const wxWindowID ID_AZEL_ELEVATION = wxNewId();
const wxWindowID ID_AZEL_AZIMUTH = wxNewId();
const wxWindowID ID_AZEL_BOTH = wxNewId();
const wxWindowID ID_AZEL_STEP = wxNewId();
const wxWindowID ID_AZEL_AZ_LABEL_ANGLE = wxNewId();
const wxWindowID ID_AZEL_EL_LABEL_ANGLE = wxNewId();
const wxWindowID ID_AZEL_AZ_SWATCH = wxNewId();
const wxWindowID ID_AZEL_EL_SWATCH = wxNewId();
const wxWindowID ID_AZEL_AZ_COLOUR = wxNewId();
const wxWindowID ID_AZEL_EL_COLOUR = wxNewId();
const wxWindowID ID_AZEL_GEO_ALTITUDE = wxNewId();

// The update range ends at ID_AZEL_EL_COLOUR, which leaves out the GEO Altitude button: it stays
// enabled for each contour type.
wxBEGIN_EVENT_TABLE(AzElDialog, wxDialog)
    EVT_F1_HELP_HOOK()
    EVT_INIT_DIALOG(AzElDialog::OnInitDialog)
    EVT_BUTTON(wxID_OK, AzElDialog::OnOK)
    EVT_BUTTON(ID_AZEL_AZ_COLOUR, AzElDialog::OnColour)
    EVT_BUTTON(ID_AZEL_EL_COLOUR, AzElDialog::OnColour)
    EVT_RADIOBUTTON(ID_AZEL_ELEVATION, AzElDialog::OnContourType)
    EVT_RADIOBUTTON(ID_AZEL_AZIMUTH, AzElDialog::OnContourType)
    EVT_RADIOBUTTON(ID_AZEL_BOTH, AzElDialog::OnContourType)
    EVT_BUTTON(ID_AZEL_GEO_ALTITUDE, AzElDialog::OnGeoAltitude)
    EVT_UPDATE_UI_RANGE(ID_AZEL_ZERO_FIVE_TEN, ID_AZEL_EL_COLOUR, AzElDialog::OnUpdateUI)
wxEND_EVENT_TABLE()

AzElDialog::AzElDialog(wxWindow* parent, wxWindowID id, const wxString& title)
    : wxDialog(parent, id, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    // These colours hold until OnInitDialog replaces them, and remain in use when plotData is
    // null.
    const PlotData defaults;
    colourElevation = defaults.colourElevation;
    colourAzimuth = defaults.colourAzimuth;

    const int centreV = wxALIGN_CENTER_VERTICAL;
    auto* top = new wxBoxSizer(wxVERTICAL);
    // One width serves the "Line Width:" and both "Label Angle:" texts, whichever is longer in the
    // current font.
    const int labelWidth =
        std::max({60, TextWidth(this, "Label Angle:"), TextWidth(this, "Line Width:")});
    const int fieldWidth = std::max(80, TextWidth(this, " 888.8888x"));

    // Satellite location. The position shows up to six decimals; the
    // altitude three, so "GEO Altitude" keeps 35786.433 km and not a
    // rounded copy of it.
    wxStaticBoxSizer* location = BoldGroup(this, "Satellite Location:", wxVERTICAL);
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    // SetValidator stores a clone, so this local object may go out of scope. The clone keeps the
    // pointer to satLon, which is why the target must be a member that lives as long as the
    // control. The other validators here work the same way.
    wxFloatingPointValidator<double> position(6, &satLon, wxNUM_VAL_NO_TRAILING_ZEROES);
    satLonText = AtLeast(new wxTextCtrl(this, wxID_ANY), fieldWidth);
    satLonText->SetValidator(position);
    wxFloatingPointValidator<double> latitude(6, &satLat, wxNUM_VAL_NO_TRAILING_ZEROES);
    satLatText = AtLeast(new wxTextCtrl(this, wxID_ANY), fieldWidth);
    satLatText->SetValidator(latitude);
    wxFloatingPointValidator<double> altitude(3, &satAlt, wxNUM_VAL_NO_TRAILING_ZEROES);
    satAltText = AtLeast(new wxTextCtrl(this, wxID_ANY), fieldWidth);
    satAltText->SetValidator(altitude);
    geoAltitudeButton = new wxButton(this, ID_AZEL_GEO_ALTITUDE, "GEO Altitude");
    grid->Add(new wxStaticText(this, wxID_ANY, "Longitude:"), 0, centreV | wxALL, 5);
    grid->Add(satLonText, 0, centreV | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_ANY, "\u00B0E"), 0, centreV | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_ANY, "Latitude:"), 0, centreV | wxALL, 5);
    grid->Add(satLatText, 0, centreV | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_ANY, "\u00B0N"), 0, centreV | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_ANY, "Altitude (km):"), 0, centreV | wxALL, 5);
    grid->Add(satAltText, 0, centreV | wxALL, 5);
    grid->Add(geoAltitudeButton, 0, centreV | wxALL, 5);
    location->Add(grid, 0, wxEXPAND);
    top->Add(location, 0, wxEXPAND | wxALL, 5);

    // Contour type.
    wxStaticBoxSizer* type = BoldGroup(this, "Contour Type:", wxHORIZONTAL);
    const int radioWidth = std::max(80, TextWidth(this, " Elevation "));
    // wxRB_GROUP starts the contour type set; zeroFiveTenRadio starts the next one, so the two
    // choices do not clear each other.
    elevationRadio = AtLeast(new wxRadioButton(this, ID_AZEL_ELEVATION, "Elevation",
                                               wxDefaultPosition, wxDefaultSize, wxRB_GROUP),
                             radioWidth);
    azimuthRadio = AtLeast(new wxRadioButton(this, ID_AZEL_AZIMUTH, "Azimuth"), radioWidth);
    bothRadio = AtLeast(new wxRadioButton(this, ID_AZEL_BOTH, "Both"), radioWidth - 10);
    type->Add(elevationRadio, 0, wxALL, 5);
    type->Add(azimuthRadio, 0, wxALL, 5);
    type->Add(bothRadio, 0, wxALL, 5);
    top->Add(type, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    // Contour selection: 0/5/10 only, or every step degrees.
    wxStaticBoxSizer* selection = BoldGroup(this, "Contour Selection:", wxVERTICAL);
    zeroFiveTenRadio = new wxRadioButton(this, ID_AZEL_ZERO_FIVE_TEN,
                                         "Elevation 0,5,10 degrees only", wxDefaultPosition,
                                         wxDefaultSize, wxRB_GROUP);
    // Only this button of the pair is tied to zeroFiveTenOnly. stepRadio has no validator, so code
    // that sets the flag to false must also select stepRadio itself.
    zeroFiveTenRadio->SetValidator(wxGenericValidator(&zeroFiveTenOnly));
    selection->Add(zeroFiveTenRadio, 0, wxALL, 5);
    auto* stepRow = new wxBoxSizer(wxHORIZONTAL);
    stepRadio = new wxRadioButton(this, ID_AZEL_STEP_RADIO, "All at step size:");
    wxIntegerValidator<unsigned int> stepValidator(&step);
    stepText = AtLeast(new wxTextCtrl(this, ID_AZEL_STEP), 50);
    stepText->SetValidator(stepValidator);
    stepRow->Add(stepRadio, 0, centreV | wxALL, 5);
    stepRow->Add(stepText, 0, centreV | wxALL, 5);
    selection->Add(stepRow, 0);
    top->Add(selection, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    // Line settings.
    wxStaticBoxSizer* lines = BoldGroup(this, "Line Settings:", wxVERTICAL);
    auto* widthRow = new wxBoxSizer(wxHORIZONTAL);
    // The spin control has no validator: OnInitDialog sets it and OnOK reads it directly, in whole
    // widths from 1 to 10.
    lineWidthSpin = AtLeast(new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                           wxDefaultSize, wxSP_ARROW_KEYS, 1, 10, 1),
                            50);
    widthRow->Add(AtLeast(new wxStaticText(this, wxID_ANY, "Line Width:"), labelWidth), 0,
                  centreV | wxALL, 5);
    widthRow->Add(lineWidthSpin, 0, centreV | wxALL, 5);
    lines->Add(widthRow, 0);
    auto* colours = new wxBoxSizer(wxHORIZONTAL);
    // Builds the colour and label angle block for one kind of line. The controls are returned
    // through the reference parameters, while angle is kept by the validator and so must point to
    // a member.
    auto colourGroup = [&](const wxString& title, wxWindowID buttonId, wxWindowID swatchId,
                           wxWindowID angleId, int* angle, wxButton*& button, wxTextCtrl*& swatch,
                           wxTextCtrl*& angleText) {
        wxStaticBoxSizer* group = BoldGroup(this, title, wxVERTICAL);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        button = AtLeast(new wxButton(this, buttonId, "Colour"), 80);
        swatch = MakeSwatch(this, swatchId);
        row->Add(button, 0, centreV | wxALL, 5);
        row->Add(swatch, 0, centreV | wxALL, 5);
        group->Add(row, 0);
        auto* angleRow = new wxBoxSizer(wxHORIZONTAL);
        wxIntegerValidator<int> angleValidator(angle);
        angleText = AtLeast(new wxTextCtrl(this, angleId), 60);
        angleText->SetValidator(angleValidator);
        angleRow->Add(AtLeast(new wxStaticText(this, wxID_ANY, "Label Angle:"), labelWidth), 0,
                      centreV | wxALL, 5);
        angleRow->Add(angleText, 0, centreV | wxALL, 5);
        group->Add(angleRow, 0);
        colours->Add(group, 1, wxEXPAND | wxALL, 5);
    };
    colourGroup("Azimuth:", ID_AZEL_AZ_COLOUR, ID_AZEL_AZ_SWATCH, ID_AZEL_AZ_LABEL_ANGLE,
                &azimuthLabelAngle, azColourButton, azSwatch, azLabelAngleText);
    colourGroup("Elevation:", ID_AZEL_EL_COLOUR, ID_AZEL_EL_SWATCH, ID_AZEL_EL_LABEL_ANGLE,
                &elevationLabelAngle, elColourButton, elSwatch, elLabelAngleText);
    lines->Add(colours, 0, wxEXPAND);
    top->Add(lines, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    top->Add(MakeOkCancelRow(this, okButton, cancelButton), 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(top);
    // Centring needs the final size, so it follows the fit.
    Centre();
    SetIcons(ProgramIcons());
}

AzElDialog::~AzElDialog() = default;

// Shows the colour fields in the two swatches. The explicit Refresh calls make the new backgrounds
// visible at once; call this after each change of either colour.
void AzElDialog::ShowSwatches()
{
    azSwatch->SetBackgroundColour(colourAzimuth);
    elSwatch->SetBackgroundColour(colourElevation);
    azSwatch->Refresh();
    elSwatch->Refresh();
}

void AzElDialog::OnInitDialog(wxInitDialogEvent& event)
{
    if (plotData) {
        satAlt = plotData->azElSatAlt;
        satLat = plotData->azElSatLat;
        satLon = plotData->azElSatLon;
        colourElevation = plotData->colourElevation;
        colourAzimuth = plotData->colourAzimuth;
        // The cast drops any fraction: a stored width of 2.5 shows as 2 and is written back as 2
        // on OK.
        lineWidthSpin->SetValue(static_cast<int>(plotData->widthAzEl));
        azimuthLabelAngle = plotData->azimuthLabelAngle;
        elevationLabelAngle = plotData->elevationLabelAngle;
        // The fields must reach the controls before the first OnUpdateUI, which reads the controls
        // back over the fields.
        TransferDataToWindow();
    }
    // The swatches and the radio buttons below are not covered by the transfer above, apart from
    // zeroFiveTenRadio, so they are set by hand. This happens with or without plotData.
    ShowSwatches();
    (zeroFiveTenOnly ? zeroFiveTenRadio : stepRadio)->SetValue(true);
    // A contourType other than azimuth or both shows Elevation. SetValue sends no event, so
    // OnContourType does not run and the field keeps its value.
    if (contourType == AZEL_AZIMUTH)
        azimuthRadio->SetValue(true);
    else if (contourType == AZEL_BOTH)
        bothRadio->SetValue(true);
    else
        elevationRadio->SetValue(true);
    event.Skip();
}

// Limits the angle to 0 to 90 degrees: 120 becomes 90 and -5 becomes 0.
int AzElDialog::ClampAzimuthLabelAngle(int angle)
{
    return std::clamp(angle, 0, 90);
}

// Wraps instead of clamping, so the result lies between -89 and 89: 100 gives 10, and 90 itself
// gives 0.
int AzElDialog::ReduceElevationLabelAngle(int angle)
{
    return angle % 90;  // C++ remainder keeps the sign: -100 gives -10
}

void AzElDialog::OnOK(wxCommandEvent& event)
{
    // Returning without Skip keeps the dialog open. Some fields may already hold new values by
    // then, but plotData is untouched.
    if (!TransferDataFromWindow()) {
        wxLogError("Every field of the dialog must hold a number.");
        return;
    }
    // The check works on a separate copy. When the step is not used, 10 stands in for it, so that
    // an unsuitable number in the disabled step box cannot block OK. Otherwise the unsigned step
    // is capped before the conversion to int: 4000000000 is checked as 2147483647 and not as a
    // negative number.
    AzElSettings check;
    check.satAltKm = satAlt;
    check.satLat = satLat;
    check.satLon = satLon;
    // The 0/5/10 elevation set does not use the step.
    if (contourType == AZEL_ELEVATION && zeroFiveTenOnly)
        check.step = 10;
    else
        check.step = step > static_cast<unsigned int>(INT_MAX) ? INT_MAX : static_cast<int>(step);
    const wxString problem = AzElSettingsProblem(check);
    if (!problem.empty()) {
        // The focus goes to the step box when the checked step is outside 1 to AZEL_MAX_STEP, and
        // to the altitude box for any other problem.
        wxLogError("%s", problem);
        (check.step < 1 || check.step > AZEL_MAX_STEP ? stepText : satAltText)->SetFocus();
        return;
    }
    azimuthLabelAngle = ClampAzimuthLabelAngle(azimuthLabelAngle);
    elevationLabelAngle = ReduceElevationLabelAngle(elevationLabelAngle);
    // The adjusted angles must be put back into the controls, because the skipped event below
    // makes the toolkit read them once more. With 120 typed as the azimuth angle, plotData would
    // get 90 but the dialog's own field would return to 120.
    TransferDataToWindow();
    // Reached only after the checks have passed, so a refused OK or a Cancel leaves plotData as it
    // was.
    if (plotData) {
        plotData->azElSatAlt = satAlt;
        plotData->azElSatLat = satLat;
        plotData->azElSatLon = satLon;
        plotData->colourElevation = colourElevation;
        plotData->colourAzimuth = colourAzimuth;
        plotData->widthAzEl = static_cast<float>(lineWidthSpin->GetValue());
        plotData->azimuthLabelAngle = azimuthLabelAngle;
        plotData->elevationLabelAngle = elevationLabelAngle;
    }
    event.Skip();  // the toolkit validates, transfers and ends with OK
}

void AzElDialog::OnColour(wxCommandEvent& event)
{
    TransferDataFromWindow();
    // The reference lets PickColour change the chosen member directly. A false result ends the
    // handler with the swatches left alone.
    wxColour& colour = event.GetId() == ID_AZEL_AZ_COLOUR ? colourAzimuth : colourElevation;
    if (!PickColour(this, colour)) return;
    ShowSwatches();
    Refresh();
}

void AzElDialog::OnContourType(wxCommandEvent& event)
{
    TransferDataFromWindow();
    const int id = event.GetId();
    // Only the type is recorded here; enabling the matching controls and leaving the 0/5/10 choice
    // are left to OnUpdateUI.
    contourType = id == ID_AZEL_AZIMUTH ? AZEL_AZIMUTH : id == ID_AZEL_BOTH ? AZEL_BOTH
                                                                             : AZEL_ELEVATION;
}

void AzElDialog::OnGeoAltitude(wxCommandEvent&)
{
    // The controls are read first, because the transfer back rewrites them all from the fields: a
    // longitude just typed would otherwise be replaced by the older value in satLon.
    TransferDataFromWindow();
    satAlt = GEO_ALTITUDE_KM;
    TransferDataToWindow();
}

void AzElDialog::OnUpdateUI(wxUpdateUIEvent& event)
{
    // No handler is bound to the 0/5/10 and step buttons, so this read is what brings a click on
    // them into zeroFiveTenOnly. The result is ignored because a box may be empty or half typed at
    // this moment; OnOK repeats the read and reports a failure.
    TransferDataFromWindow();
    const int id = event.GetId();
    // Relies on the enumeration order: AZEL_AZIMUTH and AZEL_BOTH must both be greater than
    // AZEL_ELEVATION.
    const bool azimuth = contourType > AZEL_ELEVATION;
    const bool elevation = contourType != AZEL_AZIMUTH;
    if (id == ID_AZEL_AZ_LABEL_ANGLE || id == ID_AZEL_AZ_COLOUR || id == ID_AZEL_AZ_SWATCH) {
        event.Enable(azimuth);
    } else if (id == ID_AZEL_EL_LABEL_ANGLE || id == ID_AZEL_EL_COLOUR ||
               id == ID_AZEL_EL_SWATCH) {
        event.Enable(elevation);
    } else if (id == ID_AZEL_STEP) {
        // The 0/5/10 set exists for elevation alone, so a type with azimuth lines moves the choice
        // to the step size. Selecting stepRadio matters as much as clearing the flag: with
        // zeroFiveTenRadio still on, the next read of the controls would set the flag to true
        // again.
        if (azimuth && zeroFiveTenOnly) {
            zeroFiveTenOnly = false;
            stepRadio->SetValue(true);
        }
        event.Enable(!zeroFiveTenOnly);
    } else if (id == ID_AZEL_ZERO_FIVE_TEN) {
        // Going back to Elevation enables this button again but does not select it; the step size
        // stays chosen until the user clicks.
        event.Enable(contourType == AZEL_ELEVATION);
    }
}
