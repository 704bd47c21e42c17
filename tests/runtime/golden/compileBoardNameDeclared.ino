int HIGH = 1;
void setup() {}
