// Where a latitude/longitude lands in the map view's window, from the
// view's plain values alone: the scene, its painters and the workers
// drawing bands of a layer all place points with these.
#pragma once

#include "MapProjection.h"

#include <GfxSprite.h>
#include <GfxTypes.h>

// Sprite batches in window pixels: blended, texture-sorted.
constexpr unsigned kScreenSprite = gfx::SpriteAlphaBlend | gfx::SpriteSortTexture;

// A longitude brought once to within 180 degrees of the centre c.
inline double NearCentre(double lon, double c)
{
    if (lon < c - 180.0)
        return lon + 360.0;
    if (lon > c + 180.0)
        return lon - 360.0;
    return lon;
}

// The values a view's projection is made of.
struct ScreenProjection {
    double centreLat = 0.0, centreLon = 0.0;
    double pixelsPerDegree = 1.0;  // over the flat map
    float viewWidth = 1.0f, viewHeight = 1.0f;
    bool mapQuestMode = false;     // web Mercator over a static map
    float mqScale = 1.0f, mqOriginX = 0.0f, mqOriginY = 0.0f;

    // The window's centre, pixels from its first column and row.
    double HalfWidth() const { return (static_cast<double>(viewWidth) - 1.0) / 2.0; }
    double HalfHeight() const { return (static_cast<double>(viewHeight) - 1.0) / 2.0; }
};

// Window pixel of a longitude or latitude over the flat map; the longitude
// taken as it is.
inline float FlatScreenX(const ScreenProjection& v, double lon)
{
    return static_cast<float>((lon - v.centreLon) * v.pixelsPerDegree + v.HalfWidth());
}
inline float FlatScreenY(const ScreenProjection& v, double lat)
{
    return static_cast<float>(v.HalfHeight() - (lat - v.centreLat) * v.pixelsPerDegree);
}

// Window x of a longitude taken as it is, not brought near the centre (the
// grid's parallels run from one window edge to the other, past the seam).
inline float ScreenX(const ScreenProjection& v, double lon)
{
    if (v.mapQuestMode) return static_cast<float>(MercatorX(lon, v.mqScale) - v.mqOriginX + v.HalfWidth());
    return FlatScreenX(v, lon);
}

// Window pixel of (lat, lon) degrees; the longitude is first brought within
// 180 degrees of the centre.
inline void LatLonToScreen(const ScreenProjection& v, double lat, double lon, float& x, float& y)
{
    const double c = v.centreLon;
    if (lon - c > 180.0) lon -= 360.0;
    if (lon - c < -180.0) lon += 360.0;
    if (v.mapQuestMode) {
        // Web Mercator is infinite at the poles: keep every caller's points finite.
        if (lat < -89.999999) lat = -89.999999;
        if (lat > 89.999999) lat = 89.999999;
        y = static_cast<float>(MercatorY(lat, v.mqScale) - v.mqOriginY + v.HalfHeight());
    } else {
        y = FlatScreenY(v, lat);
    }
    x = ScreenX(v, lon);
}

inline gfx::Vec2 ScreenPoint(const ScreenProjection& v, double lat, double lon)
{
    gfx::Vec2 p;
    LatLonToScreen(v, lat, lon, p.x, p.y);
    return p;
}
