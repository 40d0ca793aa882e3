/*
 * Makes the main window's pages, in the order buttons, performance, lighting, all sharing one page
 * context, and makes its list panel.
 */
#include "mainwindow/list_panel.h"
#include "mainwindow/main_page.h"
#include "mainwindow/pages/buttons_page.h"
#include "mainwindow/pages/lighting_page.h"
#include "mainwindow/pages/performance_page.h"

namespace mainwindow {

std::vector<std::unique_ptr<CMainPage>> CreatePages(PageContext& context) {
    std::vector<std::unique_ptr<CMainPage>> pages;
    pages.push_back(std::make_unique<ButtonsPage>(context));
    pages.push_back(std::make_unique<PerformancePage>(context));
    pages.push_back(std::make_unique<LightingPage>(context));
    return pages;
}

std::unique_ptr<CListPanel> CreateListPanel(PageContext& context) { return std::make_unique<ListPanel>(context); }

}  // namespace mainwindow
