unsigned long millis() { return 0; }
