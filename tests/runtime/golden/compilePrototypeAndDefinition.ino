void blink();
void blink() {}
void setup() {}
