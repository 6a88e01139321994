// Settings persistence of the main window.
#include "MainFrame.h"

#include "AppConfig.h"
#include "AppSettings.h"
#include "MainApp.h"
#include "OnlineSettings.h"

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

// Linux has no registry and no older versions to take settings from.
void MainFrame::MigrateFromRegistry() {}
