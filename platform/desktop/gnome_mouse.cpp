// The GNOME mouse settings, written by the short-lived helper program so that
// GIO never enters the resident service.
#include <gio/gio.h>

#include "platform/desktop/desktop.h"

namespace platform {

namespace {
constexpr const char* kGnomeMouseSchema = "org.gnome.desktop.peripherals.mouse";
}  // namespace

int WriteGnomeMouseSettings(int argc, char** argv) {
    if (argc < 1 || (argc - 1) % 2 != 0) return 2;
    // g_settings_new aborts on an unknown schema: it is looked up first.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        source != nullptr ? g_settings_schema_source_lookup(source, kGnomeMouseSchema, TRUE) : nullptr;
    if (schema == nullptr) return 0;
    GSettings* settings = g_settings_new(kGnomeMouseSchema);
    for (int i = 1; i + 1 < argc; i += 2) {
        const char* key = argv[i];
        if (!g_settings_schema_has_key(schema, key)) continue;
        GSettingsSchemaKey* schemaKey = g_settings_schema_get_key(schema, key);
        GVariant* value = g_variant_parse(g_settings_schema_key_get_value_type(schemaKey), argv[i + 1], nullptr,
                                          nullptr, nullptr);
        if (value != nullptr) {
            g_variant_ref_sink(value);
            if (g_settings_schema_key_range_check(schemaKey, value)) g_settings_set_value(settings, key, value);
            g_variant_unref(value);
        }
        g_settings_schema_key_unref(schemaKey);
    }
    // The backend (dconf) writes asynchronously; the helper ends only once
    // the values are there.
    g_settings_sync();
    g_object_unref(settings);
    g_settings_schema_unref(schema);
    return 0;
}

}  // namespace platform
