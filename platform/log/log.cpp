#include "platform/log/log.h"

#include <errno.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::log {
namespace {

std::mutex& Lock() {
    static std::mutex m;
    return m;
}

const char* ProgramName() {
    // glibc's short program name, set before main.
    return ::program_invocation_short_name ? ::program_invocation_short_name : "fennimo";
}

}  // namespace

void Warning(std::string_view text) {
    const std::lock_guard lock(Lock());
    std::fprintf(stderr, "%s: %.*s\n", ProgramName(), static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
}

bool DebugEnabled() {
    static const bool enabled = std::getenv("FENNIMO_DEBUG") != nullptr;
    return enabled;
}

void Debug(std::string_view text) {
    if (!DebugEnabled()) return;
    const std::lock_guard lock(Lock());
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

std::string ErrorText(int error) {
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not be `buffer`.
    return strerror_r(error, buffer, sizeof buffer);
}

}  // namespace platform::log
