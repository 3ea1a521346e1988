#!/usr/bin/env bash
# Installs the build tree into a staging directory and runs the installed programs on a
# sample setup, as a sysop following the README would:
#   staged_install_test.sh CMAKE BUILD_DIR WORK_DIR
# The stand-ins of the UTI programs and RESET come from BUILD_DIR/tests/standins. The
# programs run without a controlling terminal (setsid), as from cron: nothing is drawn
# and the keys of trelinit come from standard input.
set -euo pipefail

cmake="$1"
build="$(cd "$2" && pwd)"
work="$3"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Every line ends with CR LF and nothing follows the last one.
all_crlf() {
  local lines crlf
  lines=$(tr -cd '\n' < "$1" | wc -c)
  crlf=$(grep -c $'\r$' "$1" || true)
  [[ $lines -gt 0 && $lines -eq $crlf && -z "$(tail -c 1 "$1" | tr -d '\n')" ]]
}

command -v setsid > /dev/null || { echo "setsid is missing (the test command installs it)" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
stage="$work/stage"

# 1. The install: programs, manual pages and documentation below the prefix, nothing
#    else (no test program, nothing outside the prefix).
DESTDIR="$stage" "$cmake" --install "$build" --prefix /usr > "$work/install.log" ||
  { cat "$work/install.log"; fail "cmake --install"; }
bin="$stage/usr/bin"
man="$stage/usr/share/man/man1"
doc="$stage/usr/share/doc/bbs-sysop-tools"
for program in proclam trelinit doscmd msghigh msgimport msgshow; do
  [[ -x "$bin/$program" && -f "$bin/$program" ]] || fail "no program $bin/$program"
  [[ -f "$man/$program.1.gz" || -f "$man/$program.1" ]] || fail "no manual page $program.1"
done
for program in "$bin"/*; do
  case "${program##*/}" in
    proclam | trelinit | doscmd | msghigh | msgimport | msgshow) ;;
    *) fail "unexpected program installed: $program" ;;
  esac
done
outside=$(find "$stage" -mindepth 1 -not -path "$stage/usr" -not -path "$stage/usr/*")
[[ -z "$outside" ]] || fail "installed outside the prefix: $outside"
for example in PROCLAM.DEF CONFMAIL.DEF; do
  [[ -f "$doc/examples/$example" ]] || fail "no example $example"
  all_crlf "$doc/examples/$example" || fail "example $example lost its CR LF line ends"
done
[[ -f "$doc/README.md" ]] || fail "no README.md in $doc"
# The systemd units where systemd finds a package's units (checked by
# systemd_units_test.sh).
for unit in proclam@.service proclam@.path proclam@.timer; do
  [[ -f "$stage/usr/lib/systemd/system/$unit" ]] || fail "no systemd unit $unit"
done
# The licence, where Debian keeps a package's copyright.
[[ $(head -n 1 "$doc/copyright") == "MIT License" ]] || fail "no MIT licence in $doc/copyright"
grep -q '^Copyright (c) [0-9]\{4\} The bbs-sysop-tools developers$' "$doc/copyright" ||
  fail "no copyright line in $doc/copyright"
# Every link of the installed documents resolves where they are installed: a file
# beside the document, a heading of the document for an anchor.
for document in $(find "$doc" -name '*.md'); do
  for target in $(grep -o '\](\([^)]*\))' "$document" | sed 's/^](\(.*\))$/\1/'); do
    case "$target" in
      *:*) continue ;;
      \#*)
        anchor="${target#\#}"
        grep '^#' "$document" | sed 's/^#* *//' | tr 'A-Z ' 'a-z-' | tr -cd 'a-z0-9_\n-' |
          grep -qx -- "$anchor" || fail "${document#"$stage"}: no heading for link $target"
        ;;
      *)
        [[ -e "$(dirname "$document")/${target%%#*}" ]] ||
          fail "${document#"$stage"}: link $target does not resolve"
        ;;
    esac
  done
done
# man finds the installed pages by name and formats them without a warning.
if command -v man > /dev/null; then
  for program in proclam trelinit doscmd msghigh msgimport msgshow; do
    MANPATH="$stage/usr/share/man" LC_ALL=C.UTF-8 man --warnings "$program" \
      > "$work/$program.man" 2> "$work/$program.man.err" || fail "man $program: status $?"
    [[ ! -s "$work/$program.man.err" ]] || fail "man $program: $(cat "$work/$program.man.err")"
    grep -q "^NAME" "$work/$program.man" || fail "man $program shows no page"
  done
fi

# 2. A sample setup: a watched directory with two files, the UTI stand-ins in their own
#    directory, RESET on PATH, PROCLAM.DEF in the directory proclam runs in. Like the
#    installed example, but with this setup's paths.
site="$work/site"
mkdir -p "$site/FILES" "$site/UTI"
for name in UTIHIGH UTIIMPRT RESET; do
  cp "$build/tests/standins/$name" "$site/UTI/"
done
printf 'first\n' > "$site/FILES/ALPHA.ZIP"
printf 'second\n' > "$site/FILES/README.TXT"
touch -d '2001-09-15 14:30' "$site/FILES"/*
watched="$site/FILES"
# The snapshot's name must fit the 79 characters of a DOS name.
if ((${#watched} + 12 > 79)); then watched="FILES"; fi
relayed=$(sed -n 2p "$doc/examples/PROCLAM.DEF" | tr -d '\r')
version=$(sed -n 5p "$doc/examples/PROCLAM.DEF" | tr -d '\r')
printf '%s\r\n' MESSAGES.DEF "$relayed" "$watched" UTI "$version" > "$site/PROCLAM.DEF"
all_crlf "$site/PROCLAM.DEF" || fail "sample PROCLAM.DEF is not CR LF"

export COMSPEC="$bin/doscmd"
export PATH="$site/UTI:$PATH"

run_proclam() {
  (cd "$site" && setsid -w "$bin/proclam" < /dev/null > "$work/$1.out" 2> "$work/$1.err")
}

# First run: the snapshot only; nothing on standard output, status 0.
run_proclam first || fail "first run: status $?"
[[ ! -s "$work/first.out" ]] || fail "first run wrote to standard output: $(cat -A "$work/first.out")"
[[ -f "$site/FILES/PROCLAM.DAT" ]] || fail "first run left no snapshot"
[[ -f "$site/FILEMESS.UTI" && ! -s "$site/FILEMESS.UTI" ]] || fail "first run: FILEMESS.UTI not empty"
[[ ! -e "$site/CALLS.LOG" ]] || fail "first run started an outside program: $(cat "$site/CALLS.LOG")"
grep -q $'^ALPHA    ZIP .*\r$' "$site/FILES/PROCLAM.DAT" || fail "snapshot lacks ALPHA.ZIP"

# A new file with a name that is no DOS name, and a grown one.
printf 'an upload\n' > "$site/FILES/new upload;rm -rf x.tar.gz"
printf 'first, and more\n' > "$site/FILES/ALPHA.ZIP"
touch -d '2001-09-15 14:30' "$site/FILES/ALPHA.ZIP"

# Later run: HIGH, the two messages, IMPRT, and RESET for a relayed message file.
run_proclam later || fail "later run: status $?"
[[ ! -s "$work/later.out" ]] || fail "later run wrote to standard output: $(cat -A "$work/later.out")"
printf '%s\n' 'UTIHIGH [MESSAGES.DEF] [HIGHNUM.TXT]' 'UTIIMPRT [MESSAGES.DEF] [FILEMESS.UTI]' \
  'RESET' > "$work/calls.expected"
cmp -s "$site/CALLS.LOG" "$work/calls.expected" ||
  fail "outside programs: $(cat "$site/CALLS.LOG")"
all_crlf "$site/FILEMESS.UTI" || fail "FILEMESS.UTI is not CR LF"
[[ $(grep -c $'^\xff\r$' "$site/FILEMESS.UTI") -eq 2 ]] || fail "not two messages"
grep -q $'^The Size of the Following File has Changed:\r$' "$site/FILEMESS.UTI" ||
  fail "no size message for ALPHA.ZIP"
grep -q "^There is a NEW File in the $watched Directory"$'\r$' "$site/FILEMESS.UTI" ||
  fail "no new-file message"
grep -q $'^~[0-9A-Z]\\{7\\} GZ .*  new upload_rm -rf x.tar.gz\r$' "$site/FILEMESS.UTI" ||
  fail "the long name is not listed under an alias with its shown name"
cmp -s "$site/FILEMESS.UTI" "$site/MSGBASE.TXT" || fail "the import did not receive FILEMESS.UTI"
[[ ! -e "$site/x.tar.gz" && -e "$site/FILES/new upload;rm -rf x.tar.gz" ]] ||
  fail "a file name was taken for a command"

# The installed message-base programs: a new *.MSG area, for which msghigh reports 1
# (the high-water mark's number), takes the two announcements as 2.msg and 3.msg, and
# msgshow lists them and shows the first.
mkdir -p "$site/MSGAREA"
(cd "$site" && "$bin/msghigh" MSGAREA NUMBER.TXT) || fail "msghigh: status $?"
[[ $(cat "$site/NUMBER.TXT") == $'1\r' ]] || fail "msghigh, new area: $(cat -A "$site/NUMBER.TXT")"
(cd "$site" && "$bin/msgimport" MSGAREA FILEMESS.UTI) || fail "msgimport: status $?"
(cd "$site" && "$bin/msgshow" MSGAREA > "$work/list") || fail "msgshow: status $?"
[[ $(grep -c '^    [23] .* PROCLAM V1.1   SYSOP  ' "$work/list") -eq 2 ]] ||
  fail "msgshow MSGAREA: $(cat "$work/list")"
(cd "$site" && "$bin/msgshow" MSGAREA 2 > "$work/message") || fail "msgshow 2: status $?"
grep -q '^To:         SYSOP$' "$work/message" || fail "msgshow MSGAREA 2: $(cat "$work/message")"
grep -q '^@PID: msgimport ' "$work/message" || fail "msgshow MSGAREA 2: $(cat "$work/message")"

# The installed interpreter on its own: the listing of the watched directory, and a
# program found on PATH ignoring case.
(cd "$site" && "$bin/doscmd" /C DIR FILES > "$work/listing") || fail "doscmd DIR: status $?"
all_crlf "$work/listing" || fail "listing is not CR LF"
grep -q $'^ Directory of '"$site/FILES"$'\r$' "$work/listing" || fail "listing: no Directory of line"
grep -q $'^README   TXT        7 ' "$work/listing" || fail "listing: no README.TXT line"
# A name in other letters is matched ignoring case, in PATH order (the system's
# /usr/bin/reset comes after the UTI directory).
(cd "$site" && "$bin/doscmd" /C Reset) || fail "doscmd Reset: status $?"
[[ $(grep -c '^RESET$' "$site/CALLS.LOG") -eq 2 ]] || fail "doscmd did not start RESET as Reset"

# A run without COMSPEC: the listing cannot be made; the failure report on standard
# output, CR LF, and the error number as the status.
rm "$site/FILES/PROCLAM.DAT"
status=0
(unset COMSPEC && run_proclam nocomspec) || status=$?
[[ $status -eq 2 ]] || fail "run without COMSPEC: status $status"
grep -q $'^Runtime error 002 at [0-9A-F]\\{4\\}:[0-9A-F]\\{4\\}\\.\r$' "$work/nocomspec.out" ||
  fail "run without COMSPEC: report $(cat -A "$work/nocomspec.out")"

# trelinit, its keys from standard input: two pause keys and three answers.
mkdir -p "$site/rbbs"
printf 'users\n' > "$site/rbbs/USERS"
printf 'messages\n' > "$site/rbbs/MESSAGES"
printf 'rbbs/users,rbbs/MESSAGES\r\n' > "$site/rbbs/CONFMAIL.DEF"
printf '  rbbs/confmail.def\rJane Doe\rjdoe\r' |
  (cd "$site" && setsid -w "$bin/trelinit" > "$work/trelinit.out") ||
  fail "trelinit: status $?"
printf 'RBBS/CONFMAIL.DEF\r\nJANE DOE\r\nNETWORK SYSOP\r\nALLNET\r\nJDOE\r\n' > "$work/names.expected"
cmp -s "$site/UTINAMES.DEF" "$work/names.expected" ||
  fail "UTINAMES.DEF: $(cat -A "$site/UTINAMES.DEF")"

echo "installed programs ran on the sample setup"
