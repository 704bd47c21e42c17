// The symbol of each part type, drawn in the part's rotated frame with the ink colour already
// set as the source, line width 2 and round caps and joins.
#pragma once

#include "ui/symbolPieces.hpp"
#include "ui/symbols.hpp"

namespace sparkbench {

struct SymbolContext {
  const CairoContext& cr;
  const Component& component;
  const DrawOptions& options;
  const Rgba& ink;  // symbol colour, blue when selected
};

void drawSymbol(const SymbolContext& s);

// Symbols with live state or labelled pins (moduleSymbols.cpp).
void drawLedSymbol(const SymbolContext& s);
void drawBuzzerSymbol(const SymbolContext& s);
void drawMotorSymbol(const SymbolContext& s);
void drawEsp32Symbol(const SymbolContext& s);
void drawOledSymbol(const SymbolContext& s);
void drawUltrasonicSymbol(const SymbolContext& s);
void drawRgbLedSymbol(const SymbolContext& s);

}  // namespace sparkbench
