// "MapQuest Options": the map type and the scale bar of the static-map
// background.
//
// The caller sets mapType and scaleBar, shows the dialog modally and reads
// both back only after wxID_OK; the radio buttons change the fields at once,
// so Cancel, Escape and the close box simply leave them unread. F1 queues
// the help-context command to the parent.
#pragma once

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxRadioButton;
class wxStdDialogButtonSizer;

// Window ids of the controls, taken from the id counter in this order so
// that the event table's ranges cover exactly the ids between their bounds.
extern const wxWindowID ID_MAPTYPE_DEFAULT;
extern const wxWindowID ID_MAPTYPE_DARK;
extern const wxWindowID ID_MAPTYPE_LIGHT;
extern const wxWindowID ID_MAPTYPE_SATELLITE;
extern const wxWindowID ID_MAPTYPE_HYBRID;
extern const wxWindowID ID_SCALEBAR_TOP;
extern const wxWindowID ID_SCALEBAR_BOTTOM;
extern const wxWindowID ID_SCALEBAR_SHOW;

class MapQuestDlg : public wxDialog {
public:
    // Builds the dialog (the caller passes "MapQuest Options"), fitted to its
    // contents and centred over parent.
    MapQuestDlg(wxWindow* parent, const wxString& title);
    ~MapQuestDlg() override;

    // 0 no scale bar, 1 at the top, 2 at the bottom. After OK: 0 whenever
    // the check box is clear.
    int scaleBar = 0;
    // 0 Default, 1 Dark, 2 Light, 3 Satellite, 4 Hybrid. Another value shows
    // "Default" and comes back unchanged unless a type is clicked.
    int mapType = 0;

    wxRadioButton* radioDefault = nullptr;
    wxRadioButton* radioDark = nullptr;
    wxRadioButton* radioLight = nullptr;
    wxRadioButton* radioSatellite = nullptr;
    wxRadioButton* radioHybrid = nullptr;
    wxCheckBox* checkScaleBar = nullptr;
    wxRadioButton* radioTop = nullptr;
    wxRadioButton* radioBottom = nullptr;
    wxStdDialogButtonSizer* buttonSizer = nullptr;
    wxButton* buttonOK = nullptr;
    wxButton* buttonCancel = nullptr;
    // The check box as the dialog itself last set or read it.
    bool showScaleBar = false;

    void OnInitDialog(wxInitDialogEvent& event);
    void OnRadio(wxCommandEvent& event);
    void OnUpdateUI(wxUpdateUIEvent& event);
    void OnOK(wxCommandEvent& event);

private:
    wxDECLARE_EVENT_TABLE();
};
