#include "lib/runtime/boardApi.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "lib/base/prefixed.hpp"
#include "lib/base/rounding.hpp"
#include "lib/runtime/vm.hpp"

namespace sparkbench {

namespace {

constexpr std::pair<std::string_view, BoardFunction> SERIAL_MEMBERS[] = {
    {"begin", BoardFunction::SerialBegin},
    {"print", BoardFunction::SerialPrint},
    {"println", BoardFunction::SerialPrintln},
};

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
};

constexpr const char* DELAY_NOTICE =
    "[sim] delay() inside a helper function does not pause \u2014 only setup()/loop() bodies do.";

SketchValue native(BoardFunction f) {
  return SketchValue::native(static_cast<std::uint32_t>(f));
}

// The argument at `i`, or no value when the call passed fewer.
const SketchValue& arg(const SketchValue* args, std::uint32_t argc, std::uint32_t i) {
  static const SketchValue missing;
  return i < argc ? args[i] : missing;
}

double inputOf(const PinValueMap& map, const std::string& pin) {
  auto it = map.find(pin);
  return it == map.end() ? 0 : it->second;
}

// Drawing colour: dark only for the number 0.
bool litColour(const SketchValue& c) {
  return !(c.isNumber() && c.asNumber() == 0);
}

// Keeps at most `limit` bytes of the buffer's end, cut at a character boundary.
void keepTail(std::string& buffer, std::size_t limit) {
  if (buffer.size() <= limit) return;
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

void BoardState::log(std::string line) {
  serialLog.push_back(std::move(line));
  while (serialLog.size() > SERIAL_LOG_LIMIT) serialLog.pop_front();
}

void BoardState::notice(const std::string& line) {
  if (noticesLogged.insert(line).second) log(line);
}

BoardNames buildApiObject() {
  BoardNames names;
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

std::string toPinName(const SketchValue& v, StubReporter* reporter) {
  if (v.isNumber()) return prefixed("D", numberToText(v.asNumber()));
  return toText(v, reporter);
}

SketchValue boardMember(BoardObjectId object, std::string_view name) {
  if (object == BoardObjectId::Serial) {
    for (const auto& [member, f] : SERIAL_MEMBERS) {
      if (member == name) return native(f);
    }
    return SketchValue();
  }
  for (const auto& [member, f] : DISPLAY_MEMBERS) {
    if (member == name) return native(f);
  }
  return SketchValue();
}

void emitOledText(BoardState& board, std::string_view text, bool newline) {
  TextCursor& c = board.textCursor;
  const std::size_t kept = appendOledText(board.oledDraft, c.x, c.y, c.size, c.on, text);
  board.work += text.size() + kept;
  if (newline) {
    c.x = 0;
    c.y += 8 * c.size;
    return;
  }
  c.x += 6 * static_cast<double>(textLength(text)) * c.size;
}

namespace {

// The text a print call shows: a text argument as it is (no copy), anything else converted.
std::string_view printedText(const SketchValue& v, std::string& converted, StubReporter* reporter) {
  if (v.isText()) return v.asText();
  converted = toText(v, reporter);
  return converted;
}

// What showing or clearing a frame costs: its pixels and its texts.
std::uint64_t frameWork(const OledFramebuffer& fb) {
  std::uint64_t work = OLED_FRAME_WORK;
  for (const OledTextCommand& c : fb.textCommands) work += OLED_TEXT_COMMAND_WORK + c.text.size();
  return work;
}

}  // namespace

SketchValue callBoardFunction(BoardFunction function, BoardState& board, const SketchValue* args,
                              std::uint32_t argc, StubReporter* reporter) {
  auto number = [&](std::uint32_t i) { return toNumber(arg(args, argc, i), reporter); };
  std::string converted;
  auto pin = [&]() { return toPinName(arg(args, argc, 0), reporter); };
  switch (function) {
    case BoardFunction::PinMode: {
      const std::string name = pin();
      const SketchValue& mode = arg(args, argc, 1);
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
      board.pinDriveVolts[name] = isTruthy(arg(args, argc, 1)) ? LOGIC_HIGH_VOLTS : 0;
      return SketchValue();
    }
    case BoardFunction::DigitalRead:
      return SketchValue::number(
          inputOf(board.pinInputVolts, pin()) >= DIGITAL_THRESHOLD_VOLTS ? 1 : 0);
    case BoardFunction::AnalogRead: {
      const double volts = inputOf(board.pinInputVolts, pin());
      if (std::isnan(volts)) return SketchValue::number(volts);
      const double counts = roundHalfUp((volts / LOGIC_HIGH_VOLTS) * ANALOG_READ_MAX);
      return SketchValue::number(std::clamp(counts, 0.0, ANALOG_READ_MAX));
    }
    case BoardFunction::AnalogWrite: {
      const std::string name = pin();
      double v = number(1);
      if (!std::isnan(v)) v = std::clamp(v, 0.0, ANALOG_WRITE_MAX);
      board.pinDriveVolts[name] = LOGIC_HIGH_VOLTS * (v / ANALOG_WRITE_MAX);
      return SketchValue();
    }
    case BoardFunction::PulseIn:
      return SketchValue::number(inputOf(board.pulseInputs, pin()));
    case BoardFunction::Millis:
      return SketchValue::number(board.millisOverride);
    case BoardFunction::Delay:
    case BoardFunction::DelayMicroseconds:
      // Reached only outside the bodies of setup and loop, where a delay cannot pause.
      if (!board.delayNoticeLogged) {
        board.delayNoticeLogged = true;
        board.notice(DELAY_NOTICE);
      }
      return SketchValue();
    case BoardFunction::SerialBegin:
      return SketchValue();
    case BoardFunction::SerialPrint: {
      const std::string_view text =
          argc == 0 ? std::string_view("undefined") : printedText(args[0], converted, reporter);
      board.serialLineBuffer += text;
      board.work += text.size();
      boundLineBuffer(board.serialLineBuffer);
      return SketchValue();
    }
    case BoardFunction::SerialPrintln: {
      std::string line = std::move(board.serialLineBuffer);
      board.serialLineBuffer.clear();
      keepTail(line, TEXT_SIZE_LIMIT);
      const SketchValue& v = arg(args, argc, 0);
      if (!v.is(ValueKind::Undefined)) line += printedText(v, converted, reporter);
      board.work += line.size();
      board.log(std::move(line));
      return SketchValue();
    }
    case BoardFunction::DisplayBegin:
      return SketchValue::boolean(true);
    case BoardFunction::DisplayClear:
      board.work += frameWork(board.oledDraft);
      clearOledFramebuffer(board.oledDraft);
      board.textCursor = TextCursor{};
      return SketchValue();
    case BoardFunction::DisplayShow:
      board.work += frameWork(board.oledDraft);
      board.oledCommitted = cloneOledFramebuffer(board.oledDraft);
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
      const double x = number(0), y = number(1);
      setOledPixel(board.oledDraft, x, y, litColour(arg(args, argc, 2)));
      board.work += 1;
      return SketchValue();
    }
    case BoardFunction::DisplayDrawLine: {
      const double x0 = number(0), y0 = number(1), x1 = number(2), y1 = number(3);
      board.work += drawOledLine(board.oledDraft, x0, y0, x1, y1, litColour(arg(args, argc, 4)));
      return SketchValue();
    }
    case BoardFunction::DisplayDrawRect:
    case BoardFunction::DisplayFillRect: {
      const double x = number(0), y = number(1), w = number(2), h = number(3);
      const bool lit = litColour(arg(args, argc, 4));
      if (function == BoardFunction::DisplayDrawRect) {
        board.work += drawOledRect(board.oledDraft, x, y, w, h, lit);
      } else {
        board.work += fillOledRect(board.oledDraft, x, y, w, h, lit);
      }
      return SketchValue();
    }
    case BoardFunction::DisplayDrawCircle: {
      const double x = number(0), y = number(1), r = number(2);
      board.work += drawOledCircle(board.oledDraft, x, y, r, litColour(arg(args, argc, 3)));
      return SketchValue();
    }
    case BoardFunction::DisplayFillScreen:
      board.work += fillOledRect(board.oledDraft, 0, 0, OLED_WIDTH, OLED_HEIGHT,
                                 litColour(arg(args, argc, 0)));
      return SketchValue();
  }
  return SketchValue();
}

}  // namespace sparkbench
