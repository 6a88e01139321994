// The pattern settings dialog under a display: it starts from the live
// settings and the pattern, OK writes both (and only after every field is
// accepted), "Reset Defaults" and Cancel leave both as they were, and F1
// asks the parent.
#include "common/DialogTestSupport.h"
#include "common/LogCapture.h"

#include "ColourPalette.h"
#include "PlotData.h"
#include "SatPatList.h"
#include "SatPatSettingsDlg.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/numformatter.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/valnum.h>

// Registers wxApp as the application class without defining main(), which the test program has to
// get from elsewhere.
wxIMPLEMENT_APP_NO_MAIN(wxApp);

using namespace dlgtest;

namespace {

// A number as the dialog's fields show it (the decimal point follows the locale).
wxString Shown(double value)
{
    // At most six decimals, with trailing zeros removed: 156.5 shows as "156.5", or "156,5" where
    // the locale uses a comma. Tests use it both to fill fields and to compare them.
    return wxNumberFormatter::ToString(value, 6, wxNumberFormatter::Style_NoTrailingZeroes);
}

// Each call builds a fresh pattern, so a test can compare the one it gave the dialog with an
// untouched copy.
SatPatList Pattern()
{
    SatPatList p;
    p.fileName = "/data/patterns/beam1.satpat";
    p.beamName = "Ku East";
    p.satLon = 156.5;
    p.satLat = 0.0;
    p.xBias = 0.0;
    p.yBias = -0.25;
    p.inverted = false;
    p.points = {{1, 2, 3, true}};
    return p;
}

// The width is deliberately not a whole number, as the spin control holds integers. The satellite
// longitude matches the one in Pattern().
PlotData Live()
{
    PlotData p;
    p.widthSatPat = 2.5f;
    p.colourSatPat = wxColour(10, 20, 30);
    p.satPatSatLat = 0.0;
    p.satPatSatLon = 156.5;
    return p;
}

// Compares the name and header fields exactly, since an untouched value must not change even by
// rounding. The points are not compared.
void ExpectSame(const SatPatList& a, const SatPatList& b)
{
    EXPECT_EQ(a.fileName, b.fileName);
    EXPECT_EQ(a.beamName, b.beamName);
    EXPECT_EQ(a.satLon, b.satLon);
    EXPECT_EQ(a.satLat, b.satLat);
    EXPECT_EQ(a.xBias, b.xBias);
    EXPECT_EQ(a.yBias, b.yBias);
    EXPECT_EQ(a.inverted, b.inverted);
}

// Limited to the four settings this dialog writes; a change to other plot settings would not show
// here.
void ExpectSame(const PlotData& a, const PlotData& b)
{
    EXPECT_EQ(a.widthSatPat, b.widthSatPat);
    EXPECT_EQ(a.colourSatPat, b.colourSatPat);
    EXPECT_EQ(a.satPatSatLat, b.satPatSatLat);
    EXPECT_EQ(a.satPatSatLon, b.satPatSatLon);
}

// The dialog works on plain pointers to these two members. They belong to the fixture and so
// outlive the dialogs, which are local to each test.
class SatPatDialog : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        live = Live();
        pattern = Pattern();
    }
    PlotData live;
    SatPatList pattern;
};

TEST_F(SatPatDialog, StartsFromTheLiveSettingsAndThePattern)
{
    SatPatSettingsDlg dlg(parent, -1, "Satellite Pattern Settings");
    dlg.plotData = &live;
    dlg.satPat = &pattern;
    // Both pointers must be set before this call, because it fills the controls from them. No
    // modal loop is needed just to look at the fields.
    dlg.InitDialog();
    EXPECT_EQ(dlg.GetTitle(), "Satellite Pattern Settings");
    EXPECT_EQ(dlg.fileNameText->GetValue(), "beam1.satpat");
    EXPECT_EQ(dlg.beamNameText->GetValue(), "Ku East");
    EXPECT_EQ(dlg.satLonText->GetValue(), Shown(156.5));
    EXPECT_EQ(dlg.satLatText->GetValue(), "0");
    EXPECT_EQ(dlg.xBiasText->GetValue(), "0");
    EXPECT_EQ(dlg.yBiasText->GetValue(), Shown(-0.25));
    EXPECT_FALSE(dlg.invertedCheck->GetValue());
    // The live width of 2.5 is cut to 2 for the integer control.
    EXPECT_EQ(dlg.lineWidthSpin->GetValue(), 2);
    EXPECT_EQ(dlg.colourSwatch->GetBackgroundColour(), wxColour(10, 20, 30));
    EXPECT_TRUE(dlg.fileNameText->HasFlag(wxTE_READONLY));
    EXPECT_TRUE(dlg.beamNameText->HasFlag(wxTE_READONLY));
    // Only numbers can be typed into the number fields.
    EXPECT_TRUE(TypeRefused(dlg.satLonText, 'x'));
    EXPECT_FALSE(TypeRefused(dlg.satLonText, '5'));
}

TEST_F(SatPatDialog, OkWritesTheSettingsAndThePatternHeader)
{
    SatPatSettingsDlg dlg(parent, -1, "Satellite Pattern Settings");
    dlg.plotData = &live;
    dlg.satPat = &pattern;
    // The function runs while the dialog is modal and has to close it, here with OK; otherwise
    // RunModal would have no result to return.
    const int rc = RunModal(dlg, [&] {
        dlg.satLonText->ChangeValue(Shown(-75.25));
        dlg.satLatText->ChangeValue(Shown(3.5));
        dlg.xBiasText->ChangeValue(Shown(0.125));
        dlg.yBiasText->ChangeValue(Shown(-1));
        dlg.invertedCheck->SetValue(true);
        dlg.lineWidthSpin->SetValue(4);
        dlg.colour = wxColour(1, 2, 3); // as the colour chooser leaves it
        Click(&dlg, wxID_OK);
    });
    EXPECT_EQ(rc, wxID_OK);
    EXPECT_EQ(live.widthSatPat, 4.0f);
    EXPECT_EQ(live.colourSatPat, wxColour(1, 2, 3));
    // The satellite position is held in two places, the plot settings and the pattern, and OK must
    // update both or they would disagree.
    EXPECT_DOUBLE_EQ(live.satPatSatLon, -75.25);
    EXPECT_DOUBLE_EQ(live.satPatSatLat, 3.5);
    EXPECT_DOUBLE_EQ(pattern.satLon, -75.25);
    EXPECT_DOUBLE_EQ(pattern.satLat, 3.5);
    EXPECT_DOUBLE_EQ(pattern.xBias, 0.125);
    EXPECT_DOUBLE_EQ(pattern.yBias, -1.0);
    EXPECT_TRUE(pattern.inverted);
    EXPECT_EQ(pattern.beamName, "Ku East");
    EXPECT_EQ(pattern.fileName, "/data/patterns/beam1.satpat");
}

TEST_F(SatPatDialog, WidthIsWrittenBackAsAWholeNumber)
{
    SatPatSettingsDlg dlg(parent, -1, "Satellite Pattern Settings");
    dlg.plotData = &live;
    dlg.satPat = &pattern;
    // OK with nothing edited still writes the width as shown, so 2.5 becomes 2. The colour comes
    // back unchanged.
    EXPECT_EQ(RunModal(dlg, [&] { Click(&dlg, wxID_OK); }), wxID_OK);
    EXPECT_EQ(live.widthSatPat, 2.0f);
    EXPECT_EQ(live.colourSatPat, wxColour(10, 20, 30));
}

// A refused field used to leave the values already written in place, so a
// Cancel after it kept half the changes.
TEST_F(SatPatDialog, RefusedFieldsWriteNothingAndCancelKeepsEverything)
{
    LogCapture log;
    SatPatSettingsDlg dlg(parent, -1, "Satellite Pattern Settings");
    dlg.plotData = &live;
    dlg.satPat = &pattern;
    struct Bad {
        wxTextCtrl* field;
        wxString text;
        const char* message;
    };
    const int rc = RunModal(dlg, [&] {
        // An empty field and a lone minus sign are not numbers. 90.5 is one, so it gets past that
        // test and is refused by the range check instead.
        const Bad bads[] = {
            {dlg.satLonText, "", "Every number field needs a number."},
            {dlg.yBiasText, "-", "Every number field needs a number."},
            {dlg.satLatText, Shown(90.5), "The satellite latitude must lie between -90 and 90 degrees."},
        };
        for (const Bad& bad : bads) {
            // The other fields get valid new values in each round, so that writing any of them
            // before all are checked would show in the comparison. The bad text goes in last, over
            // one of these values.
            dlg.satLonText->ChangeValue(Shown(10));
            dlg.satLatText->ChangeValue(Shown(1));
            dlg.yBiasText->ChangeValue(Shown(2));
            dlg.invertedCheck->SetValue(true);
            dlg.lineWidthSpin->SetValue(7);
            dlg.colour = *wxGREEN;
            bad.field->ChangeValue(bad.text);
            // Cleared so that a message from the round before cannot satisfy the check.
            log.Clear();
            Click(&dlg, wxID_OK);
            // The dialog stays open after a refusal, so the user can correct the field, and the
            // next round can use it again.
            EXPECT_TRUE(dlg.IsModal()) << bad.text;
            EXPECT_TRUE(log.Has(wxLOG_Error, bad.message)) << log.Dump();
            ExpectSame(live, Live());
            ExpectSame(pattern, Pattern());
        }
        Click(&dlg, wxID_CANCEL);
    });
    EXPECT_EQ(rc, wxID_CANCEL);
    ExpectSame(live, Live());
    ExpectSame(pattern, Pattern());
}

TEST_F(SatPatDialog, ResetDefaultsRestoresWidthColourAndThePatternsOwnValues)
{
    SatPatSettingsDlg dlg(parent, -1, "Satellite Pattern Settings");
    dlg.plotData = &live;
    dlg.satPat = &pattern;
    const int rc = RunModal(dlg, [&] {
        dlg.satLonText->ChangeValue(Shown(1));
        dlg.xBiasText->ChangeValue(Shown(2));
        dlg.yBiasText->ChangeValue(Shown(3));
        dlg.invertedCheck->SetValue(true);
        // wxID_APPLY is the id of the "Reset Defaults" button. Width and colour go to fixed
        // defaults, 2 and PALETTE_RED, while position, biases and inversion are read again from
        // the pattern.
        Click(&dlg, wxID_APPLY);
        EXPECT_TRUE(dlg.IsModal());
        EXPECT_EQ(dlg.lineWidthSpin->GetValue(), 2);
        EXPECT_EQ(dlg.colour, PALETTE_RED);
        EXPECT_EQ(dlg.colourSwatch->GetBackgroundColour(), PALETTE_RED);
        EXPECT_EQ(dlg.satLonText->GetValue(), Shown(156.5));
        EXPECT_EQ(dlg.xBiasText->GetValue(), "0");
        EXPECT_EQ(dlg.yBiasText->GetValue(), Shown(-0.25));
        EXPECT_FALSE(dlg.invertedCheck->GetValue());
        // Nothing is written until OK.
        ExpectSame(live, Live());
        ExpectSame(pattern, Pattern());
        // Escape acts as Cancel, so the reset values in the fields are thrown away.
        Key(&dlg, WXK_ESCAPE);
    });
    EXPECT_EQ(rc, wxID_CANCEL);
    ExpectSame(live, Live());
    ExpectSame(pattern, Pattern());
}

TEST_F(SatPatDialog, WorksWithoutSettingsOrPattern)
{
    {
        SatPatSettingsDlg dlg(parent, -1, "Satellite Pattern Settings");
        // satPat is left unset, so the fields start at zero and the file name is empty. OK then
        // writes to the plot settings alone.
        dlg.plotData = &live;
        const int rc = RunModal(dlg, [&] {
            EXPECT_EQ(dlg.satLonText->GetValue(), "0");
            EXPECT_TRUE(dlg.fileNameText->GetValue().empty());
            dlg.satLonText->ChangeValue(Shown(20));
            Click(&dlg, wxID_OK);
        });
        EXPECT_EQ(rc, wxID_OK);
        EXPECT_DOUBLE_EQ(live.satPatSatLon, 20.0);
    }
    {
        SatPatSettingsDlg dlg(parent, -1, "Satellite Pattern Settings");
        // The other way round: without plot settings the colour starts at its default,
        // PALETTE_RED, and OK writes to the pattern alone.
        dlg.satPat = &pattern;
        const int rc = RunModal(dlg, [&] {
            EXPECT_EQ(dlg.colour, PALETTE_RED);
            dlg.invertedCheck->SetValue(true);
            Click(&dlg, wxID_OK);
        });
        EXPECT_EQ(rc, wxID_OK);
        EXPECT_TRUE(pattern.inverted);
    }
}

TEST_F(SatPatDialog, F1AsksTheParentForHelp)
{
    SatPatSettingsDlg dlg(parent, -1, "Satellite Pattern Settings");
    EXPECT_TRUE(Key(&dlg, WXK_F1));
    Settle();
    // Exactly one request must arrive, with the value 0. The size is asserted first because the
    // next line reads the first element.
    ASSERT_EQ(parent->ints.size(), 1u);
    EXPECT_EQ(parent->ints[0], 0);
}

} // namespace
