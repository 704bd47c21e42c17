#include "ui/renameField.hpp"

#include <glib.h>
#include <gtkmm/window.h>

namespace sparkbench {

namespace {

// White space as text fields of the desktop know it, the byte-order mark included.
bool isBlank(gunichar c) {
  return g_unichar_isspace(c) || c == 0xFEFF || g_unichar_type(c) == G_UNICODE_SPACE_SEPARATOR;
}

}  // namespace

std::optional<std::string> trimmedName(const std::string& text) {
  const Glib::ustring all(text);
  Glib::ustring::const_iterator begin = all.begin();
  Glib::ustring::const_iterator end = all.end();
  while (begin != end && isBlank(*begin)) ++begin;
  while (end != begin) {
    Glib::ustring::const_iterator last = end;
    --last;
    if (!isBlank(*last)) break;
    end = last;
  }
  if (begin == end) return std::nullopt;
  return std::string(begin.base(), end.base());
}

RenameField::RenameField() {
  get_accessible()->set_name("New name");
}

RenameField::~RenameField() {
  finished_ = nullptr;
  clicksElsewhere_.reset();
}

void RenameField::begin(const std::string& text, Finished finished) {
  finished_ = std::move(finished);
  set_text(text);
  show();
  grab_focus();
  watchClicksElsewhere();
}

void RenameField::abandon() {
  finished_ = nullptr;
  stopWatchingClicks();
}

void RenameField::watchClicksElsewhere() {
  auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
  if (window == nullptr) return;
  clicksElsewhere_ = Gtk::GestureMultiPress::create(*window);
  clicksElsewhere_->set_button(0);
  // Seen on the way down to whatever was clicked, which still gets the press.
  clicksElsewhere_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  clicksElsewhere_->signal_pressed().connect([this, window](int, double x, double y) {
    int fieldX = 0;
    int fieldY = 0;
    if (!window->translate_coordinates(*this, static_cast<int>(x), static_cast<int>(y), fieldX,
                                       fieldY)) {
      return;
    }
    const bool inside = fieldX >= 0 && fieldY >= 0 && fieldX < get_allocated_width() &&
                        fieldY < get_allocated_height();
    if (!inside && has_focus()) window->unset_focus();
  });
}

void RenameField::stopWatchingClicks() {
  // May run inside the gesture's own handler: switched off now, let go of at the next rename.
  if (clicksElsewhere_) clicksElsewhere_->set_propagation_phase(Gtk::PHASE_NONE);
}

bool RenameField::on_focus_out_event(GdkEventFocus* event) {
  stopWatchingClicks();
  if (finished_) {
    Finished finished = std::move(finished_);
    finished_ = nullptr;
    finished(trimmedName(get_text()));
  }
  return Gtk::Entry::on_focus_out_event(event);
}

void RenameField::on_activate() {
  // Taking the focus away ends the rename, exactly as clicking elsewhere does.
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
  Gtk::Entry::on_activate();
}

}  // namespace sparkbench
