#pragma once
// Unix-socket plumbing shared by the virtual-mouse backend and the
// virtual-mouse tool. Both ends talk only to processes of their own user.
#include <optional>
#include <string>
#include <vector>

#include "platform/hid/virtual_wire.h"

namespace platform::hid::wire {

// A connected stream socket, or -1 (no server, path too long, or the server
// belongs to another user).
int ConnectTo(const std::string& path);
// A listening socket at path (an old socket file there is replaced), or -1.
// The name appears only once the socket accepts connections.
int ListenAt(const std::string& path);
// True when the peer of a connected socket runs as our effective uid.
bool PeerIsSameUser(int fd);

bool SendFrame(int fd, Type type, const std::vector<std::uint8_t>& body = {});

// Waits up to timeoutMs (negative: without limit) for the next frame; also
// returns early, empty, when wakeFd (if not -1) becomes readable. Empty on
// end of stream, error, timeout or a broken stream.
std::optional<Frame> ReceiveFrame(int fd, FrameReader& reader, int timeoutMs, int wakeFd = -1);

}  // namespace platform::hid::wire
