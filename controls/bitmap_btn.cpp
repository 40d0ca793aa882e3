/*
 * Implements the skinned image buttons declared in controls/bitmap_btn.h. Each paint composes a
 * fresh picture through the virtual Compose(): the state picture chosen from the enabled, latched,
 * down and hover flags, then the caption in a colour chosen from those same flags. The setters
 * only store values and call update(), so any change shows on the next paint. Mouse handlers turn
 * presses, releases and double clicks into messages to the owner window. lastClickTime_ links the
 * release and double-click handlers, so a click that follows another too closely is swallowed.
 */
#include "controls/bitmap_btn.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStyleHints>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWheelEvent>
#include <algorithm>

#include "controls/resource_bitmaps.h"
#include "platform/clock/clock.h"

namespace controls {

namespace {

// Clicks closer together than this are one click: a bouncing switch or an
// impatient user must not run a command twice.
constexpr std::uint32_t kClickDebounceMs = 500;

// How long after a click a release is swallowed. A second click that soon
// must reach the owner as the desktop's double click, or it would be lost
// entirely: where the desktop's double-click time is shorter than the
// debounce, a second click between the two (say, one that opens again a menu
// its first click closed) would be neither. So the debounce never outlasts
// the double-click time.
std::uint32_t ClickDebounceMs() {
    // Example: a double-click interval of 400 ms gives 400, and 600 ms gives 500. An interval of
    // zero or below falls back to the 500 ms constant.
    const int doubleClick = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    return doubleClick > 0 ? std::min(kClickDebounceMs, static_cast<std::uint32_t>(doubleClick)) : kClickDebounceMs;
}

// Every Compose starts from a transparent canvas the size of the widget, so nothing from an
// earlier paint remains.
QImage BlankCanvas(const QWidget* button) { return skin::WidgetCanvas(button, button->size(), Qt::transparent); }

}  // namespace

// ---- CBitmapBtn ----------------------------------------------------------------

CBitmapBtn::CBitmapBtn(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    // Mouse tracking delivers move events even when no button is held, which is what keeps the
    // hover flag up to date.
    setMouseTracking(true);
    // The window handle's messages go to the virtual OnMessage, so a derived button can handle
    // them by overriding that one method.
    hwnd_ = AttachWindowHandle(this, [this](std::uint32_t m, WPARAM w, LPARAM l) {
        return OnMessage(m, w, l);
    });
}

CBitmapBtn::~CBitmapBtn() = default;

// An owner of 0 means the handle of the nearest ancestor with a window id is asked for again on
// every send.
HWND CBitmapBtn::OwnerWindow() const { return owner_ ? owner_ : ParentWindowHandle(this); }

platform::LRESULT CBitmapBtn::OnMessage(std::uint32_t, WPARAM, LPARAM) { return 0; }

void CBitmapBtn::SetStateImages(const QImage& normal, const QImage& hover, const QImage& pressed,
                                const QImage& disabled, const QRect& rect) {
    skin::SetStateImages(this, images_, normal, hover, pressed, disabled, rect);
}

void CBitmapBtn::SetStateImages(const skin::ScreenTiles& from, const QRect& rect) {
    skin::SetStateImages(this, images_, from, rect);
}

void CBitmapBtn::SetStatePictures(const QImage& normal, const QImage& hover, const QImage& pressed,
                                  const QImage& disabled) {
    skin::SetStatePictures(this, images_, normal, hover, pressed, disabled);
}

void CBitmapBtn::SetCaption(const QString& text, int margin, bool keepRightEdge) {
    // Unchanged values return early, so a caller can set the same caption on every refresh without
    // forcing a repaint.
    if (text == caption_ && margin == captionMargin_ && keepRightEdge == keepRightEdge_) return;
    caption_ = text;
    captionMargin_ = margin;
    keepRightEdge_ = keepRightEdge;
    update();
}

void CBitmapBtn::SetToolTip(const QString& text, bool activate) {
    // Passing activate as false clears the tooltip rather than keeping the text.
    setToolTip(activate ? text : QString());
}

void CBitmapBtn::SetTextAlign(int mode) {
    textAlign_ = mode;
    update();
}

void CBitmapBtn::ClearTextInsets() { SetTextInsets(0, 0); }

void CBitmapBtn::SetTextInsets(int horizontal, int vertical) {
    insetX_ = horizontal;
    insetY_ = vertical;
    update();
}

void CBitmapBtn::SetTextRect(int left, int top, int right, int bottom) {
    // Right and bottom are exclusive, while QRect built from two points is inclusive, hence the
    // -1. Example: (10, 5, 110, 25) gives a rect 100 wide and 20 high.
    textRect_ = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    useTextRect_ = true;
    update();
}

void CBitmapBtn::SetFontHeight(int height) {
    fontHeight_ = height;
    update();
}

void CBitmapBtn::SetBold(bool bold) {
    fontWeight_ = bold ? 700 : 400;
    update();
}

void CBitmapBtn::SetHoverTextColour(COLORREF colour) {
    hoverTextColour_ = colour;
    update();
}

void CBitmapBtn::ResetPressedTextColour() {
    pressedTextColour_ = 0xFFFFFF;
    update();
}

void CBitmapBtn::SetTextColours(COLORREF normal, COLORREF second) {
    normalTextColour_ = normal;
    secondTextColour_ = second;
    update();
}

void CBitmapBtn::SetTextColours(COLORREF normal, COLORREF hover, COLORREF pressed) {
    hoverTextColour_ = hover;
    pressedTextColour_ = pressed;
    // Going through the two-colour overload keeps the current second colour and gives a single
    // repaint.
    SetTextColours(normal, secondTextColour_);
}

void CBitmapBtn::SetLatched(bool state) {
    latched_ = state;
    // Latching clears hover, so a latched button does not keep its hover look until the pointer
    // leaves.
    hover_ = false;
    update();
}

void CBitmapBtn::SetHover(bool state) {
    if (hover_ == state) return;
    hover_ = state;
    update();
}

QImage CBitmapBtn::Compose() const {
    using skin::ButtonState;
    const bool disabled = !isEnabled();
    const bool selected = isDown();
    // The checks run in order: disabled, then latched, then held down, then hover. A button that
    // is held down but not latched draws the Normal picture; only a latched button draws the
    // Pressed one.
    ButtonState state = ButtonState::Normal;
    if (disabled) state = ButtonState::Disabled;
    else if (latched_) state = ButtonState::Pressed;
    else if (selected) state = ButtonState::Normal;
    else if (hover_) state = ButtonState::Hover;

    QImage canvas = BlankCanvas(this);
    QPainter p(&canvas);
    images_.Draw(p, state);
    if (caption_.isEmpty()) return canvas;

    COLORREF colour = normalTextColour_;
    // For the caption colour, held down wins over hover, and hover wins over latched. Disabled
    // grey overrides every one of them.
    if (selected) colour = pressedTextColour_;
    else if (hover_) colour = hoverTextColour_;
    else if (latched_) colour = pressedTextColour_;
    if (disabled) colour = kDisabledGrey;

    const QFont font = skin::SkinFont(fontHeight_, fontWeight_);
    p.setFont(font);
    p.setPen(ToQColor(colour));
    int left = 0, top = 0, right = width(), bottom = height();
    if (useTextRect_) {
        left = textRect_.left();
        top = textRect_.top();
        // These convert the text rect back to exclusive right and bottom edges, undoing the -1
        // from SetTextRect.
        right = textRect_.left() + textRect_.width();
        bottom = textRect_.top() + textRect_.height();
    }
    const int cy = QFontMetrics(font).height();
    // Moves top so that one line of text sits centred in the box, one pixel up; bottom does not
    // change. Example: top 0, bottom 30, line height 16 gives top 0 + (30-16)/2 - 1 = 6.
    top = top + (bottom - cy - top) / 2 - 1;
    // When keepRightEdge is false, the right edge comes from the widget width minus the margin,
    // even when a text rect is set.
    if (!keepRightEdge_) right = width() - captionMargin_;

    unsigned format = 0;
    switch (textAlign_) {
        case kAlignCentre:
            // Centred and wrapped text shrink the box by the insets on all four sides.
            left += insetX_, right -= insetX_, top += insetY_, bottom -= insetY_;
            format = skin::kTextCenter | skin::kTextVCenter | skin::kTextNoPrefix | skin::kTextEndEllipsis;
            break;
        case kAlignWrap:
            left += insetX_, right -= insetX_, top += insetY_, bottom -= insetY_;
            format = skin::kTextWordBreak | skin::kTextVCenter | skin::kTextNoPrefix | skin::kTextEndEllipsis;
            break;
        default:
            // Left-aligned text ignores the insets. It starts 3 px past the caption margin and
            // stops one pixel short of the right edge.
            right -= 1;
            left += captionMargin_ + 3;
            format = skin::kTextVCenter | skin::kTextNoPrefix | skin::kTextEndEllipsis;
            break;
    }
    skin::DrawFormattedText(p, QRect(left, top, right - left, bottom - top), caption_, format);
    return canvas;
}

void CBitmapBtn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The picture is composed again on every paint, so derived classes only need to override
    // Compose.
    p.drawImage(0, 0, Compose());
}

void CBitmapBtn::SendCommand(std::uint32_t code) {
    // Every skinned control has control id 0: the owner tells them apart by
    // the window id in lParam.
    platform::SendMessage(OwnerWindow(), WM_COMMAND, MakeWParam(0, code), static_cast<LPARAM>(hwnd_));
}

void CBitmapBtn::SendNotification(std::uint32_t message) {
    platform::SendMessage(OwnerWindow(), message, 0, static_cast<LPARAM>(hwnd_));
}

void CBitmapBtn::ActivateOwner() {
    // The top != this check skips a button that is itself a top-level window. Only a visible,
    // inactive window is activated.
    QWidget* top = window();
    if (top && top != this && !top->isActiveWindow() && top->isVisible()) top->activateWindow();
}

void CBitmapBtn::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QAbstractButton::mousePressEvent(e);
        return;
    }
    ActivateOwner();
    // The press notification goes out before the base handler marks the button down.
    if (pressNotifications) SendNotification(kButtonPressedMsg);
    QAbstractButton::mousePressEvent(e);
}

void CBitmapBtn::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QAbstractButton::mouseReleaseEvent(e);
        return;
    }
    // The base release handler is not called, so Qt's own click never fires. The click is sent
    // below instead, and only when the debounce allows it.
    e->accept();
    setDown(false);
    // The click counts wherever the pointer is when the button is released.
    // The owner may destroy the button while it handles the click.
    const QPointer<CBitmapBtn> alive(this);
    const std::uint32_t now = platform::GetTickCount();
    // Unsigned subtraction survives the tick counter wrapping round. Example: last 0xFFFFFF00 and
    // now 0x100 give 0x200 = 512 ms, so the click counts. Buttons with press notifications skip
    // the debounce entirely.
    if (pressNotifications || now - lastClickTime_ > ClickDebounceMs()) {
        lastClickTime_ = now;
        SendCommand(BN_CLICKED);
        if (!alive) return;
        emit clicked(false);
        if (!alive) return;
    }
    // The release notification is sent even when the debounce swallowed the click, so the owner
    // always stops repeating.
    if (pressNotifications) SendNotification(kButtonReleasedMsg);
}

void CBitmapBtn::HandleDoubleClick() {
    const std::uint32_t now = platform::GetTickCount();
    // Storing the tick also means the release that follows a double click falls within the
    // debounce window and does not send BN_CLICKED.
    if (now != lastClickTime_) {
        lastClickTime_ = now;
        SendCommand(BN_DOUBLECLICKED);
    }
}

void CBitmapBtn::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    e->accept();
    // To a stepping button the second press of a double click is a press:
    // its release clicks.
    if (pressNotifications) {
        // The press handler runs again only when the button is not already down, so a single press
        // is never counted twice.
        if (!isDown()) mousePressEvent(e);
        return;
    }
    HandleDoubleClick();
}

void CBitmapBtn::mouseMoveEvent(QMouseEvent* e) {
    QAbstractButton::mouseMoveEvent(e);
    const bool inside = rect().contains(e->position().toPoint());
    // A drag that starts elsewhere and crosses the button with the left button held does not light
    // it. A button that is already hovered or down keeps tracking whether the pointer is inside.
    if ((e->buttons() & Qt::LeftButton) && !hover_ && !isDown()) return;
    SetHover(inside);
}

void CBitmapBtn::enterEvent(QEnterEvent* e) {
    QAbstractButton::enterEvent(e);
    // Entering with the left button held leaves hover off, which matches the drag rule in
    // mouseMoveEvent.
    if (QApplication::mouseButtons() & Qt::LeftButton) return;
    SetHover(true);
}

void CBitmapBtn::leaveEvent(QEvent* e) {
    QAbstractButton::leaveEvent(e);
    SetHover(false);
}

void CBitmapBtn::focusOutEvent(QFocusEvent* e) {
    QAbstractButton::focusOutEvent(e);
    SetHover(false);
}

void CBitmapBtn::changeEvent(QEvent* e) {
    QAbstractButton::changeEvent(e);
    // The toggling button shows its captions at rest while its window is in
    // the background.
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::ActivationChange) update();
}

// Keys never click: a click always goes through the debounce above.
void CBitmapBtn::keyPressEvent(QKeyEvent* e) { e->ignore(); }
// Ignored key events go on to the parent widget.
void CBitmapBtn::keyReleaseEvent(QKeyEvent* e) { e->ignore(); }

// ---- CBitmapBtnEx ------------------------------------------------------------------

void CBitmapBtnEx::SetRowCaption(const QString& text, int margin) {
    // Unlike SetCaption, this keeps the current keepRightEdge setting.
    if (text == caption_ && margin == captionMargin_) return;
    caption_ = text;
    captionMargin_ = margin;
    update();
}

void CBitmapBtnEx::wheelEvent(QWheelEvent* e) {
    const int delta = e->angleDelta().y();
    // A wheel event with no vertical part, such as a horizontal scroll, is ignored so the parent
    // can take it.
    if (delta == 0) {
        e->ignore();
        return;
    }
    e->accept();
    // Each event scrolls exactly one line, whatever its size. Example: a delta of 240 still posts
    // a single SB_LINEUP.
    platform::PostMessage(OwnerWindow(), WM_VSCROLL, delta > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
}

// ---- CBitmapListBtn ----------------------------------------------------------------

void CBitmapListBtn::SetRowPicture(int id, int xOffset, int yOffset) {
    if (id == pictureId_ && xOffset == pictureX_ && yOffset == pictureY_) return;
    pictureId_ = id;
    pictureX_ = xOffset;
    pictureY_ = yOffset;
    // Id 0 leaves the picture null, so nothing is drawn and the caption is not shifted.
    picture_ = id != 0 ? ResourceBitmap(id) : QImage();
    if (!picture_.isNull()) {
        // Black is the transparent colour of the row pictures.
        QImage argb = picture_.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
            for (int x = 0; x < argb.width(); ++x) {
                // Any pixel whose RGB is zero becomes fully transparent, whatever its alpha was.
                // Every other pixel keeps its value.
                if ((line[x] & 0x00FFFFFFu) == 0) line[x] = 0;
            }
        }
        picture_ = argb.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    update();
}

int CBitmapListBtn::CaptionFontHeight() const {
    // The system locale decides this, not the language the layout file is in.
    const QLocale::Language language = QLocale::system().language();
    if (language == QLocale::Arabic) return 23;
    if (language == QLocale::Japanese) return 17;
    return fontHeight_;
}

QImage CBitmapListBtn::Compose() const {
    using skin::ButtonState;
    const bool disabled = !isEnabled();
    ButtonState state = ButtonState::Normal;
    COLORREF colour = normalTextColour_;
    // A latched row uses the Pressed picture with the normal colour. A row that is down uses the
    // Pressed picture with the second colour. Disabled is checked last, so a row that is both
    // latched and disabled shows as latched.
    if (latched_) state = ButtonState::Pressed, colour = normalTextColour_;
    else if (isDown()) state = ButtonState::Pressed, colour = secondTextColour_;
    else if (hover_) state = ButtonState::Hover, colour = secondTextColour_;
    else if (disabled) state = ButtonState::Disabled, colour = thirdTextColour_;

    QImage canvas = BlankCanvas(this);
    QPainter p(&canvas);
    images_.Draw(p, state);
    int left = 0;
    if (!picture_.isNull()) {
        // Id 1 is never drawn, but it still moves the caption right by the picture's width.
        if (pictureId_ != 1) p.drawImage(pictureX_, pictureY_, picture_);
        // Only a picture at x offset 0 pushes the caption over, by the width that
        // skin::PictureSize reports.
        if (pictureX_ == 0) left += skin::PictureSize(picture_).width();
    }
    left += captionMargin_;
    p.setFont(skin::SkinFont(CaptionFontHeight(), fontWeight_));
    p.setPen(ToQColor(colour));
    skin::DrawFormattedText(p, QRect(left, 0, width() - left, height()), caption_,
                            skin::kTextLeft | skin::kTextVCenter | skin::kTextSingleLine |
                                skin::kTextEndEllipsis);
    return canvas;
}

void CBitmapListBtn::mouseMoveEvent(QMouseEvent* e) {
    // The menu follows the pointer across its rows to open submenus.
    const QPoint global = e->globalPosition().toPoint();
    // Posts screen coordinates with MK_RBUTTON on every move, so the owner can track the pointer
    // across rows without capturing the mouse.
    platform::PostMessage(OwnerWindow(), WM_MOUSEMOVE, MK_RBUTTON, MakeLParam(global.x(), global.y()));
    CBitmapBtnEx::mouseMoveEvent(e);
}

// ---- CPngListBtn ---------------------------------------------------------------------

void CPngListBtn::SetBackground(const QImage& page, const QRect& rect) {
    // The rect is turned into exclusive right and bottom edges for CutImage.
    skin::CutImage(background_, page, rect.left(), rect.top(), rect.left() + rect.width(),
                   rect.top() + rect.height());
    update();
}

void CPngListBtn::SetTextOffsets(int left, int vertical, int right) {
    leftOffset_ = left;
    verticalOffset_ = vertical;
    rightOffset_ = right;
    update();
}

bool CPngListBtn::SetControlMask(const QString& path) { return skin::SetControlMask(path, this); }

QImage CPngListBtn::Compose() const {
    using skin::ButtonState;
    ButtonState state = ButtonState::Normal;
    COLORREF colour = normalTextColour_;
    // Here disabled is checked first, so a disabled button never shows as latched, down or
    // hovered.
    if (!isEnabled()) state = ButtonState::Disabled, colour = thirdTextColour_;
    else if (latched_) state = ButtonState::Pressed, colour = pressedTextColour_;
    else if (isDown()) state = ButtonState::Pressed, colour = pressedTextColour_;
    else if (hover_) state = ButtonState::Hover, colour = secondTextColour_;

    QImage canvas = BlankCanvas(this);
    QPainter p(&canvas);
    if (!background_.isNull()) p.drawImage(0, 0, background_);
    // State pictures with alpha are blended over the background cut from the page.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    images_.Draw(p, state);
    if (!caption_.isEmpty()) {
        const QFont font = skin::SkinFont(fontHeight_, fontWeight_);
        p.setFont(font);
        p.setPen(ToQColor(colour));
        const int cy = QFontMetrics(font).height();
        // The text box is one line high and centred, then moved by the vertical offset. Example:
        // height 40 and line height 16 give top 12 + offset.
        const QRect rect(leftOffset_, (height() - cy) / 2 + verticalOffset_, width() - leftOffset_ - rightOffset_, cy);
        unsigned format = skin::kTextVCenter | skin::kTextSingleLine | skin::kTextEndEllipsis;
        if (textAlign_ == kAlignCentre) format |= skin::kTextCenter;
        skin::DrawFormattedText(p, rect, caption_, format);
    }
    return canvas;
}

void CPngListBtn::mousePressEvent(QMouseEvent* e) {
    // Repaints right away, before the base press handler marks the button down and sends its
    // notifications.
    update();
    CBitmapBtnEx::mousePressEvent(e);
}

// Double clicks are not a command of the page buttons.
void CPngListBtn::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }

}  // namespace controls
