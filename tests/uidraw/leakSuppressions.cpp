// Fontconfig keeps its font configuration for the life of the process; Pango loads it on the
// first text layout. Those allocations are not leaks of ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
