// The drop-down menu: rows and scrolling, picture stretching, choices and
// their packing, submenus beside their row, menus kept on the screen, the
// process-wide slot, popups of their window, dismissal and the shape, and
// menu buttons that close their menu and open it, or another, again at once.
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyleHints>
#include <QTest>
#include <QWindow>
#include <functional>

#include "controls/bitmap_btn.h"
#include "controls/btn_menu.h"
#include "controls/skin_scrollbar.h"
#include "tests/controls/widget_test_support.h"

using namespace controls;
using namespace testsupport;

namespace {

constexpr int kRow = 20;
constexpr int kWidth = 120;

// A menu picture of `rows` rows: a red top line, a blue bottom line, grey
// rows in between.
QImage MenuPicture(int rows, QColor body = QColor(60, 60, 60)) {
    QImage image = Solid(kWidth, rows * kRow, body);
    QPainter p(&image);
    p.fillRect(0, 0, kWidth, 2, QColor(255, 0, 0));
    p.fillRect(0, image.height() - 2, kWidth, 2, QColor(0, 0, 255));
    return image;
}

class MenuTest : public SkinFixture {
protected:
    void SetUp() override {
        SkinFixture::SetUp();
        normal = SavePicture("Skins/Menu/m_normal.bmp", MenuPicture(1));
        over = SavePicture("Skins/Menu/m_over.bmp", MenuPicture(1, QColor(90, 90, 90)));
        SavePicture("skins/Res/215.bmp", Solid(9 * 12, 3 * 12, QColor(0, 120, 0)));
    }
    void TearDown() override {
        CBtnMenu::CloseCurrent();
        SkinFixture::TearDown();
    }
    CBtnMenu* NewMenu(int entries, int visibleRows = -1, QPoint at = QPoint(10, 10)) {
        CBtnMenu* menu = CBtnMenu::Open(&owner);
        menu->SetMenuPictures(normal, over, over, normal, QString(), false);
        menu->SetSubmenuPictures(normal, over, over, normal, QString(), false);
        menu->SetVisibleRows(visibleRows);
        menu->SetPosition(at.x(), at.y());
        for (int i = 0; i < entries; ++i) menu->AddItem(QStringLiteral("Entry %1").arg(i), 100 + i, 0, true);
        return menu;
    }
    static QStringList Captions(const CBtnMenu* menu) {
        QStringList out;
        for (const CBitmapListBtn* row : menu->Rows()) out << (row->isVisibleTo(menu) ? row->GetCaption() : QString());
        return out;
    }

    Recorder owner;
    QString normal, over;
};

TEST_F(MenuTest, FewEntriesShowEveryRowWithoutScrollbar) {
    CBtnMenu* menu = NewMenu(3);
    menu->Create();
    EXPECT_EQ(menu->Rows().size(), 3u);
    EXPECT_FALSE(menu->ScrollBar()->isVisibleTo(menu));
    EXPECT_EQ(menu->height(), 3 * kRow);
    EXPECT_EQ(Captions(menu), (QStringList{"Entry 0", "Entry 1", "Entry 2"}));
    EXPECT_EQ(menu->Rows()[0]->width(), kWidth);
    // A row shows its whole text: a tooltip would only repeat it over the
    // row below.
    for (const CBitmapListBtn* row : menu->Rows()) EXPECT_TRUE(row->toolTip().isEmpty()) << row->toolTip().toStdString();
}

TEST_F(MenuTest, TwelveEntriesInEightRowsScrollToTheLastEight) {
    CBtnMenu* menu = NewMenu(12, 8);
    menu->Create();
    ASSERT_EQ(menu->Rows().size(), 8u);
    EXPECT_TRUE(menu->ScrollBar()->isVisibleTo(menu));
    EXPECT_EQ(menu->Rows()[0]->width(), kWidth - 12);  // room for the scrollbar
    EXPECT_EQ(menu->ScrollBar()->x(), kWidth - 12);
    // The bar's own down arrow, pressed until nothing moves any more.
    CSkinScrollBar* bar = menu->ScrollBar();
    for (int i = 0; i < 10; ++i) {
        Press(bar, QPoint(5, bar->height() - 3));
        Release(bar, QPoint(5, bar->height() - 3));
        Pump();
    }
    EXPECT_EQ(menu->FirstVisible(), 4);
    EXPECT_EQ(bar->GetScrollPos(), 4);
    QStringList expected;
    for (int i = 4; i <= 11; ++i) expected << QStringLiteral("Entry %1").arg(i);
    EXPECT_EQ(Captions(menu), expected);
}

TEST_F(MenuTest, ScrollRequestsMoveTheRows) {
    CBtnMenu* menu = NewMenu(12, 8);
    menu->Create();
    struct Case {
        std::uint32_t code;
        int position;
        int start;
        int first;
    };
    for (const Case c : {Case{SB_LINEDOWN, 0, 0, 1}, Case{SB_LINEUP, 0, 0, 0}, Case{SB_PAGEDOWN, 0, 0, 4},
                         Case{SB_PAGEUP, 0, 4, 0}, Case{SB_THUMBTRACK, 2, 0, 2}, Case{SB_BOTTOM, 0, 0, 4},
                         Case{SB_TOP, 0, 3, 0}}) {
        menu->ScrollTo(c.start);
        platform::SendMessage(menu->Handle(), WM_VSCROLL, MakeWParam(c.code, static_cast<std::uint32_t>(c.position)), 0);
        EXPECT_EQ(menu->FirstVisible(), c.first) << "code " << c.code;
    }
}

TEST_F(MenuTest, OneRowPictureStretchedToFiveRowsKeepsItsEdges) {
    const QImage stretched = StretchMenuPicture(MenuPicture(1), 5 * kRow, kRow);
    ASSERT_EQ(stretched.height(), 5 * kRow);
    EXPECT_EQ(stretched.pixelColor(5, 0), QColor(255, 0, 0));
    EXPECT_EQ(stretched.pixelColor(5, 5 * kRow - 1), QColor(0, 0, 255));
    for (int y = 2; y < 5 * kRow - 2; ++y) ASSERT_EQ(stretched.pixelColor(5, y), QColor(60, 60, 60)) << y;
    // And the menu built from it.
    CBtnMenu* menu = NewMenu(5);
    menu->Create();
    EXPECT_EQ(menu->Picture().height(), 5 * kRow);
    EXPECT_EQ(menu->Picture().pixelColor(5, 5 * kRow - 1), QColor(0, 0, 255));
}

TEST_F(MenuTest, StretchingKeepsTopAndEndsWithBottomSlice) {
    // Three rows: red, green, blue.
    QImage source = Solid(10, 30, Qt::black);
    QPainter(&source).fillRect(0, 0, 10, 10, QColor(255, 0, 0));
    QPainter(&source).fillRect(0, 10, 10, 10, QColor(0, 255, 0));
    QPainter(&source).fillRect(0, 20, 10, 10, QColor(0, 0, 255));
    struct Case {
        int total;
        std::vector<std::pair<int, QColor>> samples;
    };
    const Case cases[] = {
        {50, {{0, Qt::red}, {9, Qt::red}, {10, Qt::green}, {39, Qt::green}, {40, Qt::blue}, {49, Qt::blue}}},
        {20, {{0, Qt::red}, {9, Qt::red}, {10, Qt::blue}, {19, Qt::blue}}},
        {6, {{0, Qt::red}, {2, Qt::red}, {3, Qt::blue}, {5, Qt::blue}}},  // shorter than a row
    };
    for (const Case& c : cases) {
        const QImage out = StretchMenuPicture(source, c.total, 10);
        ASSERT_EQ(out.height(), c.total);
        for (const auto& [y, colour] : c.samples) EXPECT_EQ(out.pixelColor(5, y), colour) << c.total << " y " << y;
    }
}

TEST_F(MenuTest, ChoosingAnEntryPostsRowLevelAndId) {
    CBtnMenu* menu = CBtnMenu::Open(&owner);
    menu->SetMenuPictures(normal, over, over, normal, QString(), false);
    menu->AddItem(QStringLiteral("English"), 128, 0, true);
    menu->AddItem(QStringLiteral("Czech"), 130, 0, true);
    menu->Create();
    CBitmapListBtn* row = menu->Rows()[1];
    Press(row, QPoint(5, 5));
    Release(row, QPoint(5, 5));
    const auto choices = owner.Received(kMenuChoiceMsg);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].lParam, 130 << 16);
    EXPECT_EQ(choices[0].wParam, (1u << 16) | 0xFFFFu);
    EXPECT_EQ(menu->Highlighted(), 1);
    EXPECT_TRUE(row->IsLatched());
}

TEST_F(MenuTest, GreyEntriesAndSubmenuEntriesCannotBeChosen) {
    CBtnMenu* menu = CBtnMenu::Open(&owner);
    menu->SetMenuPictures(normal, over, over, normal, QString(), false);
    menu->AddItem(QStringLiteral("Grey"), 1, 0, false);
    menu->AddItem(QStringLiteral("More"), 2, 0, true);
    menu->AddSubItem(1, QStringLiteral("Inner"), 3, 0, true);
    menu->Create();
    for (CBitmapListBtn* row : menu->Rows()) {
        Press(row, QPoint(5, 5));
        Release(row, QPoint(5, 5));
        clock.Advance(1000);
    }
    EXPECT_TRUE(owner.Received(kMenuChoiceMsg).empty());
}

TEST_F(MenuTest, DoubleClickOnARowPostsTheDoubleClickMessage) {
    CBtnMenu* menu = NewMenu(3);
    menu->Create();
    DoubleClick(menu->Rows()[2], QPoint(5, 5));
    const auto doubles = owner.Received(kMenuDoubleClickMsg);
    ASSERT_EQ(doubles.size(), 1u);
    EXPECT_EQ(doubles[0].wParam, (2u << 16) | 0xFFFFu);
    EXPECT_EQ(doubles[0].lParam, 102 << 16);
}

TEST_F(MenuTest, HighlightScrollsAnEntryIntoTheLastRow) {
    CBtnMenu* menu = NewMenu(12, 8);
    menu->Create();
    menu->Highlight(10, true);
    EXPECT_EQ(menu->FirstVisible(), 3);
    EXPECT_TRUE(menu->Rows()[7]->IsLatched());
    menu->Highlight(-1);
    for (const CBitmapListBtn* row : menu->Rows()) EXPECT_FALSE(row->IsLatched());
}

TEST_F(MenuTest, SubmenuOpensBesideItsRowOrToTheLeftAtTheScreenEdge) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case {
        const char* name;
        int x;
        bool left;
    };
    for (const Case c : {Case{"room on the right", 10, false}, Case{"at the right edge", screen.right() - kWidth - 20, true}}) {
        CBtnMenu* menu = NewMenu(2, -1, QPoint(c.x, 50));
        menu->AddSubItem(1, QStringLiteral("Inner A"), 7, 0, true);
        menu->AddSubItem(1, QStringLiteral("Inner B"), 8, 0, true);
        menu->Create();
        CBitmapListBtn* row = menu->Rows()[1];
        menu->TrackPoint(row->mapToGlobal(QPoint(10, 5)));
        CBtnMenu* child = menu->ChildMenu();
        ASSERT_NE(child, nullptr) << c.name;
        EXPECT_EQ(child->x(), c.left ? c.x - kWidth : c.x + kWidth) << c.name;
        EXPECT_EQ(child->y(), row->mapToGlobal(QPoint(0, 0)).y()) << c.name;
        EXPECT_TRUE(menu->Items().back().submenuOpen);

        // Moving to another row closes it.
        menu->TrackPoint(menu->Rows()[0]->mapToGlobal(QPoint(10, 5)));
        EXPECT_EQ(menu->ChildMenu(), nullptr) << c.name;
        EXPECT_FALSE(menu->Items().back().submenuOpen);
    }
}

TEST(MenuPlacement, MenusStayInsideTheirArea) {
    const QRect area(0, 0, 1366, 768);
    struct Case {
        const char* name;
        QPoint position;
        QSize size;
        int bottomWhenAbove;
        QRect placed;
    };
    const Case cases[] = {
        {"fits under its button", {100, 200}, {120, 288}, 176, {100, 200, 120, 288}},
        {"ends on the last line", {100, 480}, {120, 288}, 456, {100, 480, 120, 288}},
        {"one line too low: opens above", {100, 481}, {120, 288}, 457, {100, 169, 120, 288}},
        {"button 6 of the buttons page", {276, 533}, {152, 288}, 509, {276, 221, 152, 288}},
        {"no room above either: as low as it goes", {100, 500}, {120, 600}, 476, {100, 168, 120, 600}},
        {"taller than the area: from its top", {100, 300}, {120, 900}, 276, {100, 0, 120, 900}},
        {"past the right edge", {1300, 100}, {120, 200}, 76, {1246, 100, 120, 200}},
        {"left of the area", {-30, 100}, {120, 200}, 76, {0, 100, 120, 200}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceMenu(c.position, c.size, c.bottomWhenAbove, area), c.placed) << c.name;
    // An area that does not start at the origin (a window, a second screen).
    EXPECT_EQ(PlaceMenu({500, 650}, {100, 100}, 620, QRect(400, 100, 300, 600)), QRect(500, 520, 100, 100));
}

TEST_F(MenuTest, MenusAndSubmenusNearTheBottomStayOnTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Under a 30 pixels high button whose bottom leaves room for two rows:
    // the menu of four rows opens above the button.
    const QPoint at(10, screen.bottom() + 1 - 2 * kRow - 5);
    CBtnMenu* menu = NewMenu(4, -1, at);
    menu->SetBottomWhenAbove(at.y() - 30);
    for (int i = 0; i < 8; ++i) menu->AddSubItem(3, QStringLiteral("Inner %1").arg(i), i, 0, true);
    menu->Create();
    EXPECT_EQ(menu->geometry(), QRect(at.x(), at.y() - 30 - 4 * kRow, kWidth, 4 * kRow));

    // The submenu of the last row would pass the bottom: its last row lies
    // level with that row instead.
    CBitmapListBtn* row = menu->Rows()[3];
    const int rowTop = row->mapToGlobal(QPoint(0, 0)).y();
    const QRect rowRect(row->mapToGlobal(QPoint(0, 0)), row->size());
    menu->TrackPoint(row->mapToGlobal(QPoint(10, 5)));
    CBtnMenu* child = menu->ChildMenu();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->geometry().bottom(), rowTop + kRow - 1);
    EXPECT_TRUE(screen.contains(child->geometry()));
    // Straight across from the row the pointer is on the submenu, which
    // stays open.
    const QPoint across(child->geometry().left() + 5, rowRect.center().y());
    EXPECT_TRUE(child->geometry().contains(across));
    menu->TrackPoint(across);
    EXPECT_EQ(menu->ChildMenu(), child);
}

TEST_F(MenuTest, SubmenuChoiceReachesTheOwnerRewritten) {
    CBtnMenu* menu = NewMenu(3);
    menu->AddSubItem(2, QStringLiteral("Inner A"), 40, 0, true);
    menu->AddSubItem(2, QStringLiteral("Inner B"), 41, 0, true);
    menu->Create();
    menu->TrackPoint(menu->Rows()[2]->mapToGlobal(QPoint(10, 5)));
    CBtnMenu* child = menu->ChildMenu();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->Level(), 2);
    Press(child->Rows()[1], QPoint(5, 5));
    Release(child->Rows()[1], QPoint(5, 5));
    const auto choices = owner.Received(kMenuChoiceMsg);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].wParam, (2u << 16) | 1u);
    EXPECT_EQ(choices[0].lParam, (102 << 16) | 41);
}

TEST_F(MenuTest, RowsForwardThePointerSoHoveringOpensTheSubmenu) {
    CBtnMenu* menu = NewMenu(2);
    menu->AddSubItem(0, QStringLiteral("Inner"), 1, 0, true);
    menu->Create();
    Move(menu->Rows()[0], QPoint(10, 5));
    Pump();
    EXPECT_NE(menu->ChildMenu(), nullptr);
}

TEST_F(MenuTest, OnlyOneTopLevelMenuIsOpen) {
    QPointer<CBtnMenu> first = NewMenu(2);
    first->Create();
    CBtnMenu* second = NewMenu(2);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(CBtnMenu::Current(), second);
    CBtnMenu::CloseCurrent();
    EXPECT_EQ(CBtnMenu::Current(), nullptr);
}

TEST_F(MenuTest, EmptyTextHidesItsRowAndLongTextsAreCut) {
    CBtnMenu* menu = CBtnMenu::Open(&owner);
    menu->SetMenuPictures(normal, over, over, normal, QString(), false);
    menu->AddItem(QString(), 1, 0, true);
    menu->AddItem(QString(400, QLatin1Char('x')), 2, 0, true);
    menu->Create();
    EXPECT_FALSE(menu->Rows()[0]->isVisibleTo(menu));
    EXPECT_EQ(menu->Items().back().text.size(), 259);
}

// Menus belong to the window that opened them: the window system places a
// popup relative to its transient parent, and a submenu's is its menu.
TEST_F(MenuTest, MenusArePopupsOfTheWindowThatOpenedThem) {
    owner.setGeometry(100, 100, 400, 300);
    owner.show();
    CBtnMenu* menu = NewMenu(2, -1, QPoint(130, 160));
    menu->AddSubItem(1, QStringLiteral("Inner"), 7, 0, true);
    menu->Create();
    EXPECT_EQ(menu->windowType(), Qt::Popup);
    ASSERT_NE(menu->windowHandle(), nullptr);
    EXPECT_EQ(menu->windowHandle()->transientParent(), owner.windowHandle());
    EXPECT_EQ(menu->geometry().topLeft(), QPoint(130, 160));

    menu->TrackPoint(menu->Rows()[1]->mapToGlobal(QPoint(10, 5)));
    CBtnMenu* child = menu->ChildMenu();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->windowType(), Qt::Popup);
    ASSERT_NE(child->windowHandle(), nullptr);
    EXPECT_EQ(child->windowHandle()->transientParent(), menu->windowHandle());
}

// A press outside or Escape dismisses the menu; it leaves the slot only once
// that press has been handled, so its owner sees that the press closed it.
TEST_F(MenuTest, DismissedMenuLeavesTheSlotOnceItsPressIsHandled) {
    struct Case {
        const char* name;
        std::function<void(CBtnMenu*)> dismiss;
    };
    const Case cases[] = {
        {"press outside", [](CBtnMenu* m) { Press(m, QPoint(-30, -30)); }},
        {"Escape", [](CBtnMenu* m) {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(m, &key);
         }},
    };
    for (const Case& c : cases) {
        QPointer<CBtnMenu> menu = NewMenu(3);
        menu->Create();
        ASSERT_TRUE(menu->isVisible()) << c.name;
        c.dismiss(menu);
        EXPECT_FALSE(menu->isVisible()) << c.name;
        EXPECT_TRUE(menu->Dismissed()) << c.name;
        EXPECT_EQ(CBtnMenu::Current(), menu.data()) << c.name;
        Pump();
        EXPECT_TRUE(menu.isNull()) << c.name;
        EXPECT_EQ(CBtnMenu::Current(), nullptr) << c.name;
    }
    // A press inside, between the rows' pictures and the menu's edge, keeps
    // it open.
    CBtnMenu* menu = NewMenu(3);
    menu->SetMargins(0, 4);
    menu->Create();
    Press(menu, QPoint(5, 1));
    Pump();
    EXPECT_EQ(CBtnMenu::Current(), menu);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(menu->Dismissed());
}

// While its submenu is open, a press on another row of the menu chooses that
// row, and a press elsewhere dismisses both menus.
TEST_F(MenuTest, PressesBesideAnOpenSubmenuReachTheMenuOrDismissBoth) {
    CBtnMenu* menu = NewMenu(3, -1, QPoint(10, 50));
    menu->AddSubItem(1, QStringLiteral("Inner"), 7, 0, true);
    menu->Create();
    menu->TrackPoint(menu->Rows()[1]->mapToGlobal(QPoint(10, 5)));
    CBtnMenu* child = menu->ChildMenu();
    ASSERT_NE(child, nullptr);
    const QPoint onRow2 = child->mapFromGlobal(menu->Rows()[2]->mapToGlobal(QPoint(10, 5)));
    Press(child, onRow2);
    Release(child, onRow2);
    const auto choices = owner.Received(kMenuChoiceMsg);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].lParam, 102 << 16);
    EXPECT_TRUE(menu->isVisible());

    // Moving over another row of the menu closes the submenu.
    Move(child, child->mapFromGlobal(menu->Rows()[0]->mapToGlobal(QPoint(10, 5))));
    Pump();
    EXPECT_EQ(menu->ChildMenu(), nullptr);

    menu->TrackPoint(menu->Rows()[1]->mapToGlobal(QPoint(10, 5)));
    child = menu->ChildMenu();
    ASSERT_NE(child, nullptr);
    const QPointer<CBtnMenu> top = menu;
    Press(child, child->mapFromGlobal(QPoint(menu->x() + 500, menu->y() + 400)));
    EXPECT_FALSE(child->isVisible());
    EXPECT_FALSE(menu->isVisible());
    Pump();
    EXPECT_TRUE(top.isNull());
    EXPECT_EQ(CBtnMenu::Current(), nullptr);
}

// A window with two menu buttons, as the program's pages have: a click on
// one opens its menu under it, unless the click closed an open menu (the
// button is a toggle). Input comes through the windows, as from the window
// system.
class MenuButtonsTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // The desktop's double-click time, shorter than the buttons'
        // debounce (Qt's own default).
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(400);
        owner.setGeometry(100, 100, 400, 300);
        for (int i = 0; i < 2; ++i) {
            buttons[i] = new CBitmapBtn(&owner);
            buttons[i]->setGeometry(20 + 150 * i, 20, 120, 30);
        }
        owner.onMessage = [this](const Message& m) {
            if (m.msg != WM_COMMAND) return;
            const bool menuWasOpen = CBtnMenu::Current() != nullptr;
            CBtnMenu::CloseCurrent();
            for (int i = 0; i < 2; ++i) {
                if (m.lParam != static_cast<LPARAM>(buttons[i]->Handle()) || menuWasOpen) continue;
                CBtnMenu* menu = NewMenu(3, -1, buttons[i]->mapToGlobal(QPoint(0, buttons[i]->height())));
                menu->AddSubItem(1, QStringLiteral("Inner"), 7, 0, true);
                menu->Create();
                opened.push_back(i);
            }
        };
        owner.show();
    }
    void TearDown() override {
        owner.onMessage = nullptr;
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(-1);
        MenuTest::TearDown();
    }
    QPoint Centre(int button) const { return buttons[button]->geometry().center(); }
    void ClickButton(int button) { QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, Centre(button)); }
    // Presses on the open menu's popup at a point of the window beside it.
    static void PressOnMenuAt(const QPoint& screenPoint) {
        QWindow* popup = CBtnMenu::Current()->windowHandle();
        QTest::mousePress(popup, Qt::LeftButton, {}, popup->mapFromGlobal(screenPoint));
    }

    CBitmapBtn* buttons[2] = {};
    std::vector<int> opened;
};

// The click on the button of the open menu closes it and opens nothing;
// the next click, a little later than the double-click time, opens it again.
TEST_F(MenuButtonsTest, ClickingTheButtonAgainRightAfterItClosedItsMenuOpensIt) {
    ClickButton(0);
    ASSERT_EQ(opened, std::vector<int>{0});
    ASSERT_TRUE(CBtnMenu::Current()->isVisible());

    clock.Advance(600);
    PressOnMenuAt(owner.mapToGlobal(Centre(0)));
    QTest::mouseRelease(owner.windowHandle(), Qt::LeftButton, {}, Centre(0));
    Pump();
    EXPECT_EQ(CBtnMenu::Current(), nullptr);
    EXPECT_EQ(opened, std::vector<int>{0}) << "the click that closed the menu opened it again";

    clock.Advance(450);
    ClickButton(0);
    EXPECT_EQ(opened, (std::vector<int>{0, 0}));
    ASSERT_NE(CBtnMenu::Current(), nullptr);
    EXPECT_TRUE(CBtnMenu::Current()->isVisible());
}

// The window system may keep the release of the press that closed a menu
// (a window manager taking the pointer back from the popup mid-click): the
// next click, on another menu button, opens that button's menu all the same,
// and pointing at its entry opens the submenu.
TEST_F(MenuButtonsTest, AClickAfterAClosingPressWhoseReleaseNeverCameOpensTheNextMenu) {
    ClickButton(0);
    ASSERT_EQ(opened, std::vector<int>{0});

    clock.Advance(600);
    PressOnMenuAt(owner.mapToGlobal(Centre(0)));
    EXPECT_FALSE(CBtnMenu::Current() && CBtnMenu::Current()->isVisible());
    Pump();

    clock.Advance(600);
    ClickButton(1);
    Pump();
    EXPECT_EQ(opened, (std::vector<int>{0, 1}));
    CBtnMenu* menu = CBtnMenu::Current();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(menu->Dismissed());
    EXPECT_EQ(menu->geometry().topLeft(), buttons[1]->mapToGlobal(QPoint(0, buttons[1]->height())));

    QTest::mouseMove(menu->windowHandle(), menu->Rows()[1]->geometry().center());
    Pump();
    ASSERT_NE(menu->ChildMenu(), nullptr);
    EXPECT_TRUE(menu->ChildMenu()->isVisible());
}

// A shaped menu leaves its cut corners transparent, its rows included, so
// the shape holds where the mask only limits input.
TEST_F(MenuTest, ShapedMenuIsTransparentOutsideItsMask) {
    QImage mask = Solid(kWidth, kRow, Qt::black);
    QPainter(&mask).fillRect(0, 0, 4, 4, Qt::white);
    QPainter(&mask).fillRect(0, kRow - 4, 4, 4, Qt::white);
    const QString maskPath = SavePicture("Skins/Menu/m_mask.bmp", mask);
    CBtnMenu* menu = CBtnMenu::Open(&owner);
    menu->SetMenuPictures(normal, over, over, normal, maskPath, false);
    for (int i = 0; i < 3; ++i) menu->AddItem(QStringLiteral("Entry %1").arg(i), i, 0, true);
    menu->Create();
    EXPECT_FALSE(menu->mask().contains(QPoint(1, 1)));
    // What the menu and its rows paint, over nothing.
    QImage shown(menu->size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    menu->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(qAlpha(shown.pixel(1, 1)), 0);              // the cut corner, over the first row
    EXPECT_EQ(qAlpha(shown.pixel(6, 6)), 255);            // the row beside it
    EXPECT_EQ(qAlpha(shown.pixel(1, 3 * kRow - 2)), 0);   // the last row's corner
    EXPECT_EQ(qAlpha(shown.pixel(kWidth / 2, kRow)), 255);
}

}  // namespace
