/*
 * Turns the points of a plotbook into a sorted table and hands the chosen entry back through
 * public fields. Each show starts in OnInitDialog, which fills cities, then index_, then the rows;
 * a row's item data leads through EntryAt to its entry, however the rows are sorted. The OK
 * button, a double click and the point buttons all lead to a wxID_OK event, which OnOK passes on
 * so that wxDialog closes the window.
 */
#include "CitySelectDlg.h"

#include "ButtonRows.h"
#include "HelpHook.h"
#include "Plotbook.h"
#include "ResourceBitmaps.h"
#include "qwxFileCommon.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

// The ids stand before the event table because its entries copy their values, and statics in one
// file are initialised from top to bottom.
const wxWindowID ID_CITY_LIST = wxNewId();
const wxWindowID ID_SET_POINT1 = wxNewId();
const wxWindowID ID_SET_POINT2 = wxNewId();

wxBEGIN_EVENT_TABLE(CitySelectDlg, wxDialog)
    EVT_BUTTON(wxID_OK, CitySelectDlg::OnOK)
    EVT_BUTTON(ID_SET_POINT1, CitySelectDlg::OnSetPoint1)
    EVT_BUTTON(ID_SET_POINT2, CitySelectDlg::OnSetPoint2)
    EVT_LIST_COL_CLICK(ID_CITY_LIST, CitySelectDlg::OnColumnClick)
    EVT_LIST_ITEM_ACTIVATED(ID_CITY_LIST, CitySelectDlg::OnItemActivated)
    EVT_INIT_DIALOG(CitySelectDlg::OnInitDialog)
    EVT_CHAR_HOOK(CitySelectDlg::OnCharHook)
    EVT_UPDATE_UI(wxID_OK, CitySelectDlg::OnUpdateOK)
wxEND_EVENT_TABLE()

CitySelectDlg::CitySelectDlg(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    heading = new wxStaticText(this, wxID_ANY, "Select Location:");
    heading->SetFont(heading->GetFont().Bold());
    top->Add(heading, 0, wxLEFT | wxRIGHT | wxTOP, 10);

    list = new wxListCtrl(this, ID_CITY_LIST, wxDefaultPosition, wxDefaultSize,
                          wxLC_REPORT | wxLC_SINGLE_SEL);
    list->SetMinSize(wxSize(-1, 200));
    top->Add(list, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    auto* pointRow = new wxBoxSizer(wxHORIZONTAL);
    // The buttons of both modes are created here, since twoPointMode is set after construction;
    // OnInitDialog shows those that apply.
    setPoint1Button = new wxButton(this, ID_SET_POINT1, "Set Point 1");
    setPoint2Button = new wxButton(this, ID_SET_POINT2, "Set Point 2");
    pointRow->Add(setPoint1Button, 0, wxLEFT | wxRIGHT, 50);
    pointRow->Add(setPoint2Button, 0, wxLEFT | wxRIGHT, 50);
    top->Add(pointRow, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 40);

    buttonRow = MakeOkCancelRow(this, okButton, cancelButton);
    top->Add(buttonRow, 0, wxEXPAND | wxALL, 10);

    SetSizerAndFit(top);
    Centre();
    SetIcons(ProgramIcons());
}

CitySelectDlg::~CitySelectDlg() = default;

const CityPoint* CitySelectDlg::EntryAt(long index) const
{
    // Negative indexes are turned away before the cast, which would make -1 a huge size_t. TakeRow
    // relies on this when it passes -1 for no selection.
    if (index < 0 || static_cast<size_t>(index) >= index_.size()) return nullptr;
    return index_[static_cast<size_t>(index)];
}

void CitySelectDlg::OnInitDialog(wxInitDialogEvent& event)
{
    has1 = has2 = false;
    lat1 = lon1 = lat2 = lon2 = -999.0;
    height1 = height2 = NO_ALTITUDE;
    selectedIndex = -1;

    if (twoPointMode) {
        setPoint1Button->Enable();
        setPoint1Button->Show();
        setPoint2Button->Enable();
        setPoint2Button->Show();
        setPoint1Button->SetDefault();
        okButton->Disable();
        okButton->Hide();
    } else {
        setPoint1Button->Disable();
        setPoint1Button->Hide();
        setPoint2Button->Disable();
        setPoint2Button->Hide();
        okButton->Show();
        // Starts disabled, as no row is selected yet; OnUpdateOK enables it once one is.
        okButton->Disable();
        okButton->SetDefault();
    }

    cities.clear();
    if (source) cities.AddFromPlotbook(*source, splitCountry);
    cities.SortUnique();
    // index_ points into cities, so it is filled only after AddFromPlotbook and SortUnique are
    // done. Adding or moving entries later could leave its pointers stale.
    index_.clear();
    index_.reserve(cities.size());
    for (const CityPoint& c : cities) index_.push_back(&c);

    // ClearAll removes the columns as well as the rows; otherwise a second show would append the
    // columns again.
    list->ClearAll();
    if (splitCountry) {
        list->AppendColumn("City", wxLIST_FORMAT_LEFT);
        list->AppendColumn("Country", wxLIST_FORMAT_LEFT);
    } else {
        list->AppendColumn("Location", wxLIST_FORMAT_LEFT);
        wxString title = "Select Location";
        if (!sourceName.empty()) title += " : " + sourceName;
        SetTitle(title);
    }

    long row = 0;
    for (size_t i = 0; i < index_.size(); ++i) {
        const CityPoint& c = *index_[i];
        // Skips entries without a name and those whose latitude is not above -99, such as -999;
        // the negated test also catches NaN. A skipped entry uses up an i but no row: if entry 1
        // is skipped, entry 2 lands in row 1 with item data 2.
        if (!(c.lat > -99.0) || c.city.empty()) continue;
        const long item = list->InsertItem(row++, c.city);
        if (splitCountry) list->SetItem(item, 1, c.country);
        list->SetItemPtrData(item, static_cast<wxUIntPtr>(i));
    }

    for (int col = 0; col < list->GetColumnCount() && col < 2; ++col) {
        // Each automatic width has to be applied before it can be read back. The larger one wins:
        // contents of 140 and a header of 60 give 140.
        list->SetColumnWidth(col, wxLIST_AUTOSIZE);
        const int contents = list->GetColumnWidth(col);
        list->SetColumnWidth(col, wxLIST_AUTOSIZE_USEHEADER);
        const int header = list->GetColumnWidth(col);
        list->SetColumnWidth(col, std::max(contents, header));
    }

    event.Skip();
    Fit();
}

const CityPoint* CitySelectDlg::TakeRow()
{
    const long item = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    // The item data, not the row number, identifies the entry, because skipped entries and column
    // sorting make the two differ.
    selectedIndex = item >= 0 ? static_cast<int>(list->GetItemData(item)) : -1;
    return EntryAt(selectedIndex);
}

bool CitySelectDlg::TakeRowInto(bool& has, double& lat, double& lon, double& height, wxString& name)
{
    const CityPoint* c = TakeRow();
    has = c != nullptr;
    if (!c) return false;
    lat = c->lat;
    lon = c->lon;
    height = c->height;
    name = c->city;
    return true;
}

void CitySelectDlg::OnOK(wxCommandEvent& event)
{
    // In two-point mode the button's handler has already stored its point; taking the row again
    // here would also set has1 after a choice of point 2.
    if (!twoPointMode) TakeRowInto(has1, lat1, lon1, height1, name1);
    event.Skip();
}

namespace {
void QueueButton(wxWindow* dialog, int id)
{
    // The event waits in the queue, so the current handler returns before the dialog closes. It
    // goes straight to the dialog, so a hidden or disabled OK button does not hold it back.
    // wxQueueEvent takes ownership of the new event.
    wxQueueEvent(dialog->GetEventHandler(), new wxCommandEvent(wxEVT_BUTTON, id));
}
}  // namespace

void CitySelectDlg::OnSetPoint1(wxCommandEvent&)
{
    // Without a selected row the dialog stays open. With one it closes, so a single show yields
    // one point.
    if (TakeRowInto(has1, lat1, lon1, height1, name1)) QueueButton(this, wxID_OK);
}

void CitySelectDlg::OnSetPoint2(wxCommandEvent&)
{
    if (TakeRowInto(has2, lat2, lon2, height2, name2)) QueueButton(this, wxID_OK);
}

void CitySelectDlg::OnItemActivated(wxListEvent& event)
{
    event.Skip();
    // In two-point mode a double click does not say which point is meant, so the dialog stays
    // open.
    if (!twoPointMode) QueueButton(this, wxID_OK);
}

int CitySelectDlg::CompareNames(const wxString& a, const wxString& b)
{
    return CompareNamesFolded(a, b);
}

namespace {
int wxCALLBACK CompareCities(wxIntPtr item1, wxIntPtr item2, wxIntPtr data)
{
    // The list passes the item data of the two rows, and data carries the dialog whose EntryAt
    // resolves them. A missing entry compares as equal.
    const auto* dlg = reinterpret_cast<const CitySelectDlg*>(data);
    const CityPoint* a = dlg->EntryAt(static_cast<long>(item1));
    const CityPoint* b = dlg->EntryAt(static_cast<long>(item2));
    if (!a || !b) return 0;
    return CitySelectDlg::CompareNames(a->city, b->city);
}

int wxCALLBACK CompareCountries(wxIntPtr item1, wxIntPtr item2, wxIntPtr data)
{
    const auto* dlg = reinterpret_cast<const CitySelectDlg*>(data);
    const CityPoint* a = dlg->EntryAt(static_cast<long>(item1));
    const CityPoint* b = dlg->EntryAt(static_cast<long>(item2));
    if (!a || !b) return 0;
    return CitySelectDlg::CompareNames(a->country, b->country);
}
}  // namespace

void CitySelectDlg::OnColumnClick(wxListEvent& event)
{
    const int col = event.GetColumn();
    // Item data moves with its row during the sort, so index_ needs no change. Column 1 exists
    // only when splitCountry is set.
    if (col == 0)
        list->SortItems(CompareCities, reinterpret_cast<wxIntPtr>(this));
    else if (col == 1)
        list->SortItems(CompareCountries, reinterpret_cast<wxIntPtr>(this));
    event.Skip();
}

void CitySelectDlg::OnUpdateOK(wxUpdateUIEvent& event)
{
    event.Enable(!twoPointMode && list->GetSelectedItemCount() > 0);
}

void CitySelectDlg::OnCharHook(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE) {
        QueueButton(this, wxID_CANCEL);
        return;
    }
    // Ctrl+A may arrive as the letter or as its control code, so both are accepted while Ctrl is
    // down.
    if ((key == 'A' || key == 'a' || key == WXK_CONTROL_A) && event.ControlDown()) {
        if (singleSelection) {
            event.Skip();
            return;
        }
        for (long i = 0; i < list->GetItemCount(); ++i)
            list->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        return;
    }
    if (key == WXK_F1) {
        QueueHelpContext(GetParent(), 0);
        return;
    }
    event.Skip();
}
