// Blocking HTTP(S) GET of one resource at a time over a libcurl easy handle.
#pragma once

#include "OnlineSettings.h"

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstddef>
#include <string>

class wxOutputStream;

typedef void CURL;

class EasyCurl {
public:
    // Sets up libcurl and creates the handle. When the handle cannot be
    // created, logs "Failed to initialise CURL!" once; later transfers then
    // return their no-handle result without any network or file access.
    // The object keeps a copy of settings (limits, trusted authorities): a
    // worker thread is given one made on the UI thread.
    explicit EasyCurl(const wxString& userAgent, const OnlineSettings& settings = GetOnlineSettings());
    ~EasyCurl();
    EasyCurl(const EasyCurl&) = delete;
    EasyCurl& operator=(const EasyCurl&) = delete;

    bool HasHandle() const { return handle != nullptr; }

    // Every transfer is bounded by the online settings: the reply (after
    // any content decoding, so a compressed bomb stops early too) may hold
    // at most maxReplyBytes, and the whole transfer may take at most
    // transferTimeoutSecs. Each limit is kept within its range
    // (kOnlineLimits) whatever the copy holds. Only https is spoken, http
    // only for an address that names it; redirects are not followed.

    // GET of url; the body, decoded as text (UTF-8 when it is valid UTF-8,
    // else one character per byte), replaces text. maxBytes, when above 0
    // and below the setting, is the reply's limit instead.
    // Returns 0 on a completed transfer whatever the HTTP status, a CURLcode
    // above 0 on failure (text then holds what arrived, within the size
    // limit), -1 without a handle (text unchanged).
    int GetToString(const wxString& url, wxString& text, size_t maxBytes = 0);

    // The HTTP status of the last transfer's reply; 0 when none arrived.
    long Status() const { return status; }

    // GET of url into bytes, as they arrive. With acceptEncodings the
    // request offers every content encoding the library decodes (as file
    // downloads do) and the bytes are the decoded ones. Results as
    // GetToString; on failure bytes holds what arrived.
    int GetToBytes(const wxString& url, std::string& bytes, bool acceptEncodings = true,
                   size_t maxBytes = 0);

    // Why the last transfer failed, for a message: the reply exceeded the
    // size limit or the transfer the time limit (each naming its setting,
    // when a setting set it), else the library's text of code. Empty for
    // code 0 or below.
    wxString ErrorText(int code) const;
    // The last transfer was stopped because its reply exceeded the size limit.
    bool ReplyTooLarge() const { return tooLarge; }

    // GET of url into the file path (created or truncated). accept, when not
    // empty, is sent as the one "Accept: " request header.
    // Returns 0 on a completed transfer whatever the HTTP status, a CURLcode
    // above 0 on failure (what arrived stays in the file), -1 when the file
    // could not be opened (no request sent), -2 without a handle.
    int DownloadFile(const wxString& url, const wxString& path, const wxString& accept);

    // The transfer behind DownloadFile; headerLines are complete request
    // header lines ("Name: value"), sent in order. Results as DownloadFile.
    int PerformDownload(const wxString& url, const wxString& path, const wxArrayString& headerLines);

    // Response header lines of the last file transfer, in order of arrival.
    const wxString& HeaderText() const { return headerText; }

    // Where a transfer's bytes go, and how many it may deliver.
    struct Sink {
        std::string* bytes = nullptr;     // appended to, or
        wxOutputStream* stream = nullptr; // written to
        size_t limit = 0;                 // most bytes accepted
        size_t received = 0;
        bool overLimit = false;           // a chunk would have passed the limit
    };
    // libcurl write callback: writes the bytes to sink->stream. Returns the
    // count written; 0 (which ends the transfer) when the stream is missing
    // or bad or the bytes would pass sink->limit.
    static size_t StreamWriteCallback(char* data, size_t size, size_t count, void* sink);
    // libcurl write and header callback: appends the bytes to sink->bytes
    // (decoded as text once the transfer is complete, so that a multi-byte
    // character split between two chunks survives). 0 as above.
    static size_t StringWriteCallback(char* data, size_t size, size_t count, void* sink);

    // Decodes bytes received from a server: UTF-8 when valid, else one
    // character per byte (ISO-8859-1).
    static wxString DecodeText(const std::string& bytes);

private:
    // Options of every transfer: time-outs, size limit (maxBytes as for
    // GetToString), trusted authorities, protocols. Resets the state of the
    // last transfer.
    int SetCommonOptions(const wxString& url, size_t maxBytes = 0);
    // curl_easy_perform, noting whether a limit stopped it.
    int Perform(const Sink& body);

    wxString userAgent;
    OnlineSettings settings;
    CURL* handle;
    wxString headerText;
    size_t replyLimit = 0;
    long timeLimitSecs = 0;
    bool ownReplyLimit = false;  // the caller's limit, not the setting's
    bool tooLarge = false;
    bool tooSlow = false;
    long status = 0;
};
