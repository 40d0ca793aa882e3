/*
 * Centres a dialog over its owner's top-level window when that window is shown, otherwise over the
 * available area of the dialog's screen or the primary screen.
 */
#include "dialogs/dialog_support.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace dialogs {

void CenterOverOwner(QWidget* dialog) {
    const QWidget* over = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    QRect area;
    if (over && over->isVisible()) {
        area = over->frameGeometry();
    } else if (const QScreen* s = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen()) {
        area = s->availableGeometry();
    }
    // An invalid area, when no screen is found, leaves the dialog where it is.
    if (area.isValid()) dialog->move(area.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

}  // namespace dialogs
