int depth(int n) { return depth(n + 1); }
void setup() {
  depth(0);
}
