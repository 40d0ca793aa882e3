#pragma once
// The base of the skinned lists that draw their own rows: rows of one
// height under a vertical scroll bar that moves a row at a time, a selected
// and a hovered row, and the painting loop that asks the list for each row
// it shows. A list keeps its rows' contents and says how one row looks, what
// a click does and which messages it posts to its owner window.
//
// With arrow keys on, Up and Down move the selection at the key's release
// (Up does nothing on the first row or without a selection; Down does
// nothing on the last row and, without a selection, counts from the first
// row) and the list hears of the row in ArrowKeyChose(); without, the list
// takes every key and does nothing with it.
#include <QAbstractScrollArea>
#include <QFont>
#include <QImage>

#include <optional>

#include "controls/control_support.h"

namespace controls {

// The row Up or Down moves the selection to; nothing for other keys and
// where the selection cannot move.
std::optional<int> ArrowKeyRow(int key, int selected, int count);

class COwnerDrawnList : public QAbstractScrollArea {
    Q_OBJECT
public:
    COwnerDrawnList(QWidget* parent, int rowHeight);

    HWND Handle() const { return hwnd_; }
    void SetOwnerWindow(HWND owner) { owner_ = owner; }
    HWND OwnerWindow() const;

    virtual int RowCount() const = 0;
    int RowHeight() const { return rowHeight_; }
    // The first row shown.
    int TopRow() const;
    // A row's rectangle in the viewport.
    QRect RowRect(int row) const;
    // The row under a point of the viewport; -1 where there is none.
    int RowAt(const QPoint& viewportPoint) const;

    int Selected() const { return selected_; }
    // Selects a row (-1 or no such row: none) and scrolls it into view.
    void SetSelected(int row);
    int Hovered() const { return hovered_; }

    // The list as it paints, scroll bar included.
    virtual QImage Compose() const;

protected:
    void SetRowHeight(int height);
    // The macro lists' way: the thin dark scroll bar, arrow keys on, and
    // the focus taken by `focus`.
    void UseMacroListLook(Qt::FocusPolicy focus);
    // Sets the scroll range from the rows and repaints; a list that places
    // widgets on its rows places them here too.
    virtual void Layout();

    virtual QColor Background() const = 0;
    virtual QFont RowFont() const = 0;
    // Draws one row at `rect` (the row's rectangle in the viewport).
    virtual void PaintRow(QPainter& painter, int row, const QRect& rect) const = 0;
    // The background and every row shown.
    void PaintRows(QPainter& painter) const;
    // The thin separator along the bottom of `rect`, 20 pixels in from
    // either end.
    static void DrawSeparator(QPainter& painter, const QRect& rect);

    // An arrow key moved the selection to `row`.
    virtual void ArrowKeyChose(int row) { (void)row; }
    // Message handler of the list's window.
    virtual platform::LRESULT OnMessage(std::uint32_t msg, WPARAM wParam, LPARAM lParam);

    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;
    bool viewportEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void wheelEvent(QWheelEvent*) override;

    int selected_ = -1;
    int hovered_ = -1;

private:
    HWND hwnd_ = 0;
    HWND owner_ = 0;
    int rowHeight_;
    bool arrowKeys_ = false;
};

}  // namespace controls
