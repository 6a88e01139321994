// Helpers shared by the graphics-layer tests.
#pragma once

#include "GfxDevice.h"
#include "GfxTexture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace gfxtest {

// Makes textures with known pixels and devices of a given size, and compares packed 0xAARRGGBB
// pixels with expected colours. Tests pair the texture builders with the colour constants: a
// quadrant or solid fill gives exact values, and the comparison allows a tolerance for each
// channel.
inline std::string DataPath(const std::string& name) { return std::string(PBF_TEST_DATA_DIR) + "/gfx/" + name; }

struct Rgb {
    int r, g, b;
};

// Alpha is dropped, so 0xFFFFFF00 and 0x00FFFF00 both give (255, 255, 0).
inline Rgb ToRgb(uint32_t argb) { return Rgb{int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)}; }

// The tolerance is inclusive and applies to each channel separately: with tol 2, a wanted 255
// accepts 253 but not 252.
inline ::testing::AssertionResult Near(uint32_t actual, Rgb want, int tol)
{
    const Rgb a = ToRgb(actual);
    if (std::abs(a.r - want.r) <= tol && std::abs(a.g - want.g) <= tol && std::abs(a.b - want.b) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << a.r << "," << a.g << "," << a.b << ") want (" << want.r
                                         << "," << want.g << "," << want.b << ") +-" << tol;
}

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0}, kBlack{0, 0, 0},
    kWhite{255, 255, 255};

// 64 x 32 texture in quadrants: red NW, green NE, blue SW, yellow SE.
inline std::shared_ptr<gfx::Texture> QuadrantTexture(int w = 64, int h = 32, gfx::TextureOptions o = {})
{
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Halves round down, so an odd width of 5 gives two west columns and three east.
            const bool east = x >= w / 2, south = y >= h / 2;
            px[static_cast<size_t>(y) * w + x] = !south ? (east ? 0xFF00FF00u : 0xFFFF0000u)
                                                        : (east ? 0xFFFFFF00u : 0xFF0000FFu);
        }
    return gfx::Texture::fromArgb(px.data(), w, h, o, "quadrants");
}

inline std::shared_ptr<gfx::Texture> SolidTexture(int w, int h, uint32_t argb, const std::string& name = "solid")
{
    std::vector<uint32_t> px(static_cast<size_t>(w) * h, argb);
    return gfx::Texture::fromArgb(px.data(), w, h, {}, name);
}

// The result of create is passed on unchecked; test it for null before use.
inline std::unique_ptr<gfx::Device> MakeDevice(int w, int h, gfx::DeviceConfig cfg = {})
{
    gfx::PresentParams pp{w, h};
    return gfx::Device::create(pp, cfg);
}

}  // namespace gfxtest
