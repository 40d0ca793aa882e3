#include "mainwindow/mzcfg_app.h"

#include "platform/instance/instance.h"
#include "platform/paths/paths.h"

namespace mainwindow {

CMzcfgApp::CMzcfgApp(CMzcfgDlg::Hooks hooks) : hooks_(std::move(hooks)) {}

CMzcfgApp::~CMzcfgApp() { ExitInstance(); }

bool CMzcfgApp::InitInstance() {
    instance_ = std::make_unique<platform::SingleInstance>(kInstanceName);
    if (!instance_->IsFirst()) {
        instance_.reset();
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
