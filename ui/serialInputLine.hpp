// The line under a board's serial monitor where the learner types what the sketch reads with
// Serial.available() and Serial.read(): Enter sends the text, with a line feed, to the board.
#pragma once

#include <gtkmm/entry.h>

#include <functional>
#include <string>

namespace sparkbench {

inline constexpr const char* SERIAL_INPUT_PLACEHOLDER = "Send to the board (Enter)";
inline constexpr const char* SERIAL_INPUT_NAME = "Serial input";

class SerialInputLine : public Gtk::Entry {
 public:
  // `send` gets the typed text with its line feed.
  explicit SerialInputLine(std::function<void(const std::string&)> send);

 private:
  std::function<void(const std::string&)> send_;
};

}  // namespace sparkbench
