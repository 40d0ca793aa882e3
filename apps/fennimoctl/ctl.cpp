/*
 * Turns the fennimoctl command line into an Invocation, checks `set` key and value pairs and
 * converts them to stored values, resolves a profile typed as a slot number or a name, and builds
 * what the read commands print, as plain text or as JSON. ParseArguments separates options from
 * words and then dispatches on the verb; for `set` it already runs ParseSetting, so a bad key or
 * value is refused before anything runs. Settings records are read through small clamping helpers
 * (Count, Profile, CurrentLevel), so odd stored counts, slots or levels never index past the
 * arrays. Names supplies the texts for functions, effects and macro or recoil patterns, and every
 * formatter falls back to numbers or fixed words when a text is empty.
 */
#include "apps/fennimoctl/ctl.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "store/profile_values.h"
#include "store/wide_text.h"

namespace ctl {

// Printed for --help. Its ranges are written out by hand, while the error messages build theirs
// from the store tables (ResolutionsText, RatesText), so a change to those tables must be repeated
// here.
const char kUsage[] =
    "usage: fennimoctl [--json] status\n"
    "       fennimoctl [--json] list\n"
    "       fennimoctl [--json] show [PROFILE]\n"
    "       fennimoctl [--force] activate PROFILE\n"
    "       fennimoctl [--force] level N\n"
    "       fennimoctl [--force] set PROFILE KEY VALUE\n"
    "       fennimoctl export PROFILE FILE\n"
    "       fennimoctl [--force] import FILE [PROFILE]\n"
    "       fennimoctl --help | --version\n"
    "PROFILE is a slot number (1..6) or a profile's name. KEY is one of\n"
    "level1..level7 (off, 600, 1200, 2000, 3000, 4000, 5000, 7000),\n"
    "level1-colour..level7-colour (#RRGGBB), report-rate (125, 250, 500, 1000),\n"
    "effect (0..6), brightness (0..5, 0 switches the lighting off), speed (1..5),\n"
    "colour (#RRGGBB).\n";

namespace {

// Number passed to Names::functionText for the word in unnamed profiles' names, such as "Profile
// 3".
constexpr std::uint32_t kProfileWordText = 0x10;
// Effect N's text is number kFirstEffectText + N, so effect 3 asks for 0x43.
constexpr std::uint32_t kFirstEffectText = 0x40;

// A plain decimal number without sign, at most nine digits.
std::optional<int> Number(std::string_view text) {
    // Nine digits at most keep value * 10 + digit within int (999999999 fits). Empty text, a sign
    // or a space is refused, so "-1", "+5" and " 5" all fail.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // "600" builds 6, then 60, then 600.
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which bytes of 0x80 and above would be as plain char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Shown in messages: the text as typed, cut when it is long.
std::string Quoted(std::string_view text) {
    // Cut at 40 bytes: a 45-byte argument shows its first 40 followed by "...".
    std::string shown(text.substr(0, 40));
    if (text.size() > 40) shown += "...";
    return "\"" + shown + "\"";
}

std::string RangeError(std::string_view what, std::string_view range, std::string_view got) {
    // RangeError("level", "1..7", "9") gives: level must be 1..7, got "9".
    return std::string(what) + " must be " + std::string(range) + ", got " + Quoted(got);
}

// "#RRGGBB" or "RRGGBB" to 0x00BBGGRR.
std::optional<int> ParseColour(std::string_view text) {
    // The leading '#' is optional; exactly six hex digits in either case must follow.
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    int rgb = 0;
    for (const char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        // Builds 0xRRGGBB first, one hex digit per step.
        rgb = rgb * 16 + digit;
    }
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // Swaps red and blue into the stored order: "#FF8000" gives 0xFF8000 here, then r 0xFF, g
    // 0x80, b 0x00 and the result 0x0080FF. ColourText undoes this.
    return r | (g << 8) | (b << 16);
}

// "levelN" or "levelN-colour" (also "-color"): the level 0..6.
std::optional<std::pair<int, bool>> LevelKey(std::string_view key) {
    // Expects lower-case text (ParseSetting lowers it). The pair holds the level index digit - '1'
    // and whether the key names the colour; "level8" fails the digit check and "level10" fails on
    // its rest "0".
    if (key.size() < 6 || key.substr(0, 5) != "level") return std::nullopt;
    const char digit = key[5];
    if (digit < '1' || digit > '7') return std::nullopt;
    const std::string_view rest = key.substr(6);
    if (rest.empty()) return std::make_pair(digit - '1', false);
    if (rest == "-colour" || rest == "-color") return std::make_pair(digit - '1', true);
    return std::nullopt;
}

std::string ResolutionsText() {
    // The list starts with "off" in place of table entry 0; the numbers follow from entry 1.
    std::string text = "off";
    for (std::size_t i = 1; i < store::kLevelResolutions.size(); ++i)
        text += ", " + std::to_string(store::kLevelResolutions[i]);
    return text;
}

std::string RatesText() {
    std::string text;
    // The separator is only added once text holds a rate, so no comma leads the list.
    for (const int r : store::kReportRates) text += (text.empty() ? "" : ", ") + std::to_string(r);
    return text;
}

std::string Hex2(int value) {
    char buffer[8];
    // Masking to one byte keeps the text at "0x" plus two digits, which fits the buffer with its
    // terminator.
    std::snprintf(buffer, sizeof buffer, "0x%02X", value & 0xFF);
    return buffer;
}

std::string EffectName(const Names& names, int effect) {
    // functionText may be an empty std::function, and calling one throws, hence the check; an
    // empty text prints as "effect N".
    const std::string text = names.functionText ? names.functionText(kFirstEffectText + static_cast<std::uint32_t>(effect)) : "";
    return text.empty() ? "effect " + std::to_string(effect) : text;
}

const ProfileListEntry* FindEntry(const std::vector<ProfileListEntry>& list, int section) {
    for (const ProfileListEntry& e : list)
        if (e.section == section) return &e;
    return nullptr;
}

// A button's function as people read it, and what it carries.
struct ButtonText {
    std::string function;      // the function's text
    std::string kind;          // "function", "macro" or "recoil"
    std::optional<std::string> pattern;  // the macro's or recoil pattern's name
    bool patternMissing = false;
};

// Invalid codes are never looked up and print as "fixed"; valid codes without a text print as
// "function 0xNN". A macro or recoil button's profileNumber is matched against the section of the
// macro or recoil list entries; with no match patternMissing is set, which the text output shows
// as "(not in the list)".
ButtonText DescribeButton(const ButtonRecord& b, const Names& names) {
    ButtonText t;
    t.function = names.functionText && IsValidFunctionCode(b.function) ? names.functionText(b.function) : "";
    if (t.function.empty()) t.function = IsValidFunctionCode(b.function) ? "function " + Hex2(b.function) : "fixed";
    t.kind = "function";
    if (b.function == kFunctionMacro || b.function == kFunctionRecoil) {
        const bool macro = b.function == kFunctionMacro;
        t.kind = macro ? "macro" : "recoil";
        const ProfileListEntry* e = FindEntry(macro ? names.macros : names.recoils, b.profileNumber);
        if (e) t.pattern = store::TextUtf8(e->name);
        else t.patternMissing = true;
    }
    return t;
}

std::string LevelText(int value) {
    // LevelResolution gives no value for a level that is off; the text then reads "off" and JSON
    // writes null.
    const std::optional<int> dpi = store::LevelResolution(value);
    return dpi ? std::to_string(*dpi) + " dpi" : "off";
}

std::string JsonResolution(int value) {
    const std::optional<int> dpi = store::LevelResolution(value);
    return dpi ? std::to_string(*dpi) : "null";
}

std::string Bool(bool b) { return b ? "true" : "false"; }

// A stored count of 0 or one above kProfileSlots still yields 1..kProfileSlots profiles.
int Count(const SettingsRecord& s) { return std::clamp<int>(s.profileCount, 1, kProfileSlots); }

const ProfileRecord& Profile(const SettingsRecord& s, int slot) {
    // A slot outside the array reads the nearest end slot, so a bad activeProfile cannot index
    // past profiles.
    return s.profiles[static_cast<std::size_t>(std::clamp(slot, 0, kProfileSlots - 1))];
}

int CurrentLevel(const ProfileRecord& p) { return std::clamp(p.currentLevel, 0, kLevels - 1); }

}  // namespace

// Options count anywhere until "--"; after it every argument is a word, so a profile named
// "--json" can be given as "-- show --json". Words keep their order and words[0] is the verb.
ParseResult ParseArguments(const std::vector<std::string>& args) {
    Invocation inv;
    std::vector<std::string> words;
    bool help = false, version = false, optionsDone = false;
    for (const std::string& a : args) {
        if (!optionsDone && a == "--") optionsDone = true;
        else if (!optionsDone && a == "--json") inv.json = true;
        else if (!optionsDone && a == "--force") inv.force = true;
        else if (!optionsDone && (a == "--help" || a == "-h")) help = true;
        else if (!optionsDone && a == "--version") version = true;
        else if (!optionsDone && a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9'))
            return {std::nullopt, "unknown option " + Quoted(a)};
        else words.push_back(a);
    }
    // --help wins over --version and over the words, which are not checked, so "fennimoctl --help
    // bogus" still prints the usage.
    if (help) {
        inv.verb = Verb::Help;
        return {inv, {}};
    }
    if (version) {
        inv.verb = Verb::Version;
        return {inv, {}};
    }
    if (words.empty()) return {std::nullopt, "no command given"};
    const std::string& verb = words[0];
    // n counts the words after the verb.
    const std::size_t n = words.size() - 1;
    const auto wrongCount = [&](std::string_view form) {
        return ParseResult{std::nullopt, "usage: fennimoctl " + std::string(form)};
    };
    if (verb == "status" || verb == "list") {
        if (n != 0) return wrongCount(verb);
        inv.verb = verb == "status" ? Verb::Status : Verb::List;
    } else if (verb == "show") {
        if (n > 1) return wrongCount("show [PROFILE]");
        inv.verb = Verb::Show;
        if (n == 1) inv.profile = words[1];
    } else if (verb == "activate") {
        if (n != 1) return wrongCount("activate PROFILE");
        inv.verb = Verb::Activate;
        inv.profile = words[1];
    } else if (verb == "level") {
        if (n != 1) return wrongCount("level N");
        const std::optional<int> level = Number(words[1]);
        // The level is kept 1-based as typed (1..kLevels); the caller subtracts one before storing
        // it.
        if (!level || *level < 1 || *level > kLevels) return {std::nullopt, RangeError("level", "1..7", words[1])};
        inv.verb = Verb::Level;
        inv.level = *level;
    } else if (verb == "set") {
        if (n != 3) return wrongCount("set PROFILE KEY VALUE");
        inv.verb = Verb::Set;
        inv.profile = words[1];
        inv.key = words[2];
        inv.value = words[3];
        // Only checked here; the Invocation keeps the raw key and value, so the caller parses them
        // again when it runs.
        const SettingResult checked = ParseSetting(inv.key, inv.value);
        if (!checked.setting) return {std::nullopt, checked.error};
    } else if (verb == "export") {
        if (n != 2) return wrongCount("export PROFILE FILE");
        inv.verb = Verb::Export;
        inv.profile = words[1];
        inv.file = words[2];
    } else if (verb == "import") {
        if (n < 1 || n > 2) return wrongCount("import FILE [PROFILE]");
        inv.verb = Verb::Import;
        inv.file = words[1];
        if (n == 2) inv.profile = words[2];
    } else {
        return {std::nullopt, "unknown command " + Quoted(verb)};
    }
    // An empty FILE argument such as "" is refused here for both file verbs.
    if (inv.file.empty() && (inv.verb == Verb::Export || inv.verb == Verb::Import))
        return {std::nullopt, "FILE must not be empty"};
    return {inv, {}};
}

std::string ProfileName(const SettingsRecord& settings, int slot, const FunctionText& text) {
    // A stored name always wins. Without one, slot 2 reads as the text of number 0x10 followed by
    // " 3", or "Profile 3" when that text is empty or no function is given.
    const std::string stored = store::TextUtf8(Profile(settings, slot).name);
    if (!stored.empty()) return stored;
    std::string word = text ? text(kProfileWordText) : "";
    if (word.empty()) word = "Profile";
    return word + " " + std::to_string(slot + 1);
}

ProfileChoice ChooseProfile(const SettingsRecord& settings, std::string_view text, const FunctionText& names) {
    const int count = Count(settings);
    // The range shown in errors: "1" for a single profile, "1..6" for six.
    const std::string range = count == 1 ? "1" : "1.." + std::to_string(count);
    // All-digit text is always a slot number, never a name, so a profile named "2" can only be
    // chosen by its own number; an out-of-range number is an error with no name lookup.
    if (const std::optional<int> number = Number(text)) {
        if (*number >= 1 && *number <= count) return {*number - 1, {}};
        return {-1, "profile must be " + range + " or a profile's name, got " + Quoted(text)};
    }
    // Exact names are tried first; of two profiles with the same name the lower slot wins.
    for (int i = 0; i < count; ++i)
        if (ProfileName(settings, i, names) == text) return {i, {}};
    // Case is ignored only when no exact match exists, and only a single match counts: with "Work"
    // and "WORK", "work" is refused while "Work" picks the first.
    int found = -1, matches = 0;
    for (int i = 0; i < count; ++i) {
        if (Lower(ProfileName(settings, i, names)) == Lower(text)) {
            found = i;
            ++matches;
        }
    }
    if (matches == 1) return {found, {}};
    if (matches > 1) return {-1, "profile " + Quoted(text) + " matches several profiles; use its number"};
    return {-1, "no profile is named " + Quoted(text) + " (profiles are " + range + ", see fennimoctl list)"};
}

SettingResult ParseSetting(std::string_view key, std::string_view value) {
    // Key and value are lowered, so "LEVEL3-Colour" and "#ff00AA" are accepted; the messages quote
    // the value as typed.
    const std::string k = Lower(key);
    const std::string v = Lower(value);
    Setting s;
    if (const auto level = LevelKey(k)) {
        s.level = level->first;
        const std::string name = "level" + std::to_string(s.level + 1);
        if (level->second) {
            const std::optional<int> colour = ParseColour(v);
            if (!colour) return {std::nullopt, RangeError(name + "-colour", "a colour #RRGGBB", value)};
            s.key = Key::LevelColour;
            s.value = *colour;
            return {s, {}};
        }
        s.key = Key::LevelValue;
        if (v == "off") {
            // "off" is stored as 0.
            s.value = 0;
            return {s, {}};
        }
        const std::optional<int> dpi = Number(v);
        // Only listed resolutions map to a stored value; "700" or "abc" gets the message listing
        // the valid ones.
        const std::optional<int> step = dpi ? store::LevelValueOf(*dpi) : std::nullopt;
        if (!step) return {std::nullopt, RangeError(name, "one of " + ResolutionsText(), value)};
        s.value = *step;
        return {s, {}};
    }
    if (k == "colour" || k == "color") {
        const std::optional<int> colour = ParseColour(v);
        if (!colour) return {std::nullopt, RangeError("colour", "a colour #RRGGBB", value)};
        s.key = Key::Colour;
        s.value = *colour;
        return {s, {}};
    }
    if (k == "report-rate") {
        const std::optional<int> rate = Number(v);
        // The rate is stored as its step, not in Hz; ReportRate turns it back for output.
        const std::optional<int> step = rate ? store::ReportRateStep(*rate) : std::nullopt;
        if (!step) return {std::nullopt, RangeError("report-rate", "one of " + RatesText(), value)};
        s.key = Key::ReportRate;
        s.value = *step;
        return {s, {}};
    }
    struct Ranged {
        const char* name;
        Key key;
        int min, max;
    };
    // Bounds for the plain numeric keys; brightness 0 is allowed and switches the lighting off, as
    // the usage says.
    static constexpr Ranged kRanged[] = {
        {"effect", Key::Effect, 0, store::kLightingEffects - 1},
        {"brightness", Key::Brightness, 0, store::kMaxBrightness},
        {"speed", Key::Speed, store::kMinLightingSpeed, store::kMaxLightingSpeed},
    };
    for (const Ranged& r : kRanged) {
        if (k != r.name) continue;
        const std::optional<int> number = Number(v);
        // Out-of-range numbers are refused with the range, never clamped.
        if (!number || *number < r.min || *number > r.max)
            return {std::nullopt, RangeError(r.name, std::to_string(r.min) + ".." + std::to_string(r.max), value)};
        s.key = r.key;
        s.value = *number;
        return {s, {}};
    }
    std::string keys;
    // The key list in the message comes from SettingKeys, so it shows only the "-colour" spellings
    // although "-color" and "color" are accepted too.
    for (const std::string& name : SettingKeys()) keys += (keys.empty() ? "" : ", ") + name;
    return {std::nullopt, "unknown key " + Quoted(key) + "; keys are " + keys};
}

void ApplySetting(ProfileRecord& p, const Setting& s) {
    // The level index is clamped because non-level keys carry a default level of 0 that is never
    // used; the level keys set it to 0..6 in ParseSetting.
    const auto level = static_cast<std::size_t>(std::clamp(s.level, 0, kLevels - 1));
    switch (s.key) {
    case Key::LevelValue: p.levelValues[level] = s.value; break;
    case Key::LevelColour: p.levelColors[level] = s.value; break;
    case Key::ReportRate: p.pollingRate = s.value; break;
    case Key::Effect: p.lightingEffect = s.value; break;
    case Key::Brightness: store::SetBrightness(p, s.value); break;
    case Key::Speed: p.lightingSpeed = s.value; break;
    case Key::Colour: store::SetLightingColour(p, static_cast<std::uint32_t>(s.value)); break;
    }
}

std::vector<std::string> SettingKeys() {
    // Order: level1..level7, then level1-colour..level7-colour, then five more, nineteen keys with
    // kLevels at seven.
    std::vector<std::string> keys;
    for (int i = 1; i <= kLevels; ++i) keys.push_back("level" + std::to_string(i));
    for (int i = 1; i <= kLevels; ++i) keys.push_back("level" + std::to_string(i) + "-colour");
    for (const char* k : {"report-rate", "effect", "brightness", "speed", "colour"}) keys.emplace_back(k);
    return keys;
}

std::string ColourText(std::int32_t colour) {
    const auto c = static_cast<std::uint32_t>(colour);
    char buffer[8];
    // The low byte is red: 0x0080FF prints as "#FF8000". Seven characters and the terminator fill
    // the buffer.
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return buffer;
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else out += ch;
    }
    return out + "\"";
}

std::string FormatStatus(const SettingsRecord& s, const ServiceState& state, const Names& names, bool json) {
    // The active slot is clamped into the profiles in use, so the status always names one of them.
    const int active = std::clamp(s.activeProfile, 0, Count(s) - 1);
    const ProfileRecord& p = Profile(s, active);
    const int level = CurrentLevel(p);
    const int value = p.levelValues[static_cast<std::size_t>(level)];
    // The mouse has three states: unknown when the service did not answer, and JSON writes null
    // for it.
    const std::string mouse = !state.mouse ? "unknown" : (*state.mouse ? "present" : "absent");
    if (json) {
        return "{\"hid\":" + Bool(state.running) + ",\"mouse\":" + (state.mouse ? Bool(*state.mouse) : "null") +
               ",\"activeProfile\":{\"slot\":" + std::to_string(active + 1) +
               ",\"name\":" + JsonString(ProfileName(s, active, names.functionText)) + "}" +
               ",\"level\":{\"number\":" + std::to_string(level + 1) + ",\"dpi\":" + JsonResolution(value) + "}}\n";
    }
    std::string out;
    out += std::string("hid: ") + (state.running ? "running" : "not running") + "\n";
    out += "mouse: " + mouse + "\n";
    out += "active profile: " + std::to_string(active + 1) + " " + ProfileName(s, active, names.functionText) + "\n";
    out += "level: " + std::to_string(level + 1) + " (" + LevelText(value) + ")\n";
    return out;
}

std::string FormatList(const SettingsRecord& s, const Names& names, bool json) {
    const int count = Count(s);
    std::string out = json ? "{\"profiles\":[" : "";
    for (int i = 0; i < count; ++i) {
        // These compare the stored slots without clamping, so an out-of-range activeProfile marks
        // no row.
        const bool active = i == s.activeProfile, current = i == s.currentProfile;
        const std::string name = ProfileName(s, i, names.functionText);
        if (json) {
            // A comma comes before every entry but the first, so the array stays valid JSON.
            out += (i ? "," : "") + std::string("{\"slot\":") + std::to_string(i + 1) + ",\"name\":" + JsonString(name) +
                   ",\"active\":" + Bool(active) + ",\"current\":" + Bool(current) + "}";
            continue;
        }
        std::string marks;
        if (active) marks += " [active]";
        if (current) marks += " [current]";
        out += std::to_string(i + 1) + "  " + name + marks + "\n";
    }
    // Only JSON needs the closing brackets; text output ends with the last row's newline.
    return json ? out + "]}\n" : out;
}

std::string FormatProfile(const SettingsRecord& s, int slot, const Names& names, bool json) {
    const ProfileRecord& p = Profile(s, slot);
    const std::string name = ProfileName(s, slot, names.functionText);
    const int current = CurrentLevel(p);
    // The stored report-rate step is turned back into Hz for both outputs.
    const int rate = store::ReportRate(p.pollingRate);
    const bool active = slot == s.activeProfile, isCurrent = slot == s.currentProfile;
    if (json) {
        std::string out = "{\"slot\":" + std::to_string(slot + 1) + ",\"name\":" + JsonString(name) +
                          ",\"active\":" + Bool(active) + ",\"current\":" + Bool(isCurrent) + ",\"levels\":[";
        for (int i = 0; i < kLevels; ++i) {
            const auto l = static_cast<std::size_t>(i);
            out += (i ? "," : "") + std::string("{\"level\":") + std::to_string(i + 1) +
                   ",\"dpi\":" + JsonResolution(p.levelValues[l]) + ",\"colour\":" + JsonString(ColourText(p.levelColors[l])) +
                   ",\"current\":" + Bool(i == current) + "}";
        }
        out += "],\"reportRate\":" + std::to_string(rate);
        // Only the first entry of lightingColors is reported as the lighting colour.
        out += ",\"lighting\":{\"on\":" + Bool(p.lightingOn != 0) + ",\"effect\":" + std::to_string(p.lightingEffect) +
               ",\"effectName\":" + JsonString(EffectName(names, p.lightingEffect)) +
               ",\"brightness\":" + std::to_string(p.brightness) + ",\"speed\":" + std::to_string(p.lightingSpeed) +
               ",\"colour\":" + JsonString(ColourText(p.lightingColors[0])) + ",\"colourCycle\":" + Bool(p.colorCycling != 0) +
               "}";
        out += ",\"pointer\":{\"speed\":" + std::to_string(p.pointerSpeed) + ",\"precision\":" + Bool(p.pointerPrecision != 0) +
               ",\"wheelLines\":" + std::to_string(p.wheelSpeed) + ",\"pageScrolling\":" + Bool(p.pageScrolling != 0) +
               ",\"doubleClickSpeed\":" + std::to_string(p.doubleClickSpeed) + "}";
        out += ",\"buttons\":[";
        for (int b = 0; b < kButtons; ++b) {
            const ButtonRecord& r = p.buttons[static_cast<std::size_t>(b)];
            const ButtonText t = DescribeButton(r, names);
            out += (b ? "," : "") + std::string("{\"button\":") + std::to_string(b + 1) +
                   ",\"code\":" + std::to_string(r.function) + ",\"function\":" + JsonString(t.function) +
                   ",\"kind\":" + JsonString(t.kind);
            // Only macro and recoil buttons get a "pattern" field, which is null when the list
            // holds no matching entry.
            if (t.kind != "function")
                out += ",\"pattern\":" + (t.pattern ? JsonString(*t.pattern) : std::string("null"));
            out += "}";
        }
        return out + "]}\n";
    }
    std::string marks;
    if (active) marks += " [active]";
    if (isCurrent) marks += " [current]";
    std::string out = "profile " + std::to_string(slot + 1) + ": " + name + marks + "\n";
    out += "levels:\n";
    for (int i = 0; i < kLevels; ++i) {
        const auto l = static_cast<std::size_t>(i);
        // The current level gets "  * " and the others four spaces, so the numbers line up.
        out += std::string(i == current ? "  * " : "    ") + std::to_string(i + 1) + "  " + LevelText(p.levelValues[l]) +
               "  " + ColourText(p.levelColors[l]) + "\n";
    }
    out += "report rate: " + std::to_string(rate) + " Hz\n";
    out += "lighting: " + std::string(p.lightingOn ? "on" : "off") + ", effect " + std::to_string(p.lightingEffect) + " (" +
           EffectName(names, p.lightingEffect) + "), brightness " + std::to_string(p.brightness) + ", speed " +
           std::to_string(p.lightingSpeed) + ", colour " + ColourText(p.lightingColors[0]) + ", colour cycle " +
           (p.colorCycling ? "on" : "off") + "\n";
    out += "pointer: speed " + std::to_string(p.pointerSpeed) + ", precision " + (p.pointerPrecision ? "on" : "off") +
           ", wheel " + std::to_string(p.wheelSpeed) + " lines, page scrolling " + (p.pageScrolling ? "on" : "off") +
           ", double-click speed " + std::to_string(p.doubleClickSpeed) + "\n";
    out += "buttons:\n";
    for (int b = 0; b < kButtons; ++b) {
        const ButtonText t = DescribeButton(p.buttons[static_cast<std::size_t>(b)], names);
        out += "  " + std::to_string(b + 1) + "  " + t.function;
        // A found pattern's name is printed in quotes after the function text; a missing one gets
        // the note instead.
        if (t.pattern) out += " \"" + *t.pattern + "\"";
        else if (t.patternMissing) out += " (not in the list)";
        out += "\n";
    }
    return out;
}

}  // namespace ctl
