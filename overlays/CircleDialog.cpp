/*
 * Builds the form for one distance circle and keeps its members and controls in step. Validators
 * bind the text fields and the radials check box to members, so TransferDataToWindow and
 * TransferDataFromWindow move them in bulk; colour, line width and label position have no
 * validator and are copied by hand. OnInitDialog shows what the caller set after construction,
 * OnUpdateOK keeps the members current while the dialog is open, and OnOK checks them before the
 * toolkit closes it. Handlers that fill in a centre read the window, change members and write the
 * window back.
 */
#include "CircleDialog.h"

#include "ButtonRows.h"
#include "DialogLayout.h"
#include "HelpHook.h"
#include "LocationSources.h"
#include "Plotbook.h"
#include "ResourceBitmaps.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>
#include <wx/valnum.h>
#include <wx/valtext.h>

#include <climits>

// Declared together: the two label radios form a range.
const wxWindowID ID_CIRCLE_USE_VIEWPOINT = wxNewId();
const wxWindowID ID_CIRCLE_COLOUR = wxNewId();
const wxWindowID ID_CIRCLE_MAJOR_CITY = wxNewId();
const wxWindowID ID_CIRCLE_CURRENT_LIST = wxNewId();
const wxWindowID ID_CIRCLE_FROM_FILE = wxNewId();
const wxWindowID ID_CIRCLE_RADIALS = wxNewId();
const wxWindowID ID_CIRCLE_SPACING = wxNewId();
const wxWindowID ID_CIRCLE_LABEL_ON_CIRCLE = wxNewId();
const wxWindowID ID_CIRCLE_LABEL_AT_CENTRE = wxNewId();

// Two handlers serve two controls each and tell them apart by event id. In OnUpdateUI an id other
// than the list button follows radials.
wxBEGIN_EVENT_TABLE(CircleDialog, wxDialog)
    EVT_BUTTON(ID_CIRCLE_USE_VIEWPOINT, CircleDialog::OnUseViewpoint)
    EVT_BUTTON(ID_CIRCLE_COLOUR, CircleDialog::OnColour)
    EVT_BUTTON(ID_CIRCLE_MAJOR_CITY, CircleDialog::OnMajorCity)
    EVT_BUTTON(ID_CIRCLE_FROM_FILE, CircleDialog::OnFromFile)
    EVT_BUTTON(wxID_OK, CircleDialog::OnOK)
    EVT_BUTTON(ID_CIRCLE_CURRENT_LIST, CircleDialog::OnCurrentPointList)
    EVT_CHECKBOX(ID_CIRCLE_RADIALS, CircleDialog::OnRadials)
    EVT_RADIOBUTTON(ID_CIRCLE_LABEL_ON_CIRCLE, CircleDialog::OnLabelPosition)
    EVT_RADIOBUTTON(ID_CIRCLE_LABEL_AT_CENTRE, CircleDialog::OnLabelPosition)
    EVT_UPDATE_UI(ID_CIRCLE_CURRENT_LIST, CircleDialog::OnUpdateUI)
    EVT_UPDATE_UI(ID_CIRCLE_SPACING, CircleDialog::OnUpdateUI)
    EVT_UPDATE_UI(wxID_OK, CircleDialog::OnUpdateOK)
    EVT_F1_HELP_HOOK()
    EVT_INIT_DIALOG(CircleDialog::OnInitDialog)
    EVT_MENU(wxID_HELP_CONTEXT, CircleDialog::OnHelpContext)
wxEND_EVENT_TABLE()

CircleDialog::CircleDialog(wxWindow* parent, wxWindowID id, const wxString& title)
    : wxDialog(parent, id, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      majorCitiesFile(MajorCitiesPath())
{
    const int centreV = wxALIGN_CENTER_VERTICAL;
    auto* top = new wxBoxSizer(wxVERTICAL);
    // Each minimum width is the larger of a pixel floor and a measured text: here 120 pixels of
    // text give 120, while 70 give the floor of 90.
    const int fieldWidth = std::max(90, TextWidth(this, "Use Viewpoint"));
    const int sourceWidth = std::max(80, TextWidth(this, "xxCurrent Point Listxx"));
    const int labelWidth = std::max(55, TextWidth(this, "Line Width:"));

    // Centre and its sources.
    wxStaticBoxSizer* centre = BoldGroup(this, "Circle Centre:", wxVERTICAL);
    auto* grid = new wxFlexGridSizer(4, 0, 0);
    grid->AddGrowableCol(3);
    latText = AtLeast(new wxTextCtrl(this, wxID_ANY), fieldWidth);
    // The validator holds a pointer to centreLat, so transfers read and write the member directly.
    // Six decimals of a degree resolve about 0.1 m on the ground; dropping trailing zeroes shows
    // 12.500000 as 12.5.
    latText->SetValidator(
        wxFloatingPointValidator<double>(6, &centreLat, wxNUM_VAL_NO_TRAILING_ZEROES));
    lonText = AtLeast(new wxTextCtrl(this, wxID_ANY), fieldWidth);
    lonText->SetValidator(
        wxFloatingPointValidator<double>(6, &centreLon, wxNUM_VAL_NO_TRAILING_ZEROES));
    majorCityButton = AtLeast(new wxButton(this, ID_CIRCLE_MAJOR_CITY, "Major City"), sourceWidth);
    currentListButton =
        AtLeast(new wxButton(this, ID_CIRCLE_CURRENT_LIST, "Current Point List"), sourceWidth);
    viewpointButton = AtLeast(new wxButton(this, ID_CIRCLE_USE_VIEWPOINT, "Use Viewpoint"),
                              fieldWidth);
    fromFileButton = AtLeast(new wxButton(this, ID_CIRCLE_FROM_FILE, "From File..."), sourceWidth);
    grid->Add(new wxStaticText(this, wxID_ANY, "Latitude:"), 0, centreV | wxALL, 5);
    grid->Add(latText, 0, centreV | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_ANY, "\u00B0N"), 0, centreV | wxALL, 5);
    grid->Add(majorCityButton, 0, centreV | wxALL, 5);
    grid->Add(AtLeast(new wxStaticText(this, wxID_ANY, "Longitude:"), labelWidth), 0,
              centreV | wxALL, 5);
    grid->Add(lonText, 0, centreV | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_ANY, "\u00B0E"), 0, centreV | wxALL, 5);
    grid->Add(currentListButton, 0, centreV | wxALL, 5);
    // The sizer fills its four columns cell by cell, so spacers must take the empty label and unit
    // cells; without them both buttons would slide left out of their columns.
    grid->AddStretchSpacer();
    grid->Add(viewpointButton, 0, centreV | wxALL, 5);
    grid->AddStretchSpacer();
    grid->Add(fromFileButton, 0, centreV | wxALL, 5);
    centre->Add(grid, 0, wxEXPAND);
    top->Add(centre, 0, wxEXPAND | wxALL, 5);

    // Label and its place.
    wxStaticBoxSizer* labelBox = BoldGroup(this, "Circle Label:", wxVERTICAL);
    auto* labelRow = new wxBoxSizer(wxHORIZONTAL);
    labelText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                               wxTextValidator(wxFILTER_NONE, &label));
    labelRow->Add(new wxStaticText(this, wxID_ANY, "Label:"), 0, centreV | wxALL, 5);
    labelRow->Add(labelText, 1, centreV | wxALL, 5);
    labelBox->Add(labelRow, 0, wxEXPAND);
    auto* radioRow = new wxBoxSizer(wxHORIZONTAL);
    onCircleRadio = new wxRadioButton(this, ID_CIRCLE_LABEL_ON_CIRCLE, "Label on Circle",
                                      wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    atCentreRadio = new wxRadioButton(this, ID_CIRCLE_LABEL_AT_CENTRE, "Label at Centre");
    radioRow->AddSpacer(40);
    radioRow->Add(onCircleRadio, 0, wxALL, 5);
    radioRow->Add(atCentreRadio, 0, wxALL, 5);
    labelBox->Add(radioRow, 0);
    top->Add(labelBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    // Radius.
    wxStaticBoxSizer* radius = BoldGroup(this, "Circle Radius:", wxHORIZONTAL);
    distanceText = AtLeast(new wxTextCtrl(this, wxID_ANY), fieldWidth);
    distanceText->SetValidator(
        wxFloatingPointValidator<double>(3, &distance, wxNUM_VAL_NO_TRAILING_ZEROES));
    radius->Add(AtLeast(new wxStaticText(this, wxID_ANY, "Distance:"), labelWidth), 0,
                centreV | wxALL, 5);
    radius->Add(distanceText, 0, centreV | wxALL, 5);
    radius->Add(new wxStaticText(this, wxID_ANY, "km"), 0, centreV | wxALL, 5);
    top->Add(radius, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    // Line settings.
    wxStaticBoxSizer* lines = BoldGroup(this, "Line Settings:", wxHORIZONTAL);
    lineWidthLabel = AtLeast(new wxStaticText(this, wxID_ANY, "Line Width:"), labelWidth);
    lineWidthSpin = AtLeast(new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                           wxDefaultSize, wxSP_ARROW_KEYS, 1, 10, 1),
                            70);
    colourButton = AtLeast(new wxButton(this, ID_CIRCLE_COLOUR, "Colour"), 60);
    swatch = MakeSwatch(this);
    lines->Add(lineWidthLabel, 0, centreV | wxALL, 5);
    lines->Add(lineWidthSpin, 0, centreV | wxALL, 5);
    lines->AddSpacer(10);
    lines->Add(colourButton, 0, centreV | wxALL, 5);
    lines->Add(swatch, 1, centreV | wxALL, 5);
    top->Add(lines, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    // Radial lines.
    wxStaticBoxSizer* radialBox = BoldGroup(this, "Radials Option:", wxHORIZONTAL);
    radialsCheck = new wxCheckBox(this, ID_CIRCLE_RADIALS, "Include Radial Lines",
                                  wxDefaultPosition, wxDefaultSize, 0,
                                  wxGenericValidator(&radials));
    // SetValidator stores a clone, so this local may go out of scope; the clone still points at
    // the spacing member. The limits 1 to 360 are tested in OnOK, where they apply only while
    // radials is true.
    wxIntegerValidator<int> spacingValidator(&spacing);
    spacingText = AtLeast(new wxTextCtrl(this, ID_CIRCLE_SPACING), 60);
    spacingText->SetValidator(spacingValidator);
    radialBox->Add(radialsCheck, 0, centreV | wxALL, 5);
    radialBox->AddSpacer(15);
    radialBox->Add(new wxStaticText(this, wxID_ANY, "Spacing:"), 0, centreV | wxALL, 5);
    radialBox->Add(spacingText, 0, centreV | wxALL, 5);
    radialBox->Add(new wxStaticText(this, wxID_ANY, "degrees"), 0, centreV | wxALL, 5);
    top->Add(radialBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    top->Add(MakeOkCancelRow(this, okButton, cancelButton), 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(top);
    Centre();
    lonText->MoveAfterInTabOrder(latText);
    SetIcons(ProgramIcons());
}

CircleDialog::~CircleDialog() = default;

// Runs when the dialog is shown, after the caller has replaced the defaults; the constructor would
// be too early to load these values.
void CircleDialog::OnInitDialog(wxInitDialogEvent& event)
{
    swatch->SetBackgroundColour(colour);
    lineWidthSpin->SetValue(lineWidth);
    if (!showLineWidth) {
        lineWidthLabel->Hide();
        lineWidthSpin->Hide();
    }
    // An empty caption keeps the constructor's label. Setting the radio next sends no event, so
    // labelPosition stays what the caller chose.
    if (!viewpointCaption.empty()) viewpointButton->SetLabel(viewpointCaption);
    (labelPosition == LABEL_AT_CENTRE ? atCentreRadio : onCircleRadio)->SetValue(true);
    TransferDataToWindow();
    event.Skip();
}

// A refusal returns without Skip, so the base class does not see the click and the dialog stays
// open.
void CircleDialog::OnOK(wxCommandEvent& event)
{
    const bool parsed = TransferDataFromWindow();
    // The negated comparison also refuses NaN, for which distance <= 0.0 would be false.
    if (!(distance > 0.0)) {
        wxLogError("Invalid Distance!");
        distanceText->SetFocus();
        return;
    }
    // The range counts only with radials on: a spacing of 400 is refused then, but is no obstacle
    // when radials is false.
    if (!parsed || (radials && (spacing < 1 || spacing > 360))) {
        wxLogError("The radial spacing must be a whole number of degrees from 1 to 360.");
        spacingText->SetFocus();
        return;
    }
    lineWidth = lineWidthSpin->GetValue();
    event.Skip();  // the toolkit validates (the spacing's range too), transfers and ends
}

// The toolkit calls this repeatedly while the dialog is open, so typed values reach the members
// long before OK. Cancel does not restore them, and a caller may rely on them only after wxID_OK.
// A distance of 0 greys the button; 0.5 enables it.
void CircleDialog::OnUpdateOK(wxUpdateUIEvent& event)
{
    TransferDataFromWindow();
    event.Enable(distance > 0.0);
}

// Reads radials as last copied from the check box; OnRadials copies it at each click, so the
// spacing field follows the tick.
void CircleDialog::OnUpdateUI(wxUpdateUIEvent& event)
{
    if (event.GetId() == ID_CIRCLE_CURRENT_LIST)
        event.Enable(points != nullptr && !points->empty());
    else
        event.Enable(radials);
}

void CircleDialog::OnRadials(wxCommandEvent&)
{
    TransferDataFromWindow();
}

void CircleDialog::OnLabelPosition(wxCommandEvent& event)
{
    TransferDataFromWindow();
    // The event's id decides, because the radios have no validator and the transfer above leaves
    // labelPosition alone.
    labelPosition = event.GetId() == ID_CIRCLE_LABEL_AT_CENTRE ? LABEL_AT_CENTRE : LABEL_ON_CIRCLE;
}

void CircleDialog::OnColour(wxCommandEvent&)
{
    TransferDataFromWindow();
    if (!PickColour(this, colour)) return;
    swatch->SetBackgroundColour(colour);
    Refresh();
}

void CircleDialog::OnUseViewpoint(wxCommandEvent&)
{
    // Writing the window back refreshes all bound fields, so pending edits must be read first;
    // otherwise a label typed since the last transfer would be replaced by the old one. Only the
    // centre changes here.
    TransferDataFromWindow();
    centreLat = viewLat;
    centreLon = viewLon;
    TransferDataToWindow();
}

namespace {

// Last step shared by the three choosers: a choice replaces centre and label together, and without
// one all three keep their values.
void TakePlace(bool chosen, const ChosenPlace& place, double& lat, double& lon, wxString& label)
{
    if (!chosen) return;
    lat = place.lat;
    lon = place.lon;
    label = place.name;
}

}  // namespace

void CircleDialog::OnMajorCity(wxCommandEvent&)
{
    TransferDataFromWindow();
    ChosenPlace place;
    // The chooser fills place inside the argument list. The order of evaluation does not matter,
    // because place is bound by reference and read only in TakePlace's body; passed by value, it
    // could be copied before it is filled.
    TakePlace(ChooseMajorCity(this, majorCitiesFile, helpSubTopic, place), place, centreLat,
              centreLon, label);
    TransferDataToWindow();
}

void CircleDialog::OnFromFile(wxCommandEvent&)
{
    TransferDataFromWindow();
    ChosenPlace place;
    TakePlace(ChooseFromLocationFile(this, lastPath, helpSubTopic, place), place, centreLat,
              centreLon, label);
    TransferDataToWindow();
}

void CircleDialog::OnCurrentPointList(wxCommandEvent&)
{
    TransferDataFromWindow();
    // Tested here as well as in OnUpdateUI, because points may be null and is dereferenced below.
    if (points && !points->empty()) {
        ChosenPlace place;
        TakePlace(ChooseFrom(this, *points, false, points->fileName, place), place, centreLat,
                  centreLon, label);
    }
    TransferDataToWindow();
}

void CircleDialog::OnHelpContext(wxCommandEvent&)
{
    // The current helpSubTopic goes along, so the parent can tell F1 in a file-based chooser from
    // F1 elsewhere, where it is 0.
    QueueHelpContext(GetParent(), helpSubTopic);
}
