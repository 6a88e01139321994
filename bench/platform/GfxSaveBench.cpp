// Cost of saving a frame as an image file in each format: encoding in
// memory, writing beside the target and renaming over it. A 1600 x 900
// frame of noise (the reference map frame's size; noise keeps the encoded
// file near its largest, where the encoder's output buffer matters most).
#include "BenchTemp.h"
#include "GfxImageIO.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using namespace gfx;

namespace {

constexpr int kWidth = 1600, kHeight = 900;

const FrameView& NoiseFrame()
{
    static std::vector<uint32_t> pixels = [] {
        std::vector<uint32_t> p(static_cast<size_t>(kWidth) * kHeight);
        uint64_t s = 0x9E3779B97F4A7C15ull;
        for (uint32_t& v : p) {
            s ^= s << 13;
            s ^= s >> 7;
            s ^= s << 17;
            v = 0xFF000000u | static_cast<uint32_t>(s & 0xFFFFFF);
        }
        return p;
    }();
    static FrameView view = [] {
        FrameView v;
        v.data = reinterpret_cast<const uint8_t*>(pixels.data());
        v.width = kWidth;
        v.height = kHeight;
        v.stride = kWidth * 4;
        return v;
    }();
    return view;
}

void BM_SaveFrame(benchmark::State& state)
{
    const struct {
        const char* ext;
        ImageFileFormat format;
    } formats[] = {{"png", ImageFileFormat::Png},
                   {"jpg", ImageFileFormat::Jpeg},
                   {"bmp", ImageFileFormat::Bmp},
                   {"tga", ImageFileFormat::Tga}};
    const auto& f = formats[state.range(0)];
    state.SetLabel(f.ext);
    const FrameView& frame = NoiseFrame();
    const std::string path = benchtemp::Path(std::string("frame.") + f.ext);
    for (auto _ : state) {
        if (SaveFrame(frame, path, f.format) != Result::Ok) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_SaveFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
