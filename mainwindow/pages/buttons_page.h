#pragma once
// The buttons page (100001): the picture of the mouse and its hint. The rows
// that give each mouse button its function live here too.
#include "mainwindow/pages/page_support.h"

namespace mainwindow {

class ButtonsPage final : public CMainPage {
public:
    explicit ButtonsPage(PageContext& context) : context_(context) {}
    int PageNumber() const override { return kPageButtons; }
    void Build(bool relayout) override;
    void Show(bool) override {}
    void Refresh() override {}
    void Paint(QPainter& painter) override;

private:
    PageContext& context_;
    FixedDrawings fixed_;
};

}  // namespace mainwindow
