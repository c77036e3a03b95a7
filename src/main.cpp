#include "lib/startup.h"

int main() {
  return vesk::run();
}
