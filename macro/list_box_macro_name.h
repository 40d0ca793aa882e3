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
#include <QFont>
#include <QImage>
#include <QString>

#include <vector>

#include "controls/owner_drawn_list.h"

namespace controls {
class CBitmapBtn;
}

namespace macro {

inline constexpr std::uint32_t kNameClickedMsg = msg::WM_USER + 503;   // 1527
inline constexpr std::uint32_t kListOperationMsg = msg::WM_USER + 501;  // 1525
inline constexpr int kMenuEdit = 0x70;
inline constexpr int kMenuExport = 0x71;
inline constexpr int kMenuDelete = 0x72;

class CListBoxMacroName : public controls::COwnerDrawnList {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 41;

    explicit CListBoxMacroName(QWidget* parent = nullptr);
    ~CListBoxMacroName() override;

    int Add(const QString& name);
    void Delete(int row);
    void Clear();
    int Count() const { return static_cast<int>(rows_.size()); }
    int RowCount() const override { return Count(); }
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

    // The row whose "more" menu is open (-1: none).
    int MenuRow() const { return menuRow_; }
    controls::CBitmapBtn* MoreButton(int row) const;
    // Opens the "more" menu of a row as its button does.
    void PressMore(int row);

protected:
    void Layout() override;
    QColor Background() const override;
    QFont RowFont() const override;
    void PaintRow(QPainter& painter, int row, const QRect& rect) const override;
    void ArrowKeyChose(int row) override;
    platform::LRESULT OnMessage(std::uint32_t msg, controls::WPARAM wParam, controls::LPARAM lParam) override;

    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    struct Row {
        QString name;
        int assignment = 0;
        controls::CBitmapBtn* more = nullptr;
    };
    void Post(std::uint32_t msg, controls::WPARAM wParam, controls::LPARAM lParam);
    void SetHovered(int row);
    int MoreX() const;
    bool OwnMenuOpen() const;

    std::array<QString, 8> buttonLabels_{"", "1", "2", "3", "4", "5", "6", "7"};
    std::vector<Row> rows_;
    QImage moreNormal_, moreOver_, morePressed_;
    int menuRow_ = -1;
};

}  // namespace macro
