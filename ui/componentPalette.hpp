// The parts palette: one tile per catalogue type, grouped by category. A tile is only a drag
// source of COMPONENT_DRAG_TYPE; the canvas turns the drop into a new part.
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

 protected:
  void on_realize() override;
  bool on_button_press_event(GdkEventButton* event) override;
  bool on_button_release_event(GdkEventButton* event) override;
  void on_drag_begin(const Glib::RefPtr<Gdk::DragContext>& context) override;
  void on_drag_data_get(const Glib::RefPtr<Gdk::DragContext>& context,
                        Gtk::SelectionData& selection, guint info, guint time) override;
  void on_drag_end(const Glib::RefPtr<Gdk::DragContext>& context) override;

 private:
  void setCursor(const char* name);

  std::string type_;
  Gtk::Box face_;  // the drawn tile; the event box around it only takes the pointer
  Gtk::Label label_;
};

class ComponentPalette : public Gtk::ScrolledWindow {
 public:
  ComponentPalette();

  // The tile of a type, or none for a type outside the catalogue.
  PaletteTile* tile(const std::string& type);

 private:
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 12};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::vector<PaletteTile*> tiles_;
};

}  // namespace sparkbench
