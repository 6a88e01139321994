// The map-view scene of the frame benchmark, also drawn by the tests that
// compare the reduced line drawing with the drawing of every record: a
// point list of 100,000 one-degree segments in five colours with 500
// labelled markers, and a satellite ground track of 1,000,000 points.
#pragma once

#include <FlatMapScene.h>
#include <NumberHelpers.h>

#include <algorithm>
#include <cmath>
#include <random>

constexpr int kTrackPoints = 1000000;

// A ground track of an orbit inclined 51.6 degrees, 500 revolutions of
// 2000 points each (0.18 degrees of arc a point), the Earth turning 23.23
// degrees under each revolution (a 92.7-minute orbit), so the revolutions
// do not repeat one another.
inline void MakeTrack(Plotbook& track, int points = kTrackPoints)
{
    const double d2r = PI / 180.0, inc = 51.6 * d2r;
    const int perOrbit = 2000;
    // One colour shared by every record, as the track builder makes them.
    const wxColour green(0, 255, 0);
    for (int i = 0; i < points; ++i) {
        const double u = 2.0 * PI * i / perOrbit;
        const double lat = std::asin(std::sin(inc) * std::sin(u)) / d2r;
        double lon = std::atan2(std::cos(inc) * std::sin(u), std::cos(u)) / d2r - 23.23 * i / perOrbit;
        lon = std::fmod(lon + 180.0, 360.0);
        if (lon < 0) lon += 360.0;
        track.push_back(MapPoint(lat, lon - 180.0, NO_ALTITUDE, POINT_LINE, wxString(), green));
    }
}

// The point list (1000 tracks of 100 one-degree steps), the labelled
// markers and the file legend's names into the scene; the ground track
// into `track` (the caller puts it into tleLines when it wants it drawn).
inline void FillReferenceScene(FlatMapScene& sc, Plotbook& track, int trackPoints = kTrackPoints)
{
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> uni(-1.0, 1.0);
    const wxColour palette[] = {wxColour(255, 0, 0), wxColour(255, 255, 0), wxColour(0, 255, 255),
                                wxColour(255, 128, 0), wxColour(255, 0, 255)};
    for (int t = 0; t < 1000; ++t) {
        double lat = uni(rng) * 70, lon = uni(rng) * 180;
        const wxColour& c = palette[t % 5];
        sc.pointLines.push_back(MapPoint(lat, lon, NO_ALTITUDE, POINT_LINE, wxString(), c));
        for (int i = 0; i < 100; ++i) {
            lat = std::clamp(lat + uni(rng), -85.0, 85.0);
            lon = lon + uni(rng);
            sc.pointLines.push_back(MapPoint(lat, lon, NO_ALTITUDE, POINT_LINE, wxString(), c));
        }
        sc.pointLines.AddBreak();
    }
    for (int i = 0; i < 500; ++i)
        sc.pointLabels.push_back(MapPoint(uni(rng) * 70, uni(rng) * 180, NO_ALTITUDE, POINT_MARKED,
                                          wxString::Format("Place %d", i), wxColour(255, 255, 0)));
    sc.pointFileName = "reference.plotbook";
    MakeTrack(track, trackPoints);
    sc.tleFileName = "ISS (ZARYA)";
}
