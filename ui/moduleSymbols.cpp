// Symbols that show live state (LED, buzzer, motor, OLED screen, RGB LED) and the modules with
// labelled pins.
#include <cairomm/surface.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "lib/records/catalogue.hpp"
#include "ui/canvasText.hpp"
#include "ui/glowSprite.hpp"
#include "ui/symbolShapes.hpp"
#include "ui/symbols.hpp"

namespace sparkbench {

namespace {

constexpr double OLED_TEXT_MAX_PX = 384;
// The screen sits right of the pin markers (x = -48), inside a housing widened to hold it.
constexpr double OLED_SCREEN_LEFT = -43;
constexpr double OLED_SCREEN_TOP = -24;
inline constexpr Rgba BULB_GLOW_COLOR = rgbHex(0xfacc15);

// Activity and levels come from the simulation; keep them in range whatever a tick produced.
double unitInterval(double v) {
  return v > 0 ? std::min(v, 1.0) : 0;
}

const GlowShape& ledTriangleShape() {
  static const GlowShape shape{"led-triangle", -12, -12, 12, 12, [](const CairoContext& cr) {
                                 diodeTrianglePath(cr);
                                 cr->fill();
                               }};
  return shape;
}

const GlowShape& buzzerShape() {
  static const GlowShape shape{"buzzer", -41, -19, 41, 19, [](const CairoContext& cr) {
                                 drawLeads(cr, 18);
                                 cr->begin_new_path();
                                 circlePath(cr, 0, 0, 18);
                                 cr->stroke();
                                 appendTextPath(cr, "\u266a", 0, 1,
                                                TextStyle{13, FontWeight::Bold, "sans-serif",
                                                          TextAlign::Center, TextBaseline::Middle});
                                 cr->fill();
                               }};
  return shape;
}

const GlowShape& bulbDiscShape() {
  static const GlowShape shape{"lightbulb-disc", -18, -18, 18, 18, [](const CairoContext& cr) {
                                 cr->begin_new_path();
                                 circlePath(cr, 0, 0, 18);
                                 cr->fill();
                               }};
  return shape;
}

const GlowShape& rgbDiscShape() {
  static const GlowShape shape{"rgbled-disc", -16, -16, 16, 16, [](const CairoContext& cr) {
                                 cr->begin_new_path();
                                 circlePath(cr, 0, 0, 16);
                                 cr->fill();
                               }};
  return shape;
}

// Pin names beside the pins, vertically centred on the pin: 10 px, the smallest size that stays
// readable at the canvas's scale (the closest pins are 14 px apart, so the names never touch).
enum class LabelSide { Outward, Left };

void drawPinLabels(const SymbolContext& s, LabelSide side, double gap) {
  const TextStyle right{PIN_LABEL_SIZE, FontWeight::Normal, "sans-serif", TextAlign::Right,
                        TextBaseline::Middle};
  const TextStyle left{PIN_LABEL_SIZE, FontWeight::Normal, "sans-serif", TextAlign::Left,
                       TextBaseline::Middle};
  for (const TerminalOffset& pin : terminalOffsets(s.component.type)) {
    if (!pin.label) continue;
    if (side == LabelSide::Outward && pin.x >= 0) {
      drawText(s.cr, *pin.label, pin.x + gap, pin.y, left, s.ink);
      continue;
    }
    drawText(s.cr, *pin.label, pin.x - gap, pin.y, right, s.ink);
  }
}

void strokeRect(const CairoContext& cr, double x, double y, double w, double h) {
  cr->begin_new_path();
  cr->rectangle(x, y, w, h);
  cr->stroke();
}

void drawOledScreen(const SymbolContext& s) {
  const CairoContext& cr = s.cr;
  setColour(cr, OLED_SCREEN_COLOR);
  cr->begin_new_path();
  cr->rectangle(OLED_SCREEN_LEFT, OLED_SCREEN_TOP, 96, 48);
  cr->fill();
  const OledFramebuffer* frame = s.options.oledFramebuffer.get();
  if (!frame) return;

  // The display's pixels are squares of 0.75 canvas pixels, so every 4 display pixels cover 3
  // canvas pixels. Averaging each canvas pixel over the display pixels it covers gives exactly
  // the picture of the antialiased squares (a one-pixel line never drops out), and painting that
  // 96 x 48 image costs one copy instead of thousands of square fills.
  constexpr int SCREEN_WIDTH = OLED_WIDTH * 3 / 4;
  constexpr int SCREEN_HEIGHT = OLED_HEIGHT * 3 / 4;
  // Weights, in quarters, of the two display pixels under canvas pixel i, by i mod 3; a canvas
  // pixel's coverage is then a whole number of sixteenths.
  static constexpr int FIRST[3] = {0, 1, 2};
  static constexpr int WEIGHT[3][2] = {{3, 1}, {2, 2}, {1, 3}};
  static const std::array<std::uint32_t, 17> shades = [] {
    std::array<std::uint32_t, 17> table{};
    auto channel = [](double dark, double lit, int sixteenths) {
      return static_cast<std::uint32_t>(std::lround(255 * (dark + (lit - dark) * sixteenths / 16)));
    };
    for (int c = 0; c <= 16; ++c) {
      table[c] = 0xff000000u | channel(OLED_SCREEN_COLOR.r, OLED_LIT_COLOR.r, c) << 16 |
                 channel(OLED_SCREEN_COLOR.g, OLED_LIT_COLOR.g, c) << 8 |
                 channel(OLED_SCREEN_COLOR.b, OLED_LIT_COLOR.b, c);
    }
    return table;
  }();
  auto image = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, SCREEN_WIDTH, SCREEN_HEIGHT);
  unsigned char* data = image->get_data();
  const int stride = image->get_stride();
  const std::uint8_t* pixels = frame->pixels.data();
  for (int y = 0; y < SCREEN_HEIGHT; ++y) {
    const int row = 4 * (y / 3) + FIRST[y % 3];
    const int* wy = WEIGHT[y % 3];
    auto* out = reinterpret_cast<std::uint32_t*>(data + y * stride);
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      const int column = 4 * (x / 3) + FIRST[x % 3];
      const int* wx = WEIGHT[x % 3];
      const std::uint8_t* top = pixels + row * OLED_WIDTH + column;
      const std::uint8_t* bottom = top + OLED_WIDTH;
      // Any non-zero byte is a lit pixel.
      const int coverage = wy[0] * (wx[0] * !!top[0] + wx[1] * !!top[1]) +
                           wy[1] * (wx[0] * !!bottom[0] + wx[1] * !!bottom[1]);
      out[x] = shades[coverage];
    }
  }
  image->mark_dirty();
  cr->save();
  cr->set_source(image, OLED_SCREEN_LEFT, OLED_SCREEN_TOP);
  cr->begin_new_path();
  cr->rectangle(OLED_SCREEN_LEFT, OLED_SCREEN_TOP, SCREEN_WIDTH, SCREEN_HEIGHT);
  cr->fill();
  cr->restore();

  for (const OledTextCommand& command : frame->textCommands) {
    // A sketch may ask for any text size; beyond 8 times the screen's height a glyph is all
    // the screen shows, and rendering larger ones would only stall the frame.
    const double size = std::min(OLED_TEXT_MAX_PX, std::max(6.0, 8 * command.size * 0.75));
    if (!std::isfinite(size) || !std::isfinite(command.x) || !std::isfinite(command.y)) continue;
    drawText(cr, command.text, OLED_SCREEN_LEFT + 0.75 * command.x,
             OLED_SCREEN_TOP + 0.75 * command.y,
             TextStyle{size, FontWeight::Normal, "monospace", TextAlign::Left, TextBaseline::Top},
             command.on ? OLED_LIT_COLOR : OLED_SCREEN_COLOR);
  }
}

void ledUnder(const SymbolContext& s) {
  drawDiodeLeads(s.cr);
}

void ledLive(const SymbolContext& s) {
  const CairoContext& cr = s.cr;
  const std::string key = stringProperty(s.component, "color", "red");
  const bool gradient = key == "rgb";
  Rgba paint = rgbHex(0xef4444);
  if (auto colour = ledDisplayColor(key)) parseColour(*colour, paint);
  const double a = unitInterval(s.options.activity);

  auto setPaint = [&](double alpha) {
    if (!gradient) {
      cr->set_source_rgba(paint.r, paint.g, paint.b, alpha);
      return;
    }
    auto ramp = Cairo::LinearGradient::create(-12, 0, 12, 0);
    ramp->add_color_stop_rgba(0, 0xef / 255.0, 0x44 / 255.0, 0x44 / 255.0, alpha);
    ramp->add_color_stop_rgba(0.5, 0x22 / 255.0, 0xc5 / 255.0, 0x5e / 255.0, alpha);
    ramp->add_color_stop_rgba(1, 0x3b / 255.0, 0x82 / 255.0, 0xf6 / 255.0, alpha);
    cr->set_source(ramp);
  };

  if (a > 0) {
    const double alpha = 0.4 + 0.6 * a;
    Rgba glow = gradient ? RGB_GLOW_COLOR : paint;
    glow.a = alpha;
    paintGlow(cr, ledTriangleShape(), 8 + 12 * a, glow);
    setPaint(alpha);
    diodeTrianglePath(cr);
    cr->fill();
  } else {
    setPaint(1);
    diodeTrianglePath(cr);
    cr->stroke();
  }
  setColour(cr, s.ink);
  if (!gradient && ledNeedsOutline(paint, s.inks.background)) {
    // A white LED on the white canvas, or an infrared one on a dark canvas, would all but
    // vanish: a thin outline in the symbol colour keeps its shape in view, lit or not.
    cr->save();
    cr->set_line_width(1.5);
    diodeTrianglePath(cr);
    cr->stroke();
    cr->restore();
  }
}

void ledOver(const SymbolContext& s) {
  if (stringProperty(s.component, "color", "red") == "infrared") {
    drawText(s.cr, "IR", 0, -18, TextStyle{8}, s.inks.label);
  }
}

void nothing(const SymbolContext&) {}

void buzzerLive(const SymbolContext& s) {
  const double a = unitInterval(s.options.activity);
  if (a > 0) paintGlow(s.cr, buzzerShape(), 6 + 10 * a, BUZZER_GLOW_COLOR);
}

void buzzerOver(const SymbolContext& s) {
  drawRoundBody(s.cr, "\u266a", s.ink);
}

void motorUnder(const SymbolContext& s) {
  drawRoundBody(s.cr, "M", s.ink);
}

void motorLive(const SymbolContext& s) {
  const double a = unitInterval(s.options.activity);
  if (!(a > 0)) return;
  const double theta = 6 * s.options.time * a;
  if (!std::isfinite(theta)) return;
  setColour(s.cr, FLOW_COLOR);
  strokeLine(s.cr, 0, 0, 14 * std::cos(theta), 14 * std::sin(theta));
  setColour(s.cr, s.ink);
}

void oledUnder(const SymbolContext& s) {
  strokeRect(s.cr, -52, -28, 108, 56);
}

void oledLive(const SymbolContext& s) {
  drawOledScreen(s);
  setColour(s.cr, s.ink);
}

void oledOver(const SymbolContext& s) {
  drawPinLabels(s, LabelSide::Left, 6);
}

void rgbLedLive(const SymbolContext& s) {
  const CairoContext& cr = s.cr;
  const RgbLevel levels = s.options.rgbActivity.value_or(RgbLevel{});
  if (levels.r > 0 || levels.g > 0 || levels.b > 0) {
    // Each channel as the whole number 255 x level, halves upward, as an rgb() colour would be.
    auto channel = [](double level) { return std::floor(255 * unitInterval(level) + 0.5) / 255; };
    const Rgba fill{channel(levels.r), channel(levels.g), channel(levels.b), 1};
    paintGlow(cr, rgbDiscShape(), 10, fill);
    setColour(cr, fill);
    cr->begin_new_path();
    circlePath(cr, 0, 0, 16);
    cr->fill();
    setColour(cr, s.ink);
  }
}

void rgbLedOver(const SymbolContext& s) {
  s.cr->begin_new_path();
  circlePath(s.cr, 0, 0, 16);
  s.cr->stroke();
  // Each pin is led in to the body, aimed at its centre.
  s.cr->begin_new_path();
  for (const TerminalOffset& pin : terminalOffsets(s.component.type)) {
    const double length = std::hypot(pin.x, pin.y);
    s.cr->move_to(pin.x, pin.y);
    s.cr->line_to(16 * pin.x / length, 16 * pin.y / length);
  }
  s.cr->stroke();
  drawPinLabels(s, LabelSide::Left, 6);
}

void bulbUnder(const SymbolContext& s) {
  drawLeads(s.cr, 18);
}

// The glass fills with warm light, stronger with more current, and glows around it.
void bulbLive(const SymbolContext& s) {
  const double a = unitInterval(s.options.activity);
  if (!(a > 0)) return;
  Rgba glow = BULB_GLOW_COLOR;
  glow.a = 0.4 + 0.6 * a;
  paintGlow(s.cr, bulbDiscShape(), 6 + 10 * a, glow);
  setColour(s.cr, glow);
  s.cr->begin_new_path();
  circlePath(s.cr, 0, 0, 18);
  s.cr->fill();
  setColour(s.cr, s.ink);
}

void bulbOver(const SymbolContext& s) {
  s.cr->begin_new_path();
  circlePath(s.cr, 0, 0, 18);
  s.cr->stroke();
  strokeLine(s.cr, -9, -9, 9, 9);
  strokeLine(s.cr, 9, -9, -9, 9);
}

}  // namespace

bool ledNeedsOutline(const Rgba& paint, const Rgba& background) {
  // On a light canvas every colour but white stands out well enough; on a dark one a stroke
  // needs the usual 3:1.
  const bool darkCanvas = relativeLuminance(background) < 0.18;
  return contrastRatio(paint, background) < (darkCanvas ? 3.0 : 1.5);
}

const LiveSymbol* liveSymbol(const std::string& type) {
  static const LiveSymbol led{ledUnder, ledLive, ledOver};
  static const LiveSymbol buzzer{nothing, buzzerLive, buzzerOver};
  static const LiveSymbol motor{motorUnder, motorLive, nothing};
  static const LiveSymbol oled{oledUnder, oledLive, oledOver};
  static const LiveSymbol rgbled{nothing, rgbLedLive, rgbLedOver};
  static const LiveSymbol lightbulb{bulbUnder, bulbLive, bulbOver};
  if (type == "led") return &led;
  if (type == "buzzer") return &buzzer;
  if (type == "motor") return &motor;
  if (type == "oled96") return &oled;
  if (type == "rgbled") return &rgbled;
  if (type == "lightbulb") return &lightbulb;
  return nullptr;
}

void drawEsp32Symbol(const SymbolContext& s) {
  strokeRect(s.cr, -70, -160, 140, 320);
  drawText(s.cr, "ESP32", 0, 4, TextStyle{11, FontWeight::Bold}, s.ink);
  drawPinLabels(s, LabelSide::Outward, 6);
}

void drawUltrasonicSymbol(const SymbolContext& s) {
  const CairoContext& cr = s.cr;
  strokeRect(cr, -30, -21, 60, 42);
  cr->begin_new_path();
  cr->arc(-10, 0, 8, 0, 2 * std::numbers::pi);
  cr->line_to(18, 0);
  cr->arc(10, 0, 8, 0, 2 * std::numbers::pi);
  cr->stroke();
  drawPinLabels(s, LabelSide::Left, 6);
}

}  // namespace sparkbench
