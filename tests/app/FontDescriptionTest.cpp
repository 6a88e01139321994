// Label-font descriptions read from the settings file and from the older
// settings: only a description the toolkit gives back as it stands changes
// the font. Runs with the GUI toolkit started, which GTK needs to put its
// default face in place of one that is not installed.
#include "AppSettings.h"
#include "PlotData.h"
#include "RegConfig.h"
#include "SettingsMigration.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

wxIMPLEMENT_APP_NO_MAIN(wxApp);

namespace {

const struct {
    const char* description;
    bool accepted;
} kCases[] = {
    {"DejaVu Sans 10", true},
    {"DejaVu Serif Bold Italic 14", true},
    {"DejaVu Sans Mono 10.5", true},
    {"dejavu sans bold 10", true},       // letter case of the style words aside
    {"  DejaVu Sans   12 ", true},       // blanks aside
    {"", false},
    {"   ", false},
    {"No Such Face Anywhere 12", false},  // GTK would put its default face in
    {"hello world", false},
    {"12", false},
    {"DejaVu Sans", false},               // no size: the toolkit makes one up
    {"DejaVu Sans -5", false},
    {"DejaVu Sans 10 garbage", false},
    {"0;-13;0;0;0;700;0;0;0;0;0;0;0;0;DejaVu Sans", false},  // another system's form
};

// Made once the toolkit is running (not at static initialisation).
const PlotData& Defaults()
{
    static const PlotData defaults;
    return defaults;
}

TEST(FontDescription, OnlyADescriptionThatRoundTripsChangesTheFont)
{
    for (const auto& c : kCases) {
        wxFont font = Defaults().labelFont;
        EXPECT_EQ(FontFromDescription(wxString::FromUTF8(c.description), &font), c.accepted)
            << "'" << c.description << "'";
        if (c.accepted) {
            // The font made is the one described: read again, it is equal.
            wxFont again = Defaults().labelFont;
            ASSERT_TRUE(FontFromDescription(font.GetNativeFontInfoDesc(), &again)) << c.description;
            EXPECT_TRUE(again == font) << c.description;
        } else {
            EXPECT_EQ(font.GetNativeFontInfoDesc(), Defaults().labelFont.GetNativeFontInfoDesc())
                << "'" << c.description << "'";
        }
    }
    EXPECT_FALSE(FontFromDescription("DejaVu Sans 10", nullptr));
}

TEST(FontDescription, TheSettingsFileAndTheOlderSettingsRefuseTheSameTexts)
{
    for (const auto& c : kCases) {
        const wxString text = wxString("[INIT]\nFONTLABELS=") + wxString::FromUTF8(c.description) + "\n";
        {
            wxStringInputStream in(text);
            wxFileConfig config(in);
            FrameSettings frame;
            PlotData plot;
            plot.fontChanged = false;
            ReadSettings(config, frame, plot, "/tmp");
            EXPECT_EQ(plot.fontChanged, c.accepted) << "settings: '" << c.description << "'";
            if (!c.accepted) {
                EXPECT_EQ(plot.labelFont.GetNativeFontInfoDesc(), Defaults().labelFont.GetNativeFontInfoDesc());
            }
        }
        {
            wxStringInputStream in(text);
            FrameSettings frame;
            PlotData plot;
            plot.fontChanged = false;
            ReadOlderSettings(RegConfig::FromStreams(&in, nullptr), frame, plot);
            EXPECT_EQ(plot.fontChanged, c.accepted) << "older: '" << c.description << "'";
            if (!c.accepted) {
                EXPECT_EQ(plot.labelFont.GetNativeFontInfoDesc(), Defaults().labelFont.GetNativeFontInfoDesc());
            }
        }
    }
}

TEST(FontDescription, WhatTheSettingsWriterStoresIsReadBack)
{
    for (const char* face : {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"}) {
        PlotData plot;
        plot.labelFont = wxFont(wxFontInfo(13).FaceName(face).Italic());
        wxStringOutputStream out;
        {
            wxFileConfig config(wxString(), wxString(), wxString(), wxString(), 0);
            WriteSettings(config, FrameSettings(), plot);
            ASSERT_TRUE(config.Save(out));
        }
        wxStringInputStream in(out.GetString());
        wxFileConfig config(in);
        FrameSettings frame;
        PlotData back;
        back.fontChanged = false;
        ReadSettings(config, frame, back, "/tmp");
        EXPECT_TRUE(back.fontChanged) << face;
        EXPECT_TRUE(back.labelFont == plot.labelFont) << face;
    }
}

}  // namespace
