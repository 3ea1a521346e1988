#!/usr/bin/env bash
# A full cycle of the file announcer on files it makes itself:
#   docs/demo.sh [DEMO_DIR] [BUILD_DIR]      (defaults: ./demo and the tree's build/)
# It builds nothing: the programs come from BUILD_DIR/bin and the screen viewer from
# BUILD_DIR/docs, all made by the ordinary build (no tests needed).
#
# 1. DEMO_DIR gets a watched directory FILES with a few files, a *.MSG message area
#    MSGAREA holding a welcome message, a UTI directory with msghigh and msgimport
#    linked under the UTI names, a RESET that notes its call, and PROCLAM.DEF; a first
#    run takes the snapshot.
# 2. A file is added, one grows, one gets an older date; a later run announces them
#    through the real doscmd and the adapters, which post them into MSGAREA.
# 3. The later run's screen, FILEMESS.UTI byte for byte (cat -A: ^M$ is CR LF, M-^? the
#    byte 0xFF that ends a message) and the message area as msgshow lists it are
#    printed, with the first announcement; a third run numbers on from the area.
# 4. The same announcer posts into a JAM area JAM/files once line 1 of PROCLAM.DEF
#    names it; msgshow lists the area and shows its first message, kludges included.
# 5. Debian's crashmail tosser scans the *.MSG area and exports the messages to a second
#    node, and the demo shows that it had nothing to complain of. The arm64 crashmail
#    under BUILD_DIR/oracle (scripts/install_oracles.sh, which the JAM tests use) scans
#    the JAM area too. What is missing of them is installed when this user may (root,
#    or sudo without a password); otherwise that part is skipped, and the demo says so
#    and how to get it.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
demo="${1:-demo}"
build="$(cd "${2:-$here/build}" && pwd)"

for program in "$build/bin/proclam" "$build/bin/doscmd" "$build/bin/msghigh" \
               "$build/bin/msgimport" "$build/bin/msgshow" "$build/docs/screen_view"; do
  if [[ ! -x "$program" ]]; then
    echo "demo: $program is missing; build first (cmake -S . -B build && cmake --build build)" >&2
    exit 1
  fi
done
# Whether this user may install packages without being asked.
may_install() { [[ "$(id -u)" -eq 0 ]] || sudo -n true 2> /dev/null; }

rm -rf "$demo"
mkdir -p "$demo/FILES/OLDAREA" "$demo/UTI" "$demo/MSGAREA"
demo="$(cd "$demo" && pwd)"
cd "$demo"

# The UTI programs: the *.MSG adapters, linked under the names the announcer calls.
# RESET, the relay's program, only notes its call in CALLS.LOG here.
ln -s "$build/bin/msghigh" UTI/UTIHIGH
ln -s "$build/bin/msgimport" UTI/UTIIMPRT
ln -s "$build/bin/msghigh" UTI/RLYHIGH
ln -s "$build/bin/msgimport" UTI/RLYIMPRT
printf '#!/bin/sh\necho RESET "$@" >> CALLS.LOG\n' > UTI/RESET
chmod +x UTI/RESET

# The message area starts with a welcome message, posted by msgimport from an import
# file of the announcer's form.
printf '%s\r\n' ALL SYSOP Welcome 1 0 "$(date +%m/%d/%y)" "$(date +%H:%M)" PUBLIC TEXT: \
  'New and changed files are announced in this area.' '' $'\xff' > WELCOME.UTI
"$build/bin/msgimport" MSGAREA WELCOME.UTI
rm WELCOME.UTI

# The areas as msgshow lists them (number, date, from, to, subject, attributes) and
# shows one message; 1.msg, the tossers' high-water mark, is no message.
show="$build/bin/msgshow"
messages() { ls "$1" | grep -i '^[0-9]*\.msg$' | sort -n | grep -v '^1\.'; }

printf 'ALPHA archive\n' > FILES/ALPHA.ZIP
printf 'Read me first.\n' > FILES/README.TXT
printf 'a file with a long name\n' > FILES/my-archive-2026.tar.gz
touch -d '2 days ago' FILES/*

# The watched directory as a host path when its snapshot's name fits the 79 characters
# of a DOS name, else relative to this directory.
watched="$demo/FILES"
if (( ${#watched} + 12 > 79 )); then watched="FILES"; fi
printf 'MSGAREA\r\nY\r\n%s\r\nUTI\r\n2\r\n' "$watched" > PROCLAM.DEF

export COMSPEC="$build/bin/doscmd"
# This system's FidoNet address: msgimport makes the messages' MSGIDs from it.
export FTN_ADDRESS=2:200/1
export PATH="$demo/UTI:$PATH"
view="$build/docs/screen_view"

echo "== PROCLAM.DEF"
cat -A PROCLAM.DEF
echo
echo "== The message area MSGAREA before the runs: $(ls MSGAREA | tr '\n' ' ')"
"$show" MSGAREA
echo
echo "== First run: takes the snapshot, announces nothing"
"$view" "$build/bin/proclam"
echo
echo "== The snapshot FILES/PROCLAM.DAT"
cat -A FILES/PROCLAM.DAT

printf 'NEW upload\n' > FILES/NEWFILE.TXT
printf 'ALPHA archive, second volume added\n' >> FILES/ALPHA.ZIP
touch -d '2 days ago' FILES/ALPHA.ZIP
touch -d '2001-09-15 14:30' FILES/README.TXT
echo
echo "== Added FILES/NEWFILE.TXT, grew FILES/ALPHA.ZIP, redated FILES/README.TXT"
echo
echo "== Later run: announces them"
"$view" "$build/bin/proclam"
echo
echo "== FILEMESS.UTI"
cat -A FILEMESS.UTI
echo
echo "== HIGHNUM.TXT, written by msghigh (UTI/UTIHIGH) before the messages were numbered"
cat -A HIGHNUM.TXT
echo
echo "== RESET ran after the import (CALLS.LOG)"
cat CALLS.LOG
echo
echo "== The message area MSGAREA after msgimport (UTI/UTIIMPRT): $(ls MSGAREA | tr '\n' ' ')"
"$show" MSGAREA
first="$(messages MSGAREA | sed -n 2p)"
echo
echo "== msgshow MSGAREA ${first%.*}: the first announcement ($first), its kludges as @ lines"
"$show" MSGAREA "${first%.*}"

printf 'Another upload\n' > FILES/LATER.TXT
echo
echo "== Added FILES/LATER.TXT; a third run numbers on from the message area"
"$view" "$build/bin/proclam" | sed -n '1,10p;27p'
echo "HIGHNUM.TXT held $(tr -d '\r\n' < HIGHNUM.TXT); the new message is number $(sed -n '4p' FILEMESS.UTI | tr -d '\r')"
echo
echo "== The message area MSGAREA at the end"
"$show" MSGAREA

mkdir JAM
"$build/bin/msgimport" --create-jam JAM/files
printf 'JAM\\FILES\r\nY\r\n%s\r\nUTI\r\n2\r\n' "$watched" > PROCLAM.DEF
printf 'Release notes\n' > FILES/NOTES.TXT
printf 'Shareware catalogue\n' > FILES/CATALOG.TXT
echo
echo "== A JAM area: msgimport --create-jam JAM/files made $(ls JAM | tr '\n' ' ')"
echo "   line 1 of PROCLAM.DEF now names it (JAM\\FILES); FILES/NOTES.TXT and"
echo "   FILES/CATALOG.TXT added; a run posts into it"
"$view" "$build/bin/proclam" | sed -n '1,10p'
echo "HIGHNUM.TXT (msghigh on the JAM area before the import): $(tr -d '\r\n' < HIGHNUM.TXT)"
echo
echo "== The JAM area JAM/files (dates: the file's local date and time, as JAM keeps them)"
"$show" JAM/files
echo
echo "== msgshow JAM/files 1: its first message, the kludge subfields as @ lines"
"$show" JAM/files 1
"$build/bin/msghigh" JAM/files HIGHNUM.TXT
echo "msghigh JAM/files now: $(tr -d '\r\n' < HIGHNUM.TXT)"

# A tosser configuration of its own in DIR: this node 2:200/1 exports the area FILES
# (TYPE MSG or JAM at PATH) to the node 2:200/2; packets stay unpacked in DIR/PKT.
tosser_config() {
  local dir="$1" type="$2" path="$3" extra="${4:-}"
  mkdir -p "$dir/IN" "$dir/OUT" "$dir/TMP" "$dir/PKT" "$dir/BAD"
  cat > "$dir/crashmail.prefs" <<PREFS
SYSOP "Sysop"
LOGFILE "$dir/crashmail.log"
LOGLEVEL 4
DUPEFILE "$dir/dupes" 200
DUPEMODE IGNORE
INBOUND "$dir/IN"
OUTBOUND "$dir/OUT"
TEMPDIR "$dir/TMP"
CREATEPKTDIR "$dir/TMP"
PACKETDIR "$dir/PKT"
STATSFILE "$dir/stats"
DEFAULTZONE 2
$extra
AKA 2:200/1.0
DOMAIN "FidoNet"
NODE 2:200/2.0 "" ""
AREA "BAD" 2:200/1.0 MSG "$dir/BAD"
AREA "FILES" 2:200/1.0 $type "$path"
EXPORT 2:200/2.0
PREFS
}

# The arm64 crashmail (the amd64 build misreads JAM) scans the JAM area when it can be
# had: extracted under BUILD_DIR/oracle by the JAM tests' installer.
arm64="$build/oracle/arm64/root"
if [[ ! -x "$arm64/usr/bin/crashmail" ]] && may_install; then
  echo
  echo "== Installing the arm64 crashmail under $build/oracle (log: $demo/oracles.log)"
  bash "$here/scripts/install_oracles.sh" "$build" > "$demo/oracles.log" 2>&1 || true
fi
jam_status=0
if [[ -x "$arm64/usr/bin/crashmail" ]] && command -v qemu-aarch64-static > /dev/null; then
  jamfido="$demo/JAMFIDO"
  tosser_config "$jamfido" JAM "$demo/JAM/files"
  echo
  echo "== The arm64 crashmail (under qemu-user-static) scans the JAM area"
  (cd "$jamfido" && HOME="$jamfido" qemu-aarch64-static -L "$arm64" \
    "$arm64/usr/bin/crashmail" SETTINGS "$jamfido/crashmail.prefs" SCAN) \
    > "$jamfido/scan.out" 2>&1 || jam_status=$?
  grep -E 'Exporting message|exported' "$jamfido/scan.out" || true
  jam_complaints="$(grep -c '^!' "$jamfido/crashmail.log" || true)"
  echo "crashmail ended with status $jam_status; complaint lines in its log: $jam_complaints"
  echo
  echo "== The JAM area after the scan (Snt: exported)"
  "$show" JAM/files
  if ((jam_complaints != 0)); then jam_status=1; fi
else
  echo
  echo "== Skipped: the crashmail scan of the JAM area (the arm64 crashmail under"
  echo "   qemu-user-static is not there, and this user may not install it). To see it:"
  echo "   bash scripts/install_oracles.sh $build as root or with sudo, then run"
  echo "   bash docs/demo.sh again."
fi

if ! command -v crashmail > /dev/null && may_install; then
  echo
  echo "== Installing Debian's crashmail tosser for the scan"
  bash "$here/scripts/need_packages.sh" crashmail > "$demo/apt.log" 2>&1 || tail -n 5 "$demo/apt.log"
fi
if ! command -v crashmail > /dev/null; then
  echo
  echo "== Skipped: the crashmail scan of the *.MSG area (crashmail is not installed, and"
  echo "   this user may not install it). To see it: sudo apt-get install crashmail, then"
  echo "   run bash docs/demo.sh again."
  exit "$jam_status"
fi

# A tosser scan with a configuration of its own: this node 2:200/1 exports the area
# FILES, which is MSGAREA, to the node 2:200/2; packets stay unpacked in FIDO/PKT.
fido="$demo/FIDO"
tosser_config "$fido" MSG "$demo/MSGAREA" MSG_HIGHWATER
echo
echo "== crashmail SCAN: the tosser exports the area's new messages to 2:200/2"
status=0
(cd "$fido" && HOME="$fido" crashmail SETTINGS "$fido/crashmail.prefs" SCAN) \
  > "$fido/scan.out" 2>&1 || status=$?
grep -E 'Exporting message|exported' "$fido/scan.out" || true
complaints="$(grep -c '^!' "$fido/crashmail.log" || true)"
echo "crashmail ended with status $status; complaint lines in its log: $complaints"
echo "packet for 2:200/2: $(ls "$fido/PKT")"
echo
echo "== The message area after the scan (Snt: exported; 1.msg holds the high-water mark)"
"$show" MSGAREA
if (( status != 0 || complaints != 0 || jam_status != 0 )); then exit 1; fi
