void loop();
void setup() { Serial.println("setup"); }
