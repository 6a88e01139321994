/*
 * Runs one blocking GET at a time and delivers the body to memory or to a file. For each transfer
 * the handle is reset, SetCommonOptions applies the limits and clears the last results, a Sink is
 * attached, and Perform runs the transfer and notes which limit stopped it. During it libcurl
 * calls the static write callbacks, which count the bytes against the Sink's limit. ErrorText,
 * Status and ReplyTooLarge read what the last transfer left in the members, so they must be asked
 * before the next one starts.
 */
#include "EasyCurl.h"

#include "OnlineSettings.h"
#include "qwxFileCommon.h"

#include <curl/curl.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <string>

namespace {
// Response header lines kept of one transfer (the library refuses single
// header lines over 100 KiB itself).
constexpr size_t maxHeaderBytes = 256 * 1024;
} // namespace

EasyCurl::EasyCurl(const wxString& userAgent_, const OnlineSettings& settings_)
    : userAgent(userAgent_), settings(settings_), handle(nullptr)
{
    // libcurl counts these calls; the destructor makes the matching cleanup, so several objects
    // can exist at once.
    curl_global_init(CURL_GLOBAL_ALL);
    handle = curl_easy_init();
    if (!handle)
        wxLogError("Failed to initialise CURL!");
}

EasyCurl::~EasyCurl()
{
    // The handle must go before the library's global state does.
    if (handle)
        curl_easy_cleanup(handle);
    curl_global_cleanup();
}

wxString EasyCurl::DecodeText(const std::string& bytes)
{
    if (bytes.empty())
        return wxString();
    wxString text = FromStrictUTF8(bytes.data(), bytes.size());
    // An empty result for bytes that are not empty means they were not valid UTF-8. ISO-8859-1 has
    // a character for every byte, so a lone 0xE9 becomes "é".
    if (text.empty())
        text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
    return text;
}

int EasyCurl::SetCommonOptions(const wxString& url, size_t maxBytes)
{
    // Verification of the peer's certificate and host name stays on (the
    // library's default); only the set of trusted authorities can change.
    OnlineSettings s = settings;
    for (const OnlineLimit& limit : kOnlineLimits) {
        long& value = s.*limit.member;
        // Zero or less takes the default, not the least value: libcurl reads a total time-out of 0
        // as no limit at all.
        value = value <= 0 ? limit.byDefault : std::clamp(value, limit.least, limit.most);
    }
    replyLimit = static_cast<size_t>(s.maxReplyBytes);
    // The caller can only lower the limit. With a setting of 1000000 bytes, maxBytes 65536 takes
    // effect, while 2000000 or 0 leaves the setting in force.
    ownReplyLimit = maxBytes > 0 && maxBytes < replyLimit;
    if (ownReplyLimit)
        replyLimit = maxBytes;
    timeLimitSecs = s.transferTimeoutSecs;
    // Cleared before any option can fail, so that a refused option is not explained by an earlier
    // transfer's limit.
    tooLarge = false;
    tooSlow = false;
    status = 0;
    // Plain http only where the address itself asks for it.
    const bool plain = url.Lower().StartsWith("http://");
    // The cast is needed because curl_easy_setopt is variadic and would not convert the buffer
    // itself. libcurl copies the string, so the temporary may end with this statement.
    CURLcode rc = curl_easy_setopt(handle, CURLOPT_URL, static_cast<const char*>(url.utf8_str()));
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, plain ? "http" : "https");
    // A stalled server must not freeze the program, nor may a slow drip.
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, s.connectTimeoutSecs);
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, s.lowSpeedTimeSecs);
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_TIMEOUT, timeLimitSecs);
    // A declared length over the limit is refused before the body comes.
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(replyLimit));
    if (rc == CURLE_OK && !s.caFile.empty())
        rc = curl_easy_setopt(handle, CURLOPT_CAINFO, static_cast<const char*>(s.caFile.utf8_str()));
    return rc;
}

int EasyCurl::Perform(const Sink& body)
{
    const CURLcode rc = curl_easy_perform(handle);
    // Asked for after a failure too, since the status line may have come before the transfer broke
    // off.
    if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
        status = 0;
    // The limit shows in two ways: the write callback refused a chunk, or libcurl itself gave up
    // over the size.
    if (body.overLimit || rc == CURLE_FILESIZE_EXCEEDED)
        tooLarge = true;
    if (rc == CURLE_OPERATION_TIMEDOUT) {
        curl_off_t micros = 0;
        curl_easy_getinfo(handle, CURLINFO_TOTAL_TIME_T, &micros);
        // Connecting, low speed and total time share one error code, so the elapsed time tells
        // them apart, with 0.1 second of tolerance. With a limit of 60 seconds, 59900000
        // microseconds or more count as the total limit; a connection given up after 10 seconds
        // does not.
        tooSlow = micros >= static_cast<curl_off_t>(timeLimitSecs) * 1000000 - 100000;
    }
    // A chunk refused by the callback reaches libcurl as a write error; callers get the size error
    // for both cases.
    return tooLarge && rc != CURLE_OK ? CURLE_FILESIZE_EXCEEDED : rc;
}

wxString EasyCurl::ErrorText(int code) const
{
    if (code <= 0)
        return wxString();
    // Tested first, because naming the setting would mislead when the caller's own limit was the
    // lower one.
    if (tooLarge && ownReplyLimit)
        return wxString::Format("The reply was too large: it exceeded the limit of %zu bytes.",
                                replyLimit);
    if (tooLarge)
        return wxString::Format("The reply was too large: it exceeded the limit of %zu bytes "
                                "(setting \"Online/MaxReplySize\").", replyLimit);
    if (tooSlow)
        return wxString::Format("The transfer did not finish within %ld seconds "
                                "(setting \"Online/TransferTimeout\").", timeLimitSecs);
    return wxString::FromUTF8(curl_easy_strerror(static_cast<CURLcode>(code)));
}

int EasyCurl::GetToString(const wxString& url, wxString& text, size_t maxBytes)
{
    headerText.clear();
    if (!handle)
        return -1;
    std::string body;
    const int rc = GetToBytes(url, body, false, maxBytes);
    // Done after failures too; if an option was refused, body is empty and so text is emptied.
    text = DecodeText(body);
    return rc;
}

int EasyCurl::GetToBytes(const wxString& url, std::string& bytes, bool acceptEncodings, size_t maxBytes)
{
    headerText.clear();
    if (!handle)
        return -1;
    // Drops the options of the last transfer, among them pointers to Sinks that were local to a
    // finished call.
    curl_easy_reset(handle);
    CURLcode rc = static_cast<CURLcode>(SetCommonOptions(url, maxBytes));
    Sink body;
    body.bytes = &bytes;
    // Read only after SetCommonOptions, which works out replyLimit for this call.
    body.limit = replyLimit;
    if (rc == CURLE_OK && acceptEncodings)
        rc = curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_USERAGENT, static_cast<const char*>(userAgent.utf8_str()));
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &EasyCurl::StringWriteCallback);
    if (rc != CURLE_OK)
        return rc;
    bytes.clear();
    rc = curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    if (rc != CURLE_OK)
        return rc;
    return Perform(body);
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
    Sink headers;
    headers.bytes = &headerBytes;
    headers.limit = maxHeaderBytes;
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_USERAGENT, static_cast<const char*>(userAgent.utf8_str()));
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &EasyCurl::StringWriteCallback);
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_HEADERDATA, &headers);
    if (rc == CURLE_OK)
        rc = curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &EasyCurl::StreamWriteCallback);
    if (rc != CURLE_OK)
        return rc;

    // Opening truncates the file, so it waits until the options above are accepted; a refusal
    // there leaves an existing file untouched.
    wxFFileOutputStream out(path, "wb");
    if (!out.IsOk())
        return -1;
    Sink body;
    body.stream = &out;
    body.limit = replyLimit;
    rc = curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    if (rc != CURLE_OK)
        return rc;

    int result;
    if (!headerLines.empty()) {
        curl_slist* list = nullptr;
        for (const wxString& line : headerLines)
            list = curl_slist_append(list, line.utf8_str());
        rc = curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list);
        result = rc == CURLE_OK ? Perform(body) : rc;
        // libcurl does not copy the list: it must live through Perform and be detached before it
        // is freed, as the handle lives on.
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
        curl_slist_free_all(list);
    } else {
        result = Perform(body);
    }
    out.Close();
    headerText = DecodeText(headerBytes);
    return result;
}

namespace {

// False (and the sink marked) when n more bytes would pass its limit.
bool Accept(EasyCurl::Sink& sink, size_t n)
{
    // Compared by subtraction so that the sum cannot overflow; the first test keeps limit - n from
    // wrapping below zero. With limit 100 and 90 received, 10 more bytes pass and 11 are refused.
    if (n > sink.limit || sink.received > sink.limit - n) {
        sink.overLimit = true;
        return false;
    }
    sink.received += n;
    return true;
}

} // namespace

size_t EasyCurl::StreamWriteCallback(char* data, size_t size, size_t count, void* sink)
{
    auto* s = static_cast<Sink*>(sink);
    // Accept comes last, so bytes are counted only for a usable stream. A refused chunk is dropped
    // whole, leaving the earlier ones in the file.
    if (!s || !s->stream || !s->stream->IsOk() || !Accept(*s, size * count))
        return 0;
    s->stream->Write(data, size * count);
    // A short write, as on a full disk, returns less than libcurl offered, which ends the transfer
    // with an error.
    return s->stream->LastWrite();
}

size_t EasyCurl::StringWriteCallback(char* data, size_t size, size_t count, void* sink)
{
    auto* s = static_cast<Sink*>(sink);
    if (!s || !s->bytes || !Accept(*s, size * count))
        return 0;
    s->bytes->append(data, size * count);
    return size * count;
}
