/*
 * Edits three display settings of the point list through copies. The init event loads the copies
 * from the live settings, and accepting the dialog writes them back. Validators move the file
 * name, the waypoint flag and the marker between members and controls, while the line width lives
 * in its spin control and is moved by hand. The settings pointer and file name must be set before
 * the init event; a null pointer skips both the load and the write.
 */
#include "PointSettingsDlg.h"

#include "ButtonRows.h"
#include "HelpHook.h"
#include "ResourceBitmaps.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>
#include <wx/valtext.h>

#include <algorithm>

wxBEGIN_EVENT_TABLE(PointSettingsDlg, wxDialog)
    EVT_F1_HELP_HOOK()
    EVT_INIT_DIALOG(PointSettingsDlg::OnInitDialog)
    EVT_BUTTON(wxID_OK, PointSettingsDlg::OnOK)
    EVT_BUTTON(wxID_APPLY, PointSettingsDlg::OnResetDefaults)
wxEND_EVENT_TABLE()

PointSettingsDlg::PointSettingsDlg(wxWindow* parent, wxWindowID id, const wxString& title)
    : wxDialog(parent, id, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    // Group boxes with bold titles; their controls are siblings so they keep
    // the dialog's own font.
    auto* fileBoxWin = new wxStaticBox(this, wxID_ANY, "Current Point List File:");
    fileBoxWin->SetFont(fileBoxWin->GetFont().Bold());
    auto* fileBox = new wxStaticBoxSizer(fileBoxWin, wxHORIZONTAL);
    fileNameLabel = new wxStaticText(this, wxID_ANY, "Filename:");
    fileNameText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxTE_READONLY, wxTextValidator(wxFILTER_NONE, &pointFileName));
    fileNameText->SetMinSize(wxSize(200, -1));
    fileBox->Add(fileNameLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    fileBox->Add(fileNameText, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    top->Add(fileBox, 0, wxEXPAND | wxALL, 5);

    auto* optionsBoxWin = new wxStaticBox(this, wxID_ANY, "Point List Options:");
    optionsBoxWin->SetFont(optionsBoxWin->GetFont().Bold());
    auto* optionsBox = new wxStaticBoxSizer(optionsBoxWin, wxVERTICAL);
    labelWaypointsCheck = new wxCheckBox(this, wxID_ANY, "Label Waypoints", wxDefaultPosition,
                                         wxDefaultSize, 0, wxGenericValidator(&labelAllWaypoints));
    optionsBox->Add(labelWaypointsCheck, 0, wxALL, 5);
    auto* widthRow = new wxBoxSizer(wxHORIZONTAL);
    lineWidthLabel = new wxStaticText(this, wxID_ANY, "Line Width:");
    lineWidthSpin = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                   wxDefaultSize, wxSP_ARROW_KEYS, 1, 10, 1);
    // At least 45 pixels wide, more where the platform's own best size asks for it; -1 leaves the
    // height alone.
    lineWidthSpin->SetMinSize(wxSize(std::max(45, lineWidthSpin->GetBestSize().x), -1));
    widthRow->Add(lineWidthLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    widthRow->Add(lineWidthSpin, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    optionsBox->Add(widthRow, 0);
    // The validator stores the index of the chosen button in markerStyle, so this order must match
    // MarkerStyle: "Circle" is 1, as is MARKER_CIRCLE.
    const wxString markers[3] = {"Square", "Circle", "None"};
    markerRadio = new wxRadioBox(this, wxID_ANY, "Label Marker:", wxDefaultPosition,
                                 wxDefaultSize, 3, markers, 3, wxRA_SPECIFY_COLS,
                                 wxGenericValidator(&markerStyle));
    optionsBox->Add(markerRadio, 0, wxEXPAND | wxALL, 5);
    top->Add(optionsBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    buttonRow = MakeSettingsButtonRow(this, okButton, resetButton, cancelButton);
    top->Add(buttonRow, 0, wxEXPAND | wxALL, 5);

    // Fitting comes before centring, which needs the final size.
    SetSizerAndFit(top);
    Centre();
    SetIcons(ProgramIcons());
}

PointSettingsDlg::~PointSettingsDlg() = default;

void PointSettingsDlg::OnInitDialog(wxInitDialogEvent&)
{
    if (plotData) {
        labelAllWaypoints = plotData->labelAllWaypoints;
        // The cast drops any fraction: a stored width of 2.5 shows as 2, and OK then writes back
        // 2.0.
        lineWidthSpin->SetValue(static_cast<int>(plotData->widthPoints));
        // A stored style outside the three choices is shown as "None", as
        // the map view draws it.
        markerStyle = plotData->markerStyle;
        if (markerStyle < MARKER_SQUARE || markerStyle > MARKER_NONE) markerStyle = MARKER_NONE;
    }
    // Needed here because this handler does not skip the event, so the toolkit's own transfer does
    // not run. It follows the assignments, or the controls would show the old copies.
    TransferDataToWindow();
}

void PointSettingsDlg::OnOK(wxCommandEvent& event)
{
    // A failed transfer returns without skipping the event, so the dialog stays open and nothing
    // is written.
    if (!TransferDataFromWindow()) return;
    if (plotData) {
        plotData->labelAllWaypoints = labelAllWaypoints;
        plotData->widthPoints = static_cast<float>(lineWidthSpin->GetValue());
        plotData->markerStyle = markerStyle;
    }
    event.Skip();  // the toolkit validates, transfers and ends with OK
}

void PointSettingsDlg::OnResetDefaults(wxCommandEvent&)
{
    // The flag and marker read here are overwritten below; the read only keeps pointFileName in
    // step with its box before everything is sent back.
    TransferDataFromWindow();
    const PlotData defaults;
    labelAllWaypoints = defaults.labelAllWaypoints;
    // The spin has no validator, so the transfer below would not reset it.
    lineWidthSpin->SetValue(static_cast<int>(defaults.widthPoints));
    markerStyle = defaults.markerStyle;
    TransferDataToWindow();
    Refresh();
}
