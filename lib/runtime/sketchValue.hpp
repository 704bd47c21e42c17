// The value of every sketch expression and variable: a small tagged struct. Numbers, booleans
// and the two empty values live inline; texts, stubs and routine objects are reference-counted
// cells (not thread-safe: a runtime is used by one thread at a time).
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sparkbench {

enum class ValueKind : std::uint8_t {
  Unset,      // a binding whose declaration has not run yet; never the value of an expression
  Undefined,  // "no value"
  Null,
  Boolean,
  Number,
  Function,     // a sketch function (index into the compiled sketch)
  Native,       // a board function (its BoardFunction id)
  BoardObject,  // Serial or display (its BoardObjectId)
  // Kinds from here on hold a cell.
  Text,
  Stub,
  Routine,
  Array,   // a fixed-size array, shared like a C array passed to a function
  Struct,  // a struct value, copied whenever it is stored
};

struct ValueCell {
  std::uint32_t refs = 0;
  virtual ~ValueCell() = default;
};

struct TextCell final : ValueCell {
  static constexpr std::size_t NOT_COUNTED = static_cast<std::size_t>(-1);
  explicit TextCell(std::string t) : text(std::move(t)) {}
  std::string text;
  // Characters (code points) of `text`, counted the first time `length` is read: a text never
  // changes, so a sketch that reads the length of one text again and again scans it once.
  mutable std::size_t codePoints = NOT_COUNTED;
};

// A name the sandbox does not simulate: calling it, any member of it, or converting it to a
// number or text does nothing but report the label once per compile.
struct StubObject final : ValueCell {
  explicit StubObject(std::string l) : label(std::move(l)) {}
  std::string label;
};

// What calling setup() or loop() from sketch code gives: an inert object.
struct RoutineObject final : ValueCell {
  explicit RoutineObject(std::string n) : name(std::move(n)) {}
  std::string name;
};

class SketchValue;
struct ArrayCell;
struct StructCell;

// The fields of one struct type, in declaration order, and its size as sizeof gives it.
struct StructType {
  std::string name;
  std::vector<std::string> fields;
  std::uint32_t bytes = 0;
};

class SketchValue {
 public:
  SketchValue() : kind_(ValueKind::Undefined) { payload_.bits = 0; }
  SketchValue(const SketchValue& other) : kind_(other.kind_), payload_(other.payload_) {
    if (holdsCell()) ++payload_.cell->refs;
  }
  SketchValue(SketchValue&& other) noexcept : kind_(other.kind_), payload_(other.payload_) {
    other.kind_ = ValueKind::Undefined;
  }
  SketchValue& operator=(const SketchValue& other) {
    if (other.holdsCell()) ++other.payload_.cell->refs;
    release();
    kind_ = other.kind_;
    payload_ = other.payload_;
    return *this;
  }
  SketchValue& operator=(SketchValue&& other) noexcept {
    if (this != &other) {
      release();
      kind_ = other.kind_;
      payload_ = other.payload_;
      other.kind_ = ValueKind::Undefined;
    }
    return *this;
  }
  ~SketchValue() { release(); }

  static SketchValue undefined() { return SketchValue(); }
  static SketchValue null() { return SketchValue(ValueKind::Null); }
  static SketchValue unset() { return SketchValue(ValueKind::Unset); }
  static SketchValue number(double n) {
    SketchValue v(ValueKind::Number);
    v.payload_.number = n;
    return v;
  }
  static SketchValue boolean(bool b) {
    SketchValue v(ValueKind::Boolean);
    v.payload_.boolean = b;
    return v;
  }
  static SketchValue text(std::string t) {
    return fromCell(ValueKind::Text, new TextCell(std::move(t)));
  }
  static SketchValue stub(std::string label) {
    return fromCell(ValueKind::Stub, new StubObject(std::move(label)));
  }
  static SketchValue routine(std::string name) {
    return fromCell(ValueKind::Routine, new RoutineObject(std::move(name)));
  }
  static SketchValue array(std::vector<SketchValue> items, std::uint32_t elementBytes);
  static SketchValue structure(std::shared_ptr<const StructType> type,
                               std::vector<SketchValue> fields);
  static SketchValue function(std::uint32_t index) { return indexed(ValueKind::Function, index); }
  static SketchValue native(std::uint32_t id) { return indexed(ValueKind::Native, id); }
  static SketchValue boardObject(std::uint32_t id) { return indexed(ValueKind::BoardObject, id); }

  // In-place stores for the interpreter's arithmetic, releasing whatever was held before.
  void setNumber(double n) {
    release();
    kind_ = ValueKind::Number;
    payload_.number = n;
  }
  void setBoolean(bool b) {
    release();
    kind_ = ValueKind::Boolean;
    payload_.bits = 0;
    payload_.boolean = b;
  }

  // For the interpreter's stack, whose dead slots never hold a cell: store without releasing
  // the dead value, and pop by dropping only a held cell.
  void overwrite(const SketchValue& other) {
    kind_ = other.kind_;
    payload_ = other.payload_;
    if (holdsCell()) ++payload_.cell->refs;
  }
  void overwrite(SketchValue&& other) {
    kind_ = other.kind_;
    payload_ = other.payload_;
    other.kind_ = ValueKind::Undefined;
  }
  void dropCell() {
    if (!holdsCell()) return;
    release();
    kind_ = ValueKind::Undefined;
  }
  double& numberRef() { return payload_.number; }

  ValueKind kind() const { return kind_; }
  bool is(ValueKind k) const { return kind_ == k; }
  bool isNumber() const { return kind_ == ValueKind::Number; }
  bool isText() const { return kind_ == ValueKind::Text; }
  bool isStub() const { return kind_ == ValueKind::Stub; }
  bool isNullish() const { return kind_ == ValueKind::Undefined || kind_ == ValueKind::Null; }

  double asNumber() const { return payload_.number; }
  bool asBoolean() const { return payload_.boolean; }
  std::uint32_t asIndex() const { return payload_.index; }
  const std::string& asText() const { return static_cast<const TextCell*>(payload_.cell)->text; }
  const TextCell& asTextCell() const { return *static_cast<const TextCell*>(payload_.cell); }
  const StubObject& asStub() const { return *static_cast<const StubObject*>(payload_.cell); }
  const ValueCell* cell() const { return holdsCell() ? payload_.cell : nullptr; }
  // Arrays and structs are changed in place through any value that holds them.
  ArrayCell& asArray() const;
  StructCell& asStruct() const;
  // The text's cell when this value is its only holder, so that appending may reuse it.
  TextCell* uniqueText() {
    return kind_ == ValueKind::Text && payload_.cell->refs == 1
               ? static_cast<TextCell*>(payload_.cell)
               : nullptr;
  }

 private:
  explicit SketchValue(ValueKind k) : kind_(k) { payload_.bits = 0; }
  static SketchValue fromCell(ValueKind k, ValueCell* c) {
    SketchValue v(k);
    v.payload_.cell = c;
    c->refs = 1;
    return v;
  }
  static SketchValue indexed(ValueKind k, std::uint32_t index) {
    SketchValue v(k);
    v.payload_.index = index;
    return v;
  }
  bool holdsCell() const { return kind_ >= ValueKind::Text; }
  void release() {
    if (holdsCell() && --payload_.cell->refs == 0) delete payload_.cell;
  }

  ValueKind kind_;
  union Payload {
    double number;
    bool boolean;
    std::uint32_t index;
    ValueCell* cell;
    std::uint64_t bits;
  } payload_;
};

struct ArrayCell final : ValueCell {
  std::vector<SketchValue> items;
  std::uint32_t elementBytes = 4;  // sizeof one element
};

struct StructCell final : ValueCell {
  std::shared_ptr<const StructType> type;
  std::vector<SketchValue> fields;  // in the order of type->fields
};

inline SketchValue SketchValue::array(std::vector<SketchValue> items, std::uint32_t elementBytes) {
  auto* cell = new ArrayCell();
  cell->items = std::move(items);
  cell->elementBytes = elementBytes;
  return fromCell(ValueKind::Array, cell);
}
inline SketchValue SketchValue::structure(std::shared_ptr<const StructType> type,
                                          std::vector<SketchValue> fields) {
  auto* cell = new StructCell();
  cell->type = std::move(type);
  cell->fields = std::move(fields);
  return fromCell(ValueKind::Struct, cell);
}
inline ArrayCell& SketchValue::asArray() const {
  return *static_cast<ArrayCell*>(payload_.cell);
}
inline StructCell& SketchValue::asStruct() const {
  return *static_cast<StructCell*>(payload_.cell);
}

// A struct (and every struct and array inside it) copied, as C copies a struct on assignment;
// an array as a whole is copied only as part of a struct or as an array's filler.
SketchValue copyValue(const SketchValue& v);
// sizeof of a value: an array its elements, a text its characters and the closing zero.
double sizeOfValue(const SketchValue& v);

// Told whenever a stub is used (called, converted to a number or text, printed); the runtime
// reports each label once per compile. A null reporter ignores the use. The operations below
// also add to `work` what they did on long operands (text scanned, compared, converted or
// joined) in the units of workCosts.hpp; the machine takes it after each such operation.
class StubReporter {
 public:
  virtual ~StubReporter() = default;
  virtual void reportStub(const StubObject& stub) = 0;
  std::uint64_t work = 0;
};

// Conversions. Truthiness never counts as using a stub.
bool isTruthy(const SketchValue& v);
// Stubs become no value (reported); every other value is returned as it is.
SketchValue toPrimitive(const SketchValue& v, StubReporter* reporter = nullptr);
double toNumber(const SketchValue& v, StubReporter* reporter = nullptr);
std::string toText(const SketchValue& v, StubReporter* reporter = nullptr);
std::int32_t toInt32(const SketchValue& v, StubReporter* reporter = nullptr);
std::int32_t toInt32(double n);

// The number a text spells, after trimming white space: decimal (with optional sign, fraction
// and exponent), [+-]Infinity, or unsigned 0x / 0o / 0b integers; 0 for an empty text, else NaN.
double textToNumber(std::string_view text);
// Shortest round-trip form: 3, 3.5, 0.30000000000000004, 1e+21, 1.5e-7, NaN, -Infinity.
std::string numberToText(double n);
// x % y on numbers, exactly as fmod: the remainder with the sign of x (-0 kept). Whole numbers
// below 2^31 (the common case of a sketch's counters) take a machine integer division.
inline double numberRemainder(double x, double y) {
  constexpr double INT32_BOUND = 2147483648.0;
  if (std::fabs(x) < INT32_BOUND && std::fabs(y) < INT32_BOUND && y != 0) {
    const auto xi = static_cast<std::int32_t>(x);
    const auto yi = static_cast<std::int32_t>(y);
    if (static_cast<double>(xi) == x && static_cast<double>(yi) == y) {
      const double r = static_cast<double>(xi % yi);
      return r == 0 ? std::copysign(0.0, x) : r;
    }
  }
  return std::fmod(x, y);
}

// Characters (code points) of a UTF-8 text, as `length` and the display cursor count them.
std::size_t textLength(std::string_view text);
// A text value's `length`, scanned once per text (the scan charged to `reporter`).
std::size_t textLength(const SketchValue& text, StubReporter* reporter);

// Operators with their exact rules.
enum class BinaryOp : std::uint8_t {
  Add,
  Sub,
  Mul,
  Div,
  Mod,
  Shl,
  Shr,
  BitAnd,
  BitOr,
  BitXor,
  Lt,
  Gt,
  Le,
  Ge,
  Eq,
  Ne,
};
SketchValue applyBinary(BinaryOp op, const SketchValue& a, const SketchValue& b,
                        StubReporter* reporter = nullptr);
bool looseEquals(const SketchValue& a, const SketchValue& b, StubReporter* reporter = nullptr);

}  // namespace sparkbench
