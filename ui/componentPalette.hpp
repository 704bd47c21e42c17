// The parts palette: one tile per catalogue type, grouped by category. A tile is a drag source
// of COMPONENT_DRAG_TYPE, which the canvas turns into a new part; from the keyboard, a focused
// tile places its part with Enter or Space.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <string>
#include <vector>

namespace sparkbench {

inline constexpr const char* PALETTE_FOOTER = "Drag a part onto the canvas.";

class PaletteTile : public Gtk::EventBox {
 public:
  explicit PaletteTile(std::string type);
  const std::string& type() const { return type_; }

  // Enter or Space on the focused tile.
  sigc::signal<void()>& signalActivated() { return activated_; }

 protected:
  void on_realize() override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  void on_drag_begin(const Glib::RefPtr<Gdk::DragContext>& context) override;
  void on_drag_data_get(const Glib::RefPtr<Gdk::DragContext>& context,
                        Gtk::SelectionData& selection, guint info, guint time) override;
  void on_drag_end(const Glib::RefPtr<Gdk::DragContext>& context) override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_focus_in_event(GdkEventFocus* event) override;
  bool on_focus_out_event(GdkEventFocus* event) override;

 private:
  void setCursor(const char* name);

  std::string type_;
  Gtk::Box face_;  // the drawn tile; the event box around it only takes the pointer
  Gtk::Label label_;
  sigc::signal<void()> activated_;
};

class ComponentPalette : public Gtk::ScrolledWindow {
 public:
  ComponentPalette();

  // The tile of a type, or none for a type outside the catalogue.
  PaletteTile* tile(const std::string& type);
  const std::vector<PaletteTile*>& tiles() const { return tiles_; }

  // A tile asked, from the keyboard, to place its part of this type.
  sigc::signal<void(const std::string&)>& signalPlace() { return place_; }

  // Gives the focus to the tile used last (the first at the start).
  void focusTile();

 private:
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 12};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::vector<PaletteTile*> tiles_;
  PaletteTile* lastUsed_ = nullptr;
  sigc::signal<void(const std::string&)> place_;
};

}  // namespace sparkbench
