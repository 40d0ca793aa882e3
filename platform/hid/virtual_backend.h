#pragma once
// The backend that talks to tools/virtual-mouse over its Unix socket. The
// tool serves real report descriptors, which are parsed here exactly as the
// hidraw backend parses a device's, so interface selection runs the same code.
#include <string>

#include "platform/hid/hid_backend.h"

namespace platform::hid {

std::unique_ptr<Backend> MakeVirtualBackend(std::string socketPath);

}  // namespace platform::hid
