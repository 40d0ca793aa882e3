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
#include <QObject>
#include <QString>
#include <optional>

namespace platform {

struct Notice {
    QString summary;
    QString body;
    std::optional<unsigned> rgb;  // 0xRRGGBB: a round icon of that colour
};

class Notifier : public QObject {
    Q_OBJECT
public:
    explicit Notifier(QString appName, int expireMs = 1500, QObject* parent = nullptr);
    ~Notifier() override;

    void Show(const Notice& notice);
    // The id the service gave the notice on screen (0 before the first).
    unsigned LastId() const { return lastId_; }

private:
    void Send(const Notice& notice);
    void Unavailable(const QString& why);

    QString appName_;
    int expireMs_;
    unsigned lastId_ = 0;
    bool pending_ = false;
    std::optional<Notice> waiting_;
    bool warned_ = false;
};

}  // namespace platform
