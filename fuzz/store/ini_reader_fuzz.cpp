// Any text parses; lookups and writes on it never fail or run past a value's
// limit, and a write's result reads back the written value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ini/ini.h"
#include "platform/ini/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // The first line names the section and key to look up; the rest is the file.
    std::size_t nl = text.find('\n');
    std::string_view probe = nl == std::string_view::npos ? text : text.substr(0, nl);
    std::size_t eq = probe.find('=');
    std::string section(probe.substr(0, eq == std::string_view::npos ? probe.size() : eq));
    std::string key(eq == std::string_view::npos ? std::string_view() : probe.substr(eq + 1));

    const platform::ini::File f = platform::ini::File::Parse(text);
    std::string value = f.GetString(section, key, "default");
    if (platform::ini::Utf8ToUtf16(value).size() > platform::ini::kMaxValueUnits) std::abort();
    (void)f.GetInt(section, key, 0);
    (void)f.Keys(section);

    platform::ini::Batch b;
    b.WriteString(section, key, "v=1");
    b.WriteString("Fuzz", key, "w");
    const std::string written = b.ApplyTo(text);
    const platform::ini::File g = platform::ini::File::Parse(written);
    // Section and key names with line breaks or brackets cannot round-trip; the
    // rest must.
    constexpr std::string_view kSpecial("\r\n[]=;\"'\0", 9);
    if (section.find_first_of(kSpecial) == std::string::npos && key.find_first_of(kSpecial) == std::string::npos &&
        !section.empty() && !key.empty()) {
        auto v = g.Find(section, key);
        if (!v || *v != "v=1") std::abort();
    }
    return 0;
}
