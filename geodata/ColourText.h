// Colours written as text, as GeoJSON "stroke" and "color" properties hold
// them. Plain C++ with a constant name table: the point-list reader parses
// them on its own thread, where the toolkit's colour database (built lazily,
// unguarded) must not be used.
#pragma once

#include "ColourPalette.h"

#include <string_view>

// The colour the text gives, or an unset colour when it gives none. White
// space around the text is ignored. Accepted:
// - "#" and 3, 4, 6, 8, 9 or 12 hexadecimal digits in either case: RGB,
//   RGBA, RRGGBB, RRGGBBAA (one digit d counts as dd), RRRGGGBBB and
//   RRRRGGGGBBBB (a channel's first two digits count); alpha 255 when not
//   given;
// - rgb(r, g, b) and rgba(r, g, b, a), the name in any case, either of them
//   with three or four values (blanks allowed between the parts): a channel
//   a number 0 to 255 or a percentage, alpha a number 0 to 1 or a
//   percentage, rounded to the nearest step and held within range; numbers
//   in C notation ("12", "12.5", "1e2"), whatever the locale;
// - the CSS named colours and X11's (with its numbered shades such as
//   "gray50" or "SteelBlue3"), in any case, blanks inside ignored
//   ("Light Sky Blue").
PackedColour ParseColourText(std::string_view text);
