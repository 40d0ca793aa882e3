// The macro and recoil settings files: lists, profile sections, bodies,
// presets, whole-file rewrites and the copy of a body into a button record.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ini/ini.h"
#include "store/macro_files.h"
#include "tests/store/temp_dir.h"

using store_test::ReadText;
using store_test::TempDir;
using store_test::WriteText;

namespace {

// Fills events from index 0 in the given order and leaves every later entry default-constructed.
// The counting test treats a default entry as the end of the body.
MacroBody BodyOf(std::initializer_list<MacroEvent> events) {
    MacroBody b;
    std::size_t i = 0;
    for (const MacroEvent& e : events) b.events[i++] = e;
    return b;
}

// Builds a body with no end marker in any slot. Odd indices hold 0xFF events whose value is i + 1.
// Even indices hold 0x21 events whose value alternates 0, 1, 0 (i = 0 gives 0, i = 2 gives 1, i =
// 4 gives 0). Every code is nonzero, so the count reaches kMacroEventCount.
MacroBody FullBody() {
    MacroBody b;
    for (std::size_t i = 0; i < kMacroEventCount; ++i)
        b.events[i] = i % 2 ? MacroEvent{0xFF, 0, static_cast<std::uint16_t>(i + 1)}
                            : MacroEvent{0x21, 0, static_cast<std::uint16_t>(i / 2 % 2)};
    return b;
}

// The count stops at the first event whose code is zero. A zero value alone does not end the body,
// and with no zero code anywhere the count is the full 92.
TEST(MacroBodyCount, CountsEventsBeforeTheFirstEnd) {
    struct Case {
        const char* name;
        MacroBody body;
        int count;
    };
    MacroBody endFirst = FullBody();
    endFirst.events[0] = MacroEvent{};
    MacroBody endInside = FullBody();
    // Clearing only the code at index 10 is enough to end the body there, so events 0 to 9 are
    // counted.
    endInside.events[10].code = 0;
    const std::vector<Case> cases = {
        {"empty", MacroBody{}, 0},
        {"first entry ends the body whatever follows", endFirst, 0},
        {"end in the middle", endInside, 10},
        {"92 events without terminator", FullBody(), 92},
        {"a zero value is still an event", BodyOf({{0x20, 0, 0}}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MacroEventCount(c.body), c.count);
    }
}

// 12750 is 0x31CE, so the value is stored low byte first as CE 31. Each event takes four bytes in
// the order code, middle field, value low, value high.
TEST(MacroBodyLayout, LongestDelayIsLittleEndian) {
    const MacroBody body = BodyOf({{0x20, 0, 1}, {0xFF, 0, 12750}});
    std::array<std::uint8_t, kMacroBodyBytes> bytes{};
    EncodeMacroBody(body, bytes);
    EXPECT_EQ((std::array<std::uint8_t, 8>{bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7]}),
              (std::array<std::uint8_t, 8>{0x20, 0x00, 0x01, 0x00, 0xFF, 0x00, 0xCE, 0x31}));
    // Every byte after the eight bytes of the two events stays zero, and zero bytes decode back to
    // default events.
    EXPECT_TRUE(std::all_of(bytes.begin() + 8, bytes.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(DecodeMacroBody(bytes), body);

    TempDir dir;
    const std::string path = dir.File("MacroSetting");
    ASSERT_TRUE(WriteMacroProfile(path, 3, u"Wait", body, 0, 0));
    // The file stores the body as a hex string with two characters per encoded byte, so its first
    // 16 characters spell the same eight bytes.
    const std::string hex = platform::ini::GetString(path, "MacroProfile3", "Macro", "");
    // Even this two-event body is written as 738 hex characters (369 bytes). The trailing zero
    // bytes are stored as well, rather than cut off at the end marker.
    EXPECT_EQ(hex.size(), 738u);
    EXPECT_EQ(hex.substr(0, 16), "20000100FF00CE31");
}

// All four profiles are written before any is read, so the test also shows that writing one
// section leaves the others intact. The cases cover an empty body, a full body, an empty name, a
// name with characters outside ASCII (one beyond 16 bits), and the exchange section.
TEST(MacroFile, ProfilesRoundTripWithBodiesOf0And92Events) {
    TempDir dir;
    const std::string path = dir.File("MacroSetting");
    struct Case {
        int section;
        std::u16string name;
        MacroBody body;
        int type;
        int count;
    };
    const std::vector<Case> cases = {
        {0, u"empty", MacroBody{}, 0, 0},
        {7, u"full \u00E9\U0001F600", FullBody(), 1, 15},
        {99, u"", BodyOf({{0x10, 0, 1}, {0x10, 0, 0}}), 3, 0},
        {kExchangeSection, u"exchange", FullBody(), 2, 0},
    };
    for (const Case& c : cases) ASSERT_TRUE(WriteMacroProfile(path, c.section, c.name, c.body, c.type, c.count));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        const MacroProfile p = ReadMacroProfile(path, c.section);
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.body, c.body);
        EXPECT_EQ(p.repeatType, c.type);
        EXPECT_EQ(p.repeatCount, c.count);
    }
    const platform::ini::File f = platform::ini::File::Load(path);
    // The exchange section is stored under the bare name MacroProfile, with no number appended.
    EXPECT_TRUE(f.HasSection("MacroProfile"));
    // Keys are written in this fixed order, with ReaptTimes (the count) before ReaptType (the
    // type), using those key names as spelled.
    EXPECT_EQ(f.Keys("MacroProfile7"), (std::vector<std::string>{"Name", "Macro", "ReaptTimes", "ReaptType"}));
}

TEST(MacroFile, MissingOrDamagedValuesReadAsDefaults) {
    TempDir dir;
    const std::string path = dir.File("MacroSetting");
    ASSERT_TRUE(WriteMacroProfile(path, 1, u"m", FullBody(), 1, 5));
    std::string hex = platform::ini::GetString(path, "MacroProfile1", "Macro", "");
    // The ternary guarantees the character changes: an 'F' becomes 'E' and anything else becomes
    // 'F'. FullBody's first event encodes as 21000000, so the '0' at index 5 becomes 'F'.
    hex[5] = hex[5] == 'F' ? 'E' : 'F';
    ASSERT_TRUE(platform::ini::WriteString(path, "MacroProfile1", "Macro", hex));
    const MacroProfile damaged = ReadMacroProfile(path, 1);
    // One changed character makes the whole body read as empty rather than partly decoded, while
    // the section's other keys are still read.
    EXPECT_EQ(damaged.body, MacroBody{});
    EXPECT_EQ(damaged.name, u"m");

    // A file that does not exist gives the same defaults as a missing section: empty name and
    // body, with repeat type and count 0.
    const MacroProfile missing = ReadMacroProfile(dir.File("none"), 4);
    EXPECT_EQ(missing.name, u"");
    EXPECT_EQ(missing.body, MacroBody{});
    EXPECT_EQ(missing.repeatType, 0);
    EXPECT_EQ(missing.repeatCount, 0);
    // The recoil default differs: a missing BulletNum reads as 1, not 0.
    EXPECT_EQ(ReadRecoilProfile(dir.File("none"), 4).bulletNum, 1);
}

// [Setting] holds Total plus one key per list position, whose value is that entry's section
// number. Each name is then read from that section, and a missing file gives an empty list rather
// than an error.
TEST(ProfileList, ReadsPositionsSectionsAndNames) {
    TempDir dir;
    const std::string path = dir.File("MacroSetting");
    EXPECT_TRUE(ReadProfileList(path, ProfileKind::Macro).empty()) << "missing file";
    EXPECT_EQ(SectionNumberAt(path, 0), -1);

    WriteText(path,
              "[Setting]\nTotal=3\n0=12\n2=4\n[MacroProfile12]\nName=twelve\n[MacroProfile1]\nName=one\n"
              "[MacroProfile4]\nName=four\n");
    const auto list = ReadProfileList(path, ProfileKind::Macro);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].section, 12);
    EXPECT_EQ(list[0].name, u"twelve");
    EXPECT_EQ(list[1].position, 1);
    // Position 1 has no key in [Setting], so the list falls back to section 1 and reads its name
    // from MacroProfile1.
    EXPECT_EQ(list[1].section, 1) << "a missing position key gives the position itself";
    EXPECT_EQ(list[1].name, u"one");
    EXPECT_EQ(list[2].section, 4);
    EXPECT_EQ(SectionNumberAt(path, 0), 12);
    // SectionNumberAt returns -1 both for a position without a key and for one at or past Total.
    EXPECT_EQ(SectionNumberAt(path, 1), -1) << "the single lookup has no fallback";
    EXPECT_EQ(SectionNumberAt(path, 3), -1);
    // Recoil lists read names from BulletProfile sections, and this file has none. The names are
    // empty, while the section numbers still come from [Setting].
    EXPECT_TRUE(ReadProfileList(path, ProfileKind::Recoil)[0].name.empty()) << "names come from the kind's sections";

    WriteText(path, "[Setting]\nTotal=2000000000\n");
    // A huge Total is capped at 100 entries, and a negative Total yields an empty list.
    EXPECT_EQ(ReadProfileList(path, ProfileKind::Macro).size(), 100u) << "never more entries than the lists hold";
    WriteText(path, "[Setting]\nTotal=-3\n");
    EXPECT_TRUE(ReadProfileList(path, ProfileKind::Macro).empty());
}

// The list carries each entry's repeat values as reading the entry gives
// them, so a button takes them from the list without reading the file again.
TEST(ProfileList, EntriesCarryTheirRepeatValuesInRange) {
    TempDir dir;
    const std::string path = dir.File("MacroSetting");
    WriteText(path,
              "[Setting]\nTotal=3\n0=5\n1=6\n2=7\n[MacroProfile5]\nName=a\nReaptType=2\nReaptTimes=9\n"
              "[MacroProfile6]\nName=b\nReaptType=40\nReaptTimes=-3\n[MacroProfile7]\nName=c\n");
    const auto list = ReadProfileList(path, ProfileKind::Macro);
    ASSERT_EQ(list.size(), 3u);
    // Each entry must match what ReadMacroProfile gives for its section, so the list and a single
    // read apply the same clamping.
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        const MacroProfile entry = ReadMacroProfile(path, list[i].section);
        EXPECT_EQ(list[i].repeatType, entry.repeatType);
        EXPECT_EQ(list[i].repeatCount, entry.repeatCount);
    }
    EXPECT_EQ(list[0].repeatType, 2);
    EXPECT_EQ(list[0].repeatCount, 9);
    // ReaptType=40 is clamped to kMaxRepeatType and ReaptTimes=-3 is clamped to 0. A section
    // without these keys gives 0.
    EXPECT_EQ(list[1].repeatType, kMaxRepeatType);
    EXPECT_EQ(list[1].repeatCount, 0);
    EXPECT_EQ(list[2].repeatType, 0);
}

// On a missing file, the first append creates [Setting] with the position key 0=7 before Total=1.
// Later appends update Total in place and add the new position key after it, so key order follows
// the order of writes.
TEST(ProfileList, AppendAddsPositionKeyThenTotal) {
    TempDir dir;
    const std::string path = dir.File("MacroSetting");
    ASSERT_TRUE(AppendToList(path, 7));
    EXPECT_EQ(ReadText(path), "[Setting]\n0=7\nTotal=1\n");
    ASSERT_TRUE(AppendToList(path, 3));
    EXPECT_EQ(ReadText(path), "[Setting]\n0=7\nTotal=2\n1=3\n");
}

TEST(ProfileList, ConcurrentAppendsKeepEveryProfile) {
    TempDir dir;
    const std::string path = dir.File("MacroSetting");
    constexpr int kEach = 25;
    std::vector<pid_t> children;
    for (int base : {0, 50}) {
        // Two processes each append 25 distinct sections. The check below needs all 50 to survive,
        // so neither process's update of Total and its position key may overwrite the other's.
        pid_t pid = ::fork();
        if (pid == 0) {
            bool written = true;
            // AppendToList comes before the && so one failure does not skip the remaining appends.
            // Failure is reported only through the exit status, and _exit ends the child without
            // running the test framework's teardown or atexit handlers.
            for (int i = 0; i < kEach; ++i) written = AppendToList(path, base + i) && written;
            ::_exit(written ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer's append failed";
    }
    const auto list = ReadProfileList(path, ProfileKind::Macro);
    ASSERT_EQ(list.size(), 2u * kEach);
    std::vector<int> sections;
    for (const auto& e : list) sections.push_back(e.section);
    // The interleaving of the two writers is not fixed, so the sections are sorted before checking
    // that 0 to 24 and 50 to 74 each appear once.
    std::sort(sections.begin(), sections.end());
    for (int i = 0; i < kEach; ++i) {
        EXPECT_EQ(sections[static_cast<std::size_t>(i)], i);
        EXPECT_EQ(sections[static_cast<std::size_t>(kEach + i)], 50 + i);
    }
}

TEST(RewriteFile, DeletingPositionOneOfThree) {
    TempDir dir;
    const std::string path = dir.File("MacroSetting");
    const std::vector<std::pair<int, std::u16string>> initial = {{4, u"a"}, {9, u"b"}, {2, u"c"}};
    for (const auto& [section, name] : initial) {
        ASSERT_TRUE(WriteMacroProfile(path, section, name, BodyOf({{0x30, 0, 1}}), 0, 0));
        ASSERT_TRUE(AppendToList(path, section));
    }
    // The table in memory after the user deleted position 1.
    std::vector<ProfileFileRow> rows;
    // Positions 0 and 2 keep their original section numbers, 4 and 2. Only the positions are
    // renumbered, not the sections.
    for (std::size_t p : {0u, 2u}) {
        const MacroProfile m = ReadMacroProfile(path, initial[p].first);
        rows.push_back(ProfileFileRow{initial[p].first, m.name, m.body, m.repeatType, m.repeatCount});
    }
    ASSERT_TRUE(RewriteFile(path, ProfileKind::Macro, rows));
    const platform::ini::File f = platform::ini::File::Load(path);
    EXPECT_EQ(f.GetInt("Setting", "Total", -1), 2);
    EXPECT_EQ(f.GetInt("Setting", "0", -1), 4);
    EXPECT_EQ(f.GetInt("Setting", "1", -1), 2);
    // RewriteFile rebuilds the whole file from the rows, so the removed section is gone and
    // [Setting] holds Total first, then one key per row.
    EXPECT_FALSE(f.HasSection("MacroProfile9")) << "the deleted profile disappears with the old file";
    EXPECT_EQ(f.Keys("Setting"), (std::vector<std::string>{"Total", "0", "1"}));
    EXPECT_EQ(ReadMacroProfile(path, 2).name, u"c");
}

TEST(RewriteFile, RecoilRowsGetBulletNumMinusOne) {
    TempDir dir;
    const std::string path = dir.File("BulletSetting");
    // A row has a section, name, body, repeat type and repeat count, but no bullet count.
    const ProfileFileRow row{12, u"custom", PresetBody(1), 2, 0};
    ASSERT_TRUE(RewriteFile(path, ProfileKind::Recoil, std::span<const ProfileFileRow>(&row, 1)));
    const platform::ini::File f = platform::ini::File::Load(path);
    EXPECT_EQ(f.Keys("BulletProfile12"),
              (std::vector<std::string>{"Name", "Macro", "BulletNum", "ReaptTimes", "ReaptType"}));
    const MacroProfile p = ReadRecoilProfile(path, 12);
    // With no bullet count in the row, a recoil rewrite writes BulletNum=-1. Reading it back keeps
    // -1 instead of the default of 1.
    EXPECT_EQ(p.bulletNum, -1);
    EXPECT_EQ(p.repeatType, 2);
    EXPECT_EQ(p.body, PresetBody(1));

    // An empty table leaves a file with an empty list, not a missing file.
    ASSERT_TRUE(RewriteFile(path, ProfileKind::Recoil, {}));
    EXPECT_EQ(ReadText(path), "[Setting]\nTotal=0\n");
}

TEST(RecoilFile, WriteRecoilProfileKeyOrderAndBulletNum) {
    TempDir dir;
    const std::string path = dir.File("BulletSetting");
    // After the body come bullet count, repeat type and repeat count, as the reads below show: 3
    // becomes bulletNum and 1 becomes repeatType.
    ASSERT_TRUE(WriteRecoilProfile(path, 20, u"mine", PresetBody(0), 3, 1, 0));
    EXPECT_EQ(platform::ini::File::Load(path).Keys("BulletProfile20"),
              (std::vector<std::string>{"Name", "Macro", "BulletNum", "ReaptTimes", "ReaptType"}));
    const MacroProfile p = ReadRecoilProfile(path, 20);
    EXPECT_EQ(p.bulletNum, 3);
    EXPECT_EQ(p.repeatType, 1);
    // A bullet count of -1 is accepted. The exchange section is stored under the bare name
    // BulletProfile.
    ASSERT_TRUE(WriteRecoilProfile(path, kExchangeSection, u"out", PresetBody(2), -1, 0, 0));
    EXPECT_TRUE(platform::ini::File::Load(path).HasSection("BulletProfile"));
    EXPECT_EQ(ReadRecoilProfile(path, kExchangeSection).name, u"out");
}

TEST(Presets, EightPresetsReadBack) {
    TempDir dir;
    const std::string path = dir.File("BulletSetting");
    // WriteAllPresets writes sections 0 to 7 and their list. The result is byte for byte the same
    // as calling WritePreset for 0 to 7 in order on an empty file.
    ASSERT_TRUE(WriteAllPresets(path));

    // The same file as eight single presets written one after the other.
    const std::string single = dir.File("single");
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(WritePreset(single, i));
    EXPECT_EQ(ReadText(path), ReadText(single));

    const auto list = ReadProfileList(path, ProfileKind::Recoil);
    ASSERT_EQ(list.size(), 8u);
    const char16_t* names[] = {u"VECTOR", u"UZI", u"TOMPSON", u"UNP9", u"AKR", u"M16", u"SCAR-L", u"M4"};
    const int distances[] = {27, 18, 30, 28, 30, 28, 22, 30};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[static_cast<std::size_t>(i)].section, i);
        EXPECT_EQ(list[static_cast<std::size_t>(i)].name, names[i]);
        const MacroProfile p = ReadRecoilProfile(path, i);
        EXPECT_EQ(p.bulletNum, 1);
        EXPECT_EQ(p.repeatType, 0);
        EXPECT_EQ(p.repeatCount, 0);
        // The fifth event of each preset holds 0x3200 plus the listed distance, so its high byte
        // is 0x32 (50) and its low byte is the distance.
        EXPECT_EQ(p.body.events[4].value, 0x3200 + distances[i]);
    }
    // Preset sections carry only Name, BulletNum and Macro, in that order, so the repeat values
    // read as 0 because their keys are absent.
    EXPECT_EQ(platform::ini::File::Load(path).Keys("BulletProfile3"),
              (std::vector<std::string>{"Name", "BulletNum", "Macro"}));
}

TEST(Presets, PresetFiveIsM16) {
    TempDir dir;
    const std::string path = dir.File("BulletSetting");
    ASSERT_TRUE(WritePreset(path, 5));
    // On an empty file, a single preset also adds itself to the list at position 0.
    EXPECT_EQ(SectionNumberAt(path, 0), 5);
    const MacroProfile p = ReadRecoilProfile(path, 5);
    EXPECT_EQ(p.name, u"M16");
    EXPECT_EQ(MacroEventCount(p.body), 5);
    // 0x321C splits into a high byte 0x32 = 50 and a low byte 0x1C = 28. The lines below read
    // these as a horizontal offset of 50 - 50 = 0 and a downward distance of 28.
    const std::vector<MacroEvent> expected = {{7, 0, 1}, {0xFF, 0, 1}, {7, 0, 0}, {0xFF, 0, 40}, {12, 0, 0x321C}};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(p.body.events[i], expected[i]) << "event " << i;
    const std::uint16_t pull = p.body.events[4].value;
    EXPECT_EQ(pull & 0xFF, 28) << "downward distance";
    EXPECT_EQ((pull >> 8) - 50, 0) << "horizontal offset";
    // Only preset numbers 0 to 7 exist, so 8 and -1 return false.
    EXPECT_FALSE(WritePreset(path, 8));
    EXPECT_FALSE(WritePreset(path, -1));
}

TEST(LoadBodyIntoButton, CopiesTheAssignedBody) {
    TempDir dir;
    const std::string macros = dir.File("MacroSetting");
    const std::string recoil = dir.File("BulletSetting");
    ASSERT_TRUE(WriteMacroProfile(macros, 3, u"full", FullBody(), 0, 0));
    ASSERT_TRUE(WriteMacroProfile(macros, 4, u"empty", MacroBody{}, 0, 0));
    ASSERT_TRUE(WriteAllPresets(recoil));

    struct Case {
        const char* name;
        std::string file;
        ProfileKind kind;
        int profile;
        bool loaded;
        MacroBody body;
        int count;
    };
    const MacroBody stale = BodyOf({{0x44, 0, 1}, {0x44, 0, 0}});
    const std::vector<Case> cases = {
        {"macro of 92 events", macros, ProfileKind::Macro, 3, true, FullBody(), 92},
        {"macro of 0 events", macros, ProfileKind::Macro, 4, true, MacroBody{}, 0},
        {"missing profile clears the body", macros, ProfileKind::Macro, 50, true, MacroBody{}, 0},
        {"recoil preset", recoil, ProfileKind::Recoil, 6, true, PresetBody(6), 5},
        {"no profile assigned", macros, ProfileKind::Macro, -1, false, stale, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a record holding a stale two-event body with count 2, so the
        // results show whether the load replaced it.
        ButtonRecord r = DefaultButtonRecord(2);
        r.function = c.kind == ProfileKind::Macro ? kFunctionMacro : kFunctionRecoil;
        r.body = stale;
        r.eventCount = 2;
        r.profileNumber = c.profile;
        EXPECT_EQ(LoadBodyIntoButton(r, c.file, c.kind), c.loaded);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.eventCount, c.count);
        // The load leaves the assigned profile number as given in every case.
        EXPECT_EQ(r.profileNumber, c.profile);
    }
}

TEST(ReadBackPattern, StoresIntoTheFireCodesSection) {
    TempDir dir;
    const std::string path = dir.File("BulletSetting");
    ASSERT_TRUE(WriteAllPresets(path));

    // Two shots of fire code 3: section 1.
    MacroBody body = BodyOf({{3, 0, 1}, {0xFF, 0, 1}, {3, 0, 0}, {0xFF, 0, 90}, {12, 0, 0x3410},
                             {3, 0, 1}, {0xFF, 0, 1}, {3, 0, 0}, {0xFF, 0, 90}, {12, 0, 0x3012}});
    body.events[20] = MacroEvent{12, 0, 1};  // after the end: not counted
    ASSERT_TRUE(StoreReadBackPattern(path, body));
    const MacroProfile p = ReadRecoilProfile(path, 1);
    // BulletNum becomes 2, one per shot, counting only events before the zero code at index 10.
    EXPECT_EQ(p.bulletNum, 2);
    // The whole body is stored unchanged, including the event past the end at index 20.
    EXPECT_EQ(p.body, body);
    EXPECT_EQ(p.name, u"UZI") << "the name stays";
    EXPECT_EQ(platform::ini::GetInt(path, "Setting", "Total", 0), 8) << "the list is not touched";

    const std::string before = ReadText(path);
    // A body using code 1 and an empty body are both rejected, and the file stays byte for byte as
    // it was.
    EXPECT_FALSE(StoreReadBackPattern(path, BodyOf({{1, 0, 1}})));
    EXPECT_FALSE(StoreReadBackPattern(path, MacroBody{}));
    EXPECT_EQ(ReadText(path), before);
}

}  // namespace
