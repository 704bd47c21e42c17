/*
 * Supplies the functions, constants and pin names that a running sketch can use, and carries out
 * the calls it makes to them. The name builders and the member lookup hand out values that hold
 * just a function's number, and callBoardFunction turns that number back into an action through
 * one large switch. Calls share a BoardState: pin voltages, serial input and log, the random
 * generator, the drawing draft and its cursor. Drawing changes the draft alone, and the visible
 * frame is replaced when the sketch shows the draft or switches inversion. Costly operations add
 * to the board's work counter, roughly in proportion to the bytes or pixels handled.
 */
#include "lib/runtime/boardApi.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "lib/base/classicNumbers.hpp"
#include "lib/base/prefixed.hpp"
#include "lib/base/rounding.hpp"
#include "lib/runtime/sketchLibrary.hpp"
#include "lib/runtime/vm.hpp"

namespace sparkbench {

namespace {

// Members mapped to SerialIgnored can be called and do nothing; leaving them out would make the
// lookup give an undefined value instead of a function.
constexpr std::pair<std::string_view, BoardFunction> SERIAL_MEMBERS[] = {
    {"begin", BoardFunction::SerialBegin},
    {"print", BoardFunction::SerialPrint},
    {"println", BoardFunction::SerialPrintln},
    {"write", BoardFunction::SerialWrite},
    {"printf", BoardFunction::SerialPrintf},
    {"available", BoardFunction::SerialAvailable},
    {"read", BoardFunction::SerialRead},
    {"peek", BoardFunction::SerialPeek},
    {"readString", BoardFunction::SerialReadString},
    {"readStringUntil", BoardFunction::SerialReadStringUntil},
    {"parseInt", BoardFunction::SerialParseInt},
    {"parseFloat", BoardFunction::SerialParseFloat},
    {"setTimeout", BoardFunction::SerialIgnored},
    {"flush", BoardFunction::SerialIgnored},
    {"end", BoardFunction::SerialIgnored},
};

// Searched from top to bottom by boardMember. As with the serial table, accepted calls without an
// effect share one entry, DisplayIgnored.
constexpr std::pair<std::string_view, BoardFunction> DISPLAY_MEMBERS[] = {
    {"begin", BoardFunction::DisplayBegin},
    {"clearDisplay", BoardFunction::DisplayClear},
    {"display", BoardFunction::DisplayShow},
    {"setCursor", BoardFunction::DisplaySetCursor},
    {"setTextSize", BoardFunction::DisplaySetTextSize},
    {"setTextColor", BoardFunction::DisplaySetTextColor},
    {"print", BoardFunction::DisplayPrint},
    {"println", BoardFunction::DisplayPrintln},
    {"drawPixel", BoardFunction::DisplayDrawPixel},
    {"drawLine", BoardFunction::DisplayDrawLine},
    {"drawRect", BoardFunction::DisplayDrawRect},
    {"fillRect", BoardFunction::DisplayFillRect},
    {"drawCircle", BoardFunction::DisplayDrawCircle},
    {"fillScreen", BoardFunction::DisplayFillScreen},
    {"fillCircle", BoardFunction::DisplayFillCircle},
    {"drawTriangle", BoardFunction::DisplayDrawTriangle},
    {"fillTriangle", BoardFunction::DisplayFillTriangle},
    {"drawRoundRect", BoardFunction::DisplayDrawRoundRect},
    {"fillRoundRect", BoardFunction::DisplayFillRoundRect},
    {"drawFastHLine", BoardFunction::DisplayDrawFastHLine},
    {"drawFastVLine", BoardFunction::DisplayDrawFastVLine},
    {"width", BoardFunction::DisplayWidth},
    {"height", BoardFunction::DisplayHeight},
    {"setRotation", BoardFunction::DisplaySetRotation},
    {"invertDisplay", BoardFunction::DisplayInvert},
    {"setTextWrap", BoardFunction::DisplayIgnored},
    {"cp437", BoardFunction::DisplayIgnored},
    {"dim", BoardFunction::DisplayIgnored},
};

// Free functions, called without an object before the name. Two names may share one function, as
// isSpace and isWhitespace do.
constexpr std::pair<std::string_view, BoardFunction> LIBRARY_FUNCTIONS[] = {
    {"micros", BoardFunction::Micros},
    {"map", BoardFunction::Map},
    {"constrain", BoardFunction::Constrain},
    {"min", BoardFunction::Min},
    {"max", BoardFunction::Max},
    {"abs", BoardFunction::Abs},
    {"sq", BoardFunction::Sq},
    {"sqrt", BoardFunction::Sqrt},
    {"pow", BoardFunction::Pow},
    {"sin", BoardFunction::Sin},
    {"cos", BoardFunction::Cos},
    {"tan", BoardFunction::Tan},
    {"floor", BoardFunction::Floor},
    {"ceil", BoardFunction::Ceil},
    {"round", BoardFunction::Round},
    {"random", BoardFunction::Random},
    {"randomSeed", BoardFunction::RandomSeed},
    {"bitRead", BoardFunction::BitRead},
    {"bitWrite", BoardFunction::BitWrite},
    {"bitSet", BoardFunction::BitSet},
    {"bitClear", BoardFunction::BitClear},
    {"bit", BoardFunction::Bit},
    {"lowByte", BoardFunction::LowByte},
    {"highByte", BoardFunction::HighByte},
    {"isDigit", BoardFunction::IsDigit},
    {"isAlpha", BoardFunction::IsAlpha},
    {"isAlphaNumeric", BoardFunction::IsAlphaNumeric},
    {"isSpace", BoardFunction::IsSpace},
    {"isWhitespace", BoardFunction::IsSpace},
    {"isUpperCase", BoardFunction::IsUpperCase},
    {"isLowerCase", BoardFunction::IsLowerCase},
    {"isPunct", BoardFunction::IsPunct},
    {"isHexadecimalDigit", BoardFunction::IsHexadecimalDigit},
    {"isPrintable", BoardFunction::IsPrintable},
    {"F", BoardFunction::FlashText},
    {"String", BoardFunction::StringOf},
};

constexpr double PI_VALUE = 3.14159265358979323846;

constexpr const char* DELAY_NOTICE =
    "[sim] delay() inside a helper function does not pause \u2014 only setup()/loop() bodies do.";

SketchValue native(BoardFunction f) {
  return SketchValue::native(static_cast<std::uint32_t>(f));
}

// The argument at `i`, or no value when the call passed fewer.
const SketchValue& arg(const SketchValue* args, std::uint32_t argc, std::uint32_t i) {
  // Static, so the returned reference stays valid after the call; a local would be gone by then.
  static const SketchValue missing;
  return i < argc ? args[i] : missing;
}

// A pin without an entry reads as 0, so an unconnected pin gives LOW from digitalRead and 0 from
// analogRead.
double inputOf(const PinValueMap& map, const std::string& pin) {
  auto it = map.find(pin);
  return it == map.end() ? 0 : it->second;
}

// Drawing colour: dark only for the number 0.
bool litColour(const SketchValue& c) {
  // A missing argument or a text is not a number, so it counts as lit, and drawPixel(3, 4) without
  // a colour lights the pixel.
  return !(c.isNumber() && c.asNumber() == 0);
}

// Keeps at most `limit` bytes of the buffer's end, cut at a character boundary.
void keepTail(std::string& buffer, std::size_t limit) {
  if (buffer.size() <= limit) return;
  // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves forward past them and
  // the result can be shorter than the limit. With a limit of 3, "a€b" has 5 bytes and the cut
  // starts at 2, inside the euro sign; it moves on to 4 and leaves "b".
  std::size_t cut = buffer.size() - limit;
  while (cut < buffer.size() && (static_cast<unsigned char>(buffer[cut]) & 0xC0) == 0x80) ++cut;
  buffer.erase(0, cut);
}

// A line printed piece by piece without an end keeps only its last TEXT_SIZE_LIMIT
// characters. Trimming waits until twice that, so each print costs its own length only.
void boundLineBuffer(std::string& buffer) {
  if (buffer.size() > 2 * TEXT_SIZE_LIMIT) keepTail(buffer, TEXT_SIZE_LIMIT);
}

}  // namespace

// Appends a finished line and drops the oldest ones beyond SERIAL_LOG_LIMIT, so a sketch that
// prints forever cannot grow the log without bound.
void BoardState::log(std::string line) {
  serialLog.push_back(std::move(line));
  while (serialLog.size() > SERIAL_LOG_LIMIT) serialLog.pop_front();
}

// The set insert reports whether the text is new, so repeating the same notice does not add
// another line. The set keeps a text even after its line has dropped out of the log.
void BoardState::notice(const std::string& line) {
  if (noticesLogged.insert(line).second) log(line);
}

// Builds the pin names, levels, modes, basic pin and time functions and the two board objects as
// name and value pairs. Pins and modes are texts, which the pin functions compare and use as map
// keys; levels are numbers.
BoardNames buildApiObject() {
  BoardNames names;
  // The value of a pin name is its own text, the same key that toPinName makes from a plain pin
  // number.
  for (int i = 0; i <= 13; ++i) {
    const std::string pin = prefixed("D", std::to_string(i));
    names.emplace_back(pin, SketchValue::text(pin));
  }
  for (int i = 0; i <= 7; ++i) {
    const std::string pin = prefixed("A", std::to_string(i));
    names.emplace_back(pin, SketchValue::text(pin));
  }
  for (const char* pin : {"VIN", "GND", "RST", "AREF"})
    names.emplace_back(pin, SketchValue::text(pin));
  names.emplace_back("HIGH", SketchValue::number(1));
  names.emplace_back("LOW", SketchValue::number(0));
  // PinMode compares its second argument with these exact texts, so a change here needs the same
  // change there.
  for (const char* mode : {"INPUT", "OUTPUT", "INPUT_PULLUP"}) {
    names.emplace_back(mode, SketchValue::text(mode));
  }
  names.emplace_back("SSD1306_BLACK", SketchValue::number(0));
  names.emplace_back("SSD1306_WHITE", SketchValue::number(1));
  const std::pair<const char*, BoardFunction> functions[] = {
      {"pinMode", BoardFunction::PinMode},
      {"digitalWrite", BoardFunction::DigitalWrite},
      {"digitalRead", BoardFunction::DigitalRead},
      {"analogRead", BoardFunction::AnalogRead},
      {"analogWrite", BoardFunction::AnalogWrite},
      {"pulseIn", BoardFunction::PulseIn},
      {"millis", BoardFunction::Millis},
      {"delay", BoardFunction::Delay},
      {"delayMicroseconds", BoardFunction::DelayMicroseconds},
  };
  for (const auto& [name, f] : functions) names.emplace_back(name, native(f));
  names.emplace_back("Serial",
                     SketchValue::boardObject(static_cast<std::uint32_t>(BoardObjectId::Serial)));
  names.emplace_back("display",
                     SketchValue::boardObject(static_cast<std::uint32_t>(BoardObjectId::Display)));
  return names;
}

// Builds the names that need no board object: the library functions and the numeric constants.
// HEX, OCT and the like are plain number bases, handed on as the second argument of a print.
BoardNames buildLibraryNames() {
  BoardNames names;
  for (const auto& [name, f] : LIBRARY_FUNCTIONS) names.emplace_back(std::string(name), native(f));
  // LED_BUILTIN is a number, so toPinName turns it into "D2" when it is used as a pin.
  const std::pair<const char*, double> constants[] = {
      {"LED_BUILTIN", 2},
      {"HEX", 16},
      {"DEC", 10},
      {"OCT", 8},
      {"BIN", 2},
      {"PI", PI_VALUE},
      {"HALF_PI", PI_VALUE / 2},
      {"TWO_PI", PI_VALUE * 2},
      {"DEG_TO_RAD", PI_VALUE / 180},
      {"RAD_TO_DEG", 180 / PI_VALUE},
  };
  for (const auto& [name, value] : constants) names.emplace_back(name, SketchValue::number(value));
  return names;
}

// Makes the key used in the pin maps. A number gets a "D" in front, so 13 and the constant D13
// mean the same pin; a text such as "A0" is used as it stands. Anything else goes through the text
// conversion, which may use the reporter.
std::string toPinName(const SketchValue& v, StubReporter* reporter) {
  if (v.isNumber()) return prefixed("D", numberToText(v.asNumber()));
  return toText(v, reporter);
}

// Looks a member up by exact, case-sensitive name. Objects other than Serial use the display
// table, so a new board object needs its own branch here.
SketchValue boardMember(BoardObjectId object, std::string_view name) {
  if (object == BoardObjectId::Serial) {
    for (const auto& [member, f] : SERIAL_MEMBERS) {
      if (member == name) return native(f);
    }
    // An unknown member is an undefined value rather than an error at this point.
    return SketchValue();
  }
  for (const auto& [member, f] : DISPLAY_MEMBERS) {
    if (member == name) return native(f);
  }
  return SketchValue();
}

// Puts a text into the draft at the cursor and then moves the cursor. A character cell is 6 by 8
// pixels times the text size: at size 2, "Hello" moves x by 60, while a line end sets x to 0 and
// moves y by 16.
void emitOledText(BoardState& board, std::string_view text, bool newline) {
  TextCursor& c = board.textCursor;
  const std::size_t kept = appendOledText(board.oledDraft, c.x, c.y, c.size, c.on, text);
  // The text is scanned for what shows and counted for the cursor; what shows is copied.
  board.work += textBytesWork(text.size()) * 2 + kept;
  if (newline) {
    c.x = 0;
    c.y += 8 * c.size;
    return;
  }
  // Counts characters rather than bytes, so a character of several bytes takes one cell.
  c.x += 6 * static_cast<double>(textLength(text)) * c.size;
}

namespace {

// The text a print call shows: a text argument as it is (no copy), anything else converted.
std::string_view printedText(const SketchValue& v, std::string& converted, StubReporter* reporter) {
  // The returned view points into the argument or into `converted`, so both must outlive its use.
  // That is why the caller declares its buffer outside the switch.
  if (v.isText()) return v.asText();
  converted = toText(v, reporter);
  return converted;
}

// What showing or clearing a frame costs: its pixels and its texts.
std::uint64_t frameWork(const OledFramebuffer& fb) {
  // The fixed part covers the pixels, and each stored text adds its own share, so a draft crowded
  // with texts costs more to show.
  std::uint64_t work = OLED_FRAME_WORK;
  for (const OledTextCommand& c : fb.textCommands) {
    work += OLED_TEXT_COMMAND_WORK + textBytesWork(c.text.size());
  }
  return work;
}

// Text sent to the serial monitor: each line feed ends a line (a carriage return before it is
// the board's line end and is dropped).
void serialWrite(BoardState& board, std::string_view text) {
  board.work += text.size();
  // The test is <= so that a text ending in a line feed makes one more pass, finds nothing and
  // appends an empty rest. With "ab" already buffered, "c\r\nd" logs "abc" and leaves "d" in the
  // buffer.
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) {
      board.serialLineBuffer += text.substr(at);
      break;
    }
    // A moved-from string has no guaranteed content, so it is cleared before it collects the next
    // line.
    std::string line = std::move(board.serialLineBuffer);
    board.serialLineBuffer.clear();
    // The buffer may hold up to twice the limit between calls, so the earlier part is trimmed here
    // before the line is finished.
    keepTail(line, TEXT_SIZE_LIMIT);
    line += text.substr(at, end - at);
    // Checked after joining, so a carriage return that came with an earlier print is dropped too.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    board.work += SERIAL_LINE_WORK;
    board.log(std::move(line));
    at = end + 1;
  }
  boundLineBuffer(board.serialLineBuffer);
}

// The board's generator (xorshift32): a fixed sequence from each seed.
std::uint32_t nextRandom(BoardState& board) {
  // The state must not be 0, because shifts and exclusive-ors of 0 give 0 and the sequence would
  // stay there. From state 1 the next value is 270369.
  std::uint32_t x = board.randomState;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  board.randomState = x;
  return x;
}

// A whole number from 0 up to, but not including, howBig after its fraction is cut. Limits below 1
// give 0 without advancing the generator.
double randomBelow(BoardState& board, double howBig) {
  howBig = std::trunc(howBig);
  // Written as a negated comparison so that NaN also returns here.
  if (!(howBig > 0)) return 0;
  // Keeps the conversion to 32 bits in range; an infinite limit ends up here as well.
  if (howBig > 4294967295.0) howBig = 4294967295.0;
  return static_cast<double>(nextRandom(board) % static_cast<std::uint32_t>(howBig));
}

// A character argument of isDigit and its kin: a one-character text, or a character code.
int characterCode(const SketchValue& v, StubReporter* reporter) {
  // Looks at the first byte alone, taken as unsigned so that bytes above 127 do not turn negative.
  // An empty text gives 0, which fails each of the character tests.
  if (v.isText()) return v.asText().empty() ? 0 : static_cast<unsigned char>(v.asText()[0]);
  const double n = toNumber(v, reporter);
  // The lowest 8 bits count: 321 gives 65, the code of 'A'.
  return std::isfinite(n) ? static_cast<int>(static_cast<std::int64_t>(n) & 0xFF) : 0;
}

// A point of the rotated display in the display's own pixels.
void rotatePoint(const BoardState& board, double& x, double& y) {
  const double w = OLED_WIDTH, h = OLED_HEIGHT;
  // Both inputs are saved first, because x is overwritten before y is computed from the old x.
  const double rx = x, ry = y;
  switch (board.rotation) {
    case 1:
      x = w - 1 - ry;
      y = rx;
      return;
    case 2:
      x = w - 1 - rx;
      y = h - 1 - ry;
      return;
    case 3:
      x = ry;
      y = h - 1 - rx;
      return;
    default:
      return;
  }
}

// A rectangle of the rotated display in the display's own pixels.
void rotateRect(const BoardState& board, double& x, double& y, double& w, double& h) {
  if (board.rotation == 0) return;
  // Works on the two inclusive corner pixels, hence the -1 here and the +1 below. At rotation 1, a
  // 10 by 4 rectangle at (0, 0) has the corners (0, 0) and (9, 3); they land at (OLED_WIDTH - 1,
  // 0) and (OLED_WIDTH - 4, 9), giving a 4 by 10 rectangle. A turn can swap which corner lies left
  // or above, so the smaller coordinates become the origin.
  double x0 = x, y0 = y, x1 = x + w - 1, y1 = y + h - 1;
  rotatePoint(board, x0, y0);
  rotatePoint(board, x1, y1);
  x = std::min(x0, x1);
  y = std::min(y0, y1);
  w = std::abs(x1 - x0) + 1;
  h = std::abs(y1 - y0) + 1;
}

// Makes a frame of its own for the screen, so later drawing in the draft does not alter what is
// shown. Inversion flips the pixels and the text flags in the copy; the source frame keeps its
// plain colours.
OledFramebufferPtr shownFrame(const OledFramebuffer& fb, bool inverted) {
  if (!inverted) return cloneOledFramebuffer(fb);
  OledFramebuffer flipped = fb;
  for (std::uint8_t& p : flipped.pixels) p = p ? 0 : 1;
  for (OledTextCommand& c : flipped.textCommands) c.on = !c.on;
  return std::make_shared<const OledFramebuffer>(std::move(flipped));
}

// The low 32 bits of a number, as a double. The fraction goes first, then fmod brings the value
// into a range that fits 64 bits and keeps its sign, so -1 becomes 4294967295 and 4294967296
// becomes 0. Infinities and NaN give 0.
double bitsOf(double n) {
  return static_cast<double>(static_cast<std::uint32_t>(
      static_cast<std::int64_t>(std::isfinite(n) ? std::fmod(std::trunc(n), 4294967296.0) : 0)));
}

}  // namespace

// Runs one call and returns its result, or an undefined value for functions that give none. `args`
// must hold `argc` values; cases that index it directly check argc first, while the others go
// through `arg`, which stands in for missing ones. Cases with several numbers convert them one
// after another into locals, which fixes the order in which conversions can reach the reporter.
SketchValue callBoardFunction(BoardFunction function, BoardState& board, const SketchValue* args,
                              std::uint32_t argc, StubReporter* reporter) {
  auto number = [&](std::uint32_t i) { return toNumber(arg(args, argc, i), reporter); };
  std::string converted;
  auto pin = [&]() {
    board.work += PIN_NAME_WORK;
    return toPinName(arg(args, argc, 0), reporter);
  };
  switch (function) {
    case BoardFunction::PinMode: {
      const std::string name = pin();
      const SketchValue& mode = arg(args, argc, 1);
      // Leaving output mode stops the pin from driving. Setting OUTPUT keeps a voltage written
      // earlier, so a digitalWrite placed before pinMode still counts.
      if (!(mode.isText() && mode.asText() == "OUTPUT")) board.pinDriveVolts.erase(name);
      if (mode.isText() && mode.asText() == "INPUT_PULLUP") {
        board.pullUpPins.insert(name);
      } else {
        board.pullUpPins.erase(name);
      }
      return SketchValue();
    }
    case BoardFunction::DigitalWrite: {
      const std::string name = pin();
      // Stores the level whatever the pin's mode is; any truthy value drives high.
      board.pinDriveVolts[name] = isTruthy(arg(args, argc, 1)) ? LOGIC_HIGH_VOLTS : 0;
      return SketchValue();
    }
    case BoardFunction::DigitalRead:
      return SketchValue::number(
          inputOf(board.pinInputVolts, pin()) >= DIGITAL_THRESHOLD_VOLTS ? 1 : 0);
    case BoardFunction::AnalogRead: {
      const double volts = inputOf(board.pinInputVolts, pin());
      // NaN is handed back as it is, before rounding and clamping.
      if (std::isnan(volts)) return SketchValue::number(volts);
      // Scales the voltage to counts: half of LOGIC_HIGH_VOLTS gives about half of
      // ANALOG_READ_MAX. Negative or too high voltages end at the limits below.
      const double counts = roundHalfUp((volts / LOGIC_HIGH_VOLTS) * ANALOG_READ_MAX);
      return SketchValue::number(std::clamp(counts, 0.0, ANALOG_READ_MAX));
    }
    case BoardFunction::AnalogWrite: {
      const std::string name = pin();
      double v = number(1);
      if (!std::isnan(v)) v = std::clamp(v, 0.0, ANALOG_WRITE_MAX);
      // The duty becomes a steady average voltage, not a switching signal: half of
      // ANALOG_WRITE_MAX drives the pin at half of LOGIC_HIGH_VOLTS.
      board.pinDriveVolts[name] = LOGIC_HIGH_VOLTS * (v / ANALOG_WRITE_MAX);
      return SketchValue();
    }
    case BoardFunction::PulseIn:
      // The pulse length is looked up ready-made, so the call does not wait; a pin without a pulse
      // gives 0.
      return SketchValue::number(inputOf(board.pulseInputs, pin()));
    case BoardFunction::Millis:
      // Whole milliseconds, as the board counts them.
      return SketchValue::number(std::floor(board.millisOverride));
    case BoardFunction::Micros:
      // Taken from the same clock as millis but with its fraction: at 1.2345 ms, millis gives 1
      // and micros gives 1234.
      return SketchValue::number(std::floor(board.millisOverride * 1000));
    case BoardFunction::Delay:
    case BoardFunction::DelayMicroseconds:
      // Reached only outside the bodies of setup and loop, where a delay cannot pause.
      if (!board.delayNoticeLogged) {
        // The flag keeps a delay called in a loop from building and looking up the notice text
        // again each time.
        board.delayNoticeLogged = true;
        board.notice(DELAY_NOTICE);
      }
      return SketchValue();
    case BoardFunction::SerialBegin:
      return SketchValue();
    case BoardFunction::SerialPrint: {
      if (argc >= 2) {
        serialWrite(board, formatPrinted(args[0], args[1], reporter));
        return SketchValue();
      }
      // A print without arguments shows the word "undefined", while println without arguments
      // writes just a line end.
      serialWrite(board, argc == 0 ? std::string_view("undefined")
                                   : printedText(args[0], converted, reporter));
      return SketchValue();
    }
    case BoardFunction::SerialPrintln: {
      const SketchValue& v = arg(args, argc, 0);
      if (argc >= 2) {
        converted = formatPrinted(v, args[1], reporter);
      } else if (!v.is(ValueKind::Undefined)) {
        // Copied into a string of its own because the line feed is appended next, and the view may
        // point at the sketch's text or at `converted` itself.
        converted = std::string(printedText(v, converted, reporter));
      }
      converted += '\n';
      serialWrite(board, converted);
      return SketchValue();
    }
    case BoardFunction::SerialWrite: {
      const SketchValue& v = arg(args, argc, 0);
      if (v.isText()) {
        serialWrite(board, v.asText());
        return SketchValue::number(static_cast<double>(v.asText().size()));
      }
      // A value that is not a text is sent as one raw byte, not as digits: 65 writes "A". The
      // result is the number of bytes written.
      serialWrite(board, std::string(1, static_cast<char>(characterCode(v, reporter))));
      return SketchValue::number(1);
    }
    case BoardFunction::SerialPrintf: {
      // The first argument is the format and the rest are its values. Without arguments the count
      // must stay 0, since argc - 1 would wrap around to a huge unsigned number.
      const std::string text =
          formatPrintf(toText(arg(args, argc, 0), reporter), argc > 0 ? args + 1 : args,
                       argc > 0 ? argc - 1 : 0, reporter);
      serialWrite(board, text);
      return SketchValue::number(static_cast<double>(text.size()));
    }
    case BoardFunction::SerialAvailable:
      return SketchValue::number(static_cast<double>(board.serialInput.size()));
    case BoardFunction::SerialRead:
    case BoardFunction::SerialPeek: {
      // A character is a one-character text, as 'a' is; -1 when nothing waits.
      if (board.serialInput.empty()) return SketchValue::number(-1);
      // Takes one byte. Read removes it from the waiting input, while peek leaves it for the next
      // call.
      std::string c(1, board.serialInput[0]);
      if (function == BoardFunction::SerialRead) board.serialInput.erase(0, 1);
      return SketchValue::text(std::move(c));
    }
    case BoardFunction::SerialReadString: {
      std::string text = std::move(board.serialInput);
      // After the move the input must be emptied explicitly, so that the text is not read twice.
      board.serialInput.clear();
      board.work += text.size();
      return SketchValue::text(std::move(text));
    }
    case BoardFunction::SerialReadStringUntil: {
      const int end = characterCode(arg(args, argc, 0), reporter);
      const std::size_t at = board.serialInput.find(static_cast<char>(end));
      // The end character is removed from the input but not returned: "12,34" read until ',' gives
      // "12" and leaves "34". When it does not occur, the whole input is taken.
      std::string text = board.serialInput.substr(0, at);
      board.serialInput.erase(0, at == std::string::npos ? std::string::npos : at + 1);
      board.work += text.size();
      return SketchValue::text(std::move(text));
    }
    case BoardFunction::SerialParseInt:
    case BoardFunction::SerialParseFloat: {
      // Skips what cannot start a number, then reads one; 0 when the input holds none.
      std::string& in = board.serialInput;
      // Decides whether '.' belongs to a number. From "x=-12.5;" parseFloat gives -12.5 and leaves
      // ";", while parseInt gives -12 and leaves ".5;".
      const bool fraction = function == BoardFunction::SerialParseFloat;
      std::size_t i = 0;
      auto digitAt = [&](std::size_t k) { return k < in.size() && in[k] >= '0' && in[k] <= '9'; };
      // A '-' or '.' counts as a start when a digit follows it directly; a lone one is skipped
      // like any other character.
      while (i < in.size() && !digitAt(i) && !(in[i] == '-' && digitAt(i + 1)) &&
             !(fraction && in[i] == '.' && digitAt(i + 1))) {
        ++i;
      }
      std::size_t end = i;
      if (end < in.size() && in[end] == '-') ++end;
      while (digitAt(end) || (fraction && end < in.size() && in[end] == '.')) ++end;
      const std::string number = in.substr(i, end - i);
      // The skipped characters go together with the number, so the next parse continues after it.
      // Input without a number is used up entirely.
      in.erase(0, end);
      board.work += end;
      if (number.empty()) return SketchValue::number(0);
      const double value = classicStrtod(number.c_str(), nullptr);
      return SketchValue::number(fraction ? value : std::trunc(value));
    }
    case BoardFunction::SerialIgnored:
    case BoardFunction::DisplayIgnored:
      return SketchValue();
    case BoardFunction::Map: {
      // The board's whole-number formula: (x - inMin) * (outMax - outMin) / (inMax - inMin)
      // + outMin, dividing toward zero; an empty input range gives -1, as on the board.
      const double x = std::trunc(number(0)), inMin = std::trunc(number(1)),
                   inMax = std::trunc(number(2)), outMin = std::trunc(number(3)),
                   outMax = std::trunc(number(4));
      const double run = inMax - inMin;
      if (run == 0) return SketchValue::number(-1);
      // The product comes before the division to keep precision: map(512, 0, 1023, 0, 255) is
      // 130560 / 1023 = 127.6, cut to 127. Values outside the input range are not clamped and
      // continue on the same line.
      const double value = std::trunc((x - inMin) * (outMax - outMin) / run) + outMin;
      return SketchValue::number(value);
    }
    case BoardFunction::Constrain: {
      const double x = number(0), low = number(1), high = number(2);
      // The low limit is tested first, so with swapped limits constrain(5, 10, 3) gives 10. NaN
      // fails both tests and passes through.
      return SketchValue::number(x < low ? low : x > high ? high : x);
    }
    case BoardFunction::Min: {
      const double a = number(0), b = number(1);
      // Ties, and comparisons with NaN, give the first argument.
      return SketchValue::number(b < a ? b : a);
    }
    case BoardFunction::Max: {
      const double a = number(0), b = number(1);
      return SketchValue::number(b > a ? b : a);
    }
    case BoardFunction::Abs:
      return SketchValue::number(std::fabs(number(0)));
    case BoardFunction::Sq: {
      const double x = number(0);
      return SketchValue::number(x * x);
    }
    case BoardFunction::Sqrt:
      return SketchValue::number(std::sqrt(number(0)));
    case BoardFunction::Pow: {
      const double base = number(0), exponent = number(1);
      return SketchValue::number(std::pow(base, exponent));
    }
    case BoardFunction::Sin:
      return SketchValue::number(std::sin(number(0)));
    case BoardFunction::Cos:
      return SketchValue::number(std::cos(number(0)));
    case BoardFunction::Tan:
      return SketchValue::number(std::tan(number(0)));
    case BoardFunction::Floor:
      return SketchValue::number(std::floor(number(0)));
    case BoardFunction::Ceil:
      return SketchValue::number(std::ceil(number(0)));
    case BoardFunction::Round:
      return SketchValue::number(std::round(number(0)));
    case BoardFunction::Random: {
      if (argc >= 2) {
        const double low = std::trunc(number(0)), high = std::trunc(number(1));
        // An empty or reversed range returns its low end without drawing a number, so the sequence
        // does not advance.
        if (!(low < high)) return SketchValue::number(low);
        // The upper end is excluded: random(5, 8) adds 0, 1 or 2 to 5.
        return SketchValue::number(low + randomBelow(board, high - low));
      }
      return SketchValue::number(randomBelow(board, number(0)));
    }
    case BoardFunction::RandomSeed: {
      const auto seed = static_cast<std::uint32_t>(bitsOf(number(0)));
      // A zero state would make the generator return 0 forever. Seeds whose low 32 bits are 0,
      // such as 4294967296, are skipped for the same reason.
      if (seed != 0) board.randomState = seed;  // as on the board, a seed of 0 changes nothing
      return SketchValue();
    }
    case BoardFunction::BitRead: {
      const auto x = static_cast<std::uint32_t>(bitsOf(number(0)));
      const double n = number(1);
      // Shifting a 32-bit value by 32 or more is undefined in C++, so such positions give 0, and
      // so does NaN, which fails the comparison. Bit 2 of 5 (binary 101) is 1.
      if (!(n >= 0 && n < 32)) return SketchValue::number(0);
      return SketchValue::number((x >> static_cast<unsigned>(n)) & 1u);
    }
    case BoardFunction::BitSet:
    case BoardFunction::BitClear:
    case BoardFunction::BitWrite: {
      const auto x = static_cast<std::uint32_t>(bitsOf(number(0)));
      const double n = number(1);
      // A position outside the 32 bits changes nothing, yet the value still comes back in unsigned
      // form, so -1 returns as 4294967295.
      if (!(n >= 0 && n < 32)) return SketchValue::number(x);
      const std::uint32_t mask = 1u << static_cast<unsigned>(n);
      const bool set = function == BoardFunction::BitSet ||
                       (function == BoardFunction::BitWrite && isTruthy(arg(args, argc, 2)));
      // The changed number is the result; nothing is written to the arguments here. bitWrite(5, 1,
      // 1) gives 7 and bitClear(5, 0) gives 4.
      return SketchValue::number(set ? (x | mask) : (x & ~mask));
    }
    case BoardFunction::Bit: {
      const double n = number(0);
      // The same position check as in bitRead; bit(3) gives 8.
      if (!(n >= 0 && n < 32)) return SketchValue::number(0);
      return SketchValue::number(1u << static_cast<unsigned>(n));
    }
    case BoardFunction::LowByte:
      return SketchValue::number(static_cast<std::uint32_t>(bitsOf(number(0))) & 0xFFu);
    case BoardFunction::HighByte:
      // The second-lowest byte: 4660 (0x1234) gives 18 here and 52 from lowByte.
      return SketchValue::number((static_cast<std::uint32_t>(bitsOf(number(0))) >> 8) & 0xFFu);
    case BoardFunction::IsDigit:
    case BoardFunction::IsAlpha:
    case BoardFunction::IsAlphaNumeric:
    case BoardFunction::IsSpace:
    case BoardFunction::IsUpperCase:
    case BoardFunction::IsLowerCase:
    case BoardFunction::IsPunct:
    case BoardFunction::IsHexadecimalDigit:
    case BoardFunction::IsPrintable: {
      // The tests share one conversion, then the inner switch picks the range. They use fixed
      // ASCII ranges, so the locale has no influence and codes from 128 up fail them all.
      const int c = characterCode(arg(args, argc, 0), reporter);
      bool holds = false;
      switch (function) {
        case BoardFunction::IsDigit:
          holds = c >= '0' && c <= '9';
          break;
        case BoardFunction::IsAlpha:
          holds = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
          break;
        case BoardFunction::IsAlphaNumeric:
          holds = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
          break;
        case BoardFunction::IsSpace:
          // The range from tab to carriage return also covers line feed, vertical tab and form
          // feed.
          holds = c == ' ' || (c >= '\t' && c <= '\r');
          break;
        case BoardFunction::IsUpperCase:
          holds = c >= 'A' && c <= 'Z';
          break;
        case BoardFunction::IsLowerCase:
          holds = c >= 'a' && c <= 'z';
          break;
        case BoardFunction::IsPunct:
          holds = c > ' ' && c < 0x7F &&
                  !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
          break;
        case BoardFunction::IsHexadecimalDigit:
          holds = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
          break;
        // Stands for isPrintable, the one function of this group without a case of its own; a
        // function added to the group needs its own case above.
        default:
          holds = c >= ' ' && c < 0x7F;
          break;
      }
      return SketchValue::boolean(holds);
    }
    case BoardFunction::FlashText:
      // The wrapper has no effect on the value, so F("text") prints exactly as "text" does.
      return arg(args, argc, 0);
    case BoardFunction::StringOf: {
      // Must come first, because args[0] does not exist in a call without arguments.
      if (argc == 0) return SketchValue::text("");
      const std::string text =
          argc >= 2 ? formatPrinted(args[0], args[1], reporter) : toText(args[0], reporter);
      board.work += text.size();
      return SketchValue::text(text);
    }
    case BoardFunction::DisplayBegin:
      // Succeeds for any arguments, so a sketch's branch for a failed display start is not taken.
      return SketchValue::boolean(true);
    case BoardFunction::DisplayClear:
      // Counted before clearing, while the draft still holds the texts that are part of the cost.
      // The visible frame stays until the sketch calls display.
      board.work += frameWork(board.oledDraft);
      clearOledFramebuffer(board.oledDraft);
      // Position, text size and colour return to their defaults; rotation and inversion are kept.
      board.textCursor = TextCursor{};
      return SketchValue();
    case BoardFunction::DisplayShow:
      board.work += frameWork(board.oledDraft);
      // The draft is copied, not emptied, so later drawing adds to the same picture until it is
      // cleared.
      board.oledCommitted = shownFrame(board.oledDraft, board.inverted);
      return SketchValue();
    case BoardFunction::DisplaySetCursor:
      board.textCursor.x = number(0);
      board.textCursor.y = number(1);
      return SketchValue();
    case BoardFunction::DisplaySetTextSize:
      board.textCursor.size = number(0);
      return SketchValue();
    case BoardFunction::DisplaySetTextColor:
      board.textCursor.on = litColour(arg(args, argc, 0));
      return SketchValue();
    case BoardFunction::DisplayPrint:
      if (argc >= 2) {
        emitOledText(board, formatPrinted(args[0], args[1], reporter), false);
        return SketchValue();
      }
      emitOledText(
          board,
          argc == 0 ? std::string_view("undefined") : printedText(args[0], converted, reporter),
          false);
      return SketchValue();
    case BoardFunction::DisplayPrintln: {
      const SketchValue& v = arg(args, argc, 0);
      emitOledText(
          board,
          v.is(ValueKind::Undefined) ? std::string_view() : printedText(v, converted, reporter),
          true);
      return SketchValue();
    }
    case BoardFunction::DisplayDrawPixel: {
      double x = number(0), y = number(1);
      rotatePoint(board, x, y);
      setOledPixel(board.oledDraft, x, y, litColour(arg(args, argc, 2)));
      board.work += 1;
      return SketchValue();
    }
    case BoardFunction::DisplayDrawLine: {
      double x0 = number(0), y0 = number(1), x1 = number(2), y1 = number(3);
      rotatePoint(board, x0, y0);
      rotatePoint(board, x1, y1);
      board.work += drawOledLine(board.oledDraft, x0, y0, x1, y1, litColour(arg(args, argc, 4)));
      return SketchValue();
    }
    case BoardFunction::DisplayDrawRect:
    case BoardFunction::DisplayFillRect: {
      double x = number(0), y = number(1), w = number(2), h = number(3);
      // Turned into panel pixels before drawing, so the shape helpers need no knowledge of the
      // rotation.
      rotateRect(board, x, y, w, h);
      const bool lit = litColour(arg(args, argc, 4));
      if (function == BoardFunction::DisplayDrawRect) {
        board.work += drawOledRect(board.oledDraft, x, y, w, h, lit);
      } else {
        board.work += fillOledRect(board.oledDraft, x, y, w, h, lit);
      }
      return SketchValue();
    }
    case BoardFunction::DisplayDrawCircle:
    case BoardFunction::DisplayFillCircle: {
      double x = number(0), y = number(1);
      const double r = number(2);
      // Turning the centre is enough, as quarter turns leave a circle and its radius unchanged.
      rotatePoint(board, x, y);
      const bool lit = litColour(arg(args, argc, 3));
      board.work += function == BoardFunction::DisplayDrawCircle
                        ? drawOledCircle(board.oledDraft, x, y, r, lit)
                        : fillOledCircle(board.oledDraft, x, y, r, lit);
      return SketchValue();
    }
    case BoardFunction::DisplayDrawTriangle:
    case BoardFunction::DisplayFillTriangle: {
      double p[6];
      // Six numbers form three x and y pairs, which are turned pair by pair; the colour follows as
      // the seventh argument.
      for (std::uint32_t i = 0; i < 6; ++i) p[i] = number(i);
      for (int i = 0; i < 6; i += 2) rotatePoint(board, p[i], p[i + 1]);
      const bool lit = litColour(arg(args, argc, 6));
      board.work +=
          function == BoardFunction::DisplayDrawTriangle
              ? drawOledTriangle(board.oledDraft, p[0], p[1], p[2], p[3], p[4], p[5], lit)
              : fillOledTriangle(board.oledDraft, p[0], p[1], p[2], p[3], p[4], p[5], lit);
      return SketchValue();
    }
    case BoardFunction::DisplayDrawRoundRect:
    case BoardFunction::DisplayFillRoundRect: {
      double x = number(0), y = number(1), w = number(2), h = number(3);
      const double r = number(4);
      rotateRect(board, x, y, w, h);
      const bool lit = litColour(arg(args, argc, 5));
      board.work += function == BoardFunction::DisplayDrawRoundRect
                        ? drawOledRoundRect(board.oledDraft, x, y, w, h, r, lit)
                        : fillOledRoundRect(board.oledDraft, x, y, w, h, r, lit);
      return SketchValue();
    }
    case BoardFunction::DisplayDrawFastHLine:
    case BoardFunction::DisplayDrawFastVLine: {
      double x0 = number(0), y0 = number(1);
      const double length = number(2);
      // The end point is inclusive: a horizontal line from x = 10 with length 5 ends at 14. It is
      // set up before rotation, so a horizontal line can become a vertical one on the panel.
      double x1 = x0, y1 = y0;
      (function == BoardFunction::DisplayDrawFastHLine ? x1 : y1) += length - 1;
      rotatePoint(board, x0, y0);
      rotatePoint(board, x1, y1);
      // Lengths below 1 and NaN draw nothing and add no work.
      if (!(length >= 1)) return SketchValue();
      board.work += drawOledLine(board.oledDraft, x0, y0, x1, y1, litColour(arg(args, argc, 3)));
      return SketchValue();
    }
    case BoardFunction::DisplayWidth:
      // At rotations 1 and 3 the panel stands on its side, so width and height trade places.
      return SketchValue::number(board.rotation % 2 == 0 ? OLED_WIDTH : OLED_HEIGHT);
    case BoardFunction::DisplayHeight:
      return SketchValue::number(board.rotation % 2 == 0 ? OLED_HEIGHT : OLED_WIDTH);
    case BoardFunction::DisplaySetRotation: {
      const double r = number(0);
      // Keeps the lowest two bits, so 5 means 1 and -1 means 3. Values that are not finite reset
      // it to 0.
      board.rotation = std::isfinite(r) ? static_cast<int>(static_cast<std::int64_t>(r) & 3) : 0;
      return SketchValue();
    }
    case BoardFunction::DisplayInvert: {
      const bool invert = isTruthy(arg(args, argc, 0));
      // Without this check a second invertDisplay(true) would flip the picture back.
      if (invert != board.inverted) {
        // The panel inverts what it shows at once, without a new frame.
        board.inverted = invert;
        OledFramebuffer shown = *board.oledCommitted;
        // The committed frame already carries the former setting, so one flip is right both for
        // switching on and for switching off; passing the new setting would fail to undo an
        // inversion.
        board.oledCommitted = shownFrame(shown, true);
        board.work += OLED_FRAME_WORK;
      }
      return SketchValue();
    }
    case BoardFunction::DisplayFillScreen:
      // Covers the panel in its own pixels, so no rotation is applied. It does not move the text
      // cursor, unlike clearDisplay.
      board.work += fillOledRect(board.oledDraft, 0, 0, OLED_WIDTH, OLED_HEIGHT,
                                 litColour(arg(args, argc, 0)));
      return SketchValue();
  }
  // Reached when the number matches no case above; the call then has no effect.
  return SketchValue();
}

}  // namespace sparkbench
