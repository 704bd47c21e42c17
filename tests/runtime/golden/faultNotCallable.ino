void setup() {
  Serial.begin(9600);
  Serial.println("before");
  Serial.available();
  Serial.println("after");
}
