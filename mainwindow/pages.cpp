#include "mainwindow/main_page.h"

namespace mainwindow {

// The buttons, performance and lighting pages and the macro/recoil list
// panel are not written yet; the window works without them.
std::vector<std::unique_ptr<CMainPage>> CreatePages(PageContext&) { return {}; }

std::unique_ptr<CListPanel> CreateListPanel(PageContext&) { return nullptr; }

}  // namespace mainwindow
