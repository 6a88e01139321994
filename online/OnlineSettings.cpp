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
const char* const keyTimeout = "Online/TransferTimeout";
const char* const keyMaxReply = "Online/MaxReplySize";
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
    const OnlineSettings defaults;
    config.Read(keyTimeout, &transferTimeoutSecs, transferTimeoutSecs);
    config.Read(keyMaxReply, &maxReplyBytes, maxReplyBytes);
    if (transferTimeoutSecs <= 0)
        transferTimeoutSecs = defaults.transferTimeoutSecs;
    if (maxReplyBytes <= 0)
        maxReplyBytes = defaults.maxReplyBytes;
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
    config.Write(keyTimeout, transferTimeoutSecs);
    config.Write(keyMaxReply, maxReplyBytes);
}

wxString OnlineAddress(const wxString& hostSetting, const wxString& path)
{
    const wxString lower = hostSetting.Lower();
    if (lower.StartsWith("http://") || lower.StartsWith("https://")) {
        wxString base = hostSetting;
        while (base.EndsWith("/"))
            base.RemoveLast();
        return base + path;
    }
    return "https://" + hostSetting + path;
}

OnlineSettings& GetOnlineSettings()
{
    static OnlineSettings settings;
    return settings;
}
