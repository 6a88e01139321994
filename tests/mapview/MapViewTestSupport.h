// Process device configuration for headless map-view tests: a device with a
// manual clock, a recording sleeper and a fault script, restored afterwards.
#pragma once

#include <GfxDevice.h>
#include <GfxDrawLog.h>

#include <memory>

// The process-wide device settings, put back as they were when the guard
// goes, however the test ends (a failed assertion returns early).
struct SavedDeviceConfig {
    SavedDeviceConfig() : saved(gfx::ProcessDeviceConfig()) {}
    ~SavedDeviceConfig() { gfx::ProcessDeviceConfig() = saved; }
    SavedDeviceConfig(const SavedDeviceConfig&) = delete;
    SavedDeviceConfig& operator=(const SavedDeviceConfig&) = delete;
    gfx::DeviceConfig saved;
};

struct ScopedDeviceConfig {
    explicit ScopedDeviceConfig(gfx::BackEnd backEnd = gfx::BackEnd::RecordingOnly)
        : clock(std::make_shared<gfx::ManualClock>()),
          sleeper(std::make_shared<gfx::RecordingSleeper>(clock)),
          faults(std::make_shared<gfx::FaultScript>())
    {
        gfx::DeviceConfig& c = gfx::ProcessDeviceConfig();
        c.backEnd = backEnd;
        c.clock = clock;
        c.sleeper = sleeper;
        c.faults = faults;
        c.drawLog = &log;
        // Start well away from zero so the first frame is not throttled
        // against the construction time by accident.
        clock->setTicks(1000000000000LL);
    }
    ScopedDeviceConfig(const ScopedDeviceConfig&) = delete;
    ScopedDeviceConfig& operator=(const ScopedDeviceConfig&) = delete;

    SavedDeviceConfig saved;  // first: taken before the changes, restored last
    std::shared_ptr<gfx::ManualClock> clock;
    std::shared_ptr<gfx::RecordingSleeper> sleeper;
    std::shared_ptr<gfx::FaultScript> faults;
    gfx::DrawLog log;
};
