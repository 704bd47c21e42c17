int b = 4;
int a = twice();
String greeting = "hi " + a;
int twice() { return b * 2; }
OledDisplay display(128, 64, &Wire, -1);
void setup() {
  Serial.println(greeting);
  display.begin(SSD1306_SWITCHCAPVCC, 0x3C);
}
