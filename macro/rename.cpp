/*
 * Lays a one-line edit over the whole box, holding the given text cut to the length limit and
 * fully selected, and watches its keys and focus through an event filter. Enter or leaving the
 * edit runs Commit, which stores the leading number, marks the value ready, drops the edit and
 * posts kRenameDoneMsg to the owner window; Escape drops the edit without a value.
 */
#include "macro/rename.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>

#include "skin/skin.h"

namespace macro {

// Digits are read from the front up to the first non-digit: "250ms" gives 250, while "x5" and an
// empty text give 0.
int LeadingNumber(const QString& text) {
    int value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
        // The edit holds at most a few digits; stay in range all the same.
        if (value > 100000000) break;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

CRename::CRename(QWidget* parent, int mode, const QString& text, int lengthLimit) : QWidget(parent), mode_(mode) {
    // Commit sends this handle as wParam, so the owner can tell which box finished; the handler
    // answers every message with 0.
    hwnd_ = controls::AttachWindowHandle(this, [](std::uint32_t, controls::WPARAM, controls::LPARAM) {
        return platform::LRESULT{0};
    });
    setObjectName(QStringLiteral("Rename"));
    edit_ = new QLineEdit(this);
    edit_->setFont(skin::SkinFont(18, 400));
    edit_->setMaxLength(lengthLimit);
    edit_->setText(text.left(lengthLimit));
    edit_->selectAll();
    edit_->installEventFilter(this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_);
    setFocusProxy(edit_);
}

bool CRename::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Commit();
                return true;
            }
            if (key == Qt::Key_Escape) {
                DropEdit();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            Commit();
            // Returning false lets the edit still handle its own focus loss after Commit has run.
            return false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CRename::Commit() {
    if (!edit_) return;
    value_ = LeadingNumber(edit_->text());
    ready_ = true;
    DropEdit();
    // An owner set through SetOwnerWindow is used before the parent's window handle.
    const controls::HWND owner = owner_ ? owner_ : controls::ParentWindowHandle(this);
    platform::PostMessage(owner, kRenameDoneMsg, static_cast<controls::WPARAM>(hwnd_), 0);
}

void CRename::DropEdit() {
    if (!edit_) return;
    QLineEdit* edit = edit_;
    edit_ = nullptr;
    // The filter comes off before hide(), so the focus loss that hiding causes cannot run Commit a
    // second time.
    edit->removeEventFilter(this);
    edit->hide();
    // The edit may be in the middle of its own event.
    edit->deleteLater();
}

}  // namespace macro
