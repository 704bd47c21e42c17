/*
 * Shapes a text once with Pango and then measures it, fills it or adds its outline to a path. All
 * three public functions get the layout and its extents from layoutFor; the two drawing functions
 * then have layoutOrigin turn the anchor point into the layout's top-left corner. The cache is one
 * static map without a lock, so calls must stay on one thread.
 */
#include "ui/canvasText.hpp"

#include <pango/pangocairo.h>

#include <memory>
#include <unordered_map>

namespace sparkbench {

namespace {

struct LayoutRelease {
  void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};

struct CachedLayout {
  std::unique_ptr<PangoLayout, LayoutRelease> layout;
  TextExtents extents;
};

// Every frame draws the same few hundred short texts (signs, pin names, value labels), so the
// shaped layouts are kept; shaping is most of the cost of a text draw.
constexpr std::size_t LAYOUT_CACHE_LIMIT = 2048;

// Built on the first call and kept for the life of the process, so it is never unreferenced.
PangoContext* sharedContext() {
  static PangoContext* context = [] {
    PangoContext* raw = pango_font_map_create_context(pango_cairo_font_map_get_default());
    // Unhinted metrics keep the layout the same at every rotation of a part.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(raw, options);
    cairo_font_options_destroy(options);
    return raw;
  }();
  return context;
}

PangoWeight fontWeight(FontWeight weight) {
  switch (weight) {
    case FontWeight::Normal:
      return PANGO_WEIGHT_NORMAL;
    case FontWeight::Medium:
      return PANGO_WEIGHT_MEDIUM;
    case FontWeight::Bold:
      return PANGO_WEIGHT_BOLD;
  }
  return PANGO_WEIGHT_NORMAL;
}

// Alignment and baseline are left out because they only move a finished layout. Size 10 in bold
// gives "10.0000002": six decimals, then the weight digit.
std::string cacheKey(const std::string& text, const TextStyle& style) {
  std::string key = style.family;
  key += '\x1f';
  key += std::to_string(style.sizePx);
  key += static_cast<char>('0' + static_cast<int>(style.weight));
  key += '\x1f';
  key += text;
  return key;
}

// The returned reference lasts until a later miss clears the full cache, so use it before asking
// for another text.
const CachedLayout& layoutFor(const std::string& text, const TextStyle& style) {
  static std::unordered_map<std::string, CachedLayout> cache;
  std::string key = cacheKey(text, style);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  if (cache.size() >= LAYOUT_CACHE_LIMIT) cache.clear();

  CachedLayout entry;
  entry.layout.reset(pango_layout_new(sharedContext()));
  PangoLayout* layout = entry.layout.get();
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, style.family);
  // Pango counts 1024 units to a pixel, so 10 px becomes 10240; an absolute size ignores the
  // screen resolution.
  pango_font_description_set_absolute_size(font, style.sizePx * PANGO_SCALE);
  pango_font_description_set_weight(font, fontWeight(style.weight));
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  // Sketch output may hold any bytes; Pango only takes valid UTF-8.
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  } else {
    // A zero byte inside the text also leads here, since validation with an explicit length
    // rejects it. The repaired copy is zero-terminated, hence -1, and is ours to free.
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    pango_layout_set_text(layout, valid, -1);
    g_free(valid);
  }
  PangoRectangle ink;
  PangoRectangle logical;
  pango_layout_get_extents(layout, &ink, &logical);
  // A double, so the integer extents keep their fractions: 1536 units become 1.5 px, not 1.
  const double scale = PANGO_SCALE;
  entry.extents.inkX = ink.x / scale;
  entry.extents.inkY = ink.y / scale;
  entry.extents.inkWidth = ink.width / scale;
  entry.extents.inkHeight = ink.height / scale;
  entry.extents.logicalWidth = logical.width / scale;
  entry.extents.logicalHeight = logical.height / scale;
  entry.extents.baseline = pango_layout_get_baseline(layout) / scale;
  entry.extents.unknownGlyphs = pango_layout_get_unknown_glyphs_count(layout);
  return cache.emplace(std::move(key), std::move(entry)).first->second;
}

// Top-left corner of the layout box so that the text sits at (x, y) as the style asks.
void layoutOrigin(const TextExtents& e, double x, double y, const TextStyle& style, double& ox,
                  double& oy) {
  switch (style.align) {
    case TextAlign::Left:
      ox = x;
      break;
    case TextAlign::Center:
      // With x = 100, inkX = 1 and inkWidth = 8, ox is 95 and the ink spans 96 to 104.
      ox = x - (e.inkX + e.inkWidth / 2);
      break;
    case TextAlign::Right:
      ox = x - e.logicalWidth;
      break;
  }
  switch (style.baseline) {
    case TextBaseline::Alphabetic:
      // The stored baseline is measured down from the layout's top: y = 50 with a baseline of 12
      // puts the top at 38.
      oy = y - e.baseline;
      break;
    case TextBaseline::Middle:
      oy = y - (e.inkY + e.inkHeight / 2);
      break;
    case TextBaseline::Top:
      oy = y;
      break;
  }
}

}  // namespace

TextExtents measureText(const std::string& text, const TextStyle& style) {
  return layoutFor(text, style).extents;
}

void drawText(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double x, double y,
              const TextStyle& style, const Rgba& colour) {
  if (text.empty()) return;
  const CachedLayout& entry = layoutFor(text, style);
  double ox = 0, oy = 0;
  layoutOrigin(entry.extents, x, y, style, ox, oy);
  cr->save();
  setColour(cr, colour);
  cr->translate(ox, oy);
  cr->move_to(0, 0);
  pango_cairo_show_layout(cr->cobj(), entry.layout.get());
  cr->restore();
  // Cairo's save and restore do not cover the path, so the point set by move_to would otherwise
  // remain.
  cr->begin_new_path();
}

void appendTextPath(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double x,
                    double y, const TextStyle& style) {
  if (text.empty()) return;
  const CachedLayout& entry = layoutFor(text, style);
  double ox = 0, oy = 0;
  layoutOrigin(entry.extents, x, y, style, ox, oy);
  // Pango starts the outlines at the current point, so no translation is needed and the transform
  // stays untouched.
  cr->move_to(ox, oy);
  pango_cairo_layout_path(cr->cobj(), entry.layout.get());
}

}  // namespace sparkbench
