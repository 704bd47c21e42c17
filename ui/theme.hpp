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

// Further named colours of each theme: the canvas's symbol, marker, label and wire colours and
// the panels' text colours. The light values are the workbench's own colours (the palette
// categories darkened to read at 4.5:1); on the dark themes
// each text reaches 4.5:1 and each stroke or marker 3:1 against what it is drawn on. The style
// sheet and the canvas name them as @symbol_ink, @heading_fg and so on.
struct ThemeInks {
  // On the canvas.
  std::string_view symbolInk;
  std::string_view selectedInk;
  std::string_view minusPin;
  std::string_view plusPin;
  std::string_view brokenInk;
  std::string_view valueLabel;
  std::string_view wireInk;
  // On the panels.
  std::string_view headingFg;
  std::string_view noteFg;
  std::string_view titleFg;
  std::string_view fieldLabelFg;
  std::string_view categoryFg;
  std::string_view errorFg;
  // Beside the canvas: the workbench grey in the light theme, the canvas's own colour in the
  // dark ones, where a light band beside the black canvas looked like a fault.
  std::string_view bandBg;
  // A disabled button: a muted fill of the theme with its text at 3:1 or more on it, so it reads
  // as disabled without turning grey on grey.
  std::string_view disabledBg;
  std::string_view disabledFg;
  std::string_view disabledBorder;
  std::string_view disabledDangerFg;
  // Scroll bars: the trough beside the canvas and the slider, 3:1 on the trough and the panels.
  std::string_view scrollTrough;
  std::string_view scrollSlider;
  // The plot's part colours, as strokes 3:1 or more on the canvas colour.
  std::string_view plotPart1;
  std::string_view plotPart2;
  std::string_view plotPart3;
};

struct ThemeInkEntry {
  std::string_view theme;
  ThemeInks inks;
};
// clang-format off
inline constexpr std::array<ThemeInkEntry, 4> THEME_INKS = {{
    //            symbol     selected   minus      plus       broken     value      wire
    //            heading    note       title      field      category   error      band
    //            disabled   disabled   disabled   disabled   scroll     scroll
    //            fill       text       border     danger     trough     slider
    //            plot 1     plot 2     plot 3
    {"light",    {"#1f2937", "#3b82f6", "#dc2626", "#059669", "#dc2626", "#6b7280", "#374151",
                  "#364153", "#6a7282", "#1e2939", "#4a5565", "#6a7282", "#bf000f", "#f3f4f6",
                  "#f3f4f6", "#6a7282", "#e5e7eb", "#b4535c", "#ced0d6", "#6b7280",
                  "#2563eb", "#d97706", "#059669"}},
    {"dark",     {"#d1d5db", "#60a5fa", "#f87171", "#34d399", "#f87171", "#9ca3af", "#6b7280",
                  "#e5e7eb", "#9ca3af", "#f3f4f6", "#d1d5db", "#9ca3af", "#f87171", "#111111",
                  "#262626", "#a3a3a3", "#404040", "#d97777", "#111111", "#6b7280",
                  "#60a5fa", "#fbbf24", "#34d399"}},
    {"midnight", {"#c7d2fe", "#60a5fa", "#f87171", "#34d399", "#f87171", "#94a3b8", "#64748b",
                  "#c7d2fe", "#94a3b8", "#e0e7ff", "#a5b4fc", "#94a3b8", "#f87171", "#070a16",
                  "#131a33", "#94a3b8", "#2a3760", "#e08585", "#070a16", "#64748b",
                  "#60a5fa", "#fbbf24", "#34d399"}},
    {"cyber",    {"#22d3ee", "#ff00ff", "#ff5c7a", "#39ff14", "#ff5c7a", "#a3a3a3", "#737373",
                  "#39ff14", "#a3a3a3", "#b6ffa3", "#a3e635", "#a3a3a3", "#ff5c7a", "#050505",
                  "#1a1a1a", "#7fbf6f", "#4d4d4d", "#d9607a", "#050505", "#737373",
                  "#22d3ee", "#ffd000", "#ff4df0"}},
}};
// clang-format on

// The named colours of a theme, the light ones for any name that is not a theme.
const ThemeInks& themeInks(std::string_view theme);

// The @define-color lines of a theme's named colours.
std::string themeInksCss(const ThemeInks& inks);

// Each named colour with its style sheet name ("symbol_ink", ...), in the order of ThemeInks.
struct NamedInk {
  std::string_view name;
  std::string_view value;
};
std::array<NamedInk, 23> namedInks(const ThemeInks& inks);

bool isTheme(std::string_view name);
std::string_view themeLabel(std::string_view theme);  // empty for an unknown name

// The colours in force for a theme name: the light values for any name that is not a theme.
const ThemeVariables& themeVariables(std::string_view theme);

// The six @define-color lines of a theme, as loaded into the theme provider.
std::string themeCss(const ThemeVariables& variables);

// Makes `theme` the window's current theme name, unchecked; an unknown name shows the light
// values. Does nothing while there is no display.
void applyTheme(const std::string& theme);

// The current theme name ("" before any was applied).
const std::string& currentThemeName();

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
