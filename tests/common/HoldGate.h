// Holds the threads that call its hook until the gate is opened, so that a
// test can look at work that is provably still running. Opened when it
// goes, so that a failed test still ends; the hook may outlive the gate.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class HoldGate {
public:
    HoldGate() = default;
    ~HoldGate() { Open(); }
    HoldGate(const HoldGate&) = delete;
    HoldGate& operator=(const HoldGate&) = delete;

    // A call that counts its arrival and returns once the gate is open.
    std::function<void()> Hook() const
    {
        return [s = state_] {
            std::unique_lock lock(s->mutex);
            ++s->arrived;
            s->changed.notify_all();
            s->changed.wait(lock, [&] { return s->open; });
        };
    }

    void Open()
    {
        {
            std::lock_guard lock(state_->mutex);
            state_->open = true;
        }
        state_->changed.notify_all();
    }

    // Calls that have come to the gate.
    int Arrived() const
    {
        std::lock_guard lock(state_->mutex);
        return state_->arrived;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        int arrived = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};
