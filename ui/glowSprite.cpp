#include "ui/glowSprite.hpp"

#include <cairomm/surface.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace sparkbench {

namespace {

struct Sprite {
  Cairo::RefPtr<Cairo::ImageSurface> mask;
  double originX = 0;  // where the mask's top-left corner lies in shape coordinates
  double originY = 0;
};

// One pass of a box blur of radius r over `count` samples spaced `step` apart; outside the
// mask counts as transparent.
void boxBlurLine(unsigned char* data, int count, int step, int radius, std::vector<int>& scratch) {
  scratch.assign(count, 0);
  for (int i = 0; i < count; ++i) scratch[i] = data[i * step];
  const int width = 2 * radius + 1;
  int sum = 0;
  for (int i = 0; i <= std::min(radius, count - 1); ++i) sum += scratch[i];
  for (int i = 0; i < count; ++i) {
    data[i * step] = static_cast<unsigned char>((sum + width / 2) / width);
    const int enter = i + radius + 1;
    const int leave = i - radius;
    if (enter < count) sum += scratch[enter];
    if (leave >= 0) sum -= scratch[leave];
  }
}

void blurMask(const Cairo::RefPtr<Cairo::ImageSurface>& surface, double sigma) {
  // Three box passes of width n have the variance of a Gaussian when 3 (n^2 - 1) / 12 = sigma^2.
  const int radius =
      std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
  surface->flush();
  unsigned char* data = surface->get_data();
  const int width = surface->get_width();
  const int height = surface->get_height();
  const int stride = surface->get_stride();
  std::vector<int> scratch;
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < height; ++y) boxBlurLine(data + y * stride, width, 1, radius, scratch);
    for (int x = 0; x < width; ++x) boxBlurLine(data + x, height, stride, radius, scratch);
  }
  surface->mark_dirty();
}

Sprite makeSprite(const GlowShape& shape, double blur) {
  const double sigma = blur / 2;
  const int margin = static_cast<int>(std::ceil(3 * sigma)) + 2;
  const int width = static_cast<int>(std::ceil(shape.right - shape.left)) + 2 * margin;
  const int height = static_cast<int>(std::ceil(shape.bottom - shape.top)) + 2 * margin;
  Sprite sprite;
  sprite.mask = Cairo::ImageSurface::create(Cairo::FORMAT_A8, width, height);
  sprite.originX = shape.left - margin;
  sprite.originY = shape.top - margin;
  auto cr = Cairo::Context::create(sprite.mask);
  cr->translate(-sprite.originX, -sprite.originY);
  cr->set_line_width(2);
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  cr->set_source_rgba(0, 0, 0, 1);
  shape.draw(cr);
  sprite.mask->flush();
  blurMask(sprite.mask, sigma);
  return sprite;
}

const Sprite& spriteFor(const GlowShape& shape, double blur) {
  // Blur varies smoothly with activity; whole pixels are indistinguishable in a glow and keep
  // the number of sprites per shape small.
  const int blurStep = std::max(1, static_cast<int>(std::lround(blur)));
  static std::map<std::pair<std::string, int>, Sprite> cache;
  auto key = std::make_pair(shape.key, blurStep);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  return cache.emplace(std::move(key), makeSprite(shape, blurStep)).first->second;
}

}  // namespace

void paintGlow(const Cairo::RefPtr<Cairo::Context>& cr, const GlowShape& shape, double blur,
               const Rgba& colour) {
  if (!(blur > 0) || colour.a <= 0) return;
  const Sprite& sprite = spriteFor(shape, blur);
  cr->save();
  setColour(cr, colour);
  cr->mask(sprite.mask, sprite.originX, sprite.originY);
  cr->restore();
}

}  // namespace sparkbench
