// The recoil editor and the recoil selection: columns laid out by the shot
// count, the plus and minus buttons (every click one step, held ones
// repeating), typed values corrected as keys are released, the shot-count
// menu, the presets' locked names, saving, and picking a pattern.
#include <QFile>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <string>
#include <vector>

#include "controls/bitmap_btn.h"
#include "controls/btn_menu.h"
#include "controls/clr_edit.h"
#include "controls/list_box_ex.h"
#include "recoil/dlg_pressure_gun_set.h"
#include "recoil/sel_pressure_gun_dlg.h"
#include "store/macro_files.h"
#include "tests/controls/widget_test_support.h"

using namespace testsupport;
using controls::CBitmapBtn;
using controls::CClrEdit;
using recoil::CDlgPressureGunSet;
using recoil::Shot;
using recoil::ShotValue;
using Row = CDlgPressureGunSet::StepRow;

namespace {

// Returns an empty string when the file cannot be opened; SetUp asserts on that so a missing
// layout fails at once.
std::string ReadText(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// The program's own English layout with plain pictures of the right sizes.
class RecoilEditorTest : public SkinFixture {
protected:
    void SetUp() override {
        SkinFixture::SetUp();
        const std::string layout = ReadText(FENNIMO_SOURCE_DIR "/data/Lan/skin_En.ini");
        ASSERT_FALSE(layout.empty());
        WriteLayout(layout);
        const QColor states[4] = {QColor(20, 24, 32), QColor(40, 60, 80), QColor(10, 90, 110), QColor(60, 60, 60)};
        const char* names[4] = {"main", "over", "down", "disabled"};
        for (int i = 0; i < 4; ++i) {
            // One solid picture per button state for both dialogs, sized to the editor and the
            // selection window.
            SavePicture(std::string("skins/recoil_") + names[i] + ".png", Solid(1169, 700, states[i]));
            SavePicture(std::string("skins/select_") + names[i] + ".png", Solid(440, 552, states[i]));
        }
        SavePicture("skins/macro_mask.bmp", Solid(1169, 700, Qt::black));
        SavePicture("skins/recoil_pattern.png", Solid(112, 112, Qt::gray));
        SavePicture("skins/recoil_shot.png", Solid(32, 44, Qt::red));
        SavePicture("skins/Menu/PressureGun_menu_normal.jpg", Solid(104, 72, QColor(20, 26, 34)));
        SavePicture("skins/Menu/PressureGun_menu_over.jpg", Solid(104, 72, QColor(0, 120, 140)));
        file_ = Folder() + "PressureGun.ini";
        // The presets fill the list first, so the pattern AddPattern appends lands at position 8.
        ASSERT_TRUE(WriteAllPresets(file_));
    }

    // Lists a pattern of its own after the presets, at position 8.
    void AddPattern(int section, const std::u16string& name, const std::vector<Shot>& shots, int storedCount,
                    int repeatType = 0, int repeatCount = 0) {
        // storedCount is written as given, even when it disagrees with the number of shots; -1
        // makes the editor count them from the body.
        ASSERT_TRUE(WriteRecoilProfile(file_, section, name, recoil::EncodeShots(section, shots), storedCount,
                                       repeatType, repeatCount));
        ASSERT_TRUE(AppendToList(file_, section));
    }

    // An editor opened at `position` and shown.
    std::unique_ptr<CDlgPressureGunSet> Open(int position, int newNumber = -1, const QString& newName = {}) {
        auto editor = std::make_unique<CDlgPressureGunSet>(nullptr, file_);
        // Position -1 together with a number and a name opens a new, unsaved pattern.
        editor->Prepare(position, newNumber, newName);
        editor->show();
        Pump();
        return editor;
    }

    void Click(QWidget* button) {
        // Clicks closer together than the buttons' debounce count once.
        clock.Advance(1000);
        Press(button, QPoint(3, 3));
        Release(button, QPoint(3, 3));
        Pump();
    }

    static QString Text(const CDlgPressureGunSet& e, ShotValue v, int column) { return e.ValueEdit(v, column)->text(); }

    static void Focus(CDlgPressureGunSet& e, QWidget* edit) {
        e.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
        edit->setFocus();
        // Key clicks go to the focused widget, so typing waits up to 2 s for the edit to take
        // focus.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == edit; }, 2000));
    }

    std::string file_;
};

TEST_F(RecoilEditorTest, ColumnsAreSpreadOverTheSpanByTheShotCount) {
    struct Case {
        int count;
        int step;
    };
    // Each expected step is 390 divided by the shot count and rounded down: 390/3 = 130, 390/7 =
    // 55, 390/1 = 390, 390/8 = 48.
    for (const Case c : {Case{3, 130}, Case{7, 55}, Case{1, 390}, Case{8, 48}}) {
        SCOPED_TRACE(c.count);
        // A section of its own per count, so the patterns added in earlier iterations are not
        // overwritten.
        AddPattern(20 + c.count, u"P", std::vector<Shot>(static_cast<std::size_t>(c.count)), c.count);
        // The newest pattern is the last in the list.
        const int position = static_cast<int>(ReadProfileList(file_, ProfileKind::Recoil).size()) - 1;
        auto e = Open(position);
        ASSERT_EQ(e->ShotCount(), c.count);
        // Nine rows: the step-button rows first, then the delay, vertical and horizontal edits at
        // indexes 6 to 8.
        std::vector<QWidget*> rows[9];
        for (int col = 0; col < kMaxShots; ++col) {
            for (int r = 0; r < CDlgPressureGunSet::kStepRows; ++r) rows[r].push_back(e->StepButton(static_cast<Row>(r), col));
            rows[6].push_back(e->ValueEdit(ShotValue::Delay, col));
            rows[7].push_back(e->ValueEdit(ShotValue::Vertical, col));
            rows[8].push_back(e->ValueEdit(ShotValue::Horizontal, col));
        }
        for (const std::vector<QWidget*>& row : rows) {
            const QRect first = row[0]->geometry();
            for (int col = 0; col < kMaxShots; ++col) {
                SCOPED_TRACE(testing::Message() << row[0]->objectName().toStdString() << " column " << col);
                EXPECT_EQ(row[static_cast<std::size_t>(col)]->geometry(), first.translated(col * c.step, 0));
                // Every one of kMaxShots columns keeps its place in the grid; only the first
                // `count` are shown.
                EXPECT_EQ(row[static_cast<std::size_t>(col)]->isVisible(), col < c.count);
            }
        }
        // The first column sits where the layout puts it.
        EXPECT_EQ(rows[6][0]->geometry(), QRect(620, 260, 40, 24));
    }
}

TEST_F(RecoilEditorTest, PatternsLoadIntoTheColumns) {
    // A stored count of -1, so the shot count must come from the three shots in the body.
    AddPattern(12, u"Mine", {{250, -3, 7}, {0, -50, -50}, {999, 0, 50}}, -1);
    auto e = Open(8);
    EXPECT_EQ(e->ShotCount(), 3);  // counted from the body
    EXPECT_EQ(e->NameEdit()->text(), QString("Mine"));
    EXPECT_TRUE(e->NameEditable());
    EXPECT_EQ(e->Shots(), (std::vector<Shot>{{250, -3, 7}, {0, -50, -50}, {999, 0, 50}}));
    EXPECT_EQ(e->ShotsButton()->GetCaption(), QString("3"));
    // Columns not in use yet start from the defaults.
    EXPECT_EQ(Text(*e, ShotValue::Delay, 3), QString("100"));
    EXPECT_EQ(Text(*e, ShotValue::Horizontal, 3), QString("0"));
}

TEST_F(RecoilEditorTest, PlusAndMinusStepOnceAndStopAtTheBounds) {
    struct Case {
        Row row;
        ShotValue value;
        const char* before;
        const char* after;
    };
    // The bounds these cases pin down are vertical -50 to 0, horizontal -50 to 50 and delay 0 to
    // 999. An empty delay stepped down shows "0".
    const Case cases[] = {
        {CDlgPressureGunSet::kVerticalPlus, ShotValue::Vertical, "0", "0"},
        {CDlgPressureGunSet::kVerticalPlus, ShotValue::Vertical, "-5", "-4"},
        {CDlgPressureGunSet::kVerticalMinus, ShotValue::Vertical, "-50", "-50"},
        {CDlgPressureGunSet::kVerticalMinus, ShotValue::Vertical, "0", "-1"},
        {CDlgPressureGunSet::kHorizontalMinus, ShotValue::Horizontal, "-50", "-50"},
        {CDlgPressureGunSet::kHorizontalMinus, ShotValue::Horizontal, "0", "-1"},
        {CDlgPressureGunSet::kHorizontalPlus, ShotValue::Horizontal, "50", "50"},
        {CDlgPressureGunSet::kHorizontalPlus, ShotValue::Horizontal, "49", "50"},
        {CDlgPressureGunSet::kDelayPlus, ShotValue::Delay, "999", "999"},
        {CDlgPressureGunSet::kDelayPlus, ShotValue::Delay, "100", "101"},
        {CDlgPressureGunSet::kDelayMinus, ShotValue::Delay, "0", "0"},
        {CDlgPressureGunSet::kDelayMinus, ShotValue::Delay, "", "0"},
    };
    AddPattern(12, u"Mine", std::vector<Shot>(4), 4);
    auto e = Open(8);
    int i = 0;
    for (const Case& c : cases) {
        // Cycling through the four shown columns moves the latched button from column to column,
        // so the latch check sees it leave the previous one.
        const int column = i++ % 4;
        SCOPED_TRACE(testing::Message() << "row " << c.row << " from \"" << c.before << "\" column " << column);
        e->ValueEdit(c.value, column)->setText(QString::fromLatin1(c.before));
        Click(e->StepButton(c.row, column));
        EXPECT_EQ(Text(*e, c.value, column), QString::fromLatin1(c.after));
        // Only the pressed button of its row shows selected.
        for (int other = 0; other < kMaxShots; ++other)
            EXPECT_EQ(e->StepButton(c.row, other)->IsLatched(), other == column) << "column " << other;
    }
}

TEST_F(RecoilEditorTest, EveryClickOnPlusOrMinusIsOneStep) {
    // Clicks come through the window system as a hand makes them: quick ones
    // turn every second press into a double click.
    struct Case {
        int gapMs;  // from one press to the next
        int clicks;
    };
    // Each case starts from -20 and expects one step per click, e.g. 10 clicks 230 ms apart end at
    // -30, even when paired presses arrive as double clicks.
    const Case cases[] = {{230, 10}, {190, 3}, {640, 3}, {90, 5}};
    auto e = Open(-1, 9, "Recoil 1");
    QWindow* window = e->windowHandle();
    ASSERT_NE(window, nullptr);
    CBitmapBtn* minus = e->StepButton(CDlgPressureGunSet::kVerticalMinus, 0);
    const QPointF at = minus->mapTo(e.get(), QPointF(3, 3));
    const QPointF global = window->mapToGlobal(at);
    // The event timestamp and the fake clock advance together, and the 5 s gap between cases keeps
    // the last click of one case from pairing with the first of the next.
    int timestamp = 100000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clicks << " clicks " << c.gapMs << " ms apart");
        e->ValueEdit(ShotValue::Vertical, 0)->setText("-20");
        timestamp += 5000;
        clock.Advance(5000);
        for (int i = 0; i < c.clicks; ++i) {
            timestamp += c.gapMs;
            clock.Advance(static_cast<std::uint32_t>(c.gapMs));
            qt_handleMouseEvent(window, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {}, timestamp);
            // Release 40 ms after the press, so each press-release pair is a complete click.
            qt_handleMouseEvent(window, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease, {},
                                timestamp + 40);
        }
        Pump();
        EXPECT_EQ(Text(*e, ShotValue::Vertical, 0), QString::number(-20 - c.clicks));
    }
}

// Runs the event loop until a timer started now, due in `ms`, fires. Qt
// fires timers in the order they fall due (a coarse one at most 5 % off), so
// by then every timer due well before has fired: the later event that shows
// an earlier one did not come.
void RunTimersDueWithin(int ms) {
    bool fired = false;
    QTimer::singleShot(ms, Qt::PreciseTimer, [&] { fired = true; });
    // Fails the test instead of hanging when the event loop never reaches the timer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fired; }, 5000));
}

TEST_F(RecoilEditorTest, AHeldButtonRepeatsUntilReleased) {
    auto e = Open(-1, 9, "Recoil 1");
    CBitmapBtn* plus = e->StepButton(CDlgPressureGunSet::kDelayPlus, 0);
    // Held, the button steps on the editor's timer without any click.
    Press(plus, QPoint(3, 3));
    // At least three steps from 100 with no release, so the timer, not a click, drives them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Text(*e, ShotValue::Delay, 0).toInt() >= 103; }, 5000));
    clock.Advance(1000);
    Release(plus, QPoint(3, 3));
    const QString released = Text(*e, ShotValue::Delay, 0);
    // A step still repeating would fall due within one interval: a timer of
    // two intervals started now fires after it.
    RunTimersDueWithin(2 * CDlgPressureGunSet::kRepeatMs);
    EXPECT_EQ(Text(*e, ShotValue::Delay, 0), released);  // stopped with the release

    // Repeating runs into the bound and stays there.
    e->ValueEdit(ShotValue::Vertical, 0)->setText("-2");
    CBitmapBtn* up = e->StepButton(CDlgPressureGunSet::kVerticalPlus, 0);
    Press(up, QPoint(3, 3));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Text(*e, ShotValue::Vertical, 0) == "0"; }, 5000));
    // Two more steps fall due before a timer of three intervals fires.
    RunTimersDueWithin(3 * CDlgPressureGunSet::kRepeatMs);
    EXPECT_EQ(Text(*e, ShotValue::Vertical, 0), QString("0"));
    Release(up, QPoint(3, 3));
}

TEST_F(RecoilEditorTest, TypedValuesAreCorrectedWhenAKeyIsReleased) {
    struct Case {
        ShotValue value;
        const char* typed;
        const char* shown;
    };
    // Worked corrections: a vertical above 0 shows "0", "-007" loses its leading zeros, "-99"
    // clamps to -50, and "4-2" drops a minus that is not in first place. A lone "-" and "0999" are
    // left as typed, "5000" clamps to 999, and the delay drops the minus from "-12".
    const Case cases[] = {
        {ShotValue::Vertical, "7", "0"},       {ShotValue::Vertical, "12", "0"},
        {ShotValue::Vertical, "-0", "-0"},     {ShotValue::Vertical, "-007", "-7"},
        {ShotValue::Vertical, "-99", "-50"},   {ShotValue::Horizontal, "-70", "-50"},
        {ShotValue::Horizontal, "70", "50"},   {ShotValue::Horizontal, "4-2", "42"},
        {ShotValue::Horizontal, "-", "-"},     {ShotValue::Horizontal, "-35", "-35"},
        {ShotValue::Delay, "5000", "999"},     {ShotValue::Delay, "0999", "0999"},
        {ShotValue::Delay, "-12", "12"},  // the delay takes digits only
    };
    auto e = Open(-1, 9, "Recoil 1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CClrEdit* edit = e->ValueEdit(c.value, 0);
        edit->clear();
        Focus(*e, edit);
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
    }
    // Escape and Enter do not close the editor.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(e->ValueEdit(ShotValue::Delay, 0), key);
    Pump();
    EXPECT_TRUE(e->isVisible());
}

TEST_F(RecoilEditorTest, TheShotMenuSetsTheCount) {
    AddPattern(12, u"Mine", std::vector<Shot>(5), 5);
    auto e = Open(8);
    Click(e->ShotsButton());
    controls::CBtnMenu* menu = controls::CBtnMenu::Current();
    ASSERT_NE(menu, nullptr);
    std::vector<QString> texts;
    for (const controls::BMPMENUINFO& item : menu->Items()) texts.push_back(item.text);
    // Eight entries, each text starting with a space, in rows 24 pixels high.
    EXPECT_EQ(texts, (std::vector<QString>{" 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8"}));
    EXPECT_EQ(menu->RowHeight(), 24);
    ASSERT_GE(menu->Rows().size(), 2u);
    Click(menu->Rows()[1]);
    EXPECT_EQ(e->ShotCount(), 2);
    EXPECT_EQ(e->ShotsButton()->GetCaption(), QString("2"));
    // Picking a row closes the menu, so no menu is current afterwards.
    EXPECT_EQ(controls::CBtnMenu::Current(), nullptr);
    for (int col = 0; col < kMaxShots; ++col) EXPECT_EQ(e->ValueEdit(ShotValue::Delay, col)->isVisible(), col < 2);
    // Two shots give a step of 390 / 2 = 195 between columns.
    EXPECT_EQ(e->ValueEdit(ShotValue::Delay, 1)->x() - e->ValueEdit(ShotValue::Delay, 0)->x(), 195);
    EXPECT_EQ(e->Shots().size(), 2u);
}

TEST_F(RecoilEditorTest, SavingWritesThePatternAndKeepsItsRepeatType) {
    // Repeat type 3 and repeat count 5 are stored, so the save below can show which of them
    // survive.
    AddPattern(12, u"Mine", {{10, -1, 1}, {20, -2, 2}, {30, -3, 3}}, 3, 3, 5);
    auto e = Open(8);
    EXPECT_EQ(e->RepeatType(), 3);
    e->NameEdit()->setText("Renamed");
    e->ValueEdit(ShotValue::Horizontal, 1)->setText("-40");
    // Two shots shown: the third is not saved.
    Click(e->ShotsButton());
    Click(controls::CBtnMenu::Current()->Rows()[1]);
    ASSERT_EQ(e->ShotCount(), 2);
    Click(e->SaveButton());
    // The save button both closes the dialog with the saved result and marks it as saved.
    EXPECT_EQ(e->result(), CDlgPressureGunSet::kSavedResult);
    EXPECT_TRUE(e->Saved());

    const MacroProfile saved = ReadRecoilProfile(file_, 12);
    EXPECT_EQ(saved.name, u"Renamed");
    EXPECT_EQ(saved.bulletNum, 2);
    // The body is encoded for section 12 with only the two shown shots, the second carrying the
    // edited -40.
    EXPECT_EQ(saved.body, recoil::EncodeShots(12, std::vector<Shot>{{10, -1, 1}, {20, -2, -40}}));
    // Saving keeps the repeat type but writes a repeat count of 0.
    EXPECT_EQ(saved.repeatCount, 0);
    EXPECT_EQ(saved.repeatType, 3);
    EXPECT_EQ(ReadProfileList(file_, ProfileKind::Recoil).size(), 9u);  // an edit adds no entry
}

TEST_F(RecoilEditorTest, APresetKeepsItsName) {
    // Position 3 is a preset, whose name is locked.
    auto e = Open(3);
    EXPECT_FALSE(e->NameEditable());
    EXPECT_FALSE(e->NameEdit()->isEnabled());
    EXPECT_EQ(e->NameEdit()->text(), QString("UNP9"));
    EXPECT_EQ(e->Shots(), (std::vector<Shot>{{40, -28, 0}}));
    e->ValueEdit(ShotValue::Vertical, 0)->setText("-10");
    ASSERT_TRUE(e->Save());
    const MacroProfile saved = ReadRecoilProfile(file_, 3);
    EXPECT_EQ(saved.name, u"UNP9");
    // A preset keeps firing with its own code.
    EXPECT_EQ(saved.body, recoil::EncodeShots(3, std::vector<Shot>{{40, -10, 0}}));
    // The first event's code stays at what EncodeShots gives for section 3.
    EXPECT_EQ(saved.body.events[0].code, 5);
}

TEST_F(RecoilEditorTest, ANewPatternIsListedOnce) {
    auto e = Open(-1, 9, "Recoil 1");
    EXPECT_TRUE(e->IsNew());
    EXPECT_TRUE(e->NameEdit()->isEnabled());
    EXPECT_EQ(e->ShotCount(), 1);
    EXPECT_EQ(e->Shots(), (std::vector<Shot>{{100, 0, 0}}));
    // The second save below rewrites section 9 instead of listing it again, so the list stays at
    // nine entries.
    ASSERT_TRUE(e->Save());
    e->ValueEdit(ShotValue::Delay, 0)->setText("60");
    ASSERT_TRUE(e->Save());
    const std::vector<ProfileListEntry> list = ReadProfileList(file_, ProfileKind::Recoil);
    ASSERT_EQ(list.size(), 9u);
    EXPECT_EQ(list[8].section, 9);
    EXPECT_EQ(list[8].name, u"Recoil 1");
    EXPECT_EQ(ReadRecoilProfile(file_, 9).body, recoil::EncodeShots(9, std::vector<Shot>{{60, 0, 0}}));

    // Without a free number nothing is written.
    auto full = Open(-1, 100, "Recoil 2");
    EXPECT_FALSE(full->Save());
    EXPECT_FALSE(full->Saved());
    EXPECT_EQ(ReadProfileList(file_, ProfileKind::Recoil).size(), 9u);
}

TEST_F(RecoilEditorTest, ClosingWithoutSavingWritesNothing) {
    const std::string before = ReadText(file_);
    // Three ways out: the cancel button, the close button and a WM_CLOSE sent to the window found
    // by its title. Each must end with the closed result and leave the file byte for byte as it
    // was.
    for (int how = 0; how < 3; ++how) {
        auto e = Open(-1, 9, "Recoil 1");
        if (how == 0) Click(e->CancelButton());
        if (how == 1) Click(e->CloseButton());
        if (how == 2) platform::SendMessage(CDlgPressureGunSet::kTitle, controls::WM_CLOSE, 0, 0);
        Pump();
        EXPECT_EQ(e->result(), CDlgPressureGunSet::kClosedResult) << how;
        EXPECT_FALSE(e->isVisible()) << how;
        EXPECT_FALSE(e->Saved());
    }
    EXPECT_EQ(ReadText(file_), before);
}

// ---- Selection ------------------------------------------------------------------------

TEST_F(RecoilEditorTest, SelectionShowsThePreselectedPatternAndReturnsThePick) {
    struct Case {
        int preselected;
        int shown;
        int pick;  // -1: keep the preselection
        bool confirm;
        int result;
        int chosen;
    };
    // A preselection of 7 is past the three entries and -1 is none, so both show entry 0.
    // Confirming returns 1 and cancelling 2, and Chosen keeps the clicked or preselected entry
    // either way.
    const Case cases[] = {
        {2, 2, -1, true, 1, 2},  {1, 1, 0, true, 1, 0},  {7, 0, -1, true, 1, 0},
        {-1, 0, 2, false, 2, 2}, {2, 2, -1, false, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "preselected " << c.preselected << " pick " << c.pick);
        recoil::CSelPressureGunDlg d(nullptr, {"VECTOR", "UZI", "Mine"}, c.preselected);
        d.show();
        Pump();
        EXPECT_NE(platform::FindWindow(recoil::CSelPressureGunDlg::kTitle), 0u);
        EXPECT_EQ(d.List()->GetCount(), 3);
        EXPECT_EQ(d.List()->GetCurSel(), c.shown);
        if (c.pick >= 0) {
            QTest::mouseClick(d.List()->viewport(), Qt::LeftButton, Qt::NoModifier, d.List()->ItemRect(c.pick).center());
            // The click changes the selection through the event loop, so the test waits up to 2 s
            // for Chosen to follow.
            EXPECT_TRUE(QTest::qWaitFor([&] { return d.Chosen() == c.pick; }, 2000));
        }
        Click(c.confirm ? d.ConfirmButton() : d.CancelButton());
        EXPECT_EQ(d.result(), c.result);
        EXPECT_EQ(d.Chosen(), c.chosen);
    }
    // With no pattern to pick, OK picks nothing.
    recoil::CSelPressureGunDlg empty(nullptr, {}, 0);
    empty.show();
    Pump();
    Click(empty.ConfirmButton());
    // OK on an empty list ends the dialog as cancelled.
    EXPECT_EQ(empty.result(), recoil::CSelPressureGunDlg::kCancelled);
}

}  // namespace
