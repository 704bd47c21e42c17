// The names through which a sketch talks to its simulated ESP32: pin names, levels and modes,
// the pin and time functions, the serial port and the display of a wired 128 x 64 OLED.
// Board functions are identified by BoardFunction and act on the BoardState of the runtime
// that compiled the sketch.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "lib/runtime/compiledSketch.hpp"
#include "lib/runtime/oledFramebuffer.hpp"
#include "lib/runtime/sketchRuntime.hpp"
#include "lib/runtime/sketchValue.hpp"

namespace sparkbench {

inline constexpr double LOGIC_HIGH_VOLTS = 3.3;
inline constexpr double DIGITAL_THRESHOLD_VOLTS = 1.65;
inline constexpr double ANALOG_READ_MAX = 1023;
inline constexpr double ANALOG_WRITE_MAX = 255;
// Work of the board calls in the sketch's work units (workCosts.hpp; counted the same on every
// machine): text costs a unit per byte sent to the serial monitor or copied, a unit per four
// bytes printed on the display (scanned twice), figures their drawing steps, and a frame shown
// or cleared its pixels at 8 per unit plus its texts.
inline constexpr std::uint64_t OLED_FRAME_WORK = OLED_WIDTH * OLED_HEIGHT / 8;
inline constexpr std::uint64_t OLED_TEXT_COMMAND_WORK = 4;

enum class BoardFunction : std::uint32_t {
  PinMode,
  DigitalWrite,
  DigitalRead,
  AnalogRead,
  AnalogWrite,
  PulseIn,
  Millis,
  Delay,
  DelayMicroseconds,
  SerialBegin,
  SerialPrint,
  SerialPrintln,
  DisplayBegin,
  DisplayClear,
  DisplayShow,
  DisplaySetCursor,
  DisplaySetTextSize,
  DisplaySetTextColor,
  DisplayPrint,
  DisplayPrintln,
  DisplayDrawPixel,
  DisplayDrawLine,
  DisplayDrawRect,
  DisplayFillRect,
  DisplayDrawCircle,
  DisplayFillScreen,
  // The Arduino library beyond the pins.
  Micros,
  Map,
  Constrain,
  Min,
  Max,
  Abs,
  Sq,
  Sqrt,
  Pow,
  Sin,
  Cos,
  Tan,
  Floor,
  Ceil,
  Round,
  Random,
  RandomSeed,
  BitRead,
  BitWrite,
  BitSet,
  BitClear,
  Bit,
  LowByte,
  HighByte,
  IsDigit,
  IsAlpha,
  IsAlphaNumeric,
  IsSpace,
  IsUpperCase,
  IsLowerCase,
  IsPunct,
  IsHexadecimalDigit,
  IsPrintable,
  FlashText,
  StringOf,
  SerialWrite,
  SerialPrintf,
  SerialAvailable,
  SerialRead,
  SerialPeek,
  SerialReadString,
  SerialReadStringUntil,
  SerialParseInt,
  SerialParseFloat,
  SerialIgnored,
  DisplayFillCircle,
  DisplayDrawTriangle,
  DisplayFillTriangle,
  DisplayDrawRoundRect,
  DisplayFillRoundRect,
  DisplayDrawFastHLine,
  DisplayDrawFastVLine,
  DisplayWidth,
  DisplayHeight,
  DisplaySetRotation,
  DisplayInvert,
  DisplayIgnored,
};

enum class BoardObjectId : std::uint32_t { Serial = 0, Display = 1 };

struct TextCursor {
  double x = 0;
  double y = 0;
  double size = 1;
  bool on = true;
};

// The board side of a runtime: what the sketch drives, reads, prints and draws.
struct BoardState {
  PinValueMap pinDriveVolts;
  std::set<std::string> pullUpPins;  // pins set to INPUT_PULLUP, held high through a resistor
  PinValueMap pinInputVolts;
  PinValueMap pulseInputs;
  double millisOverride = 0;
  std::deque<std::string> serialLog;  // lines since the previous tick, oldest first
  std::string serialLineBuffer;       // printed, not yet ended by println
  OledFramebuffer oledDraft;
  OledFramebufferPtr oledCommitted = std::make_shared<const OledFramebuffer>();
  TextCursor textCursor;
  bool delayNoticeLogged = false;  // reset at each compile
  std::string serialInput;         // bytes sent from the serial monitor, not yet read
  std::uint32_t randomState = 1;   // the board's own generator: the same sketch, the same run
  int rotation = 0;                // display.setRotation, 0 to 3
  bool inverted = false;           // display.invertDisplay
  std::uint64_t work = 0;          // units done by board calls; the runtime takes and resets it
  // "[sim] " notices already logged for the current sketch text, so each shows once per text.
  std::set<std::string> noticesLogged;

  // Appends a serial line, dropping the oldest beyond SERIAL_LOG_LIMIT.
  void log(std::string line);
  // Logs a notice unless this sketch text has logged it already.
  void notice(const std::string& line);
};

// Every board name with its value: pin names (texts), levels, modes, colours, the functions and
// the two objects. Bound as constants for one compile.
BoardNames buildApiObject();
// The Arduino library's functions and constants (map, min, random, LED_BUILTIN, HEX, ...).
// Bound like the board names, except that a sketch may declare the same name for its own.
BoardNames buildLibraryNames();
// The seed of every board's generator after a compile.
inline constexpr std::uint32_t RANDOM_FIRST_SEED = 1;

// A pin argument as a pin name: 13 gives "D13", 2.5 gives "D2.5", anything else its text.
std::string toPinName(const SketchValue& v, StubReporter* reporter);

// The member of Serial or display, or no value when the object has none.
SketchValue boardMember(BoardObjectId object, std::string_view name);

// Runs one board function. Board calls never fail; out-of-range input is absorbed.
SketchValue callBoardFunction(BoardFunction function, BoardState& board, const SketchValue* args,
                              std::uint32_t argc, StubReporter* reporter);

// Appends the text at the cursor and moves the cursor past it (or to the next line).
void emitOledText(BoardState& board, std::string_view text, bool newline);

}  // namespace sparkbench
