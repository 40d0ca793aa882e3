#pragma once
// The POSIX side of the ini layer: whole-file reads and the locked, atomic
// read-modify-write that every write goes through.
#include <functional>
#include <string>

#include "platform/ini/outcome.h"

namespace platform::ini::detail {

// Reads the whole file; false when it does not exist or cannot be read.
bool ReadWholeFile(const std::string& path, std::string& out);

// Under an exclusive lock of the file's folder: reads the current content
// ("" when missing), asks `transform` for the new content and, when it
// differs (or the file is missing), writes it to a temporary file in the same
// folder, fsyncs it and renames it over `path`. A symbolic link at `path` is
// followed, so the file it points to is the one replaced. Fails, with the
// errno of the failing step, when the folder is missing, the existing file is
// not writable or the data cannot be written.
WriteOutcome RewriteLocked(const std::string& path, const std::function<std::string(const std::string&)>& transform);

}  // namespace platform::ini::detail
