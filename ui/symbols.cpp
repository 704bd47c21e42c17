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

void drawPinMarkers(const CairoContext& cr, const Component& component) {
  const TextStyle signStyle{10, FontWeight::Bold};
  const TerminalLayout& layout = terminalOffsets(component.type);
  for (std::size_t i = 0; i < layout.size(); ++i) {
    const TerminalOffset& pin = layout[i];
    const bool minus = !pin.label && i == 0;
    const Rgba& colour = minus ? MINUS_PIN_COLOR : PLUS_PIN_COLOR;
    setColour(cr, colour);
    cr->begin_new_path();
    circlePath(cr, pin.x, pin.y, 3.5);
    cr->fill();
    if (!pin.label) drawText(cr, minus ? "\u2212" : "+", pin.x, pin.y - 7, signStyle, colour);
  }
}

void strokeOutline(const CairoContext& cr, const Bounds& b, const Rgba& colour, double width) {
  cr->save();
  setColour(cr, colour);
  cr->set_line_width(width);
  cr->set_dash(std::vector<double>{4, 3}, 0);
  cr->begin_new_path();
  cr->rectangle(b.left - 4, b.top - 4, b.width + 8, b.height + 8);
  cr->stroke();
  cr->restore();
}

}  // namespace

void drawComponent(const Cairo::RefPtr<Cairo::Context>& cr, const Component& component,
                   const DrawOptions& options) {
  const Rgba& ink = options.selected ? SELECTED_COLOR : SYMBOL_COLOR;

  // Each layer is drawn in the part's turned frame.
  auto layer = [&](const std::function<void(const SymbolContext&)>& body) {
    return [&, body](const CairoContext& target) {
      target->rotate(component.rotation * std::numbers::pi / 180);
      setColour(target, ink);
      body(SymbolContext{target, component, options, ink});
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
                      drawPinMarkers(s.cr, component);
                    }));
  } else {
    drawCachedLayer(cr, key, layer([&](const SymbolContext& s) {
                      drawSymbol(s);
                      drawPinMarkers(s.cr, component);
                    }));
  }
  cr->restore();
  cr->begin_new_path();

  const Bounds bounds = componentBounds(component);
  if (options.selected) strokeOutline(cr, bounds, SELECTED_COLOR, 1);
  if (options.broken) {
    strokeOutline(cr, bounds, BROKEN_COLOR, 1.5);
    drawText(cr, "\u26a0", component.x, bounds.top - 8, TextStyle{12}, BROKEN_COLOR);
  }
  const std::string label = getValueLabel(component);
  if (!label.empty()) {
    cr->save();
    cr->translate(component.x, bounds.top + bounds.height + 14);
    drawCachedLayer(cr, "label\x1f" + label, [&](const CairoContext& target) {
      drawText(target, label, 0, 0, TextStyle{11}, LABEL_COLOR);
    });
    cr->restore();
  }
}

}  // namespace sparkbench
