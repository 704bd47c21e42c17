void inc(int &v) { v++; Serial.println(v); }
int add(int a, int b) { return a + b; }
int f(int a) { return a; }
void setup() {
  int x = 1;
  inc(x);
  Serial.println(x);
  inc(&x);
  Serial.println(add(2));
  Serial.println(add(2, 3, 4));
  Serial.println(f());
}
