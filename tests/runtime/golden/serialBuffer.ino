void setup() {
  Serial.print("a");
  Serial.print(1);
  Serial.println();
  Serial.println();
  Serial.print();
  Serial.println(2, HEX);
  Serial.print("tail");
}
void loop() {
  Serial.println("!");
  delay(1000);
}
