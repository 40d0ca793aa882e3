#include "mainwindow/pages/buttons_page.h"

namespace mainwindow {

void ButtonsPage::Build(bool) { fixed_.Forget(); }

void ButtonsPage::Paint(QPainter& painter) {
    fixed_.Picture(painter, "MOUSE_PIC", "Mouse");
    fixed_.Text(painter, "MOUSE_TEXT", "1", 21);
}

}  // namespace mainwindow
