/*
 * Turns typing and Up or Down presses in a number entry into property writes on one component, and
 * the stored value back into text. A typed or stepped change passes through onChanged, which
 * parses it, marks unreadable text as an error and hands a readable number on to storeNumber.
 * Storing a number opens the transaction, and leaving the field ends it. showValue is the way back
 * from the store; it raises showing_ so that its own set_text is not taken for typing.
 */
#include "ui/propertiesFields.hpp"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>

#include <cmath>

#include "lib/records/valueLabels.hpp"

namespace sparkbench {

namespace {

// Blank text stands for 0, like an empty field.
bool isBlankText(const Glib::ustring& text) {
  return text.raw().find_first_not_of(" \t\n\r") == std::string::npos;
}

// A missing property and one that is not a number both give nothing, which showValue shows as an
// empty field and storeNumber treats as different from the typed number.
std::optional<double> storedNumber(const Component& component, const std::string& key) {
  auto it = component.properties.find(key);
  if (it == component.properties.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

// What may follow the number in the field of this property.
std::span<const std::string_view> unitsOf(const std::string& key) {
  if (key == "resistance") return OHM_UNITS;
  if (key == "voltage") return VOLT_UNITS;
  if (key == "current") return AMPERE_UNITS;
  if (key == "distance") return CENTIMETRE_UNITS;
  return {};
}

}  // namespace

PropertyNumberField::PropertyNumberField(CircuitStore& store, std::string componentId,
                                         std::string key, double step)
    : store_(store),
      componentId_(std::move(componentId)),
      key_(std::move(key)),
      units_(unitsOf(key_)),
      step_(step),
      transaction_(store) {
  get_style_context()->add_class("number-field");
  set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
  set_width_chars(1);  // the column decides the width
  set_hexpand(true);
  signal_changed().connect([this] { onChanged(); });
}

PropertyNumberField::~PropertyNumberField() {
  pendingEmpty_.disconnect();
}

bool PropertyNumberField::on_focus_out_event(GdkEventFocus* event) {
  // The waiting 0 is stored before the transaction ends, so it joins the same undo step; stored
  // later, it would begin a transaction after the focus had gone.
  if (pendingEmpty_.connected()) {
    pendingEmpty_.disconnect();
    storeEmptied();
  }
  transaction_.end();
  return Gtk::Entry::on_focus_out_event(event);
}

bool PropertyNumberField::on_key_press_event(GdkEventKey* event) {
  const bool up = event->keyval == GDK_KEY_Up || event->keyval == GDK_KEY_KP_Up;
  const bool down = event->keyval == GDK_KEY_Down || event->keyval == GDK_KEY_KP_Down;
  if (!up && !down) return Gtk::Entry::on_key_press_event(event);
  std::optional<double> value = parseNumberText(get_text().raw(), units_);
  if (!value) return true;
  // To the next whole step from zero in that direction, rounded so that 0.1 steps read 0.3
  // rather than 0.30000000000000004.
  const double q = *value / step_;
  // With a step of 0.1, 0.25 gives q = 2.5, so Up goes to 3 steps (0.3) and Down to 2 (0.2). The
  // tolerance is for values already on a step: 0.3 / 0.1 comes out just below 3, and ceil alone
  // would leave Up at 0.3.
  const double nearest = std::round(q);
  double steps = 0;
  if (std::abs(q - nearest) < 1e-9) {
    steps = nearest + (up ? 1 : -1);
  } else {
    steps = up ? std::ceil(q) : std::floor(q);
  }
  const double next = std::round(steps * step_ * 1e9) / 1e9;
  set_text(formatShortestNumber(next));  // a change like typing: stored in the transaction
  set_position(-1);
  return true;
}

void PropertyNumberField::markError(bool error) {
  auto style = get_style_context();
  if (error == style->has_class("error")) return;
  if (error) {
    style->add_class("error");
    set_tooltip_text(NOT_A_NUMBER_TEXT);
  } else {
    style->remove_class("error");
    set_has_tooltip(false);
  }
}

bool PropertyNumberField::showsError() const {
  return get_style_context()->has_class("error");
}

void PropertyNumberField::onChanged() {
  if (showing_) return;
  pendingEmpty_.disconnect();
  std::optional<double> value = parseNumberText(get_text().raw(), units_);
  markError(!value);
  if (!value) return;
  if (isBlankText(get_text())) {
    pendingEmpty_ = Glib::signal_idle().connect(
        [this] {
          storeEmptied();
          return false;
        },
        Glib::PRIORITY_HIGH);
    return;
  }
  storeNumber(*value);
}

void PropertyNumberField::storeEmptied() {
  if (isBlankText(get_text())) storeNumber(0.0);
}

void PropertyNumberField::storeNumber(double value) {
  const CircuitState& state = store_.getState();
  for (const ComponentPtr& component : *state.components) {
    if (component->id != componentId_) continue;
    // Retyping the stored number ("220" to "220.") is no edit and records no undo step.
    if (storedNumber(*component, key_) == value) return;
    break;
  }
  transaction_.begin();
  store_.setProperty(componentId_, key_, Json(value));
}

void PropertyNumberField::showValue(const Component& component) {
  std::optional<double> stored = storedNumber(component, key_);
  std::optional<double> shown = parseNumberText(get_text().raw(), units_);
  // Numbers are compared, not texts: with 220 stored, "220." stays as typed, while text that
  // cannot be read is replaced.
  if (stored ? shown == stored : get_text().empty()) return;
  showing_ = true;
  set_text(stored ? formatShortestNumber(*stored) : std::string());
  showing_ = false;
  markError(false);
}

}  // namespace sparkbench
