#include "controls/btn_menu.h"

#include <QFileInfo>

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <utility>

#include "controls/bitmap_btn.h"
#include "controls/resource_bitmaps.h"
#include "controls/skin_scrollbar.h"
#include "skin/skin.h"

namespace controls {

namespace {

QPointer<CBtnMenu> g_current;
// Set while a menu hands on the press that dismissed it: whatever that
// press closes is deleted once the press has been handled.
int g_pressesHandedOn = 0;

// Deletes a menu now, or once the press being handed on has been handled.
void DeleteMenu(QWidget* menu) {
    if (!menu) return;
    if (g_pressesHandedOn > 0) {
        menu->hide();
        menu->deleteLater();
    } else {
        delete menu;
    }
}

constexpr int kScrollBarWidth = 12;
constexpr COLORREF kSelectableText = 0xFFFFFF;
constexpr COLORREF kGreyText = 0x808080;

// Copies `rows` (logical) rows of `src` starting at `from` to `dst` at `to`.
void CopyRows(QPainter& p, const QImage& src, int from, int to, int rows) {
    if (rows <= 0) return;
    const int width = skin::PictureSize(src).width();
    skin::DrawPicturePart(p, QRect(0, to, width, rows), src, QRect(0, from, width, rows));
}

HWND OwnerOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (HWND h = WindowHandleOf(w)) return h;
    }
    return 0;
}

// Runs `then` once the press being handled is over: after the next mouse
// button release anywhere in the program has been delivered, or, should that
// release never come, before the next press from the window system is.
// (A window manager may take the release for itself when the popup that had
// the pointer lets go of it in the middle of the click; the next click
// must then find nothing left of this one.)
class AfterRelease : public QObject {
public:
    // `then` learns whether it runs inside the filter, before the new press.
    AfterRelease(QObject* parent, std::function<void(bool)> then) : QObject(parent), then_(std::move(then)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (!then_) return false;
        if (e->type() == QEvent::MouseButtonRelease) {
            // Queued: the release reaches its receiver first.
            QTimer::singleShot(0, parent(), [then = std::exchange(then_, {})] { then(false); });
            deleteLater();
        } else if ((e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) &&
                   e->spontaneous() && watched->isWindowType()) {
            // A new click begins (the press handed on to the window that
            // opened the menu is not spontaneous): at once, so that it is
            // handled as a click with no menu open.
            std::exchange(then_, {})(true);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void(bool)> then_;
};

// Delivers a copy of `e` to `target`, at the same screen position.
void SendMouseCopy(QWidget* target, const QMouseEvent* e) {
    QMouseEvent copy(e->type(), target->mapFromGlobal(e->globalPosition()), e->globalPosition(), e->button(),
                     e->buttons(), e->modifiers());
    QCoreApplication::sendEvent(target, &copy);
}

QString Truncated(const QString& text) {
    // The entry's text field holds 259 UTF-16 units and the terminator.
    return text.size() < BMPMENUINFO::kTextUnits ? text : text.left(BMPMENUINFO::kTextUnits - 1);
}

}  // namespace

QImage StretchMenuPicture(const QImage& source, int total, int slice) {
    if (source.isNull() || total <= 0) return QImage();
    const int h = skin::PictureSize(source).height();
    if (total == h) return source;
    // Rows are logical: a double-size picture stretches to a double-size one.
    const qreal ratio = source.devicePixelRatio();
    QImage out(source.width(), qRound(total * ratio), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (total > h) {
        // Keep at least one row in the middle to repeat, even for a picture
        // only one slice high: its edges stay at the ends.
        const int s = std::max(0, std::min(slice, (h - 1) / 2));
        const int middle = h - 2 * s;
        CopyRows(p, source, 0, 0, s);
        for (int y = s; y < total - s; y += middle) CopyRows(p, source, s, y, std::min(middle, total - s - y));
        CopyRows(p, source, h - s, total - s, s);
    } else if (total >= slice && slice > 0) {
        CopyRows(p, source, 0, 0, total - slice);
        CopyRows(p, source, h - slice, total - slice, slice);
    } else {
        const int top = total / 2;
        CopyRows(p, source, 0, 0, top);
        CopyRows(p, source, h - (total - top), top, total - top);
    }
    return out;
}

CBtnMenu::CBtnMenu(QWidget* ownerWidget, HWND owner, int level)
    : QWidget(ownerWidget ? ownerWidget->window() : nullptr, Qt::Popup | Qt::FramelessWindowHint),
      owner_(owner ? owner : OwnerOf(ownerWidget)),
      level_(level),
      items_(std::make_shared<std::list<BMPMENUINFO>>()) {
    // Moves outside the rows reach the menu too (a submenu hands them to
    // the menu it opened from).
    setMouseTracking(true);
    hwnd_ = AttachWindowHandle(this, [this](std::uint32_t m, WPARAM w, LPARAM l) { return OnMessage(m, w, l); });
}

CBtnMenu::~CBtnMenu() {
    CloseSubmenu();
}

void CBtnMenu::CloseCurrent() {
    QWidget* menu = g_current.data();
    g_current = nullptr;
    DeleteMenu(menu);
}

CBtnMenu* CBtnMenu::Open(QWidget* ownerWidget, HWND owner) {
    CloseCurrent();
    g_current = new CBtnMenu(ownerWidget, owner);
    return g_current.data();
}

CBtnMenu* CBtnMenu::Current() { return g_current.data(); }

void CBtnMenu::SetMenuPictures(const QString& normal, const QString& hover, const QString& pressed,
                               const QString& disabled, const QString& mask, bool rowSized) {
    QImage images[4];
    const QString* paths[4] = {&normal, &hover, &pressed, &disabled};
    for (int i = 0; i < 4; ++i) skin::LoadPicture(*paths[i], images[i]);
    QImage maskImage;
    if (!mask.isEmpty()) skin::LoadPicture(mask, maskImage);
    SetMenuImages(images[0], images[1], images[2], images[3], maskImage, rowSized);
}

void CBtnMenu::SetMenuImages(const QImage& normal, const QImage& hover, const QImage& pressed,
                             const QImage& disabled, const QImage& mask, bool rowSized) {
    pictures_[0] = normal;
    pictures_[1] = hover;
    pictures_[2] = pressed;
    pictures_[3] = disabled;
    mask_ = mask;
    rowSized_ = rowSized;
}

void CBtnMenu::SetSubmenuPictures(const QString& normal, const QString& hover, const QString& pressed,
                                  const QString& disabled, const QString& mask, bool rowSized) {
    subPaths_[0] = normal;
    subPaths_[1] = hover;
    subPaths_[2] = pressed;
    subPaths_[3] = disabled;
    subPaths_[4] = mask;
    subRowSized_ = rowSized;
}

void CBtnMenu::SetMargins(int left, int top) {
    leftMargin_ = left;
    topMargin_ = top;
}

void CBtnMenu::SetVisibleRows(int rows) { visibleSetting_ = rows; }
void CBtnMenu::SetRowText(int margin) { rowCaptionMargin_ = margin; }
void CBtnMenu::SetRowHeight(int height) { rowHeight_ = height; }
void CBtnMenu::SetRowFontHeight() { rowFontHeight_ = 17; }
void CBtnMenu::SetPosition(int x, int y) { position_ = QPoint(x, y); }
void CBtnMenu::SetBottomWhenAbove(int y) { bottomWhenAbove_ = y; }
void CBtnMenu::SetScrollBarPicture(const QImage& skin) { scrollSkin_ = skin; }

void CBtnMenu::AddItem(const QString& text, std::int32_t id, std::int32_t icon, bool selectable) {
    BMPMENUINFO entry;
    entry.text = Truncated(text);
    entry.id = id;
    entry.icon = icon;
    entry.selectable = selectable;
    items_->push_back(std::move(entry));
}

void CBtnMenu::AddSubItem(int parentIndex, const QString& text, std::int32_t id, std::int32_t icon,
                          bool selectable) {
    BMPMENUINFO* parent = Entry(parentIndex);
    if (!parent) return;
    if (!parent->submenu) parent->submenu = std::make_shared<std::list<BMPMENUINFO>>();
    parent->hasSubmenu = true;
    BMPMENUINFO entry;
    entry.text = Truncated(text);
    entry.id = id;
    entry.icon = icon;
    entry.selectable = selectable;
    parent->submenu->push_back(std::move(entry));
}

void CBtnMenu::SetItems(std::shared_ptr<std::list<BMPMENUINFO>> items) {
    items_ = items ? std::move(items) : std::make_shared<std::list<BMPMENUINFO>>();
}

const BMPMENUINFO* CBtnMenu::Entry(int index) const {
    if (index < 0 || index >= static_cast<int>(items_->size())) return nullptr;
    return &*std::next(items_->begin(), index);
}

BMPMENUINFO* CBtnMenu::Entry(int index) {
    if (index < 0 || index >= static_cast<int>(items_->size())) return nullptr;
    return &*std::next(items_->begin(), index);
}

void CBtnMenu::Create() {
    if (created_) return;
    const int w = skin::PictureSize(pictures_[0]).width();
    const int h = skin::PictureSize(pictures_[0]).height();
    const int count = static_cast<int>(items_->size());
    rowWidth_ = w - 2 * leftMargin_;
    if (rowHeight_ < 0) rowHeight_ = h;
    visibleRows_ = visibleSetting_ < 0 ? count : std::min(visibleSetting_, count);
    const int total = visibleRows_ * rowHeight_ + topMargin_;
    if (total != h && h > 0) {
        for (QImage& picture : pictures_) picture = StretchMenuPicture(picture, total, rowHeight_);
    }
    const bool scrolling = count > visibleRows_;
    const int rowWidth = rowWidth_ - (scrolling ? kScrollBarWidth : 0);

    for (int i = 0; i < visibleRows_; ++i) {
        auto* row = new CBitmapListBtn(this);
        row->SetOwnerWindow(hwnd_);
        const QRect rect(leftMargin_, topMargin_ + i * rowHeight_, rowWidth, rowHeight_);
        row->setGeometry(rect);
        row->SetStateImages(pictures_[0], pictures_[1], pictures_[2], pictures_[3],
                            rowSized_ ? QRect(0, 0, rowWidth, rowHeight_) : rect);
        row->SetTextAlign(CBitmapBtn::kAlignLeft);
        row->SetFontHeight(rowFontHeight_);
        rows_.push_back(row);
    }

    // The position is on the screen; the popup keeps it relative to the
    // window that opened it.
    const QSize extent(std::max(w, 1), std::max(total, 1));
    setGeometry(PlaceMenu(position_, extent, bottomWhenAbove_.value_or(position_.y()), PlacementArea()));
    if (!mask_.isNull()) {
        const QImage mask = StretchMenuPicture(mask_, total, rowHeight_);
        if (const auto region = skin::RegionFromMask(mask); region && !region->isEmpty()) {
            // Where the mask only limits input, the pixels outside it
            // show the shape.
            skin::PrepareShapedWindow(this);
            setMask(*region);
            outside_ = skin::OutsideShape(*region, size());
        }
    }

    scrollBar_ = new CSkinScrollBar(this);
    scrollBar_->SetOwnerWindow(hwnd_);
    scrollBar_->setGeometry(w - kScrollBarWidth, topMargin_, kScrollBarWidth, visibleRows_ * rowHeight_);
    scrollBar_->SetSkin(scrollSkin_.isNull() ? ResourceBitmap(kScrollBarSkinBitmap) : scrollSkin_);
    scrollBar_->SetScrollRange(0, std::max(0, count - 1));
    scrollBar_->SetPageSize(visibleRows_);
    scrollBar_->setVisible(scrolling);

    if (!outside_.isEmpty()) skin::ClipChildrenToShape(this, mask());

    created_ = true;
    ScrollTo(firstVisible_);
    show();
}

void CBtnMenu::ScrollTo(int first) {
    const int count = static_cast<int>(items_->size());
    firstVisible_ = std::clamp(first, 0, std::max(0, count - visibleRows_));
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        CBitmapListBtn* row = rows_[i];
        const BMPMENUINFO* entry = Entry(firstVisible_ + i);
        const QString text = entry ? entry->text : QString();
        row->setVisible(!text.isEmpty());
        row->SetRowCaption(text, rowCaptionMargin_);
        if (entry && entry->hasSubmenu) row->SetRowPicture(kSubmenuArrowBitmap, row->width() - 19, 7);
        else row->SetRowPicture(entry ? entry->icon : 0, 0, 2);
        // A row keeps its caption colour under the pointer and when pressed.
        const COLORREF colour = entry && entry->selectable ? kSelectableText : kGreyText;
        row->SetTextColours(colour, colour);
    }
    if (scrollBar_) scrollBar_->SetScrollPos(firstVisible_);
    Highlight(highlighted_);
}

void CBtnMenu::Highlight(int index, bool scrollIntoView) {
    const int count = static_cast<int>(items_->size());
    if (index >= count || index < -1) return;
    for (CBitmapListBtn* row : rows_) {
        if (row->IsLatched()) row->SetLatched(false);
    }
    highlighted_ = index;
    if (index < 0) return;
    const bool visible = index >= firstVisible_ && index < firstVisible_ + visibleRows_;
    if (!visible && scrollIntoView) {
        ScrollTo(index - visibleRows_ + 1);  // re-applies the highlight
        return;
    }
    if (visible && index - firstVisible_ < static_cast<int>(rows_.size()))
        rows_[index - firstVisible_]->SetLatched(true);
}

int CBtnMenu::RowOf(HWND button) const {
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        if (rows_[i]->Handle() == button) return i;
    }
    return -1;
}

void CBtnMenu::Choose(int row) {
    if (row < 0) return;
    const int index = firstVisible_ + row;
    const BMPMENUINFO* entry = Entry(index);
    if (!entry || !entry->selectable || entry->hasSubmenu) return;
    Highlight(index);
    platform::PostMessage(owner_, kMenuChoiceMsg,
                          MakeWParam(static_cast<std::uint32_t>(level_), static_cast<std::uint32_t>(index)),
                          MakeLParam32(static_cast<std::uint32_t>(entry->id) << 16));
}

void CBtnMenu::RowDoubleClicked(int row) {
    if (row < 0) return;
    const int index = firstVisible_ + row;
    const BMPMENUINFO* entry = Entry(index);
    if (!entry || !entry->selectable || entry->hasSubmenu) return;
    platform::PostMessage(owner_, kMenuDoubleClickMsg,
                          MakeWParam(static_cast<std::uint32_t>(level_), static_cast<std::uint32_t>(index)),
                          MakeLParam32(static_cast<std::uint32_t>(entry->id) << 16));
}

void CBtnMenu::OnScroll(std::uint32_t code, int position) {
    const int count = static_cast<int>(items_->size());
    switch (code) {
        case SB_LINEUP: ScrollTo(firstVisible_ - 1); break;
        case SB_LINEDOWN: ScrollTo(firstVisible_ + 1); break;
        case SB_PAGEUP: ScrollTo(firstVisible_ - visibleRows_); break;
        case SB_PAGEDOWN: ScrollTo(firstVisible_ + visibleRows_); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: ScrollTo(position); break;
        case SB_TOP: ScrollTo(0); break;
        case SB_BOTTOM: ScrollTo(count); break;
        default: break;
    }
}

platform::LRESULT CBtnMenu::OnMessage(std::uint32_t msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_COMMAND: {
            const int row = RowOf(static_cast<HWND>(lParam));
            if (HighWord(wParam) == BN_CLICKED) Choose(row);
            else if (HighWord(wParam) == BN_DOUBLECLICKED) RowDoubleClicked(row);
            return 0;
        }
        case WM_VSCROLL:
            OnScroll(LowWord(wParam), static_cast<int>(HighWord(wParam)));
            return 0;
        case WM_MOUSEMOVE: {
            const auto x = static_cast<std::int16_t>(LowWord(static_cast<std::uintptr_t>(lParam)));
            const auto y = static_cast<std::int16_t>(HighWord(static_cast<std::uintptr_t>(lParam)));
            TrackPoint(QPoint(x, y));
            return 0;
        }
        case kMenuChoiceMsg: {
            // A choice in the submenu: tell the owner which parent row and
            // which entry of its submenu.
            const int parentRow = static_cast<int>(LowWord(wParam));
            const std::uint32_t subIndex = HighWord(wParam);
            const std::uint32_t subId = HighWord(static_cast<std::uintptr_t>(lParam));
            const BMPMENUINFO* parent = Entry(parentRow);
            if (!parent) return 0;
            platform::PostMessage(owner_, kMenuChoiceMsg, MakeWParam(subIndex, static_cast<std::uint32_t>(parentRow)),
                                  MakeLParam32((static_cast<std::uint32_t>(parent->id) << 16) | subId));
            return 0;
        }
        default:
            return 0;
    }
}

QRect PlaceMenu(const QPoint& position, const QSize& size, int bottomWhenAbove, const QRect& area) {
    QRect placed(position, size);
    if (placed.bottom() > area.bottom()) {
        if (bottomWhenAbove - size.height() >= area.top()) placed.moveBottom(bottomWhenAbove - 1);
        else placed.moveBottom(area.bottom());
    }
    if (placed.right() > area.right()) placed.moveRight(area.right());
    if (placed.top() < area.top()) placed.moveTop(area.top());
    if (placed.left() < area.left()) placed.moveLeft(area.left());
    return placed;
}

QRect CBtnMenu::PlacementArea() const {
    constexpr QRect kAnywhere(-(1 << 15), -(1 << 15), 1 << 16, 1 << 16);
    if (skin::WaylandWindows()) {
        // A submenu belongs to the window of the menu it opens from.
        const QWidget* w = parentWidget();
        while (w && w->windowType() == Qt::Popup) w = w->parentWidget();
        return w ? w->window()->frameGeometry() : kAnywhere;
    }
    // The button lies just above the position.
    const QPoint button(position_.x(), bottomWhenAbove_.value_or(position_.y()) - 1);
    QScreen* s = QGuiApplication::screenAt(button);
    if (!s && parentWidget()) s = parentWidget()->screen();
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->geometry() : kAnywhere;
}

void CBtnMenu::TrackPoint(const QPoint& screenPoint) {
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        CBitmapListBtn* row = rows_[i];
        if (!row->isVisible()) continue;
        const QRect rect(row->mapToGlobal(QPoint(0, 0)), row->size());
        if (!rect.contains(screenPoint)) continue;
        const int index = firstVisible_ + i;
        if (openSubmenu_ >= 0 && openSubmenu_ != index) CloseSubmenu();
        const BMPMENUINFO* entry = Entry(index);
        if (entry && entry->hasSubmenu && !entry->submenuOpen) OpenSubmenu(index, i);
    }
    if (child_ && openSubmenu_ >= 0) {
        const int row = openSubmenu_ - firstVisible_;
        QRect rowRect;
        if (row >= 0 && row < static_cast<int>(rows_.size()))
            rowRect = QRect(rows_[row]->mapToGlobal(QPoint(0, 0)), rows_[row]->size());
        if (!child_->geometry().contains(screenPoint) && !rowRect.contains(screenPoint)) CloseSubmenu();
    }
}

void CBtnMenu::OpenSubmenu(int index, int row) {
    BMPMENUINFO* entry = Entry(index);
    if (!entry) return;
    entry->submenuOpen = true;
    openSubmenu_ = index;
    child_ = new CBtnMenu(this, hwnd_, index);
    child_->SetMenuPictures(subPaths_[0], subPaths_[1], subPaths_[2], subPaths_[3], subPaths_[4], subRowSized_);
    child_->SetSubmenuPictures(subPaths_[0], subPaths_[1], subPaths_[2], subPaths_[3], subPaths_[4],
                               subRowSized_);
    child_->SetMargins(leftMargin_, topMargin_);
    child_->SetVisibleRows(visibleSetting_);
    child_->SetRowText(rowCaptionMargin_);
    child_->SetRowHeight(rowHeight_);
    child_->SetScrollBarPicture(scrollSkin_);
    child_->SetItems(entry->submenu);

    const int pictureWidth = skin::PictureSize(pictures_[1]).width();
    const int childWidth = skin::PictureSize(child_->Picture()).width();
    int x = geometry().x() + pictureWidth;
    const int y = rows_[row]->mapToGlobal(QPoint(0, 0)).y();
    const QRect area = PlacementArea();
    if (x + childWidth > area.x() + area.width()) x = x - childWidth - pictureWidth;
    child_->SetPosition(x, y);
    // Where it does not fit below, its last row lies level with the row it
    // opens from, so that the pointer still reaches it straight across.
    child_->SetBottomWhenAbove(y + rowHeight_);
    child_->Create();
}

void CBtnMenu::CloseSubmenu() {
    if (child_) {
        DeleteMenu(child_);
        child_ = nullptr;
    }
    if (BMPMENUINFO* entry = Entry(openSubmenu_)) entry->submenuOpen = false;
    openSubmenu_ = -1;
}

void CBtnMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, pictures_[0]);
    skin::ClearOutsideShape(p, outside_);
}

CBtnMenu* CBtnMenu::ParentMenu() const {
    return level_ >= 0 ? qobject_cast<CBtnMenu*>(parentWidget()) : nullptr;
}

void CBtnMenu::closeEvent(QCloseEvent* e) {
    // Only the user (a press outside, Escape) and the window system close
    // a menu this way; its owner deletes it.
    QWidget::closeEvent(e);
    if (!e->isAccepted() || dismissed_) return;
    dismissed_ = true;
    if (CBtnMenu* parent = ParentMenu()) {
        const QPointer<CBtnMenu> self(this);
        QTimer::singleShot(0, parent, [parent, self] {
            if (self && parent->child_ == self) parent->CloseSubmenu();
        });
        return;
    }
    if (g_current == this) ForgetWhenHandled();
}

void CBtnMenu::ForgetWhenHandled() {
    const QPointer<CBtnMenu> self(this);
    const auto forget = [self](bool inFilter) {
        if (!self || g_current != self || !self->dismissed_) return;
        if (!inFilter) {
            CloseCurrent();
            return;
        }
        // Inside the filter this menu owns: out of the slot now, deleted
        // once the filter has returned.
        g_current = nullptr;
        self->deleteLater();
    };
    // A press dismissed it: the owner handles that press (and its click)
    // as one that closed the open menu.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) new AfterRelease(this, forget);
    else QTimer::singleShot(0, this, [forget] { forget(false); });
}

bool CBtnMenu::ForwardToParent(QMouseEvent* e) {
    CBtnMenu* parent = ParentMenu();
    const QPoint global = e->globalPosition().toPoint();
    if (!parent || !parent->geometry().contains(global)) return false;
    e->accept();
    forwarded_ = parent->childAt(parent->mapFromGlobal(global));
    if (forwarded_) SendMouseCopy(forwarded_, e);
    return true;
}

void CBtnMenu::mousePressEvent(QMouseEvent* e) {
    if (rect().contains(e->position().toPoint())) {
        QWidget::mousePressEvent(e);
        return;
    }
    // A press on the menu this submenu opened from goes to its row there.
    if (ForwardToParent(e)) return;
    // Anywhere else the menu is dismissed, with the menus it opened from.
    e->accept();
    CBtnMenu* top = this;
    for (CBtnMenu* m = this; m; m = m->ParentMenu()) {
        top = m;
        // The press is handed on below, the same way on every platform;
        // Qt would replay it only where it could grab the pointer.
        m->setAttribute(Qt::WA_NoMouseReplay);
        m->close();
    }
    // The press goes on to what it was aimed at in the window that opened
    // the menu, which closes its menu on every click and command: a click on
    // another control acts, and a click on the menu's own button only
    // closes the menu (the button is a toggle).
    QWidget* opener = top->parentWidget() ? top->parentWidget()->window() : nullptr;
    QWindow* window = opener ? opener->windowHandle() : nullptr;
    QWidget* target = QApplication::widgetAt(e->globalPosition().toPoint());
    if (!window || !target || target->window() != opener) return;
    // Through the window, so that the release that follows finds the
    // widget that took the press.
    const QPointF at = window->mapFromGlobal(e->globalPosition());
    QMouseEvent press(e->type(), at, at, e->globalPosition(), e->button(), e->buttons(), e->modifiers());
    ++g_pressesHandedOn;
    QCoreApplication::sendEvent(window, &press);
    --g_pressesHandedOn;
}

void CBtnMenu::mouseReleaseEvent(QMouseEvent* e) {
    // The release of a press handed to the parent menu follows it there.
    if (QPointer<QWidget> target = std::exchange(forwarded_, nullptr)) {
        e->accept();
        SendMouseCopy(target, e);
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

void CBtnMenu::mouseMoveEvent(QMouseEvent* e) {
    QWidget::mouseMoveEvent(e);
    if (rect().contains(e->position().toPoint())) return;
    // While a submenu is open it has the pointer; the menu it opened from
    // still follows it, to open another row's submenu or close this one.
    if (CBtnMenu* parent = ParentMenu()) {
        const QPoint global = e->globalPosition().toPoint();
        platform::PostMessage(parent->Handle(), WM_MOUSEMOVE, 0, MakeLParam(global.x(), global.y()));
    }
}

CBtnMenu* OpenNamedMenu(QWidget* owner, HWND ownerHandle, std::string_view name, int rowHeight,
                                  QPoint at, int anchorHeight) {
    CBtnMenu* menu = CBtnMenu::Open(owner, ownerHandle);
    const std::string base = "Skins/Menu/" + std::string(name);
    const QString normal = skin::ProgramPath(base + "_menu_normal.jpg");
    const QString over = skin::ProgramPath(base + "_menu_over.jpg");
    const QString shape = skin::ProgramPath(base + "_menu.bmp");
    menu->SetMenuPictures(normal, over, over, normal, QFileInfo::exists(shape) ? shape : QString(), false);
    menu->SetRowHeight(rowHeight);
    menu->SetPosition(at.x(), at.y());
    menu->SetBottomWhenAbove(at.y() - anchorHeight);
    return menu;
}

}  // namespace controls
