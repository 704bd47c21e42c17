// "Explain with AI" under the diagnostics list: asks the assistant to explain the findings the
// dialog shows, and shows the last failure or explanation. Both are the assistant store's, so
// reopening the dialog shows the last explanation again, also after the circuit changed.
#pragma once

#include <functional>
#include <vector>

#include "assistant/answerSection.hpp"
#include "lib/circuit/circuitStore.hpp"
#include "lib/simulation/findings.hpp"

namespace sparkbench {

inline constexpr const char* EXPLAIN_BUTTON_TEXT = "Explain with AI";
inline constexpr const char* EXPLAINING_TEXT = "Asking the AI assistant\u2026";
// A long explanation scrolls instead of pushing the findings out of the dialog.
inline constexpr int EXPLANATION_MAX_HEIGHT = 192;  // 12 rem

class DiagnosisFooter : public AnswerSection {
 public:
  // `shownFindings` gives the findings the dialog lists at the moment of the press.
  DiagnosisFooter(AssistantStore& assistant, CircuitStore& circuit,
                  std::function<std::vector<Finding>()> shownFindings);

  Gtk::Button& explainButton() { return button(); }
  Gtk::ScrolledWindow& explanationBox() { return answerBox(); }
  Gtk::Label& explanationText() { return answerText(); }
};

}  // namespace sparkbench
