/*
 * Gathers every call made through the poster it hands out, under a mutex, and lets test threads
 * wait up to 30 seconds for a message number or for a given message to reach a count. Nothing is
 * ever removed, so repeated waits see the same history.
 */
#pragma once
// Collects what the link posts, for tests that wait on it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace hid_test {

struct Posted {
    std::uint32_t msg;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    bool operator==(const Posted&) const = default;
};

class Mailbox {
public:
    // The returned function captures this, so the mailbox must outlive whatever link holds it.
    // Each post wakes all waiters.
    std::function<void(std::uint32_t, std::uintptr_t, std::intptr_t)> Poster() {
        return [this](std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
            std::lock_guard lock(mutex_);
            messages_.push_back({msg, wParam, lParam});
            changed_.notify_all();
        };
    }
    // The first message with that number; waits for it when needed.
    std::optional<Posted> WaitFor(std::uint32_t msg) {
        std::unique_lock lock(mutex_);
        // On timeout, found stays empty and nullopt comes back.
        std::optional<Posted> found;
        changed_.wait_for(lock, std::chrono::seconds(30), [&] {
            for (const auto& m : messages_) {
                if (m.msg == msg) {
                    found = m;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    // Waits until `message` was posted `count` times.
    bool WaitForCount(const Posted& message, std::size_t count) {
        std::unique_lock lock(mutex_);
        // Matches msg, wParam and lParam together. A false result means 30 seconds passed first.
        return changed_.wait_for(lock, std::chrono::seconds(30),
                                 [&] { return CountLocked(message) >= count; });
    }
    std::size_t Count(const Posted& message) const {
        std::lock_guard lock(mutex_);
        return CountLocked(message);
    }
    std::vector<Posted> All() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    std::size_t CountLocked(const Posted& message) const {
        std::size_t count = 0;
        for (const auto& m : messages_) count += m == message ? 1 : 0;
        return count;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Posted> messages_;
};

}  // namespace hid_test
