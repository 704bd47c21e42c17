#include "lib/records/jsonStream.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <streambuf>
#include <string_view>
#include <utility>

#include "lib/base/utf8.hpp"

namespace sparkbench {
namespace {

constexpr std::size_t MAX_DEPTH = 512;  // as parseJson allows
constexpr const char* TOO_DEEP = "JSON nested too deeply";

// Where the reader is in the text: bytes handed to the parser, the line and column of the next
// one, and what stopped the text early. Shared by the iterator's copies.
struct TextCursor {
  std::streambuf* source = nullptr;
  std::size_t delivered = 0;
  // Line and column of the bytes at delivered - 2, delivered - 1 and delivered: the parser
  // reports an error at most one byte behind what it has read.
  std::array<std::pair<std::size_t, std::size_t>, 3> positions{{{1, 1}, {1, 1}, {1, 1}}};
  bool atEnd = false;
  bool sawContent = false;  // a byte other than JSON's white space
  bool badUtf8 = false;
  bool sawNul = false;
  std::string sequence;  // the bytes so far of a multi-byte UTF-8 character
  std::size_t sequenceLength = 0;
  // Line and column of the next byte taken from the source, of the character being read, and
  // of the first one that is not UTF-8.
  std::pair<std::size_t, std::size_t> nextAt{1, 1};
  std::pair<std::size_t, std::size_t> sequenceAt{1, 1};
  std::pair<std::size_t, std::size_t> badAt{1, 1};
  int peeked = std::char_traits<char>::eof();
  bool hasPeeked = false;
  // Brackets outside strings over every byte read, as the whole-text reader counts them before
  // it parses: text nested too deeply is named so even where a syntax fault comes first.
  bool inString = false;
  bool escaped = false;
  std::size_t depth = 0;
  std::size_t deepest = 0;

  // The next byte as the parser may see it, or eof at the end or at a byte that is not
  // allowed here.
  int peek() {
    if (hasPeeked) return peeked;
    hasPeeked = true;
    peeked = std::char_traits<char>::eof();
    if (atEnd || badUtf8 || sawNul) return peeked;
    const int next = take();
    if (next != std::char_traits<char>::eof()) peeked = next;
    return peeked;
  }

  // The next byte of the source once it is checked; eof at the end or at a byte that is not
  // allowed.
  int take() {
    const int next = source->sbumpc();
    if (next == std::char_traits<char>::eof()) {
      atEnd = true;
      if (!sequence.empty()) {
        badUtf8 = true;
        badAt = sequenceAt;
      }
      return next;
    }
    countBrackets(static_cast<char>(next));
    const auto at = nextAt;
    nextAt = next == '\n' ? std::pair<std::size_t, std::size_t>{at.first + 1, 1}
                          : std::pair<std::size_t, std::size_t>{at.first, at.second + 1};
    return accept(static_cast<unsigned char>(next), at) ? next : std::char_traits<char>::eof();
  }

  // After the parser stopped at a fault: the rest of the text is still checked for what the
  // whole-text reader finds first (bytes that are not UTF-8, then a NUL byte), so both name
  // the same fault.
  void drain() {
    while (!atEnd && !badUtf8) take();
  }

  void countBrackets(char c) {
    if (escaped) {
      escaped = false;
    } else if (inString) {
      if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }

  bool accept(unsigned char byte, std::pair<std::size_t, std::size_t> at) {
    // The parser takes a NUL byte for the end of the text and would accept whatever follows;
    // JSON text never holds one (a string writes it as \u0000). Inside a character it is a
    // broken character, as the whole-text reader finds.
    if (byte == 0 && sequence.empty()) {
      sawNul = true;
      return false;
    }
    if (sequence.empty()) {
      if (byte < 0x80) {
        if (byte != ' ' && byte != '\t' && byte != '\r' && byte != '\n') sawContent = true;
        return true;
      }
      sequenceLength = byte >= 0xC2 && byte <= 0xDF   ? 2
                       : byte >= 0xE0 && byte <= 0xEF ? 3
                       : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                      : 0;
      if (sequenceLength == 0) {
        badUtf8 = true;
        badAt = at;
        return false;
      }
      sawContent = true;
      sequence.assign(1, static_cast<char>(byte));
      sequenceAt = at;
      return true;
    }
    sequence += static_cast<char>(byte);
    if ((byte & 0xC0) != 0x80 ||
        (sequence.size() == sequenceLength && utf8SequenceLength(sequence, 0) != sequenceLength)) {
      badUtf8 = true;
      badAt = sequenceAt;  // the character that is broken, not the byte that showed it
      return false;
    }
    if (sequence.size() == sequenceLength) sequence.clear();
    return true;
  }

  void advance() {
    const int byte = peek();
    hasPeeked = false;
    if (byte == std::char_traits<char>::eof()) return;
    positions[0] = positions[1];
    positions[1] = positions[2];
    ++delivered;
    positions[2] = byte == '\n' ? std::pair<std::size_t, std::size_t>{positions[1].first + 1, 1}
                                : std::pair<std::size_t, std::size_t>{positions[1].first,
                                                                      positions[1].second + 1};
  }

  // Line and column of the byte at `at`, counted from 0.
  std::pair<std::size_t, std::size_t> position(std::size_t at) const {
    const std::size_t behind = delivered >= at ? delivered - at : 0;
    return positions[behind >= 2 ? 0 : 2 - behind];
  }
};

// The bytes of a stream as the parser reads them, one at a time; the end iterator compares
// equal once the cursor has nothing more to give.
class TextIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  TextIterator() = default;
  explicit TextIterator(TextCursor& cursor) : cursor_(&cursor) {}

  char operator*() const { return static_cast<char>(cursor_->peek()); }
  TextIterator& operator++() {
    cursor_->advance();
    return *this;
  }
  TextIterator operator++(int) {
    TextIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TextIterator& other) const { return ended() == other.ended(); }

 private:
  bool ended() const { return !cursor_ || cursor_->peek() == std::char_traits<char>::eof(); }
  TextCursor* cursor_ = nullptr;
};

// Builds the value from the parser's events, keeping the path to the open containers so that
// each array's bound is known when it opens and checked at each entry, and the entries of an
// array that is taken go to its taker one by one as each is complete.
class Builder {
 public:
  Builder(const JsonListLimits& limits, const JsonEntryTakers& takers)
      : limits_(limits), takers_(takers) {}

  Json root;
  std::optional<std::string> refusal;

  bool null() { return add(Json(nullptr)); }
  bool boolean(bool value) { return add(Json(value)); }
  bool number_integer(Json::number_integer_t value) { return add(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return add(Json(value)); }
  bool number_float(Json::number_float_t value, const Json::string_t&) { return add(Json(value)); }
  bool string(Json::string_t& value) { return add(Json(std::move(value))); }
  bool binary(Json::binary_t& value) { return add(Json(std::move(value))); }
  bool key(Json::string_t& name) {
    key_ = std::move(name);
    return true;
  }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t at, const std::string&, const nlohmann::detail::exception& error) {
    errorAt = at;
    errorId = error.id;
    return false;
  }

  std::size_t errorAt = 0;
  int errorId = 0;

 private:
  struct Frame {
    Json* value;
    JsonPathStep step;  // how the container is reached from its parent
    std::size_t entries = 0;
    std::optional<JsonListLimit> limit;
    JsonEntryTaker taker;  // set when the entries are handed over instead of kept
  };

  // Where the next value goes, or null after refusing it.
  Json* slot() {
    if (frames_.empty()) return &root;
    Frame& top = frames_.back();
    if (top.value->is_object()) return &(*top.value)[key_];
    if (top.limit && top.entries >= top.limit->most) {
      refusal = top.limit->name + ": more than " + std::to_string(top.limit->most) + " entries";
      return nullptr;
    }
    ++top.entries;
    if (top.taker) {
      entry_ = Json();
      return &entry_;
    }
    top.value->push_back(nullptr);
    return &top.value->back();
  }

  // After a value is complete: when it is an entry of a taken array, it goes to the taker.
  void handOver() {
    if (!frames_.empty() && frames_.back().taker) frames_.back().taker(std::move(entry_));
  }

  JsonPathStep nextStep() const {
    if (frames_.empty()) return {};
    const Frame& top = frames_.back();
    if (top.value->is_object()) return {key_, std::nullopt};
    return {"", top.entries};
  }

  bool add(Json value) {
    Json* target = slot();
    if (!target) return false;
    *target = std::move(value);
    handOver();
    return true;
  }

  bool open(Json empty) {
    if (frames_.size() >= MAX_DEPTH) {
      refusal = TOO_DEEP;
      return false;
    }
    const bool array = empty.is_array();
    JsonPathStep step = nextStep();
    Json* target = slot();
    if (!target) return false;
    *target = std::move(empty);
    Frame frame{target, std::move(step), 0, std::nullopt, {}};
    frames_.push_back(std::move(frame));
    if (array && (limits_ || takers_)) {
      path_.clear();
      for (std::size_t i = 1; i < frames_.size(); ++i) path_.push_back(frames_[i].step);
      if (limits_) frames_.back().limit = limits_(path_);
      // An entry being built for a taker is built whole.
      if (takers_ && taking_ == 0) {
        frames_.back().taker = takers_(path_);
        if (frames_.back().taker) ++taking_;
      }
    }
    return true;
  }

  bool close() {
    // Lists and objects grow by doubling; a large file's many small objects would otherwise
    // keep up to twice the room they need.
    Json& done = *frames_.back().value;
    if (done.is_object()) {
      done.get_ref<Json::object_t&>().shrink_to_fit();
    } else {
      done.get_ref<Json::array_t&>().shrink_to_fit();
    }
    if (frames_.back().taker) --taking_;
    frames_.pop_back();
    handOver();
    return true;
  }

  const JsonListLimits& limits_;
  const JsonEntryTakers& takers_;
  std::vector<Frame> frames_;
  Json entry_;  // the entry of a taken array being read
  int taking_ = 0;
  std::string key_;
  JsonPath path_;
};

}  // namespace

ReadResult<Json> parseJsonStream(std::istream& in, const JsonListLimits& limits,
                                 const JsonEntryTakers& takers) {
  using Result = ReadResult<Json>;
  std::streambuf* source = in.rdbuf();
  if (!source) return Result::failure("cannot read");
  TextCursor cursor;
  cursor.source = source;
  Builder builder(limits, takers);
  bool parsed = false;
  try {
    parsed = Json::sax_parse(TextIterator(cursor), TextIterator(), &builder);
  } catch (const std::exception& error) {
    return Result::failure(std::string("not valid JSON (") + error.what() + ")");
  }
  // A bound broken is refused where it is, without reading on; text nested too deeply is
  // still checked on for what the whole-text reader finds before it.
  const bool tooDeep = builder.refusal && *builder.refusal == TOO_DEEP;
  if (builder.refusal && !tooDeep) return Result::failure(std::move(*builder.refusal));
  cursor.drain();
  if (cursor.badUtf8) {
    return Result::failure("not UTF-8 text at line " + std::to_string(cursor.badAt.first) +
                           ", column " + std::to_string(cursor.badAt.second));
  }
  if (cursor.sawNul) return Result::failure("not valid JSON");
  if (tooDeep || cursor.deepest > MAX_DEPTH) return Result::failure(TOO_DEEP);
  if (parsed) return Result::success(std::move(builder.root));
  if (!cursor.sawContent) return Result::failure("not valid JSON: the text is empty");
  // 406: a number beyond what a double holds.
  if (builder.errorId == 406) return Result::failure("a number is too large for this program");
  const std::size_t at = builder.errorAt > 0 ? builder.errorAt - 1 : 0;
  const bool ended = cursor.atEnd && at >= cursor.delivered;
  const auto [line, column] = cursor.position(at);
  return Result::failure(
      "not valid JSON: " + std::string(ended ? "the text ends too early" : "unexpected text") +
      " at line " + std::to_string(line) + ", column " + std::to_string(column));
}

ReadResult<Json> parseJsonText(std::string_view text, const JsonListLimits& limits,
                               const JsonEntryTakers& takers) {
  using Result = ReadResult<Json>;
  // The whole text is at hand: it is checked first as parseJson checks it, then parsed in
  // place, which is quicker than a byte at a time.
  if (std::optional<std::string> problem = jsonTextProblem(text)) {
    return Result::failure(std::move(*problem));
  }
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return Result::failure("not valid JSON: the text is empty");
  }
  Builder builder(limits, takers);
  bool parsed = false;
  try {
    parsed = Json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const std::exception& error) {
    return Result::failure(std::string("not valid JSON (") + error.what() + ")");
  }
  if (builder.refusal) return Result::failure(std::move(*builder.refusal));
  if (parsed) return Result::success(std::move(builder.root));
  if (builder.errorId == 406) return Result::failure("a number is too large for this program");
  return Result::failure(jsonSyntaxError(text, builder.errorAt));
}

}  // namespace sparkbench
