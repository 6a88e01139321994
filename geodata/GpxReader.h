// The GPX reader behind Plotbook::LoadGPX.
//
// What each element becomes:
// - wpt: one marked point (POINT_MARKED) in the list's default colour,
//   followed by a break;
// - rte: a line of its rtept points, blue (0, 0, 255);
// - trk: a line per trkseg of its trkpt points, red (255, 0, 0);
// - ele inside a point: its altitude in metres (sea level); without one, or
//   when it is not a number, NO_ALTITUDE;
// - name inside a point: its label, entities and character references
//   decoded, CDATA as written, white space trimmed. The name of a route or
//   track itself labels nothing.
// Element names are matched in any case, with or without the root
// element's namespace prefix; lat and lon are attributes in either quotes.
// Everything else (metadata, time, links, extensions, comments) is passed
// over.
//
// What is skipped, with a warning naming the first line:
// - a point whose lat or lon is not a number, not finite, or off the map
//   (|lat| > 90, |lon| > 360): "Skipped N point(s) with invalid coordinates
//   (first at line L) in GPX file:"; a point without one of the two
//   attributes is passed over silently;
// - a last tag cut off by the end of the file: what came before it loads.
//
// A failed load (no gpx element, no records at all when the list was empty,
// an empty tag "<>", a tag with no ">" within TagLoop::MAX_TAG bytes, an
// element text longer than TagLoop::MAX_TEXT) logs why and leaves the list
// as it was before an appending load, or empty.
#pragma once

#include "Plotbook.h"

#include <string_view>

class TagLoop;
struct MarkupTag;

class GpxReader {
public:
    GpxReader(Plotbook& list, const wxString& path);
    // The whole load, as Plotbook::LoadGPX.
    bool Load(bool append);

    // For TagLoop::Run.
    enum Kind { OTHER, GPX, WPT, RTE, TRK, TRKSEG, RTEPT, TRKPT, ELE, NAME };
    static Kind Classify(std::string_view name);
    void StartTag(Kind kind, const MarkupTag& tag);
    void EndTag(Kind kind);
    bool Stopped() const { return false; }

private:

    Plotbook& list;
    const wxString path;
    TagLoop* tags = nullptr;

    MapPoint record;             // the point being read
    bool waypointOpen = false;   // a wpt with both coordinates is open
    bool inRouteOrTrack = false;
    bool pointRead = false;      // the open rtept/trkpt had both coordinates
    bool gpxSeen = false;
    size_t added = 0;
    int badPoints = 0;
    long firstBadPointLine = 0;

    bool StartPoint(const MarkupTag& tag, MapPointType type);
    void ReadElevation();
    void ReadName();
};
