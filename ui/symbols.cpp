/*
 * Draws one placed part: its symbol with pin markers, then the dashed outlines, the warning sign
 * and the label. drawComponent moves to the part's centre and sends the symbol through
 * drawCachedLayer, as one layer when nothing is live, or as cached layers under and over a live
 * one drawn directly. Outlines and label come after the part's transform is undone, so they stay
 * level whatever its rotation.
 */
#include "ui/symbols.hpp"

#include <functional>
#include <numbers>
#include <string>

#include "lib/records/catalogue.hpp"
#include "lib/records/valueLabels.hpp"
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
    // A labelled pin takes the plus colour for its dot and gets no sign. Among unlabelled pins, a
    // battery's minus is terminal 0 and a diode's is terminal 1.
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

void strokeOutline(const CairoContext& cr, const Bounds& b, const Rgba& colour, double width,
                   double dashOffset, const std::vector<double>& dashes) {
  // Keeps the dash pattern and line width from leaking into later strokes.
  cr->save();
  setColour(cr, colour);
  cr->set_line_width(width);
  cr->set_dash(dashes, dashOffset);
  cr->begin_new_path();
  cr->rectangle(b.left - 4, b.top - 4, b.width + 8, b.height + 8);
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
    // The body is copied because the parameter ends when this function returns; the other captures
    // refer to drawComponent's own variables, so the result must not outlive that call.
    return [&, body](const CairoContext& target) {
      // The turn happens inside the layer and not on the canvas context, so drawCachedLayer still
      // sees an unrotated transform and can copy an image for a turned part. The key holds the
      // rotation for that reason.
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
    // The suffixes keep these partial layers apart from the whole symbol, which is stored under
    // the plain key.
    drawCachedLayer(cr, key + "\x1funder", layer(layers->under));
    // The live layer bypasses drawCachedLayer, which would set the pen, so the pen is set here;
    // the save also confines the layer's rotation.
    cr->save();
    cr->set_line_width(2);
    cr->set_line_cap(Cairo::LINE_CAP_ROUND);
    cr->set_line_join(Cairo::LINE_JOIN_ROUND);
    layer(layers->live)(cr);
    cr->restore();
    drawCachedLayer(cr, key + "\x1fover", layer([&](const SymbolContext& s) {
                      layers->over(s);
                      // Pin markers belong to the top layer, so the live state cannot cover them.
                      drawPinMarkers(s.cr, component, inks);
                    }));
  } else {
    drawCachedLayer(cr, key, layer([&](const SymbolContext& s) {
                      drawSymbol(s);
                      drawPinMarkers(s.cr, component, inks);
                    }));
  }
  cr->restore();
  // restore() does not bring back the path, so it is cleared separately.
  cr->begin_new_path();

  const Bounds bounds = componentBounds(component);
  // Dashes of 4 on and 3 off. On a part both selected and broken, the selection's dashes fill
  // the gaps of the red ones, so both outlines show without one more line near the value label.
  const std::vector<double> dashes{4, 3};
  // Started at offset 3, this pattern pauses from 0 to 4, where the broken outline draws, and
  // draws from 4 to 7, where that one pauses.
  const std::vector<double> gapDashes{3, 4};
  if (options.selected) {
    if (options.broken)
      strokeOutline(cr, bounds, inks.selected, 1.5, 3, gapDashes);
    else
      strokeOutline(cr, bounds, inks.selected, 1, 0, dashes);
  }
  if (options.broken) {
    strokeOutline(cr, bounds, inks.broken, 1.5, 0, dashes);
    drawText(cr, "\u26a0", component.x, bounds.top - 8, TextStyle{12}, inks.broken);
  }
  // A given label replaces the part's own value, and an empty one leaves the part without a label.
  const std::string label = options.valueLabel ? *options.valueLabel : getValueLabel(component);
  if (!label.empty()) {
    cr->save();
    cr->translate(component.x, bounds.top + bounds.height + 14);
    // The key holds the text and inks but no part, so equal labels share one image wherever they
    // stand.
    drawCachedLayer(cr, "label\x1f" + inks.cacheKey + "\x1f" + label,
                    [&](const CairoContext& target) {
                      drawText(target, label, 0, 0, TextStyle{11}, inks.label);
                    });
    cr->restore();
  }
}

}  // namespace sparkbench
