// The workbench without a mouse, on the real main window with real key presses (xdotool): a
// lesson's circuit placed, moved and wired with the keys alone, Escape on every dialog and on a
// wire being drawn, and Tab leaving the canvas after its last part.
#include <gtest/gtest.h>

#include "learn/course/lessonChecks.hpp"
#include "lib/records/catalogue.hpp"
#include "sessionSupport.hpp"
#include "support/tempDir.hpp"

namespace sparkbench {
namespace {

using testing::pumpFor;
using testing::pumpUntil;
using testing::runXdotool;
using testing::Session;

class KeyboardTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return folder.path / "storage.sqlite3"; }

  static void keys(std::vector<std::string> names) {
    std::vector<std::string> argv = {"key", "--delay", "30"};
    argv.insert(argv.end(), names.begin(), names.end());
    runXdotool(argv);
    pumpFor(30);
  }
  static std::vector<std::string> repeat(const std::string& key, int times) {
    return std::vector<std::string>(static_cast<std::size_t>(times), key);
  }

  testing::TempDir folder;
};

const Component* partOfType(const CircuitState& state, const std::string& type) {
  for (const ComponentPtr& c : *state.components) {
    if (c->type == type) return c.get();
  }
  return nullptr;
}

int tileIndex(const std::string& type) {
  int index = 0;
  for (const auto& category : COMPONENT_CATEGORIES) {
    for (const std::string& t : category.types) {
      if (t == type) return index;
      ++index;
    }
  }
  return -1;
}

TEST_F(KeyboardTest, TheFirstLessonIsBuiltAndWiredWithTheKeysAlone) {
  Session session(file());
  WorkbenchLayout& workbench = session.window->workbench();
  CircuitStore& store = *session.store;
  auto focus = [&] { return session.window->get_focus(); };

  // F6 reaches the palette, where Enter places the focused tile's part in the middle of the
  // canvas, selected, and hands the focus to the canvas.
  keys({"F6"});
  ASSERT_EQ(focus(), workbench.palette().tile("battery"));
  keys({"Return"});
  const Component* battery = partOfType(store.getState(), "battery");
  ASSERT_NE(battery, nullptr);
  EXPECT_EQ(store.getState().selectedId, battery->id);
  EXPECT_EQ(focus(), &session.canvas());
  const double startX = battery->x;
  keys(repeat("Left", 3));
  EXPECT_EQ(partOfType(store.getState(), "battery")->x, startX - 3 * GRID_SIZE);

  // Back in the palette (at the tile used last), Tab walks to the resistor and the LED; each
  // lands on a free spot by the middle, not on the part before it.
  keys({"shift+F6"});
  ASSERT_EQ(focus(), workbench.palette().tile("battery"));
  keys(repeat("Tab", tileIndex("resistor") - tileIndex("battery")));
  ASSERT_EQ(focus(), workbench.palette().tile("resistor"));
  keys({"Return", "Up", "Up"});
  keys({"shift+F6"});
  keys(repeat("Tab", tileIndex("led") - tileIndex("resistor")));
  ASSERT_EQ(focus(), workbench.palette().tile("led"));
  keys({"Return", "Right", "Right", "Right"});
  ASSERT_EQ(store.getState().components->size(), 3u);
  for (const ComponentPtr& a : *store.getState().components) {
    for (const ComponentPtr& b : *store.getState().components) {
      if (a == b) continue;
      EXPECT_FALSE(a->x == b->x && a->y == b->y) << a->type << " on " << b->type;
    }
  }

  // Shift+Tab walks the selection back to the battery; W, the arrows and Enter pick each end:
  // battery + to the resistor, the resistor to the LED's
  // anode (its terminal 0), its cathode to battery -.
  keys({"shift+Tab", "shift+Tab"});
  ASSERT_EQ(store.getState().selectedId, partOfType(store.getState(), "battery")->id);
  keys({"w", "Right", "Return", "Return"});
  keys({"Tab", "w", "Right", "Return", "Return"});
  keys({"Tab", "w", "Right", "Return", "Return"});
  const CircuitState& state = store.getState();
  ASSERT_EQ(state.wires->size(), 3u);

  const Circuit circuit{state.components, state.wires};
  const LessonCheck* lesson = findLessonCheck("basics", "light-an-led");
  ASSERT_NE(lesson, nullptr);
  const ChallengeResult verdict = verifyLesson(*lesson, circuit);
  for (const CheckResult& check : verdict.checkResults) {
    EXPECT_TRUE(check.passed) << check.check.description;
  }
  EXPECT_TRUE(verdict.passed);

  // R rotates, Delete deletes (asking first when the setting says so), Ctrl+Z undoes it.
  keys({"r"});
  EXPECT_EQ(partOfType(store.getState(), "led")->rotation, 90);
  keys({"Delete"});
  EXPECT_EQ(partOfType(store.getState(), "led"), nullptr);
  keys({"ctrl+z"});
  EXPECT_NE(partOfType(store.getState(), "led"), nullptr);
}

TEST_F(KeyboardTest, EscapeCancelsAWireAndTabLeavesTheCanvasAfterTheLastPart) {
  Session session(file());
  WorkbenchLayout& workbench = session.window->workbench();
  CircuitStore& store = *session.store;
  store.addComponent("battery", 200, 200);
  store.addComponent("resistor", 400, 200);
  session.canvas().grab_focus();
  pumpFor(30);

  // A wire made with the keys and one started with the mouse both end with Escape.
  keys({"w", "Return", "Escape", "Return"});
  EXPECT_FALSE(workbench.canvasKeyboard().wire().has_value());
  EXPECT_TRUE(store.getState().wires->empty());
  const Terminal& start = (*store.getState().components)[0]->terminals[0];
  testing::clickAt(
      testing::onScreen(session.canvas(), static_cast<int>(start.x), static_cast<int>(start.y)));
  ASSERT_TRUE(pumpUntil([&] { return session.canvas().pendingWire().has_value(); }));
  keys({"Escape"});
  EXPECT_FALSE(session.canvas().pendingWire().has_value());

  // The resistor is the last part: Tab from it clears the selection and moves the focus on.
  store.selectComponent((*store.getState().components)[1]->id);
  session.canvas().grab_focus();
  pumpFor(30);
  keys({"Tab"});
  EXPECT_FALSE(store.getState().selectedId.has_value());
  EXPECT_NE(session.window->get_focus(), &session.canvas());
}

TEST_F(KeyboardTest, EscapeClosesEveryDialogAndGivesTheFocusBackToItsButton) {
  Session session(file());
  Toolbar& toolbar = session.toolbar();
  for (std::size_t i = 0; i < TOOLBAR_DIALOG_COUNT; ++i) {
    const auto dialog = static_cast<ToolbarDialog>(i);
    Gtk::Button* button = toolbar.dialogButton(dialog);
    ASSERT_NE(button, nullptr);
    SCOPED_TRACE(button->get_label());
    button->grab_focus();
    keys({"Return"});
    ASSERT_TRUE(pumpUntil([&] { return toolbar.isDialogOpen(dialog); }));
    keys({"Escape"});
    ASSERT_TRUE(pumpUntil([&] { return !toolbar.isDialogOpen(dialog); }));
    EXPECT_EQ(session.window->workbench().openCount(), 0u);
    EXPECT_EQ(session.window->get_focus(), button);
  }
}

}  // namespace
}  // namespace sparkbench
