#pragma once
// Full-window pictures kept in little memory.
//
// A skinned window's screen pictures (its Main picture and the Over, Down and
// Disabled pictures its buttons are cut from) are the same picture almost
// everywhere: they differ only where the buttons are, and a window's pages
// share their frame. Large parts are one flat colour. So a picture is kept
// as square tiles in a TilePool: a tile of one colour is kept as that colour,
// and a tile equal to the tile at the same place of another picture of the
// pool is kept once. A dozen window pictures then take about as much memory
// as one of them decoded.
//
// Pictures are premultiplied ARGB32, as LoadPicture gives them; a tile
// without transparency keeps three bytes a pixel. Painting and
// cutting read the tiles directly; no full-size picture is made again. A
// picture keeps the device pixel ratio it was added with (a double-size
// picture has 2): its size, rectangles and points are logical pixels, and
// what Copy gives carries the same ratio.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class QPainter;

namespace skin {

class TilePool;

// A picture held by a TilePool, or a whole decoded picture waiting to be
// tiled (see Whole). Copies share their tiles or pixels. A default-made
// picture is null.
class TiledPicture {
public:
    // Tiles are kTileSize x kTileSize pixels; those at the right and bottom
    // edges are cut off by the picture's size.
    static constexpr int kTileSize = 16;

    TiledPicture() = default;
    // `picture` kept whole, for when it is needed at once: tiling takes a few
    // milliseconds that a first frame should not wait for.
    static TiledPicture Whole(const QImage& picture);

    bool isNull() const { return !pool_ && whole_.isNull(); }
    bool IsWhole() const { return !whole_.isNull(); }
    // Logical size.
    QSize size() const { return size_ / ratio_; }
    QRect rect() const { return QRect(QPoint(0, 0), size()); }
    int Ratio() const { return ratio_; }

    // The rectangle `area` as a picture of its own, premultiplied ARGB32;
    // parts outside the picture are transparent black, as QImage::copy
    // gives them. Null when this picture is null or `area` is empty.
    QImage Copy(const QRect& area) const;
    QImage ToImage() const { return IsWhole() ? whole_ : Copy(rect()); }
    // Draws the part `source` of the picture with its top left corner at
    // `at`, as QPainter::drawImage(at, image, source) would.
    void Draw(QPainter& painter, const QPoint& at, const QRect& source) const;

    // Equal pixels and size.
    bool operator==(const TiledPicture& other) const;
    // True when `other` is known to have the same pixels as this picture
    // inside the logical rectangle `area` without comparing pixels: both
    // are the same whole picture, or pictures of one pool whose tiles
    // there are the same tiles. False means only "not known to be equal".
    bool SameIn(const TiledPicture& other, const QRect& area) const;

private:
    friend class TilePool;
    // A tile: the index of its pixels in the pool, or kFlat and its colour.
    struct Tile {
        std::uint32_t pixels;
        QRgb colour;
        bool operator==(const Tile&) const = default;
    };
    static constexpr std::uint32_t kFlat = 0xFFFFFFFFu;
    void CopyInto(const QRect& area, QImage& target) const;
    QRect Pixels(const QRect& logical) const {
        return QRect(logical.topLeft() * ratio_, logical.size() * ratio_);
    }

    std::shared_ptr<TilePool> pool_;
    QSize size_;     // in pixels
    int ratio_ = 1;  // pixels per logical pixel
    // Row by row; shared by copies, so that every button drawing a part of
    // a window picture refers to it without a table of its own.
    std::shared_ptr<const std::vector<Tile>> tiles_;
    bool opaque_ = false;      // every pixel has alpha 255
    QImage whole_;             // a picture not tiled (yet)
};

// Tiles of pictures of one size. Pictures may be added and read from several
// threads at once.
class TilePool : public std::enable_shared_from_this<TilePool> {
public:
    explicit TilePool(QSize size);
    TilePool(const TilePool&) = delete;
    TilePool& operator=(const TilePool&) = delete;

    QSize Size() const { return size_; }
    // Keeps `picture` (of the pool's size in pixels, any format, device pixel
    // ratio 1 or 2) as tiles. A null or differently sized picture gives a
    // null picture.
    TiledPicture Add(const QImage& picture);
    // Bytes of pixels held, for whoever measures the saving.
    std::size_t PixelBytes() const;

    static constexpr int kTilePixels = TiledPicture::kTileSize * TiledPicture::kTileSize;
    // What a tile's pixels take: opaque tiles (most of a skin's pictures)
    // are kept as red, green and blue only, which give the same pixels back.
    static constexpr std::size_t kTileBytes = kTilePixels * sizeof(QRgb);
    static constexpr std::size_t kOpaqueTileBytes = kTilePixels * 3;

private:
    friend class TiledPicture;
    // Tiles are kept in blocks, so that adding tiles never moves those kept.
    static constexpr std::uint32_t kTilesPerBlock = 128;
    // Marks the index of an opaque tile.
    static constexpr std::uint32_t kOpaque = 0x80000000u;

    // Blocks of tiles of one kind, `bytes` each.
    struct Store {
        std::size_t bytes;
        std::vector<std::unique_ptr<unsigned char[]>> blocks;
        std::uint32_t count = 0;
        const unsigned char* At(std::uint32_t index) const {
            return blocks[index / kTilesPerBlock].get() + static_cast<std::size_t>(index % kTilesPerBlock) * bytes;
        }
        std::uint32_t Add(const unsigned char* tile);
    };
    // Writes rows [top, top + rows) of the part of tile `index` that starts at
    // column `left` and is `width` pixels wide to `out`, `stride` pixels a row.
    void ReadTile(std::uint32_t index, int left, int top, int width, int rows, QRgb* out, qsizetype stride) const;
    // Finds `tile` (kTilePixels pixels, row by row) among those kept for
    // `place`, or keeps it; gives its index.
    std::uint32_t Keep(std::size_t place, const QRgb* tile, bool opaque);

    const QSize size_;
    const int columns_;
    const int rows_;
    mutable std::mutex mutex_;
    Store tiles_{kTileBytes, {}, 0};
    Store opaqueTiles_{kOpaqueTileBytes, {}, 0};
    // For each tile place, the tiles with pixels kept for it so far.
    std::vector<std::vector<std::uint32_t>> kept_;
};

}  // namespace skin
