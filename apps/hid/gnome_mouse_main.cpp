// hid-gnome-mouse: writes the GNOME mouse settings of one apply for the
// service and ends. See platform::kGnomeMouseHelper.
#include "platform/desktop/desktop.h"

int main(int argc, char** argv) { return platform::WriteGnomeMouseSettings(argc, argv); }
