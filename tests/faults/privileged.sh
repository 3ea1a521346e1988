#!/usr/bin/env bash
# privileged.sh TESTS MOUNTING OTHER_USER: runs the fault tests that need privileges, of
# the test binary TESTS: those of the filter MOUNTING mount file systems of their own (or
# replace a read-only file, as root may), those of OTHER_USER also give a file to another
# user. As root they run as they are; for an ordinary user in a user and mount namespace
# of their own, where the test user is root, its own files root's, and its subordinate
# user IDs (/etc/subuid, newuidmap) the other users. Which of these this machine allows
# is found out by trying. What cannot run here is not run: one line says which tests and
# why, and the status is 77 (CTest's "not run"); any test that runs and fails fails.
set -uo pipefail
tests=$1 mounting=$2 other_user=$3

# The names of the tests of a filter, one a line.
names() {
  "$tests" --gtest_list_tests --gtest_filter="$1" |
    awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }'
}
# Each pattern of the filters names a test still, so that a renamed one is not lost.
IFS=: read -ra patterns <<<"$mounting:$other_user"
for pattern in "${patterns[@]}"; do
  if [ -z "$(names "$pattern")" ]; then
    echo "no fault test is named $pattern: rename it in tests/faults/CMakeLists.txt too"
    exit 1
  fi
done
# not_run FILTER WHY: the line for the tests of FILTER that cannot run here.
not_run() {
  local list
  list=$(names "$1")
  echo "not run: $(wc -l <<<"$list") privileged fault tests ($(paste -sd' ' <<<"$list")):" \
    "$2"
}
# The first line of what a failed try said.
said() { head -n1 <<<"$1" | tr -cd '[:print:]'; }

all="$mounting:$other_user"
run() { "$@" "$tests" --gtest_brief=1 --gtest_filter="$filter"; }
if [ "$(id -u)" -eq 0 ] && why=$(unshare --mount true 2>&1); then
  filter=$all run
  exit
fi
mapped=(unshare --user --map-root-user --map-auto --mount --)
if why=$("${mapped[@]}" true 2>&1); then
  filter=$all run "${mapped[@]}"
  exit
fi
no_ids=$(said "$why")
unmapped=(unshare --user --map-root-user --mount --)
if why=$("${unmapped[@]}" true 2>&1); then
  filter=$mounting run "${unmapped[@]}" || exit
  not_run "$other_user" "no user IDs besides $(id -un)'s own in a user namespace here\
 ($no_ids)"
  exit 77
fi
not_run "$all" "this machine gives $(id -un) no user and mount namespace\
 ($(said "$why")), and only root may mount"
exit 77
