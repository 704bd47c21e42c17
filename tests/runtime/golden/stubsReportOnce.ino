#include <Servo.h>
Servo s;
void setup() {
  Serial.println(String(42));
  Serial.println(String(1));
  s.attach(9);
  s.write(90);
  s.write(45);
  pinMode(LED_BUILTIN, OUTPUT);
  digitalWrite(LED_BUILTIN, HIGH);
  if (BLACK) Serial.println("stubs are truthy");
  Serial.println(BLACK == null);
}
void loop() {
  s.write(10);
  Serial.println(String(2));
  delay(100);
}
