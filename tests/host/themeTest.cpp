// Theme switching on real widgets: the panels take the theme's colours at once.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <optional>
#include <vector>

#include "guiSupport.hpp"
#include "host/desktopServices.hpp"
#include "host/resources.hpp"
#include "host/styleSheet.hpp"
#include "learn/learnDialog.hpp"
#include "memoryStore.hpp"
#include "support/fakePlatform.hpp"
#include "ui/paint.hpp"
#include "ui/settingsDialog.hpp"
#include "ui/theme.hpp"
#include "ui/workbenchLayout.hpp"

namespace sparkbench {
namespace {

using test::MemoryStore;
using test::pumpFor;

Gdk::RGBA rgba(const char* colour) {
  return Gdk::RGBA(colour);
}

// Writes a colour as "#rrggbb" so that colours compare as text. Adding 0.5 before the cast rounds
// to the nearest step: a channel stored as 54.9999 of 255 gives 55 and not 54. Seven characters
// and the end mark fill the array, and alpha is left out.
std::string hex(const Gdk::RGBA& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(c.get_red() * 255 + 0.5),
                static_cast<int>(c.get_green() * 255 + 0.5),
                static_cast<int>(c.get_blue() * 255 + 0.5));
  return text;
}

// Brings a CSS colour into the form hex() gives, so "#111" becomes "#111111" and short and long
// spellings compare equal.
std::string expand(std::string_view css) {
  return hex(rgba(std::string(css).c_str()));
}

class ThemeTest : public ::testing::Test {
 protected:
  // Every test starts from the light theme, since the current theme is shared by the whole process
  // and an earlier test may have left another. The main loop then runs briefly so that the widgets
  // are mapped and have their sizes.
  void SetUp() override {
    installStyleSheet();
    applyTheme("light");
    window.get_style_context()->add_class("sparkbench-main");  // as the main window has it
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
    // Asks for one side only, by a property name such as "border-bottom-color". GTK hands back an
    // allocated copy, and the last nullptr ends the argument list.
    gtk_style_context_get(w.get_style_context()->gobj(), GTK_STATE_FLAG_NORMAL,
                          (std::string("border-") + side + "-color").c_str(), &colour, nullptr);
    return hex(Gdk::RGBA(colour, false));  // takes ownership of the copy
  }

  // The order of these members matters. They are built from top to bottom, so platform is there
  // for store, and storage for desktop. They are destroyed in reverse, so frame goes while the
  // store and services it was given still exist.
  Gtk::Window window;
  testing::FakePlatform platform;
  CircuitStore store{platform.platform()};
  MemoryStore storage;
  DesktopServices desktop{storage};
  WorkbenchLayout frame{store, desktop.services(), loadResourceImage(BRAND_MARK)};
};

TEST_F(ThemeTest, EveryThemeColoursThePanelsAtOnce) {
  struct Case {
    const char* theme;
    const char* panelBg;
    const char* panelBorder;
    const char* foreground;
    const char* band;  // around the canvas
  };
  // The unknown name expects the same colours as "light", yet currentThemeName() still returns the
  // name that was passed in.
  const Case cases[] = {
      {"dark", "#171717", "#374151", "#ededed", "#111111"},
      {"midnight", "#0a0e1f", "#1e2a4a", "#cbd5f5", "#070a16"},
      {"cyber", "#0a0a0a", "#ff00ff", "#39ff14", "#050505"},
      {"light", "#f9fafb", "#d1d5db", "#171717", "#f3f4f6"},
      {"no-such-theme", "#f9fafb", "#d1d5db", "#171717", "#f3f4f6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.theme);
    applyTheme(c.theme);  // no main-loop turn in between
    EXPECT_EQ(currentThemeName(), c.theme);
    // Each panel goes with the one side whose border colour is checked.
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
    // The area around the canvas is the workbench grey in the light theme and takes the
    // canvas's own colour in the dark ones.
    EXPECT_EQ(background(frame.canvasArea()), c.band);
  }
}

Rgba toRgba(const Gdk::RGBA& c) {
  return Rgba{c.get_red(), c.get_green(), c.get_blue(), c.get_alpha()};
}

// The colour a widget is drawn on: its own background or the nearest one behind it.
std::optional<Gdk::RGBA> backdrop(Gtk::Widget& widget) {
  // Labels seldom paint a background, so the walk goes up through the parents until one is more
  // than half opaque. If none is, there is no backdrop and the caller has to check for that.
  for (Gtk::Widget* w = &widget; w; w = w->get_parent()) {
    const Gdk::RGBA bg = w->get_style_context()->get_background_color(Gtk::STATE_FLAG_NORMAL);
    if (bg.get_alpha() > 0.5) return bg;
  }
  return std::nullopt;
}

// Every shown text of the window, as the user sees it.
void collectTexts(Gtk::Widget& widget, std::vector<Gtk::Widget*>& out) {
  // An unmapped widget ends the search for its whole subtree, so pages that are not showing are
  // left out.
  if (!widget.get_mapped()) return;
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label && !label->get_text().empty()) {
    out.push_back(label);
  }
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    // forall also visits the internal children of a container, which foreach would pass over.
    container->forall([&](Gtk::Widget& child) { collectTexts(child, out); });
  }
}

// Every shown text under `root` reaches 4.5:1 against what it is drawn on, on each dark theme.
void expectReadableOnDarkThemes(Gtk::Widget& root) {
  for (const char* theme : {"dark", "midnight", "cyber"}) {
    SCOPED_TRACE(theme);
    applyTheme(theme);
    pumpFor(20);
    // Collected anew for each theme, after the main loop has run, so that no pointer from an
    // earlier round is used.
    std::vector<Gtk::Widget*> texts;
    collectTexts(root, texts);
    // Guards against passing on an empty window, where the loop below would have nothing to check.
    EXPECT_GT(texts.size(), 10u);
    for (Gtk::Widget* text : texts) {
      if (!text->is_sensitive()) continue;  // disabled buttons are dimmed on purpose
      // The cast holds because collectTexts puts only labels into the list.
      const std::string shown = static_cast<Gtk::Label*>(text)->get_text();
      SCOPED_TRACE(shown);
      const Gdk::RGBA fg = text->get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
      std::optional<Gdk::RGBA> bg = backdrop(*text);
      ASSERT_TRUE(bg);
      EXPECT_GE(contrastRatio(toRgba(fg), toRgba(*bg)), 4.5) << hex(fg) << " on " << hex(*bg);
    }
  }
  // Puts the light theme back, as the setting would otherwise carry over into later tests.
  applyTheme("light");
}

TEST_F(ThemeTest, DarkThemesKeepEveryTextReadable) {
  store.addComponent("esp32", 200, 200);  // the inspector's longest page: fields, hint, monitor
  pumpFor(50);
  expectReadableOnDarkThemes(frame);
}

TEST_F(ThemeTest, SettingsDialogIsReadableOnDarkThemes) {
  Gtk::Window dialogWindow;
  // This window is not the fixture's, so it needs the class of the main window added here too.
  dialogWindow.get_style_context()->add_class("sparkbench-main");
  SettingsDialog dialog(store, [] {});
  dialogWindow.add(dialog);
  dialogWindow.show_all();
  pumpFor(50);
  expectReadableOnDarkThemes(dialog);
}

TEST(ThemeDialogs, CourseDialogIsReadableOnDarkThemes) {
  // There is no fixture here, so the style sheet has to be installed by the test itself.
  installStyleSheet();
  MemoryStore storage;
  Gtk::Window window;
  window.get_style_context()->add_class("sparkbench-main");
  LearnDialog dialog(storage, [] {});
  window.add(dialog);
  window.show_all();
  pumpFor(50);
  // A lesson open, with its goal, explanation, hint and check box.
  Gtk::Button* lesson = dialog.lessonButton("basics", "light-an-led");
  ASSERT_NE(lesson, nullptr);
  lesson->clicked();
  pumpFor(50);
  // Makes sure the click opened the lesson. Otherwise only the texts shown before it would be
  // measured.
  ASSERT_TRUE(dialog.goal().get_mapped());
  expectReadableOnDarkThemes(dialog);
}

// Searches depth first and returns the first label with that name, or nullptr. forall cannot be
// stopped early, so once something is found the remaining children are just skipped.
Gtk::Label* findNamedLabel(Gtk::Widget& widget, const std::string& name) {
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label && label->get_name() == name) {
    return label;
  }
  Gtk::Label* found = nullptr;
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    container->forall([&](Gtk::Widget& child) {
      if (!found) found = findNamedLabel(child, name);
    });
  }
  return found;
}

// The longest range warnings fit on one line of the inspector, styled as shipped.
TEST_F(ThemeTest, RangeWarningFitsOnOneLine) {
  struct Case {
    const char* type;
    double ohms;
    const char* range;
  };
  // Each resistance lies below its range: 50 is under 200 ohms, 20 under 1 kilohm and 20 under 100
  // ohms.
  const Case cases[] = {{"forcesensor", 50, "200 \u03a9\u201310 M\u03a9"},
                        {"photodiode", 20, "1 k\u03a9\u201310 M\u03a9"},
                        {"thermistor", 20, "100 \u03a9\u20131 M\u03a9"}};
  // Kept outside the loop so that the simulation time keeps rising from case to case: 100, 200,
  // 300.
  double now = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string battery = store.addComponent("battery", 120, 120);
    const std::string part = store.addComponent(c.type, 280, 120);
    const auto& parts = *store.getState().components;
    const Component& b = *parts[parts.size() - 2];
    const Component& p = *parts.back();
    // The two wires close a loop from the battery through the part and back.
    store.addWire(b.terminals[1].id, p.terminals[0].id);
    store.addWire(p.terminals[1].id, b.terminals[0].id);
    store.setProperty(part, "resistance", Json(c.ohms));
    store.selectComponent(part);
    store.tickSimulation(now += 100);
    pumpFor(50);
    Gtk::Label* warning = findNamedLabel(frame.inspector(), "range-warning");
    ASSERT_NE(warning, nullptr);
    ASSERT_TRUE(warning->get_mapped());
    EXPECT_EQ(warning->get_text(), std::string("\u26a0 Out of range \u2014 valid: ") + c.range);
    // Counts the lines after wrapping, which the comparison of the text above cannot notice.
    EXPECT_EQ(warning->get_layout()->get_line_count(), 1);
    // Both parts go, so the next case does not build on this one.
    store.deleteComponent(part);
    store.deleteComponent(battery);
  }
}

// The palette tiles and the canvas card cast their small shadows on what lies below them.
TEST_F(ThemeTest, TilesAndCanvasCardCastTheirShadow) {
  // The points sampled below must lie inside the frame, or `at` reports a failure.
  window.resize(1500, 950);  // room for the whole canvas card
  pumpFor(100);
  const int width = frame.get_allocated_width(), height = frame.get_allocated_height();
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width, height);
  // Draws the frame into the memory image, so the pixels can be read without a screenshot.
  gtk_widget_draw(GTK_WIDGET(frame.gobj()), Cairo::Context::create(surface)->cobj());
  // Cairo may hold back drawing until a flush, so this has to come before the pixels are read.
  surface->flush();
  // Gives the brightness of a pixel as red plus green plus blue, from 0 to 765. The position is
  // relative to `widget` but may lie outside it, which is how the rows under the card are reached.
  // Outside the frame it records a failure and returns 0 instead of reading past the image.
  auto at = [&](Gtk::Widget& widget, int x, int y) {
    int fx = 0, fy = 0;
    EXPECT_TRUE(widget.translate_coordinates(frame, x, y, fx, fy));
    if (fx < 0 || fy < 0 || fx >= width || fy >= height) {
      ADD_FAILURE() << "(" << fx << ", " << fy << ") lies outside the window";
      return 0;
    }
    // The stride counts bytes while fx counts pixels of four bytes, so the row is found first and
    // cast afterwards.
    const auto* row = surface->get_data() + fy * surface->get_stride();
    const std::uint32_t v = reinterpret_cast<const std::uint32_t*>(row)[fx];
    return static_cast<int>(v >> 16 & 0xff) + static_cast<int>(v >> 8 & 0xff) +
           static_cast<int>(v & 0xff);
  };
  // One pixel under the card's bottom border, against the grey area further down.
  Gtk::Widget& card = *frame.canvas().get_parent();
  const int cardX = card.get_allocated_width() / 2, cardBottom = card.get_allocated_height();
  // The row under the card must be at least 16 darker in the sum of the channels, so a faint
  // rounding difference is not enough.
  EXPECT_LT(at(card, cardX, cardBottom), at(card, cardX, cardBottom + 8) - 15);
  // Under the "Battery" tile (its border ends 3 px above the tile's own bottom), against the
  // panel beside the tiles.
  Gtk::Widget& tile = *frame.palette().tile("battery");
  const int tileBottom = tile.get_allocated_height() - 3;
  // For a tile 60 px high this compares row 57 with row 59, and the first must be at least 9
  // darker.
  EXPECT_LT(at(tile, 40, tileBottom), at(tile, 40, tileBottom + 2) - 8);
}

TEST(ThemeTable, NamesLabelsAndVariables) {
  ASSERT_EQ(THEMES.size(), THEME_LABELS.size());
  // The tables are matched by position, so a theme added to one must be added at the same place in
  // the others.
  for (std::size_t i = 0; i < THEMES.size(); ++i) {
    EXPECT_EQ(THEME_LABELS[i].theme, THEMES[i]);
    EXPECT_EQ(THEME_VARIABLES[i].theme, THEMES[i]);
  }
  EXPECT_EQ(themeLabel("midnight"), "Midnight");
  // Names are matched exactly, capitals included, and an unknown one gives an empty label.
  EXPECT_EQ(themeLabel("Midnight"), "");
  EXPECT_EQ(expand(themeVariables("cyber").panelBorder), "#ff00ff");
  EXPECT_EQ(expand(themeVariables("unknown").canvasBg), "#ffffff");
  // The values are written as they stand in the table, so "#111" stays short here.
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
  // Only an exact theme name is accepted: a capital letter, an empty string or added quotes all
  // load as "light".
  const Case cases[] = {
      {std::nullopt, "light"}, {"dark", "dark"}, {"cyber", "cyber"},
      {"Dark", "light"},       {"", "light"},    {"\"dark\"", "light"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.value_or("<absent>"));
    MemoryStore store;
    // With nothing stored the key is left out altogether, which is a different case from an empty
    // string.
    if (c.stored) store.values[THEME_KEY] = *c.stored;
    EXPECT_EQ(loadTheme(store), c.loaded);
    // No case stores "midnight", so finding it afterwards shows that the early step changed
    // nothing. None stores "light" either, so a loaded "light" here means there was no valid name.
    applyTheme("midnight");
    runEarlyThemeStep(store);
    // Only a valid stored theme replaces what is showing.
    EXPECT_EQ(currentThemeName(), c.loaded == "light" ? "midnight" : c.loaded);
  }
  MemoryStore broken;
  broken.broken = true;
  applyTheme("light");
  // A failing store must not stop the start: the step lets no exception out and keeps the current
  // theme.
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
  // Building the widget and adding it to a window is not enough. The stored theme is applied only
  // on showing.
  EXPECT_EQ(currentThemeName(), "light");
  window.show_all();
  pumpFor(50);
  EXPECT_EQ(currentThemeName(), "cyber");
  // Later showings leave the current theme alone.
  applyTheme("dark");
  // The store still holds "cyber", so applying it again on the second showing would be noticed.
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
  // Choosing the theme that is already set writes nothing more, so the count stays at one.
  applier.applyTheme("midnight");
  EXPECT_EQ(store.writes, 1);
  // What the hook writes is the plain name that loadTheme accepts, so the choice survives to the
  // next start.
  EXPECT_EQ(loadTheme(store), "midnight");
}

}  // namespace
}  // namespace sparkbench
