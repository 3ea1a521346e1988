#!/usr/bin/env bash
# Builds everything and runs every test: the formatting check, clang-tidy over the
# programs' sources (scripts/tidy.sh), a normal build (GCC) and its tests, and a build
# with AddressSanitizer and UndefinedBehaviorSanitizer (clang) and its tests.
# Both builds have the tests whatever an earlier configuration chose, turn warnings
# into errors, and hold every fuzz target replaying its committed inputs
# (FuzzReplay.<target>); timed fuzzing is scripts/fuzz.sh. A suite that ran no test
# fails. Installs the Debian packages the build and the tests need when they are
# missing. Prints the time of each phase at the end.
#
# The phases overlap, so that no core waits while tests wait for a screen or a child:
# clang-tidy and the sanitizer build run beside the normal build and its tests, at a
# lower priority than those (nice), and their output is shown in one piece when they
# end. Any phase that fails fails the command, and the phases still running are
# stopped.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/need_packages.sh cmake g++ make ninja-build pkg-config libgtest-dev \
  libgmock-dev libvterm-dev clang libclang-rt-14-dev clang-format clang-tidy crashmail \
  groff-base man-db systemd strace lrzsz pv

jobs=$(nproc)
clock() { date +%s%N; }
started=$(clock)
times=()
# record NAME FROM TO: the phase NAME ran from FROM to TO (clock).
record() {
  times+=("$(printf '%-16s %6.1f s  (from %5.1f to %5.1f s)' "$1" "$((($3 - $2) / 1000000))e-3" \
    "$((($2 - started) / 1000000))e-3" "$((($3 - started) / 1000000))e-3")")
}
# timed NAME FROM: the phase NAME ran from FROM until now.
timed() { record "$1" "$2" "$(clock)"; }

# The phases beside: each in a process group of its own (job control, set -m), so that
# it can be stopped whole; in the same session, where nice gives way to the others. Its
# output goes to $logs/NAME.log, its status and times to $logs/NAME.status.
set -m
logs=$(mktemp -d)
declare -A beside=()
stop_beside() {
  local name
  # Out of the job table first, so that bash does not report each one as Terminated.
  for name in "${!beside[@]}"; do
    disown "${beside[$name]}" 2>/dev/null || true
    kill -TERM -- "-${beside[$name]}" 2>/dev/null || true
  done
  rm -rf "$logs"
}
trap stop_beside EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# start_beside NAME NICENESS COMMAND...: starts the phase NAME beside the others.
start_beside() {
  local name=$1 niceness=$2
  shift 2
  echo "== $name (beside the others; its output follows when it ends)"
  nice -n "$niceness" bash -c \
    'from=$(date +%s%N); "${@:2}" >"$1.log" 2>&1; echo "$? $from $(date +%s%N)" >"$1.status"' \
    _ "$logs/$name" "$@" </dev/null &
  beside[$name]=$!
}
# end_beside NAME: waits for the phase NAME, shows its output and fails when it failed.
end_beside() {
  local name=$1 status from to
  wait "${beside[$name]}" || true
  unset "beside[$name]"
  echo "== $name: its output"
  cat "$logs/$name.log"
  read -r status from to <"$logs/$name.status" || status=1
  if ((status)); then
    echo "== $name FAILED (status $status)"
    exit 1
  fi
  record "$name" "$from" "$to"
}

# A fresh build directory gets Ninja, which starts compilers sooner than make does; an
# existing one keeps the generator it was made with.
generator() { [ -f "$1/CMakeCache.txt" ] || echo "-GNinja"; }
configure=(-DBUILD_TESTING=ON -DWERROR=ON)
ctest_options=(--output-on-failure --no-tests=error -j"$((2 * jobs))")

from=$(clock)
echo "== formatting"
git ls-files '*.cc' '*.h' | xargs clang-format --dry-run --Werror
timed formatting "$from"

start_beside clang-tidy 19 bash scripts/tidy.sh

# The sanitizer build is clang's: its sanitizers are the reference ones, it compiles the
# tests in half GCC's time, and its warnings are errors too. A build-sanitize/ made
# with another compiler is made anew.
if [ -f build-sanitize/CMakeCache.txt ] &&
  ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' build-sanitize/CMakeCache.txt; then
  rm -rf build-sanitize
fi
start_beside "sanitizer build" 10 bash -c \
  'cmake -S . -B build-sanitize $1 -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
     -DSANITIZE=ON "${@:3}" && cmake --build build-sanitize -j"$2"' \
  _ "$(generator build-sanitize)" "$jobs" "${configure[@]}"

from=$(clock)
echo "== build"
cmake -S . -B build $(generator build) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=OFF \
  "${configure[@]}"
cmake --build build -j"$jobs"
timed build "$from"

from=$(clock)
echo "== tests"
ctest --test-dir build "${ctest_options[@]}" --timeout 300
timed tests "$from"

end_beside "sanitizer build"

# ctest starts the tests that took longest in its last run first, so that the long ones
# do not come last. A sanitizer build without such times takes the normal build's.
costs=Testing/Temporary/CTestCostData.txt
if [ ! -f "build-sanitize/$costs" ] && [ -f "build/$costs" ]; then
  mkdir -p "build-sanitize/${costs%/*}" && cp "build/$costs" "build-sanitize/$costs"
fi

from=$(clock)
echo "== sanitizer tests"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize "${ctest_options[@]}" --timeout 600
timed "sanitizer tests" "$from"

end_beside clang-tidy

printf '== time per phase (%s jobs; %.1f s in all)\n' "$jobs" "$((($(clock) - started) / 1000000))e-3"
printf '%s\n' "${times[@]}"
echo "== all tests passed"
