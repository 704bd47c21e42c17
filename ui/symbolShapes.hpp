// The symbol of each part type, drawn in the part's rotated frame with the ink colour already
// set as the source, line width 2 and round caps and joins.
#pragma once

#include <string>

#include "ui/symbolPieces.hpp"
#include "ui/symbols.hpp"

namespace sparkbench {

struct SymbolContext {
  const CairoContext& cr;
  const Component& component;
  const DrawOptions& options;
  const Rgba& ink;  // symbol colour, blue when selected
  const CanvasInks& inks;
};

using SymbolFn = void (*)(const SymbolContext&);

// The whole symbol of a part's type.
void drawSymbol(const SymbolContext& s);

// Types that can show live state (lit, turning, a display frame) draw in three layers: the
// strokes beneath the live state, the live state itself, and what lies on top of it. The whole
// symbol is the three in order.
struct LiveSymbol {
  SymbolFn under;
  SymbolFn live;
  SymbolFn over;
};
// The layers of a type, or null for a type without live state (moduleSymbols.cpp).
const LiveSymbol* liveSymbol(const std::string& type);

// Symbols with labelled pins (moduleSymbols.cpp).
void drawEsp32Symbol(const SymbolContext& s);
void drawUltrasonicSymbol(const SymbolContext& s);

}  // namespace sparkbench
