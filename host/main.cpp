// Sparkbench: a circuit simulator and ESP32 sketch sandbox for learners. The program reads no
// command-line arguments.
#include "host/application.hpp"

int main() {
  return sparkbench::runApplication();
}
