#include "platform/session/session_end.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/epoll.h>
#include <unistd.h>

#include "platform/loop/event_loop.h"

namespace platform {

namespace {
int gWake[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    // Only async-signal-safe work here; the event loop does the rest.
    [[maybe_unused]] const auto n = ::write(gWake[1], &byte, 1);
}
}  // namespace

void QuitOnTerminationSignals(EventLoop& loop) {
    if (gWake[0] >= 0) return;
    if (::pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) return;
    // Lives as long as the program, as the handlers do.
    static FdWatch* const watch = new FdWatch(loop, gWake[0], EPOLLIN, [&loop](std::uint32_t) {
        char buffer[16];
        while (::read(gWake[0], buffer, sizeof buffer) > 0) {
        }
        loop.Quit(0);
    });
    if (!watch->Valid()) return;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(s, &action, nullptr);
}

}  // namespace platform
