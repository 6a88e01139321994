// The user's settings that survive from one run to the next: folders, the
// label font, the static-map options, the colours, two line widths, the grid
// step and the file-legend position. Read from and written to the per-user
// configuration file (AppConfig.h); no windows here.
#pragma once

#include <wx/colour.h>
#include <wx/string.h>

class PlotData;
class wxConfigBase;
class wxFont;

// The frame's members that are stored besides the display settings.
struct FrameSettings {
    wxString lastPath;   // "INIT/LAST_PATH", folder of the save dialogs
    wxString mapPath;    // "INIT/MapPath", folder of the world-image dialog
    wxString pointPath;  // "INIT/PointPath", folder of the point-list dialogs
    wxString satPath;    // "INIT/SatPath", folder of the element-set dialogs
    wxString satPatPath; // "INIT/SatPatPath", folder of the pattern dialogs
    int mapQuestType = 0;      // "MapQuest/MapType", 0..4
    int mapQuestScaleBar = 0;  // "MapQuest/ScaleBar", 0..2
};

// Limits applied to stored values on load, so a hand-edited or damaged file
// never reaches the drawing code with a value it cannot draw.
inline constexpr int kMinLineWidth = 1;    // pixels, as the map settings dialog offers
inline constexpr int kMaxLineWidth = 10;
inline constexpr int kMaxGridStep = 180;   // degrees

// A colour as stored: red + 256 green + 65536 blue (alpha not stored).
long ColourToConfig(const wxColour& colour);
// The colour of the low three bytes of a stored integer, fully opaque.
// Higher bits are ignored.
wxColour ColourFromConfig(long value);

// Makes *font the font of a stored description (the toolkit's native font
// description text, as WriteSettings stores it). The description is taken
// only when it survives a round trip through the toolkit: the font made from
// it gives back the same description (letter case and runs of blanks aside)
// with a size above 0. GTK takes any text as a font, and puts the desktop's
// face in place of one that is not installed, so without that check a
// damaged or foreign description would change the font unasked. False, and
// *font unchanged, for an empty or refused description. Needs the GUI
// toolkit started when the named face is not installed.
bool FontFromDescription(const wxString& description, wxFont* font);

// Reads every setting of the table into `frame` and `plot`. Each value read
// defaults to the member's current value, so missing keys and values that
// cannot be parsed leave the members as they are. A folder that does not
// exist becomes `documentsDir`. A label font is applied only when its stored
// description is accepted by FontFromDescription. Values out of range are
// clamped: a grid step of 0 or less keeps the current step, one above
// kMaxGridStep becomes kMaxGridStep; line widths are limited to
// kMinLineWidth..kMaxLineWidth; a legend position below FILE_LEGEND_TOP
// becomes FILE_LEGEND_TOP and one above FILE_LEGEND_BOTTOM becomes
// FILE_LEGEND_BOTTOM; the static-map options are limited to 0..4 and 0..2.
// Reports nothing.
void ReadSettings(wxConfigBase& config, FrameSettings& frame, PlotData& plot,
                  const wxString& documentsDir);

// Writes every setting of the table: folders and the font description as
// text, the static-map options, the grid step and the legend position as
// integers, the colours as colour integers, the line widths as decimal
// numbers (point as decimal separator). False when the first write, of
// "INIT/LAST_PATH", fails; nothing else is written then.
bool WriteSettings(wxConfigBase& config, const FrameSettings& frame, const PlotData& plot);

// The whole save to the per-user configuration file of `appName`/`vendorName`,
// with the messages the user is shown on failure:
//   "Unable to save preferences. (E3)"  the file name cannot be formed
//   "Unable to save preferences. (E2)"  its folder does not exist and cannot be made
//   "Unable to save preferences. (E1)"  the first value cannot be written
//   "Unable to save preferences. (E4)"  the file cannot be written to disk
//   "Unable to save preferences: <file> is not a regular file (a device,
//    FIFO or socket). (E4)"             it is one, and is left as it is
//                                       (AppConfigSaveRefusal)
// Returns the message, empty on success. `extra` (may be null) writes more
// keys into the same configuration before it is written out. The toolkit's
// own error messages of a failed write are suppressed.
wxString SaveSettingsFile(const wxString& appName, const wxString& vendorName,
                          const FrameSettings& frame, const PlotData& plot,
                          void (*extra)(wxConfigBase&) = nullptr);
