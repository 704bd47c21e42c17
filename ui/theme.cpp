/*
 * Turns a theme's name into GTK colour definitions and installs them for the whole screen. The
 * lookups read constant tables, themeCss and themeInksCss write the values as @define-color lines,
 * and applyTheme loads both into one style provider that replaces the last. The theme in force is
 * kept in a single static record. The early step and ThemeInit apply the stored choice, while
 * WindowThemeApplier applies a new one and stores it.
 */
#include "ui/theme.hpp"

#include <gdkmm/screen.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>

#include <exception>

namespace sparkbench {

namespace {

// Above the structural style sheet (APPLICATION), so its colour definitions win.
constexpr guint THEME_PROVIDER_PRIORITY = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1;

// The provider is kept with the screen it was added to, since removing it needs both. All fields
// are empty until a theme is first applied.
struct ActiveTheme {
  std::string name;
  Glib::RefPtr<Gtk::CssProvider> provider;
  Glib::RefPtr<Gdk::Screen> screen;
};

ActiveTheme& active() {
  static ActiveTheme theme;
  return theme;
}

}  // namespace

bool isTheme(std::string_view name) {
  for (std::string_view t : THEMES) {
    if (t == name) return true;
  }
  return false;
}

std::string_view themeLabel(std::string_view theme) {
  for (const ThemeLabel& l : THEME_LABELS) {
    if (l.theme == theme) return l.label;
  }
  return {};
}

// An unknown name gets the first entry, as in themeInks, so both tables must begin with the same
// theme for the colours to belong together.
const ThemeVariables& themeVariables(std::string_view theme) {
  for (const ThemeEntry& e : THEME_VARIABLES) {
    if (e.theme == theme) return e.variables;
  }
  return THEME_VARIABLES[0].variables;
}

// A panelBg of #fff becomes the line "@define-color panel_bg #fff;", which style rules can refer
// to as @panel_bg.
std::string themeCss(const ThemeVariables& v) {
  std::string css;
  const std::pair<const char*, std::string_view> lines[] = {
      {"background", v.background},    {"foreground", v.foreground}, {"panel_bg", v.panelBg},
      {"panel_border", v.panelBorder}, {"canvas_bg", v.canvasBg},    {"grid_line", v.gridLine},
  };
  for (const auto& [name, value] : lines) {
    css += "@define-color ";
    css += name;
    css += ' ';
    css += value;
    css += ";\n";
  }
  return css;
}

const ThemeInks& themeInks(std::string_view theme) {
  for (const ThemeInkEntry& e : THEME_INKS) {
    if (e.theme == theme) return e.inks;
  }
  return THEME_INKS[0].inks;
}

// The size is fixed: one entry too many does not compile, but one too few leaves an empty name
// that themeInksCss would write out. Change the count together with the list.
std::array<NamedInk, 23> namedInks(const ThemeInks& i) {
  return {{
      {"symbol_ink", i.symbolInk},
      {"selected_ink", i.selectedInk},
      {"minus_pin", i.minusPin},
      {"plus_pin", i.plusPin},
      {"broken_ink", i.brokenInk},
      {"value_label", i.valueLabel},
      {"wire_ink", i.wireInk},
      {"heading_fg", i.headingFg},
      {"note_fg", i.noteFg},
      {"title_fg", i.titleFg},
      {"field_label_fg", i.fieldLabelFg},
      {"category_fg", i.categoryFg},
      {"error_fg", i.errorFg},
      {"band_bg", i.bandBg},
      {"disabled_bg", i.disabledBg},
      {"disabled_fg", i.disabledFg},
      {"disabled_border", i.disabledBorder},
      {"disabled_danger_fg", i.disabledDangerFg},
      {"scroll_trough", i.scrollTrough},
      {"scroll_slider", i.scrollSlider},
      {"plot_part_1", i.plotPart1},
      {"plot_part_2", i.plotPart2},
      {"plot_part_3", i.plotPart3},
  }};
}

std::string themeInksCss(const ThemeInks& inks) {
  std::string css;
  for (const NamedInk& ink : namedInks(inks)) {
    css += "@define-color ";
    css += ink.name;
    css += ' ';
    css += ink.value;
    css += ";\n";
  }
  return css;
}

void applyTheme(const std::string& theme) {
  Glib::RefPtr<Gdk::Screen> screen = Gdk::Screen::get_default();
  // Without a display nothing is recorded, so a later call still applies the theme.
  if (!screen) return;
  ActiveTheme& a = active();
  // The same theme again changes no colour; swapping its provider would still make GTK restyle
  // every widget, which start-up asks for several times over.
  if (a.provider && a.name == theme && a.screen == screen) return;
  auto provider = Gtk::CssProvider::create();
  // The text comes from our own table, so it always parses.
  provider->load_from_data(themeCss(themeVariables(theme)) + themeInksCss(themeInks(theme)));
  // The new provider goes in before the old one comes out, so the colour names are defined
  // throughout. The old one is removed from its own screen, which may differ from the current one.
  Gtk::StyleContext::add_provider_for_screen(screen, provider, THEME_PROVIDER_PRIORITY);
  if (a.provider) Gtk::StyleContext::remove_provider_for_screen(a.screen, a.provider);
  a.provider = provider;
  a.screen = screen;
  a.name = theme;
}

const std::string& currentThemeName() {
  return active().name;
}

// A missing or unknown stored name gives "light", so the result can go straight to applyTheme.
std::string loadTheme(KeyValueStore& store) {
  std::optional<std::string> stored = store.get(THEME_KEY);
  if (stored && isTheme(*stored)) return *stored;
  return "light";
}

// Unlike loadTheme this has no fallback: without a valid stored name it applies nothing.
void runEarlyThemeStep(KeyValueStore& store) {
  try {
    std::optional<std::string> stored = store.get(THEME_KEY);
    if (stored && isTheme(*stored)) applyTheme(*stored);
  } catch (const std::exception&) {
    // The light values stay; a broken store is reported where the workbench uses it.
  }
}

ThemeInit::ThemeInit(KeyValueStore& store) : store_(store) {
  set_size_request(0, 0);
  signal_map().connect([this] {
    // A widget can be mapped again after being hidden; only the first time applies the theme.
    if (applied_) return;
    applied_ = true;
    applyTheme(loadTheme(store_));
  });
}

void WindowThemeApplier::applyTheme(const std::string& theme) {
  // The qualified name is needed, since a plain applyTheme would call this method again without
  // end.
  sparkbench::applyTheme(theme);
  // The store is written only when the value differs, so choosing the current theme again costs no
  // write.
  if (store_.get(THEME_KEY) != theme) store_.set(THEME_KEY, theme);
}

}  // namespace sparkbench
