/*
 * Provides the process-wide clock: a steady-clock implementation, plus a global pointer that
 * SetClock swaps and CurrentClock reads, falling back to the steady clock while the pointer is
 * null.
 */
#include "platform/clock/clock.h"

#include <thread>

namespace platform {
namespace {

class MonotonicClock final : public Clock {
public:
    std::uint32_t TickCount() override {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        // Truncating to 32 bits wraps the count every 2^32 ms (about 49.7 days), as TickCount
        // promises.
        return static_cast<std::uint32_t>(ms.count());
    }
    void Sleep(std::chrono::milliseconds d) override { std::this_thread::sleep_for(d); }
};

std::atomic<Clock*> g_clock{nullptr};

}  // namespace

Clock& SystemClock() {
    static MonotonicClock clock;
    return clock;
}

Clock& CurrentClock() {
    // This acquire load pairs with SetClock's release store.
    Clock* c = g_clock.load(std::memory_order_acquire);
    return c ? *c : SystemClock();
}

void SetClock(Clock* clock) { g_clock.store(clock, std::memory_order_release); }

}  // namespace platform
