/*
 * Enter runs one handler that takes the text, empties the entry and then calls the callback, so an
 * empty entry still sends a lone line feed.
 */
#include "ui/serialInputLine.hpp"

#include <atkmm/object.h>

#include <utility>

namespace sparkbench {

SerialInputLine::SerialInputLine(std::function<void(const std::string&)> send)
    : send_(std::move(send)) {
  set_name("serial-input");
  get_style_context()->add_class("monospace");
  set_placeholder_text(SERIAL_INPUT_PLACEHOLDER);
  get_accessible()->set_name(SERIAL_INPUT_NAME);
  signal_activate().connect([this] {
    const std::string text = get_text();
    set_text("");
    if (send_) send_(text + "\n");
  });
}

}  // namespace sparkbench
