/*
 * Turns a map view into the centre and zoom of a static-map request.
 */
#include "StaticMapRules.h"

#include <algorithm>
#include <cmath>

StaticMapView StaticMapFor(double lat, double lon, int zoom, int width, int height)
{
    const bool wide = height > 0 && static_cast<float>(width) / static_cast<float>(height) >= 1.35;
    StaticMapView v;
    v.lat = lat;
    // remainder gives [-180, 180]; 180 itself is written as -180.
    v.lon = std::isfinite(lon) ? std::remainder(lon, 360.0) : 0.0;
    if (v.lon >= 180.0) v.lon -= 360.0;
    // Added in long long so that a huge zoom cannot overflow before the clamp. A wide view at 19
    // gives 21, limited to 20.
    const long long z = static_cast<long long>(zoom) + (wide ? 2 : 1);
    v.zoom = static_cast<int>(std::clamp<long long>(z, kStaticMapMinZoom, kStaticMapMaxZoom));
    return v;
}
