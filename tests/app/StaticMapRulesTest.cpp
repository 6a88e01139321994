// Which static map matches a view: the service's zoom from the view's zoom
// and shape, the longitude wrapped, the zoom kept in the service's range.
#include "StaticMapRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(StaticMapRules, ZoomFollowsTheShapeAndStaysInRange)
{
    struct Case {
        int zoom, width, height, expected;
    };
    const Case cases[] = {
        {3, 1350, 1000, 5},  // 1.35 exactly is wide
        {3, 1349, 1000, 4},
        {3, 1300, 1000, 4},
        {3, 800, 600, 4},    // 1.333...
        {3, 1920, 1080, 5},
        {0, 1000, 1000, 1},
        {13, 1920, 1080, 15},
        {19, 1920, 1080, kStaticMapMaxZoom},
        {-5, 800, 600, kStaticMapMinZoom},
        {std::numeric_limits<int>::max(), 800, 600, kStaticMapMaxZoom},
        {3, 800, 0, 4},      // no height yet: not wide
        {3, 0, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zoom << " " << c.width << "x" << c.height);
        EXPECT_EQ(StaticMapFor(10.0, 20.0, c.zoom, c.width, c.height).zoom, c.expected);
    }
}

TEST(StaticMapRules, LongitudeIsWrappedAndLatitudeKept)
{
    struct Case {
        double lon, expected;
    };
    const Case cases[] = {
        {0.0, 0.0},     {179.5, 179.5}, {180.0, -180.0}, {-180.0, -180.0}, {190.0, -170.0},
        {-190.0, 170.0}, {540.0, -180.0}, {725.25, 5.25}, {-725.25, -5.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lon);
        const StaticMapView v = StaticMapFor(-33.5, c.lon, 3, 800, 600);
        EXPECT_DOUBLE_EQ(v.lon, c.expected);
        EXPECT_DOUBLE_EQ(v.lat, -33.5);
    }
    EXPECT_EQ(StaticMapFor(0, std::nan(""), 3, 800, 600).lon, 0.0);
}
