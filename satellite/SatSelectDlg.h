// SatSelectDlg: the satellite chooser. A list of the element sets of a
// loaded TLE file (name and international designator), narrowed by a filter
// on the name and sorted by either column; OK returns copies of the chosen
// sets. The source list is never changed.
#pragma once

#include "TLEList.h"

#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/string.h>

class wxButton;
class wxStdDialogButtonSizer;
class wxTextCtrl;

extern const wxWindowID ID_SATSELECT_LIST;
extern const wxWindowID ID_SATSELECT_FILTER;

class SatSelectDlg : public wxDialog {
public:
    // Builds the dialog with its title (the frame passes "Select Satellite:"),
    // fitted to its contents and centred over parent.
    SatSelectDlg(wxWindow* parent, wxString title);
    ~SatSelectDlg() override;

    // After wxID_OK: copies of the chosen sets in the order shown (one at
    // most in single-selection mode); fileName is the source's.
    TLEList resultList;
    // Set by the caller before showing: the sets to choose from (not owned)
    // and whether only one may be chosen.
    TLEList* sourceList = nullptr;
    bool singleSelection = false;

    wxListCtrl* listCtrl = nullptr;
    wxTextCtrl* filterCtrl = nullptr;
    wxStdDialogButtonSizer* buttonRow = nullptr;
    wxButton* okButton = nullptr;
    wxButton* cancelButton = nullptr;
    // The Filter box's text: a set is shown when its name contains it,
    // without regard to case.
    wxString filterText;

    void OnInitDialog(wxInitDialogEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnFilterText(wxCommandEvent& event);
    void OnColumnClick(wxListEvent& event);
    void OnItemActivated(wxListEvent& event);
    // Ctrl+A selects every row (multiple selection) or the filter's text
    // (when it has the focus); F1 asks the parent for help.
    void OnCharHook(wxKeyEvent& event);
    void OnUpdateOK(wxUpdateUIEvent& event);

    // Adds a row per source set that passes the filter, in source order;
    // each row's data is the set's index in the source list.
    void FillList();

    // Sort orders of the columns (row data a and b, the dialog as sort
    // data): names without regard to case whatever the locale; designators
    // as text. Results -1, 0 or 1.
    static int wxCALLBACK CompareNames(wxIntPtr a, wxIntPtr b, wxIntPtr dialog);
    static int wxCALLBACK CompareDesignations(wxIntPtr a, wxIntPtr b, wxIntPtr dialog);

    // The source set at index, or null.
    const TLEData* SourceAt(wxIntPtr index) const;

private:
    std::vector<const TLEData*> sourceIndex_; // the source list by index
    wxDECLARE_EVENT_TABLE();
};
