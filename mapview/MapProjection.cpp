/*
 * Maps degrees to drawing coordinates and back by closed formulas, with no stored state. The
 * sprite placement picks whichever view dimension limits the image, scales that axis and derives
 * the other from it. The Mercator functions form two inverse pairs, one per axis, and both halves
 * of a pair must be given the same scale.
 */
#include "MapProjection.h"

#include <NumberHelpers.h>

#include <algorithm>
#include <cmath>

WorldSpritePlacement PlaceWorldSprite(float viewWidth, float viewHeight, int texWidth, int texHeight,
                                      int imageWidth, int imageHeight, int zoom, double centreLat,
                                      double centreLon)
{
    const float zoomFactor = std::pow(2.0f, static_cast<float>(zoom));
    const float tw = static_cast<float>(std::max(texWidth, 1)), th = static_cast<float>(std::max(texHeight, 1));
    const float iw = static_cast<float>(std::max(imageWidth, 1)), ih = static_cast<float>(std::max(imageHeight, 1));
    const float vw = std::max(viewWidth, 1.0f), vh = std::max(viewHeight, 1.0f);
    float sx, sy;
    if (vw / vh > iw / ih) {
        // One copy of the world fills the window's height at zoom 0.
        sy = (2.0f / th) * zoomFactor;
        // At zoom 0 a 2:1 image in a 1000 x 400 view gets a copy 1.6 units wide, 800 of the 1000
        // pixels.
        sx = vh * sy / vw / tw * th / ih * iw;
    } else {
        // One copy fills its width.
        sx = (2.0f / tw) * zoomFactor;
        sy = vw * sx / vh * tw / th * ih / iw;
    }
    const double copyWidth = tw / 3.0;
    // The sprite's texels span three copies, so longitude 0 falls at tw / 2 and -180 at tw / 3.
    const double cx = (centreLon / 360.0) * copyWidth + copyWidth / 2.0 + copyWidth;
    const double cy = (centreLat / 180.0) * th + th / 2.0;
    return {3.0 * sx, sy, gfx::Vec2{static_cast<float>(cx), static_cast<float>(cy)}};
}

double MercatorX(double lon, double scale)
{
    return (lon * PI / 180.0 + PI) * scale;
}

double MercatorY(double lat, double scale)
{
    const double a = std::fmod(lat / 2.0 + 45.0, 360.0) * PI / 180.0;
    return (PI - std::log(std::tan(a))) * scale;
}

double MercatorLon(double x, double scale)
{
    return (x / scale - PI) * 180.0 / PI;
}

double MercatorLat(double y, double scale)
{
    // At y = PI * scale g is 1 and the latitude 0; far south g underflows to 0, giving -90.
    const double g = std::exp(PI - y / scale);
    const double atanDeg = g == 0.0 ? 0.0 : std::atan(g) * 180.0 / PI;
    // The truncated pi would put the poles a hair beyond 90.
    return std::clamp(2.0 * (atanDeg - 45.0), -90.0, 90.0);
}
