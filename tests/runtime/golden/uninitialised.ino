int count;
String s;
void setup() {
  count++;
  Serial.println(count);
  s += "a";
  Serial.println(s);
}
