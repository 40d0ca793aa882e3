#pragma once
// What the desktop tests share: the program folder, a private X server,
// helper programs looked up on the PATH, private user folders, and the
// layout entries of the default language.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QRect>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/paths/paths.h"
#include "skin/language.h"
#include "skin/layout_entry.h"
#include "tests/hid/virtual_mouse_process.h"
#include "tests/support/x_server.h"

namespace session_test {

namespace fs = std::filesystem;
using hid_test::RunCommand;

inline std::string Program(const std::string& name) { return std::string(FENNIMO_PROGRAM_DIR) + name; }

inline bool HaveProgram(const std::string& name) {
    return RunCommand({"/bin/sh", "-c", "command -v " + name}).status == 0;
}

// An entry of the layout file of the language a first start uses.
inline skin::LayoutItem DefaultLayoutItem(const char* section, const char* key) {
    platform::SetProgramFolderForTesting(FENNIMO_PROGRAM_DIR);
    return skin::ParseLayoutItem(skin::ReadLayoutValue(skin::LayoutFilePath(2), section, key));
}

using testsupport::XServer;

// A temporary folder with the per-user folders of one test (configuration,
// runtime 0700, home), made the process's own through the environment.
class UserFolders {
public:
    UserFolders() {
        char pattern[] = "/tmp/fennimo-session-XXXXXX";
        if (::mkdtemp(pattern)) root_ = pattern;
        if (root_.empty()) return;
        fs::create_directories(root_ + "/config");
        fs::create_directories(root_ + "/runtime");
        fs::permissions(root_ + "/runtime", fs::perms::owner_all);
        ::setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", Runtime().c_str(), 1);
        ::setenv("HOME", root_.c_str(), 1);
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    ~UserFolders() {
        std::error_code ec;
        if (!root_.empty()) fs::remove_all(root_, ec);
    }
    UserFolders(const UserFolders&) = delete;
    UserFolders& operator=(const UserFolders&) = delete;
    const std::string& Root() const { return root_; }
    std::string Runtime() const { return root_ + "/runtime"; }
    std::string SettingsFile() const { return root_ + "/config/Talvex/Fennimo/Fennimo"; }

private:
    std::string root_;
};

// Screen pixels compared with a little tolerance (scaling and blending).
inline bool Near(QRgb a, QRgb b, int tolerance = 6) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The pixels of `a` inside `area` that differ from `b`, as one rectangle.
inline QRect Changed(const QImage& a, const QImage& b, const QRect& area) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!Near(a.pixel(x, y), b.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

}  // namespace session_test
