// tools/virtual-mouse: its command line, its device rules and how it copes
// with bad frames.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/hid/report_descriptor.h"
#include "platform/hid/virtual_socket.h"
#include "platform/hid/virtual_wire.h"
#include "service/protocol.h"
#include "tests/hid/virtual_mouse_process.h"
#include "tools/virtual-mouse/mouse_descriptors.h"
#include "tools/virtual-mouse/mouse_state.h"

namespace {

namespace wire = platform::hid::wire;
using hid_test::VirtualMouse;
using Bytes = std::vector<std::uint8_t>;

TEST(VirtualMouseTool, DumpPrintsExactlyThreeLines) {
    VirtualMouse mouse;
    ASSERT_TRUE(mouse.ready());
    const auto dump = mouse.Command("dump");
    ASSERT_EQ(dump.status, 0);
    // "settings: " + 80 hex digits, "buttons: " + 4098, "resets: 0".
    const auto upperHex = [](const std::string& text) {
        return text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
    };
    ASSERT_EQ(dump.output.size(), 10 + 80 + 1 + 9 + 4098 + 1 + 10) << dump.output;
    EXPECT_EQ(dump.output.substr(0, 10), "settings: ");
    EXPECT_TRUE(upperHex(dump.output.substr(10, 80)));
    EXPECT_EQ(dump.output.substr(90, 10), "\nbuttons: ");
    EXPECT_TRUE(upperHex(dump.output.substr(100, 4098)));
    EXPECT_EQ(dump.output.substr(4198), "\nresets: 0\n");
    // A new mouse holds the default profile.
    EXPECT_EQ(dump.output.substr(10, 80), hid_test::Hex(protocol::FactorySettingsReport()));
    EXPECT_EQ(dump.output.substr(100, 4098), hid_test::Hex(protocol::FactoryButtonReport()));
}

TEST(VirtualMouseTool, CommandsReportFailureByExitStatus) {
    VirtualMouse mouse;
    ASSERT_TRUE(mouse.ready());
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"level", "--socket", mouse.socket(), "3"}, 0},
        {{"level", "--socket", mouse.socket(), "256"}, 2},
        {{"level", "--socket", mouse.socket()}, 2},
        {{"level", "--socket", mouse.folder() + "/absent.sock", "3"}, 1},
        {{"dump", "--socket", mouse.folder() + "/absent.sock"}, 1},
        {{"dump"}, 2},
        {{"frobnicate", "--socket", mouse.socket()}, 2},
        {{"serve", "--socket", mouse.socket(), "--slow-ms", "x"}, 2},
        {{"unplug", "--socket", mouse.socket()}, 0},
        {{"level", "--socket", mouse.socket(), "3"}, 1},  // no mouse to send it
        {{"plug", "--socket", mouse.socket()}, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{hid_test::VirtualMouseProgram()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(hid_test::RunCommand(args).status, c.status) << c.args[0] << " " << c.args.back();
    }
}

TEST(VirtualMouseTool, RefusesToReplaceAFileThatIsNoSocket) {
    char pattern[] = "/tmp/fennimo-hid-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/precious";
    { std::FILE* f = std::fopen(path.c_str(), "w"); ASSERT_NE(f, nullptr); std::fputs("data", f); std::fclose(f); }
    const auto result = hid_test::RunCommand({hid_test::VirtualMouseProgram(), "serve", "--socket", path});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    std::filesystem::remove_all(pattern);
}

// Raw frames, as a confused or hostile client of the same user might send.
class RawClient {
public:
    explicit RawClient(const std::string& socket) : fd_(wire::ConnectTo(socket)) {}
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool connected() const { return fd_ >= 0; }
    bool SendRaw(const Bytes& bytes) { return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()); }
    bool Send(wire::Type type, const Bytes& body = {}) { return wire::SendFrame(fd_, type, body); }
    std::optional<wire::Frame> Receive() { return wire::ReceiveFrame(fd_, reader_, 10000); }

private:
    int fd_;
    wire::FrameReader reader_;
};

TEST(VirtualMouseTool, DropsMalformedFramesAndKeepsServing) {
    VirtualMouse mouse;
    ASSERT_TRUE(mouse.ready());
    RawClient client(mouse.socket());
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.Send(static_cast<wire::Type>(0x7F), {1, 2, 3}));   // unknown type
    ASSERT_TRUE(client.Send(wire::Type::Open, {1, 1}));                   // short body
    ASSERT_TRUE(client.Send(wire::Type::SetFeature, Bytes(40, 3)));        // not opened
    ASSERT_TRUE(client.Send(wire::Type::Level, {}));                      // no level
    ASSERT_TRUE(client.Send(wire::Type::Enumerate));
    const auto reply = client.Receive();
    ASSERT_TRUE(reply.has_value());
    ASSERT_EQ(reply->type, wire::Type::NodeList);
    EXPECT_EQ(wire::DecodeNodeList(reply->body)->size(), 2u);

    // A length no frame can have ends that connection only.
    RawClient broken(mouse.socket());
    ASSERT_TRUE(broken.SendRaw({0xFF, 0xFF, 0xFF, 0x7F, 0x01}));
    EXPECT_FALSE(broken.Receive().has_value());
    EXPECT_EQ(mouse.Command("dump").status, 0);
}

TEST(VirtualMouseTool, TheDeviceRefusesReportsItDoesNotHave) {
    VirtualMouse mouse;
    ASSERT_TRUE(mouse.ready());
    struct Case {
        std::uint8_t collection;
        wire::Type type;
        Bytes body;
        bool ok;
    } cases[] = {
        {1, wire::Type::SetFeature, Bytes(40, 3), true},
        {1, wire::Type::SetFeature, Bytes(2049, 4), false},  // the button report is not this collection's
        {1, wire::Type::SetFeature, Bytes(39, 3), false},
        {2, wire::Type::SetFeature, Bytes(40, 3), false},
        {3, wire::Type::SetFeature, Bytes(8, 6), true},
        {3, wire::Type::GetFeature, wire::EncodeGet({6, 8}), false},  // the reset report is set only
        {2, wire::Type::GetFeature, wire::EncodeGet({4, 2049}), true},
        {2, wire::Type::GetFeature, wire::EncodeGet({4, 2048}), false},
    };
    for (const auto& c : cases) {
        RawClient client(mouse.socket());
        ASSERT_TRUE(client.Send(wire::Type::Open, wire::EncodeOpen({1, c.collection, wire::OpenMode::Control})));
        auto opened = client.Receive();
        ASSERT_TRUE(opened && wire::DecodeFlag(opened->body) == true);
        ASSERT_TRUE(client.Send(c.type, c.body));
        const auto reply = client.Receive();
        ASSERT_TRUE(reply.has_value());
        ASSERT_FALSE(reply->body.empty());
        EXPECT_EQ(reply->body[0] == 1, c.ok) << int{c.collection} << " " << c.body.size();
    }
}

platform::hid::ReportDescriptor VendorDescriptor() {
    return *platform::hid::ParseReportDescriptor(virtual_mouse::kVendorDescriptor.data(),
                                                 virtual_mouse::kVendorDescriptor.size());
}

TEST(VirtualMouseState, FailingSettingsSetsThenSuccess) {
    virtual_mouse::MouseState state(virtual_mouse::kVendorId, virtual_mouse::kProductId, {.failSettingsSets = 2});
    const auto descriptor = VendorDescriptor();
    Bytes report(40, 0x21);
    report[0] = 3;
    EXPECT_FALSE(state.SetFeature(descriptor, 1, report).ok);
    EXPECT_FALSE(state.SetFeature(descriptor, 1, report).ok);
    EXPECT_TRUE(state.SetFeature(descriptor, 1, report).ok);
    EXPECT_EQ(state.Dump().settings, report);
    // Only settings reports are affected.
    virtual_mouse::MouseState other(virtual_mouse::kVendorId, virtual_mouse::kProductId, {.failSettingsSets = 1});
    Bytes buttons(2049, 0);
    buttons[0] = 4;
    EXPECT_TRUE(other.SetFeature(descriptor, 2, buttons).ok);
}

TEST(VirtualMouseState, GarbageAnswersKeepIdAndLength) {
    virtual_mouse::MouseState state(virtual_mouse::kVendorId, virtual_mouse::kProductId, {.garbageGets = 1});
    const auto descriptor = VendorDescriptor();
    const auto first = state.GetFeature(descriptor, 1, {3, 40});
    const auto second = state.GetFeature(descriptor, 1, {3, 40});
    ASSERT_TRUE(first.ok && second.ok);
    EXPECT_EQ(first.report.size(), 40u);
    EXPECT_EQ(first.report[0], 3);
    EXPECT_NE(first.report, second.report);
    EXPECT_EQ(second.report, state.Dump().settings);
}

TEST(VirtualMouseState, ResetCountsAndRestoresTheFactoryReports) {
    virtual_mouse::MouseState state(virtual_mouse::kVendorId, virtual_mouse::kProductId, {});
    const auto descriptor = VendorDescriptor();
    const auto factory = state.Dump();
    Bytes report(40, 0x44);
    report[0] = 3;
    ASSERT_TRUE(state.SetFeature(descriptor, 1, report).ok);
    ASSERT_TRUE(state.SetFeature(descriptor, 3, {6, 0x5A, 0, 0, 0, 0, 0, 0}).ok);
    EXPECT_EQ(state.Dump().resets, 1u);
    EXPECT_EQ(state.Dump().settings, factory.settings);
}

TEST(VirtualMouseState, UnplugOnTheNthTransfer) {
    virtual_mouse::MouseState state(virtual_mouse::kVendorId, virtual_mouse::kProductId, {.unplugOnTransfer = 2});
    const auto descriptor = VendorDescriptor();
    EXPECT_FALSE(state.GetFeature(descriptor, 1, {3, 40}).unplug);
    EXPECT_TRUE(state.GetFeature(descriptor, 1, {3, 40}).unplug);
    EXPECT_FALSE(state.GetFeature(descriptor, 1, {3, 40}).unplug);
}

}  // namespace
