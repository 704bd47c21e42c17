// The workbench window as a learner meets it, found on the screen by its pixels: where its
// canvas, palette tiles and toolbar buttons are, so the tests press where a person would.
#pragma once

#include <string>
#include <vector>

#include "lib/records/records.hpp"
#include "support/runningProgram.hpp"

namespace sparkbench::testing {

struct ScreenPoint {
  int x = 0;
  int y = 0;
};

// The program started on `home` with its main window shown and its canvas drawn.
class Workbench {
 public:
  explicit Workbench(const TempHome& home);

  RunningProgram& program() { return program_; }
  Screen& screen() { return screen_; }
  WindowId window() const { return window_; }
  // False when the window or its canvas never appeared; the rest is then meaningless.
  bool ready() const { return ready_; }

  // A canvas point on the screen, for xdotool.
  ScreenPoint onScreen(double canvasX, double canvasY) const;
  // The centre of the n-th palette tile (0 is Battery, 3 is Resistor).
  ScreenPoint paletteTile(int index) const;
  // The centre of the toolbar button with this index, in the toolbar's order (Rotate, Delete,
  // Undo, Redo, My Projects, Settings, Diagnostics, AI Assistant, Learn, Time Travel,
  // Challenge, Import from Photo, Live Narration).
  ScreenPoint toolbarButton(int index) const;
  std::size_t toolbarButtonCount() const { return buttons_.size(); }
  // The inspector's buttons from top to bottom, once at least `least` are shown.
  std::vector<ScreenPoint> inspectorButtons(std::size_t least) const;
  // The canvas pixel at this canvas point, as the screen shows it now.
  Pixel canvasPixel(double canvasX, double canvasY) const;
  Picture picture() const { return screen_.picture(window_); }

  // The active circuit as stored now ({"components": [...], "wires": [...]}), or null.
  Json storedCircuit() const;
  // Waits until the stored circuit satisfies `done`.
  bool waitForStored(const std::function<bool(const Json&)>& done) const;

  // Mouse steps, as a hand makes them: press, move in small steps, let go.
  bool drag(ScreenPoint from, ScreenPoint to) const;
  bool click(ScreenPoint at) const;
  bool key(const std::string& keys) const;

 private:
  const TempHome& home_;
  RunningProgram program_;
  Screen screen_;
  WindowId window_ = 0;
  bool ready_ = false;
  ScreenPoint windowAt_;
  ScreenPoint canvasOrigin_;      // in the window
  std::vector<int> tileCentres_;  // palette tiles, y in the window
  std::vector<int> buttons_;      // toolbar buttons, x in the window
  int buttonRow_ = 0;
};

// Stores `circuit` as the one circuit of the active project, for the next start.
void seedCircuit(const TempHome& home, const Json& circuit);
// A lit loop: a 5 V battery, a 220 Ω resistor, a red LED and an ammeter, in series. The parts
// sit in the canvas's upper left, clear of where the tests find the canvas's edges.
Json meterLoop();

// Canvas points of a stored part's terminal.
struct TerminalAt {
  std::string id;
  double x = 0;
  double y = 0;
};
TerminalAt storedTerminal(const Json& circuit, const std::string& type, int index);

}  // namespace sparkbench::testing
