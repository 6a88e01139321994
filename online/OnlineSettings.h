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

    // Reads the group "Online" of the configuration; missing keys keep the
    // defaults above.
    void Load(wxConfigBase& config);
    void Save(wxConfigBase& config) const;
};

// The settings every online request uses. Set once at start-up by the
// application (and by tests); read on the UI thread only.
OnlineSettings& GetOnlineSettings();
