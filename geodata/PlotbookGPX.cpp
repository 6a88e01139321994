/*
 * Streams a GPX file through a TagLoop and turns its waypoints, route points and track points into
 * records of the list. The start tag of a point fills one shared record, elevation and name
 * elements inside the point amend it, and the end tag adds it to the list. Route, track and
 * segment tags put breaks around the lines. Load frames the run: it notes the list's state first,
 * and undoes the load when the file proves not to be GPX, has a damaged tag or leaves the list
 * empty.
 */
#include "GpxReader.h"
#include "TagLoop.h"
#include "qwxFileCommon.h"

#include <wx/ffile.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <cmath>
#include <memory>

namespace {

constexpr PackedColour ROUTE_COLOUR(0, 0, 255, 255);
constexpr PackedColour TRACK_COLOUR(255, 0, 0, 255);

// A coordinate attribute's value as a number; false when it does not start
// with one.
bool ParseCoordinate(std::string_view text, double& value)
{
    // The end pointer is only tested for null, so text behind the number is not refused: "51.5 N"
    // reads as 51.5.
    return ScanNumber(text.data(), text.data() + text.size(), value) != nullptr;
}

} // namespace

bool Plotbook::LoadGPX(const wxString& path, bool append)
{
    // A new reader is made for every load, so no open point or count carries over from an earlier
    // file.
    return GpxReader(*this, path).Load(append);
}

GpxReader::GpxReader(Plotbook& l, const wxString& p)
    : list(l), path(p)
{
}

GpxReader::Kind GpxReader::Classify(std::string_view name)
{
    // Branching on the length first means at most five comparisons per name; names not listed
    // become OTHER, which StartTag and EndTag ignore.
    auto is = [&](std::string_view lower) { return NameIs(name, lower); };
    switch (name.size()) {
    case 3:
        return is("ele") ? ELE : is("gpx") ? GPX : is("wpt") ? WPT : is("rte") ? RTE : is("trk") ? TRK : OTHER;
    case 4:
        return is("name") ? NAME : OTHER;
    case 5:
        return is("trkpt") ? TRKPT : is("rtept") ? RTEPT : OTHER;
    case 6:
        return is("trkseg") ? TRKSEG : OTHER;
    default:
        return OTHER;
    }
}

bool GpxReader::StartPoint(const MarkupTag& tag, MapPointType type)
{
    // A missing lat or lon refuses the point without counting it; badPoints counts just the points
    // that have both attributes but an unusable value, such as lat="91".
    std::string_view latText;
    std::string_view lonText;
    if (!tag.Attribute("lat", latText) || !tag.Attribute("lon", lonText))
        return false;
    double lat = 0.0;
    double lon = 0.0;
    // Positions that are no numbers or lie off the map are refused, as the
    // native reader refuses them.
    if (!ParseCoordinate(latText, lat) || !ParseCoordinate(lonText, lon) || !std::isfinite(lat) ||
        !std::isfinite(lon) || std::fabs(lat) > 90.0 || std::fabs(lon) > 360.0) {
        if (badPoints++ == 0)
            firstBadPointLine = tags->LineAt(tag.offset);
        return false;
    }
    // The record is shared by all points, so each field is set anew; otherwise a point without
    // elevation or name would inherit those of the one before.
    record.lat = lat;
    record.lon = lon;
    record.alt = NO_ALTITUDE;
    record.type = type;
    record.label.clear();
    record.colour = list.currentColour;
    record.altRef = list.altRef;
    return true;
}

void GpxReader::ReadElevation()
{
    if (!tags->SkipSpace()) {
        record.alt = NO_ALTITUDE;
        return;
    }
    const char* first = nullptr;
    const char* last = nullptr;
    tags->Window(256, first, last);
    double alt = 0.0;
    const char* after = ScanNumber(first, last, alt);
    if (after)
        tags->Consume(after);
    // Text that is no number, or a number too large to be finite, leaves the point without
    // altitude instead of refusing it.
    record.alt = after && std::isfinite(alt) ? alt : NO_ALTITUDE;
    record.altRef = list.altRef;
}

void GpxReader::ReadName()
{
    std::string text;
    tags->ReadText(text);
    record.label = LabelText(text);
}

void GpxReader::StartTag(Kind kind, const MarkupTag& tag)
{
    switch (kind) {
    case GPX:
        gpxSeen = true;
        break;
    case WPT:
        // The colour must be set before StartPoint, which copies it into the record; a route or
        // track read earlier may have changed it.
        list.currentColour = list.defaultColour;
        if (StartPoint(tag, POINT_MARKED))
            waypointOpen = true;
        break;
    case RTE:
    case TRK:
    case TRKSEG:
        inRouteOrTrack = true;
        waypointOpen = false;
        list.currentColour = kind == RTE ? ROUTE_COLOUR : TRACK_COLOUR;
        list.AddBreak();
        break;
    case RTEPT:
    case TRKPT:
        waypointOpen = false;
        // A point outside any route or track starts a line of its own. The flag set next keeps the
        // points after it on that line.
        if (!inRouteOrTrack)
            list.AddBreak();
        inRouteOrTrack = true;
        list.currentColour = kind == RTEPT ? ROUTE_COLOUR : TRACK_COLOUR;
        // When this fails the end tag adds nothing and no break is put in, so the points on either
        // side are joined directly.
        pointRead = StartPoint(tag, POINT_LINE);
        break;
    case ELE:
        if ((waypointOpen || inRouteOrTrack) && !tag.selfClosing)
            ReadElevation();
        break;
    case NAME:
        // The name of a route or track itself also lands in the record, but StartPoint clears the
        // label before the next point is added.
        if (waypointOpen || inRouteOrTrack) {
            if (tag.selfClosing)
                record.label.clear();
            else
                ReadName();
        }
        break;
    case OTHER:
        break;
    }
}

void GpxReader::EndTag(Kind kind)
{
    switch (kind) {
    case WPT:
        if (waypointOpen) {
            list.push_back(record);
            ++added;
        }
        waypointOpen = false;
        list.AddBreak();
        break;
    case RTEPT:
    case TRKPT:
        if (inRouteOrTrack && pointRead) {
            list.push_back(record);
            ++added;
        }
        // A later point whose start tag is not read must not repeat this one.
        pointRead = false;
        break;
    case RTE:
    case TRK:
        inRouteOrTrack = false;
        list.AddBreak();
        break;
    // The track is still open here, so inRouteOrTrack stays set for its next segment.
    case TRKSEG:
        list.AddBreak();
        break;
    default:
        break;
    }
}

bool GpxReader::Load(bool append)
{
    list.currentColour = list.defaultColour;
    list.altRef = ALTREF_SEA_LEVEL;
    const Plotbook::LoadStart start = list.BeginLoad(path, append);
    std::unique_ptr<wxFFileInputStream> file = list.OpenForLoad(path, start);
    if (!file)
        return false;
    TagLoop loop(file->GetFile()->fp(), "gpx", path);
    tags = &loop;

    const TagLoop::Status status = loop.Run(*this);
    // The loop is a local object, so the pointer is dropped as soon as the run, the one time the
    // tag handlers use it, is over.
    tags = nullptr;
    // LoadData undoes a load whose file could not be read whole.
    if (loop.ReadError())
        list.readFailed = true;

    // This adds nothing to an empty list, so the empty test below still tells a file without
    // points.
    list.AddBreak();

    const bool badTag =
        status == TagLoop::EMPTY_NAME || status == TagLoop::TOO_LONG || status == TagLoop::TEXT_TOO_LONG;
    if (list.empty() || badTag || !gpxSeen) {
        list.UndoLoad(start, true);
        // A damaged tag in a file that never showed a gpx element (a
        // binary file, say) is told as what it is: not GPX.
        if (!gpxSeen)
            wxLogError(wxS("Not a GPX file (no gpx element found):\n%s"), path);
        else if (status == TagLoop::EMPTY_NAME)
            wxLogError(wxS("Invalid GPX file:\n%s\n\nEmpty tag at line %ld; nothing was loaded."), path,
                       loop.ErrorLine());
        else if (status == TagLoop::TOO_LONG)
            wxLogError(wxS("Invalid GPX file:\n%s\n\nThe tag at line %ld has no \">\" within %zu bytes; nothing was loaded."),
                       path, loop.ErrorLine(), TagLoop::MAX_TAG);
        else if (status == TagLoop::TEXT_TOO_LONG)
            wxLogError(wxS("Invalid GPX file:\n%s\n\nThe element text at line %ld is longer than %zu MiB (%zu bytes); "
                           "nothing was loaded."),
                       path, loop.ErrorLine(), TagLoop::MAX_TEXT >> 20, TagLoop::MAX_TEXT);
        else
            wxLogError(wxS("No waypoints, routes or tracks found in GPX file:\n%s"), path);
        return false;
    }

    // Reached only when appending to a list that held records; a replacing load without points has
    // failed above.
    if (added == 0)
        wxLogWarning(wxS("No waypoints, routes or tracks found in GPX file:\n%s"), path);
    if (badPoints > 0)
        wxLogWarning(wxS("Skipped %d point(s) with invalid coordinates (first at line %ld) in GPX file:\n%s"),
                     badPoints, firstBadPointLine, path);
    if (loop.CutTagLine() > 0)
        wxLogWarning(wxS("The GPX file ends inside a tag (line %ld); what came before it was loaded:\n%s"),
                     loop.CutTagLine(), path);
    return true;
}
