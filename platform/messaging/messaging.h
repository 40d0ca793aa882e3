#pragma once
// Numbered messages between windows, found by title, within a process and
// across the processes of one user.
//
// A message is (number, wParam, lParam). It reaches the registered handler
// on the thread that owns the window's context (the thread whose event loop
// the context stands for): "post" queues it and returns at once; "send" runs
// the handler and returns its result: directly when called on the owner
// thread, otherwise waiting for the owner thread (another thread of this
// process or another process) at most the time limit, so that a hung peer
// cannot freeze the sender. A thread that waits in a send still runs the
// sends that other threads of this process address to its windows, so two
// threads sending to each other do not deadlock. A send that timed out
// before its handler started is dropped within the process; across
// processes it may still run later. Posts from one thread to one window
// arrive in the order they were posted.
//
// Windows need the owner thread's event loop: a Qt event loop (register with
// a QObject, after the application object exists) or a platform::EventLoop
// (platform/messaging/loop_context.h). Nothing polls, an idle window costs
// no wake-ups.
//
// Across processes every titled window listens on a Unix-domain socket named
// after its title in the per-user runtime folder
// ($XDG_RUNTIME_DIR/talvex-fennimo/, or /tmp/talvex-fennimo-<uid>/), which is
// created 0700 and refused when its owner or mode is wrong. Frames have one
// fixed size (platform/messaging/frame.h); connections from another uid
// (SO_PEERCRED) are closed unread, and a malformed frame closes its
// connection. Posting never blocks: when a peer's backlog is full the post
// fails at once.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class QObject;

namespace platform {

using HWND = std::uint32_t;  // 0 is "no window"
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using MessageHandler = std::function<LRESULT(std::uint32_t msg, WPARAM wParam, LPARAM lParam)>;

constexpr std::chrono::milliseconds kDefaultSendTimeout{10000};

// The thread and event loop that a window's messages are handled on.
class WindowContext {
public:
    virtual ~WindowContext() = default;

    // The owner thread (std::thread::id() while not yet known).
    virtual std::thread::id OwnerThread() const = 0;
    virtual bool OnOwnerThread() const = 0;

    // Runs `work` on the owner thread in a later turn of its loop, in the
    // order posted; from any thread. Dropped when the loop is gone.
    virtual void Post(std::function<void()> work) = 0;

    // While it lives, calls `onReadable` on the owner thread whenever `fd` is
    // readable. Owner thread only (make, enable, destroy).
    class ReadWatch {
    public:
        virtual ~ReadWatch() = default;
        virtual void SetEnabled(bool enabled) = 0;
        virtual bool Enabled() const = 0;
    };
    virtual std::unique_ptr<ReadWatch> WatchReadable(int fd, std::function<void()> onReadable) = 0;
};

// Registers a window whose messages are handled by `handler` on the owner
// thread of `context`. An empty title makes an anonymous window, reachable
// by its id within this process only. Returns the window's id (0 only when
// `context` or `handler` is missing). A titled window is also published to
// the other processes of this user; when that fails (runtime folder
// refused, socket failure, or a live window of that title in another
// process) the window still works within this process: see WindowPublished.
// The window keeps `context` until it is unregistered; what it watches and
// queues there is made and dropped on the owner thread only.
HWND RegisterWindow(const std::string& title, std::shared_ptr<WindowContext> context,
                    MessageHandler handler);

// The same for a window of a Qt program: handled on the thread of `context`
// (its Qt event loop), and unregistered automatically when `context` is
// destroyed. The thread is the one `context` lives in when the window is
// registered (moving it to another thread later does not move the window).
// Comes with the fennimo_messaging library.
HWND RegisterWindow(const std::string& title, QObject* context, MessageHandler handler);

// From any thread, also from the window's own handler.
void UnregisterWindow(HWND window);

// True when the local window's title socket is published.
bool WindowPublished(HWND window);

// The id of a window with that title: a local window of this process, or a
// proxy id for a window of another process whose socket accepts a
// connection. 0 when there is none.
HWND FindWindow(const std::string& title);
bool WindowExists(const std::string& title);

// Queues a message. False when the window does not exist (any more).
bool PostMessage(HWND window, std::uint32_t msg, WPARAM wParam, LPARAM lParam);
bool PostMessage(const std::string& title, std::uint32_t msg, WPARAM wParam, LPARAM lParam);

// Runs the handler and returns its result; 0 when the window does not
// exist, the peer closed or the time limit passed.
LRESULT SendMessage(HWND window, std::uint32_t msg, WPARAM wParam, LPARAM lParam,
                    std::chrono::milliseconds timeout = kDefaultSendTimeout);
LRESULT SendMessage(const std::string& title, std::uint32_t msg, WPARAM wParam, LPARAM lParam,
                    std::chrono::milliseconds timeout = kDefaultSendTimeout);

// The same as SendMessage, telling why no result came back.
enum class SendStatus {
    Delivered,  // the handler ran; `result` is its value
    NoWindow,   // no such window (any more)
    TimedOut,   // the time limit passed before the handler's result came
    Failed,     // the peer closed the connection or sent no valid reply
};
struct SendOutcome {
    SendStatus status = SendStatus::NoWindow;
    LRESULT result = 0;
};
SendOutcome SendMessageEx(HWND window, std::uint32_t msg, WPARAM wParam, LPARAM lParam,
                          std::chrono::milliseconds timeout = kDefaultSendTimeout);
SendOutcome SendMessageEx(const std::string& title, std::uint32_t msg, WPARAM wParam,
                          LPARAM lParam, std::chrono::milliseconds timeout = kDefaultSendTimeout);

// The per-user runtime folder (ending with '/'), created and checked;
// empty when it is refused.
std::string RuntimeFolder();

// The socket a window of that title listens on (empty when the runtime
// folder is refused). The title only picks a file name inside the runtime
// folder: every byte outside [A-Za-z0-9_-] is escaped, long titles are
// hashed, so no title can reach another folder.
std::string WindowSocketPath(const std::string& title);

}  // namespace platform
