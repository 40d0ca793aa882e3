// fennimoctl: the mouse from the command line. It reads and writes the same
// settings files as the configuration program, through the same store, and
// asks the running service to apply with the same message, so what it
// changes is what Gaming shows and hid writes into the mouse.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/fennimoctl/ctl.h"
#include "mainwindow/profile_ops.h"
#include "platform/ini/ini.h"
#include "platform/ini/utf.h"
#include "platform/messaging/messaging.h"
#include "platform/paths/paths.h"
#include "service/messages.h"
#include "skin/language.h"
#include "store/macro_files.h"
#include "store/settings.h"

namespace {

using namespace ctl;
using namespace std::chrono_literals;

// Sending the settings takes the service a few 300 ms pauses, and up to
// five attempts when the mouse is slow to answer.
constexpr auto kApplyTimeout = 20s;
constexpr auto kQueryTimeout = 5s;
constexpr int kEnglish = 1;

int Fail(int code, const std::string& message) {
    std::fprintf(stderr, "fennimoctl: %s\n", message.c_str());
    return code;
}

void Note(const std::string& message) { std::fprintf(stderr, "fennimoctl: %s\n", message.c_str()); }

struct Files {
    std::string main = platform::MainSettingsPath();
    std::string macro = platform::MacroSettingsPath();
    std::string recoil = platform::RecoilSettingsPath();
};

// English names: what a script reads must not change with the language the
// user picked for the window.
Names LoadNames(const Files& files) {
    Names names;
    const std::string layout = skin::LayoutFilePath(kEnglish);
    names.functionText = [layout](std::uint32_t number) {
        return skin::ReadLayoutValue(layout, "FUNC_STRING", skin::FunctionTextKey(number));
    };
    if (!files.macro.empty()) names.macros = ReadProfileList(files.macro, ProfileKind::Macro);
    if (!files.recoil.empty()) names.recoils = ReadProfileList(files.recoil, ProfileKind::Recoil);
    return names;
}

// The settings as both programs read them; a missing file reads as the
// defaults and is not created by reading.
SettingsRecord ReadStored(const Files& files) {
    SettingsRecord s = DefaultSettingsRecord();
    if (!files.main.empty()) ReadSettings(files.main, s);
    ValidateSettings(s);
    return s;
}

// A change may go ahead when Gaming is not running or holds nothing
// unapplied. Returns 0, or the exit code of the refusal.
int CheckGaming(bool force) {
    if (!platform::WindowExists(messages::kGamingTitle)) return kExitOk;
    const platform::SendOutcome o =
        platform::SendMessageEx(messages::kGamingTitle, messages::kQueryUnappliedEdits, 0, 0, kQueryTimeout);
    const bool delivered = o.status == platform::SendStatus::Delivered;
    if (delivered && o.result == messages::kNoUnappliedEdits) return kExitOk;
    const std::string why = delivered && o.result == messages::kHasUnappliedEdits
                                ? "Gaming has unapplied edits"
                                : "Gaming did not say whether it has unapplied edits";
    if (force) {
        Note(why + "; --force replaces them with this change");
        return kExitOk;
    }
    return Fail(kExitUnappliedEdits,
                why + ": apply or cancel them there first, or use --force to discard them; nothing changed");
}

// Writes `after` and, when `apply`, asks hid to write the active profile
// into the mouse and waits for its answer. The service must be running for
// an apply: it reads the mouse back into the active profile when it starts,
// which would quietly replace a change made while it was away.
int WriteAndApply(const Files& files, const SettingsRecord& after, bool apply, bool force) {
    if (const int refused = CheckGaming(force)) return refused;
    if (apply && !platform::WindowExists(messages::kServiceTitle))
        return Fail(kExitNoService,
                    "hid is not running, so the mouse cannot take this change (start Gaming or hid first); nothing changed");
    if (files.main.empty()) return Fail(kExitFailed, "no settings folder (HOME and XDG_CONFIG_HOME are unset); nothing changed");
    platform::CreateSettingsFolder();
    if (const platform::ini::WriteOutcome w = WriteSettings(after, files.main); !w)
        return Fail(kExitFailed, "cannot write " + files.main + ": " + w.Reason() + "; nothing changed");
    int code = kExitOk;
    if (apply) {
        const platform::SendOutcome o =
            platform::SendMessageEx(messages::kServiceTitle, messages::kApply, 0, 0, kApplyTimeout);
        if (o.status != platform::SendStatus::Delivered)
            code = Fail(kExitFailed, "saved, but hid did not answer the apply request");
        else if (o.result != messages::kApplied)
            code = Fail(kExitFailed, "saved, but the mouse did not take the settings (is it plugged in?)");
    }
    platform::PostMessage(messages::kGamingTitle, messages::kReload, 0, 0);
    return code;
}

ProfileChoice Choose(const SettingsRecord& s, const std::optional<std::string>& text, const Names& names, int fallback) {
    if (!text) return {fallback, {}};
    return ChooseProfile(s, *text, names.functionText);
}

int Status(const Invocation& inv, const Files& files, const Names& names) {
    ServiceState state;
    state.running = platform::WindowExists(messages::kServiceTitle);
    if (state.running) {
        const platform::SendOutcome o =
            platform::SendMessageEx(messages::kServiceTitle, messages::kQueryMouse, 0, 0, kQueryTimeout);
        if (o.status == platform::SendStatus::Delivered && o.result == messages::kMousePresent) state.mouse = true;
        if (o.status == platform::SendStatus::Delivered && o.result == messages::kMouseAbsent) state.mouse = false;
    }
    std::fputs(FormatStatus(ReadStored(files), state, names, inv.json).c_str(), stdout);
    return kExitOk;
}

int Export(const Invocation& inv, const Files& files, const Names& names) {
    const SettingsRecord s = ReadStored(files);
    const ProfileChoice c = Choose(s, inv.profile, names, s.currentProfile);
    if (c.slot < 0) return Fail(kExitUsage, c.error);
    std::error_code ec;
    if (std::filesystem::exists(inv.file, ec) && !inv.force)
        return Fail(kExitFailed, inv.file + " exists; use --force to write into it");
    const platform::ini::WriteOutcome w = WriteProfile(s.profiles[static_cast<std::size_t>(c.slot)], inv.file, 0, true);
    if (!w) return Fail(kExitFailed, "cannot write " + inv.file + ": " + w.Reason());
    return kExitOk;
}

int Import(const Invocation& inv, const Files& files, const Names& names) {
    SettingsRecord s = ReadStored(files);
    const ProfileChoice c = Choose(s, inv.profile, names, s.currentProfile);
    if (c.slot < 0) return Fail(kExitUsage, c.error);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(inv.file, ec))
        return Fail(kExitFailed, "cannot read " + inv.file + ": " + (ec ? ec.message() : "no such file") + "; nothing changed");
    const platform::ini::File file = platform::ini::File::Load(inv.file);
    if (!IsProfileConfiguration(file))
        return Fail(kExitFailed, inv.file + " holds no profile configuration ([ProfileSetting]); nothing changed");
    if (const int refused = CheckGaming(inv.force)) return refused;
    if (files.main.empty()) return Fail(kExitFailed, "no settings folder; nothing changed");
    const std::string fileName = std::filesystem::path(inv.file).filename().string();
    profiles::ImportConfiguration(s, c.slot, file, platform::ini::Utf8ToUtf16(fileName));
    platform::CreateSettingsFolder();
    if (const platform::ini::WriteOutcome w = profiles::WriteProfileWithHeader(s, c.slot, files.main); !w)
        return Fail(kExitFailed, "cannot write " + files.main + ": " + w.Reason() + "; nothing changed");
    platform::PostMessage(messages::kGamingTitle, messages::kReload, 0, 0);
    std::printf("imported %s as profile %d \"%s\"\n", inv.file.c_str(), c.slot + 1,
                ProfileName(s, c.slot, names.functionText).c_str());
    return kExitOk;
}

int Run(const Invocation& inv) {
    const Files files;
    const Names names = LoadNames(files);
    switch (inv.verb) {
    case Verb::Help:
        std::fputs(kUsage, stdout);
        return kExitOk;
    case Verb::Version:
        std::printf("fennimoctl %s\n", FENNIMO_VERSION);
        return kExitOk;
    case Verb::Status:
        return Status(inv, files, names);
    case Verb::List:
        std::fputs(FormatList(ReadStored(files), names, inv.json).c_str(), stdout);
        return kExitOk;
    case Verb::Show: {
        const SettingsRecord s = ReadStored(files);
        const ProfileChoice c = Choose(s, inv.profile, names, s.activeProfile);
        if (c.slot < 0) return Fail(kExitUsage, c.error);
        std::fputs(FormatProfile(s, c.slot, names, inv.json).c_str(), stdout);
        return kExitOk;
    }
    case Verb::Activate: {
        SettingsRecord s = ReadStored(files);
        const ProfileChoice c = Choose(s, inv.profile, names, -1);
        if (c.slot < 0) return Fail(kExitUsage, c.error);
        // As choosing the profile in Gaming and applying: it becomes the
        // one Gaming shows and the one in the mouse.
        s.currentProfile = PrepareApply(s, c.slot, files.macro, files.recoil);
        return WriteAndApply(files, s, true, inv.force);
    }
    case Verb::Level: {
        SettingsRecord s = ReadStored(files);
        const int active = PrepareApply(s, s.activeProfile, files.macro, files.recoil);
        s.profiles[static_cast<std::size_t>(active)].currentLevel = inv.level - 1;
        return WriteAndApply(files, s, true, inv.force);
    }
    case Verb::Set: {
        SettingsRecord s = ReadStored(files);
        const ProfileChoice c = Choose(s, inv.profile, names, -1);
        if (c.slot < 0) return Fail(kExitUsage, c.error);
        const SettingResult setting = ParseSetting(inv.key, inv.value);
        if (!setting.setting) return Fail(kExitUsage, setting.error);
        ApplySetting(s.profiles[static_cast<std::size_t>(c.slot)], *setting.setting);
        // Only the active profile is in the mouse; another one is written
        // and reaches the mouse when it is activated.
        const bool active = c.slot == s.activeProfile;
        if (active) PrepareApply(s, c.slot, files.macro, files.recoil);
        return WriteAndApply(files, s, active, inv.force);
    }
    case Verb::Export:
        return Export(inv, files, names);
    case Verb::Import:
        return Import(inv, files, names);
    }
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const ParseResult parsed = ParseArguments(args);
    if (!parsed.invocation) {
        std::fprintf(stderr, "fennimoctl: %s\nTry 'fennimoctl --help'.\n", parsed.error.c_str());
        return kExitUsage;
    }
    return Run(*parsed.invocation);
}
