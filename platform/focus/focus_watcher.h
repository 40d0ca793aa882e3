#pragma once
// Follows which window has the focus on the X11 display named by DISPLAY
// (XWayland's in a Wayland session) and tells the process behind it.
//
// The root window's _NET_ACTIVE_WINDOW property, which window managers keep
// up to date, is watched through property-change events on the display
// connection; the connection's socket wakes the event loop only when the
// server sends something, so nothing runs while the focus stays put. The
// process of a window is asked of the server (the X-Resource extension knows
// the pid of every local client, also of programs that set no _NET_WM_PID);
// the window's _NET_WM_PID is used only when the server cannot tell.
//
// The X server may come later than the service (a compositor starts
// XWayland when the first X client needs it, or only after the session is
// up) and may go away and come back (XWayland ending with its last client,
// or crashing). A local display's socket is then awaited through inotify on
// the socket folder, and a lost connection is opened again, so the watcher
// ends up watching without ever waking up on a timer.
#include <functional>
#include <memory>
#include <string>

namespace platform {

class EventLoop;
class FdWatch;
class Timer;

class FocusWatcher {
public:
    explicit FocusWatcher(EventLoop& loop);
    ~FocusWatcher();
    FocusWatcher(const FocusWatcher&) = delete;
    FocusWatcher& operator=(const FocusWatcher&) = delete;

    // Called with the pid of the program whose window got the focus; 0 when
    // no window has it or its program is unknown.
    void SetHandler(std::function<void(int pid)> handler) { handler_ = std::move(handler); }

    // Opens the display and starts watching; reports the window focused now.
    // False, with the reason on standard error, when DISPLAY names no display
    // that can ever be watched (unset, or a remote one the server refused).
    // A local display without a server yet is awaited: true, with
    // Watching() false until the server is there.
    bool Start();
    bool Watching() const;

    // Asks the server again which window has the focus and reports it.
    void Refresh();

private:
    bool Connect();
    void Disconnect();
    bool AwaitSocket();
    void OnSocketFolderChanged();
    void RetryAfterSocket();
    void OnReadable();
    void Report();

    struct X;
    std::unique_ptr<X> x_;
    std::string name_;
    EventLoop& loop_;
    std::unique_ptr<FdWatch> notifier_;
    // inotify on the socket folder while the server is awaited.
    int inotify_ = -1;
    std::unique_ptr<FdWatch> folderNotifier_;
    std::unique_ptr<Timer> retry_;
    int retriesLeft_ = 0;
    // Connections opened so far, for the log.
    int connections_ = 0;
    std::function<void(int)> handler_;
};

}  // namespace platform
