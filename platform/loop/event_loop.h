#pragma once
// The event loop of a program without a toolkit (the service): descriptors,
// timers and work handed over from other threads, on sd-event. Nothing wakes
// the loop unless a descriptor is ready, a timer is due or work is posted, so
// an idle program sleeps.
//
// Every object here belongs to the thread that made its loop: create, use
// and destroy watches and timers there. Callbacks may destroy the watch or
// timer they belong to. Post and Quit may be called from any thread.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

typedef struct sd_event sd_event;
typedef struct sd_event_source sd_event_source;

namespace platform {

class EventLoop {
public:
    // The loop of the constructing thread, which alone runs it.
    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    sd_event* Native() const { return event_; }
    std::thread::id Thread() const { return thread_; }
    bool OnLoopThread() const { return std::this_thread::get_id() == thread_; }

    // Runs `work` on the loop's thread in a later turn, in the order posted.
    // From any thread while the loop exists (other threads stop posting
    // before it is destroyed); work still queued then never runs.
    void Post(std::function<void()> work);

    // Runs until Quit; returns Quit's code, or a negative errno when the
    // loop failed (said on standard error).
    int Run();
    // Ends Run once the current turn is done. From any thread.
    void Quit(int code = 0);

private:
    static int OnWake(sd_event_source*, int fd, std::uint32_t, void* self);
    void RunPosted();

    sd_event* event_ = nullptr;
    sd_event_source* wakeSource_ = nullptr;
    int wakeFd_ = -1;
    std::thread::id thread_;
    std::mutex mutex_;
    std::deque<std::function<void()>> posted_;
};

// Calls back while a descriptor is ready (level-triggered), on the loop's
// thread. `events` and the callback's argument are EPOLLIN, EPOLLOUT, ...
class FdWatch {
public:
    FdWatch(EventLoop& loop, int fd, std::uint32_t events,
            std::function<void(std::uint32_t revents)> callback);
    ~FdWatch();
    FdWatch(const FdWatch&) = delete;
    FdWatch& operator=(const FdWatch&) = delete;

    // False when the descriptor could not be watched (said on standard error).
    bool Valid() const { return source_ != nullptr; }
    void SetEnabled(bool enabled);
    bool Enabled() const;

private:
    static int OnReady(sd_event_source*, int fd, std::uint32_t revents, void* self);

    sd_event_source* source_ = nullptr;
    std::shared_ptr<std::function<void(std::uint32_t)>> callback_;
};

// A one-shot timer on the monotonic clock.
class Timer {
public:
    Timer(EventLoop& loop, std::function<void()> callback);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // (Re)starts the timer: due `interval` from now, once.
    void Start(std::chrono::milliseconds interval);
    void Stop();

private:
    static int OnDue(sd_event_source*, std::uint64_t usec, void* self);

    EventLoop& loop_;
    sd_event_source* source_ = nullptr;
    std::shared_ptr<std::function<void()>> callback_;
};

}  // namespace platform
