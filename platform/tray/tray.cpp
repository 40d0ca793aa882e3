#include "platform/tray/tray.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include "platform/ini/file_io.h"
#include "platform/log/log.h"
#include "platform/tray/tray_dbus.h"

namespace platform {

namespace tray_dbus {

void RegisterTypes() {
    static const bool once = [] {
        qDBusRegisterMetaType<Pixmap>();
        qDBusRegisterMetaType<Pixmaps>();
        qDBusRegisterMetaType<ToolTip>();
        qDBusRegisterMetaType<LayoutItem>();
        qDBusRegisterMetaType<ItemProperties>();
        qDBusRegisterMetaType<ItemPropertiesList>();
        qDBusRegisterMetaType<ItemKeys>();
        qDBusRegisterMetaType<ItemKeysList>();
        qDBusRegisterMetaType<MenuEvent>();
        qDBusRegisterMetaType<MenuEventList>();
        // The exported slots, signals and properties name the lists by
        // these aliases; QtDBus looks the names up and skips a member
        // whose name it does not know (EventGroup would be missing).
        qRegisterMetaType<Pixmaps>("platform::tray_dbus::Pixmaps");
        qRegisterMetaType<ItemPropertiesList>("platform::tray_dbus::ItemPropertiesList");
        qRegisterMetaType<ItemKeysList>("platform::tray_dbus::ItemKeysList");
        qRegisterMetaType<MenuEventList>("platform::tray_dbus::MenuEventList");
        return true;
    }();
    (void)once;
}

QDBusArgument& operator<<(QDBusArgument& a, const Pixmap& v) {
    a.beginStructure();
    a << v.width << v.height << v.bytes;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, Pixmap& v) {
    a.beginStructure();
    a >> v.width >> v.height >> v.bytes;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const ToolTip& v) {
    a.beginStructure();
    a << v.iconName << v.pixmaps << v.title << v.text;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, ToolTip& v) {
    a.beginStructure();
    a >> v.iconName >> v.pixmaps >> v.title >> v.text;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const LayoutItem& v) {
    a.beginStructure();
    a << v.id << v.properties;
    a.beginArray(qMetaTypeId<QDBusVariant>());
    for (const LayoutItem& child : v.children) a << QDBusVariant(QVariant::fromValue(child));
    a.endArray();
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, LayoutItem& v) {
    a.beginStructure();
    a >> v.id >> v.properties;
    v.children.clear();
    a.beginArray();
    while (!a.atEnd()) {
        QDBusVariant child;
        a >> child;
        LayoutItem item;
        qvariant_cast<QDBusArgument>(child.variant()) >> item;
        v.children.append(item);
    }
    a.endArray();
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const ItemProperties& v) {
    a.beginStructure();
    a << v.id << v.properties;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, ItemProperties& v) {
    a.beginStructure();
    a >> v.id >> v.properties;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const ItemKeys& v) {
    a.beginStructure();
    a << v.id << v.names;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, ItemKeys& v) {
    a.beginStructure();
    a >> v.id >> v.names;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const MenuEvent& v) {
    a.beginStructure();
    a << v.id << v.eventId << v.data << v.timestamp;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, MenuEvent& v) {
    a.beginStructure();
    a >> v.id >> v.eventId >> v.data >> v.timestamp;
    a.endStructure();
    return a;
}

void StatusNotifierItem::Activate(int, int) {
    if (activate) activate();
}
void StatusNotifierItem::SecondaryActivate(int, int) {}
// The host shows the exported menu itself; nothing to pop up here.
void StatusNotifierItem::ContextMenu(int, int) {}
void StatusNotifierItem::Scroll(int, const QString&) {}

bool DBusMenu::Refresh() {
    QList<Entry> next = entries ? entries() : QList<Entry>{};
    const bool changed = !fetched_ || next != current_;
    if (changed && fetched_) ++revision_;
    current_ = std::move(next);
    fetched_ = true;
    return changed;
}

QVariantMap DBusMenu::Properties(int id, const QStringList& names) const {
    QVariantMap all;
    if (id == 0) {
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else {
        for (const Entry& e : current_) {
            if (e.id != id) continue;
            QString label = e.label;
            label.replace(QLatin1Char('_'), QStringLiteral("__"));  // '_' marks a mnemonic
            all.insert(QStringLiteral("label"), label);
            all.insert(QStringLiteral("enabled"), true);
            all.insert(QStringLiteral("visible"), true);
        }
    }
    if (names.isEmpty()) return all;
    QVariantMap some;
    for (const QString& n : names)
        if (all.contains(n)) some.insert(n, all.value(n));
    return some;
}

uint DBusMenu::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                         LayoutItem& layout) {
    if (parentId == 0 && Refresh()) emit LayoutUpdated(revision_, 0);
    if (!fetched_) Refresh();
    layout = LayoutItem{parentId, Properties(parentId, propertyNames), {}};
    if (parentId == 0 && recursionDepth != 0)
        for (const Entry& e : current_) layout.children.append({e.id, Properties(e.id, propertyNames), {}});
    return revision_;
}

ItemPropertiesList DBusMenu::GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames) {
    if (!fetched_) Refresh();
    ItemPropertiesList result;
    for (int id : ids) result.append({id, Properties(id, propertyNames)});
    return result;
}

QDBusVariant DBusMenu::GetProperty(int id, const QString& name) {
    if (!fetched_) Refresh();
    return QDBusVariant(Properties(id, {name}).value(name));
}

bool DBusMenu::Known(int id) {
    if (!fetched_) Refresh();
    if (id == 0) return true;
    return std::any_of(current_.cbegin(), current_.cend(), [id](const Entry& e) { return e.id == id; });
}

void DBusMenu::Dispatch(int id, const QString& eventId) {
    if (eventId != QLatin1String("clicked") || id == 0 || !clicked) return;
    // Answer the host first; the command may take a while.
    QPointer<DBusMenu> self(this);
    QMetaObject::invokeMethod(
        this, [self, id] { if (self && self->clicked) self->clicked(id); }, Qt::QueuedConnection);
}

void DBusMenu::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    if (!Known(id)) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no menu item %1").arg(id));
        return;
    }
    Dispatch(id, eventId);
}

QList<int> DBusMenu::EventGroup(const MenuEventList& events) {
    QList<int> idErrors;
    for (const MenuEvent& e : events) {
        if (Known(e.id))
            Dispatch(e.id, e.eventId);
        else
            idErrors.append(e.id);
    }
    // Not one of the items exists: the host's menu is out of date.
    if (!events.isEmpty() && idErrors.size() == events.size() && calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("none of the menu items exists"));
    return idErrors;
}

bool DBusMenu::Prepare(int id) {
    if (id != 0) return false;
    const bool changed = Refresh();
    if (changed) emit LayoutUpdated(revision_, 0);
    return changed;
}

bool DBusMenu::AboutToShow(int id) { return Prepare(id); }

QList<int> DBusMenu::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    idErrors.clear();
    QList<int> updates;
    for (int id : ids) {
        if (!Known(id))
            idErrors.append(id);
        else if (Prepare(id))
            updates.append(id);
    }
    return updates;
}

}  // namespace tray_dbus

namespace {
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");
constexpr int kRegisterTimeoutMs = 5000;
constexpr int kFirstRetryMs = 250;
constexpr int kMaxRetries = 5;  // 250 ms doubling: about eight seconds in all

QString Reason(const QDBusError& error) {
    return error.message().isEmpty() ? error.name() : error.name() + QStringLiteral(": ") + error.message();
}

void Log(const QString& text) {
    log::Warning("tray: " + text.toStdString());
}
}  // namespace

struct TrayIcon::Impl {
    TrayIconOptions options;
    tray_dbus::StatusNotifierItem item;
    tray_dbus::DBusMenu menu;
    std::function<std::vector<TrayMenuEntry>()> provider;
    QString service;  // published bus name, empty when hidden
    QDBusServiceWatcher* watcher = nullptr;
    QTimer retry;
    int retries = 0;
    // Bumped whenever earlier registration replies stop mattering (the icon
    // was hidden, or the watcher left or was replaced).
    quint64 round = 0;

    // Asks the watcher to take the item; the answer comes back later.
    void Register(TrayIcon* q) {
        QDBusMessage call = QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherService,
                                                           QStringLiteral("RegisterStatusNotifierItem"));
        call << service;
        auto* pending = new QDBusPendingCallWatcher(
            QDBusConnection::sessionBus().asyncCall(call, kRegisterTimeoutMs), q);
        const quint64 asked = round;
        QObject::connect(pending, &QDBusPendingCallWatcher::finished, q, [this, q, asked](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            if (asked == round && !service.isEmpty()) Answered(w->error());
        });
    }

    void Answered(const QDBusError& error) {
        if (!error.isValid()) {
            retries = 0;
            return;
        }
        if (error.type() == QDBusError::ServiceUnknown ||
            error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
            // The usual order at log-in: the tray comes later. Its bus name
            // appearing brings the next attempt.
            Log(QStringLiteral("no StatusNotifierWatcher on the session bus yet (%1); the icon appears when one "
                               "starts")
                    .arg(Reason(error)));
            return;
        }
        // A watcher may own its name a moment before it answers on it
        // (UnknownObject, UnknownMethod), or be busy; a few spaced attempts
        // get past that, a watcher that keeps refusing is left alone until
        // it restarts.
        if (retries >= kMaxRetries) {
            Log(QStringLiteral("the StatusNotifierWatcher refused %1 (%2); giving up until it restarts")
                    .arg(service, Reason(error)));
            return;
        }
        const int delay = kFirstRetryMs << retries;
        ++retries;
        Log(QStringLiteral("the StatusNotifierWatcher refused %1 (%2); trying again in %3 ms")
                .arg(service, Reason(error))
                .arg(delay));
        retry.start(delay);
    }

    // A new owner of the watcher name (a tray started or restarted): a
    // fresh registration; no owner: nothing to wait for.
    void WatcherChanged(TrayIcon* q, const QString& newOwner) {
        ++round;
        retry.stop();
        retries = 0;
        if (newOwner.isEmpty()) {
            Log(QStringLiteral("the StatusNotifierWatcher left the session bus; waiting for the next one"));
            return;
        }
        Register(q);
    }
};

TrayIcon::TrayIcon(TrayIconOptions options, QObject* parent) : QObject(parent), d_(std::make_unique<Impl>()) {
    tray_dbus::RegisterTypes();
    d_->options = std::move(options);
    d_->item.id = d_->options.id;
    d_->item.title = d_->options.title;
    d_->item.iconName = d_->options.iconName;
    d_->item.iconThemePath = d_->options.iconThemePath;
    for (const TrayPixmap& p : d_->options.pixmaps) d_->item.pixmaps.append({p.width, p.height, p.argb32});
    d_->retry.setSingleShot(true);
    connect(&d_->retry, &QTimer::timeout, this, [this] {
        if (!d_->service.isEmpty()) d_->Register(this);
    });
    d_->menu.entries = [this] {
        QList<tray_dbus::DBusMenu::Entry> list;
        if (d_->provider)
            for (const TrayMenuEntry& e : d_->provider()) list.append({e.id, e.text});
        return list;
    };
}

TrayIcon::~TrayIcon() { Hide(); }

void TrayIcon::SetToolTipText(const QString& text) {
    if (d_->item.toolTipText == text) return;
    d_->item.toolTipText = text;
    if (!d_->service.isEmpty()) emit d_->item.NewToolTip();
}

QString TrayIcon::ToolTipText() const { return d_->item.toolTipText; }

void TrayIcon::SetMenuProvider(std::function<std::vector<TrayMenuEntry>()> provider) {
    d_->provider = std::move(provider);
}
void TrayIcon::SetActivateHandler(std::function<void()> handler) { d_->item.activate = std::move(handler); }
void TrayIcon::SetCommandHandler(std::function<void(int)> handler) { d_->menu.clicked = std::move(handler); }

bool TrayIcon::Show() {
    if (!d_->service.isEmpty()) return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Log(QStringLiteral("no session bus (%1); the service runs without its icon").arg(bus.lastError().message()));
        return false;
    }
    const auto flags = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                       QDBusConnection::ExportAllProperties;
    if (!bus.registerObject(kItemPath, &d_->item, flags)) {
        Log(QStringLiteral("cannot export %1 on the session bus: %2").arg(kItemPath, bus.lastError().message()));
        return false;
    }
    if (!bus.registerObject(kMenuPath, &d_->menu, flags)) {
        Log(QStringLiteral("cannot export %1 on the session bus: %2").arg(kMenuPath, bus.lastError().message()));
        bus.unregisterObject(kItemPath);
        return false;
    }
    static int instance = 0;
    const QString name = QStringLiteral("org.kde.StatusNotifierItem-") + QString::number(::getpid()) + u'-' +
                         QString::number(++instance);
    if (!bus.registerService(name)) {
        Log(QStringLiteral("cannot own the bus name %1: %2").arg(name, bus.lastError().message()));
        bus.unregisterObject(kMenuPath);
        bus.unregisterObject(kItemPath);
        return false;
    }
    d_->service = name;
    ++d_->round;
    d_->retries = 0;
    // Every later owner of the watcher name (a tray that starts after the
    // service, or restarts) gets the item as well; the bus tells us, so
    // nothing polls.
    d_->watcher = new QDBusServiceWatcher(kWatcherService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(d_->watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) { d_->WatcherChanged(this, newOwner); });
    d_->Register(this);
    return true;
}

void TrayIcon::Hide() {
    if (d_->service.isEmpty()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    delete d_->watcher;
    d_->watcher = nullptr;
    d_->retry.stop();
    ++d_->round;
    bus.unregisterService(d_->service);
    bus.unregisterObject(kMenuPath);
    bus.unregisterObject(kItemPath);
    d_->service.clear();
}

std::vector<TrayPixmap> LoadTrayPixmaps(const QString& folder, const QString& name) {
    std::vector<TrayPixmap> pixmaps;
    const QString suffix = QStringLiteral(".argb32");
    // Listed and read with the system's calls: the service makes no other
    // use of Qt's file classes, whose code would stay mapped for this alone.
    const std::string dirPath = folder.toStdString();
    const std::string prefix = name.toStdString() + '-';
    const std::string fileSuffix = suffix.toStdString();
    std::vector<std::string> files;
    if (DIR* dir = ::opendir(dirPath.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string_view file = e->d_name;
            if (file.size() > prefix.size() + fileSuffix.size() && file.starts_with(prefix) &&
                file.ends_with(fileSuffix))
                files.emplace_back(file);
        }
        ::closedir(dir);
    }
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        const std::string path = dirPath + '/' + file;
        const char* first = file.data() + prefix.size();
        const char* last = file.data() + file.size() - fileSuffix.size();
        int size = 0;
        const auto [end, error] = std::from_chars(first, last, size);
        if (error != std::errc() || end != last || size <= 0 || size > 1024) continue;  // not one of ours
        std::string bytes;
        if (!ini::detail::ReadWholeFile(path, bytes)) {
            Log(QStringLiteral("cannot read %1: %2")
                    .arg(QString::fromStdString(path), QString::fromStdString(log::ErrorText(errno))));
            continue;
        }
        if (bytes.size() != std::size_t(size) * std::size_t(size) * 4) {
            Log(QStringLiteral("%1 holds %2 bytes, not the %3 of a %4x%4 picture; left out")
                    .arg(QString::fromStdString(path))
                    .arg(bytes.size())
                    .arg(qsizetype(size) * size * 4)
                    .arg(size));
            continue;
        }
        pixmaps.push_back({size, size, QByteArray(bytes.data(), qsizetype(bytes.size()))});
    }
    std::sort(pixmaps.begin(), pixmaps.end(),
              [](const TrayPixmap& a, const TrayPixmap& b) { return a.width < b.width; });
    if (pixmaps.empty())
        Log(QStringLiteral("no icon pictures %1/%2-<size>%3; hosts that do not look the icon up by name show none")
                .arg(folder, name, suffix));
    return pixmaps;
}

bool TrayIcon::IsPublished() const { return !d_->service.isEmpty(); }
QString TrayIcon::ServiceName() const { return d_->service; }

}  // namespace platform
