/*
 * Shows a running narration of the simulation and links the circuit store, the narration session
 * and the assistant service. Store changes and the switch are passed to the session, which may
 * hand back a batch of events to send. The answer or failure goes back into the session, and
 * showState then redraws the panel from it. The session thus holds what is shown, while the dialog
 * keeps only the last result and tick it evaluated and the last text it displayed.
 */
#include "assistant/narrationDialog.hpp"

#include <gtkmm/viewport.h>

#include <variant>

#include "assistant/client/assistantEndpoints.hpp"
#include "assistant/client/serviceText.hpp"
#include "lib/simulation/circuitSummary.hpp"
#include "ui/wrapLabel.hpp"

namespace sparkbench {
namespace {

// get_if gives null when the error is not an answer from the service, so such failures end up as
// Other.
NarrationFailure failureOf(const AiError& error) {
  const auto* answered = std::get_if<ApiError>(&error);
  return answered && answered->code == RATE_LIMITED_CODE ? NarrationFailure::RateLimited
                                                         : NarrationFailure::Other;
}

}  // namespace

NarrationDialog::NarrationDialog(AssistantApi& api, CircuitStore& store, MonotonicClock& clock,
                                 std::function<void()> close)
    : DialogPanel(NARRATION_DIALOG_WIDTH, NARRATION_MAX_WINDOW_SHARE),
      api_(api),
      store_(store),
      onClose_(std::move(close)),
      session_(clock),
      self_(std::make_shared<NarrationDialog*>(this)) {
  get_style_context()->add_class("narration-dialog");

  buildDialogHeader(header_, title_, close_, onClose_);
  pack_start(header_, Gtk::PACK_SHRINK);

  switch_.get_style_context()->add_class("narration-switch");
  switch_.signal_toggled().connect([this] {
    const CircuitState& state = store_.getState();
    // Recorded before the session is switched, so a later store change with the same result and
    // tick is not evaluated again.
    lastSolve_ = state.solveResult;
    lastTicks_ = state.simulationTicks;
    sendAndShow(session_.setEnabled(switch_.get_active(), Circuit{state.components, state.wires},
                                    state.solveResult));
  });
  pack_start(switch_, Gtk::PACK_SHRINK);
  pack_start(wrapLabel(note_, "narration-note"), Gtk::PACK_SHRINK);
  pack_start(wrapLabel(narrating_, "narrating-text"), Gtk::PACK_SHRINK);
  pack_start(wrapLabel(error_, "narration-error"), Gtk::PACK_SHRINK);

  // A long narration scrolls inside the panel.
  scroller_.get_style_context()->add_class("narration-scroller");
  scroller_.add(wrapLabel(narration_, "narration-box"));
  narration_.set_selectable(true);
  narration_.set_valign(Gtk::ALIGN_START);
  // GTK puts a viewport of its own around a child that cannot scroll itself, so the label's parent
  // is found here, not the label.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroller_.get_child())) {
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
  }
  pack_start(scroller_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(wrapLabel(waiting_, "narration-waiting"), Gtk::PACK_SHRINK);

  // Everything is shown once before the flag below is set, because show_all skips a flagged widget
  // together with its contents, and the label inside the scroller would stay hidden. Afterwards
  // the flag keeps an outer show_all from revealing what showState has hidden.
  show_all_children();
  for (Gtk::Widget* shownByState :
       {static_cast<Gtk::Widget*>(&narrating_), static_cast<Gtk::Widget*>(&error_),
        static_cast<Gtk::Widget*>(&scroller_), static_cast<Gtk::Widget*>(&waiting_)}) {
    shownByState->set_no_show_all(true);
  }
  showState();
  // The state at opening is the baseline, so only a new result or tick after it leads to an
  // evaluation.
  lastSolve_ = store_.getState().solveResult;
  lastTicks_ = store_.getState().simulationTicks;
  subscription_ = store_.subscribe(
      [this](const CircuitState& next, const CircuitState&) { onStoreChanged(next); });
}

NarrationDialog::~NarrationDialog() {
  // Ends the store's calls before the members they use are destroyed. Answers still on their way
  // are stopped separately, by the expired weak pointer.
  subscription_.reset();
}

void NarrationDialog::onStoreChanged(const CircuitState& state) {
  // Evaluated on every tick (an unchanged result stays the same object, but waiting changes may
  // be due) and on any new result; the tick runs not at all while idle (as while a past
  // snapshot is viewed).
  if (state.solveResult == lastSolve_ && state.simulationTicks == lastTicks_) return;
  lastSolve_ = state.solveResult;
  lastTicks_ = state.simulationTicks;
  sendAndShow(session_.evaluate(Circuit{state.components, state.wires}, state.solveResult));
}

void NarrationDialog::sendAndShow(std::optional<NarrationSession::Batch> batch) {
  if (batch) {
    const CircuitState& state = store_.getState();
    // The answer comes later, never inside this call, so the showState at the end runs first and
    // shows the session as it is while the request is under way.
    apiAiNarrate(api_, *batch, buildCircuitSummary(Circuit{state.components, state.wires}),
                 [weak = std::weak_ptr<NarrationDialog*>(self_)](ApiResult result) {
                   const auto self = weak.lock();
                   if (!self) return;
                   NarrationDialog& dialog = **self;
                   std::optional<std::string> narration =
                       result.ok() ? answerText(result.body, "narration") : std::nullopt;
                   if (narration) {
                     dialog.session_.narrationArrived(std::move(*narration));
                   } else {
                     // A successful answer without readable text is Unreadable; result.error is
                     // read only when the request failed, as it is empty otherwise.
                     dialog.session_.narrationFailed(result.ok() ? NarrationFailure::Unreadable
                                                                 : failureOf(*result.error));
                   }
                   dialog.showState();
                 });
  }
  showState();
}

void NarrationDialog::showState() {
  narrating_.set_visible(session_.narrating());
  error_.set_visible(session_.error().has_value());
  error_.set_text(session_.error().value_or(""));
  scroller_.set_visible(session_.narration().has_value());
  // This runs again on each evaluated tick, so the label is set only for a new narration, which
  // leaves the user's selection alone in between. The raw text is compared, because the cleaned
  // and shortened one could differ from it every time.
  if (session_.narration() && shownNarration_ != *session_.narration()) {
    shownNarration_ = *session_.narration();
    setWrappedText(narration_, cleanServiceText(shownNarration_, SHOWN_TEXT_LIMIT));
  }
  waiting_.set_visible(session_.waiting());
}

}  // namespace sparkbench
