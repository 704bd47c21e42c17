void loop() {
  while (true) {
    break;
  }
  Serial.println("left the loop");
  delay(1000);
}
