// The main window's behaviour on the offscreen platform: keys, pages,
// sliders, messages of the service, applying, profiles, language and
// background.
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <filesystem>
#include <fstream>

#include "controls/bitmap_btn.h"
#include "controls/btn_menu.h"
#include "controls/slider.h"
#include "dialogs/preference.h"
#include "mainwindow/mzcfg_app.h"
#include "mainwindow/pages/buttons_page.h"
#include "platform/instance/instance.h"
#include "platform/messaging/messaging.h"
#include "store/macro_files.h"
#include "store/wide_text.h"
#include "window_fixture.h"

namespace {

using mainwindow::CMzcfgDlg;
using mwtest::FileRecord;
using mwtest::Name;
using mwtest::WindowTest;
namespace layout = mainwindow::layout;

void PressKey(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// ---- Start-up ---------------------------------------------------------------------

TEST_F(WindowTest, FirstStartCreatesTheSettingsFilesAndStartsTheServiceOnce) {
    Open();
    EXPECT_TRUE(std::filesystem::exists(platform::MainSettingsPath()));
    EXPECT_TRUE(std::filesystem::exists(platform::RecoilSettingsPath()));
    // The saved copy is what the new file holds.
    EXPECT_EQ(W().Saved(), FileRecord(platform::MainSettingsPath()));
    ASSERT_EQ(recorder_.serviceStarts.size(), 1u);
    EXPECT_EQ(recorder_.serviceStarts[0].toStdString(), platform::ProgramFolder() + "hid");
    EXPECT_EQ(W().CurrentPage(), mainwindow::kPageButtons);
    EXPECT_EQ(W().windowTitle(), QStringLiteral("Talvex Fennimo"));
    EXPECT_EQ(platform::FindWindow("Talvex Fennimo"), W().Handle());
}

// The first frame waits only for the main page's own pictures; the rest
// follow once it is on screen, or at once when another page is asked for,
// and a language change naming the same files decodes none again.
TEST_F(WindowTest, PicturesBeyondTheFirstFrameFollowIt) {
    const auto overDiffersFromMain = [](controls::CBitmapBtn* b) {
        const skin::StateImages& images = b->StatePictures();
        return images[skin::ButtonState::Hover] != images[skin::ButtonState::Normal];
    };
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "window shown" : "page asked for");
        Open();
        EXPECT_FALSE(W().AllPicturesDecoded());
        EXPECT_EQ(W().PictureDecodes(), 2);
        EXPECT_TRUE(W().PagePictures(mainwindow::kPagePerformance).main.isNull());
        EXPECT_FALSE(W().PagePictures(mainwindow::kPageButtons).down.isNull());
        EXPECT_FALSE(overDiffersFromMain(ImportButton()));
        if (shown) {
            W().show();
            for (int i = 0; i < 6000 && !W().AllPicturesDecoded(); ++i) {  // up to 30 s on a loaded machine
                QApplication::processEvents();
                QThread::msleep(5);
            }
            EXPECT_EQ(W().CurrentPage(), mainwindow::kPageButtons);
            // The program's icon follows the first frame, at every size drawn.
            const QList<QSize> sizes = W().windowIcon().availableSizes();
            EXPECT_TRUE(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(256, 256))) << sizes.size();
        } else {
            W().ShowPage(mainwindow::kPageLighting);
        }
        ASSERT_TRUE(W().AllPicturesDecoded());
        EXPECT_EQ(W().PictureDecodes(), 12);
        for (int page : {mainwindow::kPageButtons, mainwindow::kPagePerformance, mainwindow::kPageLighting}) {
            const skin::ScreenTiles& p = W().PagePictures(page);
            for (const skin::TiledPicture* picture : {&p.main, &p.over, &p.down, &p.disabled}) EXPECT_FALSE(picture->isNull()) << page;
            EXPECT_NE(p.over, p.main) << page;
        }
        EXPECT_TRUE(overDiffersFromMain(ImportButton()));
        EXPECT_TRUE(overDiffersFromMain(MainButton(layout::kReset)));  // cut from the lighting page
    }
    W().Live().languageId = W().Live().languageId == 1 ? 2 : 1;
    W().ChangeLanguage();
    EXPECT_EQ(W().PictureDecodes(), 12);
}

TEST_F(WindowTest, RunningServiceIsNotStartedAgain) {
    QObject service;
    platform::RegisterWindow(messages::kServiceTitle, &service, [](std::uint32_t, platform::WPARAM, platform::LPARAM) { return 0; });
    Open();
    EXPECT_TRUE(recorder_.serviceStarts.empty());
}

TEST(AppTest, SecondStartMakesNoWindowAndLeavesTheFirstAlone) {
    mwtest::EnsureApp();
    mwtest::UserEnvironment env;
    platform::SingleInstance first(mainwindow::CMzcfgApp::kInstanceName);
    ASSERT_TRUE(first.IsFirst());
    mwtest::Recorder recorder;
    mainwindow::CMzcfgApp second(recorder.Hooks());
    bool ran = false;
    second.runWindow = [&](CMzcfgDlg&) { ran = true; return 2; };
    EXPECT_FALSE(second.InitInstance());
    EXPECT_FALSE(second.WindowCreated());
    EXPECT_FALSE(ran);
    EXPECT_TRUE(recorder.serviceStarts.empty());
    EXPECT_FALSE(std::filesystem::exists(platform::MainSettingsPath()));
}

TEST(AppTest, FirstStartRunsTheWindowAndReleasesTheNameAtExit) {
    mwtest::EnsureApp();
    mwtest::UserEnvironment env;
    mwtest::Recorder recorder;
    {
        mainwindow::CMzcfgApp app(recorder.Hooks());
        app.runWindow = [&](CMzcfgDlg& w) {
            w.OnMessage(mainwindow::kMsgCancel, 0, 0);
            return w.result();
        };
        EXPECT_FALSE(app.InitInstance());
        EXPECT_TRUE(app.WindowCreated());
        EXPECT_EQ(app.Result(), CMzcfgDlg::kCancel);
        platform::SingleInstance meanwhile(mainwindow::CMzcfgApp::kInstanceName);
        EXPECT_FALSE(meanwhile.IsFirst());
        app.ExitInstance();
    }
    platform::SingleInstance after(mainwindow::CMzcfgApp::kInstanceName);
    EXPECT_TRUE(after.IsFirst());
}

// A second start that ends at once brings the running window back to the
// front, out of the minimised state where nothing else may show it again.
TEST_F(WindowTest, SecondStartBringsTheMinimisedWindowBack) {
    Open().show();
    W().showMinimized();
    ASSERT_TRUE(W().isMinimized());
    platform::SingleInstance first(mainwindow::CMzcfgApp::kInstanceName);
    ASSERT_TRUE(first.IsFirst());
    mwtest::Recorder other;
    mainwindow::CMzcfgApp second(other.Hooks());
    EXPECT_FALSE(second.InitInstance());
    EXPECT_FALSE(second.WindowCreated());
    // The request is a posted message, handled by the window's own loop.
    for (int i = 0; i < 50 && W().isMinimized(); ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(W().isMinimized());
    EXPECT_TRUE(W().isVisible());
    EXPECT_EQ(W().result(), 0);
}

// ---- Shape and size -------------------------------------------------------------------

// The window paints nothing outside its rounded shape (the mask does not
// cut it everywhere), and keeps the skin's size whatever the window system
// asks, language changes included.
TEST_F(WindowTest, WindowIsTransparentOutsideItsShapeAndKeepsTheSkinsSize) {
    Open();
    const QSize skin = W().PagePictures(mainwindow::kPageButtons).main.size();
    ASSERT_FALSE(skin.isEmpty());
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first build" : "after a language change");
        EXPECT_EQ(W().minimumSize(), skin);
        EXPECT_EQ(W().maximumSize(), skin);
        W().resize(skin + QSize(40, 40));
        EXPECT_EQ(W().size(), skin);
        W().Live().languageId = W().Live().languageId == 1 ? 2 : 1;
        W().ChangeLanguage();
    }
    const QRegion shape = W().mask();
    ASSERT_FALSE(shape.isEmpty());
    ASSERT_NE(shape, QRegion(W().rect()));
    const QImage composed = W().Compose();
    // The bands that hold the rounded corners, whole.
    int cut = 0;
    for (int y : {0, 1, 2, 3, 4, 5, 6, 8, 10, 12, 16, skin.height() - 8, skin.height() - 3, skin.height() - 1}) {
        for (int x = 0; x < skin.width(); ++x) {
            const bool inside = shape.contains(QPoint(x, y));
            cut += !inside;
            ASSERT_EQ(qAlpha(composed.pixel(x, y)), inside ? 255 : 0) << x << "," << y;
        }
    }
    EXPECT_GT(cut, 0);
}

// ---- Menus ----------------------------------------------------------------------------

// The profile menus are popups of the window that the window system keeps
// under their buttons; a second click on the button closes its menu.
TEST_F(WindowTest, ProfileMenusArePopupsOfTheWindowUnderTheirButtons) {
    Open().show();
    struct Case {
        int key;
        int left;  // the menu's left edge from the button's left
    };
    for (const Case c : {Case{layout::kProfileMenu, 0}, Case{layout::kProfileEdit, MainButton(layout::kProfileEdit)->width() - 83}}) {
        SCOPED_TRACE(c.key);
        controls::CBitmapBtn* button = MainButton(c.key);
        Click(button);
        controls::CBtnMenu* menu = controls::CBtnMenu::Current();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isVisible());
        EXPECT_EQ(menu->windowType(), Qt::Popup);
        ASSERT_NE(menu->windowHandle(), nullptr);
        EXPECT_EQ(menu->windowHandle()->transientParent(), W().windowHandle());
        EXPECT_EQ(W().mapFromGlobal(menu->pos()), button->geometry().bottomLeft() + QPoint(c.left, 1));
        Click(button);
        EXPECT_EQ(controls::CBtnMenu::Current(), nullptr);
    }
}

// A press outside the open menu dismisses it and goes on to what it was
// aimed at, as a click that closed a menu: on the menu's own button it does
// not open the menu again (a later click does), on another control it acts.
// Escape closes only the menu.
TEST_F(WindowTest, ThePressThatDismissesAMenuGoesOnAsAClickThatClosedIt) {
    Open().show();
    controls::CBitmapBtn* button = MainButton(layout::kProfileMenu);
    const auto clickThroughMenu = [&](QWidget* target) {
        controls::CBtnMenu* menu = controls::CBtnMenu::Current();
        ASSERT_NE(menu, nullptr);
        const QPoint at = target->mapToGlobal(QPoint(5, 5));
        QTest::mousePress(menu, Qt::LeftButton, {}, menu->mapFromGlobal(at));
        EXPECT_FALSE(menu->isVisible());
        QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(5, 5));
        QCoreApplication::processEvents();
    };
    Click(button);
    clickThroughMenu(button);
    EXPECT_EQ(controls::CBtnMenu::Current(), nullptr);
    Click(button);
    ASSERT_NE(controls::CBtnMenu::Current(), nullptr);
    EXPECT_TRUE(controls::CBtnMenu::Current()->isVisible());

    clickThroughMenu(MainButton(layout::kTabPerformance));  // the performance tab
    EXPECT_EQ(W().CurrentPage(), mainwindow::kPagePerformance);
    EXPECT_EQ(controls::CBtnMenu::Current(), nullptr);
    W().ShowPage(mainwindow::kPageButtons);

    // Dismissed by a press on nothing that clicks: gone once it is handled.
    Click(button);
    QPointer<controls::CBtnMenu> menu = controls::CBtnMenu::Current();
    ASSERT_FALSE(menu.isNull());
    QTest::mousePress(menu, Qt::LeftButton, {}, QPoint(-4000, -4000));
    QTest::mouseRelease(menu, Qt::LeftButton, {}, QPoint(-4000, -4000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(menu.isNull());
    Click(button);
    menu = controls::CBtnMenu::Current();
    ASSERT_FALSE(menu.isNull());

    // Escape reaches the open menu, not the window.
    QTest::keyClick(W().windowHandle(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(menu.isNull());
    EXPECT_TRUE(W().isVisible());
    EXPECT_EQ(W().result(), 0);
}

// Each part of the window (the profile panel, a page) hears its own
// controls and menus at a handle of its own, yet a menu one part opened is
// the window's menu for every other part: the click that closes it opens
// nothing, and the next click opens the other part's menu.
TEST_F(WindowTest, AMenuOfOnePartIsClosedByAClickInAnotherPart) {
    Open().show();
    controls::CBitmapBtn* profileMenu = MainButton(layout::kProfileMenu);
    controls::CBitmapBtn* profileEdit = MainButton(layout::kProfileEdit);
    controls::CBitmapBtn* function = Control(layout::kMouse, 1);  // the first row's function button
    ASSERT_NE(function, nullptr);
    EXPECT_NE(profileMenu->OwnerWindow(), W().Handle());
    EXPECT_NE(function->OwnerWindow(), W().Handle());
    EXPECT_NE(function->OwnerWindow(), profileMenu->OwnerWindow());
    EXPECT_EQ(profileEdit->OwnerWindow(), profileMenu->OwnerWindow());
    struct Case {
        const char* name;
        controls::CBitmapBtn* opener;
        controls::CBitmapBtn* other;
    };
    for (const Case& c : {Case{"profile menu, then a row", profileMenu, function},
                          Case{"a row, then the edit menu", function, profileEdit}}) {
        SCOPED_TRACE(c.name);
        Click(c.opener);
        ASSERT_NE(controls::CBtnMenu::Current(), nullptr);
        EXPECT_EQ(controls::CBtnMenu::Current()->Owner(), c.opener->OwnerWindow());
        Click(c.other);
        EXPECT_EQ(controls::CBtnMenu::Current(), nullptr);
        Click(c.other);
        ASSERT_NE(controls::CBtnMenu::Current(), nullptr);
        EXPECT_EQ(controls::CBtnMenu::Current()->Owner(), c.other->OwnerWindow());
        controls::CBtnMenu::CloseCurrent();
    }
}

// A held button repeats its click in the part that made it: the profile
// panel's delete button deletes profiles while the window's frame repeats
// nothing.
TEST_F(WindowTest, AHeldButtonRepeatsInThePartThatMadeIt) {
    Open();
    const int before = W().Live().profileCount;
    ASSERT_GE(before, 3);
    controls::CBitmapBtn* remove = MainButton(layout::kDeleteProfile);
    SendTo(remove, controls::kButtonPressedMsg, 0, static_cast<mainwindow::LPARAM>(remove->Handle()));
    EXPECT_FALSE(W().FrameMessages().Repeating());
    for (int i = 0; i < 200 && W().Live().profileCount > before - 2; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    SendTo(remove, controls::kButtonReleasedMsg, 0, 0);
    EXPECT_LE(W().Live().profileCount, before - 2);
}

// ---- Keys ---------------------------------------------------------------------------

TEST_F(WindowTest, F1OpensTheUserGuideAndSaysWhereItIsWhenNothingCan) {
    // xdg-open stands in for the desktop: it notes what it was asked to
    // open and ends with the status of a desktop with or without a program
    // for PDF files.
    const std::string bin = env_.Base() + "/bin";
    const std::string noted = env_.Base() + "/opened";
    std::filesystem::create_directories(bin);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    const auto opener = [&](int status) {
        const std::string script = bin + "/xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << noted << "'\nexit " << status << "\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    };
    const QString guide = QFileInfo(skin::ProgramPath("Help/Help.pdf")).absoluteFilePath();
    ASSERT_TRUE(QFileInfo(guide).isFile()) << guide.toStdString();
    struct Case {
        const char* name;
        std::function<void()> desktop;
        bool opened;
    };
    const Case cases[] = {
        {"a program for PDF files", [&] { opener(0); setenv("PATH", (bin + ":" + path).c_str(), 1); }, true},
        {"no program for PDF files", [&] { opener(3); setenv("PATH", (bin + ":" + path).c_str(), 1); }, false},
        {"no xdg-open", [&] { std::filesystem::remove(bin + "/xdg-open"); setenv("PATH", bin.c_str(), 1); }, false},
    };
    Open().show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(noted);
        recorder_.warnings.clear();
        recorder_.warningDetails.clear();
        c.desktop();
        QTest::keyClick(&W(), Qt::Key_F1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !W().OpeningHelp(); }, 10000));
        setenv("PATH", path.c_str(), 1);
        if (c.opened) {
            EXPECT_TRUE(recorder_.warnings.empty());
        } else {
            EXPECT_EQ(recorder_.warnings, std::vector<int>{24});
            EXPECT_EQ(recorder_.warningDetails, std::vector<QString>{guide});
        }
        if (std::filesystem::exists(bin + "/xdg-open")) {
            std::ifstream in(noted);
            std::string asked;
            std::getline(in, asked);
            EXPECT_EQ(asked, guide.toStdString());
        }
    }
}

TEST_F(WindowTest, EnterNeverClosesAndEscapeClosesWithoutWriting) {
    Open().show();
    W().CurrentProfile().pointerSpeed = 9;
    const SettingsRecord before = FileRecord(W().MainSettingsPath());

    PressKey(&W(), Qt::Key_Return);
    PressKey(&W(), Qt::Key_Enter);
    EXPECT_TRUE(W().isVisible());
    EXPECT_EQ(W().result(), 0);

    PressKey(&W(), Qt::Key_Escape);
    EXPECT_FALSE(W().isVisible());
    EXPECT_EQ(W().result(), CMzcfgDlg::kCancel);
    EXPECT_EQ(FileRecord(W().MainSettingsPath()), before);
}

TEST_F(WindowTest, EscapeWithAMenuOpenClosesOnlyTheMenu) {
    Open().show();
    W().CurrentProfile().pointerSpeed = 9;  // an edit that must survive
    Click(MainButton(layout::kProfileMenu));
    ASSERT_NE(controls::CBtnMenu::Current(), nullptr);
    PressKey(&W(), Qt::Key_Escape);
    EXPECT_EQ(controls::CBtnMenu::Current(), nullptr);
    EXPECT_TRUE(W().isVisible());
    EXPECT_EQ(W().result(), 0);
    EXPECT_EQ(W().CurrentProfile().pointerSpeed, 9);
    // With no menu open, Escape closes the window as before.
    PressKey(&W(), Qt::Key_Escape);
    EXPECT_FALSE(W().isVisible());
}

TEST_F(WindowTest, EscapeDuringRenameOnlyCancelsTheRename) {
    Open().show();
    const std::u16string old = Name(W().CurrentProfile());
    Click(SlotName(0), controls::BN_DOUBLECLICKED);
    ASSERT_TRUE(W().RenameInProgress());
    RenameEdit()->setText(QStringLiteral("Typed"));
    PressKey(RenameEdit(), Qt::Key_Escape);
    EXPECT_FALSE(W().RenameInProgress());
    EXPECT_TRUE(W().isVisible());
    EXPECT_EQ(Name(W().CurrentProfile()), old);
    EXPECT_TRUE(SlotName(0)->isVisible());
}

TEST_F(WindowTest, EnterInTheRenameEditConfirmsIt) {
    Open().show();
    Click(SlotName(0), controls::BN_DOUBLECLICKED);
    RenameEdit()->setText(QStringLiteral("Sniper"));
    PressKey(RenameEdit(), Qt::Key_Return);
    EXPECT_TRUE(W().isVisible());
    EXPECT_FALSE(W().RenameInProgress());
    EXPECT_EQ(Name(W().CurrentProfile()), u"Sniper");
    EXPECT_EQ(SlotName(0)->GetCaption(), QStringLiteral("Sniper"));
    EXPECT_EQ(MainButton(layout::kProfileMenu)->GetCaption(), QStringLiteral("Sniper"));
}

// ---- Pages and sliders -------------------------------------------------------------------

TEST_F(WindowTest, TabOfTheShownPageDoesNothing) {
    Open();
    // A page switch repairs an out-of-range polling rate; a click on the
    // tab already shown must not run one.
    W().CurrentProfile().pollingRate = 9;
    Click(MainButton(layout::kTabButtons));
    EXPECT_EQ(W().CurrentProfile().pollingRate, 9);
    EXPECT_EQ(W().CurrentPage(), mainwindow::kPageButtons);

    Click(MainButton(layout::kTabPerformance));
    EXPECT_EQ(W().CurrentPage(), mainwindow::kPagePerformance);
    EXPECT_EQ(W().CurrentProfile().pollingRate, 2);
    EXPECT_FALSE(static_cast<mainwindow::ButtonsPage*>(W().Page(mainwindow::kPageButtons))->Tracking());
    EXPECT_TRUE(W().TimerActive(mainwindow::kTimerProfiles));
    EXPECT_TRUE(MainButton(layout::kTabPerformance)->IsLatched());
    EXPECT_FALSE(MainButton(layout::kTabButtons)->IsLatched());
}

TEST_F(WindowTest, PagesShowTheirOwnFrameControlsAndSliders) {
    Open().show();
    struct Case {
        int tab;
        bool profileButtons, lightingButtons, levelSlider, brightnessSlider;
    };
    for (const Case& c : {Case{layout::kTabLighting, false, true, false, true}, Case{layout::kTabPerformance, false, false, true, false},
                          Case{layout::kTabButtons, true, false, false, false}}) {
        SCOPED_TRACE(c.tab);
        Click(MainButton(c.tab));
        for (int key : {layout::kProfileMenu, layout::kProfileEdit, layout::kDeleteProfile, layout::kAddProfile})
            EXPECT_EQ(MainButton(key)->isVisible(), c.profileButtons);
        for (int key : {layout::kReset, layout::kBackground}) EXPECT_EQ(MainButton(key)->isVisible(), c.lightingButtons);
        EXPECT_EQ(Slider(10005)->isVisible(), c.levelSlider);
        EXPECT_EQ(Slider(10003)->isVisible(), c.brightnessSlider);
        EXPECT_EQ(static_cast<mainwindow::ButtonsPage*>(W().Page(mainwindow::kPageButtons))->Tracking(), c.tab == layout::kTabButtons);
    }
}

TEST_F(WindowTest, SliderIdsOutsideTheirRangeChangeNothing) {
    Open();
    const SettingsRecord before = W().Live();
    for (mainwindow::LPARAM id : {9999L, 10007L, 0L, -10000L, 0x7FFFFFFFL}) {
        SCOPED_TRACE(id);
        // To the pages that have sliders, as their sliders send it, and to
        // the window by its title, as another program does.
        for (int owner : {mainwindow::kLevelRule.id, mainwindow::kBrightnessRule.id}) {
            SendTo(Slider(owner), controls::kSliderMsg, 3, id);
            EXPECT_EQ(W().Live(), before);
        }
        platform::SendMessage(W().Handle(), controls::kSliderMsg, 3, id);
        EXPECT_EQ(W().Live(), before);
    }
}

TEST_F(WindowTest, SlidersStoreIntoTheCurrentProfileAndMoveThemselves) {
    Open();
    struct Case {
        int id, position;
        std::int32_t ProfileRecord::*field;
    };
    for (const Case& c : {Case{10000, 8, &ProfileRecord::pointerSpeed}, Case{10001, 2, &ProfileRecord::wheelSpeed},
                          Case{10002, 9, &ProfileRecord::doubleClickSpeed}, Case{10003, 0, &ProfileRecord::brightness},
                          Case{10004, 4, &ProfileRecord::lightingSpeed}, Case{10005, 6, &ProfileRecord::currentLevel},
                          Case{10006, 3, &ProfileRecord::pollingRate}}) {
        SCOPED_TRACE(c.id);
        SendTo(Slider(c.id), controls::kSliderMsg, static_cast<mainwindow::WPARAM>(c.position), c.id);
        EXPECT_EQ(W().CurrentProfile().*c.field, c.position);
        EXPECT_EQ(Slider(c.id)->GetPos(), c.position);
        // Another program names the slider to the window's title; the page
        // of that slider takes it.
        const int other = c.position == 1 ? 2 : 1;
        platform::SendMessage(W().Handle(), controls::kSliderMsg, static_cast<mainwindow::WPARAM>(other), c.id);
        EXPECT_EQ(W().CurrentProfile().*c.field, other);
        EXPECT_EQ(Slider(c.id)->GetPos(), other);
    }
    EXPECT_NE(W().Live(), W().Saved());  // nothing is written before Apply
}

// ---- Apply, reload and the service's messages ------------------------------------------------

struct FakeService {
    QObject context;
    std::vector<std::uint32_t> received;
    FakeService() {
        platform::RegisterWindow(messages::kServiceTitle, &context, [this](std::uint32_t m, platform::WPARAM, platform::LPARAM) {
            received.push_back(m);
            return 1;
        });
    }
};

TEST_F(WindowTest, ApplyWritesTheFileTakesTheSavedCopyAndTellsTheService) {
    FakeService service;
    Open();
    W().Live().currentProfile = 2;
    W().CurrentProfile().pointerSpeed = 7;
    Click(MainButton(layout::kApply));
    EXPECT_EQ(W().Live().activeProfile, 2);
    EXPECT_EQ(W().Saved(), W().Live());
    const SettingsRecord file = FileRecord(W().MainSettingsPath());
    EXPECT_EQ(file.activeProfile, 2);
    EXPECT_EQ(file.profiles[2].pointerSpeed, 7);
    EXPECT_EQ(service.received, std::vector<std::uint32_t>{messages::kApply});
    EXPECT_EQ(W().result(), 0);  // Apply keeps the window open

    Click(MainButton(layout::kOk));  // OK applies, then closes
    EXPECT_EQ(service.received.size(), 2u);
    EXPECT_EQ(W().result(), CMzcfgDlg::kConfirm);
}

TEST_F(WindowTest, ApplyThatCannotWriteTellsNoOneItApplied) {
    FakeService service;
    Open();
    W().CurrentProfile().pointerSpeed = 7;
    const SettingsRecord saved = W().Saved();
    // Something that is not a file stands where the settings file was.
    std::filesystem::remove(W().MainSettingsPath());
    std::filesystem::create_directory(W().MainSettingsPath());
    Click(MainButton(layout::kApply));
    EXPECT_TRUE(service.received.empty());
    EXPECT_EQ(W().Saved(), saved);
    EXPECT_EQ(W().CurrentProfile().pointerSpeed, 7);
    // OK does not close the window on the edits it could not save.
    Click(MainButton(layout::kOk));
    EXPECT_TRUE(service.received.empty());
    EXPECT_EQ(W().result(), 0);
    EXPECT_EQ(recorder_.warnings, (std::vector<int>{21, 21}));
}

TEST_F(WindowTest, QtTextsFollowTheLanguage) {
    struct Case {
        int language;
        bool english;
    };
    Open();
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.language);
        W().Live().languageId = c.language;
        W().ChangeLanguage();
        const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
        EXPECT_EQ(lookIn == QStringLiteral("Look in:"), c.english) << lookIn.toStdString();
    }
}

TEST_F(WindowTest, ApplyCopiesAssignedBodiesIntoTheButtonRecords) {
    Open();
    MacroBody body{};
    body.events[0] = MacroEvent{0x81, 0, 4};
    body.events[1] = MacroEvent{0x01, 0, 4};
    ASSERT_TRUE(WriteMacroProfile(W().MacroSettingsPath(), 3, u"Jump", body, 0, 1));
    ButtonRecord& b = W().CurrentProfile().buttons[4];
    b.function = kFunctionMacro;
    b.profileNumber = 3;
    Click(MainButton(layout::kApply));
    EXPECT_EQ(FileRecord(W().MainSettingsPath()).profiles[0].buttons[4].body, body);
}

TEST_F(WindowTest, ReloadMessagesReplaceTheLiveCopyWithTheFile) {
    Open();
    for (std::uint32_t m : {messages::kReload, mainwindow::kMsgReload2}) {
        SCOPED_TRACE(m);
        W().CurrentProfile().pointerSpeed = 9;
        SettingsRecord onDisk = FileRecord(W().MainSettingsPath());
        onDisk.profiles[0].wheelSpeed = 8;
        // Named profiles, so showing them changes nothing in the live copy.
        for (ProfileRecord& p : onDisk.profiles) store::SetText(p.name, u"Named");
        ASSERT_TRUE(WriteSettings(onDisk, W().MainSettingsPath()));
        W().OnMessage(m, 0, 0);
        EXPECT_EQ(W().CurrentProfile().wheelSpeed, 8);
        EXPECT_NE(W().CurrentProfile().pointerSpeed, 9);
        EXPECT_EQ(W().Live(), W().Saved());
    }
}

TEST_F(WindowTest, DeviceGoneClosesOnlyForItsTwoWords) {
    struct Case {
        mainwindow::WPARAM word;
        bool closes;
    };
    for (const Case& c : {Case{0, false}, Case{2325, false}, Case{2328, false}, Case{0xFFFF2326u, false},
                          Case{2326, true}, Case{2327, true}}) {
        SCOPED_TRACE(c.word);
        Open().show();
        W().OnMessage(messages::kDeviceGone, c.word, 0);
        EXPECT_EQ(W().isVisible(), !c.closes);
        EXPECT_EQ(W().result(), c.closes ? CMzcfgDlg::kConfirm : 0);
        window_.reset();
    }
}

TEST_F(WindowTest, CloseRoutesEndWithoutWriting) {
    struct Case {
        const char* name;
        std::function<void(WindowTest&)> close;
    };
    const std::vector<Case> cases = {
        {"cancel message", [](WindowTest& t) { t.W().OnMessage(mainwindow::kMsgCancel, 0, 0); }},
        {"service ending", [](WindowTest& t) { t.W().OnMessage(msg::WM_COMMAND, messages::kServiceEnding, 0); }},
        {"close button", [](WindowTest& t) { t.Click(t.MainButton(layout::kClose)); }},
        {"cancel button", [](WindowTest& t) { t.Click(t.MainButton(layout::kCancel)); }},
        {"system close", [](WindowTest& t) { t.W().close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open().show();
        W().CurrentProfile().pointerSpeed = 10;
        const SettingsRecord before = FileRecord(W().MainSettingsPath());
        c.close(*this);
        EXPECT_FALSE(W().isVisible());
        EXPECT_EQ(W().result(), CMzcfgDlg::kCancel);
        EXPECT_EQ(FileRecord(W().MainSettingsPath()), before);
        window_.reset();
    }
}

TEST_F(WindowTest, LevelFromTheMouseMovesTheSliderAndIgnoresBadSlots) {
    Open();
    W().OnMessage(messages::kLevelChanged, 0, 5);
    EXPECT_EQ(W().Live().profiles[0].currentLevel, 5);
    EXPECT_EQ(Slider(10005)->GetPos(), 5);
    const SettingsRecord before = W().Live();
    const std::pair<long, long> bad[] = {{6, 1}, {-1, 1}, {0, 7}, {0, -1}};
    for (auto [slot, level] : bad) {
        W().OnMessage(messages::kLevelChanged, static_cast<mainwindow::WPARAM>(slot), level);
        EXPECT_EQ(W().Live(), before);
    }
}

TEST_F(WindowTest, RepeatTimerAndSmallMessages) {
    Open();
    EXPECT_EQ(W().OnMessage(mainwindow::kMsgPing, 0, 0), 1);
    SendTo(MainButton(layout::kTabPerformance), controls::kButtonPressedMsg, 0,
           static_cast<mainwindow::LPARAM>(MainButton(layout::kTabPerformance)->Handle()));
    EXPECT_TRUE(W().FrameMessages().Repeating());
    // Each tick is a click of the stored control: the performance tab.
    for (int i = 0; i < 200 && W().CurrentPage() != mainwindow::kPagePerformance; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    EXPECT_EQ(W().CurrentPage(), mainwindow::kPagePerformance);
    SendTo(MainButton(layout::kTabPerformance), controls::kButtonReleasedMsg, 0, 0);
    EXPECT_FALSE(W().FrameMessages().Repeating());
    EXPECT_EQ(W().FrameMessages().RepeatCommand(), 0u);

    W().OnMessage(mainwindow::kMsgOnScreenDisplay, 0, 0);
    EXPECT_EQ(W().Live().onScreenDisplay, 0);
    EXPECT_EQ(W().Saved().onScreenDisplay, 0);
    EXPECT_EQ(FileRecord(W().MainSettingsPath()).onScreenDisplay, 1);
}

TEST_F(WindowTest, ResetNeedsConfirmationAndClearsTheBackground) {
    FakeService service;
    Open();
    store::SetText(W().Live().backgroundPicture, u"/nonexistent/x.jpg");
    W().CurrentProfile().pointerSpeed = 9;
    recorder_.warnAnswer = 2;
    Click(MainButton(layout::kReset));
    EXPECT_EQ(recorder_.warnings, std::vector<int>{19});
    EXPECT_EQ(W().CurrentProfile().pointerSpeed, 9);
    EXPECT_TRUE(service.received.empty());

    recorder_.warnAnswer = 1;
    Click(MainButton(layout::kReset));
    EXPECT_EQ(W().CurrentProfile().pointerSpeed, DefaultProfileRecord().pointerSpeed);
    EXPECT_TRUE(store::Text(W().Live().backgroundPicture).empty());
    EXPECT_EQ(service.received, std::vector<std::uint32_t>{messages::kResetProfile});
}

}  // namespace
