#pragma once
// A sticky wake-up flag that poll() can wait on, for cancelling blocking
// reads and stopping notice threads without busy waiting.
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

namespace platform::hid {

class EventFd {
public:
    EventFd() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~EventFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    EventFd(const EventFd&) = delete;
    EventFd& operator=(const EventFd&) = delete;

    // -1 when the system refused an event fd; poll() then ignores it and
    // only the flag remains.
    int fd() const { return fd_; }
    // Stays readable once set: nobody reads the counter back.
    void Set() {
        set_.store(true);
        if (fd_ < 0) return;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
    }
    bool IsSet() const { return set_.load(); }

private:
    int fd_;
    std::atomic<bool> set_{false};
};

}  // namespace platform::hid
