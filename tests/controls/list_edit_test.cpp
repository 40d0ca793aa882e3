// The skinned list box (selection by clicks only, its messages, tall rows)
// and the coloured edit field (signed-integer filter, 1096).
#include <QKeyEvent>
#include <QTest>

#include "controls/clr_edit.h"
#include "controls/list_box_ex.h"
#include "tests/controls/widget_test_support.h"

using namespace controls;
using namespace testsupport;

namespace {

// Three items in a 200x200 list with the default row height of 20. The owner is shown, so the list
// is laid out.
class ListBoxTest : public SkinFixture {
protected:
    void SetUp() override {
        SkinFixture::SetUp();
        list = new CListBoxEx(&owner);
        list->setGeometry(0, 0, 200, 200);
        owner.show();
        for (const char* text : {"Alpha", "Beta", "Gamma"}) list->AddItem(QString::fromLatin1(text));
    }
    // Mouse events go to the viewport, where the rows are drawn.
    QWidget* View() const { return list->viewport(); }

    Recorder owner;
    CListBoxEx* list = nullptr;
};

// After each key press and release, the selection set to 1 must stay at 1.
TEST_F(ListBoxTest, ArrowKeysDoNotMoveTheSelection) {
    list->SetCurSel(1);
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End, Qt::Key_PageDown}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(list, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(list, &release);
        EXPECT_EQ(list->GetCurSel(), 1) << key;
    }
}

TEST_F(ListBoxTest, ClickSelectsAndPostsTheItem) {
    // y = 2*20+5 falls inside row 2 with 20-pixel rows.
    Press(View(), QPoint(30, 2 * 20 + 5));
    Release(View(), QPoint(30, 2 * 20 + 5));
    EXPECT_EQ(list->GetCurSel(), 2);
    const auto presses = owner.Received(kListPressMsg);
    ASSERT_EQ(presses.size(), 1u);
    // wParam carries the clicked index and lParam is 0.
    EXPECT_EQ(presses[0].wParam, 2u);
    EXPECT_EQ(presses[0].lParam, 0);
}

TEST_F(ListBoxTest, DoubleClickBelowTheLastItemPostsTheNearestIndex) {
    list->SetCurSel(0);
    // y 150 lies below the three rows, which end at 60. The last index, 2, is posted, but the
    // selection stays 0.
    DoubleClick(View(), QPoint(30, 150));
    const auto doubles = owner.Received(kListDoubleClickMsg);
    ASSERT_EQ(doubles.size(), 1u);
    EXPECT_EQ(doubles[0].wParam, 2u);
    EXPECT_EQ(list->GetCurSel(), 0);  // empty space selects nothing
}

TEST_F(ListBoxTest, TallItemsAreFortyPixelsWithCentredText) {
    list->SetSkinColours();
    list->SetTallItems();
    list->SetWhiteText();
    // Tall rows are 40 pixels, so row 1 spans y 40..79 and y 45 hits it.
    EXPECT_EQ(list->ItemRect(1).height(), 40);
    EXPECT_EQ(list->ItemFromPoint(QPoint(10, 45)), 1);
    const QImage image = list->Compose();
    int top = -1, bottom = -1;
    // Finds the first and last lines of row 0 that hold text pixels, within columns 25..174. Their
    // midpoint must lie within 3 of the row's centre, 20.
    for (int y = 0; y < 40; ++y) {
        if (CountPixels(image, QRect(25, y, 150, 1), [](QColor c) { return c.red() > 128; }) > 0) {
            if (top < 0) top = y;
            bottom = y;
        }
    }
    ASSERT_GE(top, 0);
    EXPECT_NEAR((top + bottom) / 2.0, 20.0, 3.0);
    // No text pixel may fall in the first 25 columns.
    EXPECT_LT(CountPixels(image, QRect(0, 0, 25, 40), [](QColor c) { return c.red() > 128; }), 1)
        << "text starts 25 pixels in";
}

TEST_F(ListBoxTest, SelectionIsOutlinedAndRowsAreSeparated) {
    list->SetSkinColours();
    list->SetTallItems();
    list->SetCurSel(1);
    const QImage image = list->Compose();
    // The reference's bytes run blue, green, red from the top: ECCC01 gives R 0x01, G 0xCC, B
    // 0xEC.
    const QColor outline(0x01, 0xCC, 0xEC);  // colour reference ECCC01
    // Row 1 (y 40..79) is outlined in its two left columns and along the line at y 41. Its inside
    // stays black.
    EXPECT_EQ(image.pixelColor(0, 60), outline);
    EXPECT_EQ(image.pixelColor(1, 60), outline);
    EXPECT_EQ(image.pixelColor(100, 41), outline);
    EXPECT_EQ(image.pixelColor(10, 60), Qt::black);  // inside the outline
    // Row 0's separator at y 38 starts 20 pixels in, so column 10 stays black.
    EXPECT_EQ(image.pixelColor(100, 38), QColor(0x1A, 0x1A, 0x1A));  // separator of row 0
    EXPECT_EQ(image.pixelColor(10, 38), Qt::black);                   // 20 pixels in
}

TEST_F(ListBoxTest, WheelScrollsOneItem) {
    // Twenty more items give 23 in all, enough to scroll. One notch down moves the top index to 1.
    for (int i = 0; i < 20; ++i) list->AddItem(QStringLiteral("More %1").arg(i));
    QWheelEvent down(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(View(), &down);
    EXPECT_EQ(list->TopIndex(), 1);
}

// ---- Edit field ---------------------------------------------------------------------

class EditTest : public SkinFixture {
protected:
    Recorder owner;
};

TEST_F(EditTest, SignedIntegerFieldKeepsOnlyDigitsAndMinus) {
    struct Case {
        bool filter;
        const char* typed;
        const char* text;
    };
    // With the filter on, everything but digits and '-' is dropped: "-12x3" becomes "-123" and
    // "1.5" becomes "15". Without it, "a-1" is kept whole.
    for (const Case c : {Case{true, "a", ""}, Case{true, "-", "-"}, Case{true, "-12x3", "-123"},
                         Case{true, "1.5", "15"}, Case{false, "a-1", "a-1"}}) {
        CClrEdit edit(&owner);
        edit.controlId = 42;
        if (c.filter) edit.SetSignedInteger();
        owner.messages.clear();
        QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.text)) << c.typed;
        const auto posts = owner.Received(kEditCharMsg);
        // One kEditCharMsg is posted per typed character, kept or dropped, with wParam 0 and
        // lParam the control id.
        EXPECT_EQ(posts.size(), std::strlen(c.typed)) << c.typed;  // dropped characters too
        for (const Message& m : posts) {
            EXPECT_EQ(m.wParam, 0u);
            EXPECT_EQ(m.lParam, 42);
        }
    }
}

TEST_F(EditTest, BackspacePassesTheFilter) {
    CClrEdit edit(&owner);
    edit.SetSignedInteger();
    QTest::keyClicks(&edit, QStringLiteral("12"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("1"));
    // Three posts: the two digits plus the backspace, which also removes the "2".
    EXPECT_EQ(owner.Received(kEditCharMsg).size(), 3u);
}

TEST_F(EditTest, FieldPaintsInItsColours) {
    CClrEdit edit(&owner);
    edit.resize(100, 20);
    // Colour values put blue in the high byte: 0x0000FF is red and 0x330000 is blue 0x33.
    edit.textColour = 0x0000FF;        // red
    edit.backgroundColour = 0x330000;  // dark blue
    const QImage image = edit.grab().toImage();
    // Column 90 is past the empty text, so it shows the background.
    EXPECT_EQ(image.pixelColor(90, 10), QColor(0, 0, 0x33));
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(edit.Font().family(), QStringLiteral("Tahoma"));
}

}  // namespace
