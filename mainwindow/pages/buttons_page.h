#pragma once
// The buttons page (100001): a row for each of the mouse's buttons 1 to 7
// (the eighth, the level button, keeps its function), whose function button
// opens the function menu: a built-in function, a key of a submenu, one of
// the user's macros or recoil patterns. Also the picture of the mouse.
#include <array>
#include <memory>
#include <string>

#include "mainwindow/pages/page_support.h"
#include "mainwindow/profile_ops.h"
#include "mainwindow/placing.h"

class QTimer;

namespace controls {
class CPngListBtn;
}

namespace mainwindow {

// Function codes of the function menu.
using profiles::kLeftClickFunction;
// The words of the function texts that name a macro and a recoil pattern.
inline constexpr std::uint32_t kMacroWord = 144;
inline constexpr std::uint32_t kRecoilWord = 145;
inline constexpr int kButtonRows = 7;

// The layout key of row `row`'s (0..6) number button, and the label it
// shows: the number by which the user knows the button everywhere.
std::string ButtonNumberKey(int row);
std::string ButtonNumberLabel(int row);

class ButtonsPage final : public CMainPage {
public:
    // How often the rows follow the pointer while the page is shown.
    static constexpr int kTrackingMs = 200;

    explicit ButtonsPage(PageContext& context);
    ~ButtonsPage() override;
    int PageNumber() const override { return kPageButtons; }
    void Build(bool relayout) override;
    void Show(bool visible) override;
    void Refresh() override;
    void RebuildBackgrounds() override;
    void Paint(QPainter& painter) override;

    // Opens the function menu of row `row` (0..6).
    void OpenFunctionMenu(int row);
    // The assignment of menu item `item` (sub-value `value`) to the selected
    // row, with its rules; what a menu choice does.
    void Assign(std::uint32_t item, std::uint32_t value);
    int SelectedRow() const { return selectedRow_; }
    // The caption a row's function button shows.
    QString Caption(int row) const;
    // Second and third buttons of the rows under the pointer look pressed.
    void Track(const QPoint& windowPoint);
    // The rows follow the pointer (while the page is shown).
    bool Tracking() const;

private:
    struct Row {
        controls::CPngListBtn* function = nullptr;
        controls::CPngListBtn* number = nullptr;
        controls::CPngListBtn* link = nullptr;
    };

    PageContext& context_;
    FixedDrawings fixed_;
    std::array<Row, kButtonRows> rows_{};
    int selectedRow_ = -1;
    ControlMessages messages_;
    std::unique_ptr<QTimer> tracking_;
};

}  // namespace mainwindow
