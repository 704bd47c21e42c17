// The circuit tab strip under the toolbar: one tab per circuit of the active project, in the
// project's order, then "+". A click switches to the circuit, a double-click renames it, and
// the "×" that shows under the pointer deletes it (never the project's last circuit).
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/workbenchServices.hpp"
#include "ui/renameField.hpp"

namespace sparkbench {

inline constexpr int TAB_NAME_MAX_WIDTH = 128;     // 8 rem; longer names end in an ellipsis
inline constexpr int TAB_RENAME_FIELD_WIDTH = 96;  // 6 rem
inline constexpr const char* ADD_CIRCUIT_LABEL = "Add circuit";

// "Delete circuit "NAME"?"
std::string deleteCircuitQuestion(const std::string& name);
// The name "+" gives a new circuit: "Circuit " and the count it makes.
std::string newCircuitName(std::size_t circuitCount);

// A button that never grows wider than its given limit; its label ellipsizes instead.
class CappedButton : public Gtk::Button {
 public:
  explicit CappedButton(int maxWidth) : maxWidth_(maxWidth) {}

 protected:
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

 private:
  int maxWidth_;
};

class CircuitTab : public Gtk::EventBox {
 public:
  CircuitTab(std::string circuitId, CircuitStore& store, ConfirmationBox& confirmation);
  ~CircuitTab() override;
  CircuitTab(const CircuitTab&) = delete;
  CircuitTab& operator=(const CircuitTab&) = delete;

  const std::string& circuitId() const { return circuitId_; }
  Gtk::Button& nameButton() { return name_; }
  Gtk::Label& nameLabel() { return label_; }
  Gtk::Button& deleteButton() { return delete_; }
  RenameField& renameField() { return field_; }
  bool renaming() const { return field_.renaming(); }
  // Whether the "×" shows: the pointer or the focus is on the tab.
  bool deleteShown() const;

  void display(const std::string& name, bool active, bool deletable);
  void beginRename();
  void stopRenaming() { field_.abandon(); }

 private:
  void watchPointer(Gtk::Widget& part, std::size_t index);
  void setHovered(std::size_t part, bool over);
  void updateDeleteButton();

  std::string circuitId_;
  std::string shownName_;
  CircuitStore& store_;
  ConfirmationBox& confirmation_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 4};
  CappedButton name_{TAB_NAME_MAX_WIDTH};
  Gtk::Label label_;
  RenameField field_;
  Gtk::Button delete_{"\u00d7"};
  std::array<bool, 3> pointerOver_{};  // the tab, its name, its "×"
  bool hovered_ = false;
  bool deletable_ = false;
  bool dying_ = false;
};

class CircuitTabStrip : public Gtk::Box {
 public:
  CircuitTabStrip(CircuitStore& store, ConfirmationBox& confirmation);
  ~CircuitTabStrip() override;
  CircuitTabStrip(const CircuitTabStrip&) = delete;
  CircuitTabStrip& operator=(const CircuitTabStrip&) = delete;

  // The tabs in their order on the screen.
  std::vector<CircuitTab*> tabs();
  Gtk::Button& addButton() { return add_; }

 private:
  void refresh(const CircuitState& state);

  CircuitStore& store_;
  ConfirmationBox& confirmation_;
  std::map<std::string, std::unique_ptr<CircuitTab>> tabs_;
  Gtk::Button add_{"+"};
  Subscription subscription_;
};

}  // namespace sparkbench
