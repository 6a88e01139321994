// Installation settings of the online services. The program carries no host
// names of its own maker and no API key: they come from the configuration.
#pragma once

#include <wx/string.h>

#include <cstddef>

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
    // defaults above. Each limit is brought into its range (OnlineLimits):
    // a value of 0 or less, or a text that is no whole number, gives the
    // default; a value between 0 and the least allowed gives the least, one
    // above the most allowed the most. Each such change is logged as a
    // warning naming the setting.
    void Load(wxConfigBase& config);
    void Save(wxConfigBase& config) const;
};

// The range of one numeric online setting, as the README lists them. The
// upper bounds keep a transfer within what the transfer library accepts
// (it refuses time-outs of 2,147,484 seconds and more) and a reply within
// memory; the lower ones leave a transfer a chance to finish.
struct OnlineLimit {
    const char* key;   // name in the group "Online"
    long OnlineSettings::*member;
    long least;
    long most;
    long byDefault;
    const char* unit;  // "seconds" or "bytes"
};
// The four limits: ConnectTimeout, LowSpeedTime, TransferTimeout, MaxReplySize.
extern const OnlineLimit kOnlineLimits[4];

// The address of path on a host setting: "https://" + host + path, or, when
// the setting itself starts with "http://" or "https://", the setting (less
// a trailing "/") + path. Only such a setting lets a request go out unencrypted.
wxString OnlineAddress(const wxString& hostSetting, const wxString& path);

// The settings every online request uses. Set at start-up by the
// application's settings load (and by tests), before any transfer starts;
// read and changed on the UI thread only. Work on another thread (the
// static-map download) is handed a copy made on the UI thread and never
// reads these.
OnlineSettings& GetOnlineSettings();
