#pragma once
// Windows of programs without a toolkit: their messages are handled on the
// thread of a platform::EventLoop.
#include <memory>

#include "platform/loop/event_loop.h"
#include "platform/messaging/messaging.h"

namespace platform {

// A context whose owner thread is the loop's: queued calls are the loop's
// posted work, socket watches its descriptor watches. The loop must outlive
// the windows registered on it (unregister them before the loop goes);
// what is still queued when the loop goes is dropped with it.
std::shared_ptr<WindowContext> LoopWindowContext(EventLoop& loop);

}  // namespace platform
