void setup() {
  Serial.println("before");
  HIGH = 0;
  if (HIGH > 0) Serial.println("wrong");
}
