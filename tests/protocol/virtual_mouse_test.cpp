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

using hid_test::Hex;

// Button 1 carries a three-event macro and button 2 the function 0xB8, so one round trip covers
// both a macro body and a plain function.
ProfileRecord SampleProfile() {
    ProfileRecord p = DefaultProfileRecord();
    p.currentLevel = 1;
    p.lightingEffect = 3;
    p.brightness = 2;
    p.buttons[1].function = kFunctionMacro;
    p.buttons[1].body.events[0] = {0x14, 0, 1};
    p.buttons[1].body.events[1] = {0xFF, 0, 50};
    p.buttons[1].body.events[2] = {0x14, 0, 0};
    // The count matches the three events filled in above.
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
    // Same timings as the fake-link sequence: no refusals 300 ms, four refusals 1500 ms, five
    // refusals only the 1200 ms of retries.
    const Case cases[] = {{0, true, 300}, {4, true, 1500}, {5, false, 1200}};
    for (const auto& c : cases) {
        VirtualMouse mouse({"--fail-settings-sets", std::to_string(c.failingSets)});
        ASSERT_TRUE(mouse.ready());
        // Taken before the transfer, so a failed send can be shown to leave both stored reports
        // exactly as they were.
        const std::string factorySettings = mouse.DumpField("settings");
        const std::string factoryButtons = mouse.DumpField("buttons");
        platform::FakeClock clock;
        platform::ScopedClock scoped(clock);
        service::HidLink link(platform::hid::MakeVirtualBackend(mouse.socket()));
        const ProfileRecord p = SampleProfile();
        EXPECT_EQ(protocol::SendConfiguration(link, p), c.result) << c.failingSets << " failing sets";
        EXPECT_EQ(clock.Slept(), c.slept) << c.failingSets << " failing sets";
        if (c.result) {
            EXPECT_EQ(mouse.DumpField("settings"), Hex(protocol::BuildSettingsReport(p)));
            EXPECT_EQ(mouse.DumpField("buttons"), Hex(protocol::BuildButtonReport(p)));
            // A successful send ends with the feature handle still open, while a failed one closes
            // it.
            EXPECT_TRUE(link.HasFeatureHandle());
        } else {
            EXPECT_EQ(mouse.DumpField("settings"), factorySettings);
            EXPECT_EQ(mouse.DumpField("buttons"), factoryButtons);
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
    // Reads back over the same link, which the send left open.
    ASSERT_TRUE(protocol::ReadConfiguration(link, settings, buttons));
    EXPECT_EQ(settings, protocol::BuildSettingsReport(p));
    const auto decoded = protocol::DecodeButtonReport(buttons);
    EXPECT_EQ(decoded[1].function, kFunctionMacro);
    EXPECT_EQ(decoded[1].body, p.buttons[1].body);
    EXPECT_EQ(decoded[2].function, 0xB8);

    EXPECT_TRUE(protocol::SendReset(link));
    // The virtual mouse counts resets it received, so exactly one must have arrived.
    EXPECT_EQ(mouse.DumpField("resets"), "1");
}

TEST(ProtocolThroughVirtualMouse, AbsentMouseFailsEverySequence) {
    VirtualMouse mouse;
    ASSERT_TRUE(mouse.ready());
    // Unplugged before the link is made, so every sequence fails at its first open. A zero total
    // sleep shows no retry pause is taken when no mouse answers.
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
    EXPECT_EQ(mouse.DumpField("resets"), "0");
}

}  // namespace
