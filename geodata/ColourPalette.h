// The colour of a point record, and the shared palette of named colours.
// Defaults throughout the program are taken from the palette, so its values
// must not change.
#pragma once

#include <wx/colour.h>

#include <cstdint>

// A colour as records and lists hold it: red, green, blue and alpha, 8 bits
// each, packed in one word, or unset (as a default-made toolkit colour is
// not "ok"). A plain value: records are made, copied and read on worker
// threads, where a toolkit colour, whose data is shared through a count
// that is not atomic, must never go.
class PackedColour {
public:
    // Unset.
    constexpr PackedColour() = default;
    constexpr PackedColour(unsigned char red, unsigned char green, unsigned char blue,
                           unsigned char alpha = 255)
        : rgba_(std::uint32_t(red) | std::uint32_t(green) << 8 | std::uint32_t(blue) << 16 |
                std::uint32_t(alpha) << 24),
          ok_(true)
    {
    }
    // The channels of a toolkit colour (unset when it is not ok). Reads it
    // only: no reference is taken, so it is cheap; left implicit so that a
    // toolkit colour from a dialog or the settings can be given wherever a
    // record's colour is wanted.
    PackedColour(const wxColour& colour)
    {
        if (colour.IsOk()) *this = PackedColour(colour.Red(), colour.Green(), colour.Blue(), colour.Alpha());
    }

    // As wxColour::GetRGBA and SetRGBA: red in the lowest byte, alpha in the
    // highest.
    static constexpr PackedColour FromRGBA(std::uint32_t rgba)
    {
        PackedColour c;
        c.rgba_ = rgba;
        c.ok_ = true;
        return c;
    }
    constexpr std::uint32_t GetRGBA() const { return rgba_; }

    constexpr bool IsOk() const { return ok_; }
    // Channels of an unset colour are 0.
    constexpr unsigned char Red() const { return rgba_ & 0xFF; }
    constexpr unsigned char Green() const { return (rgba_ >> 8) & 0xFF; }
    constexpr unsigned char Blue() const { return (rgba_ >> 16) & 0xFF; }
    constexpr unsigned char Alpha() const { return (rgba_ >> 24) & 0xFF; }

    // As for toolkit colours: two unset colours are equal; an unset colour
    // equals no set one; set ones compare all four channels.
    friend constexpr bool operator==(PackedColour a, PackedColour b)
    {
        return a.ok_ == b.ok_ && a.rgba_ == b.rgba_;
    }

private:
    std::uint32_t rgba_ = 0;  // 0 while unset
    bool ok_ = false;
};

// A toolkit colour of the same channels (not ok when unset), for dialogs and
// the settings: made on the UI thread only.
inline wxColour ToWxColour(PackedColour colour)
{
    if (!colour.IsOk()) return wxColour();
    return wxColour(colour.Red(), colour.Green(), colour.Blue(), colour.Alpha());
}

inline constexpr PackedColour PALETTE_BLACK(0, 0, 0);
inline constexpr PackedColour PALETTE_RED(255, 0, 0);
inline constexpr PackedColour PALETTE_DARK_RED(127, 0, 0);
inline constexpr PackedColour PALETTE_MEDIUM_RED(180, 0, 0);
inline constexpr PackedColour PALETTE_GREEN(0, 255, 0);
inline constexpr PackedColour PALETTE_DARK_GREEN(0, 127, 0);
inline constexpr PackedColour PALETTE_MEDIUM_GREEN(0, 180, 0);
inline constexpr PackedColour PALETTE_BLUE(0, 0, 255);
inline constexpr PackedColour PALETTE_LIGHT_BLUE(80, 80, 255);
inline constexpr PackedColour PALETTE_PALE_BLUE(127, 127, 255);
inline constexpr PackedColour PALETTE_DARK_BLUE(0, 0, 127);
inline constexpr PackedColour PALETTE_MEDIUM_BLUE(0, 0, 180);
inline constexpr PackedColour PALETTE_CYAN(0, 255, 255);
inline constexpr PackedColour PALETTE_MAGENTA(255, 0, 255);
inline constexpr PackedColour PALETTE_YELLOW(255, 255, 0);
inline constexpr PackedColour PALETTE_OLIVE(128, 128, 0);
inline constexpr PackedColour PALETTE_WHITE(255, 255, 255);
inline constexpr PackedColour PALETTE_NEAR_WHITE(250, 250, 250);
inline constexpr PackedColour PALETTE_LIGHT_BROWN(121, 86, 57);
inline constexpr PackedColour PALETTE_BROWN(150, 74, 0);
inline constexpr PackedColour PALETTE_DARK_BROWN(95, 67, 46);
inline constexpr PackedColour PALETTE_SILVER(192, 192, 192);
inline constexpr PackedColour PALETTE_GREY(128, 128, 128);
inline constexpr PackedColour PALETTE_DARK_GREY(64, 64, 64);
inline constexpr PackedColour PALETTE_ORANGE(255, 128, 0);
inline constexpr PackedColour PALETTE_VIOLET(140, 0, 255);
inline constexpr PackedColour PALETTE_MIDNIGHT_BLUE(26, 26, 112);
inline constexpr PackedColour PALETTE_NAVY(0, 0, 127);
inline constexpr PackedColour PALETTE_AZURE(0, 127, 255);
inline constexpr PackedColour PALETTE_SKY_BLUE(164, 214, 228);
inline constexpr PackedColour PALETTE_SPRING_GREEN(0, 255, 127);
inline constexpr PackedColour PALETTE_INDIGO(74, 0, 130);
inline constexpr PackedColour PALETTE_BLUE_VIOLET(138, 43, 227);
inline constexpr PackedColour PALETTE_RED_ORANGE(255, 64, 0);
inline constexpr PackedColour PALETTE_FUCHSIA(255, 0, 255);
inline constexpr PackedColour PALETTE_PURPLE(128, 0, 128);
inline constexpr PackedColour PALETTE_PINK(255, 191, 204);
inline constexpr PackedColour PALETTE_CRIMSON(220, 20, 60);
inline constexpr PackedColour PALETTE_CHARTREUSE(127, 255, 0);
inline constexpr PackedColour PALETTE_CHARTREUSE_2(127, 255, 0);
inline constexpr PackedColour PALETTE_FOREST_GREEN(34, 139, 34);
inline constexpr PackedColour PALETTE_LIME_GREEN(50, 205, 50);
inline constexpr PackedColour PALETTE_CHOCOLATE(210, 105, 30);
inline constexpr PackedColour PALETTE_GOLDENROD(218, 165, 32);
