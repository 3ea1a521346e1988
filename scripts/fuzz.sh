#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/, clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for FUZZ_SECONDS seconds (default 30),
# FUZZ_JOBS targets at a time (default: one per core), starting from its seed corpus in
# fuzz/corpus/<target>/. Prints the executions each target ran; exits non-zero when any
# target finds a crash, a failed check, a leak or a hang. Inputs found on the way stay
# in build-fuzz/corpus/, findings in build-fuzz/findings/<target>/. FUZZ_TARGETS
# (blank-separated) runs only some targets. The test command does not fuzz: it replays
# the committed inputs (FuzzReplay.<target>).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/need_packages.sh clang libclang-rt-14-dev cmake make

seconds=${FUZZ_SECONDS:-30}
build=${FUZZ_BUILD_DIR:-build-fuzz}
read -r -a targets <<<"${FUZZ_TARGETS:-read_number text_file snapshot announce command_tail key_decode line_editor utf8_cp437}"

echo "== fuzz build"
cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)"
# Absolute paths: a target may change its working directory.
build=$(cd "$build" && pwd)
seeds=$(pwd)/fuzz/corpus

jobs=${FUZZ_JOBS:-$(nproc)}
echo "== fuzzing, ${seconds} s per target, $jobs at a time"
# fuzz_target T: runs target T for its time; its verdict goes to $build/T.verdict.
fuzz_target() {
  local t=$1 work="$build/corpus/$1" findings="$build/findings/$1/" log="$build/$1.log"
  mkdir -p "$work" "$findings"
  if [ ! -x "$build/${t}_fuzz" ]; then
    echo "$t: no such fuzz target" >"$build/$t.verdict"
    return 1
  fi
  # The first corpus directory takes the new inputs; the committed seeds stay as they are.
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$findings" "$work" "$seeds/$t" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "$t: ${runs:-?} executions, no finding" >"$build/$t.verdict"
  else
    { echo "$t: FINDING (log $log, input in $findings)"; tail -n 40 "$log"; } >"$build/$t.verdict"
    return 1
  fi
}

running=0
for t in "${targets[@]}"; do
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz_target "$t" &
  running=$((running + 1))
done
wait || true
status=0
for t in "${targets[@]}"; do
  cat "$build/$t.verdict"
  grep -q ', no finding$' "$build/$t.verdict" || status=1
done
exit "$status"
