/*
 * Draws and drives the simpler image button. Compose picks one state picture, with disabled taking
 * priority over pressed (latched or held down) and pressed over hover, and uses that state's
 * caption colour unless its window is inactive. Setters store their value and call update, so the
 * next paint recomposes. A click is sent either from the platform's clicked signal or, in toggle
 * mode, from the release handler, never both.
 */
#include "controls/bitmap_btn2.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

namespace controls {

CBitmapBtn2::CBitmapBtn2(QWidget* parent) : CBitmapBtn(parent) {
    // The hover look follows entering and leaving only.
    setMouseTracking(false);
    normalTextColour_ = 0xFFFFFF;
    // Without toggling, the platform's own click (press and release on the
    // button) is the command.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!toggleOnClick) SendCommand(BN_CLICKED);
    });
}

void CBitmapBtn2::SetLatched(bool state) {
    latched_ = state;
    update();
}

void CBitmapBtn2::SetMaskPicture(const QImage& mask) {
    mask_ = mask;
    const auto region = skin::RegionFromMask(mask);
    // A missing or empty region clears any shape rather than setting one.
    if (region && !region->isEmpty()) setMask(*region);
    else clearMask();
    update();
}

void CBitmapBtn2::SetLeftOffset(int offset) {
    leftOffset_ = offset;
    update();
}

QImage CBitmapBtn2::Compose() const {
    using skin::ButtonState;
    ButtonState state = ButtonState::Normal;
    COLORREF colour = normalTextColour_;
    if (!isEnabled()) state = ButtonState::Disabled;
    else if (latched_ || isDown()) state = ButtonState::Pressed, colour = pressedTextColour_;
    else if (hover_) state = ButtonState::Hover, colour = hoverTextColour_;
    // A window in the background shows its captions at rest.
    if (QApplication::activeWindow() != window()) colour = normalTextColour_;

    QImage canvas = skin::WidgetCanvas(this, size(), Qt::transparent);
    QPainter p(&canvas);
    images_.Draw(p, state);
    // An empty caption or an alignment outside 0 to 4 leaves just the state picture.
    if (caption_.isEmpty() || textAlign_ < 0 || textAlign_ > 4) return canvas;

    QRect rect = useTextRect_ ? textRect_ : QRect(0, 0, width(), height());
    rect.setLeft(rect.left() + leftOffset_);
    unsigned format = skin::kTextVCenter | skin::kTextSingleLine | skin::kTextNoPrefix | skin::kTextEndEllipsis;
    switch (textAlign_) {
        case 1: format |= skin::kTextCenter; break;
        // For example, a 100-pixel-wide button with left offset 10 and no text rectangle centres
        // the caption between x 10 and 64.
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

// The platform's button handling, not the family's debounced one.
void CBitmapBtn2::mousePressEvent(QMouseEvent* e) { QAbstractButton::mousePressEvent(e); }
void CBitmapBtn2::mouseDoubleClickEvent(QMouseEvent* e) { QAbstractButton::mouseDoubleClickEvent(e); }
void CBitmapBtn2::mouseMoveEvent(QMouseEvent* e) { QAbstractButton::mouseMoveEvent(e); }

void CBitmapBtn2::mouseReleaseEvent(QMouseEvent* e) {
    // Toggling needs a left release while still down, i.e. pointer on the button. The base release
    // is skipped, so clicked is not emitted and the constructor's handler cannot send a second
    // command; setDown(false) restores the up look the base would have set.
    if (toggleOnClick && e->button() == Qt::LeftButton && isDown()) {
        e->accept();
        setDown(false);
        latched_ = !latched_;
        update();
        SendCommand(BN_CLICKED);
        return;
    }
    QAbstractButton::mouseReleaseEvent(e);
}

void CBitmapBtn2::enterEvent(QEnterEvent* e) {
    QAbstractButton::enterEvent(e);
    hover_ = true;
    update();
    platform::PostMessage(OwnerWindow(), kButtonEnteredMsg, 0, static_cast<LPARAM>(Handle()));
}

}  // namespace controls
