// The location chooser: the labelled points of a point list as a sorted
// table of names, from which the user picks one location (or, in two-point
// mode, two).
//
// Caller's contract: construct (present callers pass the title "Select
// City:"), set `source` and the options, ShowModal, and after wxID_OK read
// lat1/lon1 (and name1, height1) when has1 is set, or the point whose
// has-flag is set in two-point mode. The source must outlive the modal
// show; the dialog never changes it. After Cancel the results keep the
// values the show began with (has-flags false, coordinates -999).
//
// F1 queues a menu command wxID_HELP_CONTEXT (integer 0) to the parent,
// which is expected to hand it on to the main window with its own pick mode.
#pragma once

#include "CityList.h"

#include <wx/dialog.h>
#include <wx/string.h>

#include <vector>

class Plotbook;
class wxButton;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
class wxStdDialogButtonSizer;

extern const wxWindowID ID_CITY_LIST;
extern const wxWindowID ID_SET_POINT1;
extern const wxWindowID ID_SET_POINT2;

class CitySelectDlg : public wxDialog {
public:
    CitySelectDlg(wxWindow* parent, const wxString& title);
    ~CitySelectDlg() override;

    // ---- Set by the caller ----
    const Plotbook* source = nullptr;  // required; not owned
    int selectedIndex = -1;            // index into cities of the row last taken, -1 none
    bool singleSelection = true;       // false: Ctrl+A selects every row in turn
    bool twoPointMode = false;         // "Set Point 1" / "Set Point 2" instead of OK
    wxString sourceName;               // shown in the title of an unsplit list
    bool splitCountry = true;          // split labels at the last comma into city, country

    // ---- Results (degrees; metres, NO_ALTITUDE when none) ----
    double lat1 = -999.0;
    double lon1 = -999.0;
    double height1 = NO_ALTITUDE;
    wxString name1;
    bool has1 = false;
    double lat2 = -999.0;
    double lon2 = -999.0;
    double height2 = NO_ALTITUDE;
    wxString name2;
    bool has2 = false;

    // ---- Controls ----
    wxStaticText* heading = nullptr;
    wxListCtrl* list = nullptr;
    wxButton* setPoint1Button = nullptr;
    wxButton* setPoint2Button = nullptr;
    wxStdDialogButtonSizer* buttonRow = nullptr;
    wxButton* okButton = nullptr;
    wxButton* cancelButton = nullptr;

    // The locations behind the rows, rebuilt at every show. Each row's item
    // data is the index of its entry here.
    CityList cities;

    // Resets the results, sets up the buttons for the mode, rebuilds the
    // list from the source and fills the rows.
    virtual void OnInitDialog(wxInitDialogEvent& event);
    // Single-location mode: takes the selected row into point 1; then the
    // toolkit closes the dialog with OK.
    virtual void OnOK(wxCommandEvent& event);
    void OnSetPoint1(wxCommandEvent& event);
    void OnSetPoint2(wxCommandEvent& event);
    // Column 0 sorts by city, column 1 by country, ascending.
    void OnColumnClick(wxListEvent& event);
    // Double click or Enter: in single-location mode closes with that row.
    void OnItemActivated(wxListEvent& event);
    // Escape cancels, Ctrl+A selects all (when singleSelection is false),
    // F1 asks the parent for help.
    void OnCharHook(wxKeyEvent& event);
    void OnUpdateOK(wxUpdateUIEvent& event);

    // The entry of cities at index, or null when there is none.
    const CityPoint* EntryAt(long index) const;

    // Orders two names as CompareNamesFolded does (qwxFileCommon.h): accents and
    // case folded first, then case only; the process locale plays no part.
    // Negative, 0 or positive like a three-way comparison.
    static int CompareNames(const wxString& a, const wxString& b);

private:
    // Takes the first selected row: selectedIndex and the entry, or null.
    const CityPoint* TakeRow();
    // Takes the first selected row into one result point: has tells whether
    // there was one; the other fields change only then. Returns has.
    bool TakeRowInto(bool& has, double& lat, double& lon, double& height, wxString& name);

    std::vector<const CityPoint*> index_;  // cities by index, for the rows' item data

    wxDECLARE_EVENT_TABLE();
};
