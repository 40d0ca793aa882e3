// The tray icon of the running hid, seen from a notification host on a
// private session bus: the item registers, its menu shows the two entries
// in the stored language (re-read each time), and both commands and the
// activation work.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEventLoop>
#include <QObject>
#include <filesystem>
#include <limits>
#include <map>

#include "platform/ini/ini.h"
#include "tests/service/desktop_session.h"
#include "tests/service/fake_desktop_services.h"

namespace {

using namespace hid_harness;
using namespace std::chrono_literals;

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
    int GamingStarts() const { return fixture.GamingStarts(); }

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
    EXPECT_EQ(GamingStarts(), 0);

    // Gaming closed: both start it, one start each. A start the two calls
    // above made by mistake came first and shows in these counts, which
    // then pass the exact values waited for.
    Call("/MenuBar", "com.canonical.dbusmenu", "Event", {6001, "clicked", QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_TRUE(WaitFor([&] { return GamingStarts() == 1; }));
    Call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {0, 0});
    EXPECT_TRUE(WaitFor([&] { return GamingStarts() == 2; }));

    // The second entry removes the icon: the item leaves the bus.
    Call("/MenuBar", "com.canonical.dbusmenu", "Event", {6002, "clicked", QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_TRUE(Spin([&] { return !connection->interface()->isServiceRegistered(item).value(); }));
    // An apply with the flag set brings it back.
    EXPECT_EQ(fixture.Send(1279).output, "1\n");
    EXPECT_TRUE(Spin([&] { return watcher.items.size() >= 2; }));
    EXPECT_EQ(GamingStarts(), 2);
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
    ASSERT_TRUE(fixture.WaitPastReadBackGuard());
    ASSERT_EQ(fixture.mouse().Command("unplug").status, 0);
    EXPECT_TRUE(Spin([&] { return !connection->interface()->isServiceRegistered(item).value(); }));
    ASSERT_EQ(fixture.mouse().Command("plug").status, 0);
    EXPECT_TRUE(Spin([&] { return watcher.items.size() >= 2; }));
    EXPECT_TRUE(connection->interface()->isServiceRegistered(watcher.items.last()).value());
}

TEST_F(TrayTest, WithoutTheTrayFlagNoIconAppears) {
    ASSERT_TRUE(platform::ini::WriteInt(fixture.SettingsFile(), "Setting", "Show_TrayIcon", 0));
    // Notices on: a level notice is the barrier below.
    ASSERT_TRUE(platform::ini::WriteInt(fixture.SettingsFile(), "Setting", "Show_OSD", 1));
    StartHost();
    FakeNotifications notifications;
    ASSERT_TRUE(connection->registerObject("/org/freedesktop/Notifications", &notifications,
                                           QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(connection->registerService("org.freedesktop.Notifications"));
    fixture.StartHid();
    ASSERT_TRUE(fixture.WaitDevice(1));
    EXPECT_EQ(fixture.Send(1279).output, "1\n");
    // The start and the apply are over, so any registration they made is
    // on its way. The level notice leaves hid later on the same bus
    // connection, and the bus keeps one sender's messages to one receiver
    // in order: once the notice is here, a registration would be too.
    ASSERT_EQ(fixture.mouse().Command("level", {"3"}).status, 0);
    ASSERT_TRUE(Spin([&] { return notifications.notices > 0; }));
    EXPECT_EQ(watcher.asked, 0);
    EXPECT_TRUE(watcher.items.isEmpty());
    EXPECT_TRUE(connection->interface()->registeredServiceNames().value().filter("StatusNotifierItem").isEmpty());
}

// The group calls a notification host makes (EventGroup when an entry is
// chosen, AboutToShowGroup before the menu opens), sent by GLib's own D-Bus
// client, so our wire types meet an independent implementation.
TEST_F(TrayTest, GroupCallsOfTheMenuAsAHostSendsThem) {
    StartHost();
    Process& listener = fixture.StartListener();
    fixture.StartHid();
    ASSERT_TRUE(fixture.WaitDevice(1));
    ASSERT_TRUE(Spin([&] { return !watcher.items.isEmpty(); }));
    listener.Stop(SIGTERM);
    ASSERT_TRUE(WaitFor([] { return RunCommand({Winmsg(), "find", "Talvex Fennimo"}).status != 0; }));
    const std::string item = watcher.items.first().toStdString();
    const auto menuCall = [&](const std::string& method, const std::string& argument) {
        return RunCommand({"/usr/bin/gdbus", "call", "--address", bus->address(), "--dest", item, "--object-path",
                           "/MenuBar", "--method", "com.canonical.dbusmenu." + method, argument});
    };

    // A known entry runs, an unknown id comes back as an id error.
    auto r = menuCall("EventGroup", "[(6001, 'clicked', <int32 0>, uint32 0), (4242, 'clicked', <int32 0>, uint32 0)]");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "([4242],)\n");
    EXPECT_TRUE(WaitFor([&] { return GamingStarts() == 1; }));
    // Events other than a click run nothing.
    r = menuCall("EventGroup", "[(6001, 'hovered', <int32 0>, uint32 0)]");
    EXPECT_EQ(r.output, "(@ai [],)\n");
    // Not one id known: the host's menu is stale, an error answers.
    r = menuCall("EventGroup", "[(4242, 'clicked', <int32 0>, uint32 0)]");
    EXPECT_NE(r.status, 0);

    // About to show: the root is known, other ids are errors; a changed
    // language changes the texts, so the root needs an update.
    r = menuCall("AboutToShowGroup", "[0, 4242]");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find(", [4242])"), std::string::npos) << r.output;
    ASSERT_TRUE(platform::ini::WriteInt(fixture.SettingsFile(), "Setting", "lan_id", 2));
    r = menuCall("AboutToShowGroup", "[0]");
    EXPECT_EQ(r.output, "([0], @ai [])\n");
    r = menuCall("AboutToShowGroup", "[0]");
    EXPECT_EQ(r.output, "(@ai [], @ai [])\n");

    // The second entry through the group call removes the icon.
    menuCall("EventGroup", "[(6002, 'clicked', <int32 0>, uint32 0)]");
    EXPECT_TRUE(Spin([&] { return !connection->interface()->isServiceRegistered(watcher.items.first()).value(); }));
    EXPECT_EQ(GamingStarts(), 1);
}

// The pictures of the program folder's icons/ travel as IconPixmap, a(iiay),
// byte for byte; a file whose length does not fit its size is left out and
// the log says which.
TEST_F(TrayTest, IconPixmapCarriesTheIconPictures) {
    namespace fs = std::filesystem;
    const std::string icons = fixture.ProgramFolder() + "icons/";
    fs::create_directories(icons);
    std::map<int, std::string> pictures;
    for (int size : {22, 32, 48}) {
        const std::string from = std::string(FENNIMO_PROGRAM_DIR) + "icons/hid-" + std::to_string(size) + ".argb32";
        pictures[size] = ReadFile(from);
        ASSERT_EQ(pictures[size].size(), std::size_t(size * size * 4)) << from;
        fs::copy_file(from, icons + "hid-" + std::to_string(size) + ".argb32");
    }
    std::ofstream(icons + "hid-16.argb32") << "short";
    StartHost();
    Process& hid = fixture.StartHid(true);
    ASSERT_TRUE(fixture.WaitDevice(1));
    ASSERT_TRUE(Spin([&] { return !watcher.items.isEmpty(); }));

    const QDBusMessage reply = Call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                                    {"org.kde.StatusNotifierItem", "IconPixmap"});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const QDBusArgument list = reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusArgument>();
    EXPECT_EQ(list.currentSignature(), "a(iiay)");
    std::map<int, std::string> sent;
    for (const Picture& p : DecodePictures(list)) {
        EXPECT_EQ(p.width, p.height);
        sent[p.width] = p.bytes.toStdString();
    }
    EXPECT_EQ(sent, pictures);
    EXPECT_TRUE(WaitFor([&] { return hid.Output().find("hid-16.argb32 holds 5 bytes") != std::string::npos; }))
        << hid.Output();
}

// A watcher that refuses is asked again after growing pauses, and the log
// says why; one that keeps refusing is left alone after a few attempts, so
// nothing polls it forever.
TEST(TrayRegistration, ARefusingWatcherIsAskedAgainAFewTimes) {
    struct Case {
        int refusals;
        bool registers;
    };
    for (const Case c : {Case{2, true}, Case{std::numeric_limits<int>::max(), false}}) {
        SCOPED_TRACE(c.refusals);
        HidFixture run;
        ASSERT_TRUE(run.MouseReady());
        PrivateBus runBus(run.Root());
        ::setenv("DBUS_SESSION_BUS_ADDRESS", runBus.address().c_str(), 1);
        QDBusConnection host = QDBusConnection::connectToBus(QString::fromStdString(runBus.address()), "refusing");
        FakeWatcher refusing;
        refusing.refusals = c.refusals;
        ASSERT_TRUE(host.registerObject("/StatusNotifierWatcher", &refusing, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(host.registerService("org.kde.StatusNotifierWatcher"));
        Process& hid = run.StartHid(true);
        if (c.registers) {
            EXPECT_TRUE(Spin([&] { return !refusing.items.isEmpty(); }));
            EXPECT_EQ(refusing.asked, 3);
        } else {
            EXPECT_TRUE(Spin([&] { return hid.Output().find("giving up") != std::string::npos; }, 30s))
                << hid.Output();
            const int asked = refusing.asked;
            Spin([] { return false; }, 1s);
            EXPECT_EQ(refusing.asked, asked);
            EXPECT_LE(asked, 8);
            EXPECT_TRUE(refusing.items.isEmpty());
        }
        EXPECT_NE(hid.Output().find("org.example.Tray.Busy: still starting"), std::string::npos) << hid.Output();
        host.unregisterService("org.kde.StatusNotifierWatcher");
        QDBusConnection::disconnectFromBus("refusing");
    }
}

}  // namespace
