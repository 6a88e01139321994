#include "EasyCurl.h"

#include "OnlineSettings.h"
#include "qwxFileCommon.h"

#include <curl/curl.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <string>

EasyCurl::EasyCurl(const wxString& userAgent_)
    : userAgent(userAgent_), handle(nullptr)
{
    curl_global_init(CURL_GLOBAL_ALL);
    handle = curl_easy_init();
    if (!handle)
        wxLogError("Failed to initialise CURL!");
}

EasyCurl::~EasyCurl()
{
    if (handle)
        curl_easy_cleanup(handle);
    curl_global_cleanup();
}

wxString EasyCurl::DecodeText(const std::string& bytes)
{
    if (bytes.empty())
        return wxString();
    wxString text = FromStrictUTF8(bytes.data(), bytes.size());
    if (text.empty())
        text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
    return text;
}

int EasyCurl::SetCommonOptions(const wxString& url)
{
    // Verification of the peer's certificate and host name stays on (the
    // library's default); only the set of trusted authorities can change.
    const OnlineSettings& s = GetOnlineSettings();
    CURLcode rc = curl_easy_setopt(handle, CURLOPT_URL, static_cast<const char*>(url.utf8_str()));
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // A stalled server must not freeze the program.
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, s.connectTimeoutSecs);
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, s.lowSpeedTimeSecs);
    if (rc == CURLE_OK && !s.caFile.empty())
        rc = curl_easy_setopt(handle, CURLOPT_CAINFO, static_cast<const char*>(s.caFile.utf8_str()));
    return rc;
}

int EasyCurl::GetToString(const wxString& url, wxString& text)
{
    headerText.clear();
    if (!handle)
        return -1;
    curl_easy_reset(handle);
    std::string body;
    CURLcode rc = static_cast<CURLcode>(SetCommonOptions(url));
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_USERAGENT, static_cast<const char*>(userAgent.utf8_str()));
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &EasyCurl::StringWriteCallback);
    if (rc != CURLE_OK)
        return rc;
    text.clear();
    rc = curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    if (rc != CURLE_OK)
        return rc;
    rc = curl_easy_perform(handle);
    text = DecodeText(body);
    return rc;
}

int EasyCurl::DownloadFile(const wxString& url, const wxString& path, const wxString& accept)
{
    if (!handle)
        return -2;
    wxArrayString headerLines;
    if (!accept.empty())
        headerLines.Add("Accept: " + accept);
    return PerformDownload(url, path, headerLines);
}

int EasyCurl::PerformDownload(const wxString& url, const wxString& path, const wxArrayString& headerLines)
{
    headerText.clear();
    if (!handle)
        return -2;
    curl_easy_reset(handle);
    std::string headerBytes;
    CURLcode rc = static_cast<CURLcode>(SetCommonOptions(url));
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_USERAGENT, static_cast<const char*>(userAgent.utf8_str()));
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &EasyCurl::StringWriteCallback);
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_HEADERDATA, &headerBytes);
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &EasyCurl::StreamWriteCallback);
    if (rc != CURLE_OK)
        return rc;

    wxFFileOutputStream out(path, "wb");
    if (!out.IsOk())
        return -1;
    rc = curl_easy_setopt(handle, CURLOPT_WRITEDATA, static_cast<wxOutputStream*>(&out));
    if (rc != CURLE_OK)
        return rc;

    if (!headerLines.empty()) {
        curl_slist* list = nullptr;
        for (const wxString& line : headerLines)
            list = curl_slist_append(list, line.utf8_str());
        rc = curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list);
        if (rc == CURLE_OK)
            rc = curl_easy_perform(handle);
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
        curl_slist_free_all(list);
    } else {
        rc = curl_easy_perform(handle);
    }
    out.Close();
    headerText = DecodeText(headerBytes);
    return rc;
}

size_t EasyCurl::StreamWriteCallback(char* data, size_t size, size_t count, void* stream)
{
    auto* out = static_cast<wxOutputStream*>(stream);
    if (!out || !out->IsOk())
        return 0;
    out->Write(data, size * count);
    return out->LastWrite();
}

size_t EasyCurl::StringWriteCallback(char* data, size_t size, size_t count, void* text)
{
    auto* bytes = static_cast<std::string*>(text);
    if (!bytes)
        return 0;
    bytes->append(data, size * count);
    return size * count;
}
