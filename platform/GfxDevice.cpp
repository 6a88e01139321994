/*
 * Holds two Cairo image surfaces, one being drawn and one last shown, and swaps them at each
 * successful present. Creation, reset and present first ask a shared FaultScript whether they may
 * go on, so failures can be produced on demand. Code that writes pixels directly does so between a
 * Cairo flush and a mark-dirty. Calls that change the device add a DrawCall when a log is
 * attached, and refused calls leave none. Once the script's level is no longer Ok, present fails
 * until a reset succeeds or the script is restored.
 */
#include "GfxDevice.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <thread>

namespace gfx {

namespace {

// Shared by all devices of the process, which keeps their frame ids distinct; 0 is left to mean
// that nothing was presented yet.
std::atomic<uint64_t> lastFrameId{0};

class SteadyClock : public Clock {
public:
    int64_t ticks() override
    {
        // Nanoseconds, to agree with ticksPerSecond below; the two must change together or
        // measured intervals come out scaled.
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    int64_t ticksPerSecond() override { return 1000000000; }
};

class ThreadSleeper : public Sleeper {
public:
    void sleepMilliseconds(int ms) override
    {
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

// Keeps Cairo from being asked for an empty or oversized surface: 0 becomes 1, and 20000 becomes
// 16384.
int ClampSide(int v) { return std::clamp(v, 1, kMaxSurfaceSide); }

}  // namespace

std::shared_ptr<Clock> SystemClock()
{
    // Made at the first call and then shared by the devices whose configuration names no clock.
    static std::shared_ptr<Clock> c = std::make_shared<SteadyClock>();
    return c;
}

std::shared_ptr<Sleeper> SystemSleeper()
{
    static std::shared_ptr<Sleeper> s = std::make_shared<ThreadSleeper>();
    return s;
}

DeviceConfig& ProcessDeviceConfig()
{
    static DeviceConfig config;
    return config;
}

// ---------------------------------------------------------------- FaultScript

void FaultScript::failNextCreations(int times, Result why)
{
    // Replaces what is left of an earlier request instead of adding to it; a negative count
    // cancels it.
    createFailures_ = std::max(0, times);
    createWhy_ = why;
}

void FaultScript::failNextResets(int times, Result why)
{
    resetFailures_ = std::max(0, times);
    resetWhy_ = why;
}

Result FaultScript::onCreate()
{
    ++creations_;
    if (createFailures_ > 0) {
        --createFailures_;
        return createWhy_;
    }
    return Result::Ok;
}

Result FaultScript::onReset()
{
    ++resets_;
    // A lost or broken device refuses before the failure count is looked at, so failures requested
    // meanwhile are not used up and still come once the device is resettable.
    if (level_ == Result::DeviceLost || level_ == Result::DriverInternalError) return level_;
    if (resetFailures_ > 0) {
        --resetFailures_;
        // After failNextResets(2) on a healthy device, two resets return resetWhy_ and leave
        // DeviceNotReset; the third passes this block and sets Ok.
        level_ = Result::DeviceNotReset;
        return resetWhy_;
    }
    level_ = Result::Ok;
    return Result::Ok;
}

Result FaultScript::onLevelCheck()
{
    ++levelChecks_;
    return level_;
}

// ----------------------------------------------------------------- FrameView

uint32_t FrameView::pixel(int x, int y) const
{
    if (empty() || x < 0 || y < 0 || x >= width || y >= height) return 0;
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    // The forced alpha tells a black pixel (0xFF000000) from the 0 returned outside the frame.
    return row[x] | 0xFF000000u;
}

// -------------------------------------------------------------------- Device

std::unique_ptr<Device> Device::create(PresentParams& pp, const DeviceConfig& config, Result* result)
{
    auto faults = config.faults ? config.faults : std::make_shared<FaultScript>();
    // Asked before anything is allocated or clamped, so a refusal leaves pp as the caller set it.
    Result r = faults->onCreate();
    if (Failed(r)) {
        if (result) *result = r;
        return nullptr;
    }
    std::unique_ptr<Device> d(new Device());
    d->backEnd_ = config.backEnd;
    d->faults_ = faults;
    d->clock_ = config.clock ? config.clock : SystemClock();
    d->sleeper_ = config.sleeper ? config.sleeper : SystemSleeper();
    pp.backBufferWidth = ClampSide(pp.backBufferWidth);
    pp.backBufferHeight = ClampSide(pp.backBufferHeight);
    if (!d->allocateBack(pp.backBufferWidth, pp.backBufferHeight)) {
        if (result) *result = Result::OutOfMemory;
        return nullptr;
    }
    // Must come before clear, which takes the number of rows and columns from params_.
    d->params_ = pp;
    d->clear(Colour::black());
    // Attached after the first clear, which therefore does not appear in the log.
    d->log_ = config.drawLog;
    if (result) *result = Result::Ok;
    return d;
}

Device::~Device()
{
    if (backCr_) cairo_destroy(backCr_);
    if (backSurf_) cairo_surface_destroy(backSurf_);
    if (frontSurf_) cairo_surface_destroy(frontSurf_);
}

// Completes the new surface and context before letting go of the old pair, so a false return
// leaves the old ones in use. Cairo reports failure through an object in an error state, not
// through null, hence the status checks.
bool Device::allocateBack(int w, int h)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return false;
    }
    cairo_t* cr = cairo_create(s);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        cairo_surface_destroy(s);
        return false;
    }
    if (backCr_) cairo_destroy(backCr_);
    if (backSurf_) cairo_surface_destroy(backSurf_);
    backSurf_ = s;
    backCr_ = cr;
    return true;
}

Result Device::testCooperativeLevel() { return faults_->onLevelCheck(); }

Result Device::reset(PresentParams& pp)
{
    pp.backBufferWidth = ClampSide(pp.backBufferWidth);
    pp.backBufferHeight = ClampSide(pp.backBufferHeight);
    Result r = faults_->onReset();
    if (Succeeded(r)) {
            // With an unchanged size the existing surface stays, and the clear further down wipes
            // it.
            if (pp.backBufferWidth != params_.backBufferWidth || pp.backBufferHeight != params_.backBufferHeight) {
            if (!allocateBack(pp.backBufferWidth, pp.backBufferHeight)) r = Result::OutOfMemory;
        }
    }
    if (Failed(r)) {
        // Tells the caller the size still in force instead of the one it asked for.
        pp.backBufferWidth = params_.backBufferWidth;
        pp.backBufferHeight = params_.backBufferHeight;
        return r;
    }
    params_ = pp;
    // The render states go back to their creation values, so callers must set the alpha test and
    // texture scale again after a reset. The log, the present hook and the front surface stay.
    inScene_ = false;
    alphaTest_ = false;
    alphaRef_ = 0;
    texScale_ = {1.0f, 1.0f};
    clear(Colour::black());
    // The clear above has logged itself already, so a reset reads as Clear followed by Reset.
    if (log_) {
        DrawCall c;
        c.kind = DrawCall::Kind::Reset;
        c.rect = {0, 0, params_.backBufferWidth, params_.backBufferHeight};
        log(std::move(c));
    }
    return Result::Ok;
}

Result Device::clear(Colour colour)
{
    if (rasterising()) {
        // Cairo needs its pending drawing finished before the pixels are written directly, and to
        // be told afterwards that they changed.
        cairo_surface_flush(backSurf_);
        uint8_t* data = cairo_image_surface_get_data(backSurf_);
        const int stride = cairo_image_surface_get_stride(backSurf_);
        const uint32_t v = colour.argb | 0xFF000000u;
        for (int y = 0; y < params_.backBufferHeight; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
            std::fill(row, row + params_.backBufferWidth, v);
        }
        cairo_surface_mark_dirty(backSurf_);
    }
    if (log_) {
        DrawCall c;
        c.kind = DrawCall::Kind::Clear;
        c.colour = colour;
        log(std::move(c));
    }
    return Result::Ok;
}

Result Device::beginScene()
{
    // Scenes do not nest: a second begin without an end between them is refused.
    if (inScene_) return Result::InvalidCall;
    inScene_ = true;
    if (log_) {
        DrawCall c;
        c.kind = DrawCall::Kind::BeginScene;
        log(std::move(c));
    }
    return Result::Ok;
}

Result Device::endScene()
{
    if (!inScene_) return Result::InvalidCall;
    inScene_ = false;
    if (log_) {
        DrawCall c;
        c.kind = DrawCall::Kind::EndScene;
        log(std::move(c));
    }
    return Result::Ok;
}

Result Device::present()
{
    // Reads the level directly instead of through onLevelCheck, so a present does not add to
    // levelChecks().
    Result level = faults_->level();
    if (Failed(level)) return level;
    cairo_surface_flush(backSurf_);
    const int w = params_.backBufferWidth, h = params_.backBufferHeight;
    cairo_surface_t* old = frontSurf_;
    // No pixels are copied: frontSurf_ takes over the surface's reference. Both back pointers are
    // cleared below so that allocateBack cannot free the frame just shown.
    frontSurf_ = backSurf_;
    cairo_destroy(backCr_);
    backCr_ = nullptr;
    backSurf_ = nullptr;
    // A front surface of the right size becomes the next back buffer, with its old pixels still in
    // it, so steady presenting alternates between two surfaces. After a reset from 800x600 to
    // 1024x768, the first present finds the old one too small, frees it and allocates another.
    if (old && cairo_image_surface_get_width(old) == w && cairo_image_surface_get_height(old) == h) {
        backSurf_ = old;
        backCr_ = cairo_create(old);
    } else {
        if (old) cairo_surface_destroy(old);
        if (!allocateBack(w, h)) {
            // Keep drawing possible: draw into a copy of nothing rather than crash.
            backSurf_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
            backCr_ = cairo_create(backSurf_);
            return Result::OutOfMemory;
        }
    }
    ++presentCount_;
    // fetch_add returns the value before the addition, so the first frame gets 1. Relaxed order is
    // enough because just the number's uniqueness matters.
    presentedFrameId_ = lastFrameId.fetch_add(1, std::memory_order_relaxed) + 1;
    if (log_) {
        DrawCall c;
        c.kind = DrawCall::Kind::Present;
        log(std::move(c));
    }
    // Called last, so that the hook finds the new frame, count and id in place.
    if (presentHook_) presentHook_(presentedFrame());
    return Result::Ok;
}

// The view points into frontSurf_ and owns nothing. The next successful present recycles or frees
// that surface, so pixels needed longer must be copied.
FrameView Device::presentedFrame() const
{
    FrameView v;
    if (!frontSurf_) return v;
    v.data = cairo_image_surface_get_data(frontSurf_);
    v.width = cairo_image_surface_get_width(frontSurf_);
    v.height = cairo_image_surface_get_height(frontSurf_);
    v.stride = cairo_image_surface_get_stride(frontSurf_);
    return v;
}

Result Device::copyBackBuffer(std::vector<uint32_t>& out) const
{
    if (!rasterising() || !backSurf_) return Result::InvalidCall;
    const int w = params_.backBufferWidth, h = params_.backBufferHeight;
    cairo_surface_flush(backSurf_);
    const uint8_t* data = cairo_image_surface_get_data(backSurf_);
    const int stride = cairo_image_surface_get_stride(backSurf_);
    out.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    // Copied row by row because `out` is packed while the surface's rows lie `stride` bytes apart.
    for (int y = 0; y < h; ++y)
        std::memcpy(out.data() + static_cast<size_t>(y) * w, data + static_cast<size_t>(y) * stride,
                    static_cast<size_t>(w) * 4);
    return Result::Ok;
}

Result Device::restoreBackBuffer(const std::vector<uint32_t>& pixels)
{
    const int w = params_.backBufferWidth, h = params_.backBufferHeight;
    // The loop below reads exactly w * h pixels, so a copy taken at another pixel count is
    // refused.
    if (!rasterising() || !backSurf_ || pixels.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
        return Result::InvalidCall;
    cairo_surface_flush(backSurf_);
    uint8_t* data = cairo_image_surface_get_data(backSurf_);
    const int stride = cairo_image_surface_get_stride(backSurf_);
    for (int y = 0; y < h; ++y)
        std::memcpy(data + static_cast<size_t>(y) * stride, pixels.data() + static_cast<size_t>(y) * w,
                    static_cast<size_t>(w) * 4);
    cairo_surface_mark_dirty(backSurf_);
    return Result::Ok;
}

FrameView Device::backBuffer() const
{
    FrameView v;
    if (!backSurf_) return v;
    cairo_surface_flush(backSurf_);
    v.data = cairo_image_surface_get_data(backSurf_);
    v.width = cairo_image_surface_get_width(backSurf_);
    v.height = cairo_image_surface_get_height(backSurf_);
    v.stride = cairo_image_surface_get_stride(backSurf_);
    return v;
}

void Device::setAlphaTest(bool on, int ref)
{
    alphaTest_ = on;
    alphaRef_ = std::clamp(ref, 0, 255);
    if (log_) {
        DrawCall c;
        c.kind = DrawCall::Kind::AlphaTest;
        // Off is logged as -1 because 0 is a real threshold, one that still drops fully
        // transparent texels.
        c.alphaRef = on ? alphaRef_ : -1;
        log(std::move(c));
    }
}

void Device::setTextureCoordScale(float su, float sv)
{
    texScale_ = {su, sv};
    if (log_) {
        DrawCall c;
        c.kind = DrawCall::Kind::TextureCoordScale;
        c.centre = texScale_;
        log(std::move(c));
    }
}

}  // namespace gfx
