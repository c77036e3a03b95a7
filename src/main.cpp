/*
 * Runs the shell and exits with the status it returns.
 */
#include "shell/shell.h"

int main() {
  return vesk::run();
}
