// The performance page in the real window on the offscreen platform: the
// levels (hover, colour dialog, value menu), the report rate, the repairs,
// the level reported by the mouse, and the pointer settings.
#include <QTest>

#include "controls/btn_menu.h"
#include "mainwindow/pages/page_support.h"
#include "mainwindow/pages/performance_page.h"
#include "window_fixture.h"

namespace {

using mainwindow::LayoutRect;
using mainwindow::PerformancePage;
namespace layout = mainwindow::layout;

// Fixture that drives the real main window on the performance page. Control rectangles are looked
// up from the layout rather than hard-coded, and the open value menu is reached through the static
// CBtnMenu::Current, so it would outlive a test unless TearDown closes it.
class PerformancePageTest : public mwtest::WindowTest {
public:
    // The window on the performance page, shown.
    void OpenPage() {
        // The ASSERT_EQ below is a fatal gtest assertion inside a helper, so on failure it returns
        // only from OpenPage; the calling test goes on unless it checks for that itself.
        Open().show();
        Click(MainButton(layout::kTabPerformance));
        ASSERT_EQ(W().CurrentPage(), mainwindow::kPagePerformance);
    }
    // The static_cast relies on the page stored under kPagePerformance being a PerformancePage.
    PerformancePage& Page() { return *static_cast<PerformancePage*>(W().Page(mainwindow::kPagePerformance)); }
    // Both rectangles come from the kSensitivity layout, keyed by the level's key number turned
    // into a string: LevelColour keys the colour box and LevelButton keys the label.
    static QRect ColourBox(int level) { return LayoutRect(layout::kSensitivity, std::to_string(layout::LevelColour(level))); }
    static QRect Label(int level) { return LayoutRect(layout::kSensitivity, std::to_string(layout::LevelButton(level))); }
    // A click as a hand makes it: pressed and released again.
    void ClickAt(const QPoint& at) { QTest::mouseClick(&W(), Qt::LeftButton, Qt::NoModifier, at); }
    // A plain pointer move, with no button held.
    void Move(const QPoint& at) {
        // With a button held, the move would be a drag rather than a hover, so the helper refuses
        // to run.
        ASSERT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton);
        QTest::mouseMove(&W(), at);
    }
    // A value menu counts as open exactly when the static Current pointer is non-null.
    static bool MenuOpen() { return controls::CBtnMenu::Current() != nullptr; }
    void ChooseMenuItem(int item) {
        // The choice always goes through the LevelButton(0) control, whichever level's label
        // opened the menu.
        ChooseFromMenuOf(Control(layout::kSensitivity, layout::LevelButton(0)), static_cast<std::uint32_t>(item));
    }
    void TearDown() override { controls::CBtnMenu::CloseCurrent(); }
    // The current level's label is written in white, the others in grey.
    bool LabelHighlighted(int level) {
        // Grabs only the label's rectangle and returns true at the first pixel whose red, green
        // and blue are all above 200. A label counts as highlighted if any near-white pixel is
        // found.
        const QImage shot = W().grab(Label(level)).toImage();
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qRed(shot.pixel(x, y)) > 200 && qGreen(shot.pixel(x, y)) > 200 && qBlue(shot.pixel(x, y)) > 200) return true;
        return false;
    }
};

TEST_F(PerformancePageTest, SwitchedOffLevelIsNeitherHoveredNorColoured) {
    OpenPage();
    // A level value of 0 switches level 2 off, while level 4 gets value 5.
    W().CurrentProfile().levelValues[2] = 0;
    W().CurrentProfile().levelValues[4] = 5;

    // Hovering a switched-off level reports -1, and clicking it opens no colour dialog, so no
    // caption is recorded.
    Move(ColourBox(2).center());
    EXPECT_EQ(Page().HoveredLevel(), -1);
    ClickAt(ColourBox(2).center());
    EXPECT_TRUE(recorder_.colourCaptions.empty());

    Move(ColourBox(4).center());
    EXPECT_EQ(Page().HoveredLevel(), 4);
    Move(ColourBox(2).center());
    EXPECT_EQ(Page().HoveredLevel(), -1);
    Move(ColourBox(4).center());
    EXPECT_EQ(Page().HoveredLevel(), 4);
    // Straight off the window: no move inside reports it, the frame goes.
    QEvent leave(QEvent::Leave);
    // QTest moves always land inside the window, so leaving it is simulated by sending a Leave
    // event directly.
    QApplication::sendEvent(&W(), &leave);
    EXPECT_EQ(Page().HoveredLevel(), -1);
    Move(ColourBox(4).center());
    ClickAt(ColourBox(4).center());
    ASSERT_EQ(recorder_.colourCaptions.size(), 1u);
    // The dialog's caption is built from the level's value; value 5 gives "4000 DPI: ".
    EXPECT_EQ(recorder_.colourCaptions[0], QStringLiteral("4000 DPI: "));
    // The dialog starts from the colour already stored for the level.
    EXPECT_EQ(recorder_.colourStarts[0], static_cast<std::uint32_t>(W().CurrentProfile().levelColors[4]));
}

TEST_F(PerformancePageTest, ColourDialogStoresOnlyAConfirmedColour) {
    OpenPage();
    const auto before = W().CurrentProfile().levelColors;
    // The user picks a colour, then leaves by the close button.
    recorder_.colour = [](dialogs::CColorDlg& d) {
        d.pickedColour = 0x123456;
        return 2;
    };
    ClickAt(ColourBox(1).center());
    // A return value other than kConfirmed must leave every level colour unchanged, even though
    // pickedColour was set.
    EXPECT_EQ(W().CurrentProfile().levelColors, before);

    recorder_.colour = [](dialogs::CColorDlg& d) {
        d.pickedColour = 0x00FF8040;
        return dialogs::CColorDlg::kConfirmed;
    };
    ClickAt(ColourBox(1).center());
    auto expected = before;
    expected[1] = 0x00FF8040;
    EXPECT_EQ(W().CurrentProfile().levelColors, expected);
    EXPECT_EQ(W().Saved().profiles[0].levelColors, before);  // nothing written before Apply
}

TEST_F(PerformancePageTest, OnlyTheCurrentLevelsLabelOpensTheValueMenu) {
    OpenPage();
    // Level 3 is made current by writing the profile directly, without going through the slider.
    W().CurrentProfile().currentLevel = 3;
    // The label of a level that is not current opens no menu.
    ClickAt(Label(1).center());
    EXPECT_FALSE(MenuOpen());
    ClickAt(Label(3).center());
    EXPECT_TRUE(MenuOpen());
    // A press while the menu is open only closes it.
    ClickAt(Label(3).center());
    EXPECT_FALSE(MenuOpen());
}

TEST_F(PerformancePageTest, ValueMenuEditsTheCurrentLevelAndXSwitchesItOff) {
    OpenPage();
    W().CurrentProfile().currentLevel = 5;
    ClickAt(Label(5).center());
    ASSERT_TRUE(MenuOpen());
    // Choosing item 4 stores value 4 into the current level, 5, and closes the menu.
    ChooseMenuItem(4);
    EXPECT_FALSE(MenuOpen());
    EXPECT_EQ(W().CurrentProfile().levelValues[5], 4);
    EXPECT_EQ(mainwindow::LevelText(4), QStringLiteral("3000"));

    // Opened again, the menu marks the value the level has now.
    for (int value : {4, 6}) {
        SCOPED_TRACE(value);
        W().CurrentProfile().levelValues[5] = value;
        ClickAt(Label(5).center());
        ASSERT_TRUE(MenuOpen());
        const controls::CBtnMenu* menu = controls::CBtnMenu::Current();
        // The highlighted row index is the level's value shifted down by kLevelValueFirst; for
        // example, value 6 gives row 6 - kLevelValueFirst.
        EXPECT_EQ(menu->Highlighted(), value - mainwindow::kLevelValueFirst);
        int marked = 0;
        // Exactly one row may be latched, and its caption must be the text of the stored value.
        for (const controls::CBitmapListBtn* row : menu->Rows()) {
            if (!row->IsLatched()) continue;
            ++marked;
            EXPECT_EQ(row->GetCaption(), mainwindow::LevelText(value));
        }
        EXPECT_EQ(marked, 1);
        // The menu is closed before the next pass, because a click while it is open would only
        // close it.
        controls::CBtnMenu::CloseCurrent();
    }

    // Item kLevelValueFirst stores 0, the value that switches the level off.
    ChooseMenuItem(mainwindow::kLevelValueFirst);
    EXPECT_EQ(W().CurrentProfile().levelValues[5], 0);
    EXPECT_EQ(mainwindow::LevelText(0), QStringLiteral("X"));
    // Switched off, the level's colour box opens nothing any more.
    ClickAt(ColourBox(5).center());
    EXPECT_TRUE(recorder_.colourCaptions.empty());
}

// The page is opened by hand, not by OpenPage, so the damaged values are in place before the first
// switch to the page. That switch turns pollingRate 4 into 2 and currentLevel 7 into 3.
TEST_F(PerformancePageTest, DamagedLevelAndRateAreRepairedOnTheFirstPageSwitch) {
    Open().show();
    W().CurrentProfile().pollingRate = 4;
    W().CurrentProfile().currentLevel = 7;
    Click(MainButton(layout::kTabPerformance));
    EXPECT_EQ(W().CurrentProfile().pollingRate, 2);
    EXPECT_EQ(W().CurrentProfile().currentLevel, 3);
}

TEST_F(PerformancePageTest, LevelAndRateSlidersStoreWhatTheyShow) {
    OpenPage();
    // Sends position 6 to slider 10005 as if the user had dragged it; the page stores that
    // position as currentLevel.
    SendTo(Slider(10005), controls::kSliderMsg, 6, 10005);
    EXPECT_EQ(W().CurrentProfile().currentLevel, 6);  // level 7 is in use
    SendTo(Slider(10006), controls::kSliderMsg, 3, 10006);
    EXPECT_EQ(W().CurrentProfile().pollingRate, 3);
    // Rate 3 is reported as 1000.
    EXPECT_EQ(mainwindow::ReportRate(3), 1000);
    // The label of level 7 now opens the menu.
    ClickAt(Label(6).center());
    EXPECT_TRUE(MenuOpen());
}

TEST_F(PerformancePageTest, LevelFromTheMouseMovesTheSliderForAnyProfile) {
    OpenPage();
    ASSERT_EQ(W().Live().currentProfile, 0);
    W().CurrentProfile().currentLevel = 1;
    Click(MainButton(layout::kTabPerformance));
    // The message names profile 2 and level 4. Only profile 2 stores level 4 and the shown profile
    // keeps level 1, yet the slider moves to 4 while label 4 stays grey.
    W().OnMessage(messages::kLevelChanged, 2, 4);
    EXPECT_EQ(W().Live().profiles[2].currentLevel, 4);
    EXPECT_EQ(W().CurrentProfile().currentLevel, 1);
    EXPECT_EQ(Slider(10005)->GetPos(), 4);
    EXPECT_FALSE(LabelHighlighted(4));

    // For the profile shown, the highlighted label goes with the knob.
    W().OnMessage(messages::kLevelChanged, 0, 5);
    EXPECT_EQ(W().CurrentProfile().currentLevel, 5);
    EXPECT_EQ(Slider(10005)->GetPos(), 5);
    EXPECT_TRUE(LabelHighlighted(5));
    EXPECT_FALSE(LabelHighlighted(4));
}

TEST_F(PerformancePageTest, TogglesFollowTheStoredValuesAndPageScrollingDisablesTheWheelSpeed) {
    OpenPage();
    // Returns the toggle button stored under the given key in the kSensitivity layout.
    auto off = [&](int key) { return Control<controls::CPngListBtn>(layout::kSensitivity, key); };
    // The "on" member of the page-scrolling pair is found by its skin control name.
    auto* scrollOn = W().findChild<controls::CPngListBtn*>(skin::ControlName(layout::kSensitivity, layout::kPageScrollOnKey));
    ASSERT_NE(scrollOn, nullptr);
    W().CurrentProfile().wheelSpeed = 7;
    // Wheel speed 7 is set both in the profile and on slider 10001, so the later checks show that
    // disabling the slider keeps its position.
    SendTo(Slider(10001), controls::kSliderMsg, 7, 10001);

    // Clicking the visible "off" button stores 1, swaps which member of the pair is shown, and
    // disables the wheel-speed slider.
    Click(off(layout::kPageScrollOff));
    EXPECT_EQ(W().CurrentProfile().pageScrolling, 1);
    EXPECT_TRUE(scrollOn->isVisible());
    EXPECT_FALSE(off(layout::kPageScrollOff)->isVisible());
    EXPECT_FALSE(Slider(10001)->isEnabled());
    EXPECT_EQ(Slider(10001)->GetPos(), 7);

    Click(off(layout::kEnhanceOff));
    EXPECT_EQ(W().CurrentProfile().pointerPrecision, 1);
    EXPECT_TRUE(off(layout::kEnhanceOn)->isVisible());

    // Leaving the page and coming back shows the member that matches.
    Click(MainButton(layout::kTabLighting));
    EXPECT_FALSE(scrollOn->isVisible());
    Click(MainButton(layout::kTabPerformance));
    EXPECT_TRUE(scrollOn->isVisible());
    EXPECT_TRUE(off(layout::kEnhanceOn)->isVisible());

    // Switching page scrolling back off re-enables slider 10001, still at 7.
    Click(scrollOn);
    EXPECT_EQ(W().CurrentProfile().pageScrolling, 0);
    EXPECT_TRUE(Slider(10001)->isEnabled());
    EXPECT_EQ(Slider(10001)->GetPos(), 7);
}

TEST_F(PerformancePageTest, EachProfileShowsItsOwnPointerSettings) {
    // The window is opened but not yet shown, so the profiles written next are in place before the
    // page is first displayed.
    Open();
    SettingsRecord& live = W().Live();
    live.profiles[0].pageScrolling = 1;
    live.profiles[0].pointerSpeed = 9;
    live.profiles[1].pageScrolling = 0;
    live.profiles[1].pointerSpeed = 2;
    live.profiles[1].pointerPrecision = 1;
    W().show();
    Click(MainButton(layout::kTabPerformance));
    auto* scrollOn = W().findChild<controls::CPngListBtn*>(skin::ControlName(layout::kSensitivity, layout::kPageScrollOnKey));
    auto* enhanceOn = Control<controls::CPngListBtn>(layout::kSensitivity, layout::kEnhanceOn);
    struct Case {
        int slot;
        bool scrollOn, enhanceOn;
        int pointer;
    };
    // Each case selects a slot, then checks the toggle members shown, whether the wheel slider is
    // enabled (the opposite of page scrolling), and slider 10000 at the slot's pointerSpeed.
    for (const Case& c : {Case{1, false, true, 2}, Case{0, true, false, 9}}) {
        SCOPED_TRACE(c.slot);
        W().Profiles().SelectSlot(c.slot);
        EXPECT_EQ(scrollOn->isVisible(), c.scrollOn);
        EXPECT_EQ(enhanceOn->isVisible(), c.enhanceOn);
        EXPECT_EQ(Slider(10001)->isEnabled(), !c.scrollOn);
        EXPECT_EQ(Slider(10000)->GetPos(), c.pointer);
    }
}

}  // namespace
