#include "mainwindow/mzcfg_dlg.h"

#include <QApplication>
#include <QIcon>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <filesystem>

#include "controls/bitmap_btn.h"
#include "controls/btn_menu.h"
#include "controls/slider.h"
#include "dialogs/dialog_support.h"
#include "dialogs/preference.h"
#include "dialogs/programs_dlg.h"
#include "dialogs/warn_dlg.h"
#include "macro/dlg_macro_set.h"
#include "macro/sel_macro_dlg.h"
#include "recoil/sel_pressure_gun_dlg.h"
#include "mainwindow/layout_keys.h"
#include "mainwindow/open_document.h"
#include "mainwindow/outcome_warnings.h"
#include "mainwindow/placing.h"
#include "mainwindow/profile_ops.h"
#include "platform/fonts/font_config.h"
#include "platform/memory/memory.h"
#include "platform/paths/paths.h"
#include "platform/process/process.h"
#include "platform/log/log.h"

namespace mainwindow {

using controls::CBitmapBtn;
using controls::CBtnMenu;
using controls::CPngListBtn;
using dialogs::FromStoreText;
using dialogs::ToStoreText;

namespace {

constexpr int kWarnReset = 19;
constexpr int kWarnNoHelp = 24;

// Frame buttons of "MAIN" and whether they show their entry's text.
struct FrameButton {
    int key;
    bool caption;
};
constexpr std::array<FrameButton, 10> kFrameButtons = {{
    {layout::kTitle, true},      {layout::kMinimise, false},      {layout::kClose, false},
    {layout::kTabButtons, true}, {layout::kTabPerformance, true}, {layout::kTabEmpty, true},
    {layout::kTabLighting, true}, {layout::kOk, true},            {layout::kApply, true},
    {layout::kCancel, true},
}};

constexpr std::array<std::pair<int, int>, 4> kTabs = {{
    {layout::kTabButtons, kPageButtons},
    {layout::kTabPerformance, kPagePerformance},
    {layout::kTabEmpty, kPageEmpty},
    {layout::kTabLighting, kPageLighting}}};

}  // namespace

// The window as its pages see it.
class WindowContext final : public PageContext {
public:
    explicit WindowContext(CMzcfgDlg& window) : window_(window) {}
    SettingsRecord& Live() override { return window_.Live(); }
    const SettingsRecord& Saved() const override { return window_.Saved(); }
    ProfileRecord& CurrentProfile() override { return window_.CurrentProfile(); }
    EntryLibrary& Library() override { return window_.library_; }
    SettingsModel& Model() override { return window_.model_; }
    int CurrentPage() const override { return window_.CurrentPage(); }
    const skin::ScreenTiles& PagePictures(int page) const override { return window_.PagePictures(page); }
    QImage Background(const QRect& area) override { return window_.ComposeBase(area); }
    const QImage& Knob() const override { return window_.knob_; }
    const QImage& DisabledKnob() const override { return window_.disabledKnob_; }
    QWidget* Owner() override { return &window_; }
    void Repaint(const QRect& area) override { window_.update(area); }
    std::uint32_t PixelAt(const QPoint& point) override {
        // What the user sees there: the window's picture with its controls.
        const QImage pixel = window_.grab(QRect(point, QSize(1, 1))).toImage();
        if (pixel.isNull()) return 0;
        const QRgb c = pixel.pixel(0, 0);
        return controls::RGB(qRed(c), qGreen(c), qBlue(c));
    }
    int Warn(int kind) override { return window_.Warn(kind); }
    QString ChooseFile(FileDialog kind, const QString& folder) override { return window_.ChooseFile(kind, folder); }
    int RunDialog(QDialog& dialog) override { return window_.RunDialog(dialog); }
    bool SelectEntry(ProfileKind kind, int button) override { return window_.SelectEntry(kind, button); }
    void RefreshLists() override {
        if (window_.listPanel_) window_.listPanel_->Refresh();
    }
    void RefreshButtonLabels() override {
        if (CMainPage* buttons = window_.Page(kPageButtons)) buttons->Refresh();
    }
    void ResetProfile() override { window_.ResetCurrentProfile(); }
    void ChooseBackground() override { window_.ChooseBackground(); }
    void AddPart(controls::HWND handle) override { window_.parts_.push_back(handle); }
    bool CloseOpenMenu() override { return window_.CloseOpenMenu(); }
    void EndRename() override {
        if (window_.profiles_) window_.profiles_->EndRename(true);
    }

private:
    CMzcfgDlg& window_;
};

// The window as its profile panel sees it.
class WindowProfileOwner final : public ProfilePanel::Owner {
public:
    explicit WindowProfileOwner(CMzcfgDlg& window) : window_(window) {}
    int Warn(int kind) override { return window_.Warn(kind); }
    QString ChooseFile(FileDialog kind, const QString& folder) override { return window_.ChooseFile(kind, folder); }
    void ProfilesChanged() override { window_.RefreshProfiles(); }
    void SettingsFileChanged() override {
        window_.ReloadSettings();
        window_.RefreshProfiles();
    }
    void EditPrograms() override { window_.EditPrograms(); }

private:
    CMzcfgDlg& window_;
};

CMzcfgDlg::CMzcfgDlg(QWidget* parent, Hooks hooks)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint), hooks_(std::move(hooks)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // The pages follow the pointer with no button held (the level colour
    // boxes' hover frame).
    setMouseTracking(true);
    // ... and learn when it leaves the window, which no move reports.
    installEventFilter(this);
    // The window is shaped (its rounded corners): where the mask only
    // limits input, the corners are see-through pixels.
    skin::PrepareShapedWindow(this);
    setWindowTitle(QString::fromLatin1(messages::kGamingTitle));

    // Creation: the service first, so that it is starting while the window
    // builds itself.
    StartService();
    QDir::setCurrent(QString::fromStdString(platform::ProgramFolder()));
    hwnd_ = platform::RegisterWindow(messages::kGamingTitle, this, [this](std::uint32_t m, WPARAM w, LPARAM l) {
        return OnMessage(m, w, l);
    });
    controls::SetWindowHandle(this, hwnd_);
    context_ = std::make_unique<WindowContext>(*this);
    frameControls_ = std::make_unique<ControlMessages>(*context_);

    // Initialisation.
    currentPage_ = kPageButtons;
    model_ = SettingsModel({platform::MainSettingsPath(), platform::MacroSettingsPath(), platform::RecoilSettingsPath()});
    ReloadSettings();
    BuildControls();
    RefreshProfiles();
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

CMzcfgDlg::~CMzcfgDlg() {
    CloseOpenMenu();
    for (auto& [id, timer] : timers_) timer->stop();
}

// ---- Start-up -----------------------------------------------------------------

void CMzcfgDlg::StartService() {
    if (platform::FindWindow(messages::kServiceTitle) != 0) return;
    const QString path = QString::fromStdString(platform::ProgramFolder() + "hid");
    if (hooks_.startService) hooks_.startService(path);
    else QProcess::startDetached(path, {});
}

void CMzcfgDlg::OpenHelp() {
    const QString path = QFileInfo(skin::ProgramPath("Help/Help.pdf")).absoluteFilePath();
    ++helpOpenings_;
    OpenDocument(
        this, path,
        [this, path](const QString& reason) {
            platform::log::Warning("the user guide " + path.toStdString() + " was not opened: " + reason.toStdString());
            Warn(kWarnNoHelp, QDir::toNativeSeparators(path));
        },
        [this] { --helpOpenings_; });
}

// ---- Settings -------------------------------------------------------------------

void CMzcfgDlg::ReloadSettings(const std::string& path) {
    model_.Reload(path);
    library_.Reload(model_.FilePaths().macro, model_.FilePaths().recoil);
    if (listPanel_) listPanel_->Refresh();
}

bool CMzcfgDlg::ApplySettings() {
    for (auto& p : pages_) p->Commit();
    // The macro and recoil files need no writing here: every change to the
    // lists is written when it is made.
    if (!model_.Apply().LogIfFailed(model_.FilePaths().main)) {
        // The service would apply the file as it was: tell it nothing, keep
        // the edits unsaved in the window, and say so.
        platform::log::Warning("nothing was applied");
        Warn(kWarnNotSaved);
        return false;
    }
    SendToService(messages::kApply);
    return true;
}

bool CMzcfgDlg::HasUnappliedEdits() {
    // A colour still being typed is an edit too.
    for (auto& p : pages_) p->Commit();
    if (!model_.Dirty()) return false;
    // Showing the profiles names the unnamed ones in the live record; that
    // alone is no edit of the user's.
    SettingsRecord named = model_.Saved();
    profiles::FillDefaultNames(named, ToStoreText(ProfilePanel::ProfileWord()));
    return !(named == model_.Live());
}

void CMzcfgDlg::SendToService(std::uint32_t message) {
    if (platform::FindWindow(messages::kServiceTitle) == 0) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    platform::SendMessage(messages::kServiceTitle, message, 0, 0);
    QApplication::restoreOverrideCursor();
}

void CMzcfgDlg::ResetCurrentProfile() {
    if (Warn(kWarnReset) != dialogs::CWarnDlg::kConfirmed) return;
    profiles::ResetCurrentProfile(model_.Live(), ToStoreText(ProfilePanel::ProfileWord()));
    profiles_->SetMenuCaption();
    RefreshCurrentProfile();
    model_.Live().backgroundPicture.fill(u'\0');
    LoadBackground();
    SendToService(messages::kResetProfile);
}

// ---- Building -------------------------------------------------------------------

CBitmapBtn* CMzcfgDlg::MainButton(int key) const {
    const auto it = mainButtons_.find(key);
    return it == mainButtons_.end() ? nullptr : it->second;
}

CMainPage* CMzcfgDlg::Page(int number) const {
    for (const auto& p : pages_)
        if (p->PageNumber() == number) return p.get();
    return nullptr;
}

std::vector<std::string> CMzcfgDlg::ScreenNames(bool all) const {
    const auto mouse = skin::ScreenPictureNames("MOUSESCREEN");
    std::vector<std::string> names = {mouse[skin::kScreenMain], mouse[skin::kScreenDown]};
    if (!all) return names;
    names.push_back(mouse[skin::kScreenOver]);
    names.push_back(mouse[skin::kScreenDisabled]);
    for (const char* section : {"SENSISCREEN", "LIGHTSCREEN"})
        for (const std::string& name : skin::ScreenPictureNames(section)) names.push_back(name);
    return names;
}

skin::ScreenTiles CMzcfgDlg::ScreenFromCache(std::string_view section) {
    const auto names = skin::ScreenPictureNames(section);
    skin::ScreenTiles p;
    p.main = pictureCache_.Get(names[skin::kScreenMain]);
    p.down = pictureCache_.Get(names[skin::kScreenDown]);
    // Until the rest is decoded, the states nobody sees yet show Main.
    p.over = allPictures_ ? pictureCache_.Get(names[skin::kScreenOver]) : p.main;
    p.disabled = allPictures_ ? pictureCache_.Get(names[skin::kScreenDisabled]) : p.main;
    return p;
}

void CMzcfgDlg::BuildControls() {
    if (!relayout_) skin::SelectLanguage(model_.Live().languageId);
    // Decoding the full-window pictures is most of the start-up time. The
    // first frame needs only the main page's Main picture and its Down
    // picture (the latched tab and profile); the others are decoded once
    // that frame is on screen (CompletePictures), and the controls are cut
    // again from them. They decode on worker threads while this one reads
    // the window's mask.
    pictureCache_.Prefetch(ScreenNames(allPictures_),
                           allPictures_ ? skin::PictureCache::Keep::Tiles : skin::PictureCache::Keep::Whole);
    // Meanwhile this thread does what needs none of them: the fixed
    // pictures, and the skin font (the font database and the face behind
    // every text), which the first control would otherwise load only once
    // the pictures are in.
    if (knob_.isNull()) skin::LoadAlphaImage(skin::ProgramPath("skins/ball.png"), knob_);
    if (disabledKnob_.isNull()) skin::LoadAlphaImage(skin::ProgramPath("skins/ball_disabled.png"), disabledKnob_);
    if (!allPictures_) {
        // The configuration loading since the program started must be in,
        // or the toolkit would load its own copy alongside.
        platform::FinishLoadingFontConfiguration();
        (void)QFontMetrics(skin::SkinFont(12)).height();
    }
    mouseSkin_.Begin(
        this,
        [this] {
            mousePictures_ = ScreenFromCache("MOUSESCREEN");
            return mousePictures_.main.size();
        },
        "MOUSESCREEN");
    // The background layer is composed on a worker while this thread builds
    // the controls.
    if (!relayout_) LoadBackground();
    const skin::ScreenTiles& mouse = mousePictures_;
    sensiPictures_ = allPictures_ ? ScreenFromCache("SENSISCREEN") : skin::ScreenTiles{};
    lightPictures_ = allPictures_ ? ScreenFromCache("LIGHTSCREEN") : skin::ScreenTiles{};
    pagePictures_[0] = mouse.main;
    pagePictures_[1] = sensiPictures_.main;
    pagePictures_[3] = lightPictures_.main;

    for (const FrameButton& f : kFrameButtons) {
        CBitmapBtn*& button = mainButtons_[f.key];
        PlaceImageButton(this, button, layout::kMain, std::to_string(f.key), mouse, f.caption);
        if (f.key == layout::kTitle) {
            // The title reads on from the logo beside it.
            button->SetFontHeight(21);
            button->SetTextAlign(CBitmapBtn::kAlignLeft);
        }
    }
    {
        QWidget* widget = preference_;
        const skin::ControlFactory make = [](QWidget* p) -> QWidget* { return new CPngListBtn(p); };
        skin::PlacePictureButtonImpl(this, widget, layout::kMain, std::to_string(layout::kPreferences), make,
                                     [](QWidget* w) -> skin::StateImages& { return static_cast<CPngListBtn*>(w)->StatePictures(); });
        preference_ = static_cast<CPngListBtn*>(widget);
    }
    for (const auto& [key, page] : kTabs) {
        frameControls_->Set(MainButton(key), [this, page = page](std::uint32_t, bool) {
            if (page != currentPage_) ShowPage(page);
        });
    }
    frameControls_->Set(MainButton(layout::kClose), [this](std::uint32_t, bool) { reject(); });
    frameControls_->Set(MainButton(layout::kCancel), [this](std::uint32_t, bool) { reject(); });
    frameControls_->Set(MainButton(layout::kOk), [this](std::uint32_t, bool) {
        // A failed apply keeps the window open, so no edit is lost.
        if (ApplySettings()) accept();
    });
    frameControls_->Set(MainButton(layout::kApply), [this](std::uint32_t, bool) {
        ApplySettings();
        RefreshProfiles();
    });
    frameControls_->Set(MainButton(layout::kMinimise), [this](std::uint32_t, bool) { showMinimized(); });
    frameControls_->Set(preference_, [this](std::uint32_t, bool) { RunPreference(); });

    if (!profiles_) {
        profileOwner_ = std::make_unique<WindowProfileOwner>(*this);
        profiles_ = std::make_unique<ProfilePanel>(this, *context_, model_, *profileOwner_);
    }
    profiles_->Build(mouse);

    if (!relayout_) {
        pages_ = CreatePages(*context_);
        listPanel_ = CreateListPanel(*context_);
    }
    for (auto& p : pages_) p->Build(relayout_);
    if (listPanel_) listPanel_->Build(relayout_);
    fixed_.Forget();

    mouseSkin_.End();
    relayout_ = true;
    rebuild_ = true;
    ++buildRuns_;
    update();
}

// ---- Showing ----------------------------------------------------------------------

void CMzcfgDlg::RefreshCurrentProfile() {
    for (auto& p : pages_) p->Refresh();
    profiles_->Refresh();
    ShowPage(currentPage_);
}

void CMzcfgDlg::RefreshProfiles() {
    profiles_->Refresh();
    profiles_->SetMenuCaption();
    if (listPanel_) listPanel_->Refresh();
    RefreshCurrentProfile();
}

void CMzcfgDlg::ShowPage(int page) {
    if (page != kPageButtons) CompletePictures();
    currentPage_ = page;
    SetTimer(kTimerProfiles, 200);
    for (const auto& [key, number] : kTabs)
        if (CBitmapBtn* b = MainButton(key)) b->SetLatched(number == page);
    profiles_->Show(page == kPageButtons);
    for (auto& p : pages_) p->Show(p->PageNumber() == page);
    update(kPageArea);
}

// ---- Painting ---------------------------------------------------------------------

void CMzcfgDlg::LoadBackground() {
    const QString stored = FromStoreText(store::TextView(model_.Live().backgroundPicture));
    backgroundPath_ = !stored.isEmpty() && QFileInfo(stored).isFile() ? stored
                                                                      : skin::ProgramPath("skins/DefaultPic/BGDef.jpg");
    const BackgroundFile file = StatBackground();
    if (!LayerShows(file)) {
        StartFrame();
        pendingLayer_ = std::async(std::launch::async, [file, frame = frame_, ratio = skin::PictureRatio()] {
            return LayerCache{file, ComposeLayer(file.path, frame.get(), ratio)};
        });
    }
    rebuild_ = true;
    update();
}

void CMzcfgDlg::StartFrame() {
    if (frame_.valid()) return;
    const QString path = skin::ProgramPath("skins/DefaultPic/Frame.png");
    skin::PictureRatio();  // seen here, for the worker
    frame_ = std::async(std::launch::async, [path] {
                 QImage frame;
                 skin::LoadAlphaImage(path, frame);
                 return frame;
             }).share();
}

bool CMzcfgDlg::LayerShows(const BackgroundFile& file) const { return !layer_.layer.isNull() && layer_.file == file; }

CMzcfgDlg::BackgroundFile CMzcfgDlg::StatBackground() const {
    const QFileInfo info(backgroundPath_);
    return {backgroundPath_, info.exists() ? info.lastModified() : QDateTime(), info.exists() ? info.size() : -1};
}

QImage CMzcfgDlg::ComposeLayer(const QString& path, const QImage& frame, int ratio) {
    QImage layer;
    if (!skin::LoadPicture(path, layer) || layer.isNull()) {
        // A file that is not a picture shows the default background, never
        // the page picture under it with every control drawn.
        const QString fallback = skin::ProgramPath("skins/DefaultPic/BGDef.jpg");
        if (path != fallback) {
            platform::log::Warning("the background picture " + path.toStdString() +
                                   " is not a picture; showing the default one");
            skin::LoadPicture(fallback, layer);
        }
    }
    if (layer.size() != kBackgroundArea.size() * ratio || layer.devicePixelRatio() != ratio) {
        // Stretched to the background area, at the screen's ratio (a
        // picture of the user's keeps what resolution it has); a picture of
        // that size is the layer itself.
        QImage stretched(kBackgroundArea.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        stretched.setDevicePixelRatio(ratio);
        stretched.fill(Qt::transparent);
        QPainter sp(&stretched);
        sp.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!layer.isNull()) sp.drawImage(QRect(QPoint(0, 0), kBackgroundArea.size()), layer);
        sp.end();
        layer = std::move(stretched);
    }
    {
        const QRect area(QPoint(0, 0), kBackgroundArea.size());
        QPainter lp(&layer);
        if (!frame.isNull()) lp.drawImage(area, frame);
        lp.fillRect(area, QColor(0, 0, 0, 30));
    }
    // An opaque layer (any picture without transparency) is kept without
    // alpha: it is then copied rather than blended, and the page picture
    // under it need not be painted at all. Three bytes a pixel hold it
    // exactly, a quarter less than four: it stays as long as the window.
    if (layer.hasAlphaChannel()) {
        // Converted in place: the layer is as large as the window's
        // background area, and a copy of it costs more than the check.
        if (layer.format() != QImage::Format_ARGB32_Premultiplied)
            layer = std::move(layer).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        bool opaque = true;
        for (int y = 0; opaque && y < layer.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
            for (int x = 0; x < layer.width(); ++x) {
                if (qAlpha(row[x]) != 255) {
                    opaque = false;
                    break;
                }
            }
        }
        if (!opaque) return layer;
    }
    return std::move(layer).convertToFormat(QImage::Format_RGB888);
}

void CMzcfgDlg::UpdateBackgroundLayer() {
    if (pendingLayer_.valid()) {
        layer_ = pendingLayer_.get();
        rebuild_ = true;
    }
    const BackgroundFile file = StatBackground();
    if (!LayerShows(file)) {
        // The picture file changed (or another one is in force): decode it
        // once and keep the composed layer until it changes again.
        StartFrame();
        layer_ = {file, ComposeLayer(file.path, frame_.get(), skin::PictureRatio())};
        rebuild_ = true;
    }
    // Only a new layer needs the frame; it is decoded again then.
    frame_ = {};
}

void CMzcfgDlg::PaintBase(QPainter& p, const QRect& area) {
    const skin::TiledPicture& page = pagePictures_[std::clamp(currentPage_ - kPageButtons, 0, 3)];
    // The page picture is drawn over black, wherever it shows: everywhere
    // when the background layer lets it through, else beside the layer.
    const bool layerCovers = !layer_.layer.isNull() && !layer_.layer.hasAlphaChannel();
    const QRect under = layerCovers ? kBackgroundArea : QRect();
    for (const QRect& part : (QRegion(area) - QRegion(under))) {
        p.fillRect(part, Qt::black);
        page.Draw(p, part.topLeft(), part);
    }
    p.drawImage(kBackgroundArea.topLeft(), layer_.layer);
}

QImage CMzcfgDlg::ComposeBase(const QRect& area) {
    // Controls draw this behind their own pictures and text, so it has the
    // screen's resolution.
    QImage out = skin::WidgetCanvas(this, area.size(), Qt::transparent);
    QPainter p(&out);
    p.translate(-area.topLeft());
    PaintBase(p, area);
    return out;
}

void CMzcfgDlg::RebuildControlBackgrounds() {
    for (auto& p : pages_) p->RebuildBackgrounds();
    if (preference_) {
        const QRect r = preference_->geometry();
        preference_->SetBackground(ComposeBase(r), QRect(QPoint(0, 0), r.size()));
    }
}

void CMzcfgDlg::PaintWindow(QPainter& p, const QRect& area) {
    UpdateBackgroundLayer();
    if (rebuild_) {
        RebuildControlBackgrounds();
        rebuild_ = false;
    }
    PaintBase(p, area);
    fixed_.Picture(p, layout::kMainPictures, layout::kLogo);
    if (CMainPage* page = Page(currentPage_)) page->Paint(p);
    mouseSkin_.ClearOutside(p);
}

QImage CMzcfgDlg::Compose() {
    QImage canvas = skin::WidgetCanvas(this, size(), Qt::transparent);
    QPainter p(&canvas);
    PaintWindow(p, rect());
    p.end();
    return canvas;
}

void CMzcfgDlg::paintEvent(QPaintEvent* e) {
    if (isMinimized()) return;
    // Widgets paint into the window's backing store, which reaches the
    // screen in one piece: painting there directly is double-buffered
    // without a full-window picture of our own.
    QPainter p(this);
    PaintWindow(p, e->rect());
    p.end();
    if (!painted_) {
        painted_ = true;
        // Runs once this paint has been flushed to the screen.
        QTimer::singleShot(0, this, [this] {
            platform::log::Debug("painted\n");
            // The icon waits for the first frame; the dialogs take it too.
            QApplication::setWindowIcon(skin::ProgramIcon("Gaming"));
            pictureCache_.Prefetch(ScreenNames(true));
            WaitForPictures();
        });
    }
}

void CMzcfgDlg::WaitForPictures() {
    if (allPictures_) return;
    if (pictureCache_.Ready(ScreenNames(true))) {
        CompletePictures();
        return;
    }
    // Polled rather than signalled by the workers, so that nothing reaches
    // a window that is going away.
    QTimer::singleShot(15, this, [this] { WaitForPictures(); });
}

void CMzcfgDlg::CompletePictures() {
    if (allPictures_) return;
    allPictures_ = true;
    Reskin();
    // Decoding left large freed blocks behind, some in the workers' arenas.
    platform::ReleaseFreeMemory();
    platform::log::Debug("pictures decoded\n");
}

void CMzcfgDlg::Reskin() {
    BuildControls();
    profiles_->SetMenuCaption();
    profiles_->ForgetPictures();
    RefreshCurrentProfile();
}

const skin::ScreenTiles& CMzcfgDlg::PagePictures(int page) const {
    if (page == kPagePerformance) return sensiPictures_;
    if (page == kPageLighting) return lightPictures_;
    return mousePictures_;
}

// ---- Input ------------------------------------------------------------------------

bool CMzcfgDlg::CloseOpenMenu() {
    const CBtnMenu* menu = CBtnMenu::Current();
    if (!menu || (menu->Owner() != hwnd_ && std::find(parts_.begin(), parts_.end(), menu->Owner()) == parts_.end()))
        return false;
    CBtnMenu::CloseCurrent();
    return true;
}

void CMzcfgDlg::mousePressEvent(QMouseEvent* e) {
    const bool menuWasOpen = CloseOpenMenu();
    profiles_->EndRename(true);
    if (CMainPage* page = Page(currentPage_); page && e->button() == Qt::LeftButton)
        page->OnLeftButtonDown(e->position().toPoint(), menuWasOpen);
    // A press on any free spot drags the window, unless the press opened a
    // modal dialog: the button is up when that returns.
    dragging_ = false;
    if (e->button() == Qt::LeftButton && (QGuiApplication::mouseButtons() & Qt::LeftButton)) BeginDrag(e);
}

void CMzcfgDlg::BeginDrag(QMouseEvent* e) {
    if (skin::WaylandWindows()) {
        // The compositor moves the window only while the press it is told
        // about still holds the button, and ends the move with its release.
        if (QWindow* w = windowHandle()) w->startSystemMove();
        return;
    }
    // On X11 the window follows the pointer itself, only while this press
    // holds the button: a window manager's move, asked for now, would wait
    // for a release that may already have happened (a tap, a quick click),
    // and carry the window along until the next click.
    dragging_ = true;
    dragOffset_ = e->globalPosition().toPoint() - pos();
}

void CMzcfgDlg::mouseMoveEvent(QMouseEvent* e) {
    if (dragging_) {
        if (e->buttons() & Qt::LeftButton) move(e->globalPosition().toPoint() - dragOffset_);
        else dragging_ = false;
    }
    if (CMainPage* page = Page(currentPage_)) page->OnMouseMove(e->position().toPoint());
}

void CMzcfgDlg::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) dragging_ = false;
    QDialog::mouseReleaseEvent(e);
}

void CMzcfgDlg::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        e->accept();  // Enter never confirms the window
        return;
    case Qt::Key_Escape:
        e->accept();
        // Escape dismisses an open menu first; only then does it close the
        // window.
        if (CloseOpenMenu()) return;
        reject();
        return;
    case Qt::Key_F1:
        OpenHelp();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

bool CMzcfgDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this && event->type() == QEvent::Leave) {
        // Off the window, the pointer is over none of the pages' parts.
        if (CMainPage* page = Page(currentPage_)) page->OnMouseMove(QPoint(-1, -1));
        return false;
    }
    if (event->type() == QEvent::KeyPress && profiles_ && profiles_->IsRenameEdit(watched) &&
        profiles_->OnRenameKey(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QDialog::eventFilter(watched, event);
}

void CMzcfgDlg::closeEvent(QCloseEvent* e) {
    // The system close ends the window without applying.
    CloseOpenMenu();
    QDialog::closeEvent(e);
}

void CMzcfgDlg::reject() {
    CloseOpenMenu();
    ended_ = true;
    done(kCancel);
}

void CMzcfgDlg::accept() {
    CloseOpenMenu();
    ended_ = true;
    done(kConfirm);
}

// ---- Timers ----------------------------------------------------------------------

void CMzcfgDlg::SetTimer(int id, int ms, bool singleShot) {
    QTimer*& timer = timers_[id];
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    timer->setSingleShot(singleShot);
    timer->start(ms);
}

bool CMzcfgDlg::TimerActive(int id) const {
    const auto it = timers_.find(id);
    return it != timers_.end() && it->second && it->second->isActive();
}

void CMzcfgDlg::OnTimer(int id) {
    if (id == kTimerProfiles && isActiveWindow()) profiles_->Track(mapFromGlobal(QCursor::pos()));
}

// ---- Messages -------------------------------------------------------------------

platform::LRESULT CMzcfgDlg::OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (message == messages::kReload || message == messages::kLevelChanged || message == messages::kDeviceGone ||
        (message == controls::WM_COMMAND && wParam == messages::kServiceEnding)) {
        // What the service told the window, for whoever debugs the pair.
        const std::string line = "message " + std::to_string(message) + " " + std::to_string(wParam) + " " +
                                 std::to_string(lParam) + "\n";
        platform::log::Debug(line);
    }
    switch (message) {
    case controls::WM_COMMAND:
        if (wParam == messages::kServiceEnding) {
            // The service is ending: close as the cancel button does.
            reject();
            return 0;
        }
        return frameControls_->Receive(message, wParam, lParam);
    case controls::kSliderMsg:
        // A slider position sent to the window by its title (from another
        // program): on to the part whose slider has that id.
        for (const controls::CPngHSliderBar* bar : findChildren<controls::CPngHSliderBar*>())
            if (bar->ControlId() == lParam && bar->OwnerWindow() != hwnd_)
                return platform::SendMessage(bar->OwnerWindow(), message, wParam, lParam);
        return 0;
    case messages::kReload:
    case kMsgReload2:
        ReloadSettings();
        RefreshProfiles();
        return 0;
    case messages::kLiveProfile:
        // lParam 0: the user's active profile is back in the mouse.
        if (profiles_) profiles_->SetLiveSlot(lParam != 0 ? static_cast<int>(static_cast<std::int64_t>(wParam)) : -1);
        return 0;
    case messages::kLevelChanged: {
        const auto index = static_cast<std::int64_t>(wParam);
        const auto level = static_cast<std::int64_t>(lParam);
        // Values from another process: a slot or level outside the record is
        // not stored anywhere.
        if (index < 0 || index >= kProfileSlots || level < 0 || level >= kLevels) return 0;
        // The service has stored the level in the file already.
        model_.SetCurrentLevel(static_cast<int>(index), static_cast<int>(level));
        if (CMainPage* page = Page(kPagePerformance)) page->OnLevelReport(static_cast<int>(index), static_cast<int>(level));
        return 0;
    }
    case kMsgCancel:
        reject();
        return 0;
    case kMsgOnScreenDisplay:
        model_.SetOnScreenDisplay(static_cast<std::int32_t>(wParam));
        if (platform::FindWindow(dialogs::CPreference::kTitle) != 0)
            platform::PostMessage(dialogs::CPreference::kTitle, message, wParam, lParam);
        return 0;
    case messages::kDeviceGone:
        if (wParam != messages::kDeviceGoneOtherWord && wParam != messages::kDeviceGoneWord) return 0;
        for (const char* title : {dialogs::CWarnDlg::kTitle, dialogs::CPreference::kTitle, macro::CDlgMacroSet::kTitle})
            if (platform::FindWindow(title) != 0) platform::SendMessage(title, controls::WM_CLOSE, 0, 0);
        accept();
        return 0;
    case messages::kQueryUnappliedEdits:
        return HasUnappliedEdits() ? messages::kHasUnappliedEdits : messages::kNoUnappliedEdits;
    case kMsgPing:
        return 1;
    case kMsgBringToFront:
        BringToFront();
        return 0;
    default:
        // Messages of the frame controls sent to the window by its title.
        return frameControls_->Receive(message, wParam, lParam);
    }
}

void CMzcfgDlg::BringToFront() {
    showNormal();
    raise();
    activateWindow();
}

// ---- Background, language ------------------------------------------------------------

void CMzcfgDlg::ChooseBackground() {
    const QString path = ChooseFile(FileDialog::Background, QString::fromStdString(platform::PicturesFolder()));
    // A cancelled dialog changes nothing; Restore defaults brings the
    // default picture back.
    if (path.isEmpty()) return;
    store::SetText(model_.Live().backgroundPicture, ToStoreText(path));
    LoadBackground();
}

void CMzcfgDlg::ChangeLanguage() {
    skin::SelectLanguage(model_.Live().languageId);
    Reskin();
    update();
}

void CMzcfgDlg::RunPreference() {
    dialogs::CPreference dialog(this);
    dialog.languageId = model_.Live().languageId;
    dialog.onScreenDisplay = model_.Live().onScreenDisplay;
    // Each choice inside the dialog re-skins this window at once with the
    // layout file the dialog made current.
    dialog.onLanguageChanged = [this] { Reskin(); };
    if (RunDialog(dialog) == dialogs::CPreference::kConfirmed) {
        model_.Live().languageId = dialog.languageId;
        // A value the switch does not show (a damaged file's) stays until the
        // switch is used. The service reads it before each notice, so it is
        // written at once.
        if ((dialog.onScreenDisplay == 1) != (model_.Live().onScreenDisplay == 1))
            if (!model_.StoreOnScreenDisplay(dialog.onScreenDisplay).LogIfFailed(model_.FilePaths().main))
                Warn(kWarnNotSaved);
        update();
    }
    // Whatever the result, the language of the live settings is in force.
    ChangeLanguage();
}

void CMzcfgDlg::EditPrograms() {
    const int slot = std::clamp(model_.Live().currentProfile, 0, kProfileSlots - 1);
    dialogs::CProgramsDlg::Sources sources;
    sources.running = [] { return store::DistinctPrograms(platform::OtherUserProcesses()); };
    sources.pick = [this](const std::vector<store::ProgramEntry>& running) {
        QStringList rows;
        for (const store::ProgramEntry& e : running) rows << dialogs::CProgramsDlg::RowText(e);
        dialogs::CSelProfileDlg pick(this, "Talvex_Programs_Running", rows, 0);
        return RunDialog(pick) == dialogs::CSelProfileDlg::kConfirmed && !running.empty() ? pick.Chosen() : -1;
    };
    sources.chooseFile = [this] { return ChooseFile(FileDialog::Program, QDir::homePath()); };
    sources.heldBy = [this, slot](const store::ProgramEntry& e) {
        const int other = store::SlotHoldingProgram(model_.Live(), e, slot);
        if (other < 0) return QString();
        const QString name = FromStoreText(store::TextView(model_.Live().profiles[static_cast<std::size_t>(other)].name));
        return name.isEmpty() ? QString::number(other + 1) : name;
    };
    dialogs::CProgramsDlg dialog(this, store::ProgramsOf(model_.Live().profiles[static_cast<std::size_t>(slot)]),
                                 std::move(sources));
    if (RunDialog(dialog) != dialogs::CProgramsDlg::kConfirmed) return;
    platform::ini::WriteOutcome written;
    model_.StorePrograms(slot, dialog.Programs(), &written);
    // The service reads the bindings at its next apply or focus change.
    if (!written) Warn(kWarnNotSaved);
}

// ---- Modal helpers ---------------------------------------------------------------------

bool CMzcfgDlg::SelectEntry(ProfileKind kind, int button) {
    const std::uint8_t function = kind == ProfileKind::Macro ? profiles::kMacroFunction : profiles::kRecoilFunction;
    const auto warn = [this](int w) { Warn(w); };
    if (!Report(model_.MayTakeEntry(button, kind), warn)) return false;
    const ButtonRecord& record = model_.CurrentProfile().buttons[static_cast<std::size_t>(button)];
    // A damaged stored number (an imported or hand-edited file) shows as
    // number 0; the record itself changes only when the user confirms.
    const bool numberValid = record.profileNumber >= 0 && record.profileNumber < kMaxProfilesPerFile;
    const int shownNumber = numberValid ? record.profileNumber : 0;
    QStringList names;
    for (const EntryLibrary::Entry& e : library_.Of(kind)) names << FromStoreText(e.name);
    const int preselected = record.function == function ? library_.PositionOf(kind, shownNumber) : 0;
    std::unique_ptr<dialogs::CSelProfileDlg> dialog;
    if (kind == ProfileKind::Macro) dialog = std::make_unique<macro::CSelMacroDlg>(this, names, preselected);
    else dialog = std::make_unique<recoil::CSelPressureGunDlg>(this, names, preselected);
    const int result = RunDialog(*dialog);
    const int chosenRow = dialog->Chosen();
    if (result != dialogs::CSelProfileDlg::kConfirmed || chosenRow < 0) return false;
    // The entry the list showed at that row: its number and repeat values.
    if (!Report(model_.AssignEntry(button, kind, chosenRow, library_), warn)) return false;
    if (listPanel_) listPanel_->Refresh();
    return true;
}

int CMzcfgDlg::RunDialog(QDialog& dialog) { return hooks_.runDialog ? hooks_.runDialog(dialog) : dialog.exec(); }

int CMzcfgDlg::Warn(int kind, const QString& detail) {
    if (hooks_.warn) return hooks_.warn(this, kind, detail);
    dialogs::CWarnDlg box(this, kind);
    box.SetDetail(detail);
    return box.exec();
}

QString CMzcfgDlg::ChooseFile(FileDialog kind, const QString& wanted) {
    // A folder that does not exist would be taken for a file name to fill
    // in; the chooser then starts in the home folder instead.
    const QString folder = QFileInfo(wanted).isDir() ? wanted : QDir::homePath();
    if (hooks_.chooseFile) return hooks_.chooseFile(this, kind, folder);
    const QString jpg = QStringLiteral("JPG File(*.jpg)");
    const QString ini = QStringLiteral("Configure File(*.ini)");
    const QString mac = QStringLiteral("Macro File(*.mac)");
    const QString mmac = QStringLiteral("M-Macro File(*.mmac)");
    const auto saveAs = [&](const QString& filter, const QString& suffix) -> QString {
        QFileDialog dialog(this, QString(), folder, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(suffix);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().front();
    };
    switch (kind) {
    case FileDialog::ProfilePicture:
    case FileDialog::Background:
        return QFileDialog::getOpenFileName(this, QString(), folder, jpg, nullptr, QFileDialog::ReadOnly);
    case FileDialog::ImportConfiguration:
        return QFileDialog::getOpenFileName(this, QString(), folder, ini);
    case FileDialog::ExportConfiguration:
        return saveAs(ini, QStringLiteral("ini"));
    case FileDialog::ImportMacro:
        return QFileDialog::getOpenFileName(this, QString(), folder, mac);
    case FileDialog::ExportMacro:
        return saveAs(mac, QStringLiteral("mac"));
    case FileDialog::ImportRecoil:
        return QFileDialog::getOpenFileName(this, QString(), folder, mmac);
    case FileDialog::Program:
        return QFileDialog::getOpenFileName(this, QString(), folder);
    case FileDialog::ExportRecoil:
        return saveAs(mmac, QStringLiteral("mmac"));
    }
    return {};
}

}  // namespace mainwindow
