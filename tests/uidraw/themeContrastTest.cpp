// The contrast of every text and stroke colour against what it is drawn on, computed for each
// dark theme: text reaches 4.5:1, strokes and markers 3:1. The light theme keeps the workbench's
// own colours.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lib/records/catalogue.hpp"
#include "ui/paint.hpp"
#include "ui/symbols.hpp"
#include "ui/theme.hpp"

namespace sparkbench {
namespace {

constexpr double TEXT = 4.5;
constexpr double STROKE = 3;

Rgba colourOf(std::string_view hex) {
  Rgba c;
  EXPECT_TRUE(parseColour(std::string(hex), c)) << hex;
  return c;
}

struct Row {
  std::string what;
  std::string_view colour;
  double minimum;
  bool onCanvas;  // drawn on the canvas (and its grid lines), else on the panels
};

std::vector<Row> rowsOf(const ThemeInks& i, const ThemeVariables& v) {
  return {
      // The canvas: symbol strokes and their texts (pin names, "ESP32", "t°", cell signs).
      {"symbol strokes and texts", i.symbolInk, TEXT, true},
      {"selected part", i.selectedInk, TEXT, true},
      {"\"−\" marker and sign", i.minusPin, TEXT, true},
      {"\"+\" marker and sign", i.plusPin, TEXT, true},
      {"broken outline and \"⚠\"", i.brokenInk, TEXT, true},
      {"value label, \"IR\"", i.valueLabel, TEXT, true},
      {"wire", i.wireInk, STROKE, true},
      {"current dots, motor rotor (fixed)", "#f97316", STROKE, true},
      // The panels: toolbar, tab strip, palette, inspector and the dialogs.
      {"panel text", v.foreground, TEXT, false},
      {"headings, lesson goals", i.headingFg, TEXT, false},
      {"notes, hints, \"Saved\", \"Close\"", i.noteFg, TEXT, false},
      {"inspector part name", i.titleFg, TEXT, false},
      {"field labels, lesson texts", i.fieldLabelFg, TEXT, false},
      {"palette categories", i.categoryFg, TEXT, false},
      {"save failure, error messages", i.errorFg, TEXT, false},
      {"toolbar separator (fixed)", "#d1d5dc", STROKE, false},
      {"\"My Projects\" and dialog titles", i.titleFg, TEXT, false},
  };
}

TEST(ThemeContrast, DarkThemesReachTheirContrastEverywhere) {
  for (std::string_view theme : {"dark", "midnight", "cyber"}) {
    SCOPED_TRACE(std::string(theme));
    const ThemeVariables& v = themeVariables(theme);
    const ThemeInks& inks = themeInks(theme);
    const Rgba canvas = colourOf(v.canvasBg);
    const Rgba grid = colourOf(v.gridLine);
    const Rgba panel = colourOf(v.panelBg);
    std::printf("%-10s %-36s %-8s %8s %8s\n", std::string(theme).c_str(), "colour", "", "on bg",
                "on grid");
    for (const Row& row : rowsOf(inks, v)) {
      SCOPED_TRACE(row.what);
      const Rgba colour = colourOf(row.colour);
      const double first = contrastRatio(colour, row.onCanvas ? canvas : panel);
      std::printf("%-10s %-36s %-8s %8.2f", "", row.what.c_str(), std::string(row.colour).c_str(),
                  first);
      EXPECT_GE(first, row.minimum);
      if (row.onCanvas) {
        const double onGrid = contrastRatio(colour, grid);
        std::printf(" %8.2f", onGrid);
        EXPECT_GE(onGrid, row.minimum);
      }
      std::printf("\n");
    }
    // The band beside the canvas is the canvas's own colour, not a light strip around it.
    const Rgba band = colourOf(inks.bandBg);
    EXPECT_TRUE(band.r == canvas.r && band.g == canvas.g && band.b == canvas.b) << inks.bandBg;
    // An LED is stroked or filled in its own colour; one that would fade into the canvas is
    // outlined in the symbol colour instead.
    for (const LedColor& led : LED_COLORS) {
      SCOPED_TRACE(led.key);
      if (led.key == "rgb") continue;  // a red, green and blue gradient
      const Rgba paint = colourOf(led.displayColor);
      const double ratio = contrastRatio(paint, canvas);
      const bool outlined = ledNeedsOutline(paint, canvas);
      std::printf("%-10s %-36s %-8s %8.2f%s\n", "", ("LED " + led.key).c_str(),
                  led.displayColor.c_str(), ratio, outlined ? "  outlined" : "");
      EXPECT_TRUE(ratio >= STROKE || outlined);
    }
  }
}

TEST(ThemeContrast, LightThemeKeepsTheWorkbenchColours) {
  const ThemeInks& light = themeInks("light");
  const std::pair<std::string_view, Rgba> canvas[] = {
      {light.symbolInk, SYMBOL_COLOR},   {light.selectedInk, SELECTED_COLOR},
      {light.minusPin, MINUS_PIN_COLOR}, {light.plusPin, PLUS_PIN_COLOR},
      {light.brokenInk, BROKEN_COLOR},   {light.valueLabel, LABEL_COLOR},
      {light.wireInk, WIRE_COLOR},
  };
  for (const auto& [named, fixed] : canvas) {
    const Rgba c = colourOf(named);
    EXPECT_TRUE(c.r == fixed.r && c.g == fixed.g && c.b == fixed.b) << named;
  }
  const std::pair<std::string_view, std::string_view> panels[] = {
      {light.headingFg, "#364153"},    {light.noteFg, "#6a7282"},     {light.titleFg, "#1e2939"},
      {light.fieldLabelFg, "#4a5565"}, {light.categoryFg, "#6a7282"}, {light.errorFg, "#bf000f"},
  };
  for (const auto& [named, given] : panels) EXPECT_EQ(named, given);
  // Unknown names show the light colours, as they do for the six theme variables.
  EXPECT_EQ(themeInks("no-such-theme").symbolInk, light.symbolInk);
  EXPECT_EQ(themeInksCss(themeInks("dark")).substr(0, 34), "@define-color symbol_ink #d1d5db;\n");
}

}  // namespace
}  // namespace sparkbench
