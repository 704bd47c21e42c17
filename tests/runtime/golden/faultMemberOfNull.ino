void setup() {
  int x = null;
  x.foo();
}
