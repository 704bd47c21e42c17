// The circuit tab strip on the real workbench, driven with real pointer and key events where
// the user's gesture matters (click, double-click, hover, typing): adding, switching, renaming
// and deleting circuits, and what the strip shows before the projects are loaded.
#include <atk/atk.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "layoutTestSupport.hpp"
#include "ui/workbenchLayout.hpp"

namespace sparkbench {
namespace {

using testing::centreOf;
using testing::clickAt;
using testing::pumpFor;
using testing::pumpUntil;
using testing::runXdotool;

std::string accessibleName(Gtk::Widget& widget) {
  const char* name = atk_object_get_name(gtk_widget_get_accessible(widget.gobj()));
  return name != nullptr ? name : "";
}

int doubleClickTime() {
  int ms = 400;
  g_object_get(gtk_settings_get_default(), "gtk-double-click-time", &ms, nullptr);
  return ms;
}

SettingsChange confirmBeforeDelete(bool on) {
  SettingsChange change;
  change.confirmBeforeDelete = on;
  return change;
}

class CircuitTabsTest : public ::testing::Test, public testing::WorkbenchFixture {
 protected:
  CircuitTabsTest() {
    window.set_default_size(1280, 800);
    window.add(layout);
    window.show_all();
    EXPECT_TRUE(pumpUntil([&] { return strip().get_mapped() && window.get_mapped(); }));
    pumpFor(50);
  }

  CircuitTabStrip& strip() { return layout.tabStrip(); }
  const Project& project() const {
    return *findProject(store.getState().projects, *store.getState().activeProjectId);
  }
  std::vector<std::string> circuitNames() const {
    std::vector<std::string> names;
    for (const ProjectCircuit& circuit : project().circuits) names.push_back(circuit.name);
    return names;
  }
  std::vector<std::string> tabTexts() {
    std::vector<std::string> texts;
    for (CircuitTab* tab : strip().tabs()) texts.push_back(tab->nameLabel().get_text());
    return texts;
  }
  std::string activeName() const {
    for (const ProjectCircuit& circuit : project().circuits) {
      if (circuit.id == store.getState().activeCircuitId) return circuit.name;
    }
    return "";
  }
  CircuitTab& tab(std::size_t index) { return *strip().tabs().at(index); }
  bool activeLooking(CircuitTab& t) {
    return t.get_child()->get_style_context()->has_class("active");
  }
  // Lets the pointer rest where it is, so that the tabs see their crossing events.
  void settle() { pumpFor(100); }
  // A single click: the next one is far enough away not to make it a double-click.
  void clickOnce(Gtk::Widget& widget) {
    clickAt(centreOf(widget));
    pumpFor(doubleClickTime() + 100);
  }

  Gtk::Window window;
  WorkbenchLayout layout{store, services, {}};
};

TEST_F(CircuitTabsTest, AddingAndSwitchingWithTheMouse) {
  ASSERT_EQ(tabTexts(), (std::vector<std::string>{"Circuit 1"}));
  EXPECT_TRUE(activeLooking(tab(0)));
  // A project's only circuit offers no "×".
  EXPECT_FALSE(tab(0).deleteButton().get_visible());
  EXPECT_EQ(accessibleName(strip().addButton()), "Add circuit");

  clickAt(centreOf(strip().addButton()));
  ASSERT_TRUE(pumpUntil([&] { return strip().tabs().size() == 2; }));
  EXPECT_EQ(tabTexts(), (std::vector<std::string>{"Circuit 1", "Circuit 2"}));
  EXPECT_EQ(activeName(), "Circuit 2");
  EXPECT_TRUE(activeLooking(tab(1)));
  EXPECT_FALSE(activeLooking(tab(0)));

  // Both tabs now have a "×", shown only while the pointer is over its tab.
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(tab(i).deleteButton().get_visible());
    EXPECT_EQ(accessibleName(tab(i).deleteButton()), "Delete " + tabTexts()[i]);
  }
  runXdotool({"mousemove", std::to_string(centreOf(tab(0)).x), std::to_string(centreOf(tab(0)).y)});
  ASSERT_TRUE(pumpUntil([&] { return tab(0).deleteShown(); }, 5000));
  EXPECT_FALSE(tab(1).deleteShown());
  EXPECT_EQ(tab(0).deleteButton().get_opacity(), 1.0);
  EXPECT_EQ(tab(1).deleteButton().get_opacity(), 0.0);
  // Moving onto the "×" itself keeps it shown.
  runXdotool({"mousemove", std::to_string(centreOf(tab(0).deleteButton()).x),
              std::to_string(centreOf(tab(0).deleteButton()).y)});
  settle();
  EXPECT_TRUE(tab(0).deleteShown());
  runXdotool({"mousemove", std::to_string(centreOf(tab(1)).x), std::to_string(centreOf(tab(1)).y)});
  ASSERT_TRUE(pumpUntil([&] { return tab(1).deleteShown(); }, 5000));
  EXPECT_FALSE(tab(0).deleteShown());

  // A click opens the circuit; a click on the active tab changes nothing.
  store.addComponent("battery", 200, 200);  // on Circuit 2
  clickOnce(tab(0).nameButton());
  ASSERT_TRUE(pumpUntil([&] { return activeName() == "Circuit 1"; }));
  EXPECT_TRUE(store.getState().components->empty());
  EXPECT_TRUE(activeLooking(tab(0)));
  const CircuitState before = store.getState();
  clickOnce(tab(0).nameButton());
  EXPECT_EQ(store.getState().projects, before.projects);
  EXPECT_FALSE(tab(0).renaming());
  clickOnce(tab(1).nameButton());
  ASSERT_TRUE(pumpUntil([&] { return activeName() == "Circuit 2"; }));
  EXPECT_EQ(store.getState().components->size(), 1u);
}

TEST_F(CircuitTabsTest, NewCircuitsAreNamedAfterTheCountAndNamesMayRepeat) {
  strip().addButton().clicked();
  strip().addButton().clicked();
  ASSERT_EQ(circuitNames(), (std::vector<std::string>{"Circuit 1", "Circuit 2", "Circuit 3"}));
  tab(1).deleteButton().clicked();
  ASSERT_EQ(circuitNames(), (std::vector<std::string>{"Circuit 1", "Circuit 3"}));
  strip().addButton().clicked();
  EXPECT_EQ(circuitNames(), (std::vector<std::string>{"Circuit 1", "Circuit 3", "Circuit 3"}));
  EXPECT_EQ(tabTexts(), circuitNames());
  EXPECT_EQ(store.getState().activeCircuitId, project().circuits.back().id);
}

TEST_F(CircuitTabsTest, DoubleClickRenamesWithTheTrimmedTextAndBlankKeepsTheName) {
  struct Case {
    const char* name;
    const char* typed;
    const char* expected;
  };
  const Case cases[] = {
      {"spaces around are trimmed", "  Power supply  ", "Power supply"},
      {"three spaces keep the old name", "   ", "Circuit 1"},
      {"an emptied field keeps the old name", "", "Circuit 1"},
  };
  strip().addButton().clicked();  // Circuit 2 is active, Circuit 1 is not
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.renameCircuit(project().circuits[0].id, "Circuit 1");
    store.switchCircuit(project().circuits[1].id);
    // Far enough from the last double-click that the next one is not taken for a triple.
    pumpFor(2 * doubleClickTime() + 100);
    // Double-clicking an inactive tab opens it and starts renaming it.
    const testing::ScreenPoint at = centreOf(tab(0).nameButton());
    runXdotool({"mousemove", std::to_string(at.x), std::to_string(at.y), "sleep", "0.05", "click",
                "--repeat", "2", "--delay", "80", "1"});
    ASSERT_TRUE(pumpUntil([&] { return tab(0).renaming(); }, 10000));
    EXPECT_EQ(activeName(), "Circuit 1");
    RenameField& field = tab(0).renameField();
    EXPECT_TRUE(field.has_focus());
    EXPECT_EQ(field.get_text(), "Circuit 1");
    EXPECT_FALSE(tab(0).nameButton().get_visible());
    EXPECT_EQ(field.get_allocated_width(), TAB_RENAME_FIELD_WIDTH);
    // The whole name is selected, so typing replaces it; BackSpace empties the field.
    runXdotool({"key", "BackSpace"});
    if (*c.typed != '\0') runXdotool({"type", "--delay", "20", c.typed});
    runXdotool({"key", "Return"});
    ASSERT_TRUE(pumpUntil([&] { return !tab(0).renaming(); }, 10000));
    EXPECT_EQ(project().circuits[0].name, c.expected);
    EXPECT_EQ(tab(0).nameLabel().get_text(), c.expected);
    EXPECT_TRUE(tab(0).nameButton().get_visible());
    EXPECT_FALSE(field.get_visible());
  }
  // The new name is in storage.
  EXPECT_NE(platform.storage.values[PROJECTS_KEY].find("\"Circuit 1\""), std::string::npos);
}

TEST_F(CircuitTabsTest, LosingTheFocusEndsARenameAndOnlyOneTabRenamesAtATime) {
  strip().addButton().clicked();
  tab(0).beginRename();
  pumpFor(20);
  tab(0).renameField().set_text("First");
  // Starting on the second tab takes the focus from the first, which keeps its text.
  tab(1).beginRename();
  pumpFor(20);
  EXPECT_FALSE(tab(0).renaming());
  EXPECT_TRUE(tab(1).renaming());
  EXPECT_EQ(circuitNames()[0], "First");
  // Clicking elsewhere ends the rename just as Enter does.
  tab(1).renameField().set_text("Second");
  clickAt(centreOf(layout.inspector()));
  ASSERT_TRUE(pumpUntil([&] { return !tab(1).renaming(); }, 10000));
  EXPECT_EQ(circuitNames(), (std::vector<std::string>{"First", "Second"}));
}

TEST_F(CircuitTabsTest, DeleteAsksFirstWhenTheSettingsSaySo) {
  struct Case {
    const char* name;
    bool confirm;
    bool answer;
    bool deleted;
  };
  const Case cases[] = {
      {"no confirmation wanted: at once", false, false, true},
      {"confirmed with OK", true, true, true},
      {"cancelled: nothing changes", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    while (project().circuits.size() > 1) store.deleteCircuit(project().circuits.back().id);
    strip().addButton().clicked();
    store.renameCircuit(project().circuits[1].id, "Motor \"A\"");
    store.updateSettings(confirmBeforeDelete(c.confirm));
    confirmation.questions.clear();
    confirmation.answer = c.answer;
    const ProjectList before = store.getState().projects;

    tab(1).deleteButton().clicked();
    if (c.confirm) {
      EXPECT_EQ(confirmation.questions,
                (std::vector<std::string>{"Delete circuit \"Motor \"A\"\"?"}));
    } else {
      EXPECT_TRUE(confirmation.questions.empty());
    }
    if (c.deleted) {
      EXPECT_EQ(circuitNames(), (std::vector<std::string>{"Circuit 1"}));
      EXPECT_EQ(tabTexts(), circuitNames());
      // The last circuit left has no "×".
      EXPECT_FALSE(tab(0).deleteButton().get_visible());
    } else {
      EXPECT_EQ(store.getState().projects, before);
      EXPECT_EQ(tabTexts(), (std::vector<std::string>{"Circuit 1", "Motor \"A\""}));
    }
  }
}

TEST_F(CircuitTabsTest, LongNamesAreCutAtEightRem) {
  strip().addButton().clicked();
  const std::string longName = "A circuit with a very long name indeed, far too long for a tab";
  store.renameCircuit(project().circuits[0].id, longName);
  ASSERT_TRUE(pumpUntil([&] { return tab(0).nameButton().get_allocated_width() > 1; }));
  pumpFor(50);
  EXPECT_LE(tab(0).nameButton().get_allocated_width(), TAB_NAME_MAX_WIDTH);
  EXPECT_TRUE(tab(0).nameLabel().get_layout()->is_ellipsized());
  EXPECT_EQ(tab(0).nameLabel().get_text(), longName);
  EXPECT_FALSE(tab(1).nameLabel().get_layout()->is_ellipsized());
  // Assistive technology hears the whole name.
  EXPECT_EQ(accessibleName(tab(0).nameButton()), longName);
  EXPECT_EQ(accessibleName(tab(0).deleteButton()), "Delete " + longName);
}

TEST(CircuitTabStripBeforeLoading, ShowsNothingUntilTheProjectsAreLoaded) {
  testing::FakePlatform platform;
  CircuitStore store(platform.platform());
  testing::ScriptedConfirmation confirmation;
  Gtk::Window window;
  CircuitTabStrip strip(store, confirmation);
  window.add(strip);
  window.show_all();
  testing::pumpEvents();
  EXPECT_FALSE(strip.get_visible());
  EXPECT_TRUE(strip.tabs().empty());
  strip.addButton().clicked();  // does nothing without an active project
  EXPECT_TRUE(store.getState().projects->empty());

  store.initProjects();
  EXPECT_TRUE(strip.get_visible());
  ASSERT_EQ(strip.tabs().size(), 1u);
  EXPECT_EQ(strip.tabs()[0]->nameLabel().get_text(), "Circuit 1");
  // "+" comes after the tabs.
  std::vector<Gtk::Widget*> children = strip.get_children();
  EXPECT_EQ(children.back(), &strip.addButton());
}

}  // namespace
}  // namespace sparkbench
