// The update check: which version of a program the maker's site publishes.
#pragma once

#include <wx/string.h>

#include <optional>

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

    // Looks key up in a versions list already fetched; same rules as above.
    static bool FindVersion(const wxString& reply, const wxString& key, wxString& version);

    // Compares two dotted version texts number by number ("1.10" is newer
    // than "1.5"; "1.5" equals "1.5.0"). Returns -1, 0 or 1 as a is older,
    // equal or newer than b; nothing when either is not made only of dotted
    // non-negative integers.
    static std::optional<int> CompareVersions(const wxString& a, const wxString& b);
};
