#include "ui/symbols.hpp"

#include <functional>
#include <numbers>
#include <string>

#include "lib/circuit/records/catalogue.hpp"
#include "lib/circuit/records/valueLabels.hpp"
#include "ui/canvasText.hpp"
#include "ui/paint.hpp"
#include "ui/symbolShapes.hpp"
#include "ui/symbolSprites.hpp"

namespace sparkbench {

namespace {

// Sources have their minus side at terminal 0; a diode's terminal 0 is its anode, the "+" end
// that current enters, and terminal 1 the cathode at the bar.
void drawPinMarkers(const CairoContext& cr, const Component& component, const CanvasInks& inks) {
  const TextStyle signStyle{10, FontWeight::Bold};
  const TerminalLayout& layout = terminalOffsets(component.type);
  const std::size_t minusIndex = drawnAsDiode(component.type) ? 1 : 0;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const TerminalOffset& pin = layout[i];
    const bool minus = !pin.label && i == minusIndex;
    const Rgba& colour = minus ? inks.minusPin : inks.plusPin;
    setColour(cr, colour);
    cr->begin_new_path();
    circlePath(cr, pin.x, pin.y, 3.5);
    cr->fill();
    if (!pin.label) {
      drawUprightSign(cr, minus ? "\u2212" : "+", pin.x, pin.y - 7, signStyle, colour,
                      component.rotation);
    }
  }
}

void strokeOutline(const CairoContext& cr, const Bounds& b, double grow, const Rgba& colour,
                   double width) {
  cr->save();
  setColour(cr, colour);
  cr->set_line_width(width);
  cr->set_dash(std::vector<double>{4, 3}, 0);
  cr->begin_new_path();
  cr->rectangle(b.left - grow, b.top - grow, b.width + 2 * grow, b.height + 2 * grow);
  cr->stroke();
  cr->restore();
}

}  // namespace

bool drawnAsDiode(const std::string& type) {
  return DIODE_FAMILY_TYPES.contains(type) || type == "photodiode";
}

void drawComponent(const Cairo::RefPtr<Cairo::Context>& cr, const Component& component,
                   const DrawOptions& options) {
  const CanvasInks& inks = options.inks ? *options.inks : lightCanvasInks();
  const Rgba& ink = options.selected ? inks.selected : inks.symbol;

  // Each layer is drawn in the part's turned frame.
  auto layer = [&](const std::function<void(const SymbolContext&)>& body) {
    return [&, body](const CairoContext& target) {
      target->rotate(component.rotation * std::numbers::pi / 180);
      setColour(target, ink);
      body(SymbolContext{target, component, options, ink, inks});
    };
  };
  cr->save();
  cr->translate(component.x, component.y);
  const std::string key = symbolSpriteKey(component, options);
  const LiveSymbol* layers = liveSymbol(component.type);
  if (layers && showsLiveState(component, options)) {
    drawCachedLayer(cr, key + "\x1funder", layer(layers->under));
    cr->save();
    cr->set_line_width(2);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    layer(layers->live)(cr);
    cr->restore();
    drawCachedLayer(cr, key + "\x1fover", layer([&](const SymbolContext& s) {
                      layers->over(s);
                      drawPinMarkers(s.cr, component, inks);
                    }));
  } else {
    drawCachedLayer(cr, key, layer([&](const SymbolContext& s) {
                      drawSymbol(s);
                      drawPinMarkers(s.cr, component, inks);
                    }));
  }
  cr->restore();
  cr->begin_new_path();

  const Bounds bounds = componentBounds(component);
  // A part both selected and broken shows the selection a few pixels outside the red outline,
  // so both can be seen.
  if (options.selected) strokeOutline(cr, bounds, options.broken ? 7 : 4, inks.selected, 1);
  if (options.broken) {
    strokeOutline(cr, bounds, 4, inks.broken, 1.5);
    drawText(cr, "\u26a0", component.x, bounds.top - 8, TextStyle{12}, inks.broken);
  }
  const std::string label = getValueLabel(component);
  if (!label.empty()) {
    cr->save();
    cr->translate(component.x, bounds.top + bounds.height + 14);
    drawCachedLayer(cr, "label\x1f" + inks.cacheKey + "\x1f" + label,
                    [&](const CairoContext& target) {
                      drawText(target, label, 0, 0, TextStyle{11}, inks.label);
                    });
    cr->restore();
  }
}

}  // namespace sparkbench
