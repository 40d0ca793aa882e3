#pragma once
// A vertical scrollbar drawn from one skin picture of 9 x 3 equal cells:
// columns 0 up arrow, 1 down arrow, 2 thumb, 3 track (the rest unused),
// rows normal, under the pointer, pressed. The bar is one cell wide.
//
// It tells its owner window about every scroll request with WM_VSCROLL
// (sent): the scroll code in the low word of wParam, the position in the
// high word for thumb codes, the bar's window id in lParam. The owner moves
// the bar with SetScrollPos.
#include <QImage>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include "controls/control_support.h"

namespace controls {

class CSkinScrollBar : public QWidget {
    Q_OBJECT
public:
    explicit CSkinScrollBar(QWidget* parent = nullptr);

    HWND Handle() const { return hwnd_; }
    void SetOwnerWindow(HWND owner) { owner_ = owner; }
    HWND OwnerWindow() const;

    // Sets the skin; the bar becomes one cell wide, keeping its position and
    // length.
    void SetSkin(const QImage& skin);
    int CellWidth() const { return cellWidth_; }
    int CellHeight() const { return cellHeight_; }

    void SetScrollRange(int minimum, int maximum);
    void SetPageSize(int page);
    // Clamped to minimum .. maximum - page + 1.
    void SetScrollPos(int position);
    int GetScrollPos() const { return position_; }
    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }
    int PageSize() const { return page_; }

    // The parts, named by the scroll code they send; kNoPart for none.
    static constexpr int kNoPart = -1;
    static constexpr int kUpArrow = SB_LINEUP;
    static constexpr int kPageUp = SB_PAGEUP;
    static constexpr int kThumb = SB_THUMBTRACK;
    static constexpr int kPageDown = SB_PAGEDOWN;
    static constexpr int kDownArrow = SB_LINEDOWN;

    struct Layout {
        int upLength = 0;      // up arrow, from the top
        int downLength = 0;    // down arrow, at the bottom
        int thumbOffset = 0;   // from the top of the bar
        int thumbLength = 0;   // 0: no thumb
    };
    Layout ComputeLayout() const;
    int HitTest(const QPoint& point) const;

    // The delay before repeating and the repeat timer.
    static constexpr int kDelayTimer = 200;
    static constexpr int kRepeatTimer = 100;
    void OnTimer(int id);
    bool TimerActive(int id) const;
    int PressedPart() const { return pressedPart_; }
    int HoveredPart() const { return hoveredPart_; }
    bool Tracking() const { return tracking_; }

    QImage Compose() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void Press(const QPoint& point);
    void SendScroll(int code, int position = 0);
    void StopTimers();
    int MaxPosition() const;
    void DrawCell(QPainter& p, int column, int row, const QRect& target) const;

    HWND hwnd_ = 0;
    HWND owner_ = 0;
    QImage skin_;
    int cellWidth_ = 0;
    int cellHeight_ = 0;
    int minimum_ = 0;
    int maximum_ = 0;
    int page_ = 0;
    int position_ = 0;
    int trackPosition_ = -1;
    int grabOffset_ = 0;
    int pressedPart_ = kNoPart;
    int hoveredPart_ = kNoPart;
    bool tracking_ = false;
    QPoint lastPoint_;
    QTimer delay_;
    QTimer repeat_;
};

}  // namespace controls
