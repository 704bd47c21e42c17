int v = 5;
void setup() {
  Serial.println(v);
  {
    Serial.println(v);
    int v = 1;
  }
}
