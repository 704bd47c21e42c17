void setup() {
  Serial.begin(9600);
  Serial.println("before");
  Serial.swap();
  Serial.println("after");
}
