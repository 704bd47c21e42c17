int count = 0;
String label = "n=";
int twice(int v) { return v * 2; }
void setup() {
  Serial.begin(9600);
  pinMode(D13, OUTPUT);
  display.begin(SSD1306_SWITCHCAPVCC, 0x3C);
}
void loop() {
  count++;
  Serial.println(label + twice(count));
  digitalWrite(D13, count % 2 == 0 ? HIGH : LOW);
  analogWrite(D5, analogRead(A0) / 4);
  Serial.println(pulseIn(D3, HIGH) / 58);
  display.clearDisplay();
  display.setCursor(0, 0);
  display.print(millis());
  display.drawCircle(64, 32, count, SSD1306_WHITE);
  display.fillRect(-5, 60, 300, 10, 1);
  display.display();
  for (int i = 0; i < 3; i++) { if (i == count) { Serial.print(i); } }
  while (count > 100) { count = count - 1; }
  delay(250);
}
