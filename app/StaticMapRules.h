// Windowless rules of the static-map background: which map the service is
// asked for to match the current view.
#pragma once

// Zoom levels the static-map service accepts.
constexpr int kStaticMapMinZoom = 0;
constexpr int kStaticMapMaxZoom = 20;

// A static-map request for a view: centre in degrees, the service's zoom.
struct StaticMapView {
    double lat = 0.0;
    double lon = 0.0;
    int zoom = 0;
};

// The static map that matches a view of width x height pixels centred on
// lat, lon (degrees) at the map's zoom level `zoom`. The service's zoom is
// zoom + 2 for a wide view (width / height, in single precision, at least
// 1.35) and zoom + 1 otherwise, limited to the service's range; a height of
// 0 or less counts as a narrow view. The longitude is wrapped into
// [-180, 180); the latitude is passed unchanged.
StaticMapView StaticMapFor(double lat, double lon, int zoom, int width, int height);
