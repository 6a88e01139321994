// The view rules of the map: the zoom limit, the step of one move and the
// normalised view centre. The map view's frame update and key input and the
// main window's move buttons and zoom commands all go through these, so
// the map and the viewpoint fields never disagree about where a view ends.
#pragma once

// Zoom levels run from 0 (the whole world) to MaxZoom: 13 while a static
// map is the background, 7 over the world image.
constexpr int kMinZoom = 0;
int MaxZoom(bool staticMapShown);
// zoom held within kMinZoom..MaxZoom(staticMapShown).
int ClampZoom(int zoom, bool staticMapShown);

// One move of the view at a zoom level (arrow keys, move buttons): 30 / 2^zoom
// degrees east or west, 15 / 2^zoom degrees north or south. A zoom outside
// 0..30 counts as its nearest bound, so the step stays finite and above 0.
double PanStepLon(int zoom);
double PanStepLat(int zoom);

// The view centre's latitude stays within +-kCentreLatLimit degrees: web
// Mercator, which a static map uses, is infinite at the poles.
constexpr double kCentreLatLimit = 89.9;
// lat held within -kCentreLatLimit..kCentreLatLimit (degrees).
double ClampCentreLat(double lat);
// A longitude at or above 180 loses 360, one below -180 gains 360 (once:
// a value more than a turn outside stays outside). Degrees.
double WrapCentreLon(double lon);
