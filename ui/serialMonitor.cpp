#include "ui/serialMonitor.hpp"

#include <gtkmm/adjustment.h>

#include "ui/wrapLabel.hpp"

namespace sparkbench {
namespace {

constexpr int SERIAL_HEIGHT = 96;  // 6 rem

}  // namespace

SerialMonitor::SerialMonitor() {
  get_style_context()->add_class("serial-monitor");
  set_name("serial-monitor");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_shadow_type(Gtk::SHADOW_NONE);
  set_size_request(-1, SERIAL_HEIGHT);
  wrapLabel(lines_, "monospace", WrapWidth::Column);
  lines_.set_name("serial-lines");
  lines_.set_yalign(0);
  lines_.set_valign(Gtk::ALIGN_START);
  add(lines_);

  Glib::RefPtr<Gtk::Adjustment> scroll = get_vadjustment();
  // Only a move of the view decides whether to follow: the learner's scrolling, or our own
  // move to the bottom (which keeps following).
  scroll->signal_value_changed().connect([this] { following_ = atBottom(); });
  // New lines make the content taller; the view keeps up if it was at the bottom.
  scroll->signal_changed().connect([this] {
    if (following_) scrollToBottom();
  });
}

bool SerialMonitor::atBottom() {
  Glib::RefPtr<Gtk::Adjustment> scroll = get_vadjustment();
  return scroll->get_value() >= scroll->get_upper() - scroll->get_page_size() - 1;
}

void SerialMonitor::scrollToBottom() {
  Glib::RefPtr<Gtk::Adjustment> scroll = get_vadjustment();
  scroll->set_value(scroll->get_upper() - scroll->get_page_size());
}

void SerialMonitor::showLines(const SerialLines& lines) {
  auto style = lines_.get_style_context();
  if (!lines || lines->empty()) {
    style->add_class("serial-empty");
    lines_.set_text(NO_SERIAL_OUTPUT);
    return;
  }
  style->remove_class("serial-empty");
  std::string text;
  for (std::size_t i = 0; i < lines->size(); ++i) {
    if (i > 0) text += '\n';
    text += (*lines)[i];
  }
  lines_.set_text(text);
}

}  // namespace sparkbench
