// Messages between windows of one process: posting, sending on the owner
// thread and from other threads, time limits and the end of a window.
#include <QObject>
#include <QThread>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/messaging/message_ids.h"
#include "platform/messaging/messaging.h"
#include "tests/messaging/test_support.h"

namespace {

using namespace platform;
using fennimo::test::Spin;
using fennimo::test::SpinUntil;
using namespace std::chrono_literals;

// One handler call as seen by a window. The defaulted equality lets whole vectors of calls be
// compared in a single EXPECT_EQ.
struct Received {
    std::uint32_t msg;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Received&) const = default;
};

// A window that records what reaches it, and on which thread.
class Recorder {
public:
    // With no context given, the recorder makes and owns a fresh QObject and registers the window
    // on it. owned_ is declared before context_, so it is built first, and context_ can take
    // owned_.get() in the same initializer list.
    explicit Recorder(const std::string& title = {}, QObject* context = nullptr)
        : owned_(context ? nullptr : new QObject), context_(context ? context : owned_.get()) {
        // The handler may run on another thread while the test reads, so every record is taken
        // under mutex_. It answers with whatever ReturnWith last stored, which is 0 by default.
        id_ = RegisterWindow(title, context_, [this](std::uint32_t m, WPARAM w, LPARAM l) {
            std::lock_guard lock(mutex_);
            got_.push_back({m, w, l});
            threads_.push_back(QThread::currentThread());
            return result_.load();
        });
    }
    HWND id() const { return id_; }
    QObject* context() const { return context_; }
    void ReturnWith(LRESULT r) { result_ = r; }
    std::vector<Received> Got() const {
        std::lock_guard lock(mutex_);
        return got_;
    }
    std::vector<QThread*> Threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }
    std::size_t Count() const { return Got().size(); }
    // This only ends the window when the recorder owns its context. With a context passed in,
    // owned_ is null and reset does nothing.
    void DestroyContext() { owned_.reset(); }

private:
    std::unique_ptr<QObject> owned_;
    QObject* context_;
    HWND id_ = 0;
    // Atomic because ReturnWith on the test thread can race with the handler reading it on the
    // owner thread.
    std::atomic<LRESULT> result_{0};
    mutable std::mutex mutex_;
    std::vector<Received> got_;
    std::vector<QThread*> threads_;
};

// A thread with its own event loop, owning a context object.
class OwnerThread {
public:
    // The thread starts first and the context is then moved onto it, so anything delivered through
    // the context runs on thread_.
    OwnerThread() {
        thread_.start();
        context_ = new QObject;
        context_->moveToThread(&thread_);
    }
    ~OwnerThread() {
        // The context is deleted on its own thread, and the call blocks until that is done. It
        // must come before quit(), while the thread's event loop can still run the queued call.
        QMetaObject::invokeMethod(context_, [c = context_] { delete c; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    QObject* context() const { return context_; }
    QThread* thread() { return &thread_; }

private:
    QThread thread_;
    QObject* context_ = nullptr;
};

class LocalMessaging : public fennimo::test::RuntimeTest {};

TEST_F(LocalMessaging, PostIsQueuedAndKeepsEveryParameterBit) {
    Recorder window("Talvex Fennimo");
    ASSERT_NE(window.id(), 0u);
    // These values cover message 0, a WPARAM with every bit set, and LPARAM values -1 and its
    // minimum, so any truncation or sign loss in transit would show.
    const std::vector<Received> sent = {
        {msg::WM_USER + 262, 1, 2},
        {msg::WM_COMMAND, 0xFFFFFFFFu, 0},
        {msg::WM_USER + 255, ~WPARAM{0}, -1},
        {0, 0, std::numeric_limits<LPARAM>::min()},
    };
    // The first message goes by id and the rest by title, so the ordering check spans both ways of
    // addressing.
    EXPECT_TRUE(PostMessage(window.id(), sent[0].msg, sent[0].wParam, sent[0].lParam));
    for (std::size_t i = 1; i < sent.size(); ++i)
        EXPECT_TRUE(PostMessage("Talvex Fennimo", sent[i].msg, sent[i].wParam, sent[i].lParam));
    // Posted messages only reach the handler once the event loop turns, which happens inside
    // SpinUntil.
    EXPECT_EQ(window.Count(), 0u) << "a posted message must not run inside PostMessage";
    ASSERT_TRUE(SpinUntil([&] { return window.Count() == sent.size(); }));
    EXPECT_EQ(window.Got(), sent);  // in order
}

TEST_F(LocalMessaging, SendOnTheOwnerThreadCallsTheHandlerDirectly) {
    Recorder window("Talvex_Fennimo_Hid");
    window.ReturnWith(-7);
    EXPECT_EQ(SendMessage(window.id(), msg::WM_USER + 255, 0, 0), -7);
    EXPECT_EQ(window.Count(), 1u);
    // The result is still -7 from the earlier ReturnWith, so the send by title must reach the same
    // window and handler.
    const SendOutcome byTitle = SendMessageEx("Talvex_Fennimo_Hid", msg::WM_USER + 257, 3, 4);
    EXPECT_EQ(byTitle.status, SendStatus::Delivered);
    EXPECT_EQ(byTitle.result, -7);
    EXPECT_EQ(window.Got().back(), (Received{msg::WM_USER + 257, 3, 4}));
}

TEST_F(LocalMessaging, SendFromAnotherThreadRunsOnTheOwnerThread) {
    Recorder window("Talvex_Fennimo_Hid");
    window.ReturnWith(42);
    // The handler runs on this thread, so the wait below spins the event loop instead of blocking
    // in get(). Otherwise the handler would get no turn until the 5s limit.
    auto result = std::async(std::launch::async, [&] {
        return SendMessageEx(window.id(), msg::WM_USER + 255, 5, 6, 5s);
    });
    ASSERT_TRUE(SpinUntil([&] { return result.wait_for(0s) == std::future_status::ready; }));
    const SendOutcome outcome = result.get();
    EXPECT_EQ(outcome.status, SendStatus::Delivered);
    EXPECT_EQ(outcome.result, 42);
    ASSERT_EQ(window.Threads().size(), 1u);
    EXPECT_EQ(window.Threads()[0], QThread::currentThread());
}

TEST_F(LocalMessaging, WindowsOfAnotherQtThreadGetMessagesOnThatThread) {
    OwnerThread owner;
    Recorder window("worker", owner.context());
    window.ReturnWith(9);
    EXPECT_EQ(SendMessage("worker", 1, 2, 3, 5s), 9);
    EXPECT_TRUE(PostMessage(window.id(), 4, 5, 6));
    ASSERT_TRUE(SpinUntil([&] { return window.Count() == 2; }));
    for (QThread* t : window.Threads()) EXPECT_EQ(t, owner.thread());
}

// Thread A sends to a window of thread B, whose handler sends back to a
// window of thread A while A waits: A must run that send meanwhile.
TEST_F(LocalMessaging, SendsCrossingBetweenTwoThreadsDoNotDeadlock) {
    OwnerThread owner;
    Recorder mainWindow("main-window");
    mainWindow.ReturnWith(100);
    std::atomic<LRESULT> inner{0};
    auto* context = owner.context();
    const HWND worker = RegisterWindow("worker-window", context, [&](std::uint32_t, WPARAM, LPARAM) {
        inner = SendMessage("main-window", 7, 0, 0, 5s);
        return inner.load() + 1;
    });
    const SendOutcome outcome = SendMessageEx(worker, 1, 0, 0, 5s);
    EXPECT_EQ(outcome.status, SendStatus::Delivered);
    EXPECT_EQ(outcome.result, 101);
    EXPECT_EQ(inner.load(), 100);
    ASSERT_EQ(mainWindow.Threads().size(), 1u);
    EXPECT_EQ(mainWindow.Threads()[0], QThread::currentThread());
}

TEST_F(LocalMessaging, SendTimesOutWhenTheOwnerIsBusyAndNeverRunsLate) {
    OwnerThread owner;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Counting entries into the blocker lets the test wait until the owner thread is stuck inside
    // it before timing a send.
    std::atomic<int> blocking{0};
    Recorder window("busy", owner.context());
    // The first message blocks the owner thread until released.
    const HWND blocker = RegisterWindow("", owner.context(), [&](std::uint32_t, WPARAM, LPARAM) {
        ++blocking;
        released.wait();
        return LRESULT{0};
    });
    ASSERT_TRUE(PostMessage(blocker, 1, 0, 0));
    ASSERT_TRUE(SpinUntil([&] { return blocking.load() == 1; }));

    // The owner thread is held in the blocker, so the 50ms limit runs out. A timed-out send
    // reports a result of 0.
    const SendOutcome late = SendMessageEx(window.id(), 55, 0, 0, 50ms);
    EXPECT_EQ(late.status, SendStatus::TimedOut);
    EXPECT_EQ(late.result, 0);

    release.set_value();
    // Once this later post has arrived, anything still queued ahead of it would have run, so a
    // lone {66} proves message 55 was discarded.
    ASSERT_TRUE(PostMessage(window.id(), 66, 0, 0));
    ASSERT_TRUE(SpinUntil([&] { return window.Count() == 1; }));
    // The timed-out send was queued before the post; it must have been dropped.
    EXPECT_EQ(window.Got(), (std::vector<Received>{{66, 0, 0}}));
}

TEST_F(LocalMessaging, MissingWindowsReportFailure) {
    EXPECT_EQ(FindWindow("nobody"), 0u);
    EXPECT_FALSE(WindowExists("nobody"));
    EXPECT_FALSE(PostMessage("nobody", 1, 0, 0));
    EXPECT_FALSE(PostMessage(HWND{0}, 1, 0, 0));
    EXPECT_FALSE(PostMessage(HWND{12345}, 1, 0, 0));
    EXPECT_EQ(SendMessageEx("nobody", 1, 0, 0).status, SendStatus::NoWindow);
    EXPECT_EQ(SendMessageEx(HWND{12345}, 1, 0, 0).status, SendStatus::NoWindow);
    EXPECT_EQ(SendMessage("nobody", 1, 0, 0), 0);
    // Registering without a context fails and gives id 0.
    EXPECT_EQ(RegisterWindow("x", nullptr, [](std::uint32_t, WPARAM, LPARAM) { return 0; }), 0u);
}

TEST_F(LocalMessaging, AnonymousWindowsAreReachableByIdOnly) {
    Recorder a;
    Recorder b;
    ASSERT_NE(a.id(), 0u);
    EXPECT_NE(a.id(), b.id());
    // A window with an empty title gets an id but is not published, and an empty title finds
    // nothing.
    EXPECT_FALSE(WindowPublished(a.id()));
    EXPECT_EQ(FindWindow(""), 0u);
    EXPECT_TRUE(PostMessage(b.id(), 3, 0, 0));
    ASSERT_TRUE(SpinUntil([&] { return b.Count() == 1; }));
    EXPECT_EQ(a.Count(), 0u);
}

TEST_F(LocalMessaging, DestroyingTheContextUnregistersTheWindow) {
    Recorder window("Talvex_Warning");
    const HWND id = window.id();
    ASSERT_TRUE(WindowPublished(id));
    // A published window has a socket file at this path, which must vanish when the window goes.
    const std::string path = WindowSocketPath("Talvex_Warning");
    ASSERT_TRUE(std::filesystem::exists(path));
    ASSERT_TRUE(PostMessage(id, 1, 0, 0));  // queued, then the window goes
    window.DestroyContext();
    // The post queued before the context died must be dropped rather than delivered, so the count
    // stays 0.
    Spin();
    EXPECT_EQ(window.Count(), 0u);
    EXPECT_FALSE(WindowExists("Talvex_Warning"));
    EXPECT_FALSE(PostMessage(id, 1, 0, 0));
    EXPECT_EQ(SendMessageEx(id, 1, 0, 0).status, SendStatus::NoWindow);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(LocalMessaging, AHandlerMayUnregisterItsOwnWindow) {
    QObject context;
    HWND id = 0;
    int calls = 0;
    // id is captured by reference and assigned when RegisterWindow returns. The handler only reads
    // it once a posted message arrives, after that assignment.
    id = RegisterWindow("self-closing", &context, [&](std::uint32_t, WPARAM, LPARAM) {
        ++calls;
        UnregisterWindow(id);
        return LRESULT{1};
    });
    EXPECT_TRUE(PostMessage(id, 1, 0, 0));
    EXPECT_TRUE(PostMessage(id, 2, 0, 0));
    // The first message unregisters the window, so the second, already queued, never reaches the
    // handler.
    Spin();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(WindowExists("self-closing"));
    // The title is free again at once.
    Recorder again("self-closing");
    EXPECT_TRUE(WindowPublished(again.id()));
}

// Only the first window registered under a title is published. The second becomes findable once
// the first is unregistered.
TEST_F(LocalMessaging, TheFirstOfTwoLocalWindowsWithOneTitleIsFound) {
    Recorder first("twice");
    Recorder second("twice");
    EXPECT_EQ(FindWindow("twice"), first.id());
    EXPECT_TRUE(WindowPublished(first.id()));
    EXPECT_FALSE(WindowPublished(second.id()));
    UnregisterWindow(first.id());
    EXPECT_EQ(FindWindow("twice"), second.id());
}

TEST_F(LocalMessaging, PostsFromManyThreadsAllArrive) {
    Recorder window("crowd");
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) PostMessage(window.id(), 1, t, i);
        });
    for (auto& t : threads) t.join();
    ASSERT_TRUE(SpinUntil([&] { return window.Count() == kThreads * kEach; }));
    // Each poster's messages keep their order.
    std::vector<LPARAM> last(kThreads, -1);
    for (const Received& r : window.Got()) {
        EXPECT_EQ(r.lParam, last[r.wParam] + 1);
        last[r.wParam] = r.lParam;
    }
}

}  // namespace
