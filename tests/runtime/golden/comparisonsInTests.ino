String zero = "0";
int n = 0;
void setup() {
  if ("10" < 9) Serial.println("wrong"); else Serial.println("text 10 is not below 9");
  if (zero == 0) Serial.println("text 0 equals 0");
  if (zero != 0) Serial.println("wrong");
  if (undefined < 1) Serial.println("wrong"); else Serial.println("no value is not below 1");
  if (null >= 0) Serial.println("null is at least 0");
  if (CHANNEL < 1) Serial.println("wrong");
  while (n != 3) { n++; }
  Serial.println(n);
  for (int i = 0; i <= 2.5; i++) { Serial.print(i); }
  Serial.println();
  String s = "a";
  while (s < "aaaa") { s += "a"; }
  Serial.println(s);
  int k = 5;
  while (k > zero) { k--; }
  Serial.println(k);
  Serial.println(k == 0 ? "zero" : "not zero");
}
