/*
 * Stores skin pictures as grids of square tiles held by one TilePool per picture size, so that
 * pictures of one size share identical tiles. TilePool::Add cuts a picture into tiles row by row.
 * A tile of one colour is kept only as that colour in the picture's tile list. Other tiles are
 * looked up among those already kept at the same grid place and stored once, opaque ones as packed
 * red, green and blue bytes. A TiledPicture holds its pool and that list and rebuilds pixels on
 * demand through CopyInto and the pool's ReadTile, while Copy and Draw hold the pool's mutex; a
 * picture made with Whole skips the pool and keeps its QImage.
 */
#include "skin/tiled_picture.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace skin {

namespace {
constexpr int kTile = TiledPicture::kTileSize;

// Tiles needed to cover `pixels`, by ceiling division: with tile size T, T pixels need 1 tile and
// T + 1 pixels need 2; zero or negative sizes need none.
int TilesFor(int pixels) { return pixels > 0 ? (pixels + kTile - 1) / kTile : 0; }
}  // namespace

// ---- TilePool -------------------------------------------------------------------

TilePool::TilePool(QSize size)
    : size_(size.isValid() ? size : QSize(0, 0)),
      columns_(TilesFor(size_.width())),
      rows_(TilesFor(size_.height())),
      kept_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_)) {}

// Tiles live in blocks of kTilesPerBlock slots allocated together, so a block is added only when
// count reaches 0, kTilesPerBlock, 2 * kTilesPerBlock and so on. Blocks are only appended, and a
// block's bytes do not move when the vector grows, so indices already handed out keep pointing at
// their tile.
std::uint32_t TilePool::Store::Add(const unsigned char* tile) {
    if (count % kTilesPerBlock == 0)
        blocks.push_back(std::unique_ptr<unsigned char[]>(new unsigned char[kTilesPerBlock * bytes]));
    const std::uint32_t index = count++;
    std::memcpy(const_cast<unsigned char*>(At(index)), tile, bytes);
    return index;
}

// Counts only tiles actually stored, opaque ones at three bytes a pixel; flat tiles and the unused
// slots of the last block are not counted. It locks because workers may be adding pictures at the
// same time.
std::size_t TilePool::PixelBytes() const {
    std::lock_guard lock(mutex_);
    return tiles_.count * tiles_.bytes + opaqueTiles_.count * opaqueTiles_.bytes;
}

namespace {
// An opaque tile's pixels as red, green and blue bytes.
void Pack(const QRgb* tile, unsigned char* out) {
    // Alpha is dropped: in an opaque tile every alpha is 255, where premultiplied and straight
    // colours agree, so ReadTile restores each pixel exactly with qRgb.
    for (int i = 0; i < TilePool::kTilePixels; ++i, out += 3) {
        out[0] = static_cast<unsigned char>(qRed(tile[i]));
        out[1] = static_cast<unsigned char>(qGreen(tile[i]));
        out[2] = static_cast<unsigned char>(qBlue(tile[i]));
    }
}
}  // namespace

// Returns the index of a tile with the same bytes among those kept at grid place `place`, or
// stores this one and returns its new index. The kOpaque bit tells which store the index belongs
// to. Only tiles of the same place and kind are compared, which keeps the search short. The caller
// (Add) holds mutex_.
std::uint32_t TilePool::Keep(std::size_t place, const QRgb* tile, bool opaque) {
    unsigned char packed[kOpaqueTileBytes];
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(tile);
    if (opaque) {
        Pack(tile, packed);
        bytes = packed;
    }
    Store& store = opaque ? opaqueTiles_ : tiles_;
    const std::uint32_t kind = opaque ? kOpaque : 0;
    std::vector<std::uint32_t>& kept = kept_[place];
    // Padding beyond the picture's edge is always 0 in the tiles Add passes in, so it never makes
    // otherwise equal edge tiles differ.
    const auto same = std::find_if(kept.begin(), kept.end(), [&](std::uint32_t index) {
        return (index & kOpaque) == kind && std::memcmp(store.At(index & ~kOpaque), bytes, store.bytes) == 0;
    });
    if (same != kept.end()) return *same;
    const std::uint32_t index = store.Add(bytes) | kind;
    kept.push_back(index);
    return index;
}

// Copies a block of `width` x `rows` pixels, starting at (left, top) inside the stored tile, into
// `out`, whose lines are `stride` pixels apart. Opaque tiles are unpacked with alpha 255.
void TilePool::ReadTile(std::uint32_t index, int left, int top, int width, int rows, QRgb* out,
                        qsizetype stride) const {
    if (index & kOpaque) {
        const unsigned char* in = opaqueTiles_.At(index & ~kOpaque) + (top * kTile + left) * 3;
        for (int y = 0; y < rows; ++y, out += stride, in += kTile * 3)
            for (int x = 0; x < width; ++x) out[x] = qRgb(in[3 * x], in[3 * x + 1], in[3 * x + 2]);
        return;
    }
    const QRgb* in = reinterpret_cast<const QRgb*>(tiles_.At(index)) + top * kTile + left;
    if (width == kTile) {
        // Whole tile rows: a copy of known size, which compiles to a few
        // moves instead of a call.
        for (int y = 0; y < rows; ++y, out += stride, in += kTile) std::memcpy(out, in, sizeof(QRgb) * kTile);
    } else {
        for (int y = 0; y < rows; ++y, out += stride, in += kTile)
            std::memcpy(out, in, sizeof(QRgb) * static_cast<std::size_t>(width));
    }
}

TiledPicture TilePool::Add(const QImage& source) {
    // A picture of another size belongs to another pool, so it gives a null TiledPicture, as a
    // null source does.
    if (source.isNull() || source.size() != size_) return {};
    const QImage picture = source.format() == QImage::Format_ARGB32_Premultiplied
                               ? source
                               : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) return {};  // out of memory

    TiledPicture out;
    out.pool_ = shared_from_this();
    out.size_ = size_;
    // The ratio is 2 for any device pixel ratio of 2 or more, else 1, as in Whole.
    out.ratio_ = source.devicePixelRatio() >= 2.0 ? 2 : 1;
    std::vector<TiledPicture::Tile> placed(kept_.size());
    bool opaque = true;

    // A row of tiles is gathered and sorted into flat and other tiles
    // without the lock; only finding or keeping the others takes it, so that
    // workers adding pictures at once take turns row by row.
    std::vector<QRgb> tiles(static_cast<std::size_t>(columns_) * kTilePixels);
    std::vector<char> opaqueTiles(static_cast<std::size_t>(columns_));
    for (int row = 0; row < rows_; ++row) {
        const int top = row * kTile;
        // The height is kTile except in a last tile row that the picture only partly covers.
        const int height = std::min(kTile, size_.height() - top);
        // The pixels of tiles beyond the picture's edge stay 0, so that edge
        // tiles compare by their visible part only.
        if (height < kTile)
            std::fill(tiles.begin(), tiles.end(), QRgb(0));
        else if (size_.width() % kTile != 0)
            std::fill(tiles.end() - kTilePixels, tiles.end(), QRgb(0));
        for (int column = 0; column < columns_; ++column) {
            const int left = column * kTile;
            const int width = std::min(kTile, size_.width() - left);
            QRgb* tile = tiles.data() + static_cast<std::size_t>(column) * kTilePixels;
            // `first` is the tile's top left pixel. The tile is flat when every visible pixel
            // equals it, and opaque when every visible alpha is 255.
            const QRgb first = reinterpret_cast<const QRgb*>(picture.constScanLine(top))[left];
            bool flat = true;
            bool opaqueTile = true;
            for (int y = 0; y < height; ++y) {
                const QRgb* line = reinterpret_cast<const QRgb*>(picture.constScanLine(top + y)) + left;
                std::memcpy(tile + y * kTile, line, sizeof(QRgb) * static_cast<std::size_t>(width));
                // The checks stop once a line fails, but every line is still copied, because a
                // tile that is not flat is needed whole by Keep.
                if (flat) flat = std::all_of(line, line + width, [first](QRgb p) { return p == first; });
                if (opaqueTile) opaqueTile = std::all_of(line, line + width, [](QRgb p) { return qAlpha(p) == 255; });
            }
            opaqueTiles[static_cast<std::size_t>(column)] = opaqueTile;
            opaque = opaque && opaqueTile;
            const std::size_t place = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                                      static_cast<std::size_t>(column);
            // Flat tiles are finished here with their colour. The others get a placeholder that
            // the locked pass below replaces with a pool index.
            placed[place] = flat ? TiledPicture::Tile{TiledPicture::kFlat, first} : TiledPicture::Tile{0, 0};
        }
        std::lock_guard lock(mutex_);
        for (int column = 0; column < columns_; ++column) {
            const std::size_t place = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_) +
                                      static_cast<std::size_t>(column);
            if (placed[place].pixels == TiledPicture::kFlat) continue;
            const QRgb* tile = tiles.data() + static_cast<std::size_t>(column) * kTilePixels;
            placed[place].pixels = Keep(place, tile, opaqueTiles[static_cast<std::size_t>(column)]);
        }
    }
    // The picture counts as opaque only when all its tiles are, which lets Draw use an RGB32
    // strip.
    out.opaque_ = opaque;
    out.tiles_ = std::make_shared<const std::vector<TiledPicture::Tile>>(std::move(placed));
    return out;
}

// ---- TiledPicture ------------------------------------------------------------------

// Writes the part `area` (in pixels) of the picture into `target` at
// (0, 0); `target` is at least as large as `area`. Parts of `area` outside
// the picture are left as they are. The caller holds the pool's lock.
void TiledPicture::CopyInto(const QRect& area, QImage& target) const {
    // Only the part inside the picture is read; the rest of `target` keeps its pixels, which is
    // why Copy clears it first.
    const QRect inside = area.intersected(QRect(QPoint(0, 0), size_));
    if (inside.isEmpty()) return;
    const int columns = TilesFor(size_.width());
    // Example with tile size T: when `inside` starts at column T + 3, the first tile column is 1
    // and `left` is T + 3. Reading therefore starts 3 pixels into that tile and is written at left
    // - area.left() in `target`.
    for (int row = inside.top() / kTile; row <= inside.bottom() / kTile; ++row) {
        const int tileTop = row * kTile;
        const int top = std::max(inside.top(), tileTop);
        const int bottom = std::min(inside.bottom(), tileTop + kTile - 1);
        for (int column = inside.left() / kTile; column <= inside.right() / kTile; ++column) {
            const int tileLeft = column * kTile;
            const int left = std::max(inside.left(), tileLeft);
            const int width = std::min(inside.right(), tileLeft + kTile - 1) - left + 1;
            const Tile& tile = (*tiles_)[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                                      static_cast<std::size_t>(column)];
            const qsizetype stride = target.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
            QRgb* out = reinterpret_cast<QRgb*>(target.scanLine(top - area.top())) + (left - area.left());
            if (tile.pixels == kFlat) {
                // A flat tile needs no pool access: its colour is repeated over the rows it
                // covers.
                for (int y = top; y <= bottom; ++y, out += stride) std::fill_n(out, width, tile.colour);
                continue;
            }
            pool_->ReadTile(tile.pixels, left - tileLeft, top - tileTop, width, bottom - top + 1, out, stride);
        }
    }
}

TiledPicture TiledPicture::Whole(const QImage& picture) {
    TiledPicture out;
    if (picture.isNull()) return out;
    // Kept in premultiplied ARGB32 like pooled pictures. The ratio is rounded to 1 or 2, so that
    // logical and pixel rectangles are converted the same way as for pooled pictures.
    out.whole_ = picture.format() == QImage::Format_ARGB32_Premultiplied
                     ? picture
                     : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    out.size_ = out.whole_.size();
    out.ratio_ = out.whole_.devicePixelRatio() >= 2.0 ? 2 : 1;
    out.whole_.setDevicePixelRatio(out.ratio_);
    return out;
}

QImage TiledPicture::Copy(const QRect& logical) const {
    if (logical.isEmpty()) return QImage();
    const QRect area = Pixels(logical);
    if (IsWhole()) return whole_.copy(area);
    if (!pool_) return QImage();
    QImage out(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return out;  // out of memory
    out.setDevicePixelRatio(ratio_);
    // A new QImage starts uninitialised, and CopyInto skips what lies outside the picture, so that
    // part is cleared to transparent black first. A rectangle wholly inside needs no fill.
    if (!QRect(QPoint(0, 0), size_).contains(area)) out.fill(0);
    std::lock_guard lock(pool_->mutex_);
    CopyInto(area, out);
    return out;
}

void TiledPicture::Draw(QPainter& painter, const QPoint& at, const QRect& logicalSource) const {
    // Only the part of the source inside the picture is drawn. It is shifted from `at` by how far
    // the clipped part starts inside logicalSource, so that a source starting left of or above the
    // picture keeps its parts in place.
    const QRect logicalArea = logicalSource.intersected(rect());
    if (logicalArea.isEmpty()) return;
    const QRect area = Pixels(logicalArea);
    const QRect source = Pixels(logicalSource);
    if (IsWhole()) {
        painter.drawImage(at + (logicalArea.topLeft() - logicalSource.topLeft()), whole_, area);
        return;
    }
    if (!pool_) return;
    // The part is put together a few tile rows at a time: few drawing calls,
    // and a buffer far smaller than the picture.
    constexpr int kStripRows = 2 * kTile;
    // An opaque picture is drawn as one without alpha: the same pixels,
    // copied instead of blended.
    QImage strip(area.width(), std::min(kStripRows, area.height()),
                 opaque_ ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (strip.isNull()) return;
    strip.setDevicePixelRatio(ratio_);
    // Pixels to the painter's logical coordinates. Strips start on even
    // rows (tile rows, or a logical row's first pixel row), so every strip
    // starts on a whole logical pixel.
    const QPoint offset = at * ratio_ - source.topLeft();
    std::lock_guard lock(pool_->mutex_);
    for (int top = area.top(); top <= area.bottom();) {
        // Strips end on tile rows, so that each tile row is read once.
        const int end = std::min(area.bottom() + 1, (top / kTile) * kTile + kStripRows);
        const QRect part(area.left(), top, area.width(), end - top);
        CopyInto(part, strip);
        // Example with ratio 2: at = (10, 5) and a source starting at pixel (40, 20) give an
        // offset of (-20, -10). The strip starting at pixel (40, 20) then lands at (20, 10) / 2 =
        // logical (10, 5).
        painter.drawImage((part.topLeft() + offset) / ratio_, strip, QRect(0, 0, part.width(), part.height()));
        top = end;
    }
}

bool TiledPicture::SameIn(const TiledPicture& other, const QRect& logical) const {
    // Decides from tile entries alone, without reading pixels. Pictures from different pools, or
    // whole pictures that are separate images, count as different even when their pixels match.
    if (size_ != other.size_ || ratio_ != other.ratio_ || isNull() || other.isNull()) return false;
    if (IsWhole() || other.IsWhole()) return IsWhole() && other.IsWhole() && whole_.cacheKey() == other.whole_.cacheKey();
    if (pool_ != other.pool_) return false;
    const QRect inside = Pixels(logical).intersected(QRect(QPoint(0, 0), size_));
    // A rectangle that lies outside both pictures has nothing that could differ.
    if (inside.isEmpty()) return true;
    const int columns = TilesFor(size_.width());
    for (int row = inside.top() / kTile; row <= inside.bottom() / kTile; ++row) {
        const std::size_t first = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns);
        const auto from = tiles_->begin() + static_cast<std::ptrdiff_t>(first + static_cast<std::size_t>(inside.left() / kTile));
        const auto to = tiles_->begin() + static_cast<std::ptrdiff_t>(first + static_cast<std::size_t>(inside.right() / kTile) + 1);
        // Equal sizes give both pictures the same grid, so the same offset finds the other
        // picture's entries for each tile row.
        const auto theirs = other.tiles_->begin() + (from - tiles_->begin());
        if (!std::equal(from, to, theirs)) return false;
    }
    return true;
}

bool TiledPicture::operator==(const TiledPicture& other) const {
    // Pictures are equal only at equal size and ratio; two null pictures are equal.
    if (size_ != other.size_ || ratio_ != other.ratio_ || isNull() != other.isNull()) return false;
    if (isNull()) return true;
    // In one pool equal tiles are the same tile.
    if (pool_ && pool_ == other.pool_) return tiles_ == other.tiles_ || *tiles_ == *other.tiles_;
    // Otherwise (different pools, or whole pictures) both are turned into images by ToImage, and
    // those images are compared.
    return ToImage() == other.ToImage();
}

}  // namespace skin
