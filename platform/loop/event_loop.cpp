#include "platform/loop/event_loop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <systemd/sd-event.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/log/log.h"

namespace platform {
namespace {

// Timers fire within a millisecond: sd-event's default slack (250 ms) would
// let the focus and tray timers drift visibly.
constexpr std::uint64_t kTimerAccuracyUsec = 1000;

void Warn(const char* what, int r) {
    log::Warning(std::string("event loop: ") + what + ": " + log::ErrorText(r < 0 ? -r : r));
}

}  // namespace

EventLoop::EventLoop() : thread_(std::this_thread::get_id()) {
    const int r = sd_event_new(&event_);
    if (r < 0) {
        Warn("cannot create the loop", r);
        event_ = nullptr;
        return;
    }
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        Warn("cannot create the wake-up descriptor", errno);
    } else if (const int rs = sd_event_add_io(event_, &wakeSource_, wakeFd_, EPOLLIN, &EventLoop::OnWake, this);
               rs < 0) {
        Warn("cannot watch the wake-up descriptor", rs);
        wakeSource_ = nullptr;
    }
}

EventLoop::~EventLoop() {
    int fd;
    std::deque<std::function<void()>> dropped;
    {
        // Work posted from now on is dropped, never run on a dead loop.
        std::lock_guard lock(mutex_);
        fd = wakeFd_;
        wakeFd_ = -1;
        dropped.swap(posted_);
    }
    // Outside the lock: what the dropped work holds may post as it goes.
    dropped.clear();
    if (wakeSource_) sd_event_source_disable_unref(wakeSource_);
    if (fd >= 0) close(fd);
    if (event_) sd_event_unref(event_);
}

void EventLoop::Post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        if (wakeFd_ < 0) return;
        posted_.push_back(std::move(work));
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = write(wakeFd_, &one, sizeof one);
    }
}

int EventLoop::OnWake(sd_event_source*, int fd, std::uint32_t, void* self) {
    std::uint64_t count;
    [[maybe_unused]] const auto n = read(fd, &count, sizeof count);
    static_cast<EventLoop*>(self)->RunPosted();
    return 0;
}

void EventLoop::RunPosted() {
    // Only what was queued before this turn: work that posts more work does
    // not keep the loop from its descriptors.
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(posted_);
    }
    for (auto& work : batch)
        if (work) work();
}

int EventLoop::Run() {
    if (!event_) return -ENOMEM;
    const int r = sd_event_loop(event_);
    if (r < 0) Warn("the loop failed", r);
    return r;
}

void EventLoop::Quit(int code) {
    if (OnLoopThread()) {
        if (event_) sd_event_exit(event_, code);
        return;
    }
    Post([this, code] { Quit(code); });
}

FdWatch::FdWatch(EventLoop& loop, int fd, std::uint32_t events,
                 std::function<void(std::uint32_t)> callback)
    : callback_(std::make_shared<std::function<void(std::uint32_t)>>(std::move(callback))) {
    if (!loop.Native()) return;
    const int r = sd_event_add_io(loop.Native(), &source_, fd, events, &FdWatch::OnReady, this);
    if (r < 0) {
        Warn(("cannot watch descriptor " + std::to_string(fd)).c_str(), r);
        source_ = nullptr;
    }
}

FdWatch::~FdWatch() {
    if (source_) sd_event_source_disable_unref(source_);
}

int FdWatch::OnReady(sd_event_source*, int, std::uint32_t revents, void* self) {
    // A copy: the callback may destroy this watch.
    const auto callback = static_cast<FdWatch*>(self)->callback_;
    if (*callback) (*callback)(revents);
    return 0;
}

void FdWatch::SetEnabled(bool enabled) {
    if (source_) sd_event_source_set_enabled(source_, enabled ? SD_EVENT_ON : SD_EVENT_OFF);
}

bool FdWatch::Enabled() const {
    int state = SD_EVENT_OFF;
    if (source_) sd_event_source_get_enabled(source_, &state);
    return state != SD_EVENT_OFF;
}

Timer::Timer(EventLoop& loop, std::function<void()> callback)
    : loop_(loop), callback_(std::make_shared<std::function<void()>>(std::move(callback))) {}

Timer::~Timer() {
    if (source_) sd_event_source_disable_unref(source_);
}

void Timer::Start(std::chrono::milliseconds interval) {
    if (!loop_.Native()) return;
    // From now, not from the start of this turn of the loop: a timer started
    // after slow work in the same turn keeps its whole interval.
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::uint64_t now =
        static_cast<std::uint64_t>(ts.tv_sec) * 1000000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
    const std::uint64_t due =
        now + static_cast<std::uint64_t>(interval.count() < 0 ? 0 : interval.count()) * 1000;
    if (source_) {
        sd_event_source_set_time(source_, due);
        sd_event_source_set_enabled(source_, SD_EVENT_ONESHOT);
        return;
    }
    if (const int r = sd_event_add_time(loop_.Native(), &source_, CLOCK_MONOTONIC, due, kTimerAccuracyUsec,
                                        &Timer::OnDue, this);
        r < 0) {
        Warn("cannot start a timer", r);
        source_ = nullptr;
    }
}

void Timer::Stop() {
    if (source_) sd_event_source_set_enabled(source_, SD_EVENT_OFF);
}

int Timer::OnDue(sd_event_source*, std::uint64_t, void* self) {
    // A copy: the callback may destroy or restart this timer.
    const auto callback = static_cast<Timer*>(self)->callback_;
    if (*callback) (*callback)();
    return 0;
}

}  // namespace platform
