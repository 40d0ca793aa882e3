#include "controls/list_box_ex.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "skin/skin.h"

namespace controls {

namespace {

constexpr COLORREF kSkinOutline = 0xECCC01;
constexpr COLORREF kSeparator = 0x1A1A1A;

COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

}  // namespace

CListBoxEx::CListBoxEx(QWidget* parent) : QAbstractScrollArea(parent) {
    hwnd_ = AttachWindowHandle(this, [](std::uint32_t, WPARAM, LPARAM) -> platform::LRESULT { return 0; });
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    viewport()->setMouseTracking(true);
    const QPalette pal = palette();
    selectedTextColour_ = FromQColor(pal.color(QPalette::HighlightedText));
    normalTextColour_ = FromQColor(pal.color(QPalette::WindowText));
    outlineColour_ = FromQColor(pal.color(QPalette::Highlight));
    font_ = skin::SkinFont(18, 400);
    verticalScrollBar()->setSingleStep(1);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

HWND CListBoxEx::OwnerWindow() const { return owner_ ? owner_ : ParentWindowHandle(this); }

void CListBoxEx::SetSkinColours() {
    outlineColour_ = kSkinOutline;
    backgroundBrush_ = 0x000000;
    viewport()->update();
}

void CListBoxEx::SetTallItems() {
    itemHeight_ = 40;
    UpdateScrollRange();
    viewport()->update();
}

void CListBoxEx::SetWhiteText() {
    selectedTextColour_ = 0xFFFFFF;
    normalTextColour_ = 0xFFFFFF;
    viewport()->update();
}

int CListBoxEx::AddItem(const QString& text) {
    items_ << text;
    UpdateScrollRange();
    viewport()->update();
    return GetCount() - 1;
}

void CListBoxEx::DeleteString(int index) {
    if (index < 0 || index >= GetCount()) return;
    items_.removeAt(index);
    if (selected_ == index) selected_ = -1;
    else if (selected_ > index) --selected_;
    if (hovered_ >= GetCount()) hovered_ = -1;
    UpdateScrollRange();
    viewport()->update();
}

void CListBoxEx::ResetContent() {
    items_.clear();
    selected_ = hovered_ = -1;
    UpdateScrollRange();
    viewport()->update();
}

QString CListBoxEx::GetText(int index) const {
    return index >= 0 && index < GetCount() ? items_[index] : QString();
}

int CListBoxEx::TopIndex() const { return verticalScrollBar()->value(); }

void CListBoxEx::SetCurSel(int index) {
    if (index < -1 || index >= GetCount()) return;
    selected_ = index;
    if (index >= 0) {
        const int rows = std::max(1, viewport()->height() / itemHeight_);
        if (index < TopIndex()) verticalScrollBar()->setValue(index);
        else if (index >= TopIndex() + rows) verticalScrollBar()->setValue(index - rows + 1);
    }
    viewport()->update();
}

void CListBoxEx::SetCurrent(int index) {
    current_ = index;
    SetCurSel(index);
}

void CListBoxEx::UpdateScrollRange() {
    const int rows = std::max(1, viewport()->height() / std::max(1, itemHeight_));
    verticalScrollBar()->setRange(0, std::max(0, GetCount() - rows));
    verticalScrollBar()->setPageStep(rows);
}

QRect CListBoxEx::ItemRect(int index) const {
    return QRect(0, (index - TopIndex()) * itemHeight_, viewport()->width(), itemHeight_);
}

int CListBoxEx::ItemFromPoint(const QPoint& point, bool* outside) const {
    if (outside) *outside = true;
    if (items_.isEmpty()) return -1;
    int index = TopIndex() + (point.y() >= 0 ? point.y() / itemHeight_ : -1);
    const bool inside = point.y() >= 0 && point.x() >= 0 && point.x() < viewport()->width() &&
                        index < GetCount();
    index = std::clamp(index, 0, GetCount() - 1);
    if (outside) *outside = !inside;
    return index;
}

QImage CListBoxEx::Compose() const {
    const QSize size = viewport()->size().expandedTo(QSize(1, 1));
    QColor background = palette().color(QPalette::Base);
    if (!isEnabled()) background = palette().color(QPalette::Inactive, QPalette::Mid);
    else if (backgroundBrush_) background = ToQColor(*backgroundBrush_);
    QImage canvas = skin::WidgetCanvas(viewport(), size, background);
    QPainter p(&canvas);
    p.setFont(font_);
    const int top = TopIndex();
    for (int i = top; i < GetCount(); ++i) {
        const QRect item = ItemRect(i);
        if (item.top() >= size.height()) break;
        const QRect r = item.adjusted(0, 1, 0, -1);
        COLORREF text = normalTextColour_;
        if (i == selected_) {
            p.fillRect(r, Qt::black);
            QPen pen(ToQColor(outlineColour_));
            pen.setWidth(2);
            pen.setJoinStyle(Qt::MiterJoin);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(r).adjusted(1, 1, -1, -1));
            text = selectedTextColour_;
        } else {
            p.fillRect(r, Qt::black);
            if (backgroundBrush_) p.fillRect(r, ToQColor(*backgroundBrush_));
        }
        p.fillRect(QRect(r.left() + 20, r.bottom(), std::max(0, r.width() - 40), 1), ToQColor(kSeparator));
        QColor textColour = ToQColor(text);
        if (!isEnabled()) textColour = palette().color(QPalette::Dark);
        p.setPen(textColour);
        skin::DrawFormattedText(p, QRect(r.left() + 25, r.top(), std::max(0, r.width() - 25), r.height()),
                                items_[i],
                                skin::kTextVCenter | skin::kTextSingleLine | skin::kTextNoPrefix |
                                    skin::kTextEndEllipsis);
    }
    return canvas;
}

void CListBoxEx::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.drawImage(0, 0, Compose());
}

void CListBoxEx::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollRange();
}

// No keyboard navigation: only clicks select.
void CListBoxEx::keyPressEvent(QKeyEvent* e) { e->accept(); }
void CListBoxEx::keyReleaseEvent(QKeyEvent* e) { e->accept(); }

void CListBoxEx::wheelEvent(QWheelEvent* e) {
    const int delta = e->angleDelta().y();
    e->accept();
    if (delta == 0) return;
    verticalScrollBar()->setValue(verticalScrollBar()->value() + (delta > 0 ? -1 : 1));
}

void CListBoxEx::SelectAt(const QPoint& point) {
    bool outside = true;
    const int index = ItemFromPoint(point, &outside);
    if (!outside && index != selected_) {
        selected_ = index;
        viewport()->update();
    }
}

void CListBoxEx::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QPoint point = e->position().toPoint();
    platform::PostMessage(OwnerWindow(), kListPressMsg, static_cast<WPARAM>(ItemFromPoint(point)), 0);
    setFocus(Qt::MouseFocusReason);
    SelectAt(point);
}

void CListBoxEx::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const QPoint point = e->position().toPoint();
    SelectAt(point);
    platform::PostMessage(OwnerWindow(), kListDoubleClickMsg, static_cast<WPARAM>(ItemFromPoint(point)), 0);
}

void CListBoxEx::mouseMoveEvent(QMouseEvent* e) {
    trackingLeave_ = true;
    bool outside = true;
    const int index = ItemFromPoint(e->position().toPoint(), &outside);
    const int hovered = outside ? -1 : index;
    if (hovered != hovered_) {
        if (hovered_ >= 0) viewport()->update(ItemRect(hovered_));
        if (hovered >= 0) viewport()->update(ItemRect(hovered));
        hovered_ = hovered;
    }
}

bool CListBoxEx::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::Leave) trackingLeave_ = false;
    return QAbstractScrollArea::viewportEvent(e);
}

void CListBoxEx::changeEvent(QEvent* e) {
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) viewport()->update();
}

}  // namespace controls
