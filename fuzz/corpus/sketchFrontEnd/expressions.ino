unsigned long last = 0;
OledDisplay display(128, 64, &Wire, -1);
Servo s;
void blink();
int f(int a, const char *b, int &c) { return a ? b : c = 1; }
void loop() {
  for (int i = 0; i < 10; i++) { x += i * 2 % 3 << 1; }
  while (!done && (a || b)) { if (x >= 0x1F) break; else y = -x--; }
  display.drawPixel(1, 2, 1);
  Serial.println('A' + 1.5f);
  f()(1).g.h++;
}
