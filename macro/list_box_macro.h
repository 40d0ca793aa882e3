#pragma once
// The list of a macro's events in the macro editor: 30-pixel rows, each with
// a press, release or delay icon and the event's text, hover and selection
// in blue. Row i always shows entry i of the body being edited; an empty
// macro shows one empty placeholder row (kind none).
//
// It posts 1427 (WM_USER+403) to its owner window with wParam = the row
// when a row is clicked and when Up or Down moves the selection.
#include <QAbstractScrollArea>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

#include <vector>

#include "controls/control_support.h"
#include "macro/key_names.h"

namespace macro {

inline constexpr std::uint32_t kEventClickedMsg = msg::WM_USER + 403;  // 1427

// The icon a row shows.
enum class RowKind { None = -1, Delay = 128, Press = 137, Release = 138 };
RowKind RowKindOf(const MacroEvent& event);

class CListBoxMacro : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kItemHeight = 30;

    explicit CListBoxMacro(QWidget* parent = nullptr);

    controls::HWND Handle() const { return hwnd_; }
    void SetOwnerWindow(controls::HWND owner) { owner_ = owner; }
    controls::HWND OwnerWindow() const;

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
    QString Text(int row) const;
    RowKind Kind(int row) const;
    int Selected() const { return selected_; }
    // Selects a row (-1: none) and scrolls it into view.
    void SetSelected(int row);
    int Hovered() const { return hovered_; }

    // The size the icons are laid out with (16 x 16 in the editor; no icons
    // with an empty size).
    void SetIconSize(QSize size);
    QSize IconSize() const { return iconSize_; }

    QRect RowRect(int row) const;  // in the viewport
    int RowAt(const QPoint& viewportPoint) const;
    QImage Compose() const;

protected:
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void changeEvent(QEvent*) override;
    bool viewportEvent(QEvent*) override;

private:
    struct Row {
        QString text;
        RowKind kind = RowKind::None;
    };
    void Layout();
    void PaintRows(QPainter& painter) const;
    void Post(int row);
    const QImage& Icon(RowKind kind) const;

    controls::HWND hwnd_ = 0;
    controls::HWND owner_ = 0;
    std::vector<Row> rows_;
    QImage press_, release_, delay_;
    QFont font_;
    QSize iconSize_;
    int hovered_ = -1;
    int selected_ = -1;
};

}  // namespace macro
