// Image buttons: debounce, notifications, state pictures and caption
// colours, the list buttons' wheel and row pictures, the toggle button.
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleHints>
#include <QWheelEvent>

#include "controls/bitmap_btn.h"
#include "controls/bitmap_btn2.h"
#include "controls/resource_bitmaps.h"
#include "tests/controls/widget_test_support.h"

using namespace controls;
using namespace testsupport;

namespace {

// Each state picture has its own colour, so pixel (1,1) shows which picture was drawn. Only
// kNormal has any red, which BrightestCaptionRed relies on.
const QColor kNormal(200, 0, 0);
const QColor kHover(0, 200, 0);
const QColor kPressed(0, 0, 200);
const QColor kDisabled(0, 0, 100);

// Each test gets one 120x40 button on `owner`, which records the messages it receives. Every state
// picture covers the whole button.
class ButtonTest : public SkinFixture {
protected:
    void SetUp() override {
        SkinFixture::SetUp();
        button = new CBitmapBtn(&owner);
        button->setGeometry(0, 0, 120, 40);
        button->SetStatePictures(Solid(120, 40, kNormal), Solid(120, 40, kHover), Solid(120, 40, kPressed),
                                 Solid(120, 40, kDisabled));
    }
    // Press and release at the same point inside the button, so the pair counts as one click.
    void Click(QWidget* w) {
        Press(w, QPoint(10, 10));
        Release(w, QPoint(10, 10));
    }
    std::vector<Message> Commands() { return owner.Received(WM_COMMAND); }

    Recorder owner;
    CBitmapBtn* button = nullptr;
};

// Releases closer than half a second are one click; where the desktop's
// double-click time is shorter, closer than that: a second click after it is
// no double click, so it must be a click of its own.
TEST_F(ButtonTest, ReleasesCloserThanHalfASecondOrTheDoubleClickTimeAreOneClick) {
    // The limit between one click and two is the smaller of 500 ms and the double-click time. With
    // 600 ms, a 501 ms gap gives two clicks. With 400 ms, a 401 ms gap already gives two.
    struct Case {
        int doubleClickTime;
        std::uint32_t gap;
        size_t clicks;
    };
    const Case cases[] = {
        {600, 400, 1}, {600, 500, 1}, {600, 501, 2}, {600, 600, 2},
        {500, 500, 1}, {500, 501, 2},
        {400, 400, 1}, {400, 401, 2}, {400, 450, 2},
    };
    for (const Case& c : cases) {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(c.doubleClickTime);
        owner.messages.clear();
        // Ten seconds apart, so the first click of a case never merges with the last click of the
        // case before.
        clock.Advance(10000);
        Click(button);
        clock.Advance(c.gap);
        Click(button);
        const auto commands = Commands();
        EXPECT_EQ(commands.size(), c.clicks) << "double-click time " << c.doubleClickTime << ", gap " << c.gap;
        for (const Message& m : commands) {
            // wParam packs control id 0 in the low word and BN_CLICKED in the high word. lParam
            // carries the button's handle.
            EXPECT_EQ(m.wParam, MakeWParam(0, BN_CLICKED));  // control id 0
            EXPECT_EQ(m.lParam, static_cast<LPARAM>(button->Handle()));
        }
    }
    // Undoes the interval set above, so later tests do not inherit it.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(-1);
}

TEST_F(ButtonTest, PressNotificationsFrameTheClick) {
    button->pressNotifications = true;
    Press(button, QPoint(5, 5));
    // The button still reports a click when it is released far outside itself, as long as the
    // press started on it.
    Release(button, QPoint(500, 500));  // released away from the button: still a click
    Pump();
    // Exactly three messages arrive, in a fixed order: pressed, then the command, then released.
    ASSERT_EQ(owner.messages.size(), 3u);
    EXPECT_EQ(owner.messages[0].msg, kButtonPressedMsg);
    EXPECT_EQ(owner.messages[1].msg, WM_COMMAND);
    EXPECT_EQ(owner.messages[2].msg, kButtonReleasedMsg);
    for (const Message& m : owner.messages) EXPECT_EQ(m.lParam, static_cast<LPARAM>(button->Handle()));
}

TEST_F(ButtonTest, WithoutPressNotificationsOnlyTheClickIsSent) {
    Click(button);
    Pump();
    ASSERT_EQ(owner.messages.size(), 1u);
    EXPECT_EQ(owner.messages[0].msg, WM_COMMAND);
}

TEST_F(ButtonTest, OwnerMayDestroyTheButtonWhileHandlingItsClick) {
    button->pressNotifications = true;
    QPointer<CBitmapBtn> watched(button);
    owner.onMessage = [&](const Message& m) {
        // Deleting the button inside the command handler means no released message may follow.
        // watched.isNull() confirms the deletion took effect.
        if (m.msg == WM_COMMAND) delete watched.data();
    };
    Press(button, QPoint(5, 5));
    Release(button, QPoint(5, 5));
    EXPECT_TRUE(watched.isNull());
    EXPECT_TRUE(owner.Received(kButtonReleasedMsg).empty());
    // Cleared so nothing later touches the deleted button.
    button = nullptr;
}

TEST_F(ButtonTest, DoubleClickSendsClickThenDoubleClick) {
    Press(button, QPoint(5, 5));
    Release(button, QPoint(5, 5));
    clock.Advance(100);
    // The press that follows within 100 ms arrives as a double-click event. It yields
    // BN_DOUBLECLICKED after the first press's BN_CLICKED.
    DoubleClick(button, QPoint(5, 5));
    Release(button, QPoint(5, 5));
    const auto commands = Commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(HighWord(commands[0].wParam), BN_CLICKED);
    EXPECT_EQ(HighWord(commands[1].wParam), BN_DOUBLECLICKED);
}

// The largest red channel among the caption's pixels: every state picture
// has red 0 except the normal one, so red comes from the caption alone.
int BrightestCaptionRed(const QImage& image) {
    // Scans every pixel for the largest red channel. The disabled picture has red 0, so any red
    // comes from the caption.
    int best = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) best = std::max(best, image.pixelColor(x, y).red());
    return best;
}

TEST_F(ButtonTest, DisabledButtonIsGreyWithItsDisabledPictureEvenWhenLatched) {
    button->SetCaption(QStringLiteral("WWWWWW"));
    button->SetTextColours(0xFFFFFF, 0xFFFFFF);
    button->SetHoverTextColour(0xFFFFFF);
    button->SetLatched(true);
    // Latched and disabled at once: the disabled picture and grey caption must still win.
    button->setEnabled(false);
    const QImage image = button->grab().toImage();
    EXPECT_EQ(image.pixelColor(1, 1), kDisabled);
    const int red = BrightestCaptionRed(image);
    // A white caption is drawn in grey, so its red lies in 0x60..0x7B, neither missing nor white.
    EXPECT_GE(red, 0x60) << "caption not drawn";
    EXPECT_LE(red, 0x7B) << "caption brighter than the disabled grey";
}

TEST_F(ButtonTest, PictureAndCaptionColourFollowTheState) {
    button->SetCaption(QStringLiteral("WWWWWW"));
    // No picture is near white, so any near-white pixel is caption drawn in a state colour other
    // than the black normal one.
    button->SetTextColours(0x000000, 0x000000);  // normal caption black
    struct Case {
        const char* name;
        std::function<void()> setup;
        QColor picture;
        bool whiteCaption;
    };
    const Case cases[] = {
        {"rest", [] {}, kNormal, false},
        {"hover", [this] { button->SetHover(true); }, kHover, true},
        {"latched", [this] { button->SetLatched(true); }, kPressed, true},
        // Held down: the normal picture with the caption in the pressed colour.
        {"held", [this] { button->setDown(true); }, kNormal, true},
    };
    for (const Case& c : cases) {
        // The cases share one button, so hover, latch and press are all cleared before each setup.
        button->SetLatched(false);
        button->SetHover(false);
        button->setDown(false);
        c.setup();
        const QImage image = button->grab().toImage();
        EXPECT_EQ(image.pixelColor(1, 1), c.picture) << c.name;
        const int white = CountPixels(image, image.rect(), [](QColor p) {
            return p.red() > 240 && p.green() > 240 && p.blue() > 240;
        });
        EXPECT_EQ(white > 0, c.whiteCaption) << c.name;
    }
}

// Buttons cut from a window's tiled pictures draw each state's part of its
// picture straight from the tiles: exactly the pixels of that part, also
// translucent ones and where the button reaches past the picture's edge.
TEST_F(ButtonTest, ButtonsDrawTheirPartOfTiledWindowPictures) {
    const QSize size(64, 48);
    // Builds a distinct picture per seed. Pixels where (x+y)%3 is 0 are half translucent, e.g.
    // (1,2) gets alpha 128, to show that translucent pixels are copied as they are.
    const auto picture = [&](int seed) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const int alpha = (x + y) % 3 == 0 ? 128 : 255;
                image.setPixel(x, y, qPremultiply(qRgba((x * 7 + seed * 40) % 256, (y * 5 + seed) % 256, seed * 60, alpha)));
            }
        return image;
    };
    const QImage pictures[4] = {picture(1), picture(2), picture(3), picture(4)};
    // One tile pool holds the four pictures. The index in `states` picks the picture each state
    // should show.
    auto pool = std::make_shared<skin::TilePool>(size);
    const skin::ScreenTiles window{pool->Add(pictures[0]), pool->Add(pictures[1]), pool->Add(pictures[2]),
                                   pool->Add(pictures[3])};
    const struct {
        const char* name;
        std::function<void(CBitmapBtn*)> setup;
        int picture;
    } states[] = {
        {"rest", [](CBitmapBtn*) {}, 0},
        {"hover", [](CBitmapBtn* b) { b->SetHover(true); }, 1},
        {"latched", [](CBitmapBtn* b) { b->SetLatched(true); }, 2},
        {"disabled", [](CBitmapBtn* b) { b->setEnabled(false); }, 3},
    };
    // The second place spans x 40..69 and y 30..49, past the 64x48 pictures on both axes.
    const QRect places[] = {QRect(5, 3, 30, 20), QRect(40, 30, 30, 20)};  // the second reaches past the edge
    for (const QRect& at : places) {
        for (const auto& s : states) {
            SCOPED_TRACE(testing::Message() << s.name << " at " << at.x() << "," << at.y());
            // A fresh button per case keeps states from carrying over between cases.
            CBitmapBtn b(&owner);
            b.setGeometry(at);
            b.SetStateImages(window, at);
            s.setup(&b);
            const QImage shown = b.Compose();
            QImage expected(shown.size(), shown.format());
            expected.setDevicePixelRatio(shown.devicePixelRatio());
            // Starting from transparent and drawing the cut piece leaves transparent every pixel
            // the picture does not cover. QImage::copy fills areas outside the source with zero.
            expected.fill(Qt::transparent);
            QPainter p(&expected);
            p.drawImage(0, 0, pictures[s.picture].copy(at));
            p.end();
            EXPECT_EQ(shown, expected);
        }
    }
}

TEST_F(ButtonTest, ButtonWithoutPicturesStillDrawsItsCaption) {
    CBitmapBtn bare(&owner);
    bare.setGeometry(0, 0, 120, 40);
    bare.SetCaption(QStringLiteral("WWWW"));
    const QImage image = bare.Compose();
    // At least one visible, strongly red pixel must appear, though no picture is set.
    EXPECT_GT(CountPixels(image, image.rect(), [](QColor p) { return p.alpha() > 0 && p.red() > 150; }), 0);
}

TEST_F(ButtonTest, ListButtonWheelScrollsItsOwner) {
    auto* row = new CBitmapListBtn(&owner);
    row->setGeometry(0, 0, 100, 20);
    // One notch up (+120) must send exactly one WM_VSCROLL with SB_LINEUP, and one notch down
    // (-120) one with SB_LINEDOWN.
    for (const auto& [delta, code] : {std::pair{120, SB_LINEUP}, std::pair{-120, SB_LINEDOWN}}) {
        owner.messages.clear();
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(row, &e);
        const auto scrolls = owner.Received(WM_VSCROLL);
        ASSERT_EQ(scrolls.size(), 1u);
        EXPECT_EQ(LowWord(scrolls[0].wParam), code);
    }
}

// The column of the leftmost caption pixel (white on black).
int CaptionLeft(const QImage& image) {
    // Scans column by column, so the first hit is the leftmost. Requiring red and blue skips the
    // pure-red row pictures.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y).red() > 128 && image.pixelColor(x, y).blue() > 128) return x;
    return -1;
}

TEST_F(ButtonTest, RowPictureOneIsNotDrawnButMovesTheCaption) {
    // Row pictures are loaded by number from this folder. Both test pictures are 16x16 pure red.
    SetResourceFolder(QString::fromStdString(Folder() + "res/"));
    SavePicture("res/1.bmp", Solid(16, 16, QColor(255, 0, 0)));
    SavePicture("res/7.bmp", Solid(16, 16, QColor(255, 0, 0)));
    CBitmapListBtn row(&owner);
    row.setGeometry(0, 0, 200, 24);
    row.SetStatePictures(Solid(200, 24, Qt::black), Solid(200, 24, Qt::black), Solid(200, 24, Qt::black),
                         Solid(200, 24, Qt::black));
    row.SetTextColours(0xFFFFFF, 0xFFFFFF);
    row.SetRowCaption(QStringLiteral("Item"), 0);
    const int plain = CaptionLeft(row.Compose());
    // Picture 1 paints nothing, but it shifts the caption right by the picture's 16-pixel width.
    row.SetRowPicture(1, 0, 2);
    QImage image = row.Compose();
    EXPECT_EQ(CountPixels(image, image.rect(), [](QColor p) { return p.red() > 200 && p.blue() < 50; }), 0);
    EXPECT_EQ(CaptionLeft(image), plain + 16);
    row.SetRowPicture(7, 0, 2);
    image = row.Compose();
    // Picture 7 is drawn at (0,2): more than 200 of its 256 pixels must be red.
    EXPECT_GT(CountPixels(image, QRect(0, 2, 16, 16), [](QColor p) { return p.red() > 200 && p.blue() < 50; }), 200);
    // Clears the folder so later tests do not load these pictures.
    SetResourceFolder(QString());
}

TEST_F(ButtonTest, ToggleButtonFlipsAndReportsEveryClickAtOnce) {
    auto* toggle = new CBitmapBtn2(&owner);
    toggle->setGeometry(0, 0, 50, 20);
    toggle->toggleOnClick = true;
    Click(toggle);
    EXPECT_TRUE(toggle->IsLatched());
    clock.Advance(10);
    // Only 10 ms after the first click; the toggle button applies no debounce, so this click still
    // counts and flips the latch back.
    Click(toggle);  // no debounce
    EXPECT_FALSE(toggle->IsLatched());
    const auto commands = Commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].lParam, static_cast<LPARAM>(toggle->Handle()));
}

TEST_F(ButtonTest, ToggleButtonPostsWhenThePointerEnters) {
    auto* b2 = new CBitmapBtn2(&owner);
    b2->setGeometry(0, 0, 50, 20);
    // The pointer entering the toggle button posts kButtonEnteredMsg once, carrying its handle.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(b2, &enter);
    const auto entered = owner.Received(kButtonEnteredMsg);
    ASSERT_EQ(entered.size(), 1u);
    EXPECT_EQ(entered[0].lParam, static_cast<LPARAM>(b2->Handle()));
}

}  // namespace
