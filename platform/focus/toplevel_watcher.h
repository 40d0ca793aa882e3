#pragma once
// Follows which native Wayland window the compositor activates, where the
// compositor offers its list of windows to clients (the wlroots
// foreign-toplevel protocol: sway and other wlroots compositors); GNOME and
// weston offer nothing of the kind.
//
// A window is known by its app id and title only, never by its process. The
// compositor connection's socket joins the event loop, so nothing runs while
// the focus stays put.
#include <functional>
#include <memory>
#include <string>

namespace platform {

class EventLoop;
class FdWatch;

class ToplevelWatcher {
public:
    explicit ToplevelWatcher(EventLoop& loop);
    ~ToplevelWatcher();
    ToplevelWatcher(const ToplevelWatcher&) = delete;
    ToplevelWatcher& operator=(const ToplevelWatcher&) = delete;

    // Called with the app id and title of the window that became active;
    // both empty when no window is active any more.
    using Handler = std::function<void(const std::string& appId, const std::string& title)>;
    void SetHandler(Handler handler) { handler_ = std::move(handler); }

    // Connects to the compositor named by WAYLAND_DISPLAY and asks for its
    // windows; the active one is reported once the compositor has listed
    // them. False (the reason in the debug log) without a compositor or
    // when it does not offer the protocol.
    bool Start();
    bool Watching() const;

private:
    void OnReadable();
    void Stop();

    struct Wl;
    std::unique_ptr<Wl> wl_;
    EventLoop& loop_;
    std::unique_ptr<FdWatch> notifier_;
    Handler handler_;
};

}  // namespace platform
