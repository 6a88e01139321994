// The map settings and point-list settings dialogs under a display: the
// controls start from the live settings, OK writes them (and only OK),
// "Reset Defaults" restores the defaults of a fresh PlotData, bad input is
// refused without touching the live settings, and F1 asks the parent.
#include "common/DialogTestSupport.h"
#include "common/LogCapture.h"

#include <ColourPalette.h>
#include <MapSettingsDlg.h>
#include <PlotData.h>
#include <PointSettingsDlg.h>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

// Registers plain wxApp as the application class without defining main(), so the program's entry
// point must come from elsewhere and start wxWidgets before a window is made.
wxIMPLEMENT_APP_NO_MAIN(wxApp);

using namespace dlgtest;

namespace {

// Settings unlike the defaults in every field the two dialogs edit.
PlotData Custom()
{
    // Begins as a default PlotData, so a field not set below keeps its default. A field newly
    // edited by either dialog needs an unlike value here and a line in ExpectSame, or a stray
    // write to it goes unnoticed.
    PlotData p;
    p.colourCross = wxColour(1, 2, 3);
    p.colourGrid = wxColour(4, 5, 6);
    p.colourEquator = wxColour(7, 8, 9);
    p.colourDateline = wxColour(10, 11, 12);
    p.colourDefault = wxColour(13, 14, 15);
    // The spin control holds whole numbers, so a write-back without any edit would turn 3.7 into 3
    // and ExpectSame would catch it.
    p.widthGrid = 3.7f;
    p.widthCross = 2.0f;
    p.fileLegendPos = FILE_LEGEND_TOP;
    p.gridStep = 15;
    p.labelFont = wxFont(wxFontInfo(14).Family(wxFONTFAMILY_ROMAN));
    // Reset Defaults followed by OK ends with this flag true, so starting from false makes a leak
    // from a cancelled reset visible.
    p.fontChanged = false;
    p.labelAllWaypoints = true;
    p.widthPoints = 4.0f;
    p.markerStyle = MARKER_CIRCLE;
    return p;
}

// The fields the two dialogs may write, compared one by one.
void ExpectSame(const PlotData& a, const PlotData& b)
{
    // EXPECT rather than ASSERT lets one run report each field that differs, not just the first.
    EXPECT_EQ(a.colourCross, b.colourCross);
    EXPECT_EQ(a.colourGrid, b.colourGrid);
    EXPECT_EQ(a.colourEquator, b.colourEquator);
    EXPECT_EQ(a.colourDateline, b.colourDateline);
    EXPECT_EQ(a.colourDefault, b.colourDefault);
    // Exact float comparison is right here: an untouched setting must keep the very same value,
    // with no rounding on the way.
    EXPECT_EQ(a.widthGrid, b.widthGrid);
    EXPECT_EQ(a.widthCross, b.widthCross);
    EXPECT_EQ(a.fileLegendPos, b.fileLegendPos);
    EXPECT_EQ(a.gridStep, b.gridStep);
    EXPECT_TRUE(a.labelFont == b.labelFont);
    EXPECT_EQ(a.fontChanged, b.fontChanged);
    EXPECT_EQ(a.labelAllWaypoints, b.labelAllWaypoints);
    EXPECT_EQ(a.widthPoints, b.widthPoints);
    EXPECT_EQ(a.markerStyle, b.markerStyle);
}

// Each test gets a new fixture object, so changes one test makes to the live settings never reach
// the next.
class Settings : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        live = Custom();
    }
    // The dialogs are given this object's address and write through it on OK. It outlives them, as
    // they are locals of the test bodies.
    PlotData live;
};

// ---- Map settings ----

TEST_F(Settings, MapDialogStartsFromTheLiveSettings)
{
    MapSettingsDlg dlg(parent, wxID_ANY, "Map Settings");
    // The pointer and the file name must be set before InitDialog(), which fills the controls from
    // them; no modal loop is needed for that.
    dlg.plotData = &live;
    dlg.mapFileName = "/maps/world.jpg";
    dlg.InitDialog();
    EXPECT_EQ(dlg.fileNameText->GetValue(), "/maps/world.jpg");
    EXPECT_EQ(dlg.gridWidthSpin->GetValue(), 3);  // 3.7 truncated
    EXPECT_EQ(dlg.crossWidthSpin->GetValue(), 2);
    EXPECT_EQ(dlg.gridStepText->GetValue(), "15");
    EXPECT_TRUE(dlg.legendTopRadio->GetValue());
    EXPECT_FALSE(dlg.legendBottomRadio->GetValue());
    EXPECT_EQ(dlg.gridSwatch->GetBackgroundColour(), wxColour(4, 5, 6));
    EXPECT_EQ(dlg.equatorSwatch->GetBackgroundColour(), wxColour(7, 8, 9));
    EXPECT_EQ(dlg.datelineSwatch->GetBackgroundColour(), wxColour(10, 11, 12));
    EXPECT_EQ(dlg.crossSwatch->GetBackgroundColour(), wxColour(1, 2, 3));
    EXPECT_EQ(dlg.defaultSwatch->GetBackgroundColour(), wxColour(13, 14, 15));
    EXPECT_TRUE(dlg.labelsText->GetFont() == live.labelFont);
    EXPECT_FALSE(dlg.fontChanged);
    EXPECT_EQ(dlg.GetTitle(), "Map Settings");

    // While the static map is shown the caller leaves the name empty.
    MapSettingsDlg empty(parent, wxID_ANY, "Map Settings");
    empty.plotData = &live;
    empty.InitDialog();
    EXPECT_EQ(empty.fileNameText->GetValue(), "");
}

TEST_F(Settings, MapDialogOkWritesEveryFieldAndKeepsTheFontFlag)
{
    MapSettingsDlg dlg(parent, wxID_ANY, "Map Settings");
    dlg.plotData = &live;
    // The lambda acts while the dialog is modal, and rc is the code the dialog closed with.
    const int rc = RunModal(dlg, [&] {
        dlg.gridWidthSpin->SetValue(5);
        dlg.crossWidthSpin->SetValue(3);
        dlg.gridStepText->ChangeValue("30");
        dlg.gridColour = *wxRED;  // as a colour choice would leave it
        // Setting a radio button from code sends no event, so the test sends the one a user's
        // click would cause and the dialog's own handling runs.
        wxCommandEvent bottom(wxEVT_RADIOBUTTON, ID_LEGEND_BOTTOM);
        dlg.ProcessWindowEvent(bottom);
        Click(&dlg, wxID_OK);
    });
    EXPECT_EQ(rc, wxID_OK);
    EXPECT_EQ(live.widthGrid, 5.0f);
    EXPECT_EQ(live.widthCross, 3.0f);
    EXPECT_EQ(live.gridStep, 30);
    EXPECT_EQ(live.colourGrid, *wxRED);
    // This working colour was not changed, so OK writes back the value it was loaded with.
    EXPECT_EQ(live.colourCross, wxColour(1, 2, 3));
    EXPECT_EQ(live.fileLegendPos, FILE_LEGEND_BOTTOM);
    EXPECT_FALSE(live.fontChanged);  // the font was not touched
    EXPECT_TRUE(live.labelFont == Custom().labelFont);
}

TEST_F(Settings, MapDialogGridStepOfZeroOrLessBecomesFive)
{
    // Zero and negative steps are accepted and stored as 5, which is not the default of 10; 1 is
    // the smallest step kept as typed.
    const struct {
        const char* typed;
        int stored;
    } cases[] = {{"0", 5}, {"-3", 5}, {"1", 1}, {"45", 45}};
    for (const auto& c : cases) {
        // New settings for each case: their step of 15 matches no expected result, so an OK that
        // wrote nothing would fail.
        PlotData p = Custom();
        MapSettingsDlg dlg(parent, wxID_ANY, "Map Settings");
        dlg.plotData = &p;
        const int rc = RunModal(dlg, [&] {
            dlg.gridStepText->ChangeValue(c.typed);
            Click(&dlg, wxID_OK);
        });
        EXPECT_EQ(p.gridStep, c.stored) << c.typed;
        EXPECT_EQ(rc, wxID_OK) << c.typed;
    }
}

// An empty or partial grid step must not let the other values through: the
// dialog stays open with a message and a later Cancel leaves everything.
TEST_F(Settings, MapDialogRefusesAnEmptyGridStepWithoutWritingAnything)
{
    // Declared before the dialog, so it is destroyed after it and can catch messages for the
    // dialog's whole life.
    LogCapture log;
    MapSettingsDlg dlg(parent, wxID_ANY, "Map Settings");
    dlg.plotData = &live;
    const int rc = RunModal(dlg, [&] {
        // Letters are stopped as they are typed, but an empty field and a lone "-" (the start of
        // "-3") are states that typing passes through, so OK has to catch them.
        EXPECT_TRUE(TypeRefused(dlg.gridStepText, 'x'));
        for (const char* bad : {"", "-"}) {
            dlg.gridWidthSpin->SetValue(9);
            dlg.crossColour = *wxGREEN;
            Click(&dlg, wxID_APPLY);  // reset the working copies too
            // Must follow the reset, which puts "10" in this field and would make the input valid
            // again.
            dlg.gridStepText->ChangeValue(bad);
            // Without this, the message from the first bad input could satisfy the check for the
            // second.
            log.Clear();
            Click(&dlg, wxID_OK);
            // Still being modal shows that OK was refused and did not close the dialog.
            EXPECT_TRUE(dlg.IsModal()) << bad;
            EXPECT_TRUE(log.Has(wxLOG_Error,
                                "The Grid Step Size must be a whole number of degrees."))
                << log.Dump();
            ExpectSame(live, Custom());
        }
        Click(&dlg, wxID_CANCEL);
    });
    EXPECT_EQ(rc, wxID_CANCEL);
    ExpectSame(live, Custom());
}

TEST_F(Settings, MapDialogResetDefaultsThenOkGivesTheDefaults)
{
    MapSettingsDlg dlg(parent, wxID_ANY, "Map Settings");
    dlg.plotData = &live;
    dlg.InitDialog();
    // wxID_APPLY is the id of the "Reset Defaults" button; it changes the controls and the
    // dialog's working copies.
    Click(&dlg, wxID_APPLY);
    // The live settings are untouched until OK.
    ExpectSame(live, Custom());
    EXPECT_EQ(dlg.gridStepText->GetValue(), "10");
    EXPECT_TRUE(dlg.legendBottomRadio->GetValue());
    EXPECT_EQ(dlg.gridSwatch->GetBackgroundColour(), PALETTE_GREY);
    Click(&dlg, wxID_OK);
    EXPECT_EQ(live.colourGrid, PALETTE_GREY);
    EXPECT_EQ(live.colourEquator, PALETTE_BLUE);
    EXPECT_EQ(live.colourDateline, PALETTE_BLUE);
    EXPECT_EQ(live.colourCross, PALETTE_WHITE);
    EXPECT_EQ(live.colourDefault, PALETTE_WHITE);
    EXPECT_EQ(live.widthGrid, 1.0f);
    EXPECT_EQ(live.widthCross, 1.0f);
    EXPECT_EQ(live.gridStep, 10);
    EXPECT_EQ(live.fileLegendPos, FILE_LEGEND_BOTTOM);
    EXPECT_TRUE(live.labelFont == PlotData().labelFont);
    EXPECT_TRUE(live.labelFont.GetWeight() == wxFONTWEIGHT_BOLD);
    EXPECT_EQ(live.labelFont.GetStyle(), wxFONTSTYLE_ITALIC);
    EXPECT_EQ(live.labelFont.GetPointSize(), 11);
    // Resetting replaces the font, so the flag goes from false to true, whereas OK without a font
    // change leaves it false.
    EXPECT_TRUE(live.fontChanged);
}

TEST_F(Settings, MapDialogCancelAndEscapeAfterChangesLeaveTheSettings)
{
    // 0 leaves by the Cancel button, 1 by the Escape key; both must discard the same edits.
    for (int how : {0, 1}) {
        MapSettingsDlg dlg(parent, wxID_ANY, "Map Settings");
        dlg.plotData = &live;
        const int rc = RunModal(dlg, [&] {
            Click(&dlg, wxID_APPLY);
            dlg.defaultColour = *wxBLUE;
            dlg.fontChanged = true;
            dlg.gridStepText->ChangeValue("2");
            if (how == 0)
                Click(&dlg, wxID_CANCEL);
            else
                Key(&dlg, WXK_ESCAPE);
        });
        EXPECT_EQ(rc, wxID_CANCEL);
        ExpectSame(live, Custom());
    }
    // Lets pending events arrive first, or a help request still on its way could be missed.
    Settle();
    EXPECT_TRUE(parent->ints.empty());  // Escape is no help request
}

TEST_F(Settings, BothDialogsForwardF1ToTheirParent)
{
    // Neither dialog is given a plotData, so handling F1 must not depend on one.
    MapSettingsDlg map(parent, wxID_ANY, "Map Settings");
    PointSettingsDlg points(parent, wxID_ANY, "Point List Settings");
    EXPECT_TRUE(Key(&map, WXK_F1));
    EXPECT_TRUE(Key(&points, WXK_F1));
    Settle();
    // One entry of 0 for each dialog; the values do not tell which dialog asked.
    EXPECT_EQ(parent->ints, (std::vector<int>{0, 0}));
}

// ---- Point-list settings ----

TEST_F(Settings, PointDialogStartsFromTheLiveSettings)
{
    PointSettingsDlg dlg(parent, wxID_ANY, "Point List Settings");
    dlg.plotData = &live;
    dlg.pointFileName = "/data/route.plotbook";
    dlg.InitDialog();
    EXPECT_EQ(dlg.fileNameText->GetValue(), "/data/route.plotbook");
    EXPECT_TRUE(dlg.labelWaypointsCheck->GetValue());
    EXPECT_EQ(dlg.lineWidthSpin->GetValue(), 4);
    // The selected index is compared directly with the marker constant, so the order of the radio
    // entries must follow the constants' values.
    EXPECT_EQ(dlg.markerRadio->GetSelection(), MARKER_CIRCLE);
    EXPECT_EQ(dlg.markerRadio->GetCount(), 3u);
    EXPECT_EQ(dlg.markerRadio->GetString(2), "None");
}

TEST_F(Settings, PointDialogOkWritesTheThreeFields)
{
    PointSettingsDlg dlg(parent, wxID_ANY, "Point List Settings");
    dlg.plotData = &live;
    const int rc = RunModal(dlg, [&] {
        dlg.labelWaypointsCheck->SetValue(false);
        dlg.lineWidthSpin->SetValue(7);
        dlg.markerRadio->SetSelection(MARKER_NONE);
        Click(&dlg, wxID_OK);
    });
    EXPECT_EQ(rc, wxID_OK);
    EXPECT_FALSE(live.labelAllWaypoints);
    EXPECT_EQ(live.widthPoints, 7.0f);
    EXPECT_EQ(live.markerStyle, MARKER_NONE);
    // Nothing else is touched.
    EXPECT_EQ(live.gridStep, 15);
    EXPECT_EQ(live.colourGrid, wxColour(4, 5, 6));
}

TEST_F(Settings, PointDialogResetDefaultsThenOkOrCancel)
{
    {
        PointSettingsDlg dlg(parent, wxID_ANY, "Point List Settings");
        dlg.plotData = &live;
        const int rc = RunModal(dlg, [&] {
            // Changes the controls from checked, 4 and circle to unchecked, 1 and square, while
            // the live settings wait for OK.
            Click(&dlg, wxID_APPLY);
            EXPECT_FALSE(dlg.labelWaypointsCheck->GetValue());
            EXPECT_EQ(dlg.lineWidthSpin->GetValue(), 1);
            EXPECT_EQ(dlg.markerRadio->GetSelection(), MARKER_SQUARE);
            Key(&dlg, WXK_ESCAPE);
        });
        EXPECT_EQ(rc, wxID_CANCEL);
        ExpectSame(live, Custom());
    }
    // A second dialog on the same settings, which the cancelled one left as they were, so the
    // values below can only come from this reset and OK.
    PointSettingsDlg dlg(parent, wxID_ANY, "Point List Settings");
    dlg.plotData = &live;
    const int rc = RunModal(dlg, [&] {
        Click(&dlg, wxID_APPLY);
        Click(&dlg, wxID_OK);
    });
    EXPECT_EQ(rc, wxID_OK);
    EXPECT_FALSE(live.labelAllWaypoints);
    EXPECT_EQ(live.widthPoints, 1.0f);
    EXPECT_EQ(live.markerStyle, MARKER_SQUARE);
}

TEST_F(Settings, PointDialogWithoutAFileShowsAnEmptyName)
{
    PointSettingsDlg dlg(parent, wxID_ANY, "Point List Settings");
    dlg.plotData = &live;
    dlg.InitDialog();
    EXPECT_EQ(dlg.fileNameText->GetValue(), "");
}

}  // namespace
