#pragma once
// Ends a Qt program in order when the session or a user asks it to
// (SIGTERM, SIGINT, SIGHUP): the signal only wakes the event loop, which
// then quits normally so that every end sequence runs.
namespace platform {

// Installs the handlers; call once, after the QCoreApplication exists.
void QuitOnTerminationSignals();

}  // namespace platform
