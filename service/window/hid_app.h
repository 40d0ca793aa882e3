#pragma once
// The service program: one instance per user, the service window, the
// event loop, and the orderly end.
#include <memory>

namespace platform {
class EventLoop;
class SingleInstance;
}

namespace service {
class CMyWnd;

class CHidApp {
public:
    explicit CHidApp(platform::EventLoop& loop);
    ~CHidApp();

    // Takes the named mutex and creates the service window; false when
    // another instance runs (the program then ends at once) or the window
    // could not be created.
    bool InitInstance();
    // Ends the window (its end sequence), the link and the mutex.
    int ExitInstance();
    // InitInstance, the event loop, ExitInstance.
    int Run();

private:
    platform::EventLoop& loop_;
    std::unique_ptr<platform::SingleInstance> mutex_;
    std::unique_ptr<CMyWnd> wnd_;
};

}  // namespace service
