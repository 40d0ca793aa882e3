// Picture loading, alpha premultiplication, cutting and mask regions.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPainter>
#include <QWidget>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/paths/paths.h"
#include "qt_app.h"
#include "skin/skin.h"
#include "temp_folder.h"

namespace {

using skintest::Filled;
using skintest::Save;

class Pictures : public skintest::SkinFolderTest {};

TEST_F(Pictures, BrokenPicturesLoadAsEmpty) {
    const std::string png = "\x89PNG\r\n\x1a\n";
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"missing", folder_ / "nothing.png"},
        {"empty", folder_.Write("empty.bmp", "")},
        {"garbage", folder_.Write("garbage.jpg", "this is not a picture at all")},
        {"truncated png", folder_.Write("cut.png", png + std::string("\0\0\0\rIHDR\0\0", 10))},
        {"folder", folder_.Path()},
        {"empty path", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage bitmap = Filled(3, 3, Qt::red);  // whatever was held is dropped
        QSize size(9, 9);
        EXPECT_FALSE(skin::LoadPicture(QString::fromStdString(c.path), bitmap, &size));
        EXPECT_TRUE(bitmap.isNull());
        EXPECT_EQ(size, QSize(0, 0));

        QImage alpha = Filled(3, 3, Qt::red);
        EXPECT_FALSE(skin::LoadAlphaImage(QString::fromStdString(c.path), alpha));
        EXPECT_TRUE(alpha.isNull());
        EXPECT_EQ(alpha.size(), QSize(0, 0));
    }
}

TEST_F(Pictures, FormatsLoadWithTheirSize) {
    const QImage source = Filled(17, 9, QColor(10, 200, 30));
    for (const char* name : {"p.png", "p.bmp", "p.jpg"}) {
        SCOPED_TRACE(name);
        const QString path = Save(source, folder_ / name);
        QImage bitmap;
        QSize size;
        ASSERT_TRUE(skin::LoadPicture(path, bitmap, &size));
        EXPECT_EQ(size, QSize(17, 9));
        EXPECT_EQ(bitmap.size(), QSize(17, 9));
    }
}

// A picture as large as a window decodes onto a block of its own; what it
// holds must be what Qt's own decoding and conversion give, the block must
// stay with every copy until the last one goes, and a file cut short after
// its header still loads as nothing.
TEST_F(Pictures, WindowSizePicturesLoadAsQtDecodesThem) {
    // Every pixel different, with alpha from 0 to 255 where the file keeps it.
    QImage source(700, 420, QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgba(x % 256, y % 256, (x * 7 + y) % 256, (x + 3 * y) % 256));
    struct Case {
        const char* name;
        QImage image;
    };
    const Case cases[] = {
        {"rgba.png", source},
        {"rgb.png", source.convertToFormat(QImage::Format_RGB32)},
        {"rgb.jpg", source.convertToFormat(QImage::Format_RGB32)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Save(c.image, folder_ / c.name);
        const QImage decoded(path);
        ASSERT_FALSE(decoded.isNull());

        QImage picture;
        ASSERT_TRUE(skin::LoadPicture(path, picture));
        EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(picture, decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied));

        QImage expected = decoded.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < expected.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(expected.scanLine(y));
            for (int x = 0; x < expected.width(); ++x) {
                const unsigned a = qAlpha(row[x]);
                row[x] = qRgba(static_cast<int>(qRed(row[x]) * a / 255), static_cast<int>(qGreen(row[x]) * a / 255),
                               static_cast<int>(qBlue(row[x]) * a / 255), static_cast<int>(a));
            }
        }
        expected.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        QImage alpha;
        ASSERT_TRUE(skin::LoadAlphaImage(path, alpha));
        EXPECT_EQ(alpha, expected);

        // A copy outlives the picture it was made from, and changing it
        // leaves the other alone.
        QImage copy = alpha;
        alpha = QImage();
        EXPECT_EQ(copy, expected);
        QImage changed = copy;
        changed.setPixel(0, 0, qRgba(1, 2, 3, 255));
        EXPECT_EQ(copy, expected);
    }

    std::ifstream file(folder_ / "rgba.png", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(whole.size(), 200u);
    const QString cut = QString::fromStdString(folder_.Write("cut-large.png", whole.substr(0, 200)));
    QImage bitmap = Filled(3, 3, Qt::red);
    EXPECT_FALSE(skin::LoadPicture(cut, bitmap));
    EXPECT_TRUE(bitmap.isNull());
    EXPECT_FALSE(skin::LoadAlphaImage(cut, bitmap));
    EXPECT_TRUE(bitmap.isNull());
}

// On a screen of ratio 1 a double-size file beside a picture is never read.
TEST_F(Pictures, AtRatioOneTheDoubleSizeFileIsLeftAlone) {
    ASSERT_EQ(skin::PictureRatio(), 1);
    const QString path = Save(Filled(6, 4, Qt::red), folder_ / "p.png");
    Save(Filled(12, 8, Qt::blue), folder_ / "p@2x.png");
    QImage picture, alpha;
    ASSERT_TRUE(skin::LoadPicture(path, picture));
    ASSERT_TRUE(skin::LoadAlphaImage(path, alpha));
    for (const QImage* loaded : {&picture, &alpha}) {
        EXPECT_EQ(loaded->size(), QSize(6, 4));
        EXPECT_EQ(loaded->devicePixelRatio(), 1.0);
        EXPECT_EQ(loaded->pixelColor(0, 0), QColor(Qt::red));
    }
    EXPECT_EQ(skin::DoubleSizePath(QStringLiteral("/a.b/c d.png")), QStringLiteral("/a.b/c d@2x.png"));
    EXPECT_EQ(skin::DoubleSizePath(QStringLiteral("/a.b/name")), QStringLiteral("/a.b/name@2x"));
}

// Colour channels are multiplied by alpha and divided by 255, truncating
// (Qt's own premultiplication rounds, which would give 101 and 2 below).
TEST_F(Pictures, AlphaImageIsPremultipliedByTruncation) {
    QImage source(4, 1, QImage::Format_ARGB32);
    source.setPixel(0, 0, qRgba(200, 100, 3, 128));
    source.setPixel(1, 0, qRgba(255, 255, 255, 0));
    source.setPixel(2, 0, qRgba(255, 254, 1, 255));
    source.setPixel(3, 0, qRgba(90, 180, 250, 77));
    const QString path = Save(source, folder_ / "alpha.png");

    QImage bitmap;
    ASSERT_TRUE(skin::LoadAlphaImage(path, bitmap));
    ASSERT_EQ(bitmap.format(), QImage::Format_ARGB32_Premultiplied);
    const auto* row = reinterpret_cast<const QRgb*>(bitmap.constScanLine(0));
    EXPECT_EQ(row[0], qRgba(100, 50, 1, 128));
    EXPECT_EQ(row[1], qRgba(0, 0, 0, 0));
    EXPECT_EQ(row[2], qRgba(255, 254, 1, 255));
    EXPECT_EQ(row[3], qRgba(90 * 77 / 255, 180 * 77 / 255, 250 * 77 / 255, 77));
}

// Pictures named by the skin files are found in any letter case ("skins/"
// and "Skins/Menu/" name one folder).
TEST_F(Pictures, PicturePathsResolveCaseInsensitively) {
    Save(Filled(5, 6, Qt::blue), folder_ / "Skins/Menu/Row_Over.BMP");
    Save(Filled(7, 8, Qt::blue), folder_ / "Skins/DefaultPic/Frame.png");

    QImage bitmap;
    QSize size;
    EXPECT_TRUE(skin::LoadPicture(skin::ProgramPath("skins\\menu\\row_over.bmp"), bitmap, &size));
    EXPECT_EQ(size, QSize(5, 6));
    EXPECT_TRUE(skin::LoadPicture(skin::ProgramPath("SKINS/MENU/ROW_OVER.bmp"), bitmap, &size));
    EXPECT_TRUE(skin::LoadPicture(skin::SkinPicturePath("defaultpic\\FRAME.PNG"), bitmap, &size));
    EXPECT_EQ(size, QSize(7, 8));
}

TEST_F(Pictures, CutImageCopiesTheRectangle) {
    QImage source(10, 10, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) source.setPixel(x, y, qRgb(x * 20, y * 20, 7));

    QImage target;
    ASSERT_TRUE(skin::CutImage(target, source, 2, 3, 6, 8));
    ASSERT_EQ(target.size(), QSize(4, 5));
    EXPECT_EQ(target.pixel(0, 0), qRgb(40, 60, 7));
    EXPECT_EQ(target.pixel(3, 4), qRgb(100, 140, 7));

    // Beyond the source's edge the cut is transparent black.
    ASSERT_TRUE(skin::CutImage(target, source, 8, 8, 12, 12));
    ASSERT_EQ(target.size(), QSize(4, 4));
    EXPECT_EQ(target.pixel(1, 1), qRgb(180, 180, 7));
    EXPECT_EQ(target.pixel(2, 2), 0u);

    // An empty or inverted rectangle gives an empty picture.
    ASSERT_TRUE(skin::CutImage(target, source, 5, 5, 5, 9));
    EXPECT_TRUE(target.isNull());
    ASSERT_TRUE(skin::CutImage(target, source, 6, 6, 2, 2));
    EXPECT_TRUE(target.isNull());

    // A null source leaves the target as it was.
    QImage kept = Filled(2, 2, Qt::green);
    EXPECT_FALSE(skin::CutImage(kept, QImage(), 0, 0, 5, 5));
    EXPECT_EQ(kept.size(), QSize(2, 2));
    EXPECT_EQ(kept.pixelColor(0, 0), QColor(Qt::green));
}

// Region membership computed pixel by pixel, independent of the run walk.
void ExpectRegionMatchesMask(const QRegion& region, const QImage& mask) {
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x) {
            const QColor c = mask.pixelColor(x, y);
            const bool white = c.red() == 255 && c.green() == 255 && c.blue() == 255;
            ASSERT_EQ(region.contains(QPoint(x, y)), !white) << x << "," << y;
        }
}

TEST_F(Pictures, MaskRegionFollowsNonWhiteRuns) {
    QImage mask = Filled(6, 3, Qt::white);
    mask.setPixelColor(1, 0, Qt::black);
    mask.setPixelColor(2, 0, QColor(255, 255, 254));  // almost white is inside
    mask.setPixelColor(5, 0, QColor(12, 0, 0));
    mask.setPixelColor(0, 2, QColor(254, 255, 255));
    const auto region = skin::RegionFromMask(mask);
    ASSERT_TRUE(region.has_value());
    EXPECT_EQ(*region, QRegion(1, 0, 2, 1).united(QRegion(5, 0, 1, 1)).united(QRegion(0, 2, 1, 1)));
    ExpectRegionMatchesMask(*region, mask);
}

TEST_F(Pictures, AllWhiteMaskGivesEmptyRegionAndNullMaskNone) {
    const auto white = skin::RegionFromMask(Filled(40, 30, Qt::white));
    ASSERT_TRUE(white.has_value());
    EXPECT_TRUE(white->isEmpty());
    EXPECT_FALSE(skin::RegionFromMask(QImage()).has_value());
}

// A mask with far more than one batch of runs gives the same region as one
// batch, whatever the batch size, and every pixel is where it belongs.
TEST_F(Pictures, ManyRunsGiveTheSameRegionAsOneBatch) {
    // 5 000 runs: every row holds 50 one-pixel-gap runs of varying length.
    QImage mask = Filled(200, 100, Qt::white);
    int runs = 0;
    for (int y = 0; y < mask.height(); ++y) {
        int x = y % 3;
        while (x < mask.width()) {
            const int length = 1 + (x + y) % 3;
            for (int i = 0; i < length && x + i < mask.width(); ++i) mask.setPixelColor(x + i, y, Qt::black);
            ++runs;
            x += length + 1;
        }
    }
    ASSERT_GT(runs, 2 * skin::kRegionBatch);
    const QString path = Save(mask, folder_ / "many.bmp");
    QImage loaded;
    ASSERT_TRUE(skin::LoadPicture(path, loaded));

    const auto single = skin::RegionFromMask(loaded, INT_MAX);
    ASSERT_TRUE(single.has_value());
    ExpectRegionMatchesMask(*single, mask);
    for (int batch : {skin::kRegionBatch, 1, 7, runs, runs - 1, runs + 1}) {
        const auto batched = skin::RegionFromMask(loaded, batch);
        ASSERT_TRUE(batched.has_value());
        EXPECT_EQ(*batched, *single) << "batch " << batch;
    }
}

// However the mask is stored, the region is the same; a tall mask is read
// in strips of rows, so shapes crossing strip edges must stay whole.
TEST_F(Pictures, MaskFormatsGiveTheSameRegion) {
    QImage shape = Filled(37, 301, Qt::white);
    for (int y = 0; y < shape.height(); ++y)
        for (int x = 0; x < shape.width(); ++x)
            if ((x - 18) * (x - 18) * 9 + (y - 150) * (y - 150) < 140 * 140 || (y % 64 == 63 && x % 5 == 0))
                shape.setPixelColor(x, y, Qt::black);
    const auto expected = skin::RegionFromMask(shape);
    ASSERT_TRUE(expected.has_value());
    ExpectRegionMatchesMask(*expected, shape);
    struct Case {
        const char* name;
        QImage mask;
    };
    const Case cases[] = {
        {"one bit", shape.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither)},
        {"one bit, lsb", shape.convertToFormat(QImage::Format_MonoLSB, Qt::ThresholdDither)},
        {"grey", shape.convertToFormat(QImage::Format_Grayscale8)},
        {"24-bit", shape.convertToFormat(QImage::Format_RGB888)},
        {"premultiplied", shape.convertToFormat(QImage::Format_ARGB32_Premultiplied)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto region = skin::RegionFromMask(c.mask);
        ASSERT_TRUE(region.has_value());
        EXPECT_EQ(*region, *expected);
    }
    // A one-bit file on disk shapes a window as the 24-bit one does.
    const QString mono = Save(cases[0].mask, folder_ / "skins/mono_mask.bmp");
    const QString deep = Save(cases[3].mask, folder_ / "skins/deep_mask.bmp");
    QWidget a, b;
    a.resize(37, 301);
    b.resize(37, 301);
    ASSERT_TRUE(skin::SetControlMask(mono, &a));
    ASSERT_TRUE(skin::SetControlMask(deep, &b));
    EXPECT_EQ(a.mask(), *expected);
    EXPECT_EQ(b.mask(), *expected);
}

TEST_F(Pictures, ControlMaskShapesOrReportsError) {
    QWidget control;
    control.resize(10, 10);
    QImage mask = Filled(10, 10, Qt::white);
    for (int y = 2; y < 8; ++y)
        for (int x = 3; x < 6; ++x) mask.setPixelColor(x, y, Qt::black);
    const QString good = Save(mask, folder_ / "skins/Btn_mask.bmp");

    EXPECT_TRUE(skin::SetControlMask(good, &control));
    EXPECT_EQ(control.mask(), QRegion(3, 2, 3, 6));
    EXPECT_TRUE(errors_.empty());

    const struct {
        const char* name;
        QString path;
    } failures[] = {
        {"missing", QString::fromStdString(folder_ / "skins/none.bmp")},
        {"undecodable", QString::fromStdString(folder_.Write("skins/bad.bmp", "BM garbage"))},
        {"all white", Save(Filled(10, 10, Qt::white), folder_ / "skins/white.bmp")},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        QWidget plain;
        plain.resize(10, 10);
        errors_.clear();
        EXPECT_FALSE(skin::SetControlMask(f.path, &plain));
        EXPECT_EQ(errors_, std::vector<QString>{QStringLiteral("error")});
        EXPECT_TRUE(plain.mask().isEmpty());
    }
}

TEST_F(Pictures, ButtonPictureSetFallsBackToNormal) {
    const QImage normal = Filled(8, 4, QColor(10, 10, 10));
    const QImage over = Filled(8, 4, QColor(200, 10, 10));
    const QImage disabled = Filled(8, 4, QColor(90, 90, 90));
    Save(normal, folder_ / "skins/only_normal.png");
    Save(normal, folder_ / "skins/full_normal.png");
    Save(over, folder_ / "skins/Full_Over.png");
    Save(disabled, folder_ / "skins/full_disable.png");
    Save(Filled(8, 4, Qt::black), folder_ / "skins/full_mask.bmp");

    using S = skin::ButtonState;
    auto colour = [](const skin::ButtonPictures& p, S s) { return p.states[s].pixelColor(1, 1); };

    const skin::ButtonPictures only = skin::LoadButtonPictures("only", false);
    for (S s : {S::Normal, S::Hover, S::Pressed, S::Disabled}) {
        ASSERT_EQ(only.states[s].size(), QSize(8, 4));
        EXPECT_EQ(colour(only, s), QColor(10, 10, 10));
    }
    EXPECT_TRUE(only.maskPath.isEmpty());

    const skin::ButtonPictures full = skin::LoadButtonPictures("full", false);
    EXPECT_EQ(colour(full, S::Normal), QColor(10, 10, 10));
    EXPECT_EQ(colour(full, S::Hover), QColor(200, 10, 10));
    EXPECT_EQ(colour(full, S::Pressed), QColor(10, 10, 10));
    EXPECT_EQ(colour(full, S::Disabled), QColor(90, 90, 90));
    EXPECT_TRUE(QFileInfo::exists(full.maskPath));

    // The flag uses the normal picture for all four states.
    const skin::ButtonPictures flagged = skin::LoadButtonPictures("full", true);
    for (S s : {S::Normal, S::Hover, S::Pressed, S::Disabled}) EXPECT_EQ(colour(flagged, s), QColor(10, 10, 10));

    // No picture at all: four empty states, no crash.
    const skin::ButtonPictures none = skin::LoadButtonPictures("absent", false);
    for (S s : {S::Normal, S::Hover, S::Pressed, S::Disabled}) EXPECT_TRUE(none.states[s].isNull());
}

// Buttons that name the same files share one decoded picture, and a file
// rewritten on disk is read again rather than served stale.
TEST_F(Pictures, ButtonsOfOneFileShareItsPicture) {
    Save(Filled(8, 4, QColor(10, 20, 30)), folder_ / "skins/same_normal.png");
    Save(Filled(8, 4, QColor(200, 20, 30)), folder_ / "skins/same_down.png");
    using S = skin::ButtonState;
    const skin::ButtonPictures first = skin::LoadButtonPictures("same", false);
    const skin::ButtonPictures second = skin::LoadButtonPictures("same", false);
    for (S s : {S::Normal, S::Hover, S::Pressed, S::Disabled}) {
        ASSERT_FALSE(first.states[s].isNull());
        EXPECT_EQ(second.states[s].cacheKey(), first.states[s].cacheKey());
    }
    EXPECT_EQ(first.states[S::Pressed].pixelColor(1, 1), QColor(200, 20, 30));
    EXPECT_EQ(first.states[S::Hover].cacheKey(), first.states[S::Normal].cacheKey());

    Save(Filled(9, 5, QColor(40, 50, 60)), folder_ / "skins/same_normal.png");
    const skin::ButtonPictures changed = skin::LoadButtonPictures("same", false);
    EXPECT_EQ(changed.states[S::Normal].size(), QSize(9, 5));
    EXPECT_EQ(changed.states[S::Normal].pixelColor(1, 1), QColor(40, 50, 60));
    EXPECT_EQ(changed.states[S::Pressed].cacheKey(), first.states[S::Pressed].cacheKey());
}

// The cache gives what LoadPicture gives, decodes each file once however it
// is asked for (ahead on workers, or on the spot), and waits for decodes in
// flight.
TEST_F(Pictures, CacheDecodesEachFileOnce) {
    std::vector<std::string> names;
    for (int i = 0; i < 9; ++i) {
        const std::string name = "screen" + std::to_string(i) + (i % 3 == 0 ? ".bmp" : ".png");
        Save(Filled(31 + i, 17, QColor(20 * i, 255 - 20 * i, 100, 128 + i)), folder_ / ("skins/" + name));
        names.push_back(name);
    }
    const auto expected = [&](const std::string& name) {
        QImage direct;
        skin::LoadPicture(QString::fromStdString(folder_ / ("skins/" + name)), direct);
        return direct;
    };

    skin::PictureCache cache;
    std::vector<std::string> ahead(names.begin(), names.begin() + 7);
    ahead.push_back("");
    ahead.push_back("missing.png");
    cache.Prefetch(ahead);
    EXPECT_FALSE(cache.Ready({names[8]}));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const QImage picture = cache.Get(name).ToImage();
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(picture, expected(name));
    }
    EXPECT_TRUE(cache.Get("missing.png").isNull());
    EXPECT_TRUE(cache.Get("").isNull());
    EXPECT_TRUE(cache.Ready(names));
    EXPECT_TRUE(cache.Ready({"missing.png", ""}));
    EXPECT_EQ(cache.Decodes(), 10);  // nine pictures and the missing file

    // Asked again, nothing is read: a changed file keeps its first picture.
    Save(Filled(5, 5, Qt::black), folder_ / ("skins/" + names[0]));
    cache.Prefetch(names);
    EXPECT_EQ(cache.Get(names[0]).size(), QSize(31, 17));
    EXPECT_EQ(cache.Decodes(), 10);
}

// Pictures wanted at once are decoded and kept whole; asked for as tiles
// later, they are tiled on a worker without being decoded again.
TEST_F(Pictures, CacheTilesWholePicturesLaterWithoutDecodingAgain) {
    const QImage first = Filled(40, 20, QColor(9, 80, 200));
    QImage second = first.copy();
    second.setPixelColor(33, 5, QColor(250, 250, 0));
    Save(first, folder_ / "skins/main.png");
    Save(second, folder_ / "skins/down.png");
    skin::PictureCache cache;
    cache.Prefetch({"main.png", "down.png"}, skin::PictureCache::Keep::Whole);
    const skin::TiledPicture main = cache.Get("main.png");
    EXPECT_TRUE(main.IsWhole());
    EXPECT_EQ(cache.PixelBytes(), 0u);

    cache.Prefetch({"main.png", "down.png", "other.png"});
    const skin::TiledPicture tiledMain = cache.Get("main.png");
    const skin::TiledPicture tiledDown = cache.Get("down.png");
    // The missing file is looked for on a worker of its own: wait for it too.
    EXPECT_TRUE(cache.Get("other.png").isNull());
    EXPECT_TRUE(cache.Ready({"main.png", "down.png", "other.png"}));
    EXPECT_FALSE(tiledMain.IsWhole());
    EXPECT_FALSE(tiledDown.IsWhole());
    EXPECT_EQ(tiledMain, main);
    EXPECT_EQ(tiledDown.ToImage(), second.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    EXPECT_EQ(cache.Decodes(), 3);  // the two pictures once, and the missing file
    // Flat tiles cost nothing and the pictures share all tiles but one
    // (opaque).
    EXPECT_EQ(cache.PixelBytes(), skin::TilePool::kOpaqueTileBytes);
}

TEST_F(Pictures, CacheGoingAwayWaitsForItsWorkers) {
    const QImage big = Filled(1500, 700, QColor(1, 2, 3));
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i) {
        names.push_back("big" + std::to_string(i) + ".png");
        Save(big, folder_ / ("skins/" + names.back()));
    }
    for (int round = 0; round < 3; ++round) {
        skin::PictureCache cache;
        cache.Prefetch(names);
    }  // sanitizer builds report any worker outliving its cache
    skin::PictureCache cache;
    cache.Prefetch(names);
    EXPECT_EQ(cache.Get(names[5]).ToImage().pixel(7, 7), qRgb(1, 2, 3));
}

}  // namespace
