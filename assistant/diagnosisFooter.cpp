/*
 * Supplies the look, the state fields and the press action with which the shared answer section
 * becomes the diagnostics explanation.
 */
#include "assistant/diagnosisFooter.hpp"

#include "lib/simulation/circuitSummary.hpp"

namespace sparkbench {

namespace {

const AnswerSectionLook EXPLANATION_LOOK{EXPLAIN_BUTTON_TEXT,
                                         EXPLAINING_TEXT,
                                         {"toolbar-button", "explain-button"},
                                         "explanation-error",
                                         "explanation-box",
                                         "explanation-text",
                                         8,  // 0.5 rem
                                         EXPLANATION_MAX_HEIGHT,
                                         // about the dialog's inner width in 12-pixel characters
                                         58};

// The result points into `state`, so it must not be used after that state is gone.
AnswerFields explanationFields(const AssistantState& state) {
  return {state.diagnosisLoading, &state.diagnosisError, &state.diagnosisExplanation};
}

}  // namespace

// The action keeps references to both stores, so they must outlive it.
DiagnosisFooter::DiagnosisFooter(AssistantStore& assistant, CircuitStore& circuit,
                                 std::function<std::vector<Finding>()> shownFindings)
    : AnswerSection(assistant, EXPLANATION_LOOK, explanationFields,
                    [&assistant, &circuit, shownFindings = std::move(shownFindings)] {
                      // Summary and findings are taken when the action runs, not when the footer
                      // is built. Without a `shownFindings` function the request still goes out,
                      // with an empty list, since calling an empty std::function would throw.
                      assistant.runAiDiagnosis(
                          buildCircuitSummary(circuit.getCircuit()),
                          shownFindings ? shownFindings() : std::vector<Finding>{});
                    }) {}

}  // namespace sparkbench
