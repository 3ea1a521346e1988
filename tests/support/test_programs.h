// Where the tests find what the build made: the programs in build/bin, the test-only
// programs and the stand-ins in build/tests, and the source tree. Test-only.
#pragma once

#include <string>

// The build's tests/ directory: TEST_BIN_DIR, or else the one holding the test binary.
std::string TestBinDir();
// The build's bin/ directory: BIN_DIR, or else bin/ beside tests/.
std::string BinDir();
// The top of the source tree.
std::string SourceDir();

// The programs as the build made them (host clock and disk).
inline std::string ProclamProgram() { return BinDir() + "/proclam"; }
inline std::string TrelinitProgram() { return BinDir() + "/trelinit"; }
inline std::string DoscmdProgram() { return BinDir() + "/doscmd"; }
inline std::string MsgHighProgram() { return BinDir() + "/msghigh"; }
inline std::string MsgImportProgram() { return BinDir() + "/msgimport"; }
inline std::string MsgShowProgram() { return BinDir() + "/msgshow"; }

// The announcer built with a fixed clock and disk: every message is dated 03/07/91 09:05.
inline std::string FixedClockProgram() { return TestBinDir() + "/proclam_fixed_clock"; }
// The stand-ins of the UTI programs (UTIHIGH, UTIIMPRT, RLYHIGH, RLYIMPRT) and RESET.
inline std::string StandinDir() { return TestBinDir() + "/standins"; }
// A command interpreter that records each command line it is given.
inline std::string RecordingComspec() { return StandinDir() + "/recording_comspec"; }
// The program that draws on the console as the tests of tests/terminal ask.
inline std::string ConsoleProbe() { return TestBinDir() + "/console_probe"; }
// The fault library the fault tests preload, and the program that lowers a resource
// limit for the program it starts.
inline std::string FaultLibrary() { return TestBinDir() + "/faults/libfault_inject.so"; }
inline std::string ResourceLimitProgram() {
  return TestBinDir() + "/faults/resource_limit";
}
