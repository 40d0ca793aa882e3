// The tray icon of the running hid, seen from a notification host on a
// private session bus: the item registers, its menu shows the two entries
// in the stored language (re-read each time), and both commands and the
// activation work.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEventLoop>
#include <QObject>

#include "platform/ini/ini.h"
#include "tests/service/hid_harness.h"

namespace {

using namespace hid_harness;
using namespace std::chrono_literals;

// Plays the StatusNotifierWatcher of a desktop's notification area.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
public:
    QStringList items;
public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service) { items << service; }
};

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "tray_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

bool Spin(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    App();
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (done()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return done();
}

// A private session bus, ended with the test.
class PrivateBus {
public:
    explicit PrivateBus(const std::string& folder)
        : daemon_({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
                   "--address=unix:path=" + folder + "/bus"}) {
        WaitFor([&] { return daemon_.Output().find('\n') != std::string::npos; }, 10s);
        const std::string out = daemon_.Output();
        address_ = out.substr(0, out.find('\n'));
    }
    const std::string& address() const { return address_; }

private:
    Process daemon_;
    std::string address_;
};

struct MenuEntry {
    int id;
    QString label;
};

// GetLayout's tree, decoded by hand: (ia{sv}av), children as variants.
std::vector<MenuEntry> DecodeLayout(const QDBusArgument& layout) {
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
        entries.push_back({id, properties.value("label").toString()});
    }
    layout.endArray();
    layout.endStructure();
    return entries;
}

class TrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fixture.MouseReady());
        bus = std::make_unique<PrivateBus>(fixture.Root());
        ASSERT_FALSE(bus->address().empty());
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str(), 1);
        std::ofstream(fixture.ProgramFolder() + "Lan/skin_En.ini")
            << "[TRAY_STRING]\n1=Open Fennimo\n2=Hide_icon\n";
        std::ofstream(fixture.ProgramFolder() + "Lan/skin_Cz.ini")
            << "[TRAY_STRING]\n1=\xE9\x96\x8B\xE5\x95\x9F\n";  // key 2 missing: empty entry
        SettingsRecord s = DefaultSettingsRecord();
        ValidateSettings(s);
        s.languageId = 1;
        s.trayIcon = 1;
        ASSERT_TRUE(WriteSettings(s, fixture.SettingsFile()));
        App();
        connection = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(bus->address()), "host"));
        ASSERT_TRUE(connection->isConnected());
    }
    void TearDown() override {
        if (connection) QDBusConnection::disconnectFromBus("host");
    }

    void StartHost() {
        ASSERT_TRUE(connection->registerObject("/StatusNotifierWatcher", &watcher, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(connection->registerService("org.kde.StatusNotifierWatcher"));
    }

    QDBusMessage Call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& args) {
        QDBusMessage m = QDBusMessage::createMethodCall(watcher.items.value(0), path, interface, method);
        m.setArguments(args);
        return connection->call(m, QDBus::Block, 5000);
    }
    std::vector<MenuEntry> OpenMenu() {
        Call("/MenuBar", "com.canonical.dbusmenu", "AboutToShow", {0});
        const QDBusMessage reply = Call("/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                                        {0, -1, QStringList()});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) return {};
        return DecodeLayout(reply.arguments().at(1).value<QDBusArgument>());
    }
    int GamingStarts() const {
        const std::string text = ReadFile(fixture.GamingMarker());
        return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }

    HidFixture fixture;
    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<QDBusConnection> connection;
    FakeWatcher watcher;
};

TEST_F(TrayTest, MenuInTheStoredLanguageAndItsCommands) {
    StartHost();
    // A listener stands for an open Gaming, so the start opens nothing.
    Process& listener = fixture.StartListener();
    fixture.StartHid();
    ASSERT_TRUE(fixture.WaitDevice(1));
    ASSERT_TRUE(Spin([&] { return !watcher.items.isEmpty(); }));
    const QString item = watcher.items.first();

    EXPECT_EQ(Call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                   {"org.kde.StatusNotifierItem", "Menu"})
                  .arguments()
                  .value(0)
                  .value<QDBusVariant>()
                  .variant()
                  .value<QDBusObjectPath>()
                  .path(),
              "/MenuBar");

    auto entries = OpenMenu();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, 6001);
    EXPECT_EQ(entries[0].label, "Open Fennimo");
    EXPECT_EQ(entries[1].id, 6002);
    EXPECT_EQ(entries[1].label, "Hide__icon");  // '_' is escaped: it is no mnemonic

    // The language changed in the file: the next opening shows it.
    ASSERT_TRUE(platform::ini::WriteInt(fixture.SettingsFile(), "Setting", "lan_id", 2));
    entries = OpenMenu();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].label, QString::fromUtf8("\xE9\x96\x8B\xE5\x95\x9F"));
    EXPECT_EQ(entries[1].label, "");

    // Gaming open: neither the entry nor activation starts another.
    Call("/MenuBar", "com.canonical.dbusmenu", "Event", {6001, "clicked", QVariant::fromValue(QDBusVariant(0)), 0u});
    Call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {0, 0});
    listener.Stop(SIGTERM);
    ASSERT_TRUE(WaitFor([] { return RunCommand({Winmsg(), "find", "Talvex Fennimo"}).status != 0; }));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(GamingStarts(), 0);

    // Gaming closed: both start it.
    Call("/MenuBar", "com.canonical.dbusmenu", "Event", {6001, "clicked", QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_TRUE(WaitFor([&] { return GamingStarts() == 1; }));
    Call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {0, 0});
    EXPECT_TRUE(WaitFor([&] { return GamingStarts() == 2; }));

    // The second entry removes the icon: the item leaves the bus.
    Call("/MenuBar", "com.canonical.dbusmenu", "Event", {6002, "clicked", QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_TRUE(Spin([&] { return !connection->interface()->isServiceRegistered(item).value(); }));
    // An apply with the flag set brings it back.
    EXPECT_EQ(fixture.Send(1279).output, "0\n");
    EXPECT_TRUE(Spin([&] { return watcher.items.size() >= 2; }));
}

TEST_F(TrayTest, AHostThatStartsLaterStillGetsTheIcon) {
    fixture.StartHid();
    ASSERT_TRUE(fixture.WaitDevice(1));
    StartHost();
    ASSERT_TRUE(Spin([&] { return !watcher.items.isEmpty(); }));
    EXPECT_EQ(OpenMenu().size(), 2u);
}

TEST_F(TrayTest, UnplugRemovesTheIconAndPlugBringsItBack) {
    StartHost();
    fixture.StartHid();
    ASSERT_TRUE(fixture.WaitDevice(1));
    ASSERT_TRUE(Spin([&] { return !watcher.items.isEmpty(); }));
    const QString item = watcher.items.first();
    // Past the read-back guard, so the unplug really asks the mouse.
    std::this_thread::sleep_for(1100ms);
    ASSERT_EQ(fixture.mouse().Command("unplug").status, 0);
    EXPECT_TRUE(Spin([&] { return !connection->interface()->isServiceRegistered(item).value(); }));
    ASSERT_EQ(fixture.mouse().Command("plug").status, 0);
    EXPECT_TRUE(Spin([&] { return watcher.items.size() >= 2; }));
    EXPECT_TRUE(connection->interface()->isServiceRegistered(watcher.items.last()).value());
}

TEST_F(TrayTest, WithoutTheTrayFlagNoIconAppears) {
    ASSERT_TRUE(platform::ini::WriteInt(fixture.SettingsFile(), "Setting", "Show_TrayIcon", 0));
    StartHost();
    fixture.StartHid();
    ASSERT_TRUE(fixture.WaitDevice(1));
    EXPECT_EQ(fixture.Send(1279).output, "0\n");
    Spin([] { return false; }, 500ms);
    EXPECT_TRUE(watcher.items.isEmpty());
}

}  // namespace

#include "tray_test.moc"
