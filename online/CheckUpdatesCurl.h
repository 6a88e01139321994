// The update check: which version of a program the maker's site publishes.
#pragma once

#include <wx/string.h>

#include <optional>

// What an update check found: the list could not be fetched (errors logged),
// the program is not listed or its version is not a dotted number, the
// running version is current (or newer), or a newer one is published.
enum class UpdateOutcome { Failed, NoUpdates, UpToDate, Newer };

class CheckUpdates {
public:
    CheckUpdates() = delete;

    // Fetches "/soft/versions.txt" over HTTPS from the update host of the
    // online settings and looks up the line whose first field is exactly key
    // (case-sensitive). Lines are "key,version" with CSV quoting, ended by LF
    // or CR LF. On success version receives the trimmed version text and the
    // result is true. False on any failure: no update host set (error
    // logged), no transfer handle, transfer failed (errors logged), key not
    // listed or version empty (nothing logged); version is then unchanged.
    static bool GetVersion(const wxString& key, wxString& version);

    // Fetches the versions list into reply. False, with the reason logged as
    // an error, when no update host is set or the transfer failed.
    static bool FetchList(wxString& reply);

    // The whole check for the running version `local` of the program key:
    // remote receives the published version text when one was listed. Equal
    // texts are current without any conversion; otherwise the versions are
    // compared number by number.
    static UpdateOutcome Check(const wxString& key, const wxString& local, wxString& remote);

    // Looks key up in a versions list already fetched; same rules as above.
    static bool FindVersion(const wxString& reply, const wxString& key, wxString& version);

    // Compares two dotted version texts number by number ("1.10" is newer
    // than "1.5"; "1.5" equals "1.5.0"). Returns -1, 0 or 1 as a is older,
    // equal or newer than b; nothing when either is not made only of dotted
    // non-negative integers.
    static std::optional<int> CompareVersions(const wxString& a, const wxString& b);
};
