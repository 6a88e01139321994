// The drawing device: an RGB24 back buffer sized to the window's client area,
// the last presented frame, the few render states the map view uses, and a
// script by which tests make the device fail in every way a real one can.
//
// Coordinates in window pixels follow the device's convention: pixel (i, j)
// has its centre at (i, j), so the centre of a w x h view is
// ((w - 1) / 2, (h - 1) / 2). Object space (Sprite with SpriteObjectSpace)
// runs from -1 to 1 across each direction with y upward.
#pragma once

#include "GfxDrawLog.h"
#include "GfxTypes.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

struct _cairo;
struct _cairo_surface;

namespace gfx {

// Largest back buffer and texture side, in pixels.
constexpr int kMaxSurfaceSide = 16384;

// A monotonic tick counter (the frame throttle's clock).
class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t ticks() = 0;
    virtual int64_t ticksPerSecond() = 0;
};

// Puts the calling thread to sleep (the lost-device wait).
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleepMilliseconds(int ms) = 0;
};

// std::chrono::steady_clock in nanoseconds; std::this_thread::sleep_for.
std::shared_ptr<Clock> SystemClock();
std::shared_ptr<Sleeper> SystemSleeper();

// A clock that moves only when told (1e9 ticks per second).
class ManualClock : public Clock {
public:
    int64_t ticks() override { return now_; }
    int64_t ticksPerSecond() override { return 1000000000; }
    void advanceSeconds(double s) { now_ += static_cast<int64_t>(s * 1e9); }
    void setTicks(int64_t t) { now_ = t; }

private:
    int64_t now_ = 0;
};

// Records each requested sleep instead of sleeping; optionally advances a
// ManualClock by the slept time.
class RecordingSleeper : public Sleeper {
public:
    explicit RecordingSleeper(std::shared_ptr<ManualClock> clock = nullptr) : clock_(std::move(clock)) {}
    void sleepMilliseconds(int ms) override
    {
        sleeps.push_back(ms);
        if (clock_) clock_->advanceSeconds(ms / 1000.0);
    }
    std::deque<int> sleeps;

private:
    std::shared_ptr<ManualClock> clock_;
};

// The device's health as a test wants it. Shared between the test and the
// device; the device asks it at creation, at every cooperative-level check
// and at every reset. A fresh script is healthy.
class FaultScript {
public:
    // The next `times` device creations fail with `why`.
    void failNextCreations(int times = 1, Result why = Result::NotAvailable);
    // Cooperative level DeviceLost until makeResettable() or restore();
    // resets fail with DeviceLost meanwhile.
    void loseDevice() { level_ = Result::DeviceLost; }
    // Cooperative level DeviceNotReset until a reset succeeds.
    void makeResettable() { level_ = Result::DeviceNotReset; }
    // Cooperative level DriverInternalError, for good (until restore()).
    void raiseDriverError() { level_ = Result::DriverInternalError; }
    // The next `times` resets fail with `why`; the level becomes
    // DeviceNotReset after each failed one.
    void failNextResets(int times = 1, Result why = Result::DeviceLost);
    // Healthy again.
    void restore() { level_ = Result::Ok; }

    Result level() const { return level_; }
    int creations() const { return creations_; }
    int resets() const { return resets_; }
    int levelChecks() const { return levelChecks_; }

    // Used by the device.
    Result onCreate();
    Result onReset();
    Result onLevelCheck();

private:
    Result level_ = Result::Ok;
    int createFailures_ = 0;
    Result createWhy_ = Result::NotAvailable;
    int resetFailures_ = 0;
    Result resetWhy_ = Result::DeviceLost;
    int creations_ = 0;
    int resets_ = 0;
    int levelChecks_ = 0;
};

enum class BackEnd {
    Cairo,          // draws into the back buffer (and logs when a log is set)
    RecordingOnly,  // logs every call, draws nothing (the buffer stays black)
};

struct DeviceConfig {
    BackEnd backEnd = BackEnd::Cairo;
    std::shared_ptr<FaultScript> faults;  // null: a private healthy script
    std::shared_ptr<Clock> clock;         // null: SystemClock()
    std::shared_ptr<Sleeper> sleeper;     // null: SystemSleeper()
    DrawLog* drawLog = nullptr;           // not owned; must outlive the device
};

// The configuration that code creating its own device (the map panel) uses,
// so that tests can set faults, clock, sleeper and log before the panel
// exists. Process-wide, UI thread only.
DeviceConfig& ProcessDeviceConfig();

struct PresentParams {
    // Back-buffer size in pixels. Values below 1 become 1, above
    // kMaxSurfaceSide become kMaxSurfaceSide; create() and reset() write the
    // size actually made back into the caller's parameters.
    int backBufferWidth = 0;
    int backBufferHeight = 0;
};

// A read-only view of a frame: RGB24 pixels, each a native-endian uint32
// 0x00RRGGBB (the top byte is unused), rows `stride` bytes apart.
struct FrameView {
    const uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;

    // 0xFFRRGGBB of pixel (x, y); 0 outside the frame.
    uint32_t pixel(int x, int y) const;
    bool empty() const { return data == nullptr || width <= 0 || height <= 0; }
};

class Device {
public:
    // Creates a device with a back buffer of pp's size (clamped; the size
    // made is written back into pp). Returns null, with *result set, when
    // the fault script makes creation fail; Result::OutOfMemory when the
    // buffers cannot be allocated.
    static std::unique_ptr<Device> create(PresentParams& pp, const DeviceConfig& config,
                                          Result* result = nullptr);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Ok, DeviceLost, DeviceNotReset or DriverInternalError.
    Result testCooperativeLevel();
    // Resizes the back buffer to pp (clamped, written back) and makes the
    // device usable again. Fails with DeviceLost while the device is lost,
    // DriverInternalError after a driver error, or as the script says; the
    // buffers keep their size then. The last presented frame is kept.
    Result reset(PresentParams& pp);
    const PresentParams& presentParams() const { return params_; }
    int width() const { return params_.backBufferWidth; }
    int height() const { return params_.backBufferHeight; }

    // Fills the whole back buffer with `c` (alpha ignored).
    Result clear(Colour c);
    Result beginScene();
    Result endScene();
    // Makes the back buffer the presented frame and calls the present hook.
    // Fails, presenting nothing, unless the cooperative level is Ok. The new
    // back buffer's content is undefined (clear it).
    Result present();
    // Called with the new frame at every successful present (a window
    // copies it to the screen here).
    void setPresentHook(std::function<void(const FrameView&)> hook) { presentHook_ = std::move(hook); }

    // The back buffer's pixels copied into `out` (width x height, rows one
    // after the other), and copied back from such a copy. Both are not
    // logged and fail with InvalidCall on a device that does not rasterise;
    // the copy back also when its size is not the buffer's.
    Result copyBackBuffer(std::vector<uint32_t>& out) const;
    Result restoreBackBuffer(const std::vector<uint32_t>& pixels);

    // The last presented frame; empty before the first present.
    FrameView presentedFrame() const;
    FrameView backBuffer() const;
    uint64_t presentCount() const { return presentCount_; }
    // Names the frame presentedFrame() shows: new at every present, and
    // never the same for two devices of the process (0 before the first
    // present). What a window keeps of a frame is keyed on it.
    uint64_t presentedFrameId() const { return presentedFrameId_; }

    // Alpha test: texels whose final alpha is not greater than `ref`
    // (0..255) are not drawn. Off at creation.
    void setAlphaTest(bool on, int ref);
    bool alphaTestOn() const { return alphaTest_; }
    int alphaRef() const { return alphaRef_; }
    // Texture-coordinate scale for sprites begun with SpriteKeepDeviceState:
    // a texel coordinate (u, v) samples (u * su, v * sv), wrapping around the
    // texture. (1, 1) at creation; (3, -1) repeats the image three times
    // across and flips its rows.
    void setTextureCoordScale(float su, float sv);
    Vec2 textureCoordScale() const { return texScale_; }

    Clock& clock() { return *clock_; }
    Sleeper& sleeper() { return *sleeper_; }
    FaultScript& faults() { return *faults_; }
    DrawLog* drawLog() const { return log_; }
    void setDrawLog(DrawLog* log) { log_ = log; }
    bool rasterising() const { return backEnd_ == BackEnd::Cairo; }

    // The back buffer's Cairo context and surface (identity matrix between
    // calls); for the layer's own drawing objects.
    _cairo* context() const { return backCr_; }
    _cairo_surface* surface() const { return backSurf_; }

private:
    Device() = default;
    bool allocateBack(int w, int h);
    void log(DrawCall c) const
    {
        if (log_) log_->add(std::move(c));
    }
    friend class Sprite;
    friend class LineDrawer;
    friend class Font;

    PresentParams params_;
    BackEnd backEnd_ = BackEnd::Cairo;
    std::shared_ptr<FaultScript> faults_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<Sleeper> sleeper_;
    DrawLog* log_ = nullptr;
    std::function<void(const FrameView&)> presentHook_;
    _cairo_surface* backSurf_ = nullptr;
    _cairo* backCr_ = nullptr;
    _cairo_surface* frontSurf_ = nullptr;
    uint64_t presentCount_ = 0;
    uint64_t presentedFrameId_ = 0;
    bool alphaTest_ = false;
    int alphaRef_ = 0;
    Vec2 texScale_{1.0f, 1.0f};
    bool inScene_ = false;
};

}  // namespace gfx
