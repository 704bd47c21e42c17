/*
 * Builds the review controls once and from then on only mirrors the assistant store's state into
 * them. A press reads the board's sketch from the circuit store and starts a review; the waiting
 * flag, the error and the text all come back through the subscription to refresh. No result is
 * kept here, so a newly built section shows whatever the store already holds.
 */
#include "assistant/codeReviewSection.hpp"

namespace sparkbench {

namespace {

constexpr int SECTION_GAP = 4;  // 0.25 rem, as inside the other editor groups
// The review's natural width in characters of its 11-pixel text: about the inspector's inner
// width, so the box asks for the height the text really takes there (up to its limit).
constexpr int REVIEW_WIDTH_CHARS = 28;

}  // namespace

CodeReviewSection::CodeReviewSection(AssistantStore& assistant, CircuitStore& circuit,
                                     std::string boardId)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, SECTION_GAP),
      assistant_(assistant),
      circuit_(circuit),
      boardId_(std::move(boardId)) {
  review_.get_style_context()->add_class("review-button");
  review_.set_halign(Gtk::ALIGN_START);
  review_.signal_clicked().connect([this] {
    // Asks the store, not the button, because the review is shared and may have been started
    // elsewhere.
    if (assistant_.getState().codeReviewLoading) return;
    assistant_.runCodeReview(currentCode());
  });
  pack_start(review_, Gtk::PACK_SHRINK);

  error_.get_style_context()->add_class("review-error");
  error_.set_xalign(0);
  error_.set_line_wrap(true);
  error_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  // A natural width of one character keeps a long error from widening the inspector; the label
  // wraps at the width it is given.
  error_.set_max_width_chars(1);
  pack_start(error_, Gtk::PACK_SHRINK);

  box_.get_style_context()->add_class("review-box");
  box_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  box_.set_shadow_type(Gtk::SHADOW_NONE);
  box_.set_max_content_height(REVIEW_MAX_HEIGHT);
  box_.set_propagate_natural_height(true);
  text_.get_style_context()->add_class("review-text");
  text_.set_xalign(0);
  text_.set_yalign(0);
  text_.set_line_wrap(true);
  text_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  text_.set_max_width_chars(REVIEW_WIDTH_CHARS);
  text_.set_selectable(true);
  box_.add(text_);
  pack_start(box_, Gtk::PACK_SHRINK);

  // Must come before the no-show-all flags: text_ sits inside box_ and would otherwise stay
  // hidden. Afterwards a show_all from outside cannot reveal an empty error or review.
  show_all_children();
  error_.set_no_show_all(true);
  box_.set_no_show_all(true);
  refresh(assistant_.getState());
  subscription_ = assistant_.subscribe(
      [this](const AssistantState& next, const AssistantState&) { refresh(next); });
}

std::string CodeReviewSection::currentCode() const {
  // Looks the board up by id at each press, since the circuit may have changed since construction.
  // A removed board gives an empty string.
  for (const ComponentPtr& component : *circuit_.getState().components) {
    if (component->id == boardId_) return stringProperty(*component, "code", "");
  }
  return {};
}

void CodeReviewSection::refresh(const AssistantState& state) {
  review_.set_label(state.codeReviewLoading ? REVIEWING_TEXT : REVIEW_BUTTON_TEXT);
  review_.set_sensitive(!state.codeReviewLoading);
  error_.set_visible(state.codeReviewError.has_value());
  if (state.codeReviewError) error_.set_text(*state.codeReviewError);
  box_.set_visible(state.codeReview.has_value());
  if (state.codeReview) text_.set_text(*state.codeReview);
}

}  // namespace sparkbench
