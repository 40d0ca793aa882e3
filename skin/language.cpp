#include "skin/language.h"

#include <cstdio>
#include <list>
#include <memory>
#include <mutex>

#include "platform/clock/clock.h"
#include "platform/ini/ini.h"
#include "platform/paths/paths.h"

namespace skin {
namespace {

struct CachedFile {
    std::string path;
    platform::FileStamp signature;
    std::uint32_t checkedAt = 0;  // tick count of the last signature check
    std::shared_ptr<const platform::ini::File> file;
};

// The parsed layout files most recently read (the current one, and the one
// the service reads its tray texts from). Lookups are far more frequent than
// changes: a window reads dozens of entries per skinning run or paint, and a
// status check of the file costs as much as several lookups, so the file on
// disk is looked at again only when this much time has passed since the
// last look.
constexpr std::size_t kCachedFiles = 4;
constexpr std::uint32_t kRecheckMs = 100;

std::mutex g_mutex;
std::string g_current;
std::list<CachedFile> g_cache;  // most recently used first

std::shared_ptr<const platform::ini::File> ParsedFile(const std::string& path) {
    std::lock_guard lock(g_mutex);
    const std::uint32_t tick = platform::GetTickCount();
    auto it = g_cache.begin();
    while (it != g_cache.end() && it->path != path) ++it;
    if (it != g_cache.end() && tick - it->checkedAt < kRecheckMs) {
        g_cache.splice(g_cache.begin(), g_cache, it);
        return g_cache.front().file;
    }
    const platform::FileStamp now = platform::StampOf(path);
    if (it != g_cache.end()) {
        if (it->signature == now) {
            it->checkedAt = tick;
            g_cache.splice(g_cache.begin(), g_cache, it);
            return g_cache.front().file;
        }
        g_cache.erase(it);
    }
    // The signature was taken before the read, so a change during the read
    // shows up as a different signature at the next lookup.
    auto parsed = std::make_shared<const platform::ini::File>(
        now.exists ? platform::ini::File::Load(path) : platform::ini::File());
    g_cache.push_front(CachedFile{path, now, tick, parsed});
    if (g_cache.size() > kCachedFiles) g_cache.pop_back();
    return parsed;
}

}  // namespace

void SetLayoutFile(std::string path) {
    std::lock_guard lock(g_mutex);
    g_current = std::move(path);
    // Naming a file again means "read it again": forget every parsed copy.
    g_cache.clear();
}

std::string CurrentLayoutFile() {
    std::lock_guard lock(g_mutex);
    return g_current;
}

std::string ReadLayoutValue(const std::string& file, std::string_view section, std::string_view key,
                            std::string_view def) {
    if (file.empty()) return std::string(def);
    return ParsedFile(file)->GetString(section, key, def);
}

std::string LayoutValue(std::string_view section, std::string_view key, std::string_view def) {
    return ReadLayoutValue(CurrentLayoutFile(), section, key, def);
}

std::vector<std::string> LayoutKeys(std::string_view section) {
    const std::string file = CurrentLayoutFile();
    if (file.empty()) return {};
    return ParsedFile(file)->Keys(section);
}

LayoutItem ReadLayoutItem(std::string_view section, std::string_view key) {
    return ParseLayoutItem(LayoutValue(section, key));
}

LayoutBox ReadLayoutBox(std::string_view section, std::string_view key) {
    return ParseLayoutBox(LayoutValue(section, key));
}

std::string LayoutFontFace() { return LayoutValue("GLOBAL", "FONT", kDefaultFontFace); }

std::string_view LayoutFileName(int languageId) {
    switch (languageId) {
    case 1:
        return "Lan/skin_En.ini";
    case 2:
        return "Lan/skin_Cz.ini";
    default:
        return "Lan/skin_Cs.ini";
    }
}

std::string LayoutFilePath(int languageId) { return platform::ResolveProgramPath(LayoutFileName(languageId)); }

void SelectLayoutLanguage(int languageId) { SetLayoutFile(LayoutFilePath(languageId)); }

std::string FunctionTextKey(std::uint32_t number) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(number));
    return buffer;
}

std::string LookupFunctionText(std::uint32_t number) {
    return LayoutValue("FUNC_STRING", FunctionTextKey(number));
}

std::string FillPlaces(std::string_view format, std::initializer_list<std::string_view> values) {
    std::string out;
    out.reserve(format.size());
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '%' && i + 1 < format.size() && format[i + 1] >= '1' && format[i + 1] <= '9') {
            const auto place = static_cast<std::size_t>(format[i + 1] - '1');
            if (place < values.size()) {
                out += *(values.begin() + place);
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

}  // namespace skin
