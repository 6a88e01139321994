/*
 * Runs a modal-style editor for a grid's display settings on copies held in the dialog's members.
 * The caller sets plotData and grid first; initialization then loads the copies, and
 * ShowWorkingCopies pushes them into the controls. Validators bound to the members carry most
 * values both ways, while the two spin controls hold their numbers themselves and the radios and
 * colour swatch are kept in step by hand. OnOK pulls the controls back into the copies, checks
 * them, and only then stores them in the grid. Reset and the colour and legend handlers change the
 * dialog's state and leave the grid's settings to OnOK.
 */
#include "GridSettingsDlg.h"

#include "ButtonRows.h"
#include "HelpHook.h"
#include "PlotData.h"
#include "ResourceBitmaps.h"
#include "qwxFileCommon.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/colordlg.h>
#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>
#include <wx/valnum.h>
#include <wx/valtext.h>

#include <algorithm>
#include <cmath>
#include <limits>

// Dynamic initialization follows definition order within a source file, so these calls hand out
// rising ids in the order written. The four legend ids must stay adjacent, because the constructor
// and OnLegendPosition do arithmetic on them. A new control that needs OnUpdateUI must get its id
// between the first and the last of this list.
const wxWindowID ID_GRID_SPOTS = wxNewId();
const wxWindowID ID_GRID_ARROWS = wxNewId();
const wxWindowID ID_GRID_LEGEND_TOP_LEFT = wxNewId();
const wxWindowID ID_GRID_LEGEND_TOP_RIGHT = wxNewId();
const wxWindowID ID_GRID_LEGEND_BOTTOM_LEFT = wxNewId();
const wxWindowID ID_GRID_LEGEND_BOTTOM_RIGHT = wxNewId();
const wxWindowID ID_GRID_MARKER_SIZE_LABEL = wxNewId();
const wxWindowID ID_GRID_MARKER_SIZE = wxNewId();
const wxWindowID ID_GRID_ARROW_COLOUR = wxNewId();
const wxWindowID ID_GRID_MIN_CONTOUR = wxNewId();
const wxWindowID ID_GRID_CONTOUR_STEP = wxNewId();
const wxWindowID ID_GRID_ARROW_SWATCH = wxNewId();
const wxWindowID ID_GRID_LINE_WIDTH = wxNewId();
const wxWindowID ID_GRID_LINE_WIDTH_LABEL = wxNewId();

// The ranges read the ids above, so the table has to stay below their definitions. wxID_APPLY
// leads to OnResetDefaults here: a button with that id brings back defaults inside the dialog
// rather than writing the settings out.
wxBEGIN_EVENT_TABLE(GridSettingsDlg, wxDialog)
    EVT_F1_HELP_HOOK()
    EVT_INIT_DIALOG(GridSettingsDlg::OnInitDialog)
    EVT_BUTTON(ID_GRID_ARROW_COLOUR, GridSettingsDlg::OnArrowColour)
    EVT_BUTTON(wxID_APPLY, GridSettingsDlg::OnResetDefaults)
    EVT_BUTTON(wxID_OK, GridSettingsDlg::OnOK)
    EVT_COMMAND_RANGE(ID_GRID_LEGEND_TOP_LEFT, ID_GRID_LEGEND_BOTTOM_RIGHT, wxEVT_RADIOBUTTON,
                      GridSettingsDlg::OnLegendPosition)
    EVT_UPDATE_UI_RANGE(ID_GRID_SPOTS, ID_GRID_LINE_WIDTH_LABEL, GridSettingsDlg::OnUpdateUI)
wxEND_EVENT_TABLE()

namespace {

// Compared with the grid's extremes in OnInitDialog, to keep an infinite minimum or maximum from
// being shown as a data value.
constexpr double INF = std::numeric_limits<double>::infinity();

// Six decimals, trailing zeros dropped, no limit but a double's.
wxFloatingPointValidator<double> LevelValidator(double* value)
{
    // The validator keeps the pointer, so value must outlive the control; the callers pass members
    // of the dialog. With these settings 2.5 is shown as "2.5", not "2.500000".
    wxFloatingPointValidator<double> v(6, value, wxNUM_VAL_NO_TRAILING_ZEROES);
    // lowest() is the most negative double. min() would be the smallest positive normal one and
    // would shut out zero and negative levels.
    v.SetRange(std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());
    return v;
}

// A value field 85 pixels wide (wider when the toolkit needs it).
wxTextCtrl* ValueField(wxWindow* parent, wxWindowID id, long style, const wxValidator& validator)
{
    auto* text = new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                style, validator);
    // A height of -1 leaves the height to the control; only the width is forced.
    text->SetMinSize(wxSize(std::max(85, text->GetBestSize().x), -1));
    return text;
}

// The range is 1 to max, starting at 2. No validator is attached, so the handlers must read and
// set the spin's value themselves; TransferDataToWindow and TransferDataFromWindow do not touch
// it.
wxSpinCtrl* SizeSpin(wxWindow* parent, wxWindowID id, int max)
{
    auto* spin = new wxSpinCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS, 1, max, 2);
    spin->SetMinSize(wxSize(std::max(60, spin->GetBestSize().x), -1));
    return spin;
}

} // namespace

// Controls are created as children of the dialog, which destroys them, and creation order is also
// the keyboard's tab order. Each validator gets the address of a member, so the first transfer in
// ShowWorkingCopies is what fills the fields. The steps that size and place the window come last
// because they depend on the finished layout.
GridSettingsDlg::GridSettingsDlg(wxWindow* parent, wxWindowID id, const wxString& title)
    : wxDialog(parent, id, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    const int centreV = wxALIGN_CENTER_VERTICAL;
    // Group boxes with bold titles; their controls are siblings so they
    // keep the dialog's own font.
    wxFont boldFont;
    // Each call appends its box to top, so the order of the calls is the order of the groups on
    // screen. The caller fills the returned sizer.
    auto group = [&](const wxString& titleText, int orient) {
        auto* box = new wxStaticBox(this, wxID_ANY, titleText);
        // The bold font is derived once, from the first box, and reused for the later ones.
        if (!boldFont.IsOk())
            boldFont = box->GetFont().Bold();
        box->SetFont(boldFont);
        auto* sizer = new wxStaticBoxSizer(box, orient);
        top->Add(sizer, 0, wxEXPAND | wxALL, 5);
        return sizer;
    };

    auto* fileBox = group("Current Map Grid File:", wxHORIZONTAL);
    fileNameText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxTE_READONLY, wxTextValidator(wxFILTER_NONE, &fileName));
    fileNameText->SetMinSize(wxSize(200, -1));
    fileBox->Add(new wxStaticText(this, wxID_ANY, "Filename:"), 0, centreV | wxALL, 5);
    fileBox->Add(fileNameText, 1, centreV | wxALL, 5);

    auto* markerBox = group("Point Markers:", wxVERTICAL);
    auto* markerGrid = new wxFlexGridSizer(5, 0, 0);
    markerGrid->AddGrowableCol(0);
    pointMarkersCheck = new wxCheckBox(this, wxID_ANY, "Point Markers", wxDefaultPosition,
                                       wxDefaultSize, 0, wxGenericValidator(&pointMarkers));
    // wxRB_GROUP starts a new radio group that the next radio joins, so "Arrows" must be created
    // directly after "Spots" among the radios. This one has no validator; ShowWorkingCopies sets
    // it to the opposite of arrows.
    spotsRadio = new wxRadioButton(this, ID_GRID_SPOTS, "Spots", wxDefaultPosition, wxDefaultSize,
                                   wxRB_GROUP);
    arrowsRadio = new wxRadioButton(this, ID_GRID_ARROWS, "Arrows", wxDefaultPosition,
                                    wxDefaultSize, 0, wxGenericValidator(&arrows));
    markerSizeLabel = new wxStaticText(this, ID_GRID_MARKER_SIZE_LABEL, "Marker Size:");
    markerSizeSpin = SizeSpin(this, ID_GRID_MARKER_SIZE, 40);
    arrowColourButton = new wxButton(this, ID_GRID_ARROW_COLOUR, "Arrow Colour");
    arrowColourButton->SetMinSize(wxSize(std::max(90, arrowColourButton->GetBestSize().x), -1));
    arrowSwatch = new wxTextCtrl(this, ID_GRID_ARROW_SWATCH, wxEmptyString, wxDefaultPosition,
                                 wxDefaultSize, wxTE_READONLY);
    arrowSwatch->SetMinSize(wxSize(std::max(60, arrowSwatch->GetBestSize().x), -1));
    markerGrid->Add(pointMarkersCheck, 0, centreV | wxALL, 5);
    markerGrid->Add(spotsRadio, 0, centreV | wxALL, 5);
    markerGrid->AddSpacer(20);
    markerGrid->Add(markerSizeLabel, 0, centreV | wxALL, 5);
    markerGrid->Add(markerSizeSpin, 0, centreV | wxALL, 5);
    // Fills the first cell of the second row, under the check box, so that "Arrows" lands below
    // "Spots" and the colour controls below the marker size. Each row must supply five cells or
    // the later ones shift.
    markerGrid->AddStretchSpacer();
    markerGrid->Add(arrowsRadio, 0, centreV | wxALL, 5);
    markerGrid->AddSpacer(20);
    markerGrid->Add(arrowColourButton, 0, centreV | wxALL, 5);
    markerGrid->Add(arrowSwatch, 0, centreV | wxALL, 5);
    markerBox->Add(markerGrid, 0, wxEXPAND);

    auto* linesBox = group("Contour Lines:", wxHORIZONTAL);
    contourLinesCheck = new wxCheckBox(this, wxID_ANY, "Contour Lines", wxDefaultPosition,
                                       wxDefaultSize, 0, wxGenericValidator(&contourLines));
    lineWidthLabel = new wxStaticText(this, ID_GRID_LINE_WIDTH_LABEL, "Line Width:");
    lineWidthSpin = SizeSpin(this, ID_GRID_LINE_WIDTH, 10);
    linesBox->Add(contourLinesCheck, 0, centreV | wxALL, 5);
    linesBox->AddSpacer(10);
    linesBox->Add(lineWidthLabel, 0, centreV | wxALL, 5);
    linesBox->Add(lineWidthSpin, 0, centreV | wxALL, 5);

    auto* dataBox = group("Data Settings:", wxVERTICAL);
    auto* dataGrid = new wxFlexGridSizer(5, 0, 0);
    // Column 2 is the gap between the two label and field pairs, so spare width goes there and the
    // fields keep their size.
    dataGrid->AddGrowableCol(2);
    auto label = [&](const char* text) {
        dataGrid->Add(new wxStaticText(this, wxID_ANY, text), 0, centreV | wxALL, 5);
    };
    auto field = [&](wxTextCtrl* text) {
        dataGrid->Add(text, 0, centreV | wxALL, 5);
        return text;
    };
    label("X Size:");
    // The read-only fields use validators for display. A transfer from the window reads them back
    // too, but OnOK does not store sizes or data extremes in the grid.
    colsText = field(ValueField(this, wxID_ANY, wxTE_READONLY, wxIntegerValidator<int>(&cols)));
    dataGrid->AddSpacer(15);
    label("Y Size:");
    rowsText = field(ValueField(this, wxID_ANY, wxTE_READONLY, wxIntegerValidator<int>(&rows)));
    label("Min Value:");
    minValueText = field(ValueField(this, wxID_ANY, wxTE_READONLY, LevelValidator(&dataMin)));
    dataGrid->AddStretchSpacer();
    label("Max Value:");
    maxValueText = field(ValueField(this, wxID_ANY, wxTE_READONLY, LevelValidator(&dataMax)));
    label("Min Contour:");
    minContourText = field(ValueField(this, ID_GRID_MIN_CONTOUR, 0, LevelValidator(&minContour)));
    dataGrid->AddStretchSpacer();
    label("Max Contour:");
    maxContourText = field(ValueField(this, wxID_ANY, 0, LevelValidator(&maxContour)));
    label("Contour Step:");
    contourStepText = field(ValueField(this, ID_GRID_CONTOUR_STEP, 0, LevelValidator(&contourStep)));
    dataBox->Add(dataGrid, 0, wxEXPAND);

    auto* displayBox = group("Display Settings:", wxVERTICAL);
    auto* switches = new wxBoxSizer(wxHORIZONTAL);
    showLegendCheck = new wxCheckBox(this, wxID_ANY, "Show Legend", wxDefaultPosition,
                                     wxDefaultSize, 0, wxGenericValidator(&showLegend));
    showOutsideCheck = new wxCheckBox(this, wxID_ANY, "Show Points Outside Min/Max Contours",
                                      wxDefaultPosition, wxDefaultSize, 0,
                                      wxGenericValidator(&showOutside));
    switches->Add(showLegendCheck, 1, centreV | wxALL, 5);
    switches->AddSpacer(30);
    switches->Add(showOutsideCheck, 0, centreV | wxALL, 5);
    displayBox->Add(switches, 0, wxEXPAND);
    auto* brightnessRow = new wxBoxSizer(wxHORIZONTAL);
    brightnessSlider = new wxSlider(this, wxID_ANY, 50, 0, 100, wxDefaultPosition,
                                    wxSize(200, -1), wxSL_HORIZONTAL | wxSL_AUTOTICKS | wxSL_TOP,
                                    wxGenericValidator(&brightness));
    brightnessRow->Add(new wxStaticText(this, wxID_ANY, "Colour Brightness:"), 0, centreV | wxALL, 5);
    brightnessRow->Add(brightnessSlider, 0, centreV | wxALL, 5);
    displayBox->Add(brightnessRow, 0);

    auto* legendBox = group("Legend Position:", wxVERTICAL);
    auto* legendGrid = new wxFlexGridSizer(3, 0, 0);
    // Mnemonics let the keyboard reach each corner: Alt+T, R, B, I.
    const char* corners[4] = {"&Top Left", "Top &Right", "&Bottom Left", "Bottom R&ight"};
    for (int k = 0; k < 4; ++k) {
        // The id and the array index both follow k: k = 2 is the bottom left corner, with id
        // ID_GRID_LEGEND_TOP_LEFT + 2. The group flag on the first radio separates the corners
        // from "Spots" and "Arrows"; without it, choosing a corner would clear the marker choice.
        legendRadios[k] = new wxRadioButton(this, ID_GRID_LEGEND_TOP_LEFT + k, corners[k],
                                            wxDefaultPosition, wxDefaultSize,
                                            k == 0 ? wxRB_GROUP : 0);
        legendGrid->Add(legendRadios[k], 0, centreV | wxALL, 5);
        // The grid has three columns, so a gap follows each left corner (k = 0 and 2) and the
        // right corner completes the row.
        if (k % 2 == 0)
            legendGrid->AddSpacer(35);
    }
    legendBox->Add(legendGrid, 0);

    buttonRow = MakeSettingsButtonRow(this, okButton, resetButton, cancelButton);
    top->Add(buttonRow, 0, wxEXPAND | wxALL, 5);

    // Must follow the last Add, since the window's size and minimum size are computed from the
    // sizer's contents at this moment. Centring comes after it because it uses the final size.
    SetSizerAndFit(top);
    Centre();
    SetIcons(ProgramIcons());
}

// The child controls and the sizers belong to the window and go with it; plotData and grid remain
// the caller's.
GridSettingsDlg::~GridSettingsDlg() = default;

// Overwrites whatever the controls hold, so anything typed that should survive must be transferred
// into the copies first. The two spins are not covered; callers set them separately.
void GridSettingsDlg::ShowWorkingCopies()
{
    arrowSwatch->SetBackgroundColour(arrowColour);
    TransferDataToWindow();
    // The validator sets "Arrows" only; its partner is set here.
    arrowsRadio->SetValue(arrows);
    // A position outside the four corners is skipped by the test that follows, which protects the
    // array index and leaves the corner radios as they were.
    spotsRadio->SetValue(!arrows);
    if (legendPos >= LEGEND_TOP_LEFT && legendPos <= LEGEND_BOTTOM_RIGHT)
        legendRadios[legendPos]->SetValue(true);
    // Repaints the dialog so that the swatch's new background becomes visible.
    Refresh();
}

// Runs when the dialog is being shown, which is why both pointers must be set before that. The
// event is not skipped, so the toolkit's own initial transfer does not run; ShowWorkingCopies does
// it after the copies are loaded. Without a grid, the copies keep the values they already have.
void GridSettingsDlg::OnInitDialog(wxInitDialogEvent&)
{
    if (plotData)
        showLegend = plotData->showDataLegend;
    if (grid) {
        fileName = GetFileFullName(grid->fileName);
        brightness = grid->brightness;
        minContour = grid->minContour;
        maxContour = grid->maxContour;
        contourStep = grid->contourStep;
        showOutside = grid->showOutside;
        legendPos = grid->legendPos;
        contourLines = grid->contourLines;
        pointMarkers = grid->pointMarkers;
        arrowColour = grid->arrowColour;
        arrows = grid->arrows;
        // The cast drops the fraction, so a stored size of 2.7 appears as 2.
        markerSizeSpin->SetValue(static_cast<int>(grid->markerSize));
        lineWidthSpin->SetValue(static_cast<int>(grid->lineWidth));
        // Guards against a grid with no usable extremes. A minimum of +infinity with a maximum of
        // -infinity fails the test and both fields show 0, as they do if either value is NaN; 3
        // and 7 pass and are shown unchanged.
        const bool range = grid->maxValue >= grid->minValue;
        dataMin = range && grid->minValue < INF ? grid->minValue : 0.0;
        dataMax = range && grid->maxValue > -INF ? grid->maxValue : 0.0;
        cols = grid->cols;
        rows = grid->rows;
    }
    ShowWorkingCopies();
}

// Works on the copies, so a successful TransferDataFromWindow must come first. The message quotes
// the text of the fields, so the user sees the numbers as entered. An equal minimum and maximum
// passes the first test and is left to MakeContourLevels.
wxString GridSettingsDlg::LevelsProblem() const
{
    if (minContour > maxContour)
        return wxString::Format("Error - The Min Contour (%s) must not be above the Max Contour (%s).",
                                minContourText->GetValue(), maxContourText->GetValue());
    // Filled by the trial run below and then dropped; only success or the error text matters here.
    std::vector<double> levels;
    wxString error;
    if (!MakeContourLevels(minContour, maxContour, contourStep, levels, error))
        return error;
    return wxString();
}

// The order is transfer, check, store, refresh, skip. Returning without Skip is what keeps the
// dialog open, because the toolkit's own OK handling then does not run.
void GridSettingsDlg::OnOK(wxCommandEvent& event)
{
    // Everything is checked before anything is written, so a refused OK
    // followed by Cancel leaves the grid as it was.
    if (!TransferDataFromWindow()) {
        wxLogError("Error - The contour levels must be numbers.");
        return;
    }
    // With arrows the levels are neither traced nor editable.
    if (!(pointMarkers && arrows)) {
        // Arrows count only while point markers are on: with markers off and "Arrows" still
        // selected, the levels are checked.
        const wxString problem = LevelsProblem();
        if (!problem.empty()) {
            wxLogError("%s", problem);
            contourStepText->SetFocus();
            return;
        }
    }
    if (plotData)
        plotData->showDataLegend = showLegend;
    if (grid) {
        if (pointMarkers && arrows)
            contourLines = false;   // arrows and contour lines are not shown together
        // Must precede the assignments below, which would make both sides of each comparison
        // equal. With lines on, changing the step from 1 to 0.5 sets the flag, and so does
        // switching lines on with the same levels. Switching them off does not. The flag is never
        // cleared here.
        if (contourLines &&
            (minContour != grid->minContour || maxContour != grid->maxContour ||
             contourStep != grid->contourStep || contourLines != grid->contourLines))
            recalcContours = true;
        grid->brightness = brightness;
        grid->minContour = minContour;
        grid->maxContour = maxContour;
        grid->contourStep = contourStep;
        grid->showOutside = showOutside;
        grid->legendPos = legendPos;
        // Marker size and line width come straight from their spins, since they have no working
        // copy.
        grid->markerSize = static_cast<float>(markerSizeSpin->GetValue());
        grid->lineWidth = static_cast<float>(lineWidthSpin->GetValue());
        grid->contourLines = contourLines;
        grid->pointMarkers = pointMarkers;
        grid->arrowColour = arrowColour;
        grid->arrows = arrows;
    }
    // Needed because contourLines may have been forced off above while its box is still ticked.
    // The toolkit's handling of the skipped event transfers from the controls again and would
    // otherwise turn the copy back on.
    TransferDataToWindow();
    event.Skip();   // the toolkit validates, transfers and ends with OK
}

void GridSettingsDlg::OnResetDefaults(wxCommandEvent&)
{
    // The result is ignored, so an unreadable field does not stop the reset. Without a grid this
    // saves typed levels, which nothing below replaces and which ShowWorkingCopies would otherwise
    // overwrite with older copies.
    TransferDataFromWindow();
    const PlotData plotDefaults;
    showLegend = plotDefaults.showDataLegend;
    // A freshly constructed object supplies the defaults, so they are defined in one place and a
    // change to its initial values reaches this handler by itself.
    const MapArrayPlus defaults;
    brightness = defaults.brightness;
    showOutside = defaults.showOutside;
    legendPos = defaults.legendPos;
    contourLines = defaults.contourLines;
    pointMarkers = defaults.pointMarkers;
    arrowColour = defaults.arrowColour;
    arrows = defaults.arrows;
    lineWidthSpin->SetValue(static_cast<int>(defaults.lineWidth));
    if (grid) {
        // Computed on the grid, whose own values are put back at once.
        const float markerSize = grid->markerSize;
        // These three and the marker size are the fields put back below. If either of the two
        // calls that follow came to change another field, that field would have to be saved here
        // too, or the reset would alter the grid even after Cancel.
        const double lo = grid->minContour, hi = grid->maxContour, step = grid->contourStep;
        grid->SetDefaultMarkerSize();
        grid->SetDefaultContours();
        // The computed values must be taken before the grid's own are restored.
        markerSizeSpin->SetValue(static_cast<int>(grid->markerSize));
        minContour = grid->minContour;
        maxContour = grid->maxContour;
        contourStep = grid->contourStep;
        grid->markerSize = markerSize;
        grid->minContour = lo;
        grid->maxContour = hi;
        grid->contourStep = step;
    }
    ShowWorkingCopies();
}

// The colour has no validator, so the chosen one is stored in the copy and painted on the swatch
// directly. Cancelling the colour dialog leaves both as they were, and the grid receives the
// colour in OnOK.
void GridSettingsDlg::OnArrowColour(wxCommandEvent& event)
{
    TransferDataFromWindow();
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(arrowColour);
    wxColourDialog dialog(this, &data);
    if (dialog.ShowModal() == wxID_OK) {
        arrowColour = dialog.GetColourData().GetColour();
        arrowSwatch->SetBackgroundColour(arrowColour);
        Refresh();
    }
    event.Skip();
}

void GridSettingsDlg::OnLegendPosition(wxCommandEvent& event)
{
    TransferDataFromWindow();
    // Turns the id into an index: the bottom left radio gives 2. The corner radios have no
    // validators, so this handler is how a click reaches legendPos.
    const int k = event.GetId() - ID_GRID_LEGEND_TOP_LEFT;
    if (k >= LEGEND_TOP_LEFT && k <= LEGEND_BOTTOM_RIGHT)
        legendPos = k;
    event.Skip();
}

// Called for one control at a time, with that control's id in the event. With markers and arrows
// on, the colour button and swatch are enabled while the line width is disabled even if contour
// lines are ticked. With markers off, the arrow choice is disregarded, and the line width follows
// the contour line box alone.
void GridSettingsDlg::OnUpdateUI(wxUpdateUIEvent& event)
{
    // Read from the controls themselves: a transfer of every field here
    // would stop at a level being typed.
    const bool markers = pointMarkersCheck->GetValue();
    const bool arrowMarkers = markers && arrowsRadio->GetValue();
    const bool lines = contourLinesCheck->GetValue();
    const int id = event.GetId();
    bool enable = true;
    if (id == ID_GRID_SPOTS || id == ID_GRID_ARROWS || id == ID_GRID_MARKER_SIZE_LABEL ||
        id == ID_GRID_MARKER_SIZE)
        enable = markers;
    else if (id == ID_GRID_MIN_CONTOUR || id == ID_GRID_CONTOUR_STEP)
        enable = !arrowMarkers;
    else if (id == ID_GRID_ARROW_COLOUR || id == ID_GRID_ARROW_SWATCH)
        enable = arrowMarkers;
    else if (id == ID_GRID_LINE_WIDTH || id == ID_GRID_LINE_WIDTH_LABEL)
        enable = lines && !arrowMarkers;
    else if (id >= ID_GRID_LEGEND_TOP_LEFT && id <= ID_GRID_LEGEND_BOTTOM_RIGHT)
        enable = showLegendCheck->GetValue();
    // Not skipped: the toolkit applies the enabling only to a handled event.
    event.Enable(enable);
}
