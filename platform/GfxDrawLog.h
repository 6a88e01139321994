// A log of every call that reaches the device, so that a renderer can be
// tested call by call. Attach one with Device::setDrawLog, or create the
// device with BackEnd::RecordingOnly to log without drawing pixels.
#pragma once

#include "GfxTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gfx {

struct DrawCall {
    enum class Kind {
        Clear,          // colour
        BeginScene,
        EndScene,
        Present,
        Reset,          // rect = (0, 0, width, height) after the reset
        SpriteBegin,    // flags
        SpriteFlush,
        SpriteEnd,
        Sprite,         // texture*, transform, centre, position, tint, flags, rect (source), alphaRef
        LineBegin,      // width, antialias
        Line,           // points (as given), width, antialias, colour
        LineEnd,
        Text,           // text, format, rect (after measuring when CalcRect), colour, transform, fontFace, fontHeight, result
        AlphaTest,      // alphaRef (-1 = off)
        TextureCoordScale,  // centre = (su, sv)
    };

    Kind kind = Kind::Clear;
    // Lines.
    std::vector<Vec2> points;
    float width = 0.0f;
    bool antialias = false;
    // Lines, texts and clears.
    Colour colour;
    // Sprites.
    std::string textureName;
    uint64_t textureId = 0;
    Vec2 centre;
    Vec2 position;
    Colour tint;
    unsigned flags = 0;
    int alphaRef = -1;
    // Sprites and texts: the sprite's transform at the call.
    Affine2D transform;
    // Texts.
    std::string text;
    unsigned format = 0;
    IntRect rect;
    std::string fontFace;
    int fontHeight = 0;
    int result = 0;

    // One line of readable text, for failure messages and dumps.
    std::string describe() const;
};

class DrawLog {
public:
    std::vector<DrawCall> calls;

    void clear() { calls.clear(); }
    void add(DrawCall c) { calls.push_back(std::move(c)); }
    size_t count(DrawCall::Kind k) const;
    std::vector<const DrawCall*> of(DrawCall::Kind k) const;
    // Every call described, one per line.
    std::string dump() const;
};

const char* DrawCallKindName(DrawCall::Kind k);

}  // namespace gfx
