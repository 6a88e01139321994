// The shared palette of named colours. Defaults throughout the program are
// taken from here, so the values must not change.
//
// The colours are inline variables: each is constructed once, before any
// static object of a file that includes this header and is defined after it.
#pragma once

#include <wx/colour.h>

inline const wxColour PALETTE_BLACK(0, 0, 0);
inline const wxColour PALETTE_RED(255, 0, 0);
inline const wxColour PALETTE_DARK_RED(127, 0, 0);
inline const wxColour PALETTE_MEDIUM_RED(180, 0, 0);
inline const wxColour PALETTE_GREEN(0, 255, 0);
inline const wxColour PALETTE_DARK_GREEN(0, 127, 0);
inline const wxColour PALETTE_MEDIUM_GREEN(0, 180, 0);
inline const wxColour PALETTE_BLUE(0, 0, 255);
inline const wxColour PALETTE_LIGHT_BLUE(80, 80, 255);
inline const wxColour PALETTE_PALE_BLUE(127, 127, 255);
inline const wxColour PALETTE_DARK_BLUE(0, 0, 127);
inline const wxColour PALETTE_MEDIUM_BLUE(0, 0, 180);
inline const wxColour PALETTE_CYAN(0, 255, 255);
inline const wxColour PALETTE_MAGENTA(255, 0, 255);
inline const wxColour PALETTE_YELLOW(255, 255, 0);
inline const wxColour PALETTE_OLIVE(128, 128, 0);
inline const wxColour PALETTE_WHITE(255, 255, 255);
inline const wxColour PALETTE_NEAR_WHITE(250, 250, 250);
inline const wxColour PALETTE_LIGHT_BROWN(121, 86, 57);
inline const wxColour PALETTE_BROWN(150, 74, 0);
inline const wxColour PALETTE_DARK_BROWN(95, 67, 46);
inline const wxColour PALETTE_SILVER(192, 192, 192);
inline const wxColour PALETTE_GREY(128, 128, 128);
inline const wxColour PALETTE_DARK_GREY(64, 64, 64);
inline const wxColour PALETTE_ORANGE(255, 128, 0);
inline const wxColour PALETTE_VIOLET(140, 0, 255);
inline const wxColour PALETTE_MIDNIGHT_BLUE(26, 26, 112);
inline const wxColour PALETTE_NAVY(0, 0, 127);
inline const wxColour PALETTE_AZURE(0, 127, 255);
inline const wxColour PALETTE_SKY_BLUE(164, 214, 228);
inline const wxColour PALETTE_SPRING_GREEN(0, 255, 127);
inline const wxColour PALETTE_INDIGO(74, 0, 130);
inline const wxColour PALETTE_BLUE_VIOLET(138, 43, 227);
inline const wxColour PALETTE_RED_ORANGE(255, 64, 0);
inline const wxColour PALETTE_FUCHSIA(255, 0, 255);
inline const wxColour PALETTE_PURPLE(128, 0, 128);
inline const wxColour PALETTE_PINK(255, 191, 204);
inline const wxColour PALETTE_CRIMSON(220, 20, 60);
inline const wxColour PALETTE_CHARTREUSE(127, 255, 0);
inline const wxColour PALETTE_CHARTREUSE_2(127, 255, 0);
inline const wxColour PALETTE_FOREST_GREEN(34, 139, 34);
inline const wxColour PALETTE_LIME_GREEN(50, 205, 50);
inline const wxColour PALETTE_CHOCOLATE(210, 105, 30);
inline const wxColour PALETTE_GOLDENROD(218, 165, 32);
