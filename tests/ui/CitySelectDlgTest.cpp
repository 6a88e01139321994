// The city chooser under a display: rows built from a point list, sorting by
// column whatever the locale, the chosen row's location, both modes, Escape,
// Ctrl+A and F1.
#include "common/DialogTestSupport.h"
#include "common/LogCapture.h"

#include <CitySelectDlg.h>
#include <Plotbook.h>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/listctrl.h>

#include <clocale>
#include <string>
#include <vector>

// Makes wxApp the application class without defining main(), which the test program gets
// elsewhere. A second main() here would clash with it.
wxIMPLEMENT_APP_NO_MAIN(wxApp);

using namespace dlgtest;

namespace {

// The wxString around the macro is needed: two string literals cannot be joined with +.
const wxString Fixture = wxString(PBF_TEST_DATA_DIR) + "/cities/chooser.plotbook";

// The dialogs hold only a pointer to points. They are locals of the test bodies, so they are gone
// before the fixture and its list are destroyed.
class Chooser : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a list
        // that was not loaded.
        ASSERT_TRUE(points.LoadData(Fixture, false));
    }
    // Runs after the locals of the test body, the dialogs among them, have been destroyed.
    void TearDown() override { Settle(); }

    // Column texts of every row, top to bottom.
    static std::vector<wxString> Column(const CitySelectDlg& dlg, int col)
    {
        std::vector<wxString> out;
        for (long i = 0; i < dlg.list->GetItemCount(); ++i)
            out.push_back(dlg.list->GetItemText(i, col));
        return out;
    }
    // Sends the event of a click on the column header. ProcessEvent handles it before returning,
    // so the rows can be read straight afterwards.
    static void SortBy(CitySelectDlg& dlg, int col)
    {
        wxListEvent e(wxEVT_LIST_COL_CLICK, ID_CITY_LIST);
        e.SetColumn(col);
        e.SetEventObject(dlg.list);
        dlg.list->GetEventHandler()->ProcessEvent(e);
    }
    static void Select(CitySelectDlg& dlg, long row)
    {
        dlg.list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    // Finds the first row whose city text matches exactly, case included, or gives -1. Callers
    // check for -1 before using the row.
    static long RowOf(const CitySelectDlg& dlg, const wxString& city)
    {
        for (long i = 0; i < dlg.list->GetItemCount(); ++i)
            if (dlg.list->GetItemText(i, 0) == city) return i;
        return -1;
    }

    Plotbook points;
};

// Converts explicitly from UTF-8, because the implicit conversion from a narrow string follows the
// current locale, and some tests switch that to "C".
std::vector<wxString> Utf8(std::initializer_list<const char*> texts)
{
    std::vector<wxString> out;
    for (const char* t : texts) out.push_back(wxString::FromUTF8(t));
    return out;
}

TEST_F(Chooser, SplitListShowsCityAndCountryWithoutRepeatsOrEmptyCities)
{
    CitySelectDlg dlg(nullptr, "Select City:");
    // The source must be set before InitDialog, which builds the rows from it.
    dlg.source = &points;
    dlg.InitDialog();

    ASSERT_EQ(dlg.list->GetColumnCount(), 2);
    wxListItem head;
    head.SetMask(wxLIST_MASK_TEXT);
    dlg.list->GetColumn(0, head);
    EXPECT_EQ(head.GetText(), "City");
    dlg.list->GetColumn(1, head);
    EXPECT_EQ(head.GetText(), "Country");
    EXPECT_EQ(dlg.GetTitle(), "Select City:");

    // 13 labelled points: one exact repeat goes, ", Nowhere" has no city.
    EXPECT_EQ(dlg.list->GetItemCount(), 11);
    const long home = RowOf(dlg, "Home");
    ASSERT_GE(home, 0);
    // A label without a comma is all city, and the country stays empty.
    EXPECT_EQ(dlg.list->GetItemText(home, 1), "");
    // The label is split at its last comma: "Paris, Texas, USA" gives the city "Paris, Texas" and
    // the country "USA".
    const long texas = RowOf(dlg, "Paris, Texas");
    ASSERT_GE(texas, 0);
    EXPECT_EQ(dlg.list->GetItemText(texas, 1), "USA");
    int paris = 0, berlin = 0;
    for (const wxString& c : Column(dlg, 0)) {
        paris += c == "Paris";
        berlin += c == "Berlin";
    }
    EXPECT_EQ(paris, 2);   // same name, two places: both kept
    EXPECT_EQ(berlin, 1);  // the same place twice: one row

    // Results start reset; OK waits for a selection.
    EXPECT_FALSE(dlg.has1);
    EXPECT_FALSE(dlg.has2);
    // -999 lies outside the range of latitudes and longitudes, so it cannot be mistaken for a
    // place.
    EXPECT_EQ(dlg.lat1, -999.0);
    EXPECT_EQ(dlg.lon2, -999.0);
    EXPECT_EQ(dlg.height1, NO_ALTITUDE);
    EXPECT_TRUE(dlg.okButton->IsShown());
    EXPECT_FALSE(dlg.setPoint1Button->IsShown());
    EXPECT_FALSE(dlg.setPoint2Button->IsShown());
    // The buttons are enabled through update events, which normally arrive in idle time. No event
    // loop runs here, so they are sent by hand before each look at the state.
    dlg.UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(dlg.okButton->IsEnabled());
    Select(dlg, 0);
    dlg.UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(dlg.okButton->IsEnabled());
}

TEST_F(Chooser, UnsplitListShowsWholeLabelsAndNamesTheSourceInTheTitle)
{
    CitySelectDlg dlg(nullptr, "Select City:");
    dlg.source = &points;
    // Like the source, the mode and the source name are set before InitDialog, since they decide
    // the columns and the title.
    dlg.splitCountry = false;
    dlg.sourceName = "chooser.plotbook";
    dlg.InitDialog();
    ASSERT_EQ(dlg.list->GetColumnCount(), 1);
    wxListItem head;
    head.SetMask(wxLIST_MASK_TEXT);
    dlg.list->GetColumn(0, head);
    EXPECT_EQ(head.GetText(), "Location");
    EXPECT_EQ(dlg.GetTitle(), "Select Location : chooser.plotbook");
    EXPECT_GE(RowOf(dlg, "Paris, Texas, USA"), 0);
    EXPECT_GE(RowOf(dlg, ", Nowhere"), 0);
    // One more row than in the split list: of the 13 labels only the repeat goes, because ",
    // Nowhere" counts as a whole label here.
    EXPECT_EQ(dlg.list->GetItemCount(), 12);
}

// In a plain C locale a narrow conversion turns every non-ASCII name into
// nothing; the sort must still place them by their letters.
TEST_F(Chooser, ColumnSortsFoldCaseAndAccentsInTheCLocale)
{
    // Called with a null pointer, setlocale only reports the current locale. The answer is copied
    // into a string, since a later call may overwrite the buffer it points to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");

    CitySelectDlg dlg(nullptr, "Select City:");
    dlg.source = &points;
    dlg.InitDialog();

    // The empty country comes first, "Österreich" falls under O between Iceland and Sweden, and
    // the Cyrillic name follows the Latin ones.
    SortBy(dlg, 1);
    EXPECT_EQ(Column(dlg, 1),
              Utf8({"", "Australia", "France", "France", "Germany", "Iceland", "Österreich",
                    "Sweden", "Switzerland", "USA", "Россия"}));
    // "Ängelholm" sorts under A and "Ísafjörður" under I, while lower-case "sydney" stands between
    // Paris and Wien instead of after all the capitals.
    SortBy(dlg, 0);
    EXPECT_EQ(Column(dlg, 0),
              Utf8({"Ängelholm", "Berlin", "Home", "Ísafjörður", "Paris", "Paris",
                    "Paris, Texas", "sydney", "Wien", "Zürich", "Москва"}));

    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // checks above are EXPECTs, which do not leave the function early.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(ChooserNames, CompareWithCaseAndAccentsFoldedIncludingNonAscii)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    // The result is negative, zero or positive, as with strcmp; the checks rely on the sign and
    // not on a particular value.
    const auto cmp = [](const char* a, const char* b) {
        return CitySelectDlg::CompareNames(wxString::FromUTF8(a), wxString::FromUTF8(b));
    };
    EXPECT_EQ(cmp("ÄNGELHOLM", "ängelholm"), 0);
    EXPECT_EQ(cmp("МОСКВА", "москва"), 0);
    EXPECT_GT(cmp("berlin", "Athens"), 0);
    // Accents are folded for the first order: a reader looks for "Ä" under
    // "A" and for "São Luís" between "Santiago" and "Sydney".
    EXPECT_GT(cmp("Zürich", "Ängelholm"), 0);
    EXPECT_GT(cmp("São Luís", "Santiago"), 0);
    EXPECT_LT(cmp("São Luís", "Sydney"), 0);
    EXPECT_LT(cmp("Sao Luis", "São Luís"), 0);  // then accents decide
    // Case never decides, not even as a last resort: against capitals without accents it is the
    // accents that put "São Luís" second.
    EXPECT_GT(cmp("São Luís", "SAO LUIS"), 0);
    EXPECT_NE(cmp("Москва", "Ísafjörður"), 0);  // never both "empty"
    EXPECT_LT(cmp("Paris", "Paris, Texas"), 0);  // the shorter prefix first
    EXPECT_EQ(cmp("", ""), 0);
    std::setlocale(LC_ALL, saved.c_str());
}

TEST_F(Chooser, OkTakesTheLocationOfTheRowChosenWhateverTheSortOrder)
{
    CitySelectDlg dlg(nullptr, "Select City:");
    dlg.source = &points;
    dlg.InitDialog();
    // Sorting by country and then by city puts the rows in two different orders. A row number
    // taken for an index into the unsorted entries would give the wrong place in at least one of
    // them.
    for (int col : {1, 0}) {
        SortBy(dlg, col);
        for (long row = 0; row < dlg.list->GetItemCount(); ++row) {
            Select(dlg, row);
            Click(&dlg, wxID_OK);
            ASSERT_TRUE(dlg.has1);
            // selectedIndex leads to the entry behind the row. Its texts are compared with those
            // on screen, and its coordinates with the result.
            const CityPoint* e = dlg.EntryAt(dlg.selectedIndex);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(dlg.name1, dlg.list->GetItemText(row, 0));
            EXPECT_EQ(e->country, dlg.list->GetItemText(row, 1));
            EXPECT_EQ(dlg.lat1, e->lat);
            EXPECT_EQ(dlg.lon1, e->lon);
            // The row is deselected so that the next round starts without a selection.
            dlg.list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
        }
    }
    // The row of a non-ASCII name gives that place.
    const long moscow = RowOf(dlg, wxString::FromUTF8("Москва"));
    ASSERT_GE(moscow, 0);
    Select(dlg, moscow);
    Click(&dlg, wxID_OK);
    EXPECT_DOUBLE_EQ(dlg.lat1, 55.7558);
    EXPECT_DOUBLE_EQ(dlg.lon1, 37.6173);
    EXPECT_EQ(dlg.height1, NO_ALTITUDE);
}

TEST_F(Chooser, DoubleClickClosesWithOkAndThatRow)
{
    CitySelectDlg dlg(nullptr, "Select City:");
    dlg.source = &points;
    // The callback acts while the dialog is open, and the code that closed the dialog comes back
    // as rc.
    const int rc = RunModal(dlg, [&] {
        const long row = RowOf(dlg, "Home");
        Select(dlg, row);
        wxListEvent e(wxEVT_LIST_ITEM_ACTIVATED, ID_CITY_LIST);
        e.m_itemIndex = row;
        e.SetEventObject(dlg.list);
        dlg.list->GetEventHandler()->ProcessEvent(e);
    });
    EXPECT_EQ(rc, wxID_OK);
    EXPECT_TRUE(dlg.has1);
    EXPECT_EQ(dlg.name1, "Home");
    EXPECT_DOUBLE_EQ(dlg.lat1, 10.0);
    EXPECT_DOUBLE_EQ(dlg.lon1, 20.0);
}

TEST_F(Chooser, EscapeCancelsAndKeepsTheResultsReset)
{
    CitySelectDlg dlg(nullptr, "Select City:");
    dlg.source = &points;
    // Stale results are planted before the dialog opens. They must be reset even though it is
    // cancelled.
    dlg.has1 = true;
    dlg.lat1 = 5.0;
    const int rc = RunModal(dlg, [&] {
        // A selection alone must not write a result, so a row is chosen before Escape.
        Select(dlg, 0);
        EXPECT_TRUE(Key(&dlg, WXK_ESCAPE));
    });
    EXPECT_EQ(rc, wxID_CANCEL);
    EXPECT_FALSE(dlg.has1);
    EXPECT_FALSE(dlg.has2);
    EXPECT_EQ(dlg.lat1, -999.0);
    EXPECT_EQ(dlg.lon1, -999.0);
}

TEST_F(Chooser, TwoPointModeSetsOnlyThePointAskedFor)
{
    CitySelectDlg dlg(nullptr, "Select City:");
    dlg.source = &points;
    dlg.twoPointMode = true;
    const int rc = RunModal(dlg, [&] {
        EXPECT_FALSE(dlg.okButton->IsShown());
        EXPECT_TRUE(dlg.setPoint1Button->IsShown());
        // Unlike OK, this button is enabled without a selection, so its handler has to cope with
        // there being none.
        EXPECT_TRUE(dlg.setPoint2Button->IsEnabled());
        dlg.UpdateWindowUI(wxUPDATE_UI_RECURSE);
        EXPECT_FALSE(dlg.okButton->IsEnabled());
        // Without a selection nothing is taken and the dialog stays.
        Click(&dlg, ID_SET_POINT2);
        EXPECT_FALSE(dlg.has2);
        // Works only if the click above left the dialog open. The second click has a row to take
        // and closes it with wxID_OK.
        Select(dlg, RowOf(dlg, "Wien"));
        Click(&dlg, ID_SET_POINT2);
    });
    EXPECT_EQ(rc, wxID_OK);
    EXPECT_TRUE(dlg.has2);
    EXPECT_FALSE(dlg.has1);
    EXPECT_DOUBLE_EQ(dlg.lat2, 48.2082);
    EXPECT_DOUBLE_EQ(dlg.lon2, 16.3738);
    EXPECT_EQ(dlg.name2, "Wien");
    // Point 1 keeps its reset value, so the caller can tell from has1 and has2 which point to
    // change.
    EXPECT_EQ(dlg.lat1, -999.0);
}

TEST_F(Chooser, CtrlASelectsEveryRowInTurnOnlyWithoutSingleSelection)
{
    CitySelectDlg dlg(nullptr, "Select City:");
    dlg.source = &points;
    dlg.InitDialog();
    EXPECT_FALSE(Key(&dlg, 'A', true));  // passed on
    EXPECT_EQ(dlg.list->GetSelectedItemCount(), 0);

    // Changed after InitDialog and still obeyed, so the flag is read when the key arrives.
    dlg.singleSelection = false;
    EXPECT_TRUE(Key(&dlg, 'A', true));
    // The list keeps single selection, so the last row ends up selected.
    EXPECT_EQ(dlg.list->GetSelectedItemCount(), 1);
    // Starting from -1 searches from the first row. Rows count from 0, so the last one is the
    // count less one.
    EXPECT_EQ(dlg.list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED),
              dlg.list->GetItemCount() - 1);
}

TEST_F(Chooser, F1AsksTheParentForHelpAndOtherKeysPassOn)
{
    // Created with new and released through Destroy(), as wxWidgets expects of a top-level window.
    // The dialog sits in an inner scope so that it goes first; a parent deletes its remaining
    // children, which must not happen to an object on the stack.
    auto* parent = new HelpRecorder();
    {
        CitySelectDlg dlg(parent, "Select City:");
        dlg.source = &points;
        dlg.InitDialog();
        EXPECT_TRUE(Key(&dlg, WXK_F1));
        EXPECT_FALSE(Key(&dlg, 'x'));
        // Pending events are handled before counting, so a second request, caused by the 'x' key
        // for instance, would show up.
        Settle();
        ASSERT_EQ(parent->ints.size(), 1u);
        EXPECT_EQ(parent->ints[0], 0);
    }
    {
        CitySelectDlg orphan(nullptr, "Select City:");
        orphan.source = &points;
        orphan.InitDialog();
        EXPECT_TRUE(Key(&orphan, WXK_F1));  // consumed, nowhere to go
    }
    parent->Destroy();
}

TEST(ChooserEmpty, SourceWithoutLabelsGivesNoRowsAndOkStaysDisabled)
{
    Plotbook bare;
    // One point without a label and one break: neither may become a row.
    bare.push_back(MapPoint(1.0, 2.0));
    bare.AddBreak();
    CitySelectDlg dlg(nullptr, "Select City:");
    dlg.source = &bare;
    const int rc = RunModal(dlg, [&] {
        EXPECT_EQ(dlg.list->GetItemCount(), 0);
        dlg.UpdateWindowUI(wxUPDATE_UI_RECURSE);
        EXPECT_FALSE(dlg.okButton->IsEnabled());
        // Escape still closes the dialog when there is nothing to choose from.
        Key(&dlg, WXK_ESCAPE);
    });
    EXPECT_EQ(rc, wxID_CANCEL);
    EXPECT_FALSE(dlg.has1);
}

}  // namespace
