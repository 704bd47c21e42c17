void setup() {
  Serial.println("x");
