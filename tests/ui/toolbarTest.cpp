// The toolbar on real widgets: enabled states, delete with and without confirmation, the Save
// button and its note, and dialog buttons.
#include <gdkmm/cursor.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include "layoutTestSupport.hpp"
#include "lib/records/catalogue.hpp"
#include "ui/workbenchLayout.hpp"

namespace sparkbench {
namespace {

using testing::findButton;

// Fills in a single field and leaves the others as SettingsChange sets them by default, so a test
// can switch this one setting through store.updateSettings.
SettingsChange confirmBeforeDelete(bool on) {
  SettingsChange change;
  change.confirmBeforeDelete = on;
  return change;
}

SettingsChange autoSave(bool on) {
  SettingsChange change;
  change.autoSaveEnabled = on;
  return change;
}
using testing::pumpEvents;

// The store and services come from WorkbenchFixture. Bases are built before members, so both exist
// by the time layout is initialised with them, and both outlive it on the way down.
class ToolbarTest : public ::testing::Test, public testing::WorkbenchFixture {
 protected:
  // The toolbar has to be shown in a real window and its events handled before a test runs,
  // because a button has no event window to ask for a cursor until it is realized.
  ToolbarTest() {
    window.set_default_size(1280, 800);
    window.add(layout);
    window.show_all();
    pumpEvents();
  }

  Toolbar& toolbar() { return layout.toolbar(); }
  // Reads the state afresh on each call, so a count taken after a click includes what the click
  // did.
  std::size_t componentCount() const { return store.getState().components->size(); }

  // Declared before layout and so destroyed after it: the window is still there when the layout
  // inside it goes away.
  Gtk::Window window;
  WorkbenchLayout layout{store, services, {}};
};

TEST_F(ToolbarTest, StartsWithEditingButtonsDisabledAndNoSaveButton) {
  EXPECT_FALSE(toolbar().rotateButton().is_sensitive());
  EXPECT_FALSE(toolbar().deleteButton().is_sensitive());
  EXPECT_FALSE(toolbar().undoButton().is_sensitive());
  EXPECT_FALSE(toolbar().redoButton().is_sensitive());
  // The fixture's show_all() has already run, so this also checks that the button stays hidden
  // through it.
  EXPECT_FALSE(toolbar().saveButton().get_visible());
  EXPECT_EQ(findButton(toolbar(), "Save"), nullptr);
  EXPECT_NE(testing::findLabel(toolbar(), "Sparkbench"), nullptr);

  // A disabled button shows the "not allowed" pointer; an enabled one the ordinary pointer.
  Glib::RefPtr<Gdk::Window> rotateWindow = toolbar().rotateButton().get_event_window();
  // These two are assertions, not expectations, because the next line would otherwise follow a
  // null pointer.
  ASSERT_TRUE(rotateWindow);
  ASSERT_TRUE(rotateWindow->get_cursor());
  // This type only says that the cursor is not one of GDK's numbered stock shapes; it does not
  // tell which picture is shown.
  EXPECT_EQ(rotateWindow->get_cursor()->get_cursor_type(), Gdk::CURSOR_IS_PIXMAP);
  store.addComponent("battery", 200, 200);
  // Adding a part also selects it, which enables Rotate. No cursor of its own means that the
  // window uses its parent's. No events are pumped in between, so the change has to happen within
  // addComponent.
  EXPECT_FALSE(rotateWindow->get_cursor());
}

TEST_F(ToolbarTest, EnabledStatesFollowSelectionAndHistory) {
  std::string id = store.addComponent("battery", 200, 200);
  EXPECT_TRUE(toolbar().rotateButton().is_sensitive());
  EXPECT_TRUE(toolbar().deleteButton().is_sensitive());
  EXPECT_TRUE(toolbar().undoButton().is_sensitive());
  EXPECT_FALSE(toolbar().redoButton().is_sensitive());

  toolbar().rotateButton().clicked();
  EXPECT_EQ((*store.getState().components)[0]->rotation, 90);

  store.selectComponent(std::nullopt);
  EXPECT_FALSE(toolbar().rotateButton().is_sensitive());
  EXPECT_FALSE(toolbar().deleteButton().is_sensitive());

  // Two steps are undone, the rotation and then the addition. Clearing the selection is not a step
  // of its own, or the part would still be there after two clicks.
  toolbar().undoButton().clicked();
  toolbar().undoButton().clicked();
  EXPECT_EQ(componentCount(), 0u);
  EXPECT_FALSE(toolbar().undoButton().is_sensitive());
  EXPECT_TRUE(toolbar().redoButton().is_sensitive());
  // One redo brings back the addition alone, and the part returns under its old id.
  toolbar().redoButton().clicked();
  EXPECT_EQ(componentCount(), 1u);
  EXPECT_EQ((*store.getState().components)[0]->id, id);
}

TEST_F(ToolbarTest, DeleteAsksOnlyWhenConfirmationIsWanted) {
  // `questions` is how often the user should be asked, and `remaining` is how many of the one part
  // just added should survive.
  struct Case {
    const char* name;
    bool confirmBeforeDelete;
    bool answer;
    std::size_t questions;
    std::size_t remaining;
  };
  const Case cases[] = {
      {"no confirmation wanted", false, false, 0, 0},
      {"confirmed with OK", true, true, 1, 0},
      {"cancelled", true, false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The store is shared by all rows, so each row sets the setting again instead of relying on
    // the row before.
    store.updateSettings(confirmBeforeDelete(c.confirmBeforeDelete));
    store.addComponent("resistor", 400, 200);
    confirmation.questions.clear();
    confirmation.answer = c.answer;
    const std::size_t before = componentCount();

    toolbar().deleteButton().clicked();

    ASSERT_EQ(confirmation.questions.size(), c.questions);
    if (c.questions > 0) {
      EXPECT_EQ(confirmation.questions[0], "Delete this component?");
    }
    // `before` includes the new part. With one part, a confirmed delete gives 1 - 1 + 0 = 0 and a
    // cancelled one 1 - 1 + 1 = 1.
    EXPECT_EQ(componentCount(), before - 1 + c.remaining);
    // Deleting clears the selection, while cancelling leaves the part selected.
    EXPECT_EQ(store.getState().selectedId.has_value(), c.remaining == 1);
    while (componentCount() > 0) store.deleteComponent((*store.getState().components)[0]->id);
  }
}

TEST_F(ToolbarTest, ASelectedWireIsDeletedAloneAndCannotBeRotated) {
  const std::string battery = store.addComponent("battery", 200, 200);
  const std::string resistor = store.addComponent("resistor", 400, 200);
  // Looks the part up in the current state and gives the id of its i-th terminal, or an empty
  // string if no part has that id.
  const auto end = [&](const std::string& id, std::size_t i) {
    for (const ComponentPtr& c : *store.getState().components) {
      if (c->id == id) return c->terminals[i].id;
    }
    return std::string();
  };
  // The two wires close a loop, so one wire is left to show that only the selected one is deleted.
  store.addWire(end(battery, 1), end(resistor, 0));
  store.addWire(end(resistor, 1), end(battery, 0));
  const std::string wire = store.getState().wires->front()->id;
  store.selectWire(wire);
  // The resistor was selected when it was added, so this also shows that selecting a wire takes
  // the selection away from the part.
  EXPECT_FALSE(toolbar().rotateButton().is_sensitive());
  EXPECT_TRUE(toolbar().deleteButton().is_sensitive());

  store.updateSettings(confirmBeforeDelete(true));
  confirmation.answer = false;
  toolbar().deleteButton().clicked();
  ASSERT_EQ(confirmation.questions.size(), 1u);
  EXPECT_EQ(confirmation.questions[0], "Delete this wire?");
  EXPECT_EQ(store.getState().wires->size(), 2u);

  confirmation.answer = true;
  toolbar().deleteButton().clicked();
  EXPECT_EQ(store.getState().wires->size(), 1u);
  EXPECT_EQ(componentCount(), 2u);
  EXPECT_FALSE(toolbar().deleteButton().is_sensitive());
  toolbar().undoButton().clicked();
  // Undo puts the wire back at the front of the list, where it was, and not at the end.
  EXPECT_EQ(store.getState().wires->front()->id, wire);
}

TEST_F(ToolbarTest, SaveAppearsWhenAutoSaveIsOffAndShowsSavedForItsTime) {
  store.updateSettings(autoSave(false));
  ASSERT_NE(findButton(toolbar(), "Save"), nullptr);
  store.addComponent("battery", 200, 200);
  // Counted after the part is added, so that the one extra write below can only come from the
  // click.
  const int writes = platform.storage.writesOf(PROJECTS_KEY);

  findButton(toolbar(), "Save")->clicked();
  EXPECT_EQ(platform.storage.writesOf(PROJECTS_KEY), writes + 1);
  EXPECT_NE(platform.storage.values[PROJECTS_KEY].find("battery"), std::string::npos);
  EXPECT_EQ(toolbar().saveNote(), "Saved");
  EXPECT_NE(testing::findLabel(toolbar(), "Saved"), nullptr);

  platform.time.advance(1000);
  findButton(toolbar(), "Save")->clicked();  // a second click before the first note ends
  // 1000 + 499 = 1499 ms after the first click, one short of the note's 1500 ms.
  platform.time.advance(499);
  EXPECT_EQ(toolbar().saveNote(), "Saved");
  platform.time.advance(1);  // 1500 ms after the first click: its removal clears the note
  EXPECT_EQ(toolbar().saveNote(), std::nullopt);
  EXPECT_EQ(testing::findLabel(toolbar(), "Saved"), nullptr);
  // Now at 3500 ms, well past 1500 ms after the second click too: nothing brings the note back.
  platform.time.advance(2000);
  EXPECT_EQ(toolbar().saveNote(), std::nullopt);

  store.updateSettings(autoSave(true));
  EXPECT_EQ(findButton(toolbar(), "Save"), nullptr);
}

TEST_F(ToolbarTest, ASaveTheStorageRefusesIsNotReportedAsSaved) {
  store.updateSettings(autoSave(false));
  // Set after the settings change, so that the refusal meets the click on Save.
  platform.storage.refuseWrites = true;
  toolbar().saveButton().clicked();
  EXPECT_EQ(toolbar().saveNote(), SAVE_FAILED_NOTE);
  // More than three times as long as "Saved" stays: the failure note does not time out, and only
  // the successful save below replaces it.
  platform.time.advance(5000);
  EXPECT_EQ(toolbar().saveNote(), SAVE_FAILED_NOTE);

  platform.storage.refuseWrites = false;
  toolbar().saveButton().clicked();
  EXPECT_EQ(toolbar().saveNote(), "Saved");
}

TEST_F(ToolbarTest, DialogButtonsKeepTheirOrderAndOpenAFreshDialogEachTime) {
  // `built` counts the panels made, and `closeFirst` keeps the close callback of the first opening
  // for use after that dialog is gone.
  int built = 0;
  std::function<void()> closeFirst;
  auto factory = [&](std::function<void()> close) {
    ++built;
    if (!closeFirst) closeFirst = close;
    auto panel = std::make_unique<Gtk::Button>("Close");
    panel->signal_clicked().connect(close);
    return std::unique_ptr<Gtk::Widget>(std::move(panel));
  };
  // Added out of order on purpose.
  toolbar().addDialogButton(ToolbarDialog::Learn, "Learn", factory);
  toolbar().addDialogButton(ToolbarDialog::Diagnostics, "Diagnostics", factory);
  toolbar().addDialogButton(ToolbarDialog::Settings, "Settings", factory);
  toolbar().addDialogButton(ToolbarDialog::Projects, "My Projects", factory);
  pumpEvents();

  std::vector<std::string> order;
  for (Gtk::Widget* widget : testing::descendants(toolbar())) {
    // This walk includes hidden widgets, so "Save" is expected last although it is not visible
    // here.
    if (auto* button = dynamic_cast<Gtk::Button*>(widget)) order.push_back(button->get_label());
  }
  const std::vector<std::string> expected = {"Rotate",      "Delete",      "Undo",
                                             "Redo",        "My Projects", "Settings",
                                             "Diagnostics", "Learn",       "Save"};
  EXPECT_EQ(order, expected);

  toolbar().dialogButton(ToolbarDialog::Settings)->clicked();
  EXPECT_TRUE(toolbar().isDialogOpen(ToolbarDialog::Settings));
  EXPECT_EQ(layout.openCount(), 1u);
  // The content under an open dialog takes no input.
  EXPECT_FALSE(toolbar().is_sensitive());
  // clicked() emits the signal directly, so it reaches the handler even though the toolbar is
  // insensitive.
  toolbar().dialogButton(ToolbarDialog::Settings)->clicked();  // already open: nothing new
  EXPECT_EQ(built, 1);

  closeFirst();
  EXPECT_FALSE(toolbar().isDialogOpen(ToolbarDialog::Settings));
  EXPECT_EQ(layout.openCount(), 0u);
  EXPECT_TRUE(toolbar().is_sensitive());
  pumpEvents();

  toolbar().openDialog(ToolbarDialog::Settings);
  EXPECT_EQ(built, 2);
  closeFirst();  // the callback of the earlier opening leaves the new one alone
  EXPECT_TRUE(toolbar().isDialogOpen(ToolbarDialog::Settings));
  toolbar().closeDialog(ToolbarDialog::Settings);
  EXPECT_FALSE(toolbar().isDialogOpen(ToolbarDialog::Settings));
  pumpEvents();
}

}  // namespace
}  // namespace sparkbench
