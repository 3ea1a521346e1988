/*
 * Clears the screen and draws title and credit between two empty rows in high intensity, then
 * returns to low for the text the caller adds.
 */
#include "banner.h"

#include <string_view>

#include "console.h"

using namespace common;

namespace setup {

namespace {

constexpr std::string_view kTitle = "              TRELLIUM Version 2.0 StartUp Utility ";
constexpr std::string_view kCredit =
    "                        Name file setup for TRELLIUM";

}  // namespace

void ShowBanner() {
  HighIntensity();
  ClearScreen();
  ConsoleWriteLine();
  ConsoleWriteLine(kTitle);
  ConsoleWriteLine(kCredit);
  ConsoleWriteLine();
  LowIntensity();
}

}  // namespace setup
