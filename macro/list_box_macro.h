#pragma once
// The list of a macro's events in the macro editor: 30-pixel rows, each with
// a press, release or delay icon and the event's text, hover and selection
// in blue. Row i always shows entry i of the body being edited; an empty
// macro shows one empty placeholder row (kind none).
//
// It posts 1427 (WM_USER+403) to its owner window with wParam = the row
// when a row is clicked and when Up or Down moves the selection.
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

#include <vector>

#include "controls/owner_drawn_list.h"
#include "macro/key_names.h"

namespace macro {

inline constexpr std::uint32_t kEventClickedMsg = msg::WM_USER + 403;  // 1427

// The icon a row shows.
enum class RowKind { None = -1, Delay = 128, Press = 137, Release = 138 };
RowKind RowKindOf(const MacroEvent& event);

class CListBoxMacro : public controls::COwnerDrawnList {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 30;

    explicit CListBoxMacro(QWidget* parent = nullptr);

    // Rows with their kind; both return the new row's index.
    int Add(const QString& text, RowKind kind);
    int Insert(int index, const QString& text, RowKind kind);
    // Gives a row another text and kind.
    void SetRow(int index, const QString& text, RowKind kind);
    // Removes a row; the selection moves to the row before when the last
    // row went, else stays at the index.
    void Delete(int index);
    void Clear();

    int Count() const { return static_cast<int>(rows_.size()); }
    int RowCount() const override { return Count(); }
    QString Text(int row) const;
    RowKind Kind(int row) const;

    // The size the icons are laid out with (16 x 16 in the editor; no icons
    // with an empty size).
    void SetIconSize(QSize size);
    QSize IconSize() const { return iconSize_; }

protected:
    QColor Background() const override;
    QFont RowFont() const override { return font_; }
    void PaintRow(QPainter& painter, int row, const QRect& rect) const override;
    void ArrowKeyChose(int row) override { Post(row); }

    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    struct Row {
        QString text;
        RowKind kind = RowKind::None;
    };
    void Post(int row);
    const QImage& Icon(RowKind kind) const;

    std::vector<Row> rows_;
    QImage press_, release_, delay_;
    QFont font_;
    QSize iconSize_;
};

}  // namespace macro
