#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the programs' sources (the
# modules and mains of common/, announcer/, doscmd/, setup/ and msgbase/ and the
# headers they include; not the tests, fuzz targets or benchmarks). Any finding fails.
# Configures a build directory of its own for the compile commands (TIDY_BUILD_DIR,
# build-tidy by default); it builds nothing. Installs clang-tidy when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/need_packages.sh cmake g++ clang-tidy

build=${TIDY_BUILD_DIR:-build-tidy}
cmake -S . -B "$build" -DBUILD_TESTING=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null

# clang 14 with libstdc++ lacks std::source_location; the compat header gives it.
compat=common/compat
[ -d "$compat" ] || compat=fuzz/compat

jobs=$(nproc)
((jobs <= 8)) || jobs=8
status=0
# clang-tidy counts the warnings of the system headers it did not show; those lines go.
# One file a clang-tidy, the largest first, so that no core is left with a batch while
# the others wait (a clang-tidy starts in some 20 ms).
findings=$(git ls-files 'common/*.cc' 'announcer/*.cc' 'doscmd/*.cc' 'setup/*.cc' \
  'msgbase/*.cc' | grep -v '_test\.cc$' | xargs ls -S |
  xargs -P"$jobs" -n1 clang-tidy -p "$build" --quiet --extra-arg=-I"$PWD/$compat" 2>&1) ||
  status=$?
grep -v 'warnings\? generated\.$' <<<"$findings" || true
if ((status)); then
  echo "== clang-tidy: findings above"
  exit 1
fi
echo "== clang-tidy: no findings"
