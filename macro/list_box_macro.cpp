/*
 * Draws the macro editor's event list on top of COwnerDrawnList. rows_ holds each row's text and
 * icon kind. The base class lays the rows out, scrolls them, finds the row under a point and keeps
 * the selected_ and hovered_ indexes, and PaintRow draws one row at a time. A change to the number
 * of rows is followed by Layout, and a change inside a row by a viewport update, so the painted
 * rows always follow the vector. Clicks and arrow-key moves both end in Post, which tells the
 * owner window the chosen row.
 */
#include "macro/list_box_macro.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

#include "skin/skin.h"

namespace macro {

namespace {

constexpr QColor kBackground(8, 8, 8);
constexpr QColor kRow(30, 29, 27);
constexpr QColor kRowLit(0, 120, 220);
constexpr QColor kText(253, 253, 253);
// The icon's place in a row and the gap between icon and text.
constexpr int kIconLeft = 20;
constexpr int kIconTop = 8;
constexpr int kTextGap = 28;
constexpr int kTextTop = 6;

}  // namespace

// Maps the three event kinds one to one; the final None is reached only for a value outside those
// three.
RowKind RowKindOf(const MacroEvent& event) {
    switch (KindOf(event)) {
    case MacroEventKind::Delay: return RowKind::Delay;
    case MacroEventKind::Press: return RowKind::Press;
    case MacroEventKind::Release: return RowKind::Release;
    }
    return RowKind::None;
}

CListBoxMacro::CListBoxMacro(QWidget* parent) : COwnerDrawnList(parent, kItemHeight) {
    UseMacroListLook(Qt::StrongFocus);
    const std::pair<const char*, QImage*> icons[] = {
        {"Skins/icon_press.png", &press_}, {"Skins/icon_release.png", &release_}, {"Skins/icon_delay.png", &delay_}};
    // Paths are relative to the program's folder; PaintRow skips any icon that is still null
    // afterwards.
    for (const auto& [path, icon] : icons) skin::LoadAlphaImage(skin::ProgramPath(path), *icon);
    font_ = skin::SkinFont(16, 400);
}

void CListBoxMacro::Post(int row) {
    platform::PostMessage(OwnerWindow(), kEventClickedMsg, static_cast<controls::WPARAM>(row), 0);
}

int CListBoxMacro::Add(const QString& text, RowKind kind) { return Insert(Count(), text, kind); }

// The index is clamped, so Insert(99, ...) on 3 rows appends at index 3 and returns 3. A selection
// at or after the insertion point moves down one, so it stays on the same row; no selection (-1)
// stays -1.
int CListBoxMacro::Insert(int index, const QString& text, RowKind kind) {
    index = std::clamp(index, 0, Count());
    rows_.insert(rows_.begin() + index, Row{text, kind});
    if (selected_ >= index) ++selected_;
    Layout();
    return index;
}

// The row count is unchanged, so a repaint is enough and no Layout is needed.
void CListBoxMacro::SetRow(int index, const QString& text, RowKind kind) {
    if (index < 0 || index >= Count()) return;
    rows_[static_cast<std::size_t>(index)] = Row{text, kind};
    viewport()->update();
}

// With 5 rows, deleting index 4 selects 3, while deleting index 2 keeps 2, which is now the row
// that followed. Deleting the only row selects -1. Hover is cleared because every later index
// shifts.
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

void CListBoxMacro::SetIconSize(QSize size) {
    iconSize_ = size;
    viewport()->update();
}

const QImage& CListBoxMacro::Icon(RowKind kind) const {
    return kind == RowKind::Press ? press_ : kind == RowKind::Release ? release_ : delay_;
}

QColor CListBoxMacro::Background() const { return kBackground; }

// The row is filled with a 1-pixel gap above and below. The empty placeholder row gets only that
// fill, with no separator, icon or text. iconSize_ only decides whether icons are drawn and how
// far the text sits: with 16 x 16 the text starts 16 + 28 = 44 pixels from the row's left and 6
// below its top, and the icon itself is drawn at its own size.
void CListBoxMacro::PaintRow(QPainter& p, int i, const QRect& r) const {
    const Row& row = rows_[static_cast<std::size_t>(i)];
    const QRect inner = r.adjusted(0, 1, 0, -1);
    p.fillRect(inner, i == selected_ || i == hovered_ ? kRowLit : kRow);
    if (row.text.isEmpty()) return;
    DrawSeparator(p, inner);
    if (!iconSize_.isEmpty() && row.kind != RowKind::None) {
        const QImage& icon = Icon(row.kind);
        if (!icon.isNull()) p.drawImage(inner.left() + kIconLeft, inner.top() + kIconTop, icon);
    }
    const QRect textRect(QPoint(inner.left() + iconSize_.width() + kTextGap, inner.top() + kTextTop),
                         inner.bottomRight());
    // A disabled list draws its text in the palette's disabled colour instead of white.
    p.setPen(isEnabled() ? kText : palette().color(QPalette::Disabled, QPalette::Text));
    skin::DrawFormattedText(p, textRect, row.text,
                            skin::kTextWordBreak | skin::kTextSingleLine | skin::kTextNoPrefix |
                                skin::kTextEndEllipsis);
}

void CListBoxMacro::mouseMoveEvent(QMouseEvent* e) {
    // Repaints only when the pointer moves into another row, not on every move.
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

// Only the left button acts. A click below the last row selects nothing, but the owner is still
// told, with the negative row index as wParam.
void CListBoxMacro::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const int row = RowAt(e->position().toPoint());
    if (row >= 0) SetSelected(row);
    Post(row);
}

}  // namespace macro
