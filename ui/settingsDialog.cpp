#include "ui/settingsDialog.hpp"

#include <atkmm/object.h>
#include <glibmm/markup.h>

#include <string>

#include "ui/dialogPanel.hpp"
#include "ui/textCase.hpp"

namespace sparkbench {

namespace {

constexpr int PANEL_GAP = 16;   // 1 rem between header and sections
constexpr int SECTION_GAP = 8;  // 0.5 rem inside a section
constexpr int CONTROL_GAP = 8;  // 0.5 rem between a control and its words

void nameFor(Gtk::Widget& widget, const std::string& name) {
  widget.get_accessible()->set_name(name);
}

}  // namespace

SettingsDialog::SettingsDialog(CircuitStore& store, std::function<void()> close)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, PANEL_GAP), store_(store), onClose_(std::move(close)) {
  get_style_context()->add_class("dialog-panel");
  get_style_context()->add_class("settings-panel");
  set_name("settings-dialog");
  set_size_request(SETTINGS_PANEL_WIDTH, -1);

  buildDialogHeader(header_, title_, close_, onClose_);
  pack_start(header_, Gtk::PACK_SHRINK);

  Gtk::Box& appearance = addSection("Appearance");
  for (std::size_t i = 0; i < THEMES.size(); ++i) {
    Gtk::ToggleButton& button = themeButtons_[i];
    const std::string theme(THEMES[i]);
    button.set_label(std::string(themeLabel(theme)));
    button.get_style_context()->add_class("theme-button");
    button.signal_toggled().connect([this, theme] {
      // Pressing the current theme's button again stores the same theme; show() then puts
      // the highlight back.
      if (!showing_) change(SettingsChange{.theme = theme});
    });
    themes_.pack_start(button, Gtk::PACK_SHRINK);
  }
  appearance.pack_start(themes_, Gtk::PACK_SHRINK);

  Gtk::Box& simulation = addSection("Simulation");
  grid_.get_style_context()->add_class("settings-check");
  grid_.signal_toggled().connect([this] {
    if (!showing_) change(SettingsChange{.gridVisible = grid_.get_active()});
  });
  simulation.pack_start(grid_, Gtk::PACK_SHRINK);
  speedLabel_.get_style_context()->add_class("settings-row-text");
  speedLabel_.set_mnemonic_widget(speed_);
  speed_.get_style_context()->add_class("speed-menu");
  for (std::string_view speed : SIM_SPEEDS) {
    speed_.append(std::string(speed), capitalised(std::string(speed)));
  }
  nameFor(speed_, "Simulation speed");
  speed_.signal_changed().connect([this] {
    if (showing_) return;
    const Glib::ustring speed = speed_.get_active_id();
    if (!speed.empty()) change(SettingsChange{.simSpeed = speed.raw()});
  });
  speedRow_.pack_start(speedLabel_, Gtk::PACK_SHRINK);
  speedRow_.pack_start(speed_, Gtk::PACK_SHRINK);
  simulation.pack_start(speedRow_, Gtk::PACK_SHRINK);

  Gtk::Box& defaults = addSection("Project defaults");
  for (Gtk::CheckButton* check : {&confirmDelete_, &autoSave_}) {
    check->get_style_context()->add_class("settings-check");
    defaults.pack_start(*check, Gtk::PACK_SHRINK);
  }
  confirmDelete_.signal_toggled().connect([this] {
    if (!showing_) change(SettingsChange{.confirmBeforeDelete = confirmDelete_.get_active()});
  });
  autoSave_.signal_toggled().connect([this] {
    if (!showing_) change(SettingsChange{.autoSaveEnabled = autoSave_.get_active()});
  });

  show(store_.getState().settings);
  subscription_ = store_.subscribe([this](const CircuitState& next, const CircuitState& previous) {
    if (!(next.settings == previous.settings)) show(next.settings);
  });
  show_all_children();
}

SettingsDialog::~SettingsDialog() {
  subscription_.reset();
}

Gtk::ToggleButton* SettingsDialog::themeButton(std::string_view theme) {
  for (std::size_t i = 0; i < THEMES.size(); ++i) {
    if (THEMES[i] == theme) return &themeButtons_[i];
  }
  return nullptr;
}

Gtk::Box& SettingsDialog::addSection(const char* heading) {
  auto section = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, SECTION_GAP);
  auto label = std::make_unique<Gtk::Label>();
  // Shown in capitals, while the label keeps its words for screen readers.
  label->set_markup("<span text_transform=\"uppercase\">" + Glib::Markup::escape_text(heading) +
                    "</span>");
  label->set_xalign(0);
  label->get_style_context()->add_class("settings-heading");
  section->pack_start(*label, Gtk::PACK_SHRINK);
  pack_start(*section, Gtk::PACK_SHRINK);
  Gtk::Box& added = *section;
  parts_.push_back(std::move(label));
  parts_.push_back(std::move(section));
  return added;
}

void SettingsDialog::show(const Settings& settings) {
  showing_ = true;
  // A stored theme that is none of THEMES leaves every button unpressed.
  for (std::size_t i = 0; i < THEMES.size(); ++i) {
    themeButtons_[i].set_active(THEMES[i] == settings.theme);
  }
  grid_.set_active(settings.gridVisible);
  // Likewise a speed the menu does not offer selects no entry rather than pretend to be one.
  if (!speed_.set_active_id(settings.simSpeed)) speed_.set_active(-1);
  confirmDelete_.set_active(settings.confirmBeforeDelete);
  autoSave_.set_active(settings.autoSaveEnabled);
  showing_ = false;
}

void SettingsDialog::change(const SettingsChange& change) {
  store_.updateSettings(change);
  // The store's listener above skips a change that leaves the settings as they were, so the
  // controls are brought back in line here too: the current theme's button stays pressed.
  show(store_.getState().settings);
}

}  // namespace sparkbench
