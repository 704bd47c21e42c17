/*
 * Shows the selected part or wire and lets the part be edited. A store change reaches
 * PropertiesPanel::refresh, which picks a component editor, a wire inspector or the "no selection"
 * note, and passes the state down to the groups of the editor. The groups write to the store and
 * do not update their own captions; the new state comes back through refresh. To stay cheap, they
 * remember the shared pointers they last showed and skip work while these are the same, so an
 * edited component or list has to arrive as a new object. A history snapshot on view replaces the
 * live solve for meter readings.
 */
#include "ui/propertiesPanel.hpp"

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/togglebutton.h>

#include <vector>

#include "lib/circuit/selection.hpp"
#include "lib/records/catalogue.hpp"
#include "lib/records/valueLabels.hpp"
#include "lib/simulation/meterReading.hpp"
#include "lib/simulation/netlist.hpp"
#include "ui/propertiesFields.hpp"
#include "ui/serialInputLine.hpp"
#include "ui/serialMonitor.hpp"
#include "ui/sketchEditor.hpp"
#include "ui/textCase.hpp"
#include "ui/wrapLabel.hpp"

namespace sparkbench {

namespace {

constexpr int GROUP_GAP = 4;   // 0.25 rem inside an editor group
constexpr int PANEL_GAP = 12;  // 0.75 rem between the inspector's items

// A narrow inspector wraps the range warning after its dash, "⚠ Out of range —" above
// "valid: 200 Ω–10 MΩ", instead of between a number and its unit.
void breakOnlyAfterDash(Gtk::Label& label) {
  // Pango attribute ranges count bytes, and so do the offsets of std::string, so the multi-byte
  // signs need no conversion.
  const std::string text = label.get_text();
  const std::string dash = "\u2014 ";
  const std::size_t split = text.find(dash);
  if (split == std::string::npos) return;
  PangoAttrList* attributes = pango_attr_list_new();
  // The first range stops before the space after the dash and the second starts behind it, which
  // leaves that space as the one place to break. In "⚠ Out of range — valid: …" the dash starts at
  // byte 17, so the ranges are 0 to 20 and 21 to the end, with the space at byte 20 in neither.
  const std::pair<std::size_t, std::size_t> phrases[] = {{0, split + dash.size() - 1},
                                                         {split + dash.size(), text.size()}};
  for (const auto& [start, end] : phrases) {
    PangoAttribute* together = pango_attr_allow_breaks_new(FALSE);
    together->start_index = static_cast<guint>(start);
    together->end_index = static_cast<guint>(end);
    // The list takes ownership of the attribute, so it is not freed here.
    pango_attr_list_insert(attributes, together);
  }
  gtk_label_set_attributes(label.gobj(), attributes);
  // The label holds its own reference to the list, so this one is given back.
  pango_attr_list_unref(attributes);
}

// Gives null when no component has the id, which the panel's refresh takes as "no part selected".
ComponentPtr findComponent(const CircuitState& state, const std::string& id) {
  for (const ComponentPtr& component : *state.components) {
    if (component->id == id) return component;
  }
  return nullptr;
}

Gtk::Label& addLabel(Gtk::Box& box, const std::string& text, const char* cssClass) {
  auto* label = Gtk::manage(new Gtk::Label(text));
  // A wrapping label asks for little width, so the column keeps its own width.
  box.pack_start(wrapLabel(*label, cssClass, WrapWidth::Filling), Gtk::PACK_SHRINK);
  return *label;
}

// One column of editors for one property family.
class EditorGroup : public Gtk::Box {
 public:
  EditorGroup() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, GROUP_GAP) {
    get_style_context()->add_class("editor-group");
  }
  // Runs on each refresh of the panel, also for changes that have nothing to do with this group,
  // so an implementation should compare before it rebuilds text or widgets.
  virtual void refresh(const ComponentPtr& component, const CircuitState& state) = 0;
};

using Formatter = std::string (*)(double);

// A label with the formatted value (or a fixed text) over a number field.
class NumberGroup : public EditorGroup {
 public:
  // The caption is built from label_, so label_ has to stay declared before caption_. addLabel
  // packs the caption during initialisation, which puts it above the field packed in the body. The
  // key is kept as a bare pointer, so it must outlive the group; the callers pass literals.
  NumberGroup(CircuitStore& store, const Component& component, const char* key, std::string label,
              Formatter format, double step)
      : key_(key),
        label_(std::move(label)),
        format_(format),
        caption_(addLabel(*this, label_, "field-label")),
        field_(*Gtk::manage(new PropertyNumberField(store, component.id, key, step))) {
    field_.set_name(std::string(key) + "-field");
    pack_start(field_, Gtk::PACK_SHRINK);
  }

  void refresh(const ComponentPtr& component, const CircuitState&) override {
    if (component == shown_) return;
    shown_ = component;
    // Without a formatter the caption keeps its fixed text, as the distance group does. With one,
    // the value is appended to the label, so the caption follows the stored value and not
    // unreadable text in the field.
    if (format_) caption_.set_text(label_ + format_(numberProperty(*component, key_, 0)));
    field_.showValue(*component);
  }

 private:
  const char* key_;
  std::string label_;
  Formatter format_;
  Gtk::Label& caption_;
  PropertyNumberField& field_;
  ComponentPtr shown_;
};

// The resistance field with the preset buttons and the out-of-range warning.
class ResistanceGroup : public NumberGroup {
 public:
  // Adds the presets and the warning below the caption and field that NumberGroup has already
  // packed.
  ResistanceGroup(CircuitStore& store, const Component& component)
      : NumberGroup(store, component, "resistance", "Resistance \u2014 ", &formatOhms, 1),
        id_(component.id) {
    presets_.set_selection_mode(Gtk::SELECTION_NONE);
    presets_.set_column_spacing(GROUP_GAP);
    presets_.set_row_spacing(GROUP_GAP);
    presets_.set_margin_top(GROUP_GAP);
    presets_.set_max_children_per_line(RESISTOR_PRESETS.size());
    presets_.set_homogeneous(false);
    presets_.set_name("resistor-presets");
    for (double ohms : RESISTOR_PRESETS) {
      auto* button = Gtk::manage(new Gtk::Button(formatOhms(ohms)));
      button->get_style_context()->add_class("preset-button");
      // A preset writes straight to the store, outside the field's transaction; the field takes
      // the new value over on the following refresh. The id is copied into the callback, so it
      // does not depend on the Component that the constructor was given.
      button->signal_clicked().connect(
          [&store, id = id_, ohms] { store.setProperty(id, "resistance", Json(ohms)); });
      presets_.add(*button);
    }
    pack_start(presets_, Gtk::PACK_SHRINK);
    warning_.get_style_context()->add_class("range-warning");
    warning_.set_name("range-warning");
    warning_.set_xalign(0);
    warning_.set_line_wrap(true);
    warning_.set_max_width_chars(1);
    // Keeps the show_all_children call of ComponentEditor from revealing the warning; only refresh
    // shows it.
    warning_.set_no_show_all(true);
    pack_start(warning_, Gtk::PACK_SHRINK);
  }

  void refresh(const ComponentPtr& component, const CircuitState& state) override {
    NumberGroup::refresh(component, state);
    // Finding the series resistors means building the graph of the whole circuit, so it is done
    // again only when the component or wire list has been replaced.
    if (state.components != components_ || state.wires != wires_) {
      components_ = state.components;
      wires_ = state.wires;
      seriesResistors_ =
          findLedSeriesResistorIds(buildGraph(Circuit{components_, wires_}).components);
      // Rewiring can change the valid range while this component stays the same object, so
      // forgetting it forces the check below to go on.
      warned_ = nullptr;
    }
    if (component == warned_ && state.solveResult == result_) return;
    warned_ = component;
    result_ = state.solveResult;
    const auto& broken = result_->brokenComponentIds;
    const bool isBroken = std::find(broken.begin(), broken.end(), id_) != broken.end();
    std::optional<ResistanceRange> range = getEffectiveRange(*component, seriesResistors_);
    // Both conditions are needed: the solve must list this part as broken, and there must be a
    // range to print. A part broken without a range shows no warning.
    if (!isBroken || !range) {
      warning_.hide();
      return;
    }
    warning_.set_text(rangeWarningText(*range));
    breakOnlyAfterDash(warning_);
    warning_.show();
  }

 private:
  std::string id_;
  Gtk::FlowBox presets_;
  Gtk::Label warning_;
  ComponentList components_;
  WireList wires_;
  IdSet seriesResistors_;
  ComponentPtr warned_;
  SolveResultPtr result_;
};

// The solve whose values the inspector shows for a state of the store.
using ShownSolve = std::function<SolveResultPtr(const CircuitState&)>;

// A meter's reading of the circuit on show, in place of the resistance it is modelled with.
class MeterReadingGroup : public EditorGroup {
 public:
  explicit MeterReadingGroup(ShownSolve shownSolve)
      : reading_(addLabel(*this, "", "field-label")), shownSolve_(std::move(shownSolve)) {
    reading_.set_name("meter-reading");
  }

  void refresh(const ComponentPtr& component, const CircuitState& state) override {
    // The solve is asked for on each refresh rather than taken from the state, because moving
    // through the history changes it while the store's state stays the same. Comparing the
    // component alone would leave an old reading on show.
    const SolveResultPtr result = shownSolve_(state);
    if (component == shown_ && result == result_) return;
    shown_ = component;
    result_ = result;
    reading_.set_text("Reading \u2014 " + meterReadingLabel(*component, *result_));
  }

 private:
  Gtk::Label& reading_;
  ShownSolve shownSolve_;
  ComponentPtr shown_;
  SolveResultPtr result_;
};

// Offers the colours of LED_COLORS, using the colour key as the entry id, so the id can be stored
// as the property without a lookup.
class LedColorGroup : public EditorGroup {
 public:
  LedColorGroup(CircuitStore& store, const Component& component) {
    addLabel(*this, "Color", "field-label");
    menu_.get_style_context()->add_class("color-menu");
    menu_.set_name("color-menu");
    for (const LedColor& color : LED_COLORS) menu_.append(color.key, capitalised(color.key));
    menu_.signal_changed().connect([this, &store, id = component.id] {
      if (showing_) return;
      Glib::ustring key = menu_.get_active_id();
      // The id is empty when no entry is active, and that must not overwrite a stored colour.
      if (!key.empty()) store.setProperty(id, "color", Json(key.raw()));
    });
    pack_start(menu_, Gtk::PACK_SHRINK);
  }

  void refresh(const ComponentPtr& component, const CircuitState&) override {
    if (component == shown_) return;
    shown_ = component;
    // Setting the active entry emits the same changed signal as a choice by the user. Without the
    // flag, merely showing a part would write its colour back to the store.
    showing_ = true;
    // A colour outside the menu selects no entry rather than pretending to be another.
    if (!menu_.set_active_id(stringProperty(*component, "color", "red"))) menu_.set_active(-1);
    showing_ = false;
  }

 private:
  Gtk::ComboBoxText menu_;
  ComponentPtr shown_;
  bool showing_ = false;
};

// Shows the state of a part that can be toggled. The button only asks the store to toggle; the
// text changes when the new component comes back through refresh.
class ClosedStateGroup : public EditorGroup {
 public:
  ClosedStateGroup(CircuitStore& store, const Component& component)
      : state_(addLabel(*this, "", "field-label")) {
    state_.set_name("state-line");
    toggle_.get_style_context()->add_class("toolbar-button");
    toggle_.get_style_context()->add_class("toggle-button");
    toggle_.set_name("toggle-button");
    toggle_.set_halign(Gtk::ALIGN_START);
    toggle_.signal_clicked().connect([&store, id = component.id] { store.toggleClosed(id); });
    pack_start(toggle_, Gtk::PACK_SHRINK);
  }

  void refresh(const ComponentPtr& component, const CircuitState&) override {
    if (component == shown_) return;
    shown_ = component;
    state_.set_text("State \u2014 " + getValueLabel(*component));
  }

 private:
  Gtk::Label& state_;
  Gtk::Button toggle_{"Toggle"};
  ComponentPtr shown_;
};

// Stacks the sketch editor, its error line, an optional board section and the serial monitor with
// its input. The code, the errors and the serial lines are compared separately in refresh, so a
// new serial line does not make the editor show its code again.
class SketchGroup : public EditorGroup {
 public:
  SketchGroup(CircuitStore& store, const Component& component,
              const BoardSectionFactory& boardSection)
      : id_(component.id),
        editor_(store, component.id),
        input_([&store, id = component.id](const std::string& text) {
          store.sendSerialInput(id, text);
        }) {
    addLabel(*this, "Sketch (C++)", "field-label");
    pack_start(editor_, Gtk::PACK_SHRINK);
    openEditor_.get_style_context()->add_class("toolbar-button");
    openEditor_.get_style_context()->add_class("open-editor");
    openEditor_.set_name("open-editor");
    openEditor_.set_halign(Gtk::ALIGN_START);
    openEditor_.signal_clicked().connect([this] { editor_.openLargeEditor(); });
    pack_start(openEditor_, Gtk::PACK_SHRINK);
    addLabel(*this, SKETCH_HINT, "sketch-hint");
    wrapLabel(error_, "range-warning", WrapWidth::Column);
    error_.set_name("sketch-error");
    error_.set_no_show_all(true);
    pack_start(error_, Gtk::PACK_SHRINK);
    // The factory may be unset and may also return no widget, so both are checked. The group owns
    // the widget it gets, and so the section goes away with the group.
    if (boardSection) extra_ = boardSection(id_);
    if (extra_) pack_start(*extra_, Gtk::PACK_SHRINK);
    addLabel(*this, "Serial Monitor", "field-label");

    pack_start(serial_, Gtk::PACK_SHRINK);
    pack_start(input_, Gtk::PACK_SHRINK);
  }

  void refresh(const ComponentPtr& component, const CircuitState& state) override {
    if (component != shown_) {
      shown_ = component;
      editor_.showCode(*component);
    }
    // The error map covers more than this board, so a new map may still hold the same error or
    // none for this id. Without an entry, the editor is given an empty optional, which takes the
    // place of an earlier error.
    if (state.esp32Errors != errors_) {
      errors_ = state.esp32Errors;
      auto it = errors_->find(id_);
      std::optional<std::string> error;
      if (it != errors_->end()) error = it->second;
      editor_.showError(error);
      if (error) {
        error_.set_text("\u26a0 " + *error);
        error_.show();
      } else {
        error_.hide();
      }
    }
    SerialLines lines;
    if (auto it = state.esp32Serial->find(id_); it != state.esp32Serial->end()) lines = it->second;
    // Before the first refresh lines_shown_ is empty, and so are the lines of a board that has
    // printed nothing. Without initialised_ these would count as equal and the monitor would never
    // be given its first content.
    if (lines == lines_shown_ && initialised_) return;
    initialised_ = true;
    lines_shown_ = lines;
    serial_.showLines(lines);
  }

  SketchEditor& editor() { return editor_; }

 private:
  std::string id_;
  SketchEditor editor_;
  Gtk::Button openEditor_{"Open editor"};
  Gtk::Label error_;
  std::unique_ptr<Gtk::Widget> extra_;
  SerialMonitor serial_;
  SerialInputLine input_;
  ComponentPtr shown_;
  Esp32ErrorMap errors_;
  SerialLines lines_shown_;
  bool initialised_ = false;
};

// The small "Plot" toggle under the part's title: on while the part is in the plot panel.
// When three parts are plotted, the others' toggles wait until one of them is turned off.
class PlotToggle : public Gtk::ToggleButton {
 public:
  PlotToggle(PlotSelection& plots, std::string id)
      : Gtk::ToggleButton("Plot"), plots_(plots), id_(std::move(id)) {
    get_style_context()->add_class("toolbar-button");
    get_style_context()->add_class("plot-toggle");
    set_name("plot-toggle");
    set_valign(Gtk::ALIGN_CENTER);
    signal_toggled().connect([this] {
      if (showing_) return;
      // When the selection refuses the change, show() puts the button back to the real state;
      // otherwise it would stay pressed for a part that is not plotted.
      if (!plots_.set(id_, get_active())) show();
    });
    watch_ = plots_.signalChanged().connect([this] { show(); });
    show();
  }
  // The callback holds this toggle's address and the selection belongs to the caller, so the
  // connection has to end with the toggle.
  ~PlotToggle() override { watch_.disconnect(); }

 private:
  void show() {
    // set_active emits toggled when it changes the button, and the flag keeps that from being sent
    // to the selection as a click.
    showing_ = true;
    const bool on = plots_.contains(id_);
    set_active(on);
    // A part that is already plotted keeps a working toggle even when the selection is full, since
    // turning one off is what makes room.
    set_sensitive(on || !plots_.full());
    set_tooltip_text(on || !plots_.full() ? "Plot this part's current and voltage over time"
                                          : "Up to three parts are plotted at once");
    showing_ = false;
  }

  PlotSelection& plots_;
  std::string id_;
  bool showing_ = false;
  sigc::connection watch_;
};

}  // namespace

// Builds a name such as "LABEL 2 −": the type's label, the part's place when several share the
// type, then the terminal. The second of three equal parts gets 2, while a part alone in its type
// gets no number. A terminal's own label comes first; unlabelled ones are − for index 0, + for
// index 1, and "terminal 3" for index 2.
std::string terminalName(const std::vector<ComponentPtr>& components,
                         const std::string& terminalId) {
  auto owner = findTerminalOwner(components, terminalId);
  if (!owner) return "a missing terminal";
  const Component& part = *owner->component;
  // Parts of one type are told apart by their place among them, as the canvas orders them.
  std::size_t sameType = 0;
  std::size_t place = 0;
  for (const ComponentPtr& component : components) {
    if (!component || component->type != part.type) continue;
    ++sameType;
    // sameType has just been increased for this part, so its value here is the part's place
    // counted from 1, while the loop goes on to the full count.
    if (component.get() == &part) place = sameType;
  }
  std::string name = componentLabel(part.type);
  if (sameType > 1) name += " " + std::to_string(place);
  const Terminal& terminal = part.terminals[owner->index];
  if (terminal.label) return name + " " + *terminal.label;
  // The signs the canvas marks an unlabelled part's two ends with.
  if (owner->index == 0) return name + " \u2212";
  if (owner->index == 1) return name + " +";
  return name + " terminal " + std::to_string(owner->index + 1);
}

std::string rangeWarningText(const ResistanceRange& range) {
  return "\u26a0 Out of range \u2014 valid: " + formatOhms(range.min) + "\u2013" +
         formatOhms(range.max);
}

// A selected wire: which two terminals it joins.
class WireInspector : public Gtk::Box {
 public:
  explicit WireInspector(std::string id)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, PANEL_GAP), id_(std::move(id)) {
    addLabel(*this, "Wire", "inspector-title").set_name("component-title");
    auto* ends = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, GROUP_GAP));
    ends->get_style_context()->add_class("editor-group");
    from_ = &addLabel(*ends, "", "field-label");
    from_->set_name("wire-from");
    to_ = &addLabel(*ends, "", "field-label");
    to_->set_name("wire-to");
    pack_start(*ends, Gtk::PACK_SHRINK);
    show_all_children();
  }

  const std::string& wireId() const { return id_; }

  void refresh(const Wire& wire, const CircuitState& state) {
    // The names depend on the whole list and not just on the two parts joined: adding or removing
    // another part of the same type can change their numbers.
    if (state.components == components_) return;
    components_ = state.components;
    from_->set_text("From \u2014 " + terminalName(*components_, wire.fromTerminal));
    to_->set_text("To \u2014 " + terminalName(*components_, wire.toTerminal));
  }

 private:
  std::string id_;
  Gtk::Label* from_ = nullptr;
  Gtk::Label* to_ = nullptr;
  ComponentList components_;
};

// The label of the selected part and its editor groups, in the inspector's order.
class ComponentEditor : public Gtk::Box {
 public:
  // Chooses the groups once, from the type, and they stay for the life of this editor. Without a
  // plot selection there is no Plot toggle.
  ComponentEditor(CircuitStore& store, const Component& component,
                  const BoardSectionFactory& boardSection, PlotSelection* plots,
                  const ShownSolve& shownSolve)
      : Gtk::Box(Gtk::ORIENTATION_VERTICAL, PANEL_GAP), id_(component.id) {
    Gtk::Label& title = addLabel(*this, componentLabel(component.type), "inspector-title");
    title.set_name("component-title");
    if (plots) {
      auto* toggle = Gtk::manage(new PlotToggle(*plots, component.id));
      toggle->set_halign(Gtk::ALIGN_START);
      pack_start(*toggle, Gtk::PACK_SHRINK);
    }
    const std::string& type = component.type;
    // Meters are tested first because they are modelled with a resistance; the else keeps them
    // from also getting a resistance field.
    if (isMeter(type)) {
      addGroup(std::make_unique<MeterReadingGroup>(shownSolve));
    } else if (isResistanceBased(type)) {
      addGroup(std::make_unique<ResistanceGroup>(store, component));
    }
    if (isVoltageBased(type)) {
      addGroup(std::make_unique<NumberGroup>(store, component, "voltage", "Voltage \u2014 ",
                                             &formatVolts, 0.1));
    }
    if (isCurrentBased(type)) {
      addGroup(std::make_unique<NumberGroup>(store, component, "current", "Current \u2014 ",
                                             &formatAmps, 0.001));
    }
    if (type == "ultrasonic") {
      addGroup(std::make_unique<NumberGroup>(store, component, "distance",
                                             "Simulated Distance (cm)", nullptr, 1));
    }
    if (type == "led") addGroup(std::make_unique<LedColorGroup>(store, component));
    if (type == "esp32") addGroup(std::make_unique<SketchGroup>(store, component, boardSection));
    if (isClosedBased(type)) addGroup(std::make_unique<ClosedStateGroup>(store, component));
    show_all_children();
  }

  const std::string& componentId() const { return id_; }

  void refresh(const ComponentPtr& component, const CircuitState& state) {
    for (const auto& group : groups_) group->refresh(component, state);
  }

 private:
  void addGroup(std::unique_ptr<EditorGroup> group) {
    // Packing comes first because the pointer is empty after the move. The vector owns the groups
    // and the box only displays them.
    pack_start(*group, Gtk::PACK_SHRINK);
    groups_.push_back(std::move(group));
  }

  std::string id_;
  std::vector<std::unique_ptr<EditorGroup>> groups_;
};

PropertiesPanel::PropertiesPanel(CircuitStore& store, PlotSelection* plots)
    : store_(store), plots_(plots) {
  get_style_context()->add_class("inspector");
  // The inspector does not scroll: what does not fit is cut off at the bottom, and its
  // height never pushes the window taller.
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_EXTERNAL);
  set_shadow_type(Gtk::SHADOW_NONE);
  column_.get_style_context()->add_class("inspector-content");
  heading_.get_style_context()->add_class("panel-heading");
  heading_.set_xalign(0);
  noSelection_.get_style_context()->add_class("panel-note");
  noSelection_.set_name("no-selection");
  noSelection_.set_xalign(0);
  noSelection_.set_line_wrap(true);
  noSelection_.set_max_width_chars(1);
  noSelection_.set_no_show_all(true);
  column_.pack_start(heading_, Gtk::PACK_SHRINK);
  column_.pack_start(noSelection_, Gtk::PACK_SHRINK);
  add(column_);
  show_all_children();
  // Shows the selection that exists already; the subscription below then brings the later changes.
  refresh(store_.getState());
  subscription_ =
      store_.subscribe([this](const CircuitState& next, const CircuitState&) { refresh(next); });
}

// Both subscriptions end before the editors are destroyed, so a store or history change during the
// teardown cannot call refresh on a panel that is half gone.
PropertiesPanel::~PropertiesPanel() {
  followHistory_.reset();
  subscription_.reset();
  editor_.reset();
  wireInspector_.reset();
}

void PropertiesPanel::setBoardSectionFactory(BoardSectionFactory factory) {
  boardSection_ = std::move(factory);
  // The factory is used only while an editor is being built, so the present one is dropped and
  // refresh builds it again with the new section.
  editor_.reset();
  refresh(store_.getState());
}

void PropertiesPanel::followHistory(HistoryStore& history) {
  // Only the address is kept, so the history has to outlive its use by this panel.
  history_ = &history;
  followHistory_ =
      history.subscribe([this](const HistoryState& next, const HistoryState& previous) {
        // Only a change of the snapshot on view changes what is shown.
        if (next.viewedSnapshot() != previous.viewedSnapshot()) refresh(store_.getState());
      });
  // A past snapshot may already be on view, and the callback would not report it until the next
  // move.
  refresh(store_.getState());
}

// The viewed snapshot's solve wins over the live one. It reaches only the meter reading; the range
// warning goes by the solve in the state itself.
SolveResultPtr PropertiesPanel::shownSolve(const CircuitState& state) const {
  if (history_) {
    if (const Snapshot* past = history_->getState().viewedSnapshot()) return past->solveResult;
  }
  return state.solveResult;
}

void PropertiesPanel::refresh(const CircuitState& state) {
  ComponentPtr selected = state.selectedId ? findComponent(state, *state.selectedId) : nullptr;
  // A wire is looked up only when no part was found, so a part wins. An id that matches no
  // component falls through to the wire and then to the note.
  WirePtr wire = selected ? nullptr : selectedWire(state);
  if (!wire) wireInspector_.reset();
  if (wire) {
    editor_.reset();
    noSelection_.hide();
    if (!wireInspector_ || wireInspector_->wireId() != wire->id) {
      wireInspector_ = std::make_unique<WireInspector>(wire->id);
      column_.pack_start(*wireInspector_, Gtk::PACK_SHRINK);
      wireInspector_->show();
    }
    wireInspector_->refresh(*wire, state);
    return;
  }
  if (!selected) {
    editor_.reset();
    noSelection_.show();
    return;
  }
  noSelection_.hide();
  // For the same id the editor is kept across refreshes, so the text being typed, the cursor and
  // the open transaction survive each store change. Only another id builds a new one.
  if (!editor_ || editor_->componentId() != selected->id) {
    // Destroys the old editor first; the assignment alone would build the new one while the old
    // was still in the column.
    editor_.reset();
    editor_ = std::make_unique<ComponentEditor>(
        store_, *selected, boardSection_, plots_,
        [this](const CircuitState& shown) { return shownSolve(shown); });
    column_.pack_start(*editor_, Gtk::PACK_SHRINK);
    editor_->show();
  }
  editor_->refresh(selected, state);
}

}  // namespace sparkbench
