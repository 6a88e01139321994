// The update check: which version of a program the maker's site publishes.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <optional>

// What an update check found: the check failed (the versions list could
// not be fetched or its reply was no versions list), the program is not
// listed or its version is not a dotted number, the running version is
// current (or newer), or a newer one is published.
enum class UpdateOutcome { Failed, NoUpdates, UpToDate, Newer };

class CheckUpdates {
public:
    CheckUpdates() = delete;

    // A versions list holds a short line per program; a longer reply is not one.
    static constexpr size_t kMaxListBytes = 64 * 1024;
    // A version is short: a longer text where one belongs is refused.
    static constexpr size_t kMaxVersionChars = 64;

    // Fetches "/soft/versions.txt" over HTTPS from the update host of the
    // online settings and looks up the line whose first field is exactly key
    // (case-sensitive). Lines are "key,version" with CSV quoting, ended by LF
    // or CR LF. On success version receives the trimmed version text and the
    // result is true. False on any failure: a failed check (its message,
    // FailureText, logged as an error), or key not listed or version empty
    // (nothing logged); version is then unchanged.
    static bool GetVersion(const wxString& key, wxString& version);

    // Fetches the versions list into reply. False, with failure set to the
    // message of a failed check, when no update host is set, the transfer
    // failed, the server answered with another status than 200 (a redirect
    // is not followed) or the reply is larger than kMaxListBytes.
    static bool FetchList(wxString& reply, wxString& failure);

    // The whole check for the running version `local` of the program key:
    // remote receives the published version text when one was listed. Equal
    // texts are current without any conversion; otherwise the versions are
    // compared number by number. Failed, with failure set to the message,
    // for the failures of FetchList and for a listed version that is no
    // version (longer than kMaxVersionChars or holding control characters).
    static UpdateOutcome Check(const wxString& key, const wxString& local, wxString& remote,
                               wxString& failure);

    // The message of a failed check: "The check for updates failed: " and
    // the reason, then, when there is one, the address that was asked.
    static wxString FailureText(const wxString& reason, const wxString& address = wxString());

    // Looks key up in a versions list already fetched; same rules as above.
    // Takes time in proportion to the reply's length.
    static bool FindVersion(const wxString& reply, const wxString& key, wxString& version);

    // Whether text can be a version: at most kMaxVersionChars characters, none of them a
    // control character.
    static bool IsVersionText(const wxString& text);

    // Compares two dotted version texts number by number ("1.10" is newer
    // than "1.5"; "1.5" equals "1.5.0"). Returns -1, 0 or 1 as a is older,
    // equal or newer than b; nothing when either is not made only of dotted
    // non-negative integers.
    static std::optional<int> CompareVersions(const wxString& a, const wxString& b);
};
