#pragma once
// The desktop's side of the tray icon and of the notices, played by a test
// on its own QtDBus connection: a StatusNotifierWatcher, a notification
// service, and the decoding of a DBusMenu layout as a host does it.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEventLoop>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace hid_harness {

// The test's own application object, made on first use: QtDBus delivers
// calls to the test's objects through its event queue.
inline QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "fennimo-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Serves the test's bus objects until `done` holds or the time is up.
inline bool Spin(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    App();
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Plays the StatusNotifierWatcher of a desktop's notification area. It can
// refuse the first `refusals` registrations, as a watcher that is still
// starting or busy does.
class FakeWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
public:
    QStringList items;
    int asked = 0;
    int refusals = 0;
public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service) {
        ++asked;
        if (refusals > 0) {
            --refusals;
            sendErrorReply("org.example.Tray.Busy", "still starting");
            return;
        }
        items << service;
    }
};

// Plays the desktop's notification service: counts the notices and keeps
// what each asked for. The ids it gives are 1, 2, 3, ...; while `refuse`
// is set it answers with an error instead (and counts nothing).
class FakeNotifications : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Received {
        QString appName;
        uint replacesId = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireMs = 0;
    };
    int notices = 0;
    QList<Received> received;
    bool refuse = false;
public Q_SLOTS:
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireMs) {
        received.append({appName, replacesId, icon, summary, body, actions, hints, expireMs});
        if (refuse) {
            sendErrorReply("org.example.Notices.Off", "switched off");
            return 0;
        }
        return static_cast<uint>(++notices);
    }
};

// Keeps the signals it is connected to (slot Record(QDBusMessage)).
class SignalRecorder : public QObject {
    Q_OBJECT
public:
    QList<QDBusMessage> messages;
    QStringList members;
public Q_SLOTS:
    void Record(const QDBusMessage& message) {
        messages.append(message);
        members.append(message.member());
    }
};

// An a(iiay) list of icon pictures: width, height, bytes, in the order sent.
struct Picture {
    int width = 0;
    int height = 0;
    QByteArray bytes;
    friend bool operator==(const Picture&, const Picture&) = default;
};
inline std::vector<Picture> DecodePictures(const QDBusArgument& list) {
    std::vector<Picture> pictures;
    list.beginArray();
    while (!list.atEnd()) {
        Picture p;
        list.beginStructure();
        list >> p.width >> p.height >> p.bytes;
        list.endStructure();
        pictures.push_back(p);
    }
    list.endArray();
    return pictures;
}

struct MenuEntry {
    int id;
    QString label;
    QVariantMap properties;
};

// GetLayout's tree, decoded by hand: (ia{sv}av), children as variants.
inline std::vector<MenuEntry> DecodeLayout(const QDBusArgument& layout) {
    std::vector<MenuEntry> entries;
    int rootId = -1;
    QVariantMap rootProperties;
    layout.beginStructure();
    layout >> rootId >> rootProperties;
    layout.beginArray();
    while (!layout.atEnd()) {
        QDBusVariant child;
        layout >> child;
        const QDBusArgument item = child.variant().value<QDBusArgument>();
        int id = 0;
        QVariantMap properties;
        item.beginStructure();
        item >> id >> properties;
        item.endStructure();
        entries.push_back({id, properties.value("label").toString(), properties});
    }
    layout.endArray();
    layout.endStructure();
    return entries;
}

}  // namespace hid_harness
