String label = "";
int count = 0;
String grow(String s) { return s + "b"; }
void setup() {
  label = grow("a");
  Serial.println(label);
  label = label + "c";
  if (label == "abc") Serial.println("stored text read back");
  String local = "x";
  local = grow(local);
  Serial.println(local);
  local = label;
  label = "";
  Serial.println(local);
  int k = 0;
  while (k < 3) {
    count = count + 2;
    k = count;
  }
  Serial.println(k);
  count = 7;
  Serial.println(count * 2);
}
