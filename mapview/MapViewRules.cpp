/*
 * Pure functions that keep the map's zoom and centre within bounds and size one move, halving it
 * with each zoom level.
 */
#include "MapViewRules.h"

#include <algorithm>
#include <cmath>

int MaxZoom(bool staticMapShown) { return staticMapShown ? 13 : 7; }

int ClampZoom(int zoom, bool staticMapShown) { return std::clamp(zoom, kMinZoom, MaxZoom(staticMapShown)); }

namespace {
double ZoomScale(int zoom) { return std::ldexp(1.0, std::clamp(zoom, 0, 30)); }
}  // namespace

double PanStepLon(int zoom) { return 30.0 / ZoomScale(zoom); }

double PanStepLat(int zoom) { return 15.0 / ZoomScale(zoom); }

double ClampCentreLat(double lat) { return std::clamp(lat, -kCentreLatLimit, kCentreLatLimit); }

double WrapCentreLon(double lon)
{
    // Exactly 180 becomes -180 and 190 becomes -170, so the seam has one value.
    if (lon >= 180.0) return lon - 360.0;
    if (lon < -180.0) return lon + 360.0;
    return lon;
}
