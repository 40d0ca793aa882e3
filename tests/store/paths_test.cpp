// Folders and paths: XDG rules, the settings files, the program folder and
// case-insensitive resolution of skin paths.
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/paths/paths.h"
#include "tests/store/temp_dir.h"

using store_test::TempDir;
using store_test::WriteText;

namespace {

// Sets or clears environment variables for one test and restores them.
class EnvGuard {
public:
    // Records the earlier value before changing it so the destructor can restore it. A null value
    // unsets the variable.
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvGuard() {
        // Restores in reverse order, so if one variable was set twice, the value saved first (the
        // one from before the test) is written last and wins.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

private:
    // Each entry pairs a name with its earlier value, where nullopt means the variable was not
    // set.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Paths, SettingsFilesFollowXdgConfigHome) {
    TempDir home;
    struct Case {
        const char* name;
        std::optional<std::string> config;  // XDG_CONFIG_HOME
        std::string expectedBase;
    };
    // XDG_CONFIG_HOME is used only when it is a nonempty absolute path, and a trailing slash is
    // dropped. Otherwise the base is HOME/.config, and the settings folder and its three files sit
    // two folders below the base.
    const std::vector<Case> cases = {
        {"set", home.File("cfg"), home.File("cfg")},
        {"trailing slash", home.File("cfg") + "/", home.File("cfg")},
        {"unset", std::nullopt, home.File(".config")},
        {"empty", std::string(), home.File(".config")},
        {"relative is ignored", std::string("rel/cfg"), home.File(".config")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnvGuard env;
        env.Set("HOME", home.path().c_str());
        env.Set("XDG_CONFIG_HOME", c.config ? c.config->c_str() : nullptr);
        EXPECT_EQ(platform::AppDataFolder(), c.expectedBase);
        EXPECT_EQ(platform::SettingsFolder(), c.expectedBase + "/Talvex/Fennimo/");
        EXPECT_EQ(platform::MainSettingsPath(), c.expectedBase + "/Talvex/Fennimo/Fennimo");
        EXPECT_EQ(platform::MacroSettingsPath(), c.expectedBase + "/Talvex/Fennimo/MacroSetting");
        EXPECT_EQ(platform::RecoilSettingsPath(), c.expectedBase + "/Talvex/Fennimo/BulletSetting");
        // The path functions only compute strings and do not create the base folder.
        EXPECT_FALSE(std::filesystem::exists(c.expectedBase)) << "asking for paths creates nothing";
    }
}

TEST(Paths, CreateSettingsFolderMakesTheWholeChain) {
    TempDir home;
    EnvGuard env;
    env.Set("HOME", home.path().c_str());
    env.Set("XDG_CONFIG_HOME", home.File("a/b").c_str());
    // Creates every missing folder below XDG_CONFIG_HOME. A second call on the existing folder
    // still returns true.
    ASSERT_TRUE(platform::CreateSettingsFolder());
    EXPECT_TRUE(std::filesystem::is_directory(home.File("a/b/Talvex/Fennimo")));
    struct stat st {};
    ASSERT_EQ(::stat(home.File("a/b/Talvex/Fennimo").c_str(), &st), 0);
    // 0077 masks the group and other permission bits, which must all be clear.
    EXPECT_EQ(st.st_mode & 0077, 0u) << "the settings folder is private";
    EXPECT_TRUE(platform::CreateSettingsFolder()) << "an existing folder is fine";

    WriteText(home.File("file"), "");
    env.Set("XDG_CONFIG_HOME", home.File("file").c_str());
    // When XDG_CONFIG_HOME names a regular file, no folder can be made beneath it, so the call
    // returns false.
    EXPECT_FALSE(platform::CreateSettingsFolder());
}

TEST(Paths, DesktopAndPicturesFollowUserDirs) {
    TempDir home;
    struct Case {
        const char* name;
        std::optional<std::string> userDirs;
        std::string desktop;
        std::string pictures;
    };
    const std::string h = home.path();
    // Entries come from user-dirs.dirs in the XDG_CONFIG_HOME folder. $HOME is expanded, quotes
    // are optional and a trailing slash is dropped, while relative, commented or differently named
    // keys are skipped. Without a usable entry, Desktop defaults to HOME/Desktop and Pictures to
    // HOME itself.
    const std::vector<Case> cases = {
        {"no user-dirs file", std::nullopt, h + "/Desktop", h},
        {"$HOME-relative entries",
         "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         h + "/Schreibtisch", h + "/Bilder"},
        {"absolute entry, unquoted", "XDG_DESKTOP_DIR=/data/desk/\n", "/data/desk", h},
        {"relative entry is ignored", "XDG_DESKTOP_DIR=\"desk\"\n", h + "/Desktop", h},
        {"commented entry is ignored", "#XDG_DESKTOP_DIR=\"$HOME/x\"\n", h + "/Desktop", h},
        {"longer key with the same prefix", "XDG_DESKTOP_DIRS=\"$HOME/x\"\n", h + "/Desktop", h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own config folder, so a file written for one case is never read by
        // the next.
        TempDir config;
        EnvGuard env;
        env.Set("HOME", h.c_str());
        env.Set("XDG_CONFIG_HOME", config.path().c_str());
        if (c.userDirs) WriteText(config.File("user-dirs.dirs"), *c.userDirs);
        EXPECT_EQ(platform::DesktopFolder(), c.desktop);
        EXPECT_EQ(platform::PicturesFolder(), c.pictures);
    }
}

// A file's stamp: its size and modification time (to the nanosecond), only
// for a regular file or a link to one.
TEST(Paths, StampOfTellsFileVersionsApart) {
    TempDir dir;
    const std::string file = dir.File("layout.ini");
    WriteText(file, "[A]\nx=1\n");
    // UTIME_OMIT in the first slot leaves the access time alone. The second slot sets the
    // modification time to an exact second and nanosecond.
    const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    const platform::FileStamp stamp = platform::StampOf(file);
    EXPECT_TRUE(stamp.exists);
    EXPECT_EQ(stamp.size, 8u);
    // modifiedNs is seconds times 1,000,000,000 plus nanoseconds, so 1700000000 s and 123456789 ns
    // give 1700000000123456789. Size 8 is the byte length of the content written above.
    EXPECT_EQ(stamp.modifiedNs, 1700000000123456789);
    EXPECT_TRUE(platform::IsFile(file));

    // Rewritten with as many bytes: only the time tells.
    WriteText(file, "[A]\nx=2\n");
    // The new content has the same 8 bytes, so the two stamps differ only by the one nanosecond
    // set here.
    const timespec later[2] = {{0, UTIME_OMIT}, {1700000000, 123456790}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), later, 0), 0);
    EXPECT_NE(platform::StampOf(file), stamp);

    ASSERT_EQ(::symlink(file.c_str(), dir.File("link").c_str()), 0);
    // A symbolic link is followed, so it carries its target's stamp.
    EXPECT_EQ(platform::StampOf(dir.File("link")), platform::StampOf(file));
    for (const std::string& notAFile : {dir.path(), dir.File("missing")}) {
        SCOPED_TRACE(notAFile);
        // A folder and a missing path both give a default-constructed stamp, and IsFile is false
        // for both.
        EXPECT_EQ(platform::StampOf(notAFile), platform::FileStamp{});
        EXPECT_FALSE(platform::IsFile(notAFile));
    }
}

TEST(Paths, ProgramFolderIsTheExecutablesFolder) {
    const std::string folder = platform::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // Without an override, the folder is the running test executable's folder, ending in a slash.
    // canonical compares the two paths after resolving links and dot segments.
    EXPECT_EQ(std::filesystem::canonical(folder), std::filesystem::canonical(std::string(FENNIMO_BINARY_DIR) + "/tests"));

    // The override gets a trailing slash appended, and an empty override returns to the detected
    // folder.
    platform::SetProgramFolderForTesting("/opt/fennimo");
    EXPECT_EQ(platform::ProgramFolder(), "/opt/fennimo/");
    platform::SetProgramFolderForTesting("");
    EXPECT_EQ(platform::ProgramFolder(), folder);
}

TEST(Paths, ResolvesSkinPathsCaseInsensitively) {
    TempDir root;
    const std::string r = root.path();
    std::filesystem::create_directories(r + "/skins/Menu");
    std::filesystem::create_directories(r + "/Lan");
    WriteText(r + "/skins/Menu/Arrow.png", "");
    WriteText(r + "/skins/bg.JPG", "");
    WriteText(r + "/Lan/skin_En.ini", "");
    WriteText(r + "/Lan/both", "");
    WriteText(r + "/Lan/BOTH", "");
    struct Case {
        const char* relative;
        std::string expected;
    };
    // Both slash kinds separate components, and each component is matched against existing names
    // ignoring case. An exact-case match wins when names differ only in case; with neither exact,
    // as for Both, BOTH is expected. Empty and "." components are dropped, and once a component is
    // not found the rest keeps its given spelling. A trailing separator is kept.
    const std::vector<Case> cases = {
        {"Skins\\Menu\\arrow.png", r + "/skins/Menu/Arrow.png"},
        {"skins\\MENU\\ARROW.PNG", r + "/skins/Menu/Arrow.png"},
        {"SKINS/bg.jpg", r + "/skins/bg.JPG"},
        {"lan\\SKIN_EN.INI", r + "/Lan/skin_En.ini"},
        {"Lan/BOTH", r + "/Lan/BOTH"},
        {"Lan/both", r + "/Lan/both"},
        {"Lan/Both", r + "/Lan/BOTH"},
        {"skins\\\\Menu\\.\\Arrow.png", r + "/skins/Menu/Arrow.png"},
        {"skins\\New\\Pic.png", r + "/skins/New/Pic.png"},
        {"NoSuch\\skins\\x", r + "/NoSuch/skins/x"},
        {"Skins\\Menu\\", r + "/skins/Menu/"},
        {"", r + "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(platform::ResolvePathCaseInsensitive(r, c.relative), c.expected);
        // The root gives the same result with or without a trailing slash.
        EXPECT_EQ(platform::ResolvePathCaseInsensitive(r + "/", c.relative), c.expected);
    }
    // ResolveProgramPath resolves against the program folder, so the override points it at the
    // test tree. Clearing the override afterwards lets later tests see the real folder.
    platform::SetProgramFolderForTesting(r);
    EXPECT_EQ(platform::ResolveProgramPath("SKINS\\menu\\arrow.png"), r + "/skins/Menu/Arrow.png");
    platform::SetProgramFolderForTesting("");
}

}  // namespace
