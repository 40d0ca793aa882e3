#pragma once
// The main window of the configuration program: a frameless, shaped dialog
// titled "Talvex Fennimo" that holds the user's settings in memory (the live
// copy every control edits and the saved copy that mirrors the files), shows
// the current profile on its pages, applies and resets, and answers the
// numbered messages of the device service.
//
// Everything modal that the window runs (warning boxes, file choosers, the
// preference dialog) and the start of the service go through Hooks, so tests
// drive the window without a user and without starting programs.
#include <QDateTime>
#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QString>

#include <array>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/control_support.h"
#include "mainwindow/file_dialogs.h"
#include "mainwindow/main_page.h"
#include "mainwindow/pages/page_support.h"
#include "mainwindow/profile_panel.h"
#include "mainwindow/settings_model.h"
#include "service/messages.h"
#include "skin/skin.h"
#include "store/settings.h"

class QTimer;

namespace controls {
class CBitmapBtn;
class CPngListBtn;
}  // namespace controls


namespace dialogs {
class CColorDlg;
class CSelProfileDlg;
class CSkinnedDialog;
class CPreference;
class CProgramsDlg;
}  // namespace dialogs

namespace mainwindow {

using controls::HWND;
using controls::LPARAM;
using controls::WPARAM;

// Message numbers the window answers. Those it exchanges with the service
// are the programs' shared contract (service/messages.h).
inline constexpr std::uint32_t kMsgApply = messages::kApply;              // 1279, to the service
inline constexpr std::uint32_t kMsgResetProfile = messages::kResetProfile;  // 1281, to the service
inline constexpr std::uint32_t kMsgReload = messages::kReload;            // 1285
inline constexpr std::uint32_t kMsgLevel = messages::kLevelChanged;       // 1286
inline constexpr std::uint32_t kMsgReload2 = msg::WM_USER + 263;          // 1287
inline constexpr std::uint32_t kMsgLiveProfile = messages::kLiveProfile;  // 1288
inline constexpr std::uint32_t kMsgCancel = msg::WM_USER + 297;           // 1321
inline constexpr std::uint32_t kMsgOnScreenDisplay = msg::WM_USER + 298;  // 1322
inline constexpr std::uint32_t kMsgDeviceGone = messages::kDeviceGone;   // 2325
inline constexpr std::uint32_t kMsgListOperation = msg::WM_USER + 501;    // 1525
inline constexpr std::uint32_t kMsgRepeatStart = controls::kButtonPressedMsg;  // 4024
inline constexpr std::uint32_t kMsgRepeatStop = controls::kButtonReleasedMsg;  // 4025
inline constexpr std::uint32_t kMsgPing = msg::WM_USER + 20;              // 1044
// From a second start of the program, which ends at once: bring this window
// back (out of the minimised state) and to the front.
inline constexpr std::uint32_t kMsgBringToFront = msg::WM_USER + 299;     // 1323
inline constexpr WPARAM kServiceEnding = messages::kServiceEnding;

inline constexpr const char* kWindowTitle = messages::kGamingTitle;
inline constexpr const char* kServiceTitle = messages::kServiceTitle;

// Timer ids.
inline constexpr int kTimerButtonRows = 4;
inline constexpr int kTimerProfiles = 5;
inline constexpr int kTimerRepeat = 10008;

// Slider ids 10000..10006 (the pages' sliders, page_support.h).
inline constexpr int kFirstSliderId = 10000;
inline constexpr int kSliderCount = 7;

// The background area of the window.
using skin::kBackgroundArea;
// What a page switch redraws.
inline constexpr QRect kPageArea(421, 155, 670, 450);

class WindowContext;
class WindowProfileOwner;

class CMzcfgDlg : public QDialog {
    Q_OBJECT
    friend class WindowContext;
    friend class WindowProfileOwner;

public:
    using FileDialog = mainwindow::FileDialog;
    struct Hooks {
        // Runs a warning box of `kind`; returns 1 (confirmed) or 2.
        std::function<int(QWidget* parent, int kind, const QString& detail)> warn;
        // Runs a file chooser; returns the chosen full path or "" when
        // cancelled. `folder` is where it starts.
        std::function<QString(QWidget* parent, FileDialog kind, const QString& folder)> chooseFile;
        // Runs the preference dialog (already set up); returns its result.
        std::function<int(dialogs::CPreference& dialog)> runPreference;
        // Runs the colour dialog (already set up); returns its result.
        std::function<int(dialogs::CColorDlg& dialog)> runColour;
        // Runs the macro or recoil editor (already prepared); returns its
        // result.
        std::function<int(dialogs::CSkinnedDialog& editor)> runEditor;
        // Runs the macro or recoil selection dialog (already set up); returns
        // its result.
        std::function<int(dialogs::CSelProfileDlg& dialog)> runSelect;
        // Runs the programs dialog (already set up); returns its result.
        std::function<int(dialogs::CProgramsDlg& dialog)> runPrograms;
        // Starts the device service program at `path`.
        std::function<void(const QString& path)> startService;
    };

    explicit CMzcfgDlg(QWidget* parent = nullptr, Hooks hooks = {});
    ~CMzcfgDlg() override;

    // ---- What the pages and the tests use ----
    HWND Handle() const { return hwnd_; }
    SettingsRecord& Live() { return model_.Live(); }
    const SettingsRecord& Saved() const { return model_.Saved(); }
    ProfileRecord& CurrentProfile() { return model_.CurrentProfile(); }
    const EntryLibrary& Library() const { return library_; }
    int CurrentPage() const { return currentPage_; }
    bool RenameInProgress() const { return profiles_ && profiles_->Renaming(); }
    ProfilePanel& Profiles() { return *profiles_; }
    // The page object of a page number (null for the empty page).
    CMainPage* Page(int number) const;
    bool TimerActive(int id) const;
    HWND RepeatCommand() const { return repeatCommand_; }
    const std::string& MainSettingsPath() const { return model_.FilePaths().main; }
    const std::string& MacroSettingsPath() const { return model_.FilePaths().macro; }
    const std::string& RecoilSettingsPath() const { return model_.FilePaths().recoil; }
    const QString& BackgroundInForce() const { return backgroundPath_; }
    int BuildRuns() const { return buildRuns_; }

    // The full-window pictures of a page (100001, 100002 or 100004), to cut
    // controls from. Until every picture is decoded, shortly after the first
    // frame, the Over and Disabled states of the main page stand in as its
    // Main picture and the other pages have none; the window then builds
    // again (Build with relayout) with all of them.
    const skin::ScreenTiles& PagePictures(int page) const;
    bool AllPicturesDecoded() const { return allPictures_; }
    // How many picture files the window's builds have decoded so far.
    int PictureDecodes() const { return pictureCache_.Decodes(); }
    // Decodes what is still missing (waiting for the workers) and rebuilds.
    void CompletePictures();


    // ---- The window's operations ----
    void ShowPage(int page);
    void RefreshCurrentProfile();
    void RefreshProfiles();
    void ReloadSettings(const std::string& path = {});
    // Writes the settings and tells the service; false (nothing sent, the
    // edits kept unsaved) when the settings file could not be written.
    bool ApplySettings();
    // True when the window holds edits that Apply would write: the
    // command line asks before it changes the files.
    bool HasUnappliedEdits();
    void ResetCurrentProfile();
    // Lets the user pick one of their macros or recoil patterns for button
    // `button` (0..7) of the current profile; true when the button now holds
    // it. Refused with warning 17 when four other buttons already carry a
    // macro or pattern.
    bool SelectEntry(ProfileKind kind, int button);
    bool SelectMacro(int button) { return SelectEntry(ProfileKind::Macro, button); }
    // Runs the colour dialog; true with the chosen colour when confirmed.
    bool ChooseColour(const QString& caption, std::uint32_t& colour);
    void CloseOpenMenu();
    // Re-selects the layout file of the live language and rebuilds.
    void ChangeLanguage();
    void RunPreference();
    // The programs dialog of the current profile; its list is written when
    // the user confirms.
    void EditPrograms();
    void ChooseBackground();
    void LoadBackground();
    // Restores the window and puts it in front of the others.
    void BringToFront();

    // Handles one numbered message, as every message to the window does.
    platform::LRESULT OnMessage(std::uint32_t msg, WPARAM wParam, LPARAM lParam);

    // The whole window as it paints now.
    QImage Compose();
    // Opens the user guide.
    // Opens the user guide; says where it is when nothing could open it.
    void OpenHelp();
    // An opening of the user guide has not yet ended.
    bool OpeningHelp() const { return helpOpenings_ > 0; }

    // The result the window ended with: 1 confirm, 2 cancel.
    static constexpr int kConfirm = 1;
    static constexpr int kCancel = 2;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent*) override;
    void reject() override;
    void accept() override;

private:
    // Controls by layout key (others find them by object name).
    controls::CBitmapBtn* MainButton(int key) const;
    void StartService();
    void BuildControls();
    // Builds again after a language change or once all pictures are there.
    void Reskin();
    // The screen pictures' file names: those of the first frame, or all.
    std::vector<std::string> ScreenNames(bool all) const;
    skin::ScreenTiles ScreenFromCache(std::string_view section);
    void WaitForPictures();
    void OnCommand(WPARAM wParam, HWND from);
    void OnSlider(int position, int id);
    void OnMenuResult(LPARAM value);
    void OnTimer(int id);
    void SetTimer(int id, int ms, bool singleShot = false);
    void KillTimer(int id);
    void SendToService(std::uint32_t msg);
    // Starts dragging the window with the left press `e`.
    void BeginDrag(QMouseEvent* e);
    struct BackgroundFile {
        QString path;
        QDateTime modified;
        qint64 size = -1;
        bool operator==(const BackgroundFile&) const = default;
    };
    BackgroundFile StatBackground() const;
    // True when the composed layer is of `file` as it is now.
    bool LayerShows(const BackgroundFile& file) const;
    // Starts decoding the background frame once.
    void StartFrame();
    // `ratio`: the layer's pixels per logical pixel (skin::PictureRatio).
    static QImage ComposeLayer(const QString& path, const QImage& frame, int ratio);
    void UpdateBackgroundLayer();
    // The page picture and the background layer in `area`, where `p` paints.
    void PaintBase(QPainter& p, const QRect& area);
    // PaintBase of one area of the window, as a picture of that area.
    QImage ComposeBase(const QRect& area);
    void PaintWindow(QPainter& p, const QRect& area);
    void RebuildControlBackgrounds();
    QString ChooseFile(FileDialog kind, const QString& folder);
    // Runs the warning box of `kind`; `detail` fills its "%s".
    int Warn(int kind, const QString& detail = {});

    Hooks hooks_;
    HWND hwnd_ = 0;
    int helpOpenings_ = 0;
    SettingsModel model_;
    EntryLibrary library_;
    int currentPage_ = kPageButtons;
    bool relayout_ = false;
    int buildRuns_ = 0;
    HWND repeatCommand_ = 0;

    // Pictures.
    skin::PictureCache pictureCache_;
    bool allPictures_ = false;
    skin::WindowSkin mouseSkin_;
    skin::ScreenTiles mousePictures_, sensiPictures_, lightPictures_;
    skin::TiledPicture pagePictures_[4];  // 100001, 100002, 100003 (never filled), 100004
    QImage knob_;
    QImage disabledKnob_;
    QString backgroundPath_;
    struct LayerCache {
        BackgroundFile file;
        QImage layer;  // background, frame and veil at the background area's size
    } layer_;
    std::future<LayerCache> pendingLayer_;  // the layer being composed on a worker
    std::shared_future<QImage> frame_;
    bool rebuild_ = true;
    FixedDrawings fixed_;

    // Controls.
    std::map<int, controls::CBitmapBtn*> mainButtons_;
    controls::CPngListBtn* preference_ = nullptr;
    std::map<int, QTimer*> timers_;
    CommandTable commands_;  // the frame controls

    std::unique_ptr<WindowProfileOwner> profileOwner_;
    std::unique_ptr<ProfilePanel> profiles_;
    std::unique_ptr<PageContext> context_;  // what the pages see of the window
    std::vector<std::unique_ptr<CMainPage>> pages_;
    std::unique_ptr<CListPanel> listPanel_;
    bool ended_ = false;
    bool painted_ = false;
    // A drag of the window that this program carries out (X11): from the
    // press on a free spot to its release.
    bool dragging_ = false;
    QPoint dragOffset_;
};

}  // namespace mainwindow
