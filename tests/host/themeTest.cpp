// Theme switching on real widgets: the panels take the theme's colours at once.
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <cmath>
#include <optional>
#include <vector>

#include "guiSupport.hpp"
#include "host/confirmationBox.hpp"
#include "host/curlRequestBridge.hpp"
#include "host/fileDialogs.hpp"
#include "host/gtkTimers.hpp"
#include "host/resources.hpp"
#include "host/styleSheet.hpp"
#include "memoryStore.hpp"
#include "support/fakePlatform.hpp"
#include "ui/theme.hpp"
#include "ui/workbenchLayout.hpp"

namespace sparkbench {
namespace {

using test::MemoryStore;
using test::pumpFor;

Gdk::RGBA rgba(const char* colour) {
  return Gdk::RGBA(colour);
}

std::string hex(const Gdk::RGBA& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(c.get_red() * 255 + 0.5),
                static_cast<int>(c.get_green() * 255 + 0.5),
                static_cast<int>(c.get_blue() * 255 + 0.5));
  return text;
}

std::string expand(std::string_view css) {
  return hex(rgba(std::string(css).c_str()));
}

class ThemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installStyleSheet();
    applyTheme("light");
    window.add(frame);
    window.show_all();
    pumpFor(50);
  }

  std::string background(Gtk::Widget& w) {
    return hex(w.get_style_context()->get_background_color(Gtk::STATE_FLAG_NORMAL));
  }
  std::string foreground(Gtk::Widget& w) {
    return hex(w.get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL));
  }
  std::string border(Gtk::Widget& w, const char* side) {
    GdkRGBA* colour = nullptr;
    gtk_style_context_get(w.get_style_context()->gobj(), GTK_STATE_FLAG_NORMAL,
                          (std::string("border-") + side + "-color").c_str(), &colour, nullptr);
    return hex(Gdk::RGBA(colour, false));  // takes ownership of the copy
  }

  Gtk::Window window;
  testing::FakePlatform platform;
  CircuitStore store{platform.platform()};
  MemoryStore storage;
  GtkTimerScheduler timers;
  SystemClock clock;
  GtkMonotonicClock monotonicClock;
  GtkFileDialogs files;
  GtkConfirmationBox confirmation;
  CurlRequestBridge requests{UrlAllowList(API_BASE_URL)};
  WorkbenchServices services{storage, timers, clock,        monotonicClock,
                             files,   files,  confirmation, requests};
  WorkbenchLayout frame{store, services, loadResourceImage(BRAND_MARK)};
};

TEST_F(ThemeTest, EveryThemeColoursThePanelsAtOnce) {
  struct Case {
    const char* theme;
    const char* panelBg;
    const char* panelBorder;
    const char* foreground;
  };
  const Case cases[] = {
      {"dark", "#171717", "#374151", "#ededed"},
      {"midnight", "#0a0e1f", "#1e2a4a", "#cbd5f5"},
      {"cyber", "#0a0a0a", "#ff00ff", "#39ff14"},
      {"light", "#f9fafb", "#d1d5db", "#171717"},
      {"no-such-theme", "#f9fafb", "#d1d5db", "#171717"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.theme);
    applyTheme(c.theme);  // no main-loop turn in between
    EXPECT_EQ(currentThemeName(), c.theme);
    const std::pair<Gtk::Widget*, const char*> panels[] = {
        {&frame.toolbar(), "bottom"},
        {&frame.tabStrip(), "bottom"},
        {&frame.palette(), "right"},
        {&frame.inspector(), "left"},
    };
    for (const auto& [panel, side] : panels) {
      EXPECT_EQ(background(*panel), c.panelBg);
      EXPECT_EQ(foreground(*panel), c.foreground);
      EXPECT_EQ(border(*panel, side), c.panelBorder);
    }
    // The area around the canvas keeps its grey in every theme.
    EXPECT_EQ(background(frame.canvasArea()), "#f3f4f6");
  }
}

double luminance(const Gdk::RGBA& c) {
  auto channel = [](double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.get_red()) + 0.7152 * channel(c.get_green()) +
         0.0722 * channel(c.get_blue());
}

// The colour a widget is drawn on: its own background or the nearest one behind it.
std::optional<Gdk::RGBA> backdrop(Gtk::Widget& widget) {
  for (Gtk::Widget* w = &widget; w; w = w->get_parent()) {
    const Gdk::RGBA bg = w->get_style_context()->get_background_color(Gtk::STATE_FLAG_NORMAL);
    if (bg.get_alpha() > 0.5) return bg;
  }
  return std::nullopt;
}

// Every shown text of the window, as the user sees it.
void collectTexts(Gtk::Widget& widget, std::vector<Gtk::Widget*>& out) {
  if (!widget.get_mapped()) return;
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label && !label->get_text().empty()) {
    out.push_back(label);
  }
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    container->forall([&](Gtk::Widget& child) { collectTexts(child, out); });
  }
}

TEST_F(ThemeTest, DarkThemesKeepEveryTextReadable) {
  store.addComponent("esp32", 200, 200);  // the inspector's longest page: fields, hint, monitor
  pumpFor(50);
  for (const char* theme : {"dark", "midnight", "cyber"}) {
    SCOPED_TRACE(theme);
    applyTheme(theme);
    pumpFor(20);
    std::vector<Gtk::Widget*> texts;
    collectTexts(frame, texts);
    EXPECT_GT(texts.size(), 40u);
    for (Gtk::Widget* text : texts) {
      if (!text->is_sensitive()) continue;  // disabled buttons are dimmed on purpose
      // The serial monitor's placeholder is a faint hint inside a white box, alike in every
      // theme.
      if (text->get_style_context()->has_class("serial-empty")) continue;
      const std::string shown = static_cast<Gtk::Label*>(text)->get_text();
      SCOPED_TRACE(shown);
      const Gdk::RGBA fg = text->get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
      std::optional<Gdk::RGBA> bg = backdrop(*text);
      ASSERT_TRUE(bg);
      const double a = luminance(fg), b = luminance(*bg);
      const double ratio = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
      EXPECT_GE(ratio, 4.5) << hex(fg) << " on " << hex(*bg);
    }
  }
  applyTheme("light");
}

TEST(ThemeTable, NamesLabelsAndVariables) {
  ASSERT_EQ(THEMES.size(), THEME_LABELS.size());
  for (std::size_t i = 0; i < THEMES.size(); ++i) {
    EXPECT_EQ(THEME_LABELS[i].theme, THEMES[i]);
    EXPECT_EQ(THEME_VARIABLES[i].theme, THEMES[i]);
  }
  EXPECT_EQ(themeLabel("midnight"), "Midnight");
  EXPECT_EQ(themeLabel("Midnight"), "");
  EXPECT_EQ(expand(themeVariables("cyber").panelBorder), "#ff00ff");
  EXPECT_EQ(expand(themeVariables("unknown").canvasBg), "#ffffff");
  EXPECT_EQ(themeCss(themeVariables("dark")),
            "@define-color background #0a0a0a;\n@define-color foreground #ededed;\n"
            "@define-color panel_bg #171717;\n@define-color panel_border #374151;\n"
            "@define-color canvas_bg #111;\n@define-color grid_line #262626;\n");
}

TEST(ThemeStartUp, LoadThemeAndTheEarlyStep) {
  struct Case {
    std::optional<std::string> stored;
    std::string loaded;
  };
  const Case cases[] = {
      {std::nullopt, "light"}, {"dark", "dark"}, {"cyber", "cyber"},
      {"Dark", "light"},       {"", "light"},    {"\"dark\"", "light"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.value_or("<absent>"));
    MemoryStore store;
    if (c.stored) store.values[THEME_KEY] = *c.stored;
    EXPECT_EQ(loadTheme(store), c.loaded);
    applyTheme("midnight");
    runEarlyThemeStep(store);
    // Only a valid stored theme replaces what is showing.
    EXPECT_EQ(currentThemeName(), c.loaded == "light" ? "midnight" : c.loaded);
  }
  MemoryStore broken;
  broken.broken = true;
  applyTheme("light");
  EXPECT_NO_THROW(runEarlyThemeStep(broken));
  EXPECT_EQ(currentThemeName(), "light");
}

TEST(ThemeStartUp, ThemeInitAppliesTheStoredThemeWhenFirstShown) {
  MemoryStore store;
  store.values[THEME_KEY] = "cyber";
  applyTheme("light");
  Gtk::Window window;
  ThemeInit init(store);
  window.add(init);
  EXPECT_EQ(currentThemeName(), "light");
  window.show_all();
  pumpFor(50);
  EXPECT_EQ(currentThemeName(), "cyber");
  // Later showings leave the current theme alone.
  applyTheme("dark");
  window.hide();
  window.show();
  pumpFor(50);
  EXPECT_EQ(currentThemeName(), "dark");
}

TEST(ThemeStartUp, SettingsHookRemembersTheThemeForTheNextStart) {
  MemoryStore store;
  WindowThemeApplier applier(store);
  applier.applyTheme("midnight");
  EXPECT_EQ(currentThemeName(), "midnight");
  EXPECT_EQ(store.values[THEME_KEY], "midnight");
  applier.applyTheme("midnight");
  EXPECT_EQ(store.writes, 1);
  EXPECT_EQ(loadTheme(store), "midnight");
}

}  // namespace
}  // namespace sparkbench
