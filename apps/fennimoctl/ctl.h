#pragma once
// fennimoctl without the messages: its command line, the values `set`
// takes, how a profile is named on the command line, and what the read
// commands print (plain text for people, --json for scripts). Plain C++, so
// the parser is fuzzed and the output is tested without a running service.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/macro_files.h"
#include "store/settings.h"

namespace ctl {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;         // a file or the service failed
inline constexpr int kExitUsage = 2;          // bad command line or value
inline constexpr int kExitUnappliedEdits = 3; // Gaming holds unapplied edits
inline constexpr int kExitNoService = 4;      // the change needs a running hid

enum class Verb { Status, List, Show, Activate, Level, Set, Export, Import, Help, Version };

struct Invocation {
    Verb verb = Verb::Help;
    bool json = false;
    bool force = false;
    std::optional<std::string> profile;  // as typed
    int level = 0;                       // `level`: 1..7
    std::string key, value;              // `set`
    std::string file;                    // `export`, `import`
};

struct ParseResult {
    std::optional<Invocation> invocation;
    std::string error;  // why not, when there is none
};
// The arguments after the program name. Options (--json, --force, --help,
// --version) may stand anywhere; "--" ends them.
ParseResult ParseArguments(const std::vector<std::string>& args);

extern const char kUsage[];

// ---- Profiles ----------------------------------------------------------------

// What a profile is called where no name is stored: "<word> <slot + 1>",
// as the configuration program shows it.
using FunctionText = std::function<std::string(std::uint32_t number)>;
std::string ProfileName(const SettingsRecord& settings, int slot, const FunctionText& text);

struct ProfileChoice {
    int slot = -1;
    std::string error;
};
// A slot number 1..count, or the name of a profile in use (exactly as shown;
// then, when no name matches exactly, ignoring letter case when only one
// profile matches that way).
ProfileChoice ChooseProfile(const SettingsRecord& settings, std::string_view text, const FunctionText& names);

// ---- Values ------------------------------------------------------------------

enum class Key { LevelValue, LevelColour, ReportRate, Effect, Brightness, Speed, Colour };
struct Setting {
    Key key = Key::Brightness;
    int level = 0;  // 0..6 for the level keys
    int value = 0;  // as stored (level value, rate step, colour 0x00BBGGRR, ...)
};
struct SettingResult {
    std::optional<Setting> setting;
    std::string error;
};
// KEY VALUE of `set`: level1..level7 (off, 600 .. 7000), level1-colour ..
// level7-colour, report-rate (125, 250, 500, 1000), effect (0..6),
// brightness (0..5), speed (1..5), colour (#RRGGBB). Out of range values are
// refused with the valid range, never clamped.
SettingResult ParseSetting(std::string_view key, std::string_view value);
// Stores the value the way the configuration pages do.
void ApplySetting(ProfileRecord& profile, const Setting& setting);
// The keys, one a line (for the completion and the help).
std::vector<std::string> SettingKeys();

// "#RRGGBB" of a stored colour (0x00BBGGRR).
std::string ColourText(std::int32_t colour);

// ---- Output ------------------------------------------------------------------

// Names the read commands print beside numbers.
struct Names {
    FunctionText functionText;               // the layout file's function texts
    std::vector<ProfileListEntry> macros;    // the macro list
    std::vector<ProfileListEntry> recoils;   // the recoil list
};

struct ServiceState {
    bool running = false;
    std::optional<bool> mouse;  // unknown when hid is not running or did not answer
};

std::string FormatStatus(const SettingsRecord& settings, const ServiceState& state, const Names& names, bool json);
std::string FormatList(const SettingsRecord& settings, const Names& names, bool json);
std::string FormatProfile(const SettingsRecord& settings, int slot, const Names& names, bool json);

// A JSON string literal of UTF-8 text.
std::string JsonString(std::string_view text);

}  // namespace ctl
