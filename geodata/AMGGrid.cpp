// Australian Map Grid / Map Grid of Australia to latitude and longitude.
#include "AMGGrid.h"

#include "NumberHelpers.h"

#include <cmath>

namespace {


// Australian National Spheroid (AGD66, AGD84) and GRS80 (GDA94).
constexpr double kAnsA = 6378160.0;
constexpr double kAnsInvF = 298.25;
constexpr double kGrs80A = 6378137.0;
constexpr double kGrs80InvF = 298.257222101;


} // namespace

// The northing gives the foot-point latitude, the latitude on the central meridian at the same
// grid northing. Power series in the distance from that meridian then correct it and give the
// longitude offset. At easting 500000 that distance is 0, so the latitude is the foot-point
// latitude itself and the longitude is 6 * zone - 183, for example 147 for zone 55.
void GridToLatLon(int zone, double easting, double northing, double& latitude, double& longitude,
                  AMGDatum datum)
{
    const bool grs80 = datum == DATUM_GDA94;
    const double a = grs80 ? kGrs80A : kAnsA;
    const double f = 1.0 / (grs80 ? kGrs80InvF : kAnsInvF);
    const double n = f / (2.0 - f);
    const double e2 = 2.0 * f - f * f;
    const double n2 = n * n, n3 = n2 * n, n4 = n2 * n2;

    const double k0 = 0.9996;
    const double centralMeridian = 6.0 * zone - 183.0;

    // Rectifying latitude, then the foot-point latitude.
    const double g = a * (1.0 - n) * (1.0 - n2) * (1.0 + 9.0 * n2 / 4.0 + 225.0 * n4 / 64.0);
    // Still an angle in radians along a meridian of uniform scale. On GRS80 a northing of 6000000
    // gives -4000000 / (0.9996 * 6367449), about -0.628 rad or -36.0 degrees; a northing of
    // 10000000 gives 0, the equator.
    const double sigma = (northing - 10000000.0) / (k0 * g);
    const double foot = sigma + (3.0 * n / 2.0 - 27.0 * n3 / 32.0) * std::sin(2.0 * sigma)
                      + (21.0 * n2 / 16.0 - 55.0 * n4 / 32.0) * std::sin(4.0 * sigma)
                      + (151.0 * n3 / 96.0) * std::sin(6.0 * sigma)
                      + (1097.0 * n4 / 512.0) * std::sin(8.0 * sigma);

    const double sinFoot = std::sin(foot);
    const double w = 1.0 - e2 * sinFoot * sinFoot;
    const double rho = a * (1.0 - e2) / std::pow(w, 1.5);
    const double nu = a / std::sqrt(w);
    // Ratio of the prime vertical radius to the meridian radius of curvature, both at the foot
    // point. It would be 1 on a sphere, and its powers carry the flattening into both series.
    const double psi = nu / rho;
    const double t = std::tan(foot);
    const double eDash = easting - 500000.0;
    const double x = eDash / (k0 * nu);

    const double t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
    const double psi2 = psi * psi, psi3 = psi2 * psi, psi4 = psi2 * psi2;
    const double x3 = x * x * x, x5 = x3 * x * x, x7 = x5 * x * x;

    const double latTerms =
        x * eDash / 2.0
        - (eDash * x3 / 24.0) * (-4.0 * psi2 + 9.0 * psi * (1.0 - t2) + 12.0 * t2)
        + (eDash * x5 / 720.0)
              * (8.0 * psi4 * (11.0 - 24.0 * t2) - 12.0 * psi3 * (21.0 - 71.0 * t2)
                 + 15.0 * psi2 * (15.0 - 98.0 * t2 + 15.0 * t4) + 180.0 * psi * (5.0 * t2 - 3.0 * t4)
                 + 360.0 * t4)
        - (eDash * x7 / 40320.0) * (1385.0 + 3633.0 * t2 + 4095.0 * t4 + 1575.0 * t6);
    // South of the equator t is negative, so within a zone the correction moves the latitude from
    // the foot point towards the equator.
    const double lat = foot - (t / (k0 * rho)) * latTerms;

    const double lonTerms =
        x - (x3 / 6.0) * (psi + 2.0 * t2)
        + (x5 / 120.0) * (-4.0 * psi3 * (1.0 - 6.0 * t2) + psi2 * (9.0 - 68.0 * t2) + 72.0 * psi * t2 + 24.0 * t4)
        - (x7 / 5040.0) * (61.0 + 662.0 * t2 + 1320.0 * t4 + 720.0 * t6);
    const double lon = lonTerms / std::cos(foot);

    latitude = lat * 180.0 / PI;
    longitude = lon * 180.0 / PI + centralMeridian;
}

void ShiftToGDA94(AMGDatum datum, double& latitude, double& longitude)
{
    double dx, dy, dz;
    switch (datum) {
    case DATUM_AGD66: dx = -127.8; dy = -52.3; dz = 152.9; break;
    case DATUM_AGD84: dx = -128.5; dy = -53.0; dz = 153.4; break;
    default: return;
    }
    const double e2 = 0.006694541854587637;
    const double phi = Rad(latitude), lam = Rad(longitude);
    const double sinPhi = std::sin(phi), cosPhi = std::cos(phi);
    const double sinLam = std::sin(lam), cosLam = std::cos(lam);
    const double w = 1.0 - e2 * sinPhi * sinPhi;
    const double nu = kAnsA / std::sqrt(w);
    // The numerator is kAnsA * (1 - e2), so it has to change together with kAnsA and e2.
    const double rho = 6335461.140924743 / std::pow(w, 1.5);
    // -(a df + f da) for da = -23 m, df = -8.119e-8 between the spheroid and GRS80.
    const double dPhi = (dz * cosPhi - dx * sinPhi * cosLam - dy * sinPhi * sinLam
                         - 0.594959323392456 * std::sin(2.0 * phi)) / rho;
    const double dLam = (dy * cosLam - dx * sinLam) / (nu * cosPhi);
    // Both shifts were computed from the incoming position before either value is overwritten.
    latitude += dPhi * RAD2DEG;
    longitude += dLam * RAD2DEG;
}
