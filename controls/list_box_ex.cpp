/*
 * Implements the skinned list on top of COwnerDrawnList: the base class owns scrolling, row
 * geometry and the paint loop, and this class supplies the strings, colours, per-row drawing and
 * pointer handling. The selection and hover indices are inherited, and removing items keeps them
 * in step with the strings. Presses and double clicks both select and notify the owner; pointer
 * movement only repaints the two rows whose hover state changed.
 */
#include "controls/list_box_ex.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "skin/skin.h"

namespace controls {

namespace {

constexpr COLORREF kSkinOutline = 0xECCC01;

COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

}  // namespace

CListBoxEx::CListBoxEx(QWidget* parent) : COwnerDrawnList(parent, 20) {
    const QPalette pal = palette();
    // These palette colours hold until SetSkinColours or SetWhiteText replace them.
    selectedTextColour_ = FromQColor(pal.color(QPalette::HighlightedText));
    normalTextColour_ = FromQColor(pal.color(QPalette::WindowText));
    outlineColour_ = FromQColor(pal.color(QPalette::Highlight));
    font_ = skin::SkinFont(18, 400);
}

void CListBoxEx::SetSkinColours() {
    outlineColour_ = kSkinOutline;
    // Setting the optional brush switches Background and the unselected rows to that colour.
    backgroundBrush_ = 0x000000;
    viewport()->update();
}

void CListBoxEx::SetTallItems() { SetRowHeight(40); }

void CListBoxEx::SetWhiteText() {
    selectedTextColour_ = 0xFFFFFF;
    normalTextColour_ = 0xFFFFFF;
    viewport()->update();
}

int CListBoxEx::AddItem(const QString& text) {
    items_ << text;
    Layout();
    // Items are only appended, so the new item is always the last one.
    return GetCount() - 1;
}

void CListBoxEx::DeleteString(int index) {
    if (index < 0 || index >= GetCount()) return;
    items_.removeAt(index);
    // Removing the selected item clears the selection; removing one above it moves the selection
    // up by one so it stays on the same string. A hover index past the new end is dropped.
    if (selected_ == index) selected_ = -1;
    else if (selected_ > index) --selected_;
    if (hovered_ >= GetCount()) hovered_ = -1;
    Layout();
}

void CListBoxEx::ResetContent() {
    items_.clear();
    selected_ = hovered_ = -1;
    Layout();
}

QString CListBoxEx::GetText(int index) const {
    return index >= 0 && index < GetCount() ? items_[index] : QString();
}

void CListBoxEx::SetCurSel(int index) {
    // -1 passes through and clears the selection; any other out-of-range index leaves the
    // selection as it is.
    if (index < -1 || index >= GetCount()) return;
    SetSelected(index);
}

void CListBoxEx::SetCurrent(int index) {
    current_ = index;
    SetCurSel(index);
}

int CListBoxEx::ItemFromPoint(const QPoint& point, bool* outside) const {
    if (outside) *outside = true;
    if (items_.isEmpty()) return -1;
    // A point above the viewport gives the row before the top one. Example: rows 40 high, top row
    // 3, y = 85 gives 3 + 2 = 5; in a list of 4 items that is outside and is clamped to 3.
    int index = TopIndex() + (point.y() >= 0 ? point.y() / ItemHeight() : -1);
    const bool inside = point.y() >= 0 && point.x() >= 0 && point.x() < viewport()->width() &&
                        index < GetCount();
    index = std::clamp(index, 0, GetCount() - 1);
    if (outside) *outside = !inside;
    return index;
}

QColor CListBoxEx::Background() const {
    // A disabled list always paints the inactive Mid colour and ignores the skin brush.
    if (!isEnabled()) return palette().color(QPalette::Inactive, QPalette::Mid);
    if (backgroundBrush_) return ToQColor(*backgroundBrush_);
    return palette().color(QPalette::Base);
}

QImage CListBoxEx::Compose() const {
    const QSize size = viewport()->size().expandedTo(QSize(1, 1));
    QImage canvas = skin::WidgetCanvas(viewport(), size, Background());
    QPainter p(&canvas);
    PaintRows(p);
    return canvas;
}

void CListBoxEx::PaintRow(QPainter& p, int i, const QRect& item) const {
    // One pixel is left free at the top and bottom of each row, and the row is blackened first so
    // the outline or brush draws over black.
    const QRect r = item.adjusted(0, 1, 0, -1);
    COLORREF text = normalTextColour_;
    p.fillRect(r, Qt::black);
    if (i == selected_) {
        QPen pen(ToQColor(outlineColour_));
        pen.setWidth(2);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A 2-pixel pen is centred on its path, so insetting the rectangle by one pixel keeps the
        // whole outline inside the row.
        p.drawRect(QRectF(r).adjusted(1, 1, -1, -1));
        text = selectedTextColour_;
    } else if (backgroundBrush_) {
        p.fillRect(r, ToQColor(*backgroundBrush_));
    }
    DrawSeparator(p, r);
    QColor textColour = ToQColor(text);
    if (!isEnabled()) textColour = palette().color(QPalette::Dark);
    p.setPen(textColour);
    // Text starts 25 pixels in; the width is held at 0 or more for rows narrower than that.
    skin::DrawFormattedText(p, QRect(r.left() + 25, r.top(), std::max(0, r.width() - 25), r.height()), items_[i],
                            skin::kTextVCenter | skin::kTextSingleLine | skin::kTextNoPrefix | skin::kTextEndEllipsis);
}

void CListBoxEx::wheelEvent(QWheelEvent* e) {
    const int delta = e->angleDelta().y();
    e->accept();
    if (delta == 0) return;
    // Each wheel event moves exactly one row whatever its size, and the base scroll handling is
    // not called.
    verticalScrollBar()->setValue(verticalScrollBar()->value() + (delta > 0 ? -1 : 1));
}

void CListBoxEx::SelectAt(const QPoint& point) {
    bool outside = true;
    const int index = ItemFromPoint(point, &outside);
    // Clicks below the last item or beside the items leave the selection unchanged.
    if (!outside && index != selected_) {
        selected_ = index;
        viewport()->update();
    }
}

void CListBoxEx::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QPoint point = e->position().toPoint();
    // Posted before selecting and with the clamped index, so a press below the last item reports
    // that item although it does not select it.
    platform::PostMessage(OwnerWindow(), kListPressMsg, static_cast<WPARAM>(ItemFromPoint(point)), 0);
    setFocus(Qt::MouseFocusReason);
    SelectAt(point);
}

void CListBoxEx::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QPoint point = e->position().toPoint();
    SelectAt(point);
    // Unlike the press, the double click is reported after selecting.
    platform::PostMessage(OwnerWindow(), kListDoubleClickMsg, static_cast<WPARAM>(ItemFromPoint(point)), 0);
}

void CListBoxEx::mouseMoveEvent(QMouseEvent* e) {
    bool outside = true;
    const int index = ItemFromPoint(e->position().toPoint(), &outside);
    // The hover is only set inside an item; leaving the items clears it, and only the old and new
    // rows are repainted.
    const int hovered = outside ? -1 : index;
    if (hovered != hovered_) {
        if (hovered_ >= 0) viewport()->update(ItemRect(hovered_));
        if (hovered >= 0) viewport()->update(ItemRect(hovered));
        hovered_ = hovered;
    }
}

}  // namespace controls
