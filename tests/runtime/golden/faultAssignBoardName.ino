void setup() {
  pinMode(D2, OUTPUT);
  digitalWrite(D2, HIGH);
  HIGH = 0;
}
