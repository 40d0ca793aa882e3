#pragma once
// The skinned list box of the selection popups: tall rows, an outlined
// selection, thin separators, white text on black. Only clicks select (no
// keyboard navigation). A left press posts 13344 (WM_USER+12320) and a
// double click 13337 (WM_USER+12313) to the owner window, with the index of
// the item under the pointer (the nearest item when the pointer is below
// the last one; -1 in an empty list) in wParam.
#include <QFont>
#include <QStringList>
#include <optional>

#include "controls/owner_drawn_list.h"

namespace controls {

class CListBoxEx : public COwnerDrawnList {
    Q_OBJECT
public:
    explicit CListBoxEx(QWidget* parent = nullptr);

    // The selection dialogs' look: outline ECCC01 on a black background,
    // 40-pixel rows, white text.
    void SetSkinColours();
    void SetTallItems();
    void SetWhiteText();

    int AddItem(const QString& text);
    void DeleteString(int index);
    void ResetContent();
    int GetCount() const { return static_cast<int>(items_.size()); }
    int RowCount() const override { return GetCount(); }
    QString GetText(int index) const;
    int GetCurSel() const { return selected_; }
    // Selects `index` (-1: none) and scrolls it into view.
    void SetCurSel(int index);
    // Remembers `index` as the current item and selects it.
    void SetCurrent(int index);
    int Current() const { return current_; }
    int ItemHeight() const { return RowHeight(); }
    int TopIndex() const { return TopRow(); }

    // The item at a point of the viewport; the nearest item when the point
    // lies outside every item (`outside` tells), -1 in an empty list.
    int ItemFromPoint(const QPoint& point, bool* outside = nullptr) const;
    QRect ItemRect(int index) const { return RowRect(index); }

    // The rows as they paint (the viewport only).
    QImage Compose() const override;

protected:
    QColor Background() const override;
    QFont RowFont() const override { return font_; }
    void PaintRow(QPainter& painter, int row, const QRect& rect) const override;

    void wheelEvent(QWheelEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;

private:
    void SelectAt(const QPoint& point);

    QStringList items_;
    int current_ = -1;
    COLORREF selectedTextColour_ = 0;
    COLORREF normalTextColour_ = 0;
    COLORREF outlineColour_ = 0;
    std::optional<COLORREF> backgroundBrush_;
    QFont font_;
};

}  // namespace controls
