#include <Wire.h>
#define LED 2
#define A B
#define B 5
#define SQUARE(x) ((x)*(x))
#define DEBUG
/* block
   comment */ int x = A; // line comment
const char *msg = "LED // on";
