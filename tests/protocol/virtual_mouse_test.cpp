// The transfer sequences through the real HID link against the virtual
// mouse program.
#include <gtest/gtest.h>

#include <string>

#include "platform/clock/clock.h"
#include "platform/hid/virtual_backend.h"
#include "service/hid_link.h"
#include "service/protocol.h"
#include "store/settings.h"
#include "tests/hid/virtual_mouse_process.h"

namespace {

using hid_test::VirtualMouse;

template <typename Report>
std::string Hex(const Report& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t b : bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text;
}

std::string DumpField(const VirtualMouse& mouse, const std::string& key) {
    const auto dump = mouse.Command("dump");
    const auto start = dump.output.find(key + ": ");
    if (dump.status != 0 || start == std::string::npos) return "";
    const auto end = dump.output.find('\n', start);
    return dump.output.substr(start + key.size() + 2, end - start - key.size() - 2);
}

ProfileRecord SampleProfile() {
    ProfileRecord p = DefaultProfileRecord();
    p.currentLevel = 1;
    p.lightingEffect = 3;
    p.brightness = 2;
    p.buttons[1].function = kFunctionMacro;
    p.buttons[1].body.events[0] = {0x14, 0, 1};
    p.buttons[1].body.events[1] = {0xFF, 0, 50};
    p.buttons[1].body.events[2] = {0x14, 0, 0};
    p.buttons[1].eventCount = 3;
    p.buttons[2].function = 0xB8;
    return p;
}

TEST(ProtocolThroughVirtualMouse, SettingsRetries) {
    struct Case {
        int failingSets;
        bool result;
        std::uint64_t slept;
    };
    const Case cases[] = {{0, true, 300}, {4, true, 1500}, {5, false, 1200}};
    for (const auto& c : cases) {
        VirtualMouse mouse({"--fail-settings-sets", std::to_string(c.failingSets)});
        ASSERT_TRUE(mouse.ready());
        const std::string factorySettings = DumpField(mouse, "settings");
        const std::string factoryButtons = DumpField(mouse, "buttons");
        platform::FakeClock clock;
        platform::ScopedClock scoped(clock);
        service::HidLink link(platform::hid::MakeVirtualBackend(mouse.socket()));
        const ProfileRecord p = SampleProfile();
        EXPECT_EQ(protocol::SendConfiguration(link, p), c.result) << c.failingSets << " failing sets";
        EXPECT_EQ(clock.Slept(), c.slept) << c.failingSets << " failing sets";
        if (c.result) {
            EXPECT_EQ(DumpField(mouse, "settings"), Hex(protocol::BuildSettingsReport(p)));
            EXPECT_EQ(DumpField(mouse, "buttons"), Hex(protocol::BuildButtonReport(p)));
            EXPECT_TRUE(link.HasFeatureHandle());
        } else {
            EXPECT_EQ(DumpField(mouse, "settings"), factorySettings);
            EXPECT_EQ(DumpField(mouse, "buttons"), factoryButtons);
            EXPECT_FALSE(link.HasFeatureHandle());
        }
    }
}

TEST(ProtocolThroughVirtualMouse, ReadBackWhatWasSentAndReset) {
    VirtualMouse mouse;
    ASSERT_TRUE(mouse.ready());
    platform::FakeClock clock;
    platform::ScopedClock scoped(clock);
    service::HidLink link(platform::hid::MakeVirtualBackend(mouse.socket()));
    const ProfileRecord p = SampleProfile();
    ASSERT_TRUE(protocol::SendConfiguration(link, p));

    protocol::SettingsReport settings{};
    protocol::ButtonReport buttons{};
    ASSERT_TRUE(protocol::ReadConfiguration(link, settings, buttons));
    EXPECT_EQ(settings, protocol::BuildSettingsReport(p));
    const auto decoded = protocol::DecodeButtonReport(buttons);
    EXPECT_EQ(decoded[1].function, kFunctionMacro);
    EXPECT_EQ(decoded[1].body, p.buttons[1].body);
    EXPECT_EQ(decoded[2].function, 0xB8);

    EXPECT_TRUE(protocol::SendReset(link));
    EXPECT_EQ(DumpField(mouse, "resets"), "1");
}

TEST(ProtocolThroughVirtualMouse, AbsentMouseFailsEverySequence) {
    VirtualMouse mouse;
    ASSERT_TRUE(mouse.ready());
    ASSERT_EQ(mouse.Command("unplug").status, 0);
    platform::FakeClock clock;
    platform::ScopedClock scoped(clock);
    service::HidLink link(platform::hid::MakeVirtualBackend(mouse.socket()));
    protocol::SettingsReport settings{};
    protocol::ButtonReport buttons{};
    EXPECT_FALSE(protocol::SendConfiguration(link, DefaultProfileRecord()));
    EXPECT_FALSE(protocol::ReadConfiguration(link, settings, buttons));
    EXPECT_FALSE(protocol::SendReset(link));
    EXPECT_EQ(clock.Slept(), 0u);
    EXPECT_EQ(DumpField(mouse, "resets"), "0");
}

}  // namespace
