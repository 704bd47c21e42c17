#include "ui/propertiesFields.hpp"

#include <gdk/gdkkeysyms.h>
#include <pangomm/fontmetrics.h>

#include <charconv>
#include <cmath>

#include "lib/circuit/records/valueLabels.hpp"

namespace sparkbench {

namespace {

bool isNumberCharacter(gunichar c) {
  return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
}

std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<double> storedNumber(const Component& component, const std::string& key) {
  auto it = component.properties.find(key);
  if (it == component.properties.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

}  // namespace

std::optional<double> parseNumberText(std::string_view text) {
  text = trimmed(text);
  if (text.empty()) return 0.0;
  if (text.front() == '+') text.remove_prefix(1);  // from_chars takes no plus sign
  double value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

void EditTransaction::begin() {
  store_.beginTransaction();
  open_ = true;
}

void EditTransaction::end() {
  if (!open_) return;
  open_ = false;
  store_.endTransaction();
}

PropertyNumberField::PropertyNumberField(CircuitStore& store, std::string componentId,
                                         std::string key, double step)
    : store_(store),
      componentId_(std::move(componentId)),
      key_(std::move(key)),
      step_(step),
      transaction_(store) {
  get_style_context()->add_class("number-field");
  set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
  set_width_chars(1);  // the column decides the width
  set_hexpand(true);
  signal_changed().connect([this] { onChanged(); });
}

void PropertyNumberField::on_insert_text(const Glib::ustring& text, int* position) {
  // Like a number input: characters that cannot be part of a number are not taken.
  Glib::ustring accepted;
  for (gunichar c : text) {
    if (isNumberCharacter(c)) accepted.push_back(c);
  }
  if (accepted.empty()) return;
  Gtk::Entry::on_insert_text(accepted, position);
}

bool PropertyNumberField::on_focus_out_event(GdkEventFocus* event) {
  transaction_.end();
  return Gtk::Entry::on_focus_out_event(event);
}

bool PropertyNumberField::on_key_press_event(GdkEventKey* event) {
  const bool up = event->keyval == GDK_KEY_Up || event->keyval == GDK_KEY_KP_Up;
  const bool down = event->keyval == GDK_KEY_Down || event->keyval == GDK_KEY_KP_Down;
  if (!up && !down) return Gtk::Entry::on_key_press_event(event);
  std::optional<double> value = parseNumberText(get_text().raw());
  if (!value) return true;
  // To the next whole step from zero in that direction, rounded so that 0.1 steps read 0.3
  // rather than 0.30000000000000004.
  const double q = *value / step_;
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

void PropertyNumberField::onChanged() {
  if (showing_) return;
  std::optional<double> value = parseNumberText(get_text().raw());
  if (!value) return;
  const CircuitState& state = store_.getState();
  for (const ComponentPtr& component : *state.components) {
    if (component->id != componentId_) continue;
    // Retyping the stored number ("220" to "220.") is no edit and records no undo step.
    if (storedNumber(*component, key_) == *value) return;
    break;
  }
  transaction_.begin();
  store_.setProperty(componentId_, key_, Json(*value));
}

void PropertyNumberField::showValue(const Component& component) {
  std::optional<double> stored = storedNumber(component, key_);
  std::optional<double> shown = parseNumberText(get_text().raw());
  if (stored ? shown == stored : get_text().empty()) return;
  showing_ = true;
  set_text(stored ? formatShortestNumber(*stored) : std::string());
  showing_ = false;
}

SketchEditor::SketchEditor(CircuitStore& store, std::string componentId)
    : store_(store), componentId_(std::move(componentId)), transaction_(store) {
  get_style_context()->add_class("sketch-editor");
  set_name("sketch-box");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_shadow_type(Gtk::SHADOW_NONE);
  view_.get_style_context()->add_class("monospace");
  view_.set_name("sketch-editor");
  view_.set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  // The inner spacing of the text area (0.25 rem by 0.5 rem).
  view_.set_top_margin(4);
  view_.set_bottom_margin(4);
  view_.set_left_margin(8);
  view_.set_right_margin(8);
  // Code is not prose: no spelling marks, no automatic capitals or word completion.
  view_.set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK | Gtk::INPUT_HINT_NO_EMOJI);
  view_.set_input_purpose(Gtk::INPUT_PURPOSE_FREE_FORM);
  add(view_);
  view_.get_buffer()->signal_changed().connect([this] { onChanged(); });
  view_.signal_focus_out_event().connect(
      [this](GdkEventFocus*) {
        transaction_.end();
        return false;
      },
      false);
  view_.signal_style_updated().connect([this] { fitRows(); });
  fitRows();
}

void SketchEditor::fitRows() {
  // Ten rows of the editor's own font, plus its inner spacing and the one-pixel border.
  Pango::FontMetrics metrics =
      view_.get_pango_context()->get_metrics(view_.get_style_context()->get_font());
  const double lineHeight =
      static_cast<double>(metrics.get_ascent() + metrics.get_descent()) / PANGO_SCALE;
  const int height = static_cast<int>(std::ceil(lineHeight * ROWS)) + 4 + 4 + 2;
  set_size_request(-1, height);
}

void SketchEditor::onChanged() {
  if (showing_) return;
  transaction_.begin();
  store_.setProperty(componentId_, "code", Json(view_.get_buffer()->get_text().raw()));
}

void SketchEditor::showCode(const Component& component) {
  const std::string code = stringProperty(component, "code", "");
  Glib::RefPtr<Gtk::TextBuffer> buffer = view_.get_buffer();
  if (buffer->get_text().raw() == code) return;
  showing_ = true;
  buffer->set_text(code);
  showing_ = false;
}

}  // namespace sparkbench
