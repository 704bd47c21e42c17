// The frame of the main window: the toolbar with the brand, the circuit tab strip, and the row
// of palette, canvas area and inspector, in the theme's panel colours. The views of the
// workbench fill its slots.
#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

namespace sparkbench {

inline constexpr int PALETTE_WIDTH = 192;    // 12 rem
inline constexpr int INSPECTOR_WIDTH = 224;  // 14 rem
inline constexpr int BRAND_MARK_SIZE = 24;

// The brand image at 24 x 24 with rounded corners.
class BrandMark : public Gtk::DrawingArea {
 public:
  explicit BrandMark(Glib::RefPtr<Gdk::Pixbuf> image);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Glib::RefPtr<Gdk::Pixbuf> image_;
};

class WorkbenchFrame : public Gtk::Box {
 public:
  explicit WorkbenchFrame(Glib::RefPtr<Gdk::Pixbuf> brandMark);

  Gtk::Box& toolbar() { return toolbar_; }        // the brand comes first; items follow it
  Gtk::Box& tabStrip() { return tabStrip_; }
  Gtk::Box& palette() { return palette_; }
  Gtk::Box& canvasArea() { return canvasArea_; }  // holds the canvas, centred
  Gtk::Box& inspector() { return inspector_; }

 private:
  Gtk::Box toolbar_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Box brand_{Gtk::ORIENTATION_HORIZONTAL, 8};
  BrandMark brandMark_;
  Gtk::Label brandName_{"Sparkbench"};
  Gtk::Box tabStrip_{Gtk::ORIENTATION_HORIZONTAL, 4};
  Gtk::Box columns_{Gtk::ORIENTATION_HORIZONTAL, 0};
  Gtk::Box palette_{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::ScrolledWindow canvasScroller_;
  Gtk::Box canvasArea_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Box inspector_{Gtk::ORIENTATION_VERTICAL, 12};
};

}  // namespace sparkbench
