void loop() {
  while (true) {
    break;
  }
}
