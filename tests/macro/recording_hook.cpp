// A stand-in for the hook library: every export appends "name argument" to
// a log the test reads through recorded_calls(). Built twice: whole, and
// with HOOK_KEYS_ONLY without the mouse exports.
#include <cstdint>
#include <string>

namespace {
std::string& Log() {
    static std::string log;
    return log;
}
void Add(const char* name, long long argument, bool hasArgument) {
    Log() += name;
    if (hasArgument) Log() += " " + std::to_string(argument);
    Log() += ";";
}
}  // namespace

extern "C" {
__attribute__((visibility("default"))) const char* recorded_calls() { return Log().c_str(); }
__attribute__((visibility("default"))) void installhook(std::uint32_t window) { Add("installhook", window, true); }
__attribute__((visibility("default"))) void hookDlg(std::uint32_t window) { Add("hookDlg", window, true); }
__attribute__((visibility("default"))) void enablehook(std::int32_t on) { Add("enablehook", on, true); }
__attribute__((visibility("default"))) void removehook() { Add("removehook", 0, false); }
#ifndef HOOK_KEYS_ONLY
__attribute__((visibility("default"))) void installmousehook(std::uint32_t window) { Add("installmousehook", window, true); }
__attribute__((visibility("default"))) void enablemousehook(std::int32_t on) { Add("enablemousehook", on, true); }
__attribute__((visibility("default"))) void removemousehook() { Add("removemousehook", 0, false); }
#endif
}
