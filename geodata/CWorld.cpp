/*
 * Solves distances, bearings and end points between positions on the WGS-84 ellipsoid and on a
 * plain sphere, and works out the direction in which a ground point is seen from a position above
 * the Earth. CWorld fixes its position, axes and horizon in the constructor, and GetViewAngles
 * projects ground points onto those axes. The ellipsoid solutions follow Vincenty's iteration,
 * with GeographicLib taking over when the inverse does not settle. VincentyLine keeps the part of
 * the direct solution that depends only on start and azimuth, for use with many distances. Angles
 * go in and out in degrees and distances in kilometres, except that CWorld works in metres.
 */
#include "CWorld.h"

#include "NumberHelpers.h"

#include <GeographicLib/Geodesic.hpp>

#include <cmath>

namespace {

// Sphere of CWorld's horizon, metres, and its square.
constexpr double EARTH_RADIUS_M = 6378137.0;
constexpr double EARTH_RADIUS_M2 = 40680631590769.0;

// WGS-84 as GetViewAngles uses it.
constexpr double WGS84_A_KM = 6378.137;
constexpr double WGS84_E2 = 0.0066943799901413165;
constexpr double WGS84_ONE_MINUS_E2 = 0.9933056200098587;

// WGS-84 as the Vincenty solutions use it.
constexpr double VIN_F = 0.0033528106647474805;
constexpr double VIN_F_16 = 0.00020955066654671753;
constexpr double VIN_ONE_MINUS_F = 0.9966471893352525;
constexpr double VIN_B = 6356752.314245179;
constexpr double VIN_EP2 = 0.006739496742276434;
constexpr int VIN_MAX_PASSES = 50;
// In radians, applied to the change between two passes; 1e-8 rad is about 6 cm on the ground.
constexpr double VIN_TOLERANCE = 1e-8;

constexpr double SPHERE_RADIUS_KM = 6371.0;

// Reduced latitude of the ellipsoid, taken through degrees as the stored
// results were.
inline double ReducedLatitude(double lat)
{
    // Reduced latitudes turn the ellipsoid into an auxiliary sphere on which the Vincenty formulas
    // use ordinary spherical trigonometry. The direct solutions divide by the same VIN_ONE_MINUS_F
    // to get back to a geodetic latitude.
    double t = VIN_ONE_MINUS_F * std::tan(Rad(lat));
    double deg = (t == 0.0) ? 0.0 : std::atan(t) * RAD2DEG;
    return Rad(deg);
}

// Adds at most one turn, so the argument must be above -360 to come out non-negative: -90 becomes
// 270. Values of 360 or more pass through unchanged.
inline double Wrap360(double deg)
{
    return deg < 0.0 ? deg + 360.0 : deg;
}

// Degrees into [0, 360).
inline double Normalise360(double deg)
{
    double r = std::fmod(deg, 360.0);
    if (r < 0.0)
        r += 360.0;
    // Adding 360 to a tiny negative remainder such as -1e-20 rounds to exactly 360, which this
    // brings back to 0.
    if (r >= 360.0)
        r -= 360.0;
    return r;
}

} // namespace

// Places the viewer at distance r metres from the Earth's centre and derives the north, east and
// nadir axes there. At latitude 0, longitude 0 north is (0, 0, 1), east (0, 1, 0) and nadir (-1,
// 0, 0). GetViewAngles relies on these being unit vectors at right angles to one another.
CWorld::CWorld(double lat, double lon, double r)
{
    const double phi = Rad(lat);
    const double lam = Rad(lon);
    const double sinPhi = std::sin(phi), cosPhi = std::cos(phi);
    const double sinLam = std::sin(lam), cosLam = std::cos(lam);

    radius = r;
    x = r * cosPhi * cosLam;
    y = r * cosPhi * sinLam;
    z = r * sinPhi;

    // The axes are built from the horizontal direction of the position, whose
    // length is |cos phi|. At a pole that length can be 0: then the limits
    // along the given meridian are used, which the same formulas reach without
    // the division.
    const double horiz = std::sqrt((sinLam * cosPhi) * (sinLam * cosPhi) + (cosLam * cosPhi) * (cosLam * cosPhi));
    if (horiz > 0.0) {
        north[0] = -sinPhi * cosLam * cosPhi / horiz;
        north[1] = -sinPhi * sinLam * cosPhi / horiz;
        north[2] = cosPhi * cosPhi / horiz;
        east[0] = -sinLam * cosPhi / horiz;
        east[1] = cosLam * cosPhi / horiz;
        east[2] = 0.0;
    } else {
        north[0] = -sinPhi * cosLam;
        north[1] = -sinPhi * sinLam;
        north[2] = 0.0;
        east[0] = -sinLam;
        east[1] = cosLam;
        east[2] = 0.0;
    }
    nadir[0] = -cosPhi * cosLam;
    nadir[1] = -cosPhi * sinLam;
    nadir[2] = -sinPhi;

    // Length of the tangent line from the viewer to the sphere, by Pythagoras, so r must be at
    // least EARTH_RADIUS_M or the root is NaN. For r = 42164000 m it is about 41679 km, and the
    // limb lies about 8.70 degrees from the nadir.
    horizonDist = std::sqrt(r * r - EARTH_RADIUS_M2);
    limbAngle = AsinDeg(EARTH_RADIUS_M / r);
    limbAngleRad = limbAngle * PI / 180.0;
}

CWorld::~CWorld() = default;

// Gives the angles of a ground point from the nadir towards north and towards east, and returns
// whether the point is on the near side of the horizon. The angles are set in both cases.
bool CWorld::GetViewAngles(double lat, double lon, double& northAngle, double& eastAngle) const
{
    const double phi = Rad(lat);
    const double lam = Rad(lon);
    const double sinPhi = std::sin(phi), cosPhi = std::cos(phi);
    // Earth-centred position of the point at height 0 on the ellipsoid. n is in kilometres, hence
    // the factor 1000 to match x, y and z.
    const double n = WGS84_A_KM / std::sqrt(1.0 - WGS84_E2 * sinPhi * sinPhi);
    const double px = 1000.0 * n * cosPhi * std::cos(lam);
    const double py = 1000.0 * n * cosPhi * std::sin(lam);
    const double pz = 1000.0 * n * WGS84_ONE_MINUS_E2 * sinPhi;

    const double dx = px - x, dy = py - y, dz = pz - z;
    // The line of sight split along the viewer's axes: a is the depth towards the Earth's centre,
    // nn and e the offsets north and east.
    const double a = nadir[0] * dx + nadir[1] * dy + nadir[2] * dz;
    const double nn = north[0] * dx + north[1] * dy + north[2] * dz;
    const double e = east[0] * dx + east[1] * dy + east[2] * dz;

    // Brings an angle into (-180, 180], so -180 is reported as 180 and 270 as -90.
    auto toHalfTurn = [](double deg) {
        if (deg > 180.0)
            deg -= 360.0;
        if (deg <= -180.0)
            deg += 360.0;
        return deg;
    };
    northAngle = toHalfTurn(Atan2Rad(nn, a) * RAD2DEG);
    eastAngle = toHalfTurn(Atan2Rad(e, a) * RAD2DEG);

    // The limb's tangent points lie in one plane at this depth below the viewer, and a point no
    // deeper than that plane counts as visible. With r = 42164000 m the plane is about 41199 km
    // down, while the point straight below on the equator is about 35786 km down.
    return a <= std::cos(Rad(limbAngle)) * horizonDist;
}

void VincentyInverse(double lat1, double lon1, double lat2, double lon2,
                     double& azimuth, double& backAzimuth, double& distance)
{
    const bool sameMeridian = (lon1 == lon2);
    // Coincident points must leave here: sinSigma would be 0 and sinAlpha 0 / 0.
    if (sameMeridian && lat1 == lat2) {
        azimuth = backAzimuth = distance = 0.0;
        return;
    }
    const bool dueNorth = sameMeridian && lat2 > lat1;
    const bool dueSouth = sameMeridian && !dueNorth;

    const double L = (lon2 - lon1) * DEG2RAD;
    const double u1 = ReducedLatitude(lat1), u2 = ReducedLatitude(lat2);
    const double sinU1 = std::sin(u1), cosU1 = std::cos(u1);
    const double sinU2 = std::sin(u2), cosU2 = std::cos(u2);

    // lambda is the longitude difference on the auxiliary sphere. It starts as the geodetic
    // difference L and is corrected from it in each pass. On the equator the correction is VIN_F *
    // sigma, so lambda settles at L / (1 - VIN_F): 1 degree becomes about 1.003364 degrees and the
    // distance 111.319 km.
    double lambda = L, lambdaNext = L;
    double sinSigma = 0, cosSigma = 0, sigma = 0, cos2Alpha = 0, cos2SigmaM = 0;
    bool settled = false;
    for (int pass = 0; pass < VIN_MAX_PASSES; ++pass) {
        const double sinLam = std::sin(lambda), cosLam = std::cos(lambda);
        const double t1 = cosU2 * sinLam;
        const double t2 = cosU1 * sinU2 - sinU1 * cosU2 * cosLam;
        sinSigma = std::sqrt(t1 * t1 + t2 * t2);
        cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLam;
        sigma = std::atan(sinSigma / cosSigma);
        // The one-argument arc tangent is negative once the points are more than a quarter turn
        // apart. With sinSigma 0.5 and cosSigma -0.866 it gives -30 degrees, and adding PI makes
        // that the true 150.
        if (sigma < 0.0)
            sigma += PI;
        const double sinAlpha = cosU1 * cosU2 * sinLam / sinSigma;
        const double cosAlpha = std::cos(Rad(AsinDeg(sinAlpha)));
        cos2Alpha = cosAlpha * cosAlpha;
        const double c = VIN_F_16 * cos2Alpha * (4.0 + VIN_F * (4.0 - 3.0 * cos2Alpha));
        cos2SigmaM = cosSigma - 2.0 * sinU1 * sinU2 / cos2Alpha;
        lambdaNext = L + (1.0 - c) * VIN_F * sinAlpha
                             * (sigma + c * sinSigma * (cos2SigmaM + c * cosSigma * (2.0 * cos2SigmaM * cos2SigmaM - 1.0)));
        // A NaN fails this comparison, so such a case uses up its passes and goes to the
        // GeographicLib solution below.
        if (std::fabs(lambdaNext - lambda) <= VIN_TOLERANCE) {
            settled = true;
            break;
        }
        lambda = lambdaNext;
    }

    if (!settled) {
        // Nearly antipodal points: the series does not converge and its last
        // pass can be tens of kilometres and degrees off. Solve the geodesic
        // with a method that converges everywhere instead.
        double s12 = 0, azi1 = 0, azi2 = 0;
        GeographicLib::Geodesic::WGS84().Inverse(lat1, lon1, lat2, lon2, s12, azi1, azi2);
        distance = s12 / 1000.0;
        azimuth = Normalise360(azi1);
        // GeographicLib gives the bearing at the second point in the direction of travel, so half
        // a turn is added to look back at the first. Its azimuths can be negative, hence
        // Normalise360.
        backAzimuth = Normalise360(azi2 + 180.0);
        return;
    }

    const double uSq = cos2Alpha * VIN_EP2;
    const double A = 1.0 + uSq / 16384.0 * (4096.0 + uSq * (-768.0 + uSq * (320.0 - 175.0 * uSq)));
    const double B = uSq / 1024.0 * (256.0 + uSq * (-128.0 + uSq * (74.0 - 47.0 * uSq)));
    const double deltaSigma = B * sinSigma
        * (cos2SigmaM + B / 4.0 * (cosSigma * (2.0 * cos2SigmaM * cos2SigmaM - 1.0)
                                   - B / 6.0 * cos2SigmaM * (4.0 * sinSigma * sinSigma - 3.0)
                                         * (4.0 * cos2SigmaM * cos2SigmaM - 3.0)));
    distance = std::fabs(VIN_B * A * (sigma - deltaSigma)) / 1000.0;

    // On a shared meridian the bearings are set exactly instead of being left to rounding in the
    // arc tangents; the distance still comes from the iteration.
    if (dueNorth) {
        azimuth = 0.0;
        backAzimuth = 180.0;
    } else if (dueSouth) {
        azimuth = 180.0;
        backAzimuth = 0.0;
    } else {
        const double sinLam = std::sin(lambdaNext), cosLam = std::cos(lambdaNext);
        azimuth = Wrap360(Atan2Rad(cosU2 * sinLam, cosU1 * sinU2 - sinU1 * cosU2 * cosLam) * RAD2DEG);
        // The arc tangent is the onward bearing at point 2. Taking off 180 turns it back towards
        // point 1: due east along the equator, 90 - 180 = -90 becomes 270.
        backAzimuth = Wrap360(Atan2Rad(cosU1 * sinLam, cosU1 * sinU2 * cosLam - sinU1 * cosU2) * RAD2DEG - 180.0);
    }
}

// Finds the arc length sigma on the auxiliary sphere that matches the distance, then solves the
// spherical triangle for the end point. VincentyLine repeats this arithmetic, so a change here has
// to be made there too if the two are to agree to the last digit.
void VincentyDirect(double lat1, double lon1, double azimuth, double distance,
                    double& lat2, double& lon2, double& backAzimuth)
{
    const double u1 = ReducedLatitude(lat1);
    const double sinU1 = std::sin(u1), cosU1 = std::cos(u1);
    const double s = distance * 1000.0;
    const double alpha1 = Rad(azimuth);
    const double sinAlpha1 = std::sin(alpha1), cosAlpha1 = std::cos(alpha1);
    // One-argument arc tangent: off by PI when cos alpha1 < 0, which the
    // cosine of 2 sigma_m below does not see.
    const double sigma1 = std::atan(std::tan(u1) / cosAlpha1);

    const double sinAlpha = cosU1 * sinAlpha1;
    const double cosAlpha = std::cos(AsinRad(sinAlpha));
    const double cos2Alpha = cosAlpha * cosAlpha;
    const double uSq = cos2Alpha * VIN_EP2;
    const double A = 1.0 + uSq / 16384.0 * (4096.0 + uSq * (-768.0 + uSq * (320.0 - 175.0 * uSq)));
    const double B = uSq / 1024.0 * (256.0 + uSq * (-128.0 + uSq * (74.0 - 47.0 * uSq)));

    // First estimate of the arc, to which the loop adds deltaSigma. B is at most about 0.0017, so
    // the correction stays small and shrinks quickly from pass to pass.
    const double sigma0 = s / (VIN_B * A);
    double sigma = sigma0;
    double cos2SigmaM = 0, cos2SigmaMTerm = 0;
    for (int pass = 0; pass < VIN_MAX_PASSES; ++pass) {
        cos2SigmaM = std::cos(2.0 * sigma1 + sigma);
        cos2SigmaMTerm = 2.0 * cos2SigmaM * cos2SigmaM - 1.0;
        const double sinSigma = std::sin(sigma), cosSigma = std::cos(sigma);
        const double deltaSigma = B * sinSigma
            * (cos2SigmaM + B / 4.0 * (cosSigma * cos2SigmaMTerm
                                       - B / 6.0 * cos2SigmaM * (4.0 * sinSigma * sinSigma - 3.0)
                                             * (4.0 * cos2SigmaM * cos2SigmaM - 3.0)));
        const double next = sigma0 + deltaSigma;
        // Compared before sigma is overwritten; afterwards the difference would be lost. If the
        // passes run out, the last sigma is used.
        const bool done = std::fabs(next - sigma) <= VIN_TOLERANCE;
        sigma = next;
        if (done)
            break;
    }

    const double sinSigma = std::sin(sigma), cosSigma = std::cos(sigma);
    const double tmp = sinU1 * sinSigma - cosU1 * cosSigma * cosAlpha1;
    // q is the tangent of the geodetic latitude. The square root is the cosine of the reduced
    // latitude at the end point, and VIN_ONE_MINUS_F converts from reduced to geodetic.
    const double q = (sinU1 * cosSigma + cosU1 * sinSigma * cosAlpha1)
                     / (VIN_ONE_MINUS_F * std::sqrt(sinAlpha * sinAlpha + tmp * tmp));
    lat2 = (q == 0.0) ? 0.0 : std::atan(q) * RAD2DEG;

    const double lambda = std::atan2(sinSigma * sinAlpha1, cosU1 * cosSigma - sinU1 * sinSigma * cosAlpha1);
    const double c = VIN_F_16 * cos2Alpha * (4.0 + VIN_F * (4.0 - 3.0 * cos2Alpha));
    const double L = lambda - (1.0 - c) * VIN_F * sinAlpha
                                  * (sigma + c * sinSigma * (cos2SigmaM + c * cosSigma * cos2SigmaMTerm));
    lon2 = L * 180.0 / PI + lon1;
    // One turn is enough for a start longitude within -180 to 180: from 179, going 2 degrees east
    // gives 181, returned as -179. Exactly 180 comes back as -180 and exactly -180 as 180.
    if (lon2 <= -180.0)
        lon2 += 360.0;
    else if (lon2 >= 180.0)
        lon2 -= 360.0;

    // sinAlpha and the second argument give the onward bearing at the end point, and 180 turns it
    // round. For distance 0 this is the starting azimuth plus 180.
    backAzimuth = Wrap360(std::atan2(sinAlpha, cosU1 * cosSigma * cosAlpha1 - sinU1 * sinSigma) * RAD2DEG + 180.0);
}

// The same operations as VincentyDirect's, in the same order: a value
// worked out here once is the value VincentyDirect works out per call.
VincentyLine::VincentyLine(double lat1, double lon1, double azimuth) : lon1_(lon1)
{
    const double u1 = ReducedLatitude(lat1);
    sinU1_ = std::sin(u1);
    cosU1_ = std::cos(u1);
    const double alpha1 = Rad(azimuth);
    sinAlpha1_ = std::sin(alpha1);
    cosAlpha1_ = std::cos(alpha1);
    sigma1_ = std::atan(std::tan(u1) / cosAlpha1_);

    sinAlpha_ = cosU1_ * sinAlpha1_;
    const double cosAlpha = std::cos(AsinRad(sinAlpha_));
    const double cos2Alpha = cosAlpha * cosAlpha;
    const double uSq = cos2Alpha * VIN_EP2;
    const double A = 1.0 + uSq / 16384.0 * (4096.0 + uSq * (-768.0 + uSq * (320.0 - 175.0 * uSq)));
    B_ = uSq / 1024.0 * (256.0 + uSq * (-128.0 + uSq * (74.0 - 47.0 * uSq)));
    // Metres of distance per radian of arc, before the deltaSigma correction; Solve divides by it
    // to get its first estimate.
    bA_ = VIN_B * A;
    c_ = VIN_F_16 * cos2Alpha * (4.0 + VIN_F * (4.0 - 3.0 * cos2Alpha));
}

// Does the per-distance half of the work from the constants the constructor stored. It changes no
// member, so distances can be asked for in any order. backAzimuth may be null, which saves the
// last arc tangent.
void VincentyLine::Solve(double distance, double& lat2, double& lon2, double* backAzimuth) const
{
    const double s = distance * 1000.0;
    const double sigma0 = s / bA_;
    const double B = B_;
    double sigma = sigma0;
    double cos2SigmaM = 0, cos2SigmaMTerm = 0;
    for (int pass = 0; pass < VIN_MAX_PASSES; ++pass) {
        cos2SigmaM = std::cos(2.0 * sigma1_ + sigma);
        cos2SigmaMTerm = 2.0 * cos2SigmaM * cos2SigmaM - 1.0;
        const double sinSigma = std::sin(sigma), cosSigma = std::cos(sigma);
        const double deltaSigma = B * sinSigma
            * (cos2SigmaM + B / 4.0 * (cosSigma * cos2SigmaMTerm
                                       - B / 6.0 * cos2SigmaM * (4.0 * sinSigma * sinSigma - 3.0)
                                             * (4.0 * cos2SigmaM * cos2SigmaM - 3.0)));
        const double next = sigma0 + deltaSigma;
        const bool done = std::fabs(next - sigma) <= VIN_TOLERANCE;
        sigma = next;
        if (done)
            break;
    }

    const double sinSigma = std::sin(sigma), cosSigma = std::cos(sigma);
    const double tmp = sinU1_ * sinSigma - cosU1_ * cosSigma * cosAlpha1_;
    const double q = (sinU1_ * cosSigma + cosU1_ * sinSigma * cosAlpha1_)
                     / (VIN_ONE_MINUS_F * std::sqrt(sinAlpha_ * sinAlpha_ + tmp * tmp));
    lat2 = (q == 0.0) ? 0.0 : std::atan(q) * RAD2DEG;

    const double lambda = std::atan2(sinSigma * sinAlpha1_, cosU1_ * cosSigma - sinU1_ * sinSigma * cosAlpha1_);
    const double c = c_;
    const double L = lambda - (1.0 - c) * VIN_F * sinAlpha_
                                  * (sigma + c * sinSigma * (cos2SigmaM + c * cosSigma * cos2SigmaMTerm));
    lon2 = L * 180.0 / PI + lon1_;
    if (lon2 <= -180.0)
        lon2 += 360.0;
    else if (lon2 >= 180.0)
        lon2 -= 360.0;

    if (backAzimuth)
        *backAzimuth = Wrap360(std::atan2(sinAlpha_, cosU1_ * cosSigma * cosAlpha1_ - sinU1_ * sinSigma) * RAD2DEG + 180.0);
}

void VincentyLine::At(double distance, double& lat2, double& lon2) const
{
    Solve(distance, lat2, lon2, nullptr);
}

void VincentyLine::At(double distance, double& lat2, double& lon2, double& backAzimuth) const
{
    Solve(distance, lat2, lon2, &backAzimuth);
}

void GreatCircleInverse(double lat1, double lon1, double lat2, double lon2,
                        double& azimuth, double& backAzimuth, double& distance)
{
    const double phi1 = Rad(lat1), phi2 = Rad(lat2);
    const double sinHalfDLat = std::sin(Rad((lat2 - lat1) / 2.0));
    const double sinHalfDLon = std::sin(Rad((lon2 - lon1) / 2.0));
    const double cosPhi1 = std::cos(phi1), cosPhi2 = std::cos(phi2);
    const double sinPhi1 = std::sin(phi1), sinPhi2 = std::sin(phi2);
    // Haversine form, which keeps its precision for points close together, where an arc cosine
    // would lose it. For 1 degree along the equator h is about 7.615e-5 and the distance 111.195
    // km.
    const double h = sinHalfDLat * sinHalfDLat + cosPhi1 * cosPhi2 * sinHalfDLon * sinHalfDLon;
    distance = std::fabs(2.0 * std::atan2(std::sqrt(h), std::sqrt(1.0 - h)) * SPHERE_RADIUS_KM);

    const double dLon = Rad(lon2 - lon1);
    azimuth = Wrap360(std::atan2(std::sin(dLon) * cosPhi2, cosPhi1 * sinPhi2 - sinPhi1 * cosPhi2 * std::cos(dLon)) * RAD2DEG);
    // Computed as the bearing from point 2 to point 1, with the two points exchanged in the
    // formula, so no half turn is needed.
    backAzimuth = Wrap360(std::atan2(std::sin(-dLon) * cosPhi1, sinPhi1 * cosPhi2 - std::cos(-dLon) * sinPhi2 * cosPhi1) * RAD2DEG);
}

void GreatCircleDirect(double lat1, double lon1, double azimuth, double distance,
                       double& lat2, double& lon2, double& backAzimuth)
{
    // Distance as an angle at the sphere's centre, in radians.
    const double delta = distance / SPHERE_RADIUS_KM;
    const double theta = Rad(azimuth);
    const double phi1 = Rad(lat1);
    const double sinPhi1 = std::sin(phi1), cosPhi1 = std::cos(phi1);
    const double sinDelta = std::sin(delta), cosDelta = std::cos(delta);

    lat2 = AsinDeg(sinPhi1 * cosDelta + cosPhi1 * sinDelta * std::cos(theta));
    const double sinPhi2 = std::sin(Rad(lat2));
    // Needs lat2 from the step above. The sum is not wrapped, unlike in VincentyDirect: 2 degrees
    // east of 179 is returned as 181.
    lon2 = std::atan2(std::sin(theta) * sinDelta * cosPhi1, cosDelta - sinPhi1 * sinPhi2) * RAD2DEG + lon1;

    double az = 0, dist = 0;
    // The back azimuth follows from the two end points alone; the forward azimuth and distance
    // worked out with it are dropped.
    GreatCircleInverse(lat1, lon1, lat2, lon2, az, backAzimuth, dist);
}
