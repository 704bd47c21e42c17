// The strip above the workbench that says when the user's work is not being kept: the stored
// projects could not be read (retry, or continue with a fresh list), writes fail (try again),
// or the storage file had to be made again. Hidden while there is nothing to say.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <string>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/pendingWriteStore.hpp"

namespace sparkbench {

inline constexpr const char* NOT_SAVING_PREFIX = "Your work is not being saved: ";

class StorageBanner : public Gtk::Box {
 public:
  StorageBanner(CircuitStore& store, PendingWriteStore& storage);

  // What it says now; empty while hidden.
  std::string text() const;
  Gtk::Button& firstButton() { return first_; }
  Gtk::Button& secondButton() { return second_; }

 private:
  enum class Showing { Nothing, ReadFailure, WriteFailure, Notice };
  void refresh();
  void onFirst();
  void onSecond();

  CircuitStore& store_;
  PendingWriteStore& storage_;
  Showing showing_ = Showing::Nothing;
  Gtk::Label message_;
  Gtk::Button first_;
  Gtk::Button second_;
  Subscription storeSubscription_;
  Subscription storageSubscription_;
};

}  // namespace sparkbench
