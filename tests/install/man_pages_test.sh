#!/usr/bin/env bash
# Formats every manual page with man and with groff, all warnings on; any warning fails:
#   man_pages_test.sh MAN_DIR WORK_DIR
# The six programs must each have their page.
set -euo pipefail

pages="$1"
work="$2"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in man groff; do
  command -v "$tool" > /dev/null || { echo "$tool is missing (the test command installs it)" >&2; exit 1; }
done
rm -rf "$work"
mkdir -p "$work"

for program in proclam trelinit doscmd msghigh msgimport msgshow; do
  [[ -f "$pages/$program.1" ]] || fail "no manual page $pages/$program.1"
done

# C.UTF-8 is always there on Debian; man complains about a locale it cannot set.
export LC_ALL=C.UTF-8
unset MANOPT MANPAGER PAGER
checked=0
for page in "$pages"/*.1; do
  name="${page##*/}"
  for width in 80 60; do
    MANWIDTH=$width man --warnings -l "$page" > "$work/$name.$width.txt" 2> "$work/$name.man.err" ||
      fail "man -l $name: status $?"
    [[ ! -s "$work/$name.man.err" ]] || fail "man --warnings -l $name (width $width): $(cat "$work/$name.man.err")"
  done
  for device in utf8 ascii; do
    groff -wall -man -T"$device" "$page" > "$work/$name.$device.txt" 2> "$work/$name.groff.err" ||
      fail "groff $name: status $?"
    [[ ! -s "$work/$name.groff.err" ]] || fail "groff -wall $name (-T$device): $(cat "$work/$name.groff.err")"
  done
  # The page is the program's own: its NAME line names it, and it has the sections a
  # sysop looks for.
  program="${name%.1}"
  grep -q "^NAME" "$work/$name.80.txt" || fail "$name: no NAME section"
  grep -Eq "^ +$program +- " "$work/$name.80.txt" || fail "$name: NAME does not name $program"
  for section in SYNOPSIS DESCRIPTION "EXIT STATUS" "SEE ALSO"; do
    grep -q "^$section\$" "$work/$name.80.txt" || fail "$name: no $section section"
  done
  checked=$((checked + 1))
done
echo "$checked manual pages format without warnings"
