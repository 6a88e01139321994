/*
 * Lets the user set up the ground track of one element set, trading values with the caller through
 * public members. The constructor builds the controls and ties the text fields to members with
 * validators; the width, colour swatch and start pickers have none, so the handlers move those by
 * hand. On opening, OnInitDialog decodes tleData, moves an invalid or too early start to the lower
 * bound and fills the controls. The button handlers first pull the fields into the members, and
 * OnOK lets the dialog close only with a usable length and label step.
 */
#include "TLETrackSetDlg.h"

#include "ButtonRows.h"
#include "HelpHook.h"
#include "Norad.h"
#include "ResourceBitmaps.h"
#include "SatOrbit.h"

#include <wx/button.h>
#include <wx/colordlg.h>
#include <wx/datectrl.h>
#include <wx/gbsizer.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>
#include <wx/valnum.h>
#include <wx/valtext.h>

#include <climits>

// Has to stand ahead of the event table: dynamic initialisation within one source file runs in
// order of definition, and the table copies this id when it is built.
const wxWindowID ID_TLE_COLOUR = wxNewId();

// wxID_APPLY restores the defaults here; it does not accept the settings.
wxBEGIN_EVENT_TABLE(TLETrackSetDlg, wxDialog)
    EVT_F1_HELP_HOOK()
    EVT_INIT_DIALOG(TLETrackSetDlg::OnInitDialog)
    EVT_BUTTON(wxID_OK, TLETrackSetDlg::OnOK)
    EVT_BUTTON(wxID_APPLY, TLETrackSetDlg::OnResetDefaults)
    EVT_BUTTON(ID_TLE_COLOUR, TLETrackSetDlg::OnColour)
wxEND_EVENT_TABLE()

namespace {

// A UTC date-time from its clock reading.
wxDateTime UtcFromFields(int year, int month0, int day, int hour, int minute, int second)
{
    // Months arrive counted from 0, as wxDateTime has them, while the day count takes them from 1.
    // wxDateTime reads the result as milliseconds since 1 January 1970 UTC, so the local zone
    // plays no part: 2 January 1970 01:00:00 is (1 * 86400 + 3600) * 1000 = 90000000. The LL
    // factors keep the sums in 64 bits.
    const long long ms = (DaysFromCivil(year, static_cast<unsigned>(month0 + 1), static_cast<unsigned>(day)) * 86400LL +
                          hour * 3600LL + minute * 60LL + second) * 1000LL;
    return wxDateTime(wxLongLong(ms));
}

// Midnight UTC of the day of t.
wxDateTime UtcDayStart(const wxDateTime& t)
{
    const wxDateTime::Tm tm = t.GetTm(wxDateTime::UTC);
    return UtcFromFields(tm.year, tm.mon, tm.mday, 0, 0, 0);
}

wxStaticBoxSizer* BoldGroup(wxWindow* parent, const wxString& title)
{
    auto* group = new wxStaticBoxSizer(wxVERTICAL, parent, title);
    wxStaticBox* box = group->GetStaticBox();
    // Only the title turns bold, because the constructor makes the labels and fields children of
    // the dialog and not of this box.
    box->SetFont(box->GetFont().Bold());
    return group;
}

} // namespace

TLETrackSetDlg::TLETrackSetDlg(wxWindow* parent, wxWindowID, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    trackStart = wxDateTime::Now();
    trackColour = defaultColour;
    trackWidth = defaultWidth;

    auto* top = new wxBoxSizer(wxVERTICAL);
    const int centreV = wxALIGN_CENTER_VERTICAL;
    // The validator keeps the pointer and copies the string at each transfer, so it must point to
    // something that lives as long as the control, such as a member of the dialog.
    auto readOnly = [this](wxString* member, int minWidth) {
        auto* text = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(minWidth, -1), wxTE_READONLY,
                                    wxTextValidator(wxFILTER_NONE, member));
        return text;
    };

    // The element set in use.
    wxStaticBoxSizer* setBox = BoldGroup(this, "Current TLE Selection:");
    auto* setGrid = new wxGridBagSizer(0, 0);
    auto label = [this](const wxString& text) { return new wxStaticText(this, wxID_ANY, text); };
    setGrid->Add(label("Filename:"), wxGBPosition(0, 0), wxDefaultSpan, centreV | wxALL, 5);
    fileNameText = readOnly(&fileName, -1);
    setGrid->Add(fileNameText, wxGBPosition(0, 1), wxGBSpan(1, 3), wxEXPAND | wxALL, 5);
    setGrid->Add(label("Satellite:"), wxGBPosition(1, 0), wxDefaultSpan, centreV | wxALL, 5);
    satNameText = readOnly(&satName, -1);
    setGrid->Add(satNameText, wxGBPosition(1, 1), wxGBSpan(1, 3), wxEXPAND | wxALL, 5);
    setGrid->Add(label("Number:"), wxGBPosition(2, 0), wxDefaultSpan, centreV | wxALL, 5);
    satNumberText = readOnly(&satNumber, 80);
    setGrid->Add(satNumberText, wxGBPosition(2, 1), wxDefaultSpan, wxALL, 5);
    setGrid->Add(label("Designation:"), wxGBPosition(2, 2), wxDefaultSpan, centreV | wxALL, 5);
    designationText = readOnly(&satDesignation, 80);
    setGrid->Add(designationText, wxGBPosition(2, 3), wxDefaultSpan, wxALL, 5);
    setGrid->Add(label("Epoch (UTC):"), wxGBPosition(3, 0), wxDefaultSpan, centreV | wxALL, 5);
    epochTextCtrl = readOnly(&epochText, -1);
    setGrid->Add(epochTextCtrl, wxGBPosition(3, 1), wxGBSpan(1, 3), wxEXPAND | wxALL, 5);
    setGrid->AddGrowableCol(3);
    setBox->Add(setGrid, 1, wxEXPAND);
    top->Add(setBox, 0, wxEXPAND | wxALL, 5);

    // Start, length and label step.
    wxStaticBoxSizer* timeBox = BoldGroup(this, "Track Time Settings (UTC):");
    auto* startRow = new wxBoxSizer(wxHORIZONTAL);
    startRow->Add(label("Start Date/Time:"), 0, centreV | wxALL, 5);
    datePicker = new wxDatePickerCtrl(this, wxID_ANY, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                                      wxDP_DEFAULT | wxDP_SHOWCENTURY);
    startRow->Add(datePicker, 0, centreV | wxALL, 5);
    timePicker = new wxTimePickerCtrl(this, wxID_ANY);
    startRow->Add(timePicker, 0, centreV | wxALL, 5);
    timeBox->Add(startRow, 0, wxEXPAND);

    const int fieldWidth = std::max(50, GetTextExtent("888..").GetWidth());
    // Zero is within range because hours and minutes, like minutes and seconds, are judged as a
    // pair in OnOK: 0 hours with 30 minutes is a valid length. The text control clones the
    // validator, so the local v may go out of scope.
    auto number = [this, fieldWidth](int* member) {
        wxIntegerValidator<int> v(member);
        v.SetRange(0, INT_MAX);
        auto* text = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, v);
        text->SetMinSize(wxSize(fieldWidth, -1));
        return text;
    };
    auto* lengths = new wxFlexGridSizer(4, 0, 0);
    lengths->AddGrowableCol(3);
    lengths->Add(label("Track Length (hours):"), 0, centreV | wxALL, 5);
    hoursText = number(&trackHours);
    lengths->Add(hoursText, 0, wxALL, 5);
    lengths->Add(label("(minutes):"), 0, centreV | wxALL, 5);
    minutesText = number(&trackMinutes);
    lengths->Add(minutesText, 0, wxALL, 5);
    lengths->Add(label("Label Step (minutes):"), 0, centreV | wxALL, 5);
    labelMinutesText = number(&labelMinutes);
    lengths->Add(labelMinutesText, 0, wxALL, 5);
    lengths->Add(label("(seconds):"), 0, centreV | wxALL, 5);
    labelSecondsText = number(&labelSeconds);
    lengths->Add(labelSecondsText, 0, wxALL, 5);
    timeBox->Add(lengths, 0, wxEXPAND);
    top->Add(timeBox, 0, wxEXPAND | wxALL, 5);

    // Line width and colour.
    wxStaticBoxSizer* displayBox = BoldGroup(this, "Display Options:");
    auto* displayRow = new wxBoxSizer(wxHORIZONTAL);
    wxStaticText* widthLabel = label("Line Width:");
    widthLabel->SetMinSize(wxSize(std::max(60, widthLabel->GetBestSize().GetWidth()), -1));
    displayRow->Add(widthLabel, 0, centreV | wxALL, 5);
    // The limits 1 to 10 are what keeps trackWidth in its range after OK. The initial 2 is
    // replaced by trackWidth in OnInitDialog.
    widthSpin = new wxSpinCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                               wxSP_ARROW_KEYS, 1, 10, 2);
    widthSpin->SetMinSize(wxSize(std::max(50, widthSpin->GetBestSize().GetWidth()), -1));
    displayRow->Add(widthSpin, 0, centreV | wxALL, 5);
    displayRow->AddSpacer(20);
    colourButton = new wxButton(this, ID_TLE_COLOUR, "Colour");
    colourButton->SetMinSize(wxSize(widthLabel->GetMinSize().GetWidth(), -1));
    displayRow->Add(colourButton, 0, centreV | wxALL, 5);
    colourSwatch = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(50, -1), wxTE_READONLY);
    displayRow->Add(colourSwatch, 0, centreV | wxALL, 5);
    displayBox->Add(displayRow, 0, wxALIGN_CENTER_HORIZONTAL);
    top->Add(displayBox, 0, wxEXPAND | wxALL, 5);

    buttonRow = MakeSettingsButtonRow(this, okButton, resetButton, cancelButton);
    top->Add(buttonRow, 0, wxEXPAND | wxALL, 5);

    SetSizerAndFit(top);
    Centre();
    SetIcons(ProgramIcons());
}

TLETrackSetDlg::~TLETrackSetDlg() = default;

void TLETrackSetDlg::ShowStart()
{
    if (!trackStart.IsValid())
        return;
    const wxDateTime::Tm tm = trackStart.GetTm(wxDateTime::UTC);
    // Noon of that date in local time: the picker holds a local date, and
    // noon exists on every day of every zone.
    datePicker->SetValue(wxDateTime(tm.mday, tm.mon, tm.year, 12, 0, 0));
    timePicker->SetTime(tm.hour, tm.min, tm.sec);
}

// Inverse of ShowStart: the picker's local date fields and the clock fields are taken as they read
// and declared to be UTC, with no zone conversion. In a zone nine hours ahead, 5 March 20:00 UTC
// is shown as 5 March 20:00 and comes back as the same instant. Gives an invalid date-time when
// the date picker holds no date.
wxDateTime TLETrackSetDlg::PickedStart() const
{
    const wxDateTime date = datePicker->GetValue();
    int h = 0, m = 0, s = 0;
    timePicker->GetTime(&h, &m, &s);
    if (!date.IsValid())
        return wxDateTime();
    return UtcFromFields(date.GetYear(), date.GetMonth(), date.GetDay(), h, m, s);
}

void TLETrackSetDlg::OnInitDialog(wxInitDialogEvent& event)
{
    widthSpin->SetValue(static_cast<int>(trackWidth));
    colourSwatch->SetBackgroundColour(trackColour);

    // The bound stays at the present moment when tleData does not parse, and becomes the epoch
    // when it does.
    wxDateTime lowerBound = wxDateTime::Now();
    Norad norad;
    epoch_ = wxDateTime();
    if (norad.SetTLE(tleData)) {
        satName = norad.name;
        satNumber = norad.catalogNumber;
        satDesignation = norad.designator;
        epoch_ = norad.GetEpoch();
        lowerBound = epoch_;
        epochText = SatOrbit::EpochText(epoch_);
    } else {
        satName.clear();
        satNumber.clear();
        satDesignation.clear();
        epochText.clear();
    }
    // The date picker offers no day before the bound's (UTC) day; any time
    // on that day may be chosen, a start before the epoch included.
    const wxDateTime::Tm day = lowerBound.GetTm(wxDateTime::UTC);
    datePicker->SetRange(wxDateTime(day.mday, day.mon, day.year, 0, 0, 0), wxDefaultDateTime);
    // The start must be inside the picker's range before ShowStart sets it. The test goes by whole
    // UTC days: with an epoch of 5 March 14:00, a start of 5 March 09:00 is kept, while 4 March
    // 23:00 becomes 5 March 14:00.
    if (!trackStart.IsValid() || trackStart < UtcDayStart(lowerBound))
        trackStart = lowerBound;
    ShowStart();
    // Comes after the satellite strings are filled or cleared, since this is what copies them into
    // the read-only fields.
    TransferDataToWindow();
    event.Skip();
}

void TLETrackSetDlg::OnOK(wxCommandEvent& event)
{
    // The checks below work on the members, so the typed text has to reach them first.
    TransferDataFromWindow();
    trackWidth = static_cast<float>(widthSpin->GetValue());
    const wxDateTime picked = PickedStart();
    if (picked.IsValid())
        trackStart = picked;
    // The field is rewritten along with the member because the default OK handler, reached through
    // Skip, transfers the fields once more and would bring the larger number back. The minutes are
    // not touched.
    if (trackHours > 24) {
        trackHours = 24;
        hoursText->ChangeValue("24");
    } else if (trackHours < 1 && trackMinutes < 1) {
        wxLogError("Invalid track length settings.");
        // Returning without Skip keeps the default OK handler from running, so the dialog stays
        // open for a correction.
        return;
    }
    // One positive part is enough: 0 minutes and 30 seconds passes, 0 and 0 does not.
    if (!(labelMinutes > 0) && !(labelSeconds > 0)) {
        wxLogError("Invalid label step settings.");
        return;
    }
    event.Skip();
}

void TLETrackSetDlg::OnResetDefaults(wxCommandEvent&)
{
    // Saves what has been typed. If tleData does not parse, the length and label step are not
    // reset, and the transfer back to the window below would otherwise overwrite them with older
    // member values.
    TransferDataFromWindow();
    trackWidth = defaultWidth;
    widthSpin->SetValue(static_cast<int>(trackWidth));
    trackColour = defaultColour;
    colourSwatch->SetBackgroundColour(trackColour);
    Norad norad;
    if (norad.SetTLE(tleData)) {
        // The default start is the epoch of the set, so it can only be restored when the set
        // parses; width and colour do not depend on it.
        trackStart = norad.GetEpoch();
        trackHours = defaultHours;
        labelMinutes = defaultLabelMinutes;
        labelSeconds = defaultLabelSeconds;
        trackMinutes = defaultMinutes;
    }
    ShowStart();
    TransferDataToWindow();
    Refresh();
}

void TLETrackSetDlg::OnColour(wxCommandEvent& event)
{
    TransferDataFromWindow();
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(trackColour);
    wxColourDialog dialog(this, &data);
    if (dialog.ShowModal() == wxID_OK) {
        // The choice reaches the public member at once, ahead of OK, and a later cancel of this
        // dialog does not undo it. Cancelling the colour dialog leaves the member alone.
        trackColour = dialog.GetColourData().GetColour();
        colourSwatch->SetBackgroundColour(trackColour);
        Refresh();
    }
    event.Skip();
}
