// TRELINIT: the setup utility that writes TRELLIUM's name file UTINAMES.DEF.
#include "console.h"
#include "dialogue.h"

int main() {
  ConsoleInit();
  RunSetup();
  return 0;
}
