/*
 * Exercises the editing actions of a CircuitStore and the undo history behind them. No project is
 * opened, so the edits work on the store's initial empty lists. An edit puts new lists into the
 * state and records one step, beginTransaction and endTransaction fold several edits into one
 * step, and undo and redo move steps between past and future. Many checks compare pointers: an
 * untouched record must be the same object, and an action that changes nothing must leave the very
 * same state object.
 */
#include <gtest/gtest.h>

#include "lib/circuit/circuitStore.hpp"
#include "support/fakePlatform.hpp"

namespace sparkbench {
namespace {

class Editing : public ::testing::Test {
 protected:
  const CircuitState& state() { return store.getState(); }
  // Reads the list as it is at the call, so after an edit the same index shows the new record, or
  // another part once one was deleted. To look across an edit, tests keep an id or a ComponentPtr.
  const Component& component(std::size_t index) { return *(*state().components)[index]; }
  // Wires join terminals by id, not components, so the wiring tests fetch their end points through
  // this. Neither index is checked.
  std::string terminal(std::size_t componentIndex, std::size_t terminalIndex) {
    return component(componentIndex).terminals[terminalIndex].id;
  }

  testing::FakePlatform fake;
  CircuitStore store{fake.platform()};
};

TEST_F(Editing, AddSnapsSelectsAndUndoRedoBringTheSameRecordBack) {
  // Both coordinates go to the nearest multiple of 40: 95 is 2.375 cells and drops to 80, while 61
  // is 1.525 cells and rises to 80.
  std::string id = store.addComponent("resistor", 95, 61);
  ASSERT_EQ(state().components->size(), 1u);
  ComponentPtr added = (*state().components)[0];
  EXPECT_EQ(added->id, id);
  EXPECT_EQ(added->x, 80);
  EXPECT_EQ(added->y, 80);
  EXPECT_EQ(state().selectedId, id);

  store.undo();
  EXPECT_TRUE(state().components->empty());
  EXPECT_FALSE(state().selectedId);

  store.redo();
  ASSERT_EQ(state().components->size(), 1u);
  // Redo brings back the identical record, not a new component with the same values, so the id and
  // any pointer held to it stay good.
  EXPECT_EQ((*state().components)[0], added);
  // Undo dropped the selection because its part was gone. Redo restores the part but does not
  // select it again.
  EXPECT_FALSE(state().selectedId);
}

TEST_F(Editing, UndoRestoresTheVeryListsOfBefore) {
  store.addComponent("battery", 0, 0);
  ComponentList components = state().components;
  WireList wires = state().wires;
  store.rotateComponent(component(0).id);
  EXPECT_NE(state().components, components);
  EXPECT_EQ(state().wires, wires);  // untouched list is shared
  store.undo();
  EXPECT_EQ(state().components, components);
  EXPECT_EQ(state().wires, wires);
}

TEST_F(Editing, DragAcrossTenCellsIsOneUndoStep) {
  store.addComponent("resistor", 40, 40);
  ComponentPtr start = (*state().components)[0];
  // Taken after the add, which is a step of its own, so the drag alone accounts for the difference
  // below.
  std::size_t steps = state().past->size();
  for (int cell = 1; cell <= 10; ++cell) {
    if (cell == 1) store.beginTransaction();
    store.moveComponent(start->id, 40 + 40.0 * cell, 40);
  }
  store.endTransaction();
  EXPECT_EQ(component(0).x, 440);
  // Terminals hold absolute positions and must travel with the part. With the centre at 440 they
  // lie 40 to each side, at 400 and 480; after the undo to 40, terminal 0 is back at 0.
  EXPECT_EQ(component(0).terminals[0].x, 400);
  EXPECT_EQ(component(0).terminals[1].x, 480);
  EXPECT_EQ(state().past->size(), steps + 1);

  store.undo();
  EXPECT_EQ((*state().components)[0], start);
  EXPECT_EQ(component(0).terminals[0].x, 0);
}

TEST_F(Editing, EachDragMoveBuildsOneListAndSharesOtherRecords) {
  store.addComponent("resistor", 0, 0);
  store.addComponent("battery", 200, 0);
  ComponentPtr battery = (*state().components)[1];
  store.beginTransaction();
  // Taken inside the transaction, so the comparison covers a move in the middle of a drag: the
  // list is new, but the record of the battery, which did not move, is the same object.
  ComponentList before = state().components;
  store.moveComponent(component(0).id, 80, 0);
  EXPECT_NE(state().components, before);
  EXPECT_EQ((*state().components)[1], battery);
  store.endTransaction();
}

TEST_F(Editing, MoveOutsideATransactionRecordsEachStep) {
  store.addComponent("resistor", 0, 0);
  std::string id = component(0).id;
  std::size_t steps = state().past->size();
  store.moveComponent(id, 40, 0);
  store.moveComponent(id, 80, 0);
  // With no transaction open nothing joins the two moves, so each one can be undone by itself.
  EXPECT_EQ(state().past->size(), steps + 2);
}

TEST_F(Editing, DuplicateOrSelfWiresChangeNothing) {
  store.addComponent("resistor", 0, 0);
  store.addComponent("battery", 200, 0);
  std::string a = terminal(0, 1);
  std::string b = terminal(1, 0);
  store.addWire(a, b);
  ASSERT_EQ(state().wires->size(), 1u);
  EXPECT_EQ((*state().wires)[0]->fromTerminal, a);
  EXPECT_EQ((*state().wires)[0]->toTerminal, b);
  // Any further wire must leave this exact state object in place. A wire has no direction for this
  // purpose, so b to a counts as a duplicate of a to b, and a terminal cannot be wired to itself.
  auto snapshot = store.getStatePtr();

  store.addWire(a, b);
  store.addWire(b, a);
  store.addWire(a, a);
  EXPECT_EQ(store.getStatePtr(), snapshot);
}

TEST_F(Editing, DeleteRemovesTheWiresOfItsTerminalsOnly) {
  store.addComponent("resistor", 0, 0);
  store.addComponent("battery", 200, 0);
  store.addComponent("led", 400, 0);
  store.addWire(terminal(0, 1), terminal(1, 0));  // resistor - battery
  store.addWire(terminal(2, 0), terminal(1, 1));  // led - battery
  store.addWire(terminal(0, 0), terminal(2, 1));  // resistor - led
  // The third wire runs from resistor to led and is the one that does not touch the battery, so it
  // must survive the delete as the same object.
  WirePtr kept = (*state().wires)[2];
  // The id is copied now because deleting the battery moves the led from index 2 to index 1.
  std::string led = component(2).id;
  store.selectComponent(component(0).id);

  store.deleteComponent(component(1).id);
  ASSERT_EQ(state().components->size(), 2u);
  ASSERT_EQ(state().wires->size(), 1u);
  EXPECT_EQ((*state().wires)[0], kept);
  EXPECT_EQ(state().selectedId, component(0).id);  // another part stays selected

  store.selectComponent(led);
  // Here the part being deleted is the selected one, and the last wire ends on it, so selection
  // and wire both go.
  store.deleteComponent(led);
  EXPECT_FALSE(state().selectedId);
  EXPECT_TRUE(state().wires->empty());
}

TEST_F(Editing, UnknownIdsChangeNothing) {
  store.addComponent("switch", 0, 0);
  auto snapshot = store.getStatePtr();
  store.rotateComponent("nope");
  store.deleteComponent("nope");
  store.deleteWire("nope");
  store.toggleClosed("nope");
  store.redo();  // nothing to redo
  EXPECT_EQ(store.getStatePtr(), snapshot);
}

TEST_F(Editing, OnlyTheLastFiftyEditsCanBeUndoneAndAnEditEmptiesRedo) {
  // 51 adds with a limit of 50 push the oldest step out. Fifty undos then empty the past and leave
  // one component, the one whose step was dropped.
  for (int i = 0; i < 51; ++i) store.addComponent("resistor", 40.0 * i, 0);
  EXPECT_EQ(state().past->size(), UNDO_LIMIT);
  int undone = 0;
  while (!state().past->empty()) {
    store.undo();
    ++undone;
  }
  EXPECT_EQ(undone, 50);
  EXPECT_EQ(state().components->size(), 1u);  // the first edit is beyond reach
  // Each undo moved its step over to the future, so the total is still 50, now as 0 and 50.
  EXPECT_EQ(state().past->size() + state().future->size(), UNDO_LIMIT);

  store.redo();
  store.redo();
  store.addComponent("led", 0, 400);
  EXPECT_TRUE(state().future->empty());
  // Two redos put two steps back and the new add makes three. The 48 steps still waiting in the
  // future belonged to a line of edits that the add replaced, so they are discarded.
  EXPECT_EQ(state().past->size(), 3u);
}

TEST_F(Editing, TypingInAFieldIsOneStepBackToTheValueBeforeTheFirstKey) {
  store.addComponent("resistor", 0, 0);
  std::string id = component(0).id;
  std::size_t steps = state().past->size();
  store.beginTransaction();
  store.setProperty(id, "resistance", 2);
  store.setProperty(id, "resistance", 22);
  store.setProperty(id, "resistance", 220);
  // Begins are not counted, so the one end that follows closes the transaction opened before the
  // first key.
  store.beginTransaction();  // a second begin inside is ignored
  store.endTransaction();
  EXPECT_EQ(component(0).properties["resistance"], 220);
  EXPECT_EQ(state().past->size(), steps + 1);
  store.undo();
  // The default and the last typed value are both 220. Going back by a single key would show 22
  // here, and the step count on the next line shows that the undo took place.
  EXPECT_EQ(component(0).properties["resistance"], 220);  // the default, from before typing
  EXPECT_EQ(state().past->size(), steps);
}

TEST_F(Editing, SetPropertyKeepsOtherPropertiesAndTakesAnyValue) {
  store.addComponent("led", 0, 0);
  std::string id = component(0).id;
  store.setProperty(id, "color", "blue");
  store.setProperty(id, "brightness", Json::array({1, 2}));
  // The inner {1, 2} becomes a JSON array, as its elements are not pairs that begin with a string;
  // the outer pairs do, and so form an object.
  EXPECT_EQ(component(0).properties, (Json{{"color", "blue"}, {"brightness", {1, 2}}}));
  store.undo();
  EXPECT_EQ(component(0).properties, (Json{{"color", "blue"}}));
}

TEST_F(Editing, FourRotationsComeBackToZeroInFourSteps) {
  store.addComponent("resistor", 0, 0);
  std::string id = component(0).id;
  std::size_t steps = state().past->size();
  // The fourth turn wraps to 0 and does not reach 360, so a part turned full circle has the
  // rotation it started with.
  const double expected[] = {90, 180, 270, 0};
  for (double rotation : expected) {
    store.rotateComponent(id);
    EXPECT_EQ(component(0).rotation, rotation);
  }
  EXPECT_EQ(component(0).terminals[0].x, -40);
  EXPECT_EQ(component(0).terminals[0].y, 0);
  EXPECT_EQ(state().past->size(), steps + 4);
  store.rotateComponent(id);
  // A quarter turn takes the offset (-40, 0) to (0, -40). The comparison is exact: in doubles the
  // cosine of a right angle comes out near 6.1e-17, and 40 times that would not equal 0.
  EXPECT_EQ(component(0).terminals[0].x, 0);  // at 90 degrees terminal 0 is above the centre
  EXPECT_EQ(component(0).terminals[0].y, -40);
}

TEST_F(Editing, ImportAppendsAsIsAndClearsTheSelection) {
  auto stateBefore = store.getStatePtr();
  // Importing nothing must not publish a state, and so leaves no empty step for the user to undo.
  store.importCircuit({}, {});
  EXPECT_EQ(store.getStatePtr(), stateBefore);

  store.addComponent("battery", 0, 0);
  // Chosen to break what the editor itself would produce: 13 and 17 are off the 40 grid, the part
  // has no terminals, and the wire names terminals that do not exist. The import keeps both
  // records as the same objects, neither snapping nor filtering.
  auto part = std::make_shared<const Component>(Component{"p1", "resistor", 13, 17, 0, {}, {}});
  auto wire = std::make_shared<const Wire>(Wire{"w1", "missing-a", "missing-b"});
  std::size_t steps = state().past->size();
  store.importCircuit({part}, {wire});
  ASSERT_EQ(state().components->size(), 2u);
  EXPECT_EQ((*state().components)[1], part);
  EXPECT_EQ(component(1).x, 13);
  EXPECT_EQ((*state().wires)[0], wire);
  // Adding the battery had selected it, so this shows the import clearing a selection whose part
  // is still there.
  EXPECT_FALSE(state().selectedId);
  EXPECT_EQ(state().past->size(), steps + 1);
}

TEST_F(Editing, ToggleClosedOnlyOnSwitchTypes) {
  store.addComponent("jumper", 0, 0);
  store.addComponent("ground", 0, 80);
  store.addComponent("pushbutton", 0, 160);
  // The three adds are already in the history. The refused toggles on jumper and ground add
  // nothing, and the two on the pushbutton add one step each.
  std::size_t steps = state().past->size();
  auto stateBefore = store.getStatePtr();
  store.toggleClosed(component(0).id);
  store.toggleClosed(component(1).id);
  EXPECT_EQ(store.getStatePtr(), stateBefore);

  store.toggleClosed(component(2).id);
  EXPECT_EQ(component(2).properties["closed"], true);
  store.toggleClosed(component(2).id);
  EXPECT_EQ(component(2).properties["closed"], false);
  EXPECT_EQ(state().past->size(), steps + 2);

  // A flag that is not a boolean is open, so the toggle closes it.
  store.setProperty(component(2).id, "closed", "false");
  store.toggleClosed(component(2).id);
  EXPECT_EQ(component(2).properties["closed"], true);
}

TEST_F(Editing, SelectionIsNotAnUndoStepAndNeedNotExist) {
  store.addComponent("battery", 0, 0);
  std::size_t steps = state().past->size();
  store.selectComponent(std::string("ghost"));
  EXPECT_EQ(state().selectedId, "ghost");
  store.selectComponent(std::nullopt);
  EXPECT_FALSE(state().selectedId);
  EXPECT_EQ(state().past->size(), steps);
}

TEST_F(Editing, UndoKeepsASelectionThatSurvivesAndRedoMovesTheEntryBack) {
  std::string first = store.addComponent("battery", 0, 0);
  store.addComponent("resistor", 80, 0);
  store.selectComponent(first);
  // Takes back the resistor, the latest add. The selected battery is still in the restored list,
  // so the selection holds.
  store.undo();
  EXPECT_EQ(state().selectedId, first);
  EXPECT_EQ(state().future->size(), 1u);
  Circuit circuit = store.getCircuit();
  EXPECT_EQ(circuit.components, state().components);
  EXPECT_EQ(circuit.wires, state().wires);
}

TEST_F(Editing, AWireIsSelectedAndDeletedAsOneStepThatUndoBringsBack) {
  store.addComponent("battery", 0, 0);
  store.addComponent("resistor", 200, 0);
  store.addWire(terminal(0, 1), terminal(1, 0));
  store.addWire(terminal(1, 1), terminal(0, 0));
  // Holds the list with both wires, so that the first undo can be checked against it.
  const WireList before = state().wires;
  const WirePtr doomed = (*before)[0];
  store.selectWire(doomed->id);
  EXPECT_EQ(state().selectedId, doomed->id);
  const std::size_t steps = state().past->size();

  store.deleteWire(doomed->id);
  ASSERT_EQ(state().wires->size(), 1u);
  EXPECT_EQ((*state().wires)[0], (*before)[1]);
  EXPECT_EQ(state().components->size(), 2u);  // the parts stay
  EXPECT_FALSE(state().selectedId);
  EXPECT_EQ(state().past->size(), steps + 1);

  store.undo();
  EXPECT_EQ(state().wires, before);
  store.selectWire(doomed->id);
  store.redo();  // the selected wire is gone again, and so is the selection
  EXPECT_FALSE(state().selectedId);
  // Both wires are back after this, and the past again holds four steps: two parts, then two
  // wires. The undos below take the wires off one at a time, newest first.
  store.undo();
  store.selectWire(doomed->id);
  store.undo();  // back to before the second wire: the selected first one is still there
  EXPECT_EQ(state().selectedId, doomed->id);
  store.undo();  // and before it
  EXPECT_FALSE(state().selectedId);
}

TEST_F(Editing, DeletingAPartClearsTheSelectionOfAWireItTakesAlong) {
  store.addComponent("battery", 0, 0);
  store.addComponent("resistor", 200, 0);
  store.addComponent("led", 400, 0);
  store.addWire(terminal(0, 1), terminal(1, 0));  // battery - resistor
  store.addWire(terminal(1, 1), terminal(2, 0));  // resistor - led
  const std::string kept = (*state().wires)[1]->id;
  store.selectWire(kept);
  store.deleteComponent(component(0).id);
  EXPECT_EQ(state().selectedId, kept);  // a wire the delete leaves stays selected
  // The battery's removal shifted the list, so index 1 is now the led. The selected wire ends on
  // its terminal 0 and goes with it, although the wire itself was never deleted by id.
  store.deleteComponent(component(1).id);
  EXPECT_FALSE(state().selectedId);
}

}  // namespace
}  // namespace sparkbench
