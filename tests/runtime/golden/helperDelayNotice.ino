void pause() {
  delay(500);
  Serial.println("no pause");
}
void setup() {}
void loop() {
  pause();
  pause();
  Serial.println(millis());
  delay(200);
}
