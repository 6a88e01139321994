// The "Set View Location" dialog under a display: its fields and their
// validators, the three ways to pick a place through the chooser, the help
// requests each of them forwards, and the caller's OK and Cancel.
#include "common/DialogTestSupport.h"
#include "common/LogCapture.h"

#include <CitySelectDlg.h>
#include <LocationDlg.h>
#include <Plotbook.h>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/validate.h>

wxIMPLEMENT_APP_NO_MAIN(wxApp);

using namespace dlgtest;

namespace {

const wxString DataDir = wxString(PBF_TEST_DATA_DIR) + "/cities/";
const wxString MajorCities = wxString(PBF_PROGRAM_DIR) + "/majorcities.txt";

// The help topic the main window opens for a help request while the
// location dialog (topic 4) is up: a chooser's kind of list above 0 gives
// that kind + 14.
int TopicFor(int pickMode) { return pickMode > 0 ? pickMode + 14 : 4; }

// Inside the chooser that is open now: optionally F1, then the row of the
// given city is chosen with OK (or Cancel when city is empty).
void ActInChooser(LocationDlg& loc, const wxString& city, bool pressF1, bool* seen = nullptr)
{
    wxTheApp->CallAfter([&loc, city, pressF1, seen] {
        CitySelectDlg* chooser = FindModal<CitySelectDlg>();
        if (seen) *seen = chooser != nullptr;
        if (!chooser) return;
        if (pressF1) {
            Key(chooser, WXK_F1);
            // The request reaches the location dialog while the chooser is up.
            loc.GetEventHandler()->ProcessPendingEvents();
        }
        if (city.empty()) {
            Click(chooser, wxID_CANCEL);
            return;
        }
        for (long i = 0; i < chooser->list->GetItemCount(); ++i)
            if (chooser->list->GetItemText(i, 0) == city)
                chooser->list->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        Click(chooser, wxID_OK);
    });
}

class Location : public DialogTest {};

TEST_F(Location, FieldsShowTheMembersAndValidatorsRefuseBadInput)
{
    LocationDlg dlg(parent, "Set View Location");
    dlg.lat = -33.8688;
    dlg.lon = 151.2093;
    dlg.zoom = 3;
    dlg.InitDialog();
    EXPECT_EQ(dlg.latitudeText->GetValue(), "-33.8688");
    EXPECT_EQ(dlg.longitudeText->GetValue(), "151.2093");
    EXPECT_EQ(dlg.zoomText->GetValue(), "3");

    // Typing: letters never, a minus sign in the coordinates but not the zoom.
    dlg.zoomText->ChangeValue("");
    EXPECT_TRUE(TypeRefused(dlg.zoomText, '-'));
    EXPECT_TRUE(TypeRefused(dlg.zoomText, 'x'));
    EXPECT_FALSE(TypeRefused(dlg.zoomText, '5'));
    dlg.latitudeText->ChangeValue("");
    EXPECT_TRUE(TypeRefused(dlg.latitudeText, 'N'));
    EXPECT_FALSE(TypeRefused(dlg.latitudeText, '-'));

    // Pasted text that is no number, or a negative zoom, is not taken.
    dlg.latitudeText->ChangeValue("north");
    dlg.zoomText->ChangeValue("3");
    EXPECT_FALSE(dlg.TransferDataFromWindow());
    EXPECT_DOUBLE_EQ(dlg.lat, -33.8688);
    dlg.latitudeText->ChangeValue("12.5");
    dlg.zoomText->ChangeValue("-1");
    EXPECT_FALSE(dlg.TransferDataFromWindow());
    EXPECT_EQ(dlg.zoom, 3);
    dlg.zoomText->ChangeValue("6");
    EXPECT_TRUE(dlg.TransferDataFromWindow());
    EXPECT_DOUBLE_EQ(dlg.lat, 12.5);
    EXPECT_EQ(dlg.zoom, 6);
}

TEST_F(Location, CurrentPointListIsEnabledOnlyWithPoints)
{
    Plotbook list;
    LocationDlg dlg(parent, "Set View Location");
    dlg.InitDialog();
    dlg.UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(dlg.currentPointsButton->IsEnabled());
    dlg.points = &list;
    dlg.UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(dlg.currentPointsButton->IsEnabled());
    list.push_back(MapPoint(1.0, 2.0, NO_ALTITUDE, POINT_MARKED, "Here"));
    dlg.UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(dlg.currentPointsButton->IsEnabled());
}

TEST_F(Location, ChoosingFromThePointListReplacesTheCoordinatesAndKeepsTheTypedZoom)
{
    Plotbook list;
    ASSERT_TRUE(list.LoadData(DataDir + "chooser.plotbook", false));
    LocationDlg dlg(parent, "Set View Location");
    dlg.lat = 1.0;
    dlg.lon = 2.0;
    dlg.zoom = 1;
    dlg.points = &list;
    const int rc = RunModal(dlg, [&] {
        dlg.latitudeText->ChangeValue("45");
        dlg.zoomText->ChangeValue("6");
        ActInChooser(dlg, "Home", true);
        Click(&dlg, ID_CURRENT_POINTS);
        EXPECT_EQ(dlg.latitudeText->GetValue(), "10");
        EXPECT_EQ(dlg.longitudeText->GetValue(), "20");
        EXPECT_EQ(dlg.zoomText->GetValue(), "6");
        EXPECT_EQ(dlg.pickMode, 0);
        Click(&dlg, wxID_OK);
    });
    EXPECT_EQ(rc, wxID_OK);
    EXPECT_DOUBLE_EQ(dlg.lat, 10.0);
    EXPECT_DOUBLE_EQ(dlg.lon, 20.0);
    EXPECT_EQ(dlg.zoom, 6);
    Settle();
    // F1 in the chooser over the current point list: the dialog's own topic.
    ASSERT_EQ(parent->ints.size(), 1u);
    EXPECT_EQ(TopicFor(parent->ints[0]), 4);
}

TEST_F(Location, MajorCityPicksFromTheListBesideTheProgram)
{
    LocationDlg dlg(parent, "Set View Location");
    dlg.majorCitiesFile = MajorCities;
    dlg.zoom = 2;
    const int rc = RunModal(dlg, [&] {
        ActInChooser(dlg, "Canberra", true);
        Click(&dlg, ID_MAJOR_CITY);
        EXPECT_EQ(dlg.pickMode, 0);
        EXPECT_FALSE(wxIsBusy());
        Click(&dlg, wxID_OK);
    });
    EXPECT_EQ(rc, wxID_OK);
    EXPECT_NEAR(dlg.lat, -35.2809, 1e-9);
    EXPECT_NEAR(dlg.lon, 149.13, 1e-9);
    EXPECT_EQ(dlg.zoom, 2);
    Settle();
    ASSERT_EQ(parent->ints.size(), 1u);
    EXPECT_EQ(TopicFor(parent->ints[0]), 15);
}

TEST_F(Location, AMissingMajorCityListDoesNothing)
{
    LocationDlg dlg(parent, "Set View Location");
    dlg.majorCitiesFile = DataDir + "no-such-majorcities.txt";
    dlg.lat = 7.0;
    bool chooserSeen = false;
    const int rc = RunModal(dlg, [&] {
        ActInChooser(dlg, "", false, &chooserSeen);
        Click(&dlg, ID_MAJOR_CITY);
        Settle();  // runs the look-out for a chooser, which finds none
        Click(&dlg, wxID_CANCEL);
    });
    EXPECT_EQ(rc, wxID_CANCEL);
    EXPECT_FALSE(chooserSeen);
    EXPECT_DOUBLE_EQ(dlg.lat, 7.0);
}

TEST_F(Location, ALocationFileForwardsItsOwnHelpTopic)
{
    LocationDlg dlg(parent, "Set View Location");
    const int rc = RunModal(dlg, [&] {
        ActInChooser(dlg, "Sydney", true);
        EXPECT_TRUE(dlg.ChooseFromFile(DataDir + "locations.plotbook", false, 2));
        dlg.TransferDataToWindow();
        EXPECT_EQ(dlg.pickMode, 0);
        // F1 in the location dialog itself.
        Key(&dlg, WXK_F1);
        Click(&dlg, wxID_OK);
    });
    EXPECT_EQ(rc, wxID_OK);
    EXPECT_DOUBLE_EQ(dlg.lat, -33.8688);
    EXPECT_DOUBLE_EQ(dlg.lon, 151.2093);
    Settle();
    ASSERT_EQ(parent->ints.size(), 2u);
    EXPECT_EQ(TopicFor(parent->ints[0]), 16);
    EXPECT_EQ(TopicFor(parent->ints[1]), 4);
}

TEST_F(Location, CancellingTheChooserLeavesTheCoordinates)
{
    LocationDlg dlg(parent, "Set View Location");
    dlg.lat = 3.0;
    dlg.lon = 4.0;
    const int rc = RunModal(dlg, [&] {
        ActInChooser(dlg, "", false);
        EXPECT_FALSE(dlg.ChooseFromFile(DataDir + "locations.plotbook", false, 2));
        Click(&dlg, wxID_OK);
    });
    EXPECT_EQ(rc, wxID_OK);
    EXPECT_DOUBLE_EQ(dlg.lat, 3.0);
    EXPECT_DOUBLE_EQ(dlg.lon, 4.0);
}

// A location file that does not load: the loader says why, the fields stay,
// and the busy cursor is off again.
TEST_F(Location, AFailedLoadLeavesNoBusyCursor)
{
    LogCapture log;
    LocationDlg dlg(parent, "Set View Location");
    dlg.lat = 3.0;
    dlg.lon = 4.0;
    bool chooserSeen = false;
    const int rc = RunModal(dlg, [&] {
        ActInChooser(dlg, "", false, &chooserSeen);
        EXPECT_FALSE(dlg.ChooseFromFile(DataDir + "out_of_range.plotbook", false, 2));
        EXPECT_FALSE(wxIsBusy());
        EXPECT_EQ(dlg.pickMode, 0);
        EXPECT_FALSE(dlg.ChooseFromFile(DataDir + "no-such-file.plotbook", false, 2));
        EXPECT_FALSE(wxIsBusy());
        Settle();
        Click(&dlg, wxID_CANCEL);
    });
    EXPECT_EQ(rc, wxID_CANCEL);
    EXPECT_FALSE(chooserSeen);
    EXPECT_FALSE(wxIsBusy());
    EXPECT_TRUE(log.Contains(wxLOG_Error, "Latitude or Longitude value out of range.")) << log.Dump();
    EXPECT_TRUE(log.Contains(wxLOG_Error, "no-such-file.plotbook")) << log.Dump();
    EXPECT_DOUBLE_EQ(dlg.lat, 3.0);
}

TEST_F(Location, EscapeStillCancels)
{
    LocationDlg dlg(parent, "Set View Location");
    const int rc = RunModal(dlg, [&] { Key(&dlg, WXK_ESCAPE); });
    EXPECT_EQ(rc, wxID_CANCEL);
    Settle();
    EXPECT_TRUE(parent->ints.empty());
}

// The main window's "&Location..." command through EditViewLocation.
TEST_F(Location, EditViewLocationWritesBackOnlyAfterOk)
{
    Plotbook list;
    ASSERT_TRUE(list.LoadData(DataDir + "locations.plotbook", false));
    double lat = 1.0, lon = 2.0;
    int zoom = 3;
    wxString folder = "/some/folder";

    auto answer = [](int button, const wxString& latText) {
        wxTheApp->CallAfter([button, latText] {
            LocationDlg* dlg = FindModal<LocationDlg>();
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->GetTitle(), "Set View Location");
            EXPECT_TRUE(dlg->currentPointsButton != nullptr);
            dlg->latitudeText->ChangeValue(latText);
            dlg->zoomText->ChangeValue("5");
            Click(dlg, button);
        });
    };

    answer(wxID_CANCEL, "50");
    EXPECT_FALSE(EditViewLocation(parent, lat, lon, zoom, folder, &list));
    EXPECT_EQ(lat, 1.0);
    EXPECT_EQ(zoom, 3);
    EXPECT_EQ(folder, "/some/folder");

    answer(wxID_OK, "50");
    EXPECT_TRUE(EditViewLocation(parent, lat, lon, zoom, folder, &list));
    EXPECT_DOUBLE_EQ(lat, 50.0);
    EXPECT_DOUBLE_EQ(lon, 2.0);
    EXPECT_EQ(zoom, 5);
    EXPECT_EQ(folder, "/some/folder");
}

}  // namespace
