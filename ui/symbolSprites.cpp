/*
 * Keeps rendered layers of symbols and labels as images and copies them onto the canvas.
 * drawCachedLayer looks a key up in one process-wide map, renders the layer on a miss and paints
 * the image, or runs the drawing function directly when the cache is off or the context is not
 * pixel-aligned. The key must name everything that changes the layer's look, because a hit never
 * runs the drawing function.
 */
#include "ui/symbolSprites.hpp"

#include <cairomm/surface.h>

#include <cmath>
#include <string>
#include <unordered_map>

#include "lib/records/catalogue.hpp"
#include "ui/paint.hpp"

namespace sparkbench {

namespace {

struct Sprite {
  Cairo::RefPtr<Cairo::ImageSurface> image;
  int left = 0;  // offset of the image's top-left corner from the part's centre
  int top = 0;
};

constexpr std::size_t SPRITE_CACHE_LIMIT = 512;

bool& cacheEnabled() {
  static bool enabled = true;
  return enabled;
}

std::unordered_map<std::string, Sprite>& spriteCache() {
  static std::unordered_map<std::string, Sprite> cache;
  return cache;
}

}  // namespace

// An unselected open switch without an ink key or colour gives "switch", a separator, its rotation
// and then "no". Whatever else comes to alter a static layer must be added here, or differing
// parts would share one image.
std::string symbolSpriteKey(const Component& component, const DrawOptions& options) {
  std::string key = component.type;
  key += '\x1f';
  key += std::to_string(component.rotation);
  key += options.selected ? 's' : 'n';
  // Null inks and inks with an empty cacheKey add nothing and so share images; inks with other
  // colours need a key of their own.
  if (options.inks && !options.inks->cacheKey.empty()) {
    key += '\x1f';
    key += options.inks->cacheKey;
  }
  if (SWITCH_LIKE_TYPES.contains(component.type)) key += isClosed(component) ? 'c' : 'o';
  auto colour = component.properties.find("color");
  // The type is checked first because get throws on a value that is not a string.
  if (colour != component.properties.end() && colour->is_string()) {
    key += '\x1f';
    key += colour->get<std::string>();
  }
  return key;
}

namespace {

void setUpSpriteContext(const Cairo::RefPtr<Cairo::Context>& target) {
  target->set_line_width(2);
  target->set_line_cap(Cairo::LINE_CAP_ROUND);
  target->set_line_join(Cairo::LINE_JOIN_ROUND);
}

// The drawing function runs twice, so it must issue the same strokes each time.
Sprite renderSprite(const std::function<void(const Cairo::RefPtr<Cairo::Context>&)>& draw) {
  // Record once to find how far the layer reaches (pin names, signs), then render it exactly.
  auto recording = Cairo::RecordingSurface::create(Cairo::CONTENT_COLOR_ALPHA);
  {
    auto probe = Cairo::Context::create(recording);
    setUpSpriteContext(probe);
    draw(probe);
  }
  double x = 0, y = 0, width = 0, height = 0;
  cairo_recording_surface_ink_extents(recording->cobj(), &x, &y, &width, &height);
  Sprite sprite;
  // Rounding outwards plus one pixel leaves room for soft edges. Ink from x -40.5 to 40.5 gives
  // left -42 and right 42, an image 84 pixels wide.
  sprite.left = static_cast<int>(std::floor(x)) - 1;
  sprite.top = static_cast<int>(std::floor(y)) - 1;
  const int right = static_cast<int>(std::ceil(x + width)) + 1;
  const int bottom = static_cast<int>(std::ceil(y + height)) + 1;
  sprite.image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, std::max(1, right - sprite.left),
                                             std::max(1, bottom - sprite.top));
  auto cr = Cairo::Context::create(sprite.image);
  // Puts the part's centre at (-left, -top) inside the image, so the layer draws around its usual
  // origin.
  cr->translate(-sprite.left, -sprite.top);
  setUpSpriteContext(cr);
  draw(cr);
  sprite.image->flush();
  return sprite;
}

}  // namespace

// Turning the cache off leaves the stored images in place, and they are used again once it is back
// on.
void setSymbolCacheEnabled(bool enabled) {
  cacheEnabled() = enabled;
}

bool showsLiveState(const Component& component, const DrawOptions& options) {
  const std::string& type = component.type;
  if (type == "led" || type == "buzzer" || type == "motor" || type == "lightbulb") {
    return options.activity > 0;
  }
  if (type == "oled96") return options.oledFramebuffer != nullptr;
  if (type == "rgbled") {
    if (!options.rgbActivity) return false;
    const RgbLevel& l = *options.rgbActivity;
    return l.r > 0 || l.g > 0 || l.b > 0;
  }
  return false;
}

void drawCachedLayer(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& key,
                     const std::function<void(const Cairo::RefPtr<Cairo::Context>&)>& draw) {
  if (!cacheEnabled() || !isPixelAligned(cr)) {
    cr->save();
    setUpSpriteContext(cr);
    draw(cr);
    cr->restore();
    return;
  }
  auto& cache = spriteCache();
  auto it = cache.find(key);
  if (it == cache.end()) {
    // The whole map is emptied before the insertion, so the new entry survives and its iterator
    // stays valid.
    if (cache.size() >= SPRITE_CACHE_LIMIT) cache.clear();
    it = cache.emplace(key, renderSprite(draw)).first;
  }
  const Sprite& sprite = it->second;
  cr->save();
  cr->set_source(sprite.image, sprite.left, sprite.top);
  // The path is not part of what save() keeps apart, so a path left by the caller would be filled
  // with the image too.
  cr->begin_new_path();
  cr->rectangle(sprite.left, sprite.top, sprite.image->get_width(), sprite.image->get_height());
  cr->fill();
  cr->restore();
}

}  // namespace sparkbench
