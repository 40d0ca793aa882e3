// The ini layer: lookup rules, write placement, checksummed hex blocks, and
// the guarantees of the locked atomic rewrite (no lost concurrent writes, no
// torn file after a crash).
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ini/ini.h"
#include "platform/ini/utf.h"
#include "tests/store/temp_dir.h"

namespace ini = platform::ini;
using store_test::ReadText;
using store_test::TempDir;
using store_test::WriteText;

namespace {

struct LookupCase {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    std::string expected;  // "<default>" when the default must come back
};

// Each row is parsed from memory, so the rules are checked without touching the disk; the
// "<default>" sentinel keeps a not-found result apart from a real empty value, which the "empty
// value is a value" row depends on.
TEST(IniLookup, FollowsTheProfileRules) {
    const std::string kDef = "<default>";
    const std::vector<LookupCase> cases = {
        {"names match case-insensitively", "[SeTTing]\nTOTLE=3\n", "setting", "totle", "3"},
        {"names are trimmed", "[  Setting  ]\n  Totle   =  3  \n", " Setting", "Totle ", "3"},
        {"value loses one pair of double quotes", "[S]\nk=\"  Bob  \"\n", "S", "k", "  Bob  "},
        {"value loses one pair of single quotes", "[S]\nk='x y'\n", "S", "k", "x y"},
        {"only one pair is removed", "[S]\nk=\"\"x\"\"\n", "S", "k", "\"x\""},
        {"unbalanced quote stays", "[S]\nk=\"x\n", "S", "k", "\"x"},
        {"mixed quotes stay", "[S]\nk=\"x'\n", "S", "k", "\"x'"},
        {"first matching section wins", "[A]\nk=1\n[B]\nk=2\n[a]\nk=3\n", "A", "k", "1"},
        {"keys only in a later duplicate section are not seen", "[A]\nx=1\n[A]\nk=3\n", "A", "k", kDef},
        {"first matching key wins", "[S]\nK=1\nk=2\n", "S", "k", "1"},
        {"comment lines are skipped", "[S]\n;k=1\n  ; k=2\nk=3\n", "S", "k", "3"},
        {"commented section header hides nothing", "[S]\n;[T]\nk=1\n", "S", "k", "1"},
        {"keys before any section belong to none", "k=1\n[S]\n", "S", "k", kDef},
        {"line without equals sign is no key", "[S]\nk\nk=2\n", "S", "k", "2"},
        {"empty value is a value", "[S]\nk=\n", "S", "k", ""},
        {"equals sign inside the value", "[S]\nk=a=b\n", "S", "k", "a=b"},
        {"CRLF lines", "[S]\r\nk=v\r\n", "S", "k", "v"},
        {"byte-order mark before the first section", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "v"},
        {"section header without closing bracket", "[S\nk=v\n", "S", "k", "v"},
        {"missing section", "[S]\nk=v\n", "T", "k", kDef},
        {"missing key", "[S]\nk=v\n", "S", "j", kDef},
        {"empty file", "", "S", "k", kDef},
        {"UTF-8 text is kept", "[S]\nk=Gr\xC3\xBC\xC3\x9F\x65\n", "S", "k", "Gr\xC3\xBC\xC3\x9F" "e"},
    };
    for (const LookupCase& c : cases) {
        // SCOPED_TRACE labels every failing expectation with the row name, so one bad row is easy
        // to find and does not stop the others from running.
        SCOPED_TRACE(c.name);
        ini::File f = ini::File::Parse(c.text);
        EXPECT_EQ(f.GetString(c.section, c.key, kDef), c.expected);
    }
}

// The path-based readers must agree with a parsed File: "s"/"K" still find "[S]"/"k", and the
// quotes around "v" are stripped; a missing path gives the default, and Load reports Exists false
// for a missing path and for a directory alike.
TEST(IniLookup, SingleValueReadsMatchTheParsedFile) {
    TempDir dir;
    const std::string path = dir.File("f.ini");
    WriteText(path, "[S]\nk=\"v\"\nn=42\n");
    EXPECT_EQ(ini::GetString(path, "s", "K", "d"), "v");
    EXPECT_EQ(ini::GetInt(path, "S", "n", 0), 42);
    EXPECT_EQ(ini::GetString(dir.File("missing"), "S", "k", "d"), "d");
    EXPECT_EQ(ini::GetInt(dir.File("missing"), "S", "k", 7), 7);
    EXPECT_FALSE(ini::File::Load(dir.File("missing")).Exists());
    EXPECT_FALSE(ini::File::Load(dir.path()).Exists()) << "a folder is no file";
}

// The limit counts UTF-16 code units, not bytes: 5000 two-byte characters keep 4095 units, which
// is 8190 bytes.
TEST(IniLookup, ValuesAreCutAt4095Utf16Units) {
    struct Case {
        const char* name;
        std::string value;
        std::size_t expectedBytes;
    };
    // Four UTF-8 bytes that convert to one surrogate pair.
    const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
    // Worked limits: after 4094 'a' the pair would need units 4095 and 4096, so the whole pair
    // goes and 4094 bytes remain; after 4093 'a' it fills units 4094 and 4095 and is kept, giving
    // 4093 + 4 bytes.
    const std::vector<Case> cases = {
        {"ASCII exactly 4095", std::string(4095, 'a'), 4095},
        {"ASCII 5000", std::string(5000, 'a'), 4095},
        {"two-byte characters count one unit each", [] {
             std::string s;
             for (int i = 0; i < 5000; ++i) s += "\xC3\xA9";
             return s;
         }(), 4095 * 2},
        {"surrogate pair straddling the limit is dropped whole", std::string(4094, 'a') + emoji + "b", 4094},
        {"surrogate pair ending at the limit is kept", std::string(4093, 'a') + emoji + "b", 4093 + 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ini::File f = ini::File::Parse("[S]\nk=" + c.value + "\n");
        std::string got = f.GetString("S", "k", "");
        EXPECT_EQ(got.size(), c.expectedBytes);
        // The result must be a byte prefix of the input, so cutting never re-encodes or alters the
        // kept text.
        EXPECT_EQ(got, c.value.substr(0, c.expectedBytes));
    }
}

// The expected results describe the rule: an optional sign, then decimal digits up to the first
// other character. No digit after the sign gives the default ("-", "+-3", "- 5"). "0x10" gives 0
// because only the leading zero is a digit. Values past the int range clamp to INT_MAX or INT_MIN.
TEST(IniInt, ReadsLeadingDecimalDigits) {
    struct Case {
        const char* text;
        int expected;
    };
    const std::vector<Case> cases = {
        {"12", 12},       {"-1", -1},        {"+7", 7},       {"12abc", 12},     {"abc", 99},
        {"", 99},         {"-", 99},         {"+-3", 99},     {"0x10", 0},       {"007", 7},
        {"3.9", 3},       {"- 5", 99},       {"99999999999", INT_MAX},           {"-99999999999", INT_MIN},
        {"2147483647", INT_MAX},             {"-2147483648", INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ini::ParseInt(c.text, 99), c.expected);
        // A value read through a parsed file must follow the same rules, so GetInt and ParseInt
        // cannot drift apart.
        EXPECT_EQ(ini::File::Parse(std::string("[S]\nk=") + c.text + "\n").GetInt("S", "k", 99), c.expected);
    }
}

// Format: two upper-case hex digits per byte, then one more byte holding the low eight bits of the
// byte sum; an empty input encodes to the checksum alone, "00".
TEST(IniHexBlock, EncodesUpperCaseWithEightBitSum) {
    const std::vector<std::uint8_t> bytes = {0x00, 0xFF, 0x10, 0xab};
    // sum = 0x1BA -> low byte BA
    EXPECT_EQ(ini::EncodeHexBlock(bytes), "00FF10ABBA");
    EXPECT_EQ(ini::EncodeHexBlock({}), "00");
}

// A block is accepted only when all of these hold: its length is exactly two digits per output
// byte plus two checksum digits (10 characters for 4 bytes), every character is a hex digit of
// either case, and the checksum matches.
TEST(IniHexBlock, AcceptsOnlyExactIntactBlocks) {
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"intact", "00FF10ABBA", true},
        {"lower-case digits", "00ff10abba", true},
        {"one data digit changed", "00FF11ABBA", false},
        {"checksum changed", "00FF10ABBB", false},
        {"one character short", "00FF10ABB", false},
        {"one byte short", "00FF10BA", false},
        {"one character long", "00FF10ABBA0", false},
        {"non-hex digit", "00FG10ABBA", false},
        {"blank inside", "00F 10ABBA", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filling the buffer with 0x5A beforehand shows whether a rejected block wrote any byte
        // into it.
        std::vector<std::uint8_t> out(4, 0x5A);
        EXPECT_EQ(ini::DecodeHexBlock(c.text, out), c.accepted);
        if (c.accepted)
            EXPECT_EQ(out, (std::vector<std::uint8_t>{0x00, 0xFF, 0x10, 0xAB}));
        else
            EXPECT_EQ(out, std::vector<std::uint8_t>(4, 0x5A)) << "a rejected block leaves the output alone";
    }
}

// 380 bytes encode to 760 data digits plus 2 checksum digits, 762 characters, well under the
// 4095-unit value limit, so the block is read back whole.
TEST(IniHexBlock, StructRoundTripThroughAFile) {
    TempDir dir;
    const std::string path = dir.File("f");
    std::vector<std::uint8_t> bytes(380);
    // Multiplying by 7 wraps through many different byte values, so the block holds far more than
    // a repeated pattern.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    ASSERT_TRUE(ini::WriteStruct(path, "S", "b", bytes));
    EXPECT_EQ(ini::GetString(path, "S", "b", "").size(), 762u);
    std::vector<std::uint8_t> back(380);
    EXPECT_TRUE(ini::GetStruct(path, "S", "b", back));
    EXPECT_EQ(back, bytes);
    // A 379-byte buffer must be refused, because 762 characters decode only into exactly 380
    // bytes.
    std::vector<std::uint8_t> wrongSize(379);
    EXPECT_FALSE(ini::GetStruct(path, "S", "b", wrongSize));
}

// One placement case: the text before, the writes in order, and the exact text expected
// afterwards.
struct PlacementCase {
    const char* name;
    std::string before;
    std::vector<std::array<std::string, 3>> writes;  // section, key, value
    std::string after;
};

// Expected placement: a replaced key keeps its spelling but is rewritten as key=value without
// blanks. A new key goes after the last key line of its section, ahead of blank and comment lines.
// A missing section goes at the end, with a newline supplied if the file lacked one. Only the
// first duplicate section or key changes. Line breaks in a value become spaces, and only the
// rewritten line loses its CRLF.
TEST(IniWrite, PlacesKeysByTheProfileRules) {
    const std::vector<PlacementCase> cases = {
        {"replaces in place", "[S]\na=1\nb=2\n", {{"S", "a", "9"}}, "[S]\na=9\nb=2\n"},
        {"keeps the key's spelling", "[s]\n  Key = 1\n", {{"S", "key", "2"}}, "[s]\nKey=2\n"},
        {"adds after the last key line of the section", "[S]\na=1\n\n;c\n[T]\nx=1\n", {{"S", "b", "2"}},
         "[S]\na=1\nb=2\n\n;c\n[T]\nx=1\n"},
        {"adds right after the header of a keyless section", "[S]\n\n[T]\n", {{"S", "a", "1"}}, "[S]\na=1\n\n[T]\n"},
        {"adds a missing section at the end", "[S]\na=1", {{"T", "x", "5"}}, "[S]\na=1\n[T]\nx=5\n"},
        {"creates content in an empty file", "", {{"S", "a", "1"}, {"S", "b", "2"}, {"T", "c", "3"}},
         "[S]\na=1\nb=2\n[T]\nc=3\n"},
        {"changes only the first of duplicate sections", "[S]\na=1\n[S]\na=2\n", {{"s", "a", "3"}, {"S", "b", "4"}},
         "[S]\na=3\nb=4\n[S]\na=2\n"},
        {"changes only the first of duplicate keys", "[S]\na=1\nA=2\n", {{"S", "a", "3"}}, "[S]\na=3\nA=2\n"},
        {"leaves untouched CRLF lines as they are", "[S]\r\na=1\r\nb=2\r\n", {{"S", "b", "3"}},
         "[S]\r\na=1\r\nb=3\n"},
        {"a line break in a value cannot add a line", "[S]\n", {{"S", "a", "x\n[Evil]\nk=1"}},
         "[S]\na=x [Evil] k=1\n"},
        {"comments are not keys and stay", "[S]\n;a=1\n", {{"S", "a", "2"}}, "[S]\na=2\n;a=1\n"},
        {"later writes see earlier ones of the batch", "", {{"S", "a", "1"}, {"T", "b", "2"}, {"S", "a", "3"}, {"S", "c", "4"}},
         "[S]\na=3\nc=4\n[T]\nb=2\n"},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        ini::Batch b;
        for (const auto& w : c.writes) b.WriteString(w[0], w[1], w[2]);
        // First pass: all writes as one batch applied to in-memory text.
        EXPECT_EQ(b.ApplyTo(c.before), c.after);

        // The same writes one by one, through real files.
        TempDir dir;
        const std::string path = dir.File("f");
        WriteText(path, c.before);
        for (const auto& w : c.writes) ASSERT_TRUE(ini::WriteString(path, w[0], w[1], w[2]));
        EXPECT_EQ(ReadText(path), c.after);
    }
}

// A batch must give exactly what the same writes give one at a time, even
// when sections repeat, interleave and appear in the file already.
TEST(IniWrite, BatchEqualsSingleWritesInOrder) {
    // The start text has a comment before any section, "[a]" and "[A]" differing only in case, and
    // an empty "[C]"; the random section names hit these and also "D", which does not exist yet.
    const std::string start = "; head\n[B]\nk1=old\n[a]\nx=1\n[A]\nk2=dup\n[C]\n";
    std::vector<std::array<std::string, 3>> writes;
    // A fixed seed makes the 400 writes identical on every run, so a failure can be reproduced.
    std::mt19937 rng(1234);
    const char* sections[] = {"A", "b", "C", "D", "a"};
    for (int i = 0; i < 400; ++i) {
        writes.push_back({sections[rng() % 5], "k" + std::to_string(rng() % 12), std::to_string(i)});
    }
    ini::Batch all;
    std::string oneByOne = start;
    for (const auto& w : writes) {
        all.WriteString(w[0], w[1], w[2]);
        ini::Batch single;
        single.WriteString(w[0], w[1], w[2]);
        // Reference result: each write applied on its own as a one-write batch to the previous
        // output.
        oneByOne = single.ApplyTo(oneByOne);
    }
    EXPECT_EQ(all.ApplyTo(start), oneByOne);
}

// CommitReplacing writes only the batch's content and discards what the file held, unlike single
// writes, which merge into it.
TEST(IniWrite, ReplacingCommitDropsOldContent) {
    TempDir dir;
    const std::string path = dir.File("f");
    WriteText(path, "[Old]\nk=1\n");
    ini::Batch b;
    b.WriteInt("New", "k", 2);
    ASSERT_TRUE(b.CommitReplacing(path));
    EXPECT_EQ(ReadText(path), "[New]\nk=2\n");
}

TEST(IniWrite, FileSystemEdges) {
    TempDir dir;
    // Missing folder: nothing written, no folder made.
    EXPECT_FALSE(ini::WriteInt(dir.File("no/such/f"), "S", "k", 1));
    EXPECT_FALSE(std::filesystem::exists(dir.File("no")));

    // A new file gets the usual mode (umask applied), an existing one keeps its own.
    const std::string fresh = dir.File("fresh");
    // With umask 022 a new file's expected mode is 0666 & ~022 = 0644; the old umask is restored
    // right away so later code is unaffected.
    const mode_t old = ::umask(022);
    ASSERT_TRUE(ini::WriteInt(fresh, "S", "k", 1));
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // After chmod to 0600, a rewrite must keep 0600 rather than fall back to the default mode.
    ASSERT_EQ(::chmod(fresh.c_str(), 0600), 0);
    ASSERT_TRUE(ini::WriteInt(fresh, "S", "k", 2));
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A symbolic link stays a link; its target gets the new content.
    const std::string target = dir.File("target");
    const std::string link = dir.File("link");
    WriteText(target, "[S]\nk=1\n");
    // The link target is relative, so it resolves inside the temporary directory; writing through
    // the link must update "target" and leave "link" a symbolic link.
    ASSERT_EQ(::symlink("target", link.c_str()), 0);
    ASSERT_TRUE(ini::WriteInt(link, "S", "k", 5));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadText(target), "[S]\nk=5\n");

    // No temporary file is left behind.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
}

// The expectations tie three views together: WriteOutcome is true only when error is 0, and Reason
// is empty on success but equals strerror(error) otherwise. A path ending in "/" or an empty path
// gives EINVAL, and a directory in the file's place gives EISDIR.
TEST(IniWrite, FailuresCarryTheirReason) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("folder"));
    struct Case {
        const char* name;
        std::string path;
        int error;
    };
    const std::vector<Case> cases = {
        {"written", dir.File("ok"), 0},
        {"missing folder", dir.File("no/such/f"), ENOENT},
        {"a folder where the file should be", dir.File("folder"), EISDIR},
        {"no file name", dir.path() + "/", EINVAL},
        {"no path", "", EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ini::WriteOutcome outcome = ini::WriteInt(c.path, "S", "k", 1);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(static_cast<bool>(outcome), c.error == 0);
        EXPECT_EQ(outcome.Reason().empty(), c.error == 0);
        if (c.error != 0) {
            EXPECT_EQ(outcome.Reason(), std::string(std::strerror(c.error)));
        }
    }
}

// The file is 0444 inside a 0777 directory, so the directory alone would allow replacing it; the
// write must still refuse with EACCES and leave the old text in place.
TEST(IniWrite, ReadOnlyFileIsNotReplaced) {
    TempDir dir;
    const std::string path = dir.File("f");
    WriteText(path, "[S]\nk=1\n");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // The folder itself stays writable: only the file's own mode may refuse.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    // root passes every permission check, so the write runs as another user.
    pid_t pid = ::fork();
    if (pid == 0) {
        // Only a root child drops privileges, group before user, since after setuid away from root
        // a setgid call would be refused; exit 2 means the drop failed, 1 that the write
        // succeeded, 3 a wrong error code.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        // Refused, and refused for the file's permission.
        const ini::WriteOutcome outcome = ini::WriteInt(path, "S", "k", 2);
        ::_exit(outcome ? 1 : outcome.error == EACCES ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // WIFEXITED makes a child killed by a signal a failure rather than a misread exit code.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write must report failure";
    EXPECT_EQ(ReadText(path), "[S]\nk=1\n");
}

// A leftover ".Fennimo.<suffix>" belonging to the written file is removed by the next write, while
// ".Other.<suffix>" is left alone, so cleanup matches on the target's own name.
TEST(IniWrite, StaleTemporaryFilesOfADeadWriterAreRemoved) {
    TempDir dir;
    const std::string path = dir.File("Fennimo");
    WriteText(dir.File(".Fennimo.abc123"), "half");
    WriteText(dir.File(".Other.abc123"), "not ours");
    ASSERT_TRUE(ini::WriteInt(path, "S", "k", 1));
    EXPECT_FALSE(std::filesystem::exists(dir.File(".Fennimo.abc123")));
    EXPECT_TRUE(std::filesystem::exists(dir.File(".Other.abc123")));
}

// Runs `body` in a child process and returns its exit status.
template <typename Fn>
pid_t Spawn(Fn body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        // The body's return value becomes the child's exit code; _exit skips the exit handlers and
        // buffered output the child inherited from the parent.
        int rc = body();
        ::_exit(rc);
    }
    return pid;
}

// Returns the child's exit code, or -1 when waitpid fails or the child ended by a signal, so a
// crash can never pass for success.
int ExitCode(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Two processes each add 60 distinct keys to one section that already holds Totle; a writer that
// read the file, was overtaken, and then replaced it would drop the other's keys, so every key and
// Totle must survive.
TEST(IniConcurrency, SingleValueWritesOfTwoProcessesAreNeverLost) {
    TempDir dir;
    const std::string path = dir.File("Fennimo");
    ASSERT_TRUE(ini::WriteInt(path, "Setting", "Totle", 6));
    constexpr int kWrites = 60;
    auto writer = [&](const char* prefix) {
        return Spawn([&, prefix] {
            for (int i = 0; i < kWrites; ++i)
                if (!ini::WriteInt(path, "Setting", prefix + std::to_string(i), i)) return 1;
            return 0;
        });
    };
    pid_t a = writer("a");
    pid_t b = writer("b");
    ASSERT_EQ(ExitCode(a), 0);
    ASSERT_EQ(ExitCode(b), 0);
    ini::File f = ini::File::Load(path);
    EXPECT_EQ(f.GetInt("Setting", "Totle", 0), 6);
    for (int i = 0; i < kWrites; ++i) {
        EXPECT_EQ(f.GetInt("Setting", "a" + std::to_string(i), -1), i);
        EXPECT_EQ(f.GetInt("Setting", "b" + std::to_string(i), -1), i);
    }
}

// Update passes the current content to the callback and commits its batch under one lock, so two
// appenders never read the same Total: with 40 writes each, Total ends at 80 and slots 0 to 79
// each hold one value.
TEST(IniConcurrency, UpdateReadsAndWritesUnderOneLock) {
    TempDir dir;
    const std::string path = dir.File("list");
    constexpr int kEach = 40;
    auto appender = [&](int base) {
        return Spawn([&, base] {
            for (int i = 0; i < kEach; ++i) {
                const ini::WriteOutcome ok = ini::Update(path, [&](const ini::File& cur, ini::Batch& batch) {
                    // The current Total doubles as the next free slot key; if the read and the
                    // write were not under one lock, both processes could read the same t and one
                    // value would overwrite the other.
                    int t = cur.GetInt("Setting", "Total", 0);
                    batch.WriteInt("Setting", std::to_string(t), base + i);
                    batch.WriteInt("Setting", "Total", t + 1);
                });
                if (!ok) return 1;
            }
            return 0;
        });
    };
    pid_t a = appender(1000);
    pid_t b = appender(2000);
    ASSERT_EQ(ExitCode(a), 0);
    ASSERT_EQ(ExitCode(b), 0);
    ini::File f = ini::File::Load(path);
    ASSERT_EQ(f.GetInt("Setting", "Total", 0), 2 * kEach);
    // Sorted, the 80 slot values must be exactly 1000 to 1039, then 2000 to 2039; an empty slot
    // reads -1 and would sort first, so any lost or repeated value shows up.
    std::vector<int> seen;
    for (int p = 0; p < 2 * kEach; ++p) seen.push_back(f.GetInt("Setting", std::to_string(p), -1));
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < kEach; ++i) {
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], 1000 + i);
        EXPECT_EQ(seen[static_cast<std::size_t>(kEach + i)], 2000 + i);
    }
}

// A writer killed at any moment leaves the file holding one complete
// generation: every key of the old or of the new content, never a mix, a
// truncation or an empty file.
TEST(IniCrash, KilledWriterLeavesOldOrNewContent) {
    // Seven sections of 60 keys; each value is the generation number plus k % 9 'x' characters, so
    // a file mixing generations or cut short shows a wrong value in some key.
    TempDir dir;
    const std::string path = dir.File("Fennimo");
    constexpr int kSections = 7;
    constexpr int kKeys = 60;
    auto generation = [&](int g) {
        ini::Batch b;
        for (int s = 0; s < kSections; ++s)
            for (int k = 0; k < kKeys; ++k)
                b.WriteString("Profile" + std::to_string(s) + "Setting", "Key" + std::to_string(k),
                              std::to_string(g) + std::string(static_cast<std::size_t>(k % 9), 'x'));
        return b;
    };
    // Generation 0 is committed first, so a complete file exists before the first kill.
    ASSERT_TRUE(generation(0).Commit(path));

    std::mt19937 rng(42);
    int lastSeen = 0;
    for (int round = 0; round < 25; ++round) {
        // Each child starts one past the last generation seen, so going back to an older
        // generation can be detected.
        const int first = lastSeen + 1;
        pid_t child = Spawn([&] {
            // Killed at some point; a write that fails ends the writing.
            for (int g = first;; ++g)
                if (!generation(g).Commit(path)) return 1;
        });
        ASSERT_GT(child, 0);
        ::usleep(static_cast<useconds_t>(rng() % 40000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        const ini::File f = ini::File::Load(path);
        ASSERT_TRUE(f.Exists());
        // Key0 of the first section names the generation on disk; every other key must then hold
        // that same generation.
        const int g = f.GetInt("Profile0Setting", "Key0", -1);
        ASSERT_GE(g, lastSeen) << "the file went back in time";
        for (int s = 0; s < kSections; ++s) {
            for (int k = 0; k < kKeys; ++k) {
                ASSERT_EQ(f.GetString("Profile" + std::to_string(s) + "Setting", "Key" + std::to_string(k), "<missing>"),
                          std::to_string(g) + std::string(static_cast<std::size_t>(k % 9), 'x'))
                    << "round " << round << " section " << s << " key " << k;
            }
        }
        lastSeen = g;
    }
    // The next write cleans up whatever temporary file the last kill left.
    ASSERT_TRUE(ini::WriteInt(path, "Setting", "Device", 1));
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string(), "Fennimo");
}

// Malformed input becomes U+FFFD: overlong "\xC0\xAF" gives one replacement per byte (two), an
// encoded surrogate gives three, and a lone high surrogate becomes EF BF BD. Utf16CutPoint never
// splits a pair: for "ab" plus a pair (4 units), a limit of 3 cuts at 2.
TEST(IniUtf, ConvertsAndCutsAtCharacterBoundaries) {
    const std::u16string smile = u"\U0001F600";
    EXPECT_EQ(ini::Utf8ToUtf16("a\xC3\xA9\xF0\x9F\x98\x80"), u"a\u00E9" + smile);
    EXPECT_EQ(ini::Utf16ToUtf8(u"a\u00E9" + smile), "a\xC3\xA9\xF0\x9F\x98\x80");
    // Malformed input never breaks the conversion.
    EXPECT_EQ(ini::Utf8ToUtf16("a\xFF" "b\xC3"), u"a\uFFFDb\uFFFD");
    EXPECT_EQ(ini::Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD") << "overlong encodings are refused";
    EXPECT_EQ(ini::Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD") << "encoded surrogates are refused";
    EXPECT_EQ(ini::Utf16ToUtf8(std::u16string(1, u'\xD800') + u"x"), "\xEF\xBF\xBDx");
    const std::u16string s = u"ab" + smile;
    EXPECT_EQ(ini::Utf16CutPoint(s, 3), 2u) << "never between the halves of a pair";
    EXPECT_EQ(ini::Utf16CutPoint(s, 4), 4u);
    EXPECT_EQ(ini::Utf16CutPoint(s, 2), 2u);
}

}  // namespace
