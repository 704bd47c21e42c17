void setup() {}
void loop() {
  unsigned long t = millis();
  while (millis() - t < 1000) {}
}
