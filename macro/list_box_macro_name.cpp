/*
 * Draws the main window's list of names. Each row owns a "more" child button on the viewport,
 * which Layout keeps at its row, and an assignment value that is shown through buttonLabels_. A
 * click on a button reaches OnMessage as WM_COMMAND, and PressMore then opens the shared CBtnMenu
 * popup for that row, remembering the row in menuRow_. The menu's choice comes back as
 * kMenuChoiceMsg and is forwarded to the owner with the remembered row. Row clicks toggle the
 * selection and hover, and close this list's menu.
 */
#include "macro/list_box_macro_name.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>

#include "controls/bitmap_btn.h"
#include "controls/btn_menu.h"
#include "skin/language.h"
#include "skin/skin.h"

namespace macro {

using controls::CBitmapBtn;
using controls::CBtnMenu;

namespace {

constexpr QColor kBackground(8, 8, 8);
constexpr QColor kOutline(1, 204, 236);
constexpr QColor kNumber(135, 135, 135);
// Room for the assignment number between the name and the "more" button.
constexpr int kNumberWidth = 40;
constexpr int kMoreRightMargin = 14;

}  // namespace

// The three pictures are loaded once and are given to every row's button.
CListBoxMacroName::CListBoxMacroName(QWidget* parent) : COwnerDrawnList(parent, kItemHeight) {
    UseMacroListLook(Qt::ClickFocus);
    skin::LoadPicture(skin::ProgramPath("Skins/btn_more_n.jpg"), moreNormal_);
    skin::LoadPicture(skin::ProgramPath("Skins/btn_more_o.jpg"), moreOver_);
    skin::LoadPicture(skin::ProgramPath("Skins/btn_more_p.jpg"), morePressed_);
}

CListBoxMacroName::~CListBoxMacroName() {
    // CBtnMenu keeps one current menu; it is closed here only when its owner is this list, so
    // another window's open menu is left alone.
    if (OwnMenuOpen()) CBtnMenu::CloseCurrent();
}

bool CListBoxMacroName::OwnMenuOpen() const {
    const CBtnMenu* menu = CBtnMenu::Current();
    return menu && menu->Owner() == Handle();
}

void CListBoxMacroName::Post(std::uint32_t msg, controls::WPARAM wParam, controls::LPARAM lParam) {
    platform::PostMessage(OwnerWindow(), msg, wParam, lParam);
}

// Each button is a child of the viewport, so it scrolls and clips with the rows. It starts hidden
// until Layout decides whether its row is in view, and falls back to 24 x 24, the same width MoreX
// assumes when the picture is missing.
int CListBoxMacroName::Add(const QString& name) {
    Row row;
    row.name = name;
    row.more = new CBitmapBtn(viewport());
    row.more->setObjectName(QStringLiteral("More"));
    row.more->resize(moreNormal_.isNull() ? QSize(24, 24) : skin::PictureSize(moreNormal_));
    // The normal picture is given again for the fourth state.
    row.more->SetStatePictures(moreNormal_, moreOver_, morePressed_, moreNormal_);
    row.more->hide();
    rows_.push_back(row);
    Layout();
    viewport()->update();
    return Count() - 1;
}

// The row owns its button, so the button is deleted with it. A selection past the new end moves to
// the last row: with 3 rows and row 2 selected, deleting row 2 selects 1. menuRow_ is cleared
// because the indexes shift, but an open menu stays open.
void CListBoxMacroName::Delete(int row) {
    if (row < 0 || row >= Count()) return;
    delete rows_[static_cast<std::size_t>(row)].more;
    rows_.erase(rows_.begin() + row);
    if (selected_ >= Count()) selected_ = Count() - 1;
    hovered_ = -1;
    menuRow_ = -1;
    Layout();
    viewport()->update();
}

void CListBoxMacroName::Clear() {
    for (Row& r : rows_) delete r.more;
    rows_.clear();
    hovered_ = selected_ = menuRow_ = -1;
    Layout();
    viewport()->update();
}

QString CListBoxMacroName::Text(int row) const {
    return row >= 0 && row < Count() ? rows_[static_cast<std::size_t>(row)].name : QString();
}

// Only that row's rectangle is repainted.
void CListBoxMacroName::SetAssignment(int row, int value) {
    if (row < 0 || row >= Count()) return;
    rows_[static_cast<std::size_t>(row)].assignment = value;
    viewport()->update(RowRect(row));
}

int CListBoxMacroName::Assignment(int row) const {
    return row >= 0 && row < Count() ? rows_[static_cast<std::size_t>(row)].assignment : -1;
}

void CListBoxMacroName::SetButtonLabel(int value, const QString& label) {
    // Value 0 and values of 8 or more are ignored, so entry 0 of buttonLabels_ is never replaced
    // or shown.
    if (value < 1 || value >= static_cast<int>(buttonLabels_.size())) return;
    buttonLabels_[static_cast<std::size_t>(value)] = label;
    viewport()->update();
}

// Assignment 3 shows "3" unless SetButtonLabel(3, ...) gave that value another label; 0, -1 and
// values above 7 show nothing.
QString CListBoxMacroName::AssignmentText(int row) const {
    const int value = Assignment(row);
    return value >= 1 && value < static_cast<int>(buttonLabels_.size()) ? buttonLabels_[static_cast<std::size_t>(value)]
                                                                         : QString();
}

CBitmapBtn* CListBoxMacroName::MoreButton(int row) const {
    return row >= 0 && row < Count() ? rows_[static_cast<std::size_t>(row)].more : nullptr;
}

// The button's left edge sits 14 pixels from the viewport's right: a viewport 300 wide with a
// 24-pixel picture gives 262.
int CListBoxMacroName::MoreX() const {
    const int width = moreNormal_.isNull() ? 24 : skin::PictureSize(moreNormal_).width();
    return viewport()->width() - width - kMoreRightMargin;
}

// After the base lays out the rows, each button is centred in its row: a row at top 41 with a
// 24-high button puts the button at y = 41 + 8 = 49. It is shown only while its row overlaps the
// viewport, and its hover look is set again from hovered_.
void CListBoxMacroName::Layout() {
    COwnerDrawnList::Layout();
    for (int i = 0; i < Count(); ++i) {
        CBitmapBtn* more = rows_[static_cast<std::size_t>(i)].more;
        const QRect r = RowRect(i);
        const bool shown = r.bottom() >= 0 && r.top() < viewport()->height();
        more->move(MoreX(), r.top() + (kItemHeight - more->height()) / 2);
        more->setVisible(shown);
        more->SetHover(i == hovered_);
    }
}

QColor CListBoxMacroName::Background() const { return kBackground; }

// The font of the language in force: the list outlives a language switch,
// and must look as it does after a restart in that language.
QFont CListBoxMacroName::RowFont() const { return skin::SkinFont(18, 400); }

// The selected row gets a 2-pixel outline inset by 2 on each side in place of the separator. With
// MoreX at 262 and a number to show, the name runs from 20 to 222, ends in an ellipsis if it does
// not fit, and the number is centred in 222..254. Without a number the name runs to 254. std::max
// keeps the width at 0 or more on a narrow list.
void CListBoxMacroName::PaintRow(QPainter& p, int i, const QRect& r) const {
    const Row& row = rows_[static_cast<std::size_t>(i)];
    const QRect inner = r.adjusted(0, 1, 0, -1);
    p.fillRect(inner, kBackground);
    if (i == selected_) {
        p.setPen(QPen(kOutline, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(r).adjusted(2, 1, -2, -1));
    } else {
        DrawSeparator(p, r);
    }
    const int moreX = MoreX();
    const QString number = AssignmentText(i);
    const int nameRight = !number.isEmpty() ? moreX - kNumberWidth : moreX - 8;
    const QRect nameRect(r.left() + 20, r.top(), std::max(0, nameRight - r.left() - 20), r.height());
    p.setPen(Qt::white);
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               p.fontMetrics().elidedText(row.name, Qt::ElideRight, nameRect.width()));
    if (!number.isEmpty()) {
        p.setPen(kNumber);
        p.drawText(QRect(nameRight, r.top(), kNumberWidth - 8, r.height()), Qt::AlignCenter, number);
    }
}

// Only the buttons of the old and the new hovered row change; MoreButton returns null for -1, so
// "no row" is simply skipped.
void CListBoxMacroName::SetHovered(int row) {
    if (row == hovered_) return;
    const int old = hovered_;
    hovered_ = row;
    for (int i : {old, row})
        if (CBitmapBtn* more = MoreButton(i)) more->SetHover(i == hovered_);
    viewport()->update();
}

void CListBoxMacroName::mouseMoveEvent(QMouseEvent* e) {
    SetHovered(RowAt(e->position().toPoint()));
    QAbstractScrollArea::mouseMoveEvent(e);
}

void CListBoxMacroName::leaveEvent(QEvent* e) {
    // The pointer may have moved onto the row's own "more" button.
    if (CBitmapBtn* more = MoreButton(hovered_); !(more && more->underMouse())) SetHovered(-1);
    QAbstractScrollArea::leaveEvent(e);
}

// Clicking the selected row again clears the selection and the hover; clicking another row selects
// it and lights it. The owner hears about the row in both cases. Clicks below the last row and
// other buttons are ignored.
void CListBoxMacroName::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const int row = RowAt(e->position().toPoint());
    if (row < 0) return;
    hovered_ = hovered_ == row ? -1 : row;
    selected_ = selected_ == row ? -1 : row;
    if (OwnMenuOpen()) CBtnMenu::CloseCurrent();
    menuRow_ = -1;
    // Layout runs again so every button's hover look matches the new hovered_.
    Layout();
    viewport()->update();
    Post(kNameClickedMsg, static_cast<controls::WPARAM>(row), 0);
}

void CListBoxMacroName::ArrowKeyChose(int row) { Post(kNameClickedMsg, static_cast<controls::WPARAM>(row), 0); }

// Opens the "Profile_Edit" menu just below the button, anchored 83 pixels left of its right edge,
// with edit, export and delete items whose texts are looked up by their ids.
void CListBoxMacroName::PressMore(int row) {
    if (OwnMenuOpen()) {
        // A press while the menu is open only closes it.
        CBtnMenu::CloseCurrent();
        menuRow_ = -1;
        return;
    }
    CBitmapBtn* more = MoreButton(row);
    if (!more) return;
    menuRow_ = row;
    const QPoint at = more->mapToGlobal(QPoint(more->width() - 83, more->height()));
    CBtnMenu* menu = controls::OpenNamedMenu(this, Handle(), "Profile_Edit", 25, at, more->height());
    for (int id : {kMenuEdit, kMenuExport, kMenuDelete})
        menu->AddItem(QString::fromStdString(skin::LookupFunctionText(static_cast<std::uint32_t>(id))), id, 0, true);
    menu->Create();
}

// WM_COMMAND carries the clicked button's handle in lParam, and the row is found by comparing it
// with each row's button. A menu choice carries its id in the high word of lParam. It is forwarded
// only for ids 0x70..0x7F and only while a row is remembered, and menuRow_ is cleared first, so a
// second choice for the same menu is dropped. Every message returns 0.
platform::LRESULT CListBoxMacroName::OnMessage(std::uint32_t msg, controls::WPARAM, controls::LPARAM lParam) {
    if (msg == controls::WM_COMMAND) {
        for (int i = 0; i < Count(); ++i) {
            if (rows_[static_cast<std::size_t>(i)].more->Handle() == static_cast<controls::HWND>(lParam)) {
                PressMore(i);
                break;
            }
        }
        return 0;
    }
    if (msg == controls::kMenuChoiceMsg) {
        if (OwnMenuOpen()) CBtnMenu::CloseCurrent();
        const auto id = static_cast<int>(controls::HighWord(static_cast<std::uintptr_t>(lParam)));
        const int row = menuRow_;
        menuRow_ = -1;
        if (id >= 0x70 && id <= 0x7F && row >= 0)
            Post(kListOperationMsg, static_cast<controls::WPARAM>(row), static_cast<controls::LPARAM>(id));
        return 0;
    }
    return 0;
}

}  // namespace macro
