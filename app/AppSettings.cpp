/*
 * Carries the settings between the FrameSettings and PlotData objects in memory and a
 * wxConfigBase, in both directions. Tables of keys and member pointers drive the folders and
 * colours, so reading and writing share one list; the remaining keys are spelled out in both
 * ReadSettings and WriteSettings and have to be kept in step by hand. Reading offers the current
 * value as the default and then limits what comes back. SaveSettingsFile puts the file checks
 * before WriteSettings and the flush to disk after it.
 */
#include "AppSettings.h"

#include "AppConfig.h"
#include "CNumbers.h"
#include "PlotData.h"

#include <wx/confbase.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>

long ColourToConfig(const wxColour& colour)
{
    // Red 255, green 128, blue 0 gives 255 + 32768 = 33023, which is 0x80FF; ColourFromConfig
    // takes the same bytes apart again.
    return static_cast<long>(colour.Red()) + 256L * colour.Green() + 65536L * colour.Blue();
}

wxColour ColourFromConfig(long value)
{
    // Unsigned, so that a negative stored number shifts predictably: -1 becomes white.
    const unsigned long v = static_cast<unsigned long>(value);
    return wxColour(static_cast<unsigned char>(v & 0xFF), static_cast<unsigned char>((v >> 8) & 0xFF),
                    static_cast<unsigned char>((v >> 16) & 0xFF), wxALPHA_OPAQUE);
}

namespace {

// Colour keys and their members, in the order both directions process them
// (the two line widths and the grid step come between "Dateline" and
// "Circles").
struct ColourKey {
    const char* key;
    // A member pointer lets the same row write into a PlotData on load and read from a const one
    // on save.
    wxColour PlotData::*member;
};
const ColourKey kColoursBefore[] = {
    {"Colours/Default", &PlotData::colourDefault},
    {"Colours/Cross", &PlotData::colourCross},
    {"Colours/Grid", &PlotData::colourGrid},
    {"Colours/Equator", &PlotData::colourEquator},
    {"Colours/Dateline", &PlotData::colourDateline},
};
const ColourKey kColoursAfter[] = {
    {"Colours/Circles", &PlotData::colourCircles},
    {"Colours/SatPat", &PlotData::colourSatPat},
    {"Colours/Beams", &PlotData::colourBeams},
    {"Colours/Azimuth", &PlotData::colourAzimuth},
    {"Colours/Elevation", &PlotData::colourElevation},
    {"Colours/TLE", &PlotData::colourTLE},
    {"Colours/Cloud", &PlotData::colourCloud},
};

struct FolderKey {
    const char* key;
    wxString FrameSettings::*member;
};
// The order matters for the first row: WriteSettings uses its write to decide whether to go on.
const FolderKey kFolders[] = {
    {"INIT/LAST_PATH", &FrameSettings::lastPath},
    {"INIT/MapPath", &FrameSettings::mapPath},
    {"INIT/PointPath", &FrameSettings::pointPath},
    {"INIT/SatPath", &FrameSettings::satPath},
    {"INIT/SatPatPath", &FrameSettings::satPatPath},
};

void ReadColour(wxConfigBase& config, const char* key, wxColour& colour)
{
    // The colour passes through the integer even when the key is missing, so a translucent current
    // colour comes back opaque.
    long value = ColourToConfig(colour);
    config.Read(key, &value, value);
    colour = ColourFromConfig(value);
}

long ReadLong(wxConfigBase& config, const char* key, long current)
{
    long value = current;
    config.Read(key, &value, current);
    return value;
}

// A width is stored as a decimal number but read back only as a whole one:
// a fractional text keeps the current width.
void ReadWidth(wxConfigBase& config, const char* key, float& width)
{
    const long current = static_cast<long>(width);
    long value = ReadLong(config, key, current);
    value = std::clamp(value, static_cast<long>(kMinLineWidth), static_cast<long>(kMaxLineWidth));
    // Assigned only on a difference, so a fraction survives a missing key: width 2.5 gives current
    // 2 and value 2, and stays 2.5. A stored 40 is clamped to 10 and assigned. A width of 0.5
    // truncates to 0, is clamped to 1 and becomes 1.
    if (value != current || width < kMinLineWidth || width > kMaxLineWidth)
        width = static_cast<float>(value);
}

// The comparable form of a font description: lower case, single blanks.
wxString NormalisedDescription(const wxString& text)
{
    wxString out;
    bool blank = false;
    for (wxUniChar c : text.Strip(wxString::both)) {
        if (c == ' ' || c == '\t') {
            blank = true;
            continue;
        }
        // A run of blanks is written as one, and only once another character follows it: "Arial
        // Bold 11" becomes "Arial Bold 11" before the lowering.
        if (blank && !out.empty()) out += ' ';
        blank = false;
        out += c;
    }
    return out.Lower();
}

// Nine significant digits are enough to restore any float exactly. A whole width such as 3 comes
// out as "3", without a decimal point, which is the form ReadWidth can parse.
wxString WidthText(float width) { return wxString(cnum::Format("%.9g", static_cast<double>(width))); }

}  // namespace

bool FontFromDescription(const wxString& description, wxFont* font)
{
    if (!font || description.Strip(wxString::both).empty()) return false;
    // Starting from a real font: an empty one would first be filled from
    // the desktop's default font.
    wxFont made = font->IsOk() ? *font : wxFont(wxFontInfo(11).FaceName("Arial"));
    // The tests work on the copy, and *font is assigned only after the last of them has passed.
    if (!made.SetNativeFontInfo(description) || !made.IsOk()) return false;
    if (made.GetFractionalPointSize() <= 0.0) return false;
    if (NormalisedDescription(made.GetNativeFontInfoDesc()) != NormalisedDescription(description))
        return false;
    *font = made;
    return true;
}

void ReadSettings(wxConfigBase& config, FrameSettings& frame, PlotData& plot,
                  const wxString& documentsDir)
{
    for (const FolderKey& f : kFolders) {
        wxString value = frame.*f.member;
        config.Read(f.key, &value, value);
        // Catches a folder removed since the last save as well as a member that was empty all
        // along. The replacement is not checked itself.
        if (value.empty() || !wxFileName::DirExists(value)) value = documentsDir;
        frame.*f.member = value;
    }

    wxString fontDesc;
    config.Read("INIT/FONTLABELS", &fontDesc, wxString());
    // A missing key leaves the description empty, which is refused, so both the font and the flag
    // stay as they were.
    if (FontFromDescription(fontDesc, &plot.labelFont)) plot.fontChanged = true;

    // Clamped while still a long and narrowed afterwards, so a number too large for an int ends at
    // the limit instead of wrapping. The grid step and legend position below follow the same
    // order.
    frame.mapQuestType =
        static_cast<int>(std::clamp(ReadLong(config, "MapQuest/MapType", frame.mapQuestType), 0L, 4L));
    frame.mapQuestScaleBar = static_cast<int>(
        std::clamp(ReadLong(config, "MapQuest/ScaleBar", frame.mapQuestScaleBar), 0L, 2L));

    for (const ColourKey& c : kColoursBefore) ReadColour(config, c.key, plot.*c.member);
    ReadWidth(config, "Colours/Line-Width-Grid", plot.widthGrid);
    ReadWidth(config, "Colours/Line-Width-Cross", plot.widthCross);
    const long step = ReadLong(config, "Colours/Grid-Step", plot.gridStep);
    if (step > 0) plot.gridStep = static_cast<int>(std::min(step, static_cast<long>(kMaxGridStep)));
    for (const ColourKey& c : kColoursAfter) ReadColour(config, c.key, plot.*c.member);
    const long legend = ReadLong(config, "INIT/LegendPos", plot.fileLegendPos);
    plot.fileLegendPos = static_cast<int>(
        std::clamp(legend, static_cast<long>(FILE_LEGEND_TOP), static_cast<long>(FILE_LEGEND_BOTTOM)));
}

bool WriteSettings(wxConfigBase& config, const FrameSettings& frame, const PlotData& plot)
{
    // Only this result is tested. The later writes go into the same configuration object, and
    // trouble in getting them to disk shows up in the Flush of SaveSettingsFile.
    if (!config.Write(kFolders[0].key, frame.*kFolders[0].member)) return false;
    for (size_t i = 1; i < std::size(kFolders); ++i)
        config.Write(kFolders[i].key, frame.*kFolders[i].member);
    // An invalid font is stored as empty text, which the next load refuses, leaving the font it
    // started with.
    config.Write("INIT/FONTLABELS",
                 plot.labelFont.IsOk() ? plot.labelFont.GetNativeFontInfoDesc() : wxString());
    config.Write("MapQuest/MapType", static_cast<long>(frame.mapQuestType));
    config.Write("MapQuest/ScaleBar", static_cast<long>(frame.mapQuestScaleBar));
    for (const ColourKey& c : kColoursBefore) config.Write(c.key, ColourToConfig(plot.*c.member));
    config.Write("Colours/Line-Width-Grid", WidthText(plot.widthGrid));
    config.Write("Colours/Line-Width-Cross", WidthText(plot.widthCross));
    config.Write("Colours/Grid-Step", static_cast<long>(plot.gridStep));
    for (const ColourKey& c : kColoursAfter) config.Write(c.key, ColourToConfig(plot.*c.member));
    config.Write("INIT/LegendPos", static_cast<long>(plot.fileLegendPos));
    return true;
}

wxString SaveSettingsFile(const wxString& appName, const wxString& vendorName,
                          const FrameSettings& frame, const PlotData& plot,
                          void (*extra)(wxConfigBase&))
{
    const wxFileName file(AppConfigFilePath(appName));
    if (!file.IsOk() || file.GetFullName().empty() || file.GetPath().empty())
        return "Unable to save preferences. (E3)";
    const wxString folder = file.GetPath();
    if (!wxFileName::DirExists(folder)) {
        wxLogNull quiet;
        // Makes the last folder level only, so its parent has to exist. The result is not needed,
        // because the DirExists test that follows decides, whoever created the folder.
        wxFileName::Mkdir(folder, 0777);
    }
    if (!wxFileName::DirExists(folder)) return "Unable to save preferences. (E2)";

    // The toolkit reports a failed write itself, once per attempt, and the
    // configuration tries again when it is destroyed: keep it quiet and say
    // it once, in our words.
    wxLogNull quiet;
    // Declared after `quiet`, so it is destroyed before it: on the early return below, the
    // destructor's own attempt to write is silent too.
    std::unique_ptr<wxFileConfig> config = OpenAppConfig(appName, vendorName);
    if (!WriteSettings(*config, frame, plot)) return "Unable to save preferences. (E1)";
    if (extra) extra(*config);
    // The result has to be kept before the reset, since the retry on destruction reports nothing
    // back.
    const bool written = config->Flush();
    config.reset();
    if (!written) {
        // Asked only after a failure, to find a more precise reason; an empty answer means there
        // is none, and the general message is used.
        const wxString refusal = AppConfigSaveRefusal(file.GetFullPath());
        return refusal.empty() ? wxString("Unable to save preferences. (E4)") : refusal;
    }
    return wxString();
}
