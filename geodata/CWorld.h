// Geometry on the Earth: a point in space with its local axes (CWorld), the
// geodesic inverse and direct problems on the WGS-84 ellipsoid (Vincenty) and
// the same problems on a sphere of radius 6371 km.
//
// All functions are pure computations on values: they share no state, allocate
// nothing and report nothing. Angles are in degrees, distances in kilometres
// unless a comment says otherwise. Latitudes are in [-90, 90], north positive;
// longitudes are any value, east positive (they are reduced with the remainder
// by 360 before any sine or cosine).
#pragma once

// A position in space (usually a satellite) with its local north, east and
// nadir axes, its horizon distance and limb angle on a sphere of 6378137 m.
// The frame is Earth-centred: x toward (0, 0), y toward (0, 90 E), z toward
// the north pole, in metres.
class CWorld
{
public:
    // lat in degrees [-90, 90]; lon in degrees, any value; radius in metres from
    // the Earth's centre (more than 6378137 for the horizon and limb values to be
    // real; below that horizonDist and the limb angles are NaN).
    // At latitude +-90 the north and east axes are the limits reached along the
    // given meridian: north points away from that meridian's side of the pole
    // (toward longitude lon + 180 at the north pole, toward lon at the south
    // pole), east is (-sin lon, cos lon, 0), nadir is straight down the axis.
    CWorld(double lat, double lon, double radius);
    virtual ~CWorld();

    // Ground point (lat, lon in degrees, on the WGS-84 ellipsoid at height 0) as
    // seen from this position: northAngle is the angle toward local north and
    // eastAngle the angle toward local east, measured from the nadir, in degrees
    // in (-180, 180]. Returns true when the point lies on the visible side of
    // the Earth (no deeper along the nadir than the horizon circle). Never fails;
    // both angles are always written.
    bool GetViewAngles(double lat, double lon, double& northAngle, double& eastAngle) const;

    double x = 0, y = 0, z = 0;       // position, metres
    double north[3] = {0, 0, 0};      // unit vector of local north
    double east[3] = {0, 0, 0};       // unit vector of local east
    double nadir[3] = {0, 0, 0};      // unit vector toward the Earth's centre
    double horizonDist = 0;           // metres from the position to its horizon
    double limbAngle = 0;             // degrees: half the angle the Earth fills
    double limbAngleRad = 0;          // the same in radians
    double radius = 0;                // metres from the Earth's centre
};

// Inverse geodesic problem on WGS-84 (Vincenty, tolerance 1e-8 rad, at most 50
// passes). Input latitudes in degrees [-90, 90], longitudes in degrees, any
// value (the difference is used as it is; 190 and -170 name the same meridian).
// Results: azimuth at point 1 in degrees [0, 360); backAzimuth, the direction
// from point 2 back to point 1, in degrees [0, 360] (360 only by rounding);
// distance in km. The stop at 1e-8 rad keeps distances within about 6 cm of
// the exact geodesic; on lines under about 20 km the azimuths may be off by up
// to a few 1e-4 degrees (the far end moves sideways by under 0.5 mm).
// The same point gives 0, 0, 0. Two points on one meridian (equal longitudes)
// give azimuth 0 / back azimuth 180 going north, 180 / 0 going south.
// For nearly antipodal points, where Vincenty's iteration does not settle in 50
// passes, the result comes from GeographicLib's geodesic solution instead, so
// it is always the shortest geodesic (for exact antipodes one of the equally
// short ones). Never fails; NaN input gives NaN results.
void VincentyInverse(double lat1, double lon1, double lat2, double lon2,
                     double& azimuth, double& backAzimuth, double& distance);

// Direct geodesic problem on WGS-84 (Vincenty, tolerance 1e-8, at most 50
// passes). lat1 in degrees [-90, 90], lon1 in degrees (best within
// [-180, 180]), azimuth in degrees (any value), distance in km (0 or more; up
// to about half the circumference for best accuracy). Results: lat2 in degrees;
// lon2 in degrees, brought back by one step of 360 when it computes at or past
// +-180 (so exactly 180 is written as -180 and exactly -180 as 180; with lon1
// in [-180, 180] the result lies in [-180, 180]); backAzimuth, the direction from point 2 back to point
// 1, in degrees [0, 360] (a hair above 360 by rounding). Never fails.
void VincentyDirect(double lat1, double lon1, double azimuth, double distance,
                    double& lat2, double& lon2, double& backAzimuth);

// VincentyDirect from one start point along one azimuth, for many
// distances: what depends on the start and the azimuth alone (the reduced
// latitude, sigma1, alpha, A, B, C) is worked out once, here. At gives bit
// for bit what VincentyDirect gives for the same four values, at a fraction
// of its cost: the points along one geodesic share the set-up. A plain
// value: copies may be read on any threads.
class VincentyLine
{
public:
    VincentyLine(double lat1, double lon1, double azimuth);
    // The point `distance` km along: VincentyDirect's lat2 and lon2.
    void At(double distance, double& lat2, double& lon2) const;
    // The same with its backAzimuth.
    void At(double distance, double& lat2, double& lon2, double& backAzimuth) const;

private:
    void Solve(double distance, double& lat2, double& lon2, double* backAzimuth) const;
    double lon1_;
    double sinU1_, cosU1_, sinAlpha1_, cosAlpha1_, sigma1_;
    double sinAlpha_, B_, bA_, c_;  // bA_: b times A
};

// Inverse problem on a sphere of radius 6371 km (haversine). Input as for
// VincentyInverse. Results: azimuth and backAzimuth in degrees [0, 360] (360
// only by rounding), distance in km. Coincident or exactly antipodal points have no defined
// azimuth; the value then given is whatever atan2 makes of it. Never fails.
void GreatCircleInverse(double lat1, double lon1, double lat2, double lon2,
                        double& azimuth, double& backAzimuth, double& distance);

// Direct problem on a sphere of radius 6371 km. lat1, lon1, azimuth in
// degrees, distance in km. Results: lat2 in degrees [-90, 90]; lon2 in degrees
// NOT reduced (lon1 plus the change, so it may lie beyond +-180); backAzimuth
// in degrees [0, 360] as GreatCircleInverse gives it from point 1 to point 2.
// Never fails.
void GreatCircleDirect(double lat1, double lon1, double azimuth, double distance,
                       double& lat2, double& lon2, double& backAzimuth);
