/*
 * Carries out the announcer's run in steps that share AnnouncerConfig and depend on their order.
 * ReadConfig fills it, CheckWatchedDirectory tests the result and ChooseUtiPrefix derives the
 * prefix that the command tails need. AnnouncementPass then writes FILEMESS.UTI from the
 * differences between two snapshots, and PostAnnouncements hands that file to the import program.
 * The new snapshot replaces the old one only at the end of whichever path is taken, so a run that
 * stops earlier finds the same changes next time.
 */
#include "run_sequence.h"

#include <source_location>
#include <string>
#include <string_view>

#include "announcer_state.h"
#include "changes.h"
#include "console.h"
#include "dos_error.h"
#include "run_command.h"
#include "runtime_error.h"
#include "snapshot.h"

using namespace common;

namespace announcer {

namespace {

// The open files of the pass. FILEMESS.UTI stays open from the start of the pass to its
// end, across the HIGH program and the listing.
TextFile ConfigFile;
TextFile MessageOut;
TextFile NumberFile;
TextFile SnapshotIn;

// Banner rows in code page 437: the box, the program's name and two credit rows.
constexpr std::string_view kBannerTop =
    "\xD5\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB8";
constexpr std::string_view kBannerName = "\xB3 PROCLAM.EXE                   v1.1 \xB3";
constexpr std::string_view kBannerEmpty = "\xB3                                    \xB3";
constexpr std::string_view kBannerCredit1 =
    "\xB3       File announcer for UTI       \xB3";
constexpr std::string_view kBannerCredit2 =
    "\xB3       New and changed files        \xB3";
constexpr std::string_view kBannerBottom =
    "\xD4\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
    "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBE";

// In code page 437 a byte is a column, so equal byte counts keep the right border of the box
// straight.
static_assert(kBannerTop.size() == 38 && kBannerName.size() == 38 &&
              kBannerEmpty.size() == 38 && kBannerCredit1.size() == 38 &&
              kBannerCredit2.size() == 38 && kBannerBottom.size() == 38);

constexpr std::string_view kHelpRows[] = {
    "File Not Found in current Directory : PROCLAM.DEF",
    "",
    "Format is as Follows :                             Example:",
    "",
    "Line 1 : Full Path of Message File to Write TO     C:\\MESS\\MESSAGES.DEF ",
    "Line 2 : Is This Message File Relayed? Y or N      Y",
    "Line 3 : Full Path where Filer Puts Files          C:\\RELAY\\DWNLDS      ",
    "Line 4 : Full Path of your UTI Software            C:\\RELAY             ",
    "Line 5 : UTI Version Specification  1 or 2         2",
};

// Gives -1 for a character that is no hexadecimal digit, which ReadNumber tests with hex >= 0.
int HexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string OutsideProgramTail(std::string_view program, std::string_view file) {
  std::string tail = "/C ";
  tail += AnnouncerConfig.UtiPath.View();
  tail += '\\';
  tail += AnnouncerConfig.UtiPrefix.View();
  tail += program;
  tail += ' ';
  tail += AnnouncerConfig.MessageFile.View();
  tail += ' ';
  tail += file;
  return tail;
}

}  // namespace

void ShowBanner() {
  ClearScreen();
  HighIntensity();
  for (std::string_view row : {kBannerTop, kBannerName, kBannerEmpty, kBannerCredit1,
                               kBannerCredit2, kBannerBottom})
    ConsoleWriteLine(row);
}

void ShowConfigHelp() {
  for (std::string_view row : kHelpRows) ConsoleWriteLine(row);
}

void ReadConfig() {
  BoundedText<80> relayed_line;
  Check(OpenRead(ConfigFile, "PROCLAM.DEF"));
  Check(ReadLine(ConfigFile, AnnouncerConfig.MessageFile));
  Check(ReadLine(ConfigFile, relayed_line));
  AnnouncerConfig.Relayed = relayed_line.Length > 0 && (relayed_line.Chars[0] == 'Y' ||
                                                        relayed_line.Chars[0] == 'y');
  Check(ReadLine(ConfigFile, AnnouncerConfig.FilerPath));
  Check(ReadLine(ConfigFile, AnnouncerConfig.UtiPath));
  AnnouncerConfig.UtiVersion = ReadNumber(ConfigFile);
  Check(SkipLine(ConfigFile));
  Check(Close(ConfigFile));
}

void ChooseUtiPrefix() {
  StoreText(AnnouncerConfig.UtiPrefix, AnnouncerConfig.UtiVersion == 1 ? "RLY" : "UTI");
}

// Looks at each character before consuming it, which leaves the one that ends the number in the
// file. The defaulted site makes a failure count as the caller's position.
std::int32_t ReadNumber(TextFile& file, std::source_location site) {
  int c = -1;
  for (;;) {
    Check(PeekChar(file, c), site);
    if (c < 0) return 0;
    if (c > 32) break;
    Check(SkipChar(file), site);
  }
  // The token runs to the next character of code 32 or below. It is taken apart as it
  // is read: an optional sign, then decimal digits or "$" and hexadecimal digits.
  enum { kStart, kAfterSign, kHex, kDecimal } stage = kStart;
  bool negative = false;
  std::uint64_t value = 0;
  int digits = 0;
  while (c > 32) {
    int hex = HexDigit(c);
    bool taken = false;
    // A sign is taken only as the first character: "-$1F" gives -31, while "+-5" and "5-" end the
    // run.
    if (stage == kStart && (c == '+' || c == '-')) {
      negative = c == '-';
      stage = kAfterSign;
      taken = true;
    } else if ((stage == kStart || stage == kAfterSign) && c == '$') {
      stage = kHex;
      taken = true;
    } else if (stage == kHex && hex >= 0) {
      value = value * 16 + static_cast<std::uint64_t>(hex);
      ++digits;
      // Testing after each digit stops the run long before the 64-bit value could wrap.
      taken = value <= 0xFFFFFFFFull;
    } else if (stage != kHex && c >= '0' && c <= '9') {
      stage = kDecimal;
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
      ++digits;
      // The limit applies before the sign, so -2147483647 is the lowest decimal number; 2147483648
      // fails at its tenth digit.
      taken = value <= 2147483647ull;
    }
    if (!taken) Check(kInvalidNumericFormat, site);
    Check(SkipChar(file), site);
    Check(PeekChar(file, c), site);
  }
  // Catches a lone "+", "-" or "$", whose characters were all accepted above.
  if (digits == 0) Check(kInvalidNumericFormat, site);
  // Hexadecimal numbers fill all 32 bits, so $FFFFFFFF is -1; the sign negates in
  // 32-bit arithmetic.
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  if (negative) bits = 0u - bits;
  return static_cast<std::int32_t>(bits);
}

std::string HighTail() { return OutsideProgramTail("HIGH", "HIGHNUM.TXT"); }

std::string ImportTail() { return OutsideProgramTail("IMPRT", "FILEMESS.UTI"); }

void AnnouncementPass() {
  Check(CreateWrite(MessageOut, "FILEMESS.UTI"));
  // A first run has nothing to compare with: FILEMESS.UTI is closed with nothing written, and the
  // snapshot just becomes the baseline.
  if (!FindPreviousSnapshot()) {
    Check(Close(MessageOut));
    TakeSnapshot();
    KeepNewSnapshot();
    return;
  }
  RunOutsideCommand(HighTail());
  Check(OpenRead(NumberFile, "HIGHNUM.TXT"));
  MessageNumber = ReadNumber(NumberFile);
  Check(SkipLine(NumberFile));
  Check(Close(NumberFile));
  // Loading renames the old snapshot without a sync, and TakeSnapshot syncs the directory
  // afterwards. In the other order that sync would come before the rename.
  LoadPreviousSnapshot();
  TakeSnapshot();
  // Row 7 still shows "Reading File : " from TakeSnapshot; the longer label covers it.
  GotoXY(1, 7);
  LowIntensity();
  ConsoleWrite("Processing File : ");
  HighIntensity();
  Check(OpenOwnRead(SnapshotIn, NewSnapshotPath()));
  DetectChanges(MessageOut, SnapshotIn);
  Check(Close(SnapshotIn));
  Check(Close(MessageOut));
  // With messages written, the swap is left to PostAnnouncements: done here, a failed import would
  // lose them, as the next run would see no change.
  if (!AnyMessageWritten) KeepNewSnapshot();
}

void PostAnnouncements() {
  int status = RunOutsideCommand(ImportTail());
  if (status != 0)
    FailureReport("Import failed (status " + std::to_string(status) +
                      "): the next run announces these files again.",
                  1);
  // Reached only after status 0, because FailureReport ends the run.
  KeepNewSnapshot();
  // RESET comes last and its status is not used, so its outcome cannot cause the files to be
  // announced again.
  if (AnnouncerConfig.Relayed) RunOutsideCommand(kResetTail);
}

// Belongs between ReadConfig, which sets FilerPath, and AnnouncementPass, whose first step already
// creates a file.
void CheckWatchedDirectory() {
  // An empty line 3 would put the snapshot into the root directory ("\PROCLAM.DAT")
  // while the listing is of the current directory.
  if (AnnouncerConfig.FilerPath.Length == 0)
    FailureReport(
        "PROCLAM.DEF names no watched directory on line 3: nothing done, nothing "
        "changed.",
        1);
}

}  // namespace announcer
