#include "controls/bitmap_btn2.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace controls {

CBitmapBtn2::CBitmapBtn2(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    hwnd_ = AttachWindowHandle(this, [](std::uint32_t, WPARAM, LPARAM) -> platform::LRESULT { return 0; });
    // Without toggling, the platform's own click (press and release on the
    // button) is the command.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!toggleOnClick) SendClick();
    });
}

HWND CBitmapBtn2::OwnerWindow() const { return owner_ ? owner_ : ParentWindowHandle(this); }

void CBitmapBtn2::SetLatched(bool state) {
    latched = state;
    update();
}

void CBitmapBtn2::SetStateImages(const QImage& normal, const QImage& hover, const QImage& pressed,
                                 const QImage& disabled, const QRect& rect) {
    skin::SetStateImages(this, images_, normal, hover, pressed, disabled, rect);
}

void CBitmapBtn2::SetStateImages(const skin::ScreenTiles& from, const QRect& rect) {
    skin::SetStateImages(this, images_, from, rect);
}

void CBitmapBtn2::SetStatePictures(const QImage& normal, const QImage& hover, const QImage& pressed,
                                   const QImage& disabled) {
    skin::SetStatePictures(this, images_, normal, hover, pressed, disabled);
}

void CBitmapBtn2::SetMaskPicture(const QImage& mask) {
    mask_ = mask;
    const auto region = skin::RegionFromMask(mask);
    if (region && !region->isEmpty()) setMask(*region);
    else clearMask();
    update();
}

void CBitmapBtn2::SetCaption(const QString& text) {
    if (text == caption_) return;
    caption_ = text;
    update();
}

void CBitmapBtn2::SetToolTip(const QString& text, bool activate) { setToolTip(activate ? text : QString()); }

void CBitmapBtn2::SetTextRect(int left, int top, int right, int bottom) {
    textRect_ = QRect(left, top, right - left, bottom - top);
    useTextRect_ = true;
    update();
}

void CBitmapBtn2::SetTextAlign(int mode) {
    textAlign_ = mode;
    update();
}

void CBitmapBtn2::SetLeftOffset(int offset) {
    leftOffset_ = offset;
    update();
}

void CBitmapBtn2::SetFontHeight(int height) {
    fontHeight_ = height;
    update();
}

void CBitmapBtn2::SetBold(bool bold) {
    fontWeight_ = bold ? 700 : 400;
    update();
}

void CBitmapBtn2::SetTextColours(COLORREF normal, COLORREF hover, COLORREF pressed) {
    normalColour_ = normal;
    hoverColour_ = hover;
    pressedColour_ = pressed;
    update();
}

QImage CBitmapBtn2::Compose() const {
    using skin::ButtonState;
    ButtonState state = ButtonState::Normal;
    COLORREF colour = normalColour_;
    if (!isEnabled()) state = ButtonState::Disabled;
    else if (latched || isDown()) state = ButtonState::Pressed, colour = pressedColour_;
    else if (hover_) state = ButtonState::Hover, colour = hoverColour_;
    // A window in the background shows its captions at rest.
    if (QApplication::activeWindow() != window()) colour = normalColour_;

    QImage canvas = skin::WidgetCanvas(this, size(), Qt::transparent);
    QPainter p(&canvas);
    if (!images_[state].isNull()) p.drawImage(0, 0, images_[state]);
    if (caption_.isEmpty() || textAlign_ < 0 || textAlign_ > 4) return canvas;

    QRect rect = useTextRect_ ? textRect_ : QRect(0, 0, width(), height());
    rect.setLeft(rect.left() + leftOffset_);
    unsigned format = skin::kTextVCenter | skin::kTextSingleLine | skin::kTextNoPrefix | skin::kTextEndEllipsis;
    switch (textAlign_) {
        case 1: format |= skin::kTextCenter; break;
        case 2: format |= skin::kTextCenter; rect.setRight(rect.right() - 35); break;
        case 3: format |= skin::kTextCenter; rect.setRight(rect.right() - 15); break;
        case 4: rect.setLeft(rect.left() + 5); break;
        default: break;
    }
    p.setFont(skin::SkinFont(fontHeight_, fontWeight_));
    p.setPen(ToQColor(colour));
    skin::DrawFormattedText(p, rect, caption_, format);
    return canvas;
}

void CBitmapBtn2::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, Compose());
}

void CBitmapBtn2::SendClick() {
    platform::SendMessage(OwnerWindow(), WM_COMMAND, MakeWParam(0, BN_CLICKED), static_cast<LPARAM>(hwnd_));
}

void CBitmapBtn2::mouseReleaseEvent(QMouseEvent* e) {
    if (toggleOnClick && e->button() == Qt::LeftButton && isDown()) {
        e->accept();
        setDown(false);
        latched = !latched;
        update();
        SendClick();
        return;
    }
    QAbstractButton::mouseReleaseEvent(e);
}

void CBitmapBtn2::enterEvent(QEnterEvent* e) {
    QAbstractButton::enterEvent(e);
    hover_ = true;
    update();
    platform::PostMessage(OwnerWindow(), kButtonEnteredMsg, 0, static_cast<LPARAM>(hwnd_));
}

void CBitmapBtn2::leaveEvent(QEvent* e) {
    QAbstractButton::leaveEvent(e);
    hover_ = false;
    update();
}

void CBitmapBtn2::changeEvent(QEvent* e) {
    QAbstractButton::changeEvent(e);
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::ActivationChange) update();
}

}  // namespace controls
