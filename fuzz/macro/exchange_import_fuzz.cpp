// Importing any exchange file (".mac" or ".mmac") into a macro or recoil
// list: a file without the section of its kind is refused and changes
// nothing; any other grows the list by exactly one entry, the entries before
// it keep their names and numbers, the file reads back as the list shows it,
// and the new entry holds what the file held.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "mainwindow/settings_model.h"
#include "platform/ini/ini.h"
#include "store/macro_files.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

const std::string& Folder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "fennimo-mac-fuzz-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        Check(made != nullptr);
        return std::string(made);
    }();
    return folder;
}

// Imports the file into a list of `kind` holding one entry numbered 4.
void ImportInto(ProfileKind kind, const std::string& exchange) {
    const std::string file = Folder() + (kind == ProfileKind::Macro ? "/MacroSetting" : "/BulletSetting");
    MacroBody first;
    first.events[0] = MacroEvent{0x81, 0, 3};
    const std::vector<ProfileFileRow> rows = {{4, u"Reload", first, 1, 2}};
    Check(static_cast<bool>(RewriteFile(file, kind, rows)));

    mainwindow::EntryLibrary library;
    library.Reload(Folder() + "/MacroSetting", Folder() + "/BulletSetting");
    const bool holds = HoldsExchangeProfile(platform::ini::File::Load(exchange), kind);
    Check(static_cast<bool>(library.Import(kind, exchange, u"Macro")) == holds);
    if (!holds) {
        const std::vector<ProfileListEntry> unchanged = ReadProfileList(file, kind);
        Check(library.Of(kind).size() == 1 && unchanged.size() == 1 && unchanged[0].name == u"Reload");
        return;
    }
    const auto& list = library.Of(kind);
    Check(list.size() == 2);
    Check(list[0].name == u"Reload" && list[0].section == 4);
    Check(list[1].section == 0);  // the first free number
    Check(list[1].name != u"Reload");

    const std::vector<ProfileListEntry> onDisk = ReadProfileList(file, kind);
    Check(onDisk.size() == 2);
    Check(onDisk[1].section == 0 && onDisk[1].name == list[1].name);
    const bool macro = kind == ProfileKind::Macro;
    const MacroProfile imported = macro ? ReadMacroProfile(exchange, kExchangeSection) : ReadRecoilProfile(exchange, kExchangeSection);
    const MacroProfile stored = macro ? ReadMacroProfile(file, 0) : ReadRecoilProfile(file, 0);
    Check(stored.body == imported.body);
    Check(MacroEventCount(stored.body) >= 0 && MacroEventCount(stored.body) <= 92);
    Check((macro ? ReadMacroProfile(file, 4) : ReadRecoilProfile(file, 4)).body == first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string exchange = Folder() + "/in.mac";
    {
        std::FILE* f = std::fopen(exchange.c_str(), "wb");
        Check(f != nullptr);
        if (size > 0) Check(std::fwrite(data, 1, size, f) == size);
        std::fclose(f);
    }
    ImportInto(ProfileKind::Macro, exchange);
    ImportInto(ProfileKind::Recoil, exchange);
    return 0;
}
