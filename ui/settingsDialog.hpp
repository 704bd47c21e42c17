// The "Settings" dialog: the colour theme, the canvas grid, the simulation speed and the two
// project defaults. Every control shows the store's current value and writes just its own field
// through updateSettings the moment it changes; there is no OK or Cancel.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>

#include <array>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "lib/circuit/circuitStore.hpp"
#include "ui/theme.hpp"

namespace sparkbench {

// The simulation speeds the dialog offers, slowest first (their tick periods are the
// simulation timer's).
inline constexpr std::array<std::string_view, 3> SIM_SPEEDS = {"slow", "normal", "fast"};

inline constexpr int SETTINGS_PANEL_WIDTH = 384;  // 24 rem

class SettingsDialog : public Gtk::Box {
 public:
  SettingsDialog(CircuitStore& store, std::function<void()> close);
  ~SettingsDialog() override;
  SettingsDialog(const SettingsDialog&) = delete;
  SettingsDialog& operator=(const SettingsDialog&) = delete;

  Gtk::Button& closeButton() { return close_; }
  // The Appearance button of one of THEMES; null for any other name.
  Gtk::ToggleButton* themeButton(std::string_view theme);
  Gtk::CheckButton& gridCheck() { return grid_; }
  Gtk::ComboBoxText& speedMenu() { return speed_; }
  Gtk::CheckButton& confirmDeleteCheck() { return confirmDelete_; }
  Gtk::CheckButton& autoSaveCheck() { return autoSave_; }

 private:
  Gtk::Box& addSection(const char* heading);
  void show(const Settings& settings);
  void change(const SettingsChange& change);

  CircuitStore& store_;
  std::function<void()> onClose_;

  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Label title_{"Settings"};
  Gtk::Button close_{"Close"};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;  // sections, rows and headings

  Gtk::Box themes_{Gtk::ORIENTATION_HORIZONTAL, 8};
  std::array<Gtk::ToggleButton, THEMES.size()> themeButtons_;
  Gtk::CheckButton grid_{"Show canvas grid"};
  Gtk::Box speedRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Label speedLabel_{"Simulation speed"};
  Gtk::ComboBoxText speed_;
  Gtk::CheckButton confirmDelete_{"Confirm before delete"};
  Gtk::CheckButton autoSave_{"Auto-save"};

  // Set while the controls are brought in line with the store, so that doing so is not taken
  // for a change by the user.
  bool showing_ = false;
  Subscription subscription_;
};

}  // namespace sparkbench
