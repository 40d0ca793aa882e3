#pragma once
// Millisecond time for every rule that counts time (click debounce, read-back
// guard, the device protocol's pauses). Production code asks the current
// clock; tests install a FakeClock so that nothing ever sleeps for real.
#include <atomic>
#include <chrono>
#include <cstdint>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start, monotonic, wrapping at 2^32
    // like the desktop tick count that the rules were written against.
    virtual std::uint32_t TickCount() = 0;
    // Blocks the calling thread for the given time.
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

// The monotonic system clock.
Clock& SystemClock();

// The clock in force for this process (the system clock unless a test set
// another). SetClock(nullptr) restores the system clock.
Clock& CurrentClock();
void SetClock(Clock* clock);

inline std::uint32_t GetTickCount() { return CurrentClock().TickCount(); }
inline void SleepMs(std::uint32_t ms) { CurrentClock().Sleep(std::chrono::milliseconds(ms)); }

// A clock that only moves when told to. Sleep advances it instead of
// blocking, and records the total time slept.
class FakeClock : public Clock {
public:
    explicit FakeClock(std::uint32_t start = 1000) : now_(start) {}
    std::uint32_t TickCount() override { return now_.load(); }
    void Sleep(std::chrono::milliseconds d) override {
        now_ += static_cast<std::uint32_t>(d.count());
        slept_ += static_cast<std::uint64_t>(d.count());
    }
    void Advance(std::uint32_t ms) { now_ += ms; }
    void Set(std::uint32_t ms) { now_ = ms; }
    std::uint64_t Slept() const { return slept_.load(); }

private:
    std::atomic<std::uint32_t> now_;
    std::atomic<std::uint64_t> slept_{0};
};

// Installs a clock for the lifetime of the guard (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock& c) { SetClock(&c); }
    ~ScopedClock() { SetClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace platform
