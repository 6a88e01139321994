// Deep-space terms of SDP4 (the report's DEEP: DPINIT, DPSEC, DPPER). Every
// term is a member of the Norad object.
#include "Norad.h"
#include "NoradAngles.h"

#include <cmath>

namespace {

// Solar and lunar constants.
constexpr double zns = 1.19459e-5;
// zns above and znl below are rates in radians per minute: DPPER multiplies them by minutes since
// the epoch. zes and zel are eccentricities: they drive the first-order step from mean to true
// anomaly there.
constexpr double c1ss = 2.9864797e-6;
constexpr double zes = 0.01675;
constexpr double znl = 1.5835218e-4;
constexpr double c1l = 4.7968065e-7;
constexpr double zel = 0.0549;
// zcosis with zsinis, and zcosgs with zsings, are cosine and sine of one angle each, so a change
// to one needs the matching change to the other.
constexpr double zcosis = 0.91744867;
constexpr double zsinis = 0.39785416;
constexpr double zsings = -0.98088458;
constexpr double zcosgs = 0.1945905;
// Resonance constants.
constexpr double q22 = 1.7891679e-6;
// The q values scale the synchronous terms del1 to del3, the root values the half-day terms d2201
// to d5433. q22 and root22 are equal in number but feed different branches of DPINIT.
constexpr double q31 = 2.1460748e-6;
constexpr double q33 = 2.2123015e-7;
// The g values are phase angles in radians, subtracted from the arguments of the half-day
// resonance in DeepDotTerms.
constexpr double g22 = 5.7686396;
constexpr double g32 = 0.95240898;
constexpr double g44 = 1.8014998;
constexpr double g52 = 1.0508330;
constexpr double g54 = 4.4108898;
constexpr double root22 = 1.7891679e-6;
constexpr double root32 = 3.7393792e-7;
constexpr double root44 = 7.3636953e-9;
constexpr double root52 = 1.1428639e-7;
constexpr double root54 = 2.1765803e-9;
// Earth's rotation in radians per minute. DPINIT uses it in the rate of the resonance angle and
// DPSEC to carry thgr forward, so both must use the same value.
constexpr double thdt = 4.3752691e-3;

} // namespace

// One body's lunar-solar coefficient block; fills the seventeen per-body
// terms (se .. e3).
void Norad::DeepSolarLunarTerms(double zcosg, double zsing, double zcosi, double zsini,
                                double zcosh, double zsinh, double zn, double cc, double ze,
                                double eqsq, double sinio, double cosio, double betao,
                                double betao2, double xnoi, double sing, double cosg)
{
    // The a terms combine the orientation of the body's orbit with the satellite's node and
    // inclination. a7 to a10 are intermediates and have to exist before a2, a4, a5 and a6. The x
    // terms then turn the results through the angle of sing and cosg.
    const double a1 = zcosg * zcosh + zsing * zcosi * zsinh;
    const double a3 = -zsing * zcosh + zcosg * zcosi * zsinh;
    const double a7 = -zcosg * zsinh + zsing * zcosi * zcosh;
    const double a8 = zsing * zsini;
    const double a9 = zsing * zsinh + zcosg * zcosi * zcosh;
    const double a10 = zcosg * zsini;
    const double a2 = cosio * a7 + sinio * a8;
    const double a4 = cosio * a9 + sinio * a10;
    const double a5 = -sinio * a7 + cosio * a8;
    const double a6 = -sinio * a9 + cosio * a10;
    const double x1 = a1 * cosg + a2 * sing;
    const double x2 = a3 * cosg + a4 * sing;
    const double x3 = -a1 * sing + a2 * cosg;
    const double x4 = -a3 * sing + a4 * cosg;
    const double x5 = a5 * sing;
    const double x6 = a6 * sing;
    const double x7 = a5 * cosg;
    const double x8 = a6 * cosg;
    const double z31 = 12.0 * x1 * x1 - 3.0 * x3 * x3;
    const double z32 = 24.0 * x1 * x2 - 6.0 * x3 * x4;
    const double z33 = 12.0 * x2 * x2 - 3.0 * x4 * x4;
    double z1 = 3.0 * (a1 * a1 + a2 * a2) + z31 * eqsq;
    double z2 = 6.0 * (a1 * a3 + a2 * a4) + z32 * eqsq;
    double z3 = 3.0 * (a3 * a3 + a4 * a4) + z33 * eqsq;
    const double z11 = -6.0 * a1 * a5 + eqsq * (-24.0 * x1 * x7 - 6.0 * x3 * x5);
    const double z12 = -6.0 * (a1 * a6 + a3 * a5)
                       + eqsq * (-24.0 * (x2 * x7 + x1 * x8) - 6.0 * (x3 * x6 + x4 * x5));
    const double z13 = -6.0 * a3 * a6 + eqsq * (-24.0 * x2 * x8 - 6.0 * x4 * x6);
    const double z21 = 6.0 * a2 * a5 + eqsq * (24.0 * x1 * x5 - 6.0 * x3 * x7);
    const double z22 = 6.0 * (a4 * a5 + a2 * a6)
                       + eqsq * (24.0 * (x2 * x5 + x1 * x6) - 6.0 * (x4 * x7 + x3 * x8));
    const double z23 = 6.0 * a4 * a6 + eqsq * (24.0 * x2 * x6 - 6.0 * x4 * x8);
    // The doubling waits until here because z1 to z3 already hold their eqsq part. With betao2
    // equal to 1 - eqsq, z1 ends as 6 (a1² + a2²) + (1 + eqsq) z31. z31 to z33 themselves stay
    // unscaled, since sgh, xgh2 and xgh3 need them raw.
    z1 = z1 + z1 + betao2 * z31;
    z2 = z2 + z2 + betao2 * z32;
    z3 = z3 + z3 + betao2 * z33;
    const double s3 = cc * xnoi;
    // The division requires betao above 0, that is an eccentricity below 1. s1 carries eo as a
    // factor, so a circular orbit gets se, ee2 and e3 of zero.
    const double s2 = -0.5 * s3 / betao;
    const double s4 = s3 * betao;
    const double s1 = -15.0 * eo * s4;
    const double s5 = x1 * x3 + x2 * x4;
    const double s6 = x2 * x3 + x1 * x4;
    const double s7 = x2 * x4 - x1 * x3;
    se = s1 * zn * s5;
    si = s2 * zn * (z11 + z13);
    sl = -zn * s3 * (z1 + z3 - 14.0 - 6.0 * eqsq);
    sgh = s4 * zn * (z31 + z33 - 6.0);
    sh = -zn * s2 * (z21 + z23);
    // Reads the member xqncl, which DPINIT must therefore set before calling here. Just the
    // secular term is cleared: xh2 and xh3 keep their values and still reach the periodic node
    // correction in DPPER.
    if (xqncl < 5.2359877e-2)
        sh = 0.0;
    ee2 = 2.0 * s1 * s6;
    e3 = 2.0 * s1 * s7;
    xi2 = 2.0 * s2 * z12;
    xi3 = 2.0 * s2 * (z13 - z11);
    xl2 = -2.0 * s3 * z2;
    xl3 = -2.0 * s3 * (z3 - z1);
    xl4 = -2.0 * s3 * (-21.0 - 9.0 * eqsq) * ze;
    xgh2 = 2.0 * s4 * z32;
    xgh3 = 2.0 * s4 * (z33 - z31);
    xgh4 = -18.0 * s4 * ze;
    xh2 = -2.0 * s2 * z22;
    xh3 = -2.0 * s2 * (z23 - z21);
}

// Prepares the deep-space state for one element set and must run before DPSEC or DPPER. It derives
// the solar and lunar coefficients, sorts the orbit into synchronous, half-day or no resonance,
// and puts the resonance integrator at the epoch.
void Norad::DPINIT(double eosq, double sinio, double cosio, double betao, double aodp,
                   double theta2, double sing, double cosg, double betao2, double xmdot,
                   double omgdot, double xnodot, double xnodp)
{
    // Has to come before day is computed below, because ThetaG also stores the ds50 that day is
    // built from.
    thgr = ThetaG(epoch);
    const double eq = eo;
    xnq = xnodp;
    const double aqnv = 1.0 / aodp;
    xqncl = xincl;
    sinqncl = std::sin(xqncl);
    cosqncl = std::cos(xqncl);
    const double xmao = xmo;
    const double xpidot = omgdot + xnodot;
    const double sinq = std::sin(xnodeo);
    const double cosq = std::cos(xnodeo);
    omegaq = omegao;
    omgdt = omgdot;
    // A time far from any real one, so the first DPPER call finds a gap above 30 minutes and
    // computes its periodic terms instead of using those of an earlier element set.
    savtsn = 1.0e20;

    // Lunar and solar geometry of the day, reused while the day is the same.
    day = ds50 + 18261.5;
    // The block depends on day alone, not on the satellite, so another element set with the same
    // epoch can reuse it. havePreep is tested first, so preep is not consulted until it has been
    // stored.
    if (!havePreep || day != preep) {
        havePreep = true;
        preep = day;
        xnodce = 4.5236020 - 9.2422029e-4 * day;
        const double stem = std::sin(xnodce);
        const double ctem = std::cos(xnodce);
        zcosil = 0.91375164 - 0.03568096 * ctem;
        // zcosil stays between about 0.878 and 0.949, so zsinil stays between about 0.314 and
        // 0.479 and the divisions by it below cannot meet zero.
        zsinil = std::sqrt(1.0 - zcosil * zcosil);
        zsinhl = 0.089683511 * stem / zsinil;
        zcoshl = std::sqrt(1.0 - zsinhl * zsinhl);
        const double c = 4.7199672 + 0.22997150 * day;
        const double gam = 5.8351514 + 0.0019443680 * day;
        zmol = FMod2P(c - gam);
        // zx has three roles in turn: the sine-like argument for AcTan, the angle that comes back,
        // and that angle combined with gam and xnodce. AcTan takes both parts so that the quadrant
        // is kept.
        double zx = 0.39785416 * stem / zsinil;
        const double zy = zcoshl * ctem + 0.91744867 * zsinhl * stem;
        zx = AcTan(zx, zy);
        zx = gam + zx - xnodce;
        zcosgl = std::cos(zx);
        zsingl = std::sin(zx);
        zmos = FMod2P(6.2565837 + 0.017201977 * day);
    }

    // Solar terms. An exactly equatorial orbit has sinio 0; its node terms are
    // zero (sh is cleared below 3 degrees) and are kept so instead of 0/0.
    const double xnoi = 1.0 / xnq;
    DeepSolarLunarTerms(zcosgs, zsings, zcosis, zsinis, cosq, sinq, zns, c1ss, zes, eosq,
                        sinio, cosio, betao, betao2, xnoi, sing, cosg);
    // The solar results are copied out at once because the lunar call below overwrites the same
    // members. The lunar set then stays in ee2, e3, xi2 and the rest, where DPPER reads it, so the
    // order solar first, lunar second is fixed.
    sse = se;
    ssi = si;
    ssl = sl;
    ssh = sinio != 0.0 ? sh / sinio : 0.0;
    ssg = sgh - cosio * ssh;
    se2 = ee2;
    si2 = xi2;
    sl2 = xl2;
    sgh2 = xgh2;
    sh2 = xh2;
    se3 = e3;
    si3 = xi3;
    sl3 = xl3;
    sgh3 = xgh3;
    sh3 = xh3;
    sl4 = xl4;
    sgh4 = xgh4;

    // Lunar terms.
    const double zcosh = zcoshl * cosq + zsinhl * sinq;
    const double zsinh = sinq * zcoshl - cosq * zsinhl;
    DeepSolarLunarTerms(zcosgl, zsingl, zcosil, zsinil, zcosh, zsinh, znl, c1l, zel, eosq,
                        sinio, cosio, betao, betao2, xnoi, sing, cosg);
    sse += se;
    ssi += si;
    ssl += sl;
    if (sinio != 0.0) {
        // Uses the lunar sh rather than ssh, which already holds the solar part. That part was
        // subtracted from ssg above and would otherwise count twice.
        ssg += sgh - cosio / sinio * sh;
        ssh += sh / sinio;
    } else {
        ssg += sgh;
    }

    // Geopotential resonance of 12- and 24-hour orbits.
    iresfl = 0;
    isynfl = 0;
    double bfact = 0.0;
    // Mean motions strictly between these limits are periods of 1200 to 1800 minutes. The half-day
    // branch below takes about 680 to 761 minutes, and only with an eccentricity of at least 0.5.
    if (xnq < 0.0052359877 && xnq > 0.0034906585) {
        // Synchronous resonance.
        iresfl = 1;
        isynfl = 1;
        const double g200 = 1.0 + eosq * (-2.5 + 0.8125 * eosq);
        const double g310 = 1.0 + 2.0 * eosq;
        const double g300 = 1.0 + eosq * (-6.0 + 6.60937 * eosq);
        const double f220 = 0.75 * (1.0 + cosio) * (1.0 + cosio);
        const double f311 = 0.9375 * sinio * sinio * (1.0 + 3.0 * cosio) - 0.75 * (1.0 + cosio);
        double f330 = 1.0 + cosio;
        f330 = 1.875 * f330 * f330 * f330;
        // del1 first serves as the common factor 3 n² / a² for del2 and del3 and gets its own
        // final value last. Moving that last assignment up would corrupt the other two.
        del1 = 3.0 * xnq * xnq * aqnv * aqnv;
        del2 = 2.0 * del1 * f220 * g200 * q22;
        del3 = 3.0 * del1 * f330 * g300 * q33 * aqnv;
        del1 = del1 * f311 * g310 * q31 * aqnv;
        fasx2 = 0.13130908;
        fasx4 = 2.8843198;
        fasx6 = 0.37448087;
        // The synchronous resonance angle is mean anomaly plus node plus argument of perigee minus
        // sidereal angle. bfact is its rate, including the solar and lunar secular terms. DPSEC
        // solves the same sum for the mean anomaly, so the two must stay matched.
        xlamo = xmao + xnodeo + omegao - thgr;
        bfact = xmdot + xpidot - thdt;
        bfact = bfact + ssl + ssg + ssh;
    } else if (xnq >= 8.26e-3 && xnq <= 9.24e-3 && eq >= 0.5) {
        // Half-day resonance.
        iresfl = 1;
        const double eoc = eq * eosq;
        const double g201 = -0.306 - (eq - 0.64) * 0.440;
        double g211, g310, g322, g410, g422, g520;
        // The eccentricity polynomials are piecewise with different break points: 0.65 for this
        // group, another at 0.715 for g520, and 0.7 for the next group. An eccentricity of 0.68
        // takes the second set here, the quadratic for g520 and the first set for g533, g521 and
        // g532.
        if (eq <= 0.65) {
            g211 = 3.616 - 13.247 * eq + 16.290 * eosq;
            g310 = -19.302 + 117.390 * eq - 228.419 * eosq + 156.591 * eoc;
            g322 = -18.9068 + 109.7927 * eq - 214.6334 * eosq + 146.5816 * eoc;
            g410 = -41.122 + 242.694 * eq - 471.094 * eosq + 313.953 * eoc;
            g422 = -146.407 + 841.880 * eq - 1629.014 * eosq + 1083.435 * eoc;
            g520 = -532.114 + 3017.977 * eq - 5740.0 * eosq + 3708.276 * eoc;
        } else {
            g211 = -72.099 + 331.819 * eq - 508.738 * eosq + 266.724 * eoc;
            g310 = -346.844 + 1582.851 * eq - 2415.925 * eosq + 1246.113 * eoc;
            g322 = -342.585 + 1554.908 * eq - 2366.899 * eosq + 1215.972 * eoc;
            g410 = -1052.797 + 4758.686 * eq - 7193.992 * eosq + 3651.957 * eoc;
            g422 = -3581.69 + 16178.11 * eq - 24462.77 * eosq + 12422.52 * eoc;
            if (eq > 0.715)
                g520 = -5149.66 + 29936.92 * eq - 54087.36 * eosq + 31324.56 * eoc;
            else
                g520 = 1464.74 - 4664.75 * eq + 3763.64 * eosq;
        }
        double g533, g521, g532;
        if (eq < 0.7) {
            g533 = -919.2277 + 4988.61 * eq - 9064.77 * eosq + 5542.21 * eoc;
            g521 = -822.71072 + 4568.6173 * eq - 8491.4146 * eosq + 5337.524 * eoc;
            g532 = -853.666 + 4690.25 * eq - 8624.77 * eosq + 5341.4 * eoc;
        } else {
            g533 = -37995.78 + 161616.52 * eq - 229838.2 * eosq + 109377.94 * eoc;
            g521 = -51752.104 + 218913.95 * eq - 309468.16 * eosq + 146349.42 * eoc;
            g532 = -40023.88 + 170470.89 * eq - 242699.48 * eosq + 115605.82 * eoc;
        }
        const double sini2 = sinio * sinio;
        // Square of the cosine of the inclination; it is unrelated to cosq, the cosine of the
        // node.
        const double cosq2 = cosio * cosio;
        const double f220 = 0.75 * (1.0 + 2.0 * cosio + cosq2);
        const double f221 = 1.5 * sini2;
        const double f321 = 1.875 * sinio * (1.0 - 2.0 * cosio - 3.0 * cosq2);
        const double f322 = -1.875 * sinio * (1.0 + 2.0 * cosio - 3.0 * cosq2);
        const double f441 = 35.0 * sini2 * f220;
        const double f442 = 39.3750 * sini2 * sini2;
        const double f522 = 9.84375 * sinio
                            * (sini2 * (1.0 - 2.0 * cosio - 5.0 * cosq2)
                               + 0.33333333 * (-2.0 + 4.0 * cosio + 6.0 * cosq2));
        const double f523 = sinio * (4.92187512 * sini2 * (-2.0 - 4.0 * cosio + 10.0 * cosq2)
                                     + 6.56250012 * (1.0 + 2.0 * cosio - 3.0 * cosq2));
        const double f542 = 29.53125 * sinio * (2.0 - 8.0 * cosio + cosq2 * (-12.0 + 8.0 * cosio + 10.0 * cosq2));
        const double f543 = 29.53125 * sinio * (-2.0 - 8.0 * cosio + cosq2 * (12.0 + 8.0 * cosio - 10.0 * cosq2));
        const double xno2 = xnq * xnq;
        const double ainv2 = aqnv * aqnv;
        // temp1 gains one more factor 1 / a before each new group, running from 1 / a² to 1 / a⁵,
        // so the groups must stay in this order.
        double temp1 = 3.0 * xno2 * ainv2;
        double temp = temp1 * root22;
        d2201 = temp * f220 * g201;
        d2211 = temp * f221 * g211;
        temp1 = temp1 * aqnv;
        temp = temp1 * root32;
        d3210 = temp * f321 * g310;
        d3222 = temp * f322 * g322;
        temp1 = temp1 * aqnv;
        temp = 2.0 * temp1 * root44;
        d4410 = temp * f441 * g410;
        d4422 = temp * f442 * g422;
        temp1 = temp1 * aqnv;
        temp = temp1 * root52;
        d5220 = temp * f522 * g520;
        d5232 = temp * f523 * g532;
        temp = 2.0 * temp1 * root54;
        d5421 = temp * f542 * g521;
        d5433 = temp * f543 * g533;
        // The half-day angle counts node and sidereal angle twice and leaves out the argument of
        // perigee, which DeepDotTerms adds term by term. bfact follows the same pattern.
        xlamo = xmao + xnodeo + xnodeo - thgr - thgr;
        bfact = xmdot + xnodot + xnodot - thdt - thdt;
        bfact = bfact + ssl + ssh + ssh;
    } else {
        // The integrator members keep old values here, which does no harm because DPSEC returns
        // before reading them when iresfl is 0.
        return;
    }

    // Resonance integrator starts at the epoch.
    dotCached_ = false;
    // Taking xnq out lets DeepDotTerms form the angle's rate as xni + xfact: it equals bfact at
    // the epoch and then follows the integrated mean motion.
    xfact = bfact - xnq;
    xli = xlamo;
    xni = xnq;
    atime = 0.0;
    stepp = 720.0;
    stepn = -720.0;
    // Half the square of the 720-minute step (720 * 720 / 2), the second-order factor of the
    // integrator. It must change together with stepp and stepn.
    step2 = 259200.0;
    (void)theta2;
}

void Norad::DeepDotTerms(double* xndot, double* xnddt, double* xldot) const
{
    // xnddt is first built as the derivative of xndot with respect to xli, hence the extra factors
    // 2 and 3 on the multiple angles. The last line multiplies it by xldot to make it a time
    // derivative.
    if (isynfl != 0) {
        *xndot = del1 * std::sin(xli - fasx2) + del2 * std::sin(2.0 * (xli - fasx4))
                 + del3 * std::sin(3.0 * (xli - fasx6));
        *xnddt = del1 * std::cos(xli - fasx2) + 2.0 * del2 * std::cos(2.0 * (xli - fasx4))
                 + 3.0 * del3 * std::cos(3.0 * (xli - fasx6));
    } else {
        // The perigee is taken at the integrator's time atime, not at the requested time, so xli,
        // xni and atime must always advance together.
        const double xomi = omegaq + omgdt * atime;
        const double x2omi = xomi + xomi;
        const double x2li = xli + xli;
        *xndot = d2201 * std::sin(x2omi + xli - g22) + d2211 * std::sin(xli - g22)
                 + d3210 * std::sin(xomi + xli - g32) + d3222 * std::sin(-xomi + xli - g32)
                 + d4410 * std::sin(x2omi + x2li - g44) + d4422 * std::sin(x2li - g44)
                 + d5220 * std::sin(xomi + xli - g52) + d5232 * std::sin(-xomi + xli - g52)
                 + d5421 * std::sin(xomi + x2li - g54) + d5433 * std::sin(-xomi + x2li - g54);
        *xnddt = d2201 * std::cos(x2omi + xli - g22) + d2211 * std::cos(xli - g22)
                 + d3210 * std::cos(xomi + xli - g32) + d3222 * std::cos(-xomi + xli - g32)
                 + d5220 * std::cos(xomi + xli - g52) + d5232 * std::cos(-xomi + xli - g52)
                 + 2.0 * (d4410 * std::cos(x2omi + x2li - g44) + d4422 * std::cos(x2li - g44)
                          + d5421 * std::cos(xomi + x2li - g54) + d5433 * std::cos(-xomi + x2li - g54));
    }
    *xldot = xni + xfact;
    *xnddt = *xnddt * *xldot;
}

// Adds the secular solar and lunar drift over t minutes. The angles are increased in place, while
// eccentricity and inclination are rebuilt from their epoch values. For a resonant orbit *xn and
// *xll are then replaced by the integrator's results; otherwise *xn is left as the caller set it.
void Norad::DPSEC(double* xll, double* omgasm, double* xnodes, double* em, double* xinc,
                  double* xn, double t)
{
    *xll += ssl * t;
    *omgasm += ssg * t;
    *xnodes += ssh * t;
    *em = eo + sse * t;
    *xinc = xincl + ssi * t;
    // The flip of a negative inclination is done by SDP4 after DPPER.
    if (iresfl == 0)
        return;

    double xndot = 0, xnddt = 0, xldot = 0;
    // Restart at the epoch when nothing was integrated yet or the time is on
    // the other side of the epoch.
    if (atime == 0.0 || (t >= 0.0 && atime < 0.0) || (t < 0.0 && atime >= 0.0)) {
        delt = t >= 0.0 ? stepp : stepn;
        atime = 0.0;
        xni = xnq;
        xli = xlamo;
    } else if (std::fabs(t) < std::fabs(atime)) {
        // Step back toward the epoch.
        delt = t >= 0.0 ? stepn : stepp;
        // With atime at 2160 and t at 1000 this steps to 1440 and then 720, where it stops. The
        // loop further down then has nothing to do, as only 280 minutes remain.
        while (std::fabs(t) < std::fabs(atime)) {
            DeepDotTerms(&xndot, &xnddt, &xldot);
            xli = xli + xldot * delt + xndot * step2;
            xni = xni + xndot * delt + xnddt * step2;
            atime += delt;
        }
        // The direction is turned away from the epoch again, as the loop below needs a step that
        // leads toward t.
        delt = t > 0.0 ? stepp : stepn;
    } else {
        delt = t > 0.0 ? stepp : stepn;
    }
    // Whole steps only: for t = 2000 from the epoch, atime goes to 720 and 1440, leaving 560
    // minutes. Negative times mirror this with stepn.
    while (std::fabs(t - atime) >= stepp) {
        DeepDotTerms(&xndot, &xnddt, &xldot);
        xli = xli + xldot * delt + xndot * step2;
        xni = xni + xndot * delt + xnddt * step2;
        atime += delt;
    }

    // Exact comparison is intended: any step changes the state and forces new terms. The resonance
    // coefficients and xfact are not compared, so DPINIT has to clear dotCached_ when it sets
    // them.
    if (!dotCached_ || xli != dotXli_ || xni != dotXni_ || atime != dotAtime_) {
        DeepDotTerms(&dotXndot_, &dotXnddt_, &dotXldot_);
        dotXli_ = xli;
        dotXni_ = xni;
        dotAtime_ = atime;
        dotCached_ = true;
    }
    xndot = dotXndot_;
    xnddt = dotXnddt_;
    xldot = dotXldot_;
    // The remainder, under one step in size, is covered by a second-order expansion into locals
    // and *xn. xli, xni and atime stay on the 720-minute grid for the next call.
    const double ft = t - atime;
    *xn = xni + xndot * ft + xnddt * ft * ft * 0.5;
    const double xl = xli + xldot * ft + xndot * ft * ft * 0.5;
    // Sidereal angle at t minus the node. It needs *xnodes with its secular drift already added,
    // as done at the top.
    const double temp = -*xnodes + thgr + thdt * t;
    *xll = xl - *omgasm + temp;
    // Undoes the half-day definition of xlamo, where node and sidereal angle count twice and
    // perigee is absent. The line above does the same for the synchronous angle.
    if (isynfl == 0)
        *xll = xl + temp + temp;
}

// Adds the periodic solar and lunar terms to the elements that DPSEC has already advanced, so it
// runs after it. High inclinations take the corrections directly; low ones go through variables
// that avoid dividing by a small sine.
void Norad::DPPER(double* em, double* xinc, double* omgasm, double* xnodes, double* xll, double t,
                  double* sinInc, double* cosInc)
{
    // Terms computed at 100 minutes still serve at 125 and are renewed at 130. In between, pe,
    // pinc, pl and the node and perigee parts keep the values of time savtsn.
    if (std::fabs(savtsn - t) >= 30.0) {
        savtsn = t;
        double zm = zmos + zns * t;
        double zf = zm + 2.0 * zes * std::sin(zm);
        double sinzf, coszf;
        ::sincos(zf, &sinzf, &coszf);
        // f2 equals -cos(2 zf) / 4 and f3 equals -sin(2 zf) / 4, the twice-per-revolution part of
        // the body's pull. At zf = 90 degrees they are 0.25 and 0.
        double f2 = 0.5 * sinzf * sinzf - 0.25;
        double f3 = -0.5 * sinzf * coszf;
        const double ses = se2 * f2 + se3 * f3;
        const double sis = si2 * f2 + si3 * f3;
        const double sls = sl2 * f2 + sl3 * f3 + sl4 * sinzf;
        sghs = sgh2 * f2 + sgh3 * f3 + sgh4 * sinzf;
        shs = sh2 * f2 + sh3 * f3;
        zm = zmol + znl * t;
        zf = zm + 2.0 * zel * std::sin(zm);
        ::sincos(zf, &sinzf, &coszf);
        f2 = 0.5 * sinzf * sinzf - 0.25;
        f3 = -0.5 * sinzf * coszf;
        const double sel = ee2 * f2 + e3 * f3;
        const double sil = xi2 * f2 + xi3 * f3;
        const double sll = xl2 * f2 + xl3 * f3 + xl4 * sinzf;
        sghl = xgh2 * f2 + xgh3 * f3 + xgh4 * sinzf;
        shl = xh2 * f2 + xh3 * f3;
        pe = ses + sel;
        pinc = sis + sil;
        pl = sls + sll;
    }
    // Rebuilt as locals on each call, because the branch below rescales them. Storing the rescaled
    // values would apply the division by sinio again on the next call within the 30 minutes.
    double pgh = sghs + sghl;
    double ph = shs + shl;
    const double xincSecular = *xinc;
    *xinc += pinc;
    *em += pe;

    // The inclination at epoch does not change: its sine and cosine are
    // taken once, when the deep-space terms are set up.
    const double sinio = sinqncl, cosio = cosqncl;
    // Tests the epoch inclination, not the current one, so an element set stays in one branch at
    // all times. The limit of 0.2 radians is about 11.5 degrees.
    if (xqncl >= 0.2) {
        // Apply the periodics directly.
        ph = ph / sinio;
        // Needs ph after its division by sinio: the perigee gives up the part of the node's shift
        // that lies along the orbit.
        pgh = pgh - cosio * ph;
        *omgasm += pgh;
        *xnodes += ph;
        *xll += pl;
        *sinInc = sinqncl;
        *cosInc = cosqncl;
        norad_angles::Turn(*sinInc, *cosInc, *xinc - xqncl);
        return;
    }

    // Lyddane modification for low inclinations; it works with the secular
    // inclination's pair, turned through pinc for the final one. Both are
    // turned from the epoch's pair: the inclination moves slowly.
    double sinis = sinqncl, cosis = cosqncl;
    norad_angles::Turn(sinis, cosis, xincSecular - xqncl);
    *sinInc = sinis;
    *cosInc = cosis;
    norad_angles::Turn(*sinInc, *cosInc, *xinc - xincSecular);
    double sinok, cosok;
    ::sincos(*xnodes, &sinok, &cosok);
    // alfdp and betdp are sin i times the sine and cosine of the node, which stay well defined as
    // the inclination goes to 0. ph enters dalf and dbet undivided, since it already contains the
    // factor sin i.
    double alfdp = sinis * sinok;
    double betdp = sinis * cosok;
    const double dalf = ph * cosok + pinc * cosis * sinok;
    const double dbet = -ph * sinok + pinc * cosis * cosok;
    alfdp += dalf;
    betdp += dbet;
    // Sum of mean anomaly, perigee and cos i times node. It and dls must be formed from the old
    // *xnodes. The last line solves the corrected sum for the perigee, using the new anomaly, node
    // and inclination.
    double xls = *xll + *omgasm + cosis * *xnodes;
    const double dls = pl + pgh - pinc * *xnodes * sinis;
    xls += dls;
    // AcTan gives [0, 2 pi) while the secular node runs on unbounded; keep the
    // new node within half a turn of the old one, or the argument of perigee
    // below takes a jump of 2 pi (1 - cos i).
    const double xnoh = *xnodes;
    double node = AcTan(alfdp, betdp);
    if (std::fabs(xnoh - node) > pi) {
        // With an old node of 12.6 and a new one of 0.1, the gap of 12.5 rounds to 2 turns and the
        // node becomes about 12.67.
        const double turns = std::round((xnoh - node) / twopi);
        node += turns * twopi;
    }
    *xnodes = node;
    *xll += pl;
    *omgasm = xls - *xll - *cosInc * *xnodes;
}
