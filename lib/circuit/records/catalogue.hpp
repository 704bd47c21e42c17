// The part catalogue: the 37 component types with their labels, palette categories, default
// properties and electrical families, where each type's terminals sit and how they turn, and the
// small geometric helpers the store, the canvas and the solver share.
//
// The tables are plain globals defined in catalogue.cpp; do not read them from another static
// initializer.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lib/circuit/records/records.hpp"

namespace sparkbench {

// Pixels between grid lines; parts placed or moved by the store sit on multiples of it.
inline constexpr double GRID_SIZE = 40;

using TypeSet = std::set<std::string, std::less<>>;

struct ComponentCategory {
  std::string label;
  std::vector<std::string> types;  // palette order
};

// Palette categories in order, each with its types in order.
extern const std::vector<ComponentCategory> COMPONENT_CATEGORIES;
// Display label of every catalogue type key.
extern const std::map<std::string, std::string, std::less<>> COMPONENT_LABELS;
// Every catalogue type key, in palette order.
extern const std::vector<std::string> COMPONENT_TYPES;

// Electrical families; no type is in two of them.
extern const TypeSet RESISTANCE_BASED_TYPES;
extern const TypeSet VOLTAGE_SOURCE_TYPES;
extern const TypeSet SWITCH_LIKE_TYPES;  // "jumper" and "ground" count as always closed
extern const TypeSet DIODE_FAMILY_TYPES;
extern const TypeSet CURRENT_BASED_TYPES;

bool isCatalogueType(std::string_view type);
bool isResistanceBased(std::string_view type);
// Types with a `voltage` property: sources and diodes, not the same set as the voltage sources.
bool isVoltageBased(std::string_view type);
// The switch types with a `closed` property (switch-like without "jumper" and "ground").
bool isClosedBased(std::string_view type);
bool isCurrentBased(std::string_view type);

// Display label of a type key; the key itself for a type outside the catalogue.
std::string componentLabel(std::string_view type);

// The properties a new part of the type starts with (an empty object for types without any and
// for unknown types).
Json defaultProperties(std::string_view type);

struct LedColor {
  std::string key;
  std::string displayColor;  // "#rrggbb", the colour of the lit LED
};

// LED colour keys in menu order.
extern const std::vector<LedColor> LED_COLORS;
// The display colour of a key, or nothing for a key outside LED_COLORS.
std::optional<std::string> ledDisplayColor(std::string_view key);

// The code of a new "esp32" board.
extern const std::string DEFAULT_SKETCH;

// One terminal position relative to the part's centre at rotation 0.
struct TerminalOffset {
  double x = 0;
  double y = 0;
  std::optional<std::string> label;
};

using TerminalLayout = std::vector<TerminalOffset>;

extern const TerminalLayout TWO_TERMINAL_LAYOUT;
extern const TerminalLayout ESP32_PIN_LAYOUT;
extern const TerminalLayout OLED_PIN_LAYOUT;
extern const TerminalLayout ULTRASONIC_PIN_LAYOUT;
extern const TerminalLayout RGB_LED_PIN_LAYOUT;

// The layout of a type, in terminal order; unknown types get the two-terminal layout.
const TerminalLayout& terminalOffsets(std::string_view type);

// An offset turned clockwise on the screen by a rotation in degrees (0, 90, 180, 270): cos and
// sin are rounded to whole numbers, so the result stays on the grid.
struct Point {
  double x = 0;
  double y = 0;
};
Point rotateOffset(double ox, double oy, double rotation);

struct TerminalPlacement {
  double x = 0;
  double y = 0;
  std::optional<std::string> label;
};

// Absolute terminal positions and labels for a type placed at (x, y) with the rotation.
std::vector<TerminalPlacement> layoutTerminals(std::string_view type, double x, double y,
                                               double rotation);

// A new part of a catalogue type at (x, y) as given (callers snap), rotation 0, fresh terminal
// ids and the type's default properties.
ComponentPtr createComponent(const std::string& id, const std::string& type, double x, double y);

// A copy whose terminal i sits at entry i of the type's layout for the component's centre and
// rotation; ids, owner, node ids and labels are kept. Terminals beyond the layout keep their
// position unchanged.
Component withRecomputedTerminals(const Component& component);

struct TerminalHit {
  ComponentPtr component;
  const Terminal* terminal = nullptr;  // points into *component, which the hit keeps alive
};

// Radius around a terminal that counts as touching it.
inline constexpr double TERMINAL_HIT_RADIUS = 8;

// The first terminal within 8 pixels of the point, searching the top-most component first.
std::optional<TerminalHit> findTerminalAt(const std::vector<ComponentPtr>& components, double x,
                                          double y);

// The first terminal with the id, searching components in order.
std::optional<Terminal> findTerminalById(const std::vector<ComponentPtr>& components,
                                         std::string_view terminalId);

struct TerminalOwner {
  ComponentPtr component;
  std::size_t index = 0;  // position of the terminal in the owner's list
};

std::optional<TerminalOwner> findTerminalOwner(const std::vector<ComponentPtr>& components,
                                               std::string_view terminalId);

struct Bounds {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
};

// The box centred on the part; width and height swap at 90 and 270 degrees.
Bounds componentBounds(std::string_view type, double x, double y, double rotation);
Bounds componentBounds(const Component& component);

// Whether the point lies in the component's bounds, edges included.
bool hitTestComponent(const Component& component, double x, double y);

}  // namespace sparkbench
