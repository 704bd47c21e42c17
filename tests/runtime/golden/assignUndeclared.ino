void setup() {
  x = 5;
  Serial.println(x);
  x += 1;
}
void loop() {
  Serial.println(x);
  delay(100);
}
