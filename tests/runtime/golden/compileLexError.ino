void setup() {
  int x = 5; $
}
