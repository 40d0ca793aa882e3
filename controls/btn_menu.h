#pragma once
// The skinned drop-down menu: a popup of the window that opens it (a
// submenu: of its parent menu), so the window system places it relative to
// that window and keeps it there. Its rows are CBitmapListBtn buttons cut
// from the menu's own pictures. It scrolls with a
// CSkinScrollBar when it has more entries than visible rows, opens a second
// level beside an entry, and posts the choice to its owner window:
//
//   1281 (choice), top level:  wParam = (row index << 16) | 0xFFFF,
//                              lParam = id << 16
//   1281 (choice), submenu:    wParam = (parent row << 16) | submenu row,
//                              lParam = (parent id << 16) | submenu id
//   21505 (double click):      wParam as the choice, lParam = id << 16
//
// The program keeps at most one top-level menu open: an opener closes the
// menu in the process-wide slot (CloseCurrent) before it opens a new one
// (Open), and closes it again when it handles the choice.
//
// As a popup the menu has the pointer and keyboard while it is shown: a
// press outside it or Escape dismisses it (the window system may dismiss it
// too). A dismissed menu stays in the slot, hidden, until the press that
// dismissed it has been handled, so that the owner, which closes the open
// menu on every click and command, still sees that this click closed a menu
// (a menu button acts as a toggle and does not open its menu again). It
// leaves the slot with that press's release, or, when the window system
// never delivers that release, as the next click begins: the next click
// always opens its menu.
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QString>
#include <QWidget>
#include <list>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "controls/control_support.h"

namespace controls {

class CBitmapListBtn;
class CSkinScrollBar;

// One entry of a menu.
struct BMPMENUINFO {
    static constexpr int kTextUnits = 260;  // UTF-16 units, terminator included
    QString text;
    bool hasSubmenu = false;
    bool submenuOpen = false;
    bool selectable = true;
    std::int32_t id = 0;
    std::int32_t icon = 0;
    // Entries of the second-level menu, owned by the entry.
    std::shared_ptr<std::list<BMPMENUINFO>> submenu;
};

// Builds a menu picture of `total` rows from one of `source.height()` rows
// by three-slice stretching with `slice` rows: the top slice stays at the
// top, the bottom slice ends the picture, and the middle is repeated in
// between (or, for a shorter picture, the top part is kept and the last
// slice ends it).
QImage StretchMenuPicture(const QImage& source, int total, int slice);

// Where a menu of `size` lies so that it stays inside `area`: at `position`
// (under the button it opens from) when it fits there; otherwise ending at
// `bottomWhenAbove` (the button's top) when it fits above, or else as low as
// the area lets it; moved left when it passes the area's right edge; never
// above or left of the area.
QRect PlaceMenu(const QPoint& position, const QSize& size, int bottomWhenAbove, const QRect& area);

class CBtnMenu : public QWidget {
    Q_OBJECT
public:
    // `owner` receives the notifications; 0 means the nearest window id of
    // `ownerWidget` and its ancestors. The window of `ownerWidget` is the
    // window the popup belongs to (its transient parent).
    explicit CBtnMenu(QWidget* ownerWidget, HWND owner = 0, int level = -1);
    ~CBtnMenu() override;

    // ---- The process-wide slot ----
    // Closes (and deletes) the menu in the slot, if any.
    static void CloseCurrent();
    // Closes the menu in the slot and puts a new one there.
    static CBtnMenu* Open(QWidget* ownerWidget, HWND owner = 0);
    static CBtnMenu* Current();

    HWND Handle() const { return hwnd_; }
    HWND Owner() const { return owner_; }
    int Level() const { return level_; }

    // Menu pictures (the mask only when its path is not empty); the
    // row-sized flag makes every row cut its pictures at (0, 0).
    void SetMenuPictures(const QString& normal, const QString& hover, const QString& pressed,
                         const QString& disabled, const QString& mask, bool rowSized);
    void SetMenuImages(const QImage& normal, const QImage& hover, const QImage& pressed,
                       const QImage& disabled, const QImage& mask, bool rowSized);
    // The pictures that a submenu of this menu loads.
    void SetSubmenuPictures(const QString& normal, const QString& hover, const QString& pressed,
                            const QString& disabled, const QString& mask, bool rowSized);
    void SetMargins(int left, int top);
    void SetVisibleRows(int rows);
    void SetRowText(int margin);
    void SetRowHeight(int height);
    // Row captions of 17 pixels instead of 18.
    void SetRowFontHeight();
    // The menu's top-left corner on the screen, usually the bottom-left
    // corner of the button it opens from.
    void SetPosition(int x, int y);
    // Where the menu ends when it does not fit below its position and opens
    // upwards: the top of the button it opens from (by default the position
    // itself).
    void SetBottomWhenAbove(int y);
    void SetScrollBarPicture(const QImage& skin);

    void AddItem(const QString& text, std::int32_t id, std::int32_t icon, bool selectable);
    void AddSubItem(int parentIndex, const QString& text, std::int32_t id, std::int32_t icon,
                    bool selectable);
    void SetItems(std::shared_ptr<std::list<BMPMENUINFO>> items);
    const std::list<BMPMENUINFO>& Items() const { return *items_; }

    // Builds the rows and the scrollbar and shows the menu.
    void Create();
    bool Created() const { return created_; }

    // First visible entry (clamped) and the rows' captions.
    void ScrollTo(int first);
    int FirstVisible() const { return firstVisible_; }
    int VisibleRows() const { return visibleRows_; }
    int RowHeight() const { return rowHeight_; }
    // Latches the row of `index` (-1 clears); with `scrollIntoView` an entry
    // outside the rows becomes the last visible row.
    void Highlight(int index, bool scrollIntoView = false);
    int Highlighted() const { return highlighted_; }

    // The rows, the scrollbar (null before Create) and the open submenu.
    const std::vector<CBitmapListBtn*>& Rows() const { return rows_; }
    CSkinScrollBar* ScrollBar() const { return scrollBar_; }
    CBtnMenu* ChildMenu() const { return child_; }
    // The menu picture as the window paints it.
    const QImage& Picture() const { return pictures_[0]; }

    // Follows the pointer at a screen point (what the rows report).
    void TrackPoint(const QPoint& screenPoint);
    // True once the user or the window system dismissed the shown menu.
    bool Dismissed() const { return dismissed_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;

private:
    platform::LRESULT OnMessage(std::uint32_t msg, WPARAM wParam, LPARAM lParam);
    const BMPMENUINFO* Entry(int index) const;
    BMPMENUINFO* Entry(int index);
    int RowOf(HWND button) const;
    void Choose(int row);
    void RowDoubleClicked(int row);
    void OnScroll(std::uint32_t code, int position);
    void OpenSubmenu(int index, int row);
    void CloseSubmenu();
    // Where the menu must stay: on X11 the screen that holds the button it
    // opens from; on Wayland, where the program knows only where things are
    // in its own windows (the compositor keeps those on the screen), the
    // window the menu belongs to.
    QRect PlacementArea() const;
    // The menu this submenu opened from; null for a top-level menu.
    CBtnMenu* ParentMenu() const;
    // Hands a pointer event outside this submenu to the row of the parent
    // menu under it; false when it is not over the parent menu.
    bool ForwardToParent(QMouseEvent* e);
    // Removes a dismissed menu from the slot once its press has been handled.
    void ForgetWhenHandled();

    HWND hwnd_ = 0;
    HWND owner_ = 0;
    int level_ = -1;
    std::shared_ptr<std::list<BMPMENUINFO>> items_;
    int visibleSetting_ = -1;
    int visibleRows_ = 0;
    int firstVisible_ = 0;
    int rowHeight_ = -1;
    int rowWidth_ = 0;
    int leftMargin_ = 0;
    int topMargin_ = 0;
    int rowCaptionMargin_ = 0;
    int rowFontHeight_ = 18;
    bool rowSized_ = false;
    QImage pictures_[4];  // normal, hover, pressed, disabled
    QImage mask_;
    QString subPaths_[5];
    bool subRowSized_ = false;
    QImage scrollSkin_;
    QPoint position_;
    std::optional<int> bottomWhenAbove_;
    int highlighted_ = -1;
    int openSubmenu_ = -1;  // entry whose submenu is open
    CBtnMenu* child_ = nullptr;
    std::vector<CBitmapListBtn*> rows_;
    CSkinScrollBar* scrollBar_ = nullptr;
    bool created_ = false;
    bool dismissed_ = false;
    QRegion outside_;           // left transparent: outside the mask
    QPointer<QWidget> forwarded_;  // what got the press handed to the parent menu
};

// Opens `owner`'s drop-down menu `name` at a screen point, under a button
// `anchorHeight` high that ends there: its pictures are
// "<name>_menu_normal.jpg" and "<name>_menu_over.jpg" of the menu folder,
// shaped by "<name>_menu.bmp" where there is one. The caller adds the
// entries and creates it.
CBtnMenu* OpenNamedMenu(QWidget* owner, HWND ownerHandle, std::string_view name, int rowHeight,
                                  QPoint at, int anchorHeight = 0);

}  // namespace controls
