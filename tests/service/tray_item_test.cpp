// The tray icon and the notifier on their own event loop (a thread of the
// test), seen from a host on a private session bus: what a notification
// host and a notification service read and receive, and what reaches the
// owner's callbacks.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QXmlStreamReader>
#include <future>
#include <map>
#include <mutex>

#include "platform/loop/event_loop.h"
#include "platform/notify/notifier.h"
#include "platform/tray/tray.h"
#include "tests/service/desktop_session.h"
#include "tests/service/fake_desktop_services.h"

namespace {

using namespace hid_harness;
using namespace std::chrono_literals;

// A platform::EventLoop running in a thread of its own; the tray and the
// notifier are made, used and destroyed there, through Run.
class LoopThread {
public:
    LoopThread() {
        std::promise<platform::EventLoop*> ready;
        thread_ = std::thread([&ready] {
            platform::EventLoop loop;
            ready.set_value(&loop);
            loop.Run();
        });
        loop_ = ready.get_future().get();
    }
    ~LoopThread() {
        loop_->Quit();
        thread_.join();
    }

    platform::EventLoop& loop() { return *loop_; }

    // Runs `work` on the loop's thread and returns its result.
    template <class Work>
    auto Run(Work work) {
        std::packaged_task<decltype(work())()> task(std::move(work));
        auto result = task.get_future();
        loop_->Post([&task] { task(); });
        return result.get();
    }

private:
    std::thread thread_;
    platform::EventLoop* loop_ = nullptr;
};

// The test's own folder, removed at the end.
class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/fennimo-tray-item-XXXXXX";
        if (::mkdtemp(pattern) != nullptr) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// What reached the tray's owner, written on the loop's thread.
struct Owner {
    std::mutex mutex;
    std::vector<int> commands;
    int activations = 0;
    std::vector<platform::TrayMenuEntry> entries{{6001, "Open it"}, {6002, "Hide_icon"}};

    std::vector<int> Commands() {
        std::lock_guard lock(mutex);
        return commands;
    }
    int Activations() {
        std::lock_guard lock(mutex);
        return activations;
    }
};

class TrayItem : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path().empty());
        bus = std::make_unique<PrivateBus>(folder.path());
        ASSERT_FALSE(bus->address().empty());
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus->address().c_str(), 1);
        App();
        host = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(bus->address()), "tray-item-host"));
        ASSERT_TRUE(host->isConnected());
    }
    void TearDown() override {
        loop.Run([&] {
            tray.reset();
            notifier.reset();
            return 0;
        });
        host.reset();
        QDBusConnection::disconnectFromBus("tray-item-host");
    }

    void StartWatcher() {
        ASSERT_TRUE(host->registerObject("/StatusNotifierWatcher", &watcher, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(host->registerService("org.kde.StatusNotifierWatcher"));
    }
    void StartNotifications() {
        ASSERT_TRUE(host->registerObject("/org/freedesktop/Notifications", &notifications,
                                         QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(host->registerService("org.freedesktop.Notifications"));
    }

    // A tray with the test's options and owner; shown when `show`.
    std::string MakeTray(bool show) {
        return loop.Run([&] {
            platform::TrayIconOptions options;
            options.id = "test-item";
            options.title = "Test \xC3\x9C title";
            options.iconName = "test-icon";
            options.iconThemePath = "/test/icons";
            options.pixmaps = {{2, 2, std::vector<std::uint8_t>(16, 0x7F)}, {3, 3, std::vector<std::uint8_t>(36, 0x01)}};
            tray = std::make_unique<platform::TrayIcon>(options, loop.loop());
            tray->SetMenuProvider([this] {
                std::lock_guard lock(owner.mutex);
                return owner.entries;
            });
            tray->SetActivateHandler([this] {
                std::lock_guard lock(owner.mutex);
                ++owner.activations;
            });
            tray->SetCommandHandler([this](int id) {
                std::lock_guard lock(owner.mutex);
                owner.commands.push_back(id);
            });
            if (show) {
                EXPECT_TRUE(tray->Show());
            }
            return tray->ServiceName();
        });
    }

    QDBusMessage Call(const QString& path, const QString& interface, const QString& method,
                      const QVariantList& args) {
        QDBusMessage m = QDBusMessage::createMethodCall(QString::fromStdString(item), path, interface, method);
        m.setArguments(args);
        return host->call(m, QDBus::Block, 5000);
    }
    QVariant Property(const QString& path, const QString& interface, const QString& name) {
        const QDBusMessage reply = Call(path, "org.freedesktop.DBus.Properties", "Get", {interface, name});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << name.toStdString() << ": "
                                                           << reply.errorMessage().toStdString();
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    // The D-Bus type of each property of `interface` at `path`, as the
    // object describes itself.
    std::map<QString, QString> PropertyTypes(const QString& path, const QString& interface) {
        const QDBusMessage reply = Call(path, "org.freedesktop.DBus.Introspectable", "Introspect", {});
        QXmlStreamReader xml(reply.arguments().value(0).toString());
        std::map<QString, QString> types;
        bool inside = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("interface"))
                inside = xml.attributes().value("name") == interface;
            if (inside && xml.isStartElement() && xml.name() == QLatin1String("property"))
                types[xml.attributes().value("name").toString()] = xml.attributes().value("type").toString();
        }
        return types;
    }
    QDBusMessage MenuCall(const QString& method, const QVariantList& args) {
        return Call("/MenuBar", "com.canonical.dbusmenu", method, args);
    }
    QDBusMessage Click(int id, const QString& event = "clicked") {
        return MenuCall("Event", {id, event, QVariant::fromValue(QDBusVariant(0)), 0u});
    }
    bool OnBus(const std::string& name) {
        return host->interface()->isServiceRegistered(QString::fromStdString(name)).value();
    }

    TempFolder folder;
    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<QDBusConnection> host;
    FakeWatcher watcher;
    FakeNotifications notifications;
    Owner owner;
    LoopThread loop;
    std::unique_ptr<platform::TrayIcon> tray;
    std::unique_ptr<platform::Notifier> notifier;
    std::string item;
};

// Every property with the type hosts expect, and its value.
TEST_F(TrayItem, PropertiesWithTheirTypesAndValues) {
    StartWatcher();
    item = MakeTray(true);
    ASSERT_TRUE(Spin([&] { return watcher.items.contains(QString::fromStdString(item)); }));

    const std::map<QString, QString> itemTypes{
        {"Category", "s"},          {"Id", "s"},
        {"Title", "s"},             {"Status", "s"},
        {"WindowId", "i"},          {"IconName", "s"},
        {"IconThemePath", "s"},     {"IconPixmap", "a(iiay)"},
        {"OverlayIconName", "s"},   {"OverlayIconPixmap", "a(iiay)"},
        {"AttentionIconName", "s"}, {"AttentionIconPixmap", "a(iiay)"},
        {"AttentionMovieName", "s"}, {"ToolTip", "(sa(iiay)ss)"},
        {"ItemIsMenu", "b"},        {"Menu", "o"},
    };
    EXPECT_EQ(PropertyTypes("/StatusNotifierItem", "org.kde.StatusNotifierItem"), itemTypes);
    const std::map<QString, QString> menuTypes{
        {"Version", "u"}, {"TextDirection", "s"}, {"Status", "s"}, {"IconThemePath", "as"}};
    EXPECT_EQ(PropertyTypes("/MenuBar", "com.canonical.dbusmenu"), menuTypes);

    const auto itemProperty = [&](const QString& name) {
        return Property("/StatusNotifierItem", "org.kde.StatusNotifierItem", name);
    };
    const std::map<QString, QVariant> plain{
        {"Category", QString("Hardware")},
        {"Id", QString("test-item")},
        {"Title", QString::fromUtf8("Test \xC3\x9C title")},
        {"Status", QString("Active")},
        {"WindowId", 0},
        {"IconName", QString("test-icon")},
        {"IconThemePath", QString("/test/icons")},
        {"OverlayIconName", QString()},
        {"AttentionIconName", QString()},
        {"AttentionMovieName", QString()},
        {"ItemIsMenu", false},
    };
    for (const auto& [name, value] : plain) EXPECT_EQ(itemProperty(name), value) << name.toStdString();
    EXPECT_EQ(itemProperty("Menu").value<QDBusObjectPath>().path(), "/MenuBar");

    // a(iiay): the pictures byte for byte, in the order given.
    const std::vector<Picture> expected{{2, 2, QByteArray(16, 0x7F)}, {3, 3, QByteArray(36, 0x01)}};
    EXPECT_EQ(DecodePictures(itemProperty("IconPixmap").value<QDBusArgument>()), expected);
    EXPECT_TRUE(DecodePictures(itemProperty("OverlayIconPixmap").value<QDBusArgument>()).empty());
    EXPECT_TRUE(DecodePictures(itemProperty("AttentionIconPixmap").value<QDBusArgument>()).empty());

    // (sa(iiay)ss): icon name, pictures, title, the text set last; a new
    // text is announced with NewToolTip.
    const auto toolTip = [&] {
        const QDBusArgument tip = itemProperty("ToolTip").value<QDBusArgument>();
        QString icon, title, text;
        tip.beginStructure();
        tip >> icon;
        const auto pictures = DecodePictures(tip);
        tip >> title >> text;
        tip.endStructure();
        EXPECT_EQ(pictures, expected);
        return QStringList{icon, title, text};
    };
    EXPECT_EQ(toolTip(), (QStringList{"test-icon", QString::fromUtf8("Test \xC3\x9C title"), ""}));
    SignalRecorder seen;
    ASSERT_TRUE(host->connect(QString::fromStdString(item), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                              "NewToolTip", &seen, SLOT(Record(QDBusMessage))));
    loop.Run([&] {
        tray->SetToolTipText("Profile 2 \xC2\xB7 Term");
        return 0;
    });
    EXPECT_TRUE(Spin([&] { return seen.members.contains("NewToolTip"); }));
    EXPECT_EQ(toolTip(), (QStringList{"test-icon", QString::fromUtf8("Test \xC3\x9C title"),
                                      QString::fromUtf8("Profile 2 \xC2\xB7 Term")}));

    const auto menuProperty = [&](const QString& name) {
        return Property("/MenuBar", "com.canonical.dbusmenu", name);
    };
    EXPECT_EQ(menuProperty("Version"), QVariant(3u));
    EXPECT_EQ(menuProperty("TextDirection"), QVariant(QString("ltr")));
    EXPECT_EQ(menuProperty("Status"), QVariant(QString("normal")));
    EXPECT_EQ(menuProperty("IconThemePath"), QVariant(QStringList()));
}

// The layout a host reads: the root with one child per entry, the labels
// with '_' doubled (it would mark a mnemonic), and a new revision with
// LayoutUpdated when the owner's entries change.
TEST_F(TrayItem, MenuLayoutFollowsTheOwnersEntries) {
    StartWatcher();
    item = MakeTray(true);
    ASSERT_TRUE(Spin([&] { return watcher.items.contains(QString::fromStdString(item)); }));
    SignalRecorder seen;
    ASSERT_TRUE(host->connect(QString::fromStdString(item), "/MenuBar", "com.canonical.dbusmenu", "LayoutUpdated",
                              &seen, SLOT(Record(QDBusMessage))));

    QDBusMessage reply = MenuCall("GetLayout", {0, -1, QStringList()});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(reply.signature(), "u(ia{sv}av)");
    const uint first = reply.arguments().value(0).toUInt();
    auto entries = DecodeLayout(reply.arguments().value(1).value<QDBusArgument>());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, 6001);
    EXPECT_EQ(entries[0].label, "Open it");
    EXPECT_EQ(entries[1].id, 6002);
    EXPECT_EQ(entries[1].label, "Hide__icon");
    const QVariantMap shown{{"label", "Open it"}, {"enabled", true}, {"visible", true}};
    EXPECT_EQ(entries[0].properties, shown);

    // Only the properties asked for; depth 0 leaves the children out.
    reply = MenuCall("GetLayout", {0, 1, QStringList{"label"}});
    entries = DecodeLayout(reply.arguments().value(1).value<QDBusArgument>());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].properties, (QVariantMap{{"label", "Hide__icon"}}));
    reply = MenuCall("GetLayout", {0, 0, QStringList()});
    EXPECT_TRUE(DecodeLayout(reply.arguments().value(1).value<QDBusArgument>()).empty());

    // The root's and an entry's properties, one by one and as a group.
    reply = MenuCall("GetProperty", {6001, "label"});
    EXPECT_EQ(reply.arguments().value(0).value<QDBusVariant>().variant(), QVariant(QString("Open it")));
    reply = MenuCall("GetGroupProperties", {QVariant::fromValue(QList<int>{0, 6002}), QStringList()});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(reply.signature(), "a(ia{sv})");
    std::map<int, QVariantMap> group;
    const QDBusArgument list = reply.arguments().value(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        int id = 0;
        QVariantMap properties;
        list.beginStructure();
        list >> id >> properties;
        list.endStructure();
        group[id] = properties;
    }
    list.endArray();
    EXPECT_EQ(group[0], (QVariantMap{{"children-display", "submenu"}}));
    EXPECT_EQ(group[6002].value("label"), "Hide__icon");

    // Unchanged entries: nothing to update. Changed ones: AboutToShow says
    // so once, the revision moves on and hosts are told.
    EXPECT_EQ(MenuCall("AboutToShow", {0}).arguments().value(0), QVariant(false));
    {
        std::lock_guard lock(owner.mutex);
        owner.entries = {{6001, "\xE9\x96\x8B\xE5\x95\x9F"}, {6002, ""}};
    }
    EXPECT_EQ(MenuCall("AboutToShow", {0}).arguments().value(0), QVariant(true));
    EXPECT_EQ(MenuCall("AboutToShow", {0}).arguments().value(0), QVariant(false));
    // (The first reading announced the first revision as well.)
    ASSERT_TRUE(Spin([&] {
        return !seen.messages.isEmpty() && seen.messages.last().arguments() == QVariantList{first + 1, 0};
    }));
    EXPECT_EQ(seen.messages.last().signature(), "ui");
    reply = MenuCall("GetLayout", {0, -1, QStringList()});
    EXPECT_EQ(reply.arguments().value(0).toUInt(), first + 1);
    entries = DecodeLayout(reply.arguments().value(1).value<QDBusArgument>());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].label, QString::fromUtf8("\xE9\x96\x8B\xE5\x95\x9F"));
    EXPECT_EQ(entries[1].label, "");
}

// A clicked entry reaches the command handler (after the host has its
// answer), Activate the activate handler; other events and unknown ids do
// nothing, and an unknown id is an error for the host.
TEST_F(TrayItem, ClicksAndActivationReachTheOwner) {
    StartWatcher();
    item = MakeTray(true);
    ASSERT_TRUE(Spin([&] { return watcher.items.contains(QString::fromStdString(item)); }));

    EXPECT_EQ(Click(6001).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(WaitFor([&] { return owner.Commands() == std::vector<int>{6001}; }));

    const QDBusMessage unknown = Click(4242);
    EXPECT_EQ(unknown.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(unknown.errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    EXPECT_EQ(Click(6001, "hovered").type(), QDBusMessage::ReplyMessage);

    // The group calls as GLib's client sends them: a(isvu) in, the unknown
    // ids out; ai in, ai ai out.
    const auto gdbus = [&](const std::string& method, const std::string& argument) {
        return RunCommand({"/usr/bin/gdbus", "call", "--address", bus->address(), "--dest", item, "--object-path",
                           "/MenuBar", "--method", "com.canonical.dbusmenu." + method, argument});
    };
    auto r = gdbus("EventGroup", "[(4242, 'clicked', <int32 0>, uint32 0), (6001, 'opened', <0>, uint32 0)]");
    EXPECT_EQ(r.output, "([4242],)\n");
    r = gdbus("EventGroup", "[(4242, 'clicked', <int32 0>, uint32 0)]");
    EXPECT_NE(r.status, 0);
    r = gdbus("AboutToShowGroup", "[0, 6001, 4242]");
    EXPECT_EQ(r.output, "(@ai [], [4242])\n");

    // Commands run in the order clicked: the events above came before this
    // one, so anything they ran would show up first.
    EXPECT_EQ(Click(6002).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(WaitFor([&] { return owner.Commands().size() >= 2; }));
    EXPECT_EQ(owner.Commands(), (std::vector<int>{6001, 6002}));

    EXPECT_EQ(Call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {0, 0}).type(),
              QDBusMessage::ReplyMessage);
    // Activate is answered after the handler ran.
    EXPECT_EQ(owner.Activations(), 1);
    for (const char* method : {"SecondaryActivate", "ContextMenu"})
        EXPECT_EQ(Call("/StatusNotifierItem", "org.kde.StatusNotifierItem", method, {0, 0}).type(),
                  QDBusMessage::ReplyMessage)
            << method;
    EXPECT_EQ(owner.Activations(), 1);
}

// Shown before any tray runs: the item waits on the bus and registers with
// the watcher that comes later; a watcher that refuses is asked again, and
// the log says why. Hidden, the item leaves the bus.
TEST_F(TrayItem, RegistersWithAWatcherThatComesLater) {
    item = MakeTray(true);
    ASSERT_TRUE(Spin([&] { return OnBus(item); }));
    watcher.refusals = 2;
    testing::internal::CaptureStderr();
    StartWatcher();
    const bool registered = Spin([&] { return watcher.items.contains(QString::fromStdString(item)); });
    // Each refusal is logged before the next attempt is due.
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(registered);
    EXPECT_EQ(watcher.asked, 3);
    EXPECT_NE(log.find("the StatusNotifierWatcher refused " + item +
                       " (org.example.Tray.Busy: still starting); trying again in 250 ms"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("trying again in 500 ms"), std::string::npos) << log;

    // The tray restarts: the new watcher gets the item as well.
    ASSERT_TRUE(host->unregisterService("org.kde.StatusNotifierWatcher"));
    watcher.items.clear();
    ASSERT_TRUE(host->registerService("org.kde.StatusNotifierWatcher"));
    EXPECT_TRUE(Spin([&] { return watcher.items.contains(QString::fromStdString(item)); }));

    loop.Run([&] {
        tray->Hide();
        return 0;
    });
    EXPECT_TRUE(Spin([&] { return !OnBus(item); }));
    // Shown again: a new name, registered again.
    const std::string again = loop.Run([&] {
        EXPECT_TRUE(tray->Show());
        return tray->ServiceName();
    });
    EXPECT_NE(again, item);
    EXPECT_TRUE(Spin([&] { return watcher.items.contains(QString::fromStdString(again)); }));
}

// Notices: the first with replaces_id 0, each later one replacing the one
// the service named last; a colour travels as an image-data picture.
TEST_F(TrayItem, NoticesReplaceTheLastOne) {
    StartNotifications();
    loop.Run([&] {
        notifier = std::make_unique<platform::Notifier>("Test App", loop.loop());
        notifier->Show({"Level 3 Â· 3000 DPI", "body", 0x3366CCu});
        return 0;
    });
    ASSERT_TRUE(Spin([&] { return notifications.received.size() == 1; }));
    const FakeNotifications::Received first = notifications.received[0];
    EXPECT_EQ(first.appName, "Test App");
    EXPECT_EQ(first.replacesId, 0u);
    EXPECT_EQ(first.icon, "");
    EXPECT_EQ(first.summary, QString::fromUtf8("Level 3 Â· 3000 DPI"));
    EXPECT_EQ(first.body, "body");
    EXPECT_TRUE(first.actions.isEmpty());
    EXPECT_EQ(first.expireMs, 1500);
    EXPECT_EQ(first.hints.keys(), (QStringList{"image-data", "transient"}));
    EXPECT_EQ(first.hints.value("transient"), QVariant(true));

    // (iiibiiay): 32 × 32 RGBA, the colour in the middle, clear corners.
    const QDBusArgument image = first.hints.value("image-data").value<QDBusArgument>();
    EXPECT_EQ(image.currentSignature(), "(iiibiiay)");
    int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
    bool alpha = false;
    QByteArray rgba;
    image.beginStructure();
    image >> width >> height >> stride >> alpha >> bits >> channels >> rgba;
    image.endStructure();
    EXPECT_EQ(std::make_tuple(width, height, stride, alpha, bits, channels), std::make_tuple(32, 32, 128, true, 8, 4));
    ASSERT_EQ(rgba.size(), 32 * 32 * 4);
    EXPECT_EQ(rgba.mid((16 * 32 + 16) * 4, 4), QByteArray("\x33\x66\xCC\xFF", 4));
    EXPECT_EQ(rgba.mid(0, 4), QByteArray(4, '\0'));

    // Without a colour: no picture.
    loop.Run([&] {
        notifier->Show({"Profile 2", {}, {}});
        return 0;
    });
    ASSERT_TRUE(Spin([&] { return notifications.received.size() == 2; }));
    EXPECT_EQ(notifications.received[1].replacesId, 1u);
    EXPECT_EQ(notifications.received[1].hints.keys(), QStringList{"transient"});
    EXPECT_TRUE(WaitFor([&] { return loop.Run([&] { return notifier->LastId(); }) == 2u; }));
}

// While the service has not answered a notice, newer ones wait and only the
// newest is sent, replacing the one that was answered.
TEST_F(TrayItem, OnlyTheNewestWaitingNoticeIsSent) {
    StartNotifications();
    loop.Run([&] {
        notifier = std::make_unique<platform::Notifier>("Test App", loop.loop());
        for (const char* summary : {"one", "two", "three"}) notifier->Show({summary, {}, {}});
        return 0;
    });
    // "three" comes last on the bus: once it is here, "two" would be too.
    ASSERT_TRUE(Spin([&] { return !notifications.received.isEmpty() && notifications.received.last().summary == "three"; }));
    ASSERT_EQ(notifications.received.size(), 2);
    EXPECT_EQ(notifications.received[0].summary, "one");
    EXPECT_EQ(notifications.received[1].replacesId, 1u);
}

// A notification service that fails: nothing shown, the reason said once
// however many notices fail; once it works again notices are shown.
TEST_F(TrayItem, AFailingServiceIsReportedOnce) {
    StartNotifications();
    notifications.refuse = true;
    testing::internal::CaptureStderr();
    loop.Run([&] {
        notifier = std::make_unique<platform::Notifier>("Test App", loop.loop());
        notifier->Show({"one", {}, {}});
        notifier->Show({"two", {}, {}});
        return 0;
    });
    const bool refused = Spin([&] { return notifications.received.size() == 2; });
    // The answer to "two" is on its way; the next notice waits for it and
    // goes out only after it.
    notifications.refuse = false;
    loop.Run([&] {
        notifier->Show({"three", {}, {}});
        return 0;
    });
    const bool shown = Spin([&] { return notifications.notices == 1; });
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(refused);
    ASSERT_TRUE(shown);
    ASSERT_EQ(notifications.received.size(), 3);
    EXPECT_EQ(notifications.received[2].summary, "three");
    EXPECT_EQ(notifications.received[2].replacesId, 0u);
    const auto said = log.find("no on-screen notices: the notification service did not answer "
                               "(org.example.Notices.Off: switched off)");
    EXPECT_NE(said, std::string::npos) << log;
    EXPECT_EQ(log.find("no on-screen notices", said + 1), std::string::npos) << log;
}

}  // namespace
