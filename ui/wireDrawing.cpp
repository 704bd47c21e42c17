#include "ui/wireDrawing.hpp"

#include <cairomm/surface.h>
#include <pixman.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "ui/paint.hpp"

namespace sparkbench {

namespace {

constexpr double DOT_SPACING = 24;
constexpr double DOT_RADIUS = 2.5;
constexpr double MIN_FLOW_CURRENT = 1e-6;

// A dot is a few pixels across, but an antialiased cairo fill of one costs several microseconds
// and a busy circuit shows hundreds. Dots are stamped from small alpha masks instead, one per
// quarter-pixel offset, which no eye can tell from the exact position.
constexpr int DOT_PHASES = 4;
constexpr int DOT_MASK_SIZE = 9;
constexpr double DOT_MASK_CENTRE = 4;

const Cairo::RefPtr<Cairo::ImageSurface>& dotMask(int phaseX, int phaseY) {
  static std::array<Cairo::RefPtr<Cairo::ImageSurface>, DOT_PHASES * DOT_PHASES> masks;
  auto& mask = masks[phaseY * DOT_PHASES + phaseX];
  if (!mask) {
    mask = Cairo::ImageSurface::create(Cairo::FORMAT_A8, DOT_MASK_SIZE, DOT_MASK_SIZE);
    auto cr = Cairo::Context::create(mask);
    circlePath(cr, DOT_MASK_CENTRE + double(phaseX) / DOT_PHASES,
               DOT_MASK_CENTRE + double(phaseY) / DOT_PHASES, DOT_RADIUS);
    cr->fill();
    mask->flush();
  }
  return mask;
}

pixman_image_t* pixmanMask(int phaseX, int phaseY) {
  static std::array<pixman_image_t*, DOT_PHASES * DOT_PHASES> masks{};
  pixman_image_t*& mask = masks[phaseY * DOT_PHASES + phaseX];
  if (!mask) {
    const Cairo::RefPtr<Cairo::ImageSurface>& image = dotMask(phaseX, phaseY);
    mask = pixman_image_create_bits(PIXMAN_a8, image->get_width(), image->get_height(),
                                    reinterpret_cast<uint32_t*>(image->get_data()),
                                    image->get_stride());
  }
  return mask;
}

// Dots stamped straight into the pixels of an image target with pixman, the library cairo
// composites images with: the same operation on the same pixels, without the patterns and
// images cairo sets up around every call, which were most of a frame with thousands of dots.
// Only for an ARGB32 image drawn on with OVER in a solid colour and clipped to one rectangle
// (or not at all); anything else goes through cairo.
class DirectStamp {
 public:
  explicit DirectStamp(const Cairo::RefPtr<Cairo::Context>& cr) : cr_(cr->cobj()) {
    cairo_surface_t* target = cairo_get_target(cr_);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 ||
        cairo_get_operator(cr_) != CAIRO_OPERATOR_OVER) {
      return;
    }
    cairo_pattern_t* source = cairo_get_source(cr_);
    double r = 0, g = 0, b = 0, a = 0;
    if (cairo_pattern_get_rgba(source, &r, &g, &b, &a) != CAIRO_STATUS_SUCCESS) return;
    cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(cr_);
    const bool oneRectangle = clips->status == CAIRO_STATUS_SUCCESS && clips->num_rectangles == 1;
    cairo_rectangle_t clip = oneRectangle ? clips->rectangles[0] : cairo_rectangle_t{};
    cairo_rectangle_list_destroy(clips);
    if (!oneRectangle) return;
    double left = clip.x, top = clip.y, right = clip.x + clip.width, bottom = clip.y + clip.height;
    cairo_user_to_device(cr_, &left, &top);
    cairo_user_to_device(cr_, &right, &bottom);
    if (left != std::floor(left) || top != std::floor(top) || right != std::floor(right) ||
        bottom != std::floor(bottom)) {
      return;
    }
    cairo_surface_flush(target);
    target_ = target;
    destination_ =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, cairo_image_surface_get_width(target),
                                 cairo_image_surface_get_height(target),
                                 reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(target)),
                                 cairo_image_surface_get_stride(target));
    pixman_region32_t region;
    pixman_region32_init_rect(&region, static_cast<int>(left), static_cast<int>(top),
                              static_cast<unsigned>(right - left),
                              static_cast<unsigned>(bottom - top));
    pixman_image_set_clip_region32(destination_, &region);
    pixman_region32_fini(&region);
    // cairo's own conversion of a colour to the premultiplied 16-bit channels pixman takes.
    auto channel = [](double value) { return static_cast<uint16_t>(value * (65536.0 - 1e-5)); };
    const pixman_color_t colour{channel(r * a), channel(g * a), channel(b * a), channel(a)};
    colour_ = pixman_image_create_solid_fill(&colour);
  }
  ~DirectStamp() {
    if (!destination_) return;
    pixman_image_unref(colour_);
    pixman_image_unref(destination_);
    cairo_surface_mark_dirty(target_);
  }
  DirectStamp(const DirectStamp&) = delete;
  DirectStamp& operator=(const DirectStamp&) = delete;

  bool usable() const { return destination_ != nullptr; }
  // The mask's top-left corner, in user space.
  void stamp(int phaseX, int phaseY, double left, double top) {
    cairo_user_to_device(cr_, &left, &top);
    pixman_image_composite32(PIXMAN_OP_OVER, colour_, pixmanMask(phaseX, phaseY), destination_, 0,
                             0, 0, 0, static_cast<int32_t>(left), static_cast<int32_t>(top),
                             DOT_MASK_SIZE, DOT_MASK_SIZE);
  }

 private:
  cairo_t* cr_;
  cairo_surface_t* target_ = nullptr;
  pixman_image_t* destination_ = nullptr;
  pixman_image_t* colour_ = nullptr;
};

void stampDot(const Cairo::RefPtr<Cairo::Context>& cr, DirectStamp& direct, double x, double y) {
  const double qx = std::round(x * DOT_PHASES);
  const double qy = std::round(y * DOT_PHASES);
  const double cellX = std::floor(qx / DOT_PHASES);
  const double cellY = std::floor(qy / DOT_PHASES);
  const int phaseX = static_cast<int>(qx - cellX * DOT_PHASES);
  const int phaseY = static_cast<int>(qy - cellY * DOT_PHASES);
  if (direct.usable()) {
    direct.stamp(phaseX, phaseY, cellX - DOT_MASK_CENTRE, cellY - DOT_MASK_CENTRE);
    return;
  }
  cr->mask(dotMask(phaseX, phaseY), cellX - DOT_MASK_CENTRE, cellY - DOT_MASK_CENTRE);
}

}  // namespace

void drawWire(const Cairo::RefPtr<Cairo::Context>& cr, CanvasPoint from, CanvasPoint to,
              WireStyle style, const Rgba& colour) {
  drawWire(cr, std::vector<CanvasPoint>{from, to}, style, colour);
}

void drawWire(const Cairo::RefPtr<Cairo::Context>& cr, const std::vector<CanvasPoint>& path,
              WireStyle style, const Rgba& colour, double width) {
  if (path.empty()) return;
  cr->save();
  setColour(cr, colour);
  cr->set_line_width(width);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  if (style == WireStyle::Dashed) cr->set_dash(std::vector<double>{5, 4}, 0);
  cr->begin_new_path();
  cr->move_to(path.front().x, path.front().y);
  for (std::size_t i = 1; i < path.size(); ++i) cr->line_to(path[i].x, path[i].y);
  cr->stroke();
  cr->restore();
}

double flowOffset(double current, double time) {
  const double speed = std::min(220.0, 20 + 4000 * std::abs(current)) * (current < 0 ? -1 : 1);
  const double offset = std::fmod(std::fmod(time * speed, DOT_SPACING) + DOT_SPACING, DOT_SPACING);
  return std::isfinite(offset) ? offset : 0;
}

bool currentFlowShows(CanvasPoint from, CanvasPoint to, double current) {
  const double length = std::hypot(to.x - from.x, to.y - from.y);
  return std::abs(current) >= MIN_FLOW_CURRENT && length >= 1 && std::isfinite(length);
}

namespace {

// Dots DOT_SPACING apart along the straight piece, the first `offset` from `from`.
void flowDots(const Cairo::RefPtr<Cairo::Context>& cr, CanvasPoint from, CanvasPoint to,
              double offset) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  const double length = std::hypot(dx, dy);
  const double ux = dx / length;
  const double uy = dy / length;
  // Only the stretch of the wire inside the visible area gets dots, so a wire out to a part at
  // some far-off position read from a file costs no more than one across the canvas.
  double clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
  cr->get_clip_extents(clipLeft, clipTop, clipRight, clipBottom);
  double first = 0;
  double last = length;
  auto limit = [&](double origin, double direction, double low, double high) {
    low -= DOT_RADIUS;
    high += DOT_RADIUS;
    if (direction == 0) {
      if (origin < low || origin > high) last = -1;
      return;
    }
    double t0 = (low - origin) / direction;
    double t1 = (high - origin) / direction;
    if (t0 > t1) std::swap(t0, t1);
    first = std::max(first, t0);
    last = std::min(last, t1);
  };
  limit(from.x, ux, clipLeft, clipRight);
  limit(from.y, uy, clipTop, clipBottom);
  if (last < first) return;
  double start = offset + DOT_SPACING * std::max(0.0, std::ceil((first - offset) / DOT_SPACING));
  cr->save();
  setColour(cr, FLOW_COLOR);
  cr->begin_new_path();
  const bool stamped = isPixelAligned(cr);
  std::optional<DirectStamp> direct;
  if (stamped) direct.emplace(cr);
  for (double d = start; d < length && d <= last; d += DOT_SPACING) {
    const double x = from.x + ux * d;
    const double y = from.y + uy * d;
    if (stamped)
      stampDot(cr, *direct, x, y);
    else
      circlePath(cr, x, y, DOT_RADIUS);
  }
  if (!stamped) cr->fill();
  cr->restore();
}

}  // namespace

void drawCurrentFlow(const Cairo::RefPtr<Cairo::Context>& cr, CanvasPoint from, CanvasPoint to,
                     double current, double time) {
  if (!currentFlowShows(from, to, current)) return;
  flowDots(cr, from, to, flowOffset(current, time));
}

void drawCurrentFlow(const Cairo::RefPtr<Cairo::Context>& cr, const std::vector<CanvasPoint>& path,
                     double current, double time) {
  if (path.size() < 2 || !currentFlowShows(path.front(), path.back(), current)) return;
  const double offset = flowOffset(current, time);
  double walked = 0;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const double length = std::hypot(path[i + 1].x - path[i].x, path[i + 1].y - path[i].y);
    if (!(length > 0) || !std::isfinite(length)) continue;
    // The dots keep their spacing across the joints of the pieces.
    const double local =
        std::fmod(std::fmod(offset - walked, DOT_SPACING) + DOT_SPACING, DOT_SPACING);
    flowDots(cr, path[i], path[i + 1], local);
    walked += length;
  }
}

}  // namespace sparkbench
