// Inputs that never end, or hardly: every file a program reads made a link to
// /dev/zero, a FIFO that nobody writes, or a sparse file of 3 GB of NUL bytes, the
// program run with its memory bounded. Nothing that is no regular file is read (the
// report of a file that cannot be read, at once), a long file is read in bounded
// memory, and every run ends with its exact report. The time of each run is printed.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "fault_run.h"
#include "proclam_runs.h"
#include "test_rows.h"

namespace {

using namespace fault_test;

// The memory each program is given. A sanitizer's shadow memory takes terabytes of
// address space, so there the programs run without the bound.
#if defined(__SANITIZE_ADDRESS__)
constexpr long long kMemory = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long long kMemory = 0;
#else
constexpr long long kMemory = 256LL << 20;
#endif
#else
constexpr long long kMemory = 256LL << 20;
#endif

constexpr long long kSparseSize = 3LL << 30;

enum Input { kDevZero, kFifo, kSparse };

// The file a run reads, and what it holds.
enum Reader {
  kConfig,    // proclam's PROCLAM.DEF
  kNumber,    // proclam's HIGHNUM.TXT, in a later run
  kListing,   // proclam's PROCLAM.DIR, in a first run
  kSnapshot,  // proclam's PROCLAM.DAT, the previous snapshot
  kImport,    // msgimport's import file
};

struct EndlessCase {
  const char* Name;
  Reader Reads;
  Input Made;
  int Status;
  int Error;           // a failure report with this number on standard output; 0: none
  std::string Output;  // else what standard output (proclam) or standard error
                       // (msgimport) holds
};

using test_rows::PrintTo;

void MakeInput(const std::string& path, Input made) {
  std::filesystem::remove(path);
  switch (made) {
    case kDevZero:
      std::filesystem::create_symlink("/dev/zero", path);
      break;
    case kFifo:
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
      break;
    case kSparse:
      WriteFileBytes(path, "");
      std::filesystem::resize_file(path, static_cast<std::uintmax_t>(kSparseSize));
      break;
  }
}

class EndlessInput : public ::testing::TestWithParam<EndlessCase> {};

TEST_P(EndlessInput, EndsAtOnceWithItsReport) {
  const EndlessCase& c = GetParam();
  Workspace ws = MakeWorkspace(c.Name);
  std::string program = ProclamProgram();
  std::vector<std::string> arguments;
  std::string input;
  ws.Write("PROCLAM.DEF", DefFile("AREA", "N", "FILES", "UTI", "2"));
  switch (c.Reads) {
    case kConfig:
      input = "PROCLAM.DEF";
      break;
    case kNumber:
      ws.Write("FILES/PROCLAM.DAT", "");
      input = "HIGHNUM.TXT";
      break;
    case kListing:
      input = "PROCLAM.DIR";
      break;
    case kSnapshot:
      input = "FILES/PROCLAM.DAT";
      break;
    case kImport:
      std::filesystem::create_directory(ws.Path("AREA"));
      program = MsgImportProgram();
      arguments = {"AREA", "IN.UTI"};
      input = "IN.UTI";
      break;
  }
  MakeInput(ws.Path(input), c.Made);
  RunOptions options;
  options.Argv = LimitedArgv(program, "as", kMemory);
  options.Argv.insert(options.Argv.end(), arguments.begin(), arguments.end());
  options.Directory = ws.Dir;
  // The recording interpreter runs nothing and, without LISTING.FIX, writes no
  // listing: the files made here are what the run reads.
  options.Env = {"COMSPEC=" + RecordingComspec()};
  options.StdoutFile = ws.Stdout;
  options.StderrFile = ws.Path("stderr.txt");
  auto start = std::chrono::steady_clock::now();
  // 3 GB of holes take seconds to read on a quiet machine and minutes on a busy one
  // under the sanitizers: the sparse inputs get minutes, the others the usual wait.
  int status = RunWithoutTerminal(options, c.Made == kSparse ? 240000 : 60000);
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  std::cout << c.Name << ": status " << status << " after " << took.count() << " ms\n";
  EXPECT_EQ(status, c.Status);
  std::string out = ReadFileBytes(ws.Stdout);
  std::string err = ReadFileBytes(ws.Path("stderr.txt"));
  if (c.Error != 0) {
    ExpectFailureReport(ws, c.Error);
  } else if (c.Reads == kImport) {
    EXPECT_EQ(err, c.Output);
  } else {
    EXPECT_EQ(out, c.Output);
  }
  // A run stopped at its configuration changed nothing; one that read the whole of a
  // listing of no file has taken an empty snapshot.
  if (c.Reads == kConfig) {
    EXPECT_FALSE(ws.Exists("FILEMESS.UTI"));
  }
  if (c.Reads == kListing && c.Status == 0) {
    EXPECT_EQ(ws.Read("FILES/PROCLAM.DAT"), "");
    EXPECT_FALSE(ws.Exists("PROCLAM.DIR"));
  }
  // Nothing was posted.
  if (c.Reads == kImport) {
    EXPECT_TRUE(NamesIn(ws.Path("AREA")).empty());
  }
}

const std::string kNoWatched =
    "PROCLAM.DEF names no watched directory on line 3: nothing done, nothing "
    "changed.\r\n";
const std::string kNotReadable =
    "msgimport: cannot read IN.UTI: access denied; no message posted\n";

INSTANTIATE_TEST_SUITE_P(
    Inputs, EndlessInput,
    ::testing::Values(
        // A device is a file that exists, so that PROCLAM.DEF is read and cannot be; a
        // FIFO is none: the help text on the screen, status 0.
        EndlessCase{"ConfigDevZero", kConfig, kDevZero, 5, 5, ""},
        EndlessCase{"ConfigFifo", kConfig, kFifo, 0, 0, ""},
        // One line of 3 GB, of which the first 80 characters are line 1: no line 3.
        EndlessCase{"ConfigSparse", kConfig, kSparse, 1, 0, kNoWatched},
        EndlessCase{"NumberDevZero", kNumber, kDevZero, 5, 5, ""},
        EndlessCase{"NumberFifo", kNumber, kFifo, 5, 5, ""},
        EndlessCase{"ListingDevZero", kListing, kDevZero, 5, 5, ""},
        EndlessCase{"ListingFifo", kListing, kFifo, 5, 5, ""},
        // A listing of one line: no file in it.
        EndlessCase{"ListingSparse", kListing, kSparse, 0, 0, ""},
        EndlessCase{"SnapshotDevZero", kSnapshot, kDevZero, 5, 5, ""},
        EndlessCase{"SnapshotFifo", kSnapshot, kFifo, 5, 5, ""},
        EndlessCase{"ImportDevZero", kImport, kDevZero, 1, 0, kNotReadable},
        EndlessCase{"ImportFifo", kImport, kFifo, 1, 0, kNotReadable},
        EndlessCase{"ImportSparse", kImport, kSparse, 1, 0,
                    "msgimport: IN.UTI, line 1: longer than 65535 characters; no "
                    "message posted\n"}),
    test_rows::ByRowName());

}  // namespace
