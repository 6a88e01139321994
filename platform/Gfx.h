// The graphics layer the map view draws with, in one include.
//
//   Device        back buffer (RGB24) sized to the view, clear / beginScene /
//                 endScene / present, the last presented frame, alpha test
//                 and texture-coordinate scale, cooperative level and reset,
//                 a scriptable FaultScript, an injectable Clock and Sleeper
//                 (GfxDevice.h)
//   Texture       premultiplied levels with mip chain, stored size versus
//                 texture size, 16384 cap; PNG data decoded here
//                 (GfxTexture.h); every file format through GfxImageIO.h
//   Sprite        textures and text under an Affine2D, in window pixels or
//                 in object space (GfxSprite.h)
//   LineDrawer    polylines with width and antialiasing, clipped to the
//                 view (GfxLine.h)
//   Font          fonts from a FontDesc, measuring and drawing text with
//                 TextFormat bits (GfxFont.h)
//   DrawLog       every call, for tests (GfxDrawLog.h)
//   Result        result codes and ResultName (GfxTypes.h)
//
// Objects made on a device (Sprite, LineDrawer, Font) must be destroyed
// before it. Everything here is for one thread (the UI thread).
#pragma once

#include "GfxDevice.h"
#include "GfxDrawLog.h"
#include "GfxFont.h"
#include "GfxLine.h"
#include "GfxSprite.h"
#include "GfxTexture.h"
#include "GfxTypes.h"
