#pragma once
// What the main window expects of each page and of the list panel. A page
// object is made during the first control build and lives as long as the
// window; the window shows and hides it in ShowPage, refreshes it in
// RefreshCurrentProfile and offers it every command, menu result and timer
// tick that the window itself does not handle.
#include <QPainter>
#include <QRect>
#include <memory>
#include <vector>

#include "controls/control_support.h"
#include "skin/skin.h"
#include "store/settings.h"

class QWidget;

namespace mainwindow {

class ProfileLibrary;

inline constexpr int kPageButtons = 100001;
inline constexpr int kPagePerformance = 100002;
inline constexpr int kPageEmpty = 100003;
inline constexpr int kPageLighting = 100004;

// What a page or the list panel may use of the main window, and nothing
// more: the settings (the current profile is what pages show and edit), the
// macro and recoil names, the full-window pictures to cut controls from, the
// window that owns their controls and receives their messages, a repaint of
// an area, and the warning box.
class PageContext {
public:
    virtual ~PageContext() = default;
    virtual SettingsRecord& Live() = 0;
    virtual ProfileRecord& CurrentProfile() = 0;
    virtual const ProfileLibrary& Library() const = 0;
    // The full-window pictures of a page (100001, 100002, 100004).
    virtual const skin::ScreenTiles& PagePictures(int page) const = 0;
    // The parent of the page's controls, and the window id they report to.
    virtual QWidget* Owner() = 0;
    virtual controls::HWND OwnerHandle() const = 0;
    virtual void Repaint(const QRect& area) = 0;
    // Runs the warning box of `kind`; 1 when confirmed.
    virtual int Warn(int kind) = 0;
};

class CMainPage {
public:
    virtual ~CMainPage() = default;
    // The page number this object draws and edits.
    virtual int PageNumber() const = 0;
    // Creates (first run) or moves (later runs) the page's controls.
    virtual void Build(bool relayout) = 0;
    // Shows or hides the page's controls; runs in every ShowPage.
    virtual void Show(bool visible) = 0;
    // Shows the current profile on the page's controls.
    virtual void Refresh() = 0;
    // A command from one of the page's controls; true when it was one.
    virtual bool OnCommand(controls::HWND /*from*/, std::uint32_t /*code*/) { return false; }
    // A drop-down menu result whose item number the page owns.
    virtual bool OnMenu(std::uint32_t /*item*/, controls::LPARAM /*value*/) { return false; }
    // The page's own drawings over the composed window picture.
    virtual void Paint(QPainter& /*painter*/) {}
    // Timer ticks of the window (4: pointer tracking, 40001: key release).
    virtual void OnTimer(int /*id*/) {}
    // A press on the window at a client point, before the drag starts.
    virtual void OnLeftButtonDown(const QPoint& /*point*/) {}
    virtual void OnMouseMove(const QPoint& /*point*/) {}
};

// The macro and recoil lists under the profiles.
class CListPanel {
public:
    virtual ~CListPanel() = default;
    virtual void Build(bool relayout) = 0;
    // Reads both lists from their files again.
    virtual void Reload() = 0;
    virtual void Refresh() = 0;
    // A list operation (112..127) on the list whose tab is shown.
    virtual void Operation(int operation, int index) = 0;
    // The selected index of the shown list (-1 when none).
    virtual int SelectedIndex() const = 0;
    // Writes the macro settings file from the lists in memory.
    virtual void SaveMacroFile() = 0;
    virtual bool OnCommand(controls::HWND /*from*/, std::uint32_t /*code*/) { return false; }
};

// The pages and the list panel of the window; made during the first build.
// Pages that do not exist yet are simply absent: the window then shows an
// empty page area for them.
std::vector<std::unique_ptr<CMainPage>> CreatePages(PageContext& context);
std::unique_ptr<CListPanel> CreateListPanel(PageContext& context);

}  // namespace mainwindow
