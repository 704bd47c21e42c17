#include "ui/toolbar.hpp"

#include <gdkmm/cursor.h>
#include <gdkmm/general.h>
#include <glibmm/main.h>

#include <algorithm>
#include <cmath>

#include "lib/circuit/selection.hpp"
#include "ui/deleteSelection.hpp"

namespace sparkbench {

namespace {

constexpr double BRAND_CORNER_RADIUS = 4;
constexpr int BRAND_EXTRA_SPACE = 4;  // after the brand group, on top of the item spacing

bool isDocumentDialog(ToolbarDialog dialog) {
  return dialog == ToolbarDialog::Projects || dialog == ToolbarDialog::Settings;
}

// A disabled button shows the "not allowed" pointer; GTK CSS has no cursor property, so the
// button's input window gets it whenever the sensitivity changes.
void showNotAllowedWhenDisabled(Gtk::Button& button) {
  auto update = [&button] {
    Glib::RefPtr<Gdk::Window> window = button.get_event_window();
    if (!window) return;
    if (button.is_sensitive()) {
      window->set_cursor();
      return;
    }
    window->set_cursor(Gdk::Cursor::create(button.get_display(), "not-allowed"));
  };
  button.signal_realize().connect(update);
  button.signal_state_flags_changed().connect([update](Gtk::StateFlags) { update(); });
}

}  // namespace

BrandMark::BrandMark(Glib::RefPtr<Gdk::Pixbuf> image) : image_(std::move(image)) {
  set_size_request(BRAND_MARK_SIZE, BRAND_MARK_SIZE);
  set_valign(Gtk::ALIGN_CENTER);
  set_halign(Gtk::ALIGN_CENTER);
}

bool BrandMark::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!image_) return true;
  const double s = BRAND_MARK_SIZE;
  const double r = BRAND_CORNER_RADIUS;
  cr->begin_new_sub_path();
  cr->arc(s - r, r, r, -M_PI / 2, 0);
  cr->arc(s - r, s - r, r, 0, M_PI / 2);
  cr->arc(r, s - r, r, M_PI / 2, M_PI);
  cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
  cr->clip();
  cr->scale(s / image_->get_width(), s / image_->get_height());
  Gdk::Cairo::set_source_pixbuf(cr, image_, 0, 0);
  auto pattern = Cairo::RefPtr<Cairo::SurfacePattern>::cast_dynamic(cr->get_source());
  if (pattern) pattern->set_filter(Cairo::FILTER_BEST);
  cr->paint();
  return true;
}

Toolbar::Toolbar(ToolbarServices services, Glib::RefPtr<Gdk::Pixbuf> brandMark)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8),
      store_(services.store),
      confirmation_(services.confirmation),
      timers_(services.timers),
      dialogs_(services.dialogs),
      brandMark_(std::move(brandMark)) {
  get_style_context()->add_class("toolbar");

  brandName_.get_style_context()->add_class("brand-name");
  brand_.set_margin_end(BRAND_EXTRA_SPACE);
  brand_.pack_start(brandMark_, Gtk::PACK_SHRINK);
  brand_.pack_start(brandName_, Gtk::PACK_SHRINK);
  pack_start(brand_, Gtk::PACK_SHRINK);

  addSeparator();
  for (Gtk::Button* button : {&rotate_, &delete_}) pack_start(*button, Gtk::PACK_SHRINK);
  addSeparator();
  for (Gtk::Button* button : {&undo_, &redo_}) pack_start(*button, Gtk::PACK_SHRINK);
  // A dialog group and the separator before it show once the group has a button.
  documentSeparator_ = &addSeparator();
  pack_start(documentDialogs_, Gtk::PACK_SHRINK);
  toolSeparator_ = &addSeparator();
  pack_start(toolDialogs_, Gtk::PACK_SHRINK);
  pack_start(save_, Gtk::PACK_SHRINK);
  pack_start(note_, Gtk::PACK_SHRINK);

  for (Gtk::Button* button : {&rotate_, &delete_, &undo_, &redo_, &save_}) styleButton(*button);
  delete_.get_style_context()->add_class("danger");
  note_.get_style_context()->add_class("save-note");

  rotate_.signal_clicked().connect([this] {
    if (const auto& id = store_.getState().selectedId) store_.rotateComponent(*id);
  });
  delete_.signal_clicked().connect([this] { onDelete(); });
  undo_.signal_clicked().connect([this] { store_.undo(); });
  redo_.signal_clicked().connect([this] { store_.redo(); });
  save_.signal_clicked().connect([this] { onSave(); });

  show_all_children();
  for (Gtk::Widget* hidden :
       {static_cast<Gtk::Widget*>(documentSeparator_), static_cast<Gtk::Widget*>(toolSeparator_),
        static_cast<Gtk::Widget*>(&documentDialogs_), static_cast<Gtk::Widget*>(&toolDialogs_)}) {
    hidden->set_no_show_all(true);
    hidden->hide();
  }
  // Save and its note follow the settings, so they are not part of show_all.
  save_.set_no_show_all(true);
  note_.set_no_show_all(true);
  note_.hide();
  refresh(store_.getState());
  subscription_ =
      store_.subscribe([this](const CircuitState& next, const CircuitState&) { refresh(next); });
}

Toolbar::~Toolbar() {
  subscription_.reset();
  for (TimerScheduler::TimerId id : noteTimers_) timers_.cancel(id);
  for (DialogSlot& slot : slots_) {
    if (slot.panel) dialogs_.dismiss(*slot.panel);
  }
}

void Toolbar::styleButton(Gtk::Button& button) {
  button.get_style_context()->add_class("toolbar-button");
  button.set_valign(Gtk::ALIGN_CENTER);
  showNotAllowedWhenDisabled(button);
}

Gtk::Separator& Toolbar::addSeparator() {
  auto separator = std::make_unique<Gtk::Separator>(Gtk::ORIENTATION_VERTICAL);
  separator->get_style_context()->add_class("toolbar-separator");
  separator->set_valign(Gtk::ALIGN_CENTER);
  pack_start(*separator, Gtk::PACK_SHRINK);
  separators_.push_back(std::move(separator));
  return *separators_.back();
}

void Toolbar::refresh(const CircuitState& state) {
  const bool selected = state.selectedId.has_value();
  // A wire has nothing to turn; it can be deleted like a part.
  rotate_.set_sensitive(selected && !selectedWire(state));
  delete_.set_sensitive(selected);
  undo_.set_sensitive(!state.past->empty());
  redo_.set_sensitive(!state.future->empty());
  save_.set_visible(!state.settings.autoSaveEnabled);
}

void Toolbar::onDelete() {
  deleteSelection(store_, confirmation_);
}

void Toolbar::onSave() {
  if (!store_.saveActiveCircuit()) {
    // Storage refused the write: say so instead of claiming it was saved. The note stays
    // until the next attempt.
    setNote(std::string(SAVE_FAILED_NOTE));
    return;
  }
  setNote(std::string(SAVED_NOTE));
  // Each click schedules its own removal, so the earliest pending one clears the note. All
  // removals have the same delay, so they fire in the order they were scheduled.
  noteTimers_.push_back(timers_.schedule(SAVED_NOTE_MS, [this] {
    if (!noteTimers_.empty()) noteTimers_.erase(noteTimers_.begin());
    if (saveNote_ == SAVED_NOTE) setNote(std::nullopt);
  }));
}

void Toolbar::setNote(std::optional<std::string> note) {
  saveNote_ = std::move(note);
  note_.get_style_context()->remove_class("failed");
  if (!saveNote_) {
    note_.hide();
    return;
  }
  if (*saveNote_ != SAVED_NOTE) note_.get_style_context()->add_class("failed");
  note_.set_text(*saveNote_);
  note_.show();
}

int Toolbar::widthWithSaveShown() {
  int minimum = 0;
  int width = 0;
  get_preferred_width(minimum, width);
  if (!save_.get_visible()) {
    int saveWidth = 0;
    save_.get_preferred_width(minimum, saveWidth);
    width += saveWidth + get_spacing();
  }
  int noteWidth = 0;
  int noteHeight = 0;
  note_.create_pango_layout(SAVE_FAILED_NOTE)->get_pixel_size(noteWidth, noteHeight);
  if (note_.get_visible()) {
    int shownWidth = 0;
    note_.get_preferred_width(minimum, shownWidth);
    width += std::max(0, noteWidth - shownWidth);
  } else {
    width += noteWidth + get_spacing();
  }
  return width;
}

std::vector<Gtk::Button*> Toolbar::commandButtons() {
  std::vector<Gtk::Button*> buttons = {&rotate_, &delete_, &undo_, &redo_};
  for (Gtk::Box* group : {&documentDialogs_, &toolDialogs_}) {
    for (Gtk::Widget* child : group->get_children()) {
      if (auto* button = dynamic_cast<Gtk::Button*>(child)) buttons.push_back(button);
    }
  }
  buttons.push_back(&save_);
  return buttons;
}

Gtk::Button* Toolbar::dialogButton(ToolbarDialog dialog) {
  return slots_[static_cast<std::size_t>(dialog)].button.get();
}

void Toolbar::addDialogButton(ToolbarDialog dialog, const std::string& label, DialogFactory factory,
                              DialogPlacement placement) {
  DialogSlot& slot = slots_[static_cast<std::size_t>(dialog)];
  if (slot.button) return;
  slot.factory = std::move(factory);
  slot.placement = placement;
  slot.button = std::make_unique<Gtk::Button>(label);
  styleButton(*slot.button);
  slot.button->signal_clicked().connect([this, dialog] { openDialog(dialog); });

  // Keep the buttons of a group in the order of the enumeration, whatever order they are
  // added in.
  Gtk::Box& group = isDocumentDialog(dialog) ? documentDialogs_ : toolDialogs_;
  int position = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(dialog); ++i) {
    auto other = static_cast<ToolbarDialog>(i);
    if (slots_[i].button && isDocumentDialog(other) == isDocumentDialog(dialog)) ++position;
  }
  group.pack_start(*slot.button, Gtk::PACK_SHRINK);
  group.reorder_child(*slot.button, position);
  slot.button->show();
  group.show();
  (isDocumentDialog(dialog) ? documentSeparator_ : toolSeparator_)->show();
}

void Toolbar::openDialog(ToolbarDialog dialog) {
  DialogSlot& slot = slots_[static_cast<std::size_t>(dialog)];
  // A panel beside the canvas that is open already takes the keyboard instead.
  if (slot.panel && slot.placement == DialogPlacement::Beside) {
    slot.panel->child_focus(Gtk::DIR_TAB_FORWARD);
    return;
  }
  if (slot.panel || !slot.factory) return;
  const unsigned generation = ++slot.generation;
  auto close = [this, dialog, generation] {
    if (slots_[static_cast<std::size_t>(dialog)].generation == generation) closeDialog(dialog);
  };
  slot.panel = slot.factory(close);
  if (!slot.panel) return;
  if (slot.placement == DialogPlacement::Beside) {
    dialogs_.presentBeside(*slot.panel, close);
    return;
  }
  dialogs_.present(*slot.panel, close);
}

void Toolbar::closeDialog(ToolbarDialog dialog) {
  DialogSlot& slot = slots_[static_cast<std::size_t>(dialog)];
  if (!slot.panel) return;
  ++slot.generation;
  dialogs_.dismiss(*slot.panel);
  // The keyboard goes back where it was before the dialog opened: its button.
  if (slot.button && slot.button->is_visible()) slot.button->grab_focus();
  // The close request usually comes from a button inside the panel, still in its handler:
  // the panel is destroyed once that handler has returned.
  std::shared_ptr<Gtk::Widget> closing(std::move(slot.panel));
  Glib::signal_idle().connect_once([closing] {});
}

bool Toolbar::isDialogOpen(ToolbarDialog dialog) const {
  return slots_[static_cast<std::size_t>(dialog)].panel != nullptr;
}

}  // namespace sparkbench
