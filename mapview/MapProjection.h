// The two projections of the map view as plain functions: where the world
// image's sprite goes for a view, and web Mercator pixels of the static map.
// No device, scene or window: the view, its benchmarks and the graphics
// tests share them.
#pragma once

#include <GfxTypes.h>

// How the world image is drawn for one view: a single sprite in object
// space (window -1..1 across and up) whose texture is repeated three times
// across, so that the dateline is covered on either side of the view.
struct WorldSpritePlacement {
    // Object-space units per sprite texel; scaleX spans all three copies.
    double scaleX = 0.0, scaleY = 0.0;
    // Sprite texel drawn at the window's centre: the view centre in the
    // middle copy (x in 0..texWidth, y in 0..texHeight for centres within
    // +-180 and +-90, rows counted from the south with the rows flipped).
    gfx::Vec2 centre;
};

// Placement of a world image (equirectangular, -180 at the left, north up)
// for a view of viewWidth x viewHeight pixels at `zoom` (0 shows the whole
// world) centred on (centreLat, centreLon) degrees.
// At zoom 0 one copy fills the view's height when the view is wider than
// the image's proportions, else its width; each zoom step doubles the
// scale. For a 2:1 image a degree then spans FlatMapScene::EquirectScale
// pixels, so the overlays line up with the image; other proportions keep
// their own shape and do not line up.
// texWidth/texHeight is the texture's size, imageWidth/imageHeight the
// image's stored size (they differ when the texture was scaled down).
// Sizes below 1 count as 1. The centre is not wrapped: a longitude beyond
// +-180 lands outside the middle copy, and a non-finite centre gives a
// non-finite `centre` (the caller skips the draw).
WorldSpritePlacement PlaceWorldSprite(float viewWidth, float viewHeight, int texWidth, int texHeight,
                                      int imageWidth, int imageHeight, int zoom, double centreLat,
                                      double centreLon);

// Web Mercator pixels at `scale` pixels per radian (128 / pi x 2^zoom for
// a static map at zoom): x grows east from 0 at 180 W, y grows south from 0
// at the top of the square (about 85.05 N).
// lon in degrees, not wrapped (540 lies one world east of 180).
double MercatorX(double lon, double scale);
// lat in degrees; the poles give infinite or huge values and latitudes
// beyond them NaN, so callers keep the latitude a little inside the poles.
double MercatorY(double lat, double scale);
// Longitude in degrees of a Mercator x; not wrapped.
double MercatorLon(double x, double scale);
// Latitude in degrees of a Mercator y, within [-90, 90] for any y (far
// beyond the square it reaches the poles).
double MercatorLat(double y, double scale);
