#pragma once
// Numbered messages between windows, found by title, within a process and
// across the processes of one user.
//
// A message is (number, wParam, lParam). It reaches the registered handler
// on the thread that owns the window's context object (its Qt event loop):
// "post" queues it and returns at once; "send" runs the handler and returns
// its result (directly when called on the owner thread, otherwise waiting
// for the owner thread, across processes with a time limit so that a hung
// peer cannot freeze the sender).
//
// Across processes every titled window listens on a Unix-domain socket named
// after its title in the per-user runtime folder
// ($XDG_RUNTIME_DIR/talvex-fennimo/, or /tmp/talvex-fennimo-<uid>/), which is
// created 0700 and refused when its owner or mode is wrong. Frames have one
// fixed size; frames from another uid (SO_PEERCRED) and malformed frames are
// dropped.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class QObject;

namespace platform {

using HWND = std::uint32_t;  // 0 is "no window"
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using MessageHandler = std::function<LRESULT(std::uint32_t msg, WPARAM wParam, LPARAM lParam)>;

constexpr std::chrono::milliseconds kDefaultSendTimeout{10000};

// Registers a window whose messages are handled by `handler` on the thread
// of `context` (which must outlive the registration; unregistered
// automatically when `context` is destroyed). An empty title makes an
// anonymous window, reachable by its id within this process only. Returns
// the window's id, or 0 when a non-empty title could not be published
// (runtime folder refused, socket failure); the window then still works
// within the process.
HWND RegisterWindow(const std::string& title, QObject* context, MessageHandler handler);
void UnregisterWindow(HWND window);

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

// The per-user runtime folder (ending with '/'), created and checked;
// empty when it is refused.
std::string RuntimeFolder();

}  // namespace platform
