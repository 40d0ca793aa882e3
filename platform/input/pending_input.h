#pragma once
// The input a window system has already sent to this program, delivered to
// its widgets before the caller goes on. Something that learns of input by
// another way (the macro editor's hook, reading the X display or the input
// devices on a thread of its own) may run ahead of the program's own
// events; asking for this first puts the two back in order.
namespace platform {

// On X11 the events the server sent before now are handled first (at most
// half a second is spent waiting for them); then the program's pending
// events (posted events included: callers must expect to be re-entered).
void DeliverPendingInput();

}  // namespace platform
