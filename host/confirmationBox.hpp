// The modal OK / Cancel question of the workbench.
#pragma once

#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include <functional>

#include "lib/circuit/workbenchServices.hpp"

namespace sparkbench {

class GtkConfirmationBox : public ConfirmationBox {
 public:
  explicit GtkConfirmationBox(Gtk::Window* parent = nullptr) : parent_(parent) {}
  void setParent(Gtk::Window* parent) { parent_ = parent; }

  // Blocks in a nested main loop until the user answers; closing the box counts as Cancel.
  bool confirm(const std::string& message) override;

  // Called with the box while it is shown (lets tests answer it).
  std::function<void(Gtk::MessageDialog&)> onShown;

 private:
  Gtk::Window* parent_;
};

}  // namespace sparkbench
