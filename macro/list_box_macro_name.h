#pragma once
#include <array>
// The list of macro names (and of recoil pattern names) in the main window:
// 41-pixel rows of white names on black, the selected row outlined, the
// number of the mouse button a profile is assigned to beside its name, and a
// "more" button on each row whose menu offers edit, export and delete.
//
// It reports to its owner window, posted:
//   1527 (WM_USER+503), wParam = the clicked row (also when Up or Down moves
//        the selection);
//   1525 (WM_USER+501), wParam = the row whose "more" menu was used,
//        lParam = the chosen id (0x70 edit, 0x71 export, 0x72 delete).
#include <QAbstractScrollArea>
#include <QFont>
#include <QImage>
#include <QString>

#include <vector>

#include "controls/control_support.h"

namespace controls {
class CBitmapBtn;
}

namespace macro {

inline constexpr std::uint32_t kNameClickedMsg = msg::WM_USER + 503;   // 1527
inline constexpr std::uint32_t kListOperationMsg = msg::WM_USER + 501;  // 1525
inline constexpr int kMenuEdit = 0x70;
inline constexpr int kMenuExport = 0x71;
inline constexpr int kMenuDelete = 0x72;

class CListBoxMacroName : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 41;

    explicit CListBoxMacroName(QWidget* parent = nullptr);
    ~CListBoxMacroName() override;

    controls::HWND Handle() const { return hwnd_; }
    void SetOwnerWindow(controls::HWND owner) { owner_ = owner; }
    controls::HWND OwnerWindow() const;

    int Add(const QString& name);
    void Delete(int row);
    void Clear();
    int Count() const { return static_cast<int>(rows_.size()); }
    QString Text(int row) const;
    // The assignment value of a row (1..7, 0 none); -1 for no such row.
    void SetAssignment(int row, int value);
    int Assignment(int row) const;
    // What a row shows for assignment value 1..7: the label its owner gives
    // that button (where the user chooses the button's function), by
    // default the value itself.
    void SetButtonLabel(int value, const QString& label);
    // The text a row shows beside its name; empty without an assignment.
    QString AssignmentText(int row) const;

    int Selected() const { return selected_; }
    void SetSelected(int row);
    int Hovered() const { return hovered_; }
    // The row whose "more" menu is open (-1: none).
    int MenuRow() const { return menuRow_; }
    QRect RowRect(int row) const;  // in the viewport
    int RowAt(const QPoint& viewportPoint) const;
    controls::CBitmapBtn* MoreButton(int row) const;
    // Opens the "more" menu of a row as its button does.
    void PressMore(int row);

    QImage Compose() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    bool viewportEvent(QEvent*) override;

private:
    struct Row {
        QString name;
        int assignment = 0;
        controls::CBitmapBtn* more = nullptr;
    };
    platform::LRESULT OnMessage(std::uint32_t msg, controls::WPARAM wParam, controls::LPARAM lParam);
    void Post(std::uint32_t msg, controls::WPARAM wParam, controls::LPARAM lParam);
    void Layout();
    void PaintRows(QPainter& painter) const;
    void SetHovered(int row);
    int MoreX() const;

    controls::HWND hwnd_ = 0;
    controls::HWND owner_ = 0;
    std::array<QString, 8> buttonLabels_{"", "1", "2", "3", "4", "5", "6", "7"};
    std::vector<Row> rows_;
    QImage moreNormal_, moreOver_, morePressed_;
    int hovered_ = -1;
    int selected_ = -1;
    int menuRow_ = -1;
};

}  // namespace macro
