/*
 * Parses and rewrites settings text made of "[Section]" header lines and "key=value" lines. Parse
 * turns the text into a File, a list of sections with their entries, and lookups search it
 * case-insensitively with the first match winning. Writes are queued in a Batch and reduced to
 * single lines. ApplyTo then replays them over the old text's raw lines, so lines no write touches
 * keep their text. Commit, CommitReplacing and Update pass ApplyTo to detail::RewriteLocked, which
 * hands over the old content and stores the result; Update also parses that same content for the
 * caller's fill first.
 */
#include "platform/ini/ini.h"
#include "platform/ini/read_back.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/ini/file_io.h"
#include "platform/ini/utf.h"

namespace platform::ini {
namespace {

// The same six characters the C locale's isspace accepts; counting '\r' as blank is what makes
// "\r\n" lines read like "\n" lines once trimmed.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view StripQuotes(std::string_view v) {
    // Strips only one pair, and only when both ends hold the same quote character: "\"\"" gives an
    // empty value, while "\"a'" and a lone "\"" stay as they are.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

std::string_view SkipBom(std::string_view text) {
    // Drops the UTF-8 byte-order mark only at the very start; the same bytes anywhere else are
    // kept.
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        text.remove_prefix(3);
    return text;
}

enum class LineKind { Other, Section, Key };

struct Classified {
    LineKind kind = LineKind::Other;
    std::string_view name;   // section or key name, trimmed
    std::string_view value;  // key value, trimmed, quotes removed
};

// One physical line (without its '\n') by the lookup rules.
Classified Classify(std::string_view line) {
    Classified c;
    std::string_view t = Trim(line);
    // Blank lines and ';' comments are Other, so neither starts or ends anything.
    if (t.empty() || t.front() == ';') return c;
    // A header needs no closing ']', and text after it is ignored: "[Main" and "[Main] x" both
    // name "Main".
    if (t.front() == '[') {
        t.remove_prefix(1);
        std::size_t close = t.find(']');
        c.kind = LineKind::Section;
        c.name = Trim(close == std::string_view::npos ? t : t.substr(0, close));
        return c;
    }
    // The split is at the first '=', so "a=b=c" gives key "a" and value "b=c"; "=v" gives an empty
    // key name.
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return c;
    c.kind = LineKind::Key;
    c.name = Trim(t.substr(0, eq));
    // Quotes are stripped after trimming, so blanks inside them stay: `  " x " ` gives " x ".
    c.value = StripQuotes(Trim(t.substr(eq + 1)));
    return c;
}

// Calls `fn` for every line of `text` (without its '\n').
template <typename Fn>
void ForEachLine(std::string_view text, Fn&& fn) {
    // Empty text calls fn for nothing, and a final '\n' adds no empty last line; "a\n\nb" gives
    // "a", "" and "b".
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        if (nl == std::string_view::npos) {
            fn(text);
            return;
        }
        fn(text.substr(0, nl));
        text.remove_prefix(nl + 1);
    }
}

// Nothing written may add a line of its own.
std::string OneLine(std::string_view s) {
    // Each character is replaced one for one, so the length is kept; zero bytes are replaced as
    // well as line breaks.
    std::string out(s);
    for (char& c : out)
        if (c == '\n' || c == '\r' || c == '\0') c = ' ';
    return out;
}

std::string CutValue(std::string_view value) {
    // The cut is made in bytes at the last whole character whose UTF-16 form still fits in
    // kMaxValueUnits, so no multi-byte character is split.
    return std::string(value.substr(0, Utf8CutPointForUtf16Units(value, kMaxValueUnits)));
}

}  // namespace

std::string ReadBack(std::string_view value) {
    // Held as a string because Trim and StripQuotes return views into it, which must outlive them.
    // The steps mirror Batch::WriteString (OneLine), Classify (Trim, StripQuotes) and GetString
    // (CutValue).
    const std::string line = OneLine(value);
    return CutValue(StripQuotes(Trim(line)));
}

// ---- Value encodings -------------------------------------------------------

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    // Only A-Z are folded, so the bytes of multi-byte UTF-8 characters must match exactly.
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

int ParseInt(std::string_view text, int def) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // With no digit right after the optional sign, the result is def: "-" and "abc" give def, and
    // "12abc" gives 12.
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return def;
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // Capping at INT_MAX + 1 keeps v from overflowing however many digits follow. With a
        // 32-bit int, "-2147483648" becomes exactly INT_MIN, while "99999999999" is clamped to
        // INT_MAX below.
        if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) v = -v;
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

std::string EncodeHexBlock(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Sized up front: two digits per byte plus two checksum digits, so an empty span gives "00".
    out.resize(bytes.size() * 2 + 2);
    unsigned sum = 0;
    std::size_t o = 0;
    for (std::uint8_t b : bytes) {
        out[o++] = kDigits[b >> 4];
        out[o++] = kDigits[b & 0x0F];
        sum += b;
    }
    // Only the low 8 bits of the sum are written. For bytes {0x12, 0xF0} the sum is 0x102, so the
    // result is "12F002".
    out[o++] = kDigits[(sum >> 4) & 0x0F];
    out[o++] = kDigits[sum & 0x0F];
    return out;
}

namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

bool DecodeHexBlock(std::string_view text, std::span<std::uint8_t> out) {
    if (text.size() != out.size() * 2 + 2) return false;
    // Decode into a scratch copy so that a damaged block leaves `out` alone.
    std::vector<std::uint8_t> bytes(out.size() + 1);
    unsigned sum = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        int hi = HexValue(text[2 * i]);
        int lo = HexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes[i] = static_cast<std::uint8_t>(hi << 4 | lo);
        // The sum covers the data bytes only, not the checksum slot.
        if (i < out.size()) sum += bytes[i];
    }
    // Compares the low 8 bits: for "12F002", 0x12 + 0xF0 = 0x102, and 0x02 matches the last byte.
    if ((sum & 0xFF) != bytes.back()) return false;
    // The checksum byte is left out of the copy; out is written only after every check has passed.
    std::copy(bytes.begin(), bytes.end() - 1, out.begin());
    return true;
}

// ---- File ------------------------------------------------------------------

File File::Load(const std::string& path) {
    std::string text;
    // An unreadable file gives a default File, whose exists_ is false.
    if (!detail::ReadWholeFile(path, text)) return File();
    File f = Parse(text);
    f.exists_ = true;
    return f;
}

File File::Parse(std::string_view text) {
    File f;
    f.exists_ = true;
    // Points at the last section pushed. It is reset right after each push_back, so a reallocation
    // never leaves it stale.
    Section* current = nullptr;
    ForEachLine(SkipBom(text), [&](std::string_view line) {
        Classified c = Classify(line);
        if (c.kind == LineKind::Section) {
            // Sections that repeat a name are kept separately, but FindSection returns only the
            // first of them.
            f.sections_.push_back(Section{std::string(c.name), {}});
            current = &f.sections_.back();
        } else if (c.kind == LineKind::Key && current) {
            current->entries.push_back(Entry{std::string(c.name), std::string(c.value)});
        }
    });
    return f;
}

const File::Section* File::FindSection(std::string_view section) const {
    // The caller's name is trimmed, so " Main " matches a header "[Main]".
    section = Trim(section);
    for (const Section& s : sections_)
        if (EqualsIgnoreCase(s.name, section)) return &s;
    return nullptr;
}

bool File::HasSection(std::string_view section) const { return FindSection(section) != nullptr; }

std::optional<std::string_view> File::Find(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s) return std::nullopt;
    key = Trim(key);
    for (const Entry& e : s->entries)
        if (EqualsIgnoreCase(e.key, key)) return std::string_view(e.value);
    return std::nullopt;
}

std::string File::GetString(std::string_view section, std::string_view key, std::string_view def) const {
    auto v = Find(section, key);
    // The default is cut by the same rule as a stored value.
    return CutValue(v ? *v : def);
}

int File::GetInt(std::string_view section, std::string_view key, int def) const {
    auto v = Find(section, key);
    // A key that is present but holds no digits also gives def, through ParseInt.
    return v ? ParseInt(*v, def) : def;
}

bool File::GetStruct(std::string_view section, std::string_view key, std::span<std::uint8_t> out) const {
    auto v = Find(section, key);
    // False both for a missing key and for a damaged block, and out is unchanged in either case.
    return v && DecodeHexBlock(*v, out);
}

std::vector<std::string> File::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* s = FindSection(section))
        for (const Entry& e : s->entries) keys.push_back(e.key);
    return keys;
}

// ---- Single-value functions ------------------------------------------------

std::string GetString(const std::string& file, std::string_view section, std::string_view key,
                      std::string_view def) {
    // Each call loads and parses the whole file again.
    return File::Load(file).GetString(section, key, def);
}

int GetInt(const std::string& file, std::string_view section, std::string_view key, int def) {
    return File::Load(file).GetInt(section, key, def);
}

bool GetStruct(const std::string& file, std::string_view section, std::string_view key,
               std::span<std::uint8_t> out) {
    return File::Load(file).GetStruct(section, key, out);
}

WriteOutcome WriteString(const std::string& file, std::string_view section, std::string_view key,
                 std::string_view value) {
    // A one-entry Batch, so a single write goes through the same locked rewrite.
    Batch b;
    b.WriteString(section, key, value);
    return b.Commit(file);
}

WriteOutcome WriteInt(const std::string& file, std::string_view section, std::string_view key, int value) {
    Batch b;
    b.WriteInt(section, key, value);
    return b.Commit(file);
}

WriteOutcome WriteStruct(const std::string& file, std::string_view section, std::string_view key,
                 std::span<const std::uint8_t> bytes) {
    Batch b;
    b.WriteStruct(section, key, bytes);
    return b.Commit(file);
}

// ---- Batch -----------------------------------------------------------------

void Batch::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    // The section and key are trimmed, then flattened. The value is only flattened; its blanks and
    // quotes are dropped when it is read.
    writes_.push_back(Write{OneLine(Trim(section)), OneLine(Trim(key)), OneLine(value)});
}

void Batch::WriteInt(std::string_view section, std::string_view key, int value) {
    // std::to_string gives plain decimal text, which ParseInt reads back exactly.
    WriteString(section, key, std::to_string(value));
}

void Batch::WriteStruct(std::string_view section, std::string_view key, std::span<const std::uint8_t> bytes) {
    WriteString(section, key, EncodeHexBlock(bytes));
}

std::string Batch::ApplyTo(std::string_view text) const {
    struct Line {
        std::string text;
        LineKind kind;
        // An offset rather than a view: moving a short std::string, as the vector does when it
        // grows or inserts, can move its characters, and a view would then dangle.
        std::size_t nameAt = 0;  // section or key name inside text
        std::size_t nameSize = 0;
        std::string_view Name() const { return std::string_view(text).substr(nameAt, nameSize); }
    };
    std::vector<Line> lines;
    // A byte-order mark is dropped here, so the output never starts with one.
    ForEachLine(SkipBom(text), [&](std::string_view l) {
        lines.push_back(Line{std::string(l), LineKind::Other, 0, 0});
    });
    auto classify = [](Line& line) {
        Classified c = Classify(line.text);
        line.kind = c.kind;
        // Valid because Classify returns views into line.text, so the difference between the two
        // pointers is the name's offset.
        line.nameAt = c.kind == LineKind::Other ? 0 : static_cast<std::size_t>(c.name.data() - line.text.data());
        line.nameSize = c.name.size();
    };
    for (Line& line : lines) classify(line);

    // Consecutive writes usually go to the same section: remember where it
    // starts. Lines are only ever inserted after that header or appended at
    // the end, so the index stays right for the section it names.
    std::size_t cachedHeader = SIZE_MAX;
    std::string cachedSection;

    for (const Write& w : writes_) {
        std::size_t header = SIZE_MAX;
        // The cached header is reused only when this write names the same section as the last one,
        // ignoring case.
        if (cachedHeader != SIZE_MAX && EqualsIgnoreCase(cachedSection, w.section)) {
            header = cachedHeader;
        } else {
            // Takes the first matching header, the same one FindSection reads from.
            for (std::size_t i = 0; i < lines.size(); ++i) {
                if (lines[i].kind == LineKind::Section && EqualsIgnoreCase(lines[i].Name(), w.section)) {
                    header = i;
                    break;
                }
            }
        }
        std::string newLine;
        newLine.reserve(w.key.size() + 1 + w.value.size());
        if (header == SIZE_MAX) {
            // A missing section goes at the end as a header followed by its key. header then
            // points at that new header, so the next write can use the cache.
            lines.push_back(Line{"[" + w.section + "]", LineKind::Other, 0, 0});
            classify(lines.back());
            header = lines.size() - 1;
            newLine = w.key + "=" + w.value;
            lines.push_back(Line{std::move(newLine), LineKind::Other, 0, 0});
            classify(lines.back());
        } else {
            std::size_t found = SIZE_MAX;
            // Starting at the header means a section with no keys gets the new key right after its
            // header. Blank and comment lines after the last key stay below it: adding y to
            // "[A]\nx=1\n\n[B]" gives "[A]\nx=1\ny=v\n\n[B]".
            std::size_t lastKey = header;
            // The scan stops at the next header of any name.
            for (std::size_t i = header + 1; i < lines.size() && lines[i].kind != LineKind::Section; ++i) {
                if (lines[i].kind != LineKind::Key) continue;
                if (EqualsIgnoreCase(lines[i].Name(), w.key)) {
                    found = i;
                    break;
                }
                lastKey = i;
            }
            if (found != SIZE_MAX) {
                // Keep the key as the file spells it; only the value changes.
                newLine = std::string(lines[found].Name()) + "=" + w.value;
                lines[found].text = std::move(newLine);
                classify(lines[found]);
            } else {
                newLine = w.key + "=" + w.value;
                auto at = lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastKey + 1),
                                       Line{std::move(newLine), LineKind::Other, 0, 0});
                classify(*at);
            }
        }
        cachedHeader = header;
        cachedSection = w.section;
    }

    std::size_t total = 0;
    // Every line gets a '\n', the last one included, so the output always ends with one; empty
    // text with no writes gives "".
    for (const Line& l : lines) total += l.text.size() + 1;
    std::string out;
    out.reserve(total);
    for (const Line& l : lines) {
        out += l.text;
        out += '\n';
    }
    return out;
}

WriteOutcome Batch::Commit(const std::string& file) const {
    // ApplyTo edits whatever content RewriteLocked hands over.
    return detail::RewriteLocked(file, [this](const std::string& old) { return ApplyTo(old); });
}

WriteOutcome Batch::CommitReplacing(const std::string& file) const {
    // The old content is ignored. The result holds only this batch's sections, in the order they
    // are first written, each with its keys.
    return detail::RewriteLocked(file, [this](const std::string&) { return ApplyTo(std::string_view()); });
}

WriteOutcome Update(const std::string& file, const std::function<void(const File& current, Batch& batch)>& fill) {
    return detail::RewriteLocked(file, [&](const std::string& old) {
        // Parsed from the same old string that ApplyTo then edits, so what fill reads and what the
        // writes change belong to one version of the file.
        File current = File::Parse(old);
        Batch batch;
        fill(current, batch);
        return batch.ApplyTo(old);
    });
}

}  // namespace platform::ini
