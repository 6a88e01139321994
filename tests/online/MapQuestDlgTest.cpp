// The static-map options dialog under a display: what it shows for the
// values it is given, when the scale-bar position can be chosen, what OK
// hands back, and F1.
#include "common/DialogTestSupport.h"

#include "MapQuestDlg.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>

wxIMPLEMENT_APP_NO_MAIN(wxApp);

using namespace dlgtest;

namespace {

// A click on a radio button or the check box as the user makes it: the
// control changes, then its event reaches the dialog.
void Choose(wxRadioButton* r)
{
    r->SetValue(true);
    wxCommandEvent e(wxEVT_RADIOBUTTON, r->GetId());
    e.SetEventObject(r);
    e.SetInt(1);
    r->ProcessWindowEvent(e);
}

void Tick(wxCheckBox* c, bool on)
{
    c->SetValue(on);
    wxCommandEvent e(wxEVT_CHECKBOX, c->GetId());
    e.SetEventObject(c);
    e.SetInt(on);
    c->ProcessWindowEvent(e);
}

// The owner's side: values in, the dialog shown, values read back after OK only.
struct Owner {
    int mapType;
    int scaleBar;
};

class MapQuestDialog : public DialogTest {
protected:
    // Runs the dialog for owner, doing `clicks` inside it, then ending with
    // `endId`; returns the modal result.
    int Run(Owner& owner, const std::function<void(MapQuestDlg&)>& clicks, int endId = wxID_OK)
    {
        MapQuestDlg dlg(parent, "MapQuest Options");
        dlg.mapType = owner.mapType;
        dlg.scaleBar = owner.scaleBar;
        const int rc = RunModal(dlg, [&] {
            dlg.UpdateWindowUI(wxUPDATE_UI_RECURSE);
            clicks(dlg);
            Click(&dlg, endId);
        });
        if (rc == wxID_OK) {
            owner.mapType = dlg.mapType;
            owner.scaleBar = dlg.scaleBar;
        }
        return rc;
    }
};

TEST_F(MapQuestDialog, LooksAsTheOptionsDialog)
{
    MapQuestDlg dlg(parent, "MapQuest Options");
    EXPECT_EQ(dlg.GetTitle(), "MapQuest Options");
    EXPECT_EQ(dlg.radioDefault->GetLabel(), "Default");
    EXPECT_EQ(dlg.radioHybrid->GetLabel(), "Hybrid");
    EXPECT_EQ(dlg.checkScaleBar->GetLabel(), "Show a scale bar");
    EXPECT_TRUE(dlg.radioDefault->HasFlag(wxRB_GROUP));
    EXPECT_TRUE(dlg.radioTop->HasFlag(wxRB_GROUP));
    EXPECT_EQ(dlg.buttonOK->GetId(), wxID_OK);
    EXPECT_EQ(dlg.buttonCancel->GetId(), wxID_CANCEL);
    EXPECT_EQ(dlg.mapType, 0);
    EXPECT_EQ(dlg.scaleBar, 0);
    // The event table's ranges rely on consecutive ids.
    const wxWindowID ids[] = {ID_MAPTYPE_DEFAULT, ID_MAPTYPE_DARK, ID_MAPTYPE_LIGHT, ID_MAPTYPE_SATELLITE,
                              ID_MAPTYPE_HYBRID, ID_SCALEBAR_TOP, ID_SCALEBAR_BOTTOM, ID_SCALEBAR_SHOW};
    for (size_t i = 1; i < std::size(ids); ++i) EXPECT_EQ(ids[i], ids[i - 1] + 1);
}

// The title bar shows the whole title beside the window manager's icon and
// buttons: the window is wider than the title in a bold, larger face by
// room for at least three buttons; a longer title widens it further, and
// the controls still fit.
TEST_F(MapQuestDialog, WideEnoughForItsTitle)
{
    for (const char* title : {"MapQuest Options", "MapQuest Options of a rather long title bar"}) {
        MapQuestDlg dlg(parent, title);
        const wxFont titleFont = dlg.GetFont().Bold().Scaled(1.2f);
        int extent = 0, height = 0;
        dlg.GetTextExtent(title, &extent, &height, nullptr, nullptr, &titleFont);
        EXPECT_GE(dlg.GetSize().x, extent + 3 * 24) << title;
        EXPECT_GE(dlg.GetMinSize().x, extent + 3 * 24) << title;
        EXPECT_GE(dlg.GetClientSize().x, dlg.GetSizer()->GetMinSize().x) << title;
    }
}

TEST_F(MapQuestDialog, ShowsTheValuesItIsGiven)
{
    struct Case {
        int mapType, scaleBar;
        wxRadioButton* MapQuestDlg::*type;
        bool ticked;
        wxRadioButton* MapQuestDlg::*position;
    };
    const Case cases[] = {
        {0, 0, &MapQuestDlg::radioDefault, false, &MapQuestDlg::radioTop},
        {1, 1, &MapQuestDlg::radioDark, true, &MapQuestDlg::radioTop},
        {2, 2, &MapQuestDlg::radioLight, true, &MapQuestDlg::radioBottom},
        {3, 2, &MapQuestDlg::radioSatellite, true, &MapQuestDlg::radioBottom},
        {4, 1, &MapQuestDlg::radioHybrid, true, &MapQuestDlg::radioTop},
        {7, 0, &MapQuestDlg::radioDefault, false, &MapQuestDlg::radioTop},
        {-1, 5, &MapQuestDlg::radioDefault, true, &MapQuestDlg::radioTop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mapType << "/" << c.scaleBar);
        Owner owner{c.mapType, c.scaleBar};
        Run(owner, [&](MapQuestDlg& dlg) {
            EXPECT_TRUE((dlg.*c.type)->GetValue());
            EXPECT_EQ(dlg.checkScaleBar->GetValue(), c.ticked);
            EXPECT_TRUE((dlg.*c.position)->GetValue());
            // The position can be chosen exactly while the box is ticked.
            EXPECT_EQ(dlg.radioTop->IsEnabled(), c.ticked);
            EXPECT_EQ(dlg.radioBottom->IsEnabled(), c.ticked);
            EXPECT_TRUE(dlg.radioDefault->IsEnabled());
            EXPECT_TRUE(dlg.checkScaleBar->IsEnabled());
        }, wxID_CANCEL);
    }
}

TEST_F(MapQuestDialog, OkHandsBackWhatWasChosen)
{
    struct Case {
        const char* what;
        Owner in;
        std::function<void(MapQuestDlg&)> clicks;
        Owner out;
    };
    const Case cases[] = {
        {"nothing changed, no bar", {0, 0}, [](MapQuestDlg&) {}, {0, 0}},
        {"nothing changed, bar at the bottom", {3, 2}, [](MapQuestDlg&) {}, {3, 2}},
        {"ticked alone gives the top", {0, 0}, [](MapQuestDlg& d) { Tick(d.checkScaleBar, true); }, {0, 1}},
        {"ticked, then bottom", {0, 0},
         [](MapQuestDlg& d) {
             Tick(d.checkScaleBar, true);
             Choose(d.radioBottom);
         },
         {0, 2}},
        {"bottom, then cleared", {1, 1},
         [](MapQuestDlg& d) {
             Choose(d.radioBottom);
             Tick(d.checkScaleBar, false);
         },
         {1, 0}},
        {"an unknown type is kept", {7, 0}, [](MapQuestDlg&) {}, {7, 0}},
        {"an unknown type clicked to Default", {7, 0}, [](MapQuestDlg& d) { Choose(d.radioDefault); }, {0, 0}},
        {"each type", {0, 0},
         [](MapQuestDlg& d) {
             Choose(d.radioDark);
             EXPECT_EQ(d.mapType, 1);
             Choose(d.radioLight);
             EXPECT_EQ(d.mapType, 2);
             Choose(d.radioHybrid);
             EXPECT_EQ(d.mapType, 4);
             Choose(d.radioSatellite);
         },
         {3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Owner owner = c.in;
        EXPECT_EQ(Run(owner, c.clicks), wxID_OK);
        EXPECT_EQ(owner.mapType, c.out.mapType);
        EXPECT_EQ(owner.scaleBar, c.out.scaleBar);
    }
}

TEST_F(MapQuestDialog, TickingEnablesThePositionAtOnce)
{
    Owner owner{0, 0};
    Run(owner, [](MapQuestDlg& d) {
        EXPECT_FALSE(d.radioTop->IsEnabled());
        Tick(d.checkScaleBar, true);
        d.UpdateWindowUI(wxUPDATE_UI_RECURSE);
        EXPECT_TRUE(d.radioTop->IsEnabled());
        EXPECT_TRUE(d.radioBottom->IsEnabled());
        Tick(d.checkScaleBar, false);
        d.UpdateWindowUI(wxUPDATE_UI_RECURSE);
        EXPECT_FALSE(d.radioBottom->IsEnabled());
    });
}

TEST_F(MapQuestDialog, CancelLeavesTheOwnersValues)
{
    Owner owner{2, 2};
    const int rc = Run(owner, [](MapQuestDlg& d) {
        Choose(d.radioHybrid);
        Tick(d.checkScaleBar, false);
    }, wxID_CANCEL);
    EXPECT_EQ(rc, wxID_CANCEL);
    EXPECT_EQ(owner.mapType, 2);
    EXPECT_EQ(owner.scaleBar, 2);
}

TEST_F(MapQuestDialog, F1AsksTheParentForHelp)
{
    Owner owner{0, 0};
    Run(owner, [](MapQuestDlg& d) {
        EXPECT_TRUE(Key(&d, WXK_F1));
        EXPECT_FALSE(Key(&d, 'A'));
    });
    Settle();
    ASSERT_EQ(parent->ints.size(), 1u);
    EXPECT_EQ(parent->ints[0], 0);
}

}  // namespace
