#include "probe_pattern.h"

#include <string>

#include "console.h"

using namespace common;

void WriteProbePattern() {
  LowIntensity();
  ClearScreen();
  // 40 runs of 97 characters: each wraps, every other one ends with a line end, and
  // the screen scrolls several times. Every byte but CR and LF shows up somewhere.
  int next = 0;
  for (int run = 0; run < 40; ++run) {
    if (run % 3 == 0)
      HighIntensity();
    else
      LowIntensity();
    std::string text;
    while (text.size() < 97) {
      unsigned char c = static_cast<unsigned char>(next++ % 256);
      if (c != '\r' && c != '\n') text.push_back(static_cast<char>(c));
    }
    ConsoleWrite(text);
    if (run % 2 == 1) ConsoleWriteLine();
  }
  GotoXY(0, 3);   // outside: ignored
  GotoXY(81, 3);  // outside: ignored
  ConsoleWrite("<moves outside ignored>");
  GotoXY(30, 5);
  ClearToEndOfRow();
  GotoXY(1, 9);
  HighIntensity();
  ConsoleWrite("bold \xC9\xCD\xBB then ");
  LowIntensity();
  ConsoleWrite("normal \xDA\xC4\xBF\rCR:");
  GotoXY(75, 12);
  ConsoleWrite("LF\ndown");
  // Past column 80 of row 25: the screen scrolls once more.
  GotoXY(70, 25);
  HighIntensity();
  ConsoleWrite("last row wraps and scrolls");
  GotoXY(40, 20);
}
