#!/usr/bin/env bash
# The crash sweep at every call: a later run of the announcer with six changes killed
# at each call the fault library sees, first with its whole process tree (the
# interpreter and the *.MSG adapters too), then the announcer alone, then at each of
# the announcer's own system calls (ptrace), each kill followed by normal runs and a
# strict count of the message area. The ordinary tests kill at
# every fifth call only. Prints the figures (points tried, changes lost, posted twice
# beyond and inside the window, spurious) and exits non-zero when one is not 0.
# BUILD_DIR (default build) is a configured and built tree.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake --build "$build" -j8 --target fault_tests proclam doscmd msghigh msgimport fault_inject
CRASH_SWEEP_STRIDE=1 "$build/tests/fault_tests" --gtest_filter='Kills/CrashSweep.*'
