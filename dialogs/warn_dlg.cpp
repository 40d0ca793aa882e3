#include "dialogs/warn_dlg.h"

#include <QKeyEvent>
#include <QPainter>

#include "controls/bitmap_btn.h"
#include "dialogs/dialog_support.h"

namespace dialogs {

using controls::CBitmapBtn;

namespace {
constexpr const char* kPositions = "WARN_POS";

// Places (and on the first run makes) the image button of one entry. The
// factory is passed as a const std::function so the non-template
// PlaceControl is the one chosen.
skin::LayoutItem PlaceButton(QWidget* parent, CBitmapBtn*& button, std::string_view key) {
    QWidget* widget = button;
    const skin::ControlFactory make = [](QWidget* p) -> QWidget* { return new CBitmapBtn(p); };
    skin::LayoutItem item = skin::PlaceControl(parent, widget, kPositions, key, make);
    button = static_cast<CBitmapBtn*>(widget);
    return item;
}
}  // namespace

CWarnDlg::CWarnDlg(QWidget* parent, int kind)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), kind_(kind) {
    setWindowTitle(QString::fromLatin1(kTitle));
    setModal(true);
    // A skin may shape the box ("Mask"); it is read when the box is shown.
    skin::PrepareShapedWindow(this);
    hwnd_ = platform::RegisterWindow(kTitle, this, [this](std::uint32_t m, controls::WPARAM w, controls::LPARAM l) {
        return OnMessage(m, w, l);
    });
    controls::SetWindowHandle(this, hwnd_);
}

void CWarnDlg::Skin() {
    const bool confirmation = kind_ == kConfirmationKind;
    const std::string_view screen = confirmation ? "WARN_SCREEN2" : "WARN_SCREEN";
    skin_.Begin(this, screen, screen);
    skin::LayoutItem item = PlaceButton(this, close_, "1");
    skin_.CutStateImages(close_, close_->StatePictures(), item.rect);

    item = PlaceButton(this, confirm_, "2");
    skin_.CutStateImages(confirm_, confirm_->StatePictures(), item.rect);
    confirm_->SetCaption(QString::fromStdString(item.text));
    confirm_->SetToolTip(QString::fromStdString(item.text), true);

    if (confirmation) {
        item = PlaceButton(this, cancel_, "3");
        skin_.CutStateImages(cancel_, cancel_->StatePictures(), item.rect);
        cancel_->SetCaption(QString::fromStdString(item.text));
        cancel_->SetToolTip(QString::fromStdString(item.text), true);
    }
    skin_.End();
    skinned_ = true;
    update();
}

void CWarnDlg::showEvent(QShowEvent* e) {
    if (!skinned_) {
        Skin();
        dialogs::CenterOverOwner(this);
    }
    QDialog::showEvent(e);
}

QString CWarnDlg::MessageText() const {
    const std::string key = std::to_string(kind_);
    return QString::fromStdString(skin::LayoutValue("WARN_TEXT", key));
}

QImage CWarnDlg::Compose() const {
    QImage canvas(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    QPainter p(&canvas);
    if (!skin_.Background().isNull()) p.drawImage(0, 0, skin_.Background());
    p.setPen(Qt::white);
    p.setFont(skin::SkinFont(21));
    skin::DrawLayoutText(kPositions, "11", p, skin::kTextLeft | skin::kTextSingleLine | skin::kTextNoPrefix);
    // A kind without a text shows an empty message, never the placeholder
    // text of the message rectangle's entry.
    const QString message = MessageText();
    if (!message.isEmpty()) {
        p.setFont(skin::SkinFont(18));
        skin::DrawLayoutText(kPositions, "12", p, skin::kTextWordBreak | skin::kTextVCenter | skin::kTextNoPrefix,
                             message);
    }
    skin_.ClearOutside(p);
    return canvas;
}

void CWarnDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, Compose());
}

void CWarnDlg::reject() { done(kCancelled); }

void CWarnDlg::keyPressEvent(QKeyEvent* e) {
    // Enter answers the box with its confirm button, as on any message box.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        done(kConfirmed);
        return;
    }
    QDialog::keyPressEvent(e);
}

platform::LRESULT CWarnDlg::OnMessage(std::uint32_t msg, controls::WPARAM wParam, controls::LPARAM lParam) {
    if (msg == controls::WM_CLOSE) {
        done(kCancelled);
        return 0;
    }
    if (msg != controls::WM_COMMAND || controls::HighWord(wParam) != controls::BN_CLICKED) return 0;
    const auto from = static_cast<controls::HWND>(lParam);
    if (confirm_ && from == confirm_->Handle()) done(kConfirmed);
    else if ((close_ && from == close_->Handle()) || (cancel_ && from == cancel_->Handle())) done(kCancelled);
    return 0;
}

}  // namespace dialogs
