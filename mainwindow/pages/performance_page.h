#pragma once
// The performance page (100002): the seven sensitivity levels of the
// current profile (value and colour of each, which one is in use), the
// report rate, and the desktop pointer settings (pointer speed and
// precision, wheel speed and page-wise scrolling, double-click speed).
#include <array>
#include <optional>

#include "mainwindow/pages/page_support.h"
#include "mainwindow/placing.h"

namespace controls {
class CBitmapBtn;
class CPngListBtn;
}  // namespace controls

namespace mainwindow {

// Dots per inch of a level value (0 switches the level off: none).
std::optional<int> LevelResolution(int value);
// The text of a level value: "X" when it is off, else its resolution.
QString LevelText(int value);
// Reports per second of a report rate (0..3).
int ReportRate(int rate);

// The value menu's items: one per level value, numbered by the value.
inline constexpr int kLevelValueFirst = 0;
inline constexpr int kLevelValueLast = 7;

class PerformancePage final : public CMainPage {
public:
    explicit PerformancePage(PageContext& context);
    int PageNumber() const override { return kPagePerformance; }
    void Build(bool relayout) override;
    void Show(bool visible) override;
    void Refresh() override;
    void OnLevelReport(int profile, int level) override;
    void RebuildBackgrounds() override;
    void Paint(QPainter& painter) override;
    void OnLeftButtonDown(const QPoint& point, bool menuWasOpen) override;
    void OnMouseMove(const QPoint& point) override;

    // The level under the pointer (-1: none).
    int HoveredLevel() const { return hovered_; }
    // Opens the value menu of the current level under level button `level`.
    void OpenValueMenu(int level);

private:
    // A value chosen from the value menu; a slider moved.
    void OnMenu(std::uint32_t item);
    void OnSlider(int id, int position);
    // Runs the colour dialog for level `level`'s colour box.
    void ChooseColour(int level);
    // Out-of-range stored values would index the tables and the labels.
    void Repair();
    void ShowToggles();
    QRect ColourBox(int level) const;
    QRect LevelLabel(int level) const;
    QRect ColourBoxesArea() const;

    PageContext& context_;
    FixedDrawings fixed_;
    bool shown_ = false;
    int hovered_ = -1;
    // What the labels highlight.
    int levelShown_ = 3;
    int rateShown_ = 2;
    std::array<controls::CBitmapBtn*, kLevels> levelButtons_{};
    std::array<controls::CBitmapBtn*, 4> rateButtons_{};
    controls::CPngListBtn* enhanceOff_ = nullptr;
    controls::CPngListBtn* enhanceOn_ = nullptr;
    controls::CPngListBtn* pageScrollOff_ = nullptr;
    controls::CPngListBtn* pageScrollOn_ = nullptr;
    PageSlider pointerSpeed_{kPointerSpeedRule};
    PageSlider wheelSpeed_{kWheelSpeedRule};
    PageSlider doubleClick_{kDoubleClickRule};
    PageSlider level_{kLevelRule};
    PageSlider reportRate_{kReportRateRule};
    ControlMessages messages_;
};

}  // namespace mainwindow
