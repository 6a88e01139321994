/*
 * Moves the online settings between the configuration and one shared object, and builds request
 * addresses from a host setting. Text settings are taken as they stand, while the four numeric
 * limits go through a table that gives each its key, field, range and default, so that Load and
 * Save treat them in one loop.
 */
#include "OnlineSettings.h"

#include <wx/confbase.h>
#include <wx/log.h>

namespace {
const char* const keyHost = "Online/MapQuestHost";
const char* const keyKey = "Online/MapQuestKey";
const char* const keyUpdateHost = "Online/UpdateHost";
const char* const keyHomeUrl = "Online/HomeUrl";
const char* const keyCaFile = "Online/CACertFile";
} // namespace

// The columns are key, field, least, most, default and unit. The defaults repeat the member
// initialisers of OnlineSettings, so change both together.
const OnlineLimit kOnlineLimits[4] = {
    {"ConnectTimeout", &OnlineSettings::connectTimeoutSecs, 1, 300, 20, "seconds"},
    {"LowSpeedTime", &OnlineSettings::lowSpeedTimeSecs, 1, 3600, 30, "seconds"},
    {"TransferTimeout", &OnlineSettings::transferTimeoutSecs, 1, 3600, 60, "seconds"},
    {"MaxReplySize", &OnlineSettings::maxReplyBytes, 1024, 256L * 1024 * 1024, 16L * 1024 * 1024, "bytes"},
};

void OnlineSettings::Load(wxConfigBase& config)
{
    // The current value is passed as the default, so a missing key leaves the field as it was.
    config.Read(keyHost, &mapQuestHost, mapQuestHost);
    config.Read(keyKey, &mapQuestKey, mapQuestKey);
    config.Read(keyUpdateHost, &updateHost, updateHost);
    config.Read(keyHomeUrl, &homeUrl, homeUrl);
    config.Read(keyCaFile, &caFile, caFile);
    for (const OnlineLimit& limit : kOnlineLimits) {
        const wxString key = wxString("Online/") + limit.key;
        wxString text;
        if (!config.Read(key, &text)) continue;
        long& value = this->*limit.member;
        const wxString digits = text.Strip(wxString::both);
        long long stored = 0;
        // The conversion also fails on overflow. A text of digits only is then known to be too
        // large, and most + 1 sends it to the upper bound: twenty nines for ConnectTimeout become
        // 301 here and 300 below. A huge negative number has a minus sign, fails the digit test
        // and gets the default.
        bool number = digits.ToLongLong(&stored);
        if (!number && !digits.empty() && digits.find_first_not_of("0123456789") == wxString::npos) {
            number = true;  // too large even for the conversion
            stored = limit.most + 1LL;
        }
        if (number && stored >= limit.least && stored <= limit.most) {
            value = static_cast<long>(stored);
            continue;
        }
        const wxString range = wxString::Format("%ld to %ld %s", limit.least, limit.most, limit.unit);
        if (!number || stored <= 0) {
            value = limit.byDefault;
            wxLogWarning("The setting \"%s\" (%s) is not a whole number from %s: the default, "
                         "%ld, is used.", key, text.Left(40), range, value);
        } else {
            // Only positive numbers outside the range get here: a MaxReplySize of 500 becomes
            // 1024.
            value = stored < limit.least ? limit.least : limit.most;
            wxLogWarning("The setting \"%s\" (%s) is outside its range of %s: %ld is used.", key,
                         text.Left(40), range, value);
        }
    }
}

void OnlineSettings::Save(wxConfigBase& config) const
{
    config.Write(keyHost, mapQuestHost);
    config.Write(keyKey, mapQuestKey);
    config.Write(keyUpdateHost, updateHost);
    config.Write(keyHomeUrl, homeUrl);
    config.Write(keyCaFile, caFile);
    for (const OnlineLimit& limit : kOnlineLimits)
        config.Write(wxString("Online/") + limit.key, this->*limit.member);
}

wxString OnlineAddress(const wxString& hostSetting, const wxString& path)
{
    // The lower-case copy serves only to recognise the scheme; the address keeps the setting's own
    // spelling.
    const wxString lower = hostSetting.Lower();
    if (lower.StartsWith("http://") || lower.StartsWith("https://")) {
        wxString base = hostSetting;
        // Strips every trailing slash, since path is expected to bring its own.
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
