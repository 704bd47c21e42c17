// Builds small circuits for the simulation tick's tests: parts from the catalogue with their
// real terminal layouts, wired by pin label or terminal index.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/records/catalogue.hpp"
#include "lib/records/records.hpp"

namespace sparkbench::testing {

class CircuitBuilder {
 public:
  // A catalogue part with its default properties, `overrides` written over them.
  ComponentPtr add(const std::string& type, Json overrides = Json::object()) {
    const std::string id = type + "-" + std::to_string(components_.size() + 1);
    ComponentPtr made =
        createComponent(id, type, 80.0 * static_cast<double>(components_.size()), 0);
    Component copy = *made;
    for (const auto& [key, value] : overrides.items()) copy.properties[key] = value;
    components_.push_back(std::make_shared<const Component>(std::move(copy)));
    return components_.back();
  }

  // The id of the terminal with that label; fails the test when there is none.
  static std::string pin(const ComponentPtr& component, const std::string& label) {
    for (const Terminal& terminal : component->terminals) {
      if (terminal.label == label) return terminal.id;
    }
    ADD_FAILURE() << component->id << " has no pin " << label;
    return "";
  }
  static std::string end(const ComponentPtr& component, std::size_t index) {
    return component->terminals.at(index).id;
  }

  void wire(const std::string& fromTerminal, const std::string& toTerminal) {
    wires_.push_back(std::make_shared<const Wire>(
        Wire{"wire-" + std::to_string(wires_.size() + 1), fromTerminal, toTerminal}));
  }

  Circuit circuit() const { return Circuit{makeComponentList(components_), makeWireList(wires_)}; }
  const std::vector<ComponentPtr>& components() const { return components_; }
  const std::vector<WirePtr>& wires() const { return wires_; }

 private:
  std::vector<ComponentPtr> components_;
  std::vector<WirePtr> wires_;
};

// The usual blink circuit: a board whose D13 feeds a 220 ohm resistor and a red LED back to GND.
struct BlinkCircuit {
  CircuitBuilder builder;
  ComponentPtr board;
  ComponentPtr resistor;
  ComponentPtr led;

  explicit BlinkCircuit(const std::string& code = DEFAULT_SKETCH) {
    board = builder.add("esp32", {{"code", code}});
    resistor = builder.add("resistor", {{"resistance", 220}});
    led = builder.add("led", {{"color", "red"}});
    builder.wire(CircuitBuilder::pin(board, "D13"), CircuitBuilder::end(resistor, 0));
    builder.wire(CircuitBuilder::end(resistor, 1), CircuitBuilder::end(led, 0));
    builder.wire(CircuitBuilder::end(led, 1), CircuitBuilder::pin(board, "GND"));
  }
};

// D13 follows D2, read in `mode` ("INPUT" or "INPUT_PULLUP"); with the pull-up a held button
// to GND reads LOW, so the sketch lights the LED on LOW instead.
inline std::string buttonSketch(const std::string& mode) {
  const char* lit = mode == "INPUT_PULLUP" ? "LOW" : "HIGH";
  return "void setup() {\n  pinMode(D2, " + mode +
         ");\n  pinMode(D13, OUTPUT);\n}\n\nvoid loop() {\n  if (digitalRead(D2) == " + lit +
         ") {\n    digitalWrite(D13, HIGH);\n  } else {\n    digitalWrite(D13, LOW);\n  }\n"
         "  delay(50);\n}\n";
}

// A pushbutton between the board's `rail` pin and D2, and D13 through 220 ohm and a red LED to
// GND: the button lesson wired as its hint says.
struct ButtonCircuit {
  CircuitBuilder builder;
  ComponentPtr board;
  ComponentPtr button;
  ComponentPtr led;

  ButtonCircuit(const std::string& code, const std::string& rail, bool held = false) {
    board = builder.add("esp32", {{"code", code}});
    button = builder.add("pushbutton", {{"closed", held}});
    ComponentPtr resistor = builder.add("resistor", {{"resistance", 220}});
    led = builder.add("led", {{"color", "red"}});
    builder.wire(CircuitBuilder::pin(board, rail), CircuitBuilder::end(button, 0));
    builder.wire(CircuitBuilder::end(button, 1), CircuitBuilder::pin(board, "D2"));
    builder.wire(CircuitBuilder::pin(board, "D13"), CircuitBuilder::end(resistor, 0));
    builder.wire(CircuitBuilder::end(resistor, 1), CircuitBuilder::end(led, 0));
    builder.wire(CircuitBuilder::end(led, 1), CircuitBuilder::pin(board, "GND"));
  }
};

// `pattern` has one character per 100 ms tick, '#' for a lit LED and '.' for a dark one. The
// default sketch runs setup() on the first tick, then lights the LED on the second; each level
// then lasts its one-second delay, give or take the tick on which a loop pass ends.
inline void expectBlinksOnceASecond(const std::string& pattern) {
  ASSERT_GE(pattern.size(), 32u);
  EXPECT_EQ(pattern.substr(0, 2), ".#") << pattern;
  std::vector<std::size_t> runs;
  for (std::size_t i = 1; i < pattern.size(); ++i) {
    if (i == 1 || pattern[i] != pattern[i - 1]) runs.push_back(0);
    ++runs.back();
  }
  runs.pop_back();  // the last level may still be going on
  ASSERT_GE(runs.size(), 3u) << pattern;
  for (std::size_t run : runs) {
    EXPECT_TRUE(run == 10 || run == 11) << pattern;
  }
}

}  // namespace sparkbench::testing
