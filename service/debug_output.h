#pragma once
// The service's progress lines ("OnCreate over", "RefreshScrollLine\n" ...).
// They go to standard error only when FENNIMO_DEBUG is set, so a normal run
// stays quiet and no log file is ever written.
#include <cstdio>
#include <cstdlib>

namespace service {

inline void DebugOutput(const char* text) {
    static const bool enabled = std::getenv("FENNIMO_DEBUG") != nullptr;
    if (!enabled) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}

}  // namespace service
