/*
 * Adapts a platform::EventLoop to the WindowContext interface. Owner-thread questions go to the
 * loop's thread, posted work goes to the loop's queue, and read watches become FdWatch objects on
 * EPOLLIN.
 */
#include "platform/messaging/loop_context.h"

#include <sys/epoll.h>

namespace platform {
namespace {

class LoopReadWatch : public WindowContext::ReadWatch {
public:
    LoopReadWatch(EventLoop& loop, int fd, std::function<void()> onReadable)
        : watch_(loop, fd, EPOLLIN, [call = std::move(onReadable)](std::uint32_t) { call(); }) {}

    void SetEnabled(bool enabled) override { watch_.SetEnabled(enabled); }
    bool Enabled() const override { return watch_.Enabled(); }

private:
    FdWatch watch_;
};

class LoopContext : public WindowContext {
public:
    explicit LoopContext(EventLoop& loop) : loop_(loop) {}

    std::thread::id OwnerThread() const override { return loop_.Thread(); }
    bool OnOwnerThread() const override { return loop_.OnLoopThread(); }
    void Post(std::function<void()> work) override { loop_.Post(std::move(work)); }
    std::unique_ptr<ReadWatch> WatchReadable(int fd, std::function<void()> onReadable) override {
        return std::make_unique<LoopReadWatch>(loop_, fd, std::move(onReadable));
    }

private:
    // Held by reference, so the loop must outlive this context.
    EventLoop& loop_;
};

}  // namespace

std::shared_ptr<WindowContext> LoopWindowContext(EventLoop& loop) {
    return std::make_shared<LoopContext>(loop);
}

}  // namespace platform
