// SGP4/SDP4 against the 2006 verification set (tcppver.out), committed golden
// values for the cases where this 1980 formulation legitimately differs, the
// corrected faults, and per-object state (interleaving, threads).
#include "NoradTestUtil.h"
#include "NoradAngles.h"

#include "CNumbers.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <map>
#include <string>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <set>
#include <thread>

namespace {

double Dist(const double a[3], const double b[3])
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1])
                     + (a[2] - b[2]) * (a[2] - b[2]));
}

struct Sample {
    int status;
    double r[3];
    double v[3];
};

// One run: the first call initialises (flag 1), the rest continue (flag 0).
std::vector<Sample> RunTimes(Norad& n, const std::vector<double>& times)
{
    std::vector<Sample> out;
    int flag = 1;
    for (double t : times) {
        Sample s{};
        s.status = n.deepSpace ? n.SDP4(&flag, &t) : n.SGP4(&flag, &t);
        n.GetPositionKm(s.r);
        n.GetVelocityKmS(s.v);
        out.push_back(s);
    }
    return out;
}

std::vector<double> TimesOf(const std::vector<StateRow>& rows)
{
    std::vector<double> t;
    for (const StateRow& r : rows)
        t.push_back(r.t);
    return t;
}

std::vector<double> Grid(double t0, double t1, double step)
{
    std::vector<double> t;
    for (double x = t0; x <= t1 + 1e-9; x += step)
        t.push_back(x);
    return t;
}

// Cases that must reproduce the 2006 results.
const std::set<std::string> kNearEarthMatch = {"00005", "06251", "28057", "29238", "88888"};
const std::set<std::string> kDeepSpaceMatch = {"08195", "09880", "11801", "16925", "21897",
                                               "22674", "26975", "28129", "28623"};

// For every other case: the largest distance (km) from the 2006 results at
// the published times, and why the formulations differ there.
struct Explained {
    int index;
    double maxKm;
    const char* why;
};
const Explained kExplained[] = {
    {1, 10.0, "04632 11.46 deg: Lyddane branch chosen by epoch inclination, unperturbed sin i"},
    {5, 10.0, "09998 9.5 deg, backward run: Lyddane form; integrator steps back instead of restarting"},
    {7, 2.0, "14128 11.44 deg: Lyddane form with unperturbed inclination"},
    {9, 2000.0, "20413 12.35 deg: 2006 switches to Lyddane by perturbed inclination at 1860 min"},
    {11, 0.5, "22312 heavy drag: mean eccentricity passes zero (2006 floors it at 1e-6)"},
    {13, 7.0, "23177 7 deg: Lyddane form with unperturbed inclination"},
    {14, 250.0, "23333 e=0.97 apogee past the moon: periodics with epoch inclination"},
    {15, 0.05, "23599 7 deg: Lyddane node kept in its quadrant agrees with 2006"},
    {16, 1.0, "24208 3.9 deg GEO: Lyddane form, THETAG sidereal time in the resonance"},
    {17, 5.0, "25954 0.0004 deg GEO across the epoch: Lyddane form, inclination flip"},
    {18, 3.0, "26900 0.016 deg GEO: inclination goes negative at 9313 min"},
    {22, 8.0, "28350 perigee 127 km: mean eccentricity passes zero (2006 floors it)"},
    {24, 1.5, "28626 0.0019 deg GEO: inclination goes negative near 1130 min"},
    {25, 0.01, "28872 sub-orbital, before decay"},
    {26, 0.01, "29141 last stage of decay, before decay"},
    {32, 30000.0, "20413 after 3.5 years: Lyddane choice and sidereal time compound"},
};

class VerificationSet : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sets = ReadTLEFile("sgp4-ver.tle");
        expected = ReadStateFile("sgp4-ver-expected.txt");
        golden = ReadStateFile("sgp4-1980-golden.txt");
    }
    static std::vector<TLEData> sets;
    static std::map<int, std::vector<StateRow>> expected;
    static std::map<int, std::vector<StateRow>> golden;
};
std::vector<TLEData> VerificationSet::sets;
std::map<int, std::vector<StateRow>> VerificationSet::expected;
std::map<int, std::vector<StateRow>> VerificationSet::golden;

} // namespace

TEST_F(VerificationSet, FixturesAreComplete)
{
    ASSERT_EQ(sets.size(), 33u);
    size_t rows = 0;
    for (const auto& kv : expected)
        rows += kv.second.size();
    EXPECT_EQ(rows, 667u);
}

// The states of every verification set at its verification times and
// every two hours over three days, as the propagator gave them before its
// trigonometry was regrouped (sgp4-ver-states.txt, 17 digits): the same to
// 1e-9 km and 1e-12 km/s. With PBF_WRITE_SGP4_STATES set to a file name the
// test writes that file instead.
TEST_F(VerificationSet, StatesStayThoseOfTheRecordedRun)
{
    const char* writeTo = std::getenv("PBF_WRITE_SGP4_STATES");
    std::map<int, std::vector<StateRow>> recorded;
    if (!writeTo)
        recorded = ReadStateFile("sgp4-ver-states.txt");
    std::string out = "# index catalogue tsince(min) x y z (km) xdot ydot zdot (km/s)\n";
    size_t compared = 0;
    for (size_t i = 0; i < sets.size(); ++i) {
        const std::string cat = std::string(sets[i].line1.Mid(2, 5).utf8_str());
        Norad n;
        if (!n.SetTLE(sets[i]))
            continue;
        std::vector<double> times = Grid(0.0, 4320.0, 120.0);
        if (expected.count(static_cast<int>(i))) {
            const std::vector<double> more = TimesOf(expected.at(static_cast<int>(i)));
            times.insert(times.end(), more.begin(), more.end());
        }
        const auto got = RunTimes(n, times);
        if (writeTo) {
            for (size_t k = 0; k < got.size(); ++k) {
                if (got[k].status != NORAD_OK)
                    continue;
                out += std::to_string(i) + " " + cat;
                for (double v : {times[k], got[k].r[0], got[k].r[1], got[k].r[2], got[k].v[0], got[k].v[1],
                                 got[k].v[2]}) {
                    char buf[32];
                    const auto res = std::to_chars(buf, buf + sizeof buf, v);
                    out += ' ';
                    out.append(buf, res.ptr);
                }
                out += "\n";
            }
            continue;
        }
        const auto it = recorded.find(static_cast<int>(i));
        const std::vector<StateRow> none;
        const std::vector<StateRow>& rows = it == recorded.end() ? none : it->second;
        size_t r = 0;
        for (size_t k = 0; k < got.size(); ++k) {
            if (got[k].status != NORAD_OK)
                continue;
            ASSERT_LT(r, rows.size()) << cat << " t=" << times[k];
            ASSERT_EQ(rows[r].t, times[k]) << cat;
            EXPECT_LE(Dist(got[k].r, rows[r].r), 1e-9) << cat << " t=" << times[k];
            EXPECT_LE(Dist(got[k].v, rows[r].v), 1e-12) << cat << " t=" << times[k];
            ++r;
            ++compared;
        }
        EXPECT_EQ(r, rows.size()) << cat;
    }
    if (writeTo) {
        std::ofstream(writeTo) << out;
        GTEST_SKIP() << "wrote " << writeTo;
    }
    EXPECT_GT(compared, 1500u);
}

TEST_F(VerificationSet, NearEarthCasesMatch2006Results)
{
    int checked = 0;
    for (size_t i = 0; i < sets.size(); ++i) {
        const std::string cat = std::string(sets[i].line1.Mid(2, 5).utf8_str());
        if (!kNearEarthMatch.count(cat))
            continue;
        Norad n;
        ASSERT_TRUE(n.SetTLE(sets[i])) << cat;
        ASSERT_EQ(n.deepSpace, 0) << cat;
        const auto& rows = expected.at(static_cast<int>(i));
        const auto got = RunTimes(n, TimesOf(rows));
        for (size_t k = 0; k < rows.size(); ++k) {
            EXPECT_EQ(got[k].status, NORAD_OK) << cat << " t=" << rows[k].t;
            EXPECT_LE(Dist(got[k].r, rows[k].r), 0.02) << cat << " t=" << rows[k].t;
            EXPECT_LE(Dist(got[k].v, rows[k].v), 1e-5) << cat << " t=" << rows[k].t;
            ++checked;
        }
    }
    EXPECT_GT(checked, 80);
}

TEST_F(VerificationSet, DeepSpaceCasesAbove11DegreesMatch2006Results)
{
    int checked = 0;
    for (size_t i = 0; i < sets.size(); ++i) {
        const std::string cat = std::string(sets[i].line1.Mid(2, 5).utf8_str());
        if (!kDeepSpaceMatch.count(cat))
            continue;
        Norad n;
        ASSERT_TRUE(n.SetTLE(sets[i])) << cat;
        ASSERT_EQ(n.deepSpace, 1) << cat;
        const auto& rows = expected.at(static_cast<int>(i));
        const auto got = RunTimes(n, TimesOf(rows));
        for (size_t k = 0; k < rows.size(); ++k) {
            EXPECT_EQ(got[k].status, NORAD_OK) << cat << " t=" << rows[k].t;
            EXPECT_LE(Dist(got[k].r, rows[k].r), 0.05) << cat << " t=" << rows[k].t;
            EXPECT_LE(Dist(got[k].v, rows[k].v), 1e-5) << cat << " t=" << rows[k].t;
            ++checked;
        }
    }
    EXPECT_GT(checked, 150);
}

// The remaining cases: equal to the committed golden values, and within the
// explained distance of the 2006 results. Set PBF_WRITE_SGP4_GOLDEN to a path
// to write the golden file afresh instead.
TEST_F(VerificationSet, OtherCasesMatchGoldenValues)
{
    const char* writePath = std::getenv("PBF_WRITE_SGP4_GOLDEN");
    std::ofstream out;
    if (writePath) {
        out.open(writePath);
        out << "# index catalogue tsince(min) x y z (km) xdot ydot zdot (km/s)\n"
               "# this program's own results where the 1980 formulation differs from the 2006 one\n";
    }
    for (const Explained& ex : kExplained) {
        const TLEData& tle = sets.at(static_cast<size_t>(ex.index));
        const std::string cat = std::string(tle.line1.Mid(2, 5).utf8_str());
        Norad n;
        ASSERT_TRUE(n.SetTLE(tle)) << cat;
        const auto& rows = expected.at(ex.index);
        const auto got = RunTimes(n, TimesOf(rows));
        double worst = 0;
        for (size_t k = 0; k < rows.size(); ++k) {
            EXPECT_EQ(got[k].status, NORAD_OK) << cat << " t=" << rows[k].t;
            worst = std::max(worst, Dist(got[k].r, rows[k].r));
            if (writePath) {
                out << cnum::Format("%d %s %.8f %.8f %.8f %.8f %.9f %.9f %.9f\n", ex.index,
                                    cat.c_str(), rows[k].t, got[k].r[0], got[k].r[1], got[k].r[2],
                                    got[k].v[0], got[k].v[1], got[k].v[2]);
                continue;
            }
            const auto& g = golden.at(ex.index).at(k);
            ASSERT_EQ(g.t, rows[k].t);
            EXPECT_LE(Dist(got[k].r, g.r), 1e-5 + 1e-12 * std::fabs(g.t)) << cat << " t=" << g.t;
            EXPECT_LE(Dist(got[k].v, g.v), 1e-8) << cat << " t=" << g.t;
        }
        EXPECT_LE(worst, ex.maxKm) << ex.why;
    }
    if (writePath)
        GTEST_SKIP() << "golden values written to " << writePath;
}

// A deep-space set run twice on one object, at 1- and 10-minute steps, gives
// the same states at the common times: the resonance integrator and the
// 30-minute periodic cache restart with each run.
TEST_F(VerificationSet, RunsAtDifferentStepsAgree)
{
    for (int index : {3, 24}) { // Molniya (half-day resonance), GEO (synchronous)
        Norad n;
        ASSERT_TRUE(n.SetTLE(sets.at(index)));
        const auto fine = RunTimes(n, Grid(0, 1440, 1));
        const auto coarse = RunTimes(n, Grid(0, 1440, 10));
        for (size_t k = 0; k < coarse.size(); ++k) {
            EXPECT_NEAR(Dist(fine[10 * k].r, coarse[k].r), 0.0, 1e-7) << index << " k=" << k;
            EXPECT_NEAR(Dist(fine[10 * k].v, coarse[k].v), 0.0, 1e-10) << index << " k=" << k;
        }
    }
}

// Fault: the Lyddane node was not kept in its quadrant, and flipping a
// negative inclination before the periodics added them with the wrong sign.
// Both showed as jumps between neighbouring minutes (about 900 km and 6-20 km);
// now every step follows the velocity to well under 2 km.
TEST_F(VerificationSet, LowInclinationTracksHaveNoJumps)
{
    struct Case {
        int index;
        double t0, t1;
        const char* what;
    };
    const Case cases[] = {
        {15, 0, 720, "23599: node crosses 0 at 280.5 min"},
        {13, 0, 1440, "23177: Lyddane at low inclination"},
        {24, 0, 1440, "28626: inclination negative near 1130 min"},
        {18, 9000, 9600, "26900: inclination negative at 9313 min"},
    };
    for (const Case& c : cases) {
        Norad n;
        ASSERT_TRUE(n.SetTLE(sets.at(c.index)));
        const auto s = RunTimes(n, Grid(c.t0, c.t1, 1));
        double worst = 0;
        for (size_t k = 1; k < s.size(); ++k) {
            ASSERT_EQ(s[k].status, NORAD_OK) << c.what;
            double d2 = 0;
            for (int j = 0; j < 3; ++j) {
                const double e = s[k].r[j] - s[k - 1].r[j] - (s[k].v[j] + s[k - 1].v[j]) * 30.0;
                d2 += e * e;
            }
            worst = std::max(worst, std::sqrt(d2));
        }
        EXPECT_LT(worst, 2.0) << c.what;
    }
}

// Fault: Kepler's equation without a step limit diverged for e near 1 (WIND,
// e = 0.973, was 200,000 km off after 200 min). Covered by the golden case
// index 14 within 250 km; here every published time is also checked for a
// state that sits on its own orbit (vis-viva within 1 %).
TEST_F(VerificationSet, KeplerConvergesNearParabolic)
{
    Norad n;
    ASSERT_TRUE(n.SetTLE(sets.at(14)));
    const auto& rows = expected.at(14);
    const auto got = RunTimes(n, TimesOf(rows));
    for (size_t k = 0; k < rows.size(); ++k) {
        ASSERT_EQ(got[k].status, NORAD_OK);
        EXPECT_LT(Dist(got[k].r, rows[k].r), 250.0) << "t=" << rows[k].t;
        const double mu = 398600.8;
        const double r = std::sqrt(got[k].r[0] * got[k].r[0] + got[k].r[1] * got[k].r[1]
                                   + got[k].r[2] * got[k].r[2]);
        const double v2 = got[k].v[0] * got[k].v[0] + got[k].v[1] * got[k].v[1]
                          + got[k].v[2] * got[k].v[2];
        const double rRef = std::sqrt(rows[k].r[0] * rows[k].r[0] + rows[k].r[1] * rows[k].r[1]
                                      + rows[k].r[2] * rows[k].r[2]);
        const double v2Ref = rows[k].v[0] * rows[k].v[0] + rows[k].v[1] * rows[k].v[1]
                             + rows[k].v[2] * rows[k].v[2];
        EXPECT_NEAR(v2 / 2 - mu / r, v2Ref / 2 - mu / rRef, 0.01 * mu / rRef) << "t=" << rows[k].t;
    }
}

// Fault: an eccentricity of exactly 0 gave NaN at every time (terms divided by
// e); an inclination of exactly 0 in deep space and of 180 degrees did too.
TEST(NoradDegenerate, CircularEquatorialAndRetrogradeSetsPropagate)
{
    const auto sets = ReadTLEFile("degenerate-elements.tle");
    ASSERT_EQ(sets.size(), 4u);
    for (const TLEData& tle : sets) {
        Norad n;
        ASSERT_TRUE(n.SetTLE(tle)) << tle.name;
        for (const Sample& s : RunTimes(n, Grid(0, 2880, 60))) {
            EXPECT_EQ(s.status, NORAD_OK) << tle.name;
            const double r = std::sqrt(s.r[0] * s.r[0] + s.r[1] * s.r[1] + s.r[2] * s.r[2]);
            EXPECT_TRUE(std::isfinite(r) && r > 6378.0 && r < 50000.0) << tle.name << " r=" << r;
        }
    }
    // The circular near-earth set flies within a few km of the real one
    // (e = 0.0000884), which the 2006 results confirm.
    const auto ver = ReadTLEFile("sgp4-ver.tle");
    Norad real, circular;
    ASSERT_TRUE(real.SetTLE(ver.at(20)));
    ASSERT_TRUE(circular.SetTLE(sets.at(0)));
    const auto a = RunTimes(real, Grid(0, 2880, 120));
    const auto b = RunTimes(circular, Grid(0, 2880, 120));
    for (size_t k = 0; k < a.size(); ++k)
        EXPECT_LT(Dist(a[k].r, b[k].r), 5.0) << k;
}

// Fault: decayed and non-physical propagations were returned as positions.
TEST(NoradFailures, DecayAndNonPhysicalOrbitsAreReported)
{
    const auto ver = ReadTLEFile("sgp4-ver.tle");
    struct Case {
        int index;
        double lastGood, firstBad, later;
        int status;
    };
    const Case cases[] = {
        {25, 50.0, 55.0, 80.0, NORAD_DECAYED},            // 28872 sub-orbital, lost in 50 min
        {26, 420.0, 440.0, 480.0, NORAD_DECAYED},         // 29141 last stage of decay
        {11, 474.2028672, 494.2028672, 600.0, NORAD_MEAN_ECCENTRICITY}, // 22312 decayed
    };
    for (const Case& c : cases) {
        Norad n;
        ASSERT_TRUE(n.SetTLE(ver.at(c.index)));
        const auto s = RunTimes(n, {0.0, c.lastGood, c.firstBad, c.later});
        EXPECT_EQ(s[0].status, NORAD_OK) << c.index;
        EXPECT_EQ(s[1].status, NORAD_OK) << c.index;
        EXPECT_EQ(s[2].status, c.status) << c.index;
        // Still down later, even where the model's radius climbs above the
        // surface again.
        EXPECT_NE(s[3].status, NORAD_OK) << c.index;
        if (c.status != NORAD_DECAYED) {
            EXPECT_TRUE(std::isnan(s[2].r[0])) << c.index;
        }
    }
    // Decay is final only within a run: a new run starts clean.
    Norad n;
    ASSERT_TRUE(n.SetTLE(ver.at(25)));
    RunTimes(n, {0.0, 60.0});
    EXPECT_EQ(RunTimes(n, {0.0})[0].status, NORAD_OK);

    // The verification set's error cases with their checksums mended.
    const auto bad = ReadTLEFile("nonphysical-orbits.tle");
    ASSERT_EQ(bad.size(), 2u);
    Norad e995;
    ASSERT_TRUE(e995.SetTLE(bad[0]));
    const auto s1 = RunTimes(e995, Grid(0, 25, 5));
    for (size_t k = 0; k + 1 < s1.size(); ++k)
        EXPECT_EQ(s1[k].status, NORAD_OK) << k;
    EXPECT_EQ(s1.back().status, NORAD_SEMILATUS_RECTUM); // 2006: error 4 at 25 min
    EXPECT_TRUE(std::isnan(s1.back().r[0]));
    Norad slow;
    ASSERT_TRUE(slow.SetTLE(bad[1]));
    const auto s2 = RunTimes(slow, {0.0, 1.0});
    EXPECT_NE(s2[0].status, NORAD_OK);
    EXPECT_NE(s2[1].status, NORAD_OK);

    for (int st = NORAD_MEAN_ECCENTRICITY; st <= NORAD_NO_ELEMENTS; ++st)
        EXPECT_STRNE(NoradStatusText(st), "") << st;
    EXPECT_STREQ(NoradStatusText(NORAD_OK), "");
}

// Every term lives in the object: interleaving propagations of several sets
// on several objects gives exactly what separate runs give.
TEST_F(VerificationSet, InterleavedObjectsEqualSeparateRuns)
{
    const int indices[] = {3, 24, 0, 10, 28}; // half-day, synchronous, near, half-day, near
    const auto times = Grid(0, 2880, 7);
    std::vector<std::vector<Sample>> separate;
    for (int idx : indices) {
        Norad n;
        ASSERT_TRUE(n.SetTLE(sets.at(idx)));
        separate.push_back(RunTimes(n, times));
    }
    std::vector<Norad> objs(std::size(indices));
    std::vector<int> flags(std::size(indices), 1);
    for (size_t j = 0; j < objs.size(); ++j)
        ASSERT_TRUE(objs[j].SetTLE(sets.at(indices[j])));
    for (size_t k = 0; k < times.size(); ++k) {
        for (size_t j = 0; j < objs.size(); ++j) {
            double t = times[k];
            Norad& n = objs[j];
            const int st = n.deepSpace ? n.SDP4(&flags[j], &t) : n.SGP4(&flags[j], &t);
            double r[3], v[3];
            n.GetPositionKm(r);
            n.GetVelocityKmS(v);
            ASSERT_EQ(st, separate[j][k].status);
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(r[c], separate[j][k].r[c]) << j << " t=" << t;
                ASSERT_EQ(v[c], separate[j][k].v[c]) << j << " t=" << t;
            }
        }
    }
}

TEST_F(VerificationSet, ObjectsPropagateFromTwoThreads)
{
    const int indices[] = {3, 24, 0, 28};
    const auto times = Grid(0, 4320, 3);
    std::vector<std::vector<Sample>> separate;
    for (int idx : indices) {
        Norad n;
        ASSERT_TRUE(n.SetTLE(sets.at(idx)));
        separate.push_back(RunTimes(n, times));
    }
    std::vector<std::vector<Sample>> threaded(std::size(indices));
    auto worker = [&](size_t first) {
        // Each thread alternates between its two objects.
        Norad a, b;
        a.SetTLE(sets.at(indices[first]));
        b.SetTLE(sets.at(indices[first + 1]));
        for (int round = 0; round < 3; ++round) {
            threaded[first] = RunTimes(a, times);
            threaded[first + 1] = RunTimes(b, times);
        }
    };
    std::thread t1(worker, 0);
    std::thread t2(worker, 2);
    t1.join();
    t2.join();
    for (size_t j = 0; j < separate.size(); ++j) {
        ASSERT_EQ(threaded[j].size(), separate[j].size());
        for (size_t k = 0; k < times.size(); ++k)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(threaded[j][k].r[c], separate[j][k].r[c]) << j << " k=" << k;
    }
}

TEST_F(VerificationSet, PropagateChoosesModelAndInitialisesOnce)
{
    for (int idx : {0, 3}) {
        Norad n;
        ASSERT_TRUE(n.SetTLE(sets.at(idx)));
        const auto runs = RunTimes(n, {0.0, 360.0, 720.0});
        Norad m;
        ASSERT_TRUE(m.SetTLE(sets.at(idx)));
        for (size_t k = 0; k < runs.size(); ++k) {
            EXPECT_EQ(m.Propagate(k * 360.0), NORAD_OK);
            double r[3];
            m.GetPositionKm(r);
            EXPECT_EQ(Dist(r, runs[k].r), 0.0);
        }
    }
    Norad none;
    EXPECT_EQ(none.Propagate(0.0), NORAD_NO_ELEMENTS);
}

// Turning a known sine/cosine pair replaces library calls inside the models;
// it must stay within a few ulps of sin/cos of the summed angle (taken in
// long double), across the short series, its full series up to 1 rad (the
// Kepler step is capped at 0.95) and the library beyond.
TEST(NoradAngles, TurnedPairMatchesTheSummedAngle)
{
    struct Case {
        double a, d;
    };
    const Case cases[] = {
        {0.3, 1e-9},   {2.0, -0.004},  {-3.0, 0.0077}, {5.9, 0.0079}, {1.0, -0.95},
        {0.7, 1.0},    {0.7, -1.0},    {4.0, 2.5},     {100.0, -7.0}, {0.0, 0.0},
        {1.5707963267948966, 1e-300},
    };
    for (const Case& c : cases) {
        double s = std::sin(c.a), co = std::cos(c.a);
        norad_angles::Turn(s, co, c.d);
        const long double sum = static_cast<long double>(c.a) + c.d;
        EXPECT_NEAR(s, static_cast<double>(std::sin(sum)), 4e-16) << c.a << " + " << c.d;
        EXPECT_NEAR(co, static_cast<double>(std::cos(sum)), 4e-16) << c.a << " + " << c.d;
    }
    double s = 0.5, co = std::sqrt(0.75);
    norad_angles::Turn(s, co, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(s) && std::isnan(co));
}
