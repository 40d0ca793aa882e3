#include "platform/fonts/font_config.h"

#include <fontconfig/fontconfig.h>

#include <thread>

namespace platform {

namespace {

// Joined at the latest when the program exits.
std::jthread& Loader() {
    static std::jthread loader;
    return loader;
}

bool started = false;

}  // namespace

void StartLoadingFontConfiguration() {
    if (started) return;
    started = true;
    // fontconfig keeps one current configuration for the process; FcInit
    // makes it, and the toolkit's own FcInit later returns at once.
    Loader() = std::jthread([] { FcInit(); });
}

void FinishLoadingFontConfiguration() {
    if (Loader().joinable()) Loader().join();
}

}  // namespace platform
