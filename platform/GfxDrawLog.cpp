/*
 * Turns recorded device calls into text and searches the record by kind. DrawCall::describe starts
 * from the kind's name and adds the fields that matter for that kind, and DrawLog::dump joins
 * those lines in call order. Numbers go through cnum, so the text is the same under every locale
 * and can be compared in tests.
 */
#include "GfxDrawLog.h"

#include "CNumbers.h"

#include <initializer_list>
#include <string_view>

namespace gfx {

// The switch has no default, so compilers that check enum switches can warn when a new Kind lacks
// a name. The "?" is reached by a value outside the enum.
const char* DrawCallKindName(DrawCall::Kind k)
{
    switch (k) {
    case DrawCall::Kind::Clear: return "Clear";
    case DrawCall::Kind::BeginScene: return "BeginScene";
    case DrawCall::Kind::EndScene: return "EndScene";
    case DrawCall::Kind::Present: return "Present";
    case DrawCall::Kind::Reset: return "Reset";
    case DrawCall::Kind::SpriteBegin: return "SpriteBegin";
    case DrawCall::Kind::SpriteFlush: return "SpriteFlush";
    case DrawCall::Kind::SpriteEnd: return "SpriteEnd";
    case DrawCall::Kind::Sprite: return "Sprite";
    case DrawCall::Kind::LineBegin: return "LineBegin";
    case DrawCall::Kind::Line: return "Line";
    case DrawCall::Kind::LineEnd: return "LineEnd";
    case DrawCall::Kind::Text: return "Text";
    case DrawCall::Kind::AlphaTest: return "AlphaTest";
    case DrawCall::Kind::TextureCoordScale: return "TextureCoordScale";
    }
    return "?";
}

namespace {
// %g keeps six significant digits, which hides float noise: 0.1f prints as 0.1, while 1234567
// becomes 1.23457e+06.
std::string Num(double v) { return cnum::Format("%g", v); }
std::string Hex(uint32_t v)
{
    static const char* digits = "0123456789ABCDEF";
    std::string s = "#";
    // Takes four bits at a time from the top, so leading zeros stay: 0x00FF8000 gives #00FF8000.
    for (int i = 7; i >= 0; --i) s += digits[(v >> (i * 4)) & 0xF];
    return s;
}
// Appends the pieces in order. The texts are built this way rather than as
// "literal" + std::string chains: GCC 12 at -O3 inlines the insert behind
// such a chain and reports a false overlap (-Wrestrict) in it.
void Put(std::string& s, std::initializer_list<std::string_view> pieces)
{
    // The views may point at temporaries made in the caller's argument list. These live until the
    // call ends, so the pieces must be copied here and not kept.
    for (std::string_view p : pieces) s.append(p);
}
std::string Matrix(const Affine2D& m)
{
    std::string s = "[";
    // Order is xx yx xy yy x0 y0, so the identity prints as [1 0 0 1 0 0].
    Put(s, {Num(m.xx), " ", Num(m.yx), " ", Num(m.xy), " ", Num(m.yy), " ", Num(m.x0), " ",
            Num(m.y0), "]"});
    return s;
}
}  // namespace

std::string DrawCall::describe() const
{
    std::string s = DrawCallKindName(kind);
    switch (kind) {
    case Kind::Clear: Put(s, {" ", Hex(colour.argb)}); break;
    case Kind::Reset:
        Put(s, {" ", std::to_string(rect.width()), "x", std::to_string(rect.height())});
        break;
    case Kind::SpriteBegin: Put(s, {" flags=", std::to_string(flags)}); break;
    case Kind::Sprite:
        Put(s, {" ", textureName, " centre=(", Num(centre.x), ",", Num(centre.y), ") pos=(",
                Num(position.x), ",", Num(position.y), ") tint=", Hex(tint.argb), " m=",
                Matrix(transform)});
        break;
    case Kind::LineBegin: Put(s, {" width=", Num(width), antialias ? " aa" : ""}); break;
    case Kind::Line:
        Put(s, {" ", Hex(colour.argb), " width=", Num(width), antialias ? " aa" : ""});
        for (const Vec2& p : points) Put(s, {" (", Num(p.x), ",", Num(p.y), ")"});
        break;
    case Kind::Text:
        Put(s, {" \"", text, "\" fmt=", std::to_string(format), " rect=(", std::to_string(rect.left),
                ",", std::to_string(rect.top), ",", std::to_string(rect.right), ",",
                std::to_string(rect.bottom), ") ", Hex(colour.argb), " m=", Matrix(transform)});
        break;
    case Kind::AlphaTest: Put(s, {" ref=", std::to_string(alphaRef)}); break;
    case Kind::TextureCoordScale: Put(s, {" (", Num(centre.x), ",", Num(centre.y), ")"}); break;
    // Kinds without fields worth showing, such as Present or SpriteFlush, print as their bare
    // name.
    default: break;
    }
    return s;
}

size_t DrawLog::count(DrawCall::Kind k) const
{
    size_t n = 0;
    for (const DrawCall& c : calls)
        if (c.kind == k) ++n;
    return n;
}

// The pointers lead into `calls`, in call order. Adding to the log or clearing it can leave them
// dangling, so use them before the next logged call.
std::vector<const DrawCall*> DrawLog::of(DrawCall::Kind k) const
{
    std::vector<const DrawCall*> r;
    for (const DrawCall& c : calls)
        if (c.kind == k) r.push_back(&c);
    return r;
}

std::string DrawLog::dump() const
{
    std::string s;
    // Each line ends in a newline, the last one too; an empty log gives an empty string.
    for (const DrawCall& c : calls) Put(s, {c.describe(), "\n"});
    return s;
}

}  // namespace gfx
