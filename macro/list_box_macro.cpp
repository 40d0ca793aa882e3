#include "macro/list_box_macro.h"
#include "macro/list_keys.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

#include "skin/skin.h"

namespace macro {

namespace {

constexpr QColor kBackground(8, 8, 8);
constexpr QColor kRow(30, 29, 27);
constexpr QColor kRowLit(0, 120, 220);
constexpr QColor kText(253, 253, 253);
constexpr QColor kSeparator(26, 26, 26);
// The icon's place in a row and the gap between icon and text.
constexpr int kIconLeft = 20;
constexpr int kIconTop = 8;
constexpr int kTextGap = 28;
constexpr int kTextTop = 6;

}  // namespace

RowKind RowKindOf(const MacroEvent& event) {
    switch (KindOf(event)) {
    case MacroEventKind::Delay: return RowKind::Delay;
    case MacroEventKind::Press: return RowKind::Press;
    case MacroEventKind::Release: return RowKind::Release;
    }
    return RowKind::None;
}

CListBoxMacro::CListBoxMacro(QWidget* parent) : QAbstractScrollArea(parent) {
    hwnd_ = controls::AttachWindowHandle(this, [](std::uint32_t, controls::WPARAM, controls::LPARAM) {
        return platform::LRESULT{0};
    });
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical{background:#080808;width:8px;margin:0}"
        "QScrollBar::handle:vertical{background:#3a3a3a;border-radius:4px;min-height:20px}"
        "QScrollBar::add-line,QScrollBar::sub-line{height:0}"
        "QScrollBar::add-page,QScrollBar::sub-page{background:none}"));
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { viewport()->update(); });
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    skin::LoadAlphaImage(skin::ProgramPath("Skins/icon_press.png"), press_);
    skin::LoadAlphaImage(skin::ProgramPath("Skins/icon_release.png"), release_);
    skin::LoadAlphaImage(skin::ProgramPath("Skins/icon_delay.png"), delay_);
    font_ = skin::SkinFont(16, 400);
}

controls::HWND CListBoxMacro::OwnerWindow() const { return owner_ ? owner_ : controls::ParentWindowHandle(this); }

void CListBoxMacro::Post(int row) {
    platform::PostMessage(OwnerWindow(), kEventClickedMsg, static_cast<controls::WPARAM>(row), 0);
}

int CListBoxMacro::Add(const QString& text, RowKind kind) { return Insert(Count(), text, kind); }

int CListBoxMacro::Insert(int index, const QString& text, RowKind kind) {
    index = std::clamp(index, 0, Count());
    rows_.insert(rows_.begin() + index, Row{text, kind});
    if (selected_ >= index) ++selected_;
    Layout();
    return index;
}

void CListBoxMacro::SetRow(int index, const QString& text, RowKind kind) {
    if (index < 0 || index >= Count()) return;
    rows_[static_cast<std::size_t>(index)] = Row{text, kind};
    viewport()->update();
}

void CListBoxMacro::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    const bool last = index == Count() - 1;
    rows_.erase(rows_.begin() + index);
    hovered_ = -1;
    Layout();
    SetSelected(last ? index - 1 : index);
}

void CListBoxMacro::Clear() {
    rows_.clear();
    hovered_ = selected_ = -1;
    Layout();
}

QString CListBoxMacro::Text(int row) const {
    return row >= 0 && row < Count() ? rows_[static_cast<std::size_t>(row)].text : QString();
}

RowKind CListBoxMacro::Kind(int row) const {
    return row >= 0 && row < Count() ? rows_[static_cast<std::size_t>(row)].kind : RowKind::None;
}

void CListBoxMacro::SetSelected(int row) {
    selected_ = row >= 0 && row < Count() ? row : -1;
    if (selected_ >= 0) {
        QScrollBar* bar = verticalScrollBar();
        const int visible = std::max(1, viewport()->height() / kItemHeight);
        if (selected_ < bar->value()) bar->setValue(selected_);
        else if (selected_ >= bar->value() + visible) bar->setValue(selected_ - visible + 1);
    }
    viewport()->update();
}

void CListBoxMacro::SetIconSize(QSize size) {
    iconSize_ = size;
    viewport()->update();
}

QRect CListBoxMacro::RowRect(int row) const {
    return QRect(0, (row - verticalScrollBar()->value()) * kItemHeight, viewport()->width(), kItemHeight);
}

int CListBoxMacro::RowAt(const QPoint& p) const {
    if (p.y() < 0 || p.x() < 0 || p.x() >= viewport()->width()) return -1;
    const int row = verticalScrollBar()->value() + p.y() / kItemHeight;
    return row < Count() ? row : -1;
}

void CListBoxMacro::Layout() {
    const int visible = std::max(0, viewport()->height() / kItemHeight);
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, Count() - visible));
    bar->setPageStep(std::max(1, visible));
    viewport()->update();
}

void CListBoxMacro::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    Layout();
}

void CListBoxMacro::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange) viewport()->update();
    QAbstractScrollArea::changeEvent(e);
}

bool CListBoxMacro::viewportEvent(QEvent* e) {
    if (e->type() == QEvent::Paint) {
        QPainter p(viewport());
        PaintRows(p);
        return true;
    }
    return QAbstractScrollArea::viewportEvent(e);
}

const QImage& CListBoxMacro::Icon(RowKind kind) const {
    return kind == RowKind::Press ? press_ : kind == RowKind::Release ? release_ : delay_;
}

void CListBoxMacro::PaintRows(QPainter& p) const {
    p.fillRect(viewport()->rect(), kBackground);
    p.setFont(font_);
    const QColor text = isEnabled() ? kText : palette().color(QPalette::Disabled, QPalette::Text);
    for (int i = 0; i < Count(); ++i) {
        const QRect r = RowRect(i);
        if (r.bottom() < 0 || r.top() >= viewport()->height()) continue;
        const Row& row = rows_[static_cast<std::size_t>(i)];
        const QRect inner = r.adjusted(0, 1, 0, -1);
        p.fillRect(inner, i == selected_ || i == hovered_ ? kRowLit : kRow);
        if (row.text.isEmpty()) continue;
        p.setPen(kSeparator);
        p.drawLine(inner.left() + 20, inner.bottom(), inner.right() - 20, inner.bottom());
        if (!iconSize_.isEmpty() && row.kind != RowKind::None) {
            const QImage& icon = Icon(row.kind);
            if (!icon.isNull()) p.drawImage(inner.left() + kIconLeft, inner.top() + kIconTop, icon);
        }
        const QRect textRect(QPoint(inner.left() + iconSize_.width() + kTextGap, inner.top() + kTextTop),
                             inner.bottomRight());
        p.setPen(text);
        skin::DrawFormattedText(p, textRect, row.text,
                                skin::kTextWordBreak | skin::kTextSingleLine | skin::kTextNoPrefix |
                                    skin::kTextEndEllipsis);
    }
}

QImage CListBoxMacro::Compose() const {
    QImage out(size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(kBackground);
    const_cast<CListBoxMacro*>(this)->render(&out);
    return out;
}

void CListBoxMacro::mouseMoveEvent(QMouseEvent* e) {
    const int row = RowAt(e->position().toPoint());
    if (row != hovered_) {
        hovered_ = row;
        viewport()->update();
    }
    QAbstractScrollArea::mouseMoveEvent(e);
}

void CListBoxMacro::leaveEvent(QEvent* e) {
    hovered_ = -1;
    viewport()->update();
    QAbstractScrollArea::leaveEvent(e);
}

void CListBoxMacro::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const int row = RowAt(e->position().toPoint());
    if (row >= 0) SetSelected(row);
    Post(row);
}

void CListBoxMacro::keyPressEvent(QKeyEvent* e) {
    if (IsListArrowKey(e->key())) return;  // acted on at the release
    QAbstractScrollArea::keyPressEvent(e);
}

void CListBoxMacro::keyReleaseEvent(QKeyEvent* e) {
    if (e->isAutoRepeat() || !IsListArrowKey(e->key())) {
        QAbstractScrollArea::keyReleaseEvent(e);
        return;
    }
    const std::optional<int> row = ArrowKeyRow(e->key(), selected_, Count());
    if (!row) return;
    SetSelected(*row);
    Post(*row);
}

void CListBoxMacro::wheelEvent(QWheelEvent* e) {
    QAbstractScrollArea::wheelEvent(e);
    viewport()->update();
}

}  // namespace macro
