/*
 * Joins two sources for one request: the circuit store gives the summary, and the dialog's
 * callback gives the findings. The answer does not return to the click handler; it lands in the
 * assistant store, whose subscription calls refresh. Refresh derives every label and visibility
 * from that state alone, so it can run at any time and in any order.
 */
#include "assistant/diagnosisFooter.hpp"

#include "lib/simulation/circuitSummary.hpp"

namespace sparkbench {

namespace {

constexpr int FOOTER_GAP = 8;  // 0.5 rem between the button, the error and the explanation
// The explanation's natural width in characters of its 12-pixel text: about the dialog's inner
// width, so its box asks for the height the text takes there.
constexpr int EXPLANATION_WIDTH_CHARS = 58;

}  // namespace

DiagnosisFooter::DiagnosisFooter(AssistantStore& assistant, CircuitStore& circuit,
                                 std::function<std::vector<Finding>()> shownFindings)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, FOOTER_GAP),
      assistant_(assistant),
      circuit_(circuit),
      shownFindings_(std::move(shownFindings)) {
  explain_.get_style_context()->add_class("toolbar-button");
  explain_.get_style_context()->add_class("explain-button");
  explain_.set_halign(Gtk::ALIGN_START);
  explain_.signal_clicked().connect([this] {
    // A second press while an answer is due would start another request for the same fields.
    if (assistant_.getState().diagnosisLoading) return;
    // Both arguments are gathered at the press. The callback is tested first because calling an
    // empty std::function throws; without one, an empty list goes out with the summary.
    assistant_.runAiDiagnosis(buildCircuitSummary(circuit_.getCircuit()),
                              shownFindings_ ? shownFindings_() : std::vector<Finding>{});
  });
  pack_start(explain_, Gtk::PACK_SHRINK);

  error_.get_style_context()->add_class("explanation-error");
  error_.set_xalign(0);
  error_.set_line_wrap(true);
  error_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  error_.set_max_width_chars(1);
  pack_start(error_, Gtk::PACK_SHRINK);

  box_.get_style_context()->add_class("explanation-box");
  box_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  box_.set_shadow_type(Gtk::SHADOW_NONE);
  box_.set_max_content_height(EXPLANATION_MAX_HEIGHT);
  // The box grows with its text up to the maximum height, and only then does the vertical
  // scrollbar appear.
  box_.set_propagate_natural_height(true);
  text_.get_style_context()->add_class("explanation-text");
  text_.set_xalign(0);
  text_.set_yalign(0);
  text_.set_line_wrap(true);
  text_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  text_.set_max_width_chars(EXPLANATION_WIDTH_CHARS);
  text_.set_selectable(true);
  box_.add(text_);
  pack_start(box_, Gtk::PACK_SHRINK);

  show_all_children();
  // Set after the children are shown, so that text_ inside box_ is already visible and refresh
  // alone decides about the two outer widgets.
  error_.set_no_show_all(true);
  box_.set_no_show_all(true);
  // The subscription reports only later changes, so the present state is drawn here first.
  refresh(assistant_.getState());
  subscription_ = assistant_.subscribe(
      [this](const AssistantState& next, const AssistantState&) { refresh(next); });
}

// The old text stays in a hidden label; it is replaced before it can be seen again, because
// visibility and text follow the same optional.
void DiagnosisFooter::refresh(const AssistantState& state) {
  explain_.set_label(state.diagnosisLoading ? EXPLAINING_TEXT : EXPLAIN_BUTTON_TEXT);
  explain_.set_sensitive(!state.diagnosisLoading);
  error_.set_visible(state.diagnosisError.has_value());
  if (state.diagnosisError) error_.set_text(*state.diagnosisError);
  box_.set_visible(state.diagnosisExplanation.has_value());
  if (state.diagnosisExplanation) text_.set_text(*state.diagnosisExplanation);
}

}  // namespace sparkbench
