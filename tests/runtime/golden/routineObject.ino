void setup() {
  Serial.println(loop());
  Serial.println("setup done");
}
void loop() {
  Serial.println("pass");
}
