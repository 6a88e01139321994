/*
 * Builds a modal form whose number fields are tied to public members by validators, and keeps the
 * beam centre's view angles in step with what the user enters. Handlers that act on input first
 * pull the fields into the members, then change or recompute them, and CalcSatCoords writes the
 * members back to the fields. Four buttons offer other sources for the centre, and their handlers
 * meet in TakePlace. Line width and colour have no validator and are carried by hand. Members
 * change while the user is still editing, so after Cancel they may already hold edits.
 */
#include "SatBeamDlg.h"

#include "ButtonRows.h"
#include "DialogLayout.h"
#include "HelpHook.h"
#include "LocationSources.h"
#include "Plotbook.h"
#include "ResourceBitmaps.h"

#include <wx/button.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valnum.h>

#include <cmath>

// These ids must stay above the event table: both are set up at program start in the order they
// are written here, and the table copies the id values.
const wxWindowID ID_BEAM_USE_VIEWPOINT = wxNewId();
const wxWindowID ID_BEAM_COLOUR = wxNewId();
const wxWindowID ID_BEAM_MAJOR_CITY = wxNewId();
const wxWindowID ID_BEAM_CURRENT_POINT_LIST = wxNewId();
const wxWindowID ID_BEAM_FROM_FILE = wxNewId();

wxBEGIN_EVENT_TABLE(SatBeamDlg, wxDialog)
    EVT_F1_HELP_HOOK()
    EVT_INIT_DIALOG(SatBeamDlg::OnInitDialog)
    EVT_BUTTON(ID_BEAM_USE_VIEWPOINT, SatBeamDlg::OnUseViewpoint)
    EVT_BUTTON(ID_BEAM_COLOUR, SatBeamDlg::OnColour)
    EVT_BUTTON(ID_BEAM_MAJOR_CITY, SatBeamDlg::OnMajorCity)
    EVT_BUTTON(ID_BEAM_FROM_FILE, SatBeamDlg::OnFromFile)
    EVT_BUTTON(wxID_OK, SatBeamDlg::OnOK)
    EVT_BUTTON(ID_BEAM_CURRENT_POINT_LIST, SatBeamDlg::OnCurrentPointList)
    EVT_UPDATE_UI(ID_BEAM_CURRENT_POINT_LIST, SatBeamDlg::OnUpdateUI)
    EVT_CHILD_FOCUS(SatBeamDlg::OnChildFocus)
    EVT_MENU(wxID_HELP_CONTEXT, SatBeamDlg::OnHelpContext)
wxEND_EVENT_TABLE()

namespace {

// The validator keeps the pointer, so the value must live as long as the field; the members passed
// here do. Showing a value rounds it to `decimals` and drops trailing zeroes, and the next read
// stores the rounded number: with 4 decimals, 3.0 shows as "3" and 5.123456 comes back as 5.1235.
wxTextCtrl* NumberField(wxWindow* parent, double* value, int decimals, int width, long style = 0)
{
    auto* field = AtLeast(new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                         wxDefaultSize, style),
                          width);
    field->SetValidator(
        wxFloatingPointValidator<double>(decimals, value, wxNUM_VAL_NO_TRAILING_ZEROES));
    return field;
}

}  // namespace

// Only lays out the controls. The caller sets the members after construction, so their values
// reach the controls later, in OnInitDialog.
SatBeamDlg::SatBeamDlg(wxWindow* parent, bool satLonFixed, wxWindowID id, const wxString& title)
    : wxDialog(parent, id, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      majorCitiesFile(MajorCitiesPath())
{
    const int centreV = wxALIGN_CENTER_VERTICAL;
    // One width shared by the groups lines up their first columns. The floor of 60 gives way to
    // the widest measured caption: widths of 48, 55, 57 and 52 give 60, while a larger font that
    // needs 72 gives 72.
    const int labelWidth =
        std::max({60, TextWidth(this, "Longitude:"), TextWidth(this, "Major axis:"),
                  TextWidth(this, "Line Width:"), TextWidth(this, "Axis Angle:")});
    // Measured from a button caption because "Use Viewpoint" sits in the same grid column as the
    // latitude and longitude fields.
    const int fieldWidth = std::max(90, TextWidth(this, "Use Viewpoint"));
    // The extra letters leave room around the longest caption for the button's own edges.
    const int sourceWidth = std::max(80, TextWidth(this, "xxCurrent Point Listxx"));
    auto label = [&](const wxString& text, long align = 0) {
        return AtLeast(new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                                        align),
                       labelWidth);
    };
    auto text = [&](const wxString& t) { return new wxStaticText(this, wxID_ANY, t); };

    auto* top = new wxBoxSizer(wxVERTICAL);

    wxStaticBoxSizer* satBox = BoldGroup(this, "GEO Satellite Location:", wxVERTICAL);
    auto* satGrid = new wxFlexGridSizer(4, 0, 0);
    satGrid->AddGrowableCol(3);
    satLonText = NumberField(this, &satLon, 6, fieldWidth, satLonFixed ? wxTE_READONLY : 0);
    satGrid->Add(label("Longitude:"), 0, centreV | wxALL, 5);
    satGrid->Add(satLonText, 0, centreV | wxALL, 5);
    satGrid->Add(text("\u00B0E"), 0, centreV | wxALL, 5);
    satGrid->AddStretchSpacer();
    satBox->Add(satGrid, 0, wxEXPAND);
    top->Add(satBox, 0, wxEXPAND | wxALL, 10);

    wxStaticBoxSizer* centreBox = BoldGroup(this, "Beam Centre:", wxVERTICAL);
    auto* grid = new wxFlexGridSizer(4, 0, 0);
    grid->AddGrowableCol(3);
    // Tab order follows creation order, so the two coordinates come first and the four source
    // buttons after them, although the grid below is filled row by row.
    latText = NumberField(this, &centreLat, 6, fieldWidth);
    lonText = NumberField(this, &centreLon, 6, fieldWidth);
    majorCityButton = AtLeast(new wxButton(this, ID_BEAM_MAJOR_CITY, "Major City"), sourceWidth);
    currentListButton =
        AtLeast(new wxButton(this, ID_BEAM_CURRENT_POINT_LIST, "Current Point List"), sourceWidth);
    viewpointButton =
        AtLeast(new wxButton(this, ID_BEAM_USE_VIEWPOINT, "Use Viewpoint"), fieldWidth);
    fromFileButton = AtLeast(new wxButton(this, ID_BEAM_FROM_FILE, "From File..."), sourceWidth);
    grid->Add(label("Latitude:"), 0, centreV | wxALL, 5);
    grid->Add(latText, 0, centreV | wxALL, 5);
    grid->Add(text("\u00B0N"), 0, centreV | wxALL, 5);
    grid->Add(majorCityButton, 0, centreV | wxALL, 5);
    grid->Add(label("Longitude:"), 0, centreV | wxALL, 5);
    grid->Add(lonText, 0, centreV | wxALL, 5);
    grid->Add(text("\u00B0E"), 0, centreV | wxALL, 5);
    grid->Add(currentListButton, 0, centreV | wxALL, 5);
    // The grid fills cell by cell; the empty cells under the label and the unit keep "Use
    // Viewpoint" below the longitude field and "From File..." in the source column.
    grid->AddStretchSpacer();
    grid->Add(viewpointButton, 0, centreV | wxALL, 5);
    grid->AddStretchSpacer();
    grid->Add(fromFileButton, 0, centreV | wxALL, 5);
    centreBox->Add(grid, 0, wxEXPAND);
    top->Add(centreBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    wxStaticBoxSizer* biasBox =
        BoldGroup(this, "Beam Centre - Satellite Coordinates:", wxHORIZONTAL);
    xText = NumberField(this, &xBias, 4, 60, wxTE_READONLY);
    yText = NumberField(this, &yBias, 4, 60, wxTE_READONLY);
    biasBox->Add(label("X Bias:", wxALIGN_RIGHT), 0, centreV | wxALL, 5);
    biasBox->Add(xText, 0, centreV | wxALL, 5);
    biasBox->Add(text("deg."), 0, centreV | wxALL, 5);
    biasBox->AddSpacer(10);
    biasBox->Add(label("Y Bias:", wxALIGN_RIGHT), 0, centreV | wxALL, 5);
    biasBox->Add(yText, 0, centreV | wxALL, 5);
    biasBox->Add(text("deg."), 0, centreV | wxALL, 5);
    top->Add(biasBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    wxStaticBoxSizer* sizeBox = BoldGroup(this, "Beam Size - Satellite Coordinates:", wxVERTICAL);
    // Seven columns are two sets of label, field and unit with a gap between them. The spacer
    // takes the fourth cell, so the axis angle starts the second row.
    auto* sizeGrid = new wxFlexGridSizer(7, 0, 0);
    majorText = NumberField(this, &majorAxis, 4, 60);
    minorText = NumberField(this, &minorAxis, 4, 60);
    angleText = NumberField(this, &axisAngle, 4, 60);
    sizeGrid->Add(label("Major axis:", wxALIGN_RIGHT), 0, centreV | wxALL, 5);
    sizeGrid->Add(majorText, 0, centreV | wxALL, 5);
    sizeGrid->Add(text("deg."), 0, centreV | wxALL, 5);
    sizeGrid->AddSpacer(10);
    sizeGrid->Add(label("Minor axis:", wxALIGN_RIGHT), 0, centreV | wxALL, 5);
    sizeGrid->Add(minorText, 0, centreV | wxALL, 5);
    sizeGrid->Add(text("deg."), 0, centreV | wxALL, 5);
    sizeGrid->Add(label("Axis Angle:", wxALIGN_RIGHT), 0, centreV | wxALL, 5);
    sizeGrid->Add(angleText, 0, centreV | wxALL, 5);
    sizeGrid->Add(text("deg."), 0, centreV | wxALL, 5);
    sizeBox->Add(sizeGrid, 0);
    top->Add(sizeBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    wxStaticBoxSizer* contourBox = BoldGroup(this, "Beam Contour Label:", wxHORIZONTAL);
    contourText = NumberField(this, &contourValue, 4, 80);
    contourBox->Add(text("Contour Value:"), 0, centreV | wxALL, 5);
    contourBox->Add(contourText, 0, centreV | wxALL, 5);
    contourBox->Add(text("dBW (EIRP) or dB/K (G/T)"), 0, centreV | wxALL, 5);
    top->Add(contourBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    wxStaticBoxSizer* lines = BoldGroup(this, "Line Settings:", wxHORIZONTAL);
    lineWidthSpin = AtLeast(new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                           wxDefaultSize, wxSP_ARROW_KEYS, 1, 10, 1),
                            70);
    colourButton = AtLeast(new wxButton(this, ID_BEAM_COLOUR, "Colour"), 60);
    swatch = MakeSwatch(this);
    lines->Add(label("Line Width:"), 0, centreV | wxALL, 5);
    lines->Add(lineWidthSpin, 0, centreV | wxALL, 5);
    lines->AddSpacer(10);
    lines->Add(colourButton, 0, centreV | wxALL, 5);
    lines->Add(swatch, 1, centreV | wxALL, 5);
    top->Add(lines, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    top->Add(MakeOkCancelRow(this, okButton, cancelButton), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    Centre();
    lonText->MoveAfterInTabOrder(latText);
    SetIcons(ProgramIcons());
}

SatBeamDlg::~SatBeamDlg() = default;

void SatBeamDlg::CalcSatCoords()
{
    // The angles must be computed before the flag is tested: with the operands swapped, a silent
    // call would skip the computation and leave old angles on show.
    if (!BeamCentreViewAngles(satLon, centreLat, centreLon, xBias, yBias) && warnNotVisible)
        wxLogError("Specified Beam Centre is not visible from current Satellite Longitude.");
    // Overwrites the fields, so a caller must have read them first or newly typed text is lost.
    TransferDataToWindow();
    warnNotVisible = true;
}

void SatBeamDlg::OnInitDialog(wxInitDialogEvent& event)
{
    swatch->SetBackgroundColour(colour);
    lineWidthSpin->SetValue(lineWidth);
    // Opening the dialog on a hidden centre raises no error; the silence lasts for this one
    // computation.
    warnNotVisible = false;
    CalcSatCoords();
    event.Skip();
}

// Moving between controls commits the field just left and refreshes X and Y, so no separate
// recalculation button is needed.
void SatBeamDlg::OnChildFocus(wxChildFocusEvent& event)
{
    event.Skip();
    TransferDataFromWindow();
    // Without this, each change of focus would raise the error again while the centre is hidden.
    warnNotVisible = false;
    CalcSatCoords();
}

void SatBeamDlg::OnColour(wxCommandEvent&)
{
    TransferDataFromWindow();
    if (!PickColour(this, colour)) return;
    swatch->SetBackgroundColour(colour);
    Refresh();
}

// Common end of the four location buttons. When nothing was chosen the centre stays as it was and
// the coordinates passed are ignored.
bool SatBeamDlg::TakePlace(bool chosen, double lat, double lon)
{
    if (!chosen) return false;
    centreLat = lat;
    centreLon = lon;
    CalcSatCoords();
    return true;
}

void SatBeamDlg::OnUseViewpoint(wxCommandEvent&)
{
    TransferDataFromWindow();
    TakePlace(true, viewLat, viewLon);
    TransferDataToWindow();
}

void SatBeamDlg::OnMajorCity(wxCommandEvent&)
{
    TransferDataFromWindow();
    ChosenPlace place;
    // Kept as a separate statement because argument order is unspecified: inside the TakePlace
    // call, place.lat could be read before the chooser had filled it.
    const bool chosen = ChooseMajorCity(this, majorCitiesFile, pickMode, place);
    TakePlace(chosen, place.lat, place.lon);
    // After a cancelled choice TakePlace shows nothing, so the fields are refreshed from the
    // members here.
    TransferDataToWindow();
}

void SatBeamDlg::OnFromFile(wxCommandEvent&)
{
    TransferDataFromWindow();
    ChosenPlace place;
    const bool chosen = ChooseFromLocationFile(this, lastPath, pickMode, place);
    TakePlace(chosen, place.lat, place.lon);
    TransferDataToWindow();
}

void SatBeamDlg::OnCurrentPointList(wxCommandEvent&)
{
    TransferDataFromWindow();
    // Tested again here because the button's enabled state is refreshed only by update events and
    // may lag behind the list.
    if (points && !points->empty()) {
        ChosenPlace place;
        const bool chosen = ChooseFrom(this, *points, false, points->fileName, place);
        TakePlace(chosen, place.lat, place.lon);
    }
    TransferDataToWindow();
}

void SatBeamDlg::OnUpdateUI(wxUpdateUIEvent& event)
{
    event.Enable(points != nullptr && !points->empty());
}

void SatBeamDlg::OnOK(wxCommandEvent& event)
{
    TransferDataFromWindow();
    CalcSatCoords();
    // The spin control has no validator, so the toolkit's own transfer would not store its value.
    lineWidth = lineWidthSpin->GetValue();
    // Each axis is tested by size, so negative angles count too, and a value equal to the limit is
    // refused. Without Skip the event ends here and the dialog stays open.
    if (std::fabs(xBias) < BEAM_MAX_CENTRE_ANGLE && std::fabs(yBias) < BEAM_MAX_CENTRE_ANGLE)
        event.Skip();  // the toolkit validates, transfers and ends with OK
}

// Runs while a chooser is still open inside one of the button handlers, so the mode has to be a
// member, not a local of that handler.
void SatBeamDlg::OnHelpContext(wxCommandEvent&)
{
    QueueHelpContext(GetParent(), pickMode);
}
