// Drawing of one placed part as its schematic symbol, with pin markers, selection and warning
// outlines and the value label. Pure: it reads the component and the options and issues cairo
// calls, leaving the context's state as it found it.
#pragma once

#include <cairomm/context.h>

#include <optional>

#include "lib/circuit/circuitState.hpp"
#include "lib/circuit/records/records.hpp"
#include "lib/runtime/oledFramebuffer.hpp"

namespace sparkbench {

struct DrawOptions {
  bool selected = false;
  bool broken = false;                    // listed in the solve result's brokenComponentIds
  double activity = 0;                    // 0 to 1: LED glow, motor speed, buzzer glow
  double time = 0;                        // seconds since the canvas started animating
  OledFramebufferPtr oledFramebuffer{};   // "oled96": the frame to show, none for a dark screen
  std::optional<RgbLevel> rgbActivity{};  // "rgbled": absent counts as all off
};

void drawComponent(const Cairo::RefPtr<Cairo::Context>& cr, const Component& component,
                   const DrawOptions& options);

}  // namespace sparkbench
