#!/usr/bin/env bash
# Builds everything and runs every test: the formatting check, clang-tidy over the
# programs' sources (scripts/tidy.sh), a normal build and its tests, then a build with
# AddressSanitizer and UndefinedBehaviorSanitizer and its tests.
# Both builds have the tests whatever an earlier configuration chose, turn warnings
# into errors, and hold every fuzz target replaying its committed inputs
# (FuzzReplay.<target>); timed fuzzing is scripts/fuzz.sh. A suite that ran no test
# fails. Installs the Debian packages the build and the tests need when they are
# missing. Prints the time of each phase at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/need_packages.sh cmake g++ make pkg-config libgtest-dev libgmock-dev \
  libvterm-dev clang-format crashmail groff-base man-db systemd

jobs=$(nproc)
times=()
phase_start=0
# phase NAME: the phase NAME begins (and the one before it ends).
phase() {
  end_phase
  echo "== $1"
  phase_name=$1
  phase_start=$(date +%s%N)
}
end_phase() {
  if ((phase_start)); then
    times+=("$(printf '%-22s %6.1f s' "$phase_name" "$((($(date +%s%N) - phase_start) / 1000000))e-3")")
  fi
}

phase "formatting"
git ls-files '*.cc' '*.h' | xargs clang-format --dry-run --Werror
phase "clang-tidy"
bash scripts/tidy.sh

configure=(-DBUILD_TESTING=ON -DWERROR=ON)
ctest_options=(--output-on-failure --no-tests=error -j"$jobs")

phase "build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=OFF "${configure[@]}"
cmake --build build -j"$jobs"
phase "tests"
ctest --test-dir build "${ctest_options[@]}" --timeout 300

phase "sanitizer build"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON "${configure[@]}"
cmake --build build-sanitize -j"$jobs"
phase "sanitizer tests"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize "${ctest_options[@]}" --timeout 600
end_phase

echo "== time per phase ($jobs jobs)"
printf '%s\n' "${times[@]}"
echo "== all tests passed"
