// The window skinning procedure, picture buttons and layout texts and images.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPainter>
#include <QWidget>

#include <filesystem>
#include <vector>

#include "platform/paths/paths.h"
#include "qt_app.h"
#include "skin/skin.h"
#include "temp_folder.h"

namespace {

using skintest::Filled;
using skintest::Save;
using S = skin::ButtonState;

// An image button as the controls library builds them: it owns its state
// pictures.
class TestButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;
    skin::StateImages& StateImagesRef() { return images_; }
    int id = 0;

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    skin::StateImages images_;
};

class Skinning : public skintest::SkinFolderTest {
protected:
    void SetUp() override {
        SkinFolderTest::SetUp();
        if (HasFatalFailure()) return;

        // The window pictures: four states in four colours, and an outline
        // that cuts away the top-left 10 x 10 corner.
        Save(Filled(200, 100, QColor(10, 20, 30)), folder_ / "skins/opt_main.png");
        Save(Filled(200, 100, QColor(40, 50, 60)), folder_ / "skins/opt_over.png");
        Save(Filled(200, 100, QColor(70, 80, 90)), folder_ / "skins/opt_down.png");
        Save(Filled(200, 100, QColor(100, 110, 120)), folder_ / "skins/opt_dis.jpg");
        QImage mask = Filled(200, 100, Qt::black);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) mask.setPixelColor(x, y, Qt::white);
        Save(mask, folder_ / "skins/opt_mask.bmp");

        const char* screen =
            "[OPTION_SCREEN]\n"
            "Main=opt_main.png\nOver=opt_over.png\nDown=opt_down.png\nDisabled=opt_dis.jpg\n"
            "Mask=opt_mask.bmp\n";
        folder_.Write("Lan/skin_En.ini", std::string(screen) +
                                             "[OPTION_POS]\n"
                                             "1=Close,170,5,20,10,,0\n"
                                             "2=Lang,20,40,100,30,English,0\n"
                                             "3=Pic,10,60,8,4,pbtn,0\n");
        folder_.Write("Lan/skin_Cz.ini", std::string(screen) +
                                             "[OPTION_POS]\n"
                                             "1=Close,160,8,30,12,,0\n"
                                             "2=Lang,30,50,90,20,Chinese,0\n"
                                             "3=Pic,50,70,8,4,pbtn,TRUE\n");
        Save(Filled(8, 4, QColor(1, 2, 3)), folder_ / "skins/pbtn_normal.png");
        Save(Filled(8, 4, QColor(4, 5, 6)), folder_ / "skins/pbtn_over.png");
        Save(Filled(8, 4, Qt::black), folder_ / "skins/pbtn_mask.bmp");
    }
    // What a skinned dialog does on creation and after a language change.
    void Run(QWidget& window) {
        skin_.Begin(&window, "OPTION_SCREEN", "OPTION_SCREEN");
        auto make = [this](QWidget* parent) {
            auto* b = new TestButton(parent);
            b->id = ++made_;
            return b;
        };
        for (int i = 0; i < 2; ++i) {
            const std::string key = std::to_string(i + 1);
            const skin::LayoutItem item = skin::PlaceControl(&window, buttons_[i], "OPTION_POS", key, make);
            skin_.CutStateImages(buttons_[i], buttons_[i]->StateImagesRef(), item.rect);
            buttons_[i]->setText(QString::fromStdString(item.text));
        }
        skin::PlacePictureButton(&window, picture_, "OPTION_POS", "3", make,
                                 [](TestButton* b) -> skin::StateImages& { return b->StateImagesRef(); });
        skin_.End();
    }

    skin::WindowSkin skin_;
    TestButton* buttons_[2] = {nullptr, nullptr};
    TestButton* picture_ = nullptr;
    int made_ = 0;
};

TEST_F(Skinning, FirstRunSizesShapesAndCreates) {
    skin::SelectLayoutLanguage(1);
    QWidget window;
    window.setGeometry(300, 300, 50, 50);
    Run(window);

    EXPECT_EQ(window.geometry(), QRect(0, 0, 200, 100));
    EXPECT_FALSE(window.mask().contains(QPoint(5, 5)));
    EXPECT_TRUE(window.mask().contains(QPoint(15, 5)));
    EXPECT_TRUE(errors_.empty());

    ASSERT_NE(buttons_[0], nullptr);
    ASSERT_NE(buttons_[1], nullptr);
    EXPECT_EQ(made_, 3);
    EXPECT_EQ(buttons_[0]->parentWidget(), &window);
    EXPECT_EQ(buttons_[0]->geometry(), QRect(170, 5, 20, 10));
    EXPECT_EQ(buttons_[1]->geometry(), QRect(20, 40, 100, 30));
    EXPECT_FALSE(buttons_[0]->isHidden());
    EXPECT_EQ(buttons_[1]->text(), "English");
    EXPECT_EQ(buttons_[1]->focusPolicy(), Qt::NoFocus);

    // State pictures are the window pictures under the button.
    const skin::StateImages& images = buttons_[1]->StateImagesRef();
    const struct {
        S state;
        QColor colour;
    } expected[] = {{S::Normal, QColor(10, 20, 30)},
                    {S::Hover, QColor(40, 50, 60)},
                    {S::Pressed, QColor(70, 80, 90)}};
    for (const auto& e : expected) {
        ASSERT_EQ(images[e.state].size(), QSize(100, 30));
        EXPECT_EQ(images[e.state].pixelColor(50, 15), e.colour);
    }
    ASSERT_EQ(images[S::Disabled].size(), QSize(100, 30));  // a JPEG: colour only roughly
    EXPECT_NEAR(images[S::Disabled].pixelColor(50, 15).green(), 110, 4);

    // Main stays for painting; the other pictures are released.
    EXPECT_EQ(skin_.Background().size(), QSize(200, 100));
    EXPECT_TRUE(skin_.Pictures().over.isNull());
    EXPECT_TRUE(skin_.Pictures().down.isNull());
    EXPECT_TRUE(skin_.Pictures().disabled.isNull());

    // The picture button: own pictures, shaped by its mask.
    ASSERT_NE(picture_, nullptr);
    EXPECT_EQ(picture_->geometry(), QRect(10, 60, 8, 4));
    EXPECT_EQ(picture_->StateImagesRef()[S::Normal].pixelColor(1, 1), QColor(1, 2, 3));
    EXPECT_EQ(picture_->StateImagesRef()[S::Hover].pixelColor(1, 1), QColor(4, 5, 6));
    EXPECT_EQ(picture_->StateImagesRef()[S::Pressed].pixelColor(1, 1), QColor(1, 2, 3));
    EXPECT_EQ(picture_->mask(), QRegion(0, 0, 8, 4));
}

// A language change re-reads every entry: the same controls move, the
// window keeps where the user put it.
TEST_F(Skinning, LanguageChangeMovesTheSameControls) {
    skin::SelectLayoutLanguage(1);
    QWidget window;
    Run(window);
    TestButton* const first = buttons_[0];
    const int firstId = first->id;
    window.setGeometry(40, 30, 200, 100);
    buttons_[1]->hide();

    skin::SelectLayoutLanguage(2);
    Run(window);
    EXPECT_EQ(made_, 3);
    EXPECT_EQ(buttons_[0], first);
    EXPECT_EQ(buttons_[0]->id, firstId);
    EXPECT_EQ(window.geometry(), QRect(40, 30, 200, 100));
    EXPECT_EQ(buttons_[0]->geometry(), QRect(160, 8, 30, 12));
    EXPECT_EQ(buttons_[1]->geometry(), QRect(30, 50, 90, 20));
    EXPECT_EQ(buttons_[1]->text(), "Chinese");
    EXPECT_TRUE(buttons_[1]->isHidden());  // a later run only moves
    EXPECT_EQ(buttons_[0]->StateImagesRef()[S::Hover].size(), QSize(30, 12));
    // Flagged now: the normal picture in every state.
    EXPECT_EQ(picture_->geometry(), QRect(50, 70, 8, 4));
    EXPECT_EQ(picture_->StateImagesRef()[S::Hover].pixelColor(1, 1), QColor(1, 2, 3));
}

// The window's size is the skin's and stays fixed, so no window manager or
// compositor stretches it; outside its shape it paints nothing, its
// controls included, so the shape holds where a mask only limits input.
TEST_F(Skinning, ShapedWindowKeepsItsSizeAndLeavesItsCutAwayTransparent) {
    folder_.Write("Lan/skin_Cs.ini",
                  "[OPTION_SCREEN]\nMain=opt_main.png\nMask=opt_mask.bmp\n"
                  "[OPTION_POS]\n1=Corner,0,0,20,20,,0\n2=Inside,20,40,100,30,,0\n3=Pic,10,60,8,4,pbtn,0\n");
    skin::SelectLayoutLanguage(0);
    QWidget window;
    Run(window);
    EXPECT_EQ(window.minimumSize(), QSize(200, 100));
    EXPECT_EQ(window.maximumSize(), QSize(200, 100));
    window.resize(260, 130);
    EXPECT_EQ(window.size(), QSize(200, 100));

    EXPECT_EQ(skin_.Outside(), QRegion(0, 0, 10, 10));
    QImage canvas = Filled(200, 100, QColor(10, 20, 30));
    QPainter painter(&canvas);
    skin_.ClearOutside(painter);
    painter.end();
    EXPECT_EQ(qAlpha(canvas.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(canvas.pixel(9, 9)), 0);
    EXPECT_EQ(canvas.pixelColor(10, 9), QColor(10, 20, 30));
    EXPECT_EQ(canvas.pixelColor(9, 10), QColor(10, 20, 30));

    // The control over the cut corner is clipped to the shape; the others
    // keep their own shapes.
    EXPECT_EQ(buttons_[0]->mask(), QRegion(0, 0, 20, 20).subtracted(QRegion(0, 0, 10, 10)));
    EXPECT_TRUE(buttons_[1]->mask().isEmpty());
    EXPECT_EQ(picture_->mask(), QRegion(0, 0, 8, 4));

    // A later run keeps the size fixed where it is.
    Run(window);
    EXPECT_EQ(window.maximumSize(), QSize(200, 100));
    EXPECT_EQ(buttons_[0]->mask(), QRegion(0, 0, 20, 20).subtracted(QRegion(0, 0, 10, 10)));
}

// Missing pictures leave the window at its own size and the buttons without
// pictures; nothing crashes, and a named but broken mask says "error".
TEST_F(Skinning, MissingPicturesLeaveWindowAlone) {
    folder_.Write("Lan/skin_Cs.ini",
                  "[OPTION_SCREEN]\nMain=none.png\nOver=\nDown=empty.jpg\nMask=none.bmp\n"
                  "[OPTION_POS]\n1=Close,1,2,3,4,,0\n2=b,5,6,7,8,,0\n3=p,1,1,8,4,nopic,0\n");
    folder_.Write("skins/empty.jpg", "");
    skin::SelectLayoutLanguage(0);
    QWidget window;
    window.setGeometry(5, 6, 70, 80);
    Run(window);
    EXPECT_EQ(window.geometry(), QRect(5, 6, 70, 80));
    EXPECT_EQ(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));  // not fixed at a size of its own
    EXPECT_TRUE(window.mask().isEmpty());
    EXPECT_TRUE(skin_.Outside().isEmpty());
    EXPECT_EQ(errors_, std::vector<QString>{QStringLiteral("error")});
    EXPECT_TRUE(skin_.Background().isNull());
    ASSERT_NE(buttons_[0], nullptr);
    EXPECT_EQ(buttons_[0]->geometry(), QRect(1, 2, 3, 4));
    for (S s : {S::Normal, S::Hover, S::Pressed, S::Disabled}) {
        EXPECT_TRUE(buttons_[0]->StateImagesRef()[s].isNull());
        EXPECT_TRUE(picture_->StateImagesRef()[s].isNull());
    }
}

// Rows of `image` holding any pixel that differs from `background`.
std::vector<int> InkRows(const QImage& image, QColor background) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != background) {
                rows.push_back(y);
                break;
            }
    return rows;
}

// The escaped line break draws two lines when the format breaks lines, one
// otherwise; the rectangle is centred on one line of the font.
TEST_F(Skinning, LayoutTextBreaksLinesAndCentresOneLine) {
    folder_.Write("Lan/skin_En.ini",
                  "[WARN_POS]\n"
                  "12=t,10,0,300,120,A text\\r\\nsecond line,0\n"
                  "13=t,10,0,300,120,,0\n");
    skin::SelectLayoutLanguage(1);

    QFont font = QApplication::font();
    font.setPixelSize(16);
    const int lineHeight = QFontMetrics(font).height();
    auto draw = [&](const char* key, unsigned format, const QString& text = QString()) {
        QImage canvas = Filled(320, 130, Qt::black);
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.setPen(Qt::white);
        skin::DrawLayoutText("WARN_POS", key, painter, format, text);
        painter.end();
        return InkRows(canvas, Qt::black);
    };

    const int top = (120 - lineHeight) / 2;
    const std::vector<int> two = draw("12", skin::kTextWordBreak);
    ASSERT_FALSE(two.empty());
    EXPECT_GE(two.front(), top);
    EXPECT_GT(two.back() - two.front(), lineHeight);   // a second line
    EXPECT_LT(two.back(), top + 2 * lineHeight);

    const std::vector<int> one = draw("12", skin::kTextSingleLine);
    ASSERT_FALSE(one.empty());
    EXPECT_GE(one.front(), top);
    EXPECT_LT(one.back(), top + lineHeight);

    // The caller's text replaces the entry's, with the same escape rule.
    const std::vector<int> given = draw("13", skin::kTextWordBreak, QStringLiteral("x\\r\\ny"));
    ASSERT_FALSE(given.empty());
    EXPECT_GT(given.back() - given.front(), lineHeight);

    // A missing entry draws nothing.
    EXPECT_TRUE(draw("99", skin::kTextWordBreak, QStringLiteral("lost")).empty());
}

TEST_F(Skinning, LayoutImageIsStretchedToItsRectangle) {
    Save(Filled(2, 2, QColor(0, 200, 0)), folder_ / "skins/DefaultPic/dot.png");
    folder_.Write("Lan/skin_En.ini", "[MAIN_PIC]\n1=p,10,10,20,20,dot.png,0\n2=p,40,0,5,5,none.png,0\n");
    skin::SelectLayoutLanguage(1);

    QImage canvas = Filled(60, 40, Qt::black);
    QPainter painter(&canvas);
    skin::DrawLayoutImage("MAIN_PIC", "1", "skins\\DefaultPic\\", painter);
    skin::DrawLayoutImage("MAIN_PIC", "2", "skins\\DefaultPic\\", painter);
    painter.end();
    EXPECT_EQ(canvas.pixelColor(10, 10), QColor(0, 200, 0));
    EXPECT_EQ(canvas.pixelColor(29, 29), QColor(0, 200, 0));
    EXPECT_EQ(canvas.pixelColor(9, 9), QColor(Qt::black));
    EXPECT_EQ(canvas.pixelColor(30, 30), QColor(Qt::black));
    EXPECT_EQ(canvas.pixelColor(42, 2), QColor(Qt::black));
}

TEST_F(Skinning, SkinFontUsesTheLayoutFace) {
    folder_.Write("Lan/skin_En.ini", "[GLOBAL]\nFONT=DejaVu Sans\n");
    skin::SelectLayoutLanguage(1);
    const QFont font = skin::SkinFont(21, 700);
    EXPECT_EQ(font.family(), "DejaVu Sans");
    EXPECT_EQ(font.pixelSize(), 21);
    EXPECT_EQ(font.weight(), QFont::Bold);
    skin::SelectLayoutLanguage(0);  // no file: the default face
    EXPECT_EQ(skin::SkinFont(18).family(), QString::fromUtf8(skin::kDefaultFontFace.data(),
                                                             static_cast<int>(skin::kDefaultFontFace.size())));
}

}  // namespace

namespace {

// Columns of `image` holding any pixel that differs from `background`.
std::vector<int> InkColumns(const QImage& image, QColor background) {
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) != background) {
                columns.push_back(x);
                break;
            }
    return columns;
}

class FormattedText : public skintest::SkinFolderTest {
protected:
    // Draws into (20, 10)-(220, 90) of a 240 x 100 canvas and returns it.
    QImage Draw(const QString& text, unsigned format) {
        QImage canvas = Filled(240, 100, Qt::black);
        QPainter painter(&canvas);
        painter.setFont(font_);
        painter.setPen(Qt::white);
        skin::DrawFormattedText(painter, rect_, text, format);
        painter.end();
        return canvas;
    }
    int LineHeight() const { return QFontMetrics(font_).height(); }

    QFont font_ = [] {
        QFont f("DejaVu Sans");
        f.setPixelSize(14);
        return f;
    }();
    const QRect rect_{20, 10, 200, 80};
};

TEST_F(FormattedText, AlignmentPlacesTheLine) {
    const QString word = QStringLiteral("Apply");
    const int advance = QFontMetrics(font_).horizontalAdvance(word);
    struct Case {
        const char* name;
        unsigned format;
        int left;  // expected left of the text's advance box
    };
    const Case cases[] = {
        {"left", skin::kTextLeft, 20},
        {"centre", skin::kTextCenter, 20 + (200 - advance) / 2},
        {"right", skin::kTextRight, 220 - advance},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> cols = InkColumns(Draw(word, c.format | skin::kTextSingleLine), Qt::black);
        ASSERT_FALSE(cols.empty());
        EXPECT_NEAR(cols.front(), c.left, 3);
        EXPECT_LE(cols.back(), c.left + advance);
    }
    // Vertical centring applies to single lines.
    const std::vector<int> rows = InkRows(Draw(word, skin::kTextSingleLine | skin::kTextVCenter), Qt::black);
    ASSERT_FALSE(rows.empty());
    const int top = 10 + (80 - LineHeight()) / 2;
    EXPECT_GE(rows.front(), top);
    EXPECT_LT(rows.back(), top + LineHeight());
}

TEST_F(FormattedText, WordBreakWrapsAndEllipsisStaysInside) {
    const QString latin = QStringLiteral("Restore every setting of this profile to the factory defaults now");
    const QString cjk = QString::fromUtf8("將此設定檔的所有設定恢復為出廠預設值並立即套用到滑鼠上面的每一個按鍵");
    for (const QString& text : {latin, cjk}) {
        const std::vector<int> wrapped = InkRows(Draw(text, skin::kTextWordBreak), Qt::black);
        ASSERT_FALSE(wrapped.empty());
        EXPECT_GT(wrapped.back() - wrapped.front(), LineHeight());  // more than one line
        const std::vector<int> cols = InkColumns(Draw(text, skin::kTextWordBreak), Qt::black);
        EXPECT_GE(cols.front(), 20);
        EXPECT_LT(cols.back(), 220);

        // Without word breaking the line is cut at the rectangle, or
        // shortened with an ellipsis inside it.
        const std::vector<int> one = InkRows(Draw(text, skin::kTextSingleLine | skin::kTextEndEllipsis), Qt::black);
        EXPECT_LT(one.back() - one.front(), LineHeight());
        const std::vector<int> clipped = InkColumns(Draw(text, skin::kTextSingleLine), Qt::black);
        EXPECT_LT(clipped.back(), 220);
    }
    // Text that overflows the rectangle's height never draws below it.
    const QString many = latin + QStringLiteral(" ") + latin + QStringLiteral(" ") + latin;
    for (unsigned format : {unsigned{skin::kTextWordBreak}, skin::kTextWordBreak | skin::kTextEndEllipsis}) {
        const std::vector<int> rows = InkRows(Draw(many, format), Qt::black);
        ASSERT_FALSE(rows.empty());
        EXPECT_LT(rows.back(), 90);
    }
}

TEST_F(FormattedText, PrefixCharactersAndLineBreaks) {
    // "&&" shows one '&', a single '&' disappears unless prefixes are off.
    const int amp = QFontMetrics(font_).horizontalAdvance(QStringLiteral("A&B"));
    const int plain = QFontMetrics(font_).horizontalAdvance(QStringLiteral("AB"));
    ASSERT_GT(amp, plain);
    const auto width = [&](const QString& t, unsigned f) {
        const std::vector<int> c = InkColumns(Draw(t, f | skin::kTextSingleLine), Qt::black);
        return c.empty() ? 0 : c.back() - c.front();
    };
    EXPECT_NEAR(width(QStringLiteral("A&B"), 0), width(QStringLiteral("AB"), skin::kTextNoPrefix), 1);
    EXPECT_NEAR(width(QStringLiteral("A&&B"), 0), width(QStringLiteral("A&B"), skin::kTextNoPrefix), 1);

    // CR LF and LF break lines unless the text is single-line.
    for (const char* text : {"one\r\ntwo", "one\ntwo"}) {
        const std::vector<int> rows = InkRows(Draw(QString::fromUtf8(text), skin::kTextLeft), Qt::black);
        EXPECT_GT(rows.back() - rows.front(), LineHeight()) << text;
        const std::vector<int> single = InkRows(Draw(QString::fromUtf8(text), skin::kTextSingleLine), Qt::black);
        EXPECT_LT(single.back() - single.front(), LineHeight()) << text;
    }
}

// A face with a cut in the program folder's fonts/ draws from the cut first
// and the face after it; anything else draws from the face alone. The face
// is outside input: only its letters and digits name the file.
TEST_F(Skinning, SkinFontTakesTheProgramsOwnCutOfTheFace) {
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    std::filesystem::create_directories(folder_ / "fonts");
    std::filesystem::copy_file(font, folder_ / "fonts/CutFace-Regular.otf");
    std::filesystem::copy_file(font, folder_ / "Outside-Regular.otf");
    folder_.Write("fonts/Broken-Regular.otf", "not a font");
    const struct {
        const char* face;
        QStringList families;
    } cases[] = {
        {"Cut Face", {"DejaVu Sans Mono", "Cut Face"}},
        {"../Outside", {"../Outside"}},  // fonts/Outside-Regular.otf, which is not there
        {"Broken", {"Broken"}},
        {"No Cut", {"No Cut"}},
    };
    for (const auto& c : cases) {
        folder_.Write("Lan/skin_En.ini", std::string("[GLOBAL]\nFONT=") + c.face + "\n");
        skin::SelectLayoutLanguage(1);
        EXPECT_EQ(skin::SkinFont(18, 700).families(), c.families) << c.face;
        EXPECT_EQ(skin::SkinFont(18, 700).families(), c.families) << c.face << ", asked again";
    }
}

}  // namespace
