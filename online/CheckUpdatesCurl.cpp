#include "CheckUpdatesCurl.h"

#include "EasyCurl.h"
#include "OnlineSettings.h"
#include "qwxFileCommon.h"

#include <curl/curl.h>
#include <wx/log.h>
#include <wx/tokenzr.h>

#include <vector>

bool CheckUpdates::FindVersion(const wxString& reply, const wxString& key, wxString& version)
{
    wxString rest = reply;
    while (!rest.empty()) {
        wxString line = NextToken(rest, '\n');
        wxString name = NextToken(line, ',');
        TrimLeftChars(name, " \t");
        TrimRightChars(name, " \t\r");
        if (name != key)
            continue;
        wxString found = NextToken(line, '\n');
        TrimLeftChars(found, " ,\t\r\n");
        TrimRightChars(found, " ,\t\r\n");
        if (found.empty())
            return false;
        version = found;
        return true;
    }
    return false;
}

bool CheckUpdates::FetchList(wxString& reply)
{
    const OnlineSettings& settings = GetOnlineSettings();
    if (settings.updateHost.empty()) {
        wxLogError("No update server is configured (setting \"Online/UpdateHost\").");
        return false;
    }
    EasyCurl curl("Mozilla/5.0");
    if (!curl.HasHandle())
        return false;
    const wxString address = OnlineAddress(settings.updateHost, "/soft/versions.txt");
    wxLogDebug("URL:\n%s\n", address);
    int code = curl.GetToString(address, reply);
    if (code != 0) {
        if (code > 0)
            wxLogError("%s", curl.ErrorText(code));
        wxLogError("%s", "Network Error!\n\nURL:\n" + address);
        return false;
    }
    wxLogDebug("RESPONSE:\n%s\n", reply);
    return true;
}

bool CheckUpdates::GetVersion(const wxString& key, wxString& version)
{
    wxString reply;
    return FetchList(reply) && FindVersion(reply, key, version);
}

UpdateOutcome CheckUpdates::Check(const wxString& key, const wxString& local, wxString& remote)
{
    wxString reply;
    if (!FetchList(reply))
        return UpdateOutcome::Failed;
    if (!FindVersion(reply, key, remote))
        return UpdateOutcome::NoUpdates;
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
        wxStringTokenizer tok(text, ".", wxTOKEN_RET_EMPTY_ALL);
        while (tok.HasMoreTokens()) {
            wxString p = tok.GetNextToken();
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
    pa->resize(n, 0);
    pb->resize(n, 0);
    for (size_t i = 0; i < n; ++i) {
        if ((*pa)[i] != (*pb)[i])
            return (*pa)[i] < (*pb)[i] ? -1 : 1;
    }
    return 0;
}
