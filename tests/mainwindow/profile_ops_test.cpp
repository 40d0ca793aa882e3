/*
 * Unit tests for the profile operations that work on a SettingsRecord: picking unique and default
 * names, resetting, adding, deleting, renaming and naming imported profiles. Each test builds a
 * record with WithProfiles, calls one profiles:: function and checks names, profileCount,
 * currentProfile, section numbers or whole records. Refused operations are checked by comparing
 * the entire record with a copy taken beforehand. Several tests put names into slots at or beyond
 * profileCount to show that such stale names are ignored.
 */
#include "mainwindow/profile_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using profiles::AddResult;
using profiles::RenameResult;

namespace {

// A settings record with `names.size()` profiles in use, named as given, in
// sections 0..n-1, with distinguishable polling rates so that moves can be
// followed.
SettingsRecord WithProfiles(const std::vector<std::u16string>& names, int current = 0) {
    // Starts from the default record and overrides only the count, the current index and the
    // per-slot fields set below.
    SettingsRecord s = DefaultSettingsRecord();
    s.profileCount = static_cast<int>(names.size());
    s.currentProfile = current;
    // Every slot is filled, including those not in use, which get empty names. Slot i holds
    // section i.
    for (int i = 0; i < kProfileSlots; ++i) {
        s.sectionNumbers[i] = i;
        store::SetText(s.profiles[i].name, i < static_cast<int>(names.size()) ? names[i] : u"");
        // pollingRate i % 4 and pointerSpeed i + 1 make records distinguishable after moves; slot
        // 3, for example, has pointerSpeed 4.
        s.profiles[i].pollingRate = i % 4;
        s.profiles[i].pointerSpeed = i + 1;
    }
    return s;
}

std::u16string NameAt(const SettingsRecord& s, int i) { return store::Text(s.profiles[i].name); }

}  // namespace

TEST(ProfileNames, UniqueNameFillsTheFirstGap) {
    struct Case {
        std::vector<std::u16string> inUse;
        std::u16string expected;
    };
    // The lowest unused number wins: with 1 and 3 taken the result is "Profile 2". With 1 through
    // 6 all taken, an empty string is returned.
    const Case cases[] = {
        {{u"Profile 1", u"Profile 3"}, u"Profile 2"},
        {{u"Profile 2"}, u"Profile 1"},
        {{u"profile 1"}, u"Profile 1"},  // case-sensitive comparison
        {{u"Profile 1", u"Profile 2", u"Profile 3", u"Profile 4", u"Profile 5"}, u"Profile 6"},
        {{u"Profile 1", u"Profile 2", u"Profile 3", u"Profile 4", u"Profile 5", u"Profile 6"}, u""},
    };
    for (const Case& c : cases) {
        SettingsRecord s = WithProfiles(c.inUse);
        EXPECT_EQ(profiles::UniqueName(s, u"Profile"), c.expected);
    }
}

TEST(ProfileNames, NamesOfSlotsBeyondTheCountDoNotCollide) {
    SettingsRecord s = WithProfiles({u"A"});
    store::SetText(s.profiles[3].name, u"Profile 1");  // stale, not in use
    // Slot 3 lies beyond profileCount 1, so its name does not block "Profile 1".
    EXPECT_EQ(profiles::UniqueName(s, u"Profile"), u"Profile 1");
}

TEST(ProfileNames, DefaultNamesOnlyReplaceEmptyNames) {
    SettingsRecord s = WithProfiles({u"Mine", u""});
    // The empty name in slot 1 becomes "Profile 2", not the free "Profile 1", so the default
    // number follows the slot index plus one.
    profiles::FillDefaultNames(s, u"Profile");
    EXPECT_EQ(NameAt(s, 0), u"Mine");
    EXPECT_EQ(NameAt(s, 1), u"Profile 2");
    // Slots out of use hold no profile and get no name.
    EXPECT_EQ(NameAt(s, 5), u"");
}

TEST(ProfileReset, TakesDefaultsAndAFreeName) {
    struct Case {
        const char* name;
        std::vector<std::u16string> names;
        int current;
        std::u16string after;
    };
    // After a reset, slot 1 takes its own default "Profile 2" when that is free, and otherwise the
    // first free number. Slot 0, with 1 and 2 taken, ends up as "Profile 3".
    const std::vector<Case> cases = {
        {"own default name free", {u"Game", u"Work"}, 1, u"Profile 2"},
        {"own default name taken", {u"Profile 2", u"Work"}, 1, u"Profile 1"},
        {"first free one", {u"Profile 1", u"Game", u"Profile 3"}, 1, u"Profile 2"},
        {"several taken", {u"Game", u"Profile 1", u"Profile 2"}, 0, u"Profile 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsRecord s = WithProfiles(c.names);
        s.currentProfile = c.current;
        // The changed pointerSpeed of 9 shows that the reset restores the default values.
        s.profiles[static_cast<std::size_t>(c.current)].pointerSpeed = 9;
        profiles::ResetCurrentProfile(s, u"Profile");
        EXPECT_EQ(NameAt(s, c.current), c.after);
        EXPECT_EQ(s.profiles[static_cast<std::size_t>(c.current)].pointerSpeed, DefaultProfileRecord().pointerSpeed);
    }
}

TEST(ProfileAdd, AppendsADefaultProfileWithAFreeSectionAndMakesItCurrent) {
    SettingsRecord s = WithProfiles({u"Profile 1", u"Profile 3"});
    // Slots 0 and 1 hold sections 0 and 2. The stale 1 in slot 2 does not count as taken, so the
    // new profile is given section 1.
    s.sectionNumbers = {0, 2, 1, 4, 5, 3};  // slots 2..5 hold stale numbers
    ASSERT_EQ(profiles::AddProfile(s, u"Profile"), AddResult::Added);
    EXPECT_EQ(s.profileCount, 3);
    EXPECT_EQ(s.currentProfile, 2);
    EXPECT_EQ(s.sectionNumbers[2], 1);
    EXPECT_EQ(NameAt(s, 2), u"Profile 2");
    // The expected new record is a cleared record, passed through ValidateProfile with true, and
    // then named.
    ProfileRecord expected = ClearProfileRecord();
    ValidateProfile(expected, true);
    store::SetText(expected.name, u"Profile 2");
    EXPECT_EQ(s.profiles[2], expected);
}

TEST(ProfileAdd, RefusesASeventhProfile) {
    SettingsRecord s = WithProfiles({u"a", u"b", u"c", u"d", u"e", u"f"}, 2);
    // With the record already full, the result is Full and the whole record stays equal to the
    // copy.
    const SettingsRecord before = s;
    EXPECT_EQ(profiles::AddProfile(s, u"Profile"), AddResult::Full);
    EXPECT_EQ(s, before);
}

TEST(ProfileDelete, MovesFollowingSlotsDownAndClearsTheLast) {
    struct Case {
        int count;
        int current;
        int expectedCurrent;
        std::vector<std::u16string> expectedNames;
    };
    // Deleting shifts the following slots down by one. The current index stays, except when the
    // last profile was current, in which case it moves back by one.
    const Case cases[] = {
        // A middle profile: the index stays and now shows the following one.
        {4, 1, 1, {u"p0", u"p2", u"p3"}},
        // The current last profile: the previous one becomes current.
        {4, 3, 2, {u"p0", u"p1", u"p2"}},
        // The first of two.
        {2, 0, 0, {u"p1"}},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> names;
        for (int i = 0; i < c.count; ++i)
            names.push_back(u"p" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
        SettingsRecord s = WithProfiles(names, c.current);
        const SettingsRecord before = s;
        ASSERT_TRUE(profiles::DeleteCurrentProfile(s));
        EXPECT_EQ(s.profileCount, c.count - 1);
        EXPECT_EQ(s.currentProfile, c.expectedCurrent);
        for (int i = 0; i < c.count - 1; ++i) {
            EXPECT_EQ(NameAt(s, i), c.expectedNames[i]) << "slot " << i;
            // Records move with their section numbers.
            const int from = i < c.current ? i : i + 1;
            EXPECT_EQ(s.sectionNumbers[i], before.sectionNumbers[from]);
            EXPECT_EQ(s.profiles[i].pointerSpeed, before.profiles[from].pointerSpeed);
        }
        // The slot freed at the end gets section -1 and a cleared record.
        EXPECT_EQ(s.sectionNumbers[c.count - 1], -1);
        EXPECT_EQ(s.profiles[c.count - 1], ClearProfileRecord());
    }
}

TEST(ProfileDelete, TheOnlyProfileStays) {
    SettingsRecord s = WithProfiles({u"only"});
    const SettingsRecord before = s;
    // With one profile left, the delete returns false and leaves the record as it was.
    EXPECT_FALSE(profiles::DeleteCurrentProfile(s));
    EXPECT_EQ(s, before);
}

TEST(ProfileRename, Outcomes) {
    struct Case {
        std::u16string newName;
        RenameResult expected;
        std::u16string storedName;
    };
    // Only names of other profiles in use count as duplicates; the comparison is case-sensitive,
    // and stale names in unused slots are ignored.
    const Case cases[] = {
        {u"Sniper", RenameResult::Renamed, u"Sniper"},
        {u"Game", RenameResult::Unchanged, u"Game"},        // its own name
        {u"Other", RenameResult::Duplicate, u"Game"},       // another profile's name
        {u"OTHER", RenameResult::Renamed, u"OTHER"},        // differs in case only
        {u"Stale", RenameResult::Renamed, u"Stale"},        // name of a slot not in use
    };
    for (const Case& c : cases) {
        SettingsRecord s = WithProfiles({u"Other", u"Game"}, 1);
        store::SetText(s.profiles[4].name, u"Stale");
        // The char16_t name is narrowed character by character for the failure message only.
        EXPECT_EQ(profiles::RenameCurrentProfile(s, c.newName), c.expected) << std::string(c.newName.begin(), c.newName.end());
        EXPECT_EQ(NameAt(s, 1), c.storedName);
        EXPECT_EQ(NameAt(s, 0), u"Other");
    }
}

TEST(ProfileRename, LongNamesAreCutToTheField) {
    SettingsRecord s = WithProfiles({u"a"});
    const std::u16string longName(80, u'x');
    EXPECT_EQ(profiles::RenameCurrentProfile(s, longName), RenameResult::Renamed);
    // Names are cut to kNameChars - 1 characters.
    EXPECT_EQ(NameAt(s, 0), std::u16string(kNameChars - 1, u'x'));
    // Typing the same long name again changes nothing.
    EXPECT_EQ(profiles::RenameCurrentProfile(s, longName), RenameResult::Unchanged);
}

// ImportedName drops the ".ini" and appends the smallest counter "(n)" that no other profile uses;
// the order of the existing names does not matter.
TEST(ProfileImport, NamesAreMadeUniqueWithACounter) {
    struct Case {
        std::vector<std::u16string> others;  // names of the profiles other than the current one
        std::u16string expected;
    };
    std::vector<std::u16string> many = {u"Game", u"Game(1)", u"Game(2)", u"Game(3)", u"Game(4)"};
    const Case cases[] = {
        {{u"Fast"}, u"Game"},
        {{u"Game"}, u"Game(1)"},
        {{u"Game", u"Game(1)"}, u"Game(2)"},
        {{u"Game(1)", u"Game"}, u"Game(2)"},
        {many, u"Game(5)"},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> names = c.others;
        // The current profile is last and is named "Game" itself, which must not force a counter.
        names.push_back(u"Game");  // the current profile's own name does not count
        SettingsRecord s = WithProfiles(names, static_cast<int>(names.size()) - 1);
        EXPECT_EQ(profiles::ImportedName(s, u"Game.ini"), c.expected);
    }
}

TEST(ProfileImport, LongFileNamesKeepTheirSuffixInsideTheField) {
    const std::u16string longBase(60, u'n');
    // Slot 0 already holds the cut-down base name, so a counter is needed. The 3 characters of
    // "(1)" are taken off the base, so the whole name still fits in kNameChars - 1.
    SettingsRecord s = WithProfiles({std::u16string(kNameChars - 1, u'n'), u"cur"}, 1);
    const std::u16string name = profiles::ImportedName(s, longBase + u".ini");
    EXPECT_EQ(name, std::u16string(kNameChars - 1 - 3, u'n') + u"(1)");
    EXPECT_LE(name.size(), kNameChars - 1);
}
