/*
 * Wraps a backend so each device it opens reports to a shared Recorder: the device's construction
 * counts an open of its path, and its destruction counts a close. Every ReadInput is logged as
 * started before it blocks and with its result after. Tests read these counts from the Recorder or
 * wait on its condition variable while the link's listener thread drives the reads.
 */
#pragma once
// A backend wrapper that records what the link does with the interfaces:
// which it opens, which stay open, and every input read with its outcome.
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid/hid_backend.h"

namespace hid_test {

class Recorder {
public:
    void Opened(const std::string& path) {
        std::lock_guard lock(mutex_);
        ++opened_[path];
        // opened_ only grows, while open_ goes back down on close, so a path closed twice ends at
        // -1 and still shows in OpenNow.
        ++open_[path];
    }
    void Closed(const std::string& path) {
        std::lock_guard lock(mutex_);
        --open_[path];
    }
    void ReadStarted() {
        std::lock_guard lock(mutex_);
        ++readsStarted_;
        changed_.notify_all();
    }
    void ReadEnded(platform::hid::ReadResult result) {
        std::lock_guard lock(mutex_);
        results_.push_back(result);
        changed_.notify_all();
    }

    // Paths open now (each with its count of open handles).
    std::map<std::string, int> OpenNow() const {
        std::lock_guard lock(mutex_);
        std::map<std::string, int> open;
        for (const auto& [path, count] : open_) {
            // Paths whose count has returned to zero are left out, so an empty map means every
            // open was matched by exactly one close.
            if (count != 0) open[path] = count;
        }
        return open;
    }
    std::map<std::string, int> OpenedEver() const {
        std::lock_guard lock(mutex_);
        return opened_;
    }
    int ReadsStarted() const {
        std::lock_guard lock(mutex_);
        return readsStarted_;
    }
    std::vector<platform::hid::ReadResult> Results() const {
        std::lock_guard lock(mutex_);
        return results_;
    }
    // Waits (without a time limit worth speaking of) until `count` reads started.
    bool WaitForReadsStarted(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return readsStarted_ >= count; });
    }
    bool WaitForResults(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return results_.size() >= count; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, int> opened_;
    std::map<std::string, int> open_;
    int readsStarted_ = 0;
    std::vector<platform::hid::ReadResult> results_;
};

class RecordingDevice final : public platform::hid::Device {
public:
    RecordingDevice(std::unique_ptr<platform::hid::Device> inner, std::string path, std::shared_ptr<Recorder> recorder)
        : inner_(std::move(inner)), path_(std::move(path)), recorder_(std::move(recorder)) {
        // Open and close are tied to this object's lifetime, so a handle counts as closed only
        // when the device is destroyed, not when it is cancelled.
        recorder_->Opened(path_);
    }
    ~RecordingDevice() override { recorder_->Closed(path_); }
    bool SetFeature(const std::uint8_t* buffer, std::size_t length) override {
        return inner_->SetFeature(buffer, length);
    }
    bool GetFeature(std::uint8_t* buffer, std::size_t length) override { return inner_->GetFeature(buffer, length); }
    platform::hid::ReadResult ReadInput(std::uint8_t* buffer, std::size_t length, std::size_t* received) override {
        // Counted before the inner read blocks, which lets a test wait for a read to be in
        // progress before acting on the mouse.
        recorder_->ReadStarted();
        const auto result = inner_->ReadInput(buffer, length, received);
        recorder_->ReadEnded(result);
        return result;
    }
    void Cancel() override { inner_->Cancel(); }

private:
    std::unique_ptr<platform::hid::Device> inner_;
    std::string path_;
    std::shared_ptr<Recorder> recorder_;
};

class RecordingBackend final : public platform::hid::Backend {
public:
    RecordingBackend(std::unique_ptr<platform::hid::Backend> inner, std::shared_ptr<Recorder> recorder)
        : inner_(std::move(inner)), recorder_(std::move(recorder)) {}
    std::vector<platform::hid::InterfaceInfo> Enumerate() override { return inner_->Enumerate(); }
    std::unique_ptr<platform::hid::Device> Open(const platform::hid::InterfaceInfo& info) override {
        auto device = inner_->Open(info);
        // A failed inner open returns null without being recorded, so OpenedEver lists only paths
        // that actually opened.
        if (!device) return nullptr;
        return std::make_unique<RecordingDevice>(std::move(device), info.path, recorder_);
    }
    // Device notices pass straight through and are not recorded.
    std::unique_ptr<platform::hid::DeviceWatch> Watch(std::function<void(platform::hid::DeviceChange)> notice) override {
        return inner_->Watch(std::move(notice));
    }

private:
    std::unique_ptr<platform::hid::Backend> inner_;
    std::shared_ptr<Recorder> recorder_;
};

}  // namespace hid_test
