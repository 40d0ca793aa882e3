#include "dialogs/color_dlg.h"

#include <QMouseEvent>
#include <QPainter>

#include "controls/bitmap_btn.h"
#include "dialogs/layout_keys.h"
#include "controls/resource_bitmaps.h"

namespace dialogs {

namespace {
namespace keys = layout::colour;
using layout::Key;
// The texts may wrap inside their rectangles; what still does not fit ends
// with an ellipsis rather than running out of the dialog.
constexpr unsigned kTextFormat =
    skin::kTextWordBreak | skin::kTextEditControl | skin::kTextEndEllipsis | skin::kTextNoPrefix;

controls::COLORREF FromRgb(QRgb pixel) { return controls::RGB(qRed(pixel), qGreen(pixel), qBlue(pixel)); }
}  // namespace

CColorDlg::CColorDlg(QWidget* parent) : CSkinnedDialog(parent, kTitle, keys::kPositions) {
    // The cursor changes over the colour picture without a button held.
    setMouseTracking(true);
    if (std::optional<QCursor> cursor = controls::ResourceCursor(controls::kPickerCursor)) pickerCursor_ = *cursor;
    setCursor(Qt::ArrowCursor);
}

void CColorDlg::Skin() {
    BeginSkin(keys::kScreen);
    PlaceButton(close_, keys::kClose, [this] { reject(); }, false);
    PlaceButton(cancel_, keys::kCancel, [this] { reject(); });
    PlaceButton(confirm_, keys::kOk, [this] { done(kConfirmed); });
    picker_ = skin::ToQRect(skin::ReadLayoutItem(keys::kPositions, Key(keys::kPicker)).rect);
    preview_ = skin::ToQRect(skin::ReadLayoutItem(keys::kPositions, Key(keys::kPreview)).rect);
    EndSkin();
}

void CColorDlg::PaintContents(QPainter& p) const {
    p.setPen(Qt::white);
    p.setFont(skin::SkinFont(21));
    skin::DrawLayoutText(keys::kPositions, Key(keys::kTitle), p, kTextFormat);
    // An empty caption leaves the value line empty rather than showing the
    // entry's own text.
    if (!captionText.isEmpty()) {
        p.setFont(skin::SkinFont(18));
        skin::DrawLayoutText(keys::kPositions, Key(keys::kValue), p, skin::kTextRight | kTextFormat, captionText);
    }
    if (preview_.isEmpty()) return;
    p.fillRect(preview_, controls::ToQColor(pickedColour));
    // A white frame around the swatch, its corners rounded off by leaving
    // out the corner pixels: at one pixel wide that is all the rounding
    // there is, and unlike a curve it comes out the same at every corner.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::white, 1));
    const QRect f = PreviewFrame();
    p.drawLine(f.left() + 1, f.top(), f.right() - 1, f.top());
    p.drawLine(f.left() + 1, f.bottom(), f.right() - 1, f.bottom());
    p.drawLine(f.left(), f.top() + 1, f.left(), f.bottom() - 1);
    p.drawLine(f.right(), f.top() + 1, f.right(), f.bottom() - 1);
    p.restore();
}

void CColorDlg::TrackPointer(QPoint at) {
    const bool over = picker_.contains(at);
    if (over == overPicker_) return;
    overPicker_ = over;
    setCursor(over ? pickerCursor_ : QCursor(Qt::ArrowCursor));
}

void CColorDlg::mouseMoveEvent(QMouseEvent* e) {
    TrackPointer(e->position().toPoint());
    CSkinnedDialog::mouseMoveEvent(e);
}

void CColorDlg::leaveEvent(QEvent* e) {
    TrackPointer(QPoint(-1, -1));
    CSkinnedDialog::leaveEvent(e);
}

void CColorDlg::mousePressEvent(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    TrackPointer(at);
    if (e->button() == Qt::LeftButton && picker_.contains(at)) {
        // The colour is the one the user sees under the pointer: the
        // dialog's own painting, never the screen (which a Wayland client
        // cannot read, and where another window may lie over the dialog).
        // It is composed at the screen's resolution: the logical point's
        // first pixel.
        const QImage painted = Compose();
        const QPoint pixel = skin::PixelRect(painted, QRect(at, QSize(1, 1))).topLeft();
        if (painted.rect().contains(pixel)) {
            if (!colourBefore_) colourBefore_ = pickedColour;
            pickedColour = FromRgb(painted.pixel(pixel));
            update(PreviewFrame());
        }
    }
    CSkinnedDialog::mousePressEvent(e);
}

void CColorDlg::reject() { done(kCancelled); }

void CColorDlg::done(int result) {
    // Whatever was clicked, a choice that was not confirmed leaves the
    // colour as it was, however the dialog was ended.
    if (result != kConfirmed && colourBefore_) pickedColour = *colourBefore_;
    colourBefore_.reset();
    CSkinnedDialog::done(result);
}

}  // namespace dialogs
