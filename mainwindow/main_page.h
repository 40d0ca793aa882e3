#pragma once
// What the main window expects of each page and of the list panel. A page
// object is made during the first control build and lives as long as the
// window; the window shows and hides it in ShowPage and refreshes it in
// RefreshCurrentProfile. The commands, slider moves, menu choices and button
// repeats of a page's controls reach the page itself, at a message handle of
// its own (ControlMessages, page_support.h).
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "controls/control_support.h"
#include "mainwindow/file_dialogs.h"
#include "skin/skin.h"
#include "store/macro_files.h"
#include "store/settings.h"

class QDialog;
class QWidget;

namespace mainwindow {

class EntryLibrary;
class SettingsModel;

inline constexpr int kPageButtons = 100001;
inline constexpr int kPagePerformance = 100002;
inline constexpr int kPageEmpty = 100003;
inline constexpr int kPageLighting = 100004;

// The background area of the window (the picture of the user's, under the
// frame), where the editors show that picture too.
using skin::kBackgroundArea;

// What every part of the main window (its frame, a page, a panel) asks of
// the window before it handles a message of its controls.
class PartHost {
public:
    virtual ~PartHost() = default;
    // `handle` is one of the window's: a menu reporting there is the
    // window's menu.
    virtual void AddPart(controls::HWND handle) = 0;
    // Closes the window's open menu, whichever part opened it; true when one
    // was open.
    virtual bool CloseOpenMenu() = 0;
    // A click on any control ends a profile rename, keeping the name typed.
    virtual void EndRename() = 0;
};

// What a page or the list panel may use of the main window, and nothing
// more: the settings (the current profile is what pages show and edit), the
// macro and recoil names, the full-window pictures to cut controls from, the
// window that their controls sit on, a repaint of an area, the modal boxes,
// and the two window actions that the lighting page's buttons start.
class PageContext : public PartHost {
public:
    virtual ~PageContext() = default;
    virtual SettingsRecord& Live() = 0;
    // The record as the files hold it (taken at load and apply).
    virtual const SettingsRecord& Saved() const = 0;
    virtual ProfileRecord& CurrentProfile() = 0;
    virtual EntryLibrary& Library() = 0;
    // The model the records belong to, with its operations.
    virtual SettingsModel& Model() = 0;
    virtual int CurrentPage() const = 0;
    // The full-window pictures of a page (100001, 100002, 100004).
    virtual const skin::ScreenTiles& PagePictures(int page) const = 0;
    // The composed window (page picture and background layer) under `area`,
    // for controls that draw on what lies beneath them.
    virtual QImage Background(const QRect& area) = 0;
    // The sliders' knob, and that of a slider that takes no input.
    virtual const QImage& Knob() const = 0;
    virtual const QImage& DisabledKnob() const = 0;
    // The parent of the page's controls.
    virtual QWidget* Owner() = 0;
    virtual void Repaint(const QRect& area) = 0;
    // Runs the warning box of `kind`; 1 when confirmed.
    virtual int Warn(int kind) = 0;
    // Runs a file chooser starting in `folder`; "" when cancelled.
    virtual QString ChooseFile(FileDialog kind, const QString& folder) = 0;
    // The colour of the window's own picture (controls included) at a point.
    virtual std::uint32_t PixelAt(const QPoint& point) = 0;
    // Runs a modal dialog (already set up) over the window; returns its
    // result.
    virtual int RunDialog(QDialog& dialog) = 0;
    // Lets the user pick a macro or recoil pattern entry for button
    // `button` of the current profile; true when the button now holds it.
    virtual bool SelectEntry(ProfileKind kind, int button) = 0;
    // Shows the macro and recoil lists again (names and assignments).
    virtual void RefreshLists() = 0;
    // Shows the current macro and recoil names on the buttons page's rows.
    virtual void RefreshButtonLabels() = 0;
    // Asks and resets the current profile; chooses the background picture.
    virtual void ResetProfile() = 0;
    virtual void ChooseBackground() = 0;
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
    // The mouse reports that profile `profile` now uses level `level`.
    virtual void OnLevelReport(int /*profile*/, int /*level*/) {}
    // The composed window changed (background, language): controls that
    // draw what lies beneath them take it again.
    virtual void RebuildBackgrounds() {}
    // The page's fixed pictures and texts and its own drawings over the
    // composed window picture.
    virtual void Paint(QPainter& /*painter*/) {}
    // Stores what the user is still typing, before the settings are applied.
    virtual void Commit() {}
    // A press on the window at a client point, before the drag starts.
    // `menuWasOpen`: the press closed an open menu (and opens none).
    virtual void OnLeftButtonDown(const QPoint& /*point*/, bool /*menuWasOpen*/) {}
    virtual void OnMouseMove(const QPoint& /*point*/) {}
};

// The macro and recoil lists under the profiles, with their tabs and
// operation buttons.
class CListPanel {
public:
    virtual ~CListPanel() = default;
    virtual void Build(bool relayout) = 0;
    // Shows both lists again from the library.
    virtual void Refresh() = 0;
    // A list operation (112..127) on the list whose tab is shown.
    virtual void Operation(int operation, int index) = 0;
    // The selected index of the shown list (-1 when none).
    virtual int SelectedIndex() const = 0;
    // True while the macro list (not the recoil list) is shown.
    virtual bool MacroListShown() const = 0;
};

// The pages and the list panel of the window; made during the first build.
// Pages that do not exist yet are simply absent: the window then shows an
// empty page area for them.
std::vector<std::unique_ptr<CMainPage>> CreatePages(PageContext& context);
std::unique_ptr<CListPanel> CreateListPanel(PageContext& context);

}  // namespace mainwindow
