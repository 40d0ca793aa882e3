// Window pictures kept as shared tiles: they give back exactly the pixels
// they were made from, however they are cut or drawn, and alike pictures
// share their memory.
#include "skin/tiled_picture.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <random>
#include <thread>
#include <vector>

#include "qt_app.h"
#include "skin/skin.h"

namespace {

using skin::TiledPicture;
using skin::TilePool;
using skintest::Filled;

constexpr std::size_t kTileBytes = TiledPicture::kTileSize * TiledPicture::kTileSize * 4;

// A picture with noise (half of it translucent), flat areas and a dark band,
// premultiplied as the skin's pictures are.
QImage Busy(int w, int h, unsigned seed) {
    std::mt19937 random(seed);
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned v = random();
            if (x < w / 3)
                image.setPixel(x, y, qRgb(30, 40, 50));
            else if (y % 7 == 3)
                image.setPixel(x, y, qRgba(0, 0, 0, 255));
            else
                image.setPixel(
                    x, y, qRgba(v & 255, (v >> 8) & 255, (v >> 16) & 255, (v >> 24) & 1 ? 255 : (v >> 24)));
        }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

TEST(TiledPictures, GiveBackTheirPixelsWholeCutAndDrawn) {
    skintest::EnsureApp();
    const QSize sizes[] = {{1, 1}, {16, 16}, {37, 21}, {40, 3}, {64, 48}};
    for (const QSize size : sizes) {
        auto pool = std::make_shared<TilePool>(size);
        const QImage translucent = Busy(size.width(), size.height(), 7);
        // A picture in another format is converted first; one without alpha
        // is drawn by copying rather than blending.
        const QImage opaque = Busy(size.width(), size.height(), 8).convertToFormat(QImage::Format_RGB32);
        for (const QImage& added : {translucent, opaque}) {
            SCOPED_TRACE(testing::Message()
                         << size.width() << "x" << size.height() << " format " << added.format());
            const QImage source = added.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // Tiled, and whole as a first frame takes it.
            for (const TiledPicture& tiled : {pool->Add(added), TiledPicture::Whole(added)}) {
                SCOPED_TRACE(tiled.IsWhole() ? "whole" : "tiled");
                ASSERT_FALSE(tiled.isNull());
                EXPECT_EQ(tiled.size(), size);
                EXPECT_EQ(tiled.ToImage(), source);

                const QRect rects[] = {
                    QRect(0, 0, 1, 1),
                    QRect(3, 2, 20, 17),                               // across tile edges
                    QRect(size.width() - 5, size.height() - 2, 9, 6),  // past the right and bottom
                    QRect(-4, -3, size.width() + 8, size.height() + 6),
                    QRect(size.width() + 2, 0, 5, 5),  // wholly outside
                };
                for (const QRect& r : rects) {
                    SCOPED_TRACE(testing::Message()
                                 << r.x() << "," << r.y() << " " << r.width() << "x" << r.height());
                    // Outside the picture a copy is transparent black, as with QImage.
                    EXPECT_EQ(tiled.Copy(r), source.copy(r));

                    QImage expected = Filled(50, 40, QColor(200, 100, 0, 180))
                                          .convertToFormat(QImage::Format_ARGB32_Premultiplied);
                    QImage drawn = expected.copy();
                    const QPoint at(4, 3);
                    {
                        QPainter p(&expected);
                        p.drawImage(at, source, r);
                    }
                    {
                        QPainter p(&drawn);
                        tiled.Draw(p, at, r);
                    }
                    EXPECT_EQ(drawn, expected);
                }
            }
        }
    }
}

TEST(TiledPictures, AlikePicturesShareTheirTiles) {
    skintest::EnsureApp();
    const QSize size(64, 48);  // 4 x 3 tiles
    auto pool = std::make_shared<TilePool>(size);
    QImage base = Busy(64, 48, 1);
    // One column of tiles is flat; those take no pixel memory.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 16; ++x) base.setPixel(x, y, qRgb(30, 40, 50));
    const TiledPicture main = pool->Add(base);
    EXPECT_EQ(pool->PixelBytes(), 9 * kTileBytes);

    // A button that looks different inside one tile adds that tile only,
    // and only once however often it is added.
    QImage over = base.copy();
    for (int y = 20; y < 28; ++y)
        for (int x = 36; x < 44; ++x) over.setPixel(x, y, qRgb(255, 255, 255));
    const TiledPicture hover = pool->Add(over);
    EXPECT_EQ(pool->PixelBytes(), 10 * kTileBytes);
    EXPECT_EQ(pool->Add(over), hover);
    EXPECT_EQ(pool->Add(base), main);
    EXPECT_EQ(pool->PixelBytes(), 10 * kTileBytes);
    EXPECT_FALSE(hover == main);
    EXPECT_EQ(hover.ToImage(), over);

    // A flat picture costs nothing.
    const TiledPicture black = pool->Add(Filled(64, 48, Qt::black));
    EXPECT_EQ(pool->PixelBytes(), 10 * kTileBytes);
    EXPECT_EQ(black.ToImage(),
              Filled(64, 48, Qt::black).convertToFormat(QImage::Format_ARGB32_Premultiplied));

    // Pictures of other pools compare by their pixels.
    auto other = std::make_shared<TilePool>(size);
    EXPECT_EQ(other->Add(over), hover);

    // Tiles without transparency take three bytes a pixel, and are not
    // taken for translucent tiles of the same colours.
    auto solid = std::make_shared<TilePool>(size);
    const QImage opaque = base.convertToFormat(QImage::Format_RGB32);
    const TiledPicture kept = solid->Add(opaque);
    EXPECT_EQ(solid->PixelBytes(), 9 * TilePool::kOpaqueTileBytes);
    EXPECT_EQ(kept.ToImage(), opaque.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    QImage seeThrough = opaque.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    seeThrough.setPixel(40, 40, qRgba(0, 0, 0, 0));
    solid->Add(seeThrough);
    EXPECT_EQ(solid->PixelBytes(), 9 * TilePool::kOpaqueTileBytes + kTileBytes);

    // What does not fit the pool is not kept.
    EXPECT_TRUE(pool->Add(QImage()).isNull());
    EXPECT_TRUE(pool->Add(Busy(63, 48, 1)).isNull());
    EXPECT_TRUE(TiledPicture().Copy(QRect(0, 0, 4, 4)).isNull());
    EXPECT_TRUE(main.Copy(QRect()).isNull());
}

// Workers add pictures while the window reads others (the sanitizer builds
// see any race).
TEST(TiledPictures, AddAndReadFromSeveralThreads) {
    skintest::EnsureApp();
    const QSize size(80, 40);
    auto pool = std::make_shared<TilePool>(size);
    const QImage first = Busy(80, 40, 100);
    const TiledPicture shown = pool->Add(first);
    std::vector<QImage> sources;
    for (unsigned i = 0; i < 8; ++i) sources.push_back(Busy(80, 40, i % 4));
    std::vector<TiledPicture> added(sources.size());
    std::vector<std::thread> workers;
    for (std::size_t w = 0; w < 2; ++w)
        workers.emplace_back([&, w] {
            for (std::size_t i = w; i < sources.size(); i += 2) added[i] = pool->Add(sources[i]);
        });
    for (int i = 0; i < 20; ++i) EXPECT_EQ(shown.Copy(QRect(5, 5, 50, 20)), first.copy(5, 5, 50, 20));
    for (std::thread& t : workers) t.join();
    for (std::size_t i = 0; i < sources.size(); ++i) EXPECT_EQ(added[i].ToImage(), sources[i]) << i;
    EXPECT_EQ(added[0], added[4]);
}

// A button cut from tiled window pictures takes each state present and keeps
// its own picture where the window has none.
TEST(TiledPictures, StateImagesComeFromThePicturesPresent) {
    skintest::EnsureApp();
    const QSize size(48, 32);
    auto pool = std::make_shared<TilePool>(size);
    const QImage main = Busy(48, 32, 3);
    const QImage down = Busy(48, 32, 4);
    skin::ScreenTiles screen;
    screen.main = pool->Add(main);
    screen.down = pool->Add(down);
    skin::StateImages images;
    const QImage kept = Filled(5, 5, Qt::green);
    images.Set(skin::ButtonState::Hover, kept);
    const QRect at(10, 6, 20, 12);
    skin::SetStateImages(nullptr, images, screen, at);
    EXPECT_EQ(images[skin::ButtonState::Normal], main.copy(at));
    EXPECT_EQ(images[skin::ButtonState::Pressed], down.copy(at));
    EXPECT_EQ(images[skin::ButtonState::Hover], kept);
    EXPECT_TRUE(images[skin::ButtonState::Disabled].isNull());
}

// States that look the same inside a button share one piece of memory;
// the pieces still hold each state's own pixels.
TEST(TiledPictures, StatesAlikeInsideAButtonShareTheirPiece) {
    skintest::EnsureApp();
    const QSize size(64, 48);
    auto pool = std::make_shared<TilePool>(size);
    const QImage main = Busy(64, 48, 5);
    QImage over = main.copy();  // differs inside the tile at (32, 16) only
    for (int y = 20; y < 28; ++y)
        for (int x = 36; x < 44; ++x) over.setPixel(x, y, qRgb(255, 255, 255));
    const QImage disabled = Busy(64, 48, 6);
    skin::ScreenTiles screen{pool->Add(main), pool->Add(over), pool->Add(main), pool->Add(disabled)};
    const struct {
        const char* name;
        QRect at;
        bool hoverShared;
    } cases[] = {
        {"away from the hover change", QRect(2, 2, 28, 12), true},
        {"on the hover change", QRect(30, 18, 10, 8), false},
        {"beside it in the same tile", QRect(33, 17, 2, 2), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        skin::StateImages images;
        skin::SetStateImages(nullptr, images, screen, c.at);
        EXPECT_EQ(images[skin::ButtonState::Normal], main.copy(c.at));
        EXPECT_EQ(images[skin::ButtonState::Hover], over.copy(c.at));
        EXPECT_EQ(images[skin::ButtonState::Pressed], main.copy(c.at));
        EXPECT_EQ(images[skin::ButtonState::Disabled], disabled.copy(c.at));
        EXPECT_TRUE(images.Shared(skin::ButtonState::Pressed, skin::ButtonState::Normal));
        EXPECT_EQ(images.Shared(skin::ButtonState::Hover, skin::ButtonState::Normal), c.hoverShared);
        EXPECT_FALSE(images.Shared(skin::ButtonState::Disabled, skin::ButtonState::Normal));
    }
    // Equal pictures of two pools are not known to be equal without
    // comparing pixels, so they get pieces of their own.
    auto other = std::make_shared<TilePool>(size);
    const skin::ScreenTiles mixed{screen.main, other->Add(main), {}, {}};
    skin::StateImages images;
    skin::SetStateImages(nullptr, images, mixed, QRect(2, 2, 28, 12));
    EXPECT_EQ(images[skin::ButtonState::Hover], main.copy(2, 2, 28, 12));
    EXPECT_FALSE(images.Shared(skin::ButtonState::Hover, skin::ButtonState::Normal));

    // Whole pictures (a first frame's) share when they are one picture.
    const TiledPicture whole = TiledPicture::Whole(main);
    EXPECT_TRUE(whole.SameIn(whole, QRect(0, 0, 8, 8)));
    EXPECT_FALSE(whole.SameIn(TiledPicture::Whole(main.copy()), QRect(0, 0, 8, 8)));
    EXPECT_FALSE(whole.SameIn(screen.main, QRect(0, 0, 8, 8)));
}

// Button pictures given as separate files: a state without a picture of its
// own shares the normal piece, and a piece the size of its picture is that
// picture, not a copy.
TEST(TiledPictures, ButtonPicturesAreSharedNotCopied) {
    skintest::EnsureApp();
    const QImage normal = Busy(20, 10, 9);
    const QImage down = Busy(20, 10, 10);
    skin::StateImages images;
    skin::SetStateImages(nullptr, images, normal, normal, down, normal, 0, 0, 20, 10);
    EXPECT_EQ(images[skin::ButtonState::Normal].cacheKey(), normal.cacheKey());
    EXPECT_EQ(images[skin::ButtonState::Hover].cacheKey(), normal.cacheKey());
    EXPECT_EQ(images[skin::ButtonState::Pressed].cacheKey(), down.cacheKey());
    EXPECT_EQ(images[skin::ButtonState::Disabled].cacheKey(), normal.cacheKey());
    // A smaller piece is cut, once for the states that share a source.
    skin::SetStateImages(nullptr, images, normal, normal, down, normal, 2, 1, 12, 9);
    EXPECT_EQ(images[skin::ButtonState::Normal], normal.copy(2, 1, 10, 8));
    EXPECT_EQ(images[skin::ButtonState::Pressed], down.copy(2, 1, 10, 8));
    EXPECT_EQ(images[skin::ButtonState::Hover].cacheKey(), images[skin::ButtonState::Normal].cacheKey());
    EXPECT_NE(images[skin::ButtonState::Normal].cacheKey(), normal.cacheKey());
}

}  // namespace
