#include "platform/bus/session_bus.h"

#include <systemd/sd-bus.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/log/log.h"
#include "platform/loop/event_loop.h"

namespace platform {
namespace {

struct BusUnref {
    void operator()(sd_bus* bus) const {
        // Sends what is still queued (a last signal, a notice) before closing.
        sd_bus_flush_close_unref(bus);
    }
};

}  // namespace

std::shared_ptr<sd_bus> SessionBus(EventLoop& loop) {
    static std::mutex mutex;
    static auto* open = new std::map<EventLoop*, std::weak_ptr<sd_bus>>;
    static bool warned = false;
    std::lock_guard lock(mutex);
    // A connection the bus has closed meanwhile (the daemon restarted) is
    // left to its holders, and a new one opened.
    if (auto bus = (*open)[&loop].lock(); bus && sd_bus_is_open(bus.get()) > 0) return bus;

    sd_bus* raw = nullptr;
    int r = sd_bus_open_user(&raw);
    if (r >= 0) r = sd_bus_attach_event(raw, loop.Native(), 0);
    // Kept open past the loop's end, so that the end sequence (the tray
    // icon's withdrawal) still reaches the bus; closing flushes it.
    if (r >= 0) r = sd_bus_set_close_on_exit(raw, 0);
    if (r < 0) {
        if (raw) sd_bus_unref(raw);
        if (!warned)
            log::Warning("no session bus (" + log::ErrorText(-r) +
                         "): no tray icon and no on-screen notices");
        warned = true;
        return nullptr;
    }
    warned = false;
    std::shared_ptr<sd_bus> bus(raw, BusUnref{});
    (*open)[&loop] = bus;
    return bus;
}

std::string BusErrorText(const sd_bus_error* error) {
    const std::string name = error && error->name ? error->name : "";
    const std::string message = error && error->message ? error->message : "";
    return message.empty() ? name : name + ": " + message;
}

}  // namespace platform
