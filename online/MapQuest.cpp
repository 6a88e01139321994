#include "MapQuest.h"

#include "CNumbers.h"
#include "EasyCurl.h"
#include "OnlineSettings.h"
#include "SafeSave.h"
#include "GfxImageIO.h"
#include "qwxFileCommon.h"

#include <curl/curl.h>
#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <regex>
#include <vector>

namespace {

const size_t maxErrorReplyBytes = 64 * 1024;

// The key as it may stand in a query: every character but letters, digits
// and "-._~" percent-encoded.
wxString EscapeKey(const wxString& key)
{
    const wxScopedCharBuffer utf8 = key.utf8_str();
    char* escaped = curl_easy_escape(nullptr, utf8.data(), static_cast<int>(utf8.length()));
    if (!escaped)
        return wxString();
    wxString text = wxString::FromUTF8(escaped);
    curl_free(escaped);
    return text;
}

bool FolderExists(const wxString& folder)
{
    return !folder.empty() && wxFileName::DirExists(folder);
}

// First bytes of a file; fewer when it is shorter, none when unreadable.
std::string ReadHead(const wxString& path, size_t count)
{
    wxFFile f(path, "rb");
    if (!f.IsOpened())
        return std::string();
    std::string bytes(count, '\0');
    size_t n = f.Read(bytes.data(), count);
    bytes.resize(n);
    return bytes;
}

// Largest side of a static map accepted: the service makes at most 1920
// pixels a side (3840 at double resolution). A larger frame header in a
// small reply would make the decoder ask for gigabytes.
constexpr int maxMapSide = 4096;

bool StartsLikeJpeg(const std::string& bytes)
{
    return bytes.size() > 4 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8;
}

// Whether bytes are a JPEG image the map view can show: complete, of a
// sensible size, and decodable. why says what is wrong.
bool UsableJpeg(const std::string& bytes, wxString& why)
{
    int width = 0, height = 0;
    if (!StartsLikeJpeg(bytes)) {
        why = "not a JPEG image";
    } else if (!gfx::JpegComplete(bytes.data(), bytes.size())) {
        why = "the JPEG data is incomplete";
    } else if (!gfx::JpegFrameSize(bytes.data(), bytes.size(), &width, &height) || width <= 0 || height <= 0) {
        why = "the JPEG data has no image size";
    } else if (width > maxMapSide || height > maxMapSide) {
        why = wxString::Format("the image is too large (%d x %d pixels)", width, height);
    } else {
        gfx::ImageInfo info;
        if (gfx::Succeeded(gfx::ReadImageInfoFromMemory(bytes.data(), bytes.size(), &info)))
            return true;
        why = "the JPEG data cannot be decoded";
    }
    return false;
}

// A cached image worth serving: a regular file of ours (never a link) that
// decodes.
bool UsableCachedFile(const wxString& path)
{
    struct stat st;
    const wxCharBuffer native = path.fn_str();
    if (!native.data() || lstat(native.data(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size > GetOnlineSettings().maxReplyBytes)
        return false;
    std::string bytes = ReadHead(path, static_cast<size_t>(st.st_size));
    wxString why;
    return static_cast<off_t>(bytes.size()) == st.st_size && UsableJpeg(bytes, why);
}

// Removes what is at path, a link itself rather than its target.
void RemoveIfExists(const wxString& path)
{
    const wxCharBuffer native = path.fn_str();
    struct stat st;
    if (native.data() && lstat(native.data(), &st) == 0 && !S_ISDIR(st.st_mode))
        unlink(native.data());
}

// The text of an error reply for a message: no NUL or other control
// characters (a NUL would end the message), and never the API key, which a
// service may echo.
wxString ReplyText(std::string bytes, const wxString& key)
{
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        bytes.erase(0, 3);
    for (char& c : bytes) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 && c != '\n' && c != '\r' && c != '\t')
            c = ' ';
    }
    wxString text = EasyCurl::DecodeText(bytes);
    if (!key.empty()) {
        text.Replace(key, "<key>");
        text.Replace(EscapeKey(key), "<key>");
    }
    if (wxString(text).Trim(true).Trim(false).empty())
        text = wxString::Format("(a reply of %zu bytes without text)", bytes.size());
    return text;
}

} // namespace

wxString StaticMapFailureText(const wxString& headline, const wxString& reason, const wxString& query)
{
    wxString text = reason;
    text.Trim(true).Trim(false);
    if (!text.empty())
        text[0] = wxString(text[0]).Upper()[0];
    if (!text.empty() && wxIsalnum(text.Last()))
        text += '.';
    text = headline + " " + text;
    if (!query.empty())
        text += "\n\nMap request: " + query;
    return text;
}

wxString MapQuestURLPrefix(const OnlineSettings& s)
{
    if (s.mapQuestKey.empty())
        return wxString();
    return OnlineAddress(s.mapQuestHost, "/staticmap/v5/map") + "?key=" + EscapeKey(s.mapQuestKey);
}

MapQuest::MapQuest()
{
    wxString folder = wxStandardPaths::Get().GetUserDataDir();
    if (!FolderExists(folder))
        wxFileName::Mkdir(folder, wxS_IRUSR | wxS_IWUSR | wxS_IXUSR);
    if (!FolderExists(folder)) {
        wxString docs = wxStandardPaths::Get().GetAppDocumentsDir();
        folder = FolderExists(docs) ? docs : wxStandardPaths::Get().GetDocumentsDir();
    }
    cacheFolder = folder;
}

MapQuest::MapQuest(const wxString& folder)
{
    UseFolder(folder);
}

void MapQuest::UseFolder(const wxString& folder)
{
    if (!FolderExists(folder))
        wxFileName::Mkdir(folder, wxS_IRUSR | wxS_IWUSR | wxS_IXUSR);
    cacheFolder = folder;
}

MapQuest::~MapQuest()
{
    Prune(10);
}

wxString MapQuest::BuildParams(double latitude, double longitude, int zoom, int width, int height,
                               int mapType, int scaleBar)
{
    wxString query = wxString::FromUTF8(
        cnum::Format("&center=%8.6f,%8.6f&zoom=%i&size=%i,%i", latitude, longitude, zoom, width, height));
    switch (mapType) {
    case 1: query += "&type=dark"; break;
    case 2: query += "&type=light"; break;
    case 3: query += "&type=sat"; break;
    case 4: query += "&type=hyb"; break;
    default: break;
    }
    switch (scaleBar) {
    case 1: query += "&scalebar=true"; break;
    case 2: query += "&scalebar=true|bottom"; break;
    default: break;
    }
    return query;
}

wxString MapQuest::CachePath(const wxString& query) const
{
    return wxFileName(cacheFolder, MakeSafeFileName(query + ".jpg")).GetFullPath();
}

wxString MapQuest::CachedMap(const wxString& query)
{
    const wxString path = CachePath(query);
    if (UsableCachedFile(path))
        return path;
    // A damaged entry, or anything else planted under the name, would
    // otherwise be served for ever.
    if (IsCacheFileName(wxFileName(path).GetFullName()))
        RemoveIfExists(path);
    return wxString();
}

bool MapQuest::RequestFits(const wxString& query) const
{
    const wxString name = wxFileName(CachePath(query)).GetFullName();
    if (IsCacheFileName(name) && name.utf8_str().length() <= 255)
        return true;
    wxLogStatus("MapQuest Error!");
    wxLogError("%s", StaticMapFailureText("MapQuest Error!",
                                          "the map request is out of range (centre, zoom or size)",
                                          query.Left(300)));
    return false;
}

bool MapQuest::DownloadMap(const wxString& query, const OnlineSettings& settings)
{
    if (!RequestFits(query))
        return false;
    const wxString path = CachePath(query);
    if (!FolderExists(cacheFolder))
        wxFileName::Mkdir(cacheFolder, wxS_IRUSR | wxS_IWUSR | wxS_IXUSR);

    const wxString prefix = MapQuestURLPrefix(settings);
    if (prefix.empty()) {
        wxLogStatus("MapQuest Error!");
        wxLogError("%s", StaticMapFailureText("MapQuest Error!",
                                              "no MapQuest API key is set (setting \"Online/MapQuestKey\"), "
                                              "so no static map can be requested"));
        return false;
    }

    EasyCurl curl("Mozilla/5.0", settings);
    if (!curl.HasHandle())
        return false;
    // The key stays out of the log.
    wxLogDebug("URL:\n%s\n", "?key=" + query);

    // The reply is held in memory (its size is bounded) and enters the cache
    // only once it decodes.
    std::string reply;
    const int code = curl.GetToBytes(prefix + query, reply);
    if (code != 0 || reply.size() <= 4) {
        wxLogStatus("Network Error!");
        wxString reason;
        if (code > 0)
            reason = curl.ErrorText(code);
        else if (code < 0)
            reason = "the transfer library could not be started";
        else
            reason = wxString::Format("the service sent no image (a reply of %zu bytes, HTTP status %ld)",
                                      reply.size(), curl.Status());
        wxLogError("%s", StaticMapFailureText("Network Error!", reason, query));
        return false;
    }

    if (!StartsLikeJpeg(reply)) {
        if (reply.size() > maxErrorReplyBytes)
            reply.resize(maxErrorReplyBytes);
        wxString reason = ReplyText(std::move(reply), settings.mapQuestKey);
        if (curl.Status() != 200)
            reason = wxString::Format("the service answered with HTTP status %ld: ", curl.Status()) + reason;
        wxLogError("%s", StaticMapFailureText("MapQuest Error!", reason, query));
        wxLogStatus("MapQuest Error!");
        return false;
    }
    wxString why;
    if (!UsableJpeg(reply, why)) {
        wxLogError("%s", StaticMapFailureText("MapQuest Error!", "the reply is no usable image: " + why, query));
        wxLogStatus("MapQuest Error!");
        return false;
    }

    // A new file of a unique name, renamed over the cache entry: a second
    // instance fetching the same map, or a link planted under the name,
    // cannot make this one write anywhere else or fail.
    const SaveOutcome saved = SaveReplacingStdio(
        path, [&](FILE* f) { return std::fwrite(reply.data(), 1, reply.size(), f) == reply.size(); },
        false);
    if (saved != SaveOutcome::Saved) {
        wxLogStatus("Network Error!");
        FileWriteErrorMessage(path);
        return false;
    }
    return true;
}

void MapQuest::DiscardCached(const wxString& path)
{
    wxFileName fn(path);
    if (fn.GetPath() == wxFileName::DirName(cacheFolder).GetPath() && IsCacheFileName(fn.GetFullName()))
        RemoveIfExists(path);
}

int MapQuest::CompareFileTimes(const wxString& a, const wxString& b)
{
    wxDateTime ta = wxFileName(a).GetModificationTime();
    wxDateTime tb = wxFileName(b).GetModificationTime();
    if (!ta.IsValid() || !tb.IsValid() || ta == tb)
        return 0;
    return ta < tb ? -1 : 1;
}

bool MapQuest::IsCacheFileName(const wxString& name)
{
    static const std::regex pattern(
        R"(&center=-?[0-9]+\.[0-9]{6},-?[0-9]+\.[0-9]{6}&zoom=-?[0-9]+&size=-?[0-9]+,-?[0-9]+)"
        R"((&type=(dark|light|sat|hyb))?(&scalebar=true(-bottom)?)?\.jpg)");
    return std::regex_match(std::string(name.utf8_str()), pattern);
}

void MapQuest::Prune(size_t keep)
{
    if (!FolderExists(cacheFolder))
        return;
    wxDir dir(cacheFolder);
    if (!dir.IsOpened())
        return;
    std::vector<wxString> files;
    wxString name;
    for (bool more = dir.GetFirst(&name, "&*.jpg", wxDIR_FILES); more; more = dir.GetNext(&name)) {
        wxFileName fn(cacheFolder, name);
        // Only our own regular files: never a link, never a user's file.
        if (IsCacheFileName(name) && fn.Exists(wxFILE_EXISTS_REGULAR | wxFILE_EXISTS_NO_FOLLOW))
            files.push_back(fn.GetFullPath());
    }
    if (files.size() <= keep)
        return;
    std::sort(files.begin(), files.end(),
              [](const wxString& a, const wxString& b) { return CompareFileTimes(a, b) < 0; });
    for (size_t i = 0; i + keep < files.size(); ++i)
        wxRemoveFile(files[i]);
}
