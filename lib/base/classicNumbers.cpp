#include "lib/base/classicNumbers.hpp"

#include <locale.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace sparkbench {

namespace {

// Made once and never freed: every thread may switch to it at any time.
locale_t classicLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// Switches this thread to the classic locale for its lifetime; the process's locale and the
// other threads are left alone.
class ClassicScope {
 public:
  ClassicScope() : previous_(uselocale(classicLocale())) {}
  ~ClassicScope() { uselocale(previous_); }
  ClassicScope(const ClassicScope&) = delete;
  ClassicScope& operator=(const ClassicScope&) = delete;

 private:
  locale_t previous_;
};

}  // namespace

int classicSnprintf(char* buffer, std::size_t size, const char* format, ...) {
  const ClassicScope classic;
  va_list arguments;
  va_start(arguments, format);
  const int written = std::vsnprintf(buffer, size, format, arguments);
  va_end(arguments);
  return written;
}

double classicStrtod(const char* text, char** end) {
  return strtod_l(text, end, classicLocale());
}

}  // namespace sparkbench
