/*
 * Answers questions about part types from the catalogue tables and does the geometry of placed
 * parts. Terminal positions come from one path: the type's layout is picked, each offset is turned
 * by the rotation and then shifted to the part's centre. Creating a part and recomputing its
 * terminals both use that path, so the two agree. The searches and hit tests work on the stored
 * positions, so a part that was moved or turned needs its terminals recomputed before they find it
 * in its new place.
 */
#include "lib/records/catalogue.hpp"

#include <cmath>
#include <numbers>

#include "lib/records/terminalIds.hpp"

namespace sparkbench {

namespace {
// These are the types whose entry in defaultProperties has a voltage; the two lists must change
// together.
const TypeSet VOLTAGE_PROPERTY_TYPES = {"battery", "diode", "zener", "schottky", "solarcell"};
}

bool isCatalogueType(std::string_view type) {
  return COMPONENT_LABELS.contains(type);
}
bool isResistanceBased(std::string_view type) {
  return RESISTANCE_BASED_TYPES.contains(type);
}
bool isVoltageBased(std::string_view type) {
  return VOLTAGE_PROPERTY_TYPES.contains(type);
}
bool isClosedBased(std::string_view type) {
  return SWITCH_LIKE_TYPES.contains(type) && type != "jumper" && type != "ground";
}
bool isCurrentBased(std::string_view type) {
  return CURRENT_BASED_TYPES.contains(type);
}

bool isClosed(const Component& component) {
  auto it = component.properties.find("closed");
  // A part without the property counts as closed, while a value that is not a boolean, such as the
  // string "true", counts as open.
  return it == component.properties.end() || (it->is_boolean() && it->get<bool>());
}

std::string componentLabel(std::string_view type) {
  auto it = COMPONENT_LABELS.find(type);
  return it != COMPONENT_LABELS.end() ? it->second : std::string(type);
}

Json defaultProperties(std::string_view type) {
  // Built on the first call rather than at program start, because it copies DEFAULT_SKETCH, a
  // global that may not be initialized earlier. Callers get their own copy of an entry, so editing
  // a part's properties leaves the table alone.
  static const std::map<std::string, Json, std::less<>> DEFAULTS = {
      {"battery", {{"voltage", 5}}},
      {"solarcell", {{"voltage", 0.5}}},
      {"currentsource", {{"current", 0.01}}},
      {"resistor", {{"resistance", 220}}},
      {"potentiometer", {{"resistance", 10000}}},
      {"rheostat", {{"resistance", 1000}}},
      {"photoresistor", {{"resistance", 5000}}},
      {"thermistor", {{"resistance", 10000}}},
      {"forcesensor", {{"resistance", 2000}}},
      {"varistor", {{"resistance", 100000}}},
      {"soundsensor", {{"resistance", 4000}}},
      {"gassensor", {{"resistance", 20000}}},
      {"led", {{"color", "red"}}},
      {"diode", {{"voltage", 0.7}}},
      {"zener", {{"voltage", 5.1}}},
      {"schottky", {{"voltage", 0.3}}},
      {"photodiode", {{"resistance", 8000}}},
      {"switch", {{"closed", true}}},
      {"toggle", {{"closed", true}}},
      {"rocker", {{"closed", true}}},
      {"pushbutton", {{"closed", false}}},
      {"limitswitch", {{"closed", false}}},
      {"fuse", {{"closed", true}}},
      {"breaker", {{"closed", true}}},
      {"reedswitch", {{"closed", false}}},
      {"tiltswitch", {{"closed", false}}},
      {"buzzer", {{"resistance", 30}}},
      {"motor", {{"resistance", 20}}},
      {"lightbulb", {{"resistance", 50}}},
      {"ammeter", {{"resistance", 0.01}}},
      {"voltmeter", {{"resistance", 1000000}}},
      {"esp32", {{"code", DEFAULT_SKETCH}}},
      {"ultrasonic", {{"distance", 20}}},
  };
  auto it = DEFAULTS.find(type);
  return it != DEFAULTS.end() ? it->second : Json::object();
}

std::optional<std::string> ledDisplayColor(std::string_view key) {
  for (const auto& color : LED_COLORS) {
    if (color.key == key) return color.displayColor;
  }
  return std::nullopt;
}

const TerminalLayout& terminalOffsets(std::string_view type) {
  if (type == "esp32") return ESP32_PIN_LAYOUT;
  if (type == "oled96") return OLED_PIN_LAYOUT;
  if (type == "ultrasonic") return ULTRASONIC_PIN_LAYOUT;
  if (type == "rgbled") return RGB_LED_PIN_LAYOUT;
  return TWO_TERMINAL_LAYOUT;
}

// Since y grows downwards, the usual rotation formula turns clockwise on the screen: at 90 degrees
// c is 0 and s is 1, so (40, 0) becomes (0, 40), from right of the centre to below it. Only
// multiples of 90 work; at 45 both factors round to 1 and the offset would be stretched.
Point rotateOffset(double ox, double oy, double rotation) {
  const double theta = rotation * std::numbers::pi / 180;
  // Rounded so the four allowed rotations give exact grid positions; +0.0 folds -0 into 0.
  const double c = std::round(std::cos(theta)) + 0.0;
  const double s = std::round(std::sin(theta)) + 0.0;
  // The products can give -0 again, as -40 * 0 does, so each sum is folded once more.
  return {ox * c - oy * s + 0.0, ox * s + oy * c + 0.0};
}

std::vector<TerminalPlacement> layoutTerminals(std::string_view type, double x, double y,
                                               double rotation) {
  // Placements keep the layout's order, which callers rely on to match terminals by index.
  const TerminalLayout& offsets = terminalOffsets(type);
  std::vector<TerminalPlacement> placements;
  placements.reserve(offsets.size());
  for (const auto& offset : offsets) {
    const Point turned = rotateOffset(offset.x, offset.y, rotation);
    placements.push_back({turned.x + x, turned.y + y, offset.label});
  }
  return placements;
}

ComponentPtr createComponent(const std::string& id, const std::string& type, double x, double y) {
  auto component = std::make_shared<Component>();
  component->id = id;
  component->type = type;
  component->x = x;
  component->y = y;
  component->rotation = 0;
  for (auto& placement : layoutTerminals(type, x, y, 0)) {
    // Each terminal gets its own new id and the part's id as owner, and has no node id yet.
    component->terminals.push_back(
        {nextTerminalId(), id, placement.x, placement.y, std::nullopt, std::move(placement.label)});
  }
  component->properties = defaultProperties(type);
  return component;
}

Component withRecomputedTerminals(const Component& component) {
  Component moved = component;
  const auto placements =
      layoutTerminals(component.type, component.x, component.y, component.rotation);
  // The shorter list sets the limit: with three terminals on a two-terminal type the first two
  // move and the third stays, and missing terminals are not added.
  const std::size_t count = std::min(placements.size(), moved.terminals.size());
  for (std::size_t i = 0; i < count; ++i) {
    moved.terminals[i].x = placements[i].x;
    moved.terminals[i].y = placements[i].y;
  }
  return moved;
}

std::optional<TerminalHit> findTerminalAt(const std::vector<ComponentPtr>& components, double x,
                                          double y) {
  // Later entries in the list lie on top, hence the reverse walk. Within a part the first terminal
  // in range wins, even if another is nearer.
  for (auto it = components.rbegin(); it != components.rend(); ++it) {
    if (!*it) continue;
    for (const auto& terminal : (*it)->terminals) {
      const double dx = terminal.x - x;
      const double dy = terminal.y - y;
      // Comparing squares avoids the root: 5 across and 6 down gives 61, within 64, while 6 and 6
      // gives 72 and misses.
      if (dx * dx + dy * dy <= TERMINAL_HIT_RADIUS * TERMINAL_HIT_RADIUS) {
        return TerminalHit{*it, &terminal};
      }
    }
  }
  return std::nullopt;
}

std::optional<Terminal> findTerminalById(const std::vector<ComponentPtr>& components,
                                         std::string_view terminalId) {
  for (const auto& component : components) {
    if (!component) continue;
    for (const auto& terminal : component->terminals) {
      // Returns a copy, so the result stays valid after the list is replaced.
      if (terminal.id == terminalId) return terminal;
    }
  }
  return std::nullopt;
}

std::optional<TerminalOwner> findTerminalOwner(const std::vector<ComponentPtr>& components,
                                               std::string_view terminalId) {
  for (const auto& component : components) {
    if (!component) continue;
    for (std::size_t i = 0; i < component->terminals.size(); ++i) {
      if (component->terminals[i].id == terminalId) return TerminalOwner{component, i};
    }
  }
  return std::nullopt;
}

Bounds componentBounds(std::string_view type, double x, double y, double rotation) {
  // Size for every type without a case of its own, in the unrotated position.
  double width = 80;
  double height = 40;
  if (type == "esp32") {
    width = 140;
    height = 320;  // both pin columns, 2 * 150 + 20
  } else if (type == "oled96") {
    width = 96;
    height = 68;
  }
  // An exact comparison, so the rotation must already be normalized; -90 would not swap. An
  // "esp32" at (200, 200) turned by 90 becomes 320 wide and 140 high, with left 40 and top 130.
  if (rotation == 90 || rotation == 270) std::swap(width, height);
  return {x - width / 2, y - height / 2, width, height};
}

Bounds componentBounds(const Component& component) {
  return componentBounds(component.type, component.x, component.y, component.rotation);
}

bool hitTestComponent(const Component& component, double x, double y) {
  const Bounds b = componentBounds(component);
  return x >= b.left && x <= b.left + b.width && y >= b.top && y <= b.top + b.height;
}

}  // namespace sparkbench
