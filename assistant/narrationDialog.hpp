// "Live Narration": while the dialog is open and its switch is on, what changes in the running
// circuit (parts turning on or off, findings appearing or clearing, the solver stopping or
// recovering) goes to the assistant service in batches, and its narration shows here. Closing
// the dialog ends narration and forgets everything; an answer that comes later is dropped.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>

#include "assistant/client/apiRequest.hpp"
#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/narrationSession.hpp"
#include "ui/dialogPanel.hpp"

namespace sparkbench {

inline constexpr int NARRATION_DIALOG_WIDTH = 384;  // 24 rem
inline constexpr double NARRATION_MAX_WINDOW_SHARE = 0.8;
inline constexpr const char* NARRATION_TITLE = "Live Narration";
inline constexpr const char* NARRATION_SWITCH_TEXT = "Narrate what happens as the circuit runs";
inline constexpr const char* NARRATION_NOTE =
    "Only narrates real state changes the simulator actually detected (component turning on/off, "
    "a diagnostic appearing or clearing) -- never guesses at what\u2019s happening.";
inline constexpr const char* NARRATING_TEXT = "Narrating\u2026";
inline constexpr const char* NARRATION_WAITING_TEXT = "Waiting for something to happen\u2026";

class NarrationDialog : public DialogPanel {
 public:
  // Times between requests are read from `clock`, the window's monotonic clock.
  NarrationDialog(AssistantApi& api, CircuitStore& store, MonotonicClock& clock,
                  std::function<void()> close);
  ~NarrationDialog() override;

  Gtk::CheckButton& narrateSwitch() { return switch_; }
  Gtk::Button& closeButton() { return close_; }
  Gtk::Label& narratingText() { return narrating_; }
  Gtk::Label& errorText() { return error_; }
  Gtk::Label& narrationText() { return narration_; }
  Gtk::Label& waitingText() { return waiting_; }
  const NarrationSession& session() const { return session_; }

 private:
  void onStoreChanged(const CircuitState& state);
  // Sends the batch an evaluation handed out, if any, and shows the new state.
  void sendAndShow(std::optional<NarrationSession::Batch> batch);
  void showState();

  AssistantApi& api_;
  CircuitStore& store_;
  std::function<void()> onClose_;
  NarrationSession session_;
  SolveResultPtr lastSolve_;     // the store's solve result last evaluated, by identity
  std::uint64_t lastTicks_ = 0;  // the store's tick count then
  // Answers check it before touching the dialog: it goes with the dialog.
  std::shared_ptr<NarrationDialog*> self_;

  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Label title_{NARRATION_TITLE};
  Gtk::Button close_{"Close"};
  Gtk::CheckButton switch_{NARRATION_SWITCH_TEXT};
  Gtk::Label note_{NARRATION_NOTE};
  Gtk::Label narrating_{NARRATING_TEXT};
  Gtk::Label error_;
  PanelScroller scroller_;
  Gtk::Label narration_;
  std::string shownNarration_;  // the service's text the label shows
  Gtk::Label waiting_{NARRATION_WAITING_TEXT};
  Subscription subscription_;
};

}  // namespace sparkbench
