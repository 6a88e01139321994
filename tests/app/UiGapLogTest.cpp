// The probe's bookkeeping of late timer ticks, its report and the reading
// of /proc/self/status.
#include "UiGapLog.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(UiGapLog, BlocksAreTheLatenessBeyondThePeriod)
{
    // Ticks of a 5 ms timer: on time, early, 40 ms late, and a clock that
    // goes back (no block, and the next gap counts from the later tick).
    const struct {
        double at;
        double block;
    } ticks[] = {{5, 0}, {10, 0}, {13, 0}, {58, 40}, {63, 0}, {60, 0}, {70, 2}};
    UiGapLog log(5.0, 0.0);
    for (const auto& t : ticks) EXPECT_DOUBLE_EQ(log.Tick(t.at), t.block) << "tick at " << t.at;
    EXPECT_DOUBLE_EQ(log.LongestMs(), 40.0);
    EXPECT_DOUBLE_EQ(log.LongestAtMs(), 58.0);
}

TEST(UiGapLog, PhasesKeepTheirOwnLongestBlock)
{
    UiGapLog log(5.0, 100.0);
    log.Tick(130.0);  // 25 in "start"
    log.StartPhase("zoom in", 131.0);
    log.Tick(136.0);
    log.Tick(146.0);  // 5 in "zoom in"
    log.StartPhase("pan", 150.0);
    log.Tick(151.0);  // the gap since 146 is the period: no block
    EXPECT_EQ(log.Current().name, "pan");
    EXPECT_DOUBLE_EQ(log.Current().longestMs, 0.0);
    ASSERT_EQ(log.Done().size(), 2u);
    EXPECT_EQ(log.Done()[0].name, "start");
    EXPECT_DOUBLE_EQ(log.Done()[0].longestMs, 25.0);
    EXPECT_DOUBLE_EQ(log.Done()[0].endMs, 131.0);
    EXPECT_EQ(log.Done()[1].name, "zoom in");
    EXPECT_DOUBLE_EQ(log.Done()[1].longestMs, 5.0);
    EXPECT_DOUBLE_EQ(log.LongestMs(), 25.0);
    // A period of 0 or less would count every tick as a block.
    UiGapLog odd(0.0, 0.0);
    EXPECT_DOUBLE_EQ(odd.PeriodMs(), 1.0);
}

TEST(UiGapLog, ReportIsOneLinePerValueInTheCLocalesForm)
{
    // The program may run under a locale with a decimal comma.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    UiGapLog log(5.0, 0.0);
    log.Tick(1239.56);
    log.StartPhase("load\nfile", 1300.0);
    const std::string report = FormatReport(log, {{"pid", "7"}, {"status0", "Working...\r\nstill"}, {"status1", std::string("a\0b\tc", 5)}});
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(report,
              "pid=7\n"
              "status0=Working...  still\n"
              "status1=ab c\n"
              "period_ms=5.0\n"
              "longest_block_ms=1234.6\n"
              "longest_block_at_ms=1239.6\n"
              "phase=load file\n"
              "phase_start_ms=1300.0\n"
              "phase_longest_block_ms=0.0\n"
              "done_phase=1234.6 0.0 1300.0 start\n");
    const struct {
        double ms;
        const char* text;
    } numbers[] = {{0.0, "0.0"}, {0.04, "0.0"}, {0.06, "0.1"}, {-2.25, "-2.3"}, {1e300, "inf"}};
    for (const auto& n : numbers) EXPECT_EQ(FormatMs(n.ms), n.text) << n.ms;
}

TEST(UiGapLog, StatusKbReadsTheNamedLine)
{
    const std::string status =
        "Name:\tPlotbook-Flat\nVmPeak:\t 9000 kB\nVmHWM:\t  123456 kB\nVmRSS:\t1024 kB\nBad:\tx kB";
    EXPECT_EQ(StatusKb(status, "VmHWM"), 123456);
    EXPECT_EQ(StatusKb(status, "VmRSS"), 1024);
    EXPECT_EQ(StatusKb(status, "VmSwap"), -1);  // missing
    EXPECT_EQ(StatusKb(status, "Bad"), -1);     // no number
    EXPECT_EQ(StatusKb(status, "Vm"), -1);      // a prefix of a key is no key
    EXPECT_EQ(StatusKb("", "VmHWM"), -1);
}

}  // namespace
