// Element-set validation, decoding, epoch and sidereal time.
#include "NoradTestUtil.h"

#include <NumberHelpers.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Vanguard 1 (catalogue 00005) from the 2006 verification set.
const std::string kLine1 = "1 00005U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  4753";
const std::string kLine2 = "2 00005  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413667";
const double kDeg = DEG2RAD;

// Uses EXPECT, since a gtest ASSERT cannot stand in a function that returns a value. On a mismatch
// the test goes on with the object as it is, and the message shows both lines.
Norad Parsed(const std::string& l1, const std::string& l2, bool expectOk = true)
{
    Norad n;
    EXPECT_EQ(n.SetTLE(MakeTLE("TEST SAT", l1, l2)), expectOk) << l1 << "\n" << l2;
    return n;
}

} // namespace

// The rows of blanks are 68 characters long, so the appended one is column 69, the checksum.
// ReplaceCols counts columns from 1.
TEST(TLEChecksum, CountsDigitsAndMinusOnly)
{
    EXPECT_TRUE(TLEChecksumOK(kLine1));
    EXPECT_TRUE(TLEChecksumOK(kLine2));
    // '-' counts 1; '+', '.', letters and blanks count 0.
    std::string plain = std::string(68, ' ');
    EXPECT_TRUE(TLEChecksumOK(plain + "0"));
    EXPECT_TRUE(TLEChecksumOK(ReplaceCols(plain, 1, "-") + "1"));
    EXPECT_TRUE(TLEChecksumOK(ReplaceCols(plain, 1, "--+.AZ") + "2"));
    // The sum is taken modulo 10: 9 + 9 = 18 leaves 8, and the plus sign adds nothing.
    EXPECT_TRUE(TLEChecksumOK(ReplaceCols(plain, 1, "99+") + "8"));
    EXPECT_FALSE(TLEChecksumOK(ReplaceCols(plain, 1, "99+") + "9"));
    // Wrong length or a non-digit checksum fails.
    EXPECT_FALSE(TLEChecksumOK(kLine1 + " "));
    EXPECT_FALSE(TLEChecksumOK(kLine1.substr(0, 68)));
    EXPECT_FALSE(TLEChecksumOK(plain + "X"));
    EXPECT_FALSE(TLEChecksumOK(""));
}

TEST(NoradSetTLE, CopiesTextAndRejectsMalformedSets)
{
    struct Case {
        const char* what;
        std::string l1, l2;
    };
    // Rows that alter a field pass through WithChecksum, so that the field itself causes the
    // refusal. Without it the changed digits would already fail the checksum, and the check under
    // test could be missing unnoticed.
    const Case cases[] = {
        {"trailing blank (70 characters)", kLine1 + " ", kLine2},
        {"short line 2", kLine1, kLine2.substr(0, 68)},
        {"line 1 not starting with 1", ReplaceCols(kLine1, 1, "3"), kLine2},
        {"lines swapped", kLine2, kLine1},
        {"catalogue numbers differ", WithChecksum(ReplaceCols(kLine1, 3, "00006")), kLine2},
        {"bad checksum line 1", ReplaceCols(kLine1, 69, "4"), kLine2},
        {"bad checksum line 2", kLine1, ReplaceCols(kLine2, 69, "8")},
        {"letters in the inclination", kLine1, WithChecksum(ReplaceCols(kLine2, 9, " 34.2x82"))},
        {"letters in the eccentricity", kLine1, WithChecksum(ReplaceCols(kLine2, 27, "18596a7"))},
        {"zero mean motion", kLine1, WithChecksum(ReplaceCols(kLine2, 53, " 0.00000000"))},
        {"negative mean motion", kLine1, WithChecksum(ReplaceCols(kLine2, 53, "-1.00000000"))},
        {"bad BSTAR sign column", WithChecksum(ReplaceCols(kLine1, 54, "*28098-4")), kLine2},
    };
    for (const Case& c : cases) {
        // A fresh object for each row, so no elements from an earlier set can hide a refusal.
        Norad n;
        EXPECT_FALSE(n.SetTLE(MakeTLE("NAME", c.l1, c.l2))) << c.what;
        EXPECT_FALSE(n.valid) << c.what;
        // The text is taken over even when the set is refused, so a caller can still show which
        // set it was.
        EXPECT_EQ(n.line1, wxString(c.l1)) << c.what;
        EXPECT_EQ(n.line2, wxString(c.l2)) << c.what;
        EXPECT_EQ(n.name, "NAME") << c.what;
        int flag = 1;
        double t = 0;
        // Starting a run without elements must give the status and also NaN coordinates, so that a
        // caller who ignores the status gets no plausible position.
        EXPECT_EQ(n.SGP4(&flag, &t), NORAD_NO_ELEMENTS) << c.what;
        EXPECT_TRUE(std::isnan(n.x)) << c.what;
    }
}

TEST(NoradSetTLE, FailedParseKeepsEarlierElements)
{
    Norad n;
    ASSERT_TRUE(n.SetTLE(MakeTLE("VANGUARD", kLine1, kLine2)));
    const double xno = n.xno;
    // Only column 69 changes, from 7 to 0, so every field would still decode and the checksum
    // alone refuses the set.
    EXPECT_FALSE(n.SetTLE(MakeTLE("OTHER", kLine1, ReplaceCols(kLine2, 69, "0"))));
    EXPECT_EQ(n.xno, xno);
    // After a refusal the object is mixed: the name is that of the new set, while the decoded
    // catalogue number and mean motion are those of the old one. The valid flag is what tells the
    // caller so.
    EXPECT_EQ(n.catalogNumber, "00005");
    EXPECT_EQ(n.name, "OTHER");
    EXPECT_FALSE(n.valid);
}

TEST(NoradSetTLE, EpochThatIsNoYYDDDIsRefused)
{
    // Found by fuzzing: the date of this epoch overflowed a 64-bit integer.
    const std::vector<TLEData> sets = ReadTLEFile("epoch_not_yyddd_overflowed_the_date.tle");
    ASSERT_EQ(sets.size(), 1u);
    Norad n;
    EXPECT_FALSE(n.SetTLE(sets[0]));
    // With no set accepted yet, the epoch must be an invalid date and not some default day.
    EXPECT_FALSE(n.GetEpoch().IsValid());
    // The largest epoch that still reads as yyddd.ddd is taken as it stands:
    // day 999 of 1999 falls in 2001.
    EXPECT_TRUE(n.SetTLE(MakeTLE("LATE", WithChecksum(ReplaceCols(kLine1, 19, "99999.99999999")), kLine2)));
    // Worked out: 1999 has 365 days and 2000 has 366, so day 999 is day 999 - 731 = 268 of 2001.
    EXPECT_EQ(n.GetEpoch().GetYear(wxDateTime::UTC), 2001);
}

// Damaged element sets (a cut line, binary bytes, empty lines, one huge
// line) are refused and leave the elements decoded before.
TEST(NoradSetTLE, DamagedSetsKeepEarlierElements)
{
    // The line has the full 69 characters, so its length cannot be what refuses it. The multiplier
    // is odd, so the 69 bytes all differ: 7, 158, 53 and so on.
    std::string binary(69, '\0');
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>((i * 151 + 7) & 0xFF);
    // The lines are wxString because the binary row needs an explicit conversion. ISO 8859-1 turns
    // each byte into one character, which keeps the length at 69.
    struct Case { const char* what; wxString l1, l2; };
    const Case cases[] = {
        {"line 1 cut in half", kLine1.substr(0, 34), kLine2},
        {"line 2 cut in half", kLine1, kLine2.substr(0, 34)},
        {"binary", wxString(binary.data(), wxConvISO8859_1, binary.size()), kLine2},
        {"empty", wxString(), wxString()},
        {"huge line", wxString(std::string(1 << 20, '1')), kLine2},
    };
    // One object takes all the damaged sets in turn, so the elements must survive the whole series
    // and not just a single refusal.
    Norad n;
    ASSERT_TRUE(n.SetTLE(MakeTLE("VANGUARD", kLine1, kLine2)));
    const double xno = n.xno, epoch = n.epoch;
    for (const Case& c : cases) {
        TLEData tle;
        tle.name = "DAMAGED";
        tle.line1 = c.l1;
        tle.line2 = c.l2;
        EXPECT_FALSE(n.SetTLE(tle)) << c.what;
        EXPECT_FALSE(n.valid) << c.what;
        EXPECT_EQ(n.xno, xno) << c.what;
        EXPECT_EQ(n.epoch, epoch) << c.what;
    }
}

TEST(NoradSetTLE, VerificationSetChecksumCasesAreRefused)
{
    // 33333 to 33335 of the verification set carry deliberately wrong checksums.
    int refused = 0;
    for (const TLEData& tle : ReadTLEFile("sgp4-ver.tle")) {
        Norad n;
        const bool ok = n.SetTLE(tle);
        const wxString cat = tle.line1.Mid(2, 5);
        if (cat == "33333" || cat == "33334" || cat == "33335") {
            EXPECT_FALSE(ok) << cat;
            ++refused;
        } else {
            EXPECT_TRUE(ok) << cat;
        }
    }
    // Guards the loop itself: if the three sets were gone from the fixture, their branch would
    // never run and the test would pass without checking them.
    EXPECT_EQ(refused, 3);
}

TEST(NoradParse, DecodesEveryFieldByColumn)
{
    Norad n = Parsed(kLine1, kLine2);
    EXPECT_EQ(n.catalogNumber, "00005");
    EXPECT_EQ(n.designator, "1958-002B");
    EXPECT_EQ(n.name, "TEST SAT");
    // The epoch stays in its packed form, year times 1000 plus day of year. The year here is 00,
    // so only the day 179.78495062 is left.
    EXPECT_DOUBLE_EQ(n.epoch, 179.78495062);
    EXPECT_NEAR(n.xincl, 34.2682 * kDeg, 1e-15);
    EXPECT_NEAR(n.xnodeo, 348.7242 * kDeg, 1e-15);
    EXPECT_NEAR(n.eo, 0.1859667, 1e-15);
    EXPECT_NEAR(n.omegao, 331.7664 * kDeg, 1e-15);
    EXPECT_NEAR(n.xmo, 19.3264 * kDeg, 1e-15);
    // Revolutions per day become radians per minute: 10.82419157 * 2 pi / 1440 is about 0.04723.
    // In the line the revolution number follows without a blank (10.82419157413667), so only the
    // column limit ends the field correctly.
    EXPECT_NEAR(n.xno, 10.82419157 * TWO_PI / 1440.0, 1e-15);
    // The absolute tolerances shrink with the values. This one is about 7e-13, so the 1e-15 used
    // above would hardly test it.
    EXPECT_NEAR(n.xndt2o, 0.00000023 * TWO_PI / 1440.0 / 1440.0, 1e-20);
    EXPECT_EQ(n.xndd6o, 0.0);
    EXPECT_EQ(n.bstarExponent, -4);
    EXPECT_NEAR(n.bstar, 0.28098e-4, 1e-18);
    EXPECT_EQ(n.deepSpace, 0);
}

TEST(NoradParse, MantissasEccentricityAndExponents)
{
    // BSTAR '-' 11606 -4 reads -0.11606e-4; with a blank sign +0.11606e-4.
    Norad neg = Parsed(WithChecksum(ReplaceCols(kLine1, 54, "-11606-4")), kLine2);
    EXPECT_NEAR(neg.bstar, -0.11606e-4, 1e-18);
    Norad pos = Parsed(WithChecksum(ReplaceCols(kLine1, 54, " 11606-4")), kLine2);
    EXPECT_NEAR(pos.bstar, 0.11606e-4, 1e-18);
    Norad plus = Parsed(WithChecksum(ReplaceCols(kLine1, 54, "+11606+1")), kLine2);
    // The mantissa has an assumed leading point, so 11606 with exponent +1 is 0.11606 * 10 =
    // 1.1606.
    EXPECT_NEAR(plus.bstar, 1.1606, 1e-14);
    // Second derivative: mantissa * 10^exp * 2 pi / 1440^3.
    Norad ndd = Parsed(WithChecksum(ReplaceCols(kLine1, 45, "-12345-5")), kLine2);
    EXPECT_EQ(ndd.nddotExponent, -5);
    EXPECT_NEAR(ndd.xndd6o, -0.12345e-5 * TWO_PI / 1440.0 / 1440.0 / 1440.0, 1e-25);
    // Eccentricity digits after an assumed point.
    Norad ecc = Parsed(kLine1, WithChecksum(ReplaceCols(kLine2, 27, "0006703")));
    // Leading zeros count: 0006703 is 0.0006703, whereas reading it as a plain number and scaling
    // by its own length would give 0.6703.
    EXPECT_DOUBLE_EQ(ecc.eo, 0.0006703);
}

TEST(NoradParse, ModelChoiceByPeriod)
{
    struct Case {
        const char* meanMotion;
        int deep;
    };
    // The limit is a period of 225 minutes, or 1440 / 225 = 6.4 revolutions per day. The close
    // pair brackets it: 6.5 gives about 221.5 minutes and the near-earth model, 6.3 about 228.6
    // minutes and deep space.
    const Case cases[] = {
        {" 6.00000000", 1}, {"15.50000000", 0}, {" 1.00270176", 1},
        {" 6.50000000", 0}, {" 6.30000000", 1},
    };
    for (const Case& c : cases) {
        Norad n = Parsed(kLine1, WithChecksum(ReplaceCols(kLine2, 53, c.meanMotion)));
        EXPECT_EQ(n.deepSpace, c.deep) << c.meanMotion;
    }
    // Exactly 6.4 revolutions per day (225 minutes unperturbed): the
    // corrected mean motion decides, so the inclination moves it across:
    // near the equator the J2 correction lengthens the period, near the
    // poles it shortens it.
    const std::string at64 = WithChecksum(ReplaceCols(kLine2, 53, " 6.40000000"));
    // The J2 term goes with 3 cos^2 i - 1, which is 2 at the equator and -1 over the poles, hence
    // the opposite shifts. Replacing the inclination spoils the checksum of at64, so it is
    // computed again.
    Norad low = Parsed(kLine1, WithChecksum(ReplaceCols(at64, 9, "  0.0000")));
    Norad polar = Parsed(kLine1, WithChecksum(ReplaceCols(at64, 9, " 90.0000")));
    EXPECT_EQ(low.deepSpace, 1);
    EXPECT_EQ(polar.deepSpace, 0);
}

TEST(NoradParse, DesignatorCentury)
{
    struct Case {
        const char* cols10to17;
        const char* designator;
    };
    // Designator years up to 50 belong to the 2000s and those from 51 to the 1900s, another split
    // than the epoch's, which turns at 57. Trailing blanks of the piece letters are dropped, and a
    // blank year keeps its two blanks after the 20.
    const Case cases[] = {
        {"98067A  ", "1998-067A"},
        {"50001A  ", "2050-001A"},
        {"51001A  ", "1951-001A"},
        {"00001ABC", "2000-001ABC"},
        {"  001A  ", "20  -001A"},
    };
    for (const Case& c : cases) {
        Norad n = Parsed(WithChecksum(ReplaceCols(kLine1, 10, c.cols10to17)), kLine2);
        EXPECT_EQ(n.designator, c.designator) << c.cols10to17;
    }
}

TEST(NoradEpoch, CenturyAndMilliseconds)
{
    struct Case {
        const char* epochField; // columns 19-32
        const char* utc;        // expected, ISO with milliseconds
    };
    // One unit in the last epoch digit is 0.864 ms. For 06176.82412014 the fraction times 86400 is
    // 71203.980 s, or 19:46:43.980, and day 176 of 2006 is 25 June. Days 366 of 2000 and 60 of
    // 2024 exist as shown only if both count as leap years.
    const Case cases[] = {
        {"24001.50000000", "2024-01-01 12:00:00.000"},
        {"56001.00000000", "2056-01-01 00:00:00.000"},
        {"57001.00000000", "1957-01-01 00:00:00.000"},
        {"00366.00000000", "2000-12-31 00:00:00.000"},
        {"06176.82412014", "2006-06-25 19:46:43.980"}, // .982 of 06251's run is the 2006 epoch + 120 min
        {"24001.50000006", "2024-01-01 12:00:00.005"}, // 5.184 ms truncated
        {"24060.99999999", "2024-02-29 23:59:59.999"},
    };
    for (const Case& c : cases) {
        Norad n = Parsed(WithChecksum(ReplaceCols(kLine1, 19, c.epochField)), kLine2);
        const wxDateTime dt = n.GetEpoch();
        ASSERT_TRUE(dt.IsValid()) << c.epochField;
        // Formatted in UTC, since local time would make the result depend on the machine's time
        // zone.
        EXPECT_EQ(dt.Format("%Y-%m-%d %H:%M:%S.%l", wxDateTime::UTC), c.utc) << c.epochField;
    }
    EXPECT_FALSE(Norad().GetEpoch().IsValid());
}

TEST(NoradEpoch, ThetaGMatchesGreenwichSiderealTime)
{
    Norad n;
    // 2000-01-01 12:00 UT: IAU 1982 GMST 280.46061837 degrees.
    const double theta = n.ThetaG(1.5);
    // ThetaG also leaves the day count in ds50, where 1 January 1950 at 0:00 is day 1. Fifty years
    // with 12 leap days make 18262 days, so 1 January 2000 at noon is 18263.5.
    EXPECT_NEAR(n.ds50, 18263.5, 1e-9);
    EXPECT_NEAR(theta / kDeg, 280.46061837, 2e-3);
    // 2024-01-01 0:00 UT: IAU 1982 GMST 100.15263 degrees (year 24 -> 2024).
    const double theta24 = n.ThetaG(24001.0);
    EXPECT_NEAR(n.ds50, 27029.0, 1e-9);
    EXPECT_NEAR(theta24 / kDeg, 100.15263, 5e-3);
    // The angle must be reduced to one turn, from 0 up to but not including 2 pi.
    EXPECT_GE(theta24, 0.0);
    EXPECT_LT(theta24, TWO_PI);
    // 1957 is the earliest year; 1969 and 1970 use the two leap-day rules.
    EXPECT_NEAR((n.ThetaG(70001.0), n.ds50), 7306.0, 1e-9);
    // The comma operator runs ThetaG first, for its effect on ds50, and then yields ds50. The
    // inner parentheses keep the macro from taking the comma as an argument separator. Here 19
    // years with 5 leap days give 6940 days, plus 1.
    EXPECT_NEAR((n.ThetaG(69001.0), n.ds50), 6941.0, 1e-9);
    EXPECT_NEAR((n.ThetaG(57001.0), n.ds50), 2558.0, 1e-9);
}

TEST(NoradAcTan, Quadrants)
{
    // AcTan takes the sine-like argument first and gives an angle from 0 to a full turn, so (-1,
    // 0) is 3 pi / 2 and not -pi / 2. Two zeros give 0 instead of NaN.
    Norad n;
    EXPECT_EQ(n.AcTan(0.0, 0.0), 0.0);
    EXPECT_EQ(n.AcTan(1.0, 0.0), PI / 2);
    EXPECT_DOUBLE_EQ(n.AcTan(-1.0, 0.0), 3 * PI / 2);
    EXPECT_EQ(n.AcTan(0.0, 1.0), 0.0);
    EXPECT_DOUBLE_EQ(n.AcTan(0.0, -1.0), PI);
    // atan itself is exact; only the added half and whole turns use the
    // fourteen-decimal PI.
    EXPECT_NEAR(n.AcTan(1.0, 1.0), PI / 4, 1e-14);
    EXPECT_NEAR(n.AcTan(1.0, -1.0), 3 * PI / 4, 1e-14);
    // The quotient is 1 as for (1, 1), so only the sign of the second argument tells them apart
    // and adds the half turn: pi / 4 + pi.
    EXPECT_NEAR(n.AcTan(-1.0, -1.0), 5 * PI / 4, 1e-14);
    EXPECT_NEAR(n.AcTan(-1.0, 1.0), 7 * PI / 4, 1e-14);
    // A tiny negative angle plus a whole turn rounds to 2 pi itself, so the upper end can be
    // reached.
    EXPECT_NEAR(n.AcTan(-1e-300, 1.0), 2 * PI, 1e-14);
}
