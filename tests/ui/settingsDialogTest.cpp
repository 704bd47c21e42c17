// The settings dialog on the real main window over a real SQLite file: what it shows, what each
// control stores (read back from the file after it is closed and opened again), the effect
// elsewhere in the workbench, the keyboard, and a whole session that is quit and started again.
#include <atk/atk.h>
#include <gdkmm/pixbuf.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "sessionSupport.hpp"
#include "support/tempDir.hpp"

namespace sparkbench {
namespace {

using testing::centreOf;
using testing::clickAt;
using testing::findButton;
using testing::openStorage;
using testing::pumpFor;
using testing::pumpUntil;
using testing::runXdotool;
using testing::Session;

// What the file holds under "circuit-simulator:settings", read through a connection of its own.
Json storedSettings(const std::filesystem::path& file) {
  // The text goes through openStorage, which records a test failure if the file can't be opened. A
  // null Json stands for both a failed open and a missing key. Parsing runs with exceptions off,
  // so malformed text gives a discarded value that fails the caller's comparison instead of
  // throwing.
  auto storage = openStorage(file);
  if (!storage) return nullptr;
  std::optional<std::string> text = storage->get(SETTINGS_KEY);
  return text ? Json::parse(*text, nullptr, false) : Json(nullptr);
}

// Both sides of a comparison end up as parsed Json, so key order and spacing in the stored text
// don't matter, only the fields and their values.
Json settingsJson(const Settings& settings) {
  return Json::parse(serializeSettings(settings));
}

// Turns channels from 0.0 to 1.0 into two hex digits each; alpha is left out. Adding 0.5 before
// the cast rounds to the nearest step: a channel of 23/255 may come back as 22.9999 after
// multiplying, which a plain cast would cut to 22 (16 in hex) instead of 23 (17).
std::string hex(const Gdk::RGBA& c) {
  // Exactly room for the hash sign, six digits and the terminating zero.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(c.get_red() * 255 + 0.5),
                static_cast<int>(c.get_green() * 255 + 0.5),
                static_cast<int>(c.get_blue() * 255 + 0.5));
  return text;
}

// Asks the style context for the colour the style sheet gives in the normal state, whatever state
// the widget is in at the moment. No pixel is read, so the widget need not have been redrawn yet.
std::string backgroundOf(Gtk::Widget& widget) {
  return hex(widget.get_style_context()->get_background_color(Gtk::STATE_FLAG_NORMAL));
}

// One pixel of the canvas's next frame, as 0xrrggbb.
std::uint32_t canvasPixel(CircuitCanvas& canvas, int x, int y) {
  // The widget is drawn into an image of its own, so the result doesn't depend on how far the
  // canvas is scrolled or on what covers it in the window.
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, CANVAS_WIDTH, CANVAS_HEIGHT);
  gtk_widget_draw(GTK_WIDGET(canvas.gobj()), Cairo::Context::create(surface)->cobj());
  // Cairo may still hold pending drawing; the pixel memory may be read directly only after a
  // flush.
  surface->flush();
  const auto* row =
      reinterpret_cast<const std::uint32_t*>(surface->get_data() + y * surface->get_stride());
  // FORMAT_RGB24 keeps each pixel in 32 bits with the top 8 unused, so they are masked off before
  // comparing with a colour such as 0x111111.
  return row[x] & 0xffffff;
}

// A pixel at (x, y) of a grid line, and one between the lines.
constexpr int GRID_X = 120;
// Together with ROW_Y this must miss the grid lines in both directions: the Dark case reads this
// pixel while the grid is still shown and expects the bare canvas colour.
constexpr int BETWEEN_X = 101;
constexpr int ROW_Y = 100;

// A widget without a name yields an empty string, because a std::string must not be built from a
// null pointer; the comparison then fails with a readable message.
std::string accessibleName(Gtk::Widget& widget) {
  const char* name = atk_object_get_name(gtk_widget_get_accessible(widget.gobj()));
  return name != nullptr ? name : "";
}

// GoogleTest builds a new fixture for each test, so each test has its own folder and storage file.
// The folder is a member and so outlives the sessions that a test body creates on it.
class SettingsDialogTest : public ::testing::Test {
 protected:
  // Call this before constructing a Session, which reads the storage as it starts. The temporary
  // connection is closed at the end of the statement, so it is gone by the time the session opens
  // the same file.
  void seed(const std::string& settingsText) {
    openStorage(file())->set(SETTINGS_KEY, settingsText);
  }
  // The path stays the same throughout a test, which lets a second Session pick up what the first
  // one left.
  std::filesystem::path file() const { return folder.path / "storage.sqlite3"; }

  testing::TempDir folder;
};

TEST_F(SettingsDialogTest, ShowsItsSectionsAndIgnoresClicksOnTheBackdrop) {
  Session session(file());
  SettingsDialog& dialog = session.openSettings();
  pumpFor(50);
  EXPECT_TRUE(session.toolbar().isDialogOpen(ToolbarDialog::Settings));
  EXPECT_EQ(dialog.get_allocated_width(), SETTINGS_PANEL_WIDTH);

  const std::vector<std::string> texts = testing::visibleTexts(dialog);
  const std::vector<std::string> expected = {"Settings",
                                             "Close",
                                             "Appearance",
                                             "Light",
                                             "Dark",
                                             "Midnight",
                                             "Cyber",
                                             "Simulation",
                                             "Show canvas grid",
                                             "Simulation speed",
                                             "Project defaults",
                                             "Confirm before delete",
                                             "Auto-save"};
  EXPECT_EQ(texts, expected);
  std::vector<std::string> speeds;
  Glib::RefPtr<Gtk::TreeModel> model = dialog.speedMenu().get_model();
  for (const Gtk::TreeRow& row : model->children()) {
    Glib::ustring text;
    row.get_value(0, text);
    speeds.push_back(text);
  }
  EXPECT_EQ(speeds, (std::vector<std::string>{"Slow", "Normal", "Fast"}));

  // Every control is named for assistive technology and can take the keyboard focus.
  const std::pair<Gtk::Widget*, const char*> controls[] = {
      {&dialog.closeButton(), "Close"},
      {dialog.themeButton("light"), "Light"},
      {dialog.themeButton("dark"), "Dark"},
      {dialog.themeButton("midnight"), "Midnight"},
      {dialog.themeButton("cyber"), "Cyber"},
      {&dialog.gridCheck(), "Show canvas grid"},
      {&dialog.speedMenu(), "Simulation speed"},
      {&dialog.confirmDeleteCheck(), "Confirm before delete"},
      {&dialog.autoSaveCheck(), "Auto-save"},
  };
  for (const auto& [widget, name] : controls) {
    SCOPED_TRACE(name);
    EXPECT_EQ(accessibleName(*widget), name);
  }

  // Clicks on the backdrop leave it open; the content under it takes none.
  Gtk::Widget& workbench = session.window->workbench();
  EXPECT_FALSE(session.toolbar().is_sensitive());
  clickAt(testing::onScreen(workbench, 20, workbench.get_allocated_height() - 20));
  clickAt(testing::onScreen(dialog, 8, 8));
  // Input arrives in the order it was sent: by the time the Close button is pressed, the clicks
  // above have been handled, and the dialog must still be there to be closed.
  std::optional<bool> openWhenClosePressed;
  sigc::connection watch = dialog.closeButton().signal_button_press_event().connect(
      [&](GdkEventButton*) {
        openWhenClosePressed = session.toolbar().isDialogOpen(ToolbarDialog::Settings);
        return false;
      },
      false);
  clickAt(centreOf(dialog.closeButton()));
  const bool closed =
      pumpUntil([&] { return !session.toolbar().isDialogOpen(ToolbarDialog::Settings); });
  watch.disconnect();
  ASSERT_TRUE(closed);
  EXPECT_EQ(openWhenClosePressed, std::optional<bool>(true));
  EXPECT_EQ(session.window->workbench().openCount(), 0u);
  EXPECT_TRUE(session.toolbar().is_sensitive());
  EXPECT_EQ(session.settings(), DEFAULT_SETTINGS);
}

// Each case runs on a fresh file in four steps: the effect must be absent, the control is worked,
// the effect must be present after closing, and the file must hold the defaults plus that one
// change.
TEST_F(SettingsDialogTest, EachControlStoresJustItsFieldAndTakesEffectAtOnce) {
  struct Case {
    const char* name;
    std::function<void(SettingsDialog&)> change;
    // Names just the field the control should alter. It is applied to DEFAULT_SETTINGS and the
    // whole result is compared, so a control that also touches another field fails.
    SettingsChange stored;
    // What the user sees of the setting elsewhere; false before the change, true after.
    std::function<bool(Session&)> effect;
  };
  const Case cases[] = {
      {"Dark", [](SettingsDialog& d) { d.themeButton("dark")->clicked(); },
       SettingsChange{.theme = "dark"},
       [](Session& s) {
         // Both parts must follow the theme: the toolbar through the style sheet and the canvas
         // through its own drawing.
         return backgroundOf(s.toolbar()) == "#171717" &&
                canvasPixel(s.canvas(), BETWEEN_X, ROW_Y) == 0x111111;
       }},
      {"Show canvas grid", [](SettingsDialog& d) { d.gridCheck().clicked(); },
       SettingsChange{.gridVisible = false},
       [](Session& s) { return canvasPixel(s.canvas(), GRID_X, ROW_Y) == 0xffffff; }},
      {"Simulation speed", [](SettingsDialog& d) { d.speedMenu().set_active_id("fast"); },
       SettingsChange{.simSpeed = "fast"},
       [](Session& s) { return s.canvas().simulationTimer().periodMs() == 50; }},
      {"Confirm before delete", [](SettingsDialog& d) { d.confirmDeleteCheck().clicked(); },
       SettingsChange{.confirmBeforeDelete = true},
       [](Session& s) {
         // Runs twice, so it must leave no component behind. With the setting off, the delete asks
         // nothing and the question list stays empty, giving false. With it on, one question is
         // recorded, the scripted answer refuses, and the component is still there, giving true.
         // The loop then removes it so that the size check of 1 holds on the next call.
         s.store->addComponent("battery", 200, 200);
         s.confirmation.questions.clear();
         s.confirmation.answer = false;
         s.toolbar().deleteButton().clicked();
         const bool asked =
             s.confirmation.questions == std::vector<std::string>{"Delete this component?"} &&
             s.store->getState().components->size() == 1;
         for (const ComponentPtr& part : *s.store->getState().components) {
           s.store->deleteComponent(part->id);
         }
         return asked;
       }},
      {"Auto-save", [](SettingsDialog& d) { d.autoSaveCheck().clicked(); },
       SettingsChange{.autoSaveEnabled = false},
       [](Session& s) { return findButton(s.toolbar(), "Save") != nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir caseFolder;
    const std::filesystem::path caseFile = caseFolder.path / "storage.sqlite3";
    const Settings expected = applySettingsChange(DEFAULT_SETTINGS, c.stored);
    {
      // The inner scope ends the session, and with it its storage connection, before the file is
      // read back below. What is compared is therefore what survives the program, not what it held
      // in memory.
      Session session(caseFile);
      // Guards against an effect that is true from the start, which would make the later check
      // prove nothing.
      EXPECT_FALSE(c.effect(session));
      SettingsDialog& dialog = session.openSettings();
      c.change(dialog);
      EXPECT_EQ(session.settings(), expected);
      session.toolbar().closeDialog(ToolbarDialog::Settings);
      EXPECT_TRUE(c.effect(session));
    }
    EXPECT_EQ(storedSettings(caseFile), settingsJson(expected));
  }
}

TEST_F(SettingsDialogTest, PressingTheHighlightedThemeAgainChangesNothing) {
  // Only the theme is stored; the other fields are expected to come up with their defaults, as the
  // comparison with DEFAULT_SETTINGS further down shows.
  seed(R"({"theme":"dark"})");
  Session session(file());
  SettingsDialog& dialog = session.openSettings();
  ASSERT_TRUE(dialog.themeButton("dark")->get_active());
  const std::string panel = backgroundOf(dialog);
  EXPECT_EQ(panel, "#171717");

  // A click on an active toggle would normally switch it off. The loop after it checks that Dark
  // stays lit and that no other theme button lights up.
  dialog.themeButton("dark")->clicked();
  for (std::string_view theme : THEMES) {
    SCOPED_TRACE(std::string(theme));
    EXPECT_EQ(dialog.themeButton(theme)->get_active(), theme == "dark");
  }
  EXPECT_EQ(backgroundOf(dialog), panel);
  EXPECT_EQ(currentThemeName(), "dark");
  Settings dark = DEFAULT_SETTINGS;
  dark.theme = "dark";
  EXPECT_EQ(session.settings(), dark);
  // The session is still running here, so the second connection sees only what has already been
  // committed to the file.
  EXPECT_EQ(storedSettings(file()), settingsJson(dark));
}

TEST_F(SettingsDialogTest, ShowsTheStoredChoicesAndNoneForValuesItDoesNotOffer) {
  struct Case {
    const char* name;
    const char* stored;  // nothing stored when null
    // An empty string means that no theme button is lit, since it equals none of the names in
    // THEMES.
    const char* highlighted;
    bool grid;
    const char* speed;  // the menu's selected entry, "" for none
    bool confirm;
    bool autoSave;
  };
  // The last row separates two cases: fields that are missing fall back to their defaults (grid
  // on, no confirmation, auto-save on), while unknown values such as "neon" and "warp" are not
  // replaced by a default and leave nothing selected.
  const Case cases[] = {
      {"nothing stored", nullptr, "light", true, "normal", false, true},
      {"every field set",
       R"({"theme":"cyber","gridVisible":false,"simSpeed":"slow","confirmBeforeDelete":true,)"
       R"("autoSaveEnabled":false})",
       "cyber", false, "slow", true, false},
      {"values the dialog does not offer", R"({"theme":"neon","simSpeed":"warp"})", "", true, "",
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir caseFolder;
    const std::filesystem::path caseFile = caseFolder.path / "storage.sqlite3";
    if (c.stored != nullptr) openStorage(caseFile)->set(SETTINGS_KEY, c.stored);
    Session session(caseFile);
    SettingsDialog& dialog = session.openSettings();
    for (std::string_view theme : THEMES) {
      EXPECT_EQ(dialog.themeButton(theme)->get_active(), theme == c.highlighted) << theme;
    }
    EXPECT_EQ(dialog.gridCheck().get_active(), c.grid);
    EXPECT_EQ(dialog.speedMenu().get_active_id(), c.speed);
    EXPECT_EQ(dialog.confirmDeleteCheck().get_active(), c.confirm);
    EXPECT_EQ(dialog.autoSaveCheck().get_active(), c.autoSave);
  }
}

TEST_F(SettingsDialogTest, ReopeningTheDialogShowsWhatWasChosen) {
  Session session(file());
  SettingsDialog& first = session.openSettings();
  first.themeButton("midnight")->clicked();
  first.speedMenu().set_active_id("slow");
  first.autoSaveCheck().clicked();
  session.toolbar().closeDialog(ToolbarDialog::Settings);
  // The old dialog must be gone before opening again, or openSettings could find it and return it.
  // From here on the reference named first must not be used.
  ASSERT_TRUE(pumpUntil([&] { return session.dialog() == nullptr; }));

  SettingsDialog& again = session.openSettings();
  EXPECT_TRUE(again.themeButton("midnight")->get_active());
  EXPECT_FALSE(again.themeButton("light")->get_active());
  EXPECT_EQ(again.speedMenu().get_active_id(), "slow");
  EXPECT_FALSE(again.autoSaveCheck().get_active());
  // The grid was not touched, so it still shows its default; the other checks cover the three
  // controls that were changed.
  EXPECT_TRUE(again.gridCheck().get_active());
}

TEST_F(SettingsDialogTest, EveryControlIsReachedAndWorkedWithTheKeyboard) {
  Session session(file());
  SettingsDialog& dialog = session.openSettings();
  // The keys go to the window under the pointer.
  runXdotool({"mousemove", std::to_string(centreOf(dialog).x), std::to_string(centreOf(dialog).y)});
  pumpFor(50);
  // Names the focused control. In the speed menu the focus sits on a widget inside the combo box,
  // so it is recognised by its ancestor; the others are buttons known by their label. No focus, or
  // a focus that isn't a button, gives an empty string.
  auto focused = [&]() -> std::string {
    Gtk::Widget* focus = session.window->get_focus();
    if (focus != nullptr && focus->is_ancestor(dialog.speedMenu())) return "Simulation speed";
    auto* button = dynamic_cast<Gtk::Button*>(focus);
    return button != nullptr ? button->get_label() : "";
  };
  // The focus starts inside the dialog and Tab walks every control, then comes round again.
  std::vector<std::string> order = {focused()};
  // There are nine controls, so the ninth Tab must arrive at Close again and the list holds ten
  // entries.
  for (int i = 0; i < 9; ++i) {
    runXdotool({"key", "Tab"});
    pumpFor(30);
    order.push_back(focused());
  }
  const std::vector<std::string> expected = {"Close",
                                             "Light",
                                             "Dark",
                                             "Midnight",
                                             "Cyber",
                                             "Show canvas grid",
                                             "Simulation speed",
                                             "Confirm before delete",
                                             "Auto-save",
                                             "Close"};
  EXPECT_EQ(order, expected);

  // From Close: Dark with Space, the grid, the next speed with Down, and the two defaults.
  runXdotool({"key", "Tab", "Tab", "space", "Tab", "Tab", "Tab", "space", "Tab", "Down", "Tab",
              "space", "Tab", "space"});
  // Traced from Close: two Tabs reach Dark, three more pass Midnight and Cyber to the grid, one
  // reaches the menu where Down goes from Normal to Fast, and one each reaches the two last
  // checks. Each of the five values set here differs from its default, so a key that is lost shows
  // up.
  Settings expectedSettings;
  expectedSettings.theme = "dark";
  expectedSettings.gridVisible = false;
  expectedSettings.simSpeed = "fast";
  expectedSettings.confirmBeforeDelete = true;
  expectedSettings.autoSaveEnabled = false;
  EXPECT_TRUE(pumpUntil([&] { return session.settings() == expectedSettings; }, 10000));
  // Repeats the awaited condition so that a timeout reports the two settings and not merely false.
  EXPECT_EQ(session.settings(), expectedSettings);
  EXPECT_TRUE(session.toolbar().isDialogOpen(ToolbarDialog::Settings));
}

// A learner picks Dark, unticks the grid and chooses Fast with the mouse, quits, and starts
// again: the program comes up dark, without the grid, and ticking fast.
TEST_F(SettingsDialogTest, ChoicesMadeWithTheMouseHoldAfterTheProgramStartsAgain) {
  {
    // Leaving this scope quits the program: the window goes, the theme is put back to light and
    // the storage is closed. The second session can learn the choices only from the file.
    Session session(file());
    clickAt(centreOf(*session.toolbar().dialogButton(ToolbarDialog::Settings)));
    ASSERT_TRUE(pumpUntil([&] { return session.dialog() != nullptr; }));
    SettingsDialog& dialog = *session.dialog();
    pumpFor(50);
    clickAt(centreOf(*dialog.themeButton("dark")));
    clickAt(
        testing::onScreen(dialog.gridCheck(), 8, dialog.gridCheck().get_allocated_height() / 2));
    // The menu opens with the current entry under the pointer; the next one is Fast.
    clickAt(centreOf(dialog.speedMenu()));
    // The popup must be up before the keys are sent, otherwise they would go to the dialog instead
    // of the menu.
    pumpFor(200);
    runXdotool({"key", "Down", "Return"});
    ASSERT_TRUE(pumpUntil([&] { return session.settings().simSpeed == "fast"; }, 10000));
    clickAt(centreOf(dialog.closeButton()));
    ASSERT_TRUE(pumpUntil([&] { return session.dialog() == nullptr; }));
    EXPECT_EQ(session.settings().theme, "dark");
    EXPECT_FALSE(session.settings().gridVisible);
  }

  Session again(file());
  // The first session's destructor had set the process back to light, so a dark theme here must
  // come from the stored setting.
  EXPECT_EQ(currentThemeName(), "dark");
  EXPECT_EQ(again.canvas().simulationTimer().periodMs(), 50);
  // The pixels below are taken from the window itself, so the first frames need time to be drawn.
  pumpFor(300);
  // What is on the screen: the dark toolbar, and a dark canvas without grid lines.
  // Above the toolbar's buttons, in its padding.
  Glib::RefPtr<Gdk::Pixbuf> toolbar = Gdk::Pixbuf::create(again.window->get_window(), 640, 2, 1, 1);
  ASSERT_TRUE(toolbar);
  const guint8* t = toolbar->get_pixels();
  EXPECT_EQ((t[0] << 16) | (t[1] << 8) | t[2], 0x171717);
  // The canvas may be wider than its area on a small screen: the row up to the area's edge.
  int left = 0;
  int top = 0;
  // Gives the window position of the canvas's left edge at ROW_Y, because the pixels are read in
  // window coordinates.
  again.canvas().translate_coordinates(*again.window, 0, ROW_Y, left, top);
  Gtk::Widget& area = again.window->workbench().canvasArea();
  int right = 0;
  int ignored = 0;
  area.translate_coordinates(*again.window, area.get_allocated_width(), 0, right, ignored);
  // With left at 200 and right at 1000, for example, 780 pixels are scanned, unless the canvas
  // itself is narrower.
  const int width = std::min(CANVAS_WIDTH, right - left - 20);  // not the vertical scroll bar
  // A very short row could miss the grid lines altogether; more than 400 pixels is sure to take in
  // the column at GRID_X.
  ASSERT_GT(width, 400);
  Glib::RefPtr<Gdk::Pixbuf> row =
      Gdk::Pixbuf::create(again.window->get_window(), left, top, width, 1);
  ASSERT_TRUE(row);
  const guint8* p = row->get_pixels();
  // Collects each column that differs, so a failure lists where the stray pixels are; grid lines
  // would show up as several positions.
  std::vector<int> notCanvas;
  for (int x = 0; x < width; ++x) {
    // A pixbuf may have three or four bytes per pixel, so the step comes from the channel count.
    // With a single row, no row stride is needed.
    const guint8* px = p + x * row->get_n_channels();
    if (((px[0] << 16) | (px[1] << 8) | px[2]) != 0x111111) notCanvas.push_back(x);
  }
  EXPECT_EQ(notCanvas, std::vector<int>{});
}

}  // namespace
}  // namespace sparkbench
