// Traced lines against two independent contour engines: matplotlib's
// (contourpy) and GDAL's gdal_contour. tools/contour_reference.py made the
// fixtures and the figures under tests/data/warray/reference from those
// engines; this test compares the program's tracing of the same grids and
// levels: total line length per level within 1e-6 degrees, and the
// Hausdorff distance between the two sets of lines below 1e-6 degrees.
#include "GridTestUtil.h"

#include <CNumbers.h>
#include <MapArrayPlus.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

constexpr double TOLERANCE = 1e-6;

double Num(const std::string& s)
{
    return cnum::StrToD(s.c_str(), nullptr);
}

using Expected = ContourExpected;
Expected ReadExpected(const std::string& name)
{
    return ReadContourExpected(name);
}

// Reference lines as segments, per level.
std::vector<std::vector<ContourSegment>> ReadLines(const std::string& file, size_t levels)
{
    std::vector<std::vector<ContourSegment>> out(levels);
    std::ifstream in(std::string(PBF_TEST_DATA_DIR) + "/warray/reference/" + file);
    EXPECT_TRUE(in.good()) << file;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string ks, ns;
        words >> ks >> ns;
        const size_t k = static_cast<size_t>(std::stoul(ks));
        const int n = std::stoi(ns);
        std::vector<double> v;
        std::string w;
        while (words >> w)
            v.push_back(Num(w));
        EXPECT_EQ(v.size(), static_cast<size_t>(2 * n)) << file;
        for (int i = 0; i + 1 < n; ++i)
            out.at(k).push_back({v[2 * i], v[2 * i + 1], v[2 * i + 2], v[2 * i + 3]});
    }
    return out;
}

double PointToSegment(double py, double px, const ContourSegment& s)
{
    const double dy = s.lat1 - s.lat0, dx = s.lon1 - s.lon0;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((py - s.lat0) * dy + (px - s.lon0) * dx) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(py - (s.lat0 + t * dy), px - (s.lon0 + t * dx));
}

// Largest distance from a point of a (segment ends and the points at a
// quarter, half and three quarters along) to the nearest segment of b.
template <class A, class B>
double DirectedHausdorff(const A& a, const B& b)
{
    if (a.empty())
        return 0.0;
    if (b.empty())
        return INFINITY;
    double worst = 0.0;
    for (const auto& s : a) {
        for (double f : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            const double py = s.lat0 + f * (s.lat1 - s.lat0), px = s.lon0 + f * (s.lon1 - s.lon0);
            double best = INFINITY;
            for (const auto& r : b) {
                best = std::min(best, PointToSegment(py, px, r));
                if (best == 0.0)
                    break;
            }
            worst = std::max(worst, best);
        }
    }
    return worst;
}

template <class A, class B>
double Hausdorff(const A& a, const B& b)
{
    return std::max(DirectedHausdorff(a, b), DirectedHausdorff(b, a));
}

template <class List>
double TotalLength(const List& segs)
{
    double sum = 0.0;
    for (const auto& s : segs)
        sum += std::hypot(s.lat1 - s.lat0, s.lon1 - s.lon0);
    return sum;
}

class ContourReference : public ::testing::TestWithParam<const char*> {};

} // namespace

TEST_P(ContourReference, MatchesContourEngines)
{
    const std::string name = GetParam();
    const Expected e = ReadExpected(name);
    ASSERT_FALSE(e.levels.empty());

    MapArrayPlus g;
    ASSERT_TRUE(g.CreateFromFile(DataPath("warray/reference/" + name + ".warray")));
    g.minContour = e.min;
    g.maxContour = e.max;
    g.contourStep = e.step;
    ContourSet set;
    ASSERT_TRUE(g.TraceContours(set)) << set.error;
    ASSERT_EQ(set.levels, e.levels);   // the same accumulated levels, bit for bit

    const auto cp = ReadLines(name + ".contourpy.txt", e.levels.size());
    const bool withGdal = !std::isnan(e.lengthGdal[0]);
    const auto gd = withGdal ? ReadLines(name + ".gdal.txt", e.levels.size())
                             : std::vector<std::vector<ContourSegment>>();
    size_t traced = 0;
    for (size_t k = 0; k < e.levels.size(); ++k) {
        const auto& ours = set.segments[k];
        traced += ours.size();
        const double len = TotalLength(ours);
        EXPECT_NEAR(len, e.lengthContourpy[k], TOLERANCE) << name << " level " << e.levels[k];
        EXPECT_LT(Hausdorff(ours, cp[k]), TOLERANCE) << name << " level " << e.levels[k];
        if (withGdal) {
            EXPECT_NEAR(len, e.lengthGdal[k], TOLERANCE) << name << " level " << e.levels[k];
            EXPECT_LT(Hausdorff(ours, gd[k]), TOLERANCE) << name << " level " << e.levels[k];
        }
    }
    EXPECT_GT(traced, 100u) << name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ContourReference,
                         ::testing::Values("smooth_square", "smooth_bumps", "smooth_gap", "saddles"));

// The fixtures must exercise saddle cells, or the reference says nothing
// about how they are split.
TEST(ContourReferenceFixtures, SaddleFixtureHasSaddleCrossings)
{
    const Expected e = ReadExpected("saddles");
    MapArrayPlus g;
    ASSERT_TRUE(g.CreateFromFile(DataPath("warray/reference/saddles.warray")));
    int saddles = 0;
    for (int i = 0; i + 1 < g.rows; ++i)
        for (int j = 0; j + 1 < g.cols; ++j) {
            const double tl = g.data[j][i], tr = g.data[j + 1][i];
            const double bl = g.data[j][i + 1], br = g.data[j + 1][i + 1];
            for (double c : e.levels)
                if ((tl >= c) == (br >= c) && (tr >= c) == (bl >= c) && (tl >= c) != (tr >= c))
                    ++saddles;
        }
    EXPECT_GT(saddles, 0);
}
