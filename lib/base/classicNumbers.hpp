// printf and strtod as a C program without setlocale sees them. The window runs under the
// desktop's locale (GTK sets it at start-up), where "%.2f" writes "3,14" and strtod stops reading
// "2.5" at the point; every number the program writes or reads as text uses the classic form.
#pragma once

#include <cstddef>

namespace sparkbench {

// snprintf into `buffer` under the classic locale, on this thread only.
int classicSnprintf(char* buffer, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// strtod under the classic locale: the point is the decimal separator whatever the desktop says.
double classicStrtod(const char* text, char** end = nullptr);

}  // namespace sparkbench
