/*
 * Draws and drives a skinned vertical scrollbar. ComputeLayout turns the range, page, position and
 * bar height into arrow, track and thumb lengths; HitTest, Press, the mouse handlers and Compose
 * all work from that one layout. An arrow or page press sends its scroll code at once, and after
 * the delay timer the repeat timer sends it again while the button stays down. A thumb press
 * starts tracking: moves send SB_THUMBTRACK with trackPosition_ and the release sends
 * SB_THUMBPOSITION. The bar never moves position_ itself; the owner answers with SetScrollPos.
 */
#include "controls/skin_scrollbar.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "skin/skin.h"

namespace controls {

namespace {
// The thumb is never shorter than this unless the whole track is.
constexpr int kMinThumb = 12;
// At most this many pixels at each end of the thumb are copied unrepeated.
constexpr int kThumbCap = 6;
}  // namespace

CSkinScrollBar::CSkinScrollBar(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    // The bar's own window ignores its messages; its handle only identifies the bar in the lParam
    // of WM_VSCROLL.
    hwnd_ = AttachWindowHandle(this, [](std::uint32_t, WPARAM, LPARAM) -> platform::LRESULT { return 0; });
    // The first repeat comes 500 ms after a press, then one every 100 ms.
    delay_.setSingleShot(true);
    delay_.setInterval(500);
    repeat_.setInterval(100);
    connect(&delay_, &QTimer::timeout, this, [this] { OnTimer(kDelayTimer); });
    connect(&repeat_, &QTimer::timeout, this, [this] { OnTimer(kRepeatTimer); });
}

// Without an owner set, scroll messages go to the parent's window.
HWND CSkinScrollBar::OwnerWindow() const { return owner_ ? owner_ : ParentWindowHandle(this); }

void CSkinScrollBar::SetSkin(const QImage& skin) {
    skin_ = skin;
    // Nine columns by three rows: a 144 x 60 picture gives 16 x 20 cells. A picture narrower than
    // nine pixels gives width 0 and leaves the geometry alone.
    cellWidth_ = skin::PictureSize(skin).width() / 9;
    cellHeight_ = skin::PictureSize(skin).height() / 3;
    if (cellWidth_ > 0) setGeometry(x(), y(), cellWidth_, height());
    update();
}

void CSkinScrollBar::SetScrollRange(int minimum, int maximum) {
    minimum_ = minimum;
    // A maximum below the minimum collapses the range to the minimum; the current position is then
    // clamped again.
    maximum_ = std::max(minimum, maximum);
    SetScrollPos(position_);
    update();
}

void CSkinScrollBar::SetPageSize(int page) {
    page_ = std::max(0, page);
    SetScrollPos(position_);
    update();
}

int CSkinScrollBar::MaxPosition() const {
    // The last position that still shows a full page: range 0..99 with page 10 gives 90; page 0 or
    // 1 gives the maximum.
    return std::max(minimum_, maximum_ - std::max(page_ - 1, 0));
}

void CSkinScrollBar::SetScrollPos(int position) {
    position = std::clamp(position, minimum_, MaxPosition());
    if (position == position_) return;
    position_ = position;
    update();
}

CSkinScrollBar::Layout CSkinScrollBar::ComputeLayout() const {
    Layout l;
    const int length = height();
    const int a = cellWidth_;
    // The track length between the two arrows.
    const int m = std::max(0, length - 2 * a);
    l.upLength = a;
    l.downLength = a;
    // A bar no taller than two arrows splits its height between them with no track: height 25
    // gives 12 up and 13 down.
    if (m == 0) {
        l.upLength = length / 2;
        l.downLength = length - l.upLength;
        return l;
    }
    const int range = maximum_ - minimum_ + 1;
    // A track of 11 pixels or fewer, or a page covering the whole range, leaves thumbLength 0 (no
    // thumb).
    if (m <= 11 || page_ >= range) return l;
    // Thumb length is page/range of the track, in 64 bits to avoid overflow: track 200, page 10,
    // range 100 gives 20.
    const int t = std::max(kMinThumb, static_cast<int>(static_cast<long long>(page_) * m / range));
    const int divisor = maximum_ - minimum_ - page_ + 1;
    // While the thumb is dragged it is drawn at the tracked position, not at position_.
    const int p = (tracking_ ? trackPosition_ : position_) - minimum_;
    l.thumbLength = std::min(t, m);
    if (divisor <= 0) l.thumbOffset = a + (m - l.thumbLength) / 2;
    else
        l.thumbOffset = a + static_cast<int>(static_cast<long long>(m - l.thumbLength) *
                                             std::clamp(p, 0, divisor) / divisor);
    return l;
}

int CSkinScrollBar::HitTest(const QPoint& point) const {
    if (!rect().contains(point)) return kNoPart;
    const Layout l = ComputeLayout();
    const int y = point.y();
    // Arrows are tested first, so they win where the parts would overlap; without a thumb the
    // track hits nothing.
    if (y < l.upLength) return kUpArrow;
    if (y >= height() - l.downLength) return kDownArrow;
    if (l.thumbLength == 0) return kNoPart;
    if (y < l.thumbOffset) return kPageUp;
    if (y < l.thumbOffset + l.thumbLength) return kThumb;
    return kPageDown;
}

void CSkinScrollBar::SendScroll(int code, int position) {
    // Only thumb codes carry a position in the high word; other codes send zero there.
    const bool thumbCode = code == SB_THUMBTRACK || code == SB_THUMBPOSITION;
    platform::SendMessage(OwnerWindow(), WM_VSCROLL,
                          MakeWParam(static_cast<std::uint32_t>(code),
                                     thumbCode ? static_cast<std::uint32_t>(position) : 0),
                          static_cast<LPARAM>(hwnd_));
}

void CSkinScrollBar::StopTimers() {
    delay_.stop();
    repeat_.stop();
}

bool CSkinScrollBar::TimerActive(int id) const {
    if (id == kDelayTimer) return delay_.isActive();
    if (id == kRepeatTimer) return repeat_.isActive();
    return false;
}

void CSkinScrollBar::OnTimer(int id) {
    if (id == kDelayTimer) {
        delay_.stop();
        // Repeating starts only if the part is still held and the thumb is not being dragged.
        if (pressedPart_ != kNoPart && !tracking_) repeat_.start();
        return;
    }
    if (id != kRepeatTimer) return;
    // A repeat tick after the release or during a drag stops the timer.
    if (pressedPart_ == kNoPart || tracking_) {
        repeat_.stop();
        return;
    }
    // Only while the pointer stays on the pressed part: a page part stops
    // once the thumb has reached the pointer.
    if (HitTest(lastPoint_) == pressedPart_) SendScroll(pressedPart_);
}

void CSkinScrollBar::Press(const QPoint& point) {
    lastPoint_ = point;
    const int part = HitTest(point);
    if (part == kNoPart) return;
    pressedPart_ = part;
    if (part == kThumb) {
        tracking_ = true;
        trackPosition_ = position_;
        // The grab offset keeps the thumb from jumping to put its top under the pointer.
        grabOffset_ = point.y() - ComputeLayout().thumbOffset;
        update();
        return;
    }
    update();
    // One scroll at once, then the delay before repeating.
    SendScroll(part);
    delay_.start();
}

void CSkinScrollBar::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    Press(e->position().toPoint());
}

// A double click counts as another press, so fast clicks on an arrow each scroll.
void CSkinScrollBar::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    Press(e->position().toPoint());
}

void CSkinScrollBar::mouseMoveEvent(QMouseEvent* e) {
    lastPoint_ = e->position().toPoint();
    if (tracking_) {
        const Layout l = ComputeLayout();
        const int room = height() - l.upLength - l.downLength - l.thumbLength;
        const int divisor = maximum_ - minimum_ - page_ + 1;
        // A thumb filling the track, or a range no larger than the page, leaves nothing to drag.
        if (room <= 0 || divisor <= 0) return;
        const int offset = lastPoint_.y() - grabOffset_ - l.upLength;
        // Pixels map back to positions with rounding: room 180, divisor 91, offset 90 gives (8190
        // + 90) / 180 = 46.
        const int pos = std::clamp(
            minimum_ + static_cast<int>((static_cast<long long>(offset) * divisor + room / 2) / room),
            minimum_, MaxPosition());
        // Only a change of tracked position repaints and is sent.
        if (pos != trackPosition_) {
            trackPosition_ = pos;
            update();
            SendScroll(SB_THUMBTRACK, pos);
        }
        return;
    }
    // While the left button is down the hovered part stays as it was.
    const int hovered = (e->buttons() & Qt::LeftButton) ? hoveredPart_ : HitTest(lastPoint_);
    if (hovered != hoveredPart_) {
        hoveredPart_ = hovered;
        update();
    }
}

void CSkinScrollBar::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    lastPoint_ = e->position().toPoint();
    StopTimers();
    if (tracking_) {
        // The last tracked position is kept before the tracking state is cleared and then sent as
        // the final one.
        const int final = trackPosition_;
        tracking_ = false;
        trackPosition_ = -1;
        pressedPart_ = kNoPart;
        SendScroll(SB_THUMBPOSITION, final);
    }
    pressedPart_ = kNoPart;
    // The hover is worked out again at the release point, because it stayed frozen while the
    // button was held.
    hoveredPart_ = HitTest(lastPoint_);
    update();
}

void CSkinScrollBar::leaveEvent(QEvent*) {
    if (hoveredPart_ != kNoPart) {
        hoveredPart_ = kNoPart;
        update();
    }
}

void CSkinScrollBar::DrawCell(QPainter& p, int column, int row, const QRect& target) const {
    if (skin_.isNull() || cellWidth_ <= 0 || cellHeight_ <= 0 || target.isEmpty()) return;
    skin::DrawPicturePart(p, target, skin_, QRect(column * cellWidth_, row * cellHeight_, cellWidth_, cellHeight_));
}

QImage CSkinScrollBar::Compose() const {
    QImage canvas = skin::WidgetCanvas(this, size(), Qt::transparent);
    if (skin_.isNull() || cellWidth_ <= 0 || cellHeight_ <= 0) return canvas;
    QPainter p(&canvas);
    const Layout l = ComputeLayout();
    const int w = width();
    // The state picks the skin row: pressed (2) wins over hovered (1) over normal (0).
    auto stateOf = [this](int part) {
        if (pressedPart_ == part) return 2;
        if (hoveredPart_ == part) return 1;
        return 0;
    };
    DrawCell(p, 0, stateOf(kUpArrow), QRect(0, 0, w, l.upLength));
    DrawCell(p, 1, stateOf(kDownArrow), QRect(0, height() - l.downLength, w, l.downLength));
    const int trackTop = l.upLength;
    const int trackBottom = height() - l.downLength;
    auto tile = [&](int top, int bottom, int row) {
        // The track cell is tiled down in cell-high pieces, the last one cut short: a 50-pixel
        // track with 20-pixel cells takes 20, 20 and 10.
        for (int y = top; y < bottom; y += cellHeight_) {
            const int h = std::min(cellHeight_, bottom - y);
            skin::DrawPicturePart(p, QRect(0, y, w, h), skin_, QRect(3 * cellWidth_, row * cellHeight_, cellWidth_, h));
        }
    };
    // Without a thumb the whole track is drawn in the normal row.
    if (l.thumbLength == 0) {
        tile(trackTop, trackBottom, 0);
        return canvas;
    }
    // The track above the thumb takes the page-up state and the track below it the page-down
    // state.
    tile(trackTop, l.thumbOffset, stateOf(kPageUp));
    tile(l.thumbOffset + l.thumbLength, trackBottom, stateOf(kPageDown));
    // The thumb keeps its end caps and repeats its middle.
    const int row = stateOf(kThumb);
    const int sx = 2 * cellWidth_;
    const int sy = row * cellHeight_;
    // The cap is at most 6, half a cell and half the thumb: an 8-pixel thumb gets 4-pixel caps.
    const int cap = std::min(kThumbCap, std::min(cellHeight_ / 2, l.thumbLength / 2));
    const int top = l.thumbOffset;
    const int bottom = l.thumbOffset + l.thumbLength;
    skin::DrawPicturePart(p, QRect(0, top, w, cap), skin_, QRect(sx, sy, cellWidth_, cap));
    skin::DrawPicturePart(p, QRect(0, bottom - cap, w, cap), skin_, QRect(sx, sy + cellHeight_ - cap, cellWidth_, cap));
    // The cell minus both caps is the part repeated: a 20-pixel cell with 6-pixel caps repeats 8
    // pixels.
    const int middle = cellHeight_ - 2 * cap;
    if (middle > 0) {
        for (int y = top + cap; y < bottom - cap; y += middle) {
            const int h = std::min(middle, bottom - cap - y);
            skin::DrawPicturePart(p, QRect(0, y, w, h), skin_, QRect(sx, sy + cap, cellWidth_, h));
        }
    }
    return canvas;
}

void CSkinScrollBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Painting draws the same image Compose returns.
    p.drawImage(0, 0, Compose());
}

}  // namespace controls
