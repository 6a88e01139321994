// The SGP4 and SDP4 orbit models of Norad (Spacetrack Report #3), with the
// corrections of the later revision for plainly wrong results: circular
// orbits, the Kepler step limit, the Lyddane node quadrant, the
// negative-inclination flip after the periodics, and decay/non-physical
// orbits reported instead of returned as positions.
#include "Norad.h"
#include "NoradAngles.h"

#include <cmath>
#include <limits>

namespace {

// Below this eccentricity the drag terms that divide by it are dropped.
constexpr double kSmallEccentricity = 1.0e-4;
// Smallest 1 + cos(i) used as a divisor (inclination of 180 degrees).
constexpr double kMinOnePlusCos = 1.5e-12;

bool AllFinite(double a, double b, double c, double d, double e, double f)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d)
           && std::isfinite(e) && std::isfinite(f);
}

} // namespace

// Decay is final within a run: a time beyond the first decayed one, on the
// same side of the epoch, is reported decayed too.
int Norad::CheckDecay(int status, double t)
{
    if (status == NORAD_DECAYED) {
        if (!haveDecay_ || ((t < 0) == (decayedAt_ < 0) && std::fabs(t) < std::fabs(decayedAt_))) {
            decayedAt_ = t;
            haveDecay_ = true;
        }
        return status;
    }
    if (status == NORAD_OK && haveDecay_ && (t < 0) == (decayedAt_ < 0)
        && std::fabs(t) >= std::fabs(decayedAt_))
        return NORAD_DECAYED;
    return status;
}

void Norad::SetNaNState()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    x = y = z = xdot = ydot = zdot = nan;
}

// Terms common to both models: recovered mean motion and semi-major axis,
// the s4/qoms24 perigee rules, drag coefficients c1 and c4, secular rates and
// the long-period coefficients.
void Norad::InitCommon(ModelTerms& m, double& eosq, double& betao, double& betao2)
{
    const double a1 = std::pow(xke / xno, tothrd);
    m.cosio = std::cos(xincl);
    m.theta2 = m.cosio * m.cosio;
    m.x3thm1 = 3.0 * m.theta2 - 1.0;
    eosq = eo * eo;
    betao2 = 1.0 - eosq;
    betao = std::sqrt(betao2);
    const double d1 = 1.5 * ck2 * m.x3thm1 / (a1 * a1 * betao * betao2);
    const double ao = a1 * (1.0 - d1 * (0.5 * tothrd + d1 * (1.0 + 134.0 / 81.0 * d1)));
    const double delo = 1.5 * ck2 * m.x3thm1 / (ao * ao * betao * betao2);
    m.xnodp = xno / (1.0 + delo);
    m.aodp = ao / (1.0 - delo);

    m.isimp = (m.aodp * (1.0 - eo) / ae) < (220.0 / xkmper + ae) ? 1 : 0;

    m.s4 = s;
    m.qoms24 = qoms2t;
    const double perige = (m.aodp * (1.0 - eo) - ae) * xkmper;
    if (perige < 156.0) {
        m.s4 = perige - 78.0;
        if (perige <= 98.0)
            m.s4 = 20.0;
        m.qoms24 = std::pow((120.0 - m.s4) * ae / xkmper, 4.0);
        m.s4 = m.s4 / xkmper + ae;
    }

    const double pinvsq = 1.0 / (m.aodp * m.aodp * betao2 * betao2);
    const double tsi = 1.0 / (m.aodp - m.s4);
    m.eta = m.aodp * eo * tsi;
    const double etasq = m.eta * m.eta;
    const double eeta = eo * m.eta;
    const double psisq = std::fabs(1.0 - etasq);
    const double coef = m.qoms24 * std::pow(tsi, 4.0);
    const double coef1 = coef / std::pow(psisq, 3.5);
    const double c2 = coef1 * m.xnodp
                      * (m.aodp * (1.0 + 1.5 * etasq + eeta * (4.0 + etasq))
                         + 0.75 * ck2 * tsi / psisq * m.x3thm1 * (8.0 + 3.0 * etasq * (8.0 + etasq)));
    m.c1 = bstar * c2;
    m.sinio = std::sin(xincl);
    const double a3ovk2 = -xj3 / ck2 * ae * ae * ae;
    m.x1mth2 = 1.0 - m.theta2;
    m.c4 = 2.0 * m.xnodp * coef1 * m.aodp * betao2
           * (m.eta * (2.0 + 0.5 * etasq) + eo * (0.5 + 2.0 * etasq)
              - 2.0 * ck2 * tsi / (m.aodp * psisq)
                    * (-3.0 * m.x3thm1 * (1.0 - 2.0 * eeta + etasq * (1.5 - 0.5 * eeta))
                       + 0.75 * m.x1mth2 * (2.0 * etasq - eeta * (1.0 + etasq)) * std::cos(2.0 * omegao)));
    m.c5 = 2.0 * coef1 * m.aodp * betao2 * (1.0 + 2.75 * (etasq + eeta) + eeta * etasq);

    const double theta4 = m.theta2 * m.theta2;
    const double temp1 = 3.0 * ck2 * pinvsq * m.xnodp;
    const double temp2 = temp1 * ck2 * pinvsq;
    const double temp3 = 1.25 * ck4 * pinvsq * pinvsq * m.xnodp;
    m.xmdot = m.xnodp + 0.5 * temp1 * betao * m.x3thm1
              + 0.0625 * temp2 * betao * (13.0 - 78.0 * m.theta2 + 137.0 * theta4);
    const double x1m5th = 1.0 - 5.0 * m.theta2;
    m.omgdot = -0.5 * temp1 * x1m5th + 0.0625 * temp2 * (7.0 - 114.0 * m.theta2 + 395.0 * theta4)
               + temp3 * (3.0 - 36.0 * m.theta2 + 49.0 * theta4);
    const double xhdot1 = -temp1 * m.cosio;
    m.xnodot = xhdot1 + (0.5 * temp2 * (4.0 - 19.0 * m.theta2) + 2.0 * temp3 * (3.0 - 7.0 * m.theta2)) * m.cosio;

    // J3 (odd zonal) and drag coupling; divides by the eccentricity, so it is
    // dropped for (nearly) circular orbits instead of giving NaN.
    double c3 = 0.0;
    if (eo > kSmallEccentricity)
        c3 = coef * tsi * a3ovk2 * m.xnodp * ae * m.sinio / eo;
    m.omgcof = bstar * c3 * std::cos(omegao);
    m.xmcof = eo > kSmallEccentricity ? -tothrd * coef * bstar * ae / eeta : 0.0;

    m.xnodcf = 3.5 * betao2 * xhdot1 * m.c1;
    m.t2cof = 1.5 * m.c1;
    double onePlusCos = 1.0 + m.cosio;
    if (std::fabs(onePlusCos) < kMinOnePlusCos)
        onePlusCos = kMinOnePlusCos;
    m.xlcof = 0.125 * a3ovk2 * m.sinio * (3.0 + 5.0 * m.cosio) / onePlusCos;
    m.aycof = 0.25 * a3ovk2 * m.sinio;
    const double q0 = 1.0 + m.eta * std::cos(xmo);
    m.delmo = q0 * q0 * q0;
    m.sinmo = std::sin(xmo);
    m.x7thm1 = 7.0 * m.theta2 - 1.0;

    m.d2 = m.d3 = m.d4 = m.t3cof = m.t4cof = m.t5cof = 0.0;
    if (m.isimp != 1) {
        const double c1sq = m.c1 * m.c1;
        m.d2 = 4.0 * m.aodp * tsi * c1sq;
        const double temp = m.d2 * tsi * m.c1 / 3.0;
        m.d3 = (17.0 * m.aodp + m.s4) * temp;
        m.d4 = 0.5 * temp * m.aodp * tsi * (221.0 * m.aodp + 31.0 * m.s4) * m.c1;
        m.t3cof = m.d2 + 2.0 * c1sq;
        m.t4cof = 0.25 * (3.0 * m.d3 + m.c1 * (12.0 * m.d2 + 10.0 * c1sq));
        m.t5cof = 0.2 * (3.0 * m.d4 + 12.0 * m.c1 * m.d3 + 6.0 * m.d2 * m.d2
                         + 15.0 * c1sq * (2.0 * m.d2 + c1sq));
    }
}

// Long-period periodics, Kepler's equation, short-period periodics and the
// position and velocity vectors, shared by both models.
int Norad::Finish(const ModelTerms& m, double a, double e, double xl, double omega,
                  double xnode, double sinInc, double cosInc, double xn)
{
    const double beta = std::sqrt(1.0 - e * e);

    // Long-period periodics.
    double sinomg, cosomg;
    ::sincos(omega, &sinomg, &cosomg);
    const double axn = e * cosomg;
    double temp = 1.0 / (a * beta * beta);
    const double xll = temp * m.xlcof * axn;
    const double aynl = temp * m.aycof;
    const double xlt = xl + xll;
    const double ayn = e * sinomg + aynl;

    // Kepler's equation. Each Newton step is limited to 0.95 rad: near e = 1
    // an unlimited step overshoots and the iteration wanders off. Only the
    // first estimate needs the library; each later one turns the previous
    // sine and cosine through the step.
    const double capu = FMod2P(xlt - xnode);
    double temp2 = capu;
    double sinepw, cosepw, temp3 = 0, temp4 = 0, temp5 = 0, temp6 = 0, moved = 0;
    ::sincos(temp2, &sinepw, &cosepw);
    for (int i = 0; i < 10; ++i) {
        if (i > 0)
            norad_angles::Turn(sinepw, cosepw, moved);
        temp3 = axn * sinepw;
        temp4 = ayn * cosepw;
        temp5 = axn * cosepw;
        temp6 = ayn * sinepw;
        double step = (capu - temp4 + temp3 - temp2) / (1.0 - temp5 - temp6);
        if (std::fabs(step) >= 0.95)
            step = step > 0 ? 0.95 : -0.95;
        const double epw = step + temp2;
        moved = epw - temp2;
        if (std::fabs(moved) <= e6a)
            break;
        temp2 = epw;
    }

    // Short-period preliminaries.
    const double ecose = temp5 + temp6;
    const double esine = temp3 - temp4;
    const double elsq = axn * axn + ayn * ayn;
    temp = 1.0 - elsq;
    const double pl = a * temp;
    if (!(pl >= 0.0)) {
        SetNaNState();
        return NORAD_SEMILATUS_RECTUM;
    }
    const double r = a * (1.0 - ecose);
    double temp1 = 1.0 / r;
    const double rdot = xke * std::sqrt(a) * esine * temp1;
    const double rfdot = xke * std::sqrt(pl) * temp1;
    temp2 = a * temp1;
    const double betal = std::sqrt(temp);
    temp3 = 1.0 / (1.0 + betal);
    const double cosu = temp2 * (cosepw - axn + ayn * esine * temp3);
    const double sinu = temp2 * (sinepw - ayn - axn * esine * temp3);
    const double sin2u = 2.0 * sinu * cosu;
    const double cos2u = 2.0 * cosu * cosu - 1.0;
    temp = 1.0 / pl;
    temp1 = ck2 * temp;
    temp2 = temp1 * temp;

    // Short-period periodics.
    const double rk = r * (1.0 - 1.5 * temp2 * betal * m.x3thm1) + 0.5 * temp1 * m.x1mth2 * cos2u;
    const double xnodek = xnode + 1.5 * temp2 * m.cosio * sin2u;
    const double rdotk = rdot - xn * temp1 * m.x1mth2 * sin2u;
    const double rfdotk = rfdot + xn * temp1 * (m.x1mth2 * cos2u + 1.5 * m.x3thm1);

    // Orientation vectors. The inclination's pair is turned from the one the
    // caller has. The argument of latitude still goes through its angle:
    // turning sinu/cosu would skip the arctangent but moves states far beyond
    // the moon by 1e-9 km (the rounding of u), past what stored tracks allow.
    double sinuk, cosuk;
    ::sincos(AcTan(sinu, cosu) - 0.25 * temp2 * m.x7thm1 * sin2u, &sinuk, &cosuk);
    double sinik = sinInc, cosik = cosInc;
    norad_angles::Turn(sinik, cosik, 1.5 * temp2 * m.cosio * m.sinio * cos2u);
    double sinnok, cosnok;
    ::sincos(xnodek, &sinnok, &cosnok);
    const double xmx = -sinnok * cosik;
    const double xmy = cosnok * cosik;
    const double ux = xmx * sinuk + cosnok * cosuk;
    const double uy = xmy * sinuk + sinnok * cosuk;
    const double uz = sinik * sinuk;
    const double vx = xmx * cosuk - cosnok * sinuk;
    const double vy = xmy * cosuk - sinnok * sinuk;
    const double vz = sinik * cosuk;

    x = rk * ux;
    y = rk * uy;
    z = rk * uz;
    xdot = rdotk * ux + rfdotk * vx;
    ydot = rdotk * uy + rfdotk * vy;
    zdot = rdotk * uz + rfdotk * vz;

    if (!AllFinite(x, y, z, xdot, ydot, zdot)) {
        SetNaNState();
        return NORAD_NOT_FINITE;
    }
    // Below the earth's surface: the set has decayed. The state is kept so a
    // caller can see where, but it is not a valid position.
    if (rk < 1.0)
        return NORAD_DECAYED;
    return NORAD_OK;
}

int Norad::SGP4(int* iflag, double* tsince)
{
    if (!valid) {
        SetNaNState();
        return NORAD_NO_ELEMENTS;
    }
    ModelTerms& m = near_;
    if (*iflag != 0 || !nearReady_) {
        double eosq, betao, betao2;
        InitCommon(m, eosq, betao, betao2);
        *iflag = 0;
        nearReady_ = true;
        haveDecay_ = false;
    }
    const double t = *tsince;

    // Secular gravity and atmospheric drag.
    const double xmdf = xmo + m.xmdot * t;
    const double omgadf = omegao + m.omgdot * t;
    const double xnoddf = xnodeo + m.xnodot * t;
    double omega = omgadf;
    double xmp = xmdf;
    const double tsq = t * t;
    const double xnode = xnoddf + m.xnodcf * tsq;
    double tempa = 1.0 - m.c1 * t;
    double tempe = bstar * m.c4 * t;
    double templ = m.t2cof * tsq;
    if (m.isimp != 1) {
        const double delomg = m.omgcof * t;
        double sinm, cosm;
        ::sincos(xmdf, &sinm, &cosm);
        const double q = 1.0 + m.eta * cosm;
        const double delm = m.xmcof * (q * q * q - m.delmo);
        const double temp = delomg + delm;
        xmp = xmdf + temp;
        // sin(xmp) from the pair of xmdf: temp is a small drag correction.
        norad_angles::Turn(sinm, cosm, xmp - xmdf);
        omega = omgadf - temp;
        const double tcube = tsq * t;
        const double tfour = t * tcube;
        tempa = tempa - m.d2 * tsq - m.d3 * tcube - m.d4 * tfour;
        tempe = tempe + bstar * m.c5 * (sinm - m.sinmo);
        templ = templ + m.t3cof * tcube + tfour * (m.t4cof + t * m.t5cof);
    }
    // Drag has taken the mean semi-major axis to zero: the set has decayed.
    if (!(tempa > 0.0)) {
        SetNaNState();
        return std::isfinite(tempa) ? CheckDecay(NORAD_DECAYED, t) : NORAD_NOT_FINITE;
    }
    const double a = m.aodp * tempa * tempa;
    const double e = eo - tempe;
    if (!(e < 1.0) || e < -0.001) {
        SetNaNState();
        return NORAD_MEAN_ECCENTRICITY;
    }
    const double xl = xmp + omega + xnode + m.xnodp * templ;
    const double xn = xke / (a * std::sqrt(a));
    if (!(a > 0.0) || !(xn > 0.0) || !std::isfinite(xn)) {
        SetNaNState();
        return NORAD_MEAN_MOTION;
    }
    return CheckDecay(Finish(m, a, e, xl, omega, xnode, m.sinio, m.cosio, xn), t);
}

int Norad::SDP4(int* iflag, double* tsince)
{
    if (!valid) {
        SetNaNState();
        return NORAD_NO_ELEMENTS;
    }
    ModelTerms& m = deep_;
    if (*iflag != 0 || !deepReady_) {
        double eosq, betao, betao2;
        InitCommon(m, eosq, betao, betao2);
        *iflag = 0;
        deepReady_ = true;
        haveDecay_ = false;
        DPINIT(eosq, m.sinio, m.cosio, betao, m.aodp, m.theta2, std::sin(omegao), std::cos(omegao),
               betao2, m.xmdot, m.omgdot, m.xnodot, m.xnodp);
        // Without resonance the mean motion stays xnodp: its power is fixed.
        deepAFactor_ = std::pow(xke / m.xnodp, tothrd);
    }
    const double t = *tsince;

    // Secular gravity and drag (no isimp branch in the deep-space model).
    double xmdf = xmo + m.xmdot * t;
    double omgadf = omegao + m.omgdot * t;
    const double xnoddf = xnodeo + m.xnodot * t;
    const double tsq = t * t;
    double xnode = xnoddf + m.xnodcf * tsq;
    const double tempa = 1.0 - m.c1 * t;
    const double tempe = bstar * m.c4 * t;
    const double templ = m.t2cof * tsq;
    double xn = m.xnodp;
    double em = 0, xinc = 0;
    DPSEC(&xmdf, &omgadf, &xnode, &em, &xinc, &xn, t);
    if (!(xn > 0.0) || !std::isfinite(xn)) {
        SetNaNState();
        return NORAD_MEAN_MOTION;
    }
    if (!(tempa > 0.0)) {
        SetNaNState();
        return std::isfinite(tempa) ? CheckDecay(NORAD_DECAYED, t) : NORAD_NOT_FINITE;
    }
    const double a = (iresfl != 0 ? std::pow(xke / xn, tothrd) : deepAFactor_) * tempa * tempa;
    double e = em - tempe;
    if (!(e < 1.0) || e < -0.001) {
        SetNaNState();
        return NORAD_MEAN_ECCENTRICITY;
    }
    double xmam = xmdf + m.xnodp * templ;
    double sinInc, cosInc;
    DPPER(&e, &xinc, &omgadf, &xnode, &xmam, t, &sinInc, &cosInc);
    // A negative inclination is flipped only after the periodics have been
    // added to it (flipping first adds them with the wrong sign).
    if (xinc < 0.0) {
        xinc = -xinc;
        sinInc = -sinInc;
        xnode += pi;
        omgadf -= pi;
    }
    if (!(e < 1.0) || e < -0.001) {
        SetNaNState();
        return NORAD_PERTURBED_ECCENTRICITY;
    }
    const double xl = xmam + omgadf + xnode;
    xn = xke / (a * std::sqrt(a));
    if (!(a > 0.0) || !std::isfinite(xn)) {
        SetNaNState();
        return NORAD_MEAN_MOTION;
    }
    return CheckDecay(Finish(m, a, e, xl, omgadf, xnode, sinInc, cosInc, xn), t);
}
