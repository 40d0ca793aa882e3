// The profile panel, the language switch and the background picture, as the
// window drives them: what lands in the settings file and what is shown.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>

#include <filesystem>
#include <fstream>

#include "controls/bitmap_btn.h"
#include "controls/btn_menu.h"
#include "dialogs/preference.h"
#include "platform/ini/ini.h"
#include "skin/language.h"
#include "store/wide_text.h"
#include "window_fixture.h"
#include "controls/list_box_ex.h"
#include "store/programs.h"
#include <QProcess>
#include <algorithm>

namespace {

using mainwindow::CMzcfgDlg;
using mwtest::FileRecord;
using mwtest::Name;
using mwtest::WindowTest;
namespace layout = mainwindow::layout;

// Only the first profileCount slots are read, so comparing the result with a shorter vector also
// checks the count; slots past the count are never looked at.
std::vector<std::u16string> Names(const SettingsRecord& r) {
    std::vector<std::u16string> names;
    for (int i = 0; i < r.profileCount; ++i) names.push_back(Name(r.profiles[static_cast<std::size_t>(i)]));
    return names;
}

// Settings whose profiles in use carry `names` (empty names stay empty).
void WriteProfiles(const std::string& path, const std::vector<std::u16string>& names, int current,
                   std::vector<int> sections = {}) {
    // Starts from the default record, so every field not set below keeps its default. A non-empty
    // `sections` must hold at least one entry per name, since it is indexed in step with `names`.
    SettingsRecord r = DefaultSettingsRecord();
    r.profileCount = static_cast<int>(names.size());
    r.currentProfile = current;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Without `sections`, slot i is stored in section i. A list such as {1, 2, 0} puts slot 0
        // in section 1.
        r.sectionNumbers[i] = sections.empty() ? static_cast<int>(i) : sections[i];
        store::SetText(r.profiles[i].name, names[i]);
        r.profiles[i].pointerSpeed = static_cast<int>(i) + 1;  // tells the records apart
    }
    // ASSERT_TRUE in a void helper returns only from this helper, so the calling test goes on
    // after a failed write.
    ASSERT_TRUE(WriteSettings(r, path));
}

// The profile tests write the settings file first and only then open the window, so each window
// starts from a known set of profiles.
class ProfilesTest : public WindowTest {
protected:
    // Builds the default name of slot number k as the profile word, a space and one digit; for
    // example P(1) is the word followed by " 1". Only k from 0 to 9 gives a digit.
    std::u16string P(int k) { return ProfileWord() + u" " + static_cast<char16_t>(u'0' + k); }
    void OpenWith(const std::vector<std::u16string>& names, int current, std::vector<int> sections = {}) {
        // The settings go to the main settings path before Open, so the window reads them when it
        // starts.
        WriteProfiles(platform::MainSettingsPath(), names, current, std::move(sections));
        Open();
    }
};

TEST_F(ProfilesTest, AddTakesTheFirstFreeDefaultNameAndWritesAtOnce) {
    // The layout's profile word is known only once the window selected it.
    Open();
    const std::u16string word = ProfileWord();
    window_.reset();
    // Names 1 and 3 are taken, so the lowest free number is 2. The new profile becomes slot 2 and
    // the current one, and it gets section 2.
    OpenWith({word + u" 1", word + u" 3"}, 0);
    Click(MainButton(layout::kAddProfile));
    EXPECT_EQ(W().Live().profileCount, 3);
    EXPECT_EQ(W().Live().currentProfile, 2);
    EXPECT_EQ(Name(W().CurrentProfile()), word + u" 2");
    EXPECT_EQ(W().Live().sectionNumbers[2], 2);
    const SettingsRecord file = FileRecord(W().MainSettingsPath());
    // The file already holds the new profile without Apply, and it is added after the existing
    // ones rather than sorted by number.
    EXPECT_EQ(Names(file), (std::vector<std::u16string>{word + u" 1", word + u" 3", word + u" 2"}));
    EXPECT_TRUE(recorder_.warnings.empty());
}

TEST_F(ProfilesTest, AddWithSixProfilesWarnsAndChangesNothing) {
    // With six profiles in use no profile can be added; the other tests only reach six by writing
    // the file directly.
    OpenWith({u"a", u"b", u"c", u"d", u"e", u"f"}, 1);
    const SettingsRecord before = W().Live();
    Click(MainButton(layout::kAddProfile));
    // Exactly one warning, with id 12. The whole live record is compared, so nothing at all may
    // change.
    EXPECT_EQ(recorder_.warnings, std::vector<int>{12});
    EXPECT_EQ(W().Live(), before);
}

TEST_F(ProfilesTest, AddWritesOnlyTheNewProfileAndTheHeader) {
    OpenWith({u"a", u"b"}, 0);
    W().Live().profiles[0].pointerSpeed = 10;  // an edit that was not applied
    Click(MainButton(layout::kAddProfile));
    const SettingsRecord file = FileRecord(W().MainSettingsPath());
    EXPECT_EQ(file.profileCount, 3);
    // The file still holds the 1 that WriteProfiles gave slot 0, so the add wrote neither the
    // unapplied 10 nor the rest of the live record.
    EXPECT_EQ(file.profiles[0].pointerSpeed, 1);
}

TEST_F(ProfilesTest, DeleteMovesTheFollowingProfilesDown) {
    struct Case {
        const char* name;
        int count, current;
        std::vector<std::u16string> left;
        int currentAfter;
    };
    // Traces: deleting b (current 1 of 3) leaves a, c with current still 1; deleting c (current 2)
    // leaves a, b and moves current back to 1; a single profile is never deleted.
    const std::vector<Case> cases = {
        {"middle keeps its index", 3, 1, {u"a", u"c"}, 1},
        {"last moves back", 3, 2, {u"a", u"b"}, 1},
        {"first", 3, 0, {u"b", u"c"}, 0},
        {"only one stays", 1, 0, {u"a"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::u16string> all = {u"a", u"b", u"c"};
        // Takes the first `count` names, so each case starts from a, a b or a b c.
        OpenWith(std::vector<std::u16string>(all.begin(), all.begin() + c.count), c.current);
        Click(MainButton(layout::kDeleteProfile));
        EXPECT_EQ(Names(W().Live()), c.left);
        EXPECT_EQ(W().Live().currentProfile, c.currentAfter);
        // The header is written at once; every remaining slot still reads
        // its own record back.
        const SettingsRecord file = FileRecord(W().MainSettingsPath());
        EXPECT_EQ(Names(file), c.left);
        // Even the refused delete of the only profile gives no warning.
        EXPECT_TRUE(recorder_.warnings.empty());
        // Drops the window so the next case opens a fresh one on a rewritten file.
        window_.reset();
    }
}

TEST_F(ProfilesTest, RenameRules) {
    struct Case {
        const char* name;
        QString typed;
        std::u16string result;
        std::vector<int> warnings;
    };
    // The rules the cases fix: an exact match with another profile's name is refused with warning
    // 16; a match that differs only in letter case is accepted; keeping the current name is
    // allowed; empty or blank text keeps the old name without a warning.
    const std::vector<Case> cases = {
        {"new name", QStringLiteral("Sniper"), u"Sniper", {}},
        {"same name", QStringLiteral("Game"), u"Game", {}},
        {"another profile's name", QStringLiteral("Work"), u"Game", {16}},
        {"other letter case", QStringLiteral("WORK"), u"WORK", {}},
        // The file would read an empty or blank name back as no name.
        {"nothing", QString(), u"Game", {}},
        {"only blanks", QStringLiteral("   "), u"Game", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWith({u"Game", u"Work"}, 0);
        W().show();
        // A double-click on the current slot's name (slot 0 here) starts the rename.
        Click(SlotName(0), controls::BN_DOUBLECLICKED);
        ASSERT_TRUE(W().RenameInProgress());
        RenameEdit()->setText(c.typed);
        // EndRename(true) takes the typed text rather than dropping it.
        W().Profiles().EndRename(true);
        EXPECT_EQ(Name(W().CurrentProfile()), c.result);
        EXPECT_EQ(recorder_.warnings, c.warnings);
        // Warnings are cleared by hand because the recorder outlives each window.
        recorder_.warnings.clear();
        window_.reset();
    }
}

TEST_F(ProfilesTest, RenameIsCutToTheStoredField) {
    OpenWith({u"Game"}, 0);
    W().show();
    // While the rename runs, the profile menu button is hidden and only comes back once the rename
    // ends.
    W().Profiles().StartRename(true);  // from the profile edit menu
    EXPECT_FALSE(MainButton(layout::kProfileMenu)->isVisible());
    // 80 characters is more than the stored field takes, so the name must be cut to kNameChars - 1
    // characters.
    RenameEdit()->setText(QString(80, QLatin1Char('x')));
    Click(MainButton(layout::kTabButtons));  // any other command confirms
    EXPECT_FALSE(W().RenameInProgress());
    EXPECT_TRUE(MainButton(layout::kProfileMenu)->isVisible());
    EXPECT_EQ(Name(W().CurrentProfile()).size(), kNameChars - 1);
    // The long name ends before the profile button's chevron.
    EXPECT_TRUE(mwtest::CaptionClearOfChevron(*MainButton(layout::kProfileMenu)));
}

TEST_F(ProfilesTest, DoubleClickOnAnotherSlotNeitherRenamesNorChoosesAPicture) {
    OpenWith({u"Game", u"Work"}, 0);
    // Slot 1 is not the current profile, so neither double-click may start a rename or open a file
    // chooser.
    Click(SlotName(1), controls::BN_DOUBLECLICKED);
    Click(SlotPicture(1), controls::BN_DOUBLECLICKED);
    EXPECT_FALSE(W().RenameInProgress());
    EXPECT_TRUE(recorder_.fileDialogs.empty());
    Click(SlotPicture(1));  // a press selects it
    EXPECT_EQ(W().Live().currentProfile, 1);
}

TEST_F(ProfilesTest, ImportNamesAreMadeUniqueAmongTheOtherProfiles) {
    struct Case {
        const char* name;
        std::vector<std::u16string> profiles;
        int current;
        std::u16string imported;
    };
    // The cases expect the stem of the file name, Game. A name already held by another profile
    // gets the smallest free "(n)": with Game and Game(1) both taken the result is Game(2). The
    // current profile's own name does not count, since the import replaces that profile.
    const std::vector<Case> cases = {
        {"free name", {u"A", u"B"}, 0, u"Game"},
        {"taken once", {u"A", u"Game"}, 0, u"Game(1)"},
        {"taken twice", {u"Game(1)", u"Game", u"X"}, 2, u"Game(2)"},
        {"the current profile's own name", {u"Game", u"B"}, 0, u"Game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes the same exported file again before a fresh window opens.
        const std::string file = env_.Base() + "/home/Game.ini";
        ProfileRecord exported = DefaultProfileRecord();
        exported.pointerSpeed = 9;
        ASSERT_TRUE(WriteProfile(exported, file, 0, true));
        OpenWith(c.profiles, c.current);
        recorder_.chosenFile = QString::fromStdString(file);
        Click(ImportButton());
        EXPECT_EQ(Name(W().CurrentProfile()), c.imported);
        // The imported fields come in with the name: 9 is the speed written into the exported
        // file.
        EXPECT_EQ(W().CurrentProfile().pointerSpeed, 9);
        const SettingsRecord onDisk = FileRecord(W().MainSettingsPath());
        // The import reaches the file at once, in the current slot.
        EXPECT_EQ(Name(onDisk.profiles[static_cast<std::size_t>(c.current)]), c.imported);
        window_.reset();
    }
}

TEST_F(ProfilesTest, ImportKeepsTheOtherProfilesInTheFile) {
    // After a delete and an add the slots' sections are no longer their
    // indexes; an import into slot 0 must not overwrite slot 2's section.
    OpenWith({u"A", u"B", u"C"}, 0, {1, 2, 0});
    const std::string file = env_.Base() + "/home/Game.ini";
    ASSERT_TRUE(WriteProfile(DefaultProfileRecord(), file, 0, true));
    recorder_.chosenFile = QString::fromStdString(file);
    Click(ImportButton());
    EXPECT_EQ(Names(FileRecord(W().MainSettingsPath())), (std::vector<std::u16string>{u"Game", u"B", u"C"}));
}

TEST_F(ProfilesTest, ImportReplacesTheCurrentProfileAlsoWithSixProfilesFromTheMenuAndTheButton) {
    // Six is the default count: import must work on a fresh set-up. It
    // replaces the current profile, so the count never grows.
    const std::string file = env_.Base() + "/home/Game.ini";
    ProfileRecord exported = DefaultProfileRecord();
    exported.pointerSpeed = 9;
    ASSERT_TRUE(WriteProfile(exported, file, 0, true));
    struct Case {
        const char* name;
        std::function<void()> import;
    };
    const Case cases[] = {
        {"menu", [&] { ChooseFromMenuOf(MainButton(layout::kProfileEdit), mainwindow::kImportProfileItem); }},
        {"button", [&] { Click(ImportButton()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Six profiles with slot 2 current: the import must neither warn that the set is full nor
        // add a slot.
        OpenWith({u"a", u"b", u"c", u"d", u"e", u"f"}, 2);
        recorder_.chosenFile = QString::fromStdString(file);
        c.import();
        EXPECT_TRUE(recorder_.warnings.empty());
        // Exactly one file chooser per import, whichever way it was started.
        EXPECT_EQ(recorder_.fileDialogs.size(), 1u);
        EXPECT_EQ(W().Live().profileCount, 6);
        EXPECT_EQ(W().CurrentProfile().pointerSpeed, 9);
        // Only slot 2 changes, both in name and in the file; the other five keep their order.
        EXPECT_EQ(Names(FileRecord(W().MainSettingsPath())), (std::vector<std::u16string>{u"a", u"b", u"Game", u"d", u"e", u"f"}));
        window_.reset();
        recorder_.warnings.clear();
        recorder_.fileDialogs.clear();
    }
}

TEST_F(ProfilesTest, ImportRefusesFilesWithoutAProfileAndChangesNothing) {
    // A fixed seed gives the same pseudo-random bytes on every run, so a failure can be repeated.
    std::string random(2048, '\0');
    unsigned seed = 12345;
    // Each step updates the seed and keeps a shifted part of it, cut down to one char.
    for (char& c : random) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
    struct Case {
        const char* name;
        std::string content;
    };
    // Even the last case, a file with ini sections, is expected to be refused.
    const std::vector<Case> cases = {
        {"text", "Just some notes.\nNothing else.\n"},
        {"empty", ""},
        {"random bytes", random},
        {"another ini", "[Setting]\nTotle=3\n[Profile0Setting]\nProfil_Name=X\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = env_.Base() + "/home/Notes.ini";
        {
            // Binary mode with truncation writes the bytes exactly as given, and the inner scope
            // closes the file before the import reads it.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << c.content;
        }
        OpenWith({u"A", u"B"}, 1);
        const SettingsRecord before = W().Live();
        const SettingsRecord onDisk = FileRecord(W().MainSettingsPath());
        recorder_.chosenFile = QString::fromStdString(file);
        Click(ImportButton());
        // Exactly one warning, with id 20, and neither memory nor the file may change.
        EXPECT_EQ(recorder_.warnings, std::vector<int>{20});
        EXPECT_EQ(W().Live(), before);
        EXPECT_EQ(FileRecord(W().MainSettingsPath()), onDisk);
        recorder_.warnings.clear();
        window_.reset();
    }
}

TEST_F(ProfilesTest, DeletedProfileLeavesNoSlotToSelectOrApply) {
    // Deleting profile 0 of six frees slot 5, which must then show no caption and hold no name.
    OpenWith({u"a", u"b", u"c", u"d", u"e", u"f"}, 0);
    Click(MainButton(layout::kDeleteProfile));
    ASSERT_EQ(W().Live().profileCount, 5);
    EXPECT_TRUE(SlotName(5)->GetCaption().isEmpty());
    EXPECT_TRUE(Name(W().Live().profiles[5]).empty());
    // The freed slot cannot become current, so Apply never stores a
    // profile that is not in use.
    Click(SlotPicture(5));
    EXPECT_EQ(W().Live().currentProfile, 0);
    W().Live().currentProfile = 5;  // even if something else put it there
    Click(MainButton(layout::kApply));
    const SettingsRecord file = FileRecord(W().MainSettingsPath());
    const platform::ini::File raw = platform::ini::File::Load(W().MainSettingsPath());
    // Apply keeps both stored indexes below the stored count, even though currentProfile was
    // forced to 5 while only five profiles are in use.
    EXPECT_LT(raw.GetInt("Setting", "Current", -1), raw.GetInt("Setting", "Totle", 0));
    EXPECT_LT(raw.GetInt("Setting", "Active", -1), raw.GetInt("Setting", "Totle", 0));
    EXPECT_EQ(Names(file), (std::vector<std::u16string>{u"b", u"c", u"d", u"e", u"f"}));

    // After a restart the empty slot is still empty and cannot be chosen.
    window_.reset();
    // Reopening reads the file just written, so the empty slot has to come back empty from the
    // file itself.
    Open();
    EXPECT_TRUE(SlotName(5)->GetCaption().isEmpty());
    Click(SlotPicture(5));
    EXPECT_LT(W().Live().currentProfile, 5);
}

TEST_F(ProfilesTest, RestoreDefaultsNamesTheProfileUniquelyEverywhere) {
    Open();
    const std::u16string word = ProfileWord();
    window_.reset();
    // The slot's default name is taken by the other profile.
    OpenWith({u"Game", word + u" 1"}, 0);
    // Answer 1 confirms the reset question the window asks.
    recorder_.warnAnswer = 1;
    Click(MainButton(layout::kReset));
    EXPECT_EQ(Name(W().CurrentProfile()), word + u" 2");
    // The new name must show in three places: the live record, the profile menu button and the
    // slot.
    EXPECT_EQ(MainButton(layout::kProfileMenu)->GetCaption().toStdU16String(), word + u" 2");
    EXPECT_EQ(SlotName(0)->GetCaption().toStdU16String(), word + u" 2");
}

TEST_F(ProfilesTest, PictureThatIsNotAnImageShowsTheDefaultPicture) {
    const std::string notes = env_.Base() + "/pictures/notes.jpg";
    {
        std::ofstream out(notes);
        out << "not a picture\n";
    }
    OpenWith({u"A", u"B"}, 0);
    // Slot 1 has no picture of its own here, so its normal-state picture is the default one the
    // other checks compare against.
    const QImage fallback = SlotPicture(1)->StatePictures()[skin::ButtonState::Normal];
    ASSERT_FALSE(fallback.isNull());
    // Chosen now, and stored from before.
    recorder_.chosenFile = QString::fromStdString(notes);
    // A double-click on the current slot's picture opens the chooser, which returns the text file.
    Click(SlotPicture(0), controls::BN_DOUBLECLICKED);
    EXPECT_EQ(SlotPicture(0)->StatePictures()[skin::ButtonState::Normal], fallback);
    Click(MainButton(layout::kApply));
    window_.reset();
    Open();
    // The path is stored as chosen even though it is not an image; only what is shown falls back
    // to the default.
    EXPECT_EQ(store::TextUtf8(W().Live().profiles[0].picture), notes);
    EXPECT_EQ(SlotPicture(0)->StatePictures()[skin::ButtonState::Normal], fallback);
}

TEST_F(ProfilesTest, FileChoosersStartInAFolderThatExists) {
    OpenWith({u"A"}, 0);
    // No desktop folder in this home: the chooser would take "Desktop"
    // for a file name to fill in.
    ASSERT_FALSE(std::filesystem::exists(platform::DesktopFolder()));
    Click(ImportButton());
    Click(ExportButton());
    // One folder is recorded per chooser: one for import and one for export.
    ASSERT_EQ(recorder_.fileFolders.size(), 2u);
    for (const QString& folder : recorder_.fileFolders) {
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
        EXPECT_EQ(folder, QDir::homePath());
    }
}

TEST_F(ProfilesTest, ExportWritesTheCurrentProfileAndCancelWritesNothing) {
    OpenWith({u"A", u"B"}, 1);
    const std::string file = env_.Base() + "/home/out.ini";
    // No file has been chosen yet, so the chooser comes back empty and nothing is written.
    Click(ExportButton());  // cancelled
    EXPECT_FALSE(std::filesystem::exists(file));
    recorder_.chosenFile = QString::fromStdString(file);
    ChooseFromMenuOf(MainButton(layout::kProfileEdit), mainwindow::kExportProfileItem);
    ProfileRecord back = DefaultProfileRecord();
    ReadProfile(file, 0, true, back);
    // Slot 1 is current, and WriteProfiles gave it speed 2 (its index plus one), so 2 shows which
    // profile was exported.
    EXPECT_EQ(back.pointerSpeed, 2);
}

// A write that fails is said with the warning Apply gives, and the window
// shows what it showed before: the user is never left believing a profile
// was added, deleted or imported that the file does not hold. A folder
// stands where the file was, which stops root too.
TEST_F(ProfilesTest, AFailedWriteIsToldAndChangesNothing) {
    const std::string game = env_.Base() + "/home/Game.ini";
    ProfileRecord exported = DefaultProfileRecord();
    exported.pointerSpeed = 9;
    ASSERT_TRUE(WriteProfile(exported, game, 0, true));
    const std::string out = env_.Base() + "/home/out.ini";
    struct Case {
        const char* name;
        std::function<void()> run;
        bool blocksSettings;  // else the exported file is blocked
    };
    // Add, delete and import block the settings file; export blocks its own output file.
    const Case cases[] = {
        {"add", [&] { Click(MainButton(layout::kAddProfile)); }, true},
        {"delete", [&] { Click(MainButton(layout::kDeleteProfile)); }, true},
        {"import", [&] {
             recorder_.chosenFile = QString::fromStdString(game);
             Click(ImportButton());
         }, true},
        {"export", [&] {
             recorder_.chosenFile = QString::fromStdString(out);
             Click(ExportButton());
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenWith({u"A", u"B", u"C"}, 1);
        const SettingsRecord before = W().Live();
        // Whichever path the case writes to is replaced by an empty folder, so opening it as a
        // file fails.
        const std::string blocked = c.blocksSettings ? W().MainSettingsPath() : out;
        std::filesystem::remove(blocked);
        std::filesystem::create_directory(blocked);
        c.run();
        // Exactly one warning, with id 21, per failed write.
        EXPECT_EQ(recorder_.warnings, std::vector<int>{21});
        EXPECT_EQ(W().Live(), before);
        EXPECT_EQ(Names(W().Live()), (std::vector<std::u16string>{u"A", u"B", u"C"}));
        window_.reset();
        // The folder is empty, so remove takes it away and the next case can write its file again.
        std::filesystem::remove(blocked);
        recorder_.warnings.clear();
    }
}

TEST_F(ProfilesTest, ProfileMenuChoiceSelectsAProfileInUse) {
    OpenWith({u"A", u"B", u"C"}, 0);
    // Menu items count from kProfileItemFirst, so +2 is slot 2, named C.
    ChooseFromMenuOf(MainButton(layout::kProfileMenu), mainwindow::kProfileItemFirst + 2);
    EXPECT_EQ(W().Live().currentProfile, 2);
    EXPECT_EQ(MainButton(layout::kProfileMenu)->GetCaption(), QStringLiteral("C"));
    // Slot 4 is past the three profiles in use, so choosing it leaves slot 2 current.
    ChooseFromMenuOf(MainButton(layout::kProfileMenu), mainwindow::kProfileItemFirst + 4);  // not in use
    EXPECT_EQ(W().Live().currentProfile, 2);
}

TEST_F(ProfilesTest, EmptyNamesShowTheDefaultName) {
    OpenWith({u"", u"B"}, 0);
    // On loading, an empty name is replaced by the default one, numbered from 1: slot 0 becomes
    // P(1).
    EXPECT_EQ(Name(W().Live().profiles[0]), P(1));
    EXPECT_EQ(SlotName(0)->GetCaption().toStdU16String(), P(1));
    // A slot out of use shows no name at all.
    EXPECT_TRUE(SlotName(5)->GetCaption().isEmpty());
    EXPECT_TRUE(Name(W().Live().profiles[5]).empty());
}

// ---- Programs --------------------------------------------------------------------------

// The profile edit menu's fourth entry opens the programs dialog of the
// current profile; confirming writes its list (and takes a program away from
// the profile that held it) at once, without applying other edits; the
// running programs offered include this test's own executable.
TEST_F(ProfilesTest, ProgramsDialogWritesTheBindingsWhenConfirmed) {
    OpenWith({u"a", u"b", u"c"}, 1);
    // Slot 2 holds the program, and it is written to the file so the dialog sees it as already
    // taken.
    store::SetPrograms(W().Live().profiles[2], {{"C:\\Games\\Game.exe", "Game.exe"}});
    ASSERT_TRUE(store::WritePrograms(W().Live(), {2}, W().MainSettingsPath()));
    // An unapplied edit in the same record: the programs dialog must write the programs without
    // writing this.
    W().Live().profiles[1].pollingRate = 0;  // an edit that waits for Apply
    std::vector<QString> offered;
    // Records every row of the running-program list; the list is filled while AddRunning runs.
    recorder_.select = [&](dialogs::CSelProfileDlg& d) {
        d.Skin();
        for (int i = 0; i < d.List()->GetCount(); ++i) offered.push_back(d.List()->GetText(i));
        return 2;
    };
    recorder_.programs = [&](dialogs::CProgramsDlg& d) {
        d.Skin();
        d.AddRunning();
        // GAME.EXE differs from profile c's Game.exe only in letter case and path, and the notice
        // is expected to name c.
        EXPECT_TRUE(d.Add({"D:\\game.exe", "GAME.EXE"}));
        EXPECT_NE(d.Notice().indexOf(QStringLiteral("c")), -1) << d.Notice().toStdString();
        // Returning 1 confirms the dialog; the cancelled case below returns 2.
        return 1;
    };
    QProcess sleeper;
    // A sleep of 60 seconds keeps a known program running while the dialog lists the running
    // programs; it is killed right after.
    sleeper.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(sleeper.waitForStarted());
    ASSERT_TRUE(W().Profiles().OnMenu(mainwindow::kProfileProgramsItem));
    sleeper.kill();
    sleeper.waitForFinished();
    // The row shows the resolved path, so the comparison also resolves /bin/sleep, in the form
    // "name  —  path".
    const QString sleep = QString::fromStdString(std::filesystem::canonical("/bin/sleep").string());
    EXPECT_TRUE(std::any_of(offered.begin(), offered.end(), [&](const QString& row) {
        return row == QStringLiteral("sleep  —  ") + sleep;
    })) << offered.size();

    const SettingsRecord file = FileRecord(W().MainSettingsPath());
    EXPECT_EQ(store::ProgramsOf(file.profiles[1]), (std::vector<store::ProgramEntry>{{"D:\\game.exe", "GAME.EXE"}}));
    // Confirming takes the clashing program away from slot 2 in the file as well as in memory.
    EXPECT_TRUE(store::ProgramsOf(file.profiles[2]).empty());
    EXPECT_NE(file.profiles[1].pollingRate, 0);  // not applied
    EXPECT_EQ(store::ProgramsOf(W().Live().profiles[2]).size(), 0u);

    // Cancelled: nothing changes.
    recorder_.programs = [&](dialogs::CProgramsDlg& d) {
        d.Skin();
        d.RemoveSelected();
        return 2;
    };
    W().Profiles().OnMenu(mainwindow::kProfileProgramsItem);
    // The cancelled dialog removed an entry, but the file still holds the one program slot 1 got
    // above.
    EXPECT_EQ(store::ProgramsOf(FileRecord(W().MainSettingsPath()).profiles[1]).size(), 1u);
}

// The dialog in each language: its texts come from the layout file in force
// and fit their places; a picture of it is kept when the environment names a
// folder.
TEST_F(ProfilesTest, ProgramsDialogInEveryLanguage) {
    OpenWith({u"Desk", u"Term", u"Game"}, 1);
    store::SetPrograms(W().Live().profiles[2], {{"C:\\Games\\Game.exe", "Game.exe"}});
    // The loop ends with language 0, so the window is left in that language after the last case.
    for (int language : {1, 2, 0}) {
        SCOPED_TRACE(language);
        // Both the layout in force and the live id change, so the dialog reads its texts in the
        // language of the case.
        skin::SelectLanguage(language);
        W().Live().languageId = language;
        recorder_.programs = [&](dialogs::CProgramsDlg& d) {
            d.Skin();
            // The dialog keeps one fixed size in every language.
            EXPECT_EQ(d.size(), QSize(440, 552));
            EXPECT_FALSE(skin::ReadLayoutItem("PROGRAMS_POS", "11").text.empty());
            EXPECT_FALSE(d.AddRunningButton()->GetCaption().isEmpty());
            d.Add({"/usr/bin/xterm", "xterm"});
            d.Add({"D:\\Games\\Game.exe", "Game.exe"});  // held by "Game"
            EXPECT_NE(d.Notice().indexOf(QStringLiteral("Game")), -1);
            d.show();
            const QImage shot = d.grab().toImage();
            // A picture is saved only when the variable is set and not empty.
            if (const char* folder = std::getenv("FENNIMO_SCREENSHOT_DIR"); folder && *folder)
                shot.save(QString::fromUtf8(folder) + QStringLiteral("/programs-%1.png").arg(language));
            d.hide();
            return 2;
        };
        W().Profiles().OnMenu(mainwindow::kProfileProgramsItem);
    }
}

// The service says which profile a program made live: that slot's name is
// drawn in the accent colour until the applied profile is back.
TEST_F(ProfilesTest, TheSlotAProgramMadeLiveIsMarked) {
    OpenWith({u"a", u"b", u"c"}, 0);
    // Counts the pixels of a slot's name that are strongly blue, fairly green and low in red, that
    // is, the accent colour.
    const auto accent = [&](int slot) {
        const QImage shown = SlotName(slot)->grab().toImage();
        int n = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (c.blue() > 180 && c.green() > 140 && c.red() < 80) ++n;
            }
        return n;
    };
    EXPECT_EQ(accent(2), 0);
    // Slot 2 is marked as made live by a program, but the applied active profile stays 0.
    W().OnMessage(messages::kLiveProfile, 2, 1);
    EXPECT_EQ(W().Profiles().LiveSlot(), 2);
    EXPECT_GT(accent(2), 0);
    EXPECT_EQ(accent(1), 0);
    EXPECT_EQ(W().Live().activeProfile, 0);
    // This message clears the mark: LiveSlot goes back to -1.
    W().OnMessage(messages::kLiveProfile, 0, 0);
    EXPECT_EQ(W().Profiles().LiveSlot(), -1);
    EXPECT_EQ(accent(2), 0);
}

// ---- Language ----------------------------------------------------------------------------

TEST_F(WindowTest, LanguageChangeReskinsAtOnceAndCancelRestoresIt) {
    struct Case {
        const char* name;
        int result;
        int languageAfter;
    };
    for (const Case& c : {Case{"cancel", 2, 2}, Case{"confirm", 1, 1}}) {
        SCOPED_TRACE(c.name);
        Open();
        // These cases start from language 2, the one in force.
        ASSERT_EQ(W().Live().languageId, 2);
        // BuildRuns counts the window's builds, so a rise inside the dialog shows the window was
        // rebuilt at once.
        const int runsBefore = W().BuildRuns();
        std::string fileInDialog;
        recorder_.preference = [&](dialogs::CPreference& d) {
            d.Skin();
            // Item 129 is language id 1.
            d.OnMessage(controls::kMenuChoiceMsg, 0, 129 << 16);
            fileInDialog = skin::CurrentLayoutFile();
            EXPECT_GT(W().BuildRuns(), runsBefore);  // the window followed at once
            return c.result;
        };
        W().RunPreference();
        // The dialog switched to language 1's layout file while still open, whatever the result.
        EXPECT_EQ(fileInDialog, skin::LayoutFilePath(1));
        EXPECT_EQ(W().Live().languageId, c.languageAfter);
        // A cancel restores language 2's layout as well as its id.
        EXPECT_EQ(skin::CurrentLayoutFile(), skin::LayoutFilePath(c.languageAfter));
        // The main window's caption is read from the layout in force after the dialog closes.
        EXPECT_EQ(MainButton(layout::kTabButtons)->GetCaption(),
                  QString::fromStdString(skin::ReadLayoutItem("MAIN", "7").text));
        window_.reset();
    }
}

TEST_F(WindowTest, PickingTheLanguageInForceChangesNothing) {
    Open();
    int changes = 0;
    recorder_.preference = [&](dialogs::CPreference& d) {
        // Wraps the existing handler to count the calls and still forwards each one.
        d.onLanguageChanged = [&, previous = d.onLanguageChanged] { ++changes; previous(); };
        d.Skin();
        // 128 + 2 picks language 2, the one already in force, so the handler must not run.
        d.OnMessage(controls::kMenuChoiceMsg, 0, (128 + 2) << 16);
        return 1;
    };
    W().RunPreference();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(W().Live().languageId, 2);
}

TEST_F(WindowTest, LanguageButtonPressedTwiceLeavesOneMenu) {
    Open();
    dialogs::CPreference dialog(&W());
    dialog.Skin();
    for (int i = 0; i < 2; ++i)
        dialog.OnMessage(msg::WM_COMMAND, 0, static_cast<mainwindow::LPARAM>(dialog.LanguageButton()->Handle()));
    int menus = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<controls::CBtnMenu*>(w)) ++menus;
    EXPECT_EQ(menus, 1);
    ASSERT_NE(controls::CBtnMenu::Current(), nullptr);
    // One menu item per language, three in all.
    EXPECT_EQ(controls::CBtnMenu::Current()->Items().size(), 3u);
    // A choice closes it.
    dialog.OnMessage(controls::kMenuChoiceMsg, 0, 128 << 16);
    EXPECT_EQ(controls::CBtnMenu::Current(), nullptr);
    EXPECT_EQ(dialog.languageId, 0);
    EXPECT_EQ(skin::CurrentLayoutFile(), skin::LayoutFilePath(0));
}

// The notice switch of the preference dialog: clicking it flips the shown
// state; confirmed, the value goes into "Show_OSD" at once; cancelled,
// nothing changes.
TEST_F(WindowTest, NoticeSwitchIsStoredInShowOsdWhenConfirmed) {
    struct Case {
        const char* name;
        int result;
        int stored;
    };
    // The setting starts at 1; only a confirmed dialog stores the flipped 0.
    for (const Case& c : {Case{"cancel", 2, 1}, Case{"confirm", 1, 0}}) {
        SCOPED_TRACE(c.name);
        Open();
        ASSERT_EQ(W().Live().onScreenDisplay, 1);
        recorder_.preference = [&](dialogs::CPreference& d) {
            d.Skin();
            controls::CBitmapBtn* on = d.NoticeSwitch();
            EXPECT_TRUE(on->isVisibleTo(&d));
            if (const char* folder = std::getenv("FENNIMO_SCREENSHOT_DIR"); folder && *folder) {
                d.show();
                d.grab().toImage().save(QString::fromUtf8(folder) + QStringLiteral("/preference-%1.png").arg(c.name));
            }
            // Pressing the switch flips the value and puts a different button in its place; the
            // old one is hidden.
            d.OnMessage(msg::WM_COMMAND, 0, static_cast<mainwindow::LPARAM>(on->Handle()));
            EXPECT_EQ(d.onScreenDisplay, 0);
            EXPECT_FALSE(on->isVisibleTo(&d));
            EXPECT_TRUE(d.NoticeSwitch()->isVisibleTo(&d));
            EXPECT_NE(d.NoticeSwitch(), on);
            return c.result;
        };
        W().RunPreference();
        EXPECT_EQ(W().Live().onScreenDisplay, c.stored);
        // Written at once: the service reads it before each notice.
        EXPECT_EQ(platform::ini::File::Load(W().MainSettingsPath()).GetInt("Setting", "Show_OSD", -1), c.stored);
        window_.reset();
    }
}

// ---- Background -----------------------------------------------------------------------------

// A point of the background area where the frame picture lets most of the
// background show through.
QPoint ClearestFramePoint() {
    // Scales the frame to the background area and looks at every fourth pixel for the lowest
    // alpha. Strict "<" keeps the first such point found. Without the frame file it falls back to
    // the area's centre.
    QImage frame(skin::ProgramPath("skins/DefaultPic/Frame.png"));
    if (frame.isNull()) return mainwindow::kBackgroundArea.center();
    frame = frame.scaled(mainwindow::kBackgroundArea.size()).convertToFormat(QImage::Format_ARGB32);
    QPoint best(0, 0);
    for (int y = 0; y < frame.height(); y += 4)
        for (int x = 0; x < frame.width(); x += 4)
            if (qAlpha(frame.pixel(x, y)) < qAlpha(frame.pixel(best))) best = QPoint(x, y);
    // The point is moved from frame coordinates into window coordinates.
    return best + mainwindow::kBackgroundArea.topLeft();
}

QRgb BackgroundPixel(CMzcfgDlg& w) {
    // Static, so the point is found once per test run and reused by every test.
    static const QPoint at = ClearestFramePoint();
    return w.Compose().pixel(at);
}

TEST_F(WindowTest, CancelledBackgroundDialogKeepsTheStoredPicture) {
    const std::string red = env_.Base() + "/pictures/red.png";
    // A plain red picture makes any change in the shown background easy to detect.
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(red)));
    Open();
    recorder_.chosenFile = QString::fromStdString(red);
    Click(MainButton(layout::kBackground));
    EXPECT_EQ(store::TextUtf8(W().Live().backgroundPicture), red);
    EXPECT_EQ(W().BackgroundInForce().toStdString(), red);
    const QRgb shown = BackgroundPixel(W());

    // Cancel changes nothing, in memory, on screen or in the file at Apply.
    recorder_.chosenFile.clear();
    Click(MainButton(layout::kBackground));
    // The second press still opened a chooser, so the cancel really came from the dialog.
    EXPECT_EQ(recorder_.fileDialogs.size(), 2u);
    EXPECT_EQ(store::TextUtf8(W().Live().backgroundPicture), red);
    EXPECT_EQ(W().BackgroundInForce().toStdString(), red);
    EXPECT_EQ(BackgroundPixel(W()), shown);
    Click(MainButton(layout::kApply));
    EXPECT_EQ(store::TextUtf8(mwtest::FileRecord(W().MainSettingsPath()).backgroundPicture), red);
}

TEST_F(WindowTest, PageShowsThroughOnlyWhereTheBackgroundIsTransparent) {
    struct Case {
        const char* name;
        QColor fill;
        bool pageShows;
    };
    // An opaque red picture hides the page; a fully transparent one lets it show through.
    for (const Case& c : {Case{"opaque", QColor(200, 0, 0), false}, Case{"transparent", QColor(0, 0, 0, 0), true}}) {
        SCOPED_TRACE(c.name);
        const std::string path = env_.Base() + "/pictures/" + c.name + ".png";
        QImage picture(40, 40, QImage::Format_ARGB32);
        picture.fill(c.fill);
        ASSERT_TRUE(picture.save(QString::fromStdString(path)));
        Open();
        recorder_.chosenFile = QString::fromStdString(path);
        Click(MainButton(layout::kBackground));
        const QRgb overPage = BackgroundPixel(W());
        W().ShowPage(mainwindow::kPageEmpty);  // no page picture: black under the layer
        const QRgb overBlack = BackgroundPixel(W());
        // The sampled pixel differs between the two pages only when the page shows through the
        // background.
        EXPECT_EQ(overPage != overBlack, c.pageShows) << std::hex << overPage << " " << overBlack;
        window_.reset();
    }
}

TEST_F(WindowTest, BackgroundThatIsNotAPictureShowsTheDefault) {
    Open();
    // Taken before any background is chosen, so it is the default picture.
    const QImage standard = W().Compose().copy(mainwindow::kBackgroundArea);
    const std::string notes = env_.Base() + "/pictures/notes.jpg";
    {
        std::ofstream out(notes);
        out << "not a picture\n";
    }
    recorder_.chosenFile = QString::fromStdString(notes);
    Click(MainButton(layout::kBackground));
    // The path is kept even though the file is no picture, while the composed area stays the
    // default.
    EXPECT_EQ(store::TextUtf8(W().Live().backgroundPicture), notes);
    EXPECT_EQ(W().Compose().copy(mainwindow::kBackgroundArea), standard);
}

TEST_F(WindowTest, BackgroundFileIsReadAgainOnlyWhenItChanges) {
    const std::string path = env_.Base() + "/pictures/bg.png";
    const auto save = [&](QColor colour) {
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(QString::fromStdString(path)));
    };
    save(Qt::red);
    Open();
    recorder_.chosenFile = QString::fromStdString(path);
    Click(MainButton(layout::kBackground));
    const QRgb first = BackgroundPixel(W());
    // A second compose without a change in the file shows the same pixel.
    EXPECT_EQ(BackgroundPixel(W()), first);

    save(Qt::blue);
    // A different size and time mark the file as changed.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
    // No reopen or new choice: the next compose has to notice the changed file itself.
    const QRgb second = BackgroundPixel(W());
    // The frame and veil lie over it; what shows through follows the file.
    EXPECT_GT(qRed(first), qRed(second));
    EXPECT_LT(qBlue(first), qBlue(second));
}

TEST_F(WindowTest, EmptyPageHasNoPagePictureButKeepsTheBackground) {
    Open();
    const QImage buttons = W().Compose();
    W().ShowPage(mainwindow::kPageEmpty);
    const QImage empty = W().Compose();
    // The logo is drawn on the empty page too, so its rectangle is left out of the check.
    const QRect logo = skin::ToQRect(skin::ReadLayoutItem("MAIN_PIC", "LOGO").rect);
    int pagePixels = 0;
    for (int y = 0; y < empty.height(); y += 7) {
        // Samples every seventh pixel of the strip left of the background area, where the page is
        // drawn.
        for (int x = 0; x < mainwindow::kBackgroundArea.left(); x += 7) {
            if (logo.contains(x, y)) continue;
            // Black, and transparent outside the window's shape.
            const QRgb expected = W().mask().contains(QPoint(x, y)) ? qRgb(0, 0, 0) : qRgba(0, 0, 0, 0);
            EXPECT_EQ(empty.pixel(x, y), expected) << x << "," << y;
            // Counts page pixels that are not black on the buttons page, to show that that page
            // does draw a picture there.
            if (buttons.pixel(x, y) != qRgb(0, 0, 0)) ++pagePixels;
        }
    }
    EXPECT_GT(pagePixels, 0);
    // A point outside the scanned strip looks the same on both pages, so the background is kept
    // when the page picture goes.
    EXPECT_EQ(empty.pixel(1150, 20), buttons.pixel(1150, 20));
}

}  // namespace
