// Windows on a platform::EventLoop, without Qt: handlers run on the loop's
// thread, posts keep their order, sends from other threads and other
// processes get their answers, and a window can go from any thread while
// its loop runs.
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/loop/event_loop.h"
#include "platform/messaging/frame.h"
#include "platform/messaging/loop_context.h"
#include "platform/messaging/messaging.h"
#include "tests/hid/virtual_mouse_process.h"
#include "tests/messaging/runtime_folder.h"

namespace {

using namespace platform;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// An event loop running in a thread of its own until the object goes.
class LoopThread {
public:
    LoopThread() {
        std::promise<EventLoop*> started;
        auto loop = started.get_future();
        thread_ = std::thread([&started] {
            EventLoop own;
            started.set_value(&own);
            own.Run();
        });
        loop_ = loop.get();
    }
    ~LoopThread() {
        loop_->Quit();
        thread_.join();
    }
    LoopThread(const LoopThread&) = delete;
    LoopThread& operator=(const LoopThread&) = delete;

    EventLoop& loop() { return *loop_; }
    std::thread::id id() const { return thread_.get_id(); }

    // Runs `work` on the loop's thread and waits for it: everything posted
    // to the loop before has run by then.
    template <typename Work>
    auto Call(Work work) -> decltype(work()) {
        auto task = std::make_shared<std::packaged_task<decltype(work())()>>(std::move(work));
        auto result = task->get_future();
        loop_->Post([task] { (*task)(); });
        return result.get();
    }

private:
    EventLoop* loop_ = nullptr;
    std::thread thread_;
};

struct Received {
    std::uint32_t msg;
    WPARAM wParam;
    LPARAM lParam;
    std::thread::id thread;
    bool operator==(const Received&) const = default;
};

// A window on a loop that records what reaches it, and on which thread.
// Registered from the constructing thread; unregistered when it goes.
class LoopWindow {
public:
    using Reaction = std::function<LRESULT(const Received&)>;

    LoopWindow(LoopThread& loop, const std::string& title, Reaction react = {})
        : react_(std::move(react)) {
        id_ = RegisterWindow(title, LoopWindowContext(loop.loop()),
                             [this](std::uint32_t m, WPARAM w, LPARAM l) {
                                 const Received got{m, w, l, std::this_thread::get_id()};
                                 {
                                     std::lock_guard lock(mutex_);
                                     got_.push_back(got);
                                 }
                                 return react_ ? react_(got) : LRESULT{0};
                             });
    }
    ~LoopWindow() { UnregisterWindow(id_); }
    LoopWindow(const LoopWindow&) = delete;
    LoopWindow& operator=(const LoopWindow&) = delete;

    HWND id() const { return id_; }
    std::vector<Received> Got() const {
        std::lock_guard lock(mutex_);
        return got_;
    }

private:
    Reaction react_;
    HWND id_ = 0;
    mutable std::mutex mutex_;
    std::vector<Received> got_;
};

LRESULT Sum(const Received& r) { return static_cast<LRESULT>(r.wParam) + r.lParam; }

// A raw connection to a window's socket, as another process makes it.
class RawPeer {
public:
    explicit RawPeer(const std::string& path) : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.data(), std::min(path.size(), sizeof addr.sun_path - 1));
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawPeer() { close(fd_); }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    bool connected() const { return connected_; }

    // Sends a frame and waits for the reply; nothing when none came.
    std::optional<wire::Frame> Send(std::uint32_t msg, std::uint64_t w, std::int64_t l,
                                    std::uint32_t seq) {
        const auto bytes = wire::EncodeFrame({wire::FrameKind::Send, msg, seq, w, l});
        if (write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return {};
        wire::FrameBytes reply{};
        std::size_t got = 0;
        while (got < reply.size() && Readable()) {
            const ssize_t n = read(fd_, reply.data() + got, reply.size() - got);
            if (n <= 0) return {};
            got += static_cast<std::size_t>(n);
        }
        if (got < reply.size()) return {};
        return wire::DecodeFrame(reply.data(), reply.size());
    }

    // True when the window's end closed the connection.
    bool ClosedByWindow() {
        std::uint8_t byte;
        return Readable() && read(fd_, &byte, 1) == 0;
    }

private:
    bool Readable() {
        pollfd p{fd_, POLLIN, 0};
        return poll(&p, 1, 5000) == 1;
    }
    int fd_;
    bool connected_ = false;
};

// The loop's context, noting every use of a socket watch away from the
// loop's thread, and the watches still alive.
class CheckedContext : public WindowContext {
public:
    explicit CheckedContext(EventLoop& loop) : inner_(LoopWindowContext(loop)) {}

    std::thread::id OwnerThread() const override { return inner_->OwnerThread(); }
    bool OnOwnerThread() const override { return inner_->OnOwnerThread(); }
    void Post(std::function<void()> work) override { inner_->Post(std::move(work)); }
    std::unique_ptr<ReadWatch> WatchReadable(int fd, std::function<void()> onReadable) override {
        Note();
        ++live_;
        return std::make_unique<Watch>(*this, inner_->WatchReadable(fd, std::move(onReadable)));
    }

    int WrongThreadUses() const { return wrong_; }
    int LiveWatches() const { return live_; }

private:
    class Watch : public ReadWatch {
    public:
        Watch(CheckedContext& owner, std::unique_ptr<ReadWatch> inner)
            : owner_(owner), inner_(std::move(inner)) {}
        ~Watch() override {
            owner_.Note();
            --owner_.live_;
        }
        void SetEnabled(bool enabled) override {
            owner_.Note();
            inner_->SetEnabled(enabled);
        }
        bool Enabled() const override {
            owner_.Note();
            return inner_->Enabled();
        }

    private:
        CheckedContext& owner_;
        std::unique_ptr<ReadWatch> inner_;
    };

    void Note() {
        if (!inner_->OnOwnerThread()) ++wrong_;
    }

    std::shared_ptr<WindowContext> inner_;
    std::atomic<int> wrong_{0};
    std::atomic<int> live_{0};
};

class LoopMessaging : public fennimo::test::RuntimeFolderTest {};

TEST_F(LoopMessaging, PostsAndSendsFromAnotherThreadRunOnTheLoopInOrder) {
    LoopThread loop;
    LoopWindow window(loop, "Talvex_Fennimo_Hid", Sum);
    ASSERT_NE(window.id(), 0u);
    std::vector<Received> expected;
    for (LPARAM i = 0; i < 50; ++i) {
        ASSERT_TRUE(i % 2 ? PostMessage(window.id(), 1024, 1, i)
                          : PostMessage("Talvex_Fennimo_Hid", 1024, 1, i));
        expected.push_back({1024, 1, i, loop.id()});
    }
    // Queued behind the posts, so it also shows they have all run.
    const SendOutcome byId = SendMessageEx(window.id(), 1279, 40, 2, 5s);
    EXPECT_EQ(byId.status, SendStatus::Delivered);
    EXPECT_EQ(byId.result, 42);
    const SendOutcome byTitle = SendMessageEx("Talvex_Fennimo_Hid", 1282, 7, -10, 5s);
    EXPECT_EQ(byTitle.status, SendStatus::Delivered);
    EXPECT_EQ(byTitle.result, -3);
    expected.push_back({1279, 40, 2, loop.id()});
    expected.push_back({1282, 7, -10, loop.id()});
    EXPECT_EQ(window.Got(), expected);
}

TEST_F(LoopMessaging, ASendOnTheLoopThreadCallsTheHandlerDirectly) {
    LoopThread loop;
    LoopWindow window(loop, "", Sum);
    const auto [outcome, seenInside] = loop.Call([&] {
        const SendOutcome o = SendMessageEx(window.id(), 5, 2, 3);
        return std::make_pair(o, window.Got().size());
    });
    EXPECT_EQ(outcome.status, SendStatus::Delivered);
    EXPECT_EQ(outcome.result, 5);
    EXPECT_EQ(seenInside, 1u) << "the handler must have run inside the send";
}

// The handler of a window on loop A sends to a window on loop B, whose
// handler sends back to A while A waits: A runs that send meanwhile.
TEST_F(LoopMessaging, SendsCrossingBetweenTwoLoopsDoNotDeadlock) {
    LoopThread a;
    LoopThread b;
    LoopWindow first(a, "first", [](const Received& r) {
        return r.msg == 1 ? SendMessage("second", 2, 0, 0, 5s) + 1 : LRESULT{10};
    });
    LoopWindow second(b, "second", [](const Received&) {
        return SendMessage("first", 3, 0, 0, 5s) + 90;
    });
    const SendOutcome outcome = SendMessageEx("first", 1, 0, 0, 5s);
    EXPECT_EQ(outcome.status, SendStatus::Delivered);
    EXPECT_EQ(outcome.result, 101);
    EXPECT_EQ(first.Got(), (std::vector<Received>{{1, 0, 0, a.id()}, {3, 0, 0, a.id()}}));
    EXPECT_EQ(second.Got(), (std::vector<Received>{{2, 0, 0, b.id()}}));
}

TEST_F(LoopMessaging, ASendTimesOutWhileTheLoopIsBusyAndNeverRunsLate) {
    LoopThread loop;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> blocking;
    LoopWindow blocker(loop, "", [&](const Received&) {
        blocking.set_value();
        released.wait();
        return LRESULT{0};
    });
    LoopWindow window(loop, "busy");
    ASSERT_TRUE(PostMessage(blocker.id(), 1, 0, 0));
    blocking.get_future().wait();

    const SendOutcome late = SendMessageEx(window.id(), 55, 0, 0, 50ms);
    EXPECT_EQ(late.status, SendStatus::TimedOut);
    EXPECT_EQ(late.result, 0);

    release.set_value();
    EXPECT_EQ(SendMessageEx(window.id(), 66, 0, 0, 5s).status, SendStatus::Delivered);
    // The timed-out send was queued first; it must have been dropped.
    ASSERT_EQ(window.Got().size(), 1u);
    EXPECT_EQ(window.Got()[0].msg, 66u);
}

// Another process posts and sends by title; the window was registered from
// the test thread, before its loop had run a single turn.
TEST_F(LoopMessaging, AnotherProcessReachesTheWindowByTitle) {
    LoopThread loop;
    LoopWindow window(loop, "Talvex Fennimo Loop", Sum);
    ASSERT_TRUE(WindowPublished(window.id()));
    const std::string winmsg = std::string(FENNIMO_PROGRAM_DIR) + "winmsg";
    const auto find = hid_test::RunCommand({winmsg, "find", "Talvex Fennimo Loop"});
    EXPECT_EQ(find.status, 0) << find.output;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(hid_test::RunCommand({winmsg, "post", "Talvex Fennimo Loop", "1286",
                                        std::to_string(i), "-1"}).status, 0);
    const auto sent = hid_test::RunCommand({winmsg, "send", "Talvex Fennimo Loop", "1279", "40", "2"});
    EXPECT_EQ(sent.status, 0);
    EXPECT_EQ(sent.output, "42\n");

    std::vector<Received> expected;
    for (WPARAM i = 0; i < 5; ++i) expected.push_back({1286, i, -1, loop.id()});
    expected.push_back({1279, 40, 2, loop.id()});
    EXPECT_EQ(window.Got(), expected);
}

// However a published window goes while its loop runs, its title and socket
// go at once, and its server, with the connections it holds, goes on the
// loop's thread.
TEST_F(LoopMessaging, AWindowCanGoFromAnyThreadWhileItsLoopRuns) {
    const struct {
        const char* how;
        std::function<void(LoopThread&, HWND)> unregister;
        int handled;  // messages the handler saw in all
    } cases[] = {
        {"from another thread", [](LoopThread&, HWND id) { UnregisterWindow(id); }, 1},
        {"from the loop's thread",
         [](LoopThread& loop, HWND id) { loop.Call([id] { UnregisterWindow(id); }); }, 1},
        {"from its own handler",
         [](LoopThread&, HWND id) { EXPECT_EQ(SendMessage(id, 0xDEAD, 0, 0, 5s), 1); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        LoopThread loop;
        auto context = std::make_shared<CheckedContext>(loop.loop());
        HWND id = 0;
        std::atomic<int> handled{0};
        id = loop.Call([&] {
            return RegisterWindow("leaving", context,
                                  [&](std::uint32_t m, WPARAM, LPARAM) {
                                      ++handled;
                                      if (m == 0xDEAD) UnregisterWindow(id);
                                      return LRESULT{1};
                                  });
        });
        const std::string path = WindowSocketPath("leaving");
        RawPeer peer(path);
        ASSERT_TRUE(peer.connected());
        // Answered: the server has taken the connection.
        const auto reply = peer.Send(7, 0, 0, 77);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->seq, 77u);

        c.unregister(loop, id);
        EXPECT_FALSE(fs::exists(path));
        EXPECT_FALSE(WindowExists("leaving"));
        EXPECT_EQ(SendMessageEx(id, 1, 0, 0).status, SendStatus::NoWindow);
        EXPECT_FALSE(PostMessage(id, 1, 0, 0));
        EXPECT_TRUE(peer.ClosedByWindow());
        loop.Call([] {});
        EXPECT_EQ(handled.load(), c.handled);
        EXPECT_EQ(context->LiveWatches(), 0);
        EXPECT_EQ(context->WrongThreadUses(), 0);
    }
}

// Windows come and go from the test thread while other threads post to
// them and peers connect: nothing may touch a server or its watches from
// the wrong thread or after it went (the sanitizers watch).
TEST_F(LoopMessaging, WindowsComingAndGoingUnderTrafficStaySafe) {
    LoopThread loop;
    auto context = std::make_shared<CheckedContext>(loop.loop());
    std::atomic<bool> stop{false};
    std::atomic<int> delivered{0};
    std::thread poster([&] {
        while (!stop) {
            if (HWND id = FindWindow("churn")) PostMessage(id, 1, 0, 0);
            RawPeer peer(WindowSocketPath("churn"));
        }
    });
    for (int round = 0; round < 100; ++round) {
        const HWND id = RegisterWindow("churn", context,
                                       [&](std::uint32_t, WPARAM, LPARAM) {
                                           ++delivered;
                                           return LRESULT{0};
                                       });
        ASSERT_NE(id, 0u);
        EXPECT_EQ(SendMessageEx(id, 2, 0, 0, 5s).status, SendStatus::Delivered);
        UnregisterWindow(id);
    }
    stop = true;
    poster.join();
    loop.Call([] {});
    EXPECT_GE(delivered.load(), 100);
    EXPECT_FALSE(fs::exists(WindowSocketPath("churn")));
    EXPECT_EQ(context->LiveWatches(), 0);
    EXPECT_EQ(context->WrongThreadUses(), 0);
}

}  // namespace
