// The four colour themes. A theme is six named colours that the style sheets use (@background,
// @foreground, @panel_bg, @panel_border, @canvas_bg, @grid_line); applying a theme swaps the one
// small CSS provider that defines them, so every panel follows at once.
#pragma once

#include <gtkmm/box.h>

#include <array>
#include <string>
#include <string_view>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/platform.hpp"

namespace sparkbench {

inline constexpr std::array<std::string_view, 4> THEMES = {"light", "dark", "midnight", "cyber"};

struct ThemeLabel {
  std::string_view theme;
  std::string_view label;
};
inline constexpr std::array<ThemeLabel, 4> THEME_LABELS = {{
    {"light", "Light"},
    {"dark", "Dark"},
    {"midnight", "Midnight"},
    {"cyber", "Cyber"},
}};

struct ThemeVariables {
  std::string_view background;
  std::string_view foreground;
  std::string_view panelBg;
  std::string_view panelBorder;
  std::string_view canvasBg;
  std::string_view gridLine;
};

struct ThemeEntry {
  std::string_view theme;
  ThemeVariables variables;
};
inline constexpr std::array<ThemeEntry, 4> THEME_VARIABLES = {{
    {"light", {"#fff", "#171717", "#f9fafb", "#d1d5db", "#fff", "#e5e7eb"}},
    {"dark", {"#0a0a0a", "#ededed", "#171717", "#374151", "#111", "#262626"}},
    {"midnight", {"#05060d", "#cbd5f5", "#0a0e1f", "#1e2a4a", "#070a16", "#131a33"}},
    {"cyber", {"#000", "#39ff14", "#0a0a0a", "#f0f", "#050505", "#1a1a1a"}},
}};

bool isTheme(std::string_view name);
std::string_view themeLabel(std::string_view theme);  // empty for an unknown name

// The colours in force for a theme name: the light values for any name that is not a theme.
const ThemeVariables& themeVariables(std::string_view theme);

// The six @define-color lines of a theme, as loaded into the theme provider.
std::string themeCss(const ThemeVariables& variables);

// Makes `theme` the window's current theme name, unchecked; an unknown name shows the light
// values. Does nothing while there is no display.
void applyTheme(const std::string& theme);

// The current theme name ("" before any was applied) and the colours it shows; the canvas reads
// these at every frame.
const std::string& currentThemeName();
const ThemeVariables& currentThemeVariables();

// The stored "circuit-simulator:theme" when it names a theme, else "light".
std::string loadTheme(KeyValueStore& store);

// The early theme step: applies a valid stored theme before the workbench is interactive and
// ignores every failure, a store that cannot be read included.
void runEarlyThemeStep(KeyValueStore& store);

// Sits in the window from the start, never visible; applies loadTheme() when first shown.
class ThemeInit : public Gtk::Box {
 public:
  explicit ThemeInit(KeyValueStore& store);

 private:
  KeyValueStore& store_;
  bool applied_ = false;
};

// The settings' theme hook: applies the theme and also stores it under
// "circuit-simulator:theme", so the next start shows it from the first frame.
class WindowThemeApplier : public ThemeApplier {
 public:
  explicit WindowThemeApplier(KeyValueStore& store) : store_(store) {}
  void applyTheme(const std::string& theme) override;

 private:
  KeyValueStore& store_;
};

}  // namespace sparkbench
