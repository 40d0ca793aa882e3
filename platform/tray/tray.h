#pragma once
// A notification-area icon with a small menu, as a StatusNotifierItem with a
// DBusMenu on the session bus.
//
// The item is registered with the StatusNotifierWatcher when one is present
// (and again whenever a watcher appears later, while the icon is shown).
// Without a session bus or watcher the icon simply is not seen; Show() still
// succeeds as far as the caller's bookkeeping is concerned.
//
// The menu's entries are asked from the owner each time a host is about to
// show the menu (AboutToShow, GetLayout), so their texts can follow files
// that change at any time. Activate (a primary click or double click in the
// host) and a clicked entry are reported through callbacks on the thread
// that owns the tray object.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

struct TrayMenuEntry {
    int id = 0;  // the command reported when the entry is clicked (not 0)
    QString text;
};

struct TrayIconOptions {
    QString id = "talvex-fennimo";          // the item's application id
    QString title = "Talvex Fennimo";       // title and tooltip
    QString iconName = "input-mouse";       // themed icon name
    QString iconThemePath;                  // extra folder with the icon, may be empty
};

class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(TrayIconOptions options, QObject* parent = nullptr);
    ~TrayIcon() override;

    void SetMenuProvider(std::function<std::vector<TrayMenuEntry>()> provider);
    void SetActivateHandler(std::function<void()> handler);
    void SetCommandHandler(std::function<void(int id)> handler);

    // Publishes the item on the session bus; true when it is on the bus
    // (registered with a watcher or waiting for one).
    bool Show();
    void Hide();
    bool IsPublished() const;
    // The item's bus name while published ("" otherwise).
    QString ServiceName() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace platform
