// Textures: every file format, the size rules, the mip chain, the built-in
// pictures, and saving frames in every format.
#include "BuiltinResources.h"
#include "GfxImageIO.h"
#include "GfxSprite.h"
#include "GfxTestUtil.h"
#include "common/ChildProcess.h"
#include "common/LogCapture.h"

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace gfx;
using namespace gfxtest;

namespace {

// One run of the parameterised test below. The tolerance goes to Near as the allowed difference
// per colour, so a lossless file has 0 and must match exactly.
struct FormatCase {
    const char* file;
    ImageFileFormat format;
    int tolerance;  // JPEG is lossy
};

// Holds no state of its own. The body below runs once for each FormatCase listed in the
// instantiation, so another file with the same 64 x 32 quadrants needs just one more row there.
class TextureFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(TextureFormats, LoadsQuadrantsWithStoredSize)
{
    const FormatCase& c = GetParam();
    // Opened before the load, so that the check at the end covers whatever the loader logs while
    // it works.
    LogCapture log;
    std::shared_ptr<Texture> tex;
    ImageInfo info;
    ASSERT_EQ(LoadTextureFromFile(DataPath(c.file), {}, &tex, &info), Result::Ok) << c.file;
    ASSERT_TRUE(tex);
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 32);
    EXPECT_EQ(info.format, c.format);
    // With default options the texture has the size of the stored image, so width() and
    // imageWidth() agree here. SizeRules has the cases where scaling makes them differ.
    EXPECT_EQ(tex->width(), 64);
    EXPECT_EQ(tex->height(), 32);
    EXPECT_EQ(tex->imageWidth(), 64);
    EXPECT_EQ(tex->imageHeight(), 32);
    EXPECT_EQ(tex->name(), c.file);
    EXPECT_TRUE(tex->opaque());
    // Quadrant centres (the 8-bit BMP's last row is a grey ramp).
    EXPECT_TRUE(Near(tex->texel(0, 8, 8), kRed, c.tolerance));
    // Each quadrant is 32 x 16, so x = 48 and y = 24 lie well inside the right and lower halves. A
    // loader that took the rows in the wrong order would swap red with blue and green with yellow,
    // which is what the bottom-up and top-down files are able to show.
    EXPECT_TRUE(Near(tex->texel(0, 48, 8), kGreen, c.tolerance));
    EXPECT_TRUE(Near(tex->texel(0, 8, 24), kBlue, c.tolerance));
    EXPECT_TRUE(Near(tex->texel(0, 48, 24), kYellow, c.tolerance));
    EXPECT_TRUE(log.Records().empty()) << log.Dump();
}

INSTANTIATE_TEST_SUITE_P(AllFormats, TextureFormats,
                         ::testing::Values(FormatCase{"quadrants.png", ImageFileFormat::Png, 0},
                                           FormatCase{"quadrants.jpg", ImageFileFormat::Jpeg, 12},
                                           FormatCase{"quadrants-24bit.bmp", ImageFileFormat::Bmp, 0},
                                           FormatCase{"quadrants-8bit.bmp", ImageFileFormat::Bmp, 0},
                                           FormatCase{"quadrants-8bit-rle.bmp", ImageFileFormat::Bmp, 0},
                                           FormatCase{"quadrants.tga", ImageFileFormat::Tga, 0},
                                           FormatCase{"quadrants-rle.tga", ImageFileFormat::Tga, 0},
                                           FormatCase{"quadrants-topdown.tga", ImageFileFormat::Tga, 0}));

TEST(Texture, AlphaChannelsOfPngAndTga)
{
    // Both files carry the same alpha layout: full at the top left, about half at the top right,
    // none at the bottom left. Texels are ARGB with alpha in the top byte, hence the shift by 24.
    for (const char* file : {"alpha.png", "alpha.tga"}) {
        std::shared_ptr<Texture> tex;
        ASSERT_EQ(LoadTextureFromFile(DataPath(file), {}, &tex), Result::Ok) << file;
        EXPECT_FALSE(tex->opaque()) << file;
        EXPECT_EQ(tex->texel(0, 8, 8) >> 24, 255u) << file;
        EXPECT_NEAR(double(tex->texel(0, 48, 8) >> 24), 128.0, 1.0) << file;
        EXPECT_EQ(tex->texel(0, 8, 24) >> 24, 0u) << file;
        // Straight colour survives premultiplication at half alpha.
        EXPECT_TRUE(Near(tex->texel(0, 48, 8), kGreen, 2)) << file;
    }
}

TEST(Texture, FailuresAreReportedWithoutLogging)
{
    struct Case {
        std::string path;
        Result want;
    };
    // Each path is tried with a full load and with a read of the info alone, and both must give
    // the same result. That includes the cut PNG, which the info read must not accept either.
    const Case cases[] = {
        {DataPath("no-such-file.png"), Result::FileNotFound},
        {DataPath(""), Result::FileNotFound},  // a folder
        {DataPath("not-an-image.png"), Result::InvalidData},
        {DataPath("truncated-png.png"), Result::InvalidData},
    };
    for (const Case& c : cases) {
        LogCapture log;
        std::shared_ptr<Texture> tex;
        ImageInfo info;
        EXPECT_EQ(LoadTextureFromFile(c.path, {}, &tex, &info), c.want) << c.path;
        EXPECT_FALSE(tex) << c.path;
        EXPECT_EQ(ReadImageInfoFromFile(c.path, &info), c.want) << c.path;
        EXPECT_TRUE(log.Records().empty()) << c.path << "\n" << log.Dump();
    }
    // The names are compared as characters, not as pointers. ResultNames further down covers the
    // other codes.
    EXPECT_STREQ(ResultName(Result::FileNotFound), "FILE_NOT_FOUND");
    EXPECT_STREQ(ResultName(Result::InvalidData), "INVALID_DATA");
}

// An image of more pixels than the decoder holds is refused from its
// header, in every format, with its stored size; one within the limit is
// left to the decoder (these headers have no pixels: InvalidData).
TEST(Texture, ImagesTooLargeAreRefusedFromTheirHeader)
{
    // PNG stores its numbers high byte first. Each char() keeps the low eight bits of the shifted
    // value: 30000 is 0x7530 and becomes 00 00 75 30.
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    // BMP and TGA store the low byte first. Anything above 16 bits is dropped here, so sizes
    // written through le16 must not exceed 65535.
    auto le16 = [](uint32_t v) { return std::string{char(v), char(v >> 8)}; };
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    // The signature and one IHDR chunk, whose length of 13 is two 4-byte sizes plus 5 more bytes.
    // Strings holding zero bytes are built with an explicit length, since otherwise they would end
    // at the first zero. The chunk's CRC is written as 0 and no image data follows.
    auto png = [&](uint32_t w, uint32_t h) {
        return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) +
               std::string("\x08\x02\0\0\0", 5) + be32(0);
    };
    // A 14-byte file header and a 40-byte info header, which together give the data offset of 54.
    // The height is signed because a negative one marks rows stored top-down; the cast keeps its
    // bit pattern.
    auto bmp = [&](uint32_t w, int32_t h) {
        return "BM" + le32(0) + le32(0) + le32(54) + le32(40) + le32(w) + le32(static_cast<uint32_t>(h)) + le16(1) +
               le16(24) + std::string(24, '\0');
    };
    // The older info header has 12 bytes and 16-bit sizes, so the data offset is 14 + 12 = 26.
    auto bmpCore = [&](uint32_t w, uint32_t h) {
        return "BM" + le32(0) + le32(0) + le32(26) + le32(12) + le16(w) + le16(h) + le16(1) + le16(24);
    };
    // The parts add up to the 18 bytes of a TGA header: 3 + 9 + 2 + 2 + 2. The format has no
    // signature at its start, so it has to be recognised from the fields themselves.
    auto tga = [&](uint32_t w, uint32_t h) {
        return std::string("\0\0\x02", 3) + std::string(9, '\0') + le16(w) + le16(h) + std::string("\x18\x20", 2);
    };
    // JPEG stores the height before the width, each high byte first. Swapping them would go
    // unnoticed with the square case below.
    auto jpeg = [&](uint32_t w, uint32_t h) {
        return std::string("\xFF\xD8\xFF\xC0\0\x11\x08", 7) + char(h >> 8) + char(h) + char(w >> 8) + char(w) +
               std::string("\x03\x01\x11\0\x02\x11\x01\x03\x11\x01\xFF\xD9", 12);
    };
    // The width and height are what the header reader must report, so they are positive even where
    // the data holds a negative height.
    struct Case {
        const char* what;
        std::string data;
        ImageFileFormat format;
        int width, height;
        Result want;
    };
    // The 60000 and 65535 squares have 3600000000 and 4294836225 pixels, more than a signed 32-bit
    // int can hold. A count kept in one would overflow and could slip under the limit.
    const Case cases[] = {
        {"PNG 30000 x 30000", png(30000, 30000), ImageFileFormat::Png, 30000, 30000, Result::OutOfMemory},
        {"PNG 26755 x 26755", png(26755, 26755), ImageFileFormat::Png, 26755, 26755, Result::OutOfMemory},
        {"PNG 64 x 32", png(64, 32), ImageFileFormat::Png, 64, 32, Result::InvalidData},
        {"JPEG 60000 x 60000", jpeg(60000, 60000), ImageFileFormat::Jpeg, 60000, 60000, Result::OutOfMemory},
        {"BMP 40000 x 20000, top-down", bmp(40000, -20000), ImageFileFormat::Bmp, 40000, 20000, Result::OutOfMemory},
        {"BMP 40000 x 20000", bmp(40000, 20000), ImageFileFormat::Bmp, 40000, 20000, Result::OutOfMemory},
        {"BMP, old header, 64 x 32", bmpCore(64, 32), ImageFileFormat::Bmp, 64, 32, Result::InvalidData},
        {"TGA 65535 x 65535", tga(65535, 65535), ImageFileFormat::Tga, 65535, 65535, Result::OutOfMemory},
    };
    // The rows above rest on this value. 26755 x 26755 is 715830025, only 2143 pixels over it,
    // while 26754 x 26754 is 715776516 and would fit. If the limit changes, that row has to move
    // with it.
    EXPECT_EQ(kMaxImagePixels, 715827882);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int w = 0, h = 0;
        // The header reader gives the size even for images that are then refused. It must succeed
        // before the results of the load below can be tied to the size limit.
        ASSERT_TRUE(ImageHeaderSize(c.data.data(), c.data.size(), &w, &h));
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        LogCapture log;
        std::shared_ptr<Texture> tex;
        ImageInfo info;
        EXPECT_EQ(LoadTextureFromMemory(c.data.data(), c.data.size(), {}, "t", &tex, &info), c.want);
        EXPECT_FALSE(tex);
        ImageInfo read;
        EXPECT_EQ(ReadImageInfoFromMemory(c.data.data(), c.data.size(), &read), c.want);
        // The stored size is checked just for refused images, where a caller can use it to say how
        // large the picture was. For InvalidData nothing about the info is required here.
        if (c.want == Result::OutOfMemory) {
            for (const ImageInfo& i : {info, read}) {
                EXPECT_EQ(i.width, c.width);
                EXPECT_EQ(i.height, c.height);
                EXPECT_EQ(i.format, c.format);
            }
        }
        EXPECT_TRUE(log.Records().empty()) << log.Dump();
    }
    const std::string text = "not an image";
    // Text matches none of the known headers, so the answer is false, and the size pointers may be
    // null in that case.
    EXPECT_FALSE(ImageHeaderSize(text.data(), text.size(), nullptr, nullptr));
}

TEST(Texture, ResultNames)
{
    const std::pair<Result, const char*> names[] = {
        {Result::Ok, "OK"},
        {Result::InvalidCall, "INVALID_CALL"},
        {Result::UnsupportedFormat, "UNSUPPORTED_FORMAT"},
        {Result::OutOfMemory, "OUT_OF_MEMORY"},
        {Result::DeviceLost, "DEVICE_LOST"},
        {Result::DeviceNotReset, "DEVICE_NOT_RESET"},
        {Result::DriverInternalError, "DRIVER_INTERNAL_ERROR"},
        {Result::NotAvailable, "NOT_AVAILABLE"},
        {Result::WriteFailed, "WRITE_FAILED"},
    };
    for (const auto& [r, name] : names) EXPECT_STREQ(ResultName(r), name);
    // A code without a name gives an empty string and not a null pointer: EXPECT_STREQ tells the
    // two apart.
    EXPECT_STREQ(ResultName(static_cast<Result>(-12345)), "");
    EXPECT_STREQ(ResultName(static_cast<Result>(7)), "");
}

TEST(Texture, SizeRules)
{
    struct Case {
        int w, h;
        TextureOptions opt;
        int texW, texH;
    };
    TextureOptions pow2;
    pow2.size = TextureSize::PowerOfTwo;
    TextureOptions cap64;
    cap64.maxSide = 64;
    TextureOptions pow2cap;
    pow2cap.size = TextureSize::PowerOfTwo;
    pow2cap.maxSide = 1000;
    // The cap scales both sides by one factor. For 20000 x 4 it is 16384 / 20000 = 0.8192, and 4 x
    // 0.8192 = 3.28 gives 3. In the last row 1024 would still exceed 1000, so the longer side
    // drops to 512.
    const Case cases[] = {
        {640, 320, {}, 640, 320},           // own size, not a power of two
        {20000, 4, {}, 16384, 3},           // over the cap: scaled down, aspect kept
        {5, 20000, {}, 4, 16384},
        {200, 100, cap64, 64, 32},
        {64, 32, cap64, 64, 32},
        {640, 320, pow2, 1024, 512},
        {1, 1, pow2, 1, 1},
        {1500, 700, pow2cap, 512, 256},     // rounded up to 2048x1024, capped to fit 1000
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> px(static_cast<size_t>(c.w) * c.h, 0xFF336699u);
        TextureOptions o = c.opt;
        // Without a mip chain the texture has just its base level, which levelCount() confirms,
        // and the largest cases don't build levels that nothing here looks at.
        o.mipChain = false;
        // Starts as a failure, so that Ok afterwards shows that fromArgb wrote the result itself.
        Result r = Result::InvalidCall;
        auto t = Texture::fromArgb(px.data(), c.w, c.h, o, "t", &r);
        ASSERT_TRUE(t) << c.w << "x" << c.h;
        EXPECT_EQ(r, Result::Ok);
        EXPECT_EQ(t->width(), c.texW) << c.w << "x" << c.h;
        EXPECT_EQ(t->height(), c.texH) << c.w << "x" << c.h;
        EXPECT_EQ(t->imageWidth(), c.w);
        EXPECT_EQ(t->imageHeight(), c.h);
        EXPECT_EQ(t->levelCount(), 1);
        // Scaling keeps a flat colour flat.
        EXPECT_EQ(t->texel(0, t->width() - 1, t->height() - 1), 0xFF336699u);
    }
    Result r = Result::Ok;
    EXPECT_FALSE(Texture::fromArgb(nullptr, 4, 4, {}, "x", &r));
    EXPECT_EQ(r, Result::InvalidCall);
    uint32_t one = 0;
    // The pointer is valid this time, which leaves the zero width as the reason for the refusal.
    EXPECT_FALSE(Texture::fromArgb(&one, 0, 1, {}, "x", &r));
    EXPECT_EQ(r, Result::InvalidCall);
}

TEST(Texture, DownscaledImageAveragesItsQuadrants)
{
    // A 128 x 64 quadrant image capped to 64 x 32: each quadrant stays pure
    // away from the borders, and the borders mix neighbours.
    TextureOptions o;
    // The cap halves both sides, so texel (10, 10) comes from around (20, 20) in the red 64 x 32
    // quadrant and (50, 25) from around (100, 50) in the yellow one. Both are far enough from a
    // border for a tolerance of 0.
    o.maxSide = 64;
    auto t = QuadrantTexture(128, 64, o);
    ASSERT_EQ(t->width(), 64);
    EXPECT_TRUE(Near(t->texel(0, 10, 10), kRed, 0));
    EXPECT_TRUE(Near(t->texel(0, 50, 25), kYellow, 0));
}

TEST(Texture, MipChainHalvesDownToOneTexel)
{
    auto t = QuadrantTexture(64, 32);
    // Seven levels because the longer side decides: 64 halves six times before it reaches 1. The
    // height is already 1 at level 5 and stays there while the width goes from 2 to 1.
    ASSERT_EQ(t->levelCount(), 7);
    const int sizes[7][2] = {{64, 32}, {32, 16}, {16, 8}, {8, 4}, {4, 2}, {2, 1}, {1, 1}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(t->levelWidth(i), sizes[i][0]);
        EXPECT_EQ(t->levelHeight(i), sizes[i][1]);
    }
    // Level 4 (4 x 2) still has one quadrant per texel pair.
    EXPECT_TRUE(Near(t->texel(4, 0, 0), kRed, 0));
    EXPECT_TRUE(Near(t->texel(4, 3, 1), kYellow, 0));
    // The last level is the mean of the four colours: (510/4, 510/4, 255/4).
    EXPECT_TRUE(Near(t->texel(6, 0, 0), Rgb{128, 128, 64}, 1));
    // Odd sizes: 5 x 3 gives 2 x 1 then 1 x 1.
    auto odd = SolidTexture(5, 3, 0xFF808080u);
    ASSERT_EQ(odd->levelCount(), 3);
    // Halving rounds down: 5 / 2 gives 2 and 3 / 2 gives 1. The grey must come through unchanged,
    // so the leftover column and row may not pull in values from outside the image.
    EXPECT_EQ(odd->levelWidth(1), 2);
    EXPECT_EQ(odd->levelHeight(1), 1);
    EXPECT_EQ(odd->texel(2, 0, 0), 0xFF808080u);
}

TEST(Texture, BuiltInPicturesDecodeWithTheirSizes)
{
    struct Pic {
        const char* name;
        int w, h;
    };
    const Pic pics[] = {{"defaultmap", 640, 320}, {"marker", 30, 30},      {"circle1", 32, 32},
                        {"arrow1", 32, 32},       {"satellite1", 200, 200}, {"WHITEBOX", 10, 10},
                        {"dragcursor", 22, 23},   {"programicon", 32, 32},  {"programiconbmp", 32, 32},
                        {"aboutback", 33, 211},   {"kestrella", 60, 62},    {"up", 30, 30},
                        {"down", 30, 30},         {"left", 30, 30},         {"right", 30, 30},
                        {"plus", 30, 30},         {"minus", 30, 30}};
    for (const Pic& p : pics) {
        // A resource converts to false when the name is unknown, so this stops before its data and
        // size are handed to the decoder.
        res::Resource r = res::Find(p.name);
        ASSERT_TRUE(r) << p.name;
        ImageInfo info;
        Result result = Result::InvalidCall;
        auto t = Texture::fromPngData(r.data, r.size, {}, p.name, &result, &info);
        ASSERT_TRUE(t) << p.name << " " << ResultName(result);
        EXPECT_EQ(info.width, p.w) << p.name;
        EXPECT_EQ(info.height, p.h) << p.name;
        EXPECT_EQ(info.format, ImageFileFormat::Png);
        EXPECT_EQ(t->width(), p.w);
    }
    EXPECT_FALSE(res::Find("no such picture"));
    EXPECT_FALSE(res::Find("whitebox"));  // names are case-sensitive
    // The arrow points north: its top row has opaque texels, its bottom row
    // centre holds the shaft.
    res::Resource arrow = res::Find("arrow1");
    auto t = Texture::fromPngData(arrow.data, arrow.size, {}, "arrow1");
    // The middle column is tested near the top for the arrow's tip, and column 3 near both ends
    // for clear corners. The tip needs only more than half alpha, which leaves room for softened
    // edges.
    EXPECT_GT(t->texel(0, 15, 3) >> 24, 128u);
    EXPECT_EQ(t->texel(0, 3, 3) >> 24, 0u);
    EXPECT_EQ(t->texel(0, 3, 28) >> 24, 0u);
    // The world picture has north up: the top row is polar (bright, or the
    // fallback's dark ocean), and the embedded data also loads through the
    // general loader.
    std::shared_ptr<Texture> viaWx;
    res::Resource map = res::Find("defaultmap");
    EXPECT_EQ(LoadTextureFromMemory(map.data, map.size, {}, "defaultmap", &viaWx), Result::Ok);
    EXPECT_EQ(viaWx->width(), 640);
}

TEST(Texture, PngDecoderRejectsBadData)
{
    // The signature is genuine, so the data passes a check of the first eight bytes and has to be
    // rejected at the chunks that should follow.
    const unsigned char junk[] = "\x89PNG\r\n\x1a\nthis is not a png";
    Result r = Result::Ok;
    EXPECT_FALSE(Texture::fromPngData(junk, sizeof junk, {}, "junk", &r));
    EXPECT_EQ(r, Result::InvalidData);
    // Three bytes are fewer than the signature itself, so the length has to be respected before
    // the bytes are compared.
    EXPECT_FALSE(Texture::fromPngData(junk, 3, {}, "junk", &r));
    EXPECT_EQ(r, Result::InvalidData);
}

// ------------------------------------------------------------ saving frames

class SaveFrameTest : public ::testing::Test {
protected:
    // CreateTempFileName picks a unique name by creating a file, which must be removed before a
    // folder can take its place. If the folder can't be made, the fatal failure in SetUp keeps the
    // test body from running.
    void SetUp() override
    {
        dir = wxFileName::CreateTempFileName("gfxsave");
        wxRemoveFile(dir);
        ASSERT_TRUE(wxFileName::Mkdir(dir));
    }
    // Recursive, because the tests leave images, links and subfolders behind.
    void TearDown() override { wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE); }
    // Each test gets a fixture object and so a folder of its own, which lets the tests count all
    // files in it.
    wxString dir;
};

TEST_F(SaveFrameTest, EveryFormatSavesAndReloads)
{
    auto dev = MakeDevice(64, 32);
    auto tex = QuadrantTexture();
    Sprite sprite(*dev);
    dev->clear(Colour::black());
    sprite.begin(SpriteAlphaBlend);
    sprite.draw(*tex, nullptr, {0, 0}, {0, 0}, Colour::white());
    sprite.end();
    // presentedFrame() is empty until the first present(), so the drawing has to be finished and
    // presented before the view is taken.
    ASSERT_EQ(dev->present(), Result::Ok);
    const FrameView frame = dev->presentedFrame();

    struct Case {
        const char* ext;
        ImageFileFormat format;
        int tolerance;
    };
    // The upper-case "JPG" also checks that extensions are matched without regard to case.
    const Case cases[] = {{"png", ImageFileFormat::Png, 0},
                          {"JPG", ImageFileFormat::Jpeg, 16},
                          {"bmp", ImageFileFormat::Bmp, 0},
                          {"tga", ImageFileFormat::Tga, 0}};
    for (const Case& c : cases) {
        ASSERT_EQ(ImageFormatFromExtension(c.ext), c.format);
        const wxString path = dir + "/frame." + c.ext;
        ASSERT_EQ(SaveFrame(frame, path, c.format), Result::Ok) << c.ext;
        std::shared_ptr<Texture> back;
        ImageInfo info;
        ASSERT_EQ(LoadTextureFromFile(path, {}, &back, &info), Result::Ok) << c.ext;
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(back->width(), 64);
        EXPECT_EQ(back->height(), 32);
        // Collects the largest difference of any channel, so that each format gives one result.
        // For JPEG, columns 30 to 34 and rows 14 to 18 are left out, which covers the borders at x
        // = 32 and y = 16.
        int worst = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                // Skip the edges between quadrants, where JPEG rings.
                if (c.tolerance && (std::abs(x - 32) < 3 || std::abs(y - 16) < 3)) continue;
                const Rgb a = ToRgb(back->texel(0, x, y)), b = ToRgb(frame.pixel(x, y));
                worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            }
        EXPECT_LE(worst, c.tolerance) << c.ext;
    }
    // Nothing but the four images is left in the folder.
    wxArrayString files;
    // Hidden files are included so that a leftover temporary file with a leading dot would be
    // counted too.
    wxDir::GetAllFiles(dir, &files, wxString(), wxDIR_FILES | wxDIR_HIDDEN);
    EXPECT_EQ(files.size(), 4u);
}

TEST_F(SaveFrameTest, ALinkStaysALinkAndAReplacedFileKeepsItsMode)
{
    auto dev = MakeDevice(16, 8);
    dev->clear(Colour::white());
    ASSERT_EQ(dev->present(), Result::Ok);
    const FrameView frame = dev->presentedFrame();

    // Saved through a relative link in another folder.
    ASSERT_TRUE(wxFileName::Mkdir(dir + "/real"));
    const wxString real = dir + "/real/view.png";
    ASSERT_EQ(SaveFrame(frame, real, ImageFileFormat::Png), Result::Ok);
    // 0640 differs from the 0644 that a new file gets under the common umask, so a file replaced
    // without copying its mode would be noticed.
    ASSERT_EQ(chmod(real.fn_str(), 0640), 0);
    const wxString link = dir + "/view.png";
    // A relative target counts from the link's own folder, not from the working directory. The
    // save has to resolve it the same way to reach real/view.png.
    ASSERT_EQ(symlink("real/view.png", link.fn_str()), 0);
    dev->clear(Colour::black());
    ASSERT_EQ(dev->present(), Result::Ok);
    ASSERT_EQ(SaveFrame(dev->presentedFrame(), link, ImageFileFormat::Png), Result::Ok);

    struct stat st;
    // lstat looks at the link itself, while stat below follows it. A save that renamed its file
    // over the link would turn it into a regular file and fail here.
    ASSERT_EQ(lstat(link.fn_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(real.fn_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    std::shared_ptr<Texture> back;
    ASSERT_EQ(LoadTextureFromFile(real, {}, &back), Result::Ok);
    EXPECT_EQ(ToRgb(back->texel(0, 3, 3)).r, 0);  // the black frame, not the white one

    // A new file gets the usual mode for the umask.
    const mode_t mask = umask(022);
    ASSERT_EQ(SaveFrame(frame, dir + "/new.bmp", ImageFileFormat::Bmp), Result::Ok);
    umask(mask);
    ASSERT_EQ(stat((dir + "/new.bmp").fn_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(SaveFrameTest, ExtensionsAndFailures)
{
    // Only "jpg" is known for JPEG; the longer spelling is not an alias.
    EXPECT_EQ(ImageFormatFromExtension("jpeg"), ImageFileFormat::Unknown);
    EXPECT_EQ(ImageFormatFromExtension("gif"), ImageFileFormat::Unknown);
    EXPECT_EQ(ImageFormatFromExtension(""), ImageFileFormat::Unknown);
    EXPECT_EQ(ImageFormatFromExtension("TGA"), ImageFileFormat::Tga);

    auto dev = MakeDevice(8, 8);
    EXPECT_TRUE(dev->presentedFrame().empty());
    // Bad arguments, here an empty frame and below an unknown format, give InvalidCall. Trouble
    // with the disk gives WriteFailed, so a caller can tell the two apart.
    EXPECT_EQ(SaveFrame(dev->presentedFrame(), dir + "/x.png", ImageFileFormat::Png), Result::InvalidCall);
    ASSERT_EQ(dev->present(), Result::Ok);
    EXPECT_EQ(SaveFrame(dev->presentedFrame(), dir + "/x.gif", ImageFileFormat::Unknown), Result::InvalidCall);
    LogCapture log;
    EXPECT_EQ(SaveFrame(dev->presentedFrame(), dir + "/missing/x.png", ImageFileFormat::Png), Result::WriteFailed);
    EXPECT_EQ(SaveFrame(dev->presentedFrame(), dir + "/missing/x.tga", ImageFileFormat::Tga), Result::WriteFailed);
    EXPECT_TRUE(log.Records().empty()) << log.Dump();

    // A failed save leaves an existing file alone: the target is a folder.
    const wxString folder = dir + "/taken.png";
    ASSERT_TRUE(wxFileName::Mkdir(folder));
    EXPECT_EQ(SaveFrame(dev->presentedFrame(), folder, ImageFileFormat::Png), Result::WriteFailed);
    EXPECT_TRUE(wxFileName::DirExists(folder));
    // Replacing a file leaves no temporary file behind.
    const wxString kept = dir + "/kept.tga";
    {
        // The inner scope closes the file, and with that flushes it, before the save replaces it.
        wxFFile f(kept, "w");
        ASSERT_TRUE(f.IsOpened());
        f.Write(wxString("old"));
    }
    ASSERT_EQ(SaveFrame(dev->presentedFrame(), kept, ImageFileFormat::Tga), Result::Ok);
    wxArrayString files;
    wxDir::GetAllFiles(dir, &files, wxString(), wxDIR_FILES | wxDIR_HIDDEN);
    // The folder taken.png is not a file and isn't counted, so the one entry is kept.tga.
    EXPECT_EQ(files.size(), 1u);
}

// Names in a folder, hidden ones and special files included.
std::vector<std::string> Entries(const wxString& folder)
{
    std::vector<std::string> names;
    // A folder that can't be opened gives an empty list. Each name is copied into a string, since
    // readdir may reuse its buffer on the next call.
    if (DIR* d = opendir(folder.fn_str())) {
        while (const dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        closedir(d);
    }
    // readdir promises no order; sorting lets two listings be compared with ==.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(SaveFrameTest, AFifoOrSocketIsNeverReplacedDirectlyOrThroughALink)
{
    auto dev = MakeDevice(8, 8);
    ASSERT_EQ(dev->present(), Result::Ok);
    const FrameView frame = dev->presentedFrame();

    const std::string fifo = std::string(dir.fn_str()) + "/pipe.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string sock = std::string(dir.fn_str()) + "/socket.png";
    const int sfd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sfd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path is a short fixed array. The strict comparison leaves room for the terminating zero
    // that strcpy writes.
    ASSERT_LT(sock.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, sock.c_str());
    ASSERT_EQ(bind(sfd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    // bind created the socket's file, and it stays in the folder after the descriptor is closed.
    close(sfd);
    ASSERT_EQ(symlink("pipe.png", (dir + "/to-pipe.png").fn_str()), 0);
    ASSERT_EQ(symlink("to-pipe.png", (dir + "/to-link.png").fn_str()), 0);  // two links deep
    ASSERT_EQ(symlink("socket.png", (dir + "/to-socket.png").fn_str()), 0);
    // Taken once all pipes, sockets and links exist, so the comparison at the end shows whatever
    // the saves added or removed.
    const std::vector<std::string> before = Entries(dir);

    const char* names[] = {"pipe.png", "to-pipe.png", "to-link.png", "socket.png", "to-socket.png"};
    for (const char* name : names)
        for (ImageFileFormat format : {ImageFileFormat::Png, ImageFileFormat::Tga}) {
            LogCapture log;
            // Opening a pipe for writing normally blocks until there is a reader, and there is
            // none here. A save that simply opened its target would hang instead of returning
            // WriteFailed.
            EXPECT_EQ(SaveFrame(frame, dir + "/" + name, format), Result::WriteFailed) << name;
            EXPECT_TRUE(log.Records().empty()) << log.Dump();
        }
    struct stat st;
    // The list of names can't show a replacement, because a regular file put in the pipe's place
    // would keep its name. The type has to be checked as well.
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(lstat(sock.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    for (const char* link : {"to-pipe.png", "to-link.png", "to-socket.png"}) {
        ASSERT_EQ(lstat((dir + "/" + link).fn_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
    }
    // No temporary file left.
    EXPECT_EQ(Entries(dir), before);
}

// A frame of noise w x h, which no image format compresses much.
struct NoiseFrame {
    NoiseFrame(int w, int h) : pixels(static_cast<size_t>(w) * h)
    {
        // A fixed seed gives the same noise on every run. It must not be zero: the shifts and xors
        // below would then yield nothing but zeros.
        uint64_t s = 0x9E3779B97F4A7C15ull;
        for (uint32_t& p : pixels) {
            s ^= s << 13;
            s ^= s >> 7;
            s ^= s << 17;
            p = 0xFF000000u | static_cast<uint32_t>(s & 0xFFFFFF);
        }
        // The view points into this object's own vector, so it is valid only as long as the object
        // lives and the vector isn't resized. A copy of the struct would have a view of the
        // original's pixels.
        view.data = reinterpret_cast<const uint8_t*>(pixels.data());
        view.width = w;
        view.height = h;
        view.stride = w * 4;
    }
    std::vector<uint32_t> pixels;
    FrameView view;
};

// Returns an empty string when the file can't be opened, which SaveLargeFrameOver relies on to
// notice a missing earlier image.
std::string FileBytes(const wxString& path)
{
    std::ifstream in(path.fn_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t FilesIn(const wxString& folder)
{
    wxArrayString files;
    wxDir::GetAllFiles(folder, &files, wxString(), wxDIR_FILES | wxDIR_HIDDEN);
    return files.size();
}

const struct {
    const char* ext;
    ImageFileFormat format;
} kSaveFormats[] = {{"bmp", ImageFileFormat::Bmp},
                    {"jpg", ImageFileFormat::Jpeg},
                    {"png", ImageFileFormat::Png},
                    {"tga", ImageFileFormat::Tga}};

// In a child: saves a 1500 x 1500 frame over path, which holds a small
// image, and checks that the save failed and left that image and nothing
// else. 0 when all held, else the number of the first check that failed.
int SaveLargeFrameOver(const wxString& folder, const wxString& path, ImageFileFormat format)
{
    // The checks report through return codes because a failed expectation in the child would not
    // reach the parent's test result. Codes start at 10 to stay apart from those of the callers'
    // own steps.
    const std::string before = FileBytes(path);
    if (before.empty()) return 10;
    // 1500 x 1500 pixels at 3 bytes are 6750000 bytes before compression, far above both the 64
    // KiB limit and the 256k file system used below.
    NoiseFrame large(1500, 1500);
    if (SaveFrame(large.view, path, format) != Result::WriteFailed) return 11;
    if (FileBytes(path) != before) return 12;
    if (FilesIn(folder) != 1) return 13;  // no temporary file left
    return 0;
}

TEST_F(SaveFrameTest, AFileSizeLimitFailsTheSaveAndKeepsTheEarlierImage)
{
    for (const auto& f : kSaveFormats) {
        // A folder for each format, so that the count of one file isn't disturbed by the images of
        // the others.
        const wxString sub = dir + "/" + f.ext;
        ASSERT_TRUE(wxFileName::Mkdir(sub));
        const wxString path = sub + "/a." + f.ext;
        NoiseFrame small(32, 32);
        ASSERT_EQ(SaveFrame(small.view, path, f.format), Result::Ok) << f.ext;
        // The limit applies to a whole process, and lowering the hard limit too means that it
        // can't normally be raised again. In a child it ends with the child.
        const int code = testchild::Run([&] {
            // A write past this limit by default also raises SIGXFSZ, which ends the process. Code
            // 0 therefore also requires that the save sees an error instead of being killed.
            const rlim_t limit = 64 * 1024;
            const struct rlimit rl = {limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &rl) != 0) return 2;
            return SaveLargeFrameOver(sub, path, f.format);
        });
        EXPECT_EQ(code, 0) << f.ext;
        // Without the limit the same save succeeds, and is larger than it.
        NoiseFrame large(1500, 1500);
        ASSERT_EQ(SaveFrame(large.view, path, f.format), Result::Ok) << f.ext;
        EXPECT_GT(FileBytes(path).size(), 64u * 1024) << f.ext;
        EXPECT_EQ(FilesIn(sub), 1u) << f.ext;
    }
}

TEST_F(SaveFrameTest, AFullFileSystemFailsTheSaveAndKeepsTheEarlierImage)
{
    const wxString small = dir + "/small";
    ASSERT_TRUE(wxFileName::Mkdir(small));
    const int code = testchild::Run([&] {
        // The mount is made in the child as well, so the parent never sees it. A refusal travels
        // back as a code of its own, because a skip has to be declared in the parent.
        if (!testchild::MountSmallTmpfs(std::string(small.fn_str()), "256k")) return testchild::NO_TMPFS;
        for (const auto& f : kSaveFormats) {
            const wxString path = small + "/a." + f.ext;
            NoiseFrame view(32, 32);
            // The small image is at most about 4 KB of pixels and must fit, so that the failure of
            // the large one comes from the space running out.
            if (SaveFrame(view.view, path, f.format) != Result::Ok) return 3;
            if (const int rc = SaveLargeFrameOver(small, path, f.format)) return rc;
            // Without this the next format would find two files in the folder, and
            // SaveLargeFrameOver would return 13.
            wxRemoveFile(path);
        }
        return 0;
    });
    if (code == testchild::NO_TMPFS) GTEST_SKIP() << "the kernel refused a private tmpfs (no user or mount namespace)";
    EXPECT_EQ(code, 0);
}

}  // namespace
