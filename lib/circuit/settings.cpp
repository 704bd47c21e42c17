/*
 * Reads settings from stored JSON and writes them back. Parsing starts from the defaults, writes
 * each known field of the right kind over them and puts unknown fields into otherFields, which
 * serializing appends after the known ones. Edits go through a change record whose unset fields
 * leave the settings as they are.
 */
#include "lib/circuit/settings.hpp"

#include "lib/records/circuitJson.hpp"

namespace sparkbench {
namespace {

// A missing key or a value of another kind leaves the field untouched, so the caller must set its
// default beforehand.
void readString(const Json& stored, const char* key, std::string& field) {
  auto it = stored.find(key);
  if (it != stored.end() && it->is_string()) field = it->get<std::string>();
}

void readBool(const Json& stored, const char* key, bool& field) {
  auto it = stored.find(key);
  if (it != stored.end() && it->is_boolean()) field = it->get<bool>();
}

// Must list the same keys that parseSettings reads and serializeSettings writes. A key left out
// here would also land in otherFields, and its old stored value would then overwrite the current
// one when the settings are written.
bool isKnownField(const std::string& key) {
  return key == "theme" || key == "gridVisible" || key == "simSpeed" ||
         key == "confirmBeforeDelete" || key == "autoSaveEnabled";
}

}  // namespace

Settings applySettingsChange(Settings settings, const SettingsChange& change) {
  if (change.theme) settings.theme = *change.theme;
  if (change.gridVisible) settings.gridVisible = *change.gridVisible;
  if (change.simSpeed) settings.simSpeed = *change.simSpeed;
  if (change.confirmBeforeDelete) settings.confirmBeforeDelete = *change.confirmBeforeDelete;
  if (change.autoSaveEnabled) settings.autoSaveEnabled = *change.autoSaveEnabled;
  return settings;
}

Settings parseSettings(const std::string& text) {
  // Through the gateway: its depth limit keeps a hostile stored value from exhausting the stack
  // here or when the carried fields are copied and written back.
  ReadResult<Json> parsed = parseJson(text);
  if (!parsed || !parsed.value->is_object()) return DEFAULT_SETTINGS;
  const Json& stored = *parsed.value;
  Settings settings = DEFAULT_SETTINGS;
  readString(stored, "theme", settings.theme);
  readBool(stored, "gridVisible", settings.gridVisible);
  readString(stored, "simSpeed", settings.simSpeed);
  readBool(stored, "confirmBeforeDelete", settings.confirmBeforeDelete);
  readBool(stored, "autoSaveEnabled", settings.autoSaveEnabled);
  // A known field of the wrong kind is not carried either, so the next write replaces it with the
  // default.
  for (auto it = stored.begin(); it != stored.end(); ++it) {
    if (!isKnownField(it.key())) settings.otherFields[it.key()] = it.value();
  }
  return settings;
}

std::string serializeSettings(const Settings& settings) {
  Json json = Json::object();
  json["theme"] = settings.theme;
  json["gridVisible"] = settings.gridVisible;
  json["simSpeed"] = settings.simSpeed;
  json["confirmBeforeDelete"] = settings.confirmBeforeDelete;
  json["autoSaveEnabled"] = settings.autoSaveEnabled;
  for (auto it = settings.otherFields.begin(); it != settings.otherFields.end(); ++it) {
    json[it.key()] = it.value();
  }
  return writeJson(json);
}

}  // namespace sparkbench
