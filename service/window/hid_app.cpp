#include "service/window/hid_app.h"

#include "service/messages.h"

#include "platform/hid/hid_backend.h"
#include "platform/instance/instance.h"
#include "platform/loop/event_loop.h"
#include "platform/session/session_end.h"
#include "service/window/my_wnd.h"

namespace service {

CHidApp::CHidApp(platform::EventLoop& loop) : loop_(loop) {}
CHidApp::~CHidApp() { ExitInstance(); }

bool CHidApp::InitInstance() {
    mutex_ = std::make_unique<platform::SingleInstance>(messages::kServiceInstance);
    if (!mutex_->IsFirst()) {
        mutex_.reset();
        return false;
    }
    wnd_ = std::make_unique<CMyWnd>(loop_, platform::hid::MakeBackend());
    return wnd_->Create();
}

int CHidApp::ExitInstance() {
    if (wnd_) {
        wnd_->Destroy();
        wnd_.reset();
    }
    mutex_.reset();
    return 0;
}

int CHidApp::Run() {
    // First, so that a termination request during the start sequence still
    // ends the program in order once the event loop runs.
    platform::QuitOnTerminationSignals(loop_);
    if (!InitInstance()) {
        ExitInstance();
        return 0;
    }
    const int r = loop_.Run();
    ExitInstance();
    return r < 0 ? 1 : 0;
}

}  // namespace service
