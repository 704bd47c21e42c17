/*
 * Lays out the main window as a vertical stack of toolbar, tab strip and a row of three columns,
 * and paints the brand image at its head. The constructor packs the boxes once, and the accessors
 * hand them out to be filled. Spare height goes to the column row and spare width to the canvas
 * between the two side panels.
 */
#include "ui/workbenchFrame.hpp"

#include <gdkmm/general.h>

#include <cmath>

namespace sparkbench {

namespace {
constexpr double BRAND_CORNER_RADIUS = 4;
constexpr int CANVAS_AREA_PADDING = 24;  // 1.5 rem
}  // namespace

BrandMark::BrandMark(Glib::RefPtr<Gdk::Pixbuf> image) : image_(std::move(image)) {
  set_size_request(BRAND_MARK_SIZE, BRAND_MARK_SIZE);
  set_valign(Gtk::ALIGN_CENTER);
  set_halign(Gtk::ALIGN_CENTER);
}

bool BrandMark::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // Without an image the area stays blank but keeps its requested size.
  if (!image_) return true;
  const double s = BRAND_MARK_SIZE;
  const double r = BRAND_CORNER_RADIUS;
  cr->begin_new_sub_path();
  // Angles grow clockwise on screen, and cairo joins each arc to the next with a straight edge.
  // With size 24 and radius 4 the centres are (20, 4), (20, 20), (4, 20) and (4, 4).
  cr->arc(s - r, r, r, -M_PI / 2, 0);
  cr->arc(s - r, s - r, r, 0, M_PI / 2);
  cr->arc(r, s - r, r, M_PI / 2, M_PI);
  cr->arc(r, r, r, M_PI, 3 * M_PI / 2);
  cr->close_path();
  cr->clip();
  // Comes after the clip, so the corners keep their radius in widget units and only the image is
  // scaled: 96 pixels across gives 24 / 96 = 0.25. Each axis has its own factor, so an image that
  // is not square is stretched to fit.
  cr->scale(s / image_->get_width(), s / image_->get_height());
  Gdk::Cairo::set_source_pixbuf(cr, image_, 0, 0);
  auto pattern = Cairo::RefPtr<Cairo::SurfacePattern>::cast_dynamic(cr->get_source());
  // The filter belongs to the pattern just set as source, so it has to be chosen between setting
  // the source and painting.
  if (pattern) pattern->set_filter(Cairo::FILTER_BEST);
  cr->paint();
  return true;
}

WorkbenchFrame::WorkbenchFrame(Glib::RefPtr<Gdk::Pixbuf> brandMark)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), brandMark_(std::move(brandMark)) {
  get_style_context()->add_class("workbench");

  toolbar_.get_style_context()->add_class("toolbar");
  brandName_.get_style_context()->add_class("brand-name");
  brand_.set_margin_end(4);
  brand_.pack_start(brandMark_, Gtk::PACK_SHRINK);
  brand_.pack_start(brandName_, Gtk::PACK_SHRINK);
  toolbar_.pack_start(brand_, Gtk::PACK_SHRINK);
  pack_start(toolbar_, Gtk::PACK_SHRINK);

  tabStrip_.get_style_context()->add_class("tab-strip");
  pack_start(tabStrip_, Gtk::PACK_SHRINK);

  palette_.get_style_context()->add_class("palette");
  // Sets a minimum width only; -1 leaves the height to the layout.
  palette_.set_size_request(PALETTE_WIDTH, -1);
  inspector_.get_style_context()->add_class("inspector");
  inspector_.set_size_request(INSPECTOR_WIDTH, -1);

  canvasArea_.get_style_context()->add_class("canvas-area");
  canvasArea_.set_border_width(CANVAS_AREA_PADDING);
  canvasArea_.set_halign(Gtk::ALIGN_FILL);
  canvasArea_.set_valign(Gtk::ALIGN_FILL);
  canvasScroller_.get_style_context()->add_class("canvas-area");
  canvasScroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  // A box has no scrolling of its own, so the scrolled window puts a viewport around it.
  canvasScroller_.add(canvasArea_);

  columns_.pack_start(palette_, Gtk::PACK_SHRINK);
  columns_.pack_start(canvasScroller_, Gtk::PACK_EXPAND_WIDGET);
  columns_.pack_start(inspector_, Gtk::PACK_SHRINK);
  pack_start(columns_, Gtk::PACK_EXPAND_WIDGET);
  show_all_children();
}

}  // namespace sparkbench
