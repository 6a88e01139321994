// Settings persistence of the main window.
#include "MainFrame.h"

#include "AppConfig.h"
#include "AppSettings.h"
#include "MainApp.h"
#include "OnlineSettings.h"
#include "RegConfig.h"
#include "SettingsMigration.h"

#include <wx/stdpaths.h>

namespace {

FrameSettings FromFrame(const MainFrame& f)
{
    FrameSettings s;
    s.lastPath = f.lastPath;
    s.mapPath = f.mapPath;
    s.pointPath = f.pointPath;
    s.satPath = f.satPath;
    s.satPatPath = f.satPatPath;
    s.mapQuestType = f.mapQuestType;
    s.mapQuestScaleBar = f.mapQuestScaleBar;
    return s;
}

void SaveOnline(wxConfigBase& config) { GetOnlineSettings().Save(config); }

}  // namespace

void MainFrame::LoadSettings()
{
    MainApp& app = wxGetApp();
    auto config = OpenAppConfig(app.appName, app.vendorName);
    FrameSettings s = FromFrame(*this);
    ReadSettings(*config, s, plotData, wxStandardPaths::Get().GetAppDocumentsDir());
    lastPath = s.lastPath;
    mapPath = s.mapPath;
    pointPath = s.pointPath;
    satPath = s.satPath;
    satPatPath = s.satPatPath;
    mapQuestType = s.mapQuestType;
    mapQuestScaleBar = s.mapQuestScaleBar;
    GetOnlineSettings().Load(*config);
}

void MainFrame::SaveSettings()
{
    MainApp& app = wxGetApp();
    lastSaveError =
        SaveSettingsFile(app.appName, app.vendorName, FromFrame(*this), plotData, &SaveOnline);
    if (!lastSaveError.empty()) DoNotify(lastSaveError);
}

// Runs when the per-user configuration file does not exist yet: the folders
// and the label font of an older version's settings are taken over, and the
// save that ends it creates the file, so it runs once. The older settings
// are only read; their list of recent files is neither taken nor erased.
void MainFrame::MigrateFromRegistry()
{
    MainApp& app = wxGetApp();
    FrameSettings s = FromFrame(*this);
    {
        const RegConfig older = RegConfig::Open(app.appName, app.vendorName);
        ReadOlderSettings(older, s, plotData);
    }
    lastPath = s.lastPath;
    mapPath = s.mapPath;
    pointPath = s.pointPath;
    satPath = s.satPath;
    SaveSettings();
}
