// TLETrackSetDlg: "TLE Ground Track Settings". Shows the element set in use
// and edits the track's start (UTC), length, label step, line width and
// colour. The caller copies its settings into the public members, shows the
// dialog and reads the same members back after wxID_OK.
#pragma once

#include "TLEData.h"

#include <wx/colour.h>
#include <wx/datetime.h>
#include <wx/dialog.h>
#include <wx/string.h>

class wxButton;
class wxDatePickerCtrl;
class wxSpinCtrl;
class wxStdDialogButtonSizer;
class wxTextCtrl;
class wxTimePickerCtrl;

extern const wxWindowID ID_TLE_COLOUR;

class TLETrackSetDlg : public wxDialog {
public:
    // Builds the dialog (id is not used), fitted and centred over parent.
    TLETrackSetDlg(wxWindow* parent, wxWindowID id, const wxString& title);
    ~TLETrackSetDlg() override;

    TLEData tleData;          // the set the track is computed from
    wxString fileName;        // its file (name only), shown
    wxDateTime trackStart;    // UTC; may arrive invalid (then the epoch)
    int labelMinutes = 10;    // label step
    int trackHours = 24;      // track length; more than 24 becomes 24
    int labelSeconds = 0;
    int trackMinutes = 0;
    wxColour trackColour;
    float trackWidth = 2.0f;  // whole pixels 1..10 after OK

    const wxColour defaultColour{0, 255, 0};
    const float defaultWidth = 2.0f;
    const int defaultLabelMinutes = 10;
    const int defaultHours = 24;
    const int defaultLabelSeconds = 0;
    const int defaultMinutes = 0;

    // Controls.
    wxTextCtrl* fileNameText = nullptr;
    wxTextCtrl* satNameText = nullptr;
    wxTextCtrl* satNumberText = nullptr;
    wxTextCtrl* designationText = nullptr;
    wxTextCtrl* epochTextCtrl = nullptr;
    wxDatePickerCtrl* datePicker = nullptr;
    wxTimePickerCtrl* timePicker = nullptr;
    wxTextCtrl* hoursText = nullptr;
    wxTextCtrl* minutesText = nullptr;
    wxTextCtrl* labelMinutesText = nullptr;
    wxTextCtrl* labelSecondsText = nullptr;
    wxSpinCtrl* widthSpin = nullptr;
    wxButton* colourButton = nullptr;
    wxTextCtrl* colourSwatch = nullptr;
    wxStdDialogButtonSizer* buttonRow = nullptr;
    wxButton* okButton = nullptr;
    wxButton* resetButton = nullptr;
    wxButton* cancelButton = nullptr;

    // Filled when the dialog opens from tleData (empty when it does not parse).
    wxString satName, satNumber, satDesignation, epochText;

    void OnInitDialog(wxInitDialogEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnResetDefaults(wxCommandEvent& event);
    void OnColour(wxCommandEvent& event);

    // The pickers show trackStart as a UTC clock reading, and give one back
    // (seconds, no milliseconds), whatever the machine's time zone.
    void ShowStart();
    wxDateTime PickedStart() const;

private:
    wxDateTime epoch_; // of tleData when it parses, else invalid
    wxDECLARE_EVENT_TABLE();
};
