// GLib's headers only: this file includes no Qt header ("signals" is a member name in GLib).
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include "Platform/GnomeInterfaceSettings.h"

#include <memory>

namespace vellomark {
namespace {

constexpr const char* kSchema = "org.gnome.desktop.interface";
constexpr const char* kKey = "enable-animations";

// These deleters let unique_ptr drop GLib references on every early return; each GLib type needs
// its own unref function.
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct SchemaSourceUnref {
    void operator()(GSettingsSchemaSource* source) const { g_settings_schema_source_unref(source); }
};
struct SchemaUnref {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
struct SchemaKeyUnref {
    void operator()(GSettingsSchemaKey* key) const { g_settings_schema_key_unref(key); }
};

} // namespace

// Empty arguments select the installed schemas and the user's own settings; a folder or key file
// replaces either one. Schema, key and type are checked before any value is read, because
// GSettings treats a mistake in them as a programming error and can abort the process.
std::optional<bool> gnomeEnablesAnimations(const std::string& schemaFolder, const std::string& keyFile)
{
    // Only a source created here is owned. The default source is borrowed from GLib and must not
    // be unreferenced, hence the separate raw pointer.
    std::unique_ptr<GSettingsSchemaSource, SchemaSourceUnref> ownSource;
    GSettingsSchemaSource* source = nullptr;
    if (schemaFolder.empty()) {
        source = g_settings_schema_source_get_default();
    } else {
        ownSource.reset(
            g_settings_schema_source_new_from_directory(schemaFolder.c_str(), nullptr, FALSE, nullptr));
        source = ownSource.get();
    }
    if (!source) {
        return std::nullopt;
    }
    // TRUE extends the search to parent sources, so a schema installed in any of the default
    // source's data folders is found.
    const std::unique_ptr<GSettingsSchema, SchemaUnref> schema(
        g_settings_schema_source_lookup(source, kSchema, TRUE));
    if (!schema || !g_settings_schema_has_key(schema.get(), kKey)) {
        return std::nullopt;
    }
    const std::unique_ptr<GSettingsSchemaKey, SchemaKeyUnref> key(
        g_settings_schema_get_key(schema.get(), kKey));
    // g_settings_get_boolean requires a boolean key, so a key of another type counts as not set.
    if (!g_variant_type_equal(g_settings_schema_key_get_value_type(key.get()), G_VARIANT_TYPE_BOOLEAN)) {
        return std::nullopt;
    }
    std::unique_ptr<GSettingsBackend, GObjectUnref> backend;
    if (!keyFile.empty()) {
        backend.reset(g_keyfile_settings_backend_new(keyFile.c_str(), "/", nullptr));
    }
    // A null backend means GLib's default one, and a null path means the path fixed in the schema.
    const std::unique_ptr<GSettings, GObjectUnref> settings(
        g_settings_new_full(schema.get(), backend.get(), nullptr));
    // When the user has set nothing, this yields the schema's default, so from here on the answer
    // is always true or false.
    return g_settings_get_boolean(settings.get(), kKey) != FALSE;
}

} // namespace vellomark
