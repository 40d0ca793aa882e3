// The colour dialog: picking the painted pixel under the pointer, the
// preview swatch, the picker cursor, results and the colour a cancelled
// choice leaves, and the layouts of the three languages.
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>

#include <ostream>
#include <string>
#include <vector>

#include "controls/bitmap_btn.h"
#include "dialogs/color_dlg.h"
#include "dialogs/layout_keys.h"
#include "skin/language.h"
#include "tests/controls/widget_test_support.h"

// Colours in failure messages as #rrggbb.
static void PrintTo(const QColor& c, std::ostream* out) { *out << c.name().toStdString(); }

using namespace testsupport;
using controls::COLORREF;
using dialogs::CColorDlg;
using dialogs::layout::Key;
namespace keys = dialogs::layout::colour;

namespace {

// Fill of the colour picture outside the picker; the preview test expects it wherever the frame's
// rounded corners leave the picture uncovered.
constexpr QRgb kBackground = 0xFF141820;
// Same rectangle as the layout's entry 20. Its last column is 24+392-1=415 and its last row
// 80+184-1=263, so the tests press at 415,263 inside it and at 416 or 264 outside it.
const QRect kPicker(24, 80, 392, 184);
const QRect kPreview(328, 284, 88, 40);
const QRect kTitle(24, 20, 352, 32);
const QRect kValue(24, 288, 288, 32);

// Main and Disabled share the gradient picture. Over and Down name the two solid pictures saved in
// SetUp.
std::string ColourScreens() {
    return "[DPICOLOR_SCREEN]\nMain=colour_main.png\nOver=colour_over.png\nDown=colour_down.png\n"
           "Disabled=colour_main.png\n";
}

// Drops alpha and goes through controls::RGB, so a colour read from a picture compares directly
// with pickedColour.
COLORREF FromQColor(QColor c) { return controls::RGB(c.red(), c.green(), c.blue()); }

// Used to find drawn text. The picker's gradient can pass it too, so the language test blacks the
// picker out before counting.
bool IsWhite(QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; }

// Records the areas the dialog repaints.
class PaintLog : public QObject {
public:
    std::vector<QRegion> regions;
    // Returns false, so the paint event still reaches the dialog; only its region is kept.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(e)->region());
        return false;
    }
    // True only when one recorded region covers all of r. Parts spread over several paint events
    // do not count.
    bool Repainted(const QRect& r) const {
        for (const QRegion& region : regions) {
            if (region.contains(r)) return true;
        }
        return false;
    }
};

class ColorDlgTest : public SkinFixture {
protected:
    void SetUp() override {
        SkinFixture::SetUp();
        // Every pixel of the colour picture differs from its neighbours, so
        // a pick one pixel off shows.
        QImage main = Solid(440, 400, QColor::fromRgb(kBackground));
        // Both loops include the right and bottom edges (415 and 263), so every picker pixel gets
        // a gradient value. At (24,80) that is red 120, green 560&255=48 and blue 264&255=8.
        for (int y = kPicker.top(); y <= kPicker.bottom(); ++y) {
            for (int x = kPicker.left(); x <= kPicker.right(); ++x)
                main.setPixel(x, y, qRgb((x * 5) & 0xFF, (y * 7) & 0xFF, (x + 3 * y) & 0xFF));
        }
        // The path is kept so that PictureColour reads the expected pick from the saved file
        // rather than from the dialog.
        mainPath_ = SavePicture("skins/colour_main.png", main);
        SavePicture("skins/colour_over.png", Solid(440, 400, QColor(40, 60, 80)));
        SavePicture("skins/colour_down.png", Solid(440, 400, QColor(10, 90, 110)));
        // The picker cursor's picture. The cursor test deletes it before its second pass to see
        // the fallback cursor.
        SavePicture("skins/Res/225.png", Cursor(24, 20));
        // The COLOR_POS entries give the Close, Cancel and OK buttons, the title and value texts,
        // and the picker and preview rectangles that the constants above repeat. Close has an
        // empty caption field.
        WriteLayout(std::string("[GLOBAL]\nFONT=DejaVu Sans\n") + ColourScreens() +
                    "[COLOR_POS]\n1=Close,392,16,32,32,,FALSE\n2=Cancel,168,344,120,40,Cancel,FALSE\n"
                    "3=OK,296,344,120,40,OK,FALSE\n11=Title,24,20,352,32,Level colour,FALSE\n"
                    "12=Value,24,288,288,32,placeholder,FALSE\n20=Picker,24,80,392,184,,FALSE\n"
                    "21=Preview,328,284,88,40,,FALSE\n");
    }

    static QImage Cursor(int width, int height) {
        QImage cursor(width, height, QImage::Format_ARGB32);
        cursor.fill(Qt::transparent);
        // A white bar 2 pixels wide starting at x = width/2-1, which for 24 wide is columns 11 and
        // 12, running the full height on a transparent ground.
        QPainter(&cursor).fillRect(width / 2 - 1, 0, 2, height, Qt::white);
        return cursor;
    }

    // The colour the skin's picture has at `at`, read from the file.
    QColor PictureColour(QPoint at) const { return QImage(mainPath_).pixelColor(at); }

    // Press and release at (3,3) in the button's own coordinates, inside every button of these
    // layouts.
    static void Click(QWidget* button) {
        Press(button, QPoint(3, 3));
        Release(button, QPoint(3, 3));
    }

    QString mainPath_;
};

TEST_F(ColorDlgTest, ClickInThePickerTakesThePaintedPixelAndRepaintsThePreview) {
    // Corners and edges of the picker rectangle are inside it.
    for (const QPoint at : {QPoint(24, 80), QPoint(415, 263), QPoint(200, 171), QPoint(415, 80), QPoint(25, 262)}) {
        SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
        // A new dialog for each point, preset to 1,2,3. None of the five points has red 1 in the
        // gradient, so a missing pick shows.
        CColorDlg dlg;
        dlg.pickedColour = controls::RGB(1, 2, 3);
        dlg.show();
        Pump();
        // The log is installed after the first Pump, so the first full paint is not counted and
        // Repainted sees only what follows the click.
        PaintLog log;
        dlg.installEventFilter(&log);
        Press(&dlg, at);
        Release(&dlg, at);
        Pump();
        // Read from the saved file, so the expected colour does not depend on how the dialog draws
        // its picture.
        const QColor expected = PictureColour(at);
        EXPECT_EQ(dlg.pickedColour, FromQColor(expected));
        EXPECT_TRUE(log.Repainted(kPreview));
        // grab renders the shown dialog. The preview's centre and both of its corners must carry
        // the picked colour.
        const QImage shown = dlg.grab().toImage();
        EXPECT_EQ(shown.pixelColor(kPreview.center()), expected);
        EXPECT_EQ(shown.pixelColor(kPreview.topLeft()), expected);
        EXPECT_EQ(shown.pixelColor(kPreview.bottomRight()), expected);
    }
}

TEST_F(ColorDlgTest, PreviewHasAWhiteFrameOnePixelOutside) {
    CColorDlg dlg;
    dlg.pickedColour = controls::RGB(200, 30, 60);
    // The dialog is never shown here; the test checks Compose's image directly.
    dlg.Skin();
    const QImage image = dlg.Compose();
    // The frame runs from (327,283) to (416,324), one pixel outside the preview on every side.
    const QRect frame = kPreview.adjusted(-1, -1, 1, 1);
    for (const QPoint at : {QPoint(frame.center().x(), frame.top()), QPoint(frame.center().x(), frame.bottom()),
                            QPoint(frame.left(), frame.center().y()), QPoint(frame.right(), frame.center().y())}) {
        EXPECT_EQ(image.pixelColor(at), QColor(Qt::white)) << at.x() << "," << at.y();
    }
    // The corners are rounded off, each alike.
    for (const QPoint at : {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()}) {
        EXPECT_EQ(image.pixel(at), kBackground) << at.x() << "," << at.y();
    }
    // One pixel in from each corner, going clockwise, the frame is white again, so only the corner
    // pixel itself is cut away.
    for (const QPoint at : {frame.topLeft() + QPoint(1, 0), frame.topRight() + QPoint(0, 1),
                            frame.bottomLeft() + QPoint(0, -1), frame.bottomRight() + QPoint(-1, 0)}) {
        EXPECT_EQ(image.pixelColor(at), QColor(Qt::white)) << at.x() << "," << at.y();
    }
    // Nothing beyond the frame, and the swatch fills all inside it.
    EXPECT_EQ(image.pixel(frame.center().x(), frame.top() - 1), kBackground);
    EXPECT_EQ(image.pixel(frame.right() + 1, frame.center().y()), kBackground);
    // Not one preview pixel differs from the preset colour, so the swatch fills all of kPreview.
    EXPECT_EQ(CountPixels(image, kPreview, [](QColor c) { return c != QColor(200, 30, 60); }), 0);
}

TEST_F(ColorDlgTest, PressesOutsideThePickerOrWithTheRightButtonChangeNothing) {
    struct Case {
        QPoint at;
        Qt::MouseButton button;
    };
    // Four points sit one pixel past each picker edge (x 23 and 416, y 79 and 264). One is the
    // preview's centre, and the last is inside the picker but pressed with the right button.
    for (const Case c : {Case{QPoint(23, 150), Qt::LeftButton}, Case{QPoint(200, 79), Qt::LeftButton},
                         Case{QPoint(416, 150), Qt::LeftButton}, Case{QPoint(200, 264), Qt::LeftButton},
                         Case{kPreview.center(), Qt::LeftButton}, Case{QPoint(200, 171), Qt::RightButton}}) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y() << " button " << c.button);
        CColorDlg dlg;
        dlg.pickedColour = controls::RGB(1, 2, 3);
        // Skinned but not shown: the presses go straight to the widget, and the preview is read
        // from Compose's image.
        dlg.Skin();
        Press(&dlg, c.at, c.button);
        Release(&dlg, c.at, c.button);
        EXPECT_EQ(dlg.pickedColour, controls::RGB(1, 2, 3));
        EXPECT_EQ(dlg.Compose().pixelColor(kPreview.center()), QColor(1, 2, 3));
    }
}

TEST_F(ColorDlgTest, ConfirmKeepsThePickEveryOtherEndingRestoresTheColour) {
    struct Case {
        const char* how;
        int result;
    };
    const QPoint pick(300, 200);
    // Result 1 is the only one that keeps the pick. Cancel, the close button, Escape and the
    // posted close message give 2, and done(0) gives 0; each of these restores the colour held
    // when the dialog opened.
    for (const Case c : {Case{"confirm", 1}, Case{"cancel", 2}, Case{"close", 2}, Case{"escape", 2},
                         Case{"close message", 2}, Case{"other result", 0}}) {
        SCOPED_TRACE(c.how);
        CColorDlg dlg;
        dlg.pickedColour = controls::RGB(9, 8, 7);
        dlg.open();
        Pump();
        // Two presses with no release between them, both inside the picker. The assertion below
        // shows that the second one decides the colour.
        Press(&dlg, QPoint(100, 100));
        Press(&dlg, pick);
        ASSERT_EQ(dlg.pickedColour, FromQColor(PictureColour(pick)));
        const std::string how = c.how;
        if (how == "confirm") {
            Click(dlg.ConfirmButton());
        } else if (how == "cancel") {
            Click(dlg.CancelButton());
        } else if (how == "close") {
            Click(dlg.CloseButton());
        } else if (how == "escape") {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&dlg, &escape);
        } else if (how == "other result") {
            dlg.done(0);
        } else {
            // Posted to the window found by the dialog's title; only the Pump below delivers it.
            EXPECT_TRUE(platform::PostMessage(std::string(CColorDlg::kTitle), controls::WM_CLOSE, 0, 0));
        }
        Pump();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), c.result);
        EXPECT_EQ(dlg.pickedColour, c.result == CColorDlg::kConfirmed ? FromQColor(PictureColour(pick))
                                                                       : controls::RGB(9, 8, 7));
        clock.Advance(1000);
    }
}

TEST_F(ColorDlgTest, CancelWithoutAPickKeepsTheColour) {
    CColorDlg dlg;
    dlg.pickedColour = controls::RGB(9, 8, 7);
    dlg.open();
    // reject() runs without any pumping, and result and colour are checked at once.
    dlg.reject();
    EXPECT_EQ(dlg.result(), 2);
    EXPECT_EQ(dlg.pickedColour, controls::RGB(9, 8, 7));
}

TEST_F(ColorDlgTest, PickerCursorInsideThePickerArrowElsewhere) {
    for (const bool withPicture : {true, false}) {
        SCOPED_TRACE(withPicture ? "cursor picture" : "no cursor picture");
        // Deleted only before the second pass. Once removed it stays gone, so the order of the two
        // passes matters.
        if (!withPicture) QFile::remove(QString::fromStdString(Folder() + "skins/Res/225.png"));
        CColorDlg dlg;
        dlg.Skin();
        // Before any move the cursor is the arrow, even when the picture exists.
        EXPECT_EQ(dlg.cursor().shape(), Qt::ArrowCursor);
        Move(&dlg, QPoint(100, 100));
        EXPECT_TRUE(dlg.PointerOverPicker());
        if (withPicture) {
            // ASSERT, so that hotSpot and pixmap are never read from a cursor that has no bitmap.
            ASSERT_EQ(dlg.cursor().shape(), Qt::BitmapCursor);
            // The hot spot is the picture's centre, where its cross meets.
            EXPECT_EQ(dlg.cursor().hotSpot(), QPoint(12, 10));
            EXPECT_EQ(dlg.cursor().pixmap().size(), QSize(24, 20));
        } else {
            EXPECT_EQ(dlg.cursor().shape(), Qt::CrossCursor);
        }
        // (100,300) lies below the picker's last row, 263.
        Move(&dlg, QPoint(100, 300));
        EXPECT_FALSE(dlg.PointerOverPicker());
        EXPECT_EQ(dlg.cursor().shape(), Qt::ArrowCursor);
        // (415,263) is the picker's bottom-right pixel, still inside it.
        Move(&dlg, QPoint(415, 263));
        EXPECT_TRUE(dlg.PointerOverPicker());
        // A Leave event alone, with no move, clears both the flag and the cursor.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&dlg, &leave);
        EXPECT_FALSE(dlg.PointerOverPicker());
        EXPECT_EQ(dlg.cursor().shape(), Qt::ArrowCursor);
    }
}

TEST_F(ColorDlgTest, TitleButtonsAndRightAlignedValueLine) {
    CColorDlg dlg;
    // Set before Skin. It is also the name that the posted close message in the results test is
    // sent to.
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Talvex_Infomation"));
    EXPECT_EQ(dlg.mode, CColorDlg::kSensitivityMode);
    dlg.captionText = QStringLiteral("3000 DPI: ");
    dlg.Skin();
    // Matches the 440x400 pictures saved in SetUp.
    EXPECT_EQ(dlg.size(), QSize(440, 400));
    EXPECT_EQ(dlg.PickerRect(), kPicker);
    EXPECT_EQ(dlg.PreviewRect(), kPreview);
    EXPECT_EQ(dlg.ConfirmButton()->geometry(), QRect(296, 344, 120, 40));
    EXPECT_EQ(dlg.ConfirmButton()->GetCaption(), QStringLiteral("OK"));
    EXPECT_EQ(dlg.CancelButton()->GetCaption(), QStringLiteral("Cancel"));
    // Empty, as the Close entry's caption field in the layout is empty.
    EXPECT_TRUE(dlg.CloseButton()->GetCaption().isEmpty());
    const QImage image = dlg.Compose();
    EXPECT_GT(CountPixels(image, kTitle, IsWhite), 0);
    // Right aligned: text near the right edge of the value line, none in its
    // left half.
    EXPECT_GT(CountPixels(image, QRect(kValue.right() - 40, kValue.top(), 40, kValue.height()), IsWhite), 0);
    // The value line spans x 24 to 311. The strip checked just above is x 271 to 310, and this
    // left half is x 24 to 167.
    EXPECT_EQ(CountPixels(image, QRect(kValue.left(), kValue.top(), kValue.width() / 2, kValue.height()), IsWhite), 0);

    // Without a caption the value line stays empty, never the entry's text.
    dlg.captionText.clear();
    // Compose is called again after the clear, so the check sees a fresh image.
    EXPECT_EQ(CountPixels(dlg.Compose(), kValue, IsWhite), 0);
}

// The layout files of the program in each language: the captions are the
// language's own, and no text is drawn outside its rectangle.
TEST_F(ColorDlgTest, EveryLanguageLaysTheDialogOut) {
    for (int language : {1, 2, 3}) {
        SCOPED_TRACE(testing::Message() << "language " << language);
        // The language's layout file name, copied from the source data folder into the private
        // program folder.
        const std::string name(skin::LayoutFileName(language));
        const QString target = QString::fromStdString(Folder() + name);
        // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(QString::fromStdString(std::string(FENNIMO_SOURCE_DIR) + "/data/" + name), target));
        // The copied file must become the current layout before anything is read from it.
        skin::SelectLanguage(language);
        ASSERT_EQ(skin::CurrentLayoutFile(), skin::LayoutFilePath(language));
        // The expected captions come from the same file, so each language is checked against its
        // own texts.
        const skin::LayoutItem confirm = skin::ReadLayoutItem(keys::kPositions, Key(keys::kOk));
        const skin::LayoutItem cancel = skin::ReadLayoutItem(keys::kPositions, Key(keys::kCancel));

        CColorDlg dlg;
        dlg.captionText = QStringLiteral("30000 DPI: ");
        dlg.Skin();
        EXPECT_EQ(dlg.ConfirmButton()->GetCaption(), QString::fromStdString(confirm.text));
        EXPECT_EQ(dlg.CancelButton()->GetCaption(), QString::fromStdString(cancel.text));
        const QImage image = dlg.Compose();
        const QRect title = skin::ToQRect(skin::ReadLayoutItem(keys::kPositions, Key(keys::kTitle)).rect);
        const QRect value = skin::ToQRect(skin::ReadLayoutItem(keys::kPositions, Key(keys::kValue)).rect);
        // More than 20 white pixels in each of these rectangles: the title and the 30000 DPI
        // caption both drew text.
        EXPECT_GT(CountPixels(image, title, IsWhite), 20);
        EXPECT_GT(CountPixels(image, value, IsWhite), 20);
        // A copy with black painted over every place where white may appear: title, value, the
        // preview with its 1-pixel frame, and the picker's gradient.
        QImage outside = image;
        {
            QPainter p(&outside);
            for (const QRect& r : {title, value, dlg.PreviewRect().adjusted(-1, -1, 1, 1), dlg.PickerRect()})
                p.fillRect(r, Qt::black);
        }
        // Any white pixel left over was drawn outside its rectangle.
        EXPECT_EQ(CountPixels(outside, outside.rect(), IsWhite), 0);
    }
}

}  // namespace
