// The HID link against the virtual mouse (the real tools/virtual-mouse
// program on a socket in a private folder).
#include "service/hid_link.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <string>
#include <thread>

#include "platform/hid/virtual_backend.h"
#include "platform/messaging/message_ids.h"
#include "tests/hid/mailbox.h"
#include "tests/hid/recording_backend.h"
#include "tests/hid/virtual_mouse_process.h"

namespace {

using hid_test::Mailbox;
using hid_test::Posted;
using hid_test::VirtualMouse;
using platform::hid::ReadResult;
using Bytes = std::vector<std::uint8_t>;

// Every level notice the link posts carries this message number, and the tests below find level
// reports in the mailbox by it.
constexpr std::uint32_t kLevel = service::HidLink::kLevelMessage;

// Builds a report of the given length whose byte 0 is the report id and whose other bytes are seed
// + 7·i, cut to 8 bits. For example, Report(3, 40, 0x11) starts 03 18 1F 26, and the pattern shows
// in a dump whether every byte arrived in place.
Bytes Report(std::uint8_t id, std::size_t length, std::uint8_t seed) {
    Bytes report(length);
    for (std::size_t i = 0; i < length; ++i) report[i] = static_cast<std::uint8_t>(seed + i * 7);
    report[0] = id;
    return report;
}

// Sets a settings report, then finds it in the mouse and gets it back.
testing::AssertionResult SettingsRoundTrip(service::HidLink& link, const VirtualMouse& mouse, std::uint8_t seed) {
    // Settings use report id 3 at 40 bytes, so the caller must have opened the link with
    // OpenDevice(40).
    const Bytes report = Report(3, 40, seed);
    if (!link.SetFeature(report.data(), report.size())) return testing::AssertionFailure() << "set failed";
    // The mouse's own dump of its settings field must match byte for byte, so a report that only
    // echoed back through the link would still fail here.
    if (mouse.DumpField("settings") != hid_test::Hex(report)) return testing::AssertionFailure() << "mouse differs";
    // The read buffer starts zeroed with only the id set, so GetFeature learns which report to
    // fetch and any byte it leaves untouched shows up as a difference.
    Bytes back(40, 0);
    back[0] = 3;
    if (!link.GetFeature(back.data(), back.size())) return testing::AssertionFailure() << "get failed";
    if (back != report) return testing::AssertionFailure() << "got " << hid_test::Hex(back);
    return testing::AssertionSuccess();
}

// Pairs a link with a recorder by wrapping the virtual backend in a RecordingBackend, so tests can
// count open paths and read outcomes.
struct Linked {
    explicit Linked(const VirtualMouse& mouse)
        : recorder(std::make_shared<hid_test::Recorder>()),
          link(std::make_unique<hid_test::RecordingBackend>(platform::hid::MakeVirtualBackend(mouse.socket()),
                                                            recorder)) {}
    // Declared before link because members are built in declaration order and link's initializer
    // hands this recorder to the backend, so it must already exist.
    std::shared_ptr<hid_test::Recorder> recorder;
    service::HidLink link;
};

TEST(VirtualMouseLink, SettingsReportTravelsBothWays) {
    // Also when the mouse answers late.
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--slow-ms", "150"}}) {
        // The loop runs once against a plain mouse and once against one started with --slow-ms
        // 150. The seed becomes 0x11 and then 0x13, so the two runs write different bytes.
        VirtualMouse mouse(options);
        ASSERT_TRUE(mouse.ready());
        service::HidLink link(platform::hid::MakeVirtualBackend(mouse.socket()));
        ASSERT_TRUE(link.OpenDevice(40));
        EXPECT_TRUE(SettingsRoundTrip(link, mouse, static_cast<std::uint8_t>(0x11 + options.size())));
    }
}

TEST(VirtualMouseLink, ButtonAndResetReportsGoToTheirInterfaces) {
    VirtualMouse mouse;
    ASSERT_TRUE(mouse.ready());
    service::HidLink link(platform::hid::MakeVirtualBackend(mouse.socket()));
    // A 2049-byte feature length selects the interface whose dump field is buttons, where report
    // id 4 goes. The 8-byte reset report (id 6) needs its own OpenDevice(8) after CloseFeature
    // drops that handle.
    ASSERT_TRUE(link.OpenDevice(2049));
    const Bytes buttons = Report(4, 2049, 0x5A);
    ASSERT_TRUE(link.SetFeature(buttons.data(), buttons.size()));
    EXPECT_EQ(mouse.DumpField("buttons"), hid_test::Hex(buttons));
    link.CloseFeature();
    ASSERT_TRUE(link.OpenDevice(8));
    const Bytes reset{6, 0x5A, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(link.SetFeature(reset.data(), reset.size()));
    EXPECT_EQ(mouse.DumpField("resets"), "1");
}

TEST(VirtualMouseLink, ReportsOfTheWrongIdOrLengthAreRefused) {
    VirtualMouse mouse;
    ASSERT_TRUE(mouse.ready());
    // The settings as the mouse starts with them, kept to show at the end that none of the refused
    // reports changed anything.
    const std::string factory = mouse.DumpField("settings");
    service::HidLink link(platform::hid::MakeVirtualBackend(mouse.socket()));
    ASSERT_TRUE(link.OpenDevice(40));
    // Each wrong shape changes one thing from the valid id 3 at 40 bytes: id 4 (the buttons
    // report), lengths 41 and 39, and id 2, which the descriptor tests treat as an input report.
    for (const Bytes& wrong : {Report(4, 40, 1), Report(3, 41, 1), Report(3, 39, 1), Report(2, 40, 1)}) {
        // A copy is needed because wrong is const and GetFeature writes into its buffer.
        Bytes copy = wrong;
        EXPECT_FALSE(link.SetFeature(copy.data(), copy.size())) << int{wrong[0]} << "/" << wrong.size();
        EXPECT_FALSE(link.GetFeature(copy.data(), copy.size())) << int{wrong[0]} << "/" << wrong.size();
    }
    EXPECT_EQ(mouse.DumpField("settings"), factory);
}

TEST(VirtualMouseLink, WithoutAMatchingFeatureLengthOnlyTheInputInterfaceOpens) {
    VirtualMouse mouse;
    ASSERT_TRUE(mouse.ready());
    Linked linked(mouse);
    // No collection has 100-byte feature reports, so the search fails, yet the input interface is
    // still opened and kept.
    EXPECT_FALSE(linked.link.OpenDevice(100));
    EXPECT_FALSE(linked.link.HasFeatureHandle());
    EXPECT_TRUE(linked.link.HasInputHandle());
    const Bytes report = Report(3, 40, 2);
    EXPECT_FALSE(linked.link.SetFeature(report.data(), report.size()));
    // Exactly one path is open: the input handle alone, with no feature handle beside it.
    ASSERT_EQ(linked.recorder->OpenNow().size(), 1u);
    // The input interface is the one with the 40-byte report too.
    EXPECT_TRUE(linked.link.OpenDevice(40));
    // Still one distinct path, because the 40-byte feature handle lands on the interface already
    // open for input.
    EXPECT_EQ(linked.recorder->OpenNow().size(), 1u);
}

TEST(VirtualMouseLink, PrimaryAndAlternativeIdsCombineFreely) {
    struct Case {
        std::string vendor, product;
        bool found;
    } cases[] = {
        {"3938", "1101", true}, {"1B80", "1101", true},  {"3938", "B412", true},
        {"1B80", "B412", true}, {"3938", "9999", false}, {"9999", "1101", false},
    };
    for (const auto& c : cases) {
        // Every pairing of the two vendor ids with the two product ids must be found, while an
        // unknown id on either side is enough to find nothing.
        VirtualMouse mouse({"--vendor", c.vendor, "--product", c.product});
        ASSERT_TRUE(mouse.ready());
        service::HidLink link(platform::hid::MakeVirtualBackend(mouse.socket()));
        EXPECT_EQ(link.OpenDevice(40), c.found) << c.vendor << ":" << c.product;
    }
}

TEST(VirtualMouseLink, LevelReportReachesThePosterAsLevelMessage) {
    VirtualMouse mouse;
    ASSERT_TRUE(mouse.ready());
    Mailbox mailbox;
    Linked linked(mouse);
    ASSERT_TRUE(linked.link.StartListening(mailbox.Poster()));
    ASSERT_TRUE(linked.recorder->WaitForReadsStarted(1));
    // Level 0 (02 00 00 00) is no level change; level 5 follows it in order.
    EXPECT_EQ(mouse.Command("level", {"0"}).status, 0);
    EXPECT_EQ(mouse.Command("level", {"5"}).status, 0);
    // WaitFor returns the first level message, so this sees 5 only if level 0 produced no post
    // ahead of it.
    const auto level = mailbox.WaitFor(kLevel);
    ASSERT_TRUE(level.has_value());
    EXPECT_EQ(*level, (Posted{kLevel, 5, 0}));
    const auto all = mailbox.All();
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const Posted& p) { return p.msg == kLevel; }), 1);
}

TEST(VirtualMouseLink, ClosingTheFeatureHandleKeepsTheSharedInputHandle) {
    VirtualMouse mouse;
    ASSERT_TRUE(mouse.ready());
    Mailbox mailbox;
    Linked linked(mouse);
    ASSERT_TRUE(linked.link.StartListening(mailbox.Poster()));
    ASSERT_TRUE(linked.recorder->WaitForReadsStarted(1));
    ASSERT_TRUE(linked.link.OpenDevice(40));  // both handles on one interface
    linked.link.CloseFeature();
    // A second read starting means the listener moved onto the handle OpenDevice just opened.
    // CloseFeature must leave that handle reading, which the level 7 notice below shows.
    ASSERT_TRUE(linked.recorder->WaitForReadsStarted(2));
    EXPECT_EQ(mouse.Command("level", {"7"}).status, 0);
    const auto level = mailbox.WaitFor(kLevel);
    ASSERT_TRUE(level.has_value());
    EXPECT_EQ(level->wParam, 7u);
}

TEST(VirtualMouseLink, ReplacingTheInputHandleEndsTheReadInProgress) {
    VirtualMouse mouse;
    ASSERT_TRUE(mouse.ready());
    Mailbox mailbox;
    Linked linked(mouse);
    ASSERT_TRUE(linked.link.StartListening(mailbox.Poster()));
    ASSERT_TRUE(linked.recorder->WaitForReadsStarted(1));
    ASSERT_TRUE(linked.link.OpenDevice(40));
    ASSERT_TRUE(linked.recorder->WaitForResults(1));
    // OpenDevice gave the listener a new input handle, so the read blocked on the old one ends as
    // Cancelled, not Failed.
    EXPECT_EQ(linked.recorder->Results()[0], ReadResult::Cancelled);
    ASSERT_TRUE(linked.recorder->WaitForReadsStarted(2));
    // The old handle was closed once the listener let go of it.
    for (const auto& [path, count] : linked.recorder->OpenNow()) EXPECT_EQ(count, 1) << path;
    EXPECT_EQ(mouse.Command("level", {"4"}).status, 0);
    ASSERT_TRUE(mailbox.WaitFor(kLevel).has_value());
    // WaitFor removes nothing, so this second call returns the same first level message the line
    // above waited for.
    EXPECT_EQ(mailbox.WaitFor(kLevel)->wParam, 4u);
}

TEST(VirtualMouseLink, UnplugDuringAReadNeitherCrashesNorSpins) {
    VirtualMouse mouse;
    ASSERT_TRUE(mouse.ready());
    Mailbox mailbox;
    Linked linked(mouse);
    ASSERT_TRUE(linked.link.StartListening(mailbox.Poster()));
    ASSERT_TRUE(linked.recorder->WaitForReadsStarted(1));

    // Unplugging while the first read blocks must end that read as Failed and post a
    // device-removal notice.
    ASSERT_EQ(mouse.Command("unplug").status, 0);
    ASSERT_TRUE(linked.recorder->WaitForResults(1));
    EXPECT_EQ(linked.recorder->Results()[0], ReadResult::Failed);
    const auto removal = mailbox.WaitFor(msg::WM_DEVICECHANGE);
    ASSERT_TRUE(removal.has_value());
    EXPECT_EQ(removal->wParam, service::kDeviceRemoveComplete);

    // While the mouse is away (several commands' worth of time), the dead
    // handle is not read again.
    EXPECT_NE(mouse.Command("level", {"2"}).status, 0);
    EXPECT_FALSE(linked.link.OpenDevice(40));
    ASSERT_EQ(mouse.Command("plug").status, 0);
    EXPECT_EQ(mouse.Command("dump").status, 0);
    // Only the first read ever started, so after the failure the listener did not retry the dead
    // handle during the level, open, plug and dump steps.
    EXPECT_EQ(linked.recorder->ReadsStarted(), 1);

    // Back again: the next search gives the listener a new handle.
    ASSERT_TRUE(linked.link.OpenDevice(40));
    // The search after the plug hands the listener a fresh handle, which starts read 2.
    ASSERT_TRUE(linked.recorder->WaitForReadsStarted(2));
    EXPECT_EQ(mouse.Command("level", {"3"}).status, 0);
    const auto level = mailbox.WaitFor(kLevel);
    ASSERT_TRUE(level.has_value());
    EXPECT_EQ(level->wParam, 3u);
    const auto all = mailbox.All();
    // The arrival notice must appear somewhere in the mailbox after the plug; its position is not
    // checked.
    EXPECT_NE(std::find(all.begin(), all.end(), Posted{msg::WM_DEVICECHANGE, service::kDeviceArrival, 0}),
              all.end());
}

TEST(VirtualMouseLink, UnplugDuringATransferFailsIt) {
    // Started with --unplug-on-transfer 1, the mouse goes away during a transfer. The first
    // SetFeature fails, and the second fails as well while the mouse stays unplugged.
    VirtualMouse mouse({"--unplug-on-transfer", "1"});
    ASSERT_TRUE(mouse.ready());
    service::HidLink link(platform::hid::MakeVirtualBackend(mouse.socket()));
    ASSERT_TRUE(link.OpenDevice(40));
    const Bytes report = Report(3, 40, 9);
    EXPECT_FALSE(link.SetFeature(report.data(), report.size()));
    EXPECT_FALSE(link.SetFeature(report.data(), report.size()));
    // Searching cannot find the unplugged mouse until the plug command below brings it back, after
    // which a full settings round trip works again.
    EXPECT_FALSE(link.OpenDevice(40));
    ASSERT_EQ(mouse.Command("plug").status, 0);
    ASSERT_TRUE(link.OpenDevice(40));
    EXPECT_TRUE(SettingsRoundTrip(link, mouse, 9));
}

TEST(VirtualMouseLink, TeardownDuringAReadClosesEveryHandleOnce) {
    VirtualMouse mouse;
    ASSERT_TRUE(mouse.ready());
    auto recorder = std::make_shared<hid_test::Recorder>();
    {
        // The mailbox is declared before the link so it is destroyed after it, since the link's
        // poster points into the mailbox.
        Mailbox mailbox;
        service::HidLink link(
            std::make_unique<hid_test::RecordingBackend>(platform::hid::MakeVirtualBackend(mouse.socket()), recorder));
        ASSERT_TRUE(link.StartListening(mailbox.Poster()));
        ASSERT_TRUE(recorder->WaitForReadsStarted(1));
        // 2049 opens the buttons interface beside the input one, and read 2 starts on the new
        // input handle, so handles are open and a read is blocked when the scope ends.
        ASSERT_TRUE(link.OpenDevice(2049));
        ASSERT_TRUE(recorder->WaitForReadsStarted(2));
    }
    // Every handle opened was closed exactly once (a second close would
    // leave a negative count).
    EXPECT_TRUE(recorder->OpenNow().empty());
    // The read blocked at teardown ends as Cancelled rather than Failed.
    EXPECT_EQ(recorder->Results().back(), ReadResult::Cancelled);
}

TEST(VirtualMouseLink, TheEnvironmentChoosesTheVirtualMouse) {
    VirtualMouse mouse;
    ASSERT_TRUE(mouse.ready());
    ::setenv("FENNIMO_HID_EMULATOR", mouse.socket().c_str(), 1);
    // MakeBackend picks the virtual mouse because the environment variable names its socket. The
    // variable is cleared before any assertion so that an early failure cannot leave it set for
    // later tests in the process.
    const auto interfaces = platform::hid::MakeBackend()->Enumerate();
    ::unsetenv("FENNIMO_HID_EMULATOR");
    // The boot mouse, the keyboard and the three vendor collections.
    ASSERT_EQ(interfaces.size(), 5u);
    // Index 2 is the first vendor collection, with 40-byte feature reports and 4-byte input
    // reports.
    EXPECT_EQ(interfaces[2].featureReportLength, 40);
    EXPECT_EQ(interfaces[2].inputReportLength, 4);
}

// The mouse program ends and a new one comes up on the same socket, as
// when the run script is restarted: its end is a removal, the new one an
// arrival, and the link works with the new one. SIGKILL leaves the old
// socket file behind for the new program to replace.
TEST(VirtualMouseLink, AMouseProgramThatComesBackArrivesAgain) {
    // Both notices are compared whole, wParam and lParam included, when counted.
    const Posted arrival{msg::WM_DEVICECHANGE, service::kDeviceArrival, 0};
    const Posted removal{msg::WM_DEVICECHANGE, service::kDeviceRemoveComplete, 0};
    // SIGTERM and SIGKILL each get a fresh mouse, mailbox and link, and SCOPED_TRACE labels any
    // failure with the signal number.
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        VirtualMouse mouse;
        ASSERT_TRUE(mouse.ready());
        Mailbox mailbox;
        Linked linked(mouse);
        ASSERT_TRUE(linked.link.StartListening(mailbox.Poster()));
        ASSERT_TRUE(linked.recorder->WaitForReadsStarted(1));

        mouse.Stop(signal);
        // The program's end alone must count as a removal and fail the blocked read.
        ASSERT_TRUE(mailbox.WaitForCount(removal, 1));
        ASSERT_TRUE(linked.recorder->WaitForResults(1));
        EXPECT_EQ(linked.recorder->Results()[0], ReadResult::Failed);
        EXPECT_FALSE(linked.link.OpenDevice(40));

        // Start brings up a new program on the same socket, and the link must post exactly one
        // arrival for it.
        ASSERT_TRUE(mouse.Start());
        ASSERT_TRUE(mailbox.WaitForCount(arrival, 1));
        ASSERT_TRUE(linked.link.OpenDevice(40));
        EXPECT_TRUE(SettingsRoundTrip(linked.link, mouse, 21));
        // Read 2 is the listener reading on the handle this new search gave it.
        ASSERT_TRUE(linked.recorder->WaitForReadsStarted(2));
        EXPECT_EQ(mouse.Command("level", {"5"}).status, 0);
        const auto level = mailbox.WaitFor(kLevel);
        ASSERT_TRUE(level.has_value());
        EXPECT_EQ(level->wParam, 5u);
        // The new program's own notices reach the link too.
        ASSERT_EQ(mouse.Command("unplug").status, 0);
        EXPECT_TRUE(mailbox.WaitForCount(removal, 2));
        // The unplug adds a second removal but no new arrival.
        EXPECT_EQ(mailbox.Count(arrival), 1u);
    }
}

// A new program that starts with the mouse unplugged is no arrival; its plug
// is. A link that started before any mouse program follows the first one.
TEST(VirtualMouseLink, ArrivalWaitsForAPluggedMouse) {
    const Posted arrival{msg::WM_DEVICECHANGE, service::kDeviceArrival, 0};
    VirtualMouse mouse;
    ASSERT_TRUE(mouse.ready());
    // The program is stopped before the link exists, so the link starts listening with no input
    // handle to read.
    mouse.Stop(SIGTERM);
    Mailbox mailbox;
    Linked linked(mouse);
    ASSERT_TRUE(linked.link.StartListening(mailbox.Poster()));
    EXPECT_FALSE(linked.link.HasInputHandle());

    ASSERT_TRUE(mouse.Start({"--unplugged"}));
    // Time for a wrong arrival to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The new program started unplugged, so after 300 ms no arrival may have been posted.
    EXPECT_EQ(mailbox.Count(arrival), 0u);
    ASSERT_EQ(mouse.Command("plug").status, 0);
    ASSERT_TRUE(mailbox.WaitForCount(arrival, 1));
    ASSERT_TRUE(linked.link.OpenDevice(40));
    EXPECT_TRUE(SettingsRoundTrip(linked.link, mouse, 33));
    EXPECT_TRUE(linked.link.HasInputHandle());
    EXPECT_EQ(mailbox.Count(arrival), 1u);
}

TEST(VirtualMouseLink, NoMouseProgramMeansNoDeviceAndNoNotices) {
    Mailbox mailbox;
    // The socket path does not exist, so listening fails and nothing can be opened.
    service::HidLink link(platform::hid::MakeVirtualBackend("/nonexistent/fennimo-mouse.sock"));
    EXPECT_FALSE(link.StartListening(mailbox.Poster()));
    EXPECT_FALSE(link.OpenDevice(40));
    EXPECT_FALSE(link.HasInputHandle());
}

TEST(ReportHandler, OnlyLevelReportsArePosted) {
    // Only id 2 with bytes 1 and 3 zero and a nonzero level in byte 2 is posted, with the level in
    // wParam. For example, 02 00 FF 00 posts 0xFF, while 02 01 03 00 and 03 00 03 00 post nothing.
    struct Case {
        Bytes report;
        std::optional<std::uintptr_t> level;
    } cases[] = {
        {{2, 0, 3, 0}, 3},     {{2, 0, 0, 0}, std::nullopt}, {{2, 1, 3, 0}, std::nullopt},
        {{3, 0, 3, 0}, std::nullopt}, {{2, 0, 3, 1}, std::nullopt}, {{2, 0, 0xFF, 0}, 0xFF},
        {{2, 0, 3}, 3},  // a short read: the missing byte reads as 0
        {{0, 0, 3, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Each case gets a new link and mailbox so posts from one case cannot leak into the next.
        Mailbox mailbox;
        service::HidLink link(platform::hid::MakeVirtualBackend("/nonexistent/fennimo-mouse.sock"));
        // Listening fails here for lack of a socket. Yet the first case still expects a post from
        // HandleInputReport, so the poster passed in is kept even then.
        link.StartListening(mailbox.Poster());
        link.HandleInputReport(c.report.data(), c.report.size());
        const auto all = mailbox.All();
        if (c.level) {
            EXPECT_EQ(all, (std::vector<Posted>{{kLevel, *c.level, 0}})) << hid_test::Hex(c.report);
        } else {
            EXPECT_TRUE(all.empty()) << hid_test::Hex(c.report);
        }
    }
}

}  // namespace
