// The buttons page in the real window on the offscreen platform: the
// function menu and the assignment rules, and the captions of the rows.
#include <QTest>

#include "controls/bitmap_btn.h"
#include "controls/btn_menu.h"
#include "macro/sel_macro_dlg.h"
#include "mainwindow/pages/buttons_page.h"
#include "skin/language.h"
#include "store/macro_files.h"
#include "window_fixture.h"

namespace {

using mainwindow::ButtonsPage;

// Tests drive the buttons page of the real window, one row at a time. OpenPage shows the window
// and requires the buttons page to be current before anything else runs. Choose opens a row's
// function menu through the page and picks an item, plus a submenu entry where given, from the
// menu of that row's function button. Record then reads the row's ButtonRecord from the current
// profile, so a test can compare what was stored with the caption the button shows. TearDown
// closes any button menu still open, so one test's menu does not carry into the next.
class ButtonsPageTest : public mwtest::WindowTest {
public:
    void OpenPage() {
        Open().show();
        ASSERT_EQ(W().CurrentPage(), mainwindow::kPageButtons);
    }
    ButtonsPage& Page() { return *static_cast<ButtonsPage*>(W().Page(mainwindow::kPageButtons)); }
    // The user opens row `row`'s function menu and chooses `item` (with the
    // submenu entry `sub` for the three submenus).
    void Choose(int row, std::uint32_t item, std::uint32_t sub = 0) {
        Page().OpenFunctionMenu(row);
        ChooseFromMenuOf(FunctionButton(row), item, sub);
    }
    ButtonRecord& Record(int row) { return W().CurrentProfile().buttons[static_cast<std::size_t>(row)]; }
    // Row r's function button is control 1 + r of the mouse layout, so row 0 is control 1.
    controls::CBitmapBtn* FunctionButton(int row) { return Control(mainwindow::layout::kMouse, 1 + row); }
    static QString Text(std::uint32_t code) { return QString::fromStdString(skin::LookupFunctionText(code)); }
    void TearDown() override { controls::CBtnMenu::CloseCurrent(); }
};

TEST_F(ButtonsPageTest, OneButtonAlwaysKeepsTheLeftClick) {
    OpenPage();
    // Precondition for the rule under test: row 0 is the only row holding code 160.
    ASSERT_EQ(Record(0).function, 160);
    for (int i = 1; i < kButtons; ++i) ASSERT_NE(Record(i).function, 160);
    // Moving the only 160 away is refused with warning 11 and leaves the record unchanged.
    Choose(0, 163);
    EXPECT_EQ(recorder_.warnings, std::vector<int>{11});
    EXPECT_EQ(Record(0).function, 160);
    Choose(0, 160);  // choosing it again is allowed
    EXPECT_EQ(recorder_.warnings.size(), 1u);
    // Once another button clicks, the first may change.
    Choose(2, 160);
    Choose(0, 163);
    EXPECT_EQ(Record(0).function, 163);
    EXPECT_EQ(Record(2).function, 160);
    EXPECT_EQ(FunctionButton(0)->GetCaption(), Text(163));
}

TEST_F(ButtonsPageTest, SubmenuEntriesAreStoredAsTheirOwnCodes) {
    OpenPage();
    struct Case {
        std::uint32_t item, sub;
        std::uint8_t stored;
    };
    // For the three submenu items the chosen entry's code is stored, not the item; item 171 has no
    // submenu, so with sub 0 the item itself is stored.
    for (const Case c : {Case{168, 176, 176}, Case{169, 199, 199}, Case{170, 208, 208}, Case{171, 0, 171}}) {
        Choose(3, c.item, c.sub);
        EXPECT_EQ(Record(3).function, c.stored);
        EXPECT_EQ(FunctionButton(3)->GetCaption(), Text(c.stored));
    }
}

TEST_F(ButtonsPageTest, ABuiltInFunctionClearsAFormerMacro) {
    OpenPage();
    ButtonRecord& r = Record(4);
    // Fills in every macro field and one event, so the checks below can show that choosing 161
    // resets all of them to zero or empty.
    r.function = 166;
    r.profileNumber = 3;
    r.repeatType = 2;
    r.repeatCount = 5;
    r.eventCount = 2;
    r.body.events[0] = MacroEvent{0x81, 0, 1};
    Choose(4, 161);
    EXPECT_EQ(r.function, 161);
    EXPECT_EQ(r.profileNumber, 0);
    EXPECT_EQ(r.repeatType, 0);
    EXPECT_EQ(r.repeatCount, 0);
    EXPECT_EQ(r.eventCount, 0);
    EXPECT_EQ(r.body, MacroBody{});
}

TEST_F(ButtonsPageTest, MacroChoiceRunsTheSelectionAndTheRowShowsTheMacrosName) {
    ASSERT_TRUE(RewriteFile(platform::MacroSettingsPath(), ProfileKind::Macro,
                            std::vector<ProfileFileRow>{{0, u"Reload", {}, 1, 3}, {1, u"", {}, 0, 1}}));
    OpenPage();
    // The dialog is confirmed as shown, with no row picked first; the check below expects macro
    // number 0 to result.
    recorder_.select = [](dialogs::CSelProfileDlg& d) {
        d.show();
        QTest::mouseClick(d.ConfirmButton(), Qt::LeftButton);
        return d.result();
    };
    Choose(5, 166);
    EXPECT_EQ(Record(5).function, 166);
    EXPECT_EQ(Record(5).profileNumber, 0);
    EXPECT_EQ(FunctionButton(5)->GetCaption(), QStringLiteral("Reload"));
    // A macro without a name shows the word and its number; none, the word.
    Record(5).profileNumber = 1;
    W().RefreshCurrentProfile();
    EXPECT_EQ(FunctionButton(5)->GetCaption(), Text(144) + QStringLiteral(" 1"));
    Record(5).profileNumber = -1;
    W().RefreshCurrentProfile();
    EXPECT_EQ(FunctionButton(5)->GetCaption(), Text(144));
}

TEST_F(ButtonsPageTest, ALongMacroNameEndsBeforeTheChevron) {
    ASSERT_TRUE(RewriteFile(platform::MacroSettingsPath(), ProfileKind::Macro,
                            std::vector<ProfileFileRow>{{0, u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", {}, 0, 1}}));
    OpenPage();
    Record(4).function = 166;
    Record(4).profileNumber = 0;
    W().RefreshCurrentProfile();
    ASSERT_TRUE(FunctionButton(4)->GetCaption().startsWith(QStringLiteral("WWWW")));
    EXPECT_TRUE(mwtest::CaptionClearOfChevron(*FunctionButton(4)));
}

TEST_F(ButtonsPageTest, FunctionButtonTogglesItsMenu) {
    OpenPage();
    // The first click opens the menu and selects row 2; the second click on the same button closes
    // it.
    Click(FunctionButton(2));
    ASSERT_NE(controls::CBtnMenu::Current(), nullptr);
    EXPECT_EQ(Page().SelectedRow(), 2);
    Click(FunctionButton(2));
    EXPECT_EQ(controls::CBtnMenu::Current(), nullptr);
}

}  // namespace
