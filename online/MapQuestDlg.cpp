/*
 * Builds the options dialog for the static map and turns its controls into two small numbers,
 * mapType and scaleBar. OnInitDialog shows the numbers the caller stored beforehand, OnRadio
 * changes them at each click, and OnOK settles whether there is a scale bar at all. The position
 * buttons depend on the check box through OnUpdateUI. No validators are used, so these handlers
 * alone keep fields and controls in step.
 */
#include "MapQuestDlg.h"

#include "ButtonRows.h"
#include "DialogLayout.h"
#include "HelpHook.h"
#include "ResourceBitmaps.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

// One translation unit, so they are taken in this order.
const wxWindowID ID_MAPTYPE_DEFAULT = wxNewId();
const wxWindowID ID_MAPTYPE_DARK = wxNewId();
const wxWindowID ID_MAPTYPE_LIGHT = wxNewId();
const wxWindowID ID_MAPTYPE_SATELLITE = wxNewId();
const wxWindowID ID_MAPTYPE_HYBRID = wxNewId();
const wxWindowID ID_SCALEBAR_TOP = wxNewId();
const wxWindowID ID_SCALEBAR_BOTTOM = wxNewId();
const wxWindowID ID_SCALEBAR_SHOW = wxNewId();

// The radio range stops at ID_SCALEBAR_BOTTOM, so ticking the check box does not reach OnRadio;
// its state is read in OnUpdateUI and OnOK.
wxBEGIN_EVENT_TABLE(MapQuestDlg, wxDialog)
    EVT_F1_HELP_HOOK()
    EVT_INIT_DIALOG(MapQuestDlg::OnInitDialog)
    EVT_BUTTON(wxID_OK, MapQuestDlg::OnOK)
    EVT_COMMAND_RANGE(ID_MAPTYPE_DEFAULT, ID_SCALEBAR_BOTTOM, wxEVT_RADIOBUTTON, MapQuestDlg::OnRadio)
    EVT_UPDATE_UI_RANGE(ID_MAPTYPE_DEFAULT, ID_SCALEBAR_SHOW, MapQuestDlg::OnUpdateUI)
wxEND_EVENT_TABLE()

MapQuestDlg::MapQuestDlg(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* typeBox = BoldGroup(this, "Map Type:", wxVERTICAL);
    auto* typeGrid = new wxFlexGridSizer(2, 0, 0);
    // wxRB_GROUP starts a new set of mutually exclusive buttons, which runs on until the next
    // button with that flag (radioTop). Without the two flags, choosing a position would clear the
    // map type.
    radioDefault = new wxRadioButton(this, ID_MAPTYPE_DEFAULT, "Default", wxDefaultPosition,
                                     wxDefaultSize, wxRB_GROUP);
    radioDark = new wxRadioButton(this, ID_MAPTYPE_DARK, "Dark");
    radioLight = new wxRadioButton(this, ID_MAPTYPE_LIGHT, "Light");
    radioSatellite = new wxRadioButton(this, ID_MAPTYPE_SATELLITE, "Satellite");
    radioHybrid = new wxRadioButton(this, ID_MAPTYPE_HYBRID, "Hybrid");
    typeGrid->Add(radioDefault, 0, wxALL, 5);
    // The spacer takes the second cell of the first row, so Default stands alone and the other
    // four pair up below it.
    typeGrid->AddStretchSpacer();
    for (wxRadioButton* r : {radioDark, radioLight, radioSatellite, radioHybrid})
        typeGrid->Add(r, 0, wxALL, 5);
    typeBox->Add(typeGrid, 1, wxEXPAND);
    top->Add(typeBox, 0, wxEXPAND | wxALL, 10);

    auto* barBox = BoldGroup(this, "Scale Bar:", wxVERTICAL);
    checkScaleBar = new wxCheckBox(this, ID_SCALEBAR_SHOW, "Show a scale bar");
    barBox->Add(checkScaleBar, 0, wxALL, 5);
    auto* barRow = new wxBoxSizer(wxHORIZONTAL);
    radioTop = new wxRadioButton(this, ID_SCALEBAR_TOP, "Top", wxDefaultPosition, wxDefaultSize,
                                 wxRB_GROUP);
    radioBottom = new wxRadioButton(this, ID_SCALEBAR_BOTTOM, "Bottom");
    barRow->Add(radioTop, 1, wxALL, 5);
    barRow->Add(radioBottom, 1, wxALL, 5);
    barBox->Add(barRow, 0, wxEXPAND);
    top->Add(barBox, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    buttonSizer = MakeOkCancelRow(this, buttonOK, buttonCancel);
    top->Add(buttonSizer, 0, wxEXPAND | wxALL, 7);

    SetSizerAndFit(top);
    // The controls alone make a window too narrow for its title bar.
    FitTitle(this);
    CentreOnParent(wxBOTH);
    SetIcons(ProgramIcons());
}

MapQuestDlg::~MapQuestDlg() = default;

void MapQuestDlg::OnInitDialog(wxInitDialogEvent& event)
{
    // SetValue sends no radio event, so scaleBar has to be set here by hand and not through
    // OnRadio.
    showScaleBar = scaleBar != 0;
    checkScaleBar->SetValue(showScaleBar);
    // Without a scale bar the (disabled) position shows "Top", so ticking
    // the box alone gives a bar at the top.
    if (!showScaleBar) scaleBar = 1;
    (scaleBar == 2 ? radioBottom : radioTop)->SetValue(true);

    // The order must match the mapType numbers, which serve as the index: 3 picks radioSatellite.
    wxRadioButton* const types[] = {radioDefault, radioDark, radioLight, radioSatellite, radioHybrid};
    (mapType >= 1 && mapType <= 4 ? types[mapType] : radioDefault)->SetValue(true);
    event.Skip();
}

void MapQuestDlg::OnRadio(wxCommandEvent& event)
{
    // The ids come from wxNewId at run time and are no constant expressions, so a switch could not
    // use them.
    const int id = event.GetId();
    if (id == ID_MAPTYPE_DEFAULT) mapType = 0;
    else if (id == ID_MAPTYPE_DARK) mapType = 1;
    else if (id == ID_MAPTYPE_LIGHT) mapType = 2;
    else if (id == ID_MAPTYPE_SATELLITE) mapType = 3;
    else if (id == ID_MAPTYPE_HYBRID) mapType = 4;
    else if (id == ID_SCALEBAR_TOP) scaleBar = 1;
    else if (id == ID_SCALEBAR_BOTTOM) scaleBar = 2;
    event.Skip();
}

void MapQuestDlg::OnUpdateUI(wxUpdateUIEvent& event)
{
    const int id = event.GetId();
    // A skipped update-UI event is not applied, so only the others go on.
    if (id == ID_SCALEBAR_TOP || id == ID_SCALEBAR_BOTTOM)
        event.Enable(checkScaleBar->GetValue());
    else
        event.Skip();
}

void MapQuestDlg::OnOK(wxCommandEvent& event)
{
    // Opened with 2 and the box then cleared, this gives 0; opened with 0 and the box ticked, it
    // gives the 1 set by OnInitDialog.
    showScaleBar = checkScaleBar->GetValue();
    if (!showScaleBar) scaleBar = 0;
    // Skipping hands the event to wxDialog's own OK handling, which closes the dialog.
    event.Skip();
}
