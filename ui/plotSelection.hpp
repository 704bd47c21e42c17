// The parts whose readings the plot panel draws, in the order they were turned on. View state
// of the workbench: never saved, shared by the inspector's "Plot" toggle and the panel.
#pragma once

#include <sigc++/signal.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ui/plotDrawing.hpp"

namespace sparkbench {

class PlotSelection {
 public:
  const std::vector<std::string>& ids() const { return ids_; }
  bool contains(const std::string& id) const {
    return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
  }
  bool full() const { return ids_.size() >= PLOT_PART_LIMIT; }

  // Turns the plot of a part on or off. Turning a part on is refused (false) while
  // PLOT_PART_LIMIT others are plotted: the learner chooses which one to drop.
  bool set(const std::string& id, bool on) {
    if (on == contains(id)) return true;
    if (on) {
      if (full()) return false;
      ids_.push_back(id);
    } else {
      std::erase(ids_, id);
    }
    changed_.emit();
    return true;
  }

  // Forgets the parts that fail `keep` (those no longer in the circuit).
  void retain(const std::function<bool(const std::string&)>& keep) {
    const std::size_t before = ids_.size();
    std::erase_if(ids_, [&](const std::string& id) { return !keep(id); });
    if (ids_.size() != before) changed_.emit();
  }

  sigc::signal<void()>& signalChanged() { return changed_; }

 private:
  std::vector<std::string> ids_;
  sigc::signal<void()> changed_;
};

}  // namespace sparkbench
