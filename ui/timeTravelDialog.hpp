// The "Time Travel" dialog: a slider over the recorded ticks of the active circuit, the step
// and live buttons, and the serial output as it stood at the chosen tick. Choosing a position
// pauses the simulation on that tick until "● Live"; closing the dialog keeps the pause.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scale.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <optional>

#include "lib/circuit/historyStore.hpp"
#include "ui/dialogPanel.hpp"

namespace sparkbench {

inline constexpr int TIME_TRAVEL_DIALOG_WIDTH = 448;  // 28 rem
inline constexpr double TIME_TRAVEL_MAX_WINDOW_SHARE = 0.8;
inline constexpr int SCRUB_OFFSET_WIDTH = 56;       // 3.5 rem
inline constexpr int SERIAL_TAIL_MAX_HEIGHT = 112;  // 7 rem
inline constexpr const char* NOT_ENOUGH_HISTORY_TEXT =
    "Not enough simulation history yet \u2014 give it a few seconds.";
inline constexpr const char* LIVE_LABEL = "\u25cf Live";
inline constexpr const char* STEP_BACK_LABEL = "\u25c0 Step back";
inline constexpr const char* STEP_FORWARD_LABEL = "Step forward \u25b6";
inline constexpr const char* SERIAL_AT_THIS_POINT = "Serial output at this point";
inline constexpr const char* TIME_TRAVEL_NOTE =
    "Scrubbing pauses the live simulation on the canvas. Component glow/animation and any wired "
    "OLED reflect exactly what they looked like at this point in time.";

class TimeTravelDialog : public DialogPanel {
 public:
  TimeTravelDialog(HistoryStore& history, std::function<void()> close);
  ~TimeTravelDialog() override;

  Gtk::Button& closeButton() { return close_; }
  Gtk::Scale& slider() { return slider_; }
  Gtk::Label& offsetLabel() { return offset_; }
  Gtk::Label& emptyLabel() { return empty_; }
  Gtk::Button& liveButton() { return live_; }
  Gtk::Button& stepBackButton() { return stepBack_; }
  Gtk::Button& stepForwardButton() { return stepForward_; }
  Gtk::Label& serialLines() { return serialLines_; }
  Gtk::Box& controls() { return controls_; }
  Gtk::Box& serialSection() { return serialSection_; }

 private:
  void refresh(const HistoryState& state);
  // The snapshot the controls stand on: the chosen one, or the newest while live.
  std::size_t shownIndex(const HistoryState& state) const;

  HistoryStore& history_;
  std::function<void()> onClose_;
  bool showing_ = false;  // true while refresh sets the slider, so it does not choose a tick

  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Label title_{"Time Travel"};
  Gtk::Button close_{"Close"};
  Gtk::Label empty_{NOT_ENOUGH_HISTORY_TEXT};
  Gtk::Box controls_{Gtk::ORIENTATION_VERTICAL, DIALOG_PANEL_GAP};
  Gtk::Box sliderRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Scale slider_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label offset_;
  Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Button live_{LIVE_LABEL};
  Gtk::Button stepBack_{STEP_BACK_LABEL};
  Gtk::Button stepForward_{STEP_FORWARD_LABEL};
  Gtk::Box serialSection_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Label serialHeading_{SERIAL_AT_THIS_POINT};
  Gtk::ScrolledWindow serialBox_;
  Gtk::Label serialLines_;
  Gtk::Label note_{TIME_TRAVEL_NOTE};
  SerialTailMap shownTail_;
  Subscription subscription_;
};

}  // namespace sparkbench
