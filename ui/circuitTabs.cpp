#include "ui/circuitTabs.hpp"

#include <glibmm/main.h>

#include "ui/confirmDelete.hpp"

namespace sparkbench {

namespace {

const Project* activeProjectOf(const CircuitState& state) {
  if (!state.activeProjectId) return nullptr;
  return findProject(state.projects, *state.activeProjectId);
}

}  // namespace

std::string deleteCircuitQuestion(const std::string& name) {
  return "Delete circuit \"" + name + "\"?";
}

std::string newCircuitName(std::size_t circuitCount) {
  return "Circuit " + std::to_string(circuitCount + 1);
}

void CappedButton::get_preferred_width_vfunc(int& minimum, int& natural) const {
  Gtk::Button::get_preferred_width_vfunc(minimum, natural);
  minimum = std::min(minimum, maxWidth_);
  natural = std::min(natural, maxWidth_);
}

CircuitTab::CircuitTab(std::string circuitId, CircuitStore& store, ConfirmationBox& confirmation)
    : circuitId_(std::move(circuitId)), store_(store), confirmation_(confirmation) {
  set_visible_window(false);
  row_.get_style_context()->add_class("circuit-tab");

  label_.set_ellipsize(Pango::ELLIPSIZE_END);
  label_.set_xalign(0.5);
  name_.add(label_);
  name_.set_relief(Gtk::RELIEF_NONE);
  name_.get_style_context()->add_class("tab-name");
  name_.signal_clicked().connect([this] {
    if (store_.getState().activeCircuitId != circuitId_) store_.switchCircuit(circuitId_);
  });
  // The first click of a double-click normally has opened the circuit already; the second
  // starts renaming it. When that first click was lost (the strip was still being laid out on a
  // busy machine), the double-click opens the circuit itself, so a rename never starts on a tab
  // that is not the open circuit.
  name_.signal_button_press_event().connect(
      [this](GdkEventButton* event) {
        if (event->type != GDK_2BUTTON_PRESS || event->button != 1) return false;
        if (store_.getState().activeCircuitId != circuitId_) store_.switchCircuit(circuitId_);
        beginRename();
        return false;
      },
      false);

  field_.get_style_context()->add_class("tab-rename-field");
  field_.set_size_request(TAB_RENAME_FIELD_WIDTH, -1);
  field_.set_width_chars(1);
  field_.set_no_show_all(true);

  delete_.set_relief(Gtk::RELIEF_NONE);
  delete_.get_style_context()->add_class("tab-delete");
  delete_.set_no_show_all(true);
  delete_.signal_clicked().connect([this] {
    // The answer is about this circuit, whatever happens to the tab while the box is up.
    const std::string id = circuitId_;
    if (!confirmDeleteIfNeeded(store_.getState().settings.confirmBeforeDelete,
                               deleteCircuitQuestion(shownName_), confirmation_)) {
      return;
    }
    store_.deleteCircuit(id);
  });
  for (Gtk::Widget* focusable :
       {static_cast<Gtk::Widget*>(&name_), static_cast<Gtk::Widget*>(&delete_)}) {
    focusable->signal_focus_in_event().connect([this](GdkEventFocus*) {
      updateDeleteButton();
      return false;
    });
    focusable->signal_focus_out_event().connect([this](GdkEventFocus*) {
      updateDeleteButton();
      return false;
    });
  }

  // The tab's own input window and those of its two buttons are side by side, so each one
  // says whether the pointer is over it, and the tab is hovered while any of them is.
  watchPointer(*this, 0);
  watchPointer(name_, 1);
  watchPointer(delete_, 2);

  row_.pack_start(name_, Gtk::PACK_SHRINK);
  row_.pack_start(field_, Gtk::PACK_SHRINK);
  row_.pack_start(delete_, Gtk::PACK_SHRINK);
  add(row_);
  row_.show();
  name_.show_all();
}

CircuitTab::~CircuitTab() {
  // Focus leaves the buttons as they are destroyed; nothing is updated from then on.
  dying_ = true;
  field_.abandon();
}

bool CircuitTab::deleteShown() const {
  return deletable_ && (hovered_ || name_.has_focus() || delete_.has_focus());
}

void CircuitTab::display(const std::string& name, bool active, bool deletable) {
  shownName_ = name;
  label_.set_text(name);
  // The full name for a pointer resting on a shortened one.
  name_.set_tooltip_text(name);
  delete_.get_accessible()->set_name("Delete " + name);
  auto style = row_.get_style_context();
  if (active) {
    style->add_class("active");
  } else {
    style->remove_class("active");
  }
  deletable_ = deletable;
  delete_.set_visible(deletable);
  updateDeleteButton();
}

void CircuitTab::beginRename() {
  if (field_.renaming()) return;
  name_.hide();
  field_.begin(shownName_, [this](std::optional<std::string> name) {
    field_.hide();
    name_.show();
    // A blank name leaves the old one.
    if (name) store_.renameCircuit(circuitId_, *name);
  });
}

void CircuitTab::watchPointer(Gtk::Widget& part, std::size_t index) {
  part.add_events(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
  part.signal_enter_notify_event().connect(
      [this, index](GdkEventCrossing*) {
        setHovered(index, true);
        return false;
      },
      false);
  part.signal_leave_notify_event().connect(
      [this, index](GdkEventCrossing* event) {
        if (event->detail != GDK_NOTIFY_INFERIOR) setHovered(index, false);
        return false;
      },
      false);
}

void CircuitTab::setHovered(std::size_t part, bool over) {
  if (dying_) return;
  pointerOver_[part] = over;
  const bool hovered = pointerOver_[0] || pointerOver_[1] || pointerOver_[2];
  hovered_ = hovered;
  auto style = row_.get_style_context();
  if (hovered) {
    style->add_class("hovered");
  } else {
    style->remove_class("hovered");
  }
  updateDeleteButton();
}

void CircuitTab::updateDeleteButton() {
  if (dying_) return;
  // Kept in the layout while hidden, so the tabs do not shift under the pointer.
  delete_.set_opacity(deleteShown() ? 1.0 : 0.0);
}

CircuitTabStrip::CircuitTabStrip(CircuitStore& store, ConfirmationBox& confirmation)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4), store_(store), confirmation_(confirmation) {
  get_style_context()->add_class("tab-strip");
  set_name("circuit-tabs");
  add_.get_style_context()->add_class("tab-add");
  add_.set_relief(Gtk::RELIEF_NONE);
  add_.get_accessible()->set_name(ADD_CIRCUIT_LABEL);
  add_.set_tooltip_text(ADD_CIRCUIT_LABEL);
  add_.set_valign(Gtk::ALIGN_CENTER);
  add_.signal_clicked().connect([this] {
    const Project* project = activeProjectOf(store_.getState());
    if (!project) return;
    store_.addCircuit(newCircuitName(project->circuits.size()));
  });
  pack_start(add_, Gtk::PACK_SHRINK);
  add_.show();
  set_no_show_all(true);
  refresh(store_.getState());
  subscription_ = store_.subscribe([this](const CircuitState& next, const CircuitState& previous) {
    if (next.projects != previous.projects || next.activeProjectId != previous.activeProjectId ||
        next.activeCircuitId != previous.activeCircuitId) {
      refresh(next);
    }
  });
}

CircuitTabStrip::~CircuitTabStrip() {
  subscription_.reset();
  for (auto& [id, tab] : tabs_) tab->stopRenaming();
}

std::vector<CircuitTab*> CircuitTabStrip::tabs() {
  std::vector<CircuitTab*> inOrder;
  for (Gtk::Widget* child : get_children()) {
    if (auto* tab = dynamic_cast<CircuitTab*>(child)) inOrder.push_back(tab);
  }
  return inOrder;
}

void CircuitTabStrip::refresh(const CircuitState& state) {
  const Project* project = activeProjectOf(state);
  std::map<std::string, std::unique_ptr<CircuitTab>> kept;
  int position = 0;
  if (project) {
    for (const ProjectCircuit& circuit : project->circuits) {
      // Names may repeat, ids do not; a file with a repeated id shows its first circuit.
      if (kept.count(circuit.id)) continue;
      std::unique_ptr<CircuitTab> tab;
      if (auto it = tabs_.find(circuit.id); it != tabs_.end()) {
        tab = std::move(it->second);
        tabs_.erase(it);
      } else {
        tab = std::make_unique<CircuitTab>(circuit.id, store_, confirmation_);
        pack_start(*tab, Gtk::PACK_SHRINK);
        tab->set_valign(Gtk::ALIGN_CENTER);
        tab->show();
      }
      tab->display(circuit.name, circuit.id == state.activeCircuitId, project->circuits.size() > 1);
      reorder_child(*tab, position++);
      kept.emplace(circuit.id, std::move(tab));
    }
  }
  // Tabs of circuits that are gone; one of them may be mid-click, so they go once the
  // current event is handled.
  for (auto& [id, tab] : tabs_) {
    tab->stopRenaming();
    remove(*tab);
    Glib::signal_idle().connect_once([gone = std::shared_ptr<CircuitTab>(tab.release())] {});
  }
  tabs_ = std::move(kept);
  reorder_child(add_, position);
  // Before the projects are loaded there is nothing to show, not even "+".
  set_visible(project != nullptr);
}

}  // namespace sparkbench
