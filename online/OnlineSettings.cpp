#include "OnlineSettings.h"

#include <wx/confbase.h>

namespace {
const char* const keyHost = "Online/MapQuestHost";
const char* const keyKey = "Online/MapQuestKey";
const char* const keyUpdateHost = "Online/UpdateHost";
const char* const keyHomeUrl = "Online/HomeUrl";
const char* const keyCaFile = "Online/CACertFile";
const char* const keyConnect = "Online/ConnectTimeout";
const char* const keyLowSpeed = "Online/LowSpeedTime";
} // namespace

void OnlineSettings::Load(wxConfigBase& config)
{
    config.Read(keyHost, &mapQuestHost, mapQuestHost);
    config.Read(keyKey, &mapQuestKey, mapQuestKey);
    config.Read(keyUpdateHost, &updateHost, updateHost);
    config.Read(keyHomeUrl, &homeUrl, homeUrl);
    config.Read(keyCaFile, &caFile, caFile);
    config.Read(keyConnect, &connectTimeoutSecs, connectTimeoutSecs);
    config.Read(keyLowSpeed, &lowSpeedTimeSecs, lowSpeedTimeSecs);
    if (connectTimeoutSecs <= 0)
        connectTimeoutSecs = 20;
    if (lowSpeedTimeSecs <= 0)
        lowSpeedTimeSecs = 30;
}

void OnlineSettings::Save(wxConfigBase& config) const
{
    config.Write(keyHost, mapQuestHost);
    config.Write(keyKey, mapQuestKey);
    config.Write(keyUpdateHost, updateHost);
    config.Write(keyHomeUrl, homeUrl);
    config.Write(keyCaFile, caFile);
    config.Write(keyConnect, connectTimeoutSecs);
    config.Write(keyLowSpeed, lowSpeedTimeSecs);
}

OnlineSettings& GetOnlineSettings()
{
    static OnlineSettings settings;
    return settings;
}
