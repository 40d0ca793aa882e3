#pragma once
// The desktop's font configuration, loaded while the program does other
// things.
//
// Reading the font configuration (a few dozen configuration files and the
// font caches) is a noticeable part of a window's first frame, and the
// toolkit does it on the main thread the moment the first text is measured.
// Started first thing in main, it runs on the second processor while the
// toolkit connects to the display; the toolkit then finds it loaded.

namespace platform {

// Starts loading the configuration on a thread of its own. Calling it again
// does nothing.
void StartLoadingFontConfiguration();

// Waits until the load that StartLoadingFontConfiguration began is over (at
// once when none was started). Called before the first text, so that the
// toolkit does not load a second copy meanwhile.
void FinishLoadingFontConfiguration();

}  // namespace platform
