/*
 * Shows one numbered message text with a confirm button and, for the confirmation kind, a cancel
 * button. Skin() picks the screen by kind, MessageText() builds the text at paint time, and every
 * way out ends in done() with kConfirmed or kCancelled.
 */
#include "dialogs/warn_dlg.h"

#include <QKeyEvent>
#include <QPainter>

#include "controls/bitmap_btn.h"
#include "dialogs/layout_keys.h"

namespace dialogs {

namespace {
namespace keys = layout::warn;
using layout::Key;
}  // namespace

CWarnDlg::CWarnDlg(QWidget* parent, int kind) : CSkinnedDialog(parent, kTitle, keys::kPositions), kind_(kind) {}

void CWarnDlg::Skin() {
    const bool confirmation = kind_ == kConfirmationKind;
    const std::string_view screen = confirmation ? keys::kConfirmationScreen : keys::kScreen;
    // The same screen also serves as the mask, so the shape follows the screen chosen for the
    // kind.
    BeginSkin(screen, screen);
    PlaceButton(close_, keys::kClose, [this] { done(kCancelled); }, false);
    PlaceButton(confirm_, keys::kOk, [this] { done(kConfirmed); });
    // Other kinds never place a cancel button, so CancelButton() stays null for them.
    if (confirmation) PlaceButton(cancel_, keys::kCancel, [this] { done(kCancelled); });
    EndSkin();
}

QString CWarnDlg::MessageText() const {
    const std::string key = Key(kind_);
    QString text = QString::fromStdString(skin::LayoutValue(keys::kTexts, key));
    // Every "%s" is replaced. For example, "Cannot open %s" with detail "a.ini" becomes "Cannot
    // open a.ini", and an empty detail simply removes the marker.
    text.replace(QStringLiteral("%s"), detail_);
    return text;
}

void CWarnDlg::PaintContents(QPainter& p) const {
    p.setPen(Qt::white);
    p.setFont(skin::SkinFont(21));
    skin::DrawLayoutText(keys::kPositions, Key(keys::kTitle), p, skin::kTextLeft | skin::kTextSingleLine | skin::kTextNoPrefix);
    // A kind without a text shows an empty message, never the placeholder
    // text of the message rectangle's entry.
    const QString message = MessageText();
    if (!message.isEmpty()) {
        p.setFont(skin::SkinFont(18));
        skin::DrawLayoutText(keys::kPositions, Key(keys::kMessage), p, skin::kTextWordBreak | skin::kTextVCenter | skin::kTextNoPrefix,
                             message);
    }
}

void CWarnDlg::reject() { done(kCancelled); }

void CWarnDlg::keyPressEvent(QKeyEvent* e) {
    // Enter answers the box with its confirm button, as on any message box.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        done(kConfirmed);
        return;
    }
    // Other keys, Escape included, go to the base dialog, whose Escape calls reject() and so ends
    // with kCancelled.
    CSkinnedDialog::keyPressEvent(e);
}

}  // namespace dialogs
