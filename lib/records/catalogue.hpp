// The part catalogue: the 37 component types with their labels, palette categories, default
// properties and electrical families, where each type's terminals sit and how they turn, and the
// small geometric helpers the store, the canvas and the solver share.
//
// The tables are inline variables, so they are ready before any static initializer of a file
// that includes this header.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lib/records/records.hpp"

namespace sparkbench {

// Pixels between grid lines; parts placed or moved by the store sit on multiples of it.
inline constexpr double GRID_SIZE = 40;

using TypeSet = std::set<std::string, std::less<>>;

struct ComponentCategory {
  std::string label;
  std::vector<std::string> types;  // palette order
};

// Palette categories in order, each with its types in order.
inline const std::vector<ComponentCategory> COMPONENT_CATEGORIES = {
    {"Power", {"battery", "solarcell", "currentsource"}},
    {"Passive",
     {"resistor", "potentiometer", "rheostat", "photoresistor", "thermistor", "forcesensor",
      "varistor", "soundsensor", "gassensor"}},
    {"Semiconductor", {"led", "diode", "zener", "schottky", "photodiode"}},
    {"Switching",
     {"switch", "toggle", "rocker", "pushbutton", "limitswitch", "fuse", "breaker", "jumper",
      "reedswitch", "tiltswitch"}},
    {"Output", {"buzzer", "motor", "lightbulb"}},
    {"Meters", {"ammeter", "voltmeter"}},
    {"Microcontrollers", {"esp32"}},
    {"Peripherals", {"oled96", "ultrasonic", "rgbled"}},
    {"Misc", {"ground"}},
};
// Display label of every catalogue type key.
inline const std::map<std::string, std::string, std::less<>> COMPONENT_LABELS = {
    {"battery", "Battery"},
    {"solarcell", "Solar Cell"},
    {"currentsource", "Current Source"},
    {"resistor", "Resistor"},
    {"potentiometer", "Potentiometer"},
    {"rheostat", "Rheostat"},
    {"photoresistor", "Photoresistor"},
    {"thermistor", "Thermistor"},
    {"forcesensor", "Force/Flex Sensor"},
    {"varistor", "Varistor (MOV)"},
    {"soundsensor", "Sound Sensor"},
    {"gassensor", "Gas Sensor (MQ-series)"},
    {"led", "LED"},
    {"diode", "Diode"},
    {"zener", "Zener Diode"},
    {"schottky", "Schottky Diode"},
    {"photodiode", "Photodiode"},
    {"switch", "Switch"},
    {"toggle", "Toggle Switch"},
    {"rocker", "Rocker Switch"},
    {"pushbutton", "Pushbutton"},
    {"limitswitch", "Limit Switch"},
    {"fuse", "Fuse"},
    {"breaker", "Circuit Breaker"},
    {"jumper", "Jumper"},
    {"reedswitch", "Reed Switch"},
    {"tiltswitch", "Tilt Switch"},
    {"buzzer", "Buzzer"},
    {"motor", "DC Motor"},
    {"lightbulb", "Light Bulb"},
    {"ammeter", "Ammeter"},
    {"voltmeter", "Voltmeter"},
    {"esp32", "ESP32 (Arduino-compatible)"},
    {"oled96", "0.96\" OLED Display"},
    {"ultrasonic", "Ultrasonic Distance Sensor"},
    {"rgbled", "RGB LED"},
    {"ground", "Ground"},
};
// Every catalogue type key, in palette order.
inline const std::vector<std::string> COMPONENT_TYPES = [] {
  std::vector<std::string> types;
  for (const auto& category : COMPONENT_CATEGORIES) {
    types.insert(types.end(), category.types.begin(), category.types.end());
  }
  return types;
}();

// Electrical families; no type is in two of them.
inline const TypeSet RESISTANCE_BASED_TYPES = {
    "resistor",    "potentiometer", "rheostat",   "photoresistor", "thermistor",
    "forcesensor", "varistor",      "photodiode", "lightbulb",     "ammeter",
    "voltmeter",   "motor",         "buzzer",     "soundsensor",   "gassensor"};
inline const TypeSet VOLTAGE_SOURCE_TYPES = {"battery", "solarcell"};
// "jumper" and "ground" have no `closed` property and count as always closed.
inline const TypeSet SWITCH_LIKE_TYPES = {"switch",      "toggle", "rocker",  "pushbutton",
                                          "limitswitch", "fuse",   "breaker", "reedswitch",
                                          "tiltswitch",  "jumper", "ground"};
inline const TypeSet DIODE_FAMILY_TYPES = {"led", "diode", "zener", "schottky"};
inline const TypeSet CURRENT_BASED_TYPES = {"currentsource"};

bool isCatalogueType(std::string_view type);
bool isResistanceBased(std::string_view type);
// Types with a `voltage` property: sources and diodes, not the same set as the voltage sources.
bool isVoltageBased(std::string_view type);
// The switch types with a `closed` property (switch-like without "jumper" and "ground").
bool isClosedBased(std::string_view type);
bool isCurrentBased(std::string_view type);

// Whether a switch-like part conducts: its `closed` property is true or absent. Any other value
// (false, or a file holding "false" or 0) is open; the simulation, the labels and the drawings
// all read it here.
bool isClosed(const Component& component);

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
inline const std::vector<LedColor> LED_COLORS = {
    {"red", "#ef4444"},   {"yellow", "#eab308"}, {"green", "#22c55e"},    {"blue", "#3b82f6"},
    {"white", "#e5e7eb"}, {"rgb", "#a855f7"},    {"infrared", "#7f1d1d"},
};
// The display colour of a key, or nothing for a key outside LED_COLORS.
std::optional<std::string> ledDisplayColor(std::string_view key);

// The code of a new "esp32" board.
inline const std::string DEFAULT_SKETCH =
    "void setup() {\n"
    "  pinMode(D13, OUTPUT);\n"
    "}\n"
    "\n"
    "void loop() {\n"
    "  digitalWrite(D13, HIGH);\n"
    "  delay(1000);\n"
    "  digitalWrite(D13, LOW);\n"
    "  delay(1000);\n"
    "}\n";

// One terminal position relative to the part's centre at rotation 0.
struct TerminalOffset {
  double x = 0;
  double y = 0;
  std::optional<std::string> label;
};

using TerminalLayout = std::vector<TerminalOffset>;

namespace catalogue_detail {

// A column of labelled pins `pitch` apart, starting at `top`.
inline void addColumn(TerminalLayout& layout, double x, double top, double pitch,
                      std::initializer_list<const char*> labels) {
  double y = top;
  for (const char* label : labels) {
    layout.push_back({x, y, std::string(label)});
    y += pitch;
  }
}

inline TerminalLayout makeEsp32Layout() {
  // Both columns start at the top of the longer (16-pin) column.
  constexpr double PITCH = 20;
  constexpr double TOP = -((16 - 1) * PITCH) / 2;
  TerminalLayout layout;
  addColumn(layout, -70, TOP, PITCH,
            {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "D8", "D9", "D10", "D11", "D12", "D13",
             "SCL", "SDA"});
  addColumn(
      layout, 70, TOP, PITCH,
      {"A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "VIN", "5V", "3V3", "GND", "RST", "AREF"});
  return layout;
}

inline TerminalLayout makeLayout(double x, double top, double pitch,
                                 std::initializer_list<const char*> labels) {
  TerminalLayout layout;
  addColumn(layout, x, top, pitch, labels);
  return layout;
}

}  // namespace catalogue_detail

inline const TerminalLayout TWO_TERMINAL_LAYOUT = {{-40, 0, std::nullopt}, {40, 0, std::nullopt}};
inline const TerminalLayout ESP32_PIN_LAYOUT = catalogue_detail::makeEsp32Layout();
inline const TerminalLayout OLED_PIN_LAYOUT =
    catalogue_detail::makeLayout(-48, -24, 16, {"GND", "VCC", "SCL", "SDA"});
inline const TerminalLayout ULTRASONIC_PIN_LAYOUT =
    catalogue_detail::makeLayout(-30, -21, 14, {"VCC", "TRIG", "ECHO", "GND"});
inline const TerminalLayout RGB_LED_PIN_LAYOUT =
    catalogue_detail::makeLayout(-40, -21, 14, {"GND", "R", "G", "B"});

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
