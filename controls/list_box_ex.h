#pragma once
// The skinned list box of the selection popups: tall rows, an outlined
// selection, thin separators, white text on black. Only clicks select (no
// keyboard navigation). A left press posts 13344 (WM_USER+12320) and a
// double click 13337 (WM_USER+12313) to the owner window, with the index of
// the item under the pointer (the nearest item when the pointer is below
// the last one; -1 in an empty list) in wParam.
#include <QAbstractScrollArea>
#include <QFont>
#include <QStringList>
#include <optional>

#include "controls/control_support.h"

namespace controls {

class CListBoxEx : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CListBoxEx(QWidget* parent = nullptr);

    HWND Handle() const { return hwnd_; }
    void SetOwnerWindow(HWND owner) { owner_ = owner; }
    HWND OwnerWindow() const;

    // The selection dialogs' look: outline ECCC01 on a black background,
    // 40-pixel rows, white text.
    void SetSkinColours();
    void SetTallItems();
    void SetWhiteText();

    int AddItem(const QString& text);
    void DeleteString(int index);
    void ResetContent();
    int GetCount() const { return static_cast<int>(items_.size()); }
    QString GetText(int index) const;
    int GetCurSel() const { return selected_; }
    // Selects `index` (-1: none) and scrolls it into view.
    void SetCurSel(int index);
    // Remembers `index` as the current item and selects it.
    void SetCurrent(int index);
    int Current() const { return current_; }
    int Hovered() const { return hovered_; }
    int ItemHeight() const { return itemHeight_; }
    int TopIndex() const;

    // The item at a point of the viewport; the nearest item when the point
    // lies outside every item (`outside` tells), -1 in an empty list.
    int ItemFromPoint(const QPoint& point, bool* outside = nullptr) const;
    QRect ItemRect(int index) const;

    QImage Compose() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void changeEvent(QEvent*) override;
    bool viewportEvent(QEvent*) override;

private:
    void UpdateScrollRange();
    void SelectAt(const QPoint& point);

    HWND hwnd_ = 0;
    HWND owner_ = 0;
    QStringList items_;
    int selected_ = -1;
    int hovered_ = -1;
    int current_ = -1;
    bool trackingLeave_ = false;
    int itemHeight_ = 20;
    COLORREF selectedTextColour_ = 0;
    COLORREF normalTextColour_ = 0;
    COLORREF outlineColour_ = 0;
    std::optional<COLORREF> backgroundBrush_;
    QFont font_;
};

}  // namespace controls
