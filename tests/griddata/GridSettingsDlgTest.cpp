// The grid settings dialog under a display: it starts from the grid, the
// enabling follows the switches, OK writes (and only OK), levels that cannot
// be traced are refused without writing anything, "Reset Defaults" fills in
// the grid's defaults without touching it, and F1 asks the parent.
#include "GridTestUtil.h"

#include "common/DialogTestSupport.h"
#include "common/LogCapture.h"

#include <GridSettingsDlg.h>
#include <PlotData.h>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Each test opens a GridSettingsDlg on the fixture's grid and plot, works its controls, and then
// compares the controls, the grid and the plot with what is expected. Tests that only look at
// controls call InitDialog themselves, while those that need OK or Cancel act inside RunModal,
// where showing the dialog fills it from the grid. Customise gives the grid known settings, and a
// Settings copy taken beforehand proves that nothing was written. The legend switch lives in
// PlotData, not in the grid, so it is checked separately each time. The macro sets up the wx
// application without defining main().
wxIMPLEMENT_APP_NO_MAIN(wxApp);

using namespace dlgtest;

namespace {

// Settings of a grid that differ from the defaults wherever they can.
void Customise(MapArrayPlus& g)
{
    // The folder and the space matter: the dialog shows just "rain fall.warray", so the path has
    // to be cut at the last slash and not at the space.
    g.fileName = "/data/grids/rain fall.warray";
    g.brightness = 70;
    g.minContour = 10.0;
    g.maxContour = 90.0;
    g.contourStep = 20.0;
    g.showOutside = true;
    g.legendPos = LEGEND_TOP_RIGHT;
    // The fractions tell truncation from rounding: 7.9 must show as 7, where rounding would give
    // 8, and 3.5 below must show as 3.
    g.markerSize = 7.9f;
    g.lineWidth = 3.5f;
    g.contourLines = true;
    g.pointMarkers = true;
    g.arrowColour = wxColour(10, 20, 30);
    g.arrows = false;
}

// Every setting the dialog may write.
struct Settings {
    // These are copies, so a Settings taken before the dialog opens keeps the old values whatever
    // the dialog later does to the grid. A new setting has to be added here, in the constructor
    // and in operator==, or the tests for "nothing written" will not notice a change to it.
    int brightness, legendPos;
    double minContour, maxContour, contourStep;
    bool showOutside, contourLines, pointMarkers, arrows;
    float markerSize, lineWidth;
    wxColour arrowColour;

    explicit Settings(const MapArrayPlus& g)
        : brightness(g.brightness), legendPos(g.legendPos), minContour(g.minContour),
          maxContour(g.maxContour), contourStep(g.contourStep), showOutside(g.showOutside),
          contourLines(g.contourLines), pointMarkers(g.pointMarkers), arrows(g.arrows),
          markerSize(g.markerSize), lineWidth(g.lineWidth), arrowColour(g.arrowColour)
    {
    }
    // Doubles and floats are compared exactly on purpose: a setting that was not written keeps its
    // very bits, and even a value rounded on its way through a text field must count as a change.
    bool operator==(const Settings& o) const
    {
        return brightness == o.brightness && legendPos == o.legendPos &&
               minContour == o.minContour && maxContour == o.maxContour &&
               contourStep == o.contourStep && showOutside == o.showOutside &&
               contourLines == o.contourLines && pointMarkers == o.pointMarkers &&
               arrows == o.arrows && markerSize == o.markerSize && lineWidth == o.lineWidth &&
               arrowColour == o.arrowColour;
    }
};

class GridDialog : public DialogTest {
protected:
    // Customise comes after FillGrid so that its settings are the ones the tests start from. The
    // legend starts switched off, which lets a test see whether the dialog wrote to the plot.
    void SetUp() override
    {
        DialogTest::SetUp();
        // Values 0 .. 50 on a half-degree grid.
        std::vector<std::vector<double>> rows;
        for (int r = 0; r < 4; ++r) {
            rows.emplace_back();
            // Cells rise by 10 per row and 2 per column from 0. The last cell gets 14 more, 30 +
            // 10 + 14 = 54, so the maximum is 54 and a tenth of the range is 5.4, the default step
            // that the reset test expects.
            for (int c = 0; c < 6; ++c)
                rows.back().push_back(r * 10.0 + c * 2.0 + (r == 3 && c == 5 ? 14.0 : 0.0));
        }
        FillGrid(grid, rows, 0.5);
        Customise(grid);
        plot.showDataLegend = false;
    }
    // Must run before InitDialog or RunModal, since the controls are filled from these pointers.
    // The dialog works on the fixture's own objects, so what OK writes can be read from grid and
    // plot directly.
    void Open(GridSettingsDlg& dlg)
    {
        dlg.grid = &grid;
        dlg.plotData = &plot;
    }
    // SetValue changes the box without sending an event, so the event a user's click would cause
    // is sent by hand. SetInt carries the new state, which is what IsChecked() on the event
    // reports.
    static void Check(wxCheckBox* box, bool on)
    {
        box->SetValue(on);
        wxCommandEvent e(wxEVT_CHECKBOX, box->GetId());
        e.SetEventObject(box);
        e.SetInt(on);
        box->ProcessWindowEvent(e);
    }
    // As with Check, setting the value sends nothing, so the handlers see the choice only through
    // the event built here.
    static void Choose(wxRadioButton* radio)
    {
        radio->SetValue(true);
        wxCommandEvent e(wxEVT_RADIOBUTTON, radio->GetId());
        e.SetEventObject(radio);
        radio->ProcessWindowEvent(e);
    }

    MapArrayPlus grid;
    PlotData plot;
};

} // namespace

// InitDialog is called directly, which fills the controls without showing the dialog or entering a
// modal loop.
TEST_F(GridDialog, StartsFromTheGrid)
{
    GridSettingsDlg dlg(parent, wxID_ANY, "Map Grid Data Settings");
    Open(dlg);
    dlg.InitDialog();
    EXPECT_EQ(dlg.GetTitle(), "Map Grid Data Settings");
    EXPECT_EQ(dlg.fileNameText->GetValue(), "rain fall.warray");
    EXPECT_EQ(dlg.colsText->GetValue(), "6");
    EXPECT_EQ(dlg.rowsText->GetValue(), "4");
    EXPECT_EQ(dlg.minValueText->GetValue(), "0");
    EXPECT_EQ(dlg.maxValueText->GetValue(), "54");
    EXPECT_EQ(dlg.minContourText->GetValue(), "10");
    EXPECT_EQ(dlg.maxContourText->GetValue(), "90");
    EXPECT_EQ(dlg.contourStepText->GetValue(), "20");
    EXPECT_EQ(dlg.markerSizeSpin->GetValue(), 7);   // truncated
    EXPECT_EQ(dlg.lineWidthSpin->GetValue(), 3);
    EXPECT_EQ(dlg.brightnessSlider->GetValue(), 70);
    EXPECT_TRUE(dlg.pointMarkersCheck->GetValue());
    EXPECT_TRUE(dlg.spotsRadio->GetValue());
    EXPECT_FALSE(dlg.arrowsRadio->GetValue());
    EXPECT_TRUE(dlg.contourLinesCheck->GetValue());
    EXPECT_FALSE(dlg.showLegendCheck->GetValue());
    EXPECT_TRUE(dlg.showOutsideCheck->GetValue());
    // The radio buttons are indexed by the legend position constants, so the order of legendRadios
    // must match their values.
    EXPECT_TRUE(dlg.legendRadios[LEGEND_TOP_RIGHT]->GetValue());
    EXPECT_EQ(dlg.arrowSwatch->GetBackgroundColour(), wxColour(10, 20, 30));

    // A grid without valid cells shows 0 for its range.
    MapArrayPlus empty;
    FillGrid(empty, {{GRID_NO_DATA, GRID_NO_DATA}, {GRID_NO_DATA, GRID_NO_DATA}});
    GridSettingsDlg none(parent, wxID_ANY, "Map Grid Data Settings");
    none.grid = &empty;
    none.InitDialog();
    EXPECT_EQ(none.minValueText->GetValue(), "0");
    EXPECT_EQ(none.maxValueText->GetValue(), "0");
}

TEST_F(GridDialog, EnablingFollowsTheSwitches)
{
    GridSettingsDlg dlg(parent, wxID_ANY, "Map Grid Data Settings");
    Open(dlg);
    dlg.Show();
    dlg.InitDialog();
    // Enabling is worked out in update-UI handlers, which normally run in idle time. This runs
    // them at once for the dialog and its children; without it the checks would see the state from
    // before the last change.
    auto update = [&] { dlg.UpdateWindowUI(wxUPDATE_UI_RECURSE); };
    struct Expect {
        bool spots, markerSize, arrowColour, minContour, maxContour, step, lineWidth;
    };
    // Each field of Expect covers the controls that must switch together, such as a label and its
    // spin control. The steps below build on one another, so their order is part of the test.
    auto check = [&](const char* what, const Expect& e) {
        update();
        EXPECT_EQ(dlg.spotsRadio->IsEnabled(), e.spots) << what;
        EXPECT_EQ(dlg.arrowsRadio->IsEnabled(), e.spots) << what;
        EXPECT_EQ(dlg.markerSizeLabel->IsEnabled(), e.markerSize) << what;
        EXPECT_EQ(dlg.markerSizeSpin->IsEnabled(), e.markerSize) << what;
        EXPECT_EQ(dlg.arrowColourButton->IsEnabled(), e.arrowColour) << what;
        EXPECT_EQ(dlg.arrowSwatch->IsEnabled(), e.arrowColour) << what;
        EXPECT_EQ(dlg.minContourText->IsEnabled(), e.minContour) << what;
        EXPECT_EQ(dlg.maxContourText->IsEnabled(), e.maxContour) << what;
        EXPECT_EQ(dlg.contourStepText->IsEnabled(), e.step) << what;
        EXPECT_EQ(dlg.lineWidthLabel->IsEnabled(), e.lineWidth) << what;
        EXPECT_EQ(dlg.lineWidthSpin->IsEnabled(), e.lineWidth) << what;
    };
    check("spots", {true, true, false, true, true, true, true});
    // Arrows leave just the maximum contour open among the level fields, and close the minimum,
    // the step and the line width.
    Choose(dlg.arrowsRadio);
    check("arrows", {true, true, true, false, true, false, false});
    // With the markers off the choice of arrows no longer counts: the contour fields open again
    // although arrowsRadio was the last one chosen.
    Check(dlg.pointMarkersCheck, false);
    check("no markers", {false, false, false, true, true, true, true});
    // Switching the lines off closes the line width alone. The levels stay open, even with neither
    // markers nor lines.
    Check(dlg.contourLinesCheck, false);
    check("no markers, no lines", {false, false, false, true, true, true, false});

    // The legend corners follow "Show Legend".
    EXPECT_FALSE(dlg.legendRadios[0]->IsEnabled());
    Check(dlg.showLegendCheck, true);
    update();
    for (wxRadioButton* r : dlg.legendRadios)
        EXPECT_TRUE(r->IsEnabled());
    dlg.Hide();
}

TEST_F(GridDialog, OkWritesEverySettingAndSaysWhetherToTraceAgain)
{
    struct Case {
        const char* what;
        std::function<void(GridSettingsDlg&)> change;
        bool recalc;
    };
    // A changed level or step asks for a new tracing, but switching the lines off does not, as
    // there is then nothing to trace. The case with more decimals must stay last, because the
    // check after the loop reads the value it leaves in the grid.
    const Case cases[] = {
        {"nothing", [](GridSettingsDlg&) {}, false},
        {"brightness only", [](GridSettingsDlg& d) { d.brightnessSlider->SetValue(20); }, false},
        {"max contour", [](GridSettingsDlg& d) { d.maxContourText->ChangeValue("80"); }, true},
        {"step", [](GridSettingsDlg& d) { d.contourStepText->ChangeValue("5"); }, true},
        {"lines switched off", [](GridSettingsDlg& d) { d.contourLinesCheck->SetValue(false); }, false},
        // Shown rounded to six decimals: OK writes the rounded value, a change.
        {"level with more decimals", [](GridSettingsDlg&) {}, true},
    };
    for (const Case& c : cases) {
        // OK in the previous case wrote to the grid, so the settings are put back before each one.
        Customise(grid);
        // The case is picked out by its label. If the two texts differed, minContour would stay
        // 10, nothing would change on OK, and the expected recalc would fail.
        if (std::string(c.what) == "level with more decimals")
            grid.minContour = 10.1234567;
        GridSettingsDlg dlg(parent, wxID_ANY, "Map Grid Data Settings");
        Open(dlg);
        const int rc = RunModal(dlg, [&] {
            c.change(dlg);
            Click(&dlg, wxID_OK);
        });
        EXPECT_EQ(rc, wxID_OK) << c.what;
        EXPECT_EQ(dlg.recalcContours, c.recalc) << c.what;
    }
    // The last case wrote the rounded level.
    EXPECT_EQ(grid.minContour, 10.123457);

    // Contour lines switched on with the levels unchanged: traced again.
    Customise(grid);
    grid.contourLines = false;
    GridSettingsDlg on(parent, wxID_ANY, "Map Grid Data Settings");
    Open(on);
    RunModal(on, [&] {
        on.contourLinesCheck->SetValue(true);
        on.markerSizeSpin->SetValue(12);
        on.lineWidthSpin->SetValue(9);
        on.showLegendCheck->SetValue(true);
        on.showOutsideCheck->SetValue(false);
        Choose(on.legendRadios[LEGEND_BOTTOM_LEFT]);
        Click(&on, wxID_OK);
    });
    EXPECT_TRUE(on.recalcContours);
    EXPECT_TRUE(grid.contourLines);
    EXPECT_EQ(grid.markerSize, 12.0f);
    EXPECT_EQ(grid.lineWidth, 9.0f);
    EXPECT_FALSE(grid.showOutside);
    EXPECT_EQ(grid.legendPos, LEGEND_BOTTOM_LEFT);
    EXPECT_TRUE(plot.showDataLegend);
}

// Choosing arrows overrides a ticked contour lines box when OK is pressed. The maximum is edited
// too, to show that it is still written in this mode.
TEST_F(GridDialog, ArrowsSwitchContourLinesOff)
{
    GridSettingsDlg dlg(parent, wxID_ANY, "Map Grid Data Settings");
    Open(dlg);
    RunModal(dlg, [&] {
        Choose(dlg.arrowsRadio);
        dlg.maxContourText->ChangeValue("70");
        Click(&dlg, wxID_OK);
    });
    EXPECT_TRUE(grid.arrows);
    EXPECT_FALSE(grid.contourLines);
    // The maximum went from 90 to 70, which would ask for a new tracing if lines were shown; with
    // the lines off it must not.
    EXPECT_FALSE(dlg.recalcContours);
    EXPECT_FALSE(dlg.contourLinesCheck->GetValue());   // the box shows it
    EXPECT_EQ(grid.maxContour, 70.0);
}

// Levels that cannot be traced keep the dialog open with a message, write
// nothing, and a Cancel afterwards leaves the grid and the settings as they
// were.
TEST_F(GridDialog, RefusesLevelsThatCannotBeTraced)
{
    struct Case {
        const char* min;
        const char* max;
        const char* step;
        const char* message;   // start of the error
    };
    // The fourth case has valid numbers but would need about 1000 / 0.000001, a thousand million
    // levels. The last two give text that is no number: an empty field and a lone minus sign.
    const Case cases[] = {
        {"10", "90", "0", "Error - The contour step must be a positive number (found 0)."},
        {"10", "90", "-5", "Error - The contour step must be a positive number (found -5)."},
        {"60", "50", "5", "Error - The Min Contour (60) must not be above the Max Contour (50)."},
        {"0", "1000", "0.000001", "Error - A contour step of "},
        {"", "90", "5", "Error - The contour levels must be numbers."},
        {"10", "-", "5", "Error - The contour levels must be numbers."},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case lets the test demand exactly one error, with none carried
        // over from the case before.
        LogCapture log;
        Customise(grid);
        const Settings before(grid);
        GridSettingsDlg dlg(parent, wxID_ANY, "Map Grid Data Settings");
        Open(dlg);
        const int rc = RunModal(dlg, [&] {
            // Brightness and legend get valid changes alongside the bad levels. If the dialog
            // wrote settings one by one before checking the levels, these would show up in the
            // comparisons below.
            dlg.brightnessSlider->SetValue(5);
            dlg.showLegendCheck->SetValue(true);
            dlg.minContourText->ChangeValue(c.min);
            dlg.maxContourText->ChangeValue(c.max);
            dlg.contourStepText->ChangeValue(c.step);
            Click(&dlg, wxID_OK);
            // A refused OK must not end the modal loop; the Cancel further down is what closes the
            // dialog.
            EXPECT_TRUE(dlg.IsModal()) << c.step;
            const auto errors = log.Texts(wxLOG_Error);
            ASSERT_EQ(errors.size(), 1u) << log.Dump();
            EXPECT_TRUE(errors[0].StartsWith(c.message)) << errors[0];
            EXPECT_TRUE(Settings(grid) == before) << c.min << " " << c.max << " " << c.step;
            EXPECT_FALSE(plot.showDataLegend);
            Click(&dlg, wxID_CANCEL);
        });
        EXPECT_EQ(rc, wxID_CANCEL);
        EXPECT_TRUE(Settings(grid) == before);
        EXPECT_FALSE(plot.showDataLegend);
        EXPECT_FALSE(dlg.recalcContours);
    }
}

TEST_F(GridDialog, ResetDefaultsFillsInTheGridsDefaultsAndTouchesNothing)
{
    Customise(grid);
    // Customise already has spots, markers and lines switched on, as the defaults do. They are
    // turned the other way here so that the reset has something to change in each of these
    // controls.
    grid.arrows = true;
    grid.pointMarkers = false;
    grid.contourLines = false;
    grid.legendPos = LEGEND_TOP_LEFT;
    const Settings before(grid);
    GridSettingsDlg dlg(parent, wxID_ANY, "Map Grid Data Settings");
    Open(dlg);
    dlg.InitDialog();
    // wxID_APPLY is the id of the "Reset Defaults" button. It fills the controls alone, so the
    // grid and the plot must still be as they were.
    Click(&dlg, wxID_APPLY);
    EXPECT_TRUE(Settings(grid) == before);
    EXPECT_FALSE(plot.showDataLegend);
    EXPECT_EQ(dlg.markerSizeSpin->GetValue(), 15);   // 30 x 0.5
    EXPECT_EQ(dlg.lineWidthSpin->GetValue(), 2);
    EXPECT_EQ(dlg.minContourText->GetValue(), "0");
    EXPECT_EQ(dlg.maxContourText->GetValue(), "54");
    EXPECT_EQ(dlg.contourStepText->GetValue(), "5.4");
    EXPECT_TRUE(dlg.spotsRadio->GetValue());
    EXPECT_TRUE(dlg.pointMarkersCheck->GetValue());
    EXPECT_TRUE(dlg.contourLinesCheck->GetValue());
    EXPECT_TRUE(dlg.showLegendCheck->GetValue());
    EXPECT_FALSE(dlg.showOutsideCheck->GetValue());
    EXPECT_TRUE(dlg.legendRadios[LEGEND_BOTTOM_RIGHT]->GetValue());
    EXPECT_EQ(dlg.brightnessSlider->GetValue(), 50);
    EXPECT_EQ(dlg.arrowSwatch->GetBackgroundColour(), *wxWHITE);

    // OK then writes them (showing the dialog starts it from the grid again).
    const int rc = RunModal(dlg, [&] {
        Click(&dlg, wxID_APPLY);
        Click(&dlg, wxID_OK);
    });
    EXPECT_EQ(rc, wxID_OK);
    EXPECT_EQ(grid.markerSize, 15.0f);
    EXPECT_EQ(grid.contourStep, 5.4);
    EXPECT_EQ(grid.legendPos, LEGEND_BOTTOM_RIGHT);
    EXPECT_TRUE(grid.contourLines);
    // The lines were off and the levels were 10 to 90 by 20, so writing the defaults both switches
    // the lines on and changes the levels.
    EXPECT_TRUE(dlg.recalcContours);
    EXPECT_TRUE(plot.showDataLegend);
}

// F1 is pressed while the dialog is modal, and must neither close it nor disturb the edits and the
// Cancel that follow.
TEST_F(GridDialog, CancelAndF1)
{
    const Settings before(grid);
    GridSettingsDlg dlg(parent, wxID_ANY, "Map Grid Data Settings");
    Open(dlg);
    const int rc = RunModal(dlg, [&] {
        EXPECT_TRUE(Key(&dlg, WXK_F1));
        Choose(dlg.arrowsRadio);
        dlg.contourStepText->ChangeValue("1");
        dlg.showLegendCheck->SetValue(true);
        Click(&dlg, wxID_CANCEL);
    });
    Settle();
    EXPECT_EQ(rc, wxID_CANCEL);
    EXPECT_TRUE(Settings(grid) == before);
    EXPECT_FALSE(plot.showDataLegend);
    // A single entry means the parent was asked once, by F1, and that the edits and the Cancel
    // sent it nothing more.
    EXPECT_EQ(parent->ints, std::vector<int>{0});
}
