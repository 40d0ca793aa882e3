#include "platform/notify/notifier.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include "platform/log/log.h"

namespace platform {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr int kIconSize = 32;

// The "image-data" hint: (iiibiiay) width, height, row stride, alpha,
// bits per sample, channels, RGBA bytes.
struct ImageData {
    int width = 0;
    int height = 0;
    QByteArray rgba;
};

QDBusArgument& operator<<(QDBusArgument& a, const ImageData& image) {
    a.beginStructure();
    a << image.width << image.height << image.width * 4 << true << 8 << 4 << image.rgba;
    a.endStructure();
    return a;
}

const QDBusArgument& operator>>(const QDBusArgument& a, ImageData& image) {
    int stride = 0, bits = 0, channels = 0;
    bool alpha = false;
    a.beginStructure();
    a >> image.width >> image.height >> stride >> alpha >> bits >> channels >> image.rgba;
    a.endStructure();
    return a;
}

// A filled disc of the colour on a transparent square.
ImageData Disc(unsigned rgb) {
    ImageData image{kIconSize, kIconSize, QByteArray(kIconSize * kIconSize * 4, '\0')};
    const double r = kIconSize / 2.0 - 1;
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) {
            const double dx = x + 0.5 - kIconSize / 2.0, dy = y + 0.5 - kIconSize / 2.0;
            if (dx * dx + dy * dy > r * r) continue;
            char* p = image.rgba.data() + (y * kIconSize + x) * 4;
            p[0] = static_cast<char>((rgb >> 16) & 0xFF);
            p[1] = static_cast<char>((rgb >> 8) & 0xFF);
            p[2] = static_cast<char>(rgb & 0xFF);
            p[3] = static_cast<char>(0xFF);
        }
    return image;
}

}  // namespace

}  // namespace platform

Q_DECLARE_METATYPE(platform::ImageData)

namespace platform {

Notifier::Notifier(QString appName, int expireMs, QObject* parent)
    : QObject(parent), appName_(std::move(appName)), expireMs_(expireMs) {
    qDBusRegisterMetaType<ImageData>();
}

Notifier::~Notifier() = default;

void Notifier::Unavailable(const QString& why) {
    if (warned_) return;
    warned_ = true;
    log::Warning("no on-screen notices: " + why.toStdString());
}

void Notifier::Show(const Notice& notice) {
    if (pending_) {
        waiting_ = notice;
        return;
    }
    Send(notice);
}

void Notifier::Send(const Notice& notice) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Unavailable(QStringLiteral("no session bus (%1)").arg(bus.lastError().message()));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    // Nothing to keep in a history: the notice is only about the moment.
    hints.insert(QStringLiteral("transient"), true);
    if (notice.rgb) hints.insert(QStringLiteral("image-data"), QVariant::fromValue(Disc(*notice.rgb)));
    call << appName_ << lastId_ << QString() << notice.summary << notice.body << QStringList() << hints << expireMs_;
    pending_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        pending_ = false;
        const QDBusPendingReply<unsigned> reply = *w;
        if (reply.isError()) {
            Unavailable(QStringLiteral("the notification service did not answer (%1: %2)")
                            .arg(reply.error().name(), reply.error().message()));
        } else {
            lastId_ = reply.value();
            warned_ = false;
        }
        if (waiting_) {
            const Notice next = *waiting_;
            waiting_.reset();
            Send(next);
        }
    });
}

}  // namespace platform
