/*
 * Fills the current folders and label font from an older settings store.
 */
#include "SettingsMigration.h"

#include "AppSettings.h"
#include "PlotData.h"
#include "RegConfig.h"

void ReadOlderSettings(const RegConfig& older, FrameSettings& frame, PlotData& plot)
{
    older.Read("INIT/LAST_PATH", &frame.lastPath);
    older.Read("INIT/MapPath", &frame.mapPath);
    older.Read("INIT/PointPath", &frame.pointPath);
    older.Read("INIT/SatPath", &frame.satPath);
    wxString fontDesc;
    // The font text is parsed only if its key was found, and the flag needs both to succeed.
    if (older.Read("INIT/FONTLABELS", &fontDesc) && FontFromDescription(fontDesc, &plot.labelFont))
        plot.fontChanged = true;
}
