/*
 * Shows one storage message at a time above the workbench, with buttons that act on it. Changes in
 * the circuit store or the pending-write store call refresh, which picks the most pressing message
 * and records its kind in showing_. The button handlers go by showing_, so a click answers the
 * message on screen, and then refresh again.
 */
#include "host/storageBanner.hpp"

namespace sparkbench {

StorageBanner::StorageBanner(CircuitStore& store, PendingWriteStore& storage)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), store_(store), storage_(storage) {
  get_style_context()->add_class("storage-banner");
  // Keeps a show_all on the window from revealing an empty banner; refresh alone sets its
  // visibility.
  set_no_show_all(true);
  message_.set_line_wrap(true);
  message_.set_xalign(0);
  message_.set_hexpand(true);
  // Lets assistive technology treat the message as an alert.
  message_.get_accessible()->set_role(Atk::ROLE_ALERT);
  for (Gtk::Button* button : {&first_, &second_}) {
    button->get_style_context()->add_class("storage-banner-button");
    button->set_valign(Gtk::ALIGN_CENTER);
  }
  pack_start(message_, Gtk::PACK_EXPAND_WIDGET);
  pack_start(first_, Gtk::PACK_SHRINK);
  pack_start(second_, Gtk::PACK_SHRINK);
  message_.show();
  first_.signal_clicked().connect([this] { onFirst(); });
  second_.signal_clicked().connect([this] { onSecond(); });
  storeSubscription_ =
      store_.subscribe([this](const CircuitState&, const CircuitState&) { refresh(); });
  storageSubscription_ = storage_.subscribe([this] { refresh(); });
  // A failure may be older than the banner, and no subscription would report it again.
  refresh();
}

std::string StorageBanner::text() const {
  return showing_ == Showing::Nothing ? std::string() : std::string(message_.get_text());
}

// The order of the checks is the priority: a read failure hides a write failure, and both hide a
// notice, which appears once they are cleared.
void StorageBanner::refresh() {
  auto show = [this](Showing what, const std::string& text, const char* first, const char* second) {
    showing_ = what;
    message_.set_text(text);
    first_.set_label(first);
    first_.show();
    second_.set_visible(second != nullptr);
    if (second) second_.set_label(second);
    show_all_children();
    // Hidden again because show_all_children can make it visible.
    if (!second) second_.hide();
    set_visible(true);
  };
  if (const auto& readFailure = store_.projectsReadFailure()) {
    show(Showing::ReadFailure,
         "The stored projects could not be read (" + *readFailure +
             "). Nothing is written over them: retry reading them, or continue with a fresh "
             "list while the old text is kept aside.",
         "Retry", "Continue with a fresh list");
    return;
  }
  if (const auto& failure = storage_.failure()) {
    show(Showing::WriteFailure, NOT_SAVING_PREFIX + *failure, "Try again", nullptr);
    return;
  }
  if (const auto& notice = storage_.notice()) {
    show(Showing::Notice, *notice, "Dismiss", nullptr);
    return;
  }
  showing_ = Showing::Nothing;
  message_.set_text("");
  set_visible(false);
}

void StorageBanner::onFirst() {
  switch (showing_) {
    case Showing::ReadFailure:
      store_.retryReadingProjects();
      break;
    case Showing::WriteFailure:
      storage_.retry();
      break;
    case Showing::Notice:
      storage_.dismissNotice();
      break;
    case Showing::Nothing:
      break;
  }
  // Brings the banner up to date even when the action sent no change signal.
  refresh();
}

void StorageBanner::onSecond() {
  // The second button has a meaning only for a read failure, so other states do nothing here but
  // refresh.
  if (showing_ == Showing::ReadFailure) store_.continueWithFreshProjects();
  refresh();
}

}  // namespace sparkbench
