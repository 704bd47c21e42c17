int f(int n) { if (n == 0) return 0; f(n - 1); return f(n - 1); }
void setup() { f(60); }
