// Pictures on a screen of device pixel ratio 2 (QT_SCALE_FACTOR=2, set
// before the application starts): the double-size files are taken where
// they exist, marked with ratio 2, and everything else (sizes, cuts, tiles,
// shapes) stays in logical pixels.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <QWidget>

#include "qt_app.h"
#include "skin/skin.h"
#include "skin/tiled_picture.h"

namespace {

using skintest::Save;

// Before any QApplication of this process exists.
const bool kScaled = [] {
    qputenv("QT_SCALE_FACTOR", "2");
    return true;
}();

// A picture of w x h whose pixel (x, y) is distinct everywhere: red x,
// green y, blue `tag`.
QImage Gradient(int w, int h, int tag) {
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 4 % 256, y * 4 % 256, tag));
    return image;
}

class DoubleSize : public skintest::SkinFolderTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(kScaled);
        SkinFolderTest::SetUp();
        ASSERT_EQ(qGuiApp->devicePixelRatio(), 2.0);
    }
};

TEST_F(DoubleSize, TheDoubleSizeFileIsTakenOnlyWhenItFits) {
    struct Case {
        const char* name;
        QSize twice;  // empty: no @2x file
        bool taken;
    };
    const Case cases[] = {
        {"double-size file", QSize(24, 16), true},
        {"no double-size file (a 1x-only skin)", QSize(), false},
        {"a file of another size", QSize(30, 16), false},
        {"a file of the same size", QSize(12, 8), false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = "p" + std::to_string(n++);
        const QString plain = Save(Gradient(12, 8, 1), folder_ / (base + ".png"));
        if (!c.twice.isEmpty()) Save(Gradient(c.twice.width(), c.twice.height(), 2), folder_ / (base + "@2x.png"));
        QImage picture, alpha;
        QSize size;
        ASSERT_TRUE(skin::LoadPicture(plain, picture, &size));
        ASSERT_TRUE(skin::LoadAlphaImage(plain, alpha));
        EXPECT_EQ(size, QSize(12, 8));  // logical, whichever file was read
        for (const QImage* loaded : {&picture, &alpha}) {
            EXPECT_EQ(skin::PictureSize(*loaded), QSize(12, 8));
            EXPECT_EQ(loaded->devicePixelRatio(), c.taken ? 2.0 : 1.0);
            EXPECT_EQ(loaded->size(), c.taken ? QSize(24, 16) : QSize(12, 8));
            EXPECT_EQ(qBlue(loaded->pixel(1, 1)), c.taken ? 2 : 1);
        }
    }
}

// A cut at a logical rectangle takes the double-size pixels of that area,
// whether the picture is kept whole or as tiles, and a tiled picture draws
// those pixels where a painter in logical coordinates asks.
TEST_F(DoubleSize, CutsAndTilesTakeLogicalRectangles) {
    QImage twice = Gradient(80, 60, 9).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    twice.setDevicePixelRatio(2);
    const QRect logical(5, 7, 20, 9);
    const QImage expected = twice.copy(10, 14, 40, 18);

    QImage cut;
    ASSERT_TRUE(skin::CutImage(cut, twice, logical.left(), logical.top(), logical.right() + 1, logical.bottom() + 1));
    EXPECT_EQ(cut.devicePixelRatio(), 2.0);
    EXPECT_EQ(cut.size(), QSize(40, 18));
    EXPECT_EQ(cut, expected);

    auto pool = std::make_shared<skin::TilePool>(twice.size());
    for (const skin::TiledPicture& tiled : {pool->Add(twice), skin::TiledPicture::Whole(twice)}) {
        SCOPED_TRACE(tiled.IsWhole() ? "whole" : "tiles");
        EXPECT_EQ(tiled.size(), QSize(40, 30));
        EXPECT_EQ(tiled.Ratio(), 2);
        const QImage copy = tiled.Copy(logical);
        EXPECT_EQ(copy.devicePixelRatio(), 2.0);
        EXPECT_EQ(copy.convertToFormat(QImage::Format_ARGB32_Premultiplied), expected);

        QImage canvas(40 * 2, 30 * 2, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(2);
        canvas.fill(Qt::transparent);
        {
            QPainter p(&canvas);
            tiled.Draw(p, QPoint(1, 2), logical);
        }
        EXPECT_EQ(canvas.copy(2, 4, 40, 18).convertToFormat(QImage::Format_ARGB32_Premultiplied), expected);
        EXPECT_EQ(canvas.pixel(0, 0), 0u);
    }
}

// Shapes come from the plain mask in logical pixels; a double-size mask
// beside it is never read for a shape.
TEST_F(DoubleSize, ShapesFollowThePlainMask) {
    QImage mask(20, 10, QImage::Format_RGB32);
    mask.fill(Qt::white);
    {
        QPainter p(&mask);
        p.fillRect(QRect(2, 3, 6, 4), Qt::black);
    }
    const QString path = Save(mask, folder_ / "shape.bmp");
    QImage other(40, 20, QImage::Format_RGB32);
    other.fill(Qt::black);
    Save(other, folder_ / "shape@2x.bmp");

    QWidget control;
    control.resize(20, 10);
    ASSERT_TRUE(skin::SetControlMask(path, &control));
    EXPECT_EQ(control.mask(), QRegion(2, 3, 6, 4));
    EXPECT_TRUE(errors_.empty());
}

// What a widget composes into keeps the screen's resolution, so text drawn
// there is not scaled up afterwards.
TEST_F(DoubleSize, WidgetCanvasesHaveTheScreensRatio) {
    QWidget widget;
    widget.resize(30, 20);
    const QImage canvas = skin::WidgetCanvas(&widget, widget.size(), Qt::black);
    EXPECT_EQ(canvas.devicePixelRatio(), 2.0);
    EXPECT_EQ(canvas.size(), QSize(60, 40));
    EXPECT_EQ(skin::PictureSize(canvas), QSize(30, 20));
}

}  // namespace
