// A board's serial monitor: its printed lines, oldest first, in a box that scrolls. While the
// view is at the bottom it follows each new line; once the learner scrolls up to read, it
// stays where they are until they scroll back down.
#pragma once

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "lib/circuit/circuitState.hpp"

namespace sparkbench {

inline constexpr const char* NO_SERIAL_OUTPUT = "No output yet.";

class SerialMonitor : public Gtk::ScrolledWindow {
 public:
  SerialMonitor();

  void showLines(const SerialLines& lines);
  bool following() const { return following_; }
  Gtk::Label& text() { return lines_; }

 private:
  bool atBottom();
  void scrollToBottom();

  Gtk::Label lines_;
  bool following_ = true;
};

}  // namespace sparkbench
