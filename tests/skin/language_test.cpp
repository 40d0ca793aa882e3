// The language table, the current layout file and its lookups.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/paths/paths.h"
#include "skin/language.h"
#include "temp_folder.h"

namespace {

// Each test gets a fresh temporary folder as the program folder and a fake clock, and the current
// layout file is cleared on both sides of the test, so no selection or parsed copy carries over
// from one test to the next.
class LayoutFiles : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetClock(&clock_);
        ASSERT_TRUE(folder_.Ok());
        platform::SetProgramFolderForTesting(folder_.Path());
        // Starts with no current layout file, so the first SelectLayoutLanguage in a test always
        // names a file.
        skin::SetLayoutFile("");
    }
    // The layout file is cleared first, while the test's program folder and clock are still set.
    void TearDown() override {
        skin::SetLayoutFile("");
        platform::SetProgramFolderForTesting("");
        platform::SetClock(nullptr);
    }
    // Lookups re-check the file on disk only as this clock moves; the tests advance it by 100 ms
    // to reach that point.
    platform::FakeClock clock_;
    skintest::TempFolder folder_;
};

// Ids 0, 1 and 2 pick Cs, En and Cz; any other id, negative or too large, falls back to the id 0
// file. The current file is the program folder joined with that relative name.
TEST_F(LayoutFiles, LanguageIdSelectsLayoutFile) {
    struct Case {
        int id;
        const char* file;
    };
    const Case cases[] = {
        {0, "Lan/skin_Cs.ini"}, {1, "Lan/skin_En.ini"},  {2, "Lan/skin_Cz.ini"},
        {7, "Lan/skin_Cs.ini"}, {-1, "Lan/skin_Cs.ini"}, {15, "Lan/skin_Cs.ini"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(skin::LayoutFileName(c.id), c.file) << c.id;
        skin::SelectLayoutLanguage(c.id);
        EXPECT_EQ(skin::CurrentLayoutFile(), folder_.Path() + c.file) << c.id;
    }
}

// Skin files are authored for a case-insensitive file system.
TEST_F(LayoutFiles, LayoutFileResolvesCaseInsensitively) {
    // Written under other letter cases; the current file is reported as the path found on disk,
    // not as the name that was asked for.
    const std::string written = folder_.Write("LAN/Skin_EN.INI", "[FUNC_STRING]\n80=English\n");
    skin::SelectLayoutLanguage(1);
    EXPECT_EQ(skin::CurrentLayoutFile(), written);
    // 128 is looked up under its hex key "80".
    EXPECT_EQ(skin::LookupFunctionText(128), "English");
}

TEST_F(LayoutFiles, FunctionTextKeysAreUpperCaseHex) {
    struct Case {
        std::uint32_t number;
        const char* key;
    };
    // For example, 26 = 1 * 16 + 10 gives "1A": upper-case hex with no prefix and no leading
    // zeros, across the whole 32-bit range.
    const Case cases[] = {{0, "0"},     {10, "A"},      {26, "1A"},          {128, "80"},
                          {255, "FF"},  {4096, "1000"}, {0xA6, "A6"},        {0xFFFFFFFFu, "FFFFFFFF"}};
    for (const Case& c : cases) EXPECT_EQ(skin::FunctionTextKey(c.number), c.key) << c.number;

    folder_.Write("Lan/skin_Cs.ini",
                  "[FUNC_STRING]\n"
                  "A=ten\n"
                  "1a=twenty-six\n"  // key names match in any case
                  "FF=two-five-five\n"
                  "1000=four-k\n"
                  "10=sixteen\n"
                  "[OTHER]\n"
                  "B=not a function text\n");
    skin::SelectLayoutLanguage(0);
    EXPECT_EQ(skin::LookupFunctionText(10), "ten");
    EXPECT_EQ(skin::LookupFunctionText(26), "twenty-six");
    EXPECT_EQ(skin::LookupFunctionText(255), "two-five-five");
    EXPECT_EQ(skin::LookupFunctionText(4096), "four-k");
    // 16 is key "10", not the decimal 10.
    EXPECT_EQ(skin::LookupFunctionText(16), "sixteen");
    // 11 is key "B", which exists only under [OTHER]; 128 ("80") is not in the file at all.
    EXPECT_EQ(skin::LookupFunctionText(11), "");
    EXPECT_EQ(skin::LookupFunctionText(128), "");
}

TEST_F(LayoutFiles, LanguageSwitchReadsEachFileAgain) {
    const std::string en = folder_.Write("Lan/skin_En.ini", "[FUNC_STRING]\nA0=Left\n[MAIN]\n1=Apply,10,20,30,40,Apply,0\n");
    folder_.Write("Lan/skin_Cz.ini", "[FUNC_STRING]\nA0=\xE5\xB7\xA6\xE9\x8D\xB5\n[MAIN]\n1=Apply,50,60,70,80,Z,0\n");

    skin::SelectLayoutLanguage(1);
    EXPECT_EQ(skin::LookupFunctionText(0xA0), "Left");
    // The fields x, y, width and height become left, top, right and bottom: 10 + 30 = 40 and 20 +
    // 40 = 60.
    EXPECT_EQ(skin::ReadLayoutItem("MAIN", "1").rect, (skin::LayoutRect{10, 20, 40, 60}));

    skin::SelectLayoutLanguage(2);
    EXPECT_EQ(skin::LookupFunctionText(0xA0), "\xE5\xB7\xA6\xE9\x8D\xB5");
    // 50 + 70 = 120 and 60 + 80 = 140.
    EXPECT_EQ(skin::ReadLayoutItem("MAIN", "1").rect, (skin::LayoutRect{50, 60, 120, 140}));

    // An edit between two switches shows, even one that keeps the file's size
    // and modification time.
    const auto stamp = std::filesystem::last_write_time(en);
    // "Left" becomes "Lift" and 10 becomes 11, so the file keeps the same length.
    folder_.Write("Lan/skin_En.ini", "[FUNC_STRING]\nA0=Lift\n[MAIN]\n1=Apply,11,20,30,40,Apply,0\n");
    std::filesystem::last_write_time(en, stamp);
    skin::SelectLayoutLanguage(1);
    EXPECT_EQ(skin::LookupFunctionText(0xA0), "Lift");
    EXPECT_EQ(skin::ReadLayoutItem("MAIN", "1").rect, (skin::LayoutRect{11, 20, 41, 60}));
}

// Lookups keep a parsed copy of the file; a change on disk must still be
// seen without naming the file again, at the latest 100 ms later.
TEST_F(LayoutFiles, EditOnDiskIsSeenWithoutSwitching) {
    const std::string path = folder_.Write("Lan/skin_En.ini", "[GLOBAL]\nFONT=Noto Sans\n");
    skin::SelectLayoutLanguage(1);
    EXPECT_EQ(skin::LayoutFontFace(), "Noto Sans");

    folder_.Write("Lan/skin_En.ini", "[GLOBAL]\nFONT=DejaVu Sans Mono\n");
    // Exactly 100 ms: the change must show by this point at the latest.
    clock_.Advance(100);
    EXPECT_EQ(skin::LayoutFontFace(), "DejaVu Sans Mono");

    // Same size: the modification time tells the versions apart.
    const auto stamp = std::filesystem::last_write_time(path);
    folder_.Write("Lan/skin_En.ini", "[GLOBAL]\nFONT=DejaVu Sans Mona\n");
    // "Mono" and "Mona" have the same length, so the time stamp is moved two seconds forward to
    // tell the versions apart.
    std::filesystem::last_write_time(path, stamp + std::chrono::seconds(2));
    clock_.Advance(100);
    EXPECT_EQ(skin::LayoutFontFace(), "DejaVu Sans Mona");

    std::filesystem::remove(path);
    clock_.Advance(100);
    // A file that disappears falls back to the default face rather than keeping the last value
    // read.
    EXPECT_EQ(skin::LayoutFontFace(), skin::kDefaultFontFace);
    folder_.Write("Lan/skin_En.ini", "[GLOBAL]\nFONT=Back Again\n");
    clock_.Advance(100);
    EXPECT_EQ(skin::LayoutFontFace(), "Back Again");

    // The tray menu reads a named file: the same rule holds there.
    const std::string other = folder_.Write("Lan/skin_Cz.ini", "[TRAY_STRING]\n1=one\n");
    // A path given explicitly follows the same re-check rule as the current file.
    EXPECT_EQ(skin::ReadLayoutValue(other, "TRAY_STRING", "1"), "one");
    folder_.Write("Lan/skin_Cz.ini", "[TRAY_STRING]\n1=changed\n");
    clock_.Advance(100);
    EXPECT_EQ(skin::ReadLayoutValue(other, "TRAY_STRING", "1"), "changed");
}

TEST_F(LayoutFiles, MissingFileSectionOrKeyReadsEmpty) {
    skin::SelectLayoutLanguage(1);  // nothing written
    EXPECT_EQ(skin::LayoutFontFace(), skin::kDefaultFontFace);
    EXPECT_EQ(skin::LookupFunctionText(0xA0), "");
    // A missing file reads as a default-constructed item, with no error.
    EXPECT_EQ(skin::ReadLayoutItem("MAIN", "1"), skin::LayoutItem{});
    EXPECT_TRUE(skin::LayoutKeys("MAIN").empty());

    folder_.Write("Lan/skin_En.ini", "[GLOBAL]\nOTHER=1\n[MAIN]\n2=b,1,2,3,4,t,0\n");
    clock_.Advance(100);
    EXPECT_EQ(skin::LayoutFontFace(), skin::kDefaultFontFace);
    EXPECT_EQ(skin::ReadLayoutItem("MAIN", "1"), skin::LayoutItem{});
    EXPECT_EQ(skin::ReadLayoutItem("NOSUCH", "2"), skin::LayoutItem{});
    // Section names match in any letter case, and the blanks around the key " 2 " are ignored.
    EXPECT_EQ(skin::ReadLayoutItem("main", " 2 ").text, "t");

    // No current layout file at all.
    skin::SetLayoutFile("");
    // With no current file, the supplied default is returned.
    EXPECT_EQ(skin::LayoutValue("MAIN", "2", "dflt"), "dflt");
}

// The service reads its tray texts from the file of the stored language,
// whatever file is current, by the same table.
TEST_F(LayoutFiles, ExplicitFileReadsDoNotDisturbTheCurrentFile) {
    folder_.Write("Lan/skin_En.ini", "[TRAY_STRING]\n1=Open\n2=Hide icon\n");
    folder_.Write("Lan/skin_Cs.ini", "[TRAY_STRING]\n1=\xE6\x89\x93\xE5\xBC\x80\n");
    skin::SelectLayoutLanguage(0);
    EXPECT_EQ(skin::ReadLayoutValue(skin::LayoutFilePath(1), "TRAY_STRING", "2"), "Hide icon");
    // Key 2 exists only in the En file, so the Cs file gives an empty value rather than a value
    // taken from another file.
    EXPECT_EQ(skin::ReadLayoutValue(skin::LayoutFilePath(0), "TRAY_STRING", "2"), "");
    EXPECT_EQ(skin::LayoutValue("TRAY_STRING", "1"), "\xE6\x89\x93\xE5\xBC\x80");
    EXPECT_EQ(skin::ReadLayoutValue(folder_ / "missing.ini", "TRAY_STRING", "1", "d"), "d");
}

TEST_F(LayoutFiles, KeysComeInFileOrder) {
    // A line starting with ';' is a comment and yields no key.
    folder_.Write("Lan/skin_En.ini", "[POS]\n3=a\n1=b\n20=c\n; 4=comment\n2=d\n");
    skin::SelectLayoutLanguage(1);
    // Keys come in the order written, not in sorted or numeric order.
    EXPECT_EQ(skin::LayoutKeys("POS"), (std::vector<std::string>{"3", "1", "20", "2"}));
}

// The service's notices fill the layout file's texts: a profile name that
// holds a place of its own must come out as it is.
TEST(FillPlaces, FillsEveryPlaceInOnePass) {
    struct Case {
        const char* format;
        std::vector<std::string> values;
        const char* expected;
    };
    // %n takes the nth value; values are not searched for places again, and %3 with no value, or a
    // lone %, stays as written.
    const Case cases[] = {
        {"Profile %1 \xC2\xB7 %2", {"3", "FPS"}, "Profile 3 \xC2\xB7 FPS"},
        {"Profile %1 \xC2\xB7 %2", {"3", "%2 and %1"}, "Profile 3 \xC2\xB7 %2 and %1"},
        {"%2 before %1", {"a", "b"}, "b before a"},
        {"100% %1 %3 %", {"x", "y"}, "100% x %3 %"},
        {"%1%1", {"z"}, "zz"},
        {"", {"a"}, ""},
    };
    for (const Case& c : cases) {
        const std::vector<std::string>& v = c.values;
        // The values go in as a braced list, so each count of values needs its own call.
        const std::string got = v.size() == 1 ? skin::FillPlaces(c.format, {v[0]})
                                              : skin::FillPlaces(c.format, {v[0], v[1]});
        EXPECT_EQ(got, c.expected) << c.format;
    }
}

}  // namespace
