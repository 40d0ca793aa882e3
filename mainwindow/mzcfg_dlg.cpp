#include "mainwindow/mzcfg_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <filesystem>

#include "controls/bitmap_btn.h"
#include "controls/bitmap_btn2.h"
#include "controls/btn_menu.h"
#include "controls/slider.h"
#include "dialogs/preference.h"
#include "dialogs/warn_dlg.h"
#include "mainwindow/layout_keys.h"
#include "mainwindow/menu_items.h"
#include "mainwindow/profile_ops.h"
#include "platform/memory/memory.h"
#include "platform/paths/paths.h"
#include "platform/ini/ini.h"
#include "platform/log/log.h"
#include "store/macro_files.h"

namespace mainwindow {

using controls::CBitmapBtn;
using controls::CBitmapBtn2;
using controls::CBtnMenu;
using controls::CPngHSliderBar;
using controls::CPngListBtn;

namespace {

constexpr int kWarnFull = 12;
constexpr int kWarnDuplicateName = 16;
constexpr int kWarnReset = 19;
constexpr int kWarnNotAProfile = 20;
constexpr int kWarnNotSaved = 21;
constexpr std::uint32_t kProfileText = 16;

// Slider id - 10000 -> "SLIDERS" key, range and the profile field it edits.
struct SliderRule {
    int key;
    int minimum;
    int maximum;
    int page;
    std::int32_t ProfileRecord::*field;
};
constexpr std::array<SliderRule, kSliderCount> kSliders = {{
    {layout::kPointerSpeedSlider, 1, 10, kPagePerformance, &ProfileRecord::pointerSpeed},
    {layout::kWheelSpeedSlider, 1, 10, kPagePerformance, &ProfileRecord::wheelSpeed},
    {layout::kDoubleClickSlider, 1, 10, kPagePerformance, &ProfileRecord::doubleClickSpeed},
    {layout::kBrightnessSlider, 0, 5, kPageLighting, &ProfileRecord::brightness},
    {layout::kLightSpeedSlider, 1, 5, kPageLighting, &ProfileRecord::lightingSpeed},
    {layout::kLevelSlider, 0, 6, kPagePerformance, &ProfileRecord::currentLevel},
    {layout::kReportRateSlider, 0, 3, kPagePerformance, &ProfileRecord::pollingRate},
}};

// Frame buttons of "MAIN" and whether they show their entry's text.
struct FrameButton {
    int key;
    bool caption;
};
constexpr std::array<FrameButton, 16> kFrameButtons = {{
    {layout::kTitle, true},         {layout::kMinimise, false},     {layout::kClose, false},
    {layout::kTabButtons, true},    {layout::kTabPerformance, true}, {layout::kTabEmpty, true},
    {layout::kTabLighting, true},   {layout::kOk, true},            {layout::kApply, true},
    {layout::kCancel, true},        {layout::kReset, true},         {layout::kBackground, true},
    {layout::kProfileMenu, false},  {layout::kProfileEdit, false},  {layout::kDeleteProfile, false},
    {layout::kAddProfile, false},
}};

constexpr std::array<std::pair<int, int>, 4> kTabs = {{
    {layout::kTabButtons, kPageButtons},
    {layout::kTabPerformance, kPagePerformance},
    {layout::kTabEmpty, kPageEmpty},
    {layout::kTabLighting, kPageLighting}}};

QString FromU16(std::u16string_view s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}
std::u16string ToU16(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size()));
}

CBitmapBtn* PlaceButton(QWidget* parent, CBitmapBtn*& button, std::string_view section, std::string_view key,
                        skin::LayoutItem* item) {
    QWidget* widget = button;
    const skin::ControlFactory make = [](QWidget* p) -> QWidget* { return new CBitmapBtn(p); };
    *item = skin::PlaceControl(parent, widget, section, key, make);
    button = static_cast<CBitmapBtn*>(widget);
    return button;
}

void CutFrom(CBitmapBtn* button, const skin::ScreenTiles& p, const QRect& rect) {
    button->SetStateImages(p, rect);
}

// The picture of a profile slot: the file, or the default picture when the
// file is missing or is not a picture that can be decoded.
QImage ProfilePicture(const QString& path) {
    QImage picture;
    if (!path.isEmpty() && skin::LoadPicture(path, picture) && !picture.isNull()) return picture;
    if (!path.isEmpty() && QFileInfo::exists(path))
        platform::log::Warning("the profile picture " + path.toStdString() + " is not a picture; showing the default one");
    skin::LoadPicture(skin::ProgramPath("skins/DefaultPic/ProfileDef.jpg"), picture);
    return picture;
}

// A picture scaled to a button's size, serving all four states.
void ShowPictureOn(CBitmapBtn* button, const QImage& picture) {
    const QImage scaled = picture.isNull()
                              ? QImage()
                              : picture.scaled(button->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    button->SetStatePictures(scaled, scaled, scaled, scaled);
}

}  // namespace

// The window as its pages see it.
class WindowContext final : public PageContext {
public:
    explicit WindowContext(CMzcfgDlg& window) : window_(window) {}
    SettingsRecord& Live() override { return window_.Live(); }
    ProfileRecord& CurrentProfile() override { return window_.CurrentProfile(); }
    const ProfileLibrary& Library() const override { return window_.Library(); }
    const skin::ScreenTiles& PagePictures(int page) const override { return window_.PagePictures(page); }
    QWidget* Owner() override { return &window_; }
    controls::HWND OwnerHandle() const override { return window_.Handle(); }
    void Repaint(const QRect& area) override { window_.update(area); }
    int Warn(int kind) override { return window_.Warn(kind); }

private:
    CMzcfgDlg& window_;
};

CMzcfgDlg::CMzcfgDlg(QWidget* parent, Hooks hooks)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint), hooks_(std::move(hooks)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // The window is shaped (its rounded corners): where the mask only
    // limits input, the corners are see-through pixels.
    skin::PrepareShapedWindow(this);
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    const QImage icon(skin::ProgramPath("skins/app_gaming.png"));
    if (!icon.isNull()) setWindowIcon(QIcon(QPixmap::fromImage(icon)));

    // Creation: the service first, so that it is starting while the window
    // builds itself.
    StartService();
    QDir::setCurrent(QString::fromStdString(platform::ProgramFolder()));
    hwnd_ = platform::RegisterWindow(kWindowTitle, this, [this](std::uint32_t m, WPARAM w, LPARAM l) {
        return OnMessage(m, w, l);
    });
    controls::SetWindowHandle(this, hwnd_);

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
    if (platform::FindWindow(kServiceTitle) != 0) return;
    const QString path = QString::fromStdString(platform::ProgramFolder() + "hid");
    if (hooks_.startService) hooks_.startService(path);
    else QProcess::startDetached(path, {});
}

void CMzcfgDlg::OpenHelp() {
    QDesktopServices::openUrl(QUrl::fromLocalFile(skin::ProgramPath("Help/Help.pdf")));
}

// ---- Settings -------------------------------------------------------------------

void CMzcfgDlg::ReloadSettings(const std::string& path) {
    model_.Reload(path);
    library_.Reload(model_.FilePaths().macro, model_.FilePaths().recoil);
    if (listPanel_) listPanel_->Reload();
}

bool CMzcfgDlg::ApplySettings() {
    if (listPanel_) listPanel_->SaveMacroFile();
    if (!model_.Apply().LogIfFailed(model_.FilePaths().main)) {
        // The service would apply the file as it was: tell it nothing, keep
        // the edits unsaved in the window, and say so.
        platform::log::Warning("nothing was applied");
        Warn(kWarnNotSaved);
        return false;
    }
    SendToService(kMsgApply);
    return true;
}

void CMzcfgDlg::SendToService(std::uint32_t message) {
    if (platform::FindWindow(kServiceTitle) == 0) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    platform::SendMessage(kServiceTitle, message, 0, 0);
    QApplication::restoreOverrideCursor();
}

void CMzcfgDlg::ResetCurrentProfile() {
    if (Warn(kWarnReset) != dialogs::CWarnDlg::kConfirmed) return;
    profiles::ResetCurrentProfile(model_.Live(), ToU16(ProfileText()));
    SetProfileMenuCaption();
    RefreshCurrentProfile();
    model_.Live().backgroundPicture.fill(u'\0');
    LoadBackground();
    SendToService(kMsgResetProfile);
}

// ---- Building -------------------------------------------------------------------

CBitmapBtn* CMzcfgDlg::MainButton(int key) const {
    const auto it = mainButtons_.find(key);
    return it == mainButtons_.end() ? nullptr : it->second;
}

CPngHSliderBar* CMzcfgDlg::Slider(int id) const {
    const int i = id - kFirstSliderId;
    return i >= 0 && i < kSliderCount ? sliders_[static_cast<std::size_t>(i)] : nullptr;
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
    // Fixed files, the same in every language.
    if (knob_.isNull()) skin::LoadAlphaImage(skin::ProgramPath("skins/ball.png"), knob_);
    fixedPictures_.clear();

    skin::LayoutItem item;
    for (const FrameButton& f : kFrameButtons) {
        CBitmapBtn*& button = mainButtons_[f.key];
        PlaceButton(this, button, layout::kMain, std::to_string(f.key), &item);
        const bool light = f.key == 13 || f.key == 20;
        CutFrom(button, light ? lightPictures_ : mouse, skin::ToQRect(item.rect));
        if (f.caption) button->SetCaption(QString::fromStdString(item.text));
        if (f.key == 1) {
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

    // Profile slots.
    const QImage slotMask = [] {
        QImage m;
        skin::LoadPicture(skin::ProgramPath("skins/SYNC_Btn_Mask2.bmp"), m);
        return m;
    }();
    for (int i = 0; i < kProfileSlots; ++i) {
        const auto s = static_cast<std::size_t>(i);
        PlaceButton(this, slotPictures_[s], layout::kSync, std::to_string(layout::SlotPicture(i)), &item);
        CutFrom(slotPictures_[s], mouse, skin::ToQRect(item.rect));
        slotPicturePaths_[s].clear();

        QWidget* frame = slotFrames_[s];
        const skin::ControlFactory makeFrame = [](QWidget* p) -> QWidget* { return new CBitmapBtn2(p); };
        item = skin::PlaceControlImpl(this, frame, layout::kSync, std::to_string(layout::SlotFrame(i)), makeFrame);
        slotFrames_[s] = static_cast<CBitmapBtn2*>(frame);
        slotFrames_[s]->SetStateImages(mouse, skin::ToQRect(item.rect));
        slotFrames_[s]->SetMaskPicture(slotMask);
        // The picture sits on top of its frame.
        slotPictures_[s]->raise();

        PlaceButton(this, slotNames_[s], layout::kSync, std::to_string(layout::SlotName(i)), &item);
        CutFrom(slotNames_[s], mouse, skin::ToQRect(item.rect));
        // A name starts next to its picture, where the rename edit starts it.
        slotNames_[s]->SetTextAlign(CBitmapBtn::kAlignLeft);
    }
    PlaceButton(this, import_, layout::kSync, std::to_string(layout::kImportProfile), &item);
    CutFrom(import_, mouse, skin::ToQRect(item.rect));
    import_->SetCaption(QString::fromStdString(item.text));
    PlaceButton(this, export_, layout::kSync, std::to_string(layout::kExportProfile), &item);
    CutFrom(export_, mouse, skin::ToQRect(item.rect));
    export_->SetCaption(QString::fromStdString(item.text));

    // List panel buttons.
    for (int key : {layout::kMacroTab, layout::kRecoilTab, layout::kNewEntry, layout::kEditEntry, layout::kDeleteEntry,
                    layout::kImportEntry, layout::kExportEntry}) {
        CBitmapBtn*& button = listButtons_[key];
        PlaceButton(this, button, layout::kAdvance, std::to_string(key), &item);
        CutFrom(button, mouse, skin::ToQRect(item.rect));
        button->SetCaption(QString::fromStdString(item.text));
        if (key == layout::kMacroTab || key == layout::kRecoilTab) {
            button->SetFontHeight(21);
            if (key == layout::kMacroTab) button->SetBold();
        }
    }
    listButtons_[layout::kMacroTab]->SetLatched(macroTabShown_);
    listButtons_[layout::kRecoilTab]->SetLatched(!macroTabShown_);

    // Sliders.
    for (int i = 0; i < kSliderCount; ++i) {
        const SliderRule& rule = kSliders[static_cast<std::size_t>(i)];
        const skin::LayoutItem entry = skin::ReadLayoutItem(layout::kSliders, std::to_string(rule.key));
        CPngHSliderBar*& slider = sliders_[static_cast<std::size_t>(i)];
        if (!slider) {
            slider = new CPngHSliderBar(this);
            skin::NameControl(slider, layout::kSliders, std::to_string(rule.key));
            slider->Create(kFirstSliderId + i, this, skin::ToQRect(entry.rect));
        } else {
            slider->setGeometry(skin::ToQRect(entry.rect));
        }
        slider->SetRange(rule.minimum, rule.maximum);
        slider->SetThumbPictures(knob_, knob_, false);
    }

    // The rename edit, over the profile menu button.
    if (!renameEdit_) {
        renameEdit_ = new QLineEdit(this);
        renameEdit_->setObjectName(QStringLiteral("RenameEdit"));
        renameEdit_->setFrame(true);
        renameEdit_->hide();
        renameEdit_->installEventFilter(this);
        renameEdit_->setMaxLength(static_cast<int>(kNameChars) - 1);
    }
    renameEdit_->setFont(skin::SkinFont(18));
    if (CBitmapBtn* menu = MainButton(layout::kProfileMenu)) renameEdit_->setGeometry(menu->geometry());

    if (!relayout_) {
        context_ = std::make_unique<WindowContext>(*this);
        pages_ = CreatePages(*context_);
        listPanel_ = CreateListPanel(*context_);
    }
    for (auto& p : pages_) p->Build(relayout_);
    if (listPanel_) listPanel_->Build(relayout_);

    mouseSkin_.End();
    relayout_ = true;
    rebuild_ = true;
    ++buildRuns_;
    update();
}

// ---- Showing ----------------------------------------------------------------------

QString CMzcfgDlg::ProfileText() const { return QString::fromStdString(skin::LookupFunctionText(kProfileText)); }

QString CMzcfgDlg::DefaultName(int slot) const { return FromU16(profiles::DefaultName(ToU16(ProfileText()), slot)); }

void CMzcfgDlg::SetProfileMenuCaption() {
    CBitmapBtn* menu = MainButton(layout::kProfileMenu);
    if (!menu) return;
    const std::u16string name = store::Text(model_.CurrentProfile().name);
    menu->SetCaption(name.empty() ? DefaultName(model_.Live().currentProfile) : FromU16(name));
}

void CMzcfgDlg::RefreshProfilePanel() {
    profiles::FillDefaultNames(model_.Live(), ToU16(ProfileText()));
    const QString fallback = skin::ProgramPath("skins/DefaultPic/ProfileDef.jpg");
    for (int i = 0; i < kProfileSlots; ++i) {
        const auto s = static_cast<std::size_t>(i);
        const bool inUse = i < model_.Live().profileCount;
        // A slot out of use shows no name: there is no profile to name.
        if (slotNames_[s]) slotNames_[s]->SetCaption(inUse ? FromU16(store::TextView(model_.Live().profiles[s].name)) : QString());
        if (!slotPictures_[s]) continue;
        // An empty slot looks and acts disabled until a profile is added.
        slotPictures_[s]->setEnabled(inUse);
        if (!inUse) {
            // A slot out of use shows the window's own picture again.
            if (!slotPicturePaths_[s].isEmpty()) {
                CutFrom(slotPictures_[s], mousePictures_, slotPictures_[s]->geometry());
                slotPicturePaths_[s].clear();
            }
            continue;
        }
        QString path = FromU16(store::TextView(model_.Live().profiles[s].picture));
        if (path.isEmpty() || !QFileInfo::exists(path)) path = fallback;
        if (path == slotPicturePaths_[s]) continue;  // already showing that picture
        ShowPictureOn(slotPictures_[s], ProfilePicture(path));
        slotPicturePaths_[s] = path;
    }
    for (int i = 0; i < kProfileSlots; ++i)
        if (slotFrames_[static_cast<std::size_t>(i)])
            slotFrames_[static_cast<std::size_t>(i)]->SetLatched(i == model_.Live().currentProfile);
}

void CMzcfgDlg::UpdateSliderPositions() {
    ProfileRecord& profile = model_.CurrentProfile();
    for (int i = 0; i < kSliderCount; ++i)
        if (CPngHSliderBar* s = sliders_[static_cast<std::size_t>(i)]) s->SetPos(profile.*(kSliders[static_cast<std::size_t>(i)].field));
}

void CMzcfgDlg::UpdateSliderVisibility() {
    for (int i = 0; i < kSliderCount; ++i)
        if (CPngHSliderBar* s = sliders_[static_cast<std::size_t>(i)])
            s->setVisible(kSliders[static_cast<std::size_t>(i)].page == currentPage_);
}

void CMzcfgDlg::RefreshCurrentProfile() {
    for (auto& p : pages_) p->Refresh();
    UpdateSliderPositions();
    RefreshProfilePanel();
    ShowPage(currentPage_);
}

void CMzcfgDlg::RefreshProfiles() {
    RefreshProfilePanel();
    SetProfileMenuCaption();
    if (listPanel_) listPanel_->Refresh();
    RefreshCurrentProfile();
}

void CMzcfgDlg::ShowPage(int page) {
    if (page != kPageButtons) CompletePictures();
    currentPage_ = page;
    if (page == kPageButtons) SetTimer(kTimerButtonRows, 200);
    else KillTimer(kTimerButtonRows);
    SetTimer(kTimerProfiles, 200);
    for (int key : {layout::kReset, layout::kBackground})
        if (CBitmapBtn* b = MainButton(key)) b->setVisible(page == kPageLighting);
    for (const auto& [key, number] : kTabs)
        if (CBitmapBtn* b = MainButton(key)) b->SetLatched(number == page);
    for (int key : {layout::kProfileMenu, layout::kProfileEdit, layout::kDeleteProfile, layout::kAddProfile}) {
        CBitmapBtn* b = MainButton(key);
        // The profile menu button stays hidden while the rename edit covers it.
        if (b && !(renaming_ && b == renameHidden_)) b->setVisible(page == kPageButtons);
    }
    for (auto& p : pages_) p->Show(p->PageNumber() == page);
    UpdateSliderVisibility();
    ProfileRecord& profile = model_.CurrentProfile();
    if (profile.pollingRate < 0 || profile.pollingRate > 3) profile.pollingRate = 2;
    if (profile.currentLevel < 0 || profile.currentLevel > 6) profile.currentLevel = 3;
    update(kPageArea);
}

// ---- Painting ---------------------------------------------------------------------

void CMzcfgDlg::LoadBackground() {
    const QString stored = FromU16(store::TextView(model_.Live().backgroundPicture));
    backgroundPath_ = !stored.isEmpty() && QFileInfo(stored).isFile() ? stored
                                                                      : skin::ProgramPath("skins/DefaultPic/BGDef.jpg");
    const BackgroundFile file = StatBackground();
    if (!LayerShows(file)) {
        StartFrame();
        pendingLayer_ = std::async(std::launch::async, [file, frame = frame_] {
            return LayerCache{file, ComposeLayer(file.path, frame.get())};
        });
    }
    rebuild_ = true;
    update();
}

void CMzcfgDlg::StartFrame() {
    if (frame_.valid()) return;
    const QString path = skin::ProgramPath("skins/DefaultPic/Frame.png");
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

QImage CMzcfgDlg::ComposeLayer(const QString& path, const QImage& frame) {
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
    if (layer.size() != kBackgroundArea.size()) {
        // Stretched to the background area; a picture of that size is the
        // layer itself.
        QImage stretched(kBackgroundArea.size(), QImage::Format_ARGB32_Premultiplied);
        stretched.fill(Qt::transparent);
        QPainter sp(&stretched);
        sp.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!layer.isNull()) sp.drawImage(stretched.rect(), layer);
        sp.end();
        layer = std::move(stretched);
    }
    {
        QPainter lp(&layer);
        if (!frame.isNull()) lp.drawImage(layer.rect(), frame);
        lp.fillRect(layer.rect(), QColor(0, 0, 0, 30));
    }
    // An opaque layer (any picture without transparency) is kept without
    // alpha: it is then copied rather than blended, and the page picture
    // under it need not be painted at all.
    if (layer.hasAlphaChannel()) {
        const QImage premultiplied = layer.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        bool opaque = true;
        for (int y = 0; opaque && y < premultiplied.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
            for (int x = 0; x < premultiplied.width(); ++x) {
                if (qAlpha(row[x]) != 255) {
                    opaque = false;
                    break;
                }
            }
        }
        if (opaque) layer = premultiplied.convertToFormat(QImage::Format_RGB32);
    }
    return layer;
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
        layer_ = {file, ComposeLayer(file.path, frame_.get())};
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
    QImage out(area.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    p.translate(-area.topLeft());
    PaintBase(p, area);
    return out;
}

void CMzcfgDlg::RebuildControlBackgrounds() {
    for (int i = 0; i < kSliderCount; ++i) {
        CPngHSliderBar* s = sliders_[static_cast<std::size_t>(i)];
        if (!s) continue;
        const QRect r = s->geometry();
        // The filled part of the track is the page's pressed picture where it
        // has one, drawn over the page and background under the slider.
        const QImage empty = ComposeBase(r);
        QImage filled = empty.copy();
        const skin::ScreenTiles& page = kSliders[static_cast<std::size_t>(i)].page == kPageLighting ? lightPictures_ : sensiPictures_;
        if (!page.down.isNull()) {
            QPainter fp(&filled);
            page.down.Draw(fp, QPoint(0, 0), r);
        }
        s->SetTrackPictures(empty, filled, 0, 0, r.width(), r.height());
    }
    if (preference_) {
        const QRect r = preference_->geometry();
        preference_->SetBackground(ComposeBase(r), QRect(QPoint(0, 0), r.size()));
    }
}

void CMzcfgDlg::PaintFixedDrawings(QPainter& p) {
    const auto picture = [&](std::string_view section, std::string_view key) {
        const skin::LayoutItem item = skin::ReadLayoutItem(section, key);
        const std::string id = std::string(section) + "/" + std::string(key);
        auto it = fixedPictures_.find(id);
        if (it == fixedPictures_.end()) {
            QImage image;
            skin::LoadAlphaImage(skin::ProgramPath("skins/DefaultPic/" + item.text), image);
            it = fixedPictures_.emplace(id, image).first;
        }
        if (!it->second.isNull()) p.drawImage(skin::ToQRect(item.rect), it->second);
    };
    const auto text = [&](std::string_view section, std::string_view key, int height) {
        p.setFont(skin::SkinFont(height));
        dialogs::DrawFittedLayoutText(p, section, key, skin::kTextLeft);
    };
    p.setPen(Qt::white);
    picture("MAIN_PIC", "LOGO");
    switch (currentPage_) {
    case kPageButtons:
        picture("MOUSE_PIC", "Mouse");
        text("MOUSE_TEXT", "1", 21);
        break;
    case kPagePerformance:
        for (const char* key : {"1", "2", "5", "6", "7", "3", "8", "9"}) text("SENSITIVITY_TEXT", key, 18);
        p.fillRect(QRect(541, 253, 430, 3), QColor(0x4D, 0x4D, 0x4D));
        break;
    case kPageLighting:
        picture("MOUSE_PIC", "Light");
        for (const char* key : {"3", "4", "6"}) text("MOUSE_TEXT", key, 18);
        text("MOUSE_TEXT", "2", 21);
        text("MOUSE_TEXT", "8", 21);
        for (int x : {882, 943, 1006}) p.fillRect(QRect(x, 226, 33, 16), QColor(0x2A, 0x2A, 0x2A));
        break;
    default:
        break;
    }
}

void CMzcfgDlg::PaintWindow(QPainter& p, const QRect& area) {
    UpdateBackgroundLayer();
    if (rebuild_) {
        RebuildControlBackgrounds();
        rebuild_ = false;
    }
    PaintBase(p, area);
    PaintFixedDrawings(p);
    if (CMainPage* page = Page(currentPage_)) page->Paint(p);
    mouseSkin_.ClearOutside(p);
}

QImage CMzcfgDlg::Compose() {
    QImage canvas(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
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
    SetProfileMenuCaption();
    for (QString& p : slotPicturePaths_) p.clear();
    RefreshCurrentProfile();
}

const skin::ScreenTiles& CMzcfgDlg::PagePictures(int page) const {
    if (page == kPagePerformance) return sensiPictures_;
    if (page == kPageLighting) return lightPictures_;
    return mousePictures_;
}

// ---- Input ------------------------------------------------------------------------

void CMzcfgDlg::CloseOpenMenu() {
    if (CBtnMenu* menu = CBtnMenu::Current(); menu && menu->Owner() == hwnd_) CBtnMenu::CloseCurrent();
}

void CMzcfgDlg::mousePressEvent(QMouseEvent* e) {
    CloseOpenMenu();
    EndRename(true);
    if (CMainPage* page = Page(currentPage_)) page->OnLeftButtonDown(e->position().toPoint());
    if (e->button() == Qt::LeftButton) {
        // A press on any free spot drags the window.
        if (QWindow* w = windowHandle()) w->startSystemMove();
    }
}

void CMzcfgDlg::mouseMoveEvent(QMouseEvent* e) {
    if (CMainPage* page = Page(currentPage_)) page->OnMouseMove(e->position().toPoint());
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
        if (CBtnMenu* menu = CBtnMenu::Current(); menu && menu->Owner() == hwnd_) {
            CloseOpenMenu();
            return;
        }
        reject();
        return;
    case Qt::Key_F1:
        OpenHelp();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void CMzcfgDlg::keyReleaseEvent(QKeyEvent* e) {
    // The lighting page reads its colour fields a second after typing stops.
    SetTimer(kTimerKeyRelease, 1000, true);
    QDialog::keyReleaseEvent(e);
}

bool CMzcfgDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) SetTimer(kTimerKeyRelease, 1000, true);
    if (watched == renameEdit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            EndRename(false);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            EndRename(true);
            return true;
        }
    }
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

void CMzcfgDlg::KillTimer(int id) {
    const auto it = timers_.find(id);
    if (it != timers_.end() && it->second) it->second->stop();
}

bool CMzcfgDlg::TimerActive(int id) const {
    const auto it = timers_.find(id);
    return it != timers_.end() && it->second && it->second->isActive();
}

void CMzcfgDlg::OnTimer(int id) {
    switch (id) {
    case kTimerProfiles:
        if (isActiveWindow()) TrackProfiles(mapFromGlobal(QCursor::pos()));
        break;
    case kTimerRepeat:
        if (repeatCommand_ != 0) OnMessage(controls::WM_COMMAND, 0, static_cast<LPARAM>(repeatCommand_));
        break;
    default:
        if (CMainPage* page = Page(currentPage_); page && id == kTimerButtonRows) page->OnTimer(id);
        if (id == kTimerKeyRelease)
            if (CMainPage* lighting = Page(kPageLighting)) lighting->OnTimer(id);
        break;
    }
}

void CMzcfgDlg::TrackProfiles(const QPoint& point) {
    for (int i = 0; i < kProfileSlots; ++i) {
        const auto s = static_cast<std::size_t>(i);
        if (!slotFrames_[s] || !slotPictures_[s]) continue;
        const bool over = i < model_.Live().profileCount &&
                          (slotPictures_[s]->geometry().contains(point) || slotFrames_[s]->geometry().contains(point));
        const bool selected = over || i == model_.Live().currentProfile;
        if (slotFrames_[s]->IsLatched() != selected) slotFrames_[s]->SetLatched(selected);
    }
}

// ---- Messages -------------------------------------------------------------------

platform::LRESULT CMzcfgDlg::OnMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (message == kMsgReload || message == kMsgLevel || message == kMsgDeviceGone ||
        (message == controls::WM_COMMAND && wParam == kServiceEnding)) {
        // What the service told the window, for whoever debugs the pair.
        const std::string line = "message " + std::to_string(message) + " " + std::to_string(wParam) + " " +
                                 std::to_string(lParam) + "\n";
        platform::log::Debug(line);
    }
    switch (message) {
    case controls::WM_COMMAND:
        OnCommand(wParam, static_cast<HWND>(lParam));
        return 0;
    case controls::kSliderMsg:
        OnSlider(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    case controls::kMenuChoiceMsg:
        OnMenuResult(lParam);
        return 0;
    case kMsgReload:
    case kMsgReload2:
        ReloadSettings();
        RefreshProfiles();
        return 0;
    case kMsgLevel: {
        const auto index = static_cast<std::int64_t>(wParam);
        const auto level = static_cast<std::int64_t>(lParam);
        // Values from another process: a slot or level outside the record is
        // not stored anywhere.
        if (index < 0 || index >= kProfileSlots || level < 0 || level >= kLevels) return 0;
        model_.Live().profiles[static_cast<std::size_t>(index)].currentLevel = static_cast<std::int32_t>(level);
        if (CPngHSliderBar* s = Slider(kFirstSliderId + 5)) s->SetPos(static_cast<int>(level));
        if (CMainPage* page = Page(kPagePerformance)) page->Refresh();
        update(kPageArea);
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
    case kMsgDeviceGone:
        if (wParam != messages::kDeviceGoneOtherWord && wParam != messages::kDeviceGoneWord) return 0;
        for (const char* title : {dialogs::CWarnDlg::kTitle, dialogs::CPreference::kTitle, "Talvex_Macro"})
            if (platform::FindWindow(title) != 0) platform::SendMessage(title, controls::WM_CLOSE, 0, 0);
        accept();
        return 0;
    case kMsgListOperation:
        if (lParam >= 112 && lParam <= 127 && listPanel_)
            listPanel_->Operation(static_cast<int>(lParam), static_cast<int>(static_cast<std::intptr_t>(wParam)));
        return 0;
    case kMsgRepeatStart:
        repeatCommand_ = static_cast<HWND>(lParam);
        SetTimer(kTimerRepeat, 100);
        return 0;
    case kMsgRepeatStop:
        repeatCommand_ = 0;
        KillTimer(kTimerRepeat);
        return 0;
    case kMsgPing:
        return 1;
    case kMsgBringToFront:
        BringToFront();
        return 0;
    default:
        return 0;
    }
}

void CMzcfgDlg::OnCommand(WPARAM wParam, HWND from) {
    if (wParam == kServiceEnding) {
        // The service is ending: close as the cancel button does.
        reject();
        return;
    }
    const std::uint32_t code = controls::HighWord(wParam);
    const bool menuWasOpen = CBtnMenu::Current() != nullptr && CBtnMenu::Current()->Owner() == hwnd_;
    CloseOpenMenu();
    if (from == 0) return;
    EndRename(true);

    for (const auto& [key, page] : kTabs) {
        CBitmapBtn* tab = MainButton(key);
        if (tab && tab->Handle() == from) {
            if (page != currentPage_) ShowPage(page);
            return;
        }
    }
    if (CBitmapBtn* b = MainButton(layout::kClose); b && b->Handle() == from) return reject();
    if (CBitmapBtn* b = MainButton(layout::kCancel); b && b->Handle() == from) return reject();
    if (CBitmapBtn* b = MainButton(layout::kOk); b && b->Handle() == from) {
        // A failed apply keeps the window open, so no edit is lost.
        if (ApplySettings()) accept();
        return;
    }
    if (CBitmapBtn* b = MainButton(layout::kApply); b && b->Handle() == from) {
        ApplySettings();
        RefreshProfiles();
        return;
    }
    if (CBitmapBtn* b = MainButton(layout::kMinimise); b && b->Handle() == from) return showMinimized();
    if (CBitmapBtn* b = MainButton(layout::kReset); b && b->Handle() == from) return ResetCurrentProfile();
    if (CBitmapBtn* b = MainButton(layout::kBackground); b && b->Handle() == from) return ChooseBackground();
    if (CBitmapBtn* b = MainButton(layout::kDeleteProfile); b && b->Handle() == from) return DeleteProfile();
    if (CBitmapBtn* b = MainButton(layout::kAddProfile); b && b->Handle() == from) return AddProfile();
    if (CBitmapBtn* b = MainButton(layout::kProfileMenu); b && b->Handle() == from) {
        if (!menuWasOpen) OpenProfileMenu();
        return;
    }
    if (CBitmapBtn* b = MainButton(layout::kProfileEdit); b && b->Handle() == from) {
        if (!menuWasOpen) OpenProfileEditMenu();
        return;
    }
    if (preference_ && preference_->Handle() == from) return RunPreference();
    if (import_ && import_->Handle() == from) return ImportConfiguration(false);
    if (export_ && export_->Handle() == from) return ExportConfiguration();
    for (int i = 0; i < kProfileSlots; ++i) {
        const auto s = static_cast<std::size_t>(i);
        if (slotPictures_[s] && slotPictures_[s]->Handle() == from) {
            if (code == controls::BN_DOUBLECLICKED) {
                if (i == model_.Live().currentProfile && !menuWasOpen) ChooseProfilePicture();
            } else {
                SelectSlot(i);
            }
            return;
        }
        if (slotNames_[s] && slotNames_[s]->Handle() == from) {
            if (code == controls::BN_DOUBLECLICKED && i == model_.Live().currentProfile && !menuWasOpen) StartRename(false);
            return;
        }
    }
    for (int key : {layout::kMacroTab, layout::kRecoilTab}) {
        CBitmapBtn* tab = listButtons_[key];
        if (tab && tab->Handle() == from) {
            macroTabShown_ = key == layout::kMacroTab;
            listButtons_[layout::kMacroTab]->SetLatched(macroTabShown_);
            listButtons_[layout::kRecoilTab]->SetLatched(!macroTabShown_);
            if (listPanel_) listPanel_->Refresh();
            if (CMainPage* page = Page(kPageButtons)) page->Refresh();
            return;
        }
    }
    constexpr std::array<std::pair<int, int>, 5> kListOps = {{{layout::kNewEntry, 115},
                                                               {layout::kEditEntry, 112},
                                                               {layout::kDeleteEntry, 114},
                                                               {layout::kImportEntry, 116},
                                                               {layout::kExportEntry, 113}}};
    for (const auto& [key, op] : kListOps) {
        CBitmapBtn* b = listButtons_[key];
        if (b && b->Handle() == from) {
            if (listPanel_) listPanel_->Operation(op, op == 115 || op == 116 ? -1 : listPanel_->SelectedIndex());
            return;
        }
    }
    if (listPanel_ && listPanel_->OnCommand(from, code)) return;
    for (auto& p : pages_)
        if (p->OnCommand(from, code)) return;
}

void CMzcfgDlg::OnSlider(int position, int id) {
    CloseOpenMenu();
    const int index = id - kFirstSliderId;
    if (index < 0 || index >= kSliderCount) return;
    const SliderRule& rule = kSliders[static_cast<std::size_t>(index)];
    const int value = std::clamp(position, rule.minimum, rule.maximum);
    if (CPngHSliderBar* s = sliders_[static_cast<std::size_t>(index)]) s->SetPos(value);
    model_.CurrentProfile().*(rule.field) = value;
    if (CMainPage* page = Page(rule.page)) page->Refresh();
    update(kPageArea);
}

void CMzcfgDlg::OnMenuResult(LPARAM value) {
    CloseOpenMenu();
    const std::uint32_t item = controls::HighWord(static_cast<std::uintptr_t>(value));
    if (item >= menu_items::kProfileFirst && item <= menu_items::kProfileLast) {
        const int index = static_cast<int>(item) - menu_items::kProfileFirst;
        if (index < model_.Live().profileCount && index != model_.Live().currentProfile) {
            model_.Live().currentProfile = index;
            RefreshProfiles();
        }
        return;
    }
    if (item >= menu_items::kProfileEditFirst && item <= menu_items::kProfileEditLast) {
        if (item == menu_items::kRenameProfile) StartRename(true);
        else if (item == menu_items::kImportProfile) ImportConfiguration(true);
        else if (item == menu_items::kExportProfile) ExportConfiguration();
        return;
    }
    for (auto& p : pages_)
        if (p->OnMenu(item, value)) return;
}

// ---- Profiles ---------------------------------------------------------------------

void CMzcfgDlg::SelectSlot(int slot) {
    // A slot out of use holds no profile: selecting it would make a profile
    // current, and then active, that the file and the mouse do not have.
    if (slot < 0 || slot >= std::min<int>(model_.Live().profileCount, kProfileSlots)) return;
    for (int i = 0; i < kProfileSlots; ++i)
        if (CBitmapBtn2* f = slotFrames_[static_cast<std::size_t>(i)]) f->SetLatched(i == slot || i == model_.Live().currentProfile);
    if (slot != model_.Live().currentProfile) {
        model_.Live().currentProfile = slot;
        RefreshProfiles();
    }
}

void CMzcfgDlg::OpenProfileMenu() {
    CBitmapBtn* button = MainButton(layout::kProfileMenu);
    if (!button) return;
    CBtnMenu* menu = CBtnMenu::Open(this, hwnd_);
    const QString normal = skin::ProgramPath("Skins/Menu/Profile_menu_normal.jpg");
    const QString over = skin::ProgramPath("Skins/Menu/Profile_menu_over.jpg");
    menu->SetMenuPictures(normal, over, over, normal, QString(), false);
    menu->SetRowHeight(25);
    const QPoint at = button->mapToGlobal(QPoint(0, button->height()));
    menu->SetPosition(at.x(), at.y());
    for (int i = 0; i < std::clamp<int>(model_.Live().profileCount, 0, kProfileSlots); ++i) {
        const std::u16string name = store::Text(model_.Live().profiles[static_cast<std::size_t>(i)].name);
        menu->AddItem(name.empty() ? DefaultName(i) : FromU16(name), menu_items::kProfileFirst + i, 0, true);
    }
    menu->Create();
}

void CMzcfgDlg::OpenProfileEditMenu() {
    CBitmapBtn* button = MainButton(layout::kProfileEdit);
    if (!button) return;
    CBtnMenu* menu = CBtnMenu::Open(this, hwnd_);
    const QString normal = skin::ProgramPath("Skins/Menu/Profile_Edit_menu_normal.jpg");
    const QString over = skin::ProgramPath("Skins/Menu/Profile_Edit_menu_over.jpg");
    const QString shape = skin::ProgramPath("Skins/Menu/Profile_Edit_menu.bmp");
    menu->SetMenuPictures(normal, over, over, normal, QFileInfo::exists(shape) ? shape : QString(), false);
    menu->SetRowHeight(25);
    const QPoint at = button->mapToGlobal(QPoint(button->width() - 83, button->height()));
    menu->SetPosition(at.x(), at.y());
    for (int id : {menu_items::kRenameProfile, menu_items::kImportProfile, menu_items::kExportProfile})
        menu->AddItem(QString::fromStdString(skin::LookupFunctionText(static_cast<std::uint32_t>(id))), id, 0, true);
    menu->Create();
}

void CMzcfgDlg::BringToFront() {
    showNormal();
    raise();
    activateWindow();
}

void CMzcfgDlg::AddProfile() {
    if (model_.Live().profileCount > 5) {
        Warn(kWarnFull);
        return;
    }
    if (profiles::AddProfile(model_.Live(), ToU16(ProfileText())) != profiles::AddResult::Added) return;
    const int index = model_.Live().currentProfile;
    if (!model_.FilePaths().main.empty()) {
        WriteProfile(model_.Live().profiles[static_cast<std::size_t>(index)], model_.FilePaths().main,
                     model_.Live().sectionNumbers[static_cast<std::size_t>(index)], false)
            .LogIfFailed(model_.FilePaths().main);
        WriteSettingsHeader(model_.Live(), model_.FilePaths().main).LogIfFailed(model_.FilePaths().main);
    }
    RefreshProfiles();
}

void CMzcfgDlg::DeleteProfile() {
    if (!profiles::DeleteCurrentProfile(model_.Live())) return;
    if (!model_.FilePaths().main.empty()) WriteSettingsHeader(model_.Live(), model_.FilePaths().main).LogIfFailed(model_.FilePaths().main);
    // The slot pictures moved with their records.
    for (QString& p : slotPicturePaths_) p.clear();
    RefreshProfiles();
}

void CMzcfgDlg::StartRename(bool fromMenu) {
    if (renaming_) EndRename(true);
    QWidget* over = nullptr;
    QString text;
    QRect rect;
    if (fromMenu) {
        CBitmapBtn* menu = MainButton(layout::kProfileMenu);
        if (!menu) return;
        over = menu;
        text = menu->GetCaption();
        rect = menu->geometry();
    } else {
        CBitmapBtn* label = slotNames_[static_cast<std::size_t>(std::clamp(model_.Live().currentProfile, 0, kProfileSlots - 1))];
        if (!label) return;
        over = label;
        text = label->GetCaption();
        rect = label->geometry().adjusted(0, -2, 0, 2);
    }
    renameEdit_->setGeometry(rect);
    over->hide();
    renameHidden_ = over;
    renameEdit_->setText(text);
    renameEdit_->selectAll();
    renameEdit_->show();
    renameEdit_->raise();
    renameEdit_->setFocus();
    renaming_ = true;
}

void CMzcfgDlg::EndRename(bool confirm) {
    if (!renameEdit_ || !renameEdit_->isVisible()) {
        renaming_ = false;
        return;
    }
    const int current = std::clamp(model_.Live().currentProfile, 0, kProfileSlots - 1);
    if (CBitmapBtn* label = slotNames_[static_cast<std::size_t>(current)]) label->show();
    if (renameHidden_) renameHidden_->show();
    renameHidden_ = nullptr;
    renameEdit_->hide();
    renaming_ = false;
    if (!confirm) return;
    const QString text = renameEdit_->text();
    switch (profiles::RenameCurrentProfile(model_.Live(), ToU16(text))) {
    case profiles::RenameResult::Duplicate:
        Warn(kWarnDuplicateName);
        break;
    case profiles::RenameResult::Unchanged:
        break;
    case profiles::RenameResult::Renamed: {
        const QString stored = FromU16(store::TextView(model_.CurrentProfile().name));
        if (CBitmapBtn* menu = MainButton(layout::kProfileMenu)) menu->SetCaption(stored);
        if (CBitmapBtn* label = slotNames_[static_cast<std::size_t>(current)]) {
            label->SetCaption(stored);
            label->update();
        }
        break;
    }
    }
}

void CMzcfgDlg::ChooseProfilePicture() {
    const QString path = ChooseFile(FileDialog::ProfilePicture, QString::fromStdString(platform::PicturesFolder()));
    if (path.isEmpty()) return;
    const int current = std::clamp(model_.Live().currentProfile, 0, kProfileSlots - 1);
    store::SetText(model_.CurrentProfile().picture, ToU16(QFileInfo(path).absoluteFilePath()));
    CBitmapBtn* button = slotPictures_[static_cast<std::size_t>(current)];
    if (!button) return;
    ShowPictureOn(button, ProfilePicture(path));
    slotPicturePaths_[static_cast<std::size_t>(current)] = path;
    button->setEnabled(true);
}

void CMzcfgDlg::ImportConfiguration(bool) {
    // Both ways to import (the panel's button and the menu entry) refuse
    // alike when six profiles are kept.
    if (model_.Live().profileCount >= kProfileSlots) {
        Warn(kWarnFull);
        return;
    }
    const QString path = ChooseFile(FileDialog::ImportConfiguration, QString::fromStdString(platform::DesktopFolder()));
    if (path.isEmpty()) return;
    const platform::ini::File file = platform::ini::File::Load(path.toStdString());
    if (!IsProfileConfiguration(file)) {
        // Anything else would replace the current profile with defaults.
        platform::log::Warning("not imported: " + path.toStdString() + " holds no profile configuration");
        Warn(kWarnNotAProfile);
        return;
    }
    const int current = std::clamp(model_.Live().currentProfile, 0, kProfileSlots - 1);
    const auto s = static_cast<std::size_t>(current);
    ProfileRecord& profile = model_.Live().profiles[s];
    ReadProfile(file, 0, true, profile);
    store::SetText(profile.name, profiles::ImportedName(model_.Live(), ToU16(QFileInfo(path).fileName())));
    // The slot keeps its own section when it has a valid one that no other
    // slot uses: numbering it by its index could make it share a section
    // with another profile and overwrite that profile in the file.
    int& section = model_.Live().sectionNumbers[s];
    const auto sharedWithOther = [&](int number) {
        for (int i = 0; i < std::clamp<int>(model_.Live().profileCount, 0, kProfileSlots); ++i)
            if (i != current && model_.Live().sectionNumbers[static_cast<std::size_t>(i)] == number) return true;
        return false;
    };
    if (section < 0 || section >= kProfileSlots || sharedWithOther(section)) {
        section = sharedWithOther(current) ? profiles::FreeSectionNumber(model_.Live()) : current;
    }
    if (!model_.FilePaths().main.empty()) {
        WriteProfile(profile, model_.FilePaths().main, section, false).LogIfFailed(model_.FilePaths().main);
        WriteSettingsHeader(model_.Live(), model_.FilePaths().main).LogIfFailed(model_.FilePaths().main);
    }
    slotPicturePaths_[s].clear();
    ReloadSettings();
    RefreshProfiles();
}

void CMzcfgDlg::ExportConfiguration() {
    const QString path = ChooseFile(FileDialog::ExportConfiguration, QString::fromStdString(platform::DesktopFolder()));
    if (path.isEmpty()) return;
    WriteProfile(model_.CurrentProfile(), path.toStdString(), 0, true).LogIfFailed(path.toStdString());
}

// ---- Background, language ------------------------------------------------------------

void CMzcfgDlg::ChooseBackground() {
    const QString path = ChooseFile(FileDialog::Background, QString::fromStdString(platform::PicturesFolder()));
    // A cancelled dialog clears the stored picture: the default one shows.
    store::SetText(model_.Live().backgroundPicture, ToU16(path));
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
    // Each choice inside the dialog re-skins this window at once with the
    // layout file the dialog made current.
    dialog.onLanguageChanged = [this] { Reskin(); };
    const int result = hooks_.runPreference ? hooks_.runPreference(dialog) : dialog.exec();
    if (result == dialogs::CPreference::kConfirmed) {
        model_.Live().languageId = dialog.languageId;
        update();
    }
    // Whatever the result, the language of the live settings is in force.
    ChangeLanguage();
}

// ---- Modal helpers ---------------------------------------------------------------------

int CMzcfgDlg::Warn(int kind) {
    if (hooks_.warn) return hooks_.warn(this, kind);
    dialogs::CWarnDlg box(this, kind);
    return box.exec();
}

QString CMzcfgDlg::ChooseFile(FileDialog kind, const QString& wanted) {
    // A folder that does not exist would be taken for a file name to fill
    // in; the chooser then starts in the home folder instead.
    const QString folder = QFileInfo(wanted).isDir() ? wanted : QDir::homePath();
    if (hooks_.chooseFile) return hooks_.chooseFile(this, kind, folder);
    const QString jpg = QStringLiteral("JPG File(*.jpg)");
    const QString ini = QStringLiteral("Configure File(*.ini)");
    switch (kind) {
    case FileDialog::ProfilePicture:
    case FileDialog::Background:
        return QFileDialog::getOpenFileName(this, QString(), folder, jpg, nullptr, QFileDialog::ReadOnly);
    case FileDialog::ImportConfiguration:
        return QFileDialog::getOpenFileName(this, QString(), folder, ini);
    case FileDialog::ExportConfiguration: {
        QFileDialog dialog(this, QString(), folder, ini);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("ini"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().front();
    }
    }
    return {};
}

}  // namespace mainwindow
