// The user's settings, stored as one JSON object under "circuit-simulator:settings".
#pragma once

#include <optional>
#include <string>

#include "lib/records/records.hpp"

namespace sparkbench {

struct Settings {
  std::string theme = "light";  // "light", "dark", "midnight" or "cyber"; not checked
  bool gridVisible = true;
  std::string simSpeed = "normal";  // "slow", "normal" or "fast"; not checked
  bool confirmBeforeDelete = false;
  bool autoSaveEnabled = true;
  // Stored fields this program does not know, carried along so a newer version's settings
  // survive a round trip through this one.
  Json otherFields = Json::object();

  bool operator==(const Settings&) const = default;
};

inline const Settings DEFAULT_SETTINGS{};

// A record of some settings fields, for updateSettings: {.theme = "dark"}.
struct SettingsChange {
  std::optional<std::string> theme = std::nullopt;
  std::optional<bool> gridVisible = std::nullopt;
  std::optional<std::string> simSpeed = std::nullopt;
  std::optional<bool> confirmBeforeDelete = std::nullopt;
  std::optional<bool> autoSaveEnabled = std::nullopt;
};

Settings applySettingsChange(Settings settings, const SettingsChange& change);

// DEFAULT_SETTINGS with the stored fields written over them. Text that is not a JSON object
// (or is nested too deeply to read) gives the defaults. A known field holding a value of the
// wrong kind keeps its default.
Settings parseSettings(const std::string& text);

// The compact JSON of the whole record: the known fields, then the carried ones.
std::string serializeSettings(const Settings& settings);

}  // namespace sparkbench
