// Symbols that show live state (LED, buzzer, motor, OLED screen, RGB LED) and the modules with
// labelled pins.
#include <cairomm/surface.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "lib/circuit/records/catalogue.hpp"
#include "ui/canvasText.hpp"
#include "ui/glowSprite.hpp"
#include "ui/symbolShapes.hpp"

namespace sparkbench {

namespace {

// Activity and levels come from the simulation; keep them in range whatever a tick produced.
double unitInterval(double v) { return v > 0 ? std::min(v, 1.0) : 0; }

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

const GlowShape& rgbDiscShape() {
  static const GlowShape shape{"rgbled-disc", -16, -16, 16, 16, [](const CairoContext& cr) {
                                 cr->begin_new_path();
                                 circlePath(cr, 0, 0, 16);
                                 cr->fill();
                               }};
  return shape;
}

// Pin names beside the pins, 8px, vertically centred on the pin.
enum class LabelSide { Outward, Left };

void drawPinLabels(const SymbolContext& s, LabelSide side, double gap) {
  const TextStyle right{8, FontWeight::Normal, "sans-serif", TextAlign::Right,
                        TextBaseline::Middle};
  const TextStyle left{8, FontWeight::Normal, "sans-serif", TextAlign::Left,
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

std::uint32_t argb(const Rgba& c) {
  auto channel = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255)); };
  return 0xff000000u | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

void drawOledScreen(const SymbolContext& s) {
  const CairoContext& cr = s.cr;
  setColour(cr, OLED_SCREEN_COLOR);
  cr->begin_new_path();
  cr->rectangle(-48, -24, 96, 48);
  cr->fill();
  const OledFramebuffer* frame = s.options.oledFramebuffer.get();
  if (!frame) return;

  // The 128 x 64 pixels go into a small image that is painted at 0.75 scale: one paint instead of
  // thousands of square fills. The filter averages over each display pixel's area, which is the
  // picture the 0.75-pixel squares make, so a one-pixel line never drops out.
  auto image = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, OLED_WIDTH, OLED_HEIGHT);
  const std::uint32_t lit = argb(OLED_LIT_COLOR);
  const std::uint32_t dark = argb(OLED_SCREEN_COLOR);
  unsigned char* data = image->get_data();
  const int stride = image->get_stride();
  for (int y = 0; y < OLED_HEIGHT; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
    const std::uint8_t* source = frame->pixels.data() + y * OLED_WIDTH;
    for (int x = 0; x < OLED_WIDTH; ++x) row[x] = source[x] ? lit : dark;
  }
  image->mark_dirty();
  cr->save();
  cr->translate(-48, -24);
  cr->scale(0.75, 0.75);
  auto pattern = Cairo::SurfacePattern::create(image);
  pattern->set_filter(Cairo::FILTER_GOOD);
  pattern->set_extend(Cairo::EXTEND_PAD);
  cr->set_source(pattern);
  cr->begin_new_path();
  cr->rectangle(0, 0, OLED_WIDTH, OLED_HEIGHT);
  cr->fill();
  cr->restore();

  for (const OledTextCommand& command : frame->textCommands) {
    const double size = std::max(6.0, 8 * command.size * 0.75);
    if (!std::isfinite(size) || !std::isfinite(command.x) || !std::isfinite(command.y)) continue;
    drawText(cr, command.text, -48 + 0.75 * command.x, -24 + 0.75 * command.y,
             TextStyle{size, FontWeight::Normal, "monospace", TextAlign::Left, TextBaseline::Top},
             command.on ? OLED_LIT_COLOR : OLED_SCREEN_COLOR);
  }
}

}  // namespace

void drawLedSymbol(const SymbolContext& s) {
  const CairoContext& cr = s.cr;
  drawDiodeLeads(cr);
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
  if (key == "infrared") drawText(cr, "IR", 0, -18, TextStyle{8}, LABEL_COLOR);
}

void drawBuzzerSymbol(const SymbolContext& s) {
  const double a = unitInterval(s.options.activity);
  if (a > 0) paintGlow(s.cr, buzzerShape(), 6 + 10 * a, BUZZER_GLOW_COLOR);
  drawRoundBody(s.cr, "\u266a", s.ink);
}

void drawMotorSymbol(const SymbolContext& s) {
  drawRoundBody(s.cr, "M", s.ink);
  const double a = unitInterval(s.options.activity);
  if (!(a > 0)) return;
  const double theta = 6 * s.options.time * a;
  if (!std::isfinite(theta)) return;
  setColour(s.cr, FLOW_COLOR);
  strokeLine(s.cr, 0, 0, 14 * std::cos(theta), 14 * std::sin(theta));
  setColour(s.cr, s.ink);
}

void drawEsp32Symbol(const SymbolContext& s) {
  strokeRect(s.cr, -70, -160, 140, 320);
  drawText(s.cr, "ESP32", 0, 4, TextStyle{11, FontWeight::Bold}, s.ink);
  drawPinLabels(s, LabelSide::Outward, 6);
}

void drawOledSymbol(const SymbolContext& s) {
  strokeRect(s.cr, -52, -28, 104, 56);
  drawOledScreen(s);
  setColour(s.cr, s.ink);
  drawPinLabels(s, LabelSide::Left, 6);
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

void drawRgbLedSymbol(const SymbolContext& s) {
  const CairoContext& cr = s.cr;
  const RgbLevels levels = s.options.rgbActivity.value_or(RgbLevels{});
  if (levels.r > 0 || levels.g > 0 || levels.b > 0) {
    // Each channel as the whole number 255 x level, halves upward, as an rgb() colour would be.
    auto channel = [](double level) { return std::floor(255 * unitInterval(level) + 0.5) / 255; };
    const Rgba fill{channel(levels.r), channel(levels.g), channel(levels.b), 1};
    paintGlow(cr, rgbDiscShape(), 10, fill);
    setColour(cr, fill);
    cr->begin_new_path();
    circlePath(cr, 0, 0, 16);
    cr->fill();
  }
  setColour(cr, s.ink);
  cr->begin_new_path();
  circlePath(cr, 0, 0, 16);
  cr->stroke();
  drawPinLabels(s, LabelSide::Left, 20);
}

}  // namespace sparkbench
