// A ground track as the map draws it, on the recording back end: the line
// is split where it crosses the seam of the view (no stroke across the
// whole map), it reaches close to the poles, its time labels are drawn, and
// the file legend names the satellite, its designator and the epoch.
#include "mapview/MapViewTestSupport.h"
#include "NoradTestUtil.h"

#include <FlatMapScene.h>
#include <Norad.h>
#include <PlotData.h>
#include <Plotbook.h>
#include <SatOrbit.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using gfx::DrawCall;
using Kind = gfx::DrawCall::Kind;

namespace {

// The track of one set as the frame builds it: a line every step minutes,
// labels every labelStep minutes.
Plotbook Track(const TLEData& set, double t0, double t1, double step, double labelStep)
{
    Norad norad;
    EXPECT_TRUE(norad.SetTLE(set));
    SatOrbit orbit;
    Plotbook track;
    EXPECT_TRUE(orbit.CalcOrbit(norad, t0, t1, step));
    EXPECT_TRUE(orbit.AddToPlotbook(track, wxColour(0, 255, 0), false, true));
    EXPECT_TRUE(orbit.CalcOrbit(norad, t0, t1, labelStep));
    EXPECT_TRUE(orbit.AddToPlotbook(track, wxColour(0, 255, 0), true, true));
    return track;
}

}  // namespace

TEST(TrackOnMap, CrossesTheSeamAndThePolesCleanlyAndIsNamedInTheLegend)
{
    const auto sets = ReadTLEFile("track-reference.tle");
    ASSERT_EQ(sets.size(), 3u);
    for (double centre : {0.0, 120.0, -150.0}) {
        SCOPED_TRACE(centre);
        ScopedDeviceConfig config;
        PlotData pd;
        pd.showFileLegend = true;
        pd.centreLon = centre;
        FlatMapScene scene(801, 401);
        scene.plotData = &pd;
        for (int s : {0, 1}) {
            const Plotbook track = Track(sets[s], 0, s == 0 ? 1440 : 202, 1, s == 0 ? 10 : 20);
            Norad norad;
            ASSERT_TRUE(norad.SetTLE(sets[s]));
            const wxString title = norad.name + " (" + norad.designator +
                                   "), Epoch (UTC): " + SatOrbit::EpochText(norad.GetEpoch());
            scene.SetTLETrack(track, title);
            config.log.clear();
            scene.renderFrame();

            const gfx::Colour green = gfx::Colour::opaque(0, 255, 0);
            size_t segments = 0;
            float top = 1e9f, bottom = -1e9f;
            for (const DrawCall* c : config.log.of(Kind::Line)) {
                if (c->colour.argb != green.argb) continue;
                for (size_t i = 1; i < c->points.size(); ++i) {
                    ++segments;
                    // One minute of flight is a few degrees: a stroke across
                    // a large part of the map is a seam crossing drawn wrong.
                    EXPECT_LT(std::fabs(c->points[i].x - c->points[i - 1].x), 0.1f * scene.viewWidth)
                        << "set " << s;
                }
                for (const gfx::Vec2& p : c->points) {
                    top = std::min(top, p.y);
                    bottom = std::max(bottom, p.y);
                }
            }
            EXPECT_GT(segments, 150u) << "set " << s;
            if (s == 1) {
                // Within 10 degrees of both poles: the polar orbit reaches 81.6.
                const float pole = scene.viewHeight / 2.0f - 80.0f * scene.pixelsPerDegree;
                EXPECT_LT(top, pole + 1.0f);
                EXPECT_GT(bottom, scene.viewHeight - pole - 1.0f);
            }
            bool legend = false, label = false;
            for (const DrawCall* c : config.log.of(Kind::Text)) {
                if (c->text.find("TLE Ground Track: " + title.utf8_string()) != std::string::npos)
                    legend = true;
                if (c->text.rfind(s == 0 ? "2008-09-20 12:25:40" : "2006-06-26 18:52:04", 0) == 0)
                    label = true;
            }
            EXPECT_TRUE(legend) << "set " << s;
            EXPECT_TRUE(label) << "set " << s;
        }
        EXPECT_EQ(scene.tleFileName, "CBERS 2 (2003-049A), Epoch (UTC): 2006-06-26 18:52:04.079");
    }
}
