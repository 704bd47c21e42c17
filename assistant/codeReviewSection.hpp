// "Review with AI" in an ESP32 board's part of the inspector: the button, the last failure and
// the last review. The review is the assistant store's, one for the whole workbench, so it stays
// when another board is selected or the sketch changes, until the next review is asked for.
#pragma once

#include <string>

#include "assistant/answerSection.hpp"
#include "lib/circuit/circuitStore.hpp"

namespace sparkbench {

inline constexpr const char* REVIEW_BUTTON_TEXT = "Review with AI";
inline constexpr const char* REVIEWING_TEXT = "Reviewing\u2026";
inline constexpr int REVIEW_MAX_HEIGHT = 128;  // 8 rem

class CodeReviewSection : public AnswerSection {
 public:
  CodeReviewSection(AssistantStore& assistant, CircuitStore& circuit, std::string boardId);

  Gtk::Button& reviewButton() { return button(); }
  Gtk::ScrolledWindow& reviewBox() { return answerBox(); }
  Gtk::Label& reviewText() { return answerText(); }

 private:
  // The board's sketch as it is now; empty when it has none.
  std::string currentCode() const;

  CircuitStore& circuit_;
  std::string boardId_;
};

}  // namespace sparkbench
