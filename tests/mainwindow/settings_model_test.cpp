// The settings model of the main window: reload, apply and the library of
// macro and recoil names, against real files.
#include <filesystem>

#include <gtest/gtest.h>

#include "mainwindow/settings_model.h"
#include "store/wide_text.h"
#include "tests/store/temp_dir.h"

namespace {

using mainwindow::ProfileLibrary;
using mainwindow::SettingsModel;

SettingsModel::Paths PathsIn(const store_test::TempDir& dir) {
    return {dir.File("Fennimo"), dir.File("MacroSetting"), dir.File("BulletSetting")};
}

SettingsRecord OnDisk(const std::string& path) {
    SettingsRecord r = ClearSettingsRecord();
    LoadSettings(path, r);
    return r;
}

TEST(SettingsModel, ReloadCreatesTheFilesAndDropsEdits) {
    store_test::TempDir dir;
    SettingsModel model(PathsIn(dir));
    model.Reload();
    EXPECT_TRUE(std::filesystem::exists(dir.File("Fennimo")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("BulletSetting")));
    EXPECT_FALSE(model.Dirty());
    const int speed = model.CurrentProfile().pointerSpeed;
    model.CurrentProfile().pointerSpeed = speed == 9 ? 8 : 9;
    EXPECT_TRUE(model.Dirty());
    model.Reload();
    EXPECT_EQ(model.CurrentProfile().pointerSpeed, speed);
    EXPECT_FALSE(model.Dirty());
}

TEST(SettingsModel, ApplyWritesOnlyAProfileInUseAsActive) {
    struct Case {
        const char* name;
        int count, current, active;
    };
    for (const Case c : {Case{"current in use", 3, 2, 2}, Case{"current past the last", 3, 5, 2},
                         Case{"negative", 2, -4, 0}}) {
        SCOPED_TRACE(c.name);
        store_test::TempDir dir;
        SettingsModel model(PathsIn(dir));
        model.Reload();
        model.Live().profileCount = c.count;
        model.Live().currentProfile = c.current;
        ASSERT_TRUE(model.Apply());
        EXPECT_EQ(model.Live().activeProfile, c.active);
        EXPECT_FALSE(model.Dirty());
        const SettingsRecord file = OnDisk(dir.File("Fennimo"));
        EXPECT_EQ(file.profileCount, c.count);
        EXPECT_EQ(file.activeProfile, c.active);
        EXPECT_EQ(file.currentProfile, c.active);
    }
}

TEST(SettingsModel, FailedApplyKeepsTheEditsUnsavedAndSaysWhy) {
    store_test::TempDir dir;
    SettingsModel model(PathsIn(dir));
    model.Reload();
    const SettingsRecord saved = model.Saved();
    model.CurrentProfile().wheelSpeed = model.CurrentProfile().wheelSpeed == 9 ? 8 : 9;
    std::filesystem::remove(dir.File("Fennimo"));
    std::filesystem::create_directory(dir.File("Fennimo"));
    const platform::ini::WriteOutcome outcome = model.Apply();
    EXPECT_FALSE(outcome);
    EXPECT_EQ(outcome.error, EISDIR);
    EXPECT_EQ(model.Saved(), saved);
    EXPECT_TRUE(model.Dirty());
}

TEST(ProfileLibrary, ReadsBothListsWithTheirNumbers) {
    store_test::TempDir dir;
    MacroBody body{};
    body.events[0] = MacroEvent{0x81, 0, 4};
    body.events[1] = MacroEvent{0x01, 0, 4};
    ASSERT_TRUE(WriteMacroProfile(dir.File("MacroSetting"), 4, u"Jump", body, 0, 1));
    ASSERT_TRUE(AppendToList(dir.File("MacroSetting"), 4));
    ASSERT_TRUE(WriteMacroProfile(dir.File("MacroSetting"), 1, u"Crouch", body, 0, 1));
    ASSERT_TRUE(AppendToList(dir.File("MacroSetting"), 1));
    ASSERT_TRUE(WriteAllPresets(dir.File("BulletSetting")));
    ProfileLibrary library;
    library.Reload(dir.File("MacroSetting"), dir.File("BulletSetting"));
    ASSERT_EQ(library.Macros().size(), 2u);
    EXPECT_EQ(library.Macros()[0].name, u"Jump");
    EXPECT_EQ(library.Macros()[1].section, 1);
    EXPECT_EQ(library.PositionOf(ProfileKind::Macro, 1), 1);
    EXPECT_EQ(library.PositionOf(ProfileKind::Macro, 7), -1);
    EXPECT_EQ(library.Recoils().size(), 8u);
    EXPECT_EQ(library.PositionOf(ProfileKind::Recoil, 3), 3);
    library.Reload(dir.File("none"), "");
    EXPECT_TRUE(library.Macros().empty());
    EXPECT_TRUE(library.Recoils().empty());
}

}  // namespace
