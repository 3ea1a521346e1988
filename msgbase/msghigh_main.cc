// msghigh, the HIGH program of the UTI interface for a *.MSG or a JAM message area.
//
//   msghigh [--] AREA FILE
//
// Writes the number that msgimport posts the next message after, and CR LF, into FILE:
// in a *.MSG area (a directory) the largest N of the files N.MSG, and 1 (the tossers'
// high-water mark 1.msg) for an empty area, so that the announcer's first message is 2
// as msgimport posts it; in a JAM area (AREA.jhr and its companions) the base number
// plus the index records less one (0 for a new area, whose first message is 1). When
// AREA cannot be read, FILE is removed instead, so that the announcer stops at its
// missing number file and keeps its snapshot rather than numbering from a number left by
// an earlier run; a message on standard error and exit status 1 tell the sysop.

#include <string>

#include "adapter_run.h"
#include "jam_area.h"
#include "message_area.h"
#include "text_file.h"

using namespace common;

using namespace msgbase;

namespace {

constexpr const char* kProgram = "msghigh";
constexpr int kFailed = 1;
constexpr const char* kUsage =
    "usage: msghigh [--] AREA FILE\n"
    "       msghigh --help | --version\n"
    "Writes the highest message number in use in the *.MSG or JAM message area AREA\n"
    "into FILE (CR LF), or removes FILE when AREA cannot be read. A path that begins\n"
    "with - goes after --. See msghigh(1).\n";

TextFile NumberFile;

int Fail(const AdapterArguments& arguments, const std::string& problem) {
  Complain(kProgram, problem);
  if (FileExists(arguments.File)) {
    int e = DeleteFile(arguments.File);
    if (e != 0)
      Complain(kProgram, "cannot remove " + arguments.File + ": " + DosErrorText(e));
  }
  return kFailed;
}

}  // namespace

int main(int argc, char** argv) {
  AdapterArguments arguments;
  int status = 0;
  if (!ReadAdapterArguments(argc, argv, kProgram, kUsage, arguments, status))
    return status;
  std::string dir;
  JamArea jam;
  long long highest = 0;
  std::string problem = FindMessageArea(arguments.Area, dir);
  if (problem.empty()) {
    problem = HighestMessageNumber(dir, highest);
    highest = NumberPostedAfter(highest);
  } else if (FindJamArea(arguments.Area, jam)) {
    int wait_seconds;
    problem = ReadLockWait(wait_seconds);
    if (problem.empty()) problem = JamHighestNumber(jam, wait_seconds, highest);
  }
  if (!problem.empty()) return Fail(arguments, problem);
  int e = CreateWrite(NumberFile, arguments.File);
  if (e == 0) {
    e = WriteLine(NumberFile, std::to_string(highest));
    int closed = Close(NumberFile);
    if (e == 0) e = closed;
  }
  if (e != 0)
    return Fail(arguments, "cannot write " + arguments.File + ": " + DosErrorText(e));
  return 0;
}
