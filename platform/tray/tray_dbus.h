#pragma once
// The state behind the tray icon's DBusMenu (com.canonical.dbusmenu): the
// entries last asked from the owner, the layout revision hosts compare, and
// the properties each item has. The wire side (sd-bus) is in tray.cpp.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace platform::tray_dbus {

// One value of an item's a{sv}: a text or a flag.
using PropertyValue = std::variant<std::string, bool>;
// Sorted by name, the order hosts have always been sent.
using ItemProperties = std::map<std::string, PropertyValue>;

class DBusMenu {
public:
    struct Entry {
        int id;
        std::string label;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    std::function<std::vector<Entry>()> entries;

    std::uint32_t Revision() const { return revision_; }
    // The entries as last asked (asking first when never asked).
    const std::vector<Entry>& Current();
    // Asks the owner for the entries; true when they changed (the revision
    // was bumped then, unless this was the first asking).
    bool Refresh();
    // The properties of item `id` (0: the root) named in `names`, all of
    // them when `names` is empty.
    ItemProperties Properties(int id, const std::vector<std::string>& names);
    // The root (0) or one of the current entries.
    bool Known(int id);

private:
    std::vector<Entry> current_;
    std::uint32_t revision_ = 1;
    bool fetched_ = false;
};

}  // namespace platform::tray_dbus
