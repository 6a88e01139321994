/*
 * Keeps a sequence of map points in which break records separate the parts, and supports loads
 * that can be undone. A load starts with BeginLoad, whose LoadStart remembers the last old record
 * and file name; OpenForLoad and UndoLoad use it to put things back on failure. GetBounds walks
 * the same records, leaving out breaks and circle radii.
 */
#include "Plotbook.h"
#include "qwxFileCommon.h"
#include "SafeFile.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include <algorithm>
#include <iterator>

Plotbook::Plotbook()
    : currentColour(defaultColour)
{
}

Plotbook::~Plotbook()
{
    Clear();
}

void Plotbook::AddBreak()
{
    // The list never gets a leading break or a second one in a row from here; a last latitude of
    // -900 or below counts as a break whatever its type.
    if (empty())
        return;
    const MapPoint& last = back();
    if (last.lat <= -900.0 || last.type == POINT_BREAK)
        return;
    push_back(MapPoint(BREAK_LATLON, BREAK_LATLON, NO_ALTITUDE, POINT_BREAK, wxString(),
                       PALETTE_WHITE, ALTREF_SEA_LEVEL));
}

void Plotbook::Append(const Plotbook& other)
{
    if (&other == this) {
        // Copying while walking our own growing tail would never end.
        Plotbook copy(other);
        Append(copy);
        return;
    }
    if (!other.empty()) {
        AddBreak();
        insert(end(), other.begin(), other.end());
    }
    AddBreak();
}

void Plotbook::Clear()
{
    clear();
    fileName.clear();
}

Plotbook::iterator Plotbook::LastPosition()
{
    return empty() ? end() : std::prev(end());
}

// Erases up to and including last, unlike a standard range; first at end() erases nothing.
void Plotbook::EraseFrom(iterator first, iterator last)
{
    while (first != end()) {
        bool done = first == last;
        first = erase(first);
        if (done)
            break;
    }
}

Plotbook::LoadStart Plotbook::BeginLoad(const wxString& path, bool append)
{
    if (!append)
        Clear();
    LoadStart start;
    start.append = append;
    start.previousFileName = fileName;
    fileName = path;
    start.hadRecords = !empty();
    // The mark must stay valid while records are added, as UndoLoad erases from the one after it.
    start.mark = LastPosition();
    return start;
}

std::unique_ptr<wxFFileInputStream> Plotbook::OpenForLoad(const wxString& path, const LoadStart& start)
{
    readFailed = false;
    std::unique_ptr<wxFFileInputStream> file = OpenDataStream(path, &readFailed);
    if (!file || !file->IsOk()) {
        file.reset();
        // True only for an append to a filled list, since BeginLoad otherwise cleared it.
        if (start.hadRecords)
            fileName = start.previousFileName;
        return nullptr;
    }
    return file;
}

void Plotbook::UndoLoad(const LoadStart& start, bool restoreFileName)
{
    if (start.append && start.hadRecords) {
        EraseFrom(std::next(start.mark), LastPosition());
        if (restoreFileName)
            fileName = start.previousFileName;
    } else {
        Clear();
    }
}

LatLonBox Plotbook::GetBounds() const
{
    LatLonBox box;
    bool inCircle = false;
    bool noBounds = true;
    for (const MapPoint& p : *this) {
        if (p.type == POINT_BREAK) {
            inCircle = false;
            continue;
        }
        // The first circle record of a run is skipped and the following ones are measured; a break
        // or another type ends the run.
        if (p.type == POINT_CIRCLE && !inCircle) {
            inCircle = true; // radius record: its latitude is a distance
            continue;
        }
        if (noBounds) {
            box.latMin = box.latMax = p.lat;
            box.lonMin = box.lonMax = p.lon;
            noBounds = false;
        } else {
            box.latMax = std::max(box.latMax, p.lat);
            box.latMin = std::min(box.latMin, p.lat);
            double g = p.lon;
            // Keeps a box across the date line narrow: with 170 to 175 so far, -178 becomes 182
            // and the box 170 to 182, so lonMax may exceed 180.
            if (g - box.lonMax > 180.0)
                g -= 360.0;
            else if (box.lonMin - g > 180.0)
                g += 360.0;
            box.lonMax = std::max(box.lonMax, g);
            box.lonMin = std::min(box.lonMin, g);
        }
        inCircle = p.type == POINT_CIRCLE;
    }
    if (noBounds)
        return LatLonBox(); // nothing measured: the same box as an empty list
    if (box.lonMax - box.lonMin >= 360.0) {
        box.lonMin = -180.0;
        box.lonMax = 180.0;
    }
    return box;
}
