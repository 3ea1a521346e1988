#!/usr/bin/env bash
# Builds everything and runs every test: the formatting check, clang-tidy over the
# programs' sources (scripts/tidy.sh), a normal build (GCC) and its tests, and a build
# with AddressSanitizer and UndefinedBehaviorSanitizer (clang) and its tests.
# Both builds have the tests whatever an earlier configuration chose, turn warnings
# into errors, and hold every fuzz target replaying its committed inputs
# (FuzzReplay.<target>); timed fuzzing is scripts/fuzz.sh. A suite that ran no test
# fails. Installs the Debian packages the build and the tests need when they are
# missing.
#
# The phases overlap, so that no core waits while tests wait for a screen or a child:
# clang-tidy and the sanitizer build run beside the normal build and its tests, at a
# lower priority than those (nice), and their output is shown in one piece when they
# end. A phase that fails fails the command; the others still run, but for those that
# need it (the tests need their build). At the end a summary says each phase's result
# and time, the failed tests with the file that holds each one's output, and the tests
# this machine could not run with why. Everything shown is plain text: the output of
# the programs under test is escaped (a carriage return as \r, any byte that is neither
# printable ASCII nor a printable character of UTF-8 as \xNN), here and in those files
# (scripts/test_results.pl).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${TEST_SH_ESCAPED:-}" != yes ]; then
  # Everything through the escape; it ignores ^C, so that it shows all to the end.
  TEST_SH_ESCAPED=yes bash "$here/test.sh" "$@" 2>&1 |
    (trap '' INT && exec perl "$here/test_results.pl" --escape)
  exit "${PIPESTATUS[0]}"
fi
cd "$here/.."

bash scripts/need_packages.sh cmake g++ make ninja-build pkg-config libgtest-dev \
  libgmock-dev libvterm-dev clang libclang-rt-14-dev clang-format clang-tidy crashmail \
  groff-base man-db systemd strace lrzsz pv

# For an ordinary user: the subordinate user IDs of the privileged fault tests'
# namespace (tests/faults/privileged.sh).
bash scripts/need_packages.sh uidmap

jobs=$(nproc)
clock() { date +%s%N; }
started=$(clock)
# The summary: a line per phase as each ends, the lines on the tests of each build, the
# phases that failed or were left out.
results=()
details=()
failed=()
# record NAME FROM TO RESULT: the phase NAME ran from FROM to TO (clock) with RESULT.
record() {
  results+=("$(printf '%-16s %-8s %6.1f s  (from %5.1f to %5.1f s)' "$1" "$4" \
    "$((($3 - $2) / 1000000))e-3" "$((($2 - started) / 1000000))e-3" \
    "$((($3 - started) / 1000000))e-3")")
  [ "$4" = passed ] || failed+=("$1")
}
# timed NAME FROM STATUS: the phase NAME ran from FROM until now and ended with STATUS.
timed() {
  local result=passed
  (($3 == 0)) || result="FAILED"
  record "$1" "$2" "$(clock)" "$result"
}
# not_run NAME WHY: the phase NAME was left out.
not_run() {
  results+=("$(printf '%-16s not run: %s' "$1" "$2")")
  failed+=("$1")
}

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
# end_beside NAME: waits for the phase NAME, shows its output and records its result;
# its status is the phase's.
end_beside() {
  local name=$1 status=1 from=$started to
  wait "${beside[$name]}" || true
  unset "beside[$name]"
  echo "== $name: its output"
  cat "$logs/$name.log"
  read -r status from to <"$logs/$name.status" || to=$(clock)
  ((status == 0)) || echo "== $name FAILED (status $status)"
  local result=passed
  ((status == 0)) || result=FAILED
  record "$name" "$from" "$to" "$result"
  return "$status"
}
# run_tests NAME BUILD_DIR CTEST_OPTION...: the phase NAME, ctest in BUILD_DIR; the
# summary's lines on its tests, their output escaped in BUILD_DIR/Testing/Failed.
run_tests() {
  local name=$1 dir=$2 from status=0 line
  shift 2
  from=$(clock)
  echo "== $name"
  rm -rf "$dir/Testing/Failed" "$dir/Testing/results.xml"
  ctest --test-dir "$dir" "${ctest_options[@]}" --output-junit "$PWD/$dir/Testing/results.xml" \
    "$@" || status=$?
  timed "$name" "$from" "$status"
  if [ -f "$dir/Testing/results.xml" ]; then
    while IFS= read -r line; do details+=("$name ($dir/): $line"); done < <(
      perl scripts/test_results.pl "$dir/Testing/results.xml" "$dir/Testing/Failed")
  fi
  return "$status"
}

# A fresh build directory gets Ninja, which starts compilers sooner than make does; an
# existing one keeps the generator it was made with.
generator() { [ -f "$1/CMakeCache.txt" ] || echo "-GNinja"; }
configure=(-DBUILD_TESTING=ON -DWERROR=ON)
ctest_options=(--output-on-failure --no-tests=error -j"$((2 * jobs))")

from=$(clock)
echo "== formatting"
status=0
git ls-files '*.cc' '*.h' | xargs clang-format --dry-run --Werror || status=$?
timed formatting "$from" "$status"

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
status=0
{ cmake -S . -B build $(generator build) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=OFF \
  "${configure[@]}" && cmake --build build -j"$jobs"; } || status=$?
timed build "$from" "$status"

if ((status == 0)); then
  run_tests tests build --timeout 300 || true
else
  not_run tests "the build failed"
fi

sanitizer_built=yes
end_beside "sanitizer build" || sanitizer_built=no

# ctest starts the tests that took longest in its last run first, so that the long ones
# do not come last. A sanitizer build without such times takes the normal build's.
costs=Testing/Temporary/CTestCostData.txt
if [ ! -f "build-sanitize/$costs" ] && [ -f "build/$costs" ]; then
  mkdir -p "build-sanitize/${costs%/*}" && cp "build/$costs" "build-sanitize/$costs"
fi

if [ "$sanitizer_built" = yes ]; then
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_tests "sanitizer tests" build-sanitize --timeout 600 || true
else
  not_run "sanitizer tests" "the sanitizer build failed"
fi

end_beside clang-tidy || true

printf '== summary (%s jobs; %.1f s in all)\n' "$jobs" "$((($(clock) - started) / 1000000))e-3"
printf '%s\n' "${results[@]}"
((${#details[@]} == 0)) || printf '%s\n' "${details[@]}"
if ((${#failed[@]})); then
  echo "== FAILED: $(IFS=,; sed 's/,/, /g' <<<"${failed[*]}")"
  exit 1
fi
not_here=$(printf '%s\n' "${details[@]}" | grep -c ': not run: ' || true)
if ((not_here)); then
  echo "== all tests passed but those not run here ($not_here, above)"
else
  echo "== all tests passed"
fi
