#!/usr/bin/env bash
# Builds everything and runs every test: a normal build, then a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target for its bounded
# time. Installs the Debian packages the build and the tests need when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/need_packages.sh cmake g++ make pkg-config libgtest-dev libgmock-dev \
  libvterm-dev clang-format crashmail groff-base man-db systemd

jobs=$(nproc)

echo "== formatting"
git ls-files '*.cc' '*.h' | xargs clang-format --dry-run --Werror

echo "== build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 300

echo "== sanitizer build"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs" --timeout 600

echo "== fuzzing"
bash scripts/fuzz.sh

echo "== all tests passed"
