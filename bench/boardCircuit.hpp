// The 40-part circuit of the tick and history benchmarks: two boards, each lighting an LED on D13
// through a resistor, then eleven battery-resistor-LED loops, and a fortieth part.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lib/records/catalogue.hpp"

namespace sparkbench::bench {

// Builds a fixed circuit by appending parts and wires to two growing lists, whose sizes supply the
// ids and grid positions. makeBoardCircuit drives it: add returns the shared part, pin finds a
// terminal by label, and wire joins two terminals by id, so parts must be added before they are
// wired.
struct Parts {
  std::vector<ComponentPtr> components;
  std::vector<WirePtr> wires;

  ComponentPtr add(const std::string& type, Json overrides = Json::object()) {
    const std::string id = type + "-" + std::to_string(components.size());
    // Lays parts out in rows of 24: part 30 lands at x = 40 * 6 = 240, y = 80 * 1 = 80. The result
    // is dereferenced unchecked, so the type must be one the catalogue knows.
    Component part = *createComponent(id, type, 40.0 * static_cast<double>(components.size() % 24),
                                      80.0 * static_cast<double>(components.size() / 24));
    for (const auto& [key, value] : overrides.items()) part.properties[key] = value;
    components.push_back(std::make_shared<const Component>(std::move(part)));
    return components.back();
  }
  void wire(const Terminal& a, const Terminal& b) {
    wires.push_back(
        std::make_shared<const Wire>(Wire{"w" + std::to_string(wires.size()), a.id, b.id}));
  }
};

inline const Terminal& pin(const ComponentPtr& part, const std::string& label) {
  for (const Terminal& terminal : part->terminals) {
    if (terminal.label == label) return terminal;
  }
  // An unknown label falls back to the first terminal without any report, so a misspelt one wires
  // the wrong pin. The part needs at least one terminal and must outlive the returned reference.
  return part->terminals.front();
}

// The fortieth part: an OLED on the first board's bus, or a spare resistor.
enum class FortiethPart { Oled, SpareResistor };

inline Parts makeBoardCircuit(const std::string& sketch, FortiethPart fortieth) {
  Parts parts;
  for (int b = 0; b < 2; ++b) {
    ComponentPtr board = parts.add("esp32", {{"code", sketch}});
    ComponentPtr resistor = parts.add("resistor", {{"resistance", 220}});
    ComponentPtr led = parts.add("led");
    parts.wire(pin(board, "D13"), resistor->terminals[0]);
    parts.wire(resistor->terminals[1], led->terminals[0]);
    parts.wire(led->terminals[1], pin(board, "GND"));
    if (b == 0 && fortieth == FortiethPart::Oled) {
      ComponentPtr oled = parts.add("oled96");
      parts.wire(pin(board, "SCL"), pin(oled, "SCL"));
      parts.wire(pin(board, "SDA"), pin(oled, "SDA"));
    }
  }
  // The boards gave 2 * 3 = 6 parts and these loops add 11 * 3 = 33, making 39 besides the
  // fortieth.
  for (int loop = 0; loop < 11; ++loop) {
    ComponentPtr battery = parts.add("battery", {{"voltage", 5}});
    ComponentPtr resistor = parts.add("resistor", {{"resistance", 220}});
    ComponentPtr led = parts.add("led");
    parts.wire(battery->terminals[1], resistor->terminals[0]);
    parts.wire(resistor->terminals[1], led->terminals[0]);
    parts.wire(led->terminals[1], battery->terminals[0]);
  }
  // Left unwired, it only keeps the part count equal to the OLED variant's.
  if (fortieth == FortiethPart::SpareResistor) parts.add("resistor");
  return parts;
}

}  // namespace sparkbench::bench
