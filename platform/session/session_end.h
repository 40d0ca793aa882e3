#pragma once
// Ends a program in order when the session or a user asks it to (SIGTERM,
// SIGINT, SIGHUP): the signal only wakes the event loop, which then quits
// normally so that every end sequence runs.
namespace platform {

class EventLoop;

// Installs the handlers; call once, with the loop that Run()s the program.
void QuitOnTerminationSignals(EventLoop& loop);

}  // namespace platform
