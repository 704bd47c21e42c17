/*
 * Checks how a JSON answer describing a photographed circuit becomes parts and wires on the
 * canvas. The text is first parsed and measured against size limits, and a wrong overall shape
 * refuses the whole answer with an error. An accepted answer is then turned into new parts, wires
 * and notes, where an unusable part or connection costs just itself and leaves a note. The result
 * can afterwards be moved clear of parts already present, given notes about unconnected parts, and
 * handed to the circuit store as one undo step. Wires refer to terminal ids, so whatever moves the
 * parts has to keep those ids.
 */
#include <gtest/gtest.h>

#include <array>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/photoImport.hpp"
#include "support/fakePlatform.hpp"

namespace sparkbench {
namespace {

// Uses EXPECT instead of ASSERT because gtest's fatal assertions return without a value and so do
// not compile in a function that returns one. After a failed read the empty circuit is returned,
// so the calling test goes on and value is not dereferenced.
ReconstructedCircuit answerFrom(const std::string& text) {
  ReadResult<ReconstructedCircuit> read = parseReconstructedCircuit(text);
  EXPECT_TRUE(read.ok()) << read.error;
  return read.ok() ? *read.value : ReconstructedCircuit{};
}

// Runs just parsing and conversion. Moving the block clear and naming unconnected parts are
// separate calls, so tests using this helper see the plain import grid and the notes of the
// conversion alone.
ImportedCircuit importText(const std::string& text) {
  return reconstructionToCircuit(answerFrom(text));
}

// Repeats one entry, id included, which is enough for the tests that depend on the length of a
// list.
Json entries(std::size_t count, const Json& entry) {
  Json list = Json::array();
  for (std::size_t i = 0; i < count; ++i) list.push_back(entry);
  return list;
}

// Later tests use "capacitor" as their unknown type, so adding it to the palette would change what
// they expect as well as the last check here.
TEST(PhotoImport, KnownTypesAreEveryPaletteType) {
  EXPECT_EQ(KNOWN_COMPONENT_TYPES.size(), COMPONENT_TYPES.size());
  EXPECT_TRUE(KNOWN_COMPONENT_TYPES.contains("esp32"));
  EXPECT_FALSE(KNOWN_COMPONENT_TYPES.contains("capacitor"));
}

// An entry's index in the answer decides its place, not the number of parts accepted so far: x is
// 480 + 120 * (index % 4) and y is 320 + 120 * (index / 4). The resistor has index 2 and lands at
// x 720, leaving a gap at 600 for the skipped capacitor. The board has index 6, so it stands in
// the second row at (720, 440), after the gap of the entry that is not an object.
TEST(PhotoImport, PartsGoInRowsOfFourAndSkippedEntriesKeepTheirPlace) {
  ImportedCircuit imported = importText(R"({"components": [
      {"id": "B1", "type": "battery"}, {"id": "C1", "type": "capacitor"},
      {"id": "R1", "type": "resistor"}, {"id": "L1", "type": "led"},
      {"id": "S1", "type": "switch"}, "not an entry", {"id": "E1", "type": "esp32"}],
      "connections": []})");
  struct Placed {
    const char* type;
    double x, y;
  };
  const Placed expected[] = {{"battery", 480, 320},
                             {"resistor", 720, 320},
                             {"led", 840, 320},
                             {"switch", 480, 440},
                             {"esp32", 720, 440}};
  // Fatal, because the loop below indexes the imported parts by the length of the expected table.
  ASSERT_EQ(imported.components.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].type);
    const Component& part = *imported.components[i];
    EXPECT_EQ(part.type, expected[i].type);
    EXPECT_EQ(part.x, expected[i].x);
    EXPECT_EQ(part.y, expected[i].y);
    EXPECT_EQ(part.rotation, 0);
    // A new part has its type's full set of terminals, each at the part's position plus the type's
    // offset. With rotation 0 the offset can be added as it stands.
    EXPECT_EQ(part.terminals.size(), terminalOffsets(part.type).size());
    EXPECT_EQ(part.terminals[0].x, expected[i].x + terminalOffsets(part.type)[0].x);
    EXPECT_EQ(part.terminals[0].componentId, part.id);
    EXPECT_NE(part.id, "B1");  // fresh ids, never the service's labels
  }
  EXPECT_NE(imported.components[0]->id, imported.components[1]->id);
  // Notes follow the order of the entries. The bare string has neither id nor type to quote, so
  // both are written as "(none)".
  ASSERT_EQ(imported.notes.size(), 2u);
  EXPECT_EQ(imported.notes[0],
            "Skipped component C1 (capacitor): not a recognised component type.");
  EXPECT_EQ(imported.notes[1],
            "Skipped component (none) ((none)): not a recognised component type.");
}

// A value that is refused leaves the default of the part's type in place instead of dropping the
// part. The defaults seen here are 220 for a resistor, 5 for a battery, red for an LED, closed for
// a switch and open for a pushbutton.
TEST(PhotoImport, OnlyAcceptedPropertiesOfTheRightFormAreTakenOver) {
  struct Case {
    const char* name;
    const char* type;
    const char* properties;
    Json expected;  // the part's whole properties
  };
  // Types are matched strictly: the text "220" is not read as a number, nor the number 1 as true.
  // Range rules differ by key, since resistance must be above zero while voltage may be negative.
  // The jumper row shows that an accepted key is taken over on a part other than a switch or
  // pushbutton too.
  const Case cases[] = {
      {"resistance number", "resistor", R"({"resistance": 330})", {{"resistance", 330}}},
      {"resistance zero", "resistor", R"({"resistance": 0})", {{"resistance", 220}}},
      {"resistance negative", "resistor", R"({"resistance": -47})", {{"resistance", 220}}},
      {"resistance as text", "resistor", R"({"resistance": "220"})", {{"resistance", 220}}},
      {"resistance nested",
       "resistor",
       R"({"resistance": {"value": [[[330]]]}})",
       {{"resistance", 220}}},
      {"voltage may be negative", "battery", R"({"voltage": -9})", {{"voltage", -9}}},
      {"voltage as text", "battery", R"({"voltage": "9"})", {{"voltage", 5}}},
      {"current", "currentsource", R"({"current": 0.02})", {{"current", 0.02}}},
      {"closed false", "switch", R"({"closed": false})", {{"closed", false}}},
      {"closed as text", "switch", R"({"closed": "false"})", {{"closed", true}}},
      {"closed as number", "pushbutton", R"({"closed": 1})", {{"closed", false}}},
      {"distance", "ultrasonic", R"({"distance": 35.5})", {{"distance", 35.5}}},
      {"colour key", "led", R"({"color": "infrared"})", {{"color", "infrared"}}},
      {"colour outside the keys", "led", R"({"color": "purple"})", {{"color", "red"}}},
      {"colour in capitals", "led", R"({"color": "GREEN"})", {{"color", "red"}}},
      {"unknown keys ignored",
       "resistor",
       R"({"label": "R1", "x": 5, "resistance": 1000})",
       {{"resistance", 1000}}},
      {"sketch code never taken",
       "esp32",
       R"({"code": "void loop() {}"})",
       {{"code", DEFAULT_SKETCH}}},
      {"properties not an object", "resistor", R"("resistance=330")", {{"resistance", 220}}},
      {"accepted key on another type", "jumper", R"({"closed": false})", {{"closed", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The properties text is pasted in unquoted, which lets one case supply a JSON string where an
    // object belongs.
    ImportedCircuit imported = importText(std::string(R"({"components": [{"id": "p", "type": ")") +
                                          c.type + R"(", "properties": )" + c.properties + "}]}");
    ASSERT_EQ(imported.components.size(), 1u);
    // Comparing the whole object also proves that ignored keys such as "label" and "x" were not
    // copied in.
    EXPECT_EQ(imported.components[0]->properties, c.expected);
  }
}

TEST(PhotoImport, ConnectionsOnlyBetweenPartsAndTerminalsThatExist) {
  // The text stops inside the connections list; each case adds one connection and the closing
  // brackets. X has an unknown type and is skipped, so the imported parts are B at index 0, R at 1
  // and E at 2, the indexes used in the expected wires.
  const std::string parts = R"({"components": [{"id": "B", "type": "battery"},
      {"id": "R", "type": "resistor"}, {"id": "X", "type": "flux-capacitor"},
      {"id": "E", "type": "esp32"}], "connections": [)";
  struct Case {
    const char* name;
    const char* connection;
    // Expected wire as (part index, terminal index) pairs, or none.
    std::optional<std::array<std::size_t, 4>> wire;
    // Null when the connection is accepted and must leave no note.
    const char* note;
  };
  // Ids are checked before terminals, so an entry that is not an object is reported for its id. A
  // terminal must be a whole number inside the part's own range: 1.0 passes and 0.5 does not, and
  // the board with its 30 terminals takes 29 but refuses 30. Very large numbers such as 1e300 must
  // be turned away as out of range as well.
  const Case cases[] = {
      {"ordinary", R"({"fromId": "B", "fromTerminal": 1, "toId": "R", "toTerminal": 0})",
       std::array<std::size_t, 4>{0, 1, 1, 0}, nullptr},
      {"whole number written with a fraction",
       R"({"fromId": "R", "fromTerminal": 1.0, "toId": "B", "toTerminal": 0})",
       std::array<std::size_t, 4>{1, 1, 0, 0}, nullptr},
      {"last pin of the board",
       R"({"fromId": "E", "fromTerminal": 29, "toId": "B", "toTerminal": 0})",
       std::array<std::size_t, 4>{2, 29, 0, 0}, nullptr},
      {"terminal with itself",
       R"({"fromId": "R", "fromTerminal": 0, "toId": "R", "toTerminal": 0})",
       std::array<std::size_t, 4>{1, 0, 1, 0}, nullptr},
      {"missing id", R"({"fromId": "Q", "fromTerminal": 0, "toId": "R", "toTerminal": 0})",
       std::nullopt, "Skipped connection Q to R: unrecognised component id."},
      {"id of a skipped entry",
       R"({"fromId": "B", "fromTerminal": 0, "toId": "X", "toTerminal": 0})", std::nullopt,
       "Skipped connection B to X: unrecognised component id."},
      {"id as a number", R"({"fromId": 1, "fromTerminal": 0, "toId": "R", "toTerminal": 0})",
       std::nullopt, "Skipped connection 1 to R: unrecognised component id."},
      {"terminal 5 of a two-terminal part",
       R"({"fromId": "B", "fromTerminal": 5, "toId": "R", "toTerminal": 0})", std::nullopt,
       "Skipped connection B to R: terminal index out of range."},
      {"terminal 30 of the board",
       R"({"fromId": "E", "fromTerminal": 30, "toId": "R", "toTerminal": 0})", std::nullopt,
       "Skipped connection E to R: terminal index out of range."},
      {"negative terminal", R"({"fromId": "B", "fromTerminal": -1, "toId": "R", "toTerminal": 0})",
       std::nullopt, "Skipped connection B to R: terminal index out of range."},
      {"fractional terminal",
       R"({"fromId": "B", "fromTerminal": 0.5, "toId": "R", "toTerminal": 0})", std::nullopt,
       "Skipped connection B to R: terminal index out of range."},
      {"terminal as text", R"({"fromId": "B", "fromTerminal": "1", "toId": "R", "toTerminal": 0})",
       std::nullopt, "Skipped connection B to R: terminal index out of range."},
      {"huge terminal", R"({"fromId": "B", "fromTerminal": 1e300, "toId": "R", "toTerminal": 0})",
       std::nullopt, "Skipped connection B to R: terminal index out of range."},
      {"terminal missing", R"({"fromId": "B", "toId": "R", "toTerminal": 0})", std::nullopt,
       "Skipped connection B to R: terminal index out of range."},
      {"not an object", R"([1, 2, 3])", std::nullopt,
       "Skipped connection (none) to (none): unrecognised component id."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportedCircuit imported = importText(parts + c.connection + "]}");
    ASSERT_EQ(imported.components.size(), 3u);  // the parts stay whatever happens to the wire
    if (c.wire) {
      ASSERT_EQ(imported.wires.size(), 1u);
      // The order is from part, from terminal, to part, to terminal. {0, 1, 1, 0} therefore means
      // battery terminal 1 to resistor terminal 0.
      const auto [fromPart, fromTerminal, toPart, toTerminal] = *c.wire;
      // A wire stores the fresh id of a terminal, not the part label and index given in the
      // answer, so the expected id is looked up in the imported parts.
      EXPECT_EQ(imported.wires[0]->fromTerminal,
                imported.components[fromPart]->terminals[fromTerminal].id);
      EXPECT_EQ(imported.wires[0]->toTerminal,
                imported.components[toPart]->terminals[toTerminal].id);
    } else {
      EXPECT_TRUE(imported.wires.empty());
    }
    // The first note is always the one about the skipped part X, so it is left out. Comparing all
    // the remaining notes also catches an unexpected extra one.
    std::vector<std::string> connectionNotes(imported.notes.begin() + 1, imported.notes.end());
    if (c.note) {
      EXPECT_EQ(connectionNotes, std::vector<std::string>{c.note});
    } else {
      EXPECT_TRUE(connectionNotes.empty());
    }
  }
}

// The later entry takes over the label, so "A" leads to the LED at index 1 and the resistor at
// index 0 gets no wire.
TEST(PhotoImport, ARepeatedIdNamesTheLaterPartAndBothAreCreated) {
  ImportedCircuit imported = importText(R"({"components": [
      {"id": "A", "type": "resistor"}, {"id": "A", "type": "led"}, {"id": "B", "type": "battery"}],
      "connections": [{"fromId": "A", "fromTerminal": 0, "toId": "B", "toTerminal": 1},
                      {"fromId": "A", "fromTerminal": 0, "toId": "B", "toTerminal": 1}]})");
  ASSERT_EQ(imported.components.size(), 3u);
  ASSERT_EQ(imported.wires.size(), 2u);  // a repeated connection is a wire like any other
  EXPECT_EQ(imported.wires[0]->fromTerminal, imported.components[1]->terminals[0].id);
  EXPECT_EQ(imported.wires[0]->toTerminal, imported.components[2]->terminals[1].id);
  EXPECT_NE(imported.wires[0]->id, imported.wires[1]->id);
}

TEST(PhotoImport, RefusedAnswers) {
  struct Case {
    const char* name;
    std::string text;
  };
  // The cases about counts are otherwise well formed, so the count is what refuses them: the long
  // list of components lacks connections, which may be left out, and the long list of connections
  // comes with an empty but valid components list. The deeply nested case hides its 600 brackets
  // in "notes", which shows that the depth limit covers the whole text and not just the lists that
  // are used.
  const Case cases[] = {
      {"not JSON", "<html>Bad gateway</html>"},
      {"not an object", R"([{"id": "R", "type": "resistor"}])"},
      {"no components", R"({"connections": []})"},
      {"components not a list", R"({"components": {"id": "R", "type": "resistor"}})"},
      {"connections not a list", R"({"components": [], "connections": "none"})"},
      {"nested beyond the gateway's depth",
       R"({"components": [], "notes": )" + std::string(600, '[') + std::string(600, ']') + "}"},
      {"10,000 components",
       Json{{"components", entries(10000, {{"id", "R"}, {"type", "resistor"}})}}.dump()},
      {"too many connections",
       Json{{"components", Json::array()},
            {"connections",
             entries(MAX_RECONSTRUCTED_CONNECTIONS + 1,
                     {{"fromId", "R"}, {"fromTerminal", 0}, {"toId", "R"}, {"toTerminal", 1}})}}
           .dump()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadResult<ReconstructedCircuit> read = parseReconstructedCircuit(c.text);
    EXPECT_FALSE(read.ok());
    // A refusal has to carry a message, since the error is all the caller gets in place of a
    // circuit.
    EXPECT_FALSE(read.error.empty());
  }
}

// Exactly the maximum is still accepted, the counterpart of the refused long lists above. The
// entries have no id, which does not stop them from becoming parts.
TEST(PhotoImport, AnswersAtTheBoundsAreTakenWhole) {
  Json answer = {{"components", entries(MAX_RECONSTRUCTED_COMPONENTS, {{"type", "led"}})},
                 {"connections", Json::array()},
                 {"notes", 42}};
  ReadResult<ReconstructedCircuit> read = readReconstructedCircuit(answer);
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_FALSE(read.value->notes);  // a remark that is not text is left out
  ImportedCircuit imported = reconstructionToCircuit(*read.value);
  ASSERT_EQ(imported.components.size(), MAX_RECONSTRUCTED_COMPONENTS);
  // The last part is in row 124 counted from 0. With four parts to a row, that makes 125 rows
  // holding at most 500 parts.
  EXPECT_EQ(imported.components.back()->y, 320 + 124 * IMPORT_SPACING);
  EXPECT_TRUE(imported.notes.empty());

  // Connections may be left out altogether.
  EXPECT_TRUE(readReconstructedCircuit({{"components", Json::array()}}).ok());
}

TEST(PhotoImport, TheRemarkIsKeptAsTheLastNoteAndCutWhenLong) {
  ImportedCircuit imported =
      importText(R"({"components": [], "connections": [], "notes": "Blurry photo."})");
  EXPECT_EQ(imported.notes, std::vector<std::string>{"AI note: Blurry photo."});

  // A long remark is cut on a character boundary: "é" takes two bytes.
  std::string longText = "a" + std::string(MAX_RECONSTRUCTION_NOTES_BYTES, '\0');
  // Each pass swaps two filler bytes for one two-byte "é". The leading "a" puts every "é" at an
  // odd offset, so a cut at an even number of bytes would split a character unless it is moved
  // back. The finished text is longer than the limit, which forces the cut.
  for (std::size_t i = 1; i < longText.size(); i += 2) longText.replace(i, 2, "é");
  ReadResult<ReconstructedCircuit> read =
      readReconstructedCircuit({{"components", Json::array()}, {"notes", longText}});
  ASSERT_TRUE(read.ok());
  ASSERT_TRUE(read.value->notes);
  const std::string& notes = *read.value->notes;
  // The ellipsis is added after the cut, so the result may exceed the limit by the bytes of that
  // one character.
  EXPECT_LE(notes.size(), MAX_RECONSTRUCTION_NOTES_BYTES + std::string("…").size());
  // The last five bytes are a whole "é" of two bytes and the ellipsis of three.
  EXPECT_EQ(notes.substr(notes.size() - 5), "é…");
  EXPECT_TRUE(parseJson(writeJson(notes)).ok());  // still valid UTF-8

  // Long labels of the service are cut in the notes too.
  Json skipped = {{"components", {{{"id", std::string(100000, 'x')}, {"type", "warp-core"}}}}};
  // The 100,000-byte id belongs to a part of unknown type, so it would appear in the skip note in
  // full if it were not shortened.
  imported = reconstructionToCircuit(*readReconstructedCircuit(skipped).value);
  ASSERT_EQ(imported.notes.size(), 1u);
  EXPECT_LT(imported.notes[0].size(), 200u);
}

// Two boxes overlap when their ranges cross on both axes. The comparisons are strict, so boxes
// that merely share an edge do not count: one spanning 0 to 40 and another starting at 40 give 40
// < 40, which is false.
bool overlaps(const Component& a, const Component& b) {
  const Bounds p = componentBounds(a);
  const Bounds q = componentBounds(b);
  return p.left < q.left + q.width && q.left < p.left + p.width && p.top < q.top + q.height &&
         q.top < p.top + p.height;
}

// Compares imported parts with existing ones only, not the parts of either group with each other.
// It returns false when either list is empty.
bool anyOverlap(const ImportedCircuit& imported, const std::vector<ComponentPtr>& existing) {
  for (const ComponentPtr& part : imported.components) {
    for (const ComponentPtr& other : existing) {
      if (overlaps(*part, *other)) return true;
    }
  }
  return false;
}

// The three parts start in one row at x 480, 600 and 720, all at y 320. Each case puts something
// in their way and expects the shortest move that clears it, with the block keeping its shape.
TEST(PhotoImport, TheImportedBlockMovesClearOfTheLearnersParts) {
  const std::string answer = R"({"components": [{"id": "L", "type": "led"},
      {"id": "R", "type": "resistor"}, {"id": "B", "type": "battery"}],
      "connections": [{"fromId": "R", "fromTerminal": 1, "toId": "L", "toTerminal": 0}]})";
  const ImportedCircuit original = importText(answer);
  struct Case {
    const char* name;
    std::vector<ComponentPtr> existing;
  };
  const Case cases[] = {
      {"an ESP32 where the LED would go", {createComponent("e", "esp32", 480, 320)}},
      {"a row of parts across the grid's first row",
       {createComponent("a", "resistor", 440, 320), createComponent("b", "resistor", 600, 320),
        createComponent("c", "resistor", 760, 320)}},
      {"a wall to the right: the block goes down",
       [] {
         // The wall holds 400 resistors, 40 apart, from x 480 to 16440. Going right would mean
         // passing all of them, while going down means clearing a single row.
         std::vector<ComponentPtr> wall;
         for (int i = 0; i < 400; ++i)
           wall.push_back(createComponent("w", "resistor", 480 + 40 * i, 320));
         return wall;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportedCircuit placed = original;
    // The parts must collide at first, or the check after the move would prove nothing.
    ASSERT_TRUE(anyOverlap(placed, c.existing));
    placeClearOf(placed, c.existing);
    EXPECT_FALSE(anyOverlap(placed, c.existing));
    // One block, moved by whole grid steps in one direction only.
    const double dx = placed.components[0]->x - original.components[0]->x;
    const double dy = placed.components[0]->y - original.components[0]->y;
    EXPECT_TRUE(dx == 0 || dy == 0);
    // One of the two shifts is zero, so their sum is the distance moved, and a remainder of 0
    // means whole grid steps.
    EXPECT_EQ(std::fmod(dx + dy, GRID_SIZE), 0);
    // Comparing every part with the first part's shift shows that the block moved as one. The
    // terminals have to travel along but keep their ids, because the wires find their ends by
    // them.
    for (std::size_t i = 0; i < placed.components.size(); ++i) {
      EXPECT_EQ(placed.components[i]->x, original.components[i]->x + dx);
      EXPECT_EQ(placed.components[i]->y, original.components[i]->y + dy);
      EXPECT_EQ(placed.components[i]->terminals[0].id, original.components[i]->terminals[0].id);
      EXPECT_EQ(placed.components[i]->terminals[0].x, original.components[i]->terminals[0].x + dx);
    }
    // The first clear place: one grid step less would still overlap.
    ImportedCircuit closer = original;
    // Rebuilds the result one step short of where it ended: a move of five steps is tried again
    // with four. The axis that did not move must stay at 0, as subtracting a step there would push
    // the block sideways.
    const double back = GRID_SIZE;
    for (ComponentPtr& part : closer.components) {
      // Parts are shared and constant, so the change is made on a copy and the pointer is
      // replaced. This leaves the original block untouched for the comparisons of the next case.
      Component moved = *part;
      moved.x += dx == 0 ? 0 : dx - back;
      moved.y += dy == 0 ? 0 : dy - back;
      // Changing x and y alone would leave the terminals at their old positions, so they are
      // worked out again.
      part = std::make_shared<const Component>(withRecomputedTerminals(moved));
    }
    EXPECT_TRUE(anyOverlap(closer, c.existing));
    EXPECT_EQ(placed.wires, original.wires);
  }

  // Nothing in the way, or nothing on the canvas: the parts stay on the import grid.
  for (const std::vector<ComponentPtr>& existing :
       {std::vector<ComponentPtr>{}, {createComponent("far", "esp32", 2000, 2000)}}) {
    ImportedCircuit placed = original;
    placeClearOf(placed, existing);
    // Compares shared pointers, so the parts must be the very same objects and not equal copies.
    EXPECT_EQ(placed.components, original.components);
  }
}

TEST(PhotoImport, PartsLeftUnconnectedAreNamedBeforeTheRemark) {
  ImportedCircuit imported = importText(R"({"components": [{"id": "L1", "type": "led"},
      {"id": "R1", "type": "resistor"}, {"id": "B1", "type": "battery"}, {"type": "buzzer"}],
      "connections": [{"fromId": "R1", "fromTerminal": 1, "toId": "B1", "toTerminal": 0}],
      "notes": "Blurry."})");
  // Has to run after the conversion, which does not report loose parts itself. The new notes go in
  // ahead of the remark so that the remark stays last, and the buzzer, having no id, is named by
  // its type alone.
  noteUnconnectedParts(imported);
  EXPECT_EQ(imported.notes, (std::vector<std::string>{
                                "LED (L1) is not connected to anything: wire it up or delete it.",
                                "Buzzer is not connected to anything: wire it up or delete it.",
                                "AI note: Blurry."}));
}

TEST(PhotoImport, TheImportIsOneUndoStepAndNothingWhenNothingFits) {
  testing::FakePlatform fake;
  CircuitStore store{fake.platform()};
  store.addComponent("battery", 0, 0);
  const ComponentList before = store.getState().components;
  const WireList wiresBefore = store.getState().wires;
  // Counted after the battery has been added, so the later checks measure just what the imports
  // contribute.
  const std::size_t steps = store.getState().past->size();

  ImportedCircuit nothing =
      importText(R"({"components": [{"id": "a", "type": "tv"}, {"id": "b", "type": "radio"}]})");
  // Both types are unknown, so the lists are empty. The store must then leave its components as
  // they are and add no undo step, or the learner would have an undo that does nothing.
  store.importCircuit(nothing.components, nothing.wires);
  EXPECT_EQ(store.getState().components, before);
  EXPECT_EQ(store.getState().past->size(), steps);

  ImportedCircuit loop = importText(R"({"components": [
      {"id": "B", "type": "battery", "properties": {"voltage": 9}},
      {"id": "R", "type": "resistor"}, {"id": "L", "type": "led", "properties": {"color": "green"}}],
      "connections": [{"fromId": "B", "fromTerminal": 1, "toId": "R", "toTerminal": 0},
                      {"fromId": "R", "fromTerminal": 1, "toId": "L", "toTerminal": 1},
                      {"fromId": "L", "fromTerminal": 0, "toId": "B", "toTerminal": 0}]})");
  store.importCircuit(loop.components, loop.wires);
  // The import adds to the canvas instead of replacing it: the battery already there plus three
  // imported parts make 4.
  EXPECT_EQ(store.getState().components->size(), 4u);
  EXPECT_EQ(store.getState().wires->size(), 3u);
  EXPECT_FALSE(store.getState().selectedId);
  // Three parts and three wires together make a single step, which is why the one undo below
  // brings back both earlier lists.
  EXPECT_EQ(store.getState().past->size(), steps + 1);

  store.undo();
  EXPECT_EQ(store.getState().components, before);
  EXPECT_EQ(store.getState().wires, wiresBefore);
}

}  // namespace
}  // namespace sparkbench
