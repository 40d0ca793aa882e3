#include "service/window/my_wnd.h"

#include <sys/epoll.h>
#include <unistd.h>

#include "platform/desktop/desktop.h"
#include "platform/focus/focus_watcher.h"
#include "platform/focus/toplevel_watcher.h"
#include "platform/loop/event_loop.h"
#include "platform/messaging/loop_context.h"
#include "platform/notify/notifier.h"
#include "platform/process/process.h"
#include "platform/messaging/message_ids.h"
#include "platform/paths/paths.h"
#include "platform/tray/tray.h"
#include "platform/log/log.h"
#include "platform/memory/memory.h"
#include "service/desktop_settings.h"
#include "service/hid_link.h"
#include "service/protocol.h"
#include "service/sync.h"
#include "skin/language.h"
#include "store/profile_values.h"
#include "store/programs.h"
#include "store/settings.h"

namespace service {

CMyWnd::CMyWnd(platform::EventLoop& loop, std::unique_ptr<platform::hid::Backend> backend)
    : loop_(loop), link_(std::make_unique<HidLink>(std::move(backend))) {}

CMyWnd::~CMyWnd() {
    Destroy();
    // The tray goes before the link, and the link (listener thread) before
    // the settings it posts about.
    tray_.reset();
    notifier_.reset();
    if (hwnd_ != 0) platform::UnregisterWindow(hwnd_);
    link_.reset();
}

bool CMyWnd::Create() {
    if (created_) return true;
    hwnd_ = platform::RegisterWindow(messages::kServiceTitle, platform::LoopWindowContext(loop_),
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
    const std::string iconFolder = platform::ProgramFolder() + "icons";
    // The program icon that the skin build renders into the program folder.
    if (platform::IsFile(iconFolder + "/hid.svg")) {
        options.iconName = "hid";
        options.iconThemePath = iconFolder;
    }
    options.pixmaps = platform::LoadTrayPixmaps(iconFolder, "hid");
    tray_ = std::make_unique<platform::TrayIcon>(options, loop_);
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
            {static_cast<int>(kCommandOpenGaming), skin::ReadLayoutValue(layout, "TRAY_STRING", "1")},
            {static_cast<int>(kCommandRemoveIcon), skin::ReadLayoutValue(layout, "TRAY_STRING", "2")},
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
    StartFollowingFocus();
    // The start read files, the mouse's reports and the process list; what
    // that left free in the allocator goes back before the service idles.
    platform::ReleaseFreeMemory();
    platform::log::Debug("OnCreate over\n");
    return true;
}

void CMyWnd::StartFollowingFocus() {
    notifier_ = std::make_unique<platform::Notifier>("Talvex Fennimo", loop_);
    tray_->SetToolTipText(LiveProfileText());
    focusSettle_ = std::make_unique<platform::Timer>(loop_, [this] { FollowFocus(); });
    focus_ = std::make_unique<platform::FocusWatcher>(loop_);
    focus_->SetHandler([this](int pid) {
        focusSources_.Report(store::FocusSources::kX11, pid);
        focusSettle_->Start(std::chrono::milliseconds(kFocusSettleMs));
    });
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool waylandSession = wayland != nullptr && *wayland != '\0';
    // In a Wayland session the X display is XWayland's, where games run
    // through Wine or Proton live; native windows are seen only where the
    // compositor lists its windows to clients.
    if (waylandSession) {
        toplevels_ = std::make_unique<platform::ToplevelWatcher>(loop_);
        toplevels_->SetHandler([this](const std::string& appId, const std::string&) {
            // Resolved once the focus settles, against the bindings as the
            // file has them then.
            activeAppId_ = appId;
            focusSettle_->Start(std::chrono::milliseconds(kFocusSettleMs));
        });
        if (!toplevels_->Start()) {
            toplevels_.reset();
            platform::log::Warning("focus: native Wayland windows cannot be followed; programs on XWayland "
                                   "still switch the profile");
        }
    }
    if (!focus_->Start()) focus_.reset();
}

int CMyWnd::FocusedProgramSlot() const {
    const int pid = focusSources_.FocusedPid();
    if (pid <= 0) return -1;
    const std::optional<store::ProcessImage> image = platform::ReadProcessImage(pid);
    return image ? store::SlotOfProcess(sync_->settings(), *image) : -1;
}

void CMyWnd::FollowFocus() {
    // Gaming writes the bound programs as soon as the user confirms them,
    // without an apply: the file is read again for every focus change.
    sync_->Load();
    if (toplevels_)
        focusSources_.Report(store::FocusSources::kWayland,
                             activeAppId_.empty() ? 0
                                                  : store::ProcessOfAppId(sync_->settings(), activeAppId_,
                                                                          platform::UserProcesses(::getuid())));
    const int slot = FocusedProgramSlot();
    const int live = sync_->ProgramProfileLive() ? sync_->LiveSlot() : -1;
    // The active profile bound to a program is no program's choice.
    const int wanted = slot == sync_->ActiveSlot() ? -1 : slot;
    if (wanted == live) return;
    platform::log::Debug("focus: pid " + std::to_string(focusSources_.FocusedPid()) + " makes slot " +
                         std::to_string(wanted < 0 ? sync_->ActiveSlot() : wanted) + " live\n");
    sync_->SwitchTo(wanted);
    ApplyDesktop();
    if (!sync_->Apply())
        platform::log::Warning("the mouse did not take the profile of slot " + std::to_string(sync_->LiveSlot() + 1));
    AnnounceLiveProfile(true);
}

bool CMyWnd::NoticesWanted() const {
    // Gaming's preference dialog writes the switch at once, without an
    // apply, so it is read from the file for each notice (the header alone:
    // a whole settings record on the stack would leave its pages resident).
    return ReadSettingsHeader(sync_->mainSettingsPath()).onScreenDisplay == 1;
}

std::string CMyWnd::NoticeFormat(const char* key, const char* fallback) const {
    // The texts of the user's language, from the layout file the tray menu
    // reads too; a layout file without them gives the English ones.
    const std::string text = skin::ReadLayoutValue(skin::LayoutFilePath(sync_->settings().languageId), "TRAY_STRING", key);
    return text.empty() ? std::string(fallback) : text;
}

std::string CMyWnd::LiveProfileText() const {
    const int slot = sync_->LiveSlot();
    // All places at once: a name holding "%1" stays as it is.
    return skin::FillPlaces(NoticeFormat("4", "Profile %1 · %2"),
                            {std::to_string(slot + 1), store::TextUtf8(sync_->working().name)});
}

void CMyWnd::AnnounceLiveProfile(bool notice) {
    if (tray_) tray_->SetToolTipText(LiveProfileText());
    platform::PostMessage(messages::kGamingTitle, messages::kLiveProfile, static_cast<platform::WPARAM>(sync_->LiveSlot()),
                          sync_->ProgramProfileLive() ? 1 : 0);
    if (notice && notifier_ && NoticesWanted()) notifier_->Show({LiveProfileText(), {}, {}});
}

void CMyWnd::ShowLevelNotice(int level) {
    if (!notifier_ || level < 0 || level >= kLevels || !NoticesWanted()) return;
    const ProfileRecord& p = sync_->working();
    const std::optional<int> dpi = store::LevelResolution(p.levelValues[static_cast<std::size_t>(level)]);
    const std::string text = skin::FillPlaces(NoticeFormat("3", "Level %1 · %2 DPI"),
                                              {std::to_string(level + 1), dpi ? std::to_string(*dpi) : "X"});
    // Colours are stored with red in the low byte.
    const auto bgr = static_cast<unsigned>(p.levelColors[static_cast<std::size_t>(level)]);
    const unsigned rgb = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
    notifier_->Show({text, {}, rgb});
}

void CMyWnd::ApplyDesktop() {
    if (!desktop_) {
        const std::string folder = platform::ProgramFolder();
        desktop_ = std::make_unique<platform::LinuxDesktopMouse>(
            platform::DesktopMouseFile(), folder.empty() ? std::string() : folder + platform::kGnomeMouseHelper,
            [this](const std::vector<std::string>& argv) { RunGnomeHelper(argv); });
    }
    ApplyDesktopSettings(DesktopValuesOf(sync_->working()), *desktop_);
}

void CMyWnd::RunGnomeHelper(const std::vector<std::string>& argv) {
    gnomeHelperNext_ = argv;
    if (!gnomeHelper_) StartNextGnomeHelper();
}

void CMyWnd::StartNextGnomeHelper() {
    if (gnomeHelperNext_.empty()) return;
    auto helper = std::make_unique<platform::ChildProcess>();
    const bool started = helper->Start(gnomeHelperNext_);
    gnomeHelperNext_.clear();
    if (!started) return;
    // Without a way to hear of its end the helper is waited for (its
    // destructor waits).
    if (helper->EndFd() < 0) return;
    gnomeHelper_ = std::move(helper);
    gnomeHelperEnd_ = std::make_unique<platform::FdWatch>(loop_, gnomeHelper_->EndFd(), EPOLLIN,
                                                          [this](std::uint32_t) { OnGnomeHelperEnded(); });
}

void CMyWnd::OnGnomeHelperEnded() {
    // The watch may go inside its own callback.
    gnomeHelperEnd_.reset();
    gnomeHelper_.reset();  // reaps it
    StartNextGnomeHelper();
}

void CMyWnd::Destroy() {
    if (!created_ || destroyed_) return;
    destroyed_ = true;
    // The desktop values of the last apply still land when the service
    // ends: the running helper and the one waiting are waited for.
    gnomeHelperEnd_.reset();
    gnomeHelper_.reset();
    if (!gnomeHelperNext_.empty()) platform::ChildProcess().Start(gnomeHelperNext_);
    gnomeHelperNext_.clear();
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
        // The programs bound to profiles may have changed with the file.
        const int bound = FocusedProgramSlot();
        const bool wasProgram = sync_->ProgramProfileLive();
        sync_->SwitchTo(bound == sync_->ActiveSlot() ? -1 : bound);
        ApplyDesktop();
        const bool applied = sync_->Apply();
        mousePresent_ = applied;
        AnnounceLiveProfile(wasProgram != sync_->ProgramProfileLive());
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
        ShowLevelNotice(level);
        platform::PostMessage(messages::kGamingTitle, messages::kLevelChanged, static_cast<platform::WPARAM>(sync_->LiveSlot()),
                              level);
        return 1;
    }
    case messages::kQueryLiveProfile:
        return sync_->ProgramProfileLive() ? sync_->LiveSlot() + 1 : 0;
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
    const std::string folder = platform::ProgramFolder();
    // A missing program is no error: nothing is said.
    platform::StartDetached({folder + "Gaming"}, folder);
}

}  // namespace service
