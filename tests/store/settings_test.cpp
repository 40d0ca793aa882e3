// The main settings file: defaults, reading, writing, key order, validation
// and the records' byte layouts.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ini/ini.h"
#include "store/settings.h"
#include "tests/store/temp_dir.h"

using store_test::ReadText;
using store_test::TempDir;
using store_test::WriteText;

namespace {

// What an empty or missing file must read as, spelled out value by value.
void ExpectFileDefaults(const SettingsRecord& s) {
    // Starts from the values a file with no usable [Setting] keys must give: six profiles, slot 0
    // both current and active, and the language, tray and display flags at 2, 1 and 1.
    EXPECT_EQ(s.languageId, 2);
    EXPECT_EQ(s.trayIcon, 1);
    EXPECT_EQ(s.onScreenDisplay, 1);
    EXPECT_EQ(s.profileCount, 6);
    EXPECT_EQ(s.currentProfile, 0);
    EXPECT_EQ(s.activeProfile, 0);
    EXPECT_TRUE(store::TextView(s.backgroundPicture).empty());
    // Expected function codes of buttons 1 to 8, in order; button 8's 0x00 is checked again at the
    // end of ButtonRecords, where validation replaces it with that same default.
    const std::array<std::uint8_t, 8> codes = {0xA0, 0xA1, 0xA2, 0xC0, 0xA4, 0xA3, 0xC1, 0x00};
    for (int i = 0; i < 6; ++i) {
        // Adds the slot number to every failure raised inside this loop, so a wrong field names
        // its slot.
        SCOPED_TRACE("slot " + std::to_string(i));
        const ProfileRecord& p = s.profiles[static_cast<std::size_t>(i)];
        // Each slot starts on the section of its own number, so slot i reads and writes
        // [Profile<i>Setting].
        EXPECT_EQ(s.sectionNumbers[static_cast<std::size_t>(i)], i);
        EXPECT_EQ(p.group, 0);
        EXPECT_TRUE(store::TextView(p.name).empty());
        EXPECT_EQ(p.currentLevel, 3);
        EXPECT_EQ(p.levelValues, (std::array<std::int32_t, 7>{1, 2, 3, 4, 5, 6, 7}));
        EXPECT_EQ(p.levelColors, (std::array<std::int32_t, 7>{255, 65280, 16711680, 65535, 16776960, 16711935, 16777215}));
        // The cycle colours default to the same seven values as the level colours, while every
        // lighting colour defaults to 255.
        EXPECT_EQ(p.cycleColors, p.levelColors);
        EXPECT_EQ(p.lightingColors, (std::array<std::int32_t, 7>{255, 255, 255, 255, 255, 255, 255}));
        EXPECT_EQ(p.pollingRate, 2);
        EXPECT_EQ(p.lightingOn, 1);
        EXPECT_EQ(p.colorCycling, 0);
        EXPECT_EQ(p.lightingEffect, 0);
        EXPECT_EQ(p.brightnessColorId, 0);
        EXPECT_EQ(p.brightness, 5);
        EXPECT_EQ(p.lightingSpeed, 3);
        EXPECT_EQ(p.doubleClickSpeed, 4);
        EXPECT_EQ(p.wheelSpeed, 3);
        EXPECT_EQ(p.pointerSpeed, 5);
        EXPECT_EQ(p.pageScrolling, 0);
        EXPECT_EQ(p.pointerPrecision, 0);
        for (int b = 0; b < 8; ++b) {
            const ButtonRecord& r = p.buttons[static_cast<std::size_t>(b)];
            // Button numbers are 1-based: the record at index b carries button b + 1.
            EXPECT_EQ(r.button, b + 1);
            EXPECT_EQ(r.function, codes[static_cast<std::size_t>(b)]);
            EXPECT_EQ(r.eventCount, 0);
            // A default button has no macro: zero events and an all-zero body.
            EXPECT_EQ(r.body, MacroBody{});
            EXPECT_EQ(r.profileNumber, -1);
        }
    }
}

// Each of the three files must read as defaults: one missing, one empty, and one whose "Totle" key
// sits in another section, which must be ignored. Starting from the clear record, whose fields
// hold -1 markers, shows the reader fills every field. Running validation afterwards and checking
// again proves the defaults are themselves valid.
TEST(SettingsRead, MissingOrEmptyFileGivesDefaults) {
    TempDir dir;
    WriteText(dir.File("empty"), "");
    WriteText(dir.File("other"), "[Unrelated]\nTotle=2\n");
    for (const char* name : {"missing", "empty", "other"}) {
        SCOPED_TRACE(name);
        SettingsRecord s = ClearSettingsRecord();
        ReadSettings(dir.File(name), s);
        ExpectFileDefaults(s);
        ValidateSettings(s);
        ExpectFileDefaults(s);
    }
}

// LoadSettings returns false when the file did not exist, yet still leaves defaults in memory and
// creates the file, whose text must equal the fixture byte for byte.
TEST(SettingsLoad, FirstLoadWritesTheGoldenFile) {
    TempDir dir;
    const std::string path = dir.File("Fennimo");
    SettingsRecord s = ClearSettingsRecord();
    EXPECT_FALSE(LoadSettings(path, s));
    ExpectFileDefaults(s);
    // The fixture is read from the source tree named by FENNIMO_SOURCE_DIR, not from the temporary
    // folder.
    const std::string golden = ReadText(std::string(FENNIMO_SOURCE_DIR) + "/tests/store/fixtures/Fennimo");
    // Stops the test if the fixture could not be read, so the comparison below cannot pass or fail
    // for that reason.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(ReadText(path), golden);

    // A second load finds the file and leaves it byte for byte alone.
    SettingsRecord again = ClearSettingsRecord();
    EXPECT_TRUE(LoadSettings(path, again));
    // Reading the file just written gives back exactly the record the first load produced.
    EXPECT_EQ(again, s);
    EXPECT_EQ(ReadText(path), golden);
}

// LoadSettings validates what it reads but never rewrites an existing file. Traced: Totle 9
// becomes a count of 1 and lan_id 7 becomes language 2, while the file keeps its three lines.
TEST(SettingsLoad, ExistingFileIsNotRewrittenByLoad) {
    TempDir dir;
    const std::string path = dir.File("Fennimo");
    const std::string text = "[Setting]\nTotle=9\nlan_id=7\n";
    WriteText(path, text);
    SettingsRecord s = ClearSettingsRecord();
    EXPECT_TRUE(LoadSettings(path, s));
    EXPECT_EQ(s.profileCount, 1);
    EXPECT_EQ(s.languageId, 2);
    EXPECT_EQ(ReadText(path), text);
}

// The parent folders do not exist, so the file cannot be created and LoadSettings returns false,
// yet the defaults are still filled into memory.
TEST(SettingsLoad, MissingFolderLeavesDefaultsInMemory) {
    TempDir dir;
    SettingsRecord s = ClearSettingsRecord();
    EXPECT_FALSE(LoadSettings(dir.File("Talvex/Fennimo/Fennimo"), s));
    ExpectFileDefaults(s);
}

// ---- Header validation -----------------------------------------------------

struct HeaderCase {
    const char* name;
    std::array<int, 6> in;        // count, current, active, language, tray, osd
    // The same six values as they must stand after ValidateSettings.
    std::array<int, 6> expected;
};

// The rules run in order, count first: a count of 9, 0 or -1 becomes 1, and only then are current
// and active checked against it. Traced: {9, 2, 1, ...} gives count 1, so current 2 and active 1
// both fall outside slot 0 and become 0. A language of 3 or -1 becomes 2. The display flag is
// checked only when the tray flag was valid, so a bad tray flag shields a bad display flag.
TEST(SettingsValidate, HeaderRulesInOrder) {
    const std::vector<HeaderCase> cases = {
        {"all valid", {3, 2, 1, 0, 0, 0}, {3, 2, 1, 0, 0, 0}},
        {"count 9 becomes 1 and drags current and active to 0", {9, 2, 1, 1, 1, 1}, {1, 0, 0, 1, 1, 1}},
        {"count 0 becomes 1", {0, 0, 0, 2, 1, 1}, {1, 0, 0, 2, 1, 1}},
        {"count -1 becomes 1", {-1, 0, 0, 2, 1, 1}, {1, 0, 0, 2, 1, 1}},
        {"current beyond the count", {3, 3, 0, 2, 1, 1}, {3, 0, 0, 2, 1, 1}},
        {"negative active", {3, 0, -1, 2, 1, 1}, {3, 0, 0, 2, 1, 1}},
        {"language 3", {6, 0, 0, 3, 1, 1}, {6, 0, 0, 2, 1, 1}},
        {"language -1", {6, 0, 0, -1, 1, 1}, {6, 0, 0, 2, 1, 1}},
        {"bad tray flag leaves the display flag alone", {6, 0, 0, 2, 7, 9}, {6, 0, 0, 2, 1, 9}},
        {"valid tray flag lets the display flag be checked", {6, 0, 0, 2, 0, 9}, {6, 0, 0, 2, 0, 1}},
        {"count 6, last slots", {6, 5, 5, 2, 1, 1}, {6, 5, 5, 2, 1, 1}},
    };
    TempDir dir;
    const std::string file = dir.File("Fennimo");
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRecord s = DefaultSettingsRecord();
        s.profileCount = c.in[0];
        s.currentProfile = c.in[1];
        s.activeProfile = c.in[2];
        s.languageId = c.in[3];
        s.trayIcon = c.in[4];
        s.onScreenDisplay = c.in[5];
        // A background path is set so that the header read back below has a non-empty text to
        // compare.
        store::SetTextUtf8(s.backgroundPicture, "/home/u/Pictures/bg.png");
        // The file gets the values before ValidateSettings runs on s; the header read on its own
        // must still equal the validated record.
        ASSERT_TRUE(WriteSettingsHeader(s, file));
        ValidateSettings(s);
        EXPECT_EQ((std::array<int, 6>{s.profileCount, s.currentProfile, s.activeProfile, s.languageId, s.trayIcon,
                                      s.onScreenDisplay}),
                  c.expected);
        // The header read on its own from the file comes out as the whole
        // record's does.
        EXPECT_EQ(ReadSettingsHeader(file), static_cast<const SettingsHeader&>(s));
    }
}

TEST(SettingsRead, TotleCases) {
    TempDir dir;
    const std::string path = dir.File("Fennimo");

    // "Totle" 9: six profiles are read (section numbers of all six slots
    // included), then validation brings the count to 1.
    WriteText(path,
              "[Setting]\nTotle=9\nCurrent=2\nActive=1\n0=5\n1=4\n2=3\n3=2\n4=1\n5=0\n"
              "[Profile5Setting]\nProfil_Name=five\n[Profile0Setting]\nProfil_Name=zero\n");
    // Section numbers map slots to sections: slot 0 reads [Profile5Setting] and slot 5 reads
    // [Profile0Setting], which is why the names come out swapped.
    SettingsRecord s = ClearSettingsRecord();
    ReadSettings(path, s);
    // ReadSettings keeps the count as read; only ValidateSettings brings it into range.
    EXPECT_EQ(s.profileCount, 9);
    EXPECT_EQ(s.sectionNumbers, (std::array<std::int32_t, 6>{5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(store::TextUtf8(s.profiles[0].name), "five");
    EXPECT_EQ(store::TextUtf8(s.profiles[5].name), "zero");
    ValidateSettings(s);
    EXPECT_EQ(s.profileCount, 1);
    EXPECT_EQ(s.currentProfile, 0);
    EXPECT_EQ(s.activeProfile, 0);

    // "Totle" 2: slots 2..5 keep whatever they held before the read.
    WriteText(path, "[Setting]\nTotle=2\n0=1\n1=0\n[Profile1Setting]\nDPI_Cur=6\n");
    SettingsRecord t = ClearSettingsRecord();
    // Markers in slot 3, which lies beyond a count of 2, prove the reader leaves slots past the
    // count untouched.
    t.profiles[3].group = 17;
    t.sectionNumbers[3] = 4;
    ReadSettings(path, t);
    EXPECT_EQ(t.profileCount, 2);
    // Slot 0 points at section 1, whose DPI_Cur is 6; slot 1 points at section 0, which is absent,
    // so its level reads as the default 3.
    EXPECT_EQ(t.profiles[0].currentLevel, 6);
    EXPECT_EQ(t.profiles[1].currentLevel, 3);
    EXPECT_EQ(t.profiles[3].group, 17);
    EXPECT_EQ(t.sectionNumbers[3], 4);
    // Slot 2 was not read at all and is still the clear record, not defaults.
    EXPECT_EQ(t.profiles[2], ClearProfileRecord());

    // "Totle" 0 or negative: no slot is read; validation makes it 1.
    for (const char* count : {"0", "-4", "abc"}) {
        SCOPED_TRACE(count);
        WriteText(path, std::string("[Setting]\nTotle=") + count + "\n0=3\n");
        SettingsRecord u = ClearSettingsRecord();
        ReadSettings(path, u);
        // A non-numeric count falls back to the default 6 instead of reading as 0, so all six
        // slots are read and the rest of this case does not apply.
        if (std::string(count) == "abc") {
            EXPECT_EQ(u.profileCount, 6) << "non-numeric reads as the default";
            continue;
        }
        // Even with "0=3" present, a count of 0 or -4 reads no slot, so slot 0 stays the clear
        // record.
        EXPECT_EQ(u.profiles[0], ClearProfileRecord());
        ValidateSettings(u);
        EXPECT_EQ(u.profileCount, 1);
    }
}

// WriteSettings writes the header and only the first profileCount slots, each into the section its
// number names. Keys and sections beyond the count are left as the file had them.
TEST(SettingsWrite, OnlyUsedSlotsAreWrittenAndOtherSectionsStay) {
    TempDir dir;
    const std::string path = dir.File("Fennimo");
    WriteText(path, "[Setting]\nTotle=6\n5=5\n[Profile5Setting]\nGroupID=9\n");
    SettingsRecord s = DefaultSettingsRecord();
    s.profileCount = 2;
    s.sectionNumbers[0] = 3;
    s.sectionNumbers[1] = 1;
    s.profiles[0].group = 11;
    ASSERT_TRUE(WriteSettings(s, path));
    platform::ini::File f = platform::ini::File::Load(path);
    EXPECT_EQ(f.GetInt("Setting", "Totle", 0), 2);
    EXPECT_EQ(f.GetInt("Setting", "0", -1), 3);
    EXPECT_EQ(f.GetInt("Setting", "1", -1), 1);
    EXPECT_EQ(f.GetInt("Setting", "5", -1), 5) << "stale slot keys stay as they are";
    // Slot 0's group lands in [Profile3Setting] because its section number is 3.
    EXPECT_EQ(f.GetInt("Profile3Setting", "GroupID", -1), 11);
    EXPECT_TRUE(f.HasSection("Profile1Setting"));
    // No slot in use points at section 0, so that section is never created.
    EXPECT_FALSE(f.HasSection("Profile0Setting"));
    EXPECT_EQ(f.GetInt("Profile5Setting", "GroupID", -1), 9) << "unused sections stay";
}

TEST(SettingsWrite, HeaderWriteLeavesProfileSectionsAlone) {
    TempDir dir;
    const std::string path = dir.File("Fennimo");
    SettingsRecord s = ClearSettingsRecord();
    // On a fresh path LoadSettings creates the default file, giving a full file to compare
    // against.
    LoadSettings(path, s);
    const std::string before = ReadText(path);
    // Unapplied edits of a profile must not reach the file with the header.
    s.profiles[0].group = 7;
    s.profileCount = 4;
    s.currentProfile = 3;
    s.sectionNumbers[0] = 2;
    s.sectionNumbers[2] = 0;
    // Only [Setting] may change: the header's count, current slot and swapped section numbers
    // reach the file, the edited group of slot 0 does not.
    ASSERT_TRUE(WriteSettingsHeader(s, path));
    platform::ini::File f = platform::ini::File::Load(path);
    EXPECT_EQ(f.GetInt("Setting", "Totle", 0), 4);
    EXPECT_EQ(f.GetInt("Setting", "Current", -1), 3);
    EXPECT_EQ(f.GetInt("Setting", "0", -1), 2);
    EXPECT_EQ(f.GetInt("Setting", "2", -1), 0);
    const std::string after = ReadText(path);
    // Takes the text from the first profile section to the end; it relies on [Setting] coming
    // before all profile sections in the file.
    const auto profiles = [](const std::string& text) { return text.substr(text.find("[Profile")); };
    EXPECT_EQ(profiles(after), profiles(before));
}

// Two slots must never end up sharing a section: the second one written
// would silently replace the first one's profile.
TEST(SettingsValidate, SectionNumbersStayDistinct) {
    struct Case {
        const char* name;
        int count;
        std::array<int, 6> in;
        std::array<int, 6> expected;
    };
    // A number is replaced when it is negative, too large like 7, or repeats one kept by an
    // earlier slot; it then takes the lowest section no other slot in use holds. Traced for all
    // six set to 2: slot 0 keeps 2, slot 1 takes 0, slot 2 takes 1, then 3, 4 and 5. For {4, 4,
    // 0}, slot 1 cannot take 0 because slot 2 holds it, so it gets 1.
    const std::vector<Case> cases = {
        {"valid distinct numbers are kept", 6, {5, 4, 3, 2, 1, 0}, {5, 4, 3, 2, 1, 0}},
        {"7 for slot 2 takes the lowest free section", 3, {0, 1, 7, 0, 0, 0}, {0, 1, 2, 0, 0, 0}},
        {"negative number", 3, {-1, 2, 0, 9, 9, 9}, {1, 2, 0, 9, 9, 9}},
        {"a duplicate takes a free section", 3, {4, 4, 0, 0, 0, 0}, {4, 1, 0, 0, 0, 0}},
        {"all six the same", 6, {2, 2, 2, 2, 2, 2}, {2, 0, 1, 3, 4, 5}},
        {"unused slots are left alone", 1, {3, 9, 9, 9, 9, 9}, {3, 9, 9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRecord s = DefaultSettingsRecord();
        s.profileCount = c.count;
        for (std::size_t i = 0; i < 6; ++i) s.sectionNumbers[i] = c.in[i];
        ValidateSettings(s);
        EXPECT_EQ((std::array<int, 6>{s.sectionNumbers[0], s.sectionNumbers[1], s.sectionNumbers[2],
                                      s.sectionNumbers[3], s.sectionNumbers[4], s.sectionNumbers[5]}),
                  c.expected);
    }

    // End to end: slot 2 points at a missing section; after load, apply and
    // reload every slot still has its own profile.
    TempDir dir;
    const std::string path = dir.File("Fennimo");
    WriteText(path,
              "[Setting]\nTotle=3\n0=0\n1=1\n2=7\n[Profile0Setting]\nProfil_Name=first\n"
              "[Profile1Setting]\nProfil_Name=second\n");
    // Loading validates slot 2's section 7 to 2, the lowest section not held by slots 0 and 1, so
    // "third" is written into a section of its own.
    SettingsRecord s = ClearSettingsRecord();
    LoadSettings(path, s);
    store::SetTextUtf8(s.profiles[2].name, "third");
    ASSERT_TRUE(WriteSettings(s, path));
    SettingsRecord back = ClearSettingsRecord();
    LoadSettings(path, back);
    EXPECT_EQ(store::TextUtf8(back.profiles[0].name), "first");
    EXPECT_EQ(store::TextUtf8(back.profiles[1].name), "second");
    EXPECT_EQ(store::TextUtf8(back.profiles[2].name), "third");
}

// ---- Profile validation ----------------------------------------------------

struct FieldCase {
    const char* name;
    // Returns a reference to one int field, so a single loop can set and check any field of the
    // record.
    std::function<std::int32_t&(ProfileRecord&)> field;
    // Values that must survive validation unchanged, usually the two ends of the range.
    std::vector<std::int32_t> valid;
    std::vector<std::int32_t> invalid;
    // The value validation puts in place of an invalid one.
    std::int32_t replacement;
};

TEST(ProfileValidate, RangesAndReplacements) {
    // Builds an accessor for one entry of levelValues, so single entries can be tested like plain
    // fields.
    auto level = [](std::size_t i) { return [i](ProfileRecord& p) -> std::int32_t& { return p.levelValues[i]; }; };
    const std::vector<FieldCase> cases = {
        {"group", [](ProfileRecord& p) -> std::int32_t& { return p.group; }, {0, 20}, {-1, 21}, 0},
        {"current level", [](ProfileRecord& p) -> std::int32_t& { return p.currentLevel; }, {0, 6}, {-1, 7}, 3},
        {"level value 0", level(0), {0, 7}, {-1, 8}, 1},
        {"level value 6", level(6), {0, 7}, {8, 100}, 7},
        {"polling rate", [](ProfileRecord& p) -> std::int32_t& { return p.pollingRate; }, {0, 3}, {-1, 4}, 2},
        {"lighting on", [](ProfileRecord& p) -> std::int32_t& { return p.lightingOn; }, {0, 1}, {-1, 2}, 1},
        {"colour cycling", [](ProfileRecord& p) -> std::int32_t& { return p.colorCycling; }, {0, 1}, {-1, 2}, 0},
        {"lighting effect", [](ProfileRecord& p) -> std::int32_t& { return p.lightingEffect; }, {0, 6}, {-1, 7}, 0},
        {"brightness", [](ProfileRecord& p) -> std::int32_t& { return p.brightness; }, {0, 5}, {-1, 6}, 5},
        {"lighting speed", [](ProfileRecord& p) -> std::int32_t& { return p.lightingSpeed; }, {1, 5}, {0, 6}, 3},
        {"brightness colour id", [](ProfileRecord& p) -> std::int32_t& { return p.brightnessColorId; }, {0, 6}, {-1, 7}, 0},
        {"double-click speed", [](ProfileRecord& p) -> std::int32_t& { return p.doubleClickSpeed; }, {1, 10}, {0, 11}, 4},
        {"wheel speed", [](ProfileRecord& p) -> std::int32_t& { return p.wheelSpeed; }, {1, 10}, {0, 11}, 3},
        {"pointer speed", [](ProfileRecord& p) -> std::int32_t& { return p.pointerSpeed; }, {1, 10}, {0, 11}, 5},
        {"page scrolling", [](ProfileRecord& p) -> std::int32_t& { return p.pageScrolling; }, {0, 1}, {-1, 2}, 0},
        {"pointer precision", [](ProfileRecord& p) -> std::int32_t& { return p.pointerPrecision; }, {0, 1}, {-1, 2}, 0},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::int32_t v : c.valid) {
            ProfileRecord p = DefaultProfileRecord();
            c.field(p) = v;
            // False asks for range checks only, not for forced defaults.
            ValidateProfile(p, false);
            EXPECT_EQ(c.field(p), v) << "valid value " << v;
        }
        for (std::int32_t v : c.invalid) {
            ProfileRecord p = DefaultProfileRecord();
            c.field(p) = v;
            // The expected record is a copy with only this field replaced, so the comparison also
            // proves no other field changed.
            ProfileRecord expected = p;
            c.field(expected) = c.replacement;
            ValidateProfile(p, false);
            EXPECT_EQ(p, expected) << "invalid value " << v << " changes only its own field";
        }
    }
}

// In the clear record every colour is 0, and validation accepts any colour, so without forced
// defaults all three colour arrays stay 0 while every ranged field takes its default. Forced
// defaults then set all three arrays to kDefaultLevelColors.
TEST(ProfileValidate, ClearRecordValidatesToDefaultsExceptColours) {
    ProfileRecord p = ClearProfileRecord();
    ValidateProfile(p, false);
    ProfileRecord expected = DefaultProfileRecord();
    expected.levelColors.fill(0);
    expected.lightingColors.fill(0);
    expected.cycleColors.fill(0);
    EXPECT_EQ(p, expected) << "colours are any value and are left alone without forced defaults";
    ValidateProfile(p, true);
    expected.levelColors = kDefaultLevelColors;
    expected.cycleColors = kDefaultLevelColors;
    expected.lightingColors = kDefaultLevelColors;
    EXPECT_EQ(p, expected) << "forced defaults reset the lighting colours to the level-colour defaults";
}

TEST(ProfileValidate, ButtonRecords) {
    struct Case {
        const char* name;
        int button;  // 1..8
        std::uint8_t code;
        bool force;
        bool kept;
    };
    // Codes at the edges are kept or replaced as listed: 0xA0, 0xBA, 0xC7 and 0xD6 are kept, while
    // 0x9F, 0xBB, 0xC8 and 0xD7 are replaced, as is the clear record's 0xFF.
    const std::vector<Case> cases = {
        {"0xA8 is valid", 3, 0xA8, false, true},
        {"0xBB is replaced", 3, 0xBB, false, false},
        {"lowest and highest of each range", 1, 0xA0, false, true},
        {"0xAB, no function, is valid", 2, 0xAB, false, true},
        {"0xBA", 4, 0xBA, false, true},
        {"0xC7", 5, 0xC7, false, true},
        {"0xC8", 5, 0xC8, false, false},
        {"0xD6", 6, 0xD6, false, true},
        {"0xD7", 6, 0xD7, false, false},
        {"0x9F", 7, 0x9F, false, false},
        {"0xFF of the clear record", 1, 0xFF, false, false},
        {"forced defaults replace valid records", 3, 0xA8, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileRecord p = DefaultProfileRecord();
        ButtonRecord& r = p.buttons[static_cast<std::size_t>(c.button - 1)];
        r.function = c.code;
        // The other fields get values no default has, so a kept record shows nothing was touched
        // and a replaced one shows the whole record was reset.
        r.eventCount = 4;
        r.reserved = 0x5A;
        r.body.events[0] = MacroEvent{0x20, 0, 1};
        r.profileNumber = 12;
        const ButtonRecord before = r;
        // With force set, even a valid record is replaced by its button's default.
        ValidateProfile(p, c.force);
        if (c.kept) {
            EXPECT_EQ(r, before);
        } else {
            ButtonRecord expected = DefaultButtonRecord(c.button);
            expected.reserved = 0x5A;  // byte 3 survives the replacement
            EXPECT_EQ(r, expected);
        }
    }
    // Button 8's default code is outside the valid set and is replaced by itself.
    ProfileRecord p = DefaultProfileRecord();
    ValidateProfile(p, false);
    EXPECT_EQ(p.buttons[7], DefaultButtonRecord(8));
    EXPECT_EQ(p.buttons[7].function, 0x00);
}

// ---- Button record layout --------------------------------------------------

TEST(ButtonRecordLayout, EncodesFieldsAtTheirOffsets) {
    // A record is 380 bytes: button, function, event count and a reserved byte, then 92 four-byte
    // events from offset 4, then the repeat type and count, two reserved bytes, and a 32-bit
    // profile number.
    ButtonRecord r;
    r.button = 5;
    r.function = kFunctionMacro;
    r.eventCount = 2;
    r.reserved = 0x11;
    r.body.events[0] = MacroEvent{0x20, 0, 1};
    // 12750 is 0x31CE, so this event's 16-bit value is stored at offsets 10 and 11 as 0xCE then
    // 0x31, low byte first.
    r.body.events[1] = MacroEvent{0xFF, 0, 12750};
    // The last event, index 91, starts at 4 + 4 * 91 = 368.
    r.body.events[91] = MacroEvent{0x33, 0x44, 0xBEEF};
    r.repeatType = 3;
    r.repeatCount = 15;
    r.reserved2 = 0x0201;
    r.profileNumber = -1;
    // kFunctionMacro encodes as 0xA6 at offset 1, and profile number -1 fills offsets 376 to 379
    // with 0xFF.
    const auto b = EncodeButtonRecord(r);
    EXPECT_EQ(b.size(), 380u);
    const std::vector<std::pair<std::size_t, std::uint8_t>> expected = {
        {0, 5},      {1, 0xA6},   {2, 2},      {3, 0x11},   {4, 0x20},   {5, 0},      {6, 1},    {7, 0},
        {8, 0xFF},   {9, 0},      {10, 0xCE},  {11, 0x31},  {368, 0x33}, {369, 0x44}, {370, 0xEF}, {371, 0xBE},
        {372, 3},    {373, 15},   {374, 0x01}, {375, 0x02}, {376, 0xFF}, {377, 0xFF}, {378, 0xFF}, {379, 0xFF},
    };
    for (const auto& [offset, value] : expected) EXPECT_EQ(b[offset], value) << "offset " << offset;
    EXPECT_EQ(DecodeButtonRecord(b), r);

    // 0x01020304 is stored as 4, 3, 2, 1, which shows the profile number is little-endian.
    r.profileNumber = 0x01020304;
    const auto c = EncodeButtonRecord(r);
    EXPECT_EQ((std::array<std::uint8_t, 4>{c[376], c[377], c[378], c[379]}), (std::array<std::uint8_t, 4>{4, 3, 2, 1}));
}

TEST(ButtonRecordRead, DamagedBlocksReadAsTheButtonsDefault) {
    ProfileRecord p = DefaultProfileRecord();
    // 0xA8 is a valid code that differs from the defaults, so a block that falls back to its
    // default shows plainly.
    for (auto& r : p.buttons) r.function = 0xA8;
    TempDir dir;
    const std::string path = dir.File("Fennimo");
    ASSERT_TRUE(WriteProfile(p, path, 0, false));
    // Button 4's record is stored as hex text under ButtonAssigned3, the keys counting from 0.
    const std::string good = platform::ini::GetString(path, "Profile0Setting", "ButtonAssigned3", "");
    // 762 digits are the 380 record bytes plus one checksum byte, two digits each; the last digits
    // hold the checksum.
    ASSERT_EQ(good.size(), 762u);

    struct Case {
        const char* name;
        std::function<std::string(std::string)> damage;
        bool defaulted;
    };
    // Toggles one digit between '0' and '1' (any other digit becomes '0'), which changes either
    // data or checksum. Offset 3 is the second digit of byte 1, the function code.
    auto flip = [](std::size_t at) {
        return [at](std::string s) {
            s[at] = s[at] == '0' ? '1' : '0';
            return s;
        };
    };
    const std::vector<Case> cases = {
        {"intact", [](std::string s) { return s; }, false},
        {"lower-case hex", [](std::string s) {
             for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
             return s;
         }, false},
        {"one data digit changed", flip(100), true},
        {"one checksum digit changed", flip(761), true},
        {"function code digit changed", flip(3), true},
        {"short", [](std::string s) { return s.substr(0, 760); }, true},
        {"long", [](std::string s) { return s + "00"; }, true},
        {"non-hex", [](std::string s) {
             s[10] = 'x';
             return s;
         }, true},
        {"empty", [](std::string) { return std::string(); }, true},
        {"block of a different size", [](std::string) { return platform::ini::EncodeHexBlock(std::vector<std::uint8_t>(368)); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(platform::ini::WriteString(path, "Profile0Setting", "ButtonAssigned3", c.damage(good)));
        ProfileRecord back = ClearProfileRecord();
        ReadProfile(path, 0, false, back);
        // Any damage gives button 4's default, whose function is 0xC0, while an intact block in
        // either letter case reads back as written.
        EXPECT_EQ(back.buttons[3], c.defaulted ? DefaultButtonRecord(4) : p.buttons[3]);
        if (c.defaulted) {
            EXPECT_EQ(back.buttons[3].function, 0xC0);
        }
        // The damaged block affects only its own button; the other seven read back as written.
        for (std::size_t b = 0; b < 8; ++b) {
            if (b != 3) {
                EXPECT_EQ(back.buttons[b], p.buttons[b]) << "button " << b + 1 << " is not affected";
            }
        }
    }
}

// ---- Values as written -----------------------------------------------------

TEST(ProfileWrite, ColoursAndIntegersAreDecimal) {
    // Colours and integers are written as decimal, not hex: 0xFF0000 appears as 16711680 and
    // 0x00FF00 as 65280.
    TempDir dir;
    const std::string path = dir.File("Fennimo");
    ProfileRecord p = DefaultProfileRecord();
    p.levelColors[0] = 0x0000FF;  // red
    p.levelColors[1] = 0xFF0000;  // blue
    p.lightingColors[2] = 0x00FF00;
    // Out of range for validation, but WriteProfile writes the value as given, sign included.
    p.group = -5;
    ASSERT_TRUE(WriteProfile(p, path, 2, false));
    platform::ini::File f = platform::ini::File::Load(path);
    EXPECT_EQ(f.GetString("Profile2Setting", "DPI_Color0", ""), "255");
    EXPECT_EQ(f.GetString("Profile2Setting", "DPI_Color1", ""), "16711680");
    EXPECT_EQ(f.GetString("Profile2Setting", "light_Color2", ""), "65280");
    EXPECT_EQ(f.GetString("Profile2Setting", "GroupID", ""), "-5");
}

TEST(ProfileWrite, KeyOrderOfANewSection) {
    TempDir dir;
    const std::string path = dir.File("f");
    // A new file, so every key is appended in the writer's own order into [Profile4Setting].
    ASSERT_TRUE(WriteProfile(DefaultProfileRecord(), path, 4, false));
    std::vector<std::string> expected = {"GroupID", "DPI_Cur"};
    for (int i = 0; i < 7; ++i) {
        // Level values and colours alternate: DPI_Value0, DPI_Color0, DPI_Value1, and so on.
        expected.push_back("DPI_Value" + std::to_string(i));
        expected.push_back("DPI_Color" + std::to_string(i));
    }
    for (const char* k : {"POLLRATE_VALUE", "Enable_light", "Cycle_enable", "light_type", "light_bright", "light_speed",
                          "light_bright_colorID"})
        expected.push_back(k);
    for (int i = 0; i < 7; ++i) expected.push_back("light_Color" + std::to_string(i));
    for (int i = 0; i < 7; ++i) expected.push_back("light_Cycle" + std::to_string(i));
    for (const char* k : {"DBClick_Speed", "Scroll_Speed", "scroll_page", "Mouse_Speed", "mouse_enhance", "Profil_Name",
                          "SYNCFilesPath"})
        expected.push_back(k);
    // For each index 0 to 7, the program path and name come first, then the button record.
    for (int b = 0; b < 8; ++b) {
        expected.push_back("ExePath" + std::to_string(b));
        expected.push_back("ExeName" + std::to_string(b));
        expected.push_back("ButtonAssigned" + std::to_string(b));
    }
    EXPECT_EQ(platform::ini::File::Load(path).Keys("Profile4Setting"), expected);
}

// Keys a section already holds keep their places and take new values: Mouse_Speed=2 becomes the
// default pointer speed 5, and the unknown key Custom stays second. Keys the section lacked are
// appended after them, GroupID first.
TEST(ProfileWrite, ExistingKeysKeepTheirPlace) {
    TempDir dir;
    const std::string path = dir.File("f");
    WriteText(path, "[Profile1Setting]\nMouse_Speed=2\nCustom=x\n");
    ASSERT_TRUE(WriteProfile(DefaultProfileRecord(), path, 1, false));
    const auto keys = platform::ini::File::Load(path).Keys("Profile1Setting");
    ASSERT_GE(keys.size(), 3u);
    EXPECT_EQ(keys[0], "Mouse_Speed");
    EXPECT_EQ(keys[1], "Custom");
    EXPECT_EQ(keys[2], "GroupID");
    EXPECT_EQ(platform::ini::GetInt(path, "Profile1Setting", "Mouse_Speed", 0), 5);
}

// With the exchange flag set, the profile goes to [ProfileSetting] whatever slot number is passed,
// and reading with the flag ignores the slot too.
TEST(ProfileExchange, UsesTheProfileSettingSection) {
    TempDir dir;
    const std::string path = dir.File("export.ini");
    ProfileRecord p = DefaultProfileRecord();
    store::SetTextUtf8(p.name, "Sniper");
    // Both values are in range but not defaults, so the round trip shows they are carried.
    p.levelValues[2] = 0;
    p.buttons[1].function = 0xD3;
    ASSERT_TRUE(WriteProfile(p, path, 4, true));
    platform::ini::File f = platform::ini::File::Load(path);
    EXPECT_TRUE(f.HasSection("ProfileSetting"));
    EXPECT_FALSE(f.HasSection("Profile4Setting"));
    ProfileRecord back = ClearProfileRecord();
    ReadProfile(path, 0, true, back);
    EXPECT_EQ(back, p);
}

// Every field is set away from its default. The name mixes multi-byte UTF-8, a four-byte character
// and the characters = ; [ ], which must survive the ini text unchanged.
TEST(ProfileRoundTrip, EveryFieldSurvivesAWriteAndARead) {
    ProfileRecord p = DefaultProfileRecord();
    p.group = 20;
    store::SetTextUtf8(p.name, "Fl\xC3\xBCgel \xF0\x9F\x98\x80 =;[x]");
    p.currentLevel = 6;
    for (std::size_t i = 0; i < 7; ++i) {
        p.levelColors[i] = static_cast<std::int32_t>(0x010203 * (i + 1));
        p.levelValues[i] = static_cast<std::int32_t>(7 - i);
        p.lightingColors[i] = static_cast<std::int32_t>(i * 1000);
        // Negative colours survive because colours are never range-checked.
        p.cycleColors[i] = -static_cast<std::int32_t>(i);
    }
    p.pollingRate = 3;
    p.lightingOn = 0;
    p.colorCycling = 1;
    p.lightingEffect = 6;
    p.brightnessColorId = 6;
    p.brightness = 0;
    p.lightingSpeed = 1;
    p.doubleClickSpeed = 10;
    p.wheelSpeed = 1;
    p.pointerSpeed = 10;
    p.pageScrolling = 1;
    p.pointerPrecision = 1;
    store::SetTextUtf8(p.picture, "/home/u/Bilder/\xE5\x9B\xBE.png");
    store::SetTextUtf8(p.programPaths[7], "/usr/bin/game");
    store::SetTextUtf8(p.programNames[0], "game");
    for (std::size_t b = 0; b < 8; ++b) {
        ButtonRecord& r = p.buttons[b];
        r.function = kFunctionMacro;
        // 92 events fill every event slot; e * 700 peaks at 63700, which still fits 16 bits.
        r.eventCount = 92;
        for (std::size_t e = 0; e < 92; ++e)
            r.body.events[e] = MacroEvent{static_cast<std::uint8_t>(e + 1), 0, static_cast<std::uint16_t>(e * 700)};
        r.repeatType = 2;
        r.repeatCount = 9;
        r.profileNumber = static_cast<std::int32_t>(b * 11);
    }
    TempDir dir;
    const std::string path = dir.File("f");
    ASSERT_TRUE(WriteProfile(p, path, 3, false));
    ProfileRecord back = ClearProfileRecord();
    ReadProfile(path, 3, false, back);
    EXPECT_EQ(back, p);
}

// Unparsable values fall back to the field's default, not to the clear record's -1. Traced: "abc"
// gives 3, an empty value 5 and "-" 2, while "5x" keeps its leading 5, " 2 " reads as 2 and the
// quotes around 65280 are dropped.
TEST(ProfileRead, NonNumericIntegersReadAsDefaults) {
    TempDir dir;
    const std::string path = dir.File("f");
    WriteText(path,
              "[Profile0Setting]\nDPI_Cur=abc\nDPI_Value2=5x\nMouse_Speed=\nlight_speed= 2 \nDPI_Color0=\"65280\"\n"
              "POLLRATE_VALUE=-\n");
    ProfileRecord p = ClearProfileRecord();
    ReadProfile(path, 0, false, p);
    EXPECT_EQ(p.currentLevel, 3);
    EXPECT_EQ(p.levelValues[2], 5);
    EXPECT_EQ(p.pointerSpeed, 5);
    EXPECT_EQ(p.lightingSpeed, 2);
    EXPECT_EQ(p.levelColors[0], 65280);
    EXPECT_EQ(p.pollingRate, 2);
}

// Texts are stored in 16-bit units, with the last unit of each field kept for the terminator: 49
// of the name's 50 and 259 of a 260-unit path. The test character is four UTF-8 bytes and takes
// two units; a pair that would pass the limit is dropped whole. Traced: 48 letters plus the pair
// needs units 49 and 50, so only the 48 letters stay; 47 letters plus the pair end exactly at 49,
// so only the x is lost.
TEST(ProfileText, LongTextsAreCutToTheirFields) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t nameUnits;  // units kept in the 50-unit name
        std::size_t pathUnits;  // units kept in a 260-unit path
    };
    const std::string smile = "\xF0\x9F\x98\x80";
    const std::vector<Case> cases = {
        {"short", "abc", 3, 3},
        {"exactly 49", std::string(49, 'n'), 49, 49},
        {"60 ASCII", std::string(60, 'n'), 49, 60},
        {"300 ASCII", std::string(300, 'p'), 49, 259},
        {"pair straddling unit 49", std::string(48, 'n') + smile, 48, 50},
        {"pair ending at unit 49", std::string(47, 'n') + smile + "x", 49, 50},
        {"pair straddling unit 259", std::string(258, 'p') + smile, 49, 258},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("f");
        // The same text goes to a name, a program name and the background path, so both field
        // sizes are checked from one file.
        WriteText(path, "[Setting]\nBGFilesPath=" + c.text + "\n[Profile0Setting]\nProfil_Name=" + c.text +
                            "\nExeName3=" + c.text + "\n");
        SettingsRecord s = ClearSettingsRecord();
        ReadSettings(path, s);
        EXPECT_EQ(store::TextView(s.profiles[0].name).size(), c.nameUnits);
        EXPECT_EQ(store::TextView(s.profiles[0].programNames[3]).size(), c.pathUnits);
        EXPECT_EQ(store::TextView(s.backgroundPicture).size(), c.pathUnits);
        // The name's last unit is always the terminator, even after a cut.
        EXPECT_EQ(s.profiles[0].name[49], u'\0');
        // What is kept is a prefix of the text, whole characters only.
        const std::string kept = store::TextUtf8(s.profiles[0].name);
        EXPECT_EQ(c.text.substr(0, kept.size()), kept);
    }
}

// ---- Single values of the service -------------------------------------------

TEST(ServiceWrites, DeviceFlagAndCurrentLevelTouchOneKey) {
    TempDir dir;
    const std::string path = dir.File("Fennimo");
    SettingsRecord s = ClearSettingsRecord();
    LoadSettings(path, s);
    const std::string before = ReadText(path);

    ASSERT_TRUE(WriteCurrentLevel(path, 2, 5));
    ASSERT_TRUE(WriteDeviceFlag(path, 1));
    const std::string after = ReadText(path);
    platform::ini::File f = platform::ini::File::Load(path);
    EXPECT_EQ(f.GetInt("Profile2Setting", "DPI_Cur", -1), 5);
    EXPECT_EQ(f.GetInt("Profile1Setting", "DPI_Cur", -1), 3);
    EXPECT_EQ(f.GetInt("Setting", "Device", -1), 1);
    EXPECT_EQ(f.Keys("Setting").back(), "Device") << "a new key goes after the last key of its section";

    // Exactly two lines changed or added: DPI_Cur in place, Device appended to [Setting].
    std::string expected = before;
    // The expected text is the old text with exactly these two edits applied.
    const std::string from = "[Profile2Setting]\nGroupID=0\nDPI_Cur=3\n";
    ASSERT_NE(expected.find(from), std::string::npos);
    expected.replace(expected.find(from), from.size(), "[Profile2Setting]\nGroupID=0\nDPI_Cur=5\n");
    const std::string header = "0=0\n1=1\n2=2\n3=3\n4=4\n5=5\n";
    expected.insert(expected.find(header) + header.size(), "Device=1\n");
    EXPECT_EQ(after, expected);

    // A second write replaces the existing Device value instead of adding another key.
    ASSERT_TRUE(WriteDeviceFlag(path, 0));
    EXPECT_EQ(platform::ini::GetInt(path, "Setting", "Device", -1), 0);
    SettingsRecord back = ClearSettingsRecord();
    // The level written on its own is still read by a full load.
    LoadSettings(path, back);
    EXPECT_EQ(back.profiles[2].currentLevel, 5);
}

// A record with permuted section numbers and non-default header values must load back equal;
// LoadSettings returns true because the file now exists.
TEST(SettingsRoundTrip, WholeRecordSurvives) {
    SettingsRecord s = DefaultSettingsRecord();
    s.languageId = 0;
    s.trayIcon = 0;
    s.onScreenDisplay = 0;
    s.currentProfile = 4;
    s.activeProfile = 5;
    store::SetTextUtf8(s.backgroundPicture, "/pics/bg.jpg");
    s.sectionNumbers = {5, 3, 1, 0, 2, 4};
    for (std::size_t i = 0; i < 6; ++i) {
        store::SetTextUtf8(s.profiles[i].name, "P" + std::to_string(i));
        s.profiles[i].pointerSpeed = static_cast<std::int32_t>(i + 1);
    }
    TempDir dir;
    const std::string path = dir.File("Fennimo");
    ASSERT_TRUE(WriteSettings(s, path));
    SettingsRecord back = ClearSettingsRecord();
    EXPECT_TRUE(LoadSettings(path, back));
    EXPECT_EQ(back, s);
}

// The clear record marks with -1 every field that the reader or validation is expected to fill, so
// a field either one skipped would show.
TEST(ClearRecord, MarksEveryFieldTheProgramFillsIn) {
    const SettingsRecord s = ClearSettingsRecord();
    EXPECT_EQ(s.languageId, -1);
    EXPECT_EQ(s.trayIcon, -1);
    EXPECT_EQ(s.onScreenDisplay, -1);
    EXPECT_EQ(s.activeProfile, -1);
    for (const ProfileRecord& p : s.profiles) {
        for (std::int32_t v : {p.group, p.currentLevel, p.pollingRate, p.lightingOn, p.lightingEffect, p.brightness,
                               p.lightingSpeed, p.doubleClickSpeed, p.wheelSpeed, p.pointerSpeed, p.pageScrolling,
                               p.pointerPrecision})
            EXPECT_EQ(v, -1);
        for (std::int32_t v : p.levelValues) EXPECT_EQ(v, -1);
        for (std::size_t b = 0; b < 8; ++b) {
            const auto bytes = EncodeButtonRecord(p.buttons[b]);
            // Each clear button record keeps its 1-based button number, has 0xFF as its function
            // code and zeros up to offset 375.
            EXPECT_EQ(bytes[0], b + 1);
            EXPECT_EQ(bytes[1], 0xFF);
            // ASSERT ends the test at the first non-zero byte instead of reporting every offset
            // after it.
            for (std::size_t i = 2; i < 376; ++i) ASSERT_EQ(bytes[i], 0) << "offset " << i;
            EXPECT_EQ(p.buttons[b].profileNumber, -1);
        }
    }
}

}  // namespace
