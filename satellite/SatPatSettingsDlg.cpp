/*
 * Builds the settings form and moves values between the caller's two objects, the working copies
 * and the controls. Opening the dialog loads the copies from plotData and satPat, and the
 * validators then carry the numbers, the flag and the two names into their controls. Line width
 * and colour have no validator and are set and read by hand. The way back runs only through OnOK,
 * which pulls the controls into the copies, checks them and then writes to both objects. Resetting
 * and picking a colour touch only the copies and controls.
 */
#include "SatPatSettingsDlg.h"

#include "ButtonRows.h"
#include "DialogLayout.h"
#include "HelpHook.h"
#include "PlotData.h"
#include "ResourceBitmaps.h"
#include "SatPatList.h"
#include "qwxFileCommon.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/colordlg.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>
#include <wx/valnum.h>
#include <wx/valtext.h>

#include <algorithm>
#include <cmath>

// Defined ahead of the event table because the table copies the number during static
// initialisation, which runs from top to bottom within a file.
const wxWindowID ID_SATPAT_COLOUR = wxNewId();

// wxID_APPLY is bound to the reset, so no button writes settings while the dialog stays open.
wxBEGIN_EVENT_TABLE(SatPatSettingsDlg, wxDialog)
    EVT_F1_HELP_HOOK()
    EVT_INIT_DIALOG(SatPatSettingsDlg::OnInitDialog)
    EVT_BUTTON(wxID_OK, SatPatSettingsDlg::OnOK)
    EVT_BUTTON(wxID_APPLY, SatPatSettingsDlg::OnResetDefaults)
    EVT_BUTTON(ID_SATPAT_COLOUR, SatPatSettingsDlg::OnColour)
wxEND_EVENT_TABLE()

SatPatSettingsDlg::SatPatSettingsDlg(wxWindow* parent, wxWindowID, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    // Column widths measured in the dialog's font keep the rows even.
    const int labelWidth = std::max(60, GetTextExtent("Beam Name:").x);
    const int label2Width = std::max(60, GetTextExtent("Latitude:").x);
    // The sample text stands for the widest usual entry; longer numbers scroll inside the field.
    const int fieldWidth = std::max(70, GetTextExtent("333.00x").x);
    auto label = [this](const wxString& text, int width) {
        return AtLeast(new wxStaticText(this, wxID_ANY, text), width);
    };
    // The control keeps its own clone of the validator, but the clone still points at the member
    // passed in, so value must be a member of the dialog and not a local. Six decimals are kept
    // and trailing zeros dropped: 19.2 shows as "19.2", while 0.1234567 shows as 0.123457 and is
    // read back as that.
    auto number = [this, fieldWidth](double* value) {
        wxFloatingPointValidator<double> v(6, value, wxNUM_VAL_NO_TRAILING_ZEROES);
        return AtLeast(new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, v),
                       fieldWidth);
    };
    const int flags = wxALIGN_CENTER_VERTICAL | wxALL;
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* fileBox = BoldGroup(this, "Current SatPat File:", wxVERTICAL);
    auto* fileGrid = new wxFlexGridSizer(2, 0, 0);
    // Only the column with the text fields takes up spare width; the labels keep theirs.
    fileGrid->AddGrowableCol(1);
    fileNameText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxTE_READONLY, wxTextValidator(wxFILTER_NONE, &fileName));
    fileNameText->SetMinSize(wxSize(200, -1));
    beamNameText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxTE_READONLY, wxTextValidator(wxFILTER_NONE, &beamName));
    fileGrid->Add(label("Filename:", labelWidth), 0, flags, 5);
    fileGrid->Add(fileNameText, 1, wxEXPAND | flags, 5);
    fileGrid->Add(label("Beam Name:", labelWidth), 0, flags, 5);
    fileGrid->Add(beamNameText, 1, wxEXPAND | flags, 5);
    fileBox->Add(fileGrid, 1, wxEXPAND);
    top->Add(fileBox, 0, wxEXPAND | wxALL, 5);

    // Two labelled number fields in a row, 20 pixels apart.
    auto pair = [&](wxSizer* row, const wxString& text1, wxTextCtrl* field1, const wxString& text2,
                    wxTextCtrl* field2) {
        row->Add(label(text1, labelWidth), 0, flags, 5);
        row->Add(field1, 0, flags, 5);
        row->AddSpacer(20);
        row->Add(label(text2, label2Width), 0, flags, 5);
        row->Add(field2, 0, flags, 5);
    };

    auto* placeBox = BoldGroup(this, "Satellite Location:", wxHORIZONTAL);
    satLonText = number(&satLon);
    satLatText = number(&satLat);
    pair(placeBox, "Longitude:", satLonText, "Latitude:", satLatText);
    top->Add(placeBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    auto* turnBox = BoldGroup(this, "Beam Orientation:", wxVERTICAL);
    auto* biasRow = new wxBoxSizer(wxHORIZONTAL);
    xBiasText = number(&xBias);
    yBiasText = number(&yBias);
    pair(biasRow, "X Bias:", xBiasText, "Y Bias:", yBiasText);
    turnBox->Add(biasRow, 0);
    invertedCheck = new wxCheckBox(this, wxID_ANY, "Satellite Inverted", wxDefaultPosition, wxDefaultSize, 0,
                                   wxGenericValidator(&inverted));
    turnBox->Add(invertedCheck, 0, wxALL, 5);
    top->Add(turnBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    auto* displayBox = BoldGroup(this, "Display Options:", wxHORIZONTAL);
    // The control itself holds the value within 1 to 10, so OnOK needs no range check for the
    // width.
    lineWidthSpin = AtLeast(new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                           wxSP_ARROW_KEYS, 1, 10, 1),
                            fieldWidth);
    // Sharing label2Width with the "Latitude:" and "Y Bias:" labels lines this button up with the
    // second column above.
    colourButton = AtLeast(new wxButton(this, ID_SATPAT_COLOUR, "Colour"), label2Width);
    colourSwatch = MakeSwatch(this);
    displayBox->Add(label("Line Width:", labelWidth), 0, flags, 5);
    displayBox->Add(lineWidthSpin, 0, flags, 5);
    displayBox->AddSpacer(20);
    displayBox->Add(colourButton, 0, flags, 5);
    displayBox->Add(colourSwatch, 1, flags, 5);
    top->Add(displayBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    buttonRow = MakeSettingsButtonRow(this, okButton, resetButton, cancelButton);
    top->Add(buttonRow, 0, wxEXPAND | wxALL, 5);

    SetIcons(ProgramIcons());
    // Fitting needs all the controls in the sizer, and centring needs the fitted size, hence this
    // order.
    SetSizerAndFit(top);
    Centre();
}

SatPatSettingsDlg::~SatPatSettingsDlg() = default;

// Without a pattern the working copies stay as they are, which OnResetDefaults relies on to keep
// typed numbers.
void SatPatSettingsDlg::ReadPattern()
{
    if (!satPat)
        return;
    satLon = satPat->satLon;
    satLat = satPat->satLat;
    inverted = satPat->inverted;
    xBias = satPat->xBias;
    yBias = satPat->yBias;
}

void SatPatSettingsDlg::ShowSwatch()
{
    colourSwatch->SetBackgroundColour(colour);
    // Setting the background colour alone need not repaint the control, so a repaint is requested.
    colourSwatch->Refresh();
}

// Fills the copies first and the controls last, since TransferDataToWindow shows whatever the
// members hold at that moment. With a null plotData the width stays 1 and the colour red.
void SatPatSettingsDlg::OnInitDialog(wxInitDialogEvent& event)
{
    if (plotData) {
        // The cast drops any fraction: a stored width of 2.5 is shown as 2, and OK then stores 2.
        lineWidthSpin->SetValue(static_cast<int>(plotData->widthSatPat));
        colour = plotData->colourSatPat;
    }
    if (satPat) {
        ReadPattern();
        beamName = satPat->beamName;
        fileName = satPat->fileName.empty() ? wxString() : GetFileFullName(satPat->fileName);
    }
    ShowSwatch();
    TransferDataToWindow();
    // The toolkit's own handler runs next and transfers the same values once more.
    event.Skip();
}

void SatPatSettingsDlg::OnOK(wxCommandEvent& event)
{
    // An empty or unreadable number makes the transfer fail. Some working copies may have changed
    // by then, but the caller's objects have not. Returning without Skip keeps the toolkit's OK
    // handler from closing the dialog.
    if (!Validate() || !TransferDataFromWindow()) {
        wxLogError("Every number field needs a number.");
        return;
    }
    // Written as a negated comparison so that NaN is refused too, because every comparison with
    // NaN is false. Exactly 90 and -90 pass. Longitude has no such check, as the projection takes
    // any value.
    if (!(std::fabs(satLat) <= 90.0)) {
        wxLogError("The satellite latitude must lie between -90 and 90 degrees.");
        return;
    }
    if (plotData) {
        plotData->widthSatPat = static_cast<float>(lineWidthSpin->GetValue());
        plotData->colourSatPat = colour;
        // The position goes into both objects, here for the display and below for the projection,
        // so that the two agree.
        plotData->satPatSatLat = satLat;
        plotData->satPatSatLon = satLon;
    }
    if (satPat) {
        satPat->satLon = satLon;
        satPat->satLat = satLat;
        satPat->inverted = inverted;
        satPat->xBias = xBias;
        satPat->yBias = yBias;
    }
    event.Skip(); // the toolkit validates, transfers and ends with OK
}

void SatPatSettingsDlg::OnResetDefaults(wxCommandEvent&)
{
    // Saves typed numbers into the copies before the transfer below rewrites the fields; without a
    // pattern nothing else would preserve them. The result is ignored, so an unreadable field does
    // not block the reset.
    TransferDataFromWindow();
    const PlotData defaults;
    lineWidthSpin->SetValue(static_cast<int>(defaults.widthSatPat));
    colour = defaults.colourSatPat;
    // The pattern still holds the values it had on opening, because only OnOK writes to it.
    ReadPattern();
    ShowSwatch();
    TransferDataToWindow();
    Refresh();
}

void SatPatSettingsDlg::OnColour(wxCommandEvent&)
{
    TransferDataFromWindow();
    wxColourData data;
    data.SetChooseFull(true);
    // Starts the chooser on the current working colour; cancelling it leaves that colour
    // unchanged.
    data.SetColour(colour);
    wxColourDialog dlg(this, &data);
    if (dlg.ShowModal() == wxID_OK) {
        colour = dlg.GetColourData().GetColour();
        ShowSwatch();
        Refresh();
    }
}
