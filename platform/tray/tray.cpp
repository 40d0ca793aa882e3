#include "platform/tray/tray.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>
#include <QMetaObject>
#include <QPointer>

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

void DBusMenu::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    if (eventId != QLatin1String("clicked") || id == 0 || !clicked) return;
    // Answer the host first; the command may take a while.
    QPointer<DBusMenu> self(this);
    QMetaObject::invokeMethod(
        this, [self, id] { if (self && self->clicked) self->clicked(id); }, Qt::QueuedConnection);
}

QList<int> DBusMenu::EventGroup(const MenuEventList& events) {
    for (const MenuEvent& e : events) Event(e.id, e.eventId, e.data, e.timestamp);
    return {};
}

bool DBusMenu::AboutToShow(int id) {
    if (id != 0) return false;
    const bool changed = Refresh();
    if (changed) emit LayoutUpdated(revision_, 0);
    return changed;
}

QList<int> DBusMenu::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    idErrors.clear();
    QList<int> updates;
    for (int id : ids)
        if (AboutToShow(id)) updates.append(id);
    return updates;
}

}  // namespace tray_dbus

namespace {
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");
}  // namespace

struct TrayIcon::Impl {
    TrayIconOptions options;
    tray_dbus::StatusNotifierItem item;
    tray_dbus::DBusMenu menu;
    std::function<std::vector<TrayMenuEntry>()> provider;
    QString service;  // published bus name, empty when hidden
    QDBusServiceWatcher* watcher = nullptr;

    void RegisterWithWatcher() const {
        QDBusMessage call = QDBusMessage::createMethodCall(kWatcherService, QStringLiteral("/StatusNotifierWatcher"),
                                                           kWatcherService,
                                                           QStringLiteral("RegisterStatusNotifierItem"));
        call << service;
        QDBusConnection::sessionBus().asyncCall(call);
    }
};

TrayIcon::TrayIcon(TrayIconOptions options, QObject* parent) : QObject(parent), d_(std::make_unique<Impl>()) {
    tray_dbus::RegisterTypes();
    d_->options = std::move(options);
    d_->item.id = d_->options.id;
    d_->item.title = d_->options.title;
    d_->item.iconName = d_->options.iconName;
    d_->item.iconThemePath = d_->options.iconThemePath;
    d_->menu.entries = [this] {
        QList<tray_dbus::DBusMenu::Entry> list;
        if (d_->provider)
            for (const TrayMenuEntry& e : d_->provider()) list.append({e.id, e.text});
        return list;
    };
}

TrayIcon::~TrayIcon() { Hide(); }

void TrayIcon::SetMenuProvider(std::function<std::vector<TrayMenuEntry>()> provider) {
    d_->provider = std::move(provider);
}
void TrayIcon::SetActivateHandler(std::function<void()> handler) { d_->item.activate = std::move(handler); }
void TrayIcon::SetCommandHandler(std::function<void(int)> handler) { d_->menu.clicked = std::move(handler); }

bool TrayIcon::Show() {
    if (!d_->service.isEmpty()) return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    const auto flags = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                       QDBusConnection::ExportAllProperties;
    if (!bus.registerObject(kItemPath, &d_->item, flags)) return false;
    if (!bus.registerObject(kMenuPath, &d_->menu, flags)) {
        bus.unregisterObject(kItemPath);
        return false;
    }
    static int instance = 0;
    const QString name = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(++instance);
    if (!bus.registerService(name)) {
        bus.unregisterObject(kMenuPath);
        bus.unregisterObject(kItemPath);
        return false;
    }
    d_->service = name;
    // A host that starts later (or restarts) gets the item as well.
    d_->watcher = new QDBusServiceWatcher(kWatcherService, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(d_->watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { d_->RegisterWithWatcher(); });
    d_->RegisterWithWatcher();
    return true;
}

void TrayIcon::Hide() {
    if (d_->service.isEmpty()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    delete d_->watcher;
    d_->watcher = nullptr;
    bus.unregisterService(d_->service);
    bus.unregisterObject(kMenuPath);
    bus.unregisterObject(kItemPath);
    d_->service.clear();
}

bool TrayIcon::IsPublished() const { return !d_->service.isEmpty(); }
QString TrayIcon::ServiceName() const { return d_->service; }

}  // namespace platform
