void loop() {
  int a = 1;
  (a + 1)++;
}
