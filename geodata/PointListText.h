// Records as the point-list writers put them in text, shared by the list's
// own writers (Plotbook::SaveData) and the line layer's streaming ones
// (LineLayerFile), so that both write the same bytes. Plain values and
// UTF-8 only: the line layer's writers run on worker threads.
// Internal to the geodata library.
#pragma once

#include "CWorld.h"
#include "ColourPalette.h"
#include "Plotbook.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

// Buffered output to a stdio file that remembers the first write error.
class TextOut {
public:
    explicit TextOut(FILE* file) : file(file) { buffer.reserve(kBufferSize); }

    void Put(const std::string& text) { Put(text.data(), text.size()); }
    void Put(const char* text) { Put(text, std::strlen(text)); }
    void Put(const char* text, size_t n)
    {
        buffer.append(text, n);
        if (buffer.size() >= kBufferSize) Flush();
    }
    void Spaces(size_t n) { buffer.append(n, ' '); }
    void Flush()
    {
        if (!buffer.empty() && !failed && std::fwrite(buffer.data(), 1, buffer.size(), file) != buffer.size())
            failed = true;
        buffer.clear();
    }
    bool Failed() const { return failed; }

private:
    static constexpr size_t kBufferSize = 1 << 16;
    FILE* file;
    std::string buffer;
    bool failed = false;
};

// ---- Native text ----

// One record as the native writer takes it.
struct NativeRecord {
    PackedColour colour;
    MapPointType type = POINT_LINE;
    double radius = 0.0;  // km, of a POINT_CIRCLE; the data below are its centre's
    double lat = 0.0, lon = 0.0;
    double alt = NO_ALTITUDE;
    AltitudeReference altRef = ALTREF_SEA_LEVEL;
    std::string_view label;  // the label field as written (quoted), empty for none
};

// The native format's lines for a run of records: before each record's data
// line the colour, type and height-reference commands where they change.
class NativeRecordLines {
public:
    explicit NativeRecordLines(TextOut& out) : out(out) {}
    // An empty line: the line running so far ends.
    void Break();
    void Record(const NativeRecord& r);
    // The height reference of the last record written.
    AltitudeReference AltRef() const { return altRef; }

private:
    TextOut& out;
    bool first = true;
    bool lineOpen = false;  // the last thing written is a data line of an unbroken line
    MapPointType lastType = POINT_MARKED;
    PackedColour lastColour;
    AltitudeReference altRef = ALTREF_SEA_LEVEL;
};

// ---- KML ----

// A colour as KML's aabbggrr; "ff000000" for an unset one.
std::string KmlColourText(PackedColour colour);
// A vertex of a line's coordinates, its line end included; no altitude
// counts as 0.
std::string KmlVertexText(double lon, double lat, double alt);

// ---- GeoJSON ----

// "#RRGGBB" (upper-case hexadecimal) when opaque, "#RRGGBBAA" otherwise;
// "#000000" for an unset colour.
std::string GeoJsonColourText(PackedColour colour);

// The positions a GeoJSON line holds between two of its vertices, along the
// geodesic: one a degree or so (at most 360), none for vertices a degree or
// less apart. step(i, n, lat, lon) for i = 1 .. n - 1; the second vertex
// itself is not given.
template <typename F>
void ForEachGeodesicStep(double fromLat, double fromLon, double toLat, double toLon, F&& step)
{
    // |difference| of two angles to the nearest whole degree, halves up.
    auto rounded = [](double a, double b) { return std::floor(std::fabs(a - b) + 0.5); };
    const double dLat = rounded(toLat, fromLat);
    double dLon = std::fmod(rounded(toLon, fromLon), 360.0);
    if (dLon > 180) dLon = 360 - dLon;
    const double steps = std::max(dLat, dLon);
    const int n = std::isfinite(steps) ? static_cast<int>(std::min(steps, 360.0)) : 0;
    if (n <= 1) return;
    double azimuth = 0, backAzimuth = 0, distance = 0;
    VincentyInverse(fromLat, fromLon, toLat, toLon, azimuth, backAzimuth, distance);
    const double stepLength = distance / n;
    const VincentyLine line(fromLat, fromLon, azimuth);
    for (int i = 1; i < n; ++i) {
        double lat = 0, lon = 0;
        line.At(i * stepLength, lat, lon);
        step(i, n, lat, lon);
    }
}
