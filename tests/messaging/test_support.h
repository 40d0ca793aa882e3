#pragma once
// Shared by the messaging and instance tests: a private runtime folder per
// test and an event loop to spin while waiting for deliveries.
#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/messaging/runtime_folder.h"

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

// A test with its own XDG_RUNTIME_DIR and the application object.
class RuntimeTest : public RuntimeFolderTest {
protected:
    void SetUp() override {
        App();
        RuntimeFolderTest::SetUp();
    }
    void TearDown() override {
        Spin();
        RuntimeFolderTest::TearDown();
    }
};

}  // namespace fennimo::test
