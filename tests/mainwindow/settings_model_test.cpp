// The settings model of the main window: reload, apply and the library of
// macro and recoil names, against real files.
#include <filesystem>

#include <gtest/gtest.h>

#include "mainwindow/settings_model.h"
#include "platform/ini/ini.h"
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

// ---- The macro list's operations, against the real files ----------------------------------

namespace library_ops {

MacroBody BodyWith(std::uint8_t code) {
    MacroBody b;
    b.events[0] = MacroEvent{code, 0, 1};
    return b;
}

// A macro file holding `names` at profile numbers 0, 1, 2, ...
ProfileLibrary LibraryWith(const store_test::TempDir& dir, const std::vector<std::u16string>& names) {
    std::vector<ProfileFileRow> rows;
    for (std::size_t i = 0; i < names.size(); ++i)
        rows.push_back(ProfileFileRow{static_cast<int>(i), names[i], BodyWith(static_cast<std::uint8_t>(10 + i)), 1, 2});
    EXPECT_TRUE(RewriteFile(dir.File("MacroSetting"), ProfileKind::Macro, rows));
    ProfileLibrary library;
    library.Reload(dir.File("MacroSetting"), dir.File("BulletSetting"));
    return library;
}

TEST(ProfileLibraryOps, RemovingMovesLaterEntriesUpAndFreesTheNumber) {
    store_test::TempDir dir;
    ProfileLibrary library = LibraryWith(dir, {u"A", u"B", u"C"});
    ASSERT_TRUE(library.Remove(ProfileKind::Macro, 1));
    const platform::ini::File file = platform::ini::File::Load(dir.File("MacroSetting"));
    EXPECT_EQ(file.GetInt("Setting", "Total", -1), 2);
    EXPECT_EQ(file.GetInt("Setting", "0", -1), 0);
    EXPECT_EQ(file.GetInt("Setting", "1", -1), 2);
    ASSERT_EQ(library.Macros().size(), 2u);
    EXPECT_EQ(library.Macros()[1].name, u"C");
    // The body moved with its entry.
    EXPECT_EQ(ReadMacroProfile(dir.File("MacroSetting"), 2).body, BodyWith(12));
    EXPECT_EQ(library.FirstFreeNumber(ProfileKind::Macro), 1);
    EXPECT_FALSE(library.Remove(ProfileKind::Macro, 5));
    EXPECT_FALSE(library.Remove(ProfileKind::Macro, -1));
}

TEST(ProfileLibraryOps, DefaultNamesSkipTakenNumbers) {
    store_test::TempDir dir;
    struct Case {
        std::vector<std::u16string> names;
        std::u16string expected;
    };
    for (const Case& c : {Case{{}, u"Macro 1"}, Case{{u"Macro 1"}, u"Macro 2"}, Case{{u"Macro 1", u"Macro 3", u"Macro 2"}, u"Macro 4"},
                          Case{{u"macro 1", u"Macro 10"}, u"Macro 1"}}) {
        ProfileLibrary library = LibraryWith(dir, c.names);
        EXPECT_EQ(library.DefaultName(ProfileKind::Macro, u"Macro"), c.expected);
    }
}

TEST(ProfileLibraryOps, ImportTakesTheFilesProfileAndMakesItsNameUnique) {
    store_test::TempDir dir;
    ProfileLibrary library = LibraryWith(dir, {u"Reload", u"Jump", u"Reload-1"});
    const std::string exchange = dir.File("reload.mac");
    ASSERT_TRUE(WriteMacroProfile(exchange, kExchangeSection, u"Reload", BodyWith(77), 2, 5));
    ASSERT_TRUE(library.Import(ProfileKind::Macro, exchange, u"Macro"));
    ASSERT_EQ(library.Macros().size(), 4u);
    const auto& added = library.Macros()[3];
    // "Reload" is taken, and so is "Reload-1" further down the list.
    EXPECT_EQ(added.name, u"Reload-1-1");
    EXPECT_EQ(added.section, 3);
    const MacroProfile stored = ReadMacroProfile(dir.File("MacroSetting"), 3);
    EXPECT_EQ(stored.body, BodyWith(77));
    EXPECT_EQ(stored.repeatType, 2);
    EXPECT_EQ(stored.repeatCount, 5);
}

TEST(ProfileLibraryOps, ImportRefusesAFileWithoutTheSectionOfItsKind) {
    struct Case {
        const char* name;
        ProfileKind kind;
        const char* content;
    };
    const Case cases[] = {
        {"another section", ProfileKind::Macro, "[Something]\nName=Else\n"},
        {"empty", ProfileKind::Macro, ""},
        {"a recoil pattern as a macro", ProfileKind::Macro, "[BulletProfile]\nName=UZI\n"},
        {"a macro as a recoil pattern", ProfileKind::Recoil, "[MacroProfile]\nName=Jump\n"},
        {"a numbered section", ProfileKind::Recoil, "[BulletProfile3]\nName=UZI\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store_test::TempDir dir;
        ProfileLibrary library = LibraryWith(dir, {u"A"});
        const std::string file = dir.File("other");
        {
            std::FILE* f = std::fopen(file.c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fputs(c.content, f);
            std::fclose(f);
        }
        const std::size_t before = library.Of(c.kind).size();
        const std::string listFile = library.FileOf(c.kind);
        const platform::ini::File unchanged = platform::ini::File::Load(listFile);
        const mainwindow::ModelOutcome outcome = library.Import(c.kind, file, u"Macro");
        EXPECT_FALSE(outcome);
        EXPECT_EQ(outcome.refusal, mainwindow::Refusal::NotAnEntry);
        EXPECT_EQ(library.Of(c.kind).size(), before);
        EXPECT_EQ(platform::ini::File::Load(listFile).GetInt("Setting", "Total", -1), unchanged.GetInt("Setting", "Total", -1));
    }
}

TEST(ProfileLibraryOps, ImportedRepeatValuesAreKeptInTheirRanges) {
    struct Case {
        int type, count, expectedType, expectedCount;
    };
    for (const Case& c : {Case{7, 99, 3, 15}, Case{-2, -5, 0, 0}, Case{1, 15, 1, 15}, Case{3, 0, 3, 0}}) {
        SCOPED_TRACE(c.type);
        store_test::TempDir dir;
        ProfileLibrary library = LibraryWith(dir, {u"A"});
        const std::string exchange = dir.File("junk.mac");
        ASSERT_TRUE(WriteMacroProfile(exchange, kExchangeSection, u"Junk", BodyWith(3), c.type, c.count));
        ASSERT_TRUE(library.Import(ProfileKind::Macro, exchange, u"Macro"));
        ASSERT_EQ(library.Macros().size(), 2u);
        const platform::ini::File stored = platform::ini::File::Load(dir.File("MacroSetting"));
        const std::string section = ProfileFileSection(ProfileKind::Macro, library.Macros()[1].section);
        EXPECT_EQ(stored.GetInt(section, "ReaptType", -9), c.expectedType);
        EXPECT_EQ(stored.GetInt(section, "ReaptTimes", -9), c.expectedCount);
    }
}

TEST(ProfileLibraryOps, AFullListRefusesImports) {
    store_test::TempDir dir;
    std::vector<std::u16string> names;
    for (int i = 0; i < kMaxProfilesPerFile; ++i) names.push_back(u"M");
    ProfileLibrary library = LibraryWith(dir, names);
    EXPECT_TRUE(library.Full(ProfileKind::Macro));
    EXPECT_EQ(library.FirstFreeNumber(ProfileKind::Macro), kMaxProfilesPerFile);
    EXPECT_FALSE(library.Import(ProfileKind::Macro, "", u"Macro"));
    EXPECT_EQ(library.Macros().size(), static_cast<std::size_t>(kMaxProfilesPerFile));
}

TEST(ProfileLibraryOps, ExportReplacesTheProfileAndKeepsTheFilesOtherSections) {
    store_test::TempDir dir;
    ProfileLibrary library = LibraryWith(dir, {u"A", u"Spray"});
    const std::string exchange = dir.File("out.mac");
    {
        std::FILE* f = std::fopen(exchange.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("[Mine]\nKeep=yes\n[MacroProfile]\nName=Old\nReaptTimes=9\n", f);
        std::fclose(f);
    }
    ASSERT_TRUE(library.Export(ProfileKind::Macro, 1, exchange));
    const platform::ini::File file = platform::ini::File::Load(exchange);
    EXPECT_EQ(file.GetString("Mine", "Keep", ""), "yes");
    const MacroProfile out = ReadMacroProfile(exchange, kExchangeSection);
    EXPECT_EQ(out.name, u"Spray");
    EXPECT_EQ(out.body, BodyWith(11));
    EXPECT_EQ(out.repeatCount, 2);
}

// A recoil export carries "BulletNum" -1, so the importer counts the pull
// steps of the body, whatever count the stored profile holds: a preset of
// a fresh file stores 1, a profile the editor saved its shot count.
TEST(ProfileLibraryOps, RecoilExportLetsTheBodyCountTheShots) {
    store_test::TempDir dir;
    ASSERT_TRUE(WriteAllPresets(dir.File("BulletSetting")));
    MacroBody twoShots = PresetBody(0);
    for (std::size_t i = 0; i < 5; ++i) twoShots.events[5 + i] = twoShots.events[i];
    ASSERT_TRUE(WriteRecoilProfile(dir.File("BulletSetting"), 8, u"Two", twoShots, 7, 0, 0));
    ASSERT_TRUE(AppendToList(dir.File("BulletSetting"), 8));
    ProfileLibrary library;
    library.Reload(dir.File("MacroSetting"), dir.File("BulletSetting"));
    ASSERT_EQ(library.Recoils().size(), 9u);
    for (const int position : {0, 8}) {
        SCOPED_TRACE(position);
        const std::string exchange = dir.File("out" + std::to_string(position) + ".mmac");
        ASSERT_TRUE(library.Export(ProfileKind::Recoil, position, exchange));
        EXPECT_EQ(platform::ini::File::Load(exchange).GetInt("BulletProfile", "BulletNum", 0), kShotCountFromBody);
        EXPECT_EQ(ReadRecoilProfile(exchange, kExchangeSection).body,
                  position == 0 ? PresetBody(0) : twoShots);
    }
}

}  // namespace library_ops
