#pragma once
// Short on-screen notices through the desktop's notification service
// (org.freedesktop.Notifications on the session bus), which every desktop
// and most window-manager sessions provide.
//
// Each notice replaces the one before it on the screen (replaces_id) and
// goes away by itself after `expireMs`; notices never pile up: while the
// service has not yet answered one, a newer one waits in its place and only
// the newest is sent. Without a session bus or notification service nothing
// is shown, and why is said once on standard error.
//
// The notifier talks on the session bus of its loop (platform::SessionBus)
// and belongs to the loop's thread. Texts are UTF-8.
#include <memory>
#include <optional>
#include <string>

typedef struct sd_bus sd_bus;
typedef struct sd_bus_message sd_bus_message;
typedef struct sd_bus_slot sd_bus_slot;

namespace platform {

class EventLoop;

struct Notice {
    std::string summary;
    std::string body;
    std::optional<unsigned> rgb;  // 0xRRGGBB: a round icon of that colour
};

class Notifier {
public:
    Notifier(std::string appName, EventLoop& loop, int expireMs = 1500);
    ~Notifier();
    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    void Show(const Notice& notice);
    // The id the service gave the notice on screen (0 before the first).
    unsigned LastId() const { return lastId_; }

private:
    void Send(const Notice& notice);
    void Unavailable(const std::string& why);
    // The service's answer to the Notify call in flight.
    void Answered(sd_bus_message* reply);
    friend struct NotifierCallbacks;

    std::string appName_;
    EventLoop& loop_;
    int expireMs_;
    std::shared_ptr<sd_bus> bus_;
    sd_bus_slot* pending_ = nullptr;  // the Notify call waiting for its answer
    unsigned lastId_ = 0;
    std::optional<Notice> waiting_;
    bool warned_ = false;
};

}  // namespace platform
