// The settings model of the main window: reload, apply and the library of
// macro and recoil names, against real files.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "mainwindow/settings_model.h"
#include "platform/ini/ini.h"
#include "store/wide_text.h"
#include "tests/store/temp_dir.h"

namespace {

using mainwindow::EntryLibrary;
using mainwindow::SettingsModel;

// Builds the three paths the model reads and writes inside the temporary folder, in the order the
// Paths aggregate takes them: the main settings file, then the macro list file, then the recoil
// list file.
SettingsModel::Paths PathsIn(const store_test::TempDir& dir) {
    return {dir.File("Fennimo"), dir.File("MacroSetting"), dir.File("BulletSetting")};
}

// Starts from a cleared record, so any field the file does not set keeps its cleared value rather
// than a value left over from the model under test.
SettingsRecord OnDisk(const std::string& path) {
    SettingsRecord r = ClearSettingsRecord();
    LoadSettings(path, r);
    return r;
}

// Reload on an empty folder creates the main settings file and the recoil list file. It starts
// clean, marks the model dirty once the current profile is edited, and throws that edit away on
// the next Reload.
TEST(SettingsModel, ReloadCreatesTheFilesAndDropsEdits) {
    store_test::TempDir dir;
    SettingsModel model(PathsIn(dir));
    model.Reload();
    EXPECT_TRUE(std::filesystem::exists(dir.File("Fennimo")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("BulletSetting")));
    EXPECT_FALSE(model.Dirty());
    const int speed = model.CurrentProfile().pointerSpeed;
    // Picks a speed that is sure to differ from the loaded one: 9 becomes 8, and anything else
    // becomes 9. This makes Dirty turn true whatever the default is.
    model.CurrentProfile().pointerSpeed = speed == 9 ? 8 : 9;
    EXPECT_TRUE(model.Dirty());
    model.Reload();
    EXPECT_EQ(model.CurrentProfile().pointerSpeed, speed);
    EXPECT_FALSE(model.Dirty());
}

// Apply turns the current slot into one that is in use before it writes. With 3 profiles, slot 2
// stays 2, and slot 5, past the last, becomes the last, 2. With 2 profiles, slot -4 becomes 0. The
// written file then holds that slot as both active and current.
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
        // The outcome converts to true only when the write succeeded, so a failed write stops this
        // case before the file is read back.
        ASSERT_TRUE(model.Apply());
        EXPECT_EQ(model.Live().activeProfile, c.active);
        EXPECT_FALSE(model.Dirty());
        const SettingsRecord file = OnDisk(dir.File("Fennimo"));
        EXPECT_EQ(file.profileCount, c.count);
        EXPECT_EQ(file.activeProfile, c.active);
        EXPECT_EQ(file.currentProfile, c.active);
    }
}

// A folder standing where the main settings file was makes Apply fail with EISDIR. The saved
// record stays as it was and the model stays dirty, so the edit is not lost.
TEST(SettingsModel, FailedApplyKeepsTheEditsUnsavedAndSaysWhy) {
    store_test::TempDir dir;
    SettingsModel model(PathsIn(dir));
    model.Reload();
    const SettingsRecord saved = model.Saved();
    // Same toggle as the pointer speed above: the new wheel speed always differs from the loaded
    // one.
    model.CurrentProfile().wheelSpeed = model.CurrentProfile().wheelSpeed == 9 ? 8 : 9;
    std::filesystem::remove(dir.File("Fennimo"));
    std::filesystem::create_directory(dir.File("Fennimo"));
    const platform::ini::WriteOutcome outcome = model.Apply();
    EXPECT_FALSE(outcome);
    EXPECT_EQ(outcome.error, EISDIR);
    EXPECT_EQ(model.Saved(), saved);
    EXPECT_TRUE(model.Dirty());
}

// Entries are written as numbers 4 and then 1, and appended in that order. List position therefore
// follows the order of appending, not the profile number.
TEST(EntryLibrary, ReadsBothListsWithTheirNumbers) {
    store_test::TempDir dir;
    MacroBody body{};
    body.events[0] = MacroEvent{0x81, 0, 4};
    body.events[1] = MacroEvent{0x01, 0, 4};
    ASSERT_TRUE(WriteMacroProfile(dir.File("MacroSetting"), 4, u"Jump", body, 0, 1));
    ASSERT_TRUE(AppendToList(dir.File("MacroSetting"), 4));
    ASSERT_TRUE(WriteMacroProfile(dir.File("MacroSetting"), 1, u"Crouch", body, 0, 1));
    ASSERT_TRUE(AppendToList(dir.File("MacroSetting"), 1));
    ASSERT_TRUE(WriteAllPresets(dir.File("BulletSetting")));
    EntryLibrary library;
    library.Reload(dir.File("MacroSetting"), dir.File("BulletSetting"));
    ASSERT_EQ(library.Macros().size(), 2u);
    EXPECT_EQ(library.Macros()[0].name, u"Jump");
    // Position 1 holds "Crouch", so its section is its profile number, 1, not its position.
    EXPECT_EQ(library.Macros()[1].section, 1);
    // PositionOf takes a profile number and returns a list position; a number that is not in the
    // list gives -1.
    EXPECT_EQ(library.PositionOf(ProfileKind::Macro, 1), 1);
    EXPECT_EQ(library.PositionOf(ProfileKind::Macro, 7), -1);
    // A fresh recoil file written with all presets lists 8 entries.
    EXPECT_EQ(library.Recoils().size(), 8u);
    EXPECT_EQ(library.PositionOf(ProfileKind::Recoil, 3), 3);
    // Reloading from a missing macro file and an empty recoil path leaves both lists empty; no
    // entries from the earlier load survive.
    library.Reload(dir.File("none"), "");
    EXPECT_TRUE(library.Macros().empty());
    EXPECT_TRUE(library.Recoils().empty());
}

}  // namespace

// ---- The macro list's operations, against the real files ----------------------------------

namespace library_ops {

// One event carrying `code`, so bodies built with different codes compare unequal and show which
// entry a body came from.
MacroBody BodyWith(std::uint8_t code) {
    MacroBody b;
    b.events[0] = MacroEvent{code, 0, 1};
    return b;
}

// A macro file holding `names` at profile numbers 0, 1, 2, ...
EntryLibrary LibraryWith(const store_test::TempDir& dir, const std::vector<std::u16string>& names) {
    // Entry i gets profile number i, body BodyWith(10 + i), and the trailing 1 and 2 as repeat
    // type and repeat count. For example, "B" at i = 1 is stored with BodyWith(11) and repeat
    // count 2.
    std::vector<ProfileFileRow> rows;
    for (std::size_t i = 0; i < names.size(); ++i)
        rows.push_back(ProfileFileRow{static_cast<int>(i), names[i], BodyWith(static_cast<std::uint8_t>(10 + i)), 1, 2});
    // RewriteFile replaces the whole macro file, so a folder reused across cases starts each case
    // from just these rows.
    EXPECT_TRUE(RewriteFile(dir.File("MacroSetting"), ProfileKind::Macro, rows));
    EntryLibrary library;
    library.Reload(dir.File("MacroSetting"), dir.File("BulletSetting"));
    return library;
}

// Removing "B", at position 1 with number 1, shortens the list to 2. The position keys of the
// Setting section now map 0→0 and 1→2, so "C" keeps its number 2 and its stored body. Number 1
// becomes the lowest free number.
TEST(EntryLibraryOps, RemovingMovesLaterEntriesUpAndFreesTheNumber) {
    store_test::TempDir dir;
    EntryLibrary library = LibraryWith(dir, {u"A", u"B", u"C"});
    ASSERT_TRUE(library.Remove(ProfileKind::Macro, 1));
    const platform::ini::File file = platform::ini::File::Load(dir.File("MacroSetting"));
    // -1 as the default tells a missing key apart from a stored 0.
    EXPECT_EQ(file.GetInt("Setting", "Total", -1), 2);
    EXPECT_EQ(file.GetInt("Setting", "0", -1), 0);
    EXPECT_EQ(file.GetInt("Setting", "1", -1), 2);
    ASSERT_EQ(library.Macros().size(), 2u);
    EXPECT_EQ(library.Macros()[1].name, u"C");
    // The body moved with its entry.
    EXPECT_EQ(ReadMacroProfile(dir.File("MacroSetting"), 2).body, BodyWith(12));
    EXPECT_EQ(library.FirstFreeNumber(ProfileKind::Macro), 1);
    // Only two entries remain, so position 5 is out of range; -1 is refused too.
    EXPECT_FALSE(library.Remove(ProfileKind::Macro, 5));
    EXPECT_FALSE(library.Remove(ProfileKind::Macro, -1));
}

// DefaultName gives the word plus the lowest n from 1 up that no entry already uses. Examples:
// none taken gives 1; 1, 3 and 2 in any order give 4. The match is on the exact whole name, so
// "macro 1" and "Macro 10" leave "Macro 1" free.
TEST(EntryLibraryOps, DefaultNamesSkipTakenNumbers) {
    store_test::TempDir dir;
    struct Case {
        std::vector<std::u16string> names;
        std::u16string expected;
    };
    for (const Case& c : {Case{{}, u"Macro 1"}, Case{{u"Macro 1"}, u"Macro 2"}, Case{{u"Macro 1", u"Macro 3", u"Macro 2"}, u"Macro 4"},
                          Case{{u"macro 1", u"Macro 10"}, u"Macro 1"}}) {
        // The same folder serves every case; LibraryWith rewrites the macro file each time.
        EntryLibrary library = LibraryWith(dir, c.names);
        EXPECT_EQ(library.DefaultName(ProfileKind::Macro, u"Macro"), c.expected);
    }
}

// Import takes the exchange file's name, body and repeat values, and stores them under the first
// free number, 3. The name gets "-1" appended until it is unused: "Reload" is taken, and so is
// "Reload-1", so the result is "Reload-1-1".
TEST(EntryLibraryOps, ImportTakesTheFilesProfileAndMakesItsNameUnique) {
    store_test::TempDir dir;
    EntryLibrary library = LibraryWith(dir, {u"Reload", u"Jump", u"Reload-1"});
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

TEST(EntryLibraryOps, AnImportedNameIsMadeUniqueAsTheListWillReadItBack) {
    // Names that a write and a read turn into "Reload": blanks around it,
    // quotes, zero bytes (written as blanks).
    for (const std::string& name : {std::string("Reload   "), std::string("\"Reload\""), std::string("Reload\0\0\0", 9)}) {
        // Each name gets a fresh folder, so an earlier import cannot leave a second "Reload"
        // behind.
        store_test::TempDir dir;
        EntryLibrary library = LibraryWith(dir, {u"Reload"});
        const std::string exchange = dir.File("in.mac");
        // Writes the exchange file as raw text, so the name reaches the file byte for byte,
        // blanks, quotes and zero bytes included. A body-free profile is enough here.
        store_test::WriteText(exchange, "[MacroProfile]\nName=" + name + "\nMacro=\nReaptTimes=0\nReaptType=0\n");
        ASSERT_TRUE(library.Import(ProfileKind::Macro, exchange, u"Macro"));
        ASSERT_EQ(library.Macros().size(), 2u);
        EXPECT_EQ(library.Macros()[1].name, u"Reload-1");
        // The list read back from disk must show the same name as the library, which proves
        // uniqueness was checked against the name as it reads back.
        const std::vector<ProfileListEntry> onDisk = ReadProfileList(dir.File("MacroSetting"), ProfileKind::Macro);
        ASSERT_EQ(onDisk.size(), 2u);
        EXPECT_EQ(onDisk[1].name, u"Reload-1");
    }
}

// Import accepts only a file whose section is the unnumbered exchange section of the requested
// kind. Another section, an empty file, the other kind's section, or a numbered section is refused
// with NotAnEntry, and both the list and its stored Total stay unchanged.
TEST(EntryLibraryOps, ImportRefusesAFileWithoutTheSectionOfItsKind) {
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
        EntryLibrary library = LibraryWith(dir, {u"A"});
        const std::string file = dir.File("other");
        {
            // Written with plain stdio so the content reaches the file exactly as given, including
            // the empty case.
            std::FILE* f = std::fopen(file.c_str(), "w");
            ASSERT_NE(f, nullptr);
            std::fputs(c.content, f);
            std::fclose(f);
        }
        // Of and FileOf pick the list and the file of the case's kind, so one loop covers the
        // macro and recoil cases alike.
        const std::size_t before = library.Of(c.kind).size();
        const std::string listFile = library.FileOf(c.kind);
        const platform::ini::File unchanged = platform::ini::File::Load(listFile);
        const mainwindow::ModelOutcome outcome = library.Import(c.kind, file, u"Macro");
        EXPECT_FALSE(outcome);
        EXPECT_EQ(outcome.refusal, mainwindow::Refusal::NotAnEntry);
        EXPECT_EQ(library.Of(c.kind).size(), before);
        // Both sides use -1 as the default, so a missing Total also compares equal.
        EXPECT_EQ(platform::ini::File::Load(listFile).GetInt("Setting", "Total", -1), unchanged.GetInt("Setting", "Total", -1));
    }
}

// Imported repeat values are clamped: type to 0..3 and count to 0..15. For example, 7 and 99
// become 3 and 15, -2 and -5 become 0 and 0, and values already at the bounds, 1/15 and 3/0, are
// kept.
TEST(EntryLibraryOps, ImportedRepeatValuesAreKeptInTheirRanges) {
    struct Case {
        int type, count, expectedType, expectedCount;
    };
    for (const Case& c : {Case{7, 99, 3, 15}, Case{-2, -5, 0, 0}, Case{1, 15, 1, 15}, Case{3, 0, 3, 0}}) {
        SCOPED_TRACE(c.type);
        store_test::TempDir dir;
        EntryLibrary library = LibraryWith(dir, {u"A"});
        const std::string exchange = dir.File("junk.mac");
        ASSERT_TRUE(WriteMacroProfile(exchange, kExchangeSection, u"Junk", BodyWith(3), c.type, c.count));
        ASSERT_TRUE(library.Import(ProfileKind::Macro, exchange, u"Macro"));
        ASSERT_EQ(library.Macros().size(), 2u);
        const platform::ini::File stored = platform::ini::File::Load(dir.File("MacroSetting"));
        // The section that holds the new entry is found from its profile number, read from the
        // list after the import.
        const std::string section = ProfileFileSection(ProfileKind::Macro, library.Macros()[1].section);
        EXPECT_EQ(stored.GetInt(section, "ReaptType", -9), c.expectedType);
        EXPECT_EQ(stored.GetInt(section, "ReaptTimes", -9), c.expectedCount);
    }
}

// A list filled to kMaxProfilesPerFile entries, duplicate names allowed, counts as full. Its first
// free number is one past the last slot. An import is refused and the list keeps its size.
TEST(EntryLibraryOps, AFullListRefusesImports) {
    store_test::TempDir dir;
    std::vector<std::u16string> names;
    for (int i = 0; i < kMaxProfilesPerFile; ++i) names.push_back(u"M");
    EntryLibrary library = LibraryWith(dir, names);
    EXPECT_TRUE(library.Full(ProfileKind::Macro));
    EXPECT_EQ(library.FirstFreeNumber(ProfileKind::Macro), kMaxProfilesPerFile);
    EXPECT_FALSE(library.Import(ProfileKind::Macro, "", u"Macro"));
    EXPECT_EQ(library.Macros().size(), static_cast<std::size_t>(kMaxProfilesPerFile));
}

// Export overwrites only the exchange section of an existing file. The unrelated [Mine] section
// survives, and the old profile's name, body and repeat count 9 are replaced by those of "Spray"
// (BodyWith(11), count 2).
TEST(EntryLibraryOps, ExportReplacesTheProfileAndKeepsTheFilesOtherSections) {
    store_test::TempDir dir;
    EntryLibrary library = LibraryWith(dir, {u"A", u"Spray"});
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
TEST(EntryLibraryOps, RecoilExportLetsTheBodyCountTheShots) {
    store_test::TempDir dir;
    ASSERT_TRUE(WriteAllPresets(dir.File("BulletSetting")));
    // Repeats the preset's first five events right after them, so this body differs from the
    // preset and its step count differs from whatever count is stored.
    MacroBody twoShots = PresetBody(0);
    for (std::size_t i = 0; i < 5; ++i) twoShots.events[5 + i] = twoShots.events[i];
    ASSERT_TRUE(WriteRecoilProfile(dir.File("BulletSetting"), 8, u"Two", twoShots, 7, 0, 0));
    // The new profile joins the list only once its number is appended to it.
    ASSERT_TRUE(AppendToList(dir.File("BulletSetting"), 8));
    EntryLibrary library;
    library.Reload(dir.File("MacroSetting"), dir.File("BulletSetting"));
    // The 8 presets plus the appended profile make 9 entries.
    ASSERT_EQ(library.Recoils().size(), 9u);
    // Position 0 is a preset and position 8 is the profile written above, covering both kinds of
    // stored count.
    for (const int position : {0, 8}) {
        SCOPED_TRACE(position);
        const std::string exchange = dir.File("out" + std::to_string(position) + ".mmac");
        ASSERT_TRUE(library.Export(ProfileKind::Recoil, position, exchange));
        // The exported count is the marker constant whatever the source stored, so the importer
        // derives the shot count from the body.
        EXPECT_EQ(platform::ini::File::Load(exchange).GetInt("BulletProfile", "BulletNum", 0), kShotCountFromBody);
        EXPECT_EQ(ReadRecoilProfile(exchange, kExchangeSection).body,
                  position == 0 ? PresetBody(0) : twoShots);
    }
}

}  // namespace library_ops

// ---- The model's operations: what each says, and what stays when it is refused or not written -----

namespace model_ops {

using mainwindow::ModelOutcome;
using mainwindow::Refusal;
using Status = ModelOutcome::Status;

// The same three paths as in the first namespace, one per namespace.
SettingsModel::Paths PathsIn(const store_test::TempDir& dir) {
    return {dir.File("Fennimo"), dir.File("MacroSetting"), dir.File("BulletSetting")};
}

// Something that is not a file stands where `path` was: any write of it
// fails, also for root, whom file modes do not stop.
void BlockWrites(const std::string& path) {
    // The remove is needed first: create_directory does not replace a file that already stands at
    // the path.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
}

// A model over fresh files with `profiles` profiles in use, slot 1 current.
struct ModelFixture {
    // The members are initialised in declaration order. The folder must come first, because both
    // the model and the exchange path are built from it.
    store_test::TempDir dir;
    SettingsModel model{PathsIn(dir)};
    std::string exchange = dir.File("Game.ini");

    // Sets the profile count and the current slot straight in the main file, so the model's write
    // paths stay out of the setup. Reload runs twice: first to create the files the settings are
    // read from, then to load the edited file. Game.ini receives a default profile whose pointer
    // speed is 9, so an import can be recognised.
    explicit ModelFixture(int profiles) {
        model.Reload();
        SettingsRecord r = model.Live();
        r.profileCount = profiles;
        r.currentProfile = profiles > 1 ? 1 : 0;
        EXPECT_TRUE(WriteSettings(r, dir.File("Fennimo")));
        ProfileRecord game = DefaultProfileRecord();
        game.pointerSpeed = 9;
        EXPECT_TRUE(WriteProfile(game, exchange, 0, true));
        model.Reload();
    }
};

// One case of a profile operation: the outcome expected from it, and the profile count it must
// leave.
struct ProfileOpCase {
    const char* name;
    int profiles;
    std::function<ModelOutcome(ModelFixture&)> run;
    Status status;
    Refusal refusal;
    int countAfter;  // in the file and the live record
};

// Adding to 6 profiles is refused, so 6 is the most in use. Deleting the only profile is refused.
// Import replaces the current slot, so the count stays 3. A file with no profile in it is refused
// as NotAProfile.
TEST(ModelProfileOps, OutcomesAndWhatTheFileThenHolds) {
    const auto add = [](ModelFixture& f) { return f.model.AddProfile(u"Profile"); };
    const auto remove = [](ModelFixture& f) { return f.model.DeleteCurrentProfile(); };
    const auto import = [](ModelFixture& f) { return f.model.ImportProfile(f.exchange, u"Game.ini"); };
    const auto importNotes = [](ModelFixture& f) {
        std::FILE* out = std::fopen(f.dir.File("Notes.ini").c_str(), "w");
        // A file in settings form whose only section holds no profile.
        std::fputs("[Setting]\nTotle=3\n", out);
        std::fclose(out);
        return f.model.ImportProfile(f.dir.File("Notes.ini"), u"Notes.ini");
    };
    const ProfileOpCase cases[] = {
        {"add", 3, add, Status::Done, Refusal::None, 4},
        {"add a seventh", 6, add, Status::Refused, Refusal::ProfilesFull, 6},
        {"delete", 3, remove, Status::Done, Refusal::None, 2},
        {"delete the only one", 1, remove, Status::Refused, Refusal::LastProfile, 1},
        {"import", 3, import, Status::Done, Refusal::None, 3},
        {"import no profile", 3, importNotes, Status::Refused, Refusal::NotAProfile, 3},
    };
    for (const ProfileOpCase& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture f(c.profiles);
        const SettingsRecord before = f.model.Live();
        const SettingsRecord fileBefore = OnDisk(f.dir.File("Fennimo"));
        const ModelOutcome outcome = c.run(f);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.refusal, c.refusal);
        // Neither a success nor a refusal carries an errno.
        EXPECT_EQ(outcome.error, 0);
        const SettingsRecord file = OnDisk(f.dir.File("Fennimo"));
        EXPECT_EQ(file.profileCount, c.countAfter);
        EXPECT_EQ(f.model.Live().profileCount, c.countAfter);
        // A refusal must touch neither the live record nor the file.
        if (c.status == Status::Refused) {
            EXPECT_EQ(f.model.Live(), before);
            EXPECT_EQ(file, fileBefore);
        }
    }
}

TEST(ModelProfileOps, ImportedAndAddedProfilesAreInTheFileUnderTheirSection) {
    ModelFixture f(3);
    ASSERT_TRUE(f.model.ImportProfile(f.exchange, u"Game.ini"));
    SettingsRecord file = OnDisk(f.dir.File("Fennimo"));
    // The import went into the current slot, 1. It took its name from the given display name
    // without the ".ini", and its pointer speed from the exchange file.
    EXPECT_EQ(store::TextView(file.profiles[1].name), u"Game");
    EXPECT_EQ(file.profiles[1].pointerSpeed, 9);
    // With 3 profiles, the added one lands in slot 3 and becomes current. Its section number and
    // record reach the file as they stand in the live record.
    ASSERT_TRUE(f.model.AddProfile(u"Profile"));
    file = OnDisk(f.dir.File("Fennimo"));
    EXPECT_EQ(f.model.Live().currentProfile, 3);
    EXPECT_EQ(file.sectionNumbers[3], f.model.Live().sectionNumbers[3]);
    EXPECT_EQ(file.profiles[3], f.model.Live().profiles[3]);
}

// Each write the model makes, blocked: the outcome names the errno and the
// file, and the live record is as it was (the user is told nothing happened).
TEST(ModelProfileOps, AFailedWriteSaysWhichFileAndWhyAndChangesNothing) {
    // `blocked` names the file the operation writes: the main settings file for add, delete and
    // import, and the target file for export.
    struct Case {
        const char* name;
        std::function<ModelOutcome(ModelFixture&)> run;
        std::function<std::string(const ModelFixture&)> blocked;
    };
    const auto mainFile = [](const ModelFixture& f) { return f.dir.File("Fennimo"); };
    const Case cases[] = {
        {"add", [](ModelFixture& f) { return f.model.AddProfile(u"Profile"); }, mainFile},
        {"delete", [](ModelFixture& f) { return f.model.DeleteCurrentProfile(); }, mainFile},
        {"import", [](ModelFixture& f) { return f.model.ImportProfile(f.exchange, u"Game.ini"); }, mainFile},
        {"export", [](ModelFixture& f) { return f.model.ExportProfile(f.dir.File("out.ini")); },
         [](const ModelFixture& f) { return f.dir.File("out.ini"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture f(3);
        const SettingsRecord before = f.model.Live();
        const SettingsRecord saved = f.model.Saved();
        // The block comes after the fixture is built, so setup writes still succeed.
        BlockWrites(c.blocked(f));
        const ModelOutcome outcome = c.run(f);
        EXPECT_EQ(outcome.status, Status::WriteFailed);
        EXPECT_TRUE(outcome.WriteFailed());
        EXPECT_FALSE(outcome);
        EXPECT_EQ(outcome.error, EISDIR);
        // The outcome names the exact path that failed, so the user can be told which file.
        EXPECT_EQ(outcome.file, c.blocked(f));
        EXPECT_EQ(f.model.Live(), before);
        EXPECT_EQ(f.model.Saved(), saved);
    }
}

// Renaming the current profile, slot 1 ("Mine"), succeeds only with a new name. Another profile's
// name is refused as NameTaken. Its own name, or only blanks, is refused as NameUnchanged, and the
// name then stays "Mine".
TEST(ModelProfileOps, RenameOutcomes) {
    struct Case {
        const char* name;
        std::u16string to;
        Status status;
        Refusal refusal;
    };
    const Case cases[] = {
        {"new name", u"Sniper", Status::Done, Refusal::None},
        {"another profile's", u"Other", Status::Refused, Refusal::NameTaken},
        {"its own", u"Mine", Status::Refused, Refusal::NameUnchanged},
        {"blanks", u"  ", Status::Refused, Refusal::NameUnchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture f(2);
        // The names are set straight in the live record; rename checks against that record, not
        // the file.
        store::SetText(f.model.Live().profiles[0].name, u"Other");
        store::SetText(f.model.Live().profiles[1].name, u"Mine");
        const ModelOutcome outcome = f.model.RenameCurrentProfile(c.to);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.refusal, c.refusal);
        EXPECT_EQ(store::TextView(f.model.CurrentProfile().name), c.status == Status::Done ? c.to : u"Mine");
    }
}

// ---- Buttons ---------------------------------------------------------------------------------

// A library whose macro list holds, at positions 0 and 1, the entries
// numbered 7 ("Jump", repeat 2/9) and 3 ("Spray", repeat 1/4).
EntryLibrary MacroLibrary(const store_test::TempDir& dir) {
    // Numbers 7 and 3 differ from positions 0 and 1, so a test can tell whether a button got an
    // entry's number or its position.
    EXPECT_TRUE(RewriteFile(dir.File("MacroSetting"), ProfileKind::Macro,
                            std::vector<ProfileFileRow>{{7, u"Jump", {}, 2, 9}, {3, u"Spray", {}, 1, 4}}));
    EntryLibrary library;
    library.Reload(dir.File("MacroSetting"), dir.File("BulletSetting"));
    return library;
}

// Starting from defaults, only button 0 holds function 160. Giving it anything else is refused
// with NoLeftClick unless another button also holds 160. Four buttons set to 166 or 167 block a
// body on a fifth, but a button that already holds one may take another. A position past the 2
// entries, or button 7, is refused. MayAssign gives the same refusal without a change.
TEST(ModelButtonOps, TheRulesOfAButtonsFunction) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::uint8_t>> setup;  // button, function before
        std::function<ModelOutcome(SettingsModel&, const EntryLibrary&)> run;
        Refusal refusal;  // None: done
    };
    const Case cases[] = {
        {"the last left click", {}, [](SettingsModel& m, const EntryLibrary&) { return m.AssignFunction(0, 163); },
         Refusal::NoLeftClick},
        {"the last left click, for a macro", {},
         [](SettingsModel& m, const EntryLibrary&) { return m.MayAssign(0, kFunctionMacro); }, Refusal::NoLeftClick},
        {"left click again", {}, [](SettingsModel& m, const EntryLibrary&) { return m.AssignFunction(0, 160); },
         Refusal::None},
        {"another button clicks", {{2, 160}},
         [](SettingsModel& m, const EntryLibrary&) { return m.AssignFunction(0, 163); }, Refusal::None},
        {"a fifth body", {{1, 166}, {2, 166}, {3, 167}, {4, 166}},
         [](SettingsModel& m, const EntryLibrary& l) { return m.AssignEntry(5, ProfileKind::Macro, 0, l); },
         Refusal::TooManyBodies},
        {"a fifth body, asked first", {{1, 166}, {2, 166}, {3, 167}, {4, 166}},
         [](SettingsModel& m, const EntryLibrary&) { return m.MayAssign(5, kFunctionRecoil); }, Refusal::TooManyBodies},
        {"a body again on a button holding one", {{1, 166}, {2, 166}, {3, 167}, {4, 166}},
         [](SettingsModel& m, const EntryLibrary& l) { return m.AssignEntry(2, ProfileKind::Macro, 1, l); },
         Refusal::None},
        {"no entry there", {}, [](SettingsModel& m, const EntryLibrary& l) { return m.AssignEntry(3, ProfileKind::Macro, 2, l); },
         Refusal::NoSuchEntry},
        {"the level button", {}, [](SettingsModel& m, const EntryLibrary& l) { return m.AssignEntry(7, ProfileKind::Macro, 0, l); },
         Refusal::NoSuchButton},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store_test::TempDir dir;
        SettingsModel model(PathsIn(dir));
        model.Reload();
        const EntryLibrary library = MacroLibrary(dir);
        // Checks the defaults the cases rely on before their setup changes them.
        for (int b = 1; b < kButtons; ++b) ASSERT_NE(model.CurrentProfile().buttons[static_cast<std::size_t>(b)].function, 160);
        ASSERT_EQ(model.CurrentProfile().buttons[0].function, 160);
        for (const auto& [button, function] : c.setup) model.CurrentProfile().buttons[static_cast<std::size_t>(button)].function = function;
        const SettingsRecord before = model.Live();
        const ModelOutcome outcome = c.run(model, library);
        EXPECT_EQ(outcome.refusal, c.refusal);
        // The outcome is true exactly when nothing was refused.
        EXPECT_EQ(static_cast<bool>(outcome), c.refusal == Refusal::None);
        if (c.refusal != Refusal::None) {
            // A refused change leaves the live record exactly as it was.
            EXPECT_EQ(model.Live(), before);
        }
    }
}

TEST(ModelButtonOps, AnEntryBringsItsNumberAndRepeatValuesAndAFunctionClearsThem) {
    store_test::TempDir dir;
    SettingsModel model(PathsIn(dir));
    model.Reload();
    const EntryLibrary library = MacroLibrary(dir);
    // This reference into the current profile stays on the same button record, so each step below
    // is seen through it.
    ButtonRecord& record = model.CurrentProfile().buttons[4];
    ASSERT_TRUE(model.AssignEntry(4, ProfileKind::Macro, 0, library));
    EXPECT_EQ(record.function, kFunctionMacro);
    EXPECT_EQ(record.profileNumber, 7);  // the entry's number, not its position
    EXPECT_EQ(record.repeatType, 2);
    EXPECT_EQ(record.repeatCount, 9);
    // A recoil pattern keeps the record's repeat values.
    ASSERT_TRUE(WriteAllPresets(dir.File("BulletSetting")));
    // A copy of the library is reloaded with presets; the macro library above is kept as it was.
    EntryLibrary withPresets = library;
    withPresets.Reload(dir.File("MacroSetting"), dir.File("BulletSetting"));
    ASSERT_TRUE(model.AssignEntry(4, ProfileKind::Recoil, 5, withPresets));
    EXPECT_EQ(record.function, kFunctionRecoil);
    // The recoil entry at position 5 carries number 5.
    EXPECT_EQ(record.profileNumber, 5);
    EXPECT_EQ(record.repeatCount, 9);
    // A built-in function carries no body.
    record.eventCount = 3;
    record.body.events[0] = MacroEvent{0x81, 0, 1};
    ASSERT_TRUE(model.AssignFunction(4, 161));
    EXPECT_EQ(record.function, 161);
    EXPECT_EQ(record.profileNumber, 0);
    EXPECT_EQ(record.repeatType, 0);
    EXPECT_EQ(record.repeatCount, 0);
    EXPECT_EQ(record.eventCount, 0);
    EXPECT_EQ(record.body, MacroBody{});
}

// ---- The library's entries -------------------------------------------------------------------

TEST(LibraryEntryOps, DeleteKeepsPresetsAndEntriesAButtonPlays) {
    // The Delete checks: positions index the list of `kind`, and position 1 of the macro list is
    // "Spray", number 3.
    struct Case {
        const char* name;
        ProfileKind kind;
        int position;
        int liveButtonNumber, savedButtonNumber;  // the number button 3 plays (-1: none)
        Refusal refusal;
    };
    // Deletion is refused if a button of profile slot 2 plays number 3, in either the edited or
    // the stored record. A button playing 7 does not block it, and a preset or a position past the
    // end is refused.
    const Case cases[] = {
        {"free", ProfileKind::Macro, 1, -1, -1, Refusal::None},
        {"played as edited", ProfileKind::Macro, 1, 3, -1, Refusal::EntryInUse},
        {"played as stored", ProfileKind::Macro, 1, -1, 3, Refusal::EntryInUse},
        {"another one played", ProfileKind::Macro, 1, 7, 7, Refusal::None},
        {"a preset", ProfileKind::Recoil, 2, -1, -1, Refusal::PresetEntry},
        {"past the end", ProfileKind::Macro, 2, -1, -1, Refusal::NoSuchEntry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store_test::TempDir dir;
        ASSERT_TRUE(WriteAllPresets(dir.File("BulletSetting")));
        EntryLibrary library = MacroLibrary(dir);
        SettingsRecord live = DefaultSettingsRecord();
        SettingsRecord saved = live;
        // A record whose number is -1 gets no macro button at all.
        for (auto [record, number] : {std::pair{&live, c.liveButtonNumber}, std::pair{&saved, c.savedButtonNumber}}) {
            if (number < 0) continue;
            record->profiles[2].buttons[2].function = kFunctionMacro;
            record->profiles[2].buttons[2].profileNumber = number;
        }
        const std::size_t before = library.Of(c.kind).size();
        const ModelOutcome outcome = library.Delete(c.kind, c.position, live, saved);
        EXPECT_EQ(outcome.refusal, c.refusal);
        // Only a successful delete shortens the list, by exactly one entry.
        EXPECT_EQ(library.Of(c.kind).size(), c.refusal == Refusal::None ? before - 1 : before);
        // The list file read back holds as many entries as the library, so memory and disk agree
        // after every outcome.
        EXPECT_EQ(ReadProfileList(dir.File(c.kind == ProfileKind::Macro ? "MacroSetting" : "BulletSetting"), c.kind).size(),
                  library.Of(c.kind).size());
    }
}

// Delete and import write the macro list file, and export writes its target. Each fails with
// EISDIR on the folder put there and names that path.
TEST(LibraryEntryOps, AFailedWriteSaysWhichFileAndWhyAndTheListShowsTheFile) {
    struct Case {
        const char* name;
        std::function<ModelOutcome(EntryLibrary&, const store_test::TempDir&)> run;
        const char* blocked;
    };
    const Case cases[] = {
        {"delete", [](EntryLibrary& l, const store_test::TempDir&) { return l.Remove(ProfileKind::Macro, 0); },
         "MacroSetting"},
        {"import",
         [](EntryLibrary& l, const store_test::TempDir& d) {
             // An entry with an empty body is enough to reach the write.
             EXPECT_TRUE(WriteMacroProfile(d.File("in.mac"), kExchangeSection, u"In", {}, 0, 1));
             return l.Import(ProfileKind::Macro, d.File("in.mac"), u"Macro");
         },
         "MacroSetting"},
        {"export", [](EntryLibrary& l, const store_test::TempDir& d) { return l.Export(ProfileKind::Macro, 1, d.File("out.mac")); },
         "out.mac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store_test::TempDir dir;
        EntryLibrary library = MacroLibrary(dir);
        BlockWrites(dir.File(c.blocked));
        const ModelOutcome outcome = c.run(library, dir);
        EXPECT_EQ(outcome.status, Status::WriteFailed);
        EXPECT_EQ(outcome.error, EISDIR);
        EXPECT_EQ(outcome.file, dir.File(c.blocked));
        // The list shows what its file holds: nothing, where a folder stands.
        EXPECT_EQ(library.Macros().size(), std::string(c.blocked) == "MacroSetting" ? 0u : 2u);
    }
}

}  // namespace model_ops
