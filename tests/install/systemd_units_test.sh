#!/usr/bin/env bash
# Installs the build tree under /usr (the units in lib/systemd/system, as in the Debian
# package) and under /usr/local (the units as examples in the documentation) into
# staging directories, and checks the units with systemd-analyze verify, which needs no
# running systemd:
#   systemd_units_test.sh CMAKE BUILD_DIR WORK_DIR
# verify checks that the programs a unit starts exist and are executable; the staged
# units are verified with the staging directory in front of their programs' paths, so
# that it is the installed proclam and doscmd that are checked, and man finds the
# staged manual pages that the units name. A missing systemd-analyze is a failure.
set -euo pipefail

cmake="$1"
build="$(cd "$2" && pwd)"
work="$3"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

command -v systemd-analyze > /dev/null || fail "systemd-analyze is missing (package systemd)"
rm -rf "$work"
mkdir -p "$work"
work="$(cd "$work" && pwd)"

check_prefix() {
  local prefix="$1" units="$2" stage="$work/stage${1//\//-}"
  DESTDIR="$stage" "$cmake" --install "$build" --prefix "$prefix" > "$work/install.log" ||
    { cat "$work/install.log"; fail "cmake --install --prefix $prefix"; }
  local dir="$stage$prefix/$units"
  [[ "$(cd "$dir" && ls)" == $'proclam@.path\nproclam@.service\nproclam@.timer' ]] ||
    fail "units in $dir: $(ls -A "$dir" 2> /dev/null)"
  grep -Eqx "ExecStart=(.* )?$prefix/bin/proclam" "$dir/proclam@.service" ||
    fail "proclam@.service does not start $prefix/bin/proclam: $(grep ExecStart "$dir/proclam@.service")"
  grep -qx "Environment=COMSPEC=$prefix/bin/doscmd" "$dir/proclam@.service" ||
    fail "proclam@.service does not set COMSPEC to $prefix/bin/doscmd"

  local checked="$work/verify${1//\//-}"
  mkdir -p "$checked"
  for unit in "$dir"/*; do
    sed -E "s#([ =])$prefix/bin/(proclam|doscmd)\\b#\\1$stage$prefix/bin/\\2#g" \
      "$unit" > "$checked/${unit##*/}"
  done
  # An instance for the announcer's directory /srv/bbs/announce.
  (cd "$checked" && MANPATH="$stage$prefix/share/man" LC_ALL=C.UTF-8 systemd-analyze verify \
    proclam@srv-bbs-announce.service proclam@srv-bbs-announce.path \
    proclam@srv-bbs-announce.timer > "$work/verify.out" 2>&1) ||
    fail "systemd-analyze verify (prefix $prefix): $(cat "$work/verify.out")"
  [[ ! -s "$work/verify.out" ]] ||
    fail "systemd-analyze verify (prefix $prefix) complains: $(cat "$work/verify.out")"
}

check_prefix /usr lib/systemd/system
check_prefix /usr/local share/doc/bbs-sysop-tools/systemd
echo "the systemd units pass systemd-analyze verify under /usr and /usr/local"
