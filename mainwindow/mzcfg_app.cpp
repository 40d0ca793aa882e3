#include "mainwindow/mzcfg_app.h"

#include <cstdio>

#include "platform/instance/instance.h"
#include "platform/messaging/messaging.h"
#include "platform/paths/paths.h"

namespace mainwindow {

CMzcfgApp::CMzcfgApp(CMzcfgDlg::Hooks hooks) : hooks_(std::move(hooks)) {}

CMzcfgApp::~CMzcfgApp() { ExitInstance(); }

bool CMzcfgApp::InitInstance() {
    instance_ = std::make_unique<platform::SingleInstance>(kInstanceName);
    if (!instance_->IsFirst()) {
        instance_.reset();
        // The running program's window may be minimised where nothing shows
        // it again (no taskbar): ask it to come to the front, then end.
        if (!platform::PostMessage(messages::kGamingTitle, kMsgBringToFront, 0, 0))
            std::fprintf(stderr, "Gaming: already running, but its window \"%s\" was not found\n", messages::kGamingTitle);
        return false;
    }
    platform::CreateSettingsFolder();
    CMzcfgDlg window(nullptr, hooks_);
    windowCreated_ = true;
    result_ = runWindow ? runWindow(window) : window.exec();
    return false;
}

void CMzcfgApp::ExitInstance() { instance_.reset(); }

}  // namespace mainwindow
