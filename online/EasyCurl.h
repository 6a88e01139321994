// Blocking HTTP(S) GET of one resource at a time over a libcurl easy handle.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstddef>

typedef void CURL;

class EasyCurl {
public:
    // Sets up libcurl and creates the handle. When the handle cannot be
    // created, logs "Failed to initialise CURL!" once; later transfers then
    // return their no-handle result without any network or file access.
    explicit EasyCurl(const wxString& userAgent);
    ~EasyCurl();
    EasyCurl(const EasyCurl&) = delete;
    EasyCurl& operator=(const EasyCurl&) = delete;

    bool HasHandle() const { return handle != nullptr; }

    // GET of url; the body, decoded as text (UTF-8 when it is valid UTF-8,
    // else one character per byte), replaces text.
    // Returns 0 on a completed transfer whatever the HTTP status, a CURLcode
    // above 0 on failure, -1 without a handle (text unchanged).
    int GetToString(const wxString& url, wxString& text);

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

    // libcurl write callback: stores the bytes in the wxOutputStream given as
    // stream. Returns the count written, 0 when the stream is missing or bad.
    static size_t StreamWriteCallback(char* data, size_t size, size_t count, void* stream);
    // libcurl write and header callback: appends the bytes to the std::string
    // given as text (decoded once the transfer is complete, so that a
    // multi-byte character split between two chunks survives).
    static size_t StringWriteCallback(char* data, size_t size, size_t count, void* text);

    // Decodes bytes received from a server: UTF-8 when valid, else one
    // character per byte (ISO-8859-1).
    static wxString DecodeText(const std::string& bytes);

private:
    // Options of every transfer: time-outs, trusted authorities, protocols.
    int SetCommonOptions(const wxString& url);

    wxString userAgent;
    CURL* handle;
    wxString headerText;
};
