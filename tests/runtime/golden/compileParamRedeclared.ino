void f(int a, int b) {
  int a = 2;
}
void g(int c, int c) {}
