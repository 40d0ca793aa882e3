#pragma once
// The configuration program's application object: one instance per user
// (the named lock "Talvex Fennimo"), the per-user settings folder, then the
// main window, run modally; the process ends when it closes.
#include <functional>
#include <memory>

#include "mainwindow/mzcfg_dlg.h"

namespace platform {
class SingleInstance;
}

namespace mainwindow {

class CMzcfgApp {
public:
    static constexpr const char* kInstanceName = messages::kGamingInstance;

    explicit CMzcfgApp(CMzcfgDlg::Hooks hooks = {});
    ~CMzcfgApp();

    // Runs the program's whole life; false in the end, as there is no
    // further message loop to run. A second instance returns at once
    // without making a window, after asking the first one's window to come
    // to the front (kMsgBringToFront).
    bool InitInstance();
    // Releases the instance lock.
    void ExitInstance();

    // How the window runs; the default is exec(). Tests end it themselves.
    std::function<int(CMzcfgDlg&)> runWindow;
    // True when InitInstance made a main window.
    bool WindowCreated() const { return windowCreated_; }
    int Result() const { return result_; }

private:
    CMzcfgDlg::Hooks hooks_;
    std::unique_ptr<platform::SingleInstance> instance_;
    bool windowCreated_ = false;
    int result_ = 0;
};

}  // namespace mainwindow
