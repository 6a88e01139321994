// The satellite chooser and the ground-track settings dialog under a
// display (run with TZ set to a zone with daylight saving: times shown and
// taken are UTC clock readings all the same).
#include "common/DialogTestSupport.h"
#include "common/LogCapture.h"

#include "Norad.h"
#include "SatOrbit.h"
#include "SatSelectDlg.h"
#include "TLEList.h"
#include "TLETrackSetDlg.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/datectrl.h>
#include <wx/listctrl.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

#include <string>
#include <vector>

// Supplies the application object wxWidgets needs without defining main, so the test program keeps
// its own entry point.
wxIMPLEMENT_APP_NO_MAIN(wxApp);

using namespace dlgtest;

namespace {

const char* ISS1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
const char* ISS2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";
// 2020-001A, same orbit (checksum mended).
const char* NEW1 = "1 44444U 20001A   08264.51782528 -.00002182  00000-0 -11606-4 0  2920";

// Three sets in an order that is neither by name nor by designation, so a sorted list can be told
// from file order. The names mix upper and lower case for the filter tests, and two sets share a
// designation to give the sort a tie.
TLEList Sources()
{
    TLEList list;
    list.fileName = "/data/stations.tle";
    list.push_back({"ISS (ZARYA)", ISS1, ISS2});
    list.push_back({"zeta sat", NEW1, ISS2});
    list.push_back({"Alpha", ISS1, ISS2});
    return list;
}

// Reads one column from top to bottom, so a comparison checks the order shown as well as the
// content.
std::vector<std::string> Rows(wxListCtrl* list, int col = 0)
{
    std::vector<std::string> out;
    for (long i = 0; i < list->GetItemCount(); ++i)
        out.push_back(list->GetItemText(i, col).utf8_string());
    return out;
}

class SatDialogs : public DialogTest {};

// SetValue is needed here: ChangeValue would alter the text without an event, and the list would
// keep its old rows.
void SetFilter(SatSelectDlg& dlg, const wxString& text)
{
    dlg.filterCtrl->SetValue(text); // sends the text event
}

} // namespace

// The source is assigned before InitDialog, which fills the list from it. The filters then run one
// after another on the same dialog, so a row hidden by one filter has to come back when the next
// one matches it.
TEST_F(SatDialogs, ChooserFilterIgnoresCaseBothWays)
{
    TLEList source = Sources();
    SatSelectDlg dlg(parent, "Select Satellite:");
    dlg.sourceList = &source;
    dlg.InitDialog();
    EXPECT_EQ(Rows(dlg.listCtrl), (std::vector<std::string>{"ISS (ZARYA)", "zeta sat", "Alpha"}));
    EXPECT_EQ(Rows(dlg.listCtrl, 1), (std::vector<std::string>{"1998-067A", "2020-001A", "1998-067A"}));
    SetFilter(dlg, "zarya");
    EXPECT_EQ(Rows(dlg.listCtrl), (std::vector<std::string>{"ISS (ZARYA)"}));
    // "zeta sat" was hidden by the previous filter, so this finds it only if the whole source is
    // searched again and not just the rows still shown.
    SetFilter(dlg, "ZETA");
    EXPECT_EQ(Rows(dlg.listCtrl), (std::vector<std::string>{"zeta sat"})) << "lower-case names are found too";
    // All three names contain the letter in one case or the other: ZARYA, sat and Alpha.
    SetFilter(dlg, "A");
    EXPECT_EQ(Rows(dlg.listCtrl), (std::vector<std::string>{"ISS (ZARYA)", "zeta sat", "Alpha"}));
    SetFilter(dlg, "nothing");
    EXPECT_EQ(dlg.listCtrl->GetItemCount(), 0);
    EXPECT_EQ(source.size(), 3u) << "the source is never changed";
}

// The handler is called directly with the column set in the event, which avoids having to aim a
// mouse click at the header.
TEST_F(SatDialogs, ChooserSortsAndClearingTheFilterRestoresFileOrder)
{
    TLEList source = Sources();
    SatSelectDlg dlg(parent, "Select Satellite:");
    dlg.sourceList = &source;
    dlg.InitDialog();
    wxListEvent click(wxEVT_LIST_COL_CLICK, ID_SATSELECT_LIST);
    click.m_col = 0;
    dlg.OnColumnClick(click);
    EXPECT_EQ(Rows(dlg.listCtrl), (std::vector<std::string>{"Alpha", "ISS (ZARYA)", "zeta sat"}))
        << "names sort without regard to case";
    click.m_col = 1;
    dlg.OnColumnClick(click);
    // Just the designations are compared, because two sets tie on 1998-067A and their order
    // between themselves is not fixed here.
    EXPECT_EQ(Rows(dlg.listCtrl, 1), (std::vector<std::string>{"1998-067A", "1998-067A", "2020-001A"}));
    // No name contains an x, so the list is emptied first. The rows that return are in file order,
    // not in the order of the last sort.
    SetFilter(dlg, "x");
    SetFilter(dlg, "");
    EXPECT_EQ(Rows(dlg.listCtrl), (std::vector<std::string>{"ISS (ZARYA)", "zeta sat", "Alpha"}));
}

// Runs the chooser modally in both selection modes. The lambda acts while the dialog is open, and
// the results are read after it has closed, from the dialog object that is still alive.
TEST_F(SatDialogs, ChooserSelectAllAndOkInShownOrder)
{
    TLEList source = Sources();
    {
        SatSelectDlg single(parent, "Select Satellite:");
        single.sourceList = &source;
        single.singleSelection = true;
        const int rc = RunModal(single, [&] {
            Key(&single, 'A', true);
            EXPECT_EQ(single.listCtrl->GetSelectedItemCount(), 0) << "Ctrl+A selects nothing with single selection";
            // The button state follows update-UI events, which normally arrive in idle time.
            // Sending them by hand makes the state current before it is checked, here and again
            // after the selection.
            single.UpdateWindowUI(wxUPDATE_UI_RECURSE);
            EXPECT_FALSE(single.okButton->IsEnabled()) << "OK needs a selection";
            // Row 2 is Alpha, since nothing has been sorted in this dialog.
            single.listCtrl->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            single.UpdateWindowUI(wxUPDATE_UI_RECURSE);
            EXPECT_TRUE(single.okButton->IsEnabled());
            Click(&single, wxID_OK);
        });
        EXPECT_EQ(rc, wxID_OK);
        ASSERT_EQ(single.resultList.size(), 1u);
        EXPECT_EQ(single.resultList.front().name, "Alpha");
        EXPECT_EQ(single.resultList.fileName, "/data/stations.tle");
    }
    SatSelectDlg multi(parent, "Select Satellite:");
    multi.sourceList = &source;
    const int rc = RunModal(multi, [&] {
        wxListEvent click(wxEVT_LIST_COL_CLICK, ID_SATSELECT_LIST);
        click.m_col = 0;
        // Sorting first makes the shown order differ from file order, so the names checked at the
        // end prove that the results follow the rows as shown.
        multi.OnColumnClick(click);
        multi.listCtrl->SetFocus();
        Key(&multi, 'A', true);
        EXPECT_EQ(multi.listCtrl->GetSelectedItemCount(), 3);
        Click(&multi, wxID_OK);
    });
    EXPECT_EQ(rc, wxID_OK);
    std::vector<std::string> names;
    for (const TLEData& set : multi.resultList)
        names.push_back(set.name.utf8_string());
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "ISS (ZARYA)", "zeta sat"}));
}

// Nothing in the lambda clicks OK, so the wxID_OK result can come only from the activation event
// at its end.
TEST_F(SatDialogs, ChooserActivationIsOkAndF1AsksTheParent)
{
    TLEList source = Sources();
    SatSelectDlg dlg(parent, "Select Satellite:");
    dlg.sourceList = &source;
    dlg.singleSelection = true;
    const int rc = RunModal(dlg, [&] {
        EXPECT_TRUE(Key(&dlg, WXK_F1));
        // Lets pending events run, so that the parent has received the help request before its
        // record is read.
        Settle();
        EXPECT_EQ(parent->ints, (std::vector<int>{0}));
        EXPECT_TRUE(dlg.IsModal()) << "the dialog stays open";
        dlg.listCtrl->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, ID_SATSELECT_LIST);
        activate.m_itemIndex = 1;
        activate.SetEventObject(dlg.listCtrl);
        // The event is given to the list's own handler and travels up to the dialog as a real
        // double click would.
        dlg.listCtrl->GetEventHandler()->ProcessEvent(activate);
    });
    EXPECT_EQ(rc, wxID_OK);
    ASSERT_EQ(dlg.resultList.size(), 1u);
    EXPECT_EQ(dlg.resultList.front().name, "zeta sat");
}

// ---- ground-track settings ----

namespace {

// The ISS epoch: 2008-09-20 12:25:40.104 UTC.
wxDateTime IssEpoch()
{
    Norad n;
    EXPECT_TRUE(n.SetTLE({"ISS (ZARYA)", ISS1, ISS2}));
    return n.GetEpoch();
}

// Gives the instant at which a UTC clock shows these fields. The constructor reads them as local
// time, so without the conversion the result would be off by the zone's offset. The month counts
// from 0: 8 is September.
wxDateTime Utc(int y, int mon0, int d, int h, int mi, int s)
{
    wxDateTime t(d, static_cast<wxDateTime::Month>(mon0), y, h, mi, s);
    return t.MakeFromTimezone(wxDateTime::UTC);
}

// Has to run before InitDialog or RunModal, because the dialog fills its fields from these members
// when it is initialised.
void Prepare(TLETrackSetDlg& dlg)
{
    dlg.tleData = {"ISS (ZARYA)", ISS1, ISS2};
    dlg.fileName = "stations.tle";
}

} // namespace

// The start is bounded by the epoch's UTC day, not by the epoch itself. 03:00 on 20 September is
// before 12:25:40 yet is kept, while a start 24 hours early falls on the 19th and is replaced by
// the epoch.
TEST_F(SatDialogs, SettingsShowTheSetAndBoundTheStart)
{
    const wxDateTime epoch = IssEpoch();
    struct Case { const char* what; wxDateTime in; wxDateTime shown; } cases[] = {
        {"unset", wxDateTime(), epoch},
        {"a day before the epoch", epoch - wxTimeSpan::Hours(24), epoch},
        {"hours before the epoch on its day", Utc(2008, 8, 20, 3, 0, 0), Utc(2008, 8, 20, 3, 0, 0)},
        {"after the epoch", Utc(2008, 8, 21, 23, 30, 15), Utc(2008, 8, 21, 23, 30, 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TLETrackSetDlg dlg(parent, wxID_ANY, "TLE Ground Track Settings");
        Prepare(dlg);
        dlg.trackStart = c.in;
        dlg.InitDialog();
        EXPECT_EQ(dlg.satNameText->GetValue(), "ISS (ZARYA)");
        EXPECT_EQ(dlg.satNumberText->GetValue(), "25544");
        EXPECT_EQ(dlg.designationText->GetValue(), "1998-067A");
        EXPECT_EQ(dlg.epochTextCtrl->GetValue(), "2008-09-20 12:25:40.104");
        EXPECT_EQ(dlg.fileNameText->GetValue(), "stations.tle");
        const wxDateTime expected = c.shown.IsValid() ? c.shown : epoch;
        // The pickers hold whole seconds of the UTC clock.
        EXPECT_EQ(dlg.PickedStart().GetValue() / 1000, expected.GetValue() / 1000)
            << dlg.PickedStart().FormatISOCombined() << " vs " << expected.FormatISOCombined();
        int h = -1, m = -1, s = -1;
        dlg.timePicker->GetTime(&h, &m, &s);
        const wxDateTime::Tm tm = expected.GetTm(wxDateTime::UTC);
        EXPECT_EQ(h, tm.hour);
        EXPECT_EQ(m, tm.min);
        // The case at 23:30:15 on the 21st shows a wrong conversion best: in a zone two hours
        // ahead of UTC the local date is already the 22nd.
        EXPECT_EQ(dlg.datePicker->GetValue().GetDay(), tm.mday);
    }
}

// Hours above 24 are cut to 24 while the minutes stay, so 30 h 15 min comes back as 24 h 15 min. A
// track length or a label step of zero in both fields is refused with its own message; zero in one
// field alone is accepted.
TEST_F(SatDialogs, SettingsOkChecksLengthAndStep)
{
    struct Case { int h, m, lm, ls; bool accepted; int hBack; const char* error; } cases[] = {
        {30, 15, 10, 0, true, 24, nullptr},
        {0, 30, 10, 0, true, 0, nullptr},
        {0, 0, 10, 0, false, 0, "Invalid track length settings."},
        {24, 0, 0, 30, true, 24, nullptr},
        {24, 0, 0, 0, false, 24, "Invalid label step settings."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << "h " << c.m << "m, label " << c.lm << "m " << c.ls << "s");
        TLETrackSetDlg dlg(parent, wxID_ANY, "TLE Ground Track Settings");
        Prepare(dlg);
        dlg.trackWidth = 2.5f;
        // A new capture for each case keeps an error from an earlier case out of this one's
        // checks.
        LogCapture log;
        const int rc = RunModal(dlg, [&] {
            dlg.hoursText->ChangeValue(wxString::Format("%d", c.h));
            dlg.minutesText->ChangeValue(wxString::Format("%d", c.m));
            dlg.labelMinutesText->ChangeValue(wxString::Format("%d", c.lm));
            dlg.labelSecondsText->ChangeValue(wxString::Format("%d", c.ls));
            Click(&dlg, wxID_OK);
            // A refused OK leaves the dialog open. Ending it here lets RunModal return, and the
            // cancel code then tells refusal from acceptance.
            if (dlg.IsModal())
                dlg.EndModal(wxID_CANCEL);
        });
        EXPECT_EQ(rc, c.accepted ? wxID_OK : wxID_CANCEL);
        if (c.accepted) {
            EXPECT_EQ(dlg.trackHours, c.hBack);
            EXPECT_EQ(dlg.trackMinutes, c.m);
            EXPECT_EQ(dlg.labelMinutes, c.lm);
            EXPECT_EQ(dlg.labelSeconds, c.ls);
            EXPECT_EQ(dlg.trackWidth, 2.0f) << "2.5 is shown as 2 and comes back as 2";
            EXPECT_TRUE(log.Texts(wxLOG_Error).empty()) << log.Dump();
        } else {
            EXPECT_TRUE(log.Has(wxLOG_Error, c.error)) << log.Dump();
        }
    }
}

// The starting values all differ from the defaults, so a field that the reset misses would show.
// wxID_APPLY is the Reset Defaults button and must not close the dialog.
TEST_F(SatDialogs, SettingsResetDefaultsAndF1)
{
    TLETrackSetDlg dlg(parent, wxID_ANY, "TLE Ground Track Settings");
    Prepare(dlg);
    dlg.trackStart = Utc(2008, 8, 22, 1, 2, 3);
    dlg.trackHours = 5;
    dlg.trackMinutes = 7;
    dlg.labelMinutes = 1;
    dlg.labelSeconds = 9;
    dlg.trackWidth = 6;
    dlg.trackColour = wxColour(1, 2, 3);
    const int rc = RunModal(dlg, [&] {
        EXPECT_EQ(dlg.widthSpin->GetValue(), 6);
        EXPECT_EQ(dlg.colourSwatch->GetBackgroundColour(), wxColour(1, 2, 3));
        EXPECT_TRUE(Key(&dlg, WXK_F1));
        Settle();
        EXPECT_EQ(parent->ints, (std::vector<int>{0}));
        Click(&dlg, wxID_APPLY);
        EXPECT_TRUE(dlg.IsModal());
        EXPECT_EQ(dlg.hoursText->GetValue(), "24");
        EXPECT_EQ(dlg.minutesText->GetValue(), "0");
        EXPECT_EQ(dlg.labelMinutesText->GetValue(), "10");
        EXPECT_EQ(dlg.labelSecondsText->GetValue(), "0");
        EXPECT_EQ(dlg.widthSpin->GetValue(), 2);
        EXPECT_EQ(dlg.colourSwatch->GetBackgroundColour(), wxColour(0, 255, 0));
        Click(&dlg, wxID_OK);
    });
    EXPECT_EQ(rc, wxID_OK);
    // The start was set to 22 September; the reset moved it back to the epoch, and OK copied it
    // out. Whole seconds are compared because the pickers lose the fraction.
    EXPECT_EQ(dlg.trackStart.GetValue() / 1000, IssEpoch().GetValue() / 1000);
    EXPECT_EQ(dlg.trackColour, wxColour(0, 255, 0));

    // A set that does not parse: empty fields, and Reset Defaults resets only
    // width and colour.
    TLETrackSetDlg bad(parent, wxID_ANY, "TLE Ground Track Settings");
    bad.tleData = {"BROKEN", "1 nonsense", "2 nonsense"};
    bad.trackHours = 5;
    bad.trackWidth = 6;
    bad.InitDialog();
    EXPECT_EQ(bad.satNameText->GetValue(), "");
    EXPECT_EQ(bad.epochTextCtrl->GetValue(), "");
    // The dialog is initialised but never shown modally, which is enough for the button's handler
    // to run.
    Click(&bad, wxID_APPLY);
    EXPECT_EQ(bad.hoursText->GetValue(), "5");
    EXPECT_EQ(bad.widthSpin->GetValue(), 2);
}
