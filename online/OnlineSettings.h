// Installation settings of the online services. The program carries no host
// names of its own maker and no API key: they come from the configuration.
#pragma once

#include <wx/string.h>

class wxConfigBase;

struct OnlineSettings {
    // Host (optionally host:port) of the static-map service.
    wxString mapQuestHost = "www.mapquestapi.com";
    // The user's static-map API key; empty means no static maps. Never logged.
    wxString mapQuestKey;
    // Host (optionally host:port) that serves "/soft/versions.txt"; empty
    // means the update check is not configured.
    wxString updateHost;
    // Address of the product page opened after a positive update check.
    wxString homeUrl;
    // PEM file of trusted certificate authorities; empty means the system's store.
    wxString caFile;
    // A server that does not answer within this many seconds is given up.
    long connectTimeoutSecs = 20;
    // A transfer slower than 1 byte/s for this many seconds is given up.
    long lowSpeedTimeSecs = 30;
    // No transfer may take longer than this many seconds in all, however
    // steadily a slow server drips.
    long transferTimeoutSecs = 60;
    // Largest reply accepted, in bytes after any content decoding (a static
    // map of the largest size the service makes is a few megabytes; the
    // versions list a few hundred bytes).
    long maxReplyBytes = 16L * 1024 * 1024;

    // Reads the group "Online" of the configuration; missing keys keep the
    // defaults above, and so do values of 0 or less for the limits.
    void Load(wxConfigBase& config);
    void Save(wxConfigBase& config) const;
};

// The address of path on a host setting: "https://" + host + path, or, when
// the setting itself starts with "http://" or "https://", the setting (less
// a trailing "/") + path. Only such a setting lets a request go out unencrypted.
wxString OnlineAddress(const wxString& hostSetting, const wxString& path);

// The settings every online request uses. Set once at start-up by the
// application (and by tests); read on the UI thread only.
OnlineSettings& GetOnlineSettings();
