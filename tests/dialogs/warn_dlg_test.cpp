// The warning dialog: one or two buttons by kind, results, texts from the
// layout file and their line breaks.
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include "controls/bitmap_btn.h"
#include "dialogs/warn_dlg.h"
#include "tests/controls/widget_test_support.h"

using namespace testsupport;
using dialogs::CWarnDlg;

namespace {

class WarnDlgTest : public SkinFixture {
protected:
    void SetUp() override {
        SkinFixture::SetUp();
        SavePicture("skins/warn.bmp", Solid(400, 200, QColor(20, 20, 40)));
        SavePicture("skins/warn_over.bmp", Solid(400, 200, QColor(40, 40, 80)));
        SavePicture("skins/warn2.bmp", Solid(400, 200, QColor(20, 40, 20)));
        // WARN_SCREEN2 has its own green Main picture for the confirmation kind. In the file, \r\n
        // in the WARN_TEXT entries is a literal backslash pair, not a line break, and kinds 14 and
        // 18 have no entry.
        WriteLayout(std::string("[GLOBAL]\nFONT=DejaVu Sans\n") +
                    "[WARN_SCREEN]\nMain=warn.bmp\nOver=warn_over.bmp\nDown=warn_over.bmp\nDisabled=warn.bmp\n"
                    "[WARN_SCREEN2]\nMain=warn2.bmp\nOver=warn_over.bmp\nDown=warn_over.bmp\nDisabled=warn2.bmp\n"
                    "[WARN_POS]\n1=Close,370,5,25,25,,FALSE\n2=Ok,100,150,80,30,OK,FALSE\n"
                    "3=Cancel,220,150,80,30,Cancel,FALSE\n11=Title,10,5,300,30,Warning,FALSE\n"
                    "12=Text,20,40,360,100,placeholder,FALSE\n"
                    "[WARN_TEXT]\n11=First line\\r\\nSecond line\n12=First line Second line\n"
                    "19=Restore the defaults?\n24=The guide is at\\r\\n%s\n");
    }
    static void Click(QWidget* button) {
        Press(button, QPoint(3, 3));
        Release(button, QPoint(3, 3));
    }
    // Rows of the message rectangle that hold text, as bands of
    // consecutive rows.
    static int TextBands(const QImage& image) {
        int bands = 0;
        bool inBand = false;
        // Rows 40 to 139 are the Text rectangle. The backgrounds' red is 20 or 40, so red above
        // 150 means text. Two lines separated by a gap of empty rows count as 2.
        for (int y = 40; y < 140; ++y) {
            const bool text = CountPixels(image, QRect(20, y, 360, 1), [](QColor c) { return c.red() > 150; }) > 0;
            if (text && !inBand) ++bands;
            inBand = text;
        }
        return bands;
    }
};

TEST_F(WarnDlgTest, ConfirmationKindHasTwoCaptionedButtonsOthersOne) {
    struct Case {
        int kind;
        bool cancel;
    };
    // 19 is the two-button kind. 11 and 12 have texts and 18 has none; each of those three gets
    // the OK button only.
    for (const Case c : {Case{19, true}, Case{11, false}, Case{12, false}, Case{18, false}}) {
        CWarnDlg dlg(nullptr, c.kind);
        dlg.Skin();
        EXPECT_EQ(dlg.size(), QSize(400, 200));
        ASSERT_NE(dlg.ConfirmButton(), nullptr);
        EXPECT_EQ(dlg.ConfirmButton()->GetCaption(), QStringLiteral("OK"));
        EXPECT_EQ(dlg.ConfirmButton()->geometry(), QRect(100, 150, 80, 30));
        EXPECT_TRUE(dlg.CloseButton()->GetCaption().isEmpty());
        // CancelButton is null for one-button kinds, so its caption is read only when a cancel
        // button is expected.
        EXPECT_EQ(dlg.CancelButton() != nullptr, c.cancel) << c.kind;
        if (c.cancel) {
            EXPECT_EQ(dlg.CancelButton()->GetCaption(), QStringLiteral("Cancel"));
        }
    }
}

TEST_F(WarnDlgTest, ConfirmationKindUsesItsOwnScreen) {
    CWarnDlg two(nullptr, 19);
    two.Skin();
    // (390,190) is outside every button and text rectangle, so it shows the screen's Main picture:
    // green warn2 for kind 19, warn for kind 11.
    EXPECT_EQ(two.Compose().pixelColor(390, 190), QColor(20, 40, 20));
    CWarnDlg one(nullptr, 11);
    one.Skin();
    EXPECT_EQ(one.Compose().pixelColor(390, 190), QColor(20, 20, 40));
}

// A skin that shapes the box: the box is cut to the mask and paints nothing
// outside it, its close button over the cut corner included.
TEST_F(WarnDlgTest, ShapedBoxLeavesItsCutAwayTransparent) {
    QImage mask = Solid(400, 200, Qt::black);
    // White marks the cut: an 8x8 square at x 392 to 399, y 0 to 7.
    QPainter(&mask).fillRect(392, 0, 8, 8, Qt::white);
    SavePicture("skins/warn_mask.bmp", mask);
    // The rewritten layout adds the mask and puts the close button at 370,0, 30x25, overlapping
    // the cut square.
    WriteLayout(std::string("[GLOBAL]\nFONT=DejaVu Sans\n") +
                "[WARN_SCREEN]\nMain=warn.bmp\nOver=warn_over.bmp\nDown=warn_over.bmp\nDisabled=warn.bmp\n"
                "Mask=warn_mask.bmp\n"
                "[WARN_POS]\n1=Close,370,0,30,25,,FALSE\n2=Ok,100,150,80,30,OK,FALSE\n");
    CWarnDlg dlg(nullptr, 11);
    dlg.Skin();
    EXPECT_FALSE(dlg.mask().contains(QPoint(395, 3)));
    const QImage box = dlg.Compose();
    // Alpha is 0 where the mask cuts. (390,10) lies below the cut and keeps the picture.
    EXPECT_EQ(qAlpha(box.pixel(395, 3)), 0);
    EXPECT_EQ(box.pixelColor(390, 10), QColor(20, 20, 40));
    ASSERT_NE(dlg.CloseButton(), nullptr);
    EXPECT_FALSE(dlg.CloseButton()->mask().contains(QPoint(25, 3)));  // (395, 3) of the box
    // Local (5,3) is box point (375,3), left of the cut, so the button keeps it.
    EXPECT_TRUE(dlg.CloseButton()->mask().contains(QPoint(5, 3)));
    // This shorter layout, with no second screen and no cancel entry, records no skin errors.
    EXPECT_TRUE(skinErrors.empty());
}

TEST_F(WarnDlgTest, ButtonsEndTheDialogWithTheirResults) {
    struct Case {
        const char* button;
        int result;
    };
    // Kind 19 has all three buttons; only confirm gives 1.
    for (const Case c : {Case{"confirm", 1}, Case{"cancel", 2}, Case{"close", 2}}) {
        CWarnDlg dlg(nullptr, 19);
        dlg.open();
        QWidget* button = std::string(c.button) == "confirm" ? static_cast<QWidget*>(dlg.ConfirmButton())
                          : std::string(c.button) == "cancel" ? static_cast<QWidget*>(dlg.CancelButton())
                                                              : static_cast<QWidget*>(dlg.CloseButton());
        Click(button);
        Pump();
        EXPECT_EQ(dlg.result(), c.result) << c.button;
        EXPECT_FALSE(dlg.isVisible()) << c.button;
        clock.Advance(1000);
    }
}

TEST_F(WarnDlgTest, TitleAndCloseMessage) {
    CWarnDlg dlg(nullptr, 11);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Talvex_Warning"));
    dlg.open();
    // The close message finds the dialog by its window title.
    EXPECT_TRUE(platform::PostMessage(std::string("Talvex_Warning"), controls::WM_CLOSE, 0, 0));
    Pump();
    EXPECT_EQ(dlg.result(), 2);
}

TEST_F(WarnDlgTest, EscapeCountsAsCancel) {
    CWarnDlg dlg(nullptr, 19);
    dlg.open();
    // Called directly; the result, 2, matches the cancel button's.
    dlg.reject();
    EXPECT_EQ(dlg.result(), 2);
}

TEST_F(WarnDlgTest, LiteralLineBreakSplitsTheMessage) {
    CWarnDlg broken(nullptr, 11);
    broken.Skin();
    // Text 11's literal \r\n becomes a line break and draws two bands. Text 12, the same words
    // without it, draws one.
    EXPECT_EQ(TextBands(broken.Compose()), 2);
    CWarnDlg single(nullptr, 12);
    single.Skin();
    EXPECT_EQ(TextBands(single.Compose()), 1);
}

TEST_F(WarnDlgTest, DetailFillsItsPlaceInTheText) {
    CWarnDlg dlg(nullptr, 24);
    // Set before Skin. It replaces the %s of text 24, which comes after that text's literal line
    // break.
    dlg.SetDetail(QStringLiteral("/usr/lib/talvex-fennimo/Help/Help.pdf"));
    dlg.Skin();
    EXPECT_TRUE(dlg.MessageText().startsWith(QStringLiteral("The guide is at"))) << dlg.MessageText().toStdString();
    EXPECT_TRUE(dlg.MessageText().endsWith(QStringLiteral("/usr/lib/talvex-fennimo/Help/Help.pdf")));
    EXPECT_FALSE(dlg.MessageText().contains(QStringLiteral("%s")));
    // The path is drawn on a line of its own.
    EXPECT_EQ(TextBands(dlg.Compose()), 2);
}

TEST_F(WarnDlgTest, KindWithoutTextShowsTitleAndEmptyMessage) {
    // Kind 14 has no WARN_TEXT entry.
    CWarnDlg dlg(nullptr, 14);
    dlg.Skin();
    const QImage image = dlg.Compose();
    EXPECT_EQ(TextBands(image), 0);
    // The title rectangle, 10,5,300,30, still holds drawn text.
    EXPECT_GT(CountPixels(image, QRect(10, 5, 300, 30), [](QColor c) { return c.red() > 150; }), 0);
}

TEST_F(WarnDlgTest, EnterConfirmsEveryKind) {
    // 19 has two buttons and 12 one. Return and Enter must each confirm both kinds.
    for (int kind : {19, 12}) {
        for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", key " << key);
            CWarnDlg dlg(nullptr, kind);
            // A zero-delay timer fires only once exec has started its loop and shown the dialog,
            // so the key reaches a visible box.
            QTimer::singleShot(0, &dlg, [&dlg, key] {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QApplication::sendEvent(&dlg, &press);
                // A box that ignored the key is closed here, cancelled.
                if (dlg.isVisible()) dlg.reject();
            });
            EXPECT_EQ(dlg.exec(), CWarnDlg::kConfirmed);
        }
    }
}

}  // namespace
