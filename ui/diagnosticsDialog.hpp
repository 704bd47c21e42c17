// The "Diagnostics" dialog: the findings of the circuit being edited, one coloured box per
// finding, kept up to date while the dialog is open. It always judges the live solve, also
// while time travel shows a past one on the canvas.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/circuit/circuitStore.hpp"
#include "lib/simulation/findings.hpp"
#include "ui/dialogPanel.hpp"

namespace sparkbench {

inline constexpr int DIAGNOSTICS_DIALOG_WIDTH = 448;  // 28 rem
inline constexpr double DIAGNOSTICS_MAX_WINDOW_SHARE = 0.8;
inline constexpr const char* NO_FINDINGS_TEXT = "No issues detected.";

// The icon, a space and the message: what a finding's box reads.
std::string findingText(const Finding& finding);

// Style rules that colour a finding's box by its severity, one rule per SEVERITY_STYLES row.
std::string severityCss();

class DiagnosticsDialog : public DialogPanel {
 public:
  DiagnosticsDialog(CircuitStore& store, std::function<void()> close);
  ~DiagnosticsDialog() override;

  // What the list shows now, in its order.
  const std::vector<Finding>& findings() const { return findings_; }

  // Puts a row under the list, behind a thin line (the assistant's explanation goes there); it
  // may read findings() when it acts.
  void setFooter(std::unique_ptr<Gtk::Widget> footer);

  Gtk::Button& closeButton() { return close_; }

 private:
  void refresh(const CircuitState& state);
  void showFindings();

  CircuitStore& store_;
  std::function<void()> onClose_;
  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Label title_{"Diagnostics"};
  Gtk::Button close_{"Close"};
  PanelScroller scroller_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 8};
  std::vector<std::unique_ptr<Gtk::Label>> rows_;
  Gtk::Box footerArea_{Gtk::ORIENTATION_VERTICAL, 0};
  std::unique_ptr<Gtk::Widget> footer_;

  // The inputs of the findings shown, by identity.
  ComponentList components_;
  WireList wires_;
  SolveResultPtr solveResult_;
  Graph graph_;
  std::vector<Finding> findings_;
  bool shown_ = false;
  Subscription subscription_;
};

}  // namespace sparkbench
