#pragma once
// The service window: no visible window, only a titled message endpoint
// ("Talvex_Fennimo_Hid") that receives the configuration program's apply and
// reset requests, the input listener's level changes and the device notices,
// and that owns the HID link, the settings model and the tray icon.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/messaging/messaging.h"
#include "service/messages.h"
#include "store/programs.h"

namespace platform {
class DesktopMouse;
class EventLoop;
class FdWatch;
class Timer;
class FocusWatcher;
class Notifier;
class ChildProcess;
class ToplevelWatcher;
class TrayIcon;
namespace hid {
class Backend;
}
}  // namespace platform

namespace service {
class HidLink;
class SettingsSync;

// The service's own messages; those between the programs are in
// service/messages.h.
inline constexpr std::uint32_t kTrayCallbackMessage = msg::WM_USER + 101;
inline constexpr platform::WPARAM kCommandOpenGaming = 6001;
inline constexpr platform::WPARAM kCommandRemoveIcon = 6002;
inline constexpr platform::LPARAM kLeftDoubleClick = 515;   // WM_LBUTTONDBLCLK
inline constexpr platform::LPARAM kRightButtonDown = 516;   // WM_RBUTTONDOWN

class CMyWnd {
public:
    CMyWnd(platform::EventLoop& loop, std::unique_ptr<platform::hid::Backend> backend);
    ~CMyWnd();
    CMyWnd(const CMyWnd&) = delete;
    CMyWnd& operator=(const CMyWnd&) = delete;

    // The creation sequence: title, paths, listener, Load, icon data,
    // read-back (then Gaming, "Device" and the icon), desktop settings.
    // False when the window could not be created.
    bool Create();
    // The end sequence: tells Gaming and the on-screen display that the
    // service ends. Runs once; the destructor runs it when nobody did.
    void Destroy();

    platform::LRESULT WindowProc(std::uint32_t msg, platform::WPARAM wParam, platform::LPARAM lParam);

    void ShowTrayIcon();
    void RemoveTrayIcon();
    bool TrayIconShown() const { return iconShown_; }
    // Starts Gaming from the program folder unless its window exists.
    void OpenConfigurationProgram();

    // How long the focus must stay on a window before the mouse follows it:
    // switching through windows costs one transfer, for the last one.
    static constexpr int kFocusSettleMs = 120;

private:
    void OnDeviceChange();
    void ApplyDesktop();
    // Runs the GNOME settings helper without holding up the event loop:
    // one run at a time; values that come while one runs wait for its end,
    // and only the newest of them.
    void RunGnomeHelper(const std::vector<std::string>& argv);
    void StartNextGnomeHelper();
    void OnGnomeHelperEnded();
    void StartFollowingFocus();
    // The slot bound to the focused program, -1 when none is.
    int FocusedProgramSlot() const;
    // Makes the focused program's profile (or the active one) live when it
    // is not already.
    void FollowFocus();
    // After the live profile changed: the tooltip and Gaming learn it.
    void AnnounceLiveProfile(bool notice);
    std::string NoticeFormat(const char* key, const char* fallback) const;
    bool NoticesWanted() const;
    std::string LiveProfileText() const;
    void ShowLevelNotice(int level);

    platform::EventLoop& loop_;
    std::unique_ptr<HidLink> link_;
    std::unique_ptr<SettingsSync> sync_;
    std::unique_ptr<platform::DesktopMouse> desktop_;
    std::unique_ptr<platform::TrayIcon> tray_;
    std::unique_ptr<platform::FocusWatcher> focus_;
    // The compositor's active native window, where it tells.
    std::unique_ptr<platform::ToplevelWatcher> toplevels_;
    std::unique_ptr<platform::Notifier> notifier_;
    std::unique_ptr<platform::Timer> focusSettle_;
    std::unique_ptr<platform::ChildProcess> gnomeHelper_;
    std::unique_ptr<platform::FdWatch> gnomeHelperEnd_;
    std::vector<std::string> gnomeHelperNext_;
    store::FocusSources focusSources_;
    // The app id of the native window the compositor activated last.
    std::string activeAppId_;
    platform::HWND hwnd_ = 0;
    bool iconShown_ = false;
    bool mousePresent_ = false;  // as the last read-back or apply found it
    bool created_ = false;
    bool destroyed_ = false;
};

}  // namespace service
