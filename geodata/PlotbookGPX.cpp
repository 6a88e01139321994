// GPX reader: waypoints become marked points, routes and track segments
// become lines. The file is scanned tag by tag (MarkupScanner.h), not parsed
// into a tree; only a handful of elements and the lat/lon attributes are
// looked at, everything else (metadata, times, extensions) is passed over.
#include "MarkupScanner.h"
#include "Plotbook.h"
#include "qwxFileCommon.h"

#include <wx/log.h>
#include <wx/wfstream.h>

#include <cmath>
#include <memory>

namespace {

// Finds attr (such as lat=") in the start tag and reads the number after the
// quote. Only the exact spelling with a double quote is recognised.
bool ReadAttributeNumber(const wxString& tag, const wxString& attr, double& value)
{
    size_t pos = tag.find(attr);
    if (pos == wxString::npos)
        return false;
    wxString rest = tag.substr(pos + attr.length());
    value = ParseDouble(rest, true);
    return true;
}

bool ReadLatLon(const wxString& tag, double& lat, double& lon)
{
    bool hasLat = ReadAttributeNumber(tag, wxS("lat=\""), lat);
    bool hasLon = ReadAttributeNumber(tag, wxS("lon=\""), lon);
    return hasLat && hasLon;
}

const wxColour ROUTE_COLOUR(0, 0, 255, 255);
const wxColour TRACK_COLOUR(255, 0, 0, 255);

} // namespace

bool Plotbook::LoadGPX(const wxString& path, bool append)
{
    currentColour = defaultColour;
    altRef = ALTREF_SEA_LEVEL;
    const LoadStart start = BeginLoad(path, append);
    std::unique_ptr<wxFFileInputStream> file = OpenForLoad(path, start);
    if (!file)
        return false;
    MarkupStream stream(*file);

    MapPoint record;
    bool waypointOpen = false;
    bool inRouteOrTrack = false;
    bool pointRead = false;
    bool gpxSeen = false;
    bool badTag = false;
    long badTagLine = 0;
    int splitTags = 0;
    long firstSplitLine = 0;
    int badPoints = 0;
    long firstBadPointLine = 0;
    size_t added = 0;
    wxString rootPrefix;

    // Starts a point record from the start tag's coordinates; false when the
    // tag lacks one of them.
    auto startPoint = [&](const wxString& tag, MapPointType type) {
        double lat = 0.0;
        double lon = 0.0;
        if (!ReadLatLon(tag, lat, lon))
            return false;
        // Positions off the map are refused as the native reader refuses them.
        if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90.0 || std::fabs(lon) > 360.0) {
            if (badPoints++ == 0)
                firstBadPointLine = stream.LineNumber();
            return false;
        }
        record = MapPoint(lat, lon, NO_ALTITUDE, type, wxString(), currentColour, altRef);
        return true;
    };

    auto endTag = [&](const wxString& name) {
        if (name == wxS("wpt")) {
            if (waypointOpen) {
                push_back(record);
                ++added;
            }
            waypointOpen = false;
            AddBreak();
        } else if (name == wxS("rtept") || name == wxS("trkpt")) {
            if (inRouteOrTrack && pointRead) {
                push_back(record);
                ++added;
            }
            // A later point whose start tag is not read must not repeat this one.
            pointRead = false;
        } else if (name == wxS("rte") || name == wxS("trk")) {
            inRouteOrTrack = false;
            AddBreak();
        } else if (name == wxS("trkseg")) {
            AddBreak();
        }
    };

    wxString buffer;
    wxString tag;
    bool atEnd = false;
    for (;;) {
        if (!ReadNextTag(buffer, stream, tag, atEnd)) {
            if (buffer.empty())
                break; // file exhausted
            // Text before the next tag, or a tag continued on a later line.
            if (StartsSplitTag(buffer) && splitTags++ == 0)
                firstSplitLine = stream.LineNumber();
            DropToNextTag(buffer);
            continue;
        }
        bool closing = false;
        bool selfContained = false;
        wxString name = ParseTagName(tag, closing, selfContained);
        if (name.empty()) {
            badTag = true;
            badTagLine = stream.LineNumber();
            break;
        }
        name = LocalTagName(name, closing, wxS("gpx"), rootPrefix);
        if (closing) {
            endTag(name);
            continue;
        }

        if (name == wxS("gpx")) {
            gpxSeen = true;
        } else if (name == wxS("wpt")) {
            currentColour = defaultColour;
            if (startPoint(tag, POINT_MARKED))
                waypointOpen = true;
        } else if (name == wxS("rte")) {
            inRouteOrTrack = true;
            waypointOpen = false;
            currentColour = ROUTE_COLOUR;
            AddBreak();
        } else if (name == wxS("trk") || name == wxS("trkseg")) {
            inRouteOrTrack = true;
            waypointOpen = false;
            currentColour = TRACK_COLOUR;
            AddBreak();
        } else if (name == wxS("rtept") || name == wxS("trkpt")) {
            waypointOpen = false;
            if (!inRouteOrTrack)
                AddBreak();
            inRouteOrTrack = true;
            currentColour = name == wxS("rtept") ? ROUTE_COLOUR : TRACK_COLOUR;
            pointRead = startPoint(tag, POINT_LINE);
        } else if (name == wxS("ele")) {
            if (waypointOpen || inRouteOrTrack) {
                SkipBlankLines(buffer, stream);
                double alt = ParseDouble(buffer, false);
                record.alt = std::isfinite(alt) ? alt : NO_ALTITUDE;
                record.altRef = altRef;
            }
        } else if (name == wxS("name")) {
            if (waypointOpen || inRouteOrTrack) {
                size_t lt = buffer.find('<');
                wxString label = buffer.substr(0, lt);
                if (lt == wxString::npos)
                    buffer.clear();
                else
                    buffer.erase(0, lt);
                TrimLeftChars(label, wxS(" "));
                TrimRightChars(label, wxS(" "));
                record.label = label;
            }
        }
        if (selfContained)
            endTag(name);
    }

    AddBreak();

    if (empty() || badTag || !gpxSeen) {
        UndoLoad(start, true);
        if (badTag)
            wxLogError(wxS("Invalid GPX file:\n%s\n\nEmpty tag at line %ld; nothing was loaded."),
                       path, badTagLine);
        else if (!gpxSeen)
            wxLogError(wxS("Not a GPX file (no gpx element found):\n%s"), path);
        else
            wxLogError(wxS("No waypoints, routes or tracks found in GPX file:\n%s"), path);
        return false;
    }

    if (added == 0)
        wxLogWarning(wxS("No waypoints, routes or tracks found in GPX file:\n%s"), path);
    WarnSplitTags(splitTags, firstSplitLine, wxS("GPX"), path);
    if (badPoints > 0)
        wxLogWarning(wxS("Skipped %d point(s) with invalid coordinates (first at line %ld) in GPX file:\n%s"),
                     badPoints, firstBadPointLine, path);
    return true;
}
