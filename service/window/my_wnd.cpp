#include "service/window/my_wnd.h"

#include <unistd.h>

#include <QFileInfo>
#include <QProcess>

#include "platform/desktop/desktop.h"
#include "platform/messaging/message_ids.h"
#include "platform/paths/paths.h"
#include "platform/tray/tray.h"
#include "platform/log/log.h"
#include "service/desktop_settings.h"
#include "service/hid_link.h"
#include "service/protocol.h"
#include "service/sync.h"
#include "skin/language.h"
#include "store/settings.h"

namespace service {

CMyWnd::CMyWnd(std::unique_ptr<platform::hid::Backend> backend, QObject* parent)
    : QObject(parent), link_(std::make_unique<HidLink>(std::move(backend))) {}

CMyWnd::~CMyWnd() {
    Destroy();
    // The tray goes before the link, and the link (listener thread) before
    // the settings it posts about.
    tray_.reset();
    if (hwnd_ != 0) platform::UnregisterWindow(hwnd_);
    link_.reset();
}

bool CMyWnd::Create() {
    if (created_) return true;
    hwnd_ = platform::RegisterWindow(messages::kServiceTitle, this,
                                     [this](std::uint32_t m, platform::WPARAM w, platform::LPARAM l) {
                                         return WindowProc(m, w, l);
                                     });
    if (hwnd_ == 0) return false;
    created_ = true;

    sync_ = std::make_unique<SettingsSync>(*link_, platform::MainSettingsPath(), platform::RecoilSettingsPath());
    sync_->SetStoredNotice([] { platform::PostMessage(messages::kGamingTitle, messages::kReload, 0, 0); });

    link_->SetAlternativeIds(0x1B80, 0xB412);
    const platform::HWND self = hwnd_;
    // The listener thread only posts; the handlers run on this thread.
    link_->StartListening([self](std::uint32_t m, std::uintptr_t w, std::intptr_t l) {
        platform::PostMessage(self, m, w, l);
    });

    sync_->Load();

    platform::TrayIconOptions options;
    const QString iconFolder = QString::fromStdString(platform::ProgramFolder()) + QStringLiteral("icons");
    // The program icon that the skin build renders into the program folder.
    if (QFileInfo(iconFolder + QStringLiteral("/hid.svg")).exists()) {
        options.iconName = QStringLiteral("hid");
        options.iconThemePath = iconFolder;
    }
    options.pixmaps = platform::LoadTrayPixmaps(iconFolder, QStringLiteral("hid"));
    tray_ = std::make_unique<platform::TrayIcon>(options, this);
    tray_->SetActivateHandler([this] { WindowProc(kTrayCallbackMessage, 128, kLeftDoubleClick); });
    tray_->SetCommandHandler([this](int id) {
        WindowProc(msg::WM_COMMAND, static_cast<platform::WPARAM>(id), 0);
    });
    tray_->SetMenuProvider([this] {
        // The menu reflects the file as it is now: the language may have
        // changed since the last apply.
        WindowProc(kTrayCallbackMessage, 128, kRightButtonDown);
        const std::string layout = skin::LayoutFilePath(sync_->settings().languageId);
        return std::vector<platform::TrayMenuEntry>{
            {static_cast<int>(kCommandOpenGaming),
             QString::fromStdString(skin::ReadLayoutValue(layout, "TRAY_STRING", "1"))},
            {static_cast<int>(kCommandRemoveIcon),
             QString::fromStdString(skin::ReadLayoutValue(layout, "TRAY_STRING", "2"))},
        };
    });

    const std::string& path = sync_->mainSettingsPath();
    mousePresent_ = sync_->ReadBack();
    if (mousePresent_) {
        OpenConfigurationProgram();
        WriteDeviceFlag(path, 1).LogIfFailed(path);
        if (sync_->TrayIconWanted()) ShowTrayIcon();
    } else {
        WriteDeviceFlag(path, 0).LogIfFailed(path);
    }
    ApplyDesktop();
    platform::log::Debug("OnCreate over");
    return true;
}

void CMyWnd::ApplyDesktop() {
    if (!desktop_) desktop_ = std::make_unique<platform::LinuxDesktopMouse>(platform::DesktopMouseFile());
    ApplyDesktopSettings(DesktopValuesOf(sync_->working()), *desktop_);
}

void CMyWnd::Destroy() {
    if (!created_ || destroyed_) return;
    destroyed_ = true;
    platform::PostMessage(messages::kGamingTitle, msg::WM_COMMAND, messages::kServiceEnding, 0);
    platform::PostMessage(messages::kOsdTitle, msg::WM_DESTROY, 0, 0);
    platform::PostMessage(messages::kOsdTitle, msg::WM_CLOSE, 0, 0);
    RemoveTrayIcon();
}

platform::LRESULT CMyWnd::WindowProc(std::uint32_t m, platform::WPARAM wParam, platform::LPARAM lParam) {
    if (destroyed_) return 0;
    switch (m) {
    case messages::kApply: {
        sync_->Load();
        ApplyDesktop();
        const bool applied = sync_->Apply();
        mousePresent_ = applied;
        if (sync_->TrayIconWanted()) {
            if (applied) ShowTrayIcon();
        } else {
            RemoveTrayIcon();
        }
        return applied ? messages::kApplied : 0;
    }
    case messages::kQueryMouse:
        return mousePresent_ ? messages::kMousePresent : messages::kMouseAbsent;
    case messages::kResetProfile:
        protocol::SendReset(*link_);
        return 0;
    case HidLink::kLevelMessage: {
        const int level = sync_->SetLevelFromMouse(static_cast<int>(wParam));
        platform::PostMessage(messages::kGamingTitle, messages::kLevelChanged, static_cast<platform::WPARAM>(sync_->ActiveSlot()),
                              level);
        return 1;
    }
    case kTrayCallbackMessage:
        if (lParam == kLeftDoubleClick) OpenConfigurationProgram();
        if (lParam == kRightButtonDown) sync_->Load();
        return 0;
    case msg::WM_COMMAND:
        if (wParam == kCommandOpenGaming) OpenConfigurationProgram();
        if (wParam == kCommandRemoveIcon) RemoveTrayIcon();
        return 0;
    case msg::WM_DEVICECHANGE:
        OnDeviceChange();
        return 1;
    default:
        return 0;
    }
}

void CMyWnd::OnDeviceChange() {
    mousePresent_ = sync_->ReadBack();
    if (mousePresent_) {
        WriteDeviceFlag(sync_->mainSettingsPath(), 1).LogIfFailed(sync_->mainSettingsPath());
        if (sync_->TrayIconWanted()) ShowTrayIcon();
    } else {
        platform::PostMessage(messages::kGamingTitle, messages::kDeviceGone, messages::kDeviceGoneWord, 0);
        RemoveTrayIcon();
    }
}

void CMyWnd::ShowTrayIcon() {
    if (iconShown_) return;
    // Without a session bus or host the icon is simply not seen; the
    // bookkeeping stays the same.
    if (tray_) tray_->Show();
    iconShown_ = true;
}

void CMyWnd::RemoveTrayIcon() {
    if (!iconShown_) return;
    if (tray_) tray_->Hide();
    iconShown_ = false;
}

void CMyWnd::OpenConfigurationProgram() {
    if (platform::WindowExists(messages::kGamingTitle)) return;
    const QString folder = QString::fromStdString(platform::ProgramFolder());
    const QString program = folder + QStringLiteral("Gaming");
    const QFileInfo info(program);
    // A missing program is no error: nothing is said.
    if (!info.isFile() || !info.isExecutable()) return;
    QProcess::startDetached(program, {}, folder);
}

}  // namespace service
