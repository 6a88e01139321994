/*
 * Downloads a small text list from the configured host and reads one program's version out of it.
 * GetVersion and Check take the same path: FetchList brings the whole reply, FindVersion picks the
 * key's line, and IsVersionText screens the text before it counts as a version. Check then lets
 * CompareVersions put the two versions in order. No state is kept between calls, and failures
 * become sentences from FailureText, which GetVersion logs and Check hands to its caller.
 */
#include "CheckUpdatesCurl.h"

#include "EasyCurl.h"
#include "OnlineSettings.h"
#include "qwxFileCommon.h"

#include <curl/curl.h>
#include <wx/log.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <vector>

bool CheckUpdates::FindVersion(const wxString& reply, const wxString& key, wxString& version)
{
    // Line by line without cutting the rest of the reply each time, which
    // took time in the square of its length. A quoted field may hold a line
    // feed.
    const wxString::const_iterator end = reply.end();
    wxString::const_iterator from = reply.begin();
    while (from != end) {
        bool quoted = false;
        wxString::const_iterator to = from;
        for (; to != end; ++to) {
            // A doubled quote inside a quoted field flips the flag twice, so the field still
            // counts as open afterwards.
            if (*to == '"')
                quoted = !quoted;
            else if (*to == '\n' && !quoted)
                break;
        }
        wxString line(from, to);
        // At the end of the reply there is no line feed to step over, and to + 1 would pass the
        // end.
        from = to == end ? end : to + 1;
        wxString name = NextToken(line, ',');
        TrimLeftChars(name, " \t");
        TrimRightChars(name, " \t\r");
        if (name != key)
            continue;
        wxString found = NextToken(line, '\n');
        TrimLeftChars(found, " ,\t\r\n");
        TrimRightChars(found, " ,\t\r\n");
        // The first line with the key decides: an empty version there ends the search, even if a
        // later line repeats the key.
        if (found.empty())
            return false;
        version = found;
        return true;
    }
    return false;
}

namespace {

// The first C0 or C1 control character of text, or text.end().
wxString::const_iterator FirstControl(const wxString& text)
{
    return std::find_if(text.begin(), text.end(), [](wxUniChar c) {
        // DEL (0x7F) counts with the C1 range, while 0xA0 and above pass.
        const wxUint32 v = c.GetValue();
        return v < 0x20 || (v >= 0x7F && v < 0xA0);
    });
}

} // namespace

bool CheckUpdates::IsVersionText(const wxString& text)
{
    // An empty text passes here; FindVersion has already refused it for both callers.
    return text.length() <= kMaxVersionChars && FirstControl(text) == text.end();
}

wxString CheckUpdates::FailureText(const wxString& reason, const wxString& address)
{
    // The reason continues the sentence: "Couldn't connect" reads on as
    // "couldn't connect" (a word in capitals stays as it is).
    wxString why = reason;
    if (why.length() > 1 && wxIsupper(why[0]) && wxIslower(why[1]))
        why[0] = wxTolower(why[0]);
    wxString text = "The check for updates failed: " + why;
    // The fixed prefix means Last() has a character to read even for an empty reason. A reason
    // ending in a bracket or a full stop gets nothing added.
    if (wxIsalnum(text.Last()))
        text += '.';
    if (!address.empty())
        text += "\n\nAddress: " + address;
    return text;
}

bool CheckUpdates::FetchList(wxString& reply, wxString& failure)
{
    const OnlineSettings& settings = GetOnlineSettings();
    if (settings.updateHost.empty()) {
        failure = FailureText("no update server is configured (setting \"Online/UpdateHost\").");
        return false;
    }
    EasyCurl curl("Mozilla/5.0");
    if (!curl.HasHandle()) {
        failure = FailureText("the transfer library could not be started.");
        return false;
    }
    const wxString address = OnlineAddress(settings.updateHost, "/soft/versions.txt");
    wxLogDebug("URL:\n%s\n", address);
    const int code = curl.GetToString(address, reply, kMaxListBytes);
    if (code != 0) {
        // ErrorText is empty for codes below 0, so those get fixed words.
        failure = FailureText(code > 0 ? curl.ErrorText(code) : wxString("network error"), address);
        return false;
    }
    // GetToString returns 0 for any completed transfer, so without this test a server's error page
    // would be searched as if it were the list.
    if (curl.Status() != 200) {
        const long status = curl.Status();
        failure = FailureText(
            wxString::Format("the server answered with HTTP status %ld%s instead of the versions list",
                             status, status >= 300 && status < 400 ? " (a redirect, which is not followed)" : ""),
            address);
        return false;
    }
    wxLogDebug("RESPONSE:\n%s\n", reply);
    return true;
}

namespace {

// The message of a version that is no version, for key.
wxString NotAVersion(const wxString& key, const wxString& version)
{
    // Callers come here only after IsVersionText said no, so when no control character is found
    // the length must be the reason.
    const wxString::const_iterator control = FirstControl(version);
    const wxString why =
        control != version.end()
            ? wxString::Format("a control character (U+%04X) in the version",
                               static_cast<unsigned>((*control).GetValue()))
            : wxString::Format("a text of %zu characters where a short version belongs", version.length());
    return CheckUpdates::FailureText(
        wxString::Format("the update server's list gives no usable version of %s (%s)", key, why));
}

} // namespace

bool CheckUpdates::GetVersion(const wxString& key, wxString& version)
{
    // The text is looked up into a local, so the caller's version stays unchanged until every test
    // has passed.
    wxString reply, failure, found;
    if (!FetchList(reply, failure)) {
        wxLogError("%s", failure);
        return false;
    }
    if (!FindVersion(reply, key, found))
        return false;
    if (!IsVersionText(found)) {
        wxLogError("%s", NotAVersion(key, found));
        return false;
    }
    version = found;
    return true;
}

UpdateOutcome CheckUpdates::Check(const wxString& key, const wxString& local, wxString& remote,
                                  wxString& failure)
{
    wxString reply, found;
    if (!FetchList(reply, failure))
        return UpdateOutcome::Failed;
    if (!FindVersion(reply, key, found))
        return UpdateOutcome::NoUpdates;
    if (!IsVersionText(found)) {
        failure = NotAVersion(key, found);
        return UpdateOutcome::Failed;
    }
    // Set before the comparison, so the caller can show the published text even when the outcome
    // is NoUpdates.
    remote = found;
    // This also settles texts that CompareVersions cannot read: "2.0b" against "2.0b" is UpToDate,
    // not NoUpdates.
    if (remote == local)
        return UpdateOutcome::UpToDate;
    const std::optional<int> order = CompareVersions(remote, local);
    if (!order)
        return UpdateOutcome::NoUpdates;
    return *order > 0 ? UpdateOutcome::Newer : UpdateOutcome::UpToDate;
}

std::optional<int> CheckUpdates::CompareVersions(const wxString& a, const wxString& b)
{
    auto split = [](const wxString& text) -> std::optional<std::vector<unsigned long>> {
        std::vector<unsigned long> parts;
        // Empty parts must be returned, not skipped, so that "1..2" and "1.5." are refused below.
        wxStringTokenizer tok(text, ".", wxTOKEN_RET_EMPTY_ALL);
        while (tok.HasMoreTokens()) {
            wxString p = tok.GetNextToken();
            // Nine digits at most, 999999999, fit an unsigned long of 32 bits. IsNumber accepts a
            // leading sign, hence the separate tests for one.
            if (p.empty() || p.length() > 9 || !p.IsNumber() || p[0] == '-' || p[0] == '+')
                return std::nullopt;
            unsigned long v = 0;
            if (!p.ToCULong(&v))
                return std::nullopt;
            parts.push_back(v);
        }
        if (parts.empty())
            return std::nullopt;
        return parts;
    };
    auto pa = split(a), pb = split(b);
    if (!pa || !pb)
        return std::nullopt;
    size_t n = std::max(pa->size(), pb->size());
    // The shorter version is filled up with zeros: "2" against "2.0.1" becomes 2,0,0 against
    // 2,0,1, and the third pair decides, giving -1.
    pa->resize(n, 0);
    pb->resize(n, 0);
    for (size_t i = 0; i < n; ++i) {
        if ((*pa)[i] != (*pb)[i])
            return (*pa)[i] < (*pb)[i] ? -1 : 1;
    }
    return 0;
}
