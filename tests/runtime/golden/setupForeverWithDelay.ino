void setup() {
  int n = 0;
  while (true) {
    n++;
    Serial.println(n);
    delay(10);
  }
}
void loop() {
  Serial.println("loop never starts");
}
