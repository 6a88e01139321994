// Static maps of the current view from the MapQuest static-map service, kept
// in a small cache of JPEG files named after their request.
#pragma once

#include "OnlineSettings.h"

#include <wx/string.h>

// The request address up to the query: scheme, API host, path and "?key="
// followed by the API key of settings. Empty when no key is set. Never log
// it: it holds the key.
wxString MapQuestURLPrefix(const OnlineSettings& settings = GetOnlineSettings());

// The message of a failed static map: the headline ("Network Error!" or
// "MapQuest Error!"), the reason on the same line (its first letter made a
// capital, a full stop added), then, when there is one, the request's
// query text (which never holds the key).
wxString StaticMapFailureText(const wxString& headline, const wxString& reason,
                              const wxString& query = wxString());

class MapQuest {
public:
    // Cache in the per-user data folder (created readable by its user only);
    // when that cannot be made, in the documents folder.
    MapQuest();
    // Cache in the given folder (created like the default one when missing).
    explicit MapQuest(const wxString& folder);
    // Prunes the cache to its 10 most recently modified images.
    ~MapQuest();
    MapQuest(const MapQuest&) = delete;
    MapQuest& operator=(const MapQuest&) = delete;

    // The query text of a request, always starting with "&":
    // "&center=%8.6f,%8.6f&zoom=%i&size=%i,%i" (latitude and longitude in
    // degrees with a decimal point whatever the locale) followed by the map
    // type (0 default, 1 dark, 2 light, 3 sat, 4 hyb; others add nothing) and
    // the scale bar (0 none, 1 "&scalebar=true", 2 "&scalebar=true|bottom";
    // others add nothing).
    static wxString BuildParams(double latitude, double longitude, int zoom, int width, int height,
                                int mapType, int scaleBar);

    // Full path of the cached image of query when it is one the map view
    // can show: a regular file of ours (never a link) that decodes. Anything
    // else under the name is removed, so that it is fetched anew. Empty when
    // there is none; no network access, nothing logged.
    wxString CachedMap(const wxString& query);

    // Downloads the image of query into its cache file. The reply (bounded
    // in size and time by settings) enters the cache only when it is a
    // complete JPEG of at most 4096 pixels a side that decodes; it is
    // written to a new file of a unique name and renamed over the entry (a
    // link there is replaced, never followed). Every failure is logged, as
    // one error whose text gives the reason first (StaticMapFailureText),
    // and leaves no file behind. May run on a worker thread when given a
    // copy of the settings made on the UI thread.
    bool DownloadMap(const wxString& query, const OnlineSettings& settings = GetOnlineSettings());
    // False, after "MapQuest Error!" is logged, when the query cannot name
    // a cache file (a centre or size out of any range makes it too long).
    bool RequestFits(const wxString& query) const;

    // Removes a cached image that turned out unusable, so it is fetched anew.
    void DiscardCached(const wxString& path);

    // Cache file path of a query text.
    wxString CachePath(const wxString& query) const;

    // Orders files by modification time: -1 when a is older, 1 when b is
    // older, 0 when equal (or when a time cannot be read).
    static int CompareFileTimes(const wxString& a, const wxString& b);

    // True for names this cache writes (and so may delete): the query text of
    // BuildParams with "|" made "-", followed by ".jpg".
    static bool IsCacheFileName(const wxString& name);

    // Deletes all but the newest `keep` cache images; other files are never touched.
    void Prune(size_t keep = 10);

    const wxString& GetCacheFolder() const { return cacheFolder; }

private:
    void UseFolder(const wxString& folder);

    wxString cacheFolder;
};
