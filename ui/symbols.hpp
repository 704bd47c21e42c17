// Drawing of one placed part as its schematic symbol, with pin markers, selection and warning
// outlines and the value label. Pure: it reads the component and the options and issues cairo
// calls, leaving the context's state as it found it.
#pragma once

#include <cairomm/context.h>

#include <optional>
#include <string>

#include "lib/circuit/circuitState.hpp"
#include "lib/records/records.hpp"
#include "lib/runtime/oledFramebuffer.hpp"
#include "ui/paint.hpp"

namespace sparkbench {

// The size of the pin names beside the pins of boards and modules.
inline constexpr double PIN_LABEL_SIZE = 10;

struct DrawOptions {
  bool selected = false;
  bool broken = false;                    // listed in the solve result's brokenComponentIds
  double activity = 0;                    // 0 to 1: LED glow, motor speed, buzzer glow
  double time = 0;                        // seconds since the canvas started animating
  OledFramebufferPtr oledFramebuffer{};   // "oled96": the frame to show, none for a dark screen
  std::optional<RgbLevel> rgbActivity{};  // "rgbled": absent counts as all off
  const CanvasInks* inks = nullptr;       // the theme's canvas colours; null for the light ones
  // Drawn under the part instead of its value label: a meter's reading.
  std::optional<std::string> valueLabel{};
};

// Whether an LED painted `paint` all but vanishes on `background`, so that it is outlined in the
// symbol colour.
bool ledNeedsOutline(const Rgba& paint, const Rgba& background);

// Whether a type is drawn as a diode, with its anode (terminal 0) on the triangle's side.
bool drawnAsDiode(const std::string& type);

void drawComponent(const Cairo::RefPtr<Cairo::Context>& cr, const Component& component,
                   const DrawOptions& options);

}  // namespace sparkbench
