#include "ui/componentPalette.hpp"

#include <atkmm/object.h>
#include <gdk/gdkkeysyms.h>
#include <gdkmm/cursor.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/selectiondata.h>

#include "lib/records/catalogue.hpp"
#include "ui/circuitCanvas.hpp"
#include "ui/wrapLabel.hpp"

namespace sparkbench {

namespace {

// Half of the 0.375 rem between a category's heading and tiles; the style sheet gives the
// other half as room under each tile for its shadow.
constexpr int CATEGORY_GAP = 3;

// The label is handed to `parts`, which owns it from then on. The returned reference stays valid
// when the vector grows, since only the pointers move.
Gtk::Label& makeLabel(std::vector<std::unique_ptr<Gtk::Widget>>& parts, const Glib::ustring& text,
                      const char* cssClass) {
  auto label = std::make_unique<Gtk::Label>(text);
  label->get_style_context()->add_class(cssClass);
  label->set_xalign(0);
  label->set_line_wrap(true);
  // A natural width of one character lets the palette's width decide where the text wraps, so a
  // long text does not widen the column.
  label->set_max_width_chars(1);
  Gtk::Label& result = *label;
  parts.push_back(std::move(label));
  return result;
}

}  // namespace

PaletteTile::PaletteTile(std::string type) : type_(std::move(type)), label_(componentLabel(type_)) {
  set_name("tile-" + type_);
  face_.get_style_context()->add_class("palette-tile");
  wrapLabel(label_, nullptr, WrapWidth::Filling);
  face_.pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
  add(face_);
  // A tile takes the focus, so a part can be added without a mouse; it is named after its part.
  set_can_focus(true);
  get_accessible()->set_name(componentLabel(type_));
  drag_source_set({Gtk::TargetEntry(COMPONENT_DRAG_TYPE, Gtk::TARGET_SAME_APP)}, Gdk::BUTTON1_MASK,
                  Gdk::ACTION_COPY);
}

void PaletteTile::setCursor(const char* name) {
  // There is no window before the tile is realized, and the call then does nothing; on_realize
  // sets the first cursor.
  if (Glib::RefPtr<Gdk::Window> window = get_window()) {
    window->set_cursor(Gdk::Cursor::create(get_display(), name));
  }
}

void PaletteTile::on_realize() {
  Gtk::EventBox::on_realize();
  setCursor("grab");
}

bool PaletteTile::on_button_press_event(GdkEventButton* event) {
  setCursor("grabbing");
  // A click on a tile does nothing else; only a drag makes a part.
  Gtk::EventBox::on_button_press_event(event);
  // False lets the press go on to further handlers, whatever the base class answered.
  return false;
}

bool PaletteTile::on_button_release_event(GdkEventButton* event) {
  setCursor("grab");
  return Gtk::EventBox::on_button_release_event(event);
}

void PaletteTile::on_drag_begin(const Glib::RefPtr<Gdk::DragContext>& context) {
  // The tile itself follows the pointer while it is dragged.
  const int width = get_allocated_width();
  const int height = get_allocated_height();
  // A tile without an allocated size has nothing to draw, so GTK's default drag icon stays.
  if (width > 0 && height > 0) {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
    auto cr = Cairo::Context::create(surface);
    draw(cr);
    surface->flush();
    // The hot spot is the tile's top-left corner.
    gtk_drag_set_icon_surface(context->gobj(), surface->cobj());
  }
}

void PaletteTile::on_drag_data_get(const Glib::RefPtr<Gdk::DragContext>&,
                                   Gtk::SelectionData& selection, guint, guint) {
  // The payload is the bare type in 8-bit units, its length without a closing zero: "led" is sent
  // with length 3.
  selection.set(COMPONENT_DRAG_TYPE, 8, reinterpret_cast<const guint8*>(type_.data()),
                static_cast<int>(type_.size()));
}

// A press that turned into a drag ends here, so the open hand is restored here as well as on
// release.
void PaletteTile::on_drag_end(const Glib::RefPtr<Gdk::DragContext>&) {
  setCursor("grab");
}

bool PaletteTile::on_key_press_event(GdkEventKey* event) {
  const guint modifiers = GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK;
  if ((event->state & modifiers) == 0) {
    switch (event->keyval) {
      case GDK_KEY_Return:
      case GDK_KEY_KP_Enter:
      case GDK_KEY_ISO_Enter:
      case GDK_KEY_space:
      case GDK_KEY_KP_Space:
        activated_.emit();
        return true;
      default:
        break;
    }
  }
  return Gtk::EventBox::on_key_press_event(event);
}

// The event box draws nothing of its own: the tile's face shows the focus.
bool PaletteTile::on_focus_in_event(GdkEventFocus* event) {
  face_.get_style_context()->add_class("focused");
  return Gtk::EventBox::on_focus_in_event(event);
}

bool PaletteTile::on_focus_out_event(GdkEventFocus* event) {
  face_.get_style_context()->remove_class("focused");
  return Gtk::EventBox::on_focus_out_event(event);
}

ComponentPalette::ComponentPalette() {
  get_style_context()->add_class("palette");
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_shadow_type(Gtk::SHADOW_NONE);
  column_.get_style_context()->add_class("palette-content");

  column_.pack_start(makeLabel(parts_, "Components", "panel-heading"), Gtk::PACK_SHRINK);
  for (const ComponentCategory& category : COMPONENT_CATEGORIES) {
    auto group = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, CATEGORY_GAP);
    group->pack_start(
        makeLabel(parts_, Glib::ustring(category.label).uppercase(), "palette-category"),
        Gtk::PACK_SHRINK);
    for (const std::string& type : category.types) {
      auto tile = std::make_unique<PaletteTile>(type);
      PaletteTile* shown = tile.get();
      tile->signalActivated().connect([this, shown] {
        lastUsed_ = shown;
        place_.emit(shown->type());
      });
      group->pack_start(*tile, Gtk::PACK_SHRINK);
      tiles_.push_back(tile.get());
      parts_.push_back(std::move(tile));
    }
    column_.pack_start(*group, Gtk::PACK_SHRINK);
    parts_.push_back(std::move(group));
  }
  Gtk::Label& footer = makeLabel(parts_, PALETTE_FOOTER, "palette-footer");
  column_.pack_start(footer, Gtk::PACK_SHRINK);
  add(column_);
  // A tile reached with Tab scrolls into sight.
  column_.set_focus_vadjustment(get_vadjustment());
  show_all_children();
}

void ComponentPalette::focusTile() {
  PaletteTile* target = lastUsed_ ? lastUsed_ : (tiles_.empty() ? nullptr : tiles_.front());
  if (target) target->grab_focus();
}

// Compares types one by one in palette order.
PaletteTile* ComponentPalette::tile(const std::string& type) {
  for (PaletteTile* tile : tiles_) {
    if (tile->type() == type) return tile;
  }
  return nullptr;
}

}  // namespace sparkbench
