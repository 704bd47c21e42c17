/*
 * Asks one question in a GTK message box built anew for each call, over the parent window when
 * there is one, and answers true only for OK.
 */
#include "host/confirmationBox.hpp"

#include <glibmm/main.h>

#include <memory>

namespace sparkbench {

bool GtkConfirmationBox::confirm(const std::string& message) {
  std::unique_ptr<Gtk::MessageDialog> box =
      parent_ != nullptr
          ? std::make_unique<Gtk::MessageDialog>(*parent_, message, false, Gtk::MESSAGE_QUESTION,
                                                 Gtk::BUTTONS_OK_CANCEL, true)
          : std::make_unique<Gtk::MessageDialog>(message, false, Gtk::MESSAGE_QUESTION,
                                                 Gtk::BUTTONS_OK_CANCEL, true);
  box->set_title("Sparkbench");
  box->set_default_response(Gtk::RESPONSE_CANCEL);
  if (onShown) {
    Gtk::MessageDialog* shown = box.get();
    // An idle turn later, run() is already waiting for the response, so the hook can answer the
    // box at once.
    box->signal_map().connect(
        [this, shown] { Glib::signal_idle().connect_once([this, shown] { onShown(*shown); }); });
  }
  const int response = box->run();
  return response == Gtk::RESPONSE_OK;
}

}  // namespace sparkbench
