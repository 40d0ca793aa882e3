// The macro list panel in the real window on the offscreen platform: the
// name list, its "more" menus and keys, and the macro operations against
// the real files.
#include <QFileInfo>
#include <QTest>

#include <cstdio>
#include <filesystem>

#include "controls/bitmap_btn.h"
#include "controls/btn_menu.h"
#include "controls/list_box_ex.h"
#include "dialogs/dialog_support.h"
#include "skin/language.h"
#include "macro/list_box_macro_name.h"
#include "recoil/dlg_pressure_gun_set.h"
#include "mainwindow/list_panel.h"
#include "platform/ini/ini.h"
#include "store/macro_files.h"
#include "window_fixture.h"

namespace {

using macro::CListBoxMacroName;
namespace layout = mainwindow::layout;

// A macro body whose first event carries `code`, with the other events left at their defaults.
// OpenWith gives row i the code 20 + i, so row 1's body is BodyWith(21), as the export test
// expects.
MacroBody BodyWith(std::uint8_t code) {
    MacroBody b;
    b.events[0] = MacroEvent{code, 0, 3};
    return b;
}

// Fixture for the macro and recoil lists: it writes the macro file, opens the real window and
// drives the list through messages, buttons and keys. recorder_ supplies the file a chooser
// returns, runs editors and selection dialogs, and records warnings and file dialogs.
class ListPanelTest : public mwtest::WindowTest {
public:
    // The macro file holds `names` at profile numbers 0, 1, 2, ... before the
    // window opens.
    void OpenWith(const std::vector<std::u16string>& names) {
        // Each row holds profile number i, the name, a body and two repeat values. The selection
        // test reads these back as repeat type 0 and repeat count 1.
        std::vector<ProfileFileRow> rows;
        for (std::size_t i = 0; i < names.size(); ++i)
            rows.push_back(ProfileFileRow{static_cast<int>(i), names[i], BodyWith(static_cast<std::uint8_t>(20 + i)), 0, 1});
        // The file is written before Open so the window's library reads it as it opens.
        ASSERT_TRUE(RewriteFile(platform::MacroSettingsPath(), ProfileKind::Macro, rows));
        Open().show();
    }
    CListBoxMacroName* Macros() { return W().findChild<CListBoxMacroName*>(QStringLiteral("MacroList")); }
    // What the list's "more" menu posts for `row`.
    void MenuOperation(int row, int id) {
        // The row goes as the WPARAM, and the operation id as the message's last argument.
        SendTo(Macros(), macro::kListOperationMsg, static_cast<mainwindow::WPARAM>(row), id);
    }
    std::vector<QString> Names() {
        std::vector<QString> names;
        for (int i = 0; i < Macros()->Count(); ++i) names.push_back(Macros()->Text(i));
        return names;
    }
    // Closes any menu a test left open, so it does not carry into the next test.
    void TearDown() override { controls::CBtnMenu::CloseCurrent(); }
};

TEST_F(ListPanelTest, ListShowsTheMacrosAndTheButtonNumbersTheyAreAssignedTo) {
    OpenWith({u"Reload", u"Jump", u"Spray"});
    ASSERT_NE(Macros(), nullptr);
    EXPECT_EQ(Names(), (std::vector<QString>{"Reload", "Jump", "Spray"}));
    // Button 4 (record 3) holds "Spray", button 1 holds "Reload".
    W().CurrentProfile().buttons[3].function = 166;
    W().CurrentProfile().buttons[3].profileNumber = 2;
    W().CurrentProfile().buttons[0].function = 166;
    W().CurrentProfile().buttons[0].profileNumber = 0;
    // Records edited directly are reflected in the list only after this refresh.
    W().RefreshProfiles();
    // Assignment gives the 1-based button number: record 3 gives 4 and record 0 gives 1. A row no
    // button holds gives 0 and empty text.
    EXPECT_EQ(Macros()->Assignment(2), 4);
    EXPECT_EQ(Macros()->Assignment(0), 1);
    EXPECT_EQ(Macros()->Assignment(1), 0);
    EXPECT_EQ(Macros()->AssignmentText(1), QString());
}

// The number beside a name is the label of the buttons-page row whose
// button holds it, for every row.
TEST_F(ListPanelTest, ListNumbersAreTheButtonsPageLabels) {
    // Seven macros, each assigned to the button record of the same index.
    OpenWith({u"M1", u"M2", u"M3", u"M4", u"M5", u"M6", u"M7"});
    for (int button = 0; button < 7; ++button) {
        W().CurrentProfile().buttons[static_cast<std::size_t>(button)].function = 166;
        W().CurrentProfile().buttons[static_cast<std::size_t>(button)].profileNumber = button;
    }
    W().RefreshProfiles();
    for (int button = 0; button < 7; ++button) {
        SCOPED_TRACE(button);
        // The MOUSE layout value at F21 + button names the key of that row's number control; for
        // example, F21 for button 0.
        const std::string key = skin::LayoutValue("MOUSE", "F" + std::to_string(21 + button));
        auto* number = Control<controls::CPngListBtn>("MOUSE", std::stoi(key));
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(Macros()->AssignmentText(button), number->GetCaption());
        // Both must equal button + 1, so row 0 shows "1".
        EXPECT_EQ(Macros()->AssignmentText(button), QString::number(button + 1));
    }
}

TEST_F(ListPanelTest, DeletingAnEntryRewritesTheListAndFreesItsNumber) {
    OpenWith({u"A", u"B", u"C"});
    // Deleting row 1 of A, B, C drops B from the file. Total becomes 2, with entries "0" = 0 and
    // "1" = 2 (the numbers of A and C), and number 1 becomes the first free one.
    MenuOperation(1, mainwindow::kListDelete);
    const platform::ini::File file = platform::ini::File::Load(platform::MacroSettingsPath());
    EXPECT_EQ(file.GetInt("Setting", "Total", -1), 2);
    EXPECT_EQ(file.GetInt("Setting", "0", -1), 0);
    EXPECT_EQ(file.GetInt("Setting", "1", -1), 2);
    EXPECT_EQ(Names(), (std::vector<QString>{"A", "C"}));
    EXPECT_EQ(W().Library().FirstFreeNumber(ProfileKind::Macro), 1);
}

TEST_F(ListPanelTest, AnAssignedMacroIsNotDeleted) {
    // Button record 2 plays row 1 (B), so the delete is refused with warning 18. The file and the
    // list stay as they were.
    OpenWith({u"A", u"B"});
    W().CurrentProfile().buttons[2].function = 166;
    W().CurrentProfile().buttons[2].profileNumber = 1;
    W().RefreshProfiles();
    MenuOperation(1, mainwindow::kListDelete);
    EXPECT_EQ(recorder_.warnings, std::vector<int>{18});
    EXPECT_EQ(Names(), (std::vector<QString>{"A", "B"}));
    EXPECT_EQ(platform::ini::File::Load(platform::MacroSettingsPath()).GetInt("Setting", "Total", -1), 2);
}

// A macro that a button of another profile plays stays, whether that
// profile holds it as edited or as stored (Cancel brings the stored one
// back); else the next new macro would take its number.
TEST_F(ListPanelTest, AMacroAssignedInAnotherProfileIsNotDeleted) {
    // In the "edited" pass, only the window's live profile 0 plays B. In the "stored" pass, only
    // the written settings do, and the live record is reset.
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "stored" : "edited");
        recorder_.warnings.clear();
        SettingsRecord s = DefaultSettingsRecord();
        ValidateSettings(s);
        // Two profiles, with profile 1 current and active, so profile 0's buttons are not on
        // screen.
        s.profileCount = 2;
        s.currentProfile = s.activeProfile = 1;
        if (stored) {
            s.profiles[0].buttons[3].function = 166;
            s.profiles[0].buttons[3].profileNumber = 1;
        }
        ASSERT_TRUE(WriteSettings(s, platform::MainSettingsPath()));
        OpenWith({u"A", u"B"});
        ASSERT_EQ(W().Live().currentProfile, 1);
        ButtonRecord& other = W().Live().profiles[0].buttons[3];
        if (stored) {
            other = DefaultButtonRecord(4);  // changed, not applied
        } else {
            other.function = 166;
            other.profileNumber = 1;
        }
        W().RefreshProfiles();
        // Assignment counts only the profile on screen.
        EXPECT_EQ(Macros()->Assignment(1), 0);  // not on the profile shown
        MenuOperation(1, mainwindow::kListDelete);
        EXPECT_EQ(recorder_.warnings, std::vector<int>{18});
        EXPECT_EQ(Names(), (std::vector<QString>{"A", "B"}));
        // Number 1 stays taken: with A at 0 and B at 1, the first free number is 2.
        EXPECT_EQ(W().Library().FirstFreeNumber(ProfileKind::Macro), 2);
        // A profile slot that is not in use does not count.
        W().Live().profiles[4].buttons[0].function = 166;
        W().Live().profiles[4].buttons[0].profileNumber = 0;
        MenuOperation(0, mainwindow::kListDelete);
        EXPECT_EQ(Names(), (std::vector<QString>{"B"}));
    }
}

TEST_F(ListPanelTest, DeleteButtonActsOnTheSelectedRowOnly) {
    OpenWith({u"A", u"B"});
    // The delete button acts on Selected(). With no row selected, both rows stay.
    auto* deleteButton = Control(layout::kAdvance, layout::kDeleteEntry);
    Click(deleteButton);  // nothing selected
    EXPECT_EQ(Names().size(), 2u);
    QTest::mouseClick(Macros()->viewport(), Qt::LeftButton, Qt::NoModifier, Macros()->RowRect(0).center());
    ASSERT_EQ(Macros()->Selected(), 0);
    Click(deleteButton);
    EXPECT_EQ(Names(), std::vector<QString>{"B"});
}

TEST_F(ListPanelTest, ImportGivesACollidingNameTheSuffixAndAFullListRefuses) {
    OpenWith({u"Reload", u"Jump"});
    // The exchange file names its macro "Reload", which is already in the list, and carries body
    // code 99 and repeat values 1 and 4.
    const std::string exchange = env_.Base() + "/home/reload.mac";
    ASSERT_TRUE(WriteMacroProfile(exchange, kExchangeSection, u"Reload", BodyWith(99), 1, 4));
    recorder_.chosenFile = QString::fromStdString(exchange);
    Click(Control(layout::kAdvance, layout::kImportEntry));
    // The imported name gets "-1". The macro goes to number 2, the first free number, where its
    // body is read back.
    EXPECT_EQ(Names(), (std::vector<QString>{"Reload", "Jump", "Reload-1"}));
    EXPECT_EQ(recorder_.fileDialogs.back(), mainwindow::FileDialog::ImportMacro);
    EXPECT_EQ(ReadMacroProfile(platform::MacroSettingsPath(), 2).body, BodyWith(99));

    // A list of 100 macros is full: the import is refused with warning 13 and the list stays at
    // 100 rows.
    std::vector<std::u16string> hundred(100, u"M");
    OpenWith(hundred);
    Click(Control(layout::kAdvance, layout::kImportEntry));
    EXPECT_EQ(recorder_.warnings, std::vector<int>{13});
    EXPECT_EQ(Macros()->Count(), 100);
}

TEST_F(ListPanelTest, AFailedWriteOfTheListIsToldAndTheListShowsTheFile) {
    struct Case {
        const char* name;
        int operation;
    };
    // Each case replaces the macro file with a folder of the same name after opening, so the
    // operation's write fails.
    for (const Case c : {Case{"import", mainwindow::kListImport}, Case{"delete", mainwindow::kListDelete}}) {
        SCOPED_TRACE(c.name);
        OpenWith({u"A", u"B"});
        const std::string exchange = env_.Base() + "/home/in.mac";
        ASSERT_TRUE(WriteMacroProfile(exchange, kExchangeSection, u"In", BodyWith(9), 0, 1));
        recorder_.chosenFile = QString::fromStdString(exchange);
        std::filesystem::remove(platform::MacroSettingsPath());
        std::filesystem::create_directory(platform::MacroSettingsPath());
        MenuOperation(1, c.operation);
        // Warning 21 reports the failed write.
        EXPECT_EQ(recorder_.warnings, std::vector<int>{21});
        // The list is what the file holds: nothing, where a folder stands.
        EXPECT_EQ(Macros()->Count(), 0);
        // The folder is removed so the next case's OpenWith can write the file again.
        std::filesystem::remove(platform::MacroSettingsPath());
        recorder_.warnings.clear();
    }
}

TEST_F(ListPanelTest, ImportRefusesAFileWithoutTheProfileWithAWarning) {
    // What the same file gets when imported as a profile: a clear refusal.
    const std::string junk = env_.Base() + "/home/notes.mac";
    {
        // The file has no exchange section, only an [Other] section.
        std::FILE* f = std::fopen(junk.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("Just some notes.\n[Other]\nName=X\n", f);
        std::fclose(f);
    }
    struct Case {
        const char* name;
        int tab;
        const char* list;
        int warning;
    };
    // The same file is imported on each tab: the macro tab warns 22, the recoil tab warns 23, and
    // the list keeps its row count.
    for (const Case& c : {Case{"macro", layout::kMacroTab, "MacroList", 22}, Case{"recoil", layout::kRecoilTab, "RecoilList", 23}}) {
        SCOPED_TRACE(c.name);
        OpenWith({u"Reload"});
        Click(Control(layout::kAdvance, c.tab));
        auto* list = W().findChild<CListBoxMacroName*>(QString::fromLatin1(c.list));
        const int rows = list->Count();
        recorder_.warnings.clear();
        recorder_.chosenFile = QString::fromStdString(junk);
        Click(Control(layout::kAdvance, layout::kImportEntry));
        EXPECT_EQ(recorder_.warnings, std::vector<int>{c.warning});
        EXPECT_EQ(list->Count(), rows);
        window_.reset();
    }
}

TEST_F(ListPanelTest, ExportWritesTheRowIntoTheChosenFile) {
    OpenWith({u"A", u"Spray"});
    const std::string exchange = env_.Base() + "/home/out.mac";
    {
        std::FILE* f = std::fopen(exchange.c_str(), "w");
        ASSERT_NE(f, nullptr);
        // The chosen file already holds a [Notes] section, which the export must leave in place
        // beside the exchange section.
        std::fputs("[Notes]\nKeep=1\n", f);
        std::fclose(f);
    }
    recorder_.chosenFile = QString::fromStdString(exchange);
    MenuOperation(1, mainwindow::kListExport);
    EXPECT_EQ(ReadMacroProfile(exchange, kExchangeSection).name, u"Spray");
    EXPECT_EQ(ReadMacroProfile(exchange, kExchangeSection).body, BodyWith(21));
    EXPECT_EQ(platform::ini::File::Load(exchange).GetInt("Notes", "Keep", 0), 1);
    // Cancelling the chooser writes nothing.
    recorder_.chosenFile.clear();
    std::remove(exchange.c_str());
    MenuOperation(0, mainwindow::kListExport);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(exchange)));
}

TEST_F(ListPanelTest, MoreButtonTogglesItsMenuAndAChoicePostsTheOperation) {
    OpenWith({u"A", u"B", u"C"});
    CListBoxMacroName* list = Macros();
    // Pressing "more" on the same row twice opens and then closes the menu. MenuRow is -1 while no
    // menu is open.
    list->PressMore(2);
    ASSERT_NE(controls::CBtnMenu::Current(), nullptr);
    EXPECT_EQ(list->MenuRow(), 2);
    list->PressMore(2);
    EXPECT_EQ(controls::CBtnMenu::Current(), nullptr);
    EXPECT_EQ(list->MenuRow(), -1);

    list->PressMore(0);
    // The menu reports "delete" to the list, which asks the window.
    platform::SendMessage(list->Handle(), controls::kMenuChoiceMsg, 0, static_cast<mainwindow::LPARAM>(macro::kMenuDelete) << 16);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Names() == std::vector<QString>{"B", "C"}; }, 2000));
}

TEST_F(ListPanelTest, ArrowKeysMoveTheSelectionWithinTheList) {
    OpenWith({u"A", u"B", u"C"});
    CListBoxMacroName* list = Macros();
    // The list needs focus to receive the key clicks.
    list->setFocus();
    struct Step {
        Qt::Key key;
        int selected;
    };
    // Down without a selection counts from the first row.
    for (const Step s : {Step{Qt::Key_Up, -1}, Step{Qt::Key_Down, 1}, Step{Qt::Key_Down, 2}, Step{Qt::Key_Down, 2},
                         Step{Qt::Key_Up, 1}, Step{Qt::Key_Up, 0}, Step{Qt::Key_Up, 0}}) {
        // Up with nothing selected keeps -1, and Down then selects 1, then 2, and stays on the
        // last row. Up goes back to 1, then 0, and stays at 0.
        QTest::keyClick(list, s.key);
        EXPECT_EQ(list->Selected(), s.selected);
    }
}

TEST_F(ListPanelTest, RenamingAnAssignedMacroOrSwitchingTabsRefreshesTheButtonCaptions) {
    OpenWith({u"Reload", u"Jump"});
    // Button 5 (row 4) holds "Jump".
    W().CurrentProfile().buttons[4].function = 166;
    W().CurrentProfile().buttons[4].profileNumber = 1;
    W().RefreshProfiles();
    auto* button5 = Control(layout::kMouse, 5);
    ASSERT_EQ(button5->GetCaption(), QStringLiteral("Jump"));

    // Renamed in the editor: the caption follows at once, before any Apply.
    recorder_.editor = [&](dialogs::CSkinnedDialog& dialog) {
        auto& editor = dynamic_cast<macro::CDlgMacroSet&>(dialog);
        editor.show();
        editor.NameEdit()->setText(QStringLiteral("Crouch"));
        return editor.Save() ? 1 : 2;
    };
    MenuOperation(1, mainwindow::kListEdit);
    ASSERT_EQ(Macros()->Text(1), QStringLiteral("Crouch"));
    EXPECT_EQ(button5->GetCaption(), QStringLiteral("Crouch"));

    // Renamed behind the window's back (another window, a restored file):
    // switching the list tab shows the file's names on the buttons too.
    ASSERT_TRUE(WriteMacroProfile(platform::MacroSettingsPath(), 1, u"Prone", BodyWith(21), 0, 1));
    Click(Control(layout::kAdvance, layout::kRecoilTab));
    EXPECT_EQ(button5->GetCaption(), QStringLiteral("Prone"));
    ASSERT_TRUE(WriteMacroProfile(platform::MacroSettingsPath(), 1, u"Crawl", BodyWith(21), 0, 1));
    Click(Control(layout::kAdvance, layout::kMacroTab));
    EXPECT_EQ(button5->GetCaption(), QStringLiteral("Crawl"));
}

TEST_F(ListPanelTest, TheListLooksTheSameAfterALanguageSwitchAsAfterARestartInThatLanguage) {
    // Traditional Chinese at the first start; the user switches to English
    // and applies, then starts again.
    OpenWith({u"Reload", u"Jump"});
    // The test environment starts with language 2. It is switched to 1 and the list is grabbed.
    // Apply stores the language, and the window reopened in it must draw the same image.
    ASSERT_EQ(W().Live().languageId, 2);
    W().Live().languageId = 1;
    W().ChangeLanguage();
    const QImage switched = Macros()->grab().toImage();
    Click(MainButton(layout::kApply));
    window_.reset();
    Open().show();
    ASSERT_EQ(W().Live().languageId, 1);
    EXPECT_EQ(Macros()->grab().toImage(), switched);
}

TEST_F(ListPanelTest, TabsShowOneListAtATime) {
    OpenWith({u"A"});
    auto* recoils = W().findChild<CListBoxMacroName*>(QStringLiteral("RecoilList"));
    ASSERT_NE(recoils, nullptr);
    EXPECT_TRUE(Macros()->isVisible());
    EXPECT_FALSE(recoils->isVisible());
    // The recoil list holds 8 presets even when the macro file is empty.
    EXPECT_EQ(recoils->Count(), 8);  // the presets
    Click(Control(layout::kAdvance, layout::kRecoilTab));
    EXPECT_FALSE(Macros()->isVisible());
    EXPECT_TRUE(recoils->isVisible());
    // The pressed tab stays latched and the other does not.
    EXPECT_TRUE(Control(layout::kAdvance, layout::kRecoilTab)->IsLatched());
    EXPECT_FALSE(Control(layout::kAdvance, layout::kMacroTab)->IsLatched());
}

}  // namespace

namespace {

// ---- Picking a macro for a button --------------------------------------------------------------

class SelectMacroTest : public ListPanelTest {
public:
    // Runs the selection dialog as the user would: it shows, then `pick`
    // (a row, or -1 to keep the preselection) and OK or cancel.
    void Answer(int pick, bool confirm) {
        // The callback runs the dialog: it shows it and records the selection and row count shown.
        // It optionally clicks row `pick` and waits for the dialog to report it, then clicks OK or
        // Cancel and returns the dialog's result.
        recorder_.select = [this, pick, confirm](dialogs::CSelProfileDlg& d) {
            d.show();
            shownSelection = d.List()->GetCurSel();
            shownRows = d.List()->GetCount();
            if (pick >= 0) {
                QTest::mouseClick(d.List()->viewport(), Qt::LeftButton, Qt::NoModifier, d.List()->ItemRect(pick).center());
                // The list reports the row through the dialog's message queue.
                EXPECT_TRUE(QTest::qWaitFor([&] { return d.Chosen() == pick; }, 2000));
            }
            QTest::mouseClick(confirm ? d.ConfirmButton() : d.CancelButton(), Qt::LeftButton);
            return d.result();
        };
    }
    void AssignMacro(int button, int number) {
        ButtonRecord& b = W().CurrentProfile().buttons[static_cast<std::size_t>(button)];
        b.function = 166;
        b.profileNumber = number;
    }
    // No shown dialog reports -2 or -1, so these values mean the dialog never ran.
    int shownSelection = -2;
    int shownRows = -1;
};

TEST_F(SelectMacroTest, OkAssignsThePickedMacroWithItsRepeatValues) {
    // The window takes the repeat values from its library, which read them
    // from the file when it opened.
    ASSERT_TRUE(RewriteFile(platform::MacroSettingsPath(), ProfileKind::Macro,
                            std::vector<ProfileFileRow>{{0, u"A", BodyWith(20), 0, 1}, {1, u"B", BodyWith(21), 0, 1},
                                                        {2, u"C", BodyWith(5), 2, 7}}));
    Open().show();
    Answer(2, true);
    // Button record 4 gets macro number 2 with C's repeat values, 2 and 7. Assignment(2) is 5,
    // which is record 4 + 1.
    EXPECT_TRUE(W().SelectMacro(4));
    const ButtonRecord& b = W().CurrentProfile().buttons[4];
    EXPECT_EQ(shownSelection, 0);  // a button without a macro shows the first row chosen
    EXPECT_EQ(b.function, 166);
    EXPECT_EQ(b.profileNumber, 2);
    EXPECT_EQ(b.repeatType, 2);
    EXPECT_EQ(b.repeatCount, 7);
    EXPECT_EQ(Macros()->Assignment(2), 5);

    // Cancel changes nothing.
    Answer(0, false);
    EXPECT_FALSE(W().SelectMacro(4));
    EXPECT_EQ(W().CurrentProfile().buttons[4].profileNumber, 2);
}

TEST_F(SelectMacroTest, TheDialogShowsTheButtonsOwnMacroChosen) {
    // List positions 0, 1, 2 hold profile numbers 5, 2, 7.
    ASSERT_TRUE(RewriteFile(platform::MacroSettingsPath(), ProfileKind::Macro,
                            std::vector<ProfileFileRow>{{5, u"A", {}, 0, 1}, {2, u"B", {}, 0, 1}, {7, u"C", {}, 0, 1}}));
    Open().show();
    // Button record 1 plays number 2, which sits at list position 1.
    AssignMacro(1, 2);
    Answer(-1, true);
    EXPECT_TRUE(W().SelectMacro(1));
    EXPECT_EQ(shownSelection, 1);
    EXPECT_EQ(W().CurrentProfile().buttons[1].profileNumber, 2);

    // A damaged number shows as number 0; cancelling leaves the record as
    // it was, confirming repairs it to the chosen macro.
    AssignMacro(1, 150);
    Answer(-1, false);
    EXPECT_FALSE(W().SelectMacro(1));
    EXPECT_EQ(W().CurrentProfile().buttons[1].profileNumber, 150);
    EXPECT_EQ(shownSelection, 0);
    Answer(-1, true);
    EXPECT_TRUE(W().SelectMacro(1));
    // Confirming with row 0 still chosen gives its number, 5.
    EXPECT_EQ(W().CurrentProfile().buttons[1].profileNumber, 5);
}

TEST_F(SelectMacroTest, AFifthButtonWithABodyIsRefused) {
    OpenWith({u"A", u"B"});
    // Records 0 to 2 play macro 0 and record 3 a recoil pattern, so four buttons have a body.
    for (int button : {0, 1, 2}) AssignMacro(button, 0);
    W().CurrentProfile().buttons[3].function = 167;  // a recoil pattern counts too
    Answer(1, true);
    // Record 5 would be a fifth, so it is refused with warning 17 before the dialog opens, and
    // shownRows stays -1.
    EXPECT_FALSE(W().SelectMacro(5));
    EXPECT_EQ(recorder_.warnings, std::vector<int>{17});
    EXPECT_EQ(shownRows, -1);  // the dialog never opened
    // Choosing again for a button that holds a macro is allowed.
    EXPECT_TRUE(W().SelectMacro(2));
    EXPECT_EQ(W().CurrentProfile().buttons[2].profileNumber, 1);
}

TEST_F(SelectMacroTest, WithNoMacrosOkAssignsNothing) {
    // With an empty list, the dialog shows 0 rows and OK assigns nothing.
    OpenWith({});
    Answer(-1, true);
    EXPECT_FALSE(W().SelectMacro(3));
    EXPECT_EQ(shownRows, 0);
    EXPECT_NE(W().CurrentProfile().buttons[3].function, 166);
}

}  // namespace

namespace {

// ---- The recoil list ---------------------------------------------------------------------------

class RecoilListTest : public ListPanelTest {
public:
    CListBoxMacroName* Recoils() { return W().findChild<CListBoxMacroName*>(QStringLiteral("RecoilList")); }
    std::vector<QString> RecoilNames() {
        std::vector<QString> names;
        for (int i = 0; i < Recoils()->Count(); ++i) names.push_back(Recoils()->Text(i));
        return names;
    }
};

// Deleting presets at rows 0 and 7 does nothing, and 8 rows remain.
TEST_F(RecoilListTest, PresetsStayAndOwnPatternsGoAndComeThroughTheirFiles) {
    OpenWith({});
    Click(Control(layout::kAdvance, layout::kRecoilTab));
    ASSERT_EQ(Recoils()->Count(), 8);
    for (int preset : {0, 7}) MenuOperation(preset, mainwindow::kListDelete);
    EXPECT_EQ(Recoils()->Count(), 8);

    // A pattern of the user's own, exported and imported back.
    const std::string exchange = env_.Base() + "/home/spray.mmac";
    MacroBody body;
    // The own pattern's body holds a pull event at index 4.
    body.events[4] = MacroEvent{kMacroCodePull, 0, 0x3210};
    ASSERT_TRUE(WriteRecoilProfile(exchange, kExchangeSection, u"Spray", body, 1, 0, 0));
    recorder_.chosenFile = QString::fromStdString(exchange);
    Click(Control(layout::kAdvance, layout::kImportEntry));
    EXPECT_EQ(recorder_.fileDialogs.back(), mainwindow::FileDialog::ImportRecoil);
    ASSERT_EQ(Recoils()->Count(), 9);
    EXPECT_EQ(RecoilNames().back(), QStringLiteral("Spray"));
    // Importing the same file again gives the name "Spray-1".
    Click(Control(layout::kAdvance, layout::kImportEntry));
    EXPECT_EQ(RecoilNames().back(), QStringLiteral("Spray-1"));

    const std::string out = env_.Base() + "/home/out.mmac";
    recorder_.chosenFile = QString::fromStdString(out);
    // Exporting row 8 writes the name, and -1 as BulletNum in the file's BulletProfile section.
    MenuOperation(8, mainwindow::kListExport);
    EXPECT_EQ(ReadRecoilProfile(out, kExchangeSection).name, u"Spray");
    EXPECT_EQ(platform::ini::File::Load(out).GetInt("BulletProfile", "BulletNum", 0), -1);

    // Deleting row 8 (Spray) leaves Spray-1 as the last of 9 rows.
    MenuOperation(8, mainwindow::kListDelete);
    EXPECT_EQ(RecoilNames().back(), QStringLiteral("Spray-1"));
    EXPECT_EQ(Recoils()->Count(), 9);
}

TEST_F(RecoilListTest, APatternAssignedInAnotherProfileIsNotDeleted) {
    SettingsRecord s = DefaultSettingsRecord();
    ValidateSettings(s);
    // Three profiles with profile 0 current. Profile 2's button record 6 plays pattern number 8
    // (function 167).
    s.profileCount = 3;
    s.currentProfile = s.activeProfile = 0;
    s.profiles[2].buttons[6].function = 167;
    s.profiles[2].buttons[6].profileNumber = 8;
    ASSERT_TRUE(WriteSettings(s, platform::MainSettingsPath()));
    MacroBody body;
    body.events[4] = MacroEvent{kMacroCodePull, 0, 0x3210};
    // The recoil file holds the presets plus an own pattern at number 8, added to the file's list.
    ASSERT_TRUE(WriteAllPresets(platform::RecoilSettingsPath()));
    ASSERT_TRUE(WriteRecoilProfile(platform::RecoilSettingsPath(), 8, u"Own", body, 1, 0, 0));
    ASSERT_TRUE(AppendToList(platform::RecoilSettingsPath(), 8));
    OpenWith({});
    Click(Control(layout::kAdvance, layout::kRecoilTab));
    ASSERT_EQ(Recoils()->Count(), 9);
    MenuOperation(8, mainwindow::kListDelete);
    EXPECT_EQ(recorder_.warnings, std::vector<int>{18});
    EXPECT_EQ(Recoils()->Count(), 9);
    // Number 8 stays taken, so the first free number is 9.
    EXPECT_EQ(W().Library().FirstFreeNumber(ProfileKind::Recoil), 9);
}

TEST_F(RecoilListTest, PickingAPatternKeepsTheButtonsRepeatValues) {
    OpenWith({});
    ButtonRecord& b = W().CurrentProfile().buttons[4];
    // The repeat values are set on button record 4 before the pick.
    b.repeatType = 1;
    b.repeatCount = 3;
    recorder_.select = [](dialogs::CSelProfileDlg& d) {
        d.show();
        QTest::mouseClick(d.List()->viewport(), Qt::LeftButton, Qt::NoModifier, d.List()->ItemRect(6).center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.Chosen() == 6; }, 2000));
        QTest::mouseClick(d.ConfirmButton(), Qt::LeftButton);
        return d.result();
    };
    // Picking row 6 sets function 167 and number 6 but keeps the button's repeat values 1 and 3.
    // Assignment(6) is record 4 + 1 = 5.
    EXPECT_TRUE(W().SelectEntry(ProfileKind::Recoil, 4));
    EXPECT_EQ(b.function, 167);
    EXPECT_EQ(b.profileNumber, 6);
    EXPECT_EQ(b.repeatType, 1);
    EXPECT_EQ(b.repeatCount, 3);
    EXPECT_EQ(Recoils()->Assignment(6), 5);
}

}  // namespace

namespace {

// ---- Opening the macro editor from the list ------------------------------------------------------

TEST_F(ListPanelTest, NewAndEditOpenTheEditorAndASavedMacroJoinsTheList) {
    // Default names are made of the language's word for a macro, known once
    // a window has chosen its language.
    Open();
    // Function text 144 is the language's word for a macro, known after Open() has chosen the
    // language.
    const QString word = QString::fromStdString(skin::LookupFunctionText(144));
    ASSERT_FALSE(word.isEmpty());
    // Reopening rewrites the file with "word 1" at number 0 and Jump at number 1.
    OpenWith({dialogs::ToStoreText(word + QStringLiteral(" 1")), u"Jump"});
    struct Opened {
        bool isNew;
        int number;
        QString name;
    };
    std::vector<Opened> opened;
    recorder_.editor = [&](dialogs::CSkinnedDialog& dialog) {
        auto& editor = dynamic_cast<macro::CDlgMacroSet&>(dialog);
        editor.show();
        opened.push_back({editor.IsNew(), editor.ProfileNumber(), editor.NameEdit()->text()});
        // When editing, the callback closes without saving. New entries are renamed Crouch and
        // saved.
        if (!editor.IsNew()) return 2;  // closed without saving
        editor.NameEdit()->setText(QStringLiteral("Crouch"));
        return editor.Save() ? 1 : 2;
    };
    Click(Control(layout::kAdvance, layout::kNewEntry));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].isNew);
    // The new editor opens on the first free number, 2, with the name word + " 2".
    EXPECT_EQ(opened[0].number, 2);
    EXPECT_EQ(opened[0].name, word + QStringLiteral(" 2"));
    ASSERT_EQ(Macros()->Count(), 3);
    EXPECT_EQ(Macros()->Text(2), QStringLiteral("Crouch"));

    MenuOperation(1, mainwindow::kListEdit);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_FALSE(opened[1].isNew);
    EXPECT_EQ(opened[1].name, QStringLiteral("Jump"));

    // A full list refuses New with warning 13, and no editor opens.
    std::vector<std::u16string> hundred(100, u"M");
    OpenWith(hundred);
    Click(Control(layout::kAdvance, layout::kNewEntry));
    EXPECT_EQ(recorder_.warnings, std::vector<int>{13});
    EXPECT_EQ(opened.size(), 2u);
}

}  // namespace

namespace {

TEST_F(RecoilListTest, NewAndEditOpenTheRecoilEditor) {
    OpenWith({});
    Click(Control(layout::kAdvance, layout::kRecoilTab));
    std::vector<std::string> opened;
    recorder_.editor = [&](dialogs::CSkinnedDialog& dialog) {
        // A pointer cast makes a wrong dialog fail the expectation rather than throw.
        auto* editor = dynamic_cast<recoil::CDlgPressureGunSet*>(&dialog);
        EXPECT_NE(editor, nullptr);
        if (!editor) return 2;
        opened.push_back(editor->objectName().toStdString());
        editor->show();
        return editor->Save() ? 1 : 2;
    };
    Click(Control(layout::kAdvance, layout::kNewEntry));
    ASSERT_EQ(opened.size(), 1u);
    // The new pattern joins the list after the presets, under the first free number.
    ASSERT_EQ(Recoils()->Count(), 9);
    // The new pattern takes section 8, after presets 0 to 7, and is named with function text 145
    // plus " 1".
    EXPECT_EQ(W().Library().Recoils().back().section, 8);
    EXPECT_EQ(Recoils()->Text(8), QString::fromStdString(skin::LookupFunctionText(145)) + QStringLiteral(" 1"));
}

}  // namespace
