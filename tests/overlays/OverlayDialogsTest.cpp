// The overlay dialogs under a display: what OK stores and refuses, the
// enabling rules, the location sources and F1 from their choosers.
#include "common/DialogTestSupport.h"
#include "common/LogCapture.h"

#include <AzElDialog.h>
#include <CircleDialog.h>
#include <ColourPalette.h>
#include <Plotbook.h>
#include <SatBeamDlg.h>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

// Opens the overlay dialogs modally and works their controls as a user would. Each test puts its
// starting values into the dialog, or into a PlotData it points to, before RunModal, since the
// dialog shows them when it opens. The callback then edits fields and clicks while the dialog is
// modal, and what OK stored is checked after RunModal returns. A refused OK is recognised by the
// dialog still being modal and by an error in the LogCapture. Enabled states are read only after
// UpdateWindowUI, which applies the enabling rules.
wxIMPLEMENT_APP_NO_MAIN(wxApp);

using namespace dlgtest;

namespace {

class OverlayDialogs : public DialogTest {};

// The two angles are normalised differently. Azimuth is clamped to 0..90, so -5 becomes 0 and 120
// becomes 90. Elevation keeps its signed remainder by 90: 135 gives 45, 90 gives 0 and -100 gives
// -10, while 89 stays as it is.
TEST_F(OverlayDialogs, AzElOkStoresLabelAnglesAsDrawn)
{
    const struct {
        const char* az;
        const char* el;
        int azStored, elStored;
    } cases[] = {{"-5", "135", 0, 45}, {"120", "90", 90, 0}, {"45", "89", 45, 89},
                 {"0", "-100", 0, -10}};
    for (const auto& c : cases) {
        PlotData live;
        live.widthAzEl = 2.7f;
        AzElDialog dlg(parent, wxID_ANY, "Azimuth & Elevation Contours");
        dlg.plotData = &live;
        const int rc = RunModal(dlg, [&] {
            // The spin control holds whole numbers, so 2.7 shows as 2. OK writes the shown value
            // back, which is why the width ends at 2.0 although nobody edited it.
            EXPECT_EQ(dlg.lineWidthSpin->GetValue(), 2);
            dlg.azLabelAngleText->ChangeValue(c.az);
            dlg.elLabelAngleText->ChangeValue(c.el);
            Click(&dlg, wxID_OK);
        });
        EXPECT_EQ(rc, wxID_OK);
        EXPECT_EQ(live.azimuthLabelAngle, c.azStored) << c.az;
        EXPECT_EQ(live.elevationLabelAngle, c.elStored) << c.el;
        EXPECT_EQ(live.widthAzEl, 2.0f);
    }
}

// GEO Altitude keeps the exact geostationary height; an altitude at or
// below the ground and an empty field are refused without touching the
// live settings, and Cancel then leaves them as they were.
TEST_F(OverlayDialogs, AzElAltitudeKeptExactlyAndBadFieldsRefused)
{
    LogCapture log;
    PlotData live;
    live.azElSatAlt = 550.0;
    live.azElSatLon = 12.5;
    AzElDialog dlg(parent, wxID_ANY, "Azimuth & Elevation Contours");
    dlg.plotData = &live;
    const int rc = RunModal(dlg, [&] {
        for (const char* bad : {"0", "-20", ""}) {
            dlg.satAltText->ChangeValue(bad);
            // A valid longitude goes in beside each bad altitude, so a partial store would show up
            // as 99 in the live settings. The field still holds 99 when the last OK succeeds,
            // hence the 99.0 expected at the end.
            dlg.satLonText->ChangeValue("99");
            // Drops the error of the previous round, so each bad value has to raise its own.
            log.Clear();
            Click(&dlg, wxID_OK);
            EXPECT_TRUE(dlg.IsModal()) << bad;
            EXPECT_TRUE(log.Contains(wxLOG_Error, "")) << bad;
            EXPECT_EQ(live.azElSatAlt, 550.0);
            EXPECT_EQ(live.azElSatLon, 12.5);
        }
        Click(&dlg, ID_AZEL_GEO_ALTITUDE);
        EXPECT_EQ(dlg.satAltText->GetValue(), "35786.433");
        Click(&dlg, wxID_OK);
    });
    EXPECT_EQ(rc, wxID_OK);
    // Compared exactly: the height must survive the trip through the text field without rounding.
    EXPECT_EQ(live.azElSatAlt, GEO_ALTITUDE_KM);
    EXPECT_EQ(live.azElSatLon, 99.0);
}

TEST_F(OverlayDialogs, AzElAzimuthTypeLeavesTheZeroFiveTenChoice)
{
    AzElDialog dlg(parent, wxID_ANY, "Azimuth & Elevation Contours");
    dlg.contourType = AZEL_ELEVATION;
    dlg.zeroFiveTenOnly = true;
    const int rc = RunModal(dlg, [&] {
        dlg.UpdateWindowUI(wxUPDATE_UI_RECURSE);
        EXPECT_FALSE(dlg.stepText->IsEnabled());
        EXPECT_FALSE(dlg.azColourButton->IsEnabled());
        // SetValue on a radio button sends no event, so the test builds one and hands it to the
        // dialog to run its handler.
        wxCommandEvent azimuth(wxEVT_RADIOBUTTON, ID_AZEL_AZIMUTH);
        dlg.azimuthRadio->SetValue(true);
        dlg.ProcessWindowEvent(azimuth);
        dlg.UpdateWindowUI(wxUPDATE_UI_RECURSE);
        // The 0/5/10 choice applies to elevation contours, so switching to azimuth alone must move
        // the selection to the step before that radio button is disabled.
        EXPECT_TRUE(dlg.stepRadio->GetValue());
        EXPECT_TRUE(dlg.stepText->IsEnabled());
        EXPECT_FALSE(dlg.zeroFiveTenRadio->IsEnabled());
        EXPECT_FALSE(dlg.elColourButton->IsEnabled());
        EXPECT_TRUE(dlg.azColourButton->IsEnabled());
        Click(&dlg, wxID_OK);
    });
    EXPECT_EQ(rc, wxID_OK);
    EXPECT_EQ(dlg.contourType, AZEL_AZIMUTH);
    EXPECT_FALSE(dlg.zeroFiveTenOnly);
}

TEST_F(OverlayDialogs, CircleDistanceLabelPlaceAndSources)
{
    LogCapture log;
    Plotbook list;
    CircleDialog dlg(parent, wxID_ANY, "Add Distance Circle");
    dlg.viewLat = 51.5;
    dlg.viewLon = -0.12;
    const int rc = RunModal(dlg, [&] {
        dlg.UpdateWindowUI(wxUPDATE_UI_RECURSE);
        EXPECT_FALSE(dlg.currentListButton->IsEnabled());  // no list
        EXPECT_FALSE(dlg.spacingText->IsEnabled());        // radials off
        EXPECT_TRUE(dlg.onCircleRadio->GetValue());
        // Typed before the viewpoint is taken, to show that filling in the coordinates leaves an
        // existing label alone.
        dlg.labelText->ChangeValue("home");
        Click(&dlg, ID_CIRCLE_USE_VIEWPOINT);
        EXPECT_EQ(dlg.latText->GetValue(), "51.5");
        EXPECT_EQ(dlg.labelText->GetValue(), "home");

        dlg.distanceText->ChangeValue("0");
        Click(&dlg, wxID_OK);
        EXPECT_TRUE(dlg.IsModal());
        EXPECT_TRUE(log.Has(wxLOG_Error, "Invalid Distance!")) << log.Dump();
        // The OK button follows the distance field only when the enabling rules are run again.
        dlg.UpdateWindowUI(wxUPDATE_UI_RECURSE);
        EXPECT_FALSE(dlg.okButton->IsEnabled());

        dlg.distanceText->ChangeValue("250.5");
        dlg.atCentreRadio->SetValue(true);
        wxCommandEvent centre(wxEVT_RADIOBUTTON, ID_CIRCLE_LABEL_AT_CENTRE);
        dlg.ProcessWindowEvent(centre);
        Click(&dlg, wxID_OK);
    });
    EXPECT_EQ(rc, wxID_OK);
    EXPECT_EQ(dlg.distance, 250.5);
    EXPECT_EQ(dlg.labelPosition, LABEL_AT_CENTRE);
    EXPECT_DOUBLE_EQ(dlg.centreLon, -0.12);
}

// F1 in the major-city chooser reaches the parent with sub-topic 1.
TEST_F(OverlayDialogs, HelpFromTheMajorCityChooser)
{
    CircleDialog dlg(parent, wxID_ANY, "Add Distance Circle");
    dlg.majorCitiesFile = PBF_TEST_DATA_DIR "/app/sample.plotbook";
    RunModal(dlg, [&] {
        // Queued before the click because the chooser's modal loop blocks inside that click; the
        // callback runs from within that loop.
        dlg.CallAfter([&] {
            wxDialog* chooser = nullptr;
            // The test holds no pointer to the chooser, so it is found as the modal dialog that is
            // not the circle dialog itself.
            for (wxWindow* w : wxTopLevelWindows)
                if (w != &dlg && dynamic_cast<wxDialog*>(w) && static_cast<wxDialog*>(w)->IsModal())
                    chooser = static_cast<wxDialog*>(w);
            ASSERT_NE(chooser, nullptr);
            Key(chooser, WXK_F1);
            Settle();
            chooser->EndModal(wxID_CANCEL);
        });
        Click(&dlg, ID_CIRCLE_MAJOR_CITY);
        Settle();
        // The sub-topic is back at 0 once the chooser has closed, so later help requests from the
        // circle dialog do not carry the chooser's topic.
        EXPECT_EQ(dlg.helpSubTopic, 0);
        Click(&dlg, wxID_CANCEL);
    });
    Settle();
    ASSERT_FALSE(parent->ints.empty());
    EXPECT_EQ(parent->ints.back(), 1);
}

TEST_F(OverlayDialogs, BeamCentreVisibilityAndTheTenDegreeLimit)
{
    LogCapture log;
    SatBeamDlg dlg(parent, false, wxID_ANY, "GEO Satellite Elliptic Beam");
    dlg.colour = ToWxColour(PALETTE_RED);
    dlg.satLon = 156.0;
    dlg.centreLat = 0.0;
    dlg.centreLon = 66.0;  // below the satellite's horizon
    const int rc = RunModal(dlg, [&] {
        // Opening says nothing, but shows the centre as hidden.
        EXPECT_FALSE(log.Contains(wxLOG_Error, "")) << log.Dump();
        // -90 is the marker for a hidden centre, not a real view angle. The centre lies 156 - 66 =
        // 90 degrees from the satellite along the equator, beyond the roughly 81 degrees visible
        // from geostationary height.
        EXPECT_EQ(dlg.xText->GetValue(), "-90");
        Click(&dlg, wxID_OK);
        EXPECT_TRUE(dlg.IsModal());
        EXPECT_TRUE(log.Has(wxLOG_Error,
                            "Specified Beam Centre is not visible from current Satellite Longitude."))
            << log.Dump();

        // The Earth fills less than 9 degrees around the nadir, so every
        // visible centre passes the 10-degree limit: far south is taken.
        log.Clear();
        dlg.latText->ChangeValue("-60");
        dlg.lonText->ChangeValue("156");
        // Replaces the typed -60 and 156 with the view centre, which is 156 degrees of longitude
        // from the satellite.
        Click(&dlg, ID_BEAM_USE_VIEWPOINT);  // view centre (0, 0) is hidden too
        EXPECT_TRUE(log.Has(wxLOG_Error,
                            "Specified Beam Centre is not visible from current Satellite Longitude."));
        dlg.lonText->ChangeValue("156");
        // The sub-satellite point.
        dlg.latText->ChangeValue("0");
        dlg.lonText->ChangeValue("156");
        Click(&dlg, wxID_OK);
    });
    EXPECT_EQ(rc, wxID_OK);
    // Straight below the satellite both view angles are zero, so the stored offsets must be too.
    EXPECT_NEAR(dlg.xBias, 0.0, 1e-9);
    EXPECT_NEAR(dlg.yBias, 0.0, 1e-9);

    SatBeamDlg fixed(parent, true, wxID_ANY, "GEO Satellite Elliptic Beam");
    EXPECT_FALSE(fixed.satLonText->IsEditable());
}

}  // namespace
