/*
 * Lets the user edit the map's colours, line widths, grid step, label font and legend position on
 * working copies, and writes them to plotData only when OK is accepted. Initialisation copies
 * plotData into members and controls, so plotData has to be set before the dialog is shown.
 * Colours, font and legend position live in members that the handlers update. The grid step passes
 * through a validator, and the two widths stay in their spin controls until OK reads them.
 */
#include "MapSettingsDlg.h"

#include "ButtonRows.h"
#include "DialogLayout.h"
#include "HelpHook.h"
#include "ResourceBitmaps.h"

#include <wx/button.h>
#include <wx/colordlg.h>
#include <wx/fontdlg.h>
#include <wx/log.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>
#include <wx/valnum.h>
#include <wx/valtext.h>

#include <algorithm>

// Taken in this order at start-up, so the event table's two ranges hold.
const wxWindowID ID_GRID_COLOUR = wxNewId();
const wxWindowID ID_EQUATOR_COLOUR = wxNewId();
const wxWindowID ID_DATELINE_COLOUR = wxNewId();
const wxWindowID ID_CROSS_COLOUR = wxNewId();
const wxWindowID ID_DEFAULT_COLOUR = wxNewId();
const wxWindowID ID_LEGEND_TOP = wxNewId();
const wxWindowID ID_LEGEND_BOTTOM = wxNewId();
const wxWindowID ID_LABEL_FONT = wxNewId();

// The table copies the ids when it is built at start-up, so it has to stay below their
// definitions. A new colour id belongs between ID_GRID_COLOUR and ID_DEFAULT_COLOUR, or its button
// never reaches OnColour. The Apply id carries the reset to defaults.
wxBEGIN_EVENT_TABLE(MapSettingsDlg, wxDialog)
    EVT_F1_HELP_HOOK()
    EVT_INIT_DIALOG(MapSettingsDlg::OnInitDialog)
    EVT_BUTTON(wxID_OK, MapSettingsDlg::OnOK)
    EVT_BUTTON(wxID_APPLY, MapSettingsDlg::OnResetDefaults)
    EVT_COMMAND_RANGE(ID_GRID_COLOUR, ID_DEFAULT_COLOUR, wxEVT_BUTTON, MapSettingsDlg::OnColour)
    EVT_COMMAND_RANGE(ID_LEGEND_TOP, ID_LEGEND_BOTTOM, wxEVT_RADIOBUTTON,
                      MapSettingsDlg::OnLegendPosition)
    EVT_BUTTON(ID_LABEL_FONT, MapSettingsDlg::OnLabelFont)
wxEND_EVENT_TABLE()

MapSettingsDlg::MapSettingsDlg(wxWindow* parent, wxWindowID id, const wxString& title)
    : wxDialog(parent, id, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    const int centreV = wxALIGN_CENTER_VERTICAL;

    // Current map file.
    wxStaticBoxSizer* fileBox = BoldGroup(this, "Current Map File:");
    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    fileNameLabel = new wxStaticText(this, wxID_ANY, "Filename:");
    // The validator shows what mapFileName holds when the dialog is initialised; the style keeps
    // the user from editing it.
    fileNameText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxTE_READONLY, wxTextValidator(wxFILTER_NONE, &mapFileName));
    fileNameText->SetMinSize(wxSize(300, -1));
    fileRow->Add(fileNameLabel, 0, centreV | wxALL, 5);
    fileRow->Add(fileNameText, 1, centreV | wxALL, 5);
    fileBox->Add(fileRow, 0, wxEXPAND);
    top->Add(fileBox, 0, wxEXPAND | wxALL, 5);

    // Latitude/longitude grid.
    wxStaticBoxSizer* gridBox = BoldGroup(this, "Latitude/Longitude Grid Options:");
    auto* grid = new wxFlexGridSizer(5, 2, 2);
    gridWidthLabel = AtLeast(new wxStaticText(this, wxID_ANY, "Line Width:"), 75);
    // No validator here: the width moves only by SetValue and GetValue in the handlers, and the
    // control limits it to 1 to 10.
    gridWidthSpin = AtLeast(new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                           wxDefaultSize, wxSP_ARROW_KEYS, 1, 10, 1), 50);
    gridColourButton = new wxButton(this, ID_GRID_COLOUR, "Grid Colour");
    gridSwatch = MakeSwatch(this);
    grid->Add(gridWidthLabel, 0, centreV | wxALL, 5);
    grid->Add(gridWidthSpin, 0, centreV | wxALL, 5);
    grid->AddSpacer(20);
    grid->Add(gridColourButton, 0, wxEXPAND | wxALL, 5);
    grid->Add(gridSwatch, 0, centreV | wxALL, 5);

    gridStepLabel = new wxStaticText(this, wxID_ANY, "Grid Step Size:");
    // The validator ties the text to gridStep: a typed step reaches the member only when
    // TransferDataFromWindow runs, and a changed member reaches the text only through
    // TransferDataToWindow.
    gridStepText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                  wxDefaultSize, 0, wxIntegerValidator<int>(&gridStep));
    gridStepText->SetMinSize(wxSize(std::max(35, gridStepText->GetTextExtent("00000").x), -1));
    equatorColourButton = new wxButton(this, ID_EQUATOR_COLOUR, "Equator");
    equatorSwatch = MakeSwatch(this);
    grid->Add(gridStepLabel, 0, centreV | wxALL, 5);
    grid->Add(gridStepText, 0, centreV | wxALL, 5);
    grid->AddSpacer(20);
    grid->Add(equatorColourButton, 0, wxEXPAND | wxALL, 5);
    grid->Add(equatorSwatch, 0, centreV | wxALL, 5);

    datelineColourButton = AtLeast(new wxButton(this, ID_DATELINE_COLOUR, "GMT/Dateline"), 90);
    datelineSwatch = MakeSwatch(this);
    // Three empty cells fill the label, field and gap columns, so the button lands in the fourth
    // column under the other two.
    grid->AddSpacer(0);
    grid->AddSpacer(0);
    grid->AddSpacer(0);
    grid->Add(datelineColourButton, 0, wxEXPAND | wxALL, 5);
    grid->Add(datelineSwatch, 0, centreV | wxALL, 5);
    gridBox->Add(grid, 0, wxEXPAND);
    top->Add(gridBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    // Cross hairs.
    wxStaticBoxSizer* crossBox = BoldGroup(this, "Cross Hairs:");
    auto* cross = new wxFlexGridSizer(5, 2, 2);
    crossWidthLabel = AtLeast(new wxStaticText(this, wxID_ANY, "Line Width:"), 75);
    crossWidthSpin = AtLeast(new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                            wxDefaultSize, wxSP_ARROW_KEYS, 1, 10, 1), 50);
    crossColourButton = AtLeast(new wxButton(this, ID_CROSS_COLOUR, "Cross Colour"), 90);
    crossSwatch = MakeSwatch(this);
    cross->Add(crossWidthLabel, 0, centreV | wxALL, 5);
    cross->Add(crossWidthSpin, 0, centreV | wxALL, 5);
    cross->AddSpacer(20);
    cross->Add(crossColourButton, 0, wxEXPAND | wxALL, 5);
    cross->Add(crossSwatch, 0, centreV | wxALL, 5);
    crossBox->Add(cross, 0, wxEXPAND);
    top->Add(crossBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    // Map labels.
    wxStaticBoxSizer* labelBox = BoldGroup(this, "Map Labels:");
    auto* labels = new wxFlexGridSizer(2, 2, 2);
    labelFontButton = AtLeast(new wxButton(this, ID_LABEL_FONT, "Label Font"), 90);
    labelsText = new wxTextCtrl(this, wxID_ANY, "Labels", wxDefaultPosition, wxSize(100, 40),
                                wxTE_READONLY | wxTE_MULTILINE | wxTE_NO_VSCROLL);
    defaultColourButton = AtLeast(new wxButton(this, ID_DEFAULT_COLOUR, "Default Colour"), 90);
    defaultSwatch = MakeSwatch(this);
    labels->Add(labelFontButton, 0, centreV | wxALL, 5);
    labels->Add(labelsText, 0, centreV | wxALL, 5);
    labels->Add(defaultColourButton, 0, centreV | wxALL, 5);
    labels->Add(defaultSwatch, 0, centreV | wxALL, 5);
    labelBox->Add(labels, 0, wxEXPAND);
    top->Add(labelBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    // File legend position.
    wxStaticBoxSizer* legendBox = BoldGroup(this, "File Legend Position:");
    auto* legendRow = new wxBoxSizer(wxHORIZONTAL);
    legendTopRadio = AtLeast(new wxRadioButton(this, ID_LEGEND_TOP, "Top", wxDefaultPosition,
                                               wxDefaultSize, wxRB_GROUP), 90);
    legendBottomRadio = AtLeast(new wxRadioButton(this, ID_LEGEND_BOTTOM, "Bottom"), 70);
    legendRow->Add(legendTopRadio, 0, wxALL, 5);
    legendRow->Add(legendBottomRadio, 0, wxALL, 5);
    legendBox->Add(legendRow, 0, wxEXPAND);
    top->Add(legendBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    buttonRow = MakeSettingsButtonRow(this, okButton, resetButton, cancelButton);
    top->Add(buttonRow, 0, wxEXPAND | wxALL, 5);

    SetSizerAndFit(top);
    Centre();
    SetIcons(ProgramIcons());
}

MapSettingsDlg::~MapSettingsDlg() = default;

// Copies the working colours to the swatches. A background change shows at the next repaint, which
// is why the handlers that run with the dialog visible call Refresh afterwards.
void MapSettingsDlg::ShowSwatches()
{
    gridSwatch->SetBackgroundColour(gridColour);
    equatorSwatch->SetBackgroundColour(equatorColour);
    datelineSwatch->SetBackgroundColour(datelineColour);
    crossSwatch->SetBackgroundColour(crossColour);
    defaultSwatch->SetBackgroundColour(defaultColour);
}

void MapSettingsDlg::ShowLegendPosition()
{
    // Any value other than FILE_LEGEND_BOTTOM selects Top, without changing legendPos. SetValue
    // sends no radio event, so OnLegendPosition does not run from here.
    if (legendPos == FILE_LEGEND_BOTTOM)
        legendBottomRadio->SetValue(true);
    else
        legendTopRadio->SetValue(true);
}

// Runs as the dialog opens and, as the event is not skipped, replaces the base handler that would
// transfer the data. Hence the explicit TransferDataToWindow, which must follow the copy of
// gridStep or the field would show the old step. Without plotData the members keep the values they
// had.
void MapSettingsDlg::OnInitDialog(wxInitDialogEvent&)
{
    if (plotData) {
        crossColour = plotData->colourCross;
        gridColour = plotData->colourGrid;
        equatorColour = plotData->colourEquator;
        datelineColour = plotData->colourDateline;
        defaultColour = plotData->colourDefault;
        // The cast drops a fraction: a width of 2.5 shows as 2 and is stored as 2.0 if the user
        // accepts.
        gridWidthSpin->SetValue(static_cast<int>(plotData->widthGrid));
        crossWidthSpin->SetValue(static_cast<int>(plotData->widthCross));
        legendPos = plotData->fileLegendPos;
        gridStep = plotData->gridStep;
        ShowSwatches();
        labelFont = plotData->labelFont;
        // Counts from this opening on: set by a chosen font or a reset, and handed to plotData at
        // OK even when false.
        fontChanged = false;
        labelsText->SetFont(labelFont);
    }
    TransferDataToWindow();
    ShowLegendPosition();
}

void MapSettingsDlg::OnOK(wxCommandEvent& event)
{
    // Refuse before anything reaches the live settings: an empty or partial
    // grid step ("" or "-") must not let the other values through, or a
    // later Cancel would keep them.
    if (!TransferDataFromWindow()) {
        wxLogError("The Grid Step Size must be a whole number of degrees.");
        gridStepText->SetFocus();
        // Returning without Skip keeps the dialog open for a correction.
        return;
    }
    if (plotData) {
        plotData->colourCross = crossColour;
        plotData->colourGrid = gridColour;
        plotData->colourEquator = equatorColour;
        plotData->colourDateline = datelineColour;
        plotData->colourDefault = defaultColour;
        plotData->widthGrid = static_cast<float>(gridWidthSpin->GetValue());
        plotData->widthCross = static_cast<float>(crossWidthSpin->GetValue());
        plotData->fileLegendPos = legendPos;
        plotData->labelFont = labelFont;
        plotData->fontChanged = fontChanged;
        // The validator accepts 0 and negative whole numbers, so they become 5 here: an entry of
        // -10 is stored as 5.
        if (gridStep <= 0) gridStep = 5;
        plotData->gridStep = gridStep;
    }
    event.Skip();  // the toolkit validates, transfers and ends with OK
}

// Serves all five colour buttons. The ids are run-time values, so they cannot be case labels; the
// one left after the tests is ID_DEFAULT_COLOUR, which the initial pointer covers.
void MapSettingsDlg::OnColour(wxCommandEvent& event)
{
    // The result is not checked, so a half-typed step does not block the choice; the check that
    // refuses it is in OnOK.
    TransferDataFromWindow();
    const int id = event.GetId();
    wxColour* colour = &defaultColour;
    if (id == ID_GRID_COLOUR)
        colour = &gridColour;
    else if (id == ID_EQUATOR_COLOUR)
        colour = &equatorColour;
    else if (id == ID_DATELINE_COLOUR)
        colour = &datelineColour;
    else if (id == ID_CROSS_COLOUR)
        colour = &crossColour;

    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(*colour);
    wxColourDialog dlg(this, &data);
    if (dlg.ShowModal() != wxID_OK) return;
    *colour = dlg.GetColourData().GetColour();
    ShowSwatches();
    Refresh();
}

void MapSettingsDlg::OnLabelFont(wxCommandEvent&)
{
    TransferDataFromWindow();
    wxFontData data;
    data.SetInitialFont(labelFont);
    wxFontDialog dlg(this, data);
    if (dlg.ShowModal() != wxID_OK) return;
    // Set on every accepted choice, even when the same font is picked again.
    fontChanged = true;
    labelFont = dlg.GetFontData().GetChosenFont();
    labelsText->SetFont(labelFont);
}

// Keeps legendPos in step with the clicked button, since OnOK stores the member and does not ask
// the buttons.
void MapSettingsDlg::OnLegendPosition(wxCommandEvent& event)
{
    TransferDataFromWindow();
    if (event.GetId() == ID_LEGEND_TOP)
        legendPos = FILE_LEGEND_TOP;
    else if (event.GetId() == ID_LEGEND_BOTTOM)
        legendPos = FILE_LEGEND_BOTTOM;
}

// Loads the values of a freshly built PlotData into members and controls only; plotData stays as
// it is until OK, so Cancel undoes a reset. mapFileName gets no default here and stays.
void MapSettingsDlg::OnResetDefaults(wxCommandEvent&)
{
    // Has to come before the defaults: run later, it would overwrite the default gridStep with the
    // typed one.
    TransferDataFromWindow();
    const PlotData defaults;
    crossColour = defaults.colourCross;
    gridColour = defaults.colourGrid;
    equatorColour = defaults.colourEquator;
    datelineColour = defaults.colourDateline;
    defaultColour = defaults.colourDefault;
    gridWidthSpin->SetValue(static_cast<int>(defaults.widthGrid));
    crossWidthSpin->SetValue(static_cast<int>(defaults.widthCross));
    legendPos = defaults.fileLegendPos;
    gridStep = defaults.gridStep;
    labelFont = defaults.labelFont;
    labelsText->SetFont(labelFont);
    fontChanged = true;
    ShowSwatches();
    ShowLegendPosition();
    // Also replaces an unfinished entry in the step field, so it no longer makes OK refuse after a
    // reset.
    TransferDataToWindow();
    Refresh();
}
