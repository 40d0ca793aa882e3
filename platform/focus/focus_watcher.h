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
#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform {

class FocusWatcher : public QObject {
    Q_OBJECT
public:
    explicit FocusWatcher(QObject* parent = nullptr);
    ~FocusWatcher() override;

    // Called with the pid of the program whose window got the focus; 0 when
    // no window has it or its program is unknown.
    void SetHandler(std::function<void(int pid)> handler) { handler_ = std::move(handler); }

    // Opens the display and starts watching; reports the window focused now.
    // False, with the reason on standard error, when there is no display
    // (DISPLAY unset, or the server refused) or it has no window manager
    // support for the active window.
    bool Start();
    bool Watching() const;

    // Asks the server again which window has the focus and reports it.
    void Refresh();

private:
    void OnReadable();
    void Report();

    struct X;
    std::unique_ptr<X> x_;
    QSocketNotifier* notifier_ = nullptr;
    std::function<void(int)> handler_;
};

}  // namespace platform
