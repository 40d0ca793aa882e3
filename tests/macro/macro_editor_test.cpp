// The macro editor on the offscreen platform with the real skin of the
// program folder: recording through a fake input hook (events posted to
// the editor's window as the hook library posts them), the editing buttons,
// the in-place delay editor, the keyboard rules and saving.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "controls/bitmap_btn.h"
#include "controls/bitmap_btn2.h"
#include "controls/clr_edit.h"
#include "dialogs/layout_keys.h"
#include "macro/dlg_macro_set.h"
#include "macro/key_names.h"
#include "macro/list_box_macro.h"
#include "macro/rename.h"
#include "platform/clock/clock.h"
#include "platform/paths/paths.h"
#include "skin/language.h"
#include "store/macro_files.h"
#include "tests/controls/widget_test_support.h"
#include "tests/macro/fake_input_hook.h"

using namespace macro;
namespace keys = dialogs::layout::macro_edit;
using testsupport::Pump;

namespace {

constexpr std::uint32_t kA = 0x41, kB = 0x42, kC = 0x43, kRightWindows = 0x5C, kLeftShift = 0xA0;

class MacroEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::App();
        std::string pattern = (std::filesystem::temp_directory_path() / "fennimo-editor-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        base_ = pattern;
        std::filesystem::create_directories(base_ + "/runtime");
        std::filesystem::permissions(base_ + "/runtime", std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", (base_ + "/runtime").c_str(), 1);
        platform::SetProgramFolderForTesting(FENNIMO_PROGRAM_DIR);
        skin::SetLayoutFile(std::string(FENNIMO_PROGRAM_DIR) + "Lan/skin_En.ini");
        file_ = base_ + "/MacroSetting";
        clockGuard_ = std::make_unique<platform::ScopedClock>(clock_);
    }
    void TearDown() override {
        editor_.reset();
        clockGuard_.reset();
        platform::SetProgramFolderForTesting("");
        std::error_code ec;
        std::filesystem::remove_all(base_, ec);
    }

    CDlgMacroSet& Open(int position, int number = -1, const QString& name = {}, bool hookAvailable = true) {
        auto hook = std::make_unique<macrotest::FakeInputHook>();
        hook->available = hookAvailable;
        hook->sources = hookSources;
        hook_ = hook.get();
        CDlgMacroSet::Hooks hooks;
        hooks.warn = [this](QWidget*, int kind) { warnings.push_back(kind); };
        hooks.pointer = [this] { return pointer; };
        hooks.waylandWindow = [this] { return waylandWindow; };
        editor_ = std::make_unique<CDlgMacroSet>(nullptr, file_, std::move(hook), hooks);
        editor_->Prepare(position, number, name);
        editor_->show();
        Pump();
        return *editor_;
    }

    // A click as the user makes it (image buttons take one click per 500 ms).
    void Click(QWidget* button) {
        clock_.Advance(600);
        testsupport::Press(button, QPoint(5, 5));
        testsupport::Release(button, QPoint(5, 5));
        Pump();
    }
    void ClickButton(int key) { Click(editor_->Button(key)); }
    void ToggleRecording() { Click(editor_->RecordButton()); }

    void Key(std::uint32_t vk, bool up) {
        clock_.Advance(20);
        hook_->Key(vk, up);
        Pump();
    }
    void Stroke(std::uint32_t vk) {
        Key(vk, false);
        Key(vk, true);
    }
    void Mouse(std::uint32_t message, platform::LPARAM extra = 0) {
        clock_.Advance(20);
        hook_->Mouse(message, extra);
        Pump();
    }

    // The entries as "name+" / "name-" / "d<ms>".
    std::vector<std::string> Entries() const {
        std::vector<std::string> out;
        for (int i = 0; i < editor_->Length(); ++i) {
            const MacroEvent& e = editor_->Body().events[static_cast<std::size_t>(i)];
            out.push_back(e.code == kMacroCodeDelay ? "d" + std::to_string(e.value)
                                                    : std::string(EventCodeName(e.code)) + (e.value ? "+" : "-"));
        }
        return out;
    }

    // Row i shows entry i; an empty macro shows the one empty placeholder.
    void ExpectListMirrorsBody() const {
        const CListBoxMacro* list = editor_->List();
        if (editor_->Length() == 0) {
            ASSERT_EQ(list->Count(), 1);
            EXPECT_TRUE(list->Text(0).isEmpty());
            EXPECT_EQ(list->Kind(0), RowKind::None);
            return;
        }
        ASSERT_EQ(list->Count(), editor_->Length());
        for (int i = 0; i < editor_->Length(); ++i) {
            const MacroEvent& e = editor_->Body().events[static_cast<std::size_t>(i)];
            EXPECT_EQ(list->Text(i).toStdString(), MacroEventText(e, "", "ms")) << i;
            EXPECT_EQ(list->Kind(i), RowKindOf(e)) << i;
        }
    }

    // Records keys A, B, C with fixed 50 ms delays.
    void RecordThreeStrokes() {
        ClickButton(keys::kFixedDelay);
        ToggleRecording();
        for (std::uint32_t vk : {kA, kB, kC}) Stroke(vk);
        ToggleRecording();
    }

    QPoint RecordButtonCentre() const { return editor_->mapToGlobal(editor_->RecordRect().center()); }

    platform::FakeClock clock_{100000};
    std::unique_ptr<platform::ScopedClock> clockGuard_;
    std::string base_;
    std::string file_;
    std::unique_ptr<CDlgMacroSet> editor_;
    macrotest::FakeInputHook* hook_ = nullptr;
    std::vector<int> warnings;
    QPoint pointer{-5000, -5000};
    // What the hook of the next Open captures from, and whether the editor's
    // window is a Wayland surface.
    std::uint32_t hookSources = macro::kHookInputDevices;
    bool waylandWindow = false;
};

TEST_F(MacroEditorTest, RecordsThroughTheHookWithEveryFilter) {
    CDlgMacroSet& dlg = Open(-1, 0, QStringLiteral("Macro 1"));
    EXPECT_EQ(hook_->calls.front(), "attach " + std::to_string(dlg.Handle()));
    EXPECT_FALSE(hook_->enabled);
    ToggleRecording();
    ASSERT_TRUE(dlg.Recording());
    EXPECT_TRUE(hook_->enabled);
    EXPECT_FALSE(dlg.List()->isEnabled());
    EXPECT_FALSE(dlg.Button(keys::kSave)->isEnabled());

    // A held key repeating its press, and a second key pressed and
    // released while it is held: both keys with their releases.
    Key(kA, false);
    Key(kA, false);
    Key(kB, false);
    Key(kB, true);
    Key(kA, false);
    Key(kA, true);
    // A key without a name.
    Stroke(kRightWindows);
    // A right click.
    Mouse(0x204);
    Mouse(0x205);
    // The click that stops the recording, reported by the hook too.
    pointer = RecordButtonCentre();
    Mouse(0x201);
    Mouse(0x202);
    ToggleRecording();

    EXPECT_FALSE(dlg.Recording());
    EXPECT_FALSE(hook_->enabled);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"A+", "d40", "B+", "d20", "B-", "d40", "A-", "d60",
                                                   "Right Button+", "d20", "Right Button-"}));
    ExpectListMirrorsBody();
    EXPECT_EQ(dlg.List()->Selected(), dlg.Length() - 1);
    EXPECT_TRUE(dlg.List()->isEnabled());
    EXPECT_TRUE(dlg.Button(keys::kSave)->isEnabled());
    // Nothing arrives while not recording.
    Stroke(kC);
    EXPECT_EQ(dlg.Length(), 11);
}

// Shift held over a right click keeps its release; a key still held when
// the recording stops is released at its end.
TEST_F(MacroEditorTest, EveryRecordedPressGetsItsRelease) {
    CDlgMacroSet& dlg = Open(-1, 0, QStringLiteral("M"));
    ToggleRecording();
    Key(kLeftShift, false);
    Mouse(0x204);
    Mouse(0x205);
    Key(kLeftShift, true);
    Key(kLeftShift, false);
    ToggleRecording();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"L Shift+", "d20", "Right Button+", "d20", "Right Button-", "d20",
                                                   "L Shift-", "d20", "L Shift+", "d600", "L Shift-"}));
    ExpectListMirrorsBody();
    EXPECT_EQ(dlg.List()->Selected(), dlg.Length() - 1);
    // The key's real release comes later and is no part of the next
    // recording, nor is it taken while not recording.
    Key(kLeftShift, true);
    ToggleRecording();
    Stroke(kA);
    ToggleRecording();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"A+", "d20", "A-"}));
}

TEST_F(MacroEditorTest, StopsAtTheLimitWithAWarning) {
    struct Case {
        int modeButton;
        int stopsAt;
    };
    for (const Case c : {Case{keys::kRecordedDelays, 91}, Case{keys::kFixedDelay, 91}, Case{keys::kNoDelays, 92}}) {
        SCOPED_TRACE(c.modeButton);
        warnings.clear();
        CDlgMacroSet& dlg = Open(-1, 0, QStringLiteral("Long"));
        ClickButton(c.modeButton);
        ToggleRecording();
        int strokes = 0;
        while (dlg.Recording() && strokes < 60) {
            Stroke(strokes % 2 ? kB : kA);
            ++strokes;
        }
        EXPECT_FALSE(dlg.Recording());
        EXPECT_FALSE(hook_->enabled);
        EXPECT_EQ(dlg.Length(), c.stopsAt);
        EXPECT_EQ(warnings, std::vector<int>{14});
        ExpectListMirrorsBody();
        // The press that hit the limit is not in the macro: it ends with a release.
        EXPECT_EQ(dlg.Body().events[static_cast<std::size_t>(c.stopsAt - 1)].value, 0);
        EXPECT_FALSE(dlg.RecordButton()->IsLatched());
    }
}

TEST_F(MacroEditorTest, StartingARecordingReplacesTheMacro) {
    Open(-1, 0, QStringLiteral("M"));
    RecordThreeStrokes();
    ASSERT_EQ(editor_->Length(), 11);
    ToggleRecording();
    ExpectListMirrorsBody();
    EXPECT_EQ(editor_->Length(), 0);
    Stroke(kB);
    ToggleRecording();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"B+", "d50", "B-"}));
}

TEST_F(MacroEditorTest, ReRecordingReplacesTheStrokesKeyAndKeepsItsDelays) {
    Open(-1, 0, QStringLiteral("M"));
    RecordThreeStrokes();
    CDlgMacroSet& dlg = *editor_;
    // The release of B is selected; the middle button replaces B.
    dlg.List()->SetSelected(6);
    ClickButton(keys::kModify);
    ASSERT_TRUE(dlg.Recording());
    ASSERT_TRUE(dlg.ReRecording());
    EXPECT_EQ(dlg.Length(), 11);
    Mouse(0x207);
    Mouse(0x208);
    ToggleRecording();
    EXPECT_FALSE(dlg.ReRecording());
    EXPECT_EQ(Entries(), (std::vector<std::string>{"A+", "d50", "A-", "d50", "Middle Button+", "d50",
                                                   "Middle Button-", "d50", "C+", "d50", "C-"}));
    ExpectListMirrorsBody();
    EXPECT_EQ(dlg.List()->Selected(), 6);
}

TEST_F(MacroEditorTest, DeleteAndMoveKeepTheListInStep) {
    Open(-1, 0, QStringLiteral("M"));
    RecordThreeStrokes();
    CDlgMacroSet& dlg = *editor_;
    struct Step {
        int select;
        int button;
        std::vector<std::string> expected;
        int selected;
    };
    const std::vector<Step> steps = {
        // The last stroke moves up and gets a trailing delay.
        {8, keys::kMoveUp, {"A+", "d50", "A-", "d50", "C+", "d50", "C-", "d50", "B+", "d50", "B-", "d50"}, 4},
        // Up is not offered for the first stroke.
        {2, keys::kMoveUp, {"A+", "d50", "A-", "d50", "C+", "d50", "C-", "d50", "B+", "d50", "B-", "d50"}, 2},
        // Down from the first stroke.
        {1, keys::kMoveDown, {"C+", "d50", "C-", "d50", "A+", "d50", "A-", "d50", "B+", "d50", "B-", "d50"}, 4},
        // Down is not offered for the last stroke.
        {8, keys::kMoveDown, {"C+", "d50", "C-", "d50", "A+", "d50", "A-", "d50", "B+", "d50", "B-", "d50"}, 8},
        // Deleting the middle stroke.
        {5, keys::kDelete, {"C+", "d50", "C-", "d50", "B+", "d50", "B-", "d50"}, 4},
        // Deleting the last stroke selects the new end.
        {6, keys::kDelete, {"C+", "d50", "C-", "d50"}, 3},
        {0, keys::kDelete, {}, -1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "select " << s.select << " button " << s.button);
        dlg.List()->SetSelected(s.select);
        ClickButton(s.button);
        EXPECT_EQ(Entries(), s.expected);
        ExpectListMirrorsBody();
        EXPECT_EQ(dlg.List()->Selected(), s.selected);
    }
    EXPECT_FALSE(dlg.List()->isEnabled());
    EXPECT_FALSE(dlg.Button(keys::kSave)->isEnabled());
}

TEST_F(MacroEditorTest, EditsADelayInPlace) {
    Open(-1, 0, QStringLiteral("M"));
    RecordThreeStrokes();
    CDlgMacroSet& dlg = *editor_;
    // What was typed in the other edits survives the delay edits.
    ClickButton(keys::kRepeatCount);
    EXPECT_EQ(dlg.CountEdit()->text(), QStringLiteral("1"));
    dlg.CountEdit()->setText("5");
    dlg.NameEdit()->setText("Typed");
    struct Case {
        QString typed;
        int value;
    };
    for (const Case& c : {Case{"300", 300}, Case{"0", 1}, Case{"abc", 1}, Case{"99999", 12750}, Case{"25ms", 25}}) {
        SCOPED_TRACE(c.typed.toStdString());
        dlg.List()->SetSelected(3);
        ClickButton(keys::kModify);
        ASSERT_NE(dlg.InPlaceEditor(), nullptr);
        ASSERT_NE(dlg.InPlaceEditor()->Edit(), nullptr);
        const QString shown = dlg.InPlaceEditor()->Edit()->text();
        EXPECT_EQ(shown + " ms", dlg.List()->Text(3));
        EXPECT_EQ(dlg.InPlaceEditor()->Edit()->selectedText(), shown);
        dlg.InPlaceEditor()->Edit()->setText(c.typed);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(dlg.InPlaceEditor()->Edit(), &enter);
        Pump();
        EXPECT_EQ(dlg.InPlaceEditor(), nullptr);
        EXPECT_EQ(dlg.Body().events[3].value, c.value);
        ExpectListMirrorsBody();
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.CountEdit()->text(), QStringLiteral("5"));
        EXPECT_EQ(dlg.NameEdit()->text(), QStringLiteral("Typed"));
    }
    // The hook is given the window again after each edit.
    EXPECT_EQ(std::count(hook_->calls.begin(), hook_->calls.end(), "attach " + std::to_string(dlg.Handle())), 6);

    // Escape drops the edit but keeps the box; the next command closes it
    // and nothing changes.
    dlg.List()->SetSelected(3);
    ClickButton(keys::kModify);
    ASSERT_NE(dlg.InPlaceEditor(), nullptr);
    dlg.InPlaceEditor()->Edit()->setText("777");
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dlg.InPlaceEditor()->Edit(), &escape);
    Pump();
    ASSERT_NE(dlg.InPlaceEditor(), nullptr);
    EXPECT_EQ(dlg.InPlaceEditor()->Edit(), nullptr);
    EXPECT_TRUE(dlg.isVisible());
    ClickButton(keys::kPlayOnce);
    EXPECT_EQ(dlg.InPlaceEditor(), nullptr);
    EXPECT_EQ(dlg.Body().events[3].value, 25);
}

// The click that ends an in-place edit may select another row before the
// typed value is taken: the value still goes to the row it was typed over,
// never to the row now selected, a delay or an event.
TEST_F(MacroEditorTest, ADelayTypedInPlaceLandsInItsOwnRow) {
    for (const int clicked : {5, 2, -1}) {
        SCOPED_TRACE(clicked);
        Open(-1, 0, QStringLiteral("M"));
        RecordThreeStrokes();
        CDlgMacroSet& dlg = *editor_;
        dlg.List()->SetSelected(1);
        ClickButton(keys::kModify);
        ASSERT_NE(dlg.InPlaceEditor(), nullptr);
        ASSERT_NE(dlg.InPlaceEditor()->Edit(), nullptr);
        dlg.InPlaceEditor()->Edit()->setText("777");
        dlg.List()->SetSelected(clicked);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(dlg.InPlaceEditor()->Edit(), &enter);
        Pump();
        EXPECT_EQ(dlg.InPlaceEditor(), nullptr);
        EXPECT_EQ(Entries(),
                  (std::vector<std::string>{"A+", "d777", "A-", "d50", "B+", "d50", "B-", "d50", "C+", "d50", "C-"}));
        EXPECT_EQ(dlg.List()->Selected(), clicked);
        ExpectListMirrorsBody();
        ASSERT_TRUE(dlg.Save());
        EXPECT_EQ(ReadMacroProfile(file_, 0).body, dlg.Body());
    }
}

// A new macro without a number the file can hold (none left, or none
// given) is not saved: nothing is written and the editor says so.
TEST_F(MacroEditorTest, NoSaveWithoutAValidNumber) {
    for (const int number : {-1, 100}) {
        SCOPED_TRACE(number);
        CDlgMacroSet& dlg = Open(-1, number, QStringLiteral("M"));
        ToggleRecording();
        Stroke(kA);
        ToggleRecording();
        EXPECT_FALSE(dlg.Save());
        EXPECT_FALSE(dlg.Saved());
        EXPECT_FALSE(std::filesystem::exists(file_));
    }
}

TEST_F(MacroEditorTest, KeyboardRules) {
    CDlgMacroSet& dlg = Open(-1, 0, QStringLiteral("M"));
    ClickButton(keys::kFixedDelay);
    ClickButton(keys::kRepeatCount);
    // Escape and Enter never close the editor.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(dlg.NameEdit(), &press);
        Pump();
        EXPECT_TRUE(dlg.isVisible()) << key;
    }
    // Values over the limits are cut back at the key-up in their edit.
    struct Case {
        controls::CClrEdit* edit;
        QString typed;
        QString kept;
    };
    for (const Case& c : {Case{dlg.FixedDelayEdit(), "20000", "12750"}, Case{dlg.FixedDelayEdit(), "12750", "12750"},
                          Case{dlg.CountEdit(), "16", "15"}, Case{dlg.CountEdit(), "7", "7"}}) {
        c.edit->setFocus();
        QApplication::setActiveWindow(&dlg);
        c.edit->setText(c.typed);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_0, Qt::NoModifier, QStringLiteral("0"));
        QApplication::sendEvent(c.edit, &release);
        if (QApplication::focusWidget() != c.edit) GTEST_SKIP() << "no keyboard focus on this platform";
        EXPECT_EQ(c.edit->text(), c.kept);
    }
    // The number edits take digits only.
    dlg.CountEdit()->setText("");
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(dlg.CountEdit(), &letter);
    EXPECT_TRUE(dlg.CountEdit()->text().isEmpty());
}

TEST_F(MacroEditorTest, SaveNeedsTwoItemsAndAName) {
    EXPECT_FALSE(Open(-1, 3, QString()).Button(keys::kSave)->isEnabled());
    // A recording gives every press its release, so a single item comes
    // only from a file.
    MacroBody one;
    one.events[0] = {0x14, 0, 1};
    ASSERT_TRUE(RewriteFile(file_, ProfileKind::Macro, std::vector<ProfileFileRow>{{3, u"Named", one, 0, 0}}));
    CDlgMacroSet& dlg = Open(0);
    ASSERT_EQ(dlg.List()->Count(), 1);
    EXPECT_FALSE(dlg.Button(keys::kSave)->isEnabled());
    ToggleRecording();
    Stroke(kB);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"B+", "d20", "B-"}));
    EXPECT_FALSE(dlg.Button(keys::kSave)->isEnabled());  // not while recording
    ToggleRecording();
    EXPECT_TRUE(dlg.Button(keys::kSave)->isEnabled());
    dlg.NameEdit()->setText("");
    EXPECT_FALSE(dlg.Button(keys::kSave)->isEnabled());
}

TEST_F(MacroEditorTest, SavingANewMacroTwiceListsItOnce) {
    CDlgMacroSet& dlg = Open(-1, 4, QStringLiteral("Macro 5"));
    EXPECT_TRUE(dlg.IsNew());
    ClickButton(keys::kNoDelays);
    ToggleRecording();
    Stroke(kA);
    ToggleRecording();
    ClickButton(keys::kRepeatCount);
    dlg.CountEdit()->setText("5");
    ASSERT_TRUE(dlg.Save());
    dlg.NameEdit()->setText("Renamed");
    ClickButton(keys::kPlayOnce);
    ASSERT_TRUE(dlg.Save());
    EXPECT_TRUE(dlg.Saved());

    const std::vector<ProfileListEntry> list = ReadProfileList(file_, ProfileKind::Macro);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].section, 4);
    const MacroProfile stored = ReadMacroProfile(file_, 4);
    EXPECT_EQ(stored.name, u"Renamed");
    EXPECT_EQ(stored.body, dlg.Body());
    EXPECT_EQ(stored.repeatType, 0);
    EXPECT_EQ(stored.repeatCount, 0);

    // The save button saves and closes with result 1.
    ClickButton(keys::kRepeatCount);
    dlg.CountEdit()->setText("5");
    ClickButton(keys::kSave);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), CDlgMacroSet::kSavedResult);
    EXPECT_EQ(ReadMacroProfile(file_, 4).repeatType, 1);
    EXPECT_EQ(ReadMacroProfile(file_, 4).repeatCount, 5);
    EXPECT_EQ(ReadProfileList(file_, ProfileKind::Macro).size(), 1u);
}

TEST_F(MacroEditorTest, EditsAStoredMacroInPlace) {
    MacroBody body;
    body.events[0] = {0x14, 0, 1};
    body.events[1] = {kMacroCodeDelay, 0, 70};
    body.events[2] = {0x14, 0, 0};
    ASSERT_TRUE(WriteMacroProfile(file_, 2, u"First", MacroBody{}, 0, 0));
    ASSERT_TRUE(AppendToList(file_, 2));
    ASSERT_TRUE(WriteMacroProfile(file_, 9, u"Stored", body, 1, 6));
    ASSERT_TRUE(AppendToList(file_, 9));

    CDlgMacroSet& dlg = Open(1);
    EXPECT_FALSE(dlg.IsNew());
    EXPECT_EQ(dlg.ProfileNumber(), 9);
    EXPECT_EQ(dlg.NameEdit()->text(), QStringLiteral("Stored"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"A+", "d70", "A-"}));
    ExpectListMirrorsBody();
    EXPECT_TRUE(dlg.Button(keys::kRepeatCount)->IsLatched());
    EXPECT_TRUE(dlg.CountEdit()->isVisible());
    EXPECT_EQ(dlg.CountEdit()->text(), QStringLiteral("6"));
    EXPECT_FALSE(dlg.FixedDelayEdit()->isVisible());

    dlg.NameEdit()->setText("Changed");
    ASSERT_TRUE(dlg.Save());
    const std::vector<ProfileListEntry> list = ReadProfileList(file_, ProfileKind::Macro);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].name, u"Changed");
    EXPECT_EQ(ReadMacroProfile(file_, 9).repeatCount, 6);
    EXPECT_EQ(ReadMacroProfile(file_, 9).body, body);
}

// The units stand beside their edits and show only with them.
TEST_F(MacroEditorTest, UnitsShowOnlyWithTheirEdits) {
    CDlgMacroSet& dlg = Open(-1, 0, QStringLiteral("M"));
    const auto area = [](int key) {
        const skin::LayoutItem item = skin::ReadLayoutItem(keys::kPositions, dialogs::layout::Key(key));
        return QRect(QPoint(item.rect.left, item.rect.top), QPoint(item.rect.right - 1, item.rect.bottom - 1));
    };
    const auto shot = [&](int key) {
        Pump();
        return dlg.grab(area(key)).toImage();
    };
    ASSERT_FALSE(area(keys::kDelayUnit).intersects(dlg.FixedDelayEdit()->geometry()));
    ASSERT_FALSE(area(keys::kTimesUnit).intersects(dlg.CountEdit()->geometry()));
    const QImage withoutDelayUnit = shot(keys::kDelayUnit), withoutCountUnit = shot(keys::kTimesUnit);
    ClickButton(keys::kFixedDelay);  // fixed delays: the delay edit and its unit
    EXPECT_TRUE(dlg.FixedDelayEdit()->isVisible());
    EXPECT_NE(shot(keys::kDelayUnit), withoutDelayUnit);
    ClickButton(keys::kNoDelays);
    EXPECT_EQ(shot(keys::kDelayUnit), withoutDelayUnit);
    ClickButton(keys::kRepeatCount);  // a number of times: the count edit and its unit
    EXPECT_TRUE(dlg.CountEdit()->isVisible());
    EXPECT_NE(shot(keys::kTimesUnit), withoutCountUnit);
    ClickButton(keys::kRepeatWhileHeld);
    EXPECT_EQ(shot(keys::kTimesUnit), withoutCountUnit);
}

// A stored count is shown and saved as it is, also 0, until the user
// changes it; choosing "a number of times" anew offers one.
TEST_F(MacroEditorTest, AStoredRepeatCountStaysAsStored) {
    MacroBody body;
    body.events[0] = {0x14, 0, 1};
    body.events[1] = {0x14, 0, 0};
    for (const int stored : {0, 1, 6}) {
        SCOPED_TRACE(stored);
        ASSERT_TRUE(RewriteFile(file_, ProfileKind::Macro, std::vector<ProfileFileRow>{{4, u"Stored", body, 1, stored}}));
        CDlgMacroSet& dlg = Open(0);
        EXPECT_TRUE(dlg.Button(keys::kRepeatCount)->IsLatched());
        EXPECT_EQ(dlg.CountEdit()->text(), QString::number(stored));
        ASSERT_TRUE(dlg.Save());
        EXPECT_EQ(ReadMacroProfile(file_, 4).repeatCount, stored);
        EXPECT_EQ(ReadMacroProfile(file_, 4).repeatType, 1);
        // Pressing the type in force again keeps what was typed.
        dlg.CountEdit()->setText("9");
        ClickButton(keys::kRepeatCount);
        EXPECT_EQ(dlg.CountEdit()->text(), QStringLiteral("9"));
        // Another type and back: one repetition is offered.
        ClickButton(keys::kPlayOnce);
        ClickButton(keys::kRepeatCount);
        EXPECT_EQ(dlg.CountEdit()->text(), QStringLiteral("1"));
    }
}

TEST_F(MacroEditorTest, ClosingDoesNotSave) {
    for (const bool fromMainWindow : {true, false}) {
        CDlgMacroSet& dlg = Open(-1, 0, QStringLiteral("M"));
        RecordThreeStrokes();
        if (fromMainWindow) {
            platform::SendMessage(CDlgMacroSet::kTitle, controls::WM_CLOSE, 0, 0);
        } else {
            ClickButton(keys::kCancel);
        }
        Pump();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), CDlgMacroSet::kClosedResult);
        EXPECT_FALSE(dlg.Saved());
        EXPECT_FALSE(std::filesystem::exists(file_));
    }
}

// The window can be busy for a moment while the user clicks the record
// button and moves on: the hook's reports of that click then arrive while the
// click itself still waits for the button, and the pointer is elsewhere.
// The click still stops the recording and is no part of it.
TEST_F(MacroEditorTest, TheStopClickIsNoPartOfTheRecordingWhenTheWindowLagsBehind) {
    CDlgMacroSet& dlg = Open(-1, 0, QStringLiteral("M"));
    pointer = RecordButtonCentre();
    ToggleRecording();
    ASSERT_TRUE(dlg.Recording());
    Stroke('A');
    pointer = dlg.mapToGlobal(QPoint(600, 650));  // on to the name field
    hook_->Mouse(kLeftDown);
    hook_->Mouse(kLeftUp);
    QWidget* record = dlg.RecordButton();
    const QPointF at(record->width() / 2.0, record->height() / 2.0);
    QCoreApplication::postEvent(record, new QMouseEvent(QEvent::MouseButtonPress, at, record->mapToGlobal(at), Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(record, new QMouseEvent(QEvent::MouseButtonRelease, at, record->mapToGlobal(at),
                                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    Pump();
    EXPECT_FALSE(dlg.Recording());
    EXPECT_EQ(Entries(), (std::vector<std::string>{"A+", "d20", "A-"}));
    ExpectListMirrorsBody();
}

// Where the hook would not see what the user does in the editor, the editor
// records its own events and keeps the hook off.
TEST_F(MacroEditorTest, RecordsItsOwnEventsWhereTheHookCannotSeeThem) {
    struct Case {
        const char* name;
        bool available;
        std::uint32_t sources;
        bool wayland;
        bool own;
    };
    const Case cases[] = {
        {"no hook", false, macro::kHookInputDevices, false, true},
        {"the X display, an X window", true, macro::kHookXDisplay, false, false},
        {"the X display, a Wayland window", true, macro::kHookXDisplay, true, true},
        {"the input devices, a Wayland window", true, macro::kHookInputDevices, true, false},
        {"a hook that does not say, a Wayland window", true, macro::kHookUnknownSource, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor_.reset();
        hookSources = c.sources;
        waylandWindow = c.wayland;
        testing::internal::CaptureStderr();
        CDlgMacroSet& dlg = Open(-1, 0, QStringLiteral("M"), c.available);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(dlg.UsesOwnEvents(), c.own);
        EXPECT_NE(log.find(c.own ? "records the keys and mouse buttons pressed in its own window"
                                 : "records through the input hook"),
                  std::string::npos)
            << log;
        ToggleRecording();
        ASSERT_TRUE(dlg.Recording());
        EXPECT_EQ(hook_->enabled, !c.own);
        pointer = RecordButtonCentre();
        ToggleRecording();
        EXPECT_FALSE(hook_->enabled);
    }
}

// Without a hook that captures the desktop, the keys and buttons pressed in
// the editor are recorded.
TEST_F(MacroEditorTest, RecordsItsOwnEventsWithoutAHook) {
    CDlgMacroSet& dlg = Open(-1, 0, QStringLiteral("M"), false);
    EXPECT_TRUE(dlg.UsesOwnEvents());
    ClickButton(keys::kNoDelays);
    ToggleRecording();
    auto key = [&](QEvent::Type type, int qtKey, quint32 keymapCode) {
        QKeyEvent e(type, qtKey, Qt::NoModifier, keymapCode, 0, 0);
        QApplication::sendEvent(dlg.List(), &e);
        Pump();
    };
    // Left Shift by its keymap number, then a key known only by its Qt key.
    key(QEvent::KeyPress, Qt::Key_Shift, 50);
    key(QEvent::KeyRelease, Qt::Key_Shift, 50);
    key(QEvent::KeyPress, Qt::Key_Space, 0);
    key(QEvent::KeyRelease, Qt::Key_Space, 0);
    // A right click on the editor's background.
    pointer = dlg.mapToGlobal(QPoint(600, 650));
    testsupport::Press(&dlg, QPoint(600, 650), Qt::RightButton);
    testsupport::Release(&dlg, QPoint(600, 650), Qt::RightButton);
    Pump();
    // The click that stops it.
    pointer = RecordButtonCentre();
    ToggleRecording();
    EXPECT_FALSE(dlg.Recording());
    EXPECT_EQ(Entries(), (std::vector<std::string>{"L Shift+", "L Shift-", "Space Bar+", "Space Bar-",
                                                   "Right Button+", "Right Button-"}));
    ExpectListMirrorsBody();
}

TEST(MacroEventList, KeysAndDeletesMoveTheSelection) {
    testsupport::App();
    testsupport::Recorder owner;
    CListBoxMacro list(&owner);
    list.resize(300, 200);
    for (const char* t : {"A", "10 ms", "A"}) list.Add(QString::fromLatin1(t), RowKind::Press);
    auto release = [&](Qt::Key k) {
        QKeyEvent e(QEvent::KeyRelease, k, Qt::NoModifier);
        QApplication::sendEvent(&list, &e);
    };
    release(Qt::Key_Down);  // no selection: the second row
    EXPECT_EQ(list.Selected(), 1);
    release(Qt::Key_Down);
    release(Qt::Key_Down);  // the last row stays
    EXPECT_EQ(list.Selected(), 2);
    release(Qt::Key_Up);
    release(Qt::Key_Up);
    release(Qt::Key_Up);  // the first row stays
    EXPECT_EQ(list.Selected(), 0);
    std::vector<platform::WPARAM> rows;
    for (const testsupport::Message& m : owner.Received(kEventClickedMsg)) rows.push_back(m.wParam);
    EXPECT_EQ(rows, (std::vector<platform::WPARAM>{1, 2, 1, 0}));

    list.SetSelected(2);
    list.Delete(2);  // the last row: the one before is selected
    EXPECT_EQ(list.Selected(), 1);
    list.Delete(0);  // otherwise the index stays
    EXPECT_EQ(list.Selected(), 0);
    EXPECT_EQ(list.Count(), 1);
}

TEST(InPlaceDelayEditor, TakesTheLeadingNumber) {
    struct Case {
        const char* text;
        int value;
    };
    for (const Case c : {Case{"25", 25}, Case{"25 ms", 25}, Case{"", 0}, Case{"x25", 0}, Case{"007", 7}})
        EXPECT_EQ(LeadingNumber(QString::fromLatin1(c.text)), c.value) << c.text;
}

}  // namespace
