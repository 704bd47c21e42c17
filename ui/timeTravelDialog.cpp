/*
 * Shows the recorded snapshots of a HistoryStore and lets the user choose one. The slider and
 * buttons change nothing on screen themselves: they call setScrubIndex, and the store's
 * subscription brings the new state to refresh, which sets the widgets from it. An empty scrub
 * index means live, and shownIndex turns either case into a snapshot position. Because refresh
 * moves the same slider the user drags, the showing_ flag separates the two.
 */
#include "ui/timeTravelDialog.hpp"

#include <atkmm/object.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/viewport.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace sparkbench {

namespace {

// Each board's lines in turn, one per row, without board names.
std::string tailText(const SerialTailMap& tail) {
  std::string text;
  for (const auto& [boardId, lines] : *tail) {
    // A board can have an entry without a list of lines.
    if (!lines) continue;
    for (const std::string& line : *lines) {
      if (!text.empty()) text += '\n';
      text += line;
    }
  }
  return text;
}

}  // namespace

TimeTravelDialog::TimeTravelDialog(HistoryStore& history, std::function<void()> close)
    : DialogPanel(TIME_TRAVEL_DIALOG_WIDTH, TIME_TRAVEL_MAX_WINDOW_SHARE),
      history_(history),
      onClose_(std::move(close)) {
  get_style_context()->add_class("time-travel-dialog");
  set_name("time-travel-dialog");

  buildDialogHeader(header_, title_, close_, onClose_);
  pack_start(header_, Gtk::PACK_SHRINK);

  empty_.get_style_context()->add_class("time-travel-empty");
  empty_.set_xalign(0);
  empty_.set_line_wrap(true);
  pack_start(empty_, Gtk::PACK_SHRINK);

  slider_.set_draw_value(false);
  slider_.set_digits(0);
  slider_.set_increments(1, 1);
  slider_.set_hexpand(true);
  slider_.get_accessible()->set_name("Time position");
  slider_.signal_value_changed().connect([this] {
    // Without this return, a refresh while live would choose a tick and so pause the simulation.
    if (showing_) return;
    // Even the right end is a paused view of the newest tick, not live.
    const double value = std::max(0.0, std::round(slider_.get_value()));
    // A drag can stop between ticks: 3.6 selects snapshot 4.
    history_.setScrubIndex(static_cast<std::size_t>(value));
  });
  offset_.get_style_context()->add_class("scrub-offset");
  offset_.set_size_request(SCRUB_OFFSET_WIDTH, -1);
  offset_.set_xalign(1);
  sliderRow_.pack_start(slider_, Gtk::PACK_EXPAND_WIDGET);
  sliderRow_.pack_start(offset_, Gtk::PACK_SHRINK);
  controls_.pack_start(sliderRow_, Gtk::PACK_SHRINK);

  for (Gtk::Button* button : {&live_, &stepBack_, &stepForward_}) {
    button->get_style_context()->add_class("time-travel-button");
    buttons_.pack_start(*button, Gtk::PACK_SHRINK);
  }
  live_.signal_clicked().connect([this] { history_.setScrubIndex(std::nullopt); });
  stepBack_.signal_clicked().connect([this] {
    // From live this starts at the newest snapshot: with 10 recorded, the first click chooses
    // index 8.
    const std::size_t shown = shownIndex(history_.getState());
    if (shown > 0) history_.setScrubIndex(shown - 1);
  });
  stepForward_.signal_clicked().connect([this] {
    const HistoryState& state = history_.getState();
    // Live already stands on the newest snapshot, so there is nothing ahead.
    if (!state.scrubIndex) return;
    const std::size_t shown = shownIndex(state);
    if (shown + 1 < state.snapshots->size()) history_.setScrubIndex(shown + 1);
  });
  controls_.pack_start(buttons_, Gtk::PACK_SHRINK);

  serialHeading_.get_style_context()->add_class("time-travel-heading");
  serialHeading_.set_xalign(0);
  serialSection_.pack_start(serialHeading_, Gtk::PACK_SHRINK);
  serialLines_.get_style_context()->add_class("serial-tail-lines");
  serialLines_.get_style_context()->add_class("monospace");
  serialLines_.set_name("serial-tail-lines");
  serialLines_.set_xalign(0);
  serialLines_.set_yalign(0);
  serialLines_.set_selectable(false);
  serialBox_.get_style_context()->add_class("serial-tail");
  serialBox_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  serialBox_.set_shadow_type(Gtk::SHADOW_NONE);
  // The box grows with its text up to the maximum height, then scrolls.
  serialBox_.set_propagate_natural_height(true);
  serialBox_.set_max_content_height(SERIAL_TAIL_MAX_HEIGHT);
  serialBox_.add(serialLines_);
  // A label cannot scroll by itself, so GTK wraps it in a viewport, which has its own shadow.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(serialBox_.get_child())) {
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
  }
  serialSection_.pack_start(serialBox_, Gtk::PACK_SHRINK);
  controls_.pack_start(serialSection_, Gtk::PACK_SHRINK);

  note_.get_style_context()->add_class("time-travel-note");
  note_.set_xalign(0);
  note_.set_line_wrap(true);
  controls_.pack_start(note_, Gtk::PACK_SHRINK);
  pack_start(controls_, Gtk::PACK_SHRINK);

  show_all_children();
  // These three are exempted only after show_all_children, which would otherwise skip them and
  // leave the widgets inside them hidden. From here on refresh alone decides which of them show.
  empty_.set_no_show_all(true);
  controls_.set_no_show_all(true);
  serialSection_.set_no_show_all(true);
  refresh(history_.getState());
  subscription_ =
      history_.subscribe([this](const HistoryState& next, const HistoryState&) { refresh(next); });
}

TimeTravelDialog::~TimeTravelDialog() {
  // The callback captures this, so it goes before the widgets it updates.
  subscription_.reset();
}

std::size_t TimeTravelDialog::shownIndex(const HistoryState& state) const {
  const std::size_t count = state.snapshots->size();
  if (count == 0) return 0;
  if (!state.scrubIndex) return count - 1;
  // An index past the end falls back to the newest snapshot: 9 with 5 recorded gives 4.
  return std::min(*state.scrubIndex, count - 1);
}

void TimeTravelDialog::refresh(const HistoryState& state) {
  const std::vector<SnapshotPtr>& snapshots = *state.snapshots;
  const std::size_t count = snapshots.size();
  // One snapshot leaves nothing to slide over; returning here also keeps the indexing below within
  // bounds.
  if (count < 2) {
    empty_.show();
    controls_.hide();
    return;
  }
  empty_.hide();
  controls_.show();
  const std::size_t shown = shownIndex(state);
  const bool live = !state.scrubIndex.has_value();

  // Both calls can emit value_changed, the range too when it clamps the old value, so the flag
  // covers both.
  showing_ = true;
  slider_.set_range(0, static_cast<double>(count - 1));
  slider_.set_value(static_cast<double>(shown));
  showing_ = false;
  offset_.set_text(formatScrubOffset(snapshots, shown));

  if (live) {
    live_.get_style_context()->add_class("live-on");
  } else {
    live_.get_style_context()->remove_class("live-on");
  }
  stepBack_.set_sensitive(shown > 0);
  stepForward_.set_sensitive(!live && shown + 1 < count);

  const SerialTailMap& tail = snapshots[shown]->serialTail;
  // An unchanged tail leaves the label alone, and with it any text the user has selected.
  if (tail != shownTail_) {
    shownTail_ = tail;
    const std::string text = tailText(tail);
    serialLines_.set_text(text);
    // Selectable text takes a Tab stop; an empty one would be a stop with nothing in it.
    serialLines_.set_selectable(!text.empty());
  }
  // This tests for board entries, not text, so a board without lines still shows the section.
  if (tail->empty()) {
    serialSection_.hide();
  } else {
    serialSection_.show();
  }
}

}  // namespace sparkbench
