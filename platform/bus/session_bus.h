#pragma once
// The session bus for programs on platform::EventLoop (sd-bus): one
// connection per loop, shared by everything in the program that talks on the
// bus, and served by the loop (nothing polls).
#include <systemd/sd-bus.h>

#include <memory>
#include <string>

// Writers of bus messages stop at the first failure and hand it on (a
// negative errno, which sd-bus turns into an error reply where it answers a
// call).
#define FENNIMO_BUS_TRY(expr)               \
    do {                                    \
        const int bus_try_ = (expr);        \
        if (bus_try_ < 0) return bus_try_;  \
    } while (0)

namespace platform {

class EventLoop;

// The session bus connection served by `loop`, opened on first use. nullptr
// when there is no session bus (the reason is said once on standard error);
// asked again later, it tries again. The connection stays open while anybody
// holds it.
std::shared_ptr<sd_bus> SessionBus(EventLoop& loop);

// An error reply for the log: "name: message", or the name alone.
std::string BusErrorText(const sd_bus_error* error);

}  // namespace platform
