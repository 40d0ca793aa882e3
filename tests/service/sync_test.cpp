// Load, Apply and ReadBack against a mouse behind a fake feature link:
// the created file, the one-second guard, the same-pattern rule, storing of
// read-back recoil patterns, and failures that must leave the files alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/clock/clock.h"
#include "platform/ini/ini.h"
#include "service/protocol.h"
#include "service/sync.h"
#include "store/macro_files.h"

namespace fs = std::filesystem;

namespace {

// A mouse holding a profile; it answers gets with that profile's reports
// and keeps what it is sent.
class FakeMouse : public FeatureLink {
public:
    // When false, OpenDevice refuses every length, so each later get or set fails as it would with
    // no mouse attached.
    bool present = true;
    // When false, only a get of the button report's length fails, after the settings report could
    // still be read, so a read-back can fail halfway through.
    bool buttonGetWorks = true;
    // Counted before the button-report check, so a failed button get still counts; tests compare
    // it before and after a call to see whether that call talked to the mouse.
    int gets = 0;
    protocol::SettingsReport settings = protocol::FactorySettingsReport();
    protocol::ButtonReport buttons = protocol::FactoryButtonReport();

    // Later gets return reports built from `p`, as the mouse would after `p` was applied.
    void Hold(const ProfileRecord& p) {
        settings = protocol::BuildSettingsReport(p);
        buttons = protocol::BuildButtonReport(p);
    }
    // Opens only for the three lengths listed and only while `present`; it stores the accepted
    // length, or 0, which later calls use as the open length.
    bool OpenDevice(int length) override {
        open_ = present && (length == 8 || length == 40 || length == 2049) ? length : 0;
        return open_ != 0;
    }
    // A write must match the opened length; a buffer of either report's size replaces that held
    // report, and any other accepted length is acknowledged but kept nowhere.
    bool SetFeature(const std::uint8_t* b, std::size_t n) override {
        if (open_ == 0 || static_cast<std::size_t>(open_) != n) return false;
        if (n == settings.size()) std::copy(b, b + n, settings.begin());
        if (n == buttons.size()) std::copy(b, b + n, buttons.begin());
        return true;
    }
    // A length that matches neither report still returns true and leaves `b` untouched.
    bool GetFeature(std::uint8_t* b, std::size_t n) override {
        if (open_ == 0 || static_cast<std::size_t>(open_) != n) return false;
        ++gets;
        if (n == settings.size()) std::copy(settings.begin(), settings.end(), b);
        if (n == buttons.size()) {
            if (!buttonGetWorks) return false;
            std::copy(buttons.begin(), buttons.end(), b);
        }
        return true;
    }
    // Back to 0, so every get and set fails until OpenDevice succeeds again.
    void CloseFeature() override { open_ = 0; }

private:
    // The length given to the successful OpenDevice, 0 while closed.
    int open_ = 0;
};

// Whole file as text; a file that cannot be opened gives an empty string, which lets tests compare
// contents before and after.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Events are copied in the order given and `eventCount` is set to how many there were;
// `profileNumber` is stored as passed, and the tests pass -1 for a mouse-side macro.
ButtonRecord Macro(int button, std::initializer_list<MacroEvent> events, int profileNumber) {
    ButtonRecord r = DefaultButtonRecord(button);
    r.function = kFunctionMacro;
    int i = 0;
    for (const MacroEvent& e : events) r.body.events[i++] = e;
    r.eventCount = static_cast<std::uint8_t>(i);
    r.profileNumber = profileNumber;
    return r;
}

class SyncTest : public ::testing::Test {
protected:
    // `scoped` is built from `clock`, which works only because `clock` is declared before it.
    // mkdtemp rewrites the X's in place, so the pattern must be a writable array and not a
    // literal.
    SyncTest() : scoped(clock) {
        char pattern[] = "/tmp/fennimo-sync-XXXXXX";
        folder = ::mkdtemp(pattern);
        main = folder + "/Fennimo";
        recoil = folder + "/BulletSetting";
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~SyncTest() override {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // A settings file whose active slot 1 holds `p`.
    void Store(const ProfileRecord& p) {
        SettingsRecord s = DefaultSettingsRecord();
        ValidateSettings(s);
        s.activeProfile = 1;
        s.profiles[1] = p;
        ASSERT_TRUE(WriteSettings(s, main));
    }
    // Reads the file again rather than asking the sync, so it shows what was actually written;
    // slot 1 matches the slot Store fills.
    ProfileRecord StoredActive() {
        SettingsRecord s = DefaultSettingsRecord();
        ReadSettings(main, s);
        return s.profiles[1];
    }

    platform::FakeClock clock{0};  // a tick count that starts at 0
    platform::ScopedClock scoped;
    std::string folder, main, recoil;
    FakeMouse mouse;
};

// The expected record is the default after ValidateSettings, so Load is expected to store and keep
// exactly that validated record.
TEST_F(SyncTest, LoadCreatesTheMissingFileWithDefaults) {
    service::SettingsSync sync(mouse, main, recoil);
    sync.Load();
    ASSERT_TRUE(fs::exists(main));
    SettingsRecord expected = DefaultSettingsRecord();
    ValidateSettings(expected);
    EXPECT_EQ(sync.settings(), expected);
    EXPECT_EQ(sync.working(), expected.profiles[expected.activeProfile]);
}

// The changed level value and the macro on button 2 make both reports differ from the factory
// ones, so each equality shows that report was really sent.
TEST_F(SyncTest, ApplySendsTheActiveProfile) {
    ProfileRecord p = DefaultProfileRecord();
    p.levelValues[2] = 4;
    p.buttons[1] = Macro(2, {{4, 0, 1}, {0xFF, 0, 30}, {4, 0, 0}}, 3);
    Store(p);
    service::SettingsSync sync(mouse, main, recoil);
    sync.Load();
    ASSERT_TRUE(sync.Apply());
    EXPECT_EQ(mouse.settings, protocol::BuildSettingsReport(sync.working()));
    EXPECT_EQ(mouse.buttons, protocol::BuildButtonReport(sync.working()));
}

TEST_F(SyncTest, ReadBackGuardCountsOnlyRealReadBacks) {
    Store(DefaultProfileRecord());
    service::SettingsSync sync(mouse, main, recoil);
    int notices = 0;
    sync.SetStoredNotice([&] { ++notices; });
    sync.Load();
    struct Step {
        std::uint32_t advance;
        bool talks;
    };
    // At tick 0 nothing has been read yet: the first read-back must happen.
    const Step steps[] = {{0, true}, {200, false}, {799, false}, {1, true}, {999, false}, {1, true}};
    // Ticks reached are 0, 200, 999, 1000, 1999, 2000: a read-back less than 1000 ticks after the
    // last one that talked returns true without talking and gives no notice, and one at exactly
    // 1000 talks again.
    for (const Step& s : steps) {
        clock.Advance(s.advance);
        const int before = mouse.gets;
        const int noticesBefore = notices;
        EXPECT_TRUE(sync.ReadBack());
        // The tick is printed, so a failing step is easy to identify.
        EXPECT_EQ(mouse.gets > before, s.talks) << clock.TickCount();
        EXPECT_EQ(notices - noticesBefore, s.talks ? 1 : 0);
    }
}

// Level 5 and polling rate 0 on the mouse make the stored section show that the read-back was
// written to slot 1.
TEST_F(SyncTest, ReadBackStoresTheMouseIntoTheActiveSection) {
    Store(DefaultProfileRecord());
    ProfileRecord onMouse = DefaultProfileRecord();
    onMouse.currentLevel = 5;
    onMouse.pollingRate = 0;
    mouse.Hold(onMouse);
    service::SettingsSync sync(mouse, main, recoil);
    sync.Load();
    ASSERT_TRUE(sync.ReadBack());
    const ProfileRecord stored = StoredActive();
    EXPECT_EQ(stored.currentLevel, 5);
    EXPECT_EQ(stored.pollingRate, 0);
    // The file and the sync's working profile must agree after a read-back.
    EXPECT_EQ(stored, sync.working());
}

TEST_F(SyncTest, SamePatternKeepsItsProfileNumber) {
    struct Case {
        const char* name;
        ButtonRecord onMouse;
        int expectedNumber;
    };
    // In these macros the 0xFF event's value is what "other_delays" changes, while "other_key"
    // changes the code of the first and last events.
    const ButtonRecord stored = Macro(2, {{4, 0, 1}, {0xFF, 0, 30}, {4, 0, 0}}, 7);
    const Case cases[] = {
        {"identical", stored, 7},
        {"other_delays", Macro(2, {{4, 0, 1}, {0xFF, 0, 500}, {4, 0, 0}}, -1), 7},
        {"other_key", Macro(2, {{5, 0, 1}, {0xFF, 0, 30}, {5, 0, 0}}, -1), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileRecord p = DefaultProfileRecord();
        p.buttons[1] = stored;
        Store(p);
        ProfileRecord onMouse = DefaultProfileRecord();
        onMouse.buttons[1] = c.onMouse;
        mouse.Hold(onMouse);
        // 5000 ticks pass before each case, far beyond the one-second guard, so every read-back
        // talks.
        clock.Advance(5000);
        service::SettingsSync sync(mouse, main, recoil);
        sync.Load();
        ASSERT_TRUE(sync.ReadBack());
        const ButtonRecord back = StoredActive().buttons[1];
        EXPECT_EQ(back.function, kFunctionMacro);
        EXPECT_EQ(back.button, 2);
        EXPECT_EQ(back.eventCount, MacroEventCount(back.body));
        EXPECT_EQ(back.profileNumber, c.expectedNumber);
    }
}

// Changing the 0xFF event's value keeps the pattern the same, but changing a key event's value,
// the event count or the function makes it different.
TEST(SamePattern, ComparesCodesAndValuesButNotDelays) {
    const ButtonRecord a = Macro(1, {{4, 0, 1}, {0xFF, 0, 30}, {4, 0, 0}}, 1);
    ButtonRecord b = a;
    b.body.events[1].value = 999;
    EXPECT_TRUE(service::SamePattern(a, b));
    b.body.events[2].value = 1;
    EXPECT_FALSE(service::SamePattern(a, b));
    b = a;
    b.eventCount = 2;
    EXPECT_FALSE(service::SamePattern(a, b));
    b = a;
    b.function = kFunctionRecoil;
    EXPECT_FALSE(service::SamePattern(a, b));
}

TEST_F(SyncTest, ADifferentRecoilPatternGoesToTheRecoilFile) {
    // Two of the delivered presets: the mouse holds another pattern than
    // the one stored for button 3.
    ProfileRecord p = DefaultProfileRecord();
    // Button 3 lives at index 2; the stored body is preset 0, and its count is derived from the
    // body.
    ButtonRecord stored = DefaultButtonRecord(3);
    stored.function = kFunctionRecoil;
    stored.body = PresetBody(0);
    stored.eventCount = static_cast<std::uint8_t>(MacroEventCount(stored.body));
    stored.profileNumber = 4;
    p.buttons[2] = stored;
    Store(p);

    ProfileRecord onMouse = DefaultProfileRecord();
    ButtonRecord pattern = stored;
    pattern.body = PresetBody(3);  // first code 5
    pattern.eventCount = static_cast<std::uint8_t>(MacroEventCount(pattern.body));
    onMouse.buttons[2] = pattern;
    mouse.Hold(onMouse);

    service::SettingsSync sync(mouse, main, recoil);
    sync.Load();
    ASSERT_TRUE(sync.ReadBack());
    const ButtonRecord back = StoredActive().buttons[2];
    ASSERT_EQ(back.function, kFunctionRecoil);
    ASSERT_EQ(back.body.events[0].code, 5);
    EXPECT_EQ(back.profileNumber, 4);
    // Read under 3, the number of the button whose record sits at index 2.
    const MacroProfile kept = ReadRecoilProfile(recoil, 3);
    EXPECT_EQ(kept.body, back.body);
    EXPECT_EQ(kept.bulletNum, 1);
}

struct FailureCase {
    const char* name;
    bool present;
    bool buttonGetWorks;
};

TEST_F(SyncTest, AFailedReadBackChangesNoFile) {
    // With the mouse absent, both ReadBack and Apply fail; when only the button get fails, the
    // settings report has already been read, yet nothing may be written.
    const FailureCase cases[] = {{"mouse_absent", false, true}, {"button_report_fails", true, false}};
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewritten for each case, so `before` holds a fresh file.
        Store(DefaultProfileRecord());
        const std::string before = ReadAll(main);
        ProfileRecord onMouse = DefaultProfileRecord();
        onMouse.currentLevel = 6;
        mouse.Hold(onMouse);
        mouse.present = c.present;
        mouse.buttonGetWorks = c.buttonGetWorks;
        service::SettingsSync sync(mouse, main, recoil);
        int notices = 0;
        sync.SetStoredNotice([&] { ++notices; });
        sync.Load();
        EXPECT_FALSE(sync.ReadBack());
        if (!c.present) {
            EXPECT_FALSE(sync.Apply());
        }
        EXPECT_EQ(ReadAll(main), before);
        EXPECT_EQ(notices, 0);
        // A failure does not start the guard: the next try talks again.
        mouse.present = true;
        mouse.buttonGetWorks = true;
        EXPECT_TRUE(sync.ReadBack());
        EXPECT_EQ(StoredActive().currentLevel, 6);
    }
}

TEST_F(SyncTest, LevelFromTheMouseGoesToTheActiveSection) {
    Store(DefaultProfileRecord());
    service::SettingsSync sync(mouse, main, recoil);
    sync.Load();
    // The mouse counts levels from 1 and the file from 0: mouse level 3 is stored as 2. The active
    // slot stays 1.
    EXPECT_EQ(sync.SetLevelFromMouse(3), 2);
    EXPECT_EQ(sync.working().currentLevel, 2);
    EXPECT_EQ(platform::ini::GetInt(main, ProfileSectionName(sync.LiveSection(), false), "DPI_Cur", -1), 2);
    EXPECT_EQ(sync.ActiveSlot(), 1);
}

// A program's profile made live: Apply sends it, level changes and read-back
// go into its section, the header's "Active" and "Current" stay, and going
// back takes the active profile with what changed in the meantime.
TEST_F(SyncTest, AProgramsProfileIsLiveWithoutBecomingActive) {
    // Slot 2 gets its own level 0 value of 7, so a settings report built from it differs from slot
    // 1's.
    SettingsRecord s = DefaultSettingsRecord();
    ValidateSettings(s);
    s.profileCount = 3;
    s.activeProfile = 1;
    s.currentProfile = 2;
    s.sectionNumbers = {0, 4, 2, 3, 1, 5};  // slot 1 lives in section 4, slot 2 in section 2
    s.profiles[2].levelValues[0] = 7;
    s.profiles[2].currentLevel = 0;
    ASSERT_TRUE(WriteSettings(s, main));
    // Captured now so the test can show that switching profiles and going back never rewrites the
    // header.
    const std::string header = platform::ini::GetString(main, "Setting", "Active", "") + "/" +
                               platform::ini::GetString(main, "Setting", "Current", "");

    service::SettingsSync sync(mouse, main, recoil);
    sync.Load();
    EXPECT_FALSE(sync.ProgramProfileLive());
    // Slot 2 becomes live while the active profile stays slot 1.
    sync.SwitchTo(2);
    EXPECT_EQ(sync.LiveSlot(), 2);
    EXPECT_TRUE(sync.ProgramProfileLive());
    ASSERT_TRUE(sync.Apply());
    EXPECT_EQ(mouse.settings, protocol::BuildSettingsReport(s.profiles[2]));

    // Mouse level 5 is stored as 4 in slot 2's section, Profile2Setting; the active slot's
    // section, Profile4Setting, keeps its earlier value.
    EXPECT_EQ(sync.SetLevelFromMouse(5), 4);
    EXPECT_EQ(platform::ini::GetInt(main, "Profile2Setting", "DPI_Cur", -1), 4);
    EXPECT_EQ(platform::ini::GetInt(main, "Profile4Setting", "DPI_Cur", -1), 3);

    ProfileRecord onMouse = s.profiles[2];
    onMouse.pollingRate = 0;
    mouse.Hold(onMouse);
    ASSERT_TRUE(sync.ReadBack());
    // Like the level, the read-back polling rate lands only in the live slot's section.
    EXPECT_EQ(platform::ini::GetInt(main, "Profile2Setting", "POLLRATE_VALUE", -1), 0);
    EXPECT_EQ(platform::ini::GetInt(main, "Profile4Setting", "POLLRATE_VALUE", -1), 2);

    // An apply reloads but keeps the program's choice.
    sync.Load();
    EXPECT_EQ(sync.LiveSlot(), 2);
    EXPECT_EQ(sync.working().pollingRate, 0);

    // -1 returns to the active slot, and the working profile is reloaded from the settings,
    // including what was stored meanwhile.
    sync.SwitchTo(-1);
    EXPECT_EQ(sync.LiveSlot(), 1);
    EXPECT_EQ(sync.working(), sync.settings().profiles[1]);
    EXPECT_EQ(platform::ini::GetString(main, "Setting", "Active", "") + "/" +
                  platform::ini::GetString(main, "Setting", "Current", ""),
              header);

    // A choice beyond the profiles in use (one was deleted) falls back to
    // the active profile.
    sync.SwitchTo(4);
    EXPECT_EQ(sync.LiveSlot(), 1);
}

}  // namespace
