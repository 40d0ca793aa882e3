/*
 * Implements a scroll-area list whose vertical scroll bar value is the index of the top row:
 * Layout recomputes the range from the row count and viewport height whenever rows, size or
 * scrolling change, and every viewport paint runs PaintRows, which calls the subclass's PaintRow
 * for each visible row. Subclasses supply RowCount, Background, RowFont and PaintRow. Optional
 * arrow-key navigation moves the selection on key release and reports it through ArrowKeyChose.
 */
#include "controls/owner_drawn_list.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace controls {

namespace {

constexpr QColor kSeparator(26, 26, 26);
constexpr int kSeparatorInset = 20;

bool IsArrowKey(int key) { return key == Qt::Key_Up || key == Qt::Key_Down; }

}  // namespace

// Up from the first row or with nothing selected, and Down from the last row, give no move; Down
// with nothing selected treats -1 as row 0 and goes to row 1. Example: count 5, selected 4 gives
// nothing; selected -1 gives 1.
std::optional<int> ArrowKeyRow(int key, int selected, int count) {
    if (key == Qt::Key_Up) {
        if (selected <= 0) return std::nullopt;
        return selected - 1;
    }
    if (key != Qt::Key_Down) return std::nullopt;
    const int from = selected < 0 ? 0 : selected;
    if (from >= count - 1) return std::nullopt;
    return from + 1;
}

COwnerDrawnList::COwnerDrawnList(QWidget* parent, int rowHeight) : QAbstractScrollArea(parent), rowHeight_(rowHeight) {
    // The registered handler forwards to OnMessage, which here answers every message with 0.
    hwnd_ = AttachWindowHandle(this, [this](std::uint32_t m, WPARAM w, LPARAM l) { return OnMessage(m, w, l); });
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(1);
    // Every scroll reruns Layout, which also repaints the viewport.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { Layout(); });
    // Tracking delivers move events with no button held, which hover handling needs.
    viewport()->setMouseTracking(true);
    // The rows paint the whole viewport.
    viewport()->setAutoFillBackground(false);
}

HWND COwnerDrawnList::OwnerWindow() const { return owner_ ? owner_ : ParentWindowHandle(this); }

platform::LRESULT COwnerDrawnList::OnMessage(std::uint32_t, WPARAM, LPARAM) { return 0; }

void COwnerDrawnList::UseMacroListLook(Qt::FocusPolicy focus) {
    arrowKeys_ = true;
    setFocusPolicy(focus);
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical{background:#080808;width:8px;margin:0}"
        "QScrollBar::handle:vertical{background:#3a3a3a;border-radius:4px;min-height:20px}"
        "QScrollBar::add-line,QScrollBar::sub-line{height:0}"
        "QScrollBar::add-page,QScrollBar::sub-page{background:none}"));
}

void COwnerDrawnList::SetRowHeight(int height) {
    // Heights below 1 become 1, which keeps the divisions by the row height in RowAt, SetSelected
    // and Layout from dividing by zero.
    rowHeight_ = std::max(1, height);
    Layout();
}

int COwnerDrawnList::TopRow() const { return verticalScrollBar()->value(); }

QRect COwnerDrawnList::RowRect(int row) const {
    // Rows above the top one get a negative y; each rectangle spans the viewport width.
    return QRect(0, (row - TopRow()) * rowHeight_, viewport()->width(), rowHeight_);
}

int COwnerDrawnList::RowAt(const QPoint& p) const {
    if (p.y() < 0 || p.x() < 0 || p.x() >= viewport()->width()) return -1;
    const int row = TopRow() + p.y() / rowHeight_;
    // A point below the last row gives -1, not the nearest row.
    return row < RowCount() ? row : -1;
}

void COwnerDrawnList::SetSelected(int row) {
    selected_ = row >= 0 && row < RowCount() ? row : -1;
    if (selected_ >= 0) {
        QScrollBar* bar = verticalScrollBar();
        const int visible = std::max(1, viewport()->height() / rowHeight_);
        // Scrolls as little as needed: a row above the view becomes the top row, one below becomes
        // the last fully visible row. Example: 40-pixel rows in a 130-pixel viewport show 3;
        // selecting row 7 with top 2 sets the top to 5.
        if (selected_ < bar->value()) bar->setValue(selected_);
        else if (selected_ >= bar->value() + visible) bar->setValue(selected_ - visible + 1);
    }
    viewport()->update();
}

void COwnerDrawnList::Layout() {
    // A list shorter than a row still scrolls to its last row, not past it.
    const int visible = std::max(1, viewport()->height() / rowHeight_);
    QScrollBar* bar = verticalScrollBar();
    // Example: 10 rows of 40 pixels in a 130-pixel viewport give 3 visible rows, a range of 0 to 7
    // and a page step of 3.
    bar->setRange(0, std::max(0, RowCount() - visible));
    bar->setPageStep(visible);
    viewport()->update();
}

void COwnerDrawnList::PaintRows(QPainter& p) const {
    p.fillRect(viewport()->rect(), Background());
    p.setFont(RowFont());
    for (int i = TopRow(); i < RowCount(); ++i) {
        const QRect r = RowRect(i);
        // Stops at the first row that starts below the viewport, so only visible rows paint.
        if (r.top() >= viewport()->height()) break;
        PaintRow(p, i, r);
    }
}

void COwnerDrawnList::DrawSeparator(QPainter& p, const QRect& r) {
    p.fillRect(QRect(r.left() + kSeparatorInset, r.bottom(), std::max(0, r.width() - 2 * kSeparatorInset), 1),
               kSeparator);
}

QImage COwnerDrawnList::Compose() const {
    QImage out(size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Background());
    // render paints the whole widget, scroll bar included, into the image; the cast is needed
    // because render is not const.
    const_cast<COwnerDrawnList*>(this)->render(&out);
    return out;
}

void COwnerDrawnList::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    Layout();
}

void COwnerDrawnList::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    // Repaints so the rows pick up the enabled or disabled colours.
    if (e->type() == QEvent::EnabledChange) viewport()->update();
}

bool COwnerDrawnList::viewportEvent(QEvent* e) {
    // The viewport's paint events are consumed here and never reach the base handling.
    if (e->type() == QEvent::Paint) {
        QPainter p(viewport());
        PaintRows(p);
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

void COwnerDrawnList::keyPressEvent(QKeyEvent* e) {
    // Without the macro-list look every key is swallowed, so the list has no keyboard navigation.
    if (!arrowKeys_) {
        e->accept();
        return;
    }
    // Arrow presses, auto-repeats included, do nothing; auto-repeat releases go to the base, so
    // holding a key moves one row, on the final release.
    if (IsArrowKey(e->key())) return;  // acted on at the release
    QAbstractScrollArea::keyPressEvent(e);
}

void COwnerDrawnList::keyReleaseEvent(QKeyEvent* e) {
    if (!arrowKeys_) {
        e->accept();
        return;
    }
    if (e->isAutoRepeat() || !IsArrowKey(e->key())) {
        QAbstractScrollArea::keyReleaseEvent(e);
        return;
    }
    const std::optional<int> row = ArrowKeyRow(e->key(), selected_, RowCount());
    // At either end neither the selection nor ArrowKeyChose is touched.
    if (!row) return;
    SetSelected(*row);
    ArrowKeyChose(*row);
}

void COwnerDrawnList::wheelEvent(QWheelEvent* e) {
    QAbstractScrollArea::wheelEvent(e);
    viewport()->update();
}

}  // namespace controls
