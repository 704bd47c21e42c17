int v;
void f() {
  if (true) { int v = 1; }
  v = 2;
  Serial.println(v);
}
void g() {
  {
    int w = 1;
  }
  w = 2;
}
void setup() {
  f();
  Serial.println(v);
  g();
}
