// "Review with AI" in an ESP32 board's part of the inspector: the button, the last failure and
// the last review. The review is the assistant store's, one for the whole workbench, so it stays
// when another board is selected or the sketch changes, until the next review is asked for.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <string>

#include "assistant/client/assistantStore.hpp"
#include "lib/circuit/circuitStore.hpp"

namespace sparkbench {

inline constexpr const char* REVIEW_BUTTON_TEXT = "Review with AI";
inline constexpr const char* REVIEWING_TEXT = "Reviewing\u2026";
inline constexpr int REVIEW_MAX_HEIGHT = 128;  // 8 rem

class CodeReviewSection : public Gtk::Box {
 public:
  CodeReviewSection(AssistantStore& assistant, CircuitStore& circuit, std::string boardId);

  Gtk::Button& reviewButton() { return review_; }
  Gtk::Label& errorText() { return error_; }
  Gtk::ScrolledWindow& reviewBox() { return box_; }
  Gtk::Label& reviewText() { return text_; }

 private:
  void refresh(const AssistantState& state);
  // The board's sketch as it is now; empty when it has none.
  std::string currentCode() const;

  AssistantStore& assistant_;
  CircuitStore& circuit_;
  std::string boardId_;
  Gtk::Button review_{REVIEW_BUTTON_TEXT};
  Gtk::Label error_;
  Gtk::ScrolledWindow box_;
  Gtk::Label text_;
  Subscription subscription_;
};

}  // namespace sparkbench
