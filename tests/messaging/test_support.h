#pragma once
// Shared by the messaging and instance tests: a private runtime folder per
// test and an event loop to spin while waiting for deliveries.
#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace fennimo::test {

inline QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "fennimo-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

// Runs the event loop until `done` holds or five seconds pass.
inline bool SpinUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    App();
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Processes what is already queued (and what that queues in turn).
inline void Spin(int rounds = 20) {
    App();
    for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents();
}

// A test with its own XDG_RUNTIME_DIR.
class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        std::string pattern =
            (std::filesystem::temp_directory_path() / "fennimo-rt-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        base_ = pattern;
        setenv("XDG_RUNTIME_DIR", base_.c_str(), 1);
    }
    void TearDown() override {
        Spin();
        std::error_code ec;
        std::filesystem::permissions(base_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(base_, ec);
    }
    const std::string& Base() const { return base_; }
    std::string Folder() const { return base_ + "/talvex-fennimo"; }

private:
    std::string base_;
};

}  // namespace fennimo::test
