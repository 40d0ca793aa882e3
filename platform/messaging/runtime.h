#pragma once
// The per-user runtime folder and the files in it (window sockets, instance
// locks). Shared by platform/messaging and platform/instance.
#include <string>

namespace platform {

// A file name for an outside-chosen name (a window title, a mutex name):
// bytes in [A-Za-z0-9_-] stay, every other byte becomes %XX, and a result
// longer than 48 characters (or an empty name) becomes '~' and 32 hex
// digits of the name's SHA-256. The result never holds '/' or '.', so it
// names a file inside the folder it is appended to and no other, and
// distinct names give distinct file names.
std::string SafeFileName(const std::string& name);

// RuntimeFolder() + SafeFileName(name) + suffix; empty when the folder is
// refused.
std::string RuntimeFilePath(const std::string& name, const std::string& suffix);

// True when the process at the other end of the connected Unix socket `fd`
// runs with this process's effective uid (SO_PEERCRED).
bool PeerIsSameUser(int fd);

}  // namespace platform
