#pragma once
// The two objects the tray icon exports on the session bus: the
// StatusNotifierItem and its DBusMenu, with the wire types they use.
#include <QDBusArgument>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace platform::tray_dbus {

// a(iiay): icon pictures, width, height, ARGB32 in network byte order.
struct Pixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;
};
using Pixmaps = QList<Pixmap>;

// (sa(iiay)ss): icon name, pictures, title, text.
struct ToolTip {
    QString iconName;
    Pixmaps pixmaps;
    QString title;
    QString text;
};

// (ia{sv}av): one menu item with its children (each a variant holding a
// layout item).
struct LayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<LayoutItem> children;
};

// (ia{sv}) and (ias).
struct ItemProperties {
    int id = 0;
    QVariantMap properties;
};
using ItemPropertiesList = QList<ItemProperties>;
struct ItemKeys {
    int id = 0;
    QStringList names;
};
using ItemKeysList = QList<ItemKeys>;

// (isvu): one event of EventGroup.
struct MenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using MenuEventList = QList<MenuEvent>;

void RegisterTypes();

}  // namespace platform::tray_dbus

Q_DECLARE_METATYPE(platform::tray_dbus::Pixmap)
Q_DECLARE_METATYPE(platform::tray_dbus::ToolTip)
Q_DECLARE_METATYPE(platform::tray_dbus::LayoutItem)
Q_DECLARE_METATYPE(platform::tray_dbus::ItemProperties)
Q_DECLARE_METATYPE(platform::tray_dbus::ItemKeys)
Q_DECLARE_METATYPE(platform::tray_dbus::MenuEvent)

namespace platform::tray_dbus {

QDBusArgument& operator<<(QDBusArgument& a, const Pixmap& v);
const QDBusArgument& operator>>(const QDBusArgument& a, Pixmap& v);
QDBusArgument& operator<<(QDBusArgument& a, const ToolTip& v);
const QDBusArgument& operator>>(const QDBusArgument& a, ToolTip& v);
QDBusArgument& operator<<(QDBusArgument& a, const LayoutItem& v);
const QDBusArgument& operator>>(const QDBusArgument& a, LayoutItem& v);
QDBusArgument& operator<<(QDBusArgument& a, const ItemProperties& v);
const QDBusArgument& operator>>(const QDBusArgument& a, ItemProperties& v);
QDBusArgument& operator<<(QDBusArgument& a, const ItemKeys& v);
const QDBusArgument& operator>>(const QDBusArgument& a, ItemKeys& v);
QDBusArgument& operator<<(QDBusArgument& a, const MenuEvent& v);
const QDBusArgument& operator>>(const QDBusArgument& a, MenuEvent& v);

class StatusNotifierItem : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ Category)
    Q_PROPERTY(QString Id READ Id)
    Q_PROPERTY(QString Title READ Title)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(int WindowId READ WindowId)
    Q_PROPERTY(QString IconName READ IconName)
    Q_PROPERTY(QString IconThemePath READ IconThemePath)
    Q_PROPERTY(platform::tray_dbus::Pixmaps IconPixmap READ IconPixmap)
    Q_PROPERTY(QString OverlayIconName READ Empty)
    Q_PROPERTY(platform::tray_dbus::Pixmaps OverlayIconPixmap READ NoPixmaps)
    Q_PROPERTY(QString AttentionIconName READ Empty)
    Q_PROPERTY(platform::tray_dbus::Pixmaps AttentionIconPixmap READ NoPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ Empty)
    Q_PROPERTY(platform::tray_dbus::ToolTip ToolTip READ ToolTip)
    Q_PROPERTY(bool ItemIsMenu READ ItemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ Menu)
public:
    QString id, title, iconName, iconThemePath;
    QString toolTipText;  // shown under the title
    Pixmaps pixmaps;  // the icon of iconName as pixels, for hosts that want them
    std::function<void()> activate;

    using QObject::QObject;
    QString Category() const { return QStringLiteral("Hardware"); }
    QString Id() const { return id; }
    QString Title() const { return title; }
    QString Status() const { return QStringLiteral("Active"); }
    int WindowId() const { return 0; }
    QString IconName() const { return iconName; }
    QString IconThemePath() const { return iconThemePath; }
    Pixmaps IconPixmap() const { return pixmaps; }
    Pixmaps NoPixmaps() const { return {}; }
    QString Empty() const { return {}; }
    platform::tray_dbus::ToolTip ToolTip() const { return {iconName, pixmaps, title, toolTipText}; }
    bool ItemIsMenu() const { return false; }
    QDBusObjectPath Menu() const { return QDBusObjectPath("/MenuBar"); }

public Q_SLOTS:
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString& orientation);

Q_SIGNALS:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
};

// Replies with a D-Bus error go through QDBusContext (an unknown item id).
class DBusMenu : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ Version)
    Q_PROPERTY(QString TextDirection READ TextDirection)
    Q_PROPERTY(QString Status READ Status)
    Q_PROPERTY(QStringList IconThemePath READ IconThemePath)
public:
    struct Entry {
        int id;
        QString label;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    std::function<QList<Entry>()> entries;
    std::function<void(int)> clicked;

    using QObject::QObject;
    uint Version() const { return 3; }
    QString TextDirection() const { return QStringLiteral("ltr"); }
    QString Status() const { return QStringLiteral("normal"); }
    QStringList IconThemePath() const { return {}; }

public Q_SLOTS:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   platform::tray_dbus::LayoutItem& layout);
    platform::tray_dbus::ItemPropertiesList GetGroupProperties(const QList<int>& ids,
                                                               const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    // a(isvu) in, ai out: the ids that were not found.
    QList<int> EventGroup(const platform::tray_dbus::MenuEventList& events);
    bool AboutToShow(int id);
    // ai in, ai ai out: the ids whose layout changed, the ids not found.
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

Q_SIGNALS:
    void ItemsPropertiesUpdated(const platform::tray_dbus::ItemPropertiesList& updated,
                                const platform::tray_dbus::ItemKeysList& removed);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    // Asks the owner for the entries; a change bumps the revision.
    bool Refresh();
    QVariantMap Properties(int id, const QStringList& names) const;
    // The root (0) or one of the current entries.
    bool Known(int id);
    // Runs a "clicked" entry once the host has its answer; other events
    // (hovered, opened, closed) need nothing.
    void Dispatch(int id, const QString& eventId);
    // About to show item `id`: the root re-reads its entries; true when the
    // layout changed (LayoutUpdated has been sent then).
    bool Prepare(int id);

    QList<Entry> current_;
    uint revision_ = 1;
    bool fetched_ = false;
};

}  // namespace platform::tray_dbus
