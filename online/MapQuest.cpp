#include "MapQuest.h"

#include "CNumbers.h"
#include "EasyCurl.h"
#include "OnlineSettings.h"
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
#include <regex>
#include <vector>

namespace {

const size_t maxErrorReplyBytes = 64 * 1024;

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

bool LooksLikeJpeg(const wxString& path)
{
    wxFileName fn(path);
    if (!fn.FileExists() || fn.GetSize() <= 4)
        return false;
    std::string head = ReadHead(path, 4);
    return head.size() == 4 && static_cast<unsigned char>(head[0]) == 0xFF &&
           static_cast<unsigned char>(head[1]) == 0xD8;
}

void RemoveIfExists(const wxString& path)
{
    if (wxFileName::FileExists(path))
        wxRemoveFile(path);
}

} // namespace

wxString MapQuestURLPrefix()
{
    const OnlineSettings& s = GetOnlineSettings();
    if (s.mapQuestKey.empty())
        return wxString();
    return "https://" + s.mapQuestHost + "/staticmap/v5/map?key=" + s.mapQuestKey;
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

wxString MapQuest::GetMap(double latitude, double longitude, int zoom, int width, int height,
                          int mapType, int scaleBar)
{
    const wxString query = BuildParams(latitude, longitude, zoom, width, height, mapType, scaleBar);
    const wxString path = CachePath(query);
    if (wxFileName::FileExists(path)) {
        if (LooksLikeJpeg(path))
            return path;
        // A damaged cache entry would otherwise be served for ever.
        wxRemoveFile(path);
    }
    return DownloadMap(query) ? path : wxString();
}

bool MapQuest::DownloadMap(const wxString& query)
{
    const wxString path = CachePath(query);
    if (!FolderExists(cacheFolder))
        wxFileName::Mkdir(cacheFolder, wxS_IRUSR | wxS_IWUSR | wxS_IXUSR);

    const wxString prefix = MapQuestURLPrefix();
    if (prefix.empty()) {
        wxLogStatus("MapQuest Error!");
        wxLogError("MapQuest Error!\n\nNo MapQuest API key is set (setting \"Online/MapQuestKey\"), "
                   "so no static map can be requested.");
        return false;
    }

    EasyCurl curl("Mozilla/5.0");
    if (!curl.HasHandle())
        return false;
    // The key stays out of the log.
    wxLogDebug("URL:\n%s\n", "?key=" + query);

    const wxString partial = path + ".part";
    int code = curl.DownloadFile(prefix + query, partial, wxString());
    if (code != 0) {
        wxLogStatus("Network Error!");
        if (code > 0)
            wxLogError("%s", curl_easy_strerror(static_cast<CURLcode>(code)));
        wxLogError("Network Error!\n\n%s", query);
        RemoveIfExists(partial);
        return false;
    }

    wxFileName fn(partial);
    if (!fn.FileExists() || fn.GetSize() <= 4) {
        wxLogStatus("Network Error!");
        wxLogError("Network Error!\n\n%s", query);
        RemoveIfExists(partial);
        return false;
    }

    if (!LooksLikeJpeg(partial)) {
        std::string bytes = ReadHead(partial, maxErrorReplyBytes);
        if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
            bytes.erase(0, 3);
        wxLogError("MapQuest Error!\n\n%s\n%s", query, EasyCurl::DecodeText(bytes));
        wxLogStatus("MapQuest Error!");
        RemoveIfExists(partial);
        return false;
    }

    if (!wxRenameFile(partial, path, true)) {
        RemoveIfExists(partial);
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
