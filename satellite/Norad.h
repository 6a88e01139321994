// Norad: one satellite's two-line element set and the SGP4/SDP4 orbit models
// of Spacetrack Report #3 (WGS-72 constants, the report's own sidereal time).
//
// Every term of a propagation (initialisation terms, deep-space lunar-solar
// coefficients, resonance integrator) lives in the object, so any number of
// Norad objects can be propagated side by side, and different objects from
// different threads. One object must not be used by two threads at once.
//
// Units: the mean elements are kept as converted by ConvertElements (radians,
// radians per minute, inverse earth radii); positions in earth radii and
// velocities in earth radii per minute, in the models' Earth-centred inertial
// frame (true equator, mean equinox of the epoch). GetPositionKm and
// GetVelocityKmS give km and km/s.
#pragma once

#include "TLEData.h"

#include <wx/datetime.h>
#include <wx/string.h>

// Outcome of one propagation (the result of Norad::SGP4, Norad::SDP4 and
// Norad::Propagate). Anything but NORAD_OK means the state must not be shown
// as a position of the satellite; NoradStatusText gives a message for each.
enum NoradStatus {
    NORAD_OK = 0,
    NORAD_MEAN_ECCENTRICITY = 1, // mean eccentricity left [-0.001, 1): no position
    NORAD_MEAN_MOTION = 2,       // mean motion or semi-major axis not positive: no position
    NORAD_PERTURBED_ECCENTRICITY = 3, // eccentricity with periodics left [0, 1]: no position
    NORAD_SEMILATUS_RECTUM = 4,  // semi-latus rectum negative: no position
    NORAD_NOT_FINITE = 5,        // a non-finite value came up: no position
    NORAD_DECAYED = 6,           // orbit has decayed: position below the earth's surface or drag past its limit
    NORAD_NO_ELEMENTS = 7,       // no valid element set (SetTLE failed or was never called): no position
};

// A one-line English description of a NoradStatus value, for messages
// ("" for NORAD_OK, a generic text for unknown values).
const char* NoradStatusText(int status);

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar: any
// year (negative ones included), month 1..12, day 1..31 (a day past the
// month's end counts on into the next month). Exact integer arithmetic.
long long DaysFromCivil(long long y, unsigned m, unsigned d);

// The checksum test of one element line: the line must be exactly 69
// characters; columns 1-68 are summed (a digit counts its value, '-' counts 1,
// anything else 0) and the last digit of the sum must equal column 69.
// Returns false for any other length or a non-digit in column 69.
bool TLEChecksumOK(const wxString& line);

// The international designator of an element set from its line 1: the launch
// year in columns 10-11 (a signed integer, blanks 0; 50 or less is 20xx,
// else 19xx), "-", and the launch number and piece in columns 12-17, trailing
// blanks and tabs removed: 98067A gives "1998-067A". Lines shorter than 17
// characters give what their columns hold; never fails.
wxString TLEDesignator(const wxString& line1);

class Norad {
public:
    // Sets the model constants; no element set yet (valid false).
    Norad();
    virtual ~Norad();

    // Takes one element set. Name, line 1 and line 2 are always copied into
    // name, line1 and line2; then the lines are validated and decoded
    // (ParseTLE). Returns true (and sets valid) when the set is usable. On
    // failure the decoded fields keep the values of an earlier set, valid is
    // false and nothing is logged; callers decide what to tell the user.
    bool SetTLE(TLEData tle);

    // Validates line1 and line2 (69 characters each, '1' and '2' in column 1,
    // equal catalogue numbers in columns 3-7, both checksums, every numeric
    // field a number, mean motion above 0) and decodes them column by column
    // with '.' as the decimal point whatever the locale. Returns 1 on success
    // (after ConvertElements) and 0 otherwise, changing no decoded field.
    int ParseTLE();

    // Converts the decoded elements to the models' units (degrees -> radians,
    // revolutions per day -> radians per minute, BSTAR in inverse earth radii)
    // and sets deepSpace when the period (from the corrected mean motion) is
    // 225 minutes or more. Called by ParseTLE; call it only once per parse.
    void ConvertElements();

    // The epoch as a UTC date-time, truncated to the millisecond. Two-digit
    // years below 57 are 2000-2056, others 1957-1999. Invalid when no set was
    // ever decoded.
    wxDateTime GetEpoch() const;

    // Greenwich sidereal angle of an epoch given as yyddd.ddddddd (as epoch)
    // in radians, in [0, 2 pi), by the report's THETAG. Also stores ds50, the
    // days since 1950 January 0.0 of that epoch.
    double ThetaG(double epoch);

    // The angle in [0, 2 pi) whose sine and cosine have the signs of sinx and
    // cosx (0 when both are 0). Never fails.
    double AcTan(double sinx, double cosx) const;

    // Near-earth model. When *iflag is not 0 the initialisation terms are
    // computed first and *iflag is set to 0; then the set is propagated to
    // *tsince minutes after the epoch (read, not changed) and x..zdot are
    // filled. Returns a NoradStatus; on NORAD_DECAYED the computed state is
    // kept, on any other failure x..zdot are set to NaN. Without a valid set
    // returns NORAD_NO_ELEMENTS. A call with *iflag 0 after a new SetTLE
    // initialises anyway. Decay is final within a run: once a time was found
    // below the surface, every later time of the run on the same side of the
    // epoch (|t| at least as large) also returns NORAD_DECAYED, since the
    // model would otherwise show the satellite flying on after re-entry.
    int SGP4(int* iflag, double* tsince);

    // Deep-space model; the same contract as SGP4. The resonance integrator
    // and the periodic terms continue from the object's last call, so
    // increasing times are cheapest.
    int SDP4(int* iflag, double* tsince);

    // Convenience: SDP4 when deepSpace is 1, else SGP4, initialising once
    // per element set. tsince in minutes after the epoch (any sign). Returns
    // a NoradStatus as SGP4 does.
    int Propagate(double tsince);

    // The state of the last propagation in km and km/s.
    void GetPositionKm(double pos[3]) const;
    void GetVelocityKmS(double vel[3]) const;

    // --- the element set ---
    wxString line2, line1;
    int deepSpace;          // 1: SDP4 applies (period >= 225 min); 0: SGP4
    int bstarExponent, nddotExponent;
    wxString name;
    wxString catalogNumber; // line 1 columns 3-7
    wxString designator;    // international designator, e.g. "1998-067A"

    // Mean elements (after ConvertElements: radians, radians per minute and
    // its derivatives, BSTAR in inverse earth radii).
    double xmo, xnodeo, omegao, eo, xincl, xno, xndt2o, xndd6o, bstar;

    // State of the last propagation: earth radii and earth radii per minute.
    double x, y, z, xdot, ydot, zdot;

    double epoch; // yyddd.dddddddd as read
    double ds50;  // days since 1950 January 0.0, set by ThetaG

    // Model constants (Spacetrack Report #3, WGS-72).
    double ck2, ck4, e6a, qoms2t, s, tothrd, xj3, xke, xkmper, xmnpda, ae,
           de2ra, pi, pio2, twopi, x3pio2, xj4, xj2, s0, q0;

    bool valid; // the last SetTLE succeeded

private:
    // Initialisation terms shared by both models (computed per object).
    struct ModelTerms {
        double xnodp, aodp, cosio, sinio, theta2, x3thm1, x1mth2, x7thm1;
        double eta, c1, c4, c5, d2, d3, d4, t2cof, t3cof, t4cof, t5cof;
        double xmdot, omgdot, xnodot, xnodcf, omgcof, xmcof, delmo, sinmo;
        double xlcof, aycof, s4, qoms24;
        int isimp;
    };

    void InitCommon(ModelTerms& m, double& eosq, double& betao, double& betao2);
    // sinInc/cosInc: sine and cosine of the inclination before the
    // short-period terms.
    int Finish(const ModelTerms& m, double a, double e, double xl, double omega,
               double xnode, double sinInc, double cosInc, double xn);
    void SetNaNState();

    // Deep-space routines of the report.
    void DPINIT(double eosq, double sinio, double cosio, double betao, double aodp,
                double theta2, double sing, double cosg, double betao2, double xmdot,
                double omgdot, double xnodot, double xnodp);
    void DPSEC(double* xll, double* omgasm, double* xnodes, double* em,
               double* xinc, double* xn, double t);
    // Also gives the sine and cosine of the final *xinc.
    void DPPER(double* em, double* xinc, double* omgasm, double* xnodes,
               double* xll, double t, double* sinInc, double* cosInc);
    void DeepSolarLunarTerms(double zcosg, double zsing, double zcosi, double zsini,
                             double zcosh, double zsinh, double zn, double cc,
                             double ze, double eqsq, double sinio, double cosio,
                             double betao, double betao2, double xnoi, double sing,
                             double cosg);
    void DeepDotTerms(double* xndot, double* xnddt, double* xldot) const;
    double FMod2P(double xv) const;

    ModelTerms near_{};  // SGP4
    ModelTerms deep_{};  // SDP4
    bool nearReady_ = false;
    bool deepReady_ = false;
    double decayedAt_ = 0;     // tsince of the first decay found in this run
    bool haveDecay_ = false;
    int CheckDecay(int status, double t);
    double bstarMantissa_ = 0, nddotMantissa_ = 0;
    bool haveElements_ = false; // some set was decoded (epoch is meaningful)

    // Deep-space state (per object).
    double day, preep, xnodce, atime, delt, savtsn, step2, stepn, stepp;
    double se, si, sl, sh, sgh, ee2, xi2, xi3, xl2, xl3, xl4, xgh2, xgh3, xgh4,
           xh2, xh3, e3;
    double thgr, xnq, sse, ssi, ssl, ssh, ssg;
    double scratch;
    double xlamo, xli, xni;
    double d2201, d2211, d3210, d3222, d4410, d4422, d5220, d5232, d5421, d5433;
    double del1, del2, del3;
    double fasx2, fasx4, fasx6;
    double omegaq, xfact;
    double se2, si2, sl2, sgh2, sh2, se3, si3, sl3, sgh3, sh3, sl4, sgh4;
    double zmos, zmol, xqncl, omgdt;
    double sinqncl = 0.0, cosqncl = 1.0;  // of xqncl
    int iresfl, isynfl;
    double zcosil, zsinil, zsinhl, zcoshl, zcosgl, zsingl;
    double pe, pinc, pl, sghs, sghl, shs, shl;
    bool havePreep;
    // Dot terms of the last integrator state, reused while it stays put
    // (between 720-minute steps).
    double deepAFactor_ = 0; // (xke / xnodp)^(2/3), the non-resonant one
    bool dotCached_ = false;
    double dotXli_ = 0, dotXni_ = 0, dotAtime_ = 0, dotXndot_ = 0, dotXnddt_ = 0, dotXldot_ = 0;
};
