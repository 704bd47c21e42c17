void loop() {
  int x = 1;
  if (x) int y = 1;
}
