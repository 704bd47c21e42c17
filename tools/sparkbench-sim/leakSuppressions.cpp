// Fontconfig keeps its font configuration for the life of the process; Pango loads it on the
// first text layout of a --render picture. Those allocations are not leaks of ours, and a leak
// report would turn a sanitizer build's exit status into a failure.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
