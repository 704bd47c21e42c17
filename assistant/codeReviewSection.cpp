#include "assistant/codeReviewSection.hpp"

namespace sparkbench {

namespace {

const AnswerSectionLook REVIEW_LOOK{
    REVIEW_BUTTON_TEXT,
    REVIEWING_TEXT,
    {"review-button"},
    "review-error",
    "review-box",
    "review-text",
    4,  // 0.25 rem, as inside the other editor groups
    REVIEW_MAX_HEIGHT,
    // About the inspector's inner width in characters of the 11-pixel text, so the box asks
    // for the height the text really takes there (up to its limit).
    28};

AnswerFields reviewFields(const AssistantState& state) {
  return {state.codeReviewLoading, &state.codeReviewError, &state.codeReview};
}

}  // namespace

CodeReviewSection::CodeReviewSection(AssistantStore& assistant, CircuitStore& circuit,
                                     std::string boardId)
    : AnswerSection(assistant, REVIEW_LOOK, reviewFields,
                    [this, &assistant] { assistant.runCodeReview(currentCode()); }),
      circuit_(circuit),
      boardId_(std::move(boardId)) {}

std::string CodeReviewSection::currentCode() const {
  // Looks the board up by id at each press, since the circuit may have changed since construction.
  // A removed board gives an empty string.
  for (const ComponentPtr& component : *circuit_.getState().components) {
    if (component->id == boardId_) return stringProperty(*component, "code", "");
  }
  return {};
}

}  // namespace sparkbench
