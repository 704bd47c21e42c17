void setup() {}
void loop() {
  String s = "ab";
  while (true) {
    s += s;
  }
}
