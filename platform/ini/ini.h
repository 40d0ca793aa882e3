#pragma once
// Initialisation files ("[Section]" lines, then "key=value" lines), read and
// written with the lookup rules both programs and the skin files rely on:
//   - section and key names match case-insensitively (ASCII), with surrounding
//     blanks trimmed; the first matching section and the first matching key
//     inside it win;
//   - a line whose first non-blank character is ';' is a comment;
//   - a value is trimmed and loses one pair of enclosing quotes ("..." or
//     '...'); at most 4095 UTF-16 units of it are seen (cut at a character
//     boundary);
//   - a write replaces the first matching key in place, adds a missing key
//     after the last key line of its section, adds a missing section at the
//     end of the file and creates a missing file (never its folders).
// Files are UTF-8 (a leading byte-order mark is skipped); lines end in "\n"
// ("\r\n" is read too and kept on lines a write does not touch).
//
// Every write is one locked read-modify-write of the whole file: an exclusive
// flock on the file's folder serialises writers, the new content goes to a
// temporary file in the same folder, is flushed with fsync and renamed over
// the old one. Readers never lock: they see either the old or the new file,
// never a torn one, and a concurrent single-value write of another process is
// never lost.
//
// Like the platform's profile functions these never throw; reads of a missing
// file, section or key give the caller's default, and writes report how they
// ended (a WriteOutcome: success, or the errno that made them fail).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini/outcome.h"

namespace platform::ini {

// Longest value (in UTF-16 units) a string read returns.
inline constexpr std::size_t kMaxValueUnits = 4095;

// ---- Value encodings -------------------------------------------------------

// Name comparison of the lookup rules: ASCII letters in any case.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// The platform's integer reading: optional blanks, an optional sign, then
// decimal digits up to the first non-digit. Text without any digit gives
// `def`. Values beyond the int range saturate.
int ParseInt(std::string_view text, int def);

// Checksummed hex block: two upper-case hex digits per byte, then two digits
// of the 8-bit sum of all bytes.
std::string EncodeHexBlock(std::span<const std::uint8_t> bytes);
// Accepts the block only when its length is exactly 2 * out.size() + 2, every
// character is a hex digit (either case) and the checksum matches; `out` is
// left untouched otherwise.
bool DecodeHexBlock(std::string_view text, std::span<std::uint8_t> out);

// ---- A parsed file, loaded once and queried many times ---------------------

class File {
public:
    File() = default;
    // Reads and parses `path`; a missing or unreadable file gives an empty
    // File whose Exists() is false.
    static File Load(const std::string& path);
    // Parses text held in memory (Exists() is then true, even for "").
    static File Parse(std::string_view text);

    bool Exists() const { return exists_; }
    bool HasSection(std::string_view section) const;

    // The raw value (trimmed, quotes removed, not yet cut to 4095 units), or
    // nothing when the section or key is missing.
    std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;

    std::string GetString(std::string_view section, std::string_view key, std::string_view def) const;
    int GetInt(std::string_view section, std::string_view key, int def) const;
    bool GetStruct(std::string_view section, std::string_view key, std::span<std::uint8_t> out) const;

    // Key names of a section in file order (first matching section only).
    std::vector<std::string> Keys(std::string_view section) const;

private:
    struct Entry {
        std::string key;    // trimmed, as written
        std::string value;  // trimmed, quotes removed
    };
    struct Section {
        std::string name;  // trimmed, as written
        std::vector<Entry> entries;
    };
    const Section* FindSection(std::string_view section) const;

    bool exists_ = false;
    std::vector<Section> sections_;
};

// ---- Single-value functions (each reads the file afresh) -------------------

std::string GetString(const std::string& file, std::string_view section, std::string_view key,
                      std::string_view def);
int GetInt(const std::string& file, std::string_view section, std::string_view key, int def);
bool GetStruct(const std::string& file, std::string_view section, std::string_view key,
               std::span<std::uint8_t> out);

// Line breaks inside a written value are replaced by blanks, so a value can
// never add lines (keys or sections) of its own.
WriteOutcome WriteString(const std::string& file, std::string_view section, std::string_view key,
                 std::string_view value);
WriteOutcome WriteInt(const std::string& file, std::string_view section, std::string_view key, int value);
WriteOutcome WriteStruct(const std::string& file, std::string_view section, std::string_view key,
                 std::span<const std::uint8_t> bytes);

// ---- Batched writes --------------------------------------------------------

// A list of key writes applied in order, with the same placement rules as the
// single-value writes, in ONE locked read-modify-write and one atomic
// replace. Writing a whole settings file this way costs one file rewrite
// instead of hundreds.
class Batch {
public:
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInt(std::string_view section, std::string_view key, int value);
    void WriteStruct(std::string_view section, std::string_view key, std::span<const std::uint8_t> bytes);

    bool Empty() const { return writes_.empty(); }
    std::size_t Size() const { return writes_.size(); }

    // Applies the writes to the current content of `file` (created when
    // missing).
    WriteOutcome Commit(const std::string& file) const;
    // Applies the writes to an empty file: the old content (if any) is
    // replaced as a whole in one atomic step, so there is never a moment
    // without a file.
    WriteOutcome CommitReplacing(const std::string& file) const;

    // Applies the writes to text in memory and returns the new text (what
    // Commit would store).
    std::string ApplyTo(std::string_view text) const;

private:
    friend WriteOutcome Update(const std::string&, const std::function<void(const File&, Batch&)>&);
    struct Write {
        std::string section;
        std::string key;
        std::string value;
    };
    std::vector<Write> writes_;
};

// A read-modify-write whose writes depend on the current content: under the
// file's write lock, `fill` sees the file as it is now and adds the writes to
// make; they are applied before anyone else can write. Use this where a value
// is read and then written back changed (appending to a list), so that two
// writers can never both take the same old value.
WriteOutcome Update(const std::string& file, const std::function<void(const File& current, Batch& batch)>& fill);

}  // namespace platform::ini
