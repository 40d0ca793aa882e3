/*
 * Provides the page slider and its value tip. CPngHSliderBar draws an empty and a filled track, a
 * centre bar, optional ticks and a thumb. It maps pointer x to a position with PositionFromPoint,
 * and during a drag posts kSliderMsg to its owner instead of moving; position_ changes only
 * through SetPos or SetRange. CTipDlg is a separate frameless window that the slider owns. It
 * shows the value above the thumb while the pointer rests on it, and a 500 ms timer hides it once
 * the pointer has left.
 */
#include "controls/slider.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "skin/skin.h"

namespace controls {

namespace {
// kTipFill fills the tip's canvas and kBarColour paints the centre bar and the ticks. The fallback
// size is used when the tip's shape picture fails to load.
constexpr COLORREF kTipFill = 0xECCC01;
constexpr COLORREF kBarColour = 0x4D4D4D;
constexpr QSize kTipFallbackSize(48, 40);
}  // namespace

// ---- CTipDlg ------------------------------------------------------------------------

CTipDlg::CTipDlg(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The tip never takes activation or pointer events, so the pointer keeps reaching the slider
    // beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    skin::LoadPicture(skin::ProgramPath("skins/tip.jpg"), background_);
    const QString shapePath = skin::ProgramPath("skins/tip.bmp");
    QImage shape;
    QSize size;
    skin::LoadPicture(shapePath, shape, &size);
    resize(shape.isNull() ? kTipFallbackSize : size);
    // The tip takes the outline of its shape picture; without a usable one
    // it stays a plain rectangle and the failure is reported.
    skin::SetControlMask(shapePath, this);
}

void CTipDlg::SetTipText(const QString& text) {
    text_ = text;
    update();
}

QImage CTipDlg::Compose() const {
    QImage canvas = skin::WidgetCanvas(this, size(), ToQColor(kTipFill));
    QPainter p(&canvas);
    p.setFont(skin::SkinFont(18, 700));
    p.setPen(Qt::white);
    // The text area starts 5 pixels below the tip's top.
    skin::DrawFormattedText(p, QRect(0, 5, width(), height() - 5), text_,
                            skin::kTextCenter | skin::kTextWordBreak | skin::kTextVCenter |
                                skin::kTextEndEllipsis);
    return canvas;
}

void CTipDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, Compose());
}

// ---- CPngHSliderBar ---------------------------------------------------------------------

CPngHSliderBar::CPngHSliderBar(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    // Messages sent to the slider's window go to OnMessage.
    hwnd_ = AttachWindowHandle(this, [this](std::uint32_t m, WPARAM w, LPARAM l) { return OnMessage(m, w, l); });
    // The tip timer repeats every 500 ms until HideTip stops it.
    tipTimer_.setInterval(500);
    connect(&tipTimer_, &QTimer::timeout, this, [this] { OnTimer(kTipTimer); });
}

// The tip has no parent widget, so the slider deletes it.
CPngHSliderBar::~CPngHSliderBar() { delete tip_; }

void CPngHSliderBar::Create(int id, QWidget* parent, const QRect& rect) {
    id_ = id;
    // The slider is reparented only when the parent differs.
    if (parent && parentWidget() != parent) setParent(parent);
    setGeometry(rect);
    minimum_ = 0;
    maximum_ = 10;
    position_ = 0;
    // The tip is made once and reused by later Create calls.
    if (!tip_) tip_ = new CTipDlg(nullptr);
    tip_->hide();
    tipShown_ = false;
    show();
}

HWND CPngHSliderBar::OwnerWindow() const { return owner_ ? owner_ : ParentWindowHandle(this); }

void CPngHSliderBar::SetTrackPictures(const QImage& empty, const QImage& filled, int left, int top,
                                      int right, int bottom) {
    // Both tracks are cut with the same rectangle so they line up.
    skin::CutImage(channel_, empty, left, top, right, bottom);
    skin::CutImage(filledChannel_, filled, left, top, right, bottom);
    update();
}

void CPngHSliderBar::SetThumbPictures(const QImage& normal, const QImage& disabled, bool thumbAtTop) {
    thumb_ = normal;
    disabledThumb_ = disabled;
    thumbAtTop_ = thumbAtTop;
    thumbWidth_ = skin::PictureSize(normal).width();
    thumbHeight_ = skin::PictureSize(normal).height();
    update();
}

void CPngHSliderBar::SetRange(int minimum, int maximum) {
    // An unchanged range returns without a repaint. Otherwise the position is clamped, with a
    // maximum below the minimum treated as the minimum.
    if (minimum == minimum_ && maximum == maximum_) return;
    minimum_ = minimum;
    maximum_ = maximum;
    position_ = std::clamp(position_, minimum_, std::max(minimum_, maximum_));
    update();
}

void CPngHSliderBar::SetPos(int position) {
    if (position == position_) return;
    position_ = position;
    update();
}

void CPngHSliderBar::ShowTicks() {
    ticks_ = true;
    update();
}

int CPngHSliderBar::ThumbX() const {
    const int span = maximum_ - minimum_;
    if (span <= 0) return 0;  // a range of one value shows the thumb at the left
    const QRect r = Bounds();
    // Width 200, thumb 20, range 0..10: 18 pixels a value, so position 5 puts the thumb at x 90.
    const float step = static_cast<float>(r.width() - thumbWidth_) / static_cast<float>(span);
    return static_cast<int>(step * static_cast<float>(position_ - minimum_));
}

// The thumb sits against the top or the bottom of the slider.
int CPngHSliderBar::ThumbY() const { return thumbAtTop_ ? 0 : Bounds().height() - thumbHeight_; }

QRect CPngHSliderBar::ThumbRect() const { return QRect(ThumbX(), ThumbY(), thumbWidth_, thumbHeight_); }

int CPngHSliderBar::PositionFromPoint(int parentX) const {
    const int span = maximum_ - minimum_;
    if (span <= 0) return minimum_;
    const QRect r = Bounds();
    const int b = r.width() - thumbWidth_;
    // c is the pointer's distance from the left end, less half a thumb.
    const int c = parentX - r.left() - thumbWidth_ / 2;
    if (c > b) return maximum_;
    if (c < thumbWidth_ / 2) return minimum_;
    const float step = static_cast<float>(b) / static_cast<float>(span);
    // Width 200, thumb 20, range 0..10, pointer 110 pixels in: c = 100, and 100 / 18 + 0.5 gives
    // position 6.
    const int position = minimum_ + static_cast<int>(static_cast<float>(c) / step + rounding_);
    return std::min(position, maximum_);
}

QImage CPngHSliderBar::Compose() const {
    QImage canvas = skin::WidgetCanvas(this, size(), Qt::transparent);
    QPainter p(&canvas);
    const int w = width();
    const int h = height();
    const int span = maximum_ - minimum_;
    if (!channel_.isNull()) p.drawImage(0, 0, channel_);
    if (!filledChannel_.isNull()) {
        // The filled track reaches the thumb's centre: position 5 of 10 fills 5*180/10 + 10 = 100
        // pixels.
        const int filled = span > 0 ? (position_ - minimum_) * (w - thumbWidth_) / span + thumbWidth_ / 2 : 0;
        if (filled > 0) skin::DrawPicturePart(p, QRect(0, 0, filled, h), filledChannel_, QRect(0, 0, filled, h));
    }
    const QColor bar = ToQColor(kBarColour);
    const int barTop = h / 2 - 1;
    // A 3-pixel bar across the vertical middle.
    p.fillRect(QRect(0, barTop, w, 3), bar);
    if (ticks_ && span > 0) {
        // One tick every w/span pixels (integer division), plus one at the right edge.
        for (int i = 0; i < span; ++i) p.fillRect(QRect(i * (w / span), barTop - 4, 3, 11), bar);
        p.fillRect(QRect(w - 3, barTop - 4, 3, 11), bar);
    }
    // The disabled picture is used only when the slider is disabled and one was given.
    const QImage& thumb = (!isEnabled() && !disabledThumb_.isNull()) ? disabledThumb_ : thumb_;
    if (!thumb.isNull()) p.drawImage(ThumbX(), ThumbY(), thumb);
    return canvas;
}

void CPngHSliderBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, Compose());
}

void CPngHSliderBar::Notify(int position) {
    // Posted: wParam holds the position and lParam the control id.
    platform::PostMessage(OwnerWindow(), kSliderMsg, static_cast<WPARAM>(position), static_cast<LPARAM>(id_));
}

platform::LRESULT CPngHSliderBar::OnMessage(std::uint32_t msg, WPARAM wParam, LPARAM) {
    // A kSliderMsg from any window is passed on to the owner with this slider's id; every message
    // returns 0.
    if (msg == kSliderMsg) Notify(static_cast<int>(wParam));
    return 0;
}

void CPngHSliderBar::HideTip() {
    tipTimer_.stop();
    if (tip_) tip_->hide();
    tipShown_ = false;
}

bool CPngHSliderBar::event(QEvent* e) {
    // A disabled widget passes the pointer on to the window under it, where
    // a press would drag the whole window. A disabled slider keeps its
    // pointer events and does nothing with them.
    if (!isEnabled()) {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            e->accept();
            return true;
        default:
            break;
        }
    }
    return QWidget::event(e);
}

void CPngHSliderBar::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    if (tipShown_) HideTip();
    // A press anywhere on the slider starts a drag; nothing is posted until the pointer moves or
    // is released.
    dragging_ = true;
}

void CPngHSliderBar::mouseMoveEvent(QMouseEvent* e) {
    const QPoint point = e->position().toPoint();
    if (dragging_) {
        // Parent coordinates, because PositionFromPoint measures against the slider's geometry.
        const int position = PositionFromPoint(mapToParent(point).x());
        // position_ stays unchanged until the owner answers, so each move at a new point may post
        // again.
        if (position != position_) Notify(position);
        return;
    }
    if (ThumbRect().contains(point)) {
        if (!tipShown_ && tip_) {
            tip_->SetTipText(QString::number(position_));
            // The tip shows the current value, placed 9 pixels left of and 36 above the thumb's
            // top-left corner on screen.
            tip_->move(mapToGlobal(ThumbRect().topLeft()) + QPoint(-9, -36));
            tip_->show();
            tipShown_ = true;
            tipTimer_.start();
        }
    } else if (tipShown_) {
        HideTip();
    }
}

void CPngHSliderBar::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !dragging_) return;
    dragging_ = false;
    // The release always posts its position, even one already posted.
    Notify(PositionFromPoint(mapToParent(e->position().toPoint()).x()));
}

void CPngHSliderBar::OnTimer(int id) {
    if (id != kTipTimer) return;
    // The tip's visibility is checked twice a second rather than by
    // tracking every pointer movement.
    if (!ThumbRect().contains(mapFromGlobal(QCursor::pos()))) HideTip();
}

void CPngHSliderBar::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // The tip hides with the slider.
    HideTip();
}

void CPngHSliderBar::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::EnabledChange) return;
    // A drag that was under way ends with the input.
    if (!isEnabled()) {
        dragging_ = false;
        // Disabling ends any drag and hides the tip; every change of the enabled state repaints,
        // because the thumb picture may change.
        HideTip();
    }
    update();
}

}  // namespace controls
