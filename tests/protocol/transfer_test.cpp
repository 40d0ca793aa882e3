/*
 * Tests the protocol's transfer sequences against a scripted fake link in which each feature
 * length stands for one interface of the mouse. FakeLink records every open, set, get and close in
 * one log. The LoggingClock that Rig installs as the scoped clock appends every pause to that same
 * log, so each expected log fixes both the order of transfers and where the pauses fall. Each
 * table case sets which lengths are present and which transfers fail, then runs one sequence. It
 * checks the result, the total time slept, the log, whether a handle is left open and, on success,
 * the exact bytes written or read.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "service/protocol.h"
#include "store/settings.h"

namespace {

using protocol::ButtonReport;
using protocol::SettingsReport;

// A mouse behind the feature link. Every call and every pause goes into
// one log, so the order of transfers and pauses shows.
class FakeLink : public FeatureLink {
public:
    // Feature lengths OpenDevice accepts. Opening any other length leaves the link closed and
    // returns false, which is how a case removes the mouse or one of its interfaces.
    std::set<int> present{8, 40, 2049};
    // Number of 40-byte sets refused before one succeeds, counted down per refusal: 4 makes the
    // fifth attempt the first to go through.
    int failingSettingsSets = 0;
    bool buttonSetWorks = true;
    bool settingsGetWorks = true;
    bool buttonGetWorks = true;
    std::vector<std::string> log;
    // Copies of accepted sets only, in order, so a successful send leaves exactly the settings
    // report followed by the button report.
    std::vector<std::vector<std::uint8_t>> sets;
    SettingsReport storedSettings = protocol::FactorySettingsReport();
    ButtonReport storedButtons = protocol::FactoryButtonReport();

    bool OpenDevice(int featureLength) override {
        log.push_back("open " + std::to_string(featureLength));
        // open_ holds the length of the opened interface, or 0, and SetFeature and GetFeature
        // refuse every length but that one.
        open_ = present.count(featureLength) ? featureLength : 0;
        return open_ != 0;
    }
    bool SetFeature(const std::uint8_t* buffer, std::size_t length) override {
        log.push_back("set " + std::to_string(length));
        if (open_ == 0 || static_cast<std::size_t>(open_) != length) return false;
        if (length == 40 && failingSettingsSets > 0) {
            --failingSettingsSets;
            return false;
        }
        if (length == 2049 && !buttonSetWorks) return false;
        sets.emplace_back(buffer, buffer + length);
        return true;
    }
    bool GetFeature(std::uint8_t* buffer, std::size_t length) override {
        // Logged before any check, so even a refused get shows the report id the caller put in the
        // first byte, e.g. "get 40 id 3".
        log.push_back("get " + std::to_string(length) + " id " + std::to_string(buffer[0]));
        if (open_ == 0 || static_cast<std::size_t>(open_) != length) return false;
        if (length == 40) {
            if (!settingsGetWorks) return false;
            // A read overwrites the caller's buffer with the stored report, which the read test
            // then compares byte for byte.
            std::copy(storedSettings.begin(), storedSettings.end(), buffer);
        } else if (length == 2049) {
            if (!buttonGetWorks) return false;
            std::copy(storedButtons.begin(), storedButtons.end(), buffer);
        }
        return true;
    }
    void CloseFeature() override {
        log.push_back("close");
        // Clearing open_ lets IsOpen tell whether a sequence finished with a handle still open.
        open_ = 0;
    }
    bool IsOpen() const { return open_ != 0; }

private:
    int open_ = 0;
};

class LoggingClock : public platform::FakeClock {
public:
    explicit LoggingClock(std::vector<std::string>& log) : log_(log) {}
    // Records the pause in the shared log, then forwards to FakeClock so Slept() still totals
    // every pause.
    void Sleep(std::chrono::milliseconds d) override {
        log_.push_back("sleep " + std::to_string(d.count()));
        FakeClock::Sleep(d);
    }

private:
    std::vector<std::string>& log_;
};

// A fake mouse whose pauses go into its own log, installed as the clock.
struct Rig {
    explicit Rig(const std::set<int>& present) { link.present = present; }
    FakeLink link;
    // Declared after link, so link.log exists when the clock binds its reference; scoped keeps
    // this clock installed for the Rig's lifetime.
    LoggingClock clock{link.log};
    platform::ScopedClock scoped{clock};
};

// Appends `part` `times` times over; zero times gives an empty list.
std::vector<std::string> Repeat(std::vector<std::string> part, int times) {
    std::vector<std::string> out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(SendConfiguration, Sequences) {
    struct Case {
        const char* name;
        std::set<int> present;
        int failingSettingsSets;
        bool buttonSetWorks;
        bool result;
        std::uint64_t slept;
        bool leftOpen;
        std::vector<std::string> log;
    };
    // One refused settings set and the 300 ms pause taken before the next try.
    const std::vector<std::string> settingsTry = {"set 40", "sleep 300"};
    // The pause after the settings report, then reopening on the button interface and sending
    // there.
    const std::vector<std::string> buttons = {"sleep 300", "close", "open 2049", "set 2049"};
    // Worked totals: four refusals give 4 × 300 = 1200 ms of retry pauses plus 300 before the
    // buttons, 1500. Five refusals stop at 1200 and close without reaching the buttons. One
    // refusal and a refused button report give 300 + 300 = 600.
    const Case cases[] = {
        {"first attempt", {40, 2049}, 0, true, true, 300, true,
         Concat({{"close", "open 40", "set 40"}, buttons})},
        {"success after four failures", {40, 2049}, 4, true, true, 1500, true,
         Concat({{"close", "open 40"}, Repeat(settingsTry, 4), {"set 40"}, buttons})},
        {"five failures", {40, 2049}, 5, true, false, 1200, false,
         Concat({{"close", "open 40"}, Repeat(settingsTry, 4), {"set 40", "close"}})},
        {"no mouse", {}, 0, true, false, 0, false, {"close", "open 40"}},
        {"no button interface", {40}, 0, true, false, 300, false,
         {"close", "open 40", "set 40", "sleep 300", "close", "open 2049", "close"}},
        {"button report refused", {40, 2049}, 1, false, false, 600, false,
         Concat({{"close", "open 40"}, settingsTry, {"set 40"}, buttons, {"close"}})},
    };
    for (const auto& c : cases) {
        Rig rig(c.present);
        FakeLink& link = rig.link;
        const LoggingClock& clock = rig.clock;
        link.failingSettingsSets = c.failingSettingsSets;
        link.buttonSetWorks = c.buttonSetWorks;
        // The altered level and button function go into the reports built below, which must match
        // what was written.
        ProfileRecord p = DefaultProfileRecord();
        p.currentLevel = 5;
        p.buttons[2].function = 0xB8;
        EXPECT_EQ(protocol::SendConfiguration(link, p), c.result) << c.name;
        EXPECT_EQ(clock.Slept(), c.slept) << c.name;
        EXPECT_EQ(link.log, c.log) << c.name;
        EXPECT_EQ(link.IsOpen(), c.leftOpen) << c.name;
        if (c.result) {
            // Exactly two accepted sets: the first must equal the settings report, the second the
            // button report.
            ASSERT_EQ(link.sets.size(), 2u) << c.name;
            const SettingsReport settings = protocol::BuildSettingsReport(p);
            const ButtonReport buttonReport = protocol::BuildButtonReport(p);
            EXPECT_EQ(link.sets[0], std::vector<std::uint8_t>(settings.begin(), settings.end())) << c.name;
            EXPECT_EQ(link.sets[1], std::vector<std::uint8_t>(buttonReport.begin(), buttonReport.end())) << c.name;
        }
    }
}

TEST(ReadConfiguration, Sequences) {
    struct Case {
        const char* name;
        std::set<int> present;
        bool settingsGetWorks, buttonGetWorks;
        bool result;
        std::uint64_t slept;
        std::vector<std::string> log;
    };
    // Unlike the send, the read opens without closing first and pauses only after opening the
    // 2049-byte interface. A missing interface therefore fails with no sleep, while a refused
    // button get has already slept 300 ms.
    const Case cases[] = {
        {"both reports", {40, 2049}, true, true, true, 300,
         {"open 40", "get 40 id 3", "close", "open 2049", "sleep 300", "get 2049 id 4"}},
        {"no mouse", {}, true, true, false, 0, {"open 40"}},
        {"settings refused", {40, 2049}, false, true, false, 0, {"open 40", "get 40 id 3", "close"}},
        {"no button interface", {40}, true, true, false, 0, {"open 40", "get 40 id 3", "close", "open 2049", "close"}},
        {"buttons refused", {40, 2049}, true, false, false, 300,
         {"open 40", "get 40 id 3", "close", "open 2049", "sleep 300", "get 2049 id 4", "close"}},
    };
    for (const auto& c : cases) {
        Rig rig(c.present);
        FakeLink& link = rig.link;
        const LoggingClock& clock = rig.clock;
        link.settingsGetWorks = c.settingsGetWorks;
        link.buttonGetWorks = c.buttonGetWorks;
        ProfileRecord stored = DefaultProfileRecord();
        stored.currentLevel = 1;
        stored.buttons[0].function = 0xD3;
        link.storedSettings = protocol::BuildSettingsReport(stored);
        link.storedButtons = protocol::BuildButtonReport(stored);
        SettingsReport settings;
        ButtonReport buttons;
        // Filling with 0xEE means a successful read has to overwrite every byte to equal the
        // stored reports.
        settings.fill(0xEE);
        buttons.fill(0xEE);
        EXPECT_EQ(protocol::ReadConfiguration(link, settings, buttons), c.result) << c.name;
        EXPECT_EQ(clock.Slept(), c.slept) << c.name;
        EXPECT_EQ(link.log, c.log) << c.name;
        if (c.result) {
            EXPECT_EQ(settings, link.storedSettings);
            EXPECT_EQ(buttons, link.storedButtons);
            // Decoding the read buffer recovers the 0xD3 function set on button 0 of the stored
            // profile.
            EXPECT_EQ(protocol::DecodeButtonReport(buttons)[0].function, 0xD3);
        }
    }
}

TEST(SendReset, SendsTheResetReportOnTheEightByteInterface) {
    struct Case {
        const char* name;
        std::set<int> present;
        bool result;
        std::vector<std::string> log;
    };
    // Reset uses only the 8-byte interface: it never pauses, and when that interface is missing it
    // stops after the open attempt.
    const Case cases[] = {
        {"present", {8, 40, 2049}, true, {"close", "open 8", "set 8"}},
        {"absent", {40, 2049}, false, {"close", "open 8"}},
    };
    for (const auto& c : cases) {
        Rig rig(c.present);
        FakeLink& link = rig.link;
        const LoggingClock& clock = rig.clock;
        EXPECT_EQ(protocol::SendReset(link), c.result) << c.name;
        EXPECT_EQ(link.log, c.log) << c.name;
        EXPECT_EQ(clock.Slept(), 0u) << c.name;
        if (c.result) {
            ASSERT_EQ(link.sets.size(), 1u);
            // The whole 8-byte report is written as it stands, with nothing padded or appended.
            EXPECT_EQ(link.sets[0], (std::vector<std::uint8_t>{6, 0x5A, 0, 0, 0, 0, 0, 0}));
        }
    }
}

}  // namespace
