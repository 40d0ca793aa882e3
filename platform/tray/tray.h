#pragma once
// A notification-area icon with a small menu, as a StatusNotifierItem with a
// DBusMenu on the session bus.
//
// The item is registered with the StatusNotifierWatcher when one is present,
// and again whenever a watcher takes the bus name later (a tray that starts
// after the service, or restarts), while the icon is shown. Registration
// never blocks: replies are taken as they come, and a refused one is said
// on standard error with the watcher's reason. Without a session bus or
// watcher the icon simply is not seen; Show() still succeeds as far as the
// caller's bookkeeping is concerned.
//
// The menu's entries are asked from the owner each time a host is about to
// show the menu (AboutToShow, GetLayout), so their texts can follow files
// that change at any time. Activate (a primary click or double click in the
// host) and a clicked entry are reported through callbacks on the loop's
// thread, which is also the only thread that may use the tray object.
//
// Texts are UTF-8.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class EventLoop;

struct TrayMenuEntry {
    int id = 0;  // the command reported when the entry is clicked (not 0)
    std::string text;
};

// One picture of the icon: straight ARGB32, each pixel as the bytes A, R, G,
// B, rows top to bottom (the notification item's own picture format).
struct TrayPixmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> argb32;
};

struct TrayIconOptions {
    std::string id = "talvex-fennimo";      // the item's application id
    std::string title = "Talvex Fennimo";   // title and tooltip
    std::string iconName = "input-mouse";   // themed icon name
    std::string iconThemePath;              // extra folder with the icon, may be empty
    // The same icon as pixels, for hosts that do not look the name up.
    std::vector<TrayPixmap> pixmaps;
};

// The pictures "<folder>/<name>-<size>.argb32" (size × size pixels, stored
// as TrayPixmap::argb32), smallest first. A file whose length does not fit
// its size is left out; what is missing or left out is said on standard
// error.
std::vector<TrayPixmap> LoadTrayPixmaps(const std::string& folder, const std::string& name);

// On the session bus of `loop` (platform::SessionBus), served by the loop.
class TrayIcon {
public:
    TrayIcon(TrayIconOptions options, EventLoop& loop);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    void SetMenuProvider(std::function<std::vector<TrayMenuEntry>()> provider);
    void SetActivateHandler(std::function<void()> handler);
    void SetCommandHandler(std::function<void(int id)> handler);
    // The text under the title in the icon's tooltip (empty: none).
    void SetToolTipText(const std::string& text);
    std::string ToolTipText() const;

    // Publishes the item on the session bus; true when it is on the bus
    // (registered with a watcher or waiting for one). The bus name is asked
    // for without waiting: a refusal, which only the bus's policy could
    // give, is said on standard error and takes the item off again.
    bool Show();
    void Hide();
    bool IsPublished() const;
    // The item's bus name while published ("" otherwise).
    std::string ServiceName() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace platform
