// Australian Map Grid (AMG) and Map Grid of Australia (MGA) coordinates to
// latitude and longitude.
#pragma once

#include "Plotbook.h" // AMGDatum

// Inverse transverse Mercator projection of the Australian grids by
// Redfearn's series (southern hemisphere, scale factor 0.9996, false easting
// 500000 m, false northing 10000000 m, central meridian 6 * zone - 183
// degrees).
//   zone: grid zone, normally 49 to 56 for Australia; any value is used as
//         given (no check).
//   easting, northing: metres. Accurate to well under a millimetre within
//         the zone (about 3 degrees either side of the central meridian).
//   latitude, longitude: results in degrees on the ellipsoid of the datum:
//         GRS80 for DATUM_GDA94, the Australian National Spheroid
//         (a = 6378160 m, 1/f = 298.25) for DATUM_AGD66 and DATUM_AGD84.
//         Latitude is negative (south); longitude is the central meridian
//         plus the offset and is not normalised.
// No shift between datums is applied: use ShiftToGDA94 for that. Never
// fails; non-finite inputs give non-finite results.
void GridToLatLon(int zone, double easting, double northing, double& latitude, double& longitude,
                  AMGDatum datum);

// Abridged Molodensky shift of a latitude and longitude (degrees) on the
// Australian National Spheroid to GDA94, in place, with the datum's
// translation (AGD66: -127.8, -52.3, +152.9 m; AGD84: -128.5, -53.0, +153.4
// m) and the ellipsoid difference da = -23 m, df = -8.119e-8. Heights are not
// involved. DATUM_GDA94 leaves the values unchanged. Latitude must lie
// strictly between -90 and 90; the result is not normalised.
void ShiftToGDA94(AMGDatum datum, double& latitude, double& longitude);
