/*
 * Shows element sets as list rows and copies the chosen ones out. On opening, sourceIndex_ records
 * a pointer to each source set, and every row carries its set's index as item data. Filtering
 * rebuilds the rows and sorting reorders them, but the index travels with the row, so SourceAt
 * finds the right set for the comparisons and for OnOK. Because pointers are held, the source list
 * must stay alive and unmodified while the dialog is in use.
 */
#include "SatSelectDlg.h"

#include "BusyCursor.h"
#include "ButtonRows.h"
#include "HelpHook.h"
#include "ResourceBitmaps.h"
#include "qwxFileCommon.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

// Both ids must be defined before the event table, which copies them during static initialisation.
const wxWindowID ID_SATSELECT_LIST = wxNewId();
const wxWindowID ID_SATSELECT_FILTER = wxNewId();

wxBEGIN_EVENT_TABLE(SatSelectDlg, wxDialog)
    EVT_INIT_DIALOG(SatSelectDlg::OnInitDialog)
    EVT_TEXT(ID_SATSELECT_FILTER, SatSelectDlg::OnFilterText)
    EVT_BUTTON(wxID_OK, SatSelectDlg::OnOK)
    EVT_LIST_COL_CLICK(ID_SATSELECT_LIST, SatSelectDlg::OnColumnClick)
    EVT_LIST_ITEM_ACTIVATED(ID_SATSELECT_LIST, SatSelectDlg::OnItemActivated)
    EVT_CHAR_HOOK(SatSelectDlg::OnCharHook)
    EVT_UPDATE_UI(wxID_OK, SatSelectDlg::OnUpdateOK)
wxEND_EVENT_TABLE()

SatSelectDlg::SatSelectDlg(wxWindow* parent, wxString title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "dialog")
{
    SetMinSize(wxDefaultSize);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxStaticText(this, wxID_ANY, "Select Satellite:");
    heading->SetFont(heading->GetFont().Bold());
    top->Add(heading, 0, wxLEFT | wxRIGHT | wxTOP, 10);

    listCtrl = new wxListCtrl(this, ID_SATSELECT_LIST, wxDefaultPosition, wxSize(-1, 160), wxLC_REPORT,
                              wxDefaultValidator, "listCtrl");
    listCtrl->SetMinSize(wxSize(-1, 160));
    top->Add(listCtrl, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    auto* filterRow = new wxFlexGridSizer(2, 0, 0);
    filterRow->AddGrowableCol(1);
    filterRow->SetFlexibleDirection(wxBOTH);
    filterRow->Add(new wxStaticText(this, wxID_ANY, "Filter:"), 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxLEFT,
                   20);
    // The validator fills the box from filterText when the dialog opens; later edits reach
    // filterText through OnFilterText.
    filterCtrl = new wxTextCtrl(this, ID_SATSELECT_FILTER, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                wxTextValidator(wxFILTER_NONE, &filterText), "text");
    filterRow->Add(filterCtrl, 1, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, 20);
    top->Add(filterRow, 0, wxEXPAND);

    buttonRow = MakeOkCancelRow(this, okButton, cancelButton);
    top->Add(buttonRow, 0, wxEXPAND | wxALL, 10);

    SetSizer(top);
    Layout();
    GetSizer()->Fit(this);
    Centre();
    SetIcons(ProgramIcons());
}

SatSelectDlg::~SatSelectDlg() = default;

// Turns row data back into a set. With three sets, 0 to 2 give a pointer, while -1 and 3 give
// null, so callers must test the result.
const TLEData* SatSelectDlg::SourceAt(wxIntPtr index) const
{
    if (index < 0 || static_cast<size_t>(index) >= sourceIndex_.size())
        return nullptr;
    return sourceIndex_[static_cast<size_t>(index)];
}

void SatSelectDlg::OnInitDialog(wxInitDialogEvent& event)
{
    if (singleSelection)
        listCtrl->SetSingleStyle(wxLC_SINGLE_SEL, true);
    // The columns must exist before FillList writes the designation into column 1.
    listCtrl->InsertColumn(0, "Satellite Name", wxLIST_FORMAT_LEFT);
    listCtrl->InsertColumn(1, "Designation", wxLIST_FORMAT_LEFT);
    // Built in source order, so position i here is the index that FillList stores in a row. A null
    // source leaves it empty.
    sourceIndex_.clear();
    if (sourceList)
        for (const TLEData& set : *sourceList)
            sourceIndex_.push_back(&set);
    if (sourceList && !sourceList->empty())
        FillList();
    // Gives each column the wider of its contents and its header. If the contents need 140 pixels
    // and the header sizing gives 90, the width goes back to 140. The rows must already be in
    // place for the first measurement.
    for (int col = 0; col < 2; ++col) {
        listCtrl->SetColumnWidth(col, wxLIST_AUTOSIZE);
        const int byContents = listCtrl->GetColumnWidth(col);
        listCtrl->SetColumnWidth(col, wxLIST_AUTOSIZE_USEHEADER);
        if (listCtrl->GetColumnWidth(col) < byContents)
            listCtrl->SetColumnWidth(col, byContents);
    }
    event.Skip();
}

// Appends without removing old rows, so a caller that refills must empty the list first, as
// OnFilterText does.
void SatSelectDlg::FillList()
{
    if (!sourceList)
        return;
    // Folded once outside the loop; each name is folded the same way, so "no" finds "Nova". An
    // empty filter lets every set through.
    const wxString filter = FoldCase(filterText);
    long row = listCtrl->GetItemCount();
    for (size_t i = 0; i < sourceIndex_.size(); ++i) {
        const TLEData& set = *sourceIndex_[i];
        if (!filter.empty() && !FoldCase(set.name).Contains(filter))
            continue;
        const long item = listCtrl->InsertItem(row++, set.name);
        listCtrl->SetItem(item, 1, TLEList::GetDesignation(set));
        // Stores the source index, not the row number. If only sets 0 and 2 pass the filter, rows
        // 0 and 1 carry 0 and 2.
        listCtrl->SetItemPtrData(item, static_cast<wxUIntPtr>(i));
    }
}

// Each edit rebuilds the list in source order, which drops the selection and any column sorting.
void SatSelectDlg::OnFilterText(wxCommandEvent&)
{
    filterText = filterCtrl->GetValue();
    listCtrl->DeleteAllItems();
    if (sourceList)
        FillList();
}

// The list control passes the item data of two rows, not their row numbers, so a and b are source
// indices. An index without a set compares as equal.
int wxCALLBACK SatSelectDlg::CompareNames(wxIntPtr a, wxIntPtr b, wxIntPtr dialog)
{
    const auto* dlg = reinterpret_cast<const SatSelectDlg*>(dialog);
    const TLEData* x = dlg->SourceAt(a);
    const TLEData* y = dlg->SourceAt(b);
    if (!x || !y)
        return 0;
    return CompareNamesFolded(x->name, y->name);
}

int wxCALLBACK SatSelectDlg::CompareDesignations(wxIntPtr a, wxIntPtr b, wxIntPtr dialog)
{
    const auto* dlg = reinterpret_cast<const SatSelectDlg*>(dialog);
    const TLEData* x = dlg->SourceAt(a);
    const TLEData* y = dlg->SourceAt(b);
    if (!x || !y)
        return 0;
    const int c = TLEList::GetDesignation(*x).compare(TLEList::GetDesignation(*y));
    // The string comparison promises only a sign, which is reduced here to -1, 0 or 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Clicking the same header again sorts the same way; there is no descending order. The comparisons
// are static, so the dialog is passed along as sort data to give them access to SourceAt.
void SatSelectDlg::OnColumnClick(wxListEvent& event)
{
    if (sourceList) {
        AppBusy busy;
        if (event.GetColumn() == 0)
            listCtrl->SortItems(CompareNames, reinterpret_cast<wxIntPtr>(this));
        else if (event.GetColumn() == 1)
            listCtrl->SortItems(CompareDesignations, reinterpret_cast<wxIntPtr>(this));
    }
    event.Skip();
}

// Takes the same path as the OK button. The press is queued rather than handled at once, so the
// dialog closes only after the list control has finished with its own event. The queue takes
// ownership of the event, hence the heap clone of the local one.
void SatSelectDlg::OnItemActivated(wxListEvent& event)
{
    event.Skip();
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    ok.SetEventObject(okButton);
    wxQueueEvent(GetEventHandler(), ok.Clone());
}

void SatSelectDlg::OnUpdateOK(wxUpdateUIEvent& event)
{
    event.Enable(listCtrl->GetSelectedItemCount() > 0);
}

void SatSelectDlg::OnOK(wxCommandEvent& event)
{
    if (listCtrl->GetSelectedItemCount() == 0)
        return; // OK stays disabled without a selection; a queued press does nothing
    // Removes what an earlier OK may have left, so the result holds just the present choice.
    resultList.clear();
    resultList.fileName = sourceList ? sourceList->fileName : wxString();
    // Starting from -1 includes row 0 in the search, and -1 comes back when no selected row
    // remains. Walking down the rows gives the result the order shown on screen.
    for (long item = listCtrl->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
         item = listCtrl->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        if (const TLEData* set = SourceAt(static_cast<wxIntPtr>(listCtrl->GetItemData(item))))
            resultList.push_back(*set);
        if (singleSelection)
            break;
    }
    // Lets the toolkit's own OK handler run and close the dialog; the early return above withholds
    // this.
    event.Skip();
}

// The hook sees keys before the focused control does, so Ctrl+A has to be told apart by focus
// here. Other keys go on to the shared handler of the same name.
void SatSelectDlg::OnCharHook(wxKeyEvent& event)
{
    // Excluding Alt leaves AltGr combinations alone, which Windows reports as Ctrl+Alt.
    if (event.GetKeyCode() == 'A' && event.ControlDown() && !event.AltDown() && !event.ShiftDown()) {
        if (FindFocus() == filterCtrl) {
            filterCtrl->SelectAll();
            return;
        }
        if (singleSelection) {
            event.Skip();
            return;
        }
        // Both the state and the mask name only the selected bit, so the focused row does not
        // change.
        for (long item = 0; item < listCtrl->GetItemCount(); ++item)
            listCtrl->SetItemState(item, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        return;
    }
    ::OnCharHook(this, event);
}
