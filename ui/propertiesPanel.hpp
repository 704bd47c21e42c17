// The inspector: the selected part's label and every editor that applies to its type, and for
// an ESP32 board its sketch, error and serial output. It keeps no document state: it shows the
// store's values and changes them through store actions.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/historyStore.hpp"
#include "lib/simulation/partValidity.hpp"
#include "ui/plotSelection.hpp"

namespace sparkbench {

inline constexpr std::array<double, 8> RESISTOR_PRESETS = {100,  220,   470,   1000,
                                                           4700, 10000, 47000, 100000};
inline constexpr const char* NO_SELECTION_TEXT = "Select a component to edit its values.";
inline constexpr const char* SKETCH_HINT =
    "Runs live: setup() once, then loop() repeatedly. Supports pinMode/digitalWrite/ "
    "digitalRead/analogRead/analogWrite/delay/millis/Serial and, if wired to an OLED\u2019s "
    "SCL/SDA pins, display.* calls, with the Arduino language of a first course: arrays, "
    "String, struct, switch, map, random and more.";

// "⚠ Out of range — valid: 110 Ω–400 Ω"
std::string rangeWarningText(const ResistanceRange& range);

class ComponentEditor;
class WireInspector;

// How the inspector names one end of a wire: "Battery +", "Resistor 2 \u2212", "ESP32
// (Arduino-compatible) D2".
std::string terminalName(const std::vector<ComponentPtr>& components,
                         const std::string& terminalId);

// Builds what an ESP32 board's section shows under its sketch error line, for the board with
// this id; the window fills it with the assistant's code review.
using BoardSectionFactory = std::function<std::unique_ptr<Gtk::Widget>(const std::string& boardId)>;

class PropertiesPanel : public Gtk::ScrolledWindow {
 public:
  // With `plots`, every part's editor offers the "Plot" toggle that adds it to the plot panel.
  explicit PropertiesPanel(CircuitStore& store, PlotSelection* plots = nullptr);
  ~PropertiesPanel() override;

  // Every board section from now on gets the factory's widget; the shown editor is rebuilt.
  void setBoardSectionFactory(BoardSectionFactory factory);
  // A meter reads what the canvas shows: the snapshot of `history` on view, or the live solve.
  void followHistory(HistoryStore& history);

 private:
  void refresh(const CircuitState& state);
  SolveResultPtr shownSolve(const CircuitState& state) const;

  CircuitStore& store_;
  PlotSelection* plots_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::Label heading_{"Properties"};
  Gtk::Label noSelection_{NO_SELECTION_TEXT};
  std::unique_ptr<ComponentEditor> editor_;
  std::unique_ptr<WireInspector> wireInspector_;
  BoardSectionFactory boardSection_;
  const HistoryStore* history_ = nullptr;
  Subscription subscription_;
  Subscription followHistory_;
};

}  // namespace sparkbench
