void setup() {
  Serial.println(millis());
  delay(250);
  Serial.println(millis());
  delay(0);
  Serial.println(millis());
  delayMicroseconds(1);
  Serial.println(millis());
  delay(-5);
  Serial.println("negative");
}
void loop() {
  Serial.println("loop");
  Serial.println(millis());
  delay(1000000000);
}
